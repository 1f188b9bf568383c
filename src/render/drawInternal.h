// The drawing layer's private half: the one record that holds all of the layer's memory, the types
// it is made of, and the calls the layer's files make to one another. Only src/render/draw*.cpp
// (and the layer's own tests) include it; everyone else uses render/draw.h.
//
// The files: drawGl.cpp alone calls OpenGL (the ES 2.0 entry points fetched through the loader
// drawInit was given, behind the gpu* calls below); drawState.cpp holds the record, the layer's
// life and the state face; drawMatrix.cpp the matrix stacks and their maths; drawPrimitive.cpp the
// immediate-mode face, primitive assembly and the batch; drawProgram.cpp the shader variants and
// callers' shaders; drawTexture.cpp handles and textures; drawTarget.cpp render targets;
// drawGlyph.cpp the bitmap glyph atlas.
#pragma once

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "render/draw.h"

// ---- Limits

constexpr int DRAW_TEXTURE_UNITS = 2;            // units the layer draws with
constexpr int DRAW_MATRIX_STACK_DEPTH = 32;      // per stack
constexpr int DRAW_STATE_STACK_DEPTH = 16;       // drawPushState
constexpr int DRAW_BATCH_FLUSH_VERTICES = 65536; // a batch this long is sent at the next drawEnd
constexpr int DRAW_ATLAS_SIDE = 512;             // glyph atlas, texels
constexpr int DRAW_PROGRAM_VARIANTS = 256;       // every combination of the DRAW_PROGRAM_ bits
constexpr int DRAW_CUSTOM_PROGRAMS = 4;          // programs per caller's shader, by alpha threshold

// Handles: the low DRAW_HANDLE_SLOT_BITS hold the slot index plus one, the rest the generation
// (drawInit's count) the object was made in, so a handle of an earlier start never matches.
constexpr int DRAW_HANDLE_SLOT_BITS = 20;
constexpr uint32_t DRAW_HANDLE_SLOT_MASK = (1u << DRAW_HANDLE_SLOT_BITS) - 1;
constexpr uint32_t DRAW_HANDLE_GENERATIONS = 1u << (32 - DRAW_HANDLE_SLOT_BITS); // then it wraps
constexpr size_t DRAW_MAX_SLOTS = DRAW_HANDLE_SLOT_MASK - 1; // slot indices that fit a handle

// Program variant bits: what the fragment stage does besides passing the colour on.
enum {
    DRAW_PROGRAM_TEXTURE0 = 1,     // unit 0 textures
    DRAW_PROGRAM_TEXTURE1 = 2,     // unit 1 textures
    DRAW_PROGRAM_ALPHA_TEST = 4,   // drop fragments failing the alpha threshold
    DRAW_PROGRAM_POINT_SMOOTH = 8, // round points
    DRAW_PROGRAM_LINE_SMOOTH = 16, // lines drawn as triangles with covered edges
    DRAW_PROGRAM_GLYPH = 32,       // unit 0 is the glyph atlas: set texels keep the colour, others drop
    // Unit 0 only multiplies the colour by its texel at (s, t): the general blend of multiplied and
    // replaced channels and the projective lookup cost llvmpipe about twice as much per pixel.
    DRAW_PROGRAM_MODULATE0 = 64,
    // The alpha threshold is "greater than", the engine's own: one comparison instead of three.
    DRAW_PROGRAM_ALPHA_GREATER = 128,
};

// What the API draws a batch as.
enum GpuMode {
    GPU_POINTS,
    GPU_LINES,
    GPU_TRIANGLES,
};

// Strings the driver gives.
enum GpuString {
    GPU_RENDERER,
    GPU_EXTENSIONS,
    GPU_VERSION,
};

// ---- Types

// A growable array of plain values for the layer's record. Unlike std::vector it is made without
// running anything (the record is set up before main at no cost), and assigning one copies the
// values into its own buffer, so that resetting the record keeps the memory for the next start.
// A failed allocation leaves it as it was and returns false. The memory lives as long as the
// program; there is one record.
template <typename T> struct DrawArray {
    static_assert(std::is_trivially_copyable<T>::value, "DrawArray holds plain values");
    T* items = nullptr; // capacity values, the first count in use
    size_t count = 0;
    size_t capacity = 0;

    constexpr DrawArray() = default;
    DrawArray(const DrawArray&) = delete;
    DrawArray& operator=(const DrawArray& other) {
        if (this != &other)
            assign(other.items, other.count);
        return *this;
    }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return items; }
    const T* data() const { return items; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    T& operator[](size_t i) {
        assert(i < count);
        return items[i];
    }
    const T& operator[](size_t i) const {
        assert(i < count);
        return items[i];
    }
    T& back() {
        assert(count > 0);
        return items[count - 1];
    }
    void pop_back() {
        assert(count > 0);
        count--;
    }
    void clear() { count = 0; }
    // Room for n values; false when it cannot be had.
    bool reserve(size_t n) {
        if (n <= capacity)
            return true;
        size_t grown = capacity > SIZE_MAX / 2 / sizeof(T) ? n : capacity * 2;
        size_t want = grown > n ? grown : n;
        if (want > SIZE_MAX / sizeof(T))
            return false;
        T* moved = (T*)realloc(items, want * sizeof(T));
        if (!moved)
            return false;
        items = moved;
        capacity = want;
        return true;
    }
    bool append(const T* values, size_t n) {
        if (n > SIZE_MAX - count || !reserve(count + n))
            return false;
        if (n > 0)
            memcpy(items + count, values, n * sizeof(T));
        count += n;
        return true;
    }
    bool push_back(const T& value) { return append(&value, 1); }
    bool assign(const T* values, size_t n) {
        clear();
        return append(values, n);
    }
};

// One vertex of the batch.
struct BatchVertex {
    float position[4]; // clip space
    float color[4];    // clamped to 0..1
    float tex[2][3];   // per unit: s, t, q
    float edge[4];     // lines as triangles: pixels across, pixels along, half width, length
};

// ---- OpenGL ES 2.0 entry points (called only in drawGl.cpp)

// OpenGL's scalar types under the layer's own names, so that the table below needs no OpenGL
// header; drawGl.cpp checks that they are OpenGL's.
typedef unsigned int GpuEnum;
typedef unsigned int GpuUint;
typedef int GpuInt;
typedef int GpuSizei;
typedef float GpuFloat;
typedef unsigned char GpuBoolean;
typedef unsigned int GpuBitfield;
typedef char GpuChar;
typedef ptrdiff_t GpuSizeiptr;
typedef unsigned char GpuUbyte;
#if defined(_WIN32)
#define GPU_APIENTRY __stdcall // OpenGL's calling convention there
#else
#define GPU_APIENTRY
#endif

// The OpenGL ES 2.0 entry points the layer calls, and nothing else: each one is an OpenGL ES
// 2.0 entry point (and is in desktop OpenGL 2.0 and WebGL 1 under the same name).
#define ES2_ENTRY_POINTS(X)                                                                                  \
    X(void, ActiveTexture, (GpuEnum texture))                                                                \
    X(void, AttachShader, (GpuUint program, GpuUint shader))                                                 \
    X(void, BindAttribLocation, (GpuUint program, GpuUint index, const GpuChar* name))                       \
    X(void, BindBuffer, (GpuEnum target, GpuUint buffer))                                                    \
    X(void, BindFramebuffer, (GpuEnum target, GpuUint framebuffer))                                          \
    X(void, BindRenderbuffer, (GpuEnum target, GpuUint renderbuffer))                                        \
    X(void, BindTexture, (GpuEnum target, GpuUint texture))                                                  \
    X(void, BlendFunc, (GpuEnum src, GpuEnum dst))                                                           \
    X(void, BufferData, (GpuEnum target, GpuSizeiptr size, const void* data, GpuEnum usage))                 \
    X(GpuEnum, CheckFramebufferStatus, (GpuEnum target))                                                     \
    X(void, Clear, (GpuBitfield mask))                                                                       \
    X(void, ClearColor, (GpuFloat r, GpuFloat g, GpuFloat b, GpuFloat a))                                    \
    X(void, ClearDepthf, (GpuFloat depth))                                                                   \
    X(void, CompileShader, (GpuUint shader))                                                                 \
    X(void, CopyTexSubImage2D,                                                                               \
      (GpuEnum target, GpuInt level, GpuInt xoffset, GpuInt yoffset, GpuInt x, GpuInt y, GpuSizei w,         \
       GpuSizei h))                                                                                          \
    X(GpuUint, CreateProgram, (void))                                                                        \
    X(GpuUint, CreateShader, (GpuEnum type))                                                                 \
    X(void, DeleteFramebuffers, (GpuSizei n, const GpuUint* names))                                          \
    X(void, DeleteProgram, (GpuUint program))                                                                \
    X(void, DeleteRenderbuffers, (GpuSizei n, const GpuUint* names))                                         \
    X(void, DeleteShader, (GpuUint shader))                                                                  \
    X(void, DeleteTextures, (GpuSizei n, const GpuUint* names))                                              \
    X(void, DepthFunc, (GpuEnum func))                                                                       \
    X(void, DepthMask, (GpuBoolean write))                                                                   \
    X(void, Disable, (GpuEnum cap))                                                                          \
    X(void, DrawArrays, (GpuEnum mode, GpuInt first, GpuSizei count))                                        \
    X(void, Enable, (GpuEnum cap))                                                                           \
    X(void, EnableVertexAttribArray, (GpuUint index))                                                        \
    X(void, DisableVertexAttribArray, (GpuUint index))                                                       \
    X(void, Finish, (void))                                                                                  \
    X(void, FramebufferRenderbuffer, (GpuEnum target, GpuEnum attachment, GpuEnum rbTarget, GpuUint rb))     \
    X(void, FramebufferTexture2D,                                                                            \
      (GpuEnum target, GpuEnum attachment, GpuEnum texTarget, GpuUint tex, GpuInt lv))                       \
    X(void, GenBuffers, (GpuSizei n, GpuUint * names))                                                       \
    X(void, GenFramebuffers, (GpuSizei n, GpuUint * names))                                                  \
    X(void, GenRenderbuffers, (GpuSizei n, GpuUint * names))                                                 \
    X(void, GenTextures, (GpuSizei n, GpuUint * names))                                                      \
    X(GpuEnum, GetError, (void))                                                                             \
    X(void, GetIntegerv, (GpuEnum name, GpuInt * out))                                                       \
    X(void, GetProgramInfoLog, (GpuUint program, GpuSizei size, GpuSizei * length, GpuChar * log))           \
    X(void, GetProgramiv, (GpuUint program, GpuEnum name, GpuInt * out))                                     \
    X(void, GetShaderInfoLog, (GpuUint shader, GpuSizei size, GpuSizei * length, GpuChar * log))             \
    X(void, GetShaderiv, (GpuUint shader, GpuEnum name, GpuInt * out))                                       \
    X(const GpuUbyte*, GetString, (GpuEnum name))                                                            \
    X(GpuInt, GetUniformLocation, (GpuUint program, const GpuChar* name))                                    \
    X(void, LinkProgram, (GpuUint program))                                                                  \
    X(void, PixelStorei, (GpuEnum name, GpuInt value))                                                       \
    X(void, ReadPixels,                                                                                      \
      (GpuInt x, GpuInt y, GpuSizei w, GpuSizei h, GpuEnum format, GpuEnum type, void* out))                 \
    X(void, RenderbufferStorage, (GpuEnum target, GpuEnum format, GpuSizei w, GpuSizei h))                   \
    X(void, ShaderSource,                                                                                    \
      (GpuUint shader, GpuSizei count, const GpuChar* const* text, const GpuInt* lengths))                   \
    X(void, TexImage2D,                                                                                      \
      (GpuEnum target, GpuInt level, GpuInt internal, GpuSizei w, GpuSizei h, GpuInt border, GpuEnum format, \
       GpuEnum type, const void* pixels))                                                                    \
    X(void, TexParameteri, (GpuEnum target, GpuEnum name, GpuInt value))                                     \
    X(void, TexSubImage2D,                                                                                   \
      (GpuEnum target, GpuInt level, GpuInt x, GpuInt y, GpuSizei w, GpuSizei h, GpuEnum format,             \
       GpuEnum type, const void* pixels))                                                                    \
    X(void, Uniform1f, (GpuInt location, GpuFloat v))                                                        \
    X(void, Uniform1i, (GpuInt location, GpuInt v))                                                          \
    X(void, Uniform2f, (GpuInt location, GpuFloat x, GpuFloat y))                                            \
    X(void, Uniform3f, (GpuInt location, GpuFloat x, GpuFloat y, GpuFloat z))                                \
    X(void, Uniform4fv, (GpuInt location, GpuSizei count, const GpuFloat* v))                                \
    X(void, UseProgram, (GpuUint program))                                                                   \
    X(void, VertexAttribPointer,                                                                             \
      (GpuUint index, GpuInt size, GpuEnum type, GpuBoolean normalized, GpuSizei stride,                     \
       const void* offset))                                                                                  \
    X(void, Viewport, (GpuInt x, GpuInt y, GpuSizei w, GpuSizei h))

// The table filled by gpuLoad: all null until then, and again after a load that found one missing.
struct GpuEntryPoints {
#define ES2_DECLARE(ret, name, params) ret(GPU_APIENTRY* name) params = nullptr;
    ES2_ENTRY_POINTS(ES2_DECLARE)
#undef ES2_DECLARE
};

// A 4 x 4 column-major matrix, the identity until set.
struct DrawMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// A texture unit's part of the state record.
struct UnitRecord {
    bool texture2d = false;                     // texturing on
    bool gen[4] = {false, false, false, false}; // s, t, r, q generated
    uint32_t bound = 0;                         // texture handle, 0 for none
    DrawTextureEnv env = DRAW_MODULATE;         // how the texel meets the colour
    // Eye planes, already through the modelview inverse of their setting: s and t start as the
    // unit vectors, r and q as 0.
    float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};

// Everything drawPushState saves, at the API's defaults.
struct StateRecord {
    bool blend = false, depthTest = false, alphaTest = false, pointSmooth = false, lineSmooth = false;
    DrawBlendFactor blendSrc = DRAW_ONE, blendDst = DRAW_ZERO;
    DrawCompare depthFunc = DRAW_LESS;
    bool depthMask = true;
    DrawCompare alphaFunc = DRAW_ALWAYS;
    float alphaRef = 0;                 // 0 to 1
    float lineWidth = 1, pointSize = 1; // pixels
    DrawPolygonMode polygonMode = DRAW_FILL;
    float clearColor[4] = {0, 0, 0, 0};
    UnitRecord units[DRAW_TEXTURE_UNITS];
    int activeUnit = 0;
    uint32_t shader = 0;           // drawUseShader's, 0 for the layer's own programs
    float color[4] = {1, 1, 1, 1}; // as set, not clamped
    DrawMatrixMode matrixMode = DRAW_MODELVIEW;
};

// What a batch was drawn with: a new primitive joins the batch only when its key is the same.
// Compared byte for byte, so keys are always zeroed before they are filled.
struct BatchKey {
    GpuMode mode;
    int program;                           // DRAW_PROGRAM_ bits
    uint32_t textures[DRAW_TEXTURE_UNITS]; // the API's names
    bool blend;
    DrawBlendFactor blendSrc, blendDst;
    bool depthTest;
    DrawCompare depthFunc;
    bool depthMask;
    DrawCompare alphaFunc;
    float alphaRef;
    float multiply[DRAW_TEXTURE_UNITS][4], replace[DRAW_TEXTURE_UNITS][4];
    float pointSize, pointRadius; // pixels
    uint32_t shader;              // a caller's shader, 0 for the layer's own programs
};

// A texture slot: the API's name and what the layer knows of its picture.
struct TextureSlot {
    uint32_t name = 0;                              // the API's texture, 0 for a free slot
    DrawFormat format = DRAW_RGBA;                  // what it stores
    bool hasImage = false;                          // a base level was uploaded
    bool mipmapped = false;                         // every level down to 1 x 1 was uploaded
    DrawFilter minify = DRAW_NEAREST_MIPMAP_LINEAR; // the API's default
};

// A render target slot: the API's framebuffer and depth buffer, and the colour texture's handle.
struct TargetSlot {
    uint32_t framebuffer = 0; // 0 for a free slot
    uint32_t depth = 0;       // renderbuffer, 0 without one
    uint32_t texture = 0;     // handle of the colour texture
};

// A linked program and its uniforms' locations.
struct Program {
    uint32_t name = 0;   // 0 until built
    bool failed = false; // built once and did not link: not tried again
    unsigned serial = 0; // which link this is, counted from 1 over the layer's life
    int pointSize = -1, pointRadius = -1, alphaRef = -1, alphaPass = -1;
    int multiply[2] = {-1, -1}, replace[2] = {-1, -1};
};

// A caller's shader: its shade() text, the values of its own uniforms and its programs, one per
// kind of alpha threshold (none, any comparison, "greater than"), built when first drawn with.
struct CustomUniform {
    std::string name;
    int count; // 1 to 4 floats
    float values[4];
    // Its location in each of the shader's programs, found once per link (serial) and kept, since
    // a pass sets its uniforms every frame.
    unsigned locatedIn[DRAW_CUSTOM_PROGRAMS];
    int location[DRAW_CUSTOM_PROGRAMS];
};
struct CustomShader {
    std::string source;
    std::vector<CustomUniform> uniforms;
    Program programs[DRAW_CUSTOM_PROGRAMS];
    uint32_t generation = 0; // the start its programs belong to
};

// A glyph's place in the atlas, by the address of its bits.
struct AtlasGlyph {
    const uint8_t* bits;
    int x, y, width, height; // texels
};

// What belongs to one start of the layer (drawInit to drawDeinit): its objects, the state record
// and the stacks. drawInit and drawDeinit reset it with one assignment.
struct DrawContext {
    bool ready = false;                      // drawInit succeeded and drawDeinit has not been called since
    bool es = false;                         // the context speaks OpenGL ES: shaders in its dialect
    uint32_t buffer = 0;                     // the API's streaming vertex buffer
    Program programs[DRAW_PROGRAM_VARIANTS]; // the layer's own, by variant bits, built when first drawn with
    StateRecord rec;                         // the state record
    StateRecord stateStack[DRAW_STATE_STACK_DEPTH];  // drawPushState's saved records
    int stateDepth = 0;                              // records saved on stateStack
    DrawMatrix matrices[2][DRAW_MATRIX_STACK_DEPTH]; // [DrawMatrixMode][depth]
    int matrixDepth[2] = {0, 0};                     // index of each stack's top
    DrawMatrix modelviewProjection;                  // projection * modelview, valid unless mvpDirty
    bool mvpDirty = true;                            // a matrix changed since modelviewProjection was made
    int viewport[4] = {0, 0, 0, 0};                  // pixels, as set (and as the API has it)
    uint32_t boundTarget = 0;                        // the bound render target's handle, 0: the window
    DrawTarget boundTargetRecord = {};               // its record, as drawTargetCurrent gives it
    float texcoords[DRAW_TEXTURE_UNITS][2] = {{0, 0}, {0, 0}}; // current texture coordinates
    bool inPrimitive = false;                                  // between drawBegin and drawEnd
    DrawPrimitive primitive = DRAW_POINTS;                     // what drawBegin started
    DrawArray<BatchVertex> primitiveVertices;                  // the vertices since drawBegin
    DrawArray<BatchVertex> batch;                              // vertices waiting for the API
    BatchKey batchKey = {};                                    // what the batch is drawn with
    DrawArray<BatchVertex> assembled;               // scratch: a primitive cut into what the API draws
    DrawArray<BatchVertex> segments;                // scratch: line ends in pairs
    DrawError pendingError = DRAW_NO_ERROR;         // the layer's own oldest error
    float rasterWindow[3] = {0, 0, 0};              // raster position: window pixels and depth
    float rasterColor[4] = {0, 0, 0, 0};            // colour latched with the raster position
    bool rasterValid = false;                       // the raster position lay inside the view
    DrawArray<TextureSlot> textures;                // by slot index
    DrawArray<uint32_t> freeTextures;               // free slot indices, reused last in first out
    DrawArray<TargetSlot> targets;                  // by slot index
    DrawArray<uint32_t> freeTargets;                // free slot indices
    uint32_t atlasTexture = 0;                      // handle of the glyphs' alpha texture
    DrawArray<AtlasGlyph> atlasGlyphs;              // glyphs placed in it
    int atlasX = 0, atlasY = 0, atlasRowHeight = 0; // shelf packing cursor, texels
};

// All of the layer's memory.
struct DrawLayer {
    DrawLoadProc load = nullptr; // the loader drawInit was given, null when not started
    GpuEntryPoints es;           // the entry points fetched through load
    uint32_t generation = 0; // counts drawInits (wrapping within a handle's bits, never 0 after the first)
    unsigned links = 0;      // programs linked over the layer's life, for Program::serial
    // Callers' shaders, numbered from 1 in the order made; kept for the program's life (a few
    // texts), so a number stays valid from start to start. Made with the first one (a pointer, so
    // that the record is made without running anything).
    std::vector<CustomShader>* customShaders = nullptr;
    DrawContext c; // this start's objects and state
};

// The one instance, defined in drawState.cpp.
extern DrawLayer drawLayer;

// ---- Calls between the layer's files

// Keeps the first error until drawGetError takes it, as the API does.
void drawRaise(DrawError error);
// v clamped to 0..1.
float drawClamp01(float v);

// drawMatrix.cpp: the top of the current stack, and projection * modelview.
float* drawTopMatrix(void);
const float* drawModelviewProjection(void);
// out = m * (x, y, z, w), single precision as the API's own vertex stage does it.
void drawTransform(float out[4], const float m[16], float x, float y, float z, float w);
// Inverse of a 4 x 4 matrix by cofactors; false for a singular one.
bool drawInvert(float out[16], const float m[16]);
// Window pixels of a clip-space position (w > 0) under the viewport.
void drawToWindow(const float clip[4], float out[2]);

// drawPrimitive.cpp: the key of what the record draws now, and the batch.
BatchKey drawKey(GpuMode mode, int program);
void drawAppend(const BatchKey& key, const BatchVertex* vertices, size_t count);

// drawProgram.cpp: the program a batch key draws with, in use with a caller's uniforms set on it;
// null when it cannot be built.
Program* drawProgramFor(const BatchKey& key);

// drawTexture.cpp: the handle of a slot for this start.
uint32_t drawMakeHandle(size_t slot);
// The slot of a texture handle of this start, null for 0, a stale or an unknown handle.
TextureSlot* drawLookupTexture(uint32_t texture);
// The slot of a target handle of this start, null for 0, a stale or an unknown handle.
TargetSlot* drawLookupTarget(uint32_t target);
// A new texture slot for an API name; its handle, 0 when no slot is left.
uint32_t drawAddTexture(uint32_t name);
// Frees the texture's slot and the API's texture (the handle must be alive).
void drawRemoveTexture(uint32_t texture);

// ---- drawGl.cpp: the only calls into OpenGL

// Fetches every entry point through load; false when one is missing, named in *missing (null when
// load itself is).
bool gpuLoad(DrawLoadProc load, const char** missing);
// Sets the context up for the layer: the streaming buffer, point sizes from shaders, depth clear 1,
// the viewport; the buffer's name, whether the context speaks OpenGL ES.
void gpuStart(int width, int height, uint32_t* buffer, bool* es);
// A driver string, "" when it gives none.
const char* gpuString(GpuString which);
int gpuMaxTextureSize(void);
unsigned gpuError(void);
void gpuFinish(void);
void gpuViewport(int x, int y, int width, int height);
// Clears the buffers named by DrawClearBits with the colour; depth only where depthMask writes.
void gpuClear(unsigned buffers, const float color[4], bool depthMask);
// Reads RGBA bytes, rows packed.
void gpuReadPixels(int x, int y, int width, int height, void* out);
// Textures: made, deleted, bound to a unit (and made the active unit), edited while bound.
uint32_t gpuTextureCreate(void);
void gpuTextureDelete(uint32_t name);
void gpuTextureBind(int unit, uint32_t name);
void gpuTextureFilter(DrawFilter minify, DrawFilter magnify);
void gpuTextureWrap(DrawWrap s, DrawWrap t);
void gpuTextureImage(int level, DrawFormat format, int width, int height, const void* pixels);
void gpuTextureSubImage(int x, int y, int width, int height, DrawFormat format, const void* pixels);
void gpuCopyFrame(int texX, int texY, int x, int y, int width, int height);
// A framebuffer drawing into the colour texture (bound on the active unit), with a depth buffer
// when asked; false, nothing left made, when the API cannot draw into it. Binds restore afterwards.
bool gpuTargetCreate(uint32_t colorName, int width, int height, bool depth, bool es, uint32_t restore,
                     uint32_t* framebuffer, uint32_t* depthBuffer);
void gpuTargetDelete(uint32_t framebuffer, uint32_t depthBuffer);
void gpuTargetBind(uint32_t framebuffer);
// Compiles and links a program from the vertex and fragment texts given in parts, the attributes
// bound to their locations; 0 when it fails, with the first log in log.
uint32_t gpuProgramBuild(const char* const* vertexParts, int vertexCount, const char* const* fragmentParts,
                         int fragmentCount, const char* const* attributes, int attributeCount, char* log,
                         int logSize);
void gpuProgramDelete(uint32_t program);
void gpuProgramUse(uint32_t program);
int gpuUniformLocation(uint32_t program, const char* name);
// Sets a float uniform of 1 to 4 components (of the program in use).
void gpuUniform(int location, int count, const float* values);
void gpuUniformInt(int location, int value);
// Blending, depth test and depth writes for what is drawn next.
void gpuBlend(bool on, DrawBlendFactor src, DrawBlendFactor dst);
void gpuDepth(bool test, DrawCompare func, bool write);
// Streams the vertices into the buffer and draws them.
void gpuDrawVertices(uint32_t buffer, GpuMode mode, const BatchVertex* vertices, size_t count);
// The loader's address of an entry point, null when none.
void* gpuProcAddress(const char* name);
