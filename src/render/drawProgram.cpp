// The drawing layer's shader programs: one shader text behind the #defines of each variant (what
// the fragment stage does: textures, alpha threshold, round points, smooth lines, glyphs), built
// when first drawn with, and callers' own shade() functions in the same frame. Depends on the
// layer's record and drawGl.cpp's program calls.
#include <string.h>

#include "render/drawInternal.h"

#define COUNT(table) ((int)(sizeof(table) / sizeof((table)[0])))

static const int CHECK_LOG_SIZE = 8192; // bytes of the first failure's log drawCheckPrograms hands back

// One shader text for every program and both dialects: each program is this text behind a
// #version line and the #defines of its variant bits.
static const char* const VERTEX_SHADER =
    "attribute vec4 a_position;  // clip space: vertices are transformed on the processor\n"
    "attribute vec4 a_color;\n"
    "attribute vec3 a_texcoord0; // s, t, q\n"
    "attribute vec3 a_texcoord1;\n"
    "attribute vec4 a_edge;      // lines: pixels across, pixels along, half width, length;\n"
    "                            // round points: the centre in window pixels\n"
    "uniform float u_pointSize;  // pixels, the side of the square a point covers\n"
    "varying vec4 v_color;\n"
    "varying vec3 v_texcoord0;\n"
    "varying vec3 v_texcoord1;\n"
    "varying vec4 v_edge;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    gl_PointSize = u_pointSize;\n"
    "    v_color = a_color;\n"
    "    v_texcoord0 = a_texcoord0;\n"
    "    v_texcoord1 = a_texcoord1;\n"
    "    v_edge = a_edge;\n"
    "}\n";

static const char* const FRAGMENT_HEAD =
    "#ifdef GL_ES\n"
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "#endif\n"
    "uniform sampler2D u_texture0;\n"
    "uniform sampler2D u_texture1;\n"
    "// How a unit's texel meets the colour before it, per channel: multiplied in, then replacing.\n"
    "uniform vec4 u_multiply0;\n"
    "uniform vec4 u_replace0;\n"
    "uniform vec4 u_multiply1;\n"
    "uniform vec4 u_replace1;\n"
    "uniform vec3 u_alphaPass;   // 1 where alpha below, equal to, above the reference passes\n"
    "uniform float u_alphaRef;\n"
    "uniform float u_pointSize;  // pixels\n"
    "uniform float u_pointRadius; // pixels, of the round point inside the square\n"
    "varying vec4 v_color;\n"
    "varying vec3 v_texcoord0;\n"
    "varying vec3 v_texcoord1;\n"
    "varying vec4 v_edge;\n";

// The fragment stage's main; a caller's shader (drawShaderCreate) comes between the two parts.
static const char* const FRAGMENT_MAIN =
    "void main() {\n"
    "#ifdef CUSTOM\n"
    "    vec4 color = shade();\n"
    "#else\n"
    "    vec4 color = v_color;\n"
    "#endif\n"
    "#ifdef MODULATE0\n"
    "    color *= texture2D(u_texture0, v_texcoord0.xy);\n"
    "#elif defined(TEXTURE0)\n"
    "    vec4 texel0 = texture2DProj(u_texture0, v_texcoord0);\n"
    "#ifdef GLYPH\n"
    "    if (texel0.a < 0.5)\n"
    "        discard;\n"
    "#else\n"
    "    color = mix(color * mix(vec4(1.0), texel0, u_multiply0), texel0, u_replace0);\n"
    "#endif\n"
    "#endif\n"
    "#ifdef TEXTURE1\n"
    "    vec4 texel1 = texture2DProj(u_texture1, v_texcoord1);\n"
    "    color = mix(color * mix(vec4(1.0), texel1, u_multiply1), texel1, u_replace1);\n"
    "#endif\n"
    "#ifdef POINT_SMOOTH\n"
    "    if (length(gl_FragCoord.xy - v_edge.xy) >= u_pointRadius)\n"
    "        discard;\n"
    "#endif\n"
    "#ifdef LINE_SMOOTH\n"
    "    float across = clamp(v_edge.z + 0.5 - abs(v_edge.x), 0.0, 1.0);\n"
    "    float along = clamp(0.5 + min(v_edge.y, v_edge.w - v_edge.y), 0.0, 1.0);\n"
    "    color.a *= across * along;\n"
    "#endif\n"
    "#ifdef ALPHA_GREATER\n"
    "    if (color.a <= u_alphaRef)\n"
    "        discard;\n"
    "#elif defined(ALPHA_TEST)\n"
    "    float pass = color.a < u_alphaRef ? u_alphaPass.x\n"
    "                 : (color.a > u_alphaRef ? u_alphaPass.z : u_alphaPass.y);\n"
    "    if (pass < 0.5)\n"
    "        discard;\n"
    "#endif\n"
    "    gl_FragColor = color;\n"
    "}\n";

static const char* const VARIANT_DEFINES[] = {
    "#define TEXTURE0\n",    "#define TEXTURE1\n", "#define ALPHA_TEST\n", "#define POINT_SMOOTH\n",
    "#define LINE_SMOOTH\n", "#define GLYPH\n",    "#define MODULATE0\n",  "#define ALPHA_GREATER\n"};

// Attribute names in the order of their locations (drawGl.cpp binds them so).
static const char* const ATTRIBUTES[] = {"a_position", "a_color", "a_texcoord0", "a_texcoord1", "a_edge"};

// ---- Helpers

// Compiles and links one variant in one dialect, with a caller's shade() when custom is given; 0 on
// failure, with the first log in log.
static uint32_t buildProgram(int variant, const char* custom, bool glslEs, char* log, int logSize) {
    char defines[256] = "";
    for (int bit = 0; bit < COUNT(VARIANT_DEFINES); bit++)
        if (variant & (1 << bit))
            strncat(defines, VARIANT_DEFINES[bit], sizeof defines - strlen(defines) - 1);
    if (custom)
        strncat(defines, "#define CUSTOM\n", sizeof defines - strlen(defines) - 1);
    const char* version = glslEs ? "#version 100\n" : "#version 120\n";
    const char* vertex[5] = {version, defines, "", "", VERTEX_SHADER};
    const char* fragment[5] = {version, defines, FRAGMENT_HEAD, custom ? custom : "", FRAGMENT_MAIN};
    return gpuProgramBuild(vertex, 5, fragment, 5, ATTRIBUTES, COUNT(ATTRIBUTES), log, logSize);
}

// Builds p once, for a variant with or without a caller's shade(), and finds its uniforms.
static void link(Program* p, int variant, const char* custom) {
    if (p->name != 0 || p->failed)
        return;
    p->name = buildProgram(variant, custom, drawLayer.c.es, nullptr, 0);
    p->failed = p->name == 0;
    if (p->failed)
        return;
    p->serial = ++drawLayer.links;
    gpuProgramUse(p->name);
    gpuUniformInt(gpuUniformLocation(p->name, "u_texture0"), 0);
    gpuUniformInt(gpuUniformLocation(p->name, "u_texture1"), 1);
    p->pointSize = gpuUniformLocation(p->name, "u_pointSize");
    p->pointRadius = gpuUniformLocation(p->name, "u_pointRadius");
    p->alphaRef = gpuUniformLocation(p->name, "u_alphaRef");
    p->alphaPass = gpuUniformLocation(p->name, "u_alphaPass");
    p->multiply[0] = gpuUniformLocation(p->name, "u_multiply0");
    p->multiply[1] = gpuUniformLocation(p->name, "u_multiply1");
    p->replace[0] = gpuUniformLocation(p->name, "u_replace0");
    p->replace[1] = gpuUniformLocation(p->name, "u_replace1");
}

// The shader a number names, null for 0 or an unknown number.
static CustomShader* customShader(uint32_t shader) {
    std::vector<CustomShader>* shaders = drawLayer.customShaders;
    return !shaders || shader == 0 || shader > shaders->size() ? nullptr : &(*shaders)[shader - 1];
}

// The program of a caller's shader for the alpha bits of a variant; null for an unknown shader.
static Program* customProgram(uint32_t shader, int variant) {
    CustomShader* c = customShader(shader);
    if (!c)
        return nullptr;
    int alpha = variant & (DRAW_PROGRAM_ALPHA_TEST | DRAW_PROGRAM_ALPHA_GREATER);
    int index = (alpha & DRAW_PROGRAM_ALPHA_TEST ? 1 : 0) + (alpha & DRAW_PROGRAM_ALPHA_GREATER ? 2 : 0);
    if (c->generation != drawLayer.generation) {
        // Programs of an earlier start are gone with it; the text and the values stay.
        for (Program& p : c->programs)
            p = Program{};
        c->generation = drawLayer.generation;
    }
    Program* p = &c->programs[index];
    link(p, alpha, c->source.c_str());
    return p;
}

// ---- Calls for the layer's other files

Program* drawProgramFor(const BatchKey& key) {
    Program* program = nullptr;
    if (key.shader) {
        program = customProgram(key.shader, key.program);
    } else {
        program = &drawLayer.c.programs[key.program];
        link(program, key.program, nullptr);
    }
    if (!program || program->failed)
        return nullptr;
    gpuProgramUse(program->name);
    if (key.shader) {
        CustomShader& c = *customShader(key.shader);
        int index = (int)(program - c.programs);
        for (CustomUniform& u : c.uniforms) {
            if (u.locatedIn[index] != program->serial) {
                u.location[index] = gpuUniformLocation(program->name, u.name.c_str());
                u.locatedIn[index] = program->serial;
            }
            float v[4] = {0, 0, 0, 0};
            memcpy(v, u.values, sizeof(float) * (size_t)u.count);
            gpuUniform(u.location[index], u.count, v);
        }
    }
    return program;
}

// ---- Public functions

int drawCheckPrograms(bool glslEs, std::string* error) {
    if (!drawLayer.c.ready) {
        if (error)
            *error = "the drawing layer is not started";
        return DRAW_PROGRAM_VARIANTS;
    }
    char log[CHECK_LOG_SIZE] = "";
    int failed = 0;
    for (int variant = 0; variant < DRAW_PROGRAM_VARIANTS; variant++) {
        uint32_t program = buildProgram(variant, nullptr, glslEs, failed == 0 ? log : nullptr, sizeof log);
        if (program == 0)
            failed++;
        else
            gpuProgramDelete(program);
    }
    for (size_t i = 0; drawLayer.customShaders && i < drawLayer.customShaders->size(); i++) {
        const CustomShader& c = (*drawLayer.customShaders)[i];
        for (int alpha :
             {0, (int)DRAW_PROGRAM_ALPHA_TEST, DRAW_PROGRAM_ALPHA_TEST | DRAW_PROGRAM_ALPHA_GREATER}) {
            uint32_t program =
                buildProgram(alpha, c.source.c_str(), glslEs, failed == 0 ? log : nullptr, sizeof log);
            if (program == 0)
                failed++;
            else
                gpuProgramDelete(program);
        }
    }
    if (failed > 0 && error)
        *error = log;
    return failed;
}

// Why the caller's shader text does not compile, as one line: the first line of the compiler's log.
// Built again only to read the log, on the failure path alone.
static std::string compileFailure(const char* source) {
    char log[CHECK_LOG_SIZE] = "";
    uint32_t program = buildProgram(0, source, drawLayer.c.es, log, sizeof log);
    if (program != 0)
        gpuProgramDelete(program);
    std::string first(log, strcspn(log, "\r\n"));
    return first.empty() ? "the shader does not compile" : "the shader does not compile: " + first;
}

uint32_t drawShaderCreate(const char* source, std::string* error) {
    if (!source || !drawLayer.c.ready) {
        if (error)
            *error = source ? "the drawing layer is not started" : "no shader text";
        return 0;
    }
    if (!drawLayer.customShaders)
        drawLayer.customShaders = new std::vector<CustomShader>();
    std::vector<CustomShader>& shaders = *drawLayer.customShaders;
    for (size_t i = 0; i < shaders.size(); i++)
        if (shaders[i].source == source)
            return (uint32_t)(i + 1);
    CustomShader c;
    c.source = source;
    c.generation = drawLayer.generation;
    shaders.push_back(c);
    uint32_t shader = (uint32_t)shaders.size();
    if (customProgram(shader, 0)->failed) {
        shaders.pop_back();
        if (error)
            *error = compileFailure(source);
        return 0;
    }
    return shader;
}

void drawUseShader(uint32_t shader) {
    drawLayer.c.rec.shader = customShader(shader) ? shader : 0;
}

void drawShaderUniform(uint32_t shader, const char* name, int count, const float* values) {
    CustomShader* c = customShader(shader);
    if (!c || !name || !values || count < 1 || count > 4)
        return;
    // What is batched with the shader was drawn with the values it had.
    if (!drawLayer.c.batch.empty() && drawLayer.c.batchKey.shader == shader)
        drawFlush();
    CustomUniform* u = nullptr;
    for (CustomUniform& existing : c->uniforms)
        if (existing.name == name)
            u = &existing;
    if (!u) {
        c->uniforms.push_back(CustomUniform{name, count, {0, 0, 0, 0}, {0, 0, 0, 0}, {-1, -1, -1, -1}});
        u = &c->uniforms.back();
    }
    u->count = count;
    memcpy(u->values, values, sizeof(float) * (size_t)count);
}
