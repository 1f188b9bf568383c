// The drawing layer's only door to OpenGL: the OpenGL ES 2.0 entry points it uses (the table
// ES2_ENTRY_POINTS), fetched through the loader drawInit was given, and thin calls in the layer's
// own terms that the rest of the layer makes. Depends on OpenGL's headers (types and constants).
#include "render/drawInternal.h"

#include <string.h>

#include <GL/gl.h> // also brings the entry point types of <GL/glext.h>

// ---- Enumeration tables (indexed by the layer's enumerations)

static const GLenum BLEND_FACTORS[] = {GL_ZERO,      GL_ONE,
                                       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                       GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                       GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
// The position is the meaning: gpuDepth uses its DrawCompare argument as a bare index with no
// range check, so a reordering on either side silently changes the comparison.
static const GLenum COMPARES[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// gpuTextureFilter uses this one table for both directions, but OpenGL accepts only the first two
// entries for magnification; the mipmap entries are valid for minification alone.
static const GLenum FILTERS[] = {GL_NEAREST,
                                 GL_LINEAR,
                                 GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_NEAREST_MIPMAP_LINEAR,
                                 GL_LINEAR_MIPMAP_LINEAR};
static const GLenum WRAPS[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
static const GLenum MODES[] = {GL_POINTS, GL_LINES, GL_TRIANGLES};
static const GLenum STRINGS[] = {GL_RENDERER, GL_EXTENSIONS, GL_VERSION};

// Attribute locations, bound before linking (the order of the attribute names handed to
// gpuProgramBuild).
enum { ATTRIBUTE_POSITION, ATTRIBUTE_COLOR, ATTRIBUTE_TEXCOORD0, ATTRIBUTE_TEXCOORD1, ATTRIBUTE_EDGE };

// The table's types are OpenGL's under other names.
static_assert(sizeof(GpuEnum) == sizeof(GLenum) && sizeof(GpuUint) == sizeof(GLuint) &&
                  sizeof(GpuInt) == sizeof(GLint) && sizeof(GpuSizei) == sizeof(GLsizei) &&
                  sizeof(GpuBoolean) == sizeof(GLboolean) && sizeof(GpuBitfield) == sizeof(GLbitfield) &&
                  sizeof(GpuSizeiptr) == sizeof(GLsizeiptr) && sizeof(GpuFloat) == sizeof(GLfloat),
              "the layer's names for OpenGL's types have OpenGL's sizes");

// The record's entry points, by the short name every call here uses.
static GpuEntryPoints& es = drawLayer.es;

// Any format other than DRAW_ALPHA and DRAW_RGB comes out as GL_RGBA. One value serves as both
// internal format and pixel format, because OpenGL ES 2.0 requires the two to be equal.
static GLenum layoutOf(DrawFormat format) {
    return format == DRAW_ALPHA ? GL_ALPHA : (format == DRAW_RGB ? GL_RGB : GL_RGBA);
}

// ---- Life

bool gpuLoad(DrawLoadProc load, const char** missing) {
    // Emptied before anything can fail, so that a null loader or a failed second load leaves no
    // pointers from an earlier one.
    es = GpuEntryPoints{};
    *missing = nullptr;
    if (!load)
        return false;
    bool complete = true;
// For GenBuffers this loads "glGenBuffers" into es.GenBuffers. The fetching goes on after a gap,
// but complete is false by then, so *missing keeps the first absent name.
#define ES2_FETCH(ret, name, params)                                                                         \
    es.name = (ret(GPU_APIENTRY*) params)load("gl" #name);                                                   \
    if (complete && !es.name)                                                                                \
        *missing = "gl" #name;                                                                               \
    complete = complete && es.name;
    ES2_ENTRY_POINTS(ES2_FETCH)
#undef ES2_FETCH
    if (!complete)
        es = GpuEntryPoints{}; // half a table is no table: nothing may call through it
    return complete;
}

// Needs a successful gpuLoad and a current context. The new buffer is left bound, and its name
// goes to the caller, who hands it back to gpuDrawVertices.
void gpuStart(int width, int height, uint32_t* buffer, bool* esContext) {
    GLuint name = 0;
    es.GenBuffers(1, &name);
    es.BindBuffer(GL_ARRAY_BUFFER, name);
    *buffer = name;
    // "OpenGL ES 2.0" matches on its first nine characters, while a desktop string such as "4.6.0"
    // does not. A null answer counts as not ES, yet also skips the desktop switches below.
    const char* version = (const char*)es.GetString(GL_VERSION);
    // An OpenGL ES context (WebGL in a browser) compiles only the ES dialect of the shaders.
    *esContext = version && strncmp(version, "OpenGL ES", 9) == 0;
    if (version && !*esContext) {
        // Desktop only: a compatibility context sizes points from the shader and fills
        // gl_PointCoord only with these two switches, which OpenGL ES has always on.
        es.Enable(GL_VERTEX_PROGRAM_POINT_SIZE);
        es.Enable(GL_POINT_SPRITE);
    }
    es.Viewport(0, 0, width, height);
    // Set once for the whole context: gpuClear sets its own colour and depth mask but relies on
    // this value, the far end of the depth range.
    es.ClearDepthf(1.0f);
}

// Asks the stored loader directly rather than the table, so it can find functions the table lacks.
// A missing loader or a null name gives null.
void* gpuProcAddress(const char* name) {
    return drawLayer.load && name ? drawLayer.load(name) : nullptr;
}

// A null answer becomes an empty string, so gpuTargetCreate can search the extensions with strstr
// without a test of its own.
const char* gpuString(GpuString which) {
    const GLubyte* text = es.GetString(STRINGS[which]);
    return text ? (const char*)text : "";
}

int gpuMaxTextureSize(void) {
    // OpenGL leaves the variable alone when a query fails, so the result is then 0.
    GLint largest = 0;
    es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}

// Reading an error also clears it, so a second call does not report the same one again; 0 means
// none.
unsigned gpuError(void) {
    return es.GetError();
}

void gpuFinish(void) {
    es.Finish();
#ifdef __EMSCRIPTEN__
    // A browser's finish returns before the drawing is done (it runs in another process); reading
    // a pixel back waits for it.
    unsigned char pixel[4];
    es.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#endif
}

// ---- Frame

void gpuViewport(int x, int y, int width, int height) {
    es.Viewport(x, y, width, height);
}

void gpuClear(unsigned buffers, const float color[4], bool depthMask) {
    GLbitfield mask = 0;
    if (buffers & DRAW_CLEAR_COLOR)
        mask |= GL_COLOR_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_DEPTH)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    // The clear colour and the depth mask are context state and outlast this call; gpuDepth sets
    // the mask again for drawing.
    es.ClearColor(color[0], color[1], color[2], color[3]);
    es.DepthMask(depthMask ? GL_TRUE : GL_FALSE); // a clear writes depth only where drawing would
    es.Clear(mask);
}

void gpuReadPixels(int x, int y, int width, int height, void* out) {
    // With no padding between rows, out needs exactly width * height * 4 bytes, filled from the
    // bottom row up. A row of 3 pixels takes 12 bytes, which an alignment of 8 would stretch to
    // 16.
    es.PixelStorei(GL_PACK_ALIGNMENT, 1);
    es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

// ---- Textures

uint32_t gpuTextureCreate(void) {
    GLuint name = 0;
    es.GenTextures(1, &name);
    return name;
}

void gpuTextureDelete(uint32_t name) {
    GLuint n = name;
    es.DeleteTextures(1, &n);
}

void gpuTextureBind(int unit, uint32_t name) {
    // The unit stays active afterwards, so the filter, wrap, image and copy calls that follow act
    // on the texture bound here.
    es.ActiveTexture(GL_TEXTURE0 + unit);
    es.BindTexture(GL_TEXTURE_2D, name);
}

void gpuTextureFilter(DrawFilter minify, DrawFilter magnify) {
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)FILTERS[minify]);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)FILTERS[magnify]);
}

void gpuTextureWrap(DrawWrap s, DrawWrap t) {
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)WRAPS[s]);
    es.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)WRAPS[t]);
}

void gpuTextureImage(int level, DrawFormat format, int width, int height, const void* pixels) {
    GLenum layout = layoutOf(format);
    // OpenGL's default alignment is 4: a DRAW_ALPHA row of 5 texels would be read as 8 bytes,
    // skewing every row after the first.
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    es.TexImage2D(GL_TEXTURE_2D, level, (GLint)layout, width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
}

void gpuTextureSubImage(int x, int y, int width, int height, DrawFormat format, const void* pixels) {
    es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Replaces texels of level 0 only, inside storage that gpuTextureImage must already have made;
    // other mipmap levels keep their old contents.
    es.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, layoutOf(format), GL_UNSIGNED_BYTE, pixels);
}

// Reads from whichever framebuffer is bound and writes into level 0 of the texture bound on the
// active unit.
void gpuCopyFrame(int texX, int texY, int x, int y, int width, int height) {
    es.CopyTexSubImage2D(GL_TEXTURE_2D, 0, texX, texY, x, y, width, height);
}

// ---- Render targets

bool gpuTargetCreate(uint32_t colorName, int width, int height, bool depth, bool esContext, uint32_t restore,
                     uint32_t* framebuffer, uint32_t* depthBuffer) {
    // Zero stands for "none": without depth, rb stays 0 and gpuTargetDelete skips it. The caller's
    // two outputs are written only on success.
    GLuint fb = 0, rb = 0;
    es.GenFramebuffers(1, &fb);
    es.BindFramebuffer(GL_FRAMEBUFFER, fb);
    es.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorName, 0);
    if (depth) {
        es.GenRenderbuffers(1, &rb);
        es.BindRenderbuffer(GL_RENDERBUFFER, rb);
        // 16-bit depth is what OpenGL ES 2.0 promises, and all WebGL gives a depth renderbuffer
        // (it warns on a request for more); 24 bits on desktop OpenGL or with ES's extension.
        bool deep = !esContext || strstr(gpuString(GPU_EXTENSIONS), "GL_OES_depth24") != nullptr;
        if (deep)
            es.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        // This is the fallback when 24 bits were refused, and the only request when they were not
        // tried. In the latter case GetError is not called, so a pending error stays for gpuError.
        if (!deep || es.GetError() != GL_NO_ERROR)
            es.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        es.BindRenderbuffer(GL_RENDERBUFFER, 0);
        es.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    }
    // The status belongs to the bound framebuffer, so it is read before the caller's one is bound
    // again. Restoring comes before the failure branch, because deleting a framebuffer while it is
    // bound would leave the default one bound instead.
    bool complete = es.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    es.BindFramebuffer(GL_FRAMEBUFFER, restore);
    if (!complete) {
        gpuTargetDelete(fb, rb);
        return false;
    }
    *framebuffer = fb;
    *depthBuffer = rb;
    return true;
}

// Frees the framebuffer and its depth storage only; the colour texture was created elsewhere and
// stays with its owner.
void gpuTargetDelete(uint32_t framebuffer, uint32_t depthBuffer) {
    GLuint fb = framebuffer, rb = depthBuffer;
    if (fb != 0)
        es.DeleteFramebuffers(1, &fb);
    if (rb != 0)
        es.DeleteRenderbuffers(1, &rb);
}

void gpuTargetBind(uint32_t framebuffer) {
    es.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// ---- Programs

uint32_t gpuProgramBuild(const char* const* vertexParts, int vertexCount, const char* const* fragmentParts,
                         int fragmentCount, const char* const* attributes, int attributeCount, char* log,
                         int logSize) {
    GLuint vertex = es.CreateShader(GL_VERTEX_SHADER);
    GLuint fragment = es.CreateShader(GL_FRAGMENT_SHADER);
    GLuint program = es.CreateProgram();
    // The parts are joined in order into one source. The null lengths mean that each part must end
    // in a zero byte.
    es.ShaderSource(vertex, vertexCount, vertexParts, nullptr);
    es.CompileShader(vertex);
    es.ShaderSource(fragment, fragmentCount, fragmentParts, nullptr);
    es.CompileShader(fragment);
    es.AttachShader(program, vertex);
    es.AttachShader(program, fragment);
    for (int i = 0; i < attributeCount; i++)
        es.BindAttribLocation(program, (GLuint)i, attributes[i]);
    // Attribute locations take effect only at linking, hence the loop before it. A shader that
    // failed to compile also makes the link fail, so this one status covers all three steps.
    es.LinkProgram(program);
    GLint linked = GL_FALSE;
    es.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked && log && logSize > 0) {
        // The log gets the earliest cause: the vertex shader's message, else the fragment
        // shader's, else the linker's. If both compile but their varyings disagree, only the
        // linker's message is left to report.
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
    // OpenGL never gives a program the name 0, so it can mean failure.
    if (!linked) {
        es.DeleteProgram(program);
        return 0;
    }
    return program;
}

void gpuProgramDelete(uint32_t program) {
    es.DeleteProgram(program);
}

void gpuProgramUse(uint32_t program) {
    es.UseProgram(program);
}

// A name the linked program does not use gives -1, and the uniform calls silently ignore that
// location, so callers may pass it on unchecked.
int gpuUniformLocation(uint32_t program, const char* name) {
    return es.GetUniformLocation(program, name);
}

// Writes to the program in use, so gpuProgramUse must come first. Any count outside 1 to 3 takes
// the default branch, which reads four floats.
void gpuUniform(int location, int count, const float* values) {
    switch (count) {
    case 1:
        es.Uniform1f(location, values[0]);
        break;
    case 2:
        es.Uniform2f(location, values[0], values[1]);
        break;
    case 3:
        es.Uniform3f(location, values[0], values[1], values[2]);
        break;
    default:
        es.Uniform4fv(location, 1, values);
        break;
    }
}

// Sampler uniforms need this call: OpenGL rejects a float write to them.
void gpuUniformInt(int location, int value) {
    es.Uniform1i(location, value);
}

// ---- Drawing

void gpuBlend(bool on, DrawBlendFactor src, DrawBlendFactor dst) {
    // The factors are ignored when blending is off, and OpenGL keeps the previous ones until the
    // next call that turns it on.
    if (on) {
        es.Enable(GL_BLEND);
        es.BlendFunc(BLEND_FACTORS[src], BLEND_FACTORS[dst]);
    } else {
        es.Disable(GL_BLEND);
    }
}

// With the test off OpenGL writes no depth either, whatever write says. Writing depth
// unconditionally takes the test switched on with the comparison that always passes.
void gpuDepth(bool test, DrawCompare func, bool write) {
    if (test) {
        es.Enable(GL_DEPTH_TEST);
        es.DepthFunc(COMPARES[func]);
    } else {
        es.Disable(GL_DEPTH_TEST);
    }
    es.DepthMask(write ? GL_TRUE : GL_FALSE);
}

void gpuDrawVertices(uint32_t buffer, GpuMode mode, const BatchVertex* vertices, size_t count) {
    es.BindBuffer(GL_ARRAY_BUFFER, buffer);
    // Each call replaces the whole store, so draws already issued keep their data, and the caller
    // may reuse vertices as soon as this returns.
    es.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(count * sizeof(BatchVertex)), vertices, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(BatchVertex);
    // The last argument is a byte offset into the buffer bound above, not an address, so the
    // binding has to come first.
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
    // The locations run from 0 to 4 without gaps, so a new attribute must go inside this range or
    // the loop will miss it.
    for (GLuint i = ATTRIBUTE_POSITION; i <= ATTRIBUTE_EDGE; i++)
        es.EnableVertexAttribArray(i);
    // count is in vertices, not primitives: a glyph's quad passes 6 for its two triangles. The
    // program must already be in use.
    es.DrawArrays(MODES[mode], 0, (GLsizei)count);
}
