// The drawing layer: the one module that talks to the graphics API. Everything else says what to
// draw through it: an immediate-mode-like face (begin, vertex, texture coordinate, colour, end), a
// matrix stack, one function per piece of state with a query for each, textures, render targets
// and a bitmap glyph call for the menu's font.
//
// The layer keeps the state record and the matrix stack on the processor, batches vertices into
// one streaming buffer and draws them with a few shaders, calling only OpenGL ES 2.0 entry points,
// so the same calls run on OpenGL ES 2.0, WebGL and desktop contexts; what it batched reaches the
// frame at drawFlush (and before any read-back), so flush before showing a frame. Nothing here
// names an OpenGL type. The layer is ready from drawInit, which is handed the context's loader and
// size, to drawDeinit; calls made while it is not draw and make nothing.
//
// Textures and render targets are handles: a slot and the start (drawInit) they were made in, 0 for
// none. A handle of an earlier start, or of a deleted object, names no object: calls given one do
// nothing, and drawTextureAlive / drawTargetAlive tell a cache that it must make its object anew.
//
// Matrices are 16 floats, column-major (element [col * 4 + row]), as OpenGL stores them.
// Texture units are numbered 0 and 1. Pixel rows handed to or read from the layer are tightly
// packed (no padding) with the bottom row first.
#pragma once

#include <stdint.h>

#include <string>

// ---- Enumerations

// What drawBegin's vertices make. Quads become two triangles each.
enum DrawPrimitive {
    DRAW_POINTS,
    DRAW_LINES,
    DRAW_LINE_STRIP,
    DRAW_LINE_LOOP,
    DRAW_TRIANGLES,
    DRAW_TRIANGLE_STRIP,
    DRAW_TRIANGLE_FAN,
    DRAW_QUADS,
};

// Switches of drawEnable, drawDisable and drawIsEnabled. Texturing and texture generation are
// switched for the active texture unit.
enum DrawCapability {
    DRAW_BLEND,
    DRAW_DEPTH_TEST,
    DRAW_ALPHA_TEST,    // fragments failing drawAlphaFunc are dropped (a discard in a shader)
    DRAW_TEXTURE_2D,    // the active unit textures what is drawn
    DRAW_TEXTURE_GEN_S, // the active unit's s coordinate comes from its eye plane
    DRAW_TEXTURE_GEN_T, // ... t
    DRAW_TEXTURE_GEN_R, // ... r
    DRAW_TEXTURE_GEN_Q, // ... q
    DRAW_POINT_SMOOTH,  // round, edge-smoothed points
    DRAW_LINE_SMOOTH,   // edge-smoothed lines
};

// Blend factors of drawBlendFunc.
enum DrawBlendFactor {
    DRAW_ZERO,
    DRAW_ONE,
    DRAW_SRC_COLOR,
    DRAW_ONE_MINUS_SRC_COLOR,
    DRAW_DST_COLOR,
    DRAW_ONE_MINUS_DST_COLOR,
    DRAW_SRC_ALPHA,
    DRAW_ONE_MINUS_SRC_ALPHA,
    DRAW_DST_ALPHA,
    DRAW_ONE_MINUS_DST_ALPHA,
};

// Comparisons of the depth test and the alpha threshold.
enum DrawCompare {
    DRAW_NEVER,
    DRAW_LESS,
    DRAW_EQUAL,
    DRAW_LEQUAL,
    DRAW_GREATER,
    DRAW_NOTEQUAL,
    DRAW_GEQUAL,
    DRAW_ALWAYS,
};

// The matrix stack the matrix calls act on.
enum DrawMatrixMode {
    DRAW_MODELVIEW,
    DRAW_PROJECTION,
};

// How the active unit's texture meets the colour that reaches it.
enum DrawTextureEnv {
    DRAW_MODULATE, // colour times texel (an alpha texture scales only the alpha)
    DRAW_REPLACE,  // the texel alone
    DRAW_COMBINE,  // colour and alpha both times the texel's, for every texture format (the
                   // previous unit's result multiplied by this unit's texture)
};

// Texture coordinates that texture generation fills, for drawTexGenEyePlane.
enum DrawTexGenCoord {
    DRAW_GEN_S,
    DRAW_GEN_T,
    DRAW_GEN_R,
    DRAW_GEN_Q,
};

// Polygon fill: solid, or outlines only (drawn as line loops).
enum DrawPolygonMode {
    DRAW_FILL,
    DRAW_LINE,
};

// Pixel formats: what a texture stores, and the layout of bytes handed in or read back. DRAW_BGRA
// is a source layout only (the font rasterizer's surfaces): converted before it reaches the API.
enum DrawFormat {
    DRAW_RGBA,
    DRAW_RGB,
    DRAW_ALPHA,
    DRAW_BGRA,
};

// Texture filters; the mipmap ones sample once every level down to 1 x 1 is uploaded
// (drawTextureUploadLevel; imageUploadMipmaps builds them).
enum DrawFilter {
    DRAW_NEAREST,
    DRAW_LINEAR,
    DRAW_NEAREST_MIPMAP_NEAREST,
    DRAW_LINEAR_MIPMAP_NEAREST,
    DRAW_NEAREST_MIPMAP_LINEAR,
    DRAW_LINEAR_MIPMAP_LINEAR,
};

// Texture coordinate wrapping.
enum DrawWrap {
    DRAW_REPEAT,
    DRAW_CLAMP_TO_EDGE,
};

// Buffers drawClear clears, or-ed together.
enum DrawClearBits {
    DRAW_CLEAR_COLOR = 1,
    DRAW_CLEAR_DEPTH = 2,
    DRAW_CLEAR_STENCIL = 4,
};

// Error codes of drawGetError; the values are the ones OpenGL, OpenGL ES and WebGL all report.
enum DrawError : unsigned {
    DRAW_NO_ERROR = 0,
    DRAW_INVALID_ENUM = 0x0500,
    DRAW_INVALID_VALUE = 0x0501,
    DRAW_INVALID_OPERATION = 0x0502,
    DRAW_STACK_OVERFLOW = 0x0503,
    DRAW_STACK_UNDERFLOW = 0x0504,
    DRAW_OUT_OF_MEMORY = 0x0505,
    DRAW_INVALID_FRAMEBUFFER_OPERATION = 0x0506,
};

// An off-screen picture to draw into: a colour texture (RGBA, linear filters, clamped; see
// drawTargetTexture) with an optional depth buffer. A plain value; all zero means none.
struct DrawTarget {
    uint32_t handle; // the layer's handle, 0 for none
    int width;       // pixels
    int height;
};

// The switches and comparisons that decide which fragments reach the frame and how they meet it.
struct DrawPipeline {
    bool blend;               // DRAW_BLEND
    DrawBlendFactor blendSrc; // drawBlendFunc's factors
    DrawBlendFactor blendDst;
    bool depthTest;        // DRAW_DEPTH_TEST
    DrawCompare depthFunc; // drawDepthFunc
    bool depthWrite;       // drawDepthMask
    bool alphaTest;        // DRAW_ALPHA_TEST
    DrawCompare alphaFunc; // drawAlphaFunc's comparison and reference (0 to 1)
    float alphaRef;
};

// The record drawInit starts from: every fragment replaces the pixel under it (no blending, no
// depth test, no alpha threshold; depth writes on, so clears reach the depth buffer). The pass
// that copies a whole picture onto the frame draws with it.
extern const DrawPipeline DRAW_PIPELINE_DEFAULT;

// Looks an OpenGL entry point up by name ("glClear"); null when there is none.
typedef void* (*DrawLoadProc)(const char* name);

// ---- Life

// Starts (or starts again) the layer on the current context: entry points fetched through load,
// the state record at its defaults, the viewport 0, 0, width, height, clear depth 1, and a new
// generation, so that handles of earlier starts name nothing. False, the layer not ready, when the
// context lacks an entry point the layer needs ("the OpenGL context lacks glGenBuffers").
bool drawInit(DrawLoadProc load, int width, int height, std::string* error = nullptr);
// Whether the layer is started: drawInit succeeded and drawDeinit has not been called since.
bool drawReady(void);
// Forgets the context's entry points and objects; call before the window closes. Safe to call
// twice or without drawInit.
void drawDeinit(void);
// An entry point through the loader drawInit was given, null when the layer is not ready.
void* drawGetProcAddress(const char* name);
// Sends what was batched to the API; call before reading pixels or handing the frame on.
void drawFlush(void);
// Flushes and waits until the API has finished drawing.
void drawFinish(void);
// Takes the oldest pending API error, DRAW_NO_ERROR when none is pending.
DrawError drawGetError(void);

// ---- Immediate-mode face

// Starts a primitive; vertices follow, then drawEnd. State calls are not allowed in between.
void drawBegin(DrawPrimitive primitive);
// Ends the primitive drawBegin started.
void drawEnd(void);
// Adds a vertex at (x, y, 0) with the current colour and texture coordinates.
void drawVertex2f(float x, float y);
// Adds a vertex at (x, y, z) with the current colour and texture coordinates.
void drawVertex3f(float x, float y, float z);
// Sets unit 0's texture coordinate for the vertices that follow.
void drawTexCoord2f(float s, float t);
// Sets the given unit's (0 or 1) texture coordinate; unit 1's is ignored without a second unit.
void drawMultiTexCoord2f(int unit, float s, float t);
// Sets the current colour, alpha 1.
void drawColor3f(float r, float g, float b);
// Sets the current colour.
void drawColor4f(float r, float g, float b, float a);
// Sets the current colour from bytes (255 is 1).
void drawColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Reads the current colour (r, g, b, a, each 0 to 1).
void drawGetColor(float out[4]);
// Draws the filled rectangle with corners (x0, y0) and (x1, y1) at z 0 in the current colour.
void drawRectf(float x0, float y0, float x1, float y1);

// ---- Matrices

// Chooses the stack the matrix calls below act on.
void drawMatrixMode(DrawMatrixMode mode);
// The stack the matrix calls act on.
DrawMatrixMode drawGetMatrixMode(void);
// Pushes a copy of the current matrix (at least 32 deep for modelview, 2 for projection).
void drawPushMatrix(void);
// Pops the current matrix; popping the last one leaves it and reports a stack underflow.
void drawPopMatrix(void);
// Replaces the current matrix with the identity.
void drawLoadIdentity(void);
// Replaces the current matrix with m.
void drawLoadMatrix(const float m[16]);
// Multiplies the current matrix by m on the right.
void drawMultMatrix(const float m[16]);
// Multiplies the current matrix by a translation.
void drawTranslatef(float x, float y, float z);
// Multiplies the current matrix by a turn of degrees counter-clockwise about the axis (x, y, z).
void drawRotatef(float degrees, float x, float y, float z);
// Multiplies the current matrix by a scale.
void drawScalef(float x, float y, float z);
// Multiplies the current matrix by an orthographic projection.
void drawOrtho(double left, double right, double bottom, double top, double nearZ, double farZ);
// Multiplies the current matrix by a perspective projection of the given frustum.
void drawFrustum(double left, double right, double bottom, double top, double nearZ, double farZ);
// Multiplies the current matrix by a symmetric perspective: vertical field of view in degrees,
// width / height; does nothing when the view is degenerate (no depth, angle or aspect).
void drawPerspective(double fovyDegrees, double aspect, double nearZ, double farZ);
// Reads the top of a stack.
void drawGetMatrix(DrawMatrixMode mode, float out[16]);
// Window coordinates (x, y in pixels from the window's lower-left corner, z depth 0 to 1) of a
// point under the current matrices and viewport; false, out untouched, when it lies in the eye's plane.
bool drawProject(float x, float y, float z, float out[3]);

// ---- Matrix maths on the processor (column-major; out may be one of the inputs)

// out = the identity.
void drawMatrixIdentity(float out[16]);
// out = a * b.
void drawMatrixMultiply(float out[16], const float a[16], const float b[16]);
// out = a translation.
void drawMatrixTranslate(float out[16], float x, float y, float z);
// out = a turn of degrees about the axis (x, y, z), normalised; the identity for a zero axis.
void drawMatrixRotate(float out[16], float degrees, float x, float y, float z);
// out = a scale.
void drawMatrixScale(float out[16], float x, float y, float z);
// out = an orthographic projection; false, out untouched, for an empty box.
bool drawMatrixOrtho(float out[16], double l, double r, double b, double t, double n, double f);
// out = a perspective projection of a frustum; false, out untouched, for an empty or improper one.
bool drawMatrixFrustum(float out[16], double l, double r, double b, double t, double n, double f);
// out = a symmetric perspective projection; false, out untouched, when degenerate.
bool drawMatrixPerspective(float out[16], double fovyDegrees, double aspect, double n, double f);
// Window coordinates of a point through modelview, projection and viewport (x, y, w, h); false,
// out untouched, when the point lies in the eye's plane.
bool drawMatrixProject(float out[3], float x, float y, float z, const float modelview[16],
                       const float projection[16], const int viewport[4]);

// ---- State

// Switches a capability on.
void drawEnable(DrawCapability capability);
// Switches a capability off.
void drawDisable(DrawCapability capability);
// Whether a capability is on.
bool drawIsEnabled(DrawCapability capability);
// Sets the blend factors: result = source * src + frame * dst.
void drawBlendFunc(DrawBlendFactor src, DrawBlendFactor dst);
// Reads the blend factors.
void drawGetBlendFunc(DrawBlendFactor* src, DrawBlendFactor* dst);
// Sets the depth comparison.
void drawDepthFunc(DrawCompare func);
// Reads the depth comparison.
DrawCompare drawGetDepthFunc(void);
// Sets whether drawing writes depth.
void drawDepthMask(bool write);
// Whether drawing writes depth.
bool drawGetDepthMask(void);
// Sets the alpha threshold: with DRAW_ALPHA_TEST on, a fragment stays when func(alpha, ref) holds.
void drawAlphaFunc(DrawCompare func, float ref);
// Reads the alpha threshold.
void drawGetAlphaFunc(DrawCompare* func, float* ref);
// Sets the width of lines in pixels.
void drawLineWidth(float width);
// Width of lines in pixels.
float drawGetLineWidth(void);
// Sets the size of points in pixels.
void drawPointSize(float size);
// Size of points in pixels.
float drawGetPointSize(void);
// Sets the polygon fill of both faces.
void drawPolygonMode(DrawPolygonMode mode);
// The polygon fill of front faces.
DrawPolygonMode drawGetPolygonMode(void);
// Sets the viewport in pixels from the lower-left corner of the window or render target.
void drawViewport(int x, int y, int width, int height);
// Reads the viewport (x, y, width, height).
void drawGetViewport(int out[4]);
// Sets the colour drawClear fills with.
void drawClearColor(float r, float g, float b, float a);
// Reads the clear colour.
void drawGetClearColor(float out[4]);
// Clears the buffers named by or-ed DrawClearBits (depth to 1, stencil to 0).
void drawClear(unsigned buffers);
// Chooses the texture unit (0 or 1) that texture calls and texturing switches act on.
void drawActiveTexture(int unit);
// The active texture unit.
int drawGetActiveTexture(void);
// How many texture units drawing can use (1 or 2).
int drawGetTextureUnits(void);
// Binds a texture to the active unit (0, or a handle that names no texture, binds none).
void drawBindTexture(uint32_t texture);
// The texture bound to the active unit.
uint32_t drawGetBoundTexture(void);
// Sets how the active unit's texture meets the incoming colour.
void drawTextureEnv(DrawTextureEnv mode);
// How the active unit's texture meets the incoming colour.
DrawTextureEnv drawGetTextureEnv(void);
// Sets the active unit's eye plane for one generated coordinate (the coordinate is the plane's dot
// product with the eye-space vertex); the plane is taken through the current modelview inverse.
// Generation is always eye-linear; a unit's planes start as s (1, 0, 0, 0), t (0, 1, 0, 0), r and q 0.
void drawTexGenEyePlane(DrawTexGenCoord coord, const float plane[4]);
// The blending, depth and alpha threshold state as one record.
DrawPipeline drawGetPipeline(void);
// Sets blending, depth test and writes and the alpha threshold from one record.
void drawApplyPipeline(const DrawPipeline* p);
// Saves the state drawPopState brings back: switches, blend factors, alpha threshold, depth
// comparison and mask, clear colour, per unit the bound texture, environment and eye planes, the
// active unit, the current colour, the matrix mode, line width, point size and polygon fill.
// Matrices and the viewport are not saved. At least 8 deep.
void drawPushState(void);
// Brings back the state the last drawPushState saved; does nothing without one.
void drawPopState(void);

// ---- Textures (the calls act on the texture bound to the active unit)

// Makes a new texture (0 when none could be made); bind it before uploading.
uint32_t drawTextureCreate(void);
// Deletes a texture (0, stale and unknown handles are ignored); a bound texture is unbound.
void drawTextureDelete(uint32_t texture);
// Whether the handle names a texture of the current start.
bool drawTextureAlive(uint32_t texture);
// The API's own name of a texture, 0 when the handle names none (for tests and tools that read a
// texture back with the API itself).
uint32_t drawTextureApiName(uint32_t texture);
// Sets the minifying and magnifying filters.
void drawTextureFilter(DrawFilter minify, DrawFilter magnify);
// Sets the wrapping of s and t.
void drawTextureWrap(DrawWrap s, DrawWrap t);
// Uploads the base level: the texture stores format; pixels are width x height in layout source.
void drawTextureUpload(DrawFormat format, int width, int height, DrawFormat source, const void* pixels);
// Uploads one mipmap level (0 the base); the texture samples with a mipmap filter once the levels
// down to 1 x 1 are there, uploaded from the base down.
void drawTextureUploadLevel(int level, DrawFormat format, int width, int height, DrawFormat source,
                            const void* pixels);
// Copies the frame's rectangle from (x, y), width x height, into the texture at (texX, texY).
void drawCopyFrameToTexture(int texX, int texY, int x, int y, int width, int height);
// Largest texture side the API takes.
int drawGetMaxTextureSize(void);
// The renderer's name as the driver gives it ("" before a context exists).
const char* drawGetRendererName(void);
// The driver's extension names, separated by spaces ("" before a context exists).
const char* drawGetExtensions(void);
// Reads a rectangle of the frame being drawn (or the bound target) as DRAW_RGB or DRAW_RGBA
// bytes, rows bottom first; flushes first.
void drawReadPixels(int x, int y, int width, int height, DrawFormat format, void* out);

// ---- Render targets

// Whether render targets can be made in this context.
bool drawHasRenderTargets(void);
// Whether the target is one of the current start (not deleted, not of an earlier drawInit).
bool drawTargetAlive(const DrawTarget* target);
// Makes a width x height target, with a depth buffer when depth is set; false, *out zeroed, on failure.
bool drawTargetCreate(DrawTarget* out, int width, int height, bool depth);
// Keeps *target when it is a width x height target (with a depth buffer when depth is set) of this
// start, else makes it anew; false, *target zeroed, when it cannot be made.
bool drawTargetPrepare(DrawTarget* target, int width, int height, bool depth);
// Draws into the target from now on (the viewport is left as it is).
void drawTargetBind(const DrawTarget* target);
// Draws into the window from now on.
void drawTargetUnbind(void);
// The target drawn into now, to bind again after drawing elsewhere (zeroed: the window).
DrawTarget drawTargetCurrent(void);
// The target's colour texture, 0 when the target is not alive.
uint32_t drawTargetTexture(const DrawTarget* target);
// Deletes the target's objects (if it is alive) and zeroes it.
void drawTargetDelete(DrawTarget* target);

// Compiles and links every shader program of the layer, callers' shaders made so far included, in
// one dialect (GLSL ES 1.00, or GLSL 1.20) and returns how many failed, with the first failure's
// log in error.
int drawCheckPrograms(bool glslEs, std::string* error = nullptr);

// ---- Shaders of the caller's own

// Makes a shader from GLSL text defining "vec4 shade()", which gives a fragment's colour from the
// varyings v_color, v_texcoord0 and v_texcoord1 (vec3: s, t, q), the samplers u_texture0 and
// u_texture1 (the textures of the units whose texturing is on) and uniforms of its own; the alpha
// threshold, blending and depth then act as for any drawing. The text must compile as GLSL 1.20
// and as GLSL ES 1.00. Returns its number (the same text gives the same number), 0 when it does
// not compile or the layer is not ready, with why in error (the compiler's first line for text
// that does not compile). Numbers stay valid from start to start.
uint32_t drawShaderCreate(const char* source, std::string* error = nullptr);
// Fills the triangles and quads that follow with the shader (0: the layer's own colouring);
// points, lines and glyphs keep the layer's own. Saved by drawPushState.
void drawUseShader(uint32_t shader);
// Sets a float, vec2, vec3 or vec4 uniform (count 1 to 4) of a shader for what is drawn from now on.
void drawShaderUniform(uint32_t shader, const char* name, int count, const float* values);

// ---- Bitmap glyphs

// Sets the raster position to the point (x, y, 0) under the current matrices and latches the
// current colour for the glyphs that follow.
void drawRasterPos2i(int x, int y);
// Draws a width x height one-bit glyph at the raster position in the latched colour, its (originX,
// originY) pixel on the position, then moves the position by (advanceX, advanceY) pixels. Rows
// bottom first, each padded to whole bytes, most significant bit leftmost. The bits must stay as
// they are for the layer's life: the layer keeps an atlas keyed by their address.
void drawBitmap(int width, int height, float originX, float originY, float advanceX, float advanceY,
                const uint8_t* bits);
