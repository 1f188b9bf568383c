// The drawing layer: the one module that calls the graphics API, and only OpenGL ES 2.0 entry
// points (through the table ES2_ENTRY_POINTS), so the same calls run on OpenGL ES 2.0, WebGL and
// desktop contexts. The state record and the matrix stacks live here on the processor and every
// query answers from them. Vertices are transformed to clip space as they arrive (so batches survive
// matrix changes), primitives are cut into points, thin lines or triangles at drawEnd and appended
// to one batch, and the batch goes to the API in one draw with a few shader programs whenever the
// state it was drawn with is about to stop holding. Depends on OpenGL's headers (types and
// constants), SDL (entry points) and the window's context generation.
#include "render/draw.h"

#include <assert.h>
#include <math.h>
#include <stddef.h> // offsetof, for the vertex layout
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <GL/gl.h> // also brings the entry point types of <GL/glext.h>
#include <SDL.h>

#include "core/window.h"

static const double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;
static const int TEXTURE_UNITS = 2; // units the layer draws with

// ---- Enumeration tables (indexed by the layer's enumerations)

static const GLenum BLEND_FACTORS[] = {GL_ZERO,      GL_ONE,
                                       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                       GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                       GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
static const GLenum COMPARES[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
static const GLenum FILTERS[] = {GL_NEAREST,
                                 GL_LINEAR,
                                 GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_NEAREST_MIPMAP_LINEAR,
                                 GL_LINEAR_MIPMAP_LINEAR};
static const GLenum WRAPS[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

#define COUNT(table) ((int)(sizeof(table) / sizeof((table)[0])))

// The OpenGL ES 2.0 entry points the layer calls, and nothing else: each one is an OpenGL ES
// 2.0 entry point (and is in desktop OpenGL 2.0 and WebGL 1 under the same name).
#define ES2_ENTRY_POINTS(X)                                                                                  \
    X(void, ActiveTexture, (GLenum texture))                                                                 \
    X(void, AttachShader, (GLuint program, GLuint shader))                                                   \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                          \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                                      \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer))                                            \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer))                                          \
    X(void, BindTexture, (GLenum target, GLuint texture))                                                    \
    X(void, BlendFunc, (GLenum src, GLenum dst))                                                             \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                    \
    X(GLenum, CheckFramebufferStatus, (GLenum target))                                                       \
    X(void, Clear, (GLbitfield mask))                                                                        \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                        \
    X(void, ClearDepthf, (GLfloat depth))                                                                    \
    X(void, CompileShader, (GLuint shader))                                                                  \
    X(void, CopyTexSubImage2D,                                                                               \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei w, GLsizei h))    \
    X(GLuint, CreateProgram, (void))                                                                         \
    X(GLuint, CreateShader, (GLenum type))                                                                   \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* names))                                            \
    X(void, DeleteProgram, (GLuint program))                                                                 \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* names))                                           \
    X(void, DeleteShader, (GLuint shader))                                                                   \
    X(void, DeleteTextures, (GLsizei n, const GLuint* names))                                                \
    X(void, DepthFunc, (GLenum func))                                                                        \
    X(void, DepthMask, (GLboolean write))                                                                    \
    X(void, Disable, (GLenum cap))                                                                           \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                           \
    X(void, Enable, (GLenum cap))                                                                            \
    X(void, EnableVertexAttribArray, (GLuint index))                                                         \
    X(void, DisableVertexAttribArray, (GLuint index))                                                        \
    X(void, Finish, (void))                                                                                  \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb))         \
    X(void, FramebufferTexture2D,                                                                            \
      (GLenum target, GLenum attachment, GLenum texTarget, GLuint tex, GLint lv))                            \
    X(void, GenBuffers, (GLsizei n, GLuint * names))                                                         \
    X(void, GenFramebuffers, (GLsizei n, GLuint * names))                                                    \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * names))                                                   \
    X(void, GenTextures, (GLsizei n, GLuint * names))                                                        \
    X(GLenum, GetError, (void))                                                                              \
    X(void, GetIntegerv, (GLenum name, GLint * out))                                                         \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))               \
    X(void, GetProgramiv, (GLuint program, GLenum name, GLint * out))                                        \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))                 \
    X(void, GetShaderiv, (GLuint shader, GLenum name, GLint * out))                                          \
    X(const GLubyte*, GetString, (GLenum name))                                                              \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                                       \
    X(GLboolean, IsBuffer, (GLuint buffer))                                                                  \
    X(void, LinkProgram, (GLuint program))                                                                   \
    X(void, PixelStorei, (GLenum name, GLint value))                                                         \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* out))     \
    X(void, RenderbufferStorage, (GLenum target, GLenum format, GLsizei w, GLsizei h))                       \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* text, const GLint* lengths))   \
    X(void, TexImage2D,                                                                                      \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,        \
       GLenum type, const void* pixels))                                                                     \
    X(void, TexParameteri, (GLenum target, GLenum name, GLint value))                                        \
    X(void, TexSubImage2D,                                                                                   \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,       \
       const void* pixels))                                                                                  \
    X(void, Uniform1f, (GLint location, GLfloat v))                                                          \
    X(void, Uniform1i, (GLint location, GLint v))                                                            \
    X(void, Uniform2f, (GLint location, GLfloat x, GLfloat y))                                               \
    X(void, Uniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z))                                    \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* v))                                   \
    X(void, UseProgram, (GLuint program))                                                                    \
    X(void, VertexAttribPointer,                                                                             \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* offset))     \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h))

struct EsEntryPoints {
#define ES2_DECLARE(ret, name, params) ret(GLAPIENTRY* name) params;
    ES2_ENTRY_POINTS(ES2_DECLARE)
#undef ES2_DECLARE
};

static const int MATRIX_STACK_DEPTH = 32;      // per stack
static const int STATE_STACK_DEPTH = 16;       // drawPushState
static const int BATCH_FLUSH_VERTICES = 65536; // a batch this long is sent at the next drawEnd
static const int ATLAS_SIDE = 512;             // glyph atlas, texels
static const int PROGRAM_VARIANTS = 256;       // every combination of the PROGRAM_ bits

// Program variant bits: what the fragment stage does besides passing the colour on.
enum {
    PROGRAM_TEXTURE0 = 1,     // unit 0 textures
    PROGRAM_TEXTURE1 = 2,     // unit 1 textures
    PROGRAM_ALPHA_TEST = 4,   // drop fragments failing the alpha threshold
    PROGRAM_POINT_SMOOTH = 8, // round points
    PROGRAM_LINE_SMOOTH = 16, // lines drawn as triangles with covered edges
    PROGRAM_GLYPH = 32,       // unit 0 is the glyph atlas: set texels keep the colour, others drop
    // Unit 0 only multiplies the colour by its texel at (s, t): the general blend of multiplied and
    // replaced channels and the projective lookup cost llvmpipe about twice as much per pixel.
    PROGRAM_MODULATE0 = 64,
    // The alpha threshold is "greater than", the engine's own: one comparison instead of three.
    PROGRAM_ALPHA_GREATER = 128,
};

// Attribute locations, bound before linking.
enum { ATTRIBUTE_POSITION, ATTRIBUTE_COLOR, ATTRIBUTE_TEXCOORD0, ATTRIBUTE_TEXCOORD1, ATTRIBUTE_EDGE };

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

// One vertex of the batch.
struct BatchVertex {
    float position[4]; // clip space
    float color[4];    // clamped to 0..1
    float tex[2][3];   // per unit: s, t, q
    float edge[4];     // lines as triangles: pixels across, pixels along, half width, length
};

// A texture unit's part of the state record.
struct UnitRecord {
    bool texture2d;
    bool gen[4];    // s, t, r, q generated
    uint32_t bound; // texture name, 0 for none
    DrawTextureEnv env;
    float planes[4][4]; // eye planes, already through the modelview inverse of their setting
};

// Everything drawPushState saves.
struct StateRecord {
    bool blend, depthTest, alphaTest, pointSmooth, lineSmooth;
    DrawBlendFactor blendSrc, blendDst;
    DrawCompare depthFunc;
    bool depthMask;
    DrawCompare alphaFunc;
    float alphaRef;             // 0 to 1
    float lineWidth, pointSize; // pixels
    DrawPolygonMode polygonMode;
    float clearColor[4];
    UnitRecord units[TEXTURE_UNITS];
    int activeUnit;
    uint32_t shader; // drawUseShader's, 0 for the layer's own programs
    float color[4];  // as set, not clamped
    DrawMatrixMode matrixMode;
};

// What a batch was drawn with: a new primitive joins the batch only when its key is the same.
// Compared byte for byte, so keys are always zeroed before they are filled.
struct BatchKey {
    GLenum mode; // GL_POINTS, GL_LINES or GL_TRIANGLES
    int program; // PROGRAM_ bits
    uint32_t textures[TEXTURE_UNITS];
    bool blend;
    DrawBlendFactor blendSrc, blendDst;
    bool depthTest;
    DrawCompare depthFunc;
    bool depthMask;
    DrawCompare alphaFunc;
    float alphaRef;
    float multiply[TEXTURE_UNITS][4], replace[TEXTURE_UNITS][4];
    float pointSize, pointRadius; // pixels
    uint32_t shader;              // a caller's shader, 0 for the layer's own programs
};

// What the layer knows of a texture it made: its stored format and whether it samples at all.
struct TextureInfo {
    DrawFormat format;
    bool hasImage;
    bool mipmapped;
    DrawFilter minify;
};

// A linked program and its uniforms.
struct Program {
    GLuint name;     // 0 until built
    bool failed;     // built once and did not link: not tried again
    unsigned serial; // which link this is, counted from 1 over the program's life
    GLint pointSize, pointRadius, alphaRef, alphaPass, multiply[2], replace[2];
};

// A caller's shader: its shade() text, the values of its own uniforms and its programs, one per
// kind of alpha threshold (none, any comparison, "greater than"), built when first drawn with.
struct CustomUniform {
    std::string name;
    int count; // 1 to 4 floats
    float values[4];
    // Its location in each of the shader's programs, found once per link (serial) and kept, since
    // a pass sets its uniforms every frame.
    unsigned locatedIn[4];
    GLint location[4];
};
struct CustomShader {
    std::string source;
    std::vector<CustomUniform> uniforms;
    Program programs[4];
    unsigned generation; // the context the programs belong to
};

// A glyph's place in the atlas.
struct AtlasGlyph {
    int x, y, width, height; // texels
};

// ---- Module state

static EsEntryPoints es;            // entry points of progGeneration's context
static bool progLoaded = false;     // es, the buffer and the programs belong to progGeneration
static bool progComplete = false;   // every entry point was found
static unsigned progGeneration = 0; // the window's context generation they belong to
static bool progEs = false;         // the context speaks OpenGL ES: shaders in its dialect
static GLuint progBuffer = 0;       // the streaming vertex buffer
static Program progPrograms[PROGRAM_VARIANTS];
static StateRecord rec; // the state record
static StateRecord stateStack[STATE_STACK_DEPTH];
static int stateDepth = 0;                        // records saved on stateStack
static float matrices[2][MATRIX_STACK_DEPTH][16]; // [DrawMatrixMode][depth]
static int matrixDepth[2] = {0, 0};               // index of each stack's top
static float modelviewProjection[16];             // projection * modelview, valid unless mvpDirty
static bool mvpDirty = true;
static int viewport[4] = {0, 0, 0, 0};             // pixels, as set (and as the API has it)
static DrawTarget boundTarget = {};                // the bound render target's record, zeroed for the window
static float texcoords[TEXTURE_UNITS][2];          // current texture coordinates
static bool inPrimitive = false;                   // between drawBegin and drawEnd
static DrawPrimitive primitive = DRAW_POINTS;      // what drawBegin started
static std::vector<BatchVertex> primitiveVertices; // the vertices since drawBegin
static std::vector<BatchVertex> batch;             // vertices waiting for the API
static BatchKey batchKey;                          // what the batch is drawn with
static DrawError pendingError = DRAW_NO_ERROR;     // the layer's own oldest error
static float rasterWindow[3];                      // raster position: window pixels and depth
static float rasterColor[4];                       // colour latched with the raster position, clamped
static bool rasterValid = false;                   // the raster position lay inside the view
static std::unordered_map<uint32_t, TextureInfo> textureInfo;      // textures made through the layer
static GLuint atlasTexture = 0;                                    // alpha texture of glyphs
static std::unordered_map<const uint8_t*, AtlasGlyph> atlasGlyphs; // by the glyph's bits
static int atlasX = 0, atlasY = 0, atlasRowHeight = 0;             // shelf packing cursor, texels
// Callers' shaders, numbered from 1 in the order made; kept for the program's life (a few texts),
// so a number stays valid from context to context.
static std::vector<CustomShader> customShaders;

// ---- Helpers

// Keeps the first error until drawGetError takes it, as the API does.
static void progError(DrawError error) {
    if (pendingError == DRAW_NO_ERROR)
        pendingError = error;
}

static void progResetRecord(void) {
    memset(&rec, 0, sizeof rec);
    rec.blendSrc = DRAW_ONE;
    rec.blendDst = DRAW_ZERO;
    rec.depthFunc = DRAW_LESS;
    rec.depthMask = true;
    rec.alphaFunc = DRAW_ALWAYS;
    rec.lineWidth = 1;
    rec.pointSize = 1;
    rec.polygonMode = DRAW_FILL;
    for (UnitRecord& u : rec.units) {
        u.env = DRAW_MODULATE;
        u.planes[0][0] = 1; // s
        u.planes[1][1] = 1; // t
    }
    for (float& c : rec.color)
        c = 1;
    rec.matrixMode = DRAW_MODELVIEW;
    stateDepth = 0;
    for (int m = 0; m < 2; m++) {
        matrixDepth[m] = 0;
        drawMatrixIdentity(matrices[m][0]);
    }
    mvpDirty = true;
    memset(texcoords, 0, sizeof texcoords);
    rasterValid = false;
    boundTarget = DrawTarget{};
    pendingError = DRAW_NO_ERROR;
    inPrimitive = false;
    batch.clear();
}

static void progCompileShader(GLuint shader, bool glslEs, const char* defines, const char* head,
                              const char* custom, const char* body) {
    const char* parts[5] = {glslEs ? "#version 100\n" : "#version 120\n", defines, head, custom, body};
    es.ShaderSource(shader, 5, parts, nullptr);
    es.CompileShader(shader);
}

// Compiles and links one variant in one dialect, with a caller's shade() when custom is given; 0 on
// failure, with the first log line in log.
static GLuint progBuildProgram(int variant, const char* custom, bool glslEs, char* log, int logSize) {
    char defines[256] = "";
    for (int bit = 0; bit < COUNT(VARIANT_DEFINES); bit++)
        if (variant & (1 << bit))
            strncat(defines, VARIANT_DEFINES[bit], sizeof defines - strlen(defines) - 1);
    if (custom)
        strncat(defines, "#define CUSTOM\n", sizeof defines - strlen(defines) - 1);
    GLuint vertex = es.CreateShader(GL_VERTEX_SHADER);
    GLuint fragment = es.CreateShader(GL_FRAGMENT_SHADER);
    GLuint program = es.CreateProgram();
    progCompileShader(vertex, glslEs, defines, "", "", VERTEX_SHADER);
    progCompileShader(fragment, glslEs, defines, FRAGMENT_HEAD, custom ? custom : "", FRAGMENT_MAIN);
    es.AttachShader(program, vertex);
    es.AttachShader(program, fragment);
    static const char* const ATTRIBUTES[] = {"a_position", "a_color", "a_texcoord0", "a_texcoord1", "a_edge"};
    for (int i = 0; i < COUNT(ATTRIBUTES); i++)
        es.BindAttribLocation(program, (GLuint)i, ATTRIBUTES[i]);
    es.LinkProgram(program);
    GLint linked = GL_FALSE;
    es.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked && log && logSize > 0) {
        GLint compiled = GL_TRUE;
        log[0] = '\0';
        es.GetShaderiv(vertex, GL_COMPILE_STATUS, &compiled);
        if (!compiled)
            es.GetShaderInfoLog(vertex, logSize, nullptr, log);
        es.GetShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_FALSE && log[0] == '\0')
            es.GetShaderInfoLog(fragment, logSize, nullptr, log);
        if (log[0] == '\0')
            es.GetProgramInfoLog(program, logSize, nullptr, log);
    }
    // The program keeps what it needs; the shaders go with it.
    es.DeleteShader(vertex);
    es.DeleteShader(fragment);
    if (!linked) {
        es.DeleteProgram(program);
        return 0;
    }
    return program;
}

// Whether SDL has an OpenGL window, and so a current context. Without one SDL_GL_GetProcAddress
// reads video state that does not exist (it crashes before SDL's video starts), so no entry point
// is fetched and the layer draws nothing.
static bool contextExists(void) {
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_OPENGL);
}

// Loads the entry points and makes the buffer once per context; false when this context cannot
// run the layer (then nothing is drawn).
static bool progEnsure(void) {
    unsigned generation = windowGetContextGeneration();
    if (progLoaded && progGeneration == generation)
        return progComplete;
    if (!contextExists())
        return false; // nothing loaded: the next call with a context loads for it
    // Objects of an ended context are gone with it: forget them.
    memset(progPrograms, 0, sizeof progPrograms);
    for (CustomShader& c : customShaders)
        memset(c.programs, 0, sizeof c.programs);
    textureInfo.clear();
    atlasGlyphs.clear();
    atlasTexture = 0;
    progBuffer = 0;
    progComplete = true;
#define ES2_FETCH(ret, name, params)                                                                         \
    es.name = (ret(GLAPIENTRY*) params)SDL_GL_GetProcAddress("gl" #name);                                    \
    progComplete = progComplete && es.name;
    ES2_ENTRY_POINTS(ES2_FETCH)
#undef ES2_FETCH
    progLoaded = true;
    progGeneration = generation;
    if (!progComplete)
        return false;
    es.GenBuffers(1, &progBuffer);
    es.BindBuffer(GL_ARRAY_BUFFER, progBuffer); // only a bound name is a buffer (drawInit asks)
    const char* version = (const char*)es.GetString(GL_VERSION);
    // An OpenGL ES context (WebGL in a browser) compiles only the ES dialect of the shaders.
    progEs = version && strncmp(version, "OpenGL ES", 9) == 0;
    if (version && !progEs) {
        // Desktop only: a compatibility context sizes points from the shader and fills
        // gl_PointCoord only with these two switches, which OpenGL ES has always on.
        es.Enable(GL_VERTEX_PROGRAM_POINT_SIZE);
        es.Enable(GL_POINT_SPRITE);
    }
    return true;
}

// Builds p once, for a variant with or without a caller's shade(), and finds its uniforms.
static void progLink(Program* p, int variant, const char* custom) {
    if (p->name != 0 || p->failed)
        return;
    p->name = progBuildProgram(variant, custom, progEs, nullptr, 0);
    p->failed = p->name == 0;
    if (p->failed)
        return;
    static unsigned links = 0;
    p->serial = ++links;
    es.UseProgram(p->name);
    es.Uniform1i(es.GetUniformLocation(p->name, "u_texture0"), 0);
    es.Uniform1i(es.GetUniformLocation(p->name, "u_texture1"), 1);
    p->pointSize = es.GetUniformLocation(p->name, "u_pointSize");
    p->pointRadius = es.GetUniformLocation(p->name, "u_pointRadius");
    p->alphaRef = es.GetUniformLocation(p->name, "u_alphaRef");
    p->alphaPass = es.GetUniformLocation(p->name, "u_alphaPass");
    p->multiply[0] = es.GetUniformLocation(p->name, "u_multiply0");
    p->multiply[1] = es.GetUniformLocation(p->name, "u_multiply1");
    p->replace[0] = es.GetUniformLocation(p->name, "u_replace0");
    p->replace[1] = es.GetUniformLocation(p->name, "u_replace1");
}

static Program* progProgram(int variant) {
    Program* p = &progPrograms[variant];
    progLink(p, variant, nullptr);
    return p;
}

// The program of a caller's shader for the alpha bits of a variant; null for an unknown shader.
static Program* progCustomProgram(uint32_t shader, int variant) {
    if (shader == 0 || shader > customShaders.size())
        return nullptr;
    CustomShader& c = customShaders[shader - 1];
    int alpha = variant & (PROGRAM_ALPHA_TEST | PROGRAM_ALPHA_GREATER);
    int index = (alpha & PROGRAM_ALPHA_TEST ? 1 : 0) + (alpha & PROGRAM_ALPHA_GREATER ? 2 : 0);
    if (c.generation != progGeneration) {
        // Programs of an ended context are gone with it; the text and the values stay.
        memset(c.programs, 0, sizeof c.programs);
        c.generation = progGeneration;
    }
    Program* p = &c.programs[index];
    progLink(p, alpha, c.source.c_str());
    return p;
}

static const float* progMvp(void) {
    if (mvpDirty) {
        drawMatrixMultiply(modelviewProjection, matrices[DRAW_PROJECTION][matrixDepth[DRAW_PROJECTION]],
                           matrices[DRAW_MODELVIEW][matrixDepth[DRAW_MODELVIEW]]);
        mvpDirty = false;
    }
    return modelviewProjection;
}

static float* progTop(void) {
    return matrices[rec.matrixMode][matrixDepth[rec.matrixMode]];
}

// out = m * (x, y, z, w), single precision as the API's own vertex stage does it.
static void progTransform(float out[4], const float m[16], float x, float y, float z, float w) {
    for (int row = 0; row < 4; row++)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
}

static float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Inverse of a 4 x 4 matrix by cofactors; false for a singular one.
static bool progInvert(float out[16], const float m[16]) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0 || !isfinite(det))
        return false;
    for (int i = 0; i < 16; i++)
        out[i] = (float)(inv[i] / det);
    return true;
}

// The texture's format and whether it can be sampled with its filters; textures the layer did not
// make are taken as complete RGBA.
static TextureInfo progTextureInfo(uint32_t texture) {
    auto found = textureInfo.find(texture);
    if (found == textureInfo.end())
        return TextureInfo{DRAW_RGBA, true, false, DRAW_LINEAR};
    return found->second;
}

static bool progSamples(uint32_t texture) {
    if (texture == 0)
        return false;
    TextureInfo info = progTextureInfo(texture);
    bool wantsMipmaps = info.minify != DRAW_NEAREST && info.minify != DRAW_LINEAR;
    return info.hasImage && (info.mipmapped || !wantsMipmaps);
}

// How a unit's texel meets the colour before it, as the fixed-function environment had it for
// the texture's format: an RGB texel has alpha 1 and an alpha texel colour 0 when sampled.
static void progEnvironment(DrawTextureEnv env, DrawFormat format, float multiply[4], float replace[4]) {
    for (int i = 0; i < 4; i++)
        multiply[i] = replace[i] = 0;
    if (env == DRAW_COMBINE) {
        for (int i = 0; i < 4; i++)
            multiply[i] = 1;
    } else if (env == DRAW_MODULATE) {
        for (int i = format == DRAW_ALPHA ? 3 : 0; i < 4; i++)
            multiply[i] = 1;
    } else if (format == DRAW_ALPHA) {
        replace[3] = 1;
    } else {
        for (int i = 0; i < (format == DRAW_RGB ? 3 : 4); i++)
            replace[i] = 1;
    }
}

// The key of what the record draws now, for a primitive of the given mode and program bits.
static BatchKey progKey(GLenum mode, int program) {
    BatchKey key;
    memset(&key, 0, sizeof key);
    key.mode = mode;
    key.blend = rec.blend;
    if (rec.blend) {
        key.blendSrc = rec.blendSrc;
        key.blendDst = rec.blendDst;
    }
    key.depthTest = rec.depthTest;
    if (rec.depthTest)
        key.depthFunc = rec.depthFunc;
    key.depthMask = rec.depthMask;
    if (rec.alphaTest && rec.alphaFunc != DRAW_ALWAYS) {
        program |= PROGRAM_ALPHA_TEST;
        if (rec.alphaFunc == DRAW_GREATER)
            program |= PROGRAM_ALPHA_GREATER;
        key.alphaFunc = rec.alphaFunc;
        key.alphaRef = rec.alphaRef;
    }
    if (rec.shader != 0 && !(program & PROGRAM_GLYPH) && mode == GL_TRIANGLES) {
        // A caller's shader samples what is bound to the units that texture, as it chooses.
        key.shader = rec.shader;
        for (int u = 0; u < TEXTURE_UNITS; u++)
            if (rec.units[u].texture2d && progSamples(rec.units[u].bound))
                key.textures[u] = rec.units[u].bound;
    } else if (program & PROGRAM_GLYPH) {
        key.textures[0] = atlasTexture;
        program |= PROGRAM_TEXTURE0;
    } else {
        for (int u = 0; u < TEXTURE_UNITS; u++) {
            const UnitRecord& unit = rec.units[u];
            if (!unit.texture2d || !progSamples(unit.bound))
                continue;
            program |= u == 0 ? PROGRAM_TEXTURE0 : PROGRAM_TEXTURE1;
            key.textures[u] = unit.bound;
            progEnvironment(unit.env, progTextureInfo(unit.bound).format, key.multiply[u], key.replace[u]);
            static const float ONES[4] = {1, 1, 1, 1}, ZEROS[4] = {0, 0, 0, 0};
            bool generated = unit.gen[0] || unit.gen[1] || unit.gen[2] || unit.gen[3];
            if (u == 0 && !generated && memcmp(key.multiply[0], ONES, sizeof ONES) == 0 &&
                memcmp(key.replace[0], ZEROS, sizeof ZEROS) == 0)
                program |= PROGRAM_MODULATE0;
        }
    }
    if (mode == GL_POINTS) {
        if (rec.pointSmooth) {
            // Round points are the pixels whose centres lie inside the circle, solid as the
            // pictures have always had them; below 2 pixels across they are 2 across, so that a
            // point on a pixel corner still lights the four pixels around it. Blending or not,
            // the API's smoothed points cover those pixels.
            program |= PROGRAM_POINT_SMOOTH;
            float across = rec.pointSize < 2 ? 2 : rec.pointSize;
            key.pointRadius = across / 2;
            key.pointSize = ceilf(across) + 3; // room for a circle off the pixel grid
        } else {
            // Square points have a whole number of pixels on a side.
            key.pointSize = floorf(rec.pointSize + 0.5f) < 1 ? 1 : floorf(rec.pointSize + 0.5f);
        }
    } else {
        key.pointSize = 1;
    }
    key.program = program;
    return key;
}

static void progVertexAttributes(void) {
    const GLsizei stride = sizeof(BatchVertex);
    es.VertexAttribPointer(ATTRIBUTE_POSITION, 4, GL_FLOAT, GL_FALSE, stride,
                           (const void*)offsetof(BatchVertex, position));
    es.VertexAttribPointer(ATTRIBUTE_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                           (const void*)offsetof(BatchVertex, color));
    es.VertexAttribPointer(ATTRIBUTE_TEXCOORD0, 3, GL_FLOAT, GL_FALSE, stride,
                           (const void*)offsetof(BatchVertex, tex[0]));
    es.VertexAttribPointer(ATTRIBUTE_TEXCOORD1, 3, GL_FLOAT, GL_FALSE, stride,
                           (const void*)offsetof(BatchVertex, tex[1]));
    es.VertexAttribPointer(ATTRIBUTE_EDGE, 4, GL_FLOAT, GL_FALSE, stride,
                           (const void*)offsetof(BatchVertex, edge));
    for (GLuint i = ATTRIBUTE_POSITION; i <= ATTRIBUTE_EDGE; i++)
        es.EnableVertexAttribArray(i);
}

// Sends the batch to the API with the state it was drawn with.
void drawFlush(void) {
    if (batch.empty())
        return;
    if (!progEnsure()) {
        batch.clear();
        return;
    }
    const BatchKey& key = batchKey;
    Program* program = key.shader ? progCustomProgram(key.shader, key.program) : progProgram(key.program);
    if (!program || program->failed) {
        batch.clear();
        return;
    }
    es.UseProgram(program->name);
    if (key.shader) {
        CustomShader& c = customShaders[key.shader - 1];
        int index = (int)(program - c.programs);
        for (CustomUniform& u : c.uniforms) {
            if (u.locatedIn[index] != program->serial) {
                u.location[index] = es.GetUniformLocation(program->name, u.name.c_str());
                u.locatedIn[index] = program->serial;
            }
            GLint at = u.location[index];
            float v[4] = {0, 0, 0, 0};
            memcpy(v, u.values, sizeof(float) * (size_t)u.count);
            switch (u.count) {
            case 1:
                es.Uniform1f(at, v[0]);
                break;
            case 2:
                es.Uniform2f(at, v[0], v[1]);
                break;
            case 3:
                es.Uniform3f(at, v[0], v[1], v[2]);
                break;
            default:
                es.Uniform4fv(at, 1, v);
                break;
            }
        }
    }
    for (int u = TEXTURE_UNITS - 1; u >= 0; u--) {
        if (!key.textures[u])
            continue;
        es.ActiveTexture(GL_TEXTURE0 + u);
        es.BindTexture(GL_TEXTURE_2D, key.textures[u]);
        es.Uniform4fv(program->multiply[u], 1, key.multiply[u]);
        es.Uniform4fv(program->replace[u], 1, key.replace[u]);
    }
    if (key.blend) {
        es.Enable(GL_BLEND);
        es.BlendFunc(BLEND_FACTORS[key.blendSrc], BLEND_FACTORS[key.blendDst]);
    } else {
        es.Disable(GL_BLEND);
    }
    if (key.depthTest) {
        es.Enable(GL_DEPTH_TEST);
        es.DepthFunc(COMPARES[key.depthFunc]);
    } else {
        es.Disable(GL_DEPTH_TEST);
    }
    es.DepthMask(key.depthMask ? GL_TRUE : GL_FALSE);
    if (key.program & PROGRAM_ALPHA_TEST) {
        // Which of below, equal and above the reference pass.
        static const float PASS[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        const float* pass = PASS[key.alphaFunc];
        es.Uniform3f(program->alphaPass, pass[0], pass[1], pass[2]);
        es.Uniform1f(program->alphaRef, key.alphaRef);
    }
    es.Uniform1f(program->pointSize, key.pointSize);
    es.Uniform1f(program->pointRadius, key.pointRadius);
    es.BindBuffer(GL_ARRAY_BUFFER, progBuffer);
    es.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(batch.size() * sizeof(BatchVertex)), batch.data(),
                  GL_STREAM_DRAW);
    progVertexAttributes();
    es.DrawArrays(key.mode, 0, (GLsizei)batch.size());
    batch.clear();
}

// Appends vertices drawn with key to the batch, sending the batch first when its key differs.
static void progAppend(const BatchKey& key, const BatchVertex* vertices, size_t count) {
    if (!batch.empty() && memcmp(&key, &batchKey, sizeof key) != 0)
        drawFlush();
    batchKey = key;
    batch.insert(batch.end(), vertices, vertices + count);
}

// A vertex at object coordinates with the current colour and texture coordinates.
static BatchVertex progMakeVertex(float x, float y, float z) {
    BatchVertex v;
    memset(&v, 0, sizeof v);
    progTransform(v.position, progMvp(), x, y, z, 1);
    for (int i = 0; i < 4; i++)
        v.color[i] = clamp01(rec.color[i]);
    float eye[4];
    bool eyeKnown = false;
    for (int u = 0; u < TEXTURE_UNITS; u++) {
        const UnitRecord& unit = rec.units[u];
        float stq[3] = {texcoords[u][0], texcoords[u][1], 1};
        static const int SLOT[4] = {0, 1, -1, 2}; // r is not used by two-dimensional textures
        for (int c = 0; c < 4; c++) {
            if (!unit.gen[c] || SLOT[c] < 0)
                continue;
            if (!eyeKnown) {
                progTransform(eye, matrices[DRAW_MODELVIEW][matrixDepth[DRAW_MODELVIEW]], x, y, z, 1);
                eyeKnown = true;
            }
            const float* p = unit.planes[c];
            stq[SLOT[c]] = p[0] * eye[0] + p[1] * eye[1] + p[2] * eye[2] + p[3] * eye[3];
        }
        memcpy(v.tex[u], stq, sizeof stq);
    }
    return v;
}

static void progLerp(BatchVertex* out, const BatchVertex& a, const BatchVertex& b, float t) {
    const float* pa = (const float*)&a;
    const float* pb = (const float*)&b;
    float* po = (float*)out;
    for (size_t i = 0; i < sizeof(BatchVertex) / sizeof(float); i++)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

// Window pixels of a clip-space position (w > 0).
static void progToWindow(const float clip[4], float out[2]) {
    out[0] = (clip[0] / clip[3] * 0.5f + 0.5f) * (float)viewport[2] + (float)viewport[0];
    out[1] = (clip[1] / clip[3] * 0.5f + 0.5f) * (float)viewport[3] + (float)viewport[1];
}

// One line segment as two triangles of the given width in pixels: smooth lines get a covered
// fringe of half a pixel all round, others are the parallelogram the API's wide lines are.
static void progSegment(std::vector<BatchVertex>& out, BatchVertex a, BatchVertex b, float width,
                        bool smooth) {
    // Keep the part in front of the eye: the corners are placed in window pixels.
    const float NEAR_W = 1e-6f;
    bool aIn = a.position[2] >= -a.position[3] && a.position[3] > NEAR_W;
    bool bIn = b.position[2] >= -b.position[3] && b.position[3] > NEAR_W;
    if (!aIn && !bIn)
        return;
    if (!aIn || !bIn) {
        float da = a.position[2] + a.position[3], db = b.position[2] + b.position[3];
        float t = da / (da - db);
        BatchVertex cut;
        progLerp(&cut, a, b, t);
        (aIn ? b : a) = cut;
        if (!(a.position[3] > NEAR_W && b.position[3] > NEAR_W))
            return;
    }
    float wa[2], wb[2];
    progToWindow(a.position, wa);
    progToWindow(b.position, wb);
    float dx = wb[0] - wa[0], dy = wb[1] - wa[1];
    float length = sqrtf(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    float half = width / 2;
    float across[2], along[2]; // pixels
    float reachAcross, reachAlong;
    if (smooth) {
        across[0] = -dy / length, across[1] = dx / length;
        along[0] = dx / length, along[1] = dy / length;
        reachAcross = half + 0.5f;
        reachAlong = 0.5f;
    } else {
        // Wide aliased lines widen along the minor axis only.
        bool xMajor = fabsf(dx) >= fabsf(dy);
        across[0] = xMajor ? 0.0f : 1.0f, across[1] = xMajor ? 1.0f : 0.0f;
        along[0] = along[1] = 0;
        reachAcross = half;
        reachAlong = 0;
    }
    // Corners: (end, side) for end 0 = a, 1 = b and side -1, +1.
    BatchVertex corner[4];
    const int ENDS[4] = {0, 0, 1, 1};
    const float SIDES[4] = {-1, 1, 1, -1};
    for (int i = 0; i < 4; i++) {
        BatchVertex v = ENDS[i] ? b : a;
        float endSign = ENDS[i] ? 1.0f : -1.0f;
        float ox = across[0] * reachAcross * SIDES[i] + along[0] * reachAlong * endSign;
        float oy = across[1] * reachAcross * SIDES[i] + along[1] * reachAlong * endSign;
        v.position[0] += ox * 2 / (float)viewport[2] * v.position[3];
        v.position[1] += oy * 2 / (float)viewport[3] * v.position[3];
        v.edge[0] = reachAcross * SIDES[i];
        v.edge[1] = ENDS[i] ? length + reachAlong : -reachAlong;
        v.edge[2] = half;
        v.edge[3] = length;
        corner[i] = v;
    }
    const int TRIANGLES[6] = {0, 1, 2, 0, 2, 3};
    for (int i : TRIANGLES)
        out.push_back(corner[i]);
}

// The polygons of a filled primitive as lists of corner indices into the primitive's vertices.
template <typename Polygon> static void progPolygons(DrawPrimitive prim, size_t n, Polygon polygon) {
    switch (prim) {
    case DRAW_TRIANGLES:
        for (size_t i = 0; i + 2 < n + 0 && i + 3 <= n; i += 3) {
            size_t c[3] = {i, i + 1, i + 2};
            polygon(c, 3);
        }
        break;
    case DRAW_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; i++) {
            size_t c[3] = {i, i + 1, i + 2};
            if (i & 1)
                c[0] = i + 1, c[1] = i;
            polygon(c, 3);
        }
        break;
    case DRAW_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < n; i++) {
            size_t c[3] = {0, i, i + 1};
            polygon(c, 3);
        }
        break;
    case DRAW_QUADS:
        for (size_t i = 0; i + 4 <= n; i += 4) {
            size_t c[4] = {i, i + 1, i + 2, i + 3};
            polygon(c, 4);
        }
        break;
    default:
        break;
    }
}

// Cuts the primitive drawBegin started into what the API draws and batches it.
static void progEndPrimitive(DrawPrimitive prim, const std::vector<BatchVertex>& v) {
    static std::vector<BatchVertex> out; // reused: no allocation per primitive
    out.clear();
    size_t n = v.size();
    bool outlines = rec.polygonMode == DRAW_LINE && prim >= DRAW_TRIANGLES;
    if (prim == DRAW_POINTS) {
        // Round points are cut from their square around their true centre. A square point covers
        // the pixels the API's rule gives it: an odd size centred on the pixel its centre falls in,
        // an even size on the nearest pixel corner. Its centre is moved there, so that no pixel
        // centre lies on the square's edges, where the rasteriser could pick either side.
        out.assign(v.begin(), v.end());
        float side = floorf(rec.pointSize + 0.5f) < 1 ? 1 : floorf(rec.pointSize + 0.5f);
        bool odd = fmodf(side, 2) == 1;
        for (BatchVertex& p : out) {
            if (!(p.position[3] > 0))
                continue;
            float window[2];
            progToWindow(p.position, window);
            if (rec.pointSmooth) {
                p.edge[0] = window[0], p.edge[1] = window[1];
                continue;
            }
            for (int a = 0; a < 2; a++) {
                // Rounded to the rasteriser's 1/256 pixel first: a point meant for a pixel corner
                // arrives a hair either side of it from the matrices.
                float at = floorf(window[a] * 256 + 0.5f) / 256;
                float snapped = odd ? floorf(at) + 0.5f : floorf(at + 0.5f);
                if (viewport[2 + a] > 0)
                    p.position[a] =
                        ((snapped - (float)viewport[a]) / (float)viewport[2 + a] * 2 - 1) * p.position[3];
            }
        }
        progAppend(progKey(GL_POINTS, 0), out.data(), out.size());
        return;
    }
    if (prim >= DRAW_TRIANGLES && !outlines) {
        progPolygons(prim, n, [&](const size_t* c, int count) {
            for (int k = 1; k + 1 < count; k++) {
                out.push_back(v[c[0]]);
                out.push_back(v[c[k]]);
                out.push_back(v[c[k + 1]]);
            }
        });
        progAppend(progKey(GL_TRIANGLES, 0), out.data(), out.size());
        return;
    }
    // Lines: the segments of the primitive, or the edges of its polygons.
    static std::vector<BatchVertex> segments; // pairs of ends
    segments.clear();
    if (outlines) {
        progPolygons(prim, n, [&](const size_t* c, int count) {
            for (int k = 0; k < count; k++) {
                segments.push_back(v[c[k]]);
                segments.push_back(v[c[(k + 1) % count]]);
            }
        });
    } else if (prim == DRAW_LINES) {
        segments.assign(v.begin(), v.begin() + (n & ~(size_t)1));
    } else if (n >= 2) {
        for (size_t i = 0; i + 1 < n; i++) {
            segments.push_back(v[i]);
            segments.push_back(v[i + 1]);
        }
        if (prim == DRAW_LINE_LOOP) {
            segments.push_back(v[n - 1]);
            segments.push_back(v[0]);
        }
    }
    // Aliased lines of one pixel are the API's own lines; the rest are triangles.
    float width = rec.lineWidth;
    if (!rec.lineSmooth) {
        width = floorf(width + 0.5f);
        if (width < 1)
            width = 1;
        if (width == 1) {
            progAppend(progKey(GL_LINES, 0), segments.data(), segments.size());
            return;
        }
    }
    for (size_t i = 0; i + 1 < segments.size(); i += 2)
        progSegment(out, segments[i], segments[i + 1], width, rec.lineSmooth);
    progAppend(progKey(GL_TRIANGLES, rec.lineSmooth ? PROGRAM_LINE_SMOOTH : 0), out.data(), out.size());
}

// Binds the active unit's texture so that texture calls act on it (the batch is sent first: it
// may sample the texture as it was).
static bool progEditTexture(void) {
    drawFlush();
    if (!progEnsure())
        return false;
    es.ActiveTexture(GL_TEXTURE0 + rec.activeUnit);
    es.BindTexture(GL_TEXTURE_2D, rec.units[rec.activeUnit].bound);
    return true;
}

// Channels a stored format has.
static int progChannels(DrawFormat format) {
    return format == DRAW_RGBA || format == DRAW_BGRA ? 4 : (format == DRAW_RGB ? 3 : 1);
}

// Converts width x height pixels of layout source into the bytes of format, as the API converts
// them (missing colour 0, missing alpha 1); false when the size is too large to hold.
static bool progConvert(std::vector<uint8_t>& out, DrawFormat format, int width, int height,
                        DrawFormat source, const uint8_t* pixels) {
    int in = progChannels(source), outChannels = progChannels(format);
    size_t count = (size_t)width * (size_t)height;
    if (count > ((size_t)1 << 28))
        return false;
    out.resize(count * (size_t)outChannels);
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = pixels + i * (size_t)in;
        uint8_t rgba[4] = {0, 0, 0, 255};
        if (source == DRAW_ALPHA)
            rgba[3] = p[0];
        else
            for (int c = 0; c < in; c++)
                rgba[c] = p[c];
        if (source == DRAW_BGRA) {
            uint8_t blue = rgba[0];
            rgba[0] = rgba[2];
            rgba[2] = blue;
        }
        uint8_t* o = &out[i * (size_t)outChannels];
        if (format == DRAW_ALPHA)
            o[0] = rgba[3];
        else
            memcpy(o, rgba, (size_t)outChannels);
    }
    return true;
}

static GLenum progLayout(DrawFormat format) {
    return format == DRAW_ALPHA ? GL_ALPHA : (format == DRAW_RGB ? GL_RGB : GL_RGBA);
}

// The power of two a side is scaled to before mipmaps are built: the highest power of two under
// the side, doubled when the next bit is also set (6 gives 8, 5 gives 4).
static int progMipmapSide(int side, int largest) {
    int power = 1;
    for (unsigned v = (unsigned)side; v > 1; v >>= 1) {
        if (v == 3) {
            power *= 4;
            break;
        }
        power *= 2;
    }
    while (power > largest && power > 1)
        power /= 2;
    return power;
}

// Which input pixels make output pixel j along one axis, and how much of each: the average over
// the span of input the output pixel covers, each pixel weighted by how much of it lies inside
// (several pixels when the axis shrinks, one or two parts of pixels when it grows), the pixel
// itself when it keeps its size.
static int progScaleWeights(int in, int out, int j, int index[], double weight[], int most) {
    int n = 0;
    if (in != out) {
        double conv = (double)in / out, low = j * conv, high = (j + 1) * conv;
        for (int i = (int)floor(low); i < in && i < high && n < most; i++) {
            double w = (i + 1 < high ? i + 1 : high) - (i > low ? i : low);
            if (w > 0)
                index[n] = i, weight[n++] = w;
        }
    } else {
        index[n] = j, weight[n++] = 1;
    }
    return n;
}

// Scales a picture of bytes to another size as GLU does before it builds mipmaps (each axis on its
// own, see progScaleWeights), truncating.
static void progScale(int channels, int win, int hin, const uint8_t* in, int wout, int hout, uint8_t* out) {
    const int MOST = 4200; // pixels one output pixel can cover along an axis (sides up to 8192, halved)
    static int xi[MOST], yi[MOST];
    static double xw[MOST], yw[MOST];
    for (int y = 0; y < hout; y++) {
        int ny = progScaleWeights(hin, hout, y, yi, yw, MOST);
        for (int x = 0; x < wout; x++) {
            int nx = progScaleWeights(win, wout, x, xi, xw, MOST);
            double totals[4] = {0, 0, 0, 0}, area = 0;
            for (int b = 0; b < ny; b++)
                for (int a = 0; a < nx; a++) {
                    double w = yw[b] * xw[a];
                    const uint8_t* p = in + ((size_t)yi[b] * win + xi[a]) * channels;
                    for (int c = 0; c < channels; c++)
                        totals[c] += p[c] * w;
                    area += w;
                }
            for (int c = 0; c < channels; c++)
                out[((size_t)y * wout + x) * channels + c] = (uint8_t)(totals[c] / area);
        }
    }
}

// Halves a picture of bytes whose sides are powers of two: 2 x 2 means, or pairs when one side is 1.
static void progHalve8(int channels, int w, int h, const uint8_t* in, uint8_t* out) {
    int w2 = w > 1 ? w / 2 : 1, h2 = h > 1 ? h / 2 : 1;
    for (int y = 0; y < h2; y++)
        for (int x = 0; x < w2; x++)
            for (int c = 0; c < channels; c++) {
                uint8_t* o = out + ((size_t)y * w2 + x) * channels + c;
                if (w > 1 && h > 1) {
                    const uint8_t* p = in + ((size_t)(2 * y) * w + 2 * x) * channels + c;
                    unsigned sum =
                        p[0] + p[channels] + p[(size_t)w * channels] + p[(size_t)w * channels + channels];
                    *o = (uint8_t)((sum + 2) / 4);
                } else {
                    size_t step = w > 1 ? (size_t)channels : (size_t)w * channels;
                    const uint8_t* p =
                        in + ((size_t)(h > 1 ? 2 * y : y) * w + (w > 1 ? 2 * x : x)) * channels + c;
                    *o = (uint8_t)((p[0] + p[step]) / 2);
                }
            }
}

static void progUploadLevel(int level, DrawFormat format, int w, int h, const void* pixels) {
    GLenum layout = progLayout(format);
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    es.TexImage2D(GL_TEXTURE_2D, level, (GLint)layout, w, h, 0, layout, GL_UNSIGNED_BYTE, pixels);
}

// Builds and uploads every level of an already converted picture: scaled first to power-of-two
// sides, then each level the 2 x 2 mean of the one above.
static void progBuildMipmaps(DrawFormat format, int width, int height, const uint8_t* pixels) {
    int channels = progChannels(format);
    GLint largest = 0;
    es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int w = progMipmapSide(width, largest), h = progMipmapSide(height, largest);
    std::vector<uint8_t> current((size_t)w * h * channels), next;
    if (w == width && h == height)
        memcpy(current.data(), pixels, current.size());
    else
        progScale(channels, width, height, pixels, w, h, current.data());
    for (int level = 0;; level++) {
        progUploadLevel(level, format, w, h, current.data());
        if (w == 1 && h == 1)
            break;
        next.resize((size_t)(w > 1 ? w / 2 : 1) * (h > 1 ? h / 2 : 1) * channels);
        progHalve8(channels, w, h, current.data(), next.data());
        current.swap(next);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

// Finds or places a glyph in the atlas; false when it cannot be placed even in an empty atlas.
static bool progAtlasGlyph(int width, int height, const uint8_t* bits, AtlasGlyph* out) {
    auto found = atlasGlyphs.find(bits);
    if (found != atlasGlyphs.end() && found->second.width == width && found->second.height == height) {
        *out = found->second;
        return true;
    }
    if (width > ATLAS_SIDE || height > ATLAS_SIDE)
        return false;
    if (atlasTexture == 0) {
        es.GenTextures(1, &atlasTexture);
        es.ActiveTexture(GL_TEXTURE0);
        es.BindTexture(GL_TEXTURE_2D, atlasTexture);
        es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        std::vector<uint8_t> empty((size_t)ATLAS_SIDE * ATLAS_SIDE, 0);
        progUploadLevel(0, DRAW_ALPHA, ATLAS_SIDE, ATLAS_SIDE, empty.data());
    }
    if (atlasX + width > ATLAS_SIDE) {
        atlasX = 0;
        atlasY += atlasRowHeight + 1;
        atlasRowHeight = 0;
    }
    if (atlasY + height > ATLAS_SIDE) {
        // Full: glyphs drawn so far go out, and the atlas starts again.
        drawFlush();
        atlasGlyphs.clear();
        atlasX = atlasY = atlasRowHeight = 0;
    }
    AtlasGlyph g = {atlasX, atlasY, width, height};
    std::vector<uint8_t> texels((size_t)width * height);
    int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            texels[(size_t)y * width + x] = (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    drawFlush(); // a batch may sample the texels being replaced
    es.ActiveTexture(GL_TEXTURE0);
    es.BindTexture(GL_TEXTURE_2D, atlasTexture);
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (width > 0 && height > 0)
        es.TexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE,
                         texels.data());
    atlasX += width + 1;
    if (height > atlasRowHeight)
        atlasRowHeight = height;
    atlasGlyphs[bits] = g;
    *out = g;
    return true;
}

// ---- Life

// Starts on a new context from the API's defaults; the viewport is read from the API, where the
// window set it.
void drawInit(void) {
    // A window opened with SDL alone (the start-up dialog) brings a new context without a new
    // generation. The streaming buffer is a buffer only in the context that made it: where it is
    // not, the objects belong to an ended context and are forgotten.
    if (progLoaded && progComplete && progGeneration == windowGetContextGeneration() && contextExists() &&
        !es.IsBuffer(progBuffer))
        drawDeinit();
    // The record starts from the defaults at the first drawInit of each context, even when an
    // earlier call (the viewport set as the window opens) already loaded the entry points for it;
    // later drawInits on the same context keep it.
    static bool recordSet = false;        // the record was reset for recordGeneration
    static unsigned recordGeneration = 0; // the context generation it was reset for
    unsigned generation = windowGetContextGeneration();
    bool fresh = !progLoaded || progGeneration != generation || !recordSet || recordGeneration != generation;
    if (!progEnsure() || !fresh)
        return;
    recordSet = true;
    recordGeneration = generation;
    progResetRecord();
    GLint v[4] = {0, 0, 0, 0};
    es.GetIntegerv(GL_VIEWPORT, v);
    for (int i = 0; i < 4; i++)
        viewport[i] = v[i];
    es.ClearDepthf(1.0f);
}

void drawDeinit(void) {
    // The context may be gone: its objects are forgotten, not deleted.
    batch.clear();
    primitiveVertices.clear();
    memset(progPrograms, 0, sizeof progPrograms);
    for (CustomShader& c : customShaders)
        memset(c.programs, 0, sizeof c.programs);
    textureInfo.clear();
    atlasGlyphs.clear();
    atlasTexture = 0;
    atlasX = atlasY = atlasRowHeight = 0;
    progBuffer = 0;
    progLoaded = false;
    progComplete = false;
}

void drawFinish(void) {
    drawFlush();
    if (!progEnsure())
        return;
    es.Finish();
#ifdef __EMSCRIPTEN__
    // A browser's finish returns before the drawing is done (it runs in another process); reading
    // a pixel back waits for it.
    unsigned char pixel[4];
    es.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#endif
}

DrawError drawGetError(void) {
    if (pendingError != DRAW_NO_ERROR) {
        DrawError e = pendingError;
        pendingError = DRAW_NO_ERROR;
        return e;
    }
    return progEnsure() ? (DrawError)es.GetError() : DRAW_NO_ERROR;
}

// ---- Immediate-mode face

void drawBegin(DrawPrimitive prim) {
    assert(prim >= DRAW_POINTS && prim <= DRAW_QUADS);
    if (inPrimitive) {
        progError(DRAW_INVALID_OPERATION);
        return;
    }
    inPrimitive = true;
    primitive = prim;
    primitiveVertices.clear();
}

void drawEnd(void) {
    if (!inPrimitive) {
        progError(DRAW_INVALID_OPERATION);
        return;
    }
    inPrimitive = false;
    progEndPrimitive(primitive, primitiveVertices);
    primitiveVertices.clear();
    if (batch.size() >= (size_t)BATCH_FLUSH_VERTICES)
        drawFlush();
}

void drawVertex3f(float x, float y, float z) {
    if (inPrimitive)
        primitiveVertices.push_back(progMakeVertex(x, y, z));
}

void drawVertex2f(float x, float y) {
    drawVertex3f(x, y, 0);
}

void drawMultiTexCoord2f(int unit, float s, float t) {
    assert(unit >= 0 && unit < TEXTURE_UNITS);
    texcoords[unit][0] = s;
    texcoords[unit][1] = t;
}

void drawTexCoord2f(float s, float t) {
    drawMultiTexCoord2f(0, s, t);
}

void drawColor4f(float r, float g, float b, float a) {
    rec.color[0] = r, rec.color[1] = g, rec.color[2] = b, rec.color[3] = a;
}

void drawColor3f(float r, float g, float b) {
    drawColor4f(r, g, b, 1);
}

void drawColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    drawColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void drawGetColor(float out[4]) {
    memcpy(out, rec.color, sizeof rec.color);
}

void drawRectf(float x0, float y0, float x1, float y1) {
    drawBegin(DRAW_QUADS);
    drawVertex2f(x0, y0);
    drawVertex2f(x1, y0);
    drawVertex2f(x1, y1);
    drawVertex2f(x0, y1);
    drawEnd();
}

// ---- Matrices

void drawMatrixMode(DrawMatrixMode mode) {
    rec.matrixMode = mode == DRAW_PROJECTION ? DRAW_PROJECTION : DRAW_MODELVIEW;
}

DrawMatrixMode drawGetMatrixMode(void) {
    return rec.matrixMode;
}

void drawPushMatrix(void) {
    int& depth = matrixDepth[rec.matrixMode];
    if (depth + 1 >= MATRIX_STACK_DEPTH) {
        progError(DRAW_STACK_OVERFLOW);
        return;
    }
    memcpy(matrices[rec.matrixMode][depth + 1], matrices[rec.matrixMode][depth], 16 * sizeof(float));
    depth++;
}

void drawPopMatrix(void) {
    int& depth = matrixDepth[rec.matrixMode];
    if (depth == 0) {
        progError(DRAW_STACK_UNDERFLOW);
        return;
    }
    depth--;
    mvpDirty = true;
}

void drawLoadMatrix(const float m[16]) {
    memcpy(progTop(), m, 16 * sizeof(float));
    mvpDirty = true;
}

void drawLoadIdentity(void) {
    drawMatrixIdentity(progTop());
    mvpDirty = true;
}

void drawMultMatrix(const float m[16]) {
    drawMatrixMultiply(progTop(), progTop(), m);
    mvpDirty = true;
}

void drawTranslatef(float x, float y, float z) {
    float m[16];
    drawMatrixTranslate(m, x, y, z);
    drawMultMatrix(m);
}

void drawRotatef(float degrees, float x, float y, float z) {
    float m[16];
    drawMatrixRotate(m, degrees, x, y, z);
    drawMultMatrix(m);
}

void drawScalef(float x, float y, float z) {
    float m[16];
    drawMatrixScale(m, x, y, z);
    drawMultMatrix(m);
}

void drawOrtho(double left, double right, double bottom, double top, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixOrtho(m, left, right, bottom, top, nearZ, farZ))
        drawMultMatrix(m);
    else
        progError(DRAW_INVALID_VALUE);
}

void drawFrustum(double left, double right, double bottom, double top, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixFrustum(m, left, right, bottom, top, nearZ, farZ))
        drawMultMatrix(m);
    else
        progError(DRAW_INVALID_VALUE);
}

void drawGetMatrix(DrawMatrixMode mode, float out[16]) {
    int m = mode == DRAW_PROJECTION ? DRAW_PROJECTION : DRAW_MODELVIEW;
    memcpy(out, matrices[m][matrixDepth[m]], 16 * sizeof(float));
}

// ---- State

// The record's switch for a capability (texturing and generation of the active unit).
static bool* progSwitch(DrawCapability capability) {
    UnitRecord& unit = rec.units[rec.activeUnit];
    switch (capability) {
    case DRAW_BLEND:
        return &rec.blend;
    case DRAW_DEPTH_TEST:
        return &rec.depthTest;
    case DRAW_ALPHA_TEST:
        return &rec.alphaTest;
    case DRAW_TEXTURE_2D:
        return &unit.texture2d;
    case DRAW_TEXTURE_GEN_S:
    case DRAW_TEXTURE_GEN_T:
    case DRAW_TEXTURE_GEN_R:
    case DRAW_TEXTURE_GEN_Q:
        return &unit.gen[capability - DRAW_TEXTURE_GEN_S];
    case DRAW_POINT_SMOOTH:
        return &rec.pointSmooth;
    case DRAW_LINE_SMOOTH:
        return &rec.lineSmooth;
    }
    return nullptr;
}

void drawEnable(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    *progSwitch(capability) = true;
}

void drawDisable(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    *progSwitch(capability) = false;
}

bool drawIsEnabled(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    return *progSwitch(capability);
}

void drawBlendFunc(DrawBlendFactor src, DrawBlendFactor dst) {
    assert(src >= 0 && src < COUNT(BLEND_FACTORS) && dst >= 0 && dst < COUNT(BLEND_FACTORS));
    rec.blendSrc = src;
    rec.blendDst = dst;
}

void drawGetBlendFunc(DrawBlendFactor* src, DrawBlendFactor* dst) {
    *src = rec.blendSrc;
    *dst = rec.blendDst;
}

void drawDepthFunc(DrawCompare func) {
    assert((int)func >= 0 &&
           (int)func < COUNT(COMPARES)); // as ints: a value from outside the enum is what is checked
    rec.depthFunc = func;
}

DrawCompare drawGetDepthFunc(void) {
    return rec.depthFunc;
}

void drawDepthMask(bool write) {
    rec.depthMask = write;
}

bool drawGetDepthMask(void) {
    return rec.depthMask;
}

void drawAlphaFunc(DrawCompare func, float ref) {
    assert((int)func >= 0 &&
           (int)func < COUNT(COMPARES)); // as ints: a value from outside the enum is what is checked
    rec.alphaFunc = func;
    rec.alphaRef = clamp01(ref);
}

void drawGetAlphaFunc(DrawCompare* func, float* ref) {
    *func = rec.alphaFunc;
    *ref = rec.alphaRef;
}

void drawLineWidth(float width) {
    if (!(width > 0))
        progError(DRAW_INVALID_VALUE);
    else
        rec.lineWidth = width;
}

float drawGetLineWidth(void) {
    return rec.lineWidth;
}

void drawPointSize(float size) {
    if (!(size > 0))
        progError(DRAW_INVALID_VALUE);
    else
        rec.pointSize = size;
}

float drawGetPointSize(void) {
    return rec.pointSize;
}

void drawPolygonMode(DrawPolygonMode mode) {
    rec.polygonMode = mode == DRAW_LINE ? DRAW_LINE : DRAW_FILL;
}

DrawPolygonMode drawGetPolygonMode(void) {
    return rec.polygonMode;
}

void drawViewport(int x, int y, int width, int height) {
    if (width < 0 || height < 0) {
        progError(DRAW_INVALID_VALUE);
        return;
    }
    drawFlush(); // the batch's corners were placed in the old viewport
    viewport[0] = x, viewport[1] = y, viewport[2] = width, viewport[3] = height;
    if (progEnsure())
        es.Viewport(x, y, width, height);
}

void drawGetViewport(int out[4]) {
    memcpy(out, viewport, sizeof viewport);
}

void drawClearColor(float r, float g, float b, float a) {
    rec.clearColor[0] = clamp01(r), rec.clearColor[1] = clamp01(g);
    rec.clearColor[2] = clamp01(b), rec.clearColor[3] = clamp01(a);
}

void drawGetClearColor(float out[4]) {
    memcpy(out, rec.clearColor, sizeof rec.clearColor);
}

void drawClear(unsigned buffers) {
    drawFlush();
    if (!progEnsure())
        return;
    GLbitfield mask = 0;
    if (buffers & DRAW_CLEAR_COLOR)
        mask |= GL_COLOR_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_DEPTH)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    es.ClearColor(rec.clearColor[0], rec.clearColor[1], rec.clearColor[2], rec.clearColor[3]);
    es.DepthMask(rec.depthMask ? GL_TRUE : GL_FALSE); // a clear writes depth only where drawing would
    es.Clear(mask);
}

void drawActiveTexture(int unit) {
    assert(unit >= 0 && unit < TEXTURE_UNITS);
    rec.activeUnit = unit;
}

int drawGetActiveTexture(void) {
    return rec.activeUnit;
}

int drawGetTextureUnits(void) {
    return TEXTURE_UNITS; // OpenGL ES 2.0 promises eight to fragment shaders
}

void drawBindTexture(uint32_t texture) {
    rec.units[rec.activeUnit].bound = texture;
}

uint32_t drawGetBoundTexture(void) {
    return rec.units[rec.activeUnit].bound;
}

void drawTextureEnv(DrawTextureEnv mode) {
    assert(mode >= DRAW_MODULATE && mode <= DRAW_COMBINE);
    rec.units[rec.activeUnit].env = mode;
}

DrawTextureEnv drawGetTextureEnv(void) {
    return rec.units[rec.activeUnit].env;
}

void drawTexGenEyePlane(DrawTexGenCoord coord, const float plane[4]) {
    assert(coord >= DRAW_GEN_S && coord <= DRAW_GEN_Q);
    // The plane is kept in eye space: times the inverse of the modelview matrix of this moment.
    float inverse[16], p[4];
    if (!progInvert(inverse, matrices[DRAW_MODELVIEW][matrixDepth[DRAW_MODELVIEW]]))
        drawMatrixIdentity(inverse);
    for (int col = 0; col < 4; col++)
        p[col] = plane[0] * inverse[col * 4] + plane[1] * inverse[col * 4 + 1] +
                 plane[2] * inverse[col * 4 + 2] + plane[3] * inverse[col * 4 + 3];
    memcpy(rec.units[rec.activeUnit].planes[coord], p, sizeof p);
}

void drawPushState(void) {
    if (stateDepth >= STATE_STACK_DEPTH) {
        progError(DRAW_STACK_OVERFLOW);
        return;
    }
    stateStack[stateDepth++] = rec;
}

void drawPopState(void) {
    if (stateDepth == 0) {
        progError(DRAW_STACK_UNDERFLOW);
        return;
    }
    rec = stateStack[--stateDepth];
}

// ---- Textures

uint32_t drawTextureCreate(void) {
    drawFlush();
    if (!progEnsure())
        return 0;
    GLuint texture = 0;
    es.GenTextures(1, &texture);
    if (texture != 0)
        textureInfo[texture] = TextureInfo{DRAW_RGBA, false, false, DRAW_NEAREST_MIPMAP_LINEAR};
    return texture;
}

void drawTextureDelete(uint32_t texture) {
    if (texture == 0)
        return;
    drawFlush();
    if (!progEnsure())
        return;
    es.DeleteTextures(1, &texture);
    textureInfo.erase(texture);
    for (UnitRecord& unit : rec.units)
        if (unit.bound == texture)
            unit.bound = 0;
}

void drawTextureFilter(DrawFilter minify, DrawFilter magnify) {
    assert(minify >= 0 && minify < COUNT(FILTERS));
    assert(magnify == DRAW_NEAREST || magnify == DRAW_LINEAR);
    if (!progEditTexture())
        return;
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)FILTERS[minify]);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)FILTERS[magnify]);
    auto found = textureInfo.find(rec.units[rec.activeUnit].bound);
    if (found != textureInfo.end())
        found->second.minify = minify;
}

void drawTextureWrap(DrawWrap s, DrawWrap t) {
    assert((int)s >= 0 && (int)s < COUNT(WRAPS) && (int)t >= 0 && (int)t < COUNT(WRAPS));
    if (!progEditTexture())
        return;
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)WRAPS[s]);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)WRAPS[t]);
}

// Notes what the bound texture now holds.
static void progTextureHolds(DrawFormat format, bool mipmapped) {
    uint32_t texture = rec.units[rec.activeUnit].bound;
    if (texture == 0)
        return;
    TextureInfo info = progTextureInfo(texture);
    info.format = format;
    info.hasImage = true;
    info.mipmapped = mipmapped;
    textureInfo[texture] = info;
}

void drawTextureUpload(DrawFormat format, int width, int height, DrawFormat source, const void* pixels) {
    assert(format >= DRAW_RGBA && format < DRAW_BGRA && source >= DRAW_RGBA && source <= DRAW_BGRA);
    if (width < 0 || height < 0) {
        progError(DRAW_INVALID_VALUE);
        return;
    }
    if (!progEditTexture())
        return;
    static std::vector<uint8_t> converted;
    const void* data = pixels;
    if (pixels && source != format) {
        if (!progConvert(converted, format, width, height, source, (const uint8_t*)pixels)) {
            progError(DRAW_OUT_OF_MEMORY);
            return;
        }
        data = converted.data();
    }
    progUploadLevel(0, format, width, height, data);
    progTextureHolds(format, false);
}

void drawTextureUploadMipmaps(DrawFormat format, int width, int height, DrawFormat source,
                              const void* pixels) {
    assert(format >= DRAW_RGBA && format < DRAW_BGRA && source >= DRAW_RGBA && source <= DRAW_BGRA);
    if (!pixels || width < 1 || height < 1)
        return;
    if (!progEditTexture())
        return;
    std::vector<uint8_t> converted;
    if (!progConvert(converted, format, width, height, source, (const uint8_t*)pixels)) {
        progError(DRAW_OUT_OF_MEMORY);
        return;
    }
    progBuildMipmaps(format, width, height, converted.data());
    progTextureHolds(format, true);
}

void drawCopyFrameToTexture(int texX, int texY, int x, int y, int width, int height) {
    if (!progEditTexture())
        return;
    es.CopyTexSubImage2D(GL_TEXTURE_2D, 0, texX, texY, x, y, width, height);
}

int drawGetMaxTextureSize(void) {
    GLint largest = 0;
    if (progEnsure())
        es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}

static const char* progGetString(GLenum which) {
    const GLubyte* text = progEnsure() ? es.GetString(which) : nullptr;
    return text ? (const char*)text : "";
}

const char* drawGetRendererName(void) {
    return progGetString(GL_RENDERER);
}

const char* drawGetExtensions(void) {
    return progGetString(GL_EXTENSIONS);
}

void drawReadPixels(int x, int y, int width, int height, DrawFormat format, void* out) {
    assert(format == DRAW_RGB || format == DRAW_RGBA);
    drawFlush();
    if (!progEnsure() || width < 0 || height < 0)
        return;
    es.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (format == DRAW_RGBA) {
        es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
        return;
    }
    // OpenGL ES reads RGBA; the alpha bytes are dropped here.
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    uint8_t* o = (uint8_t*)out;
    for (size_t i = 0; i < (size_t)width * height; i++)
        memcpy(o + i * 3, &rgba[i * 4], 3);
}

// ---- Render targets

bool drawHasRenderTargets(void) {
    return progEnsure();
}

bool drawTargetCreate(DrawTarget* out, int width, int height, bool depth) {
    assert(out);
    memset(out, 0, sizeof *out);
    drawFlush();
    if (!progEnsure() || width < 1 || height < 1 || width > drawGetMaxTextureSize() ||
        height > drawGetMaxTextureSize())
        return false;
    DrawTarget t = {};
    t.width = width;
    t.height = height;
    t.generation = windowGetContextGeneration();
    es.GenTextures(1, &t.texture);
    es.ActiveTexture(GL_TEXTURE0 + rec.activeUnit);
    es.BindTexture(GL_TEXTURE_2D, t.texture);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    es.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    textureInfo[t.texture] = TextureInfo{DRAW_RGBA, true, false, DRAW_LINEAR};

    es.GenFramebuffers(1, &t.framebuffer);
    es.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    es.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (depth) {
        es.GenRenderbuffers(1, &t.depth);
        es.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        // 16-bit depth is what OpenGL ES 2.0 promises, and all WebGL gives a depth renderbuffer
        // (it warns on a request for more); 24 bits on desktop OpenGL or with ES's extension.
        bool deep = !progEs || strstr(drawGetExtensions(), "GL_OES_depth24") != nullptr;
        if (deep)
            es.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        if (!deep || es.GetError() != GL_NO_ERROR)
            es.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        es.BindRenderbuffer(GL_RENDERBUFFER, 0);
        es.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    bool complete = es.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    es.BindFramebuffer(GL_FRAMEBUFFER, boundTarget.framebuffer);
    if (!complete) {
        drawTargetDelete(&t);
        return false;
    }
    *out = t;
    return true;
}

bool drawTargetPrepare(DrawTarget* target, int width, int height, bool depth) {
    assert(target);
    if (target->framebuffer && target->generation == windowGetContextGeneration() && target->width == width &&
        target->height == height && (target->depth != 0) == depth)
        return true;
    drawTargetDelete(target);
    return drawTargetCreate(target, width, height, depth);
}

void drawTargetBind(const DrawTarget* target) {
    assert(target);
    if (target->framebuffer == 0 || target->generation != windowGetContextGeneration())
        return;
    drawFlush();
    if (!progEnsure())
        return;
    boundTarget = *target;
    es.BindFramebuffer(GL_FRAMEBUFFER, boundTarget.framebuffer);
}

void drawTargetUnbind(void) {
    drawFlush();
    if (!progEnsure())
        return;
    boundTarget = DrawTarget{};
    es.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

DrawTarget drawTargetCurrent(void) {
    return boundTarget;
}

void drawTargetDelete(DrawTarget* target) {
    assert(target);
    if (target->generation == windowGetContextGeneration() && progEnsure()) {
        drawFlush();
        if (target->framebuffer != 0 && boundTarget.framebuffer == target->framebuffer)
            drawTargetUnbind();
        if (target->framebuffer != 0)
            es.DeleteFramebuffers(1, &target->framebuffer);
        if (target->depth != 0)
            es.DeleteRenderbuffers(1, &target->depth);
        drawTextureDelete(target->texture);
    }
    memset(target, 0, sizeof *target);
}

// ---- Bitmap glyphs

void drawRasterPos2i(int x, int y) {
    float clip[4];
    progTransform(clip, progMvp(), (float)x, (float)y, 0, 1);
    float w = clip[3];
    rasterValid = w > 0 && fabsf(clip[0]) <= w && fabsf(clip[1]) <= w && fabsf(clip[2]) <= w;
    if (rasterValid) {
        progToWindow(clip, rasterWindow);
        rasterWindow[2] = clip[2] / w * 0.5f + 0.5f;
    }
    for (int i = 0; i < 4; i++)
        rasterColor[i] = clamp01(rec.color[i]);
}

void drawBitmap(int width, int height, float originX, float originY, float advanceX, float advanceY,
                const uint8_t* bits) {
    if (width < 0 || height < 0 || (!bits && width > 0 && height > 0) || !rasterValid)
        return;
    AtlasGlyph g;
    if (width > 0 && height > 0 && progEnsure() && progAtlasGlyph(width, height, bits, &g)) {
        // The glyph's pixels start at the whole pixel its origin falls in.
        float left = floorf(rasterWindow[0] - originX + 1e-3f),
              bottom = floorf(rasterWindow[1] - originY + 1e-3f);
        float z = rasterWindow[2] * 2 - 1;
        BatchVertex corner[4];
        const float CORNERS[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            BatchVertex& v = corner[i];
            memset(&v, 0, sizeof v);
            float wx = left + CORNERS[i][0] * width, wy = bottom + CORNERS[i][1] * height;
            v.position[0] = (wx - (float)viewport[0]) / (float)viewport[2] * 2 - 1;
            v.position[1] = (wy - (float)viewport[1]) / (float)viewport[3] * 2 - 1;
            v.position[2] = z;
            v.position[3] = 1;
            memcpy(v.color, rasterColor, sizeof rasterColor);
            v.tex[0][0] = (float)(g.x + CORNERS[i][0] * width) / ATLAS_SIDE;
            v.tex[0][1] = (float)(g.y + CORNERS[i][1] * height) / ATLAS_SIDE;
            v.tex[0][2] = 1;
        }
        const BatchVertex triangles[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        progAppend(progKey(GL_TRIANGLES, PROGRAM_GLYPH), triangles, 6);
    }
    rasterWindow[0] += advanceX;
    rasterWindow[1] += advanceY;
}

// ---- Shader checks

int drawCheckPrograms(bool glslEs, char* log, int logSize) {
    if (log && logSize > 0)
        log[0] = '\0';
    if (!progEnsure())
        return PROGRAM_VARIANTS;
    int failed = 0;
    for (int variant = 0; variant < PROGRAM_VARIANTS; variant++) {
        GLuint program = progBuildProgram(variant, nullptr, glslEs, failed == 0 ? log : nullptr, logSize);
        if (program == 0)
            failed++;
        else
            es.DeleteProgram(program);
    }
    for (const CustomShader& c : customShaders) {
        for (int alpha : {0, (int)PROGRAM_ALPHA_TEST, PROGRAM_ALPHA_TEST | PROGRAM_ALPHA_GREATER}) {
            GLuint program =
                progBuildProgram(alpha, c.source.c_str(), glslEs, failed == 0 ? log : nullptr, logSize);
            if (program == 0)
                failed++;
            else
                es.DeleteProgram(program);
        }
    }
    return failed;
}

// ---- The frame in a render target

// While the frames' pictures are taken (drawFrameTake), frames are drawn into this window-sized
// target, so an effect that reads the whole frame gets it without a copy.
static DrawTarget frameTarget = {};
static bool frameInTarget = false; // this frame is being drawn into frameTarget
static bool frameTaken = false;    // this frame's picture was taken
static bool frameWanted = false;   // the last frame's picture was taken: draw the next one in the target

void drawFrameBegin(int width, int height) {
    frameInTarget = false;
    frameTaken = false;
    if (!frameWanted || !progEnsure())
        return;
    if (frameTarget.framebuffer && (frameTarget.width != width || frameTarget.height != height ||
                                    frameTarget.generation != windowGetContextGeneration()))
        drawTargetDelete(&frameTarget);
    if (!frameTarget.framebuffer && !drawTargetCreate(&frameTarget, width, height, true))
        return;
    drawTargetBind(&frameTarget);
    frameInTarget = true;
}

bool drawFrameTake(int x, int y, int width, int height, uint32_t copyTexture, int copySide,
                   DrawFrameTexture* out) {
    assert(out);
    memset(out, 0, sizeof *out);
    if (width < 1 || height < 1)
        return false;
    frameWanted = true;
    frameTaken = true;
    if (frameInTarget && boundTarget.framebuffer == frameTarget.framebuffer && x >= 0 && y >= 0 &&
        x + width <= frameTarget.width && y + height <= frameTarget.height) {
        drawTargetUnbind();
        frameInTarget = false;
        float w = (float)frameTarget.width, h = (float)frameTarget.height;
        *out = DrawFrameTexture{frameTarget.texture, x / w, y / h, (x + width) / w, (y + height) / h};
        return true;
    }
    if (copyTexture == 0 || width > copySide || height > copySide)
        return false;
    int unit = drawGetActiveTexture();
    drawActiveTexture(0);
    uint32_t bound = drawGetBoundTexture();
    drawBindTexture(copyTexture);
    drawCopyFrameToTexture(0, 0, x, y, width, height);
    drawBindTexture(bound);
    drawActiveTexture(unit);
    *out = DrawFrameTexture{copyTexture, 0, 0, (float)width / copySide, (float)height / copySide};
    return true;
}

void drawFrameEnd(void) {
    if (!frameTaken)
        frameWanted = false;
    if (!frameInTarget)
        return;
    // Nobody took this frame: it goes to the window as it is.
    frameInTarget = false;
    drawTargetUnbind();
    int view[4];
    drawGetViewport(view);
    drawPushState();
    drawViewport(0, 0, frameTarget.width, frameTarget.height);
    drawMatrixMode(DRAW_PROJECTION);
    drawPushMatrix();
    drawLoadIdentity();
    drawMatrixMode(DRAW_MODELVIEW);
    drawPushMatrix();
    drawLoadIdentity();
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_ALPHA_TEST);
    drawUseShader(0);
    drawActiveTexture(1);
    drawDisable(DRAW_TEXTURE_2D);
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(frameTarget.texture);
    drawTextureEnv(DRAW_REPLACE);
    drawColor4f(1, 1, 1, 1);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0);
    drawVertex2f(-1, -1);
    drawTexCoord2f(1, 0);
    drawVertex2f(1, -1);
    drawTexCoord2f(1, 1);
    drawVertex2f(1, 1);
    drawTexCoord2f(0, 1);
    drawVertex2f(-1, 1);
    drawEnd();
    drawPopMatrix();
    drawMatrixMode(DRAW_PROJECTION);
    drawPopMatrix();
    drawPopState();
    drawViewport(view[0], view[1], view[2], view[3]);
}

// ---- Callers' shaders

uint32_t drawShaderCreate(const char* source) {
    if (!source || !progEnsure())
        return 0;
    for (size_t i = 0; i < customShaders.size(); i++)
        if (customShaders[i].source == source)
            return (uint32_t)(i + 1);
    CustomShader c;
    c.source = source;
    memset(c.programs, 0, sizeof c.programs);
    c.generation = progGeneration;
    customShaders.push_back(c);
    uint32_t shader = (uint32_t)customShaders.size();
    if (progCustomProgram(shader, 0)->failed) {
        customShaders.pop_back();
        return 0;
    }
    return shader;
}

void drawUseShader(uint32_t shader) {
    rec.shader = shader <= customShaders.size() ? shader : 0;
}

void drawShaderUniform(uint32_t shader, const char* name, int count, const float* values) {
    if (shader == 0 || shader > customShaders.size() || !name || !values || count < 1 || count > 4)
        return;
    // What is batched with the shader was drawn with the values it had.
    if (!batch.empty() && batchKey.shader == shader)
        drawFlush();
    std::vector<CustomUniform>& uniforms = customShaders[shader - 1].uniforms;
    CustomUniform* u = nullptr;
    for (CustomUniform& existing : uniforms)
        if (existing.name == name)
            u = &existing;
    if (!u) {
        uniforms.push_back(CustomUniform{name, count, {0, 0, 0, 0}, {0, 0, 0, 0}, {-1, -1, -1, -1}});
        u = &uniforms.back();
    }
    u->count = count;
    memcpy(u->values, values, sizeof(float) * (size_t)count);
}

// ---- Matrix maths on the processor

void drawMatrixIdentity(float out[16]) {
    for (int i = 0; i < 16; i++)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void drawMatrixMultiply(float out[16], const float a[16], const float b[16]) {
    float m[16]; // out may be a or b
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            m[col * 4 + row] = sum;
        }
    memcpy(out, m, sizeof m);
}

void drawMatrixTranslate(float out[16], float x, float y, float z) {
    drawMatrixIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void drawMatrixRotate(float out[16], float degrees, float x, float y, float z) {
    drawMatrixIdentity(out);
    double length = sqrt((double)x * x + (double)y * y + (double)z * z);
    if (!(length > 0.0))
        return; // no axis: no turn
    double ax = x / length, ay = y / length, az = z / length;
    double radians = degrees * DEGREES_TO_RADIANS;
    double c = cos(radians), s = sin(radians), k = 1.0 - c;
    out[0] = (float)(ax * ax * k + c);
    out[1] = (float)(ay * ax * k + az * s);
    out[2] = (float)(ax * az * k - ay * s);
    out[4] = (float)(ax * ay * k - az * s);
    out[5] = (float)(ay * ay * k + c);
    out[6] = (float)(ay * az * k + ax * s);
    out[8] = (float)(ax * az * k + ay * s);
    out[9] = (float)(ay * az * k - ax * s);
    out[10] = (float)(az * az * k + c);
}

void drawMatrixScale(float out[16], float x, float y, float z) {
    drawMatrixIdentity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

bool drawMatrixOrtho(float out[16], double l, double r, double b, double t, double n, double f) {
    if (l == r || b == t || n == f)
        return false;
    drawMatrixIdentity(out);
    out[0] = (float)(2.0 / (r - l));
    out[5] = (float)(2.0 / (t - b));
    out[10] = (float)(-2.0 / (f - n));
    out[12] = (float)(-(r + l) / (r - l));
    out[13] = (float)(-(t + b) / (t - b));
    out[14] = (float)(-(f + n) / (f - n));
    return true;
}

bool drawMatrixFrustum(float out[16], double l, double r, double b, double t, double n, double f) {
    if (!(n > 0.0) || !(f > 0.0) || l == r || b == t || n == f)
        return false;
    memset(out, 0, 16 * sizeof(float));
    out[0] = (float)(2.0 * n / (r - l));
    out[5] = (float)(2.0 * n / (t - b));
    out[8] = (float)((r + l) / (r - l));
    out[9] = (float)((t + b) / (t - b));
    out[10] = (float)(-(f + n) / (f - n));
    out[11] = -1.0f;
    out[14] = (float)(-(2.0 * f * n) / (f - n));
    return true;
}

bool drawMatrixPerspective(float out[16], double fovyDegrees, double aspect, double n, double f) {
    // The same double-precision steps as the GLU perspective the engine used, so the matrix that
    // reaches OpenGL is the same to the last bit.
    double radians = fovyDegrees / 2 * 3.14159265358979323846 / 180;
    double deltaZ = f - n;
    double sine = sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return false;
    double cotangent = cos(radians) / sine;
    drawMatrixIdentity(out);
    out[0] = (float)(cotangent / aspect);
    out[5] = (float)cotangent;
    out[10] = (float)(-(f + n) / deltaZ);
    out[11] = -1.0f;
    out[14] = (float)(-2 * n * f / deltaZ);
    out[15] = 0.0f;
    return true;
}

// out = m * v for a column-major m, in double precision.
static void transformPoint(double out[4], const float m[16], const double v[4]) {
    for (int row = 0; row < 4; row++)
        out[row] = v[0] * m[row] + v[1] * m[4 + row] + v[2] * m[8 + row] + v[3] * m[12 + row];
}

bool drawMatrixProject(float out[3], float x, float y, float z, const float modelview[16],
                       const float projection[16], const int viewport[4]) {
    const double point[4] = {x, y, z, 1.0};
    double eye[4], clip[4];
    transformPoint(eye, modelview, point);
    transformPoint(clip, projection, eye);
    if (clip[3] == 0.0)
        return false;
    double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    out[0] = (float)((nx * 0.5 + 0.5) * viewport[2] + viewport[0]);
    out[1] = (float)((ny * 0.5 + 0.5) * viewport[3] + viewport[1]);
    out[2] = (float)(nz * 0.5 + 0.5);
    return true;
}

void drawPerspective(double fovyDegrees, double aspect, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixPerspective(m, fovyDegrees, aspect, nearZ, farZ))
        drawMultMatrix(m);
}

bool drawProject(float x, float y, float z, float out[3]) {
    float modelview[16], projection[16];
    int viewport[4];
    drawGetMatrix(DRAW_MODELVIEW, modelview);
    drawGetMatrix(DRAW_PROJECTION, projection);
    drawGetViewport(viewport);
    return drawMatrixProject(out, x, y, z, modelview, projection, viewport);
}

uint32_t drawTargetTexture(const DrawTarget* target) {
    assert(target);
    return target->texture;
}
