// The drawing layer's forwarding back end: each call becomes the fixed-function OpenGL call it
// stands for, and every query reads OpenGL's own state, so modules drawn through the layer and
// modules still calling OpenGL share one state and draw the same pixels. The matrix maths the
// programmable back end needs are here too, on the processor; the perspective and the projection
// of a point use them already (they replace GLU's), the other matrix calls forward to OpenGL's.
// Depends on OpenGL, GLU (mipmap building), SDL (entry points) and the window's context generation.
#include "render/draw.h"

#include <assert.h>
#include <math.h>
#include <string.h>

#include <GL/gl.h> // also brings the entry point types of <GL/glext.h>
#include <GL/glu.h>
#include <SDL.h>

#include "core/windowSdl.h"

static const double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;
static const int TEXTURE_UNITS = 2; // units the layer draws with

// ---- Module state

// Entry points beyond OpenGL 1.1, fetched for the context generation in loadedGeneration.
static PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
static PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2f = nullptr;
static PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
static PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
static PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
static PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
static PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
static PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
static PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
static PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
static PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
static PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
static bool loaded = false;           // the pointers above belong to loadedGeneration
static unsigned loadedGeneration = 0; // the window's context generation they were fetched in

// ---- Enumeration tables (indexed by the layer's enumerations)

static const GLenum PRIMITIVES[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,   GL_LINE_LOOP,
                                    GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS};
static const GLenum CAPABILITIES[] = {GL_BLEND,         GL_DEPTH_TEST,    GL_ALPHA_TEST,    GL_TEXTURE_2D,
                                      GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q,
                                      GL_POINT_SMOOTH,  GL_LINE_SMOOTH};
static const GLenum BLEND_FACTORS[] = {GL_ZERO,      GL_ONE,
                                       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                       GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                       GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                       GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
static const GLenum COMPARES[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
static const GLenum TEXTURE_ENVS[] = {GL_MODULATE, GL_REPLACE, GL_COMBINE};
static const GLenum TEXGEN_COORDS[] = {GL_S, GL_T, GL_R, GL_Q};
static const GLenum FILTERS[] = {GL_NEAREST,
                                 GL_LINEAR,
                                 GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_NEAREST,
                                 GL_NEAREST_MIPMAP_LINEAR,
                                 GL_LINEAR_MIPMAP_LINEAR};
static const GLenum WRAPS[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
static const GLenum LAYOUTS[] = {GL_RGBA, GL_RGB, GL_ALPHA, GL_BGRA};         // pixel data
static const GLenum STORED_FORMATS[] = {GL_RGBA, GL_RGB, GL_ALPHA8, GL_RGBA}; // what a texture keeps

// Index of value in a table, or fallback when it is not there (state set behind the layer's back).
static int indexOf(const GLenum* table, int count, GLint value, int fallback) {
    for (int i = 0; i < count; i++)
        if ((GLint)table[i] == value)
            return i;
    return fallback;
}
#define COUNT(table) ((int)(sizeof(table) / sizeof((table)[0])))

// ---- Entry points

static void* entryPoint(const char* name, const char* alternative) {
    void* p = SDL_GL_GetProcAddress(name);
    if (!p && alternative)
        p = SDL_GL_GetProcAddress(alternative);
    return p;
}

// Fetches the entry points once per context: a name fetched for an ended context is not trusted.
static void ensureEntryPoints(void) {
    unsigned generation = windowGetContextGeneration();
    if (loaded && loadedGeneration == generation)
        return;
    activeTexture = (PFNGLACTIVETEXTUREARBPROC)entryPoint("glActiveTexture", "glActiveTextureARB");
    multiTexCoord2f = (PFNGLMULTITEXCOORD2FARBPROC)entryPoint("glMultiTexCoord2f", "glMultiTexCoord2fARB");
    genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)entryPoint("glGenFramebuffers", "glGenFramebuffersEXT");
    bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)entryPoint("glBindFramebuffer", "glBindFramebufferEXT");
    framebufferTexture2D =
        (PFNGLFRAMEBUFFERTEXTURE2DPROC)entryPoint("glFramebufferTexture2D", "glFramebufferTexture2DEXT");
    checkFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)entryPoint("glCheckFramebufferStatus",
                                                                         "glCheckFramebufferStatusEXT");
    deleteFramebuffers =
        (PFNGLDELETEFRAMEBUFFERSPROC)entryPoint("glDeleteFramebuffers", "glDeleteFramebuffersEXT");
    genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)entryPoint("glGenRenderbuffers", "glGenRenderbuffersEXT");
    bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)entryPoint("glBindRenderbuffer", "glBindRenderbufferEXT");
    renderbufferStorage =
        (PFNGLRENDERBUFFERSTORAGEPROC)entryPoint("glRenderbufferStorage", "glRenderbufferStorageEXT");
    framebufferRenderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)entryPoint("glFramebufferRenderbuffer",
                                                                           "glFramebufferRenderbufferEXT");
    deleteRenderbuffers =
        (PFNGLDELETERENDERBUFFERSPROC)entryPoint("glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
    loaded = true;
    loadedGeneration = generation;
}

// ---- Life

void drawInit(void) {
    ensureEntryPoints();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClearDepth(1.0);
}

void drawDeinit(void) {
    activeTexture = nullptr;
    multiTexCoord2f = nullptr;
    genFramebuffers = nullptr;
    bindFramebuffer = nullptr;
    framebufferTexture2D = nullptr;
    checkFramebufferStatus = nullptr;
    deleteFramebuffers = nullptr;
    genRenderbuffers = nullptr;
    bindRenderbuffer = nullptr;
    renderbufferStorage = nullptr;
    framebufferRenderbuffer = nullptr;
    deleteRenderbuffers = nullptr;
    loaded = false;
}

void drawFlush(void) {
    // Nothing is batched: every call already went to OpenGL.
}

void drawFinish(void) {
    glFinish();
}

DrawError drawGetError(void) {
    return (DrawError)glGetError();
}

// ---- Immediate-mode face

void drawBegin(DrawPrimitive primitive) {
    assert(primitive >= 0 && primitive < COUNT(PRIMITIVES));
    glBegin(PRIMITIVES[primitive]);
}

void drawEnd(void) {
    glEnd();
}

void drawVertex2f(float x, float y) {
    glVertex2f(x, y);
}

void drawVertex3f(float x, float y, float z) {
    glVertex3f(x, y, z);
}

void drawTexCoord2f(float s, float t) {
    glTexCoord2f(s, t);
}

void drawMultiTexCoord2f(int unit, float s, float t) {
    assert(unit >= 0 && unit < TEXTURE_UNITS);
    ensureEntryPoints();
    if (multiTexCoord2f)
        multiTexCoord2f(GL_TEXTURE0 + unit, s, t);
    else if (unit == 0)
        glTexCoord2f(s, t);
}

void drawColor3f(float r, float g, float b) {
    glColor3f(r, g, b);
}

void drawColor4f(float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
}

void drawColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    glColor4ub(r, g, b, a);
}

void drawGetColor(float out[4]) {
    glGetFloatv(GL_CURRENT_COLOR, out);
}

void drawRectf(float x0, float y0, float x1, float y1) {
    glRectf(x0, y0, x1, y1);
}

// ---- Matrices

void drawMatrixMode(DrawMatrixMode mode) {
    glMatrixMode(mode == DRAW_PROJECTION ? GL_PROJECTION : GL_MODELVIEW);
}

DrawMatrixMode drawGetMatrixMode(void) {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode == GL_PROJECTION ? DRAW_PROJECTION : DRAW_MODELVIEW;
}

void drawPushMatrix(void) {
    glPushMatrix();
}

void drawPopMatrix(void) {
    glPopMatrix();
}

void drawLoadIdentity(void) {
    glLoadIdentity();
}

void drawLoadMatrix(const float m[16]) {
    glLoadMatrixf(m);
}

void drawMultMatrix(const float m[16]) {
    glMultMatrixf(m);
}

void drawTranslatef(float x, float y, float z) {
    glTranslatef(x, y, z);
}

void drawRotatef(float degrees, float x, float y, float z) {
    glRotatef(degrees, x, y, z);
}

void drawScalef(float x, float y, float z) {
    glScalef(x, y, z);
}

void drawOrtho(double left, double right, double bottom, double top, double nearZ, double farZ) {
    glOrtho(left, right, bottom, top, nearZ, farZ);
}

void drawFrustum(double left, double right, double bottom, double top, double nearZ, double farZ) {
    glFrustum(left, right, bottom, top, nearZ, farZ);
}

void drawPerspective(double fovyDegrees, double aspect, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixPerspective(m, fovyDegrees, aspect, nearZ, farZ))
        glMultMatrixf(m);
}

void drawGetMatrix(DrawMatrixMode mode, float out[16]) {
    glGetFloatv(mode == DRAW_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, out);
}

bool drawProject(float x, float y, float z, float out[3]) {
    float modelview[16], projection[16];
    int viewport[4];
    drawGetMatrix(DRAW_MODELVIEW, modelview);
    drawGetMatrix(DRAW_PROJECTION, projection);
    drawGetViewport(viewport);
    return drawMatrixProject(out, x, y, z, modelview, projection, viewport);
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

// ---- State

void drawEnable(DrawCapability capability) {
    assert(capability >= 0 && capability < COUNT(CAPABILITIES));
    glEnable(CAPABILITIES[capability]);
}

void drawDisable(DrawCapability capability) {
    assert(capability >= 0 && capability < COUNT(CAPABILITIES));
    glDisable(CAPABILITIES[capability]);
}

bool drawIsEnabled(DrawCapability capability) {
    assert(capability >= 0 && capability < COUNT(CAPABILITIES));
    return glIsEnabled(CAPABILITIES[capability]) == GL_TRUE;
}

void drawBlendFunc(DrawBlendFactor src, DrawBlendFactor dst) {
    assert(src >= 0 && src < COUNT(BLEND_FACTORS) && dst >= 0 && dst < COUNT(BLEND_FACTORS));
    glBlendFunc(BLEND_FACTORS[src], BLEND_FACTORS[dst]);
}

void drawGetBlendFunc(DrawBlendFactor* src, DrawBlendFactor* dst) {
    GLint s = 0, d = 0;
    glGetIntegerv(GL_BLEND_SRC, &s);
    glGetIntegerv(GL_BLEND_DST, &d);
    *src = (DrawBlendFactor)indexOf(BLEND_FACTORS, COUNT(BLEND_FACTORS), s, DRAW_ONE);
    *dst = (DrawBlendFactor)indexOf(BLEND_FACTORS, COUNT(BLEND_FACTORS), d, DRAW_ZERO);
}

void drawDepthFunc(DrawCompare func) {
    assert(func >= 0 && func < COUNT(COMPARES));
    glDepthFunc(COMPARES[func]);
}

DrawCompare drawGetDepthFunc(void) {
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    return (DrawCompare)indexOf(COMPARES, COUNT(COMPARES), func, DRAW_LESS);
}

void drawDepthMask(bool write) {
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

bool drawGetDepthMask(void) {
    GLboolean write = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
    return write == GL_TRUE;
}

void drawAlphaFunc(DrawCompare func, float ref) {
    assert(func >= 0 && func < COUNT(COMPARES));
    glAlphaFunc(COMPARES[func], ref);
}

void drawGetAlphaFunc(DrawCompare* func, float* ref) {
    GLint f = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &f);
    glGetFloatv(GL_ALPHA_TEST_REF, ref);
    *func = (DrawCompare)indexOf(COMPARES, COUNT(COMPARES), f, DRAW_ALWAYS);
}

void drawLineWidth(float width) {
    glLineWidth(width);
}

float drawGetLineWidth(void) {
    GLfloat width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    return width;
}

void drawPointSize(float size) {
    glPointSize(size);
}

float drawGetPointSize(void) {
    GLfloat size = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    return size;
}

void drawPolygonMode(DrawPolygonMode mode) {
    glPolygonMode(GL_FRONT_AND_BACK, mode == DRAW_LINE ? GL_LINE : GL_FILL);
}

DrawPolygonMode drawGetPolygonMode(void) {
    GLint modes[2] = {GL_FILL, GL_FILL}; // front and back
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0] == GL_LINE ? DRAW_LINE : DRAW_FILL;
}

void drawViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void drawGetViewport(int out[4]) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; i++)
        out[i] = viewport[i];
}

void drawClearColor(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
}

void drawGetClearColor(float out[4]) {
    glGetFloatv(GL_COLOR_CLEAR_VALUE, out);
}

void drawClear(unsigned buffers) {
    GLbitfield mask = 0;
    if (buffers & DRAW_CLEAR_COLOR)
        mask |= GL_COLOR_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_DEPTH)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (buffers & DRAW_CLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void drawActiveTexture(int unit) {
    assert(unit >= 0 && unit < TEXTURE_UNITS);
    ensureEntryPoints();
    if (activeTexture)
        activeTexture(GL_TEXTURE0 + unit);
}

int drawGetActiveTexture(void) {
    ensureEntryPoints();
    if (!activeTexture)
        return 0;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    return active - GL_TEXTURE0;
}

int drawGetTextureUnits(void) {
    ensureEntryPoints();
    if (!activeTexture || !multiTexCoord2f)
        return 1;
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    return units >= TEXTURE_UNITS ? TEXTURE_UNITS : 1;
}

void drawBindTexture(uint32_t texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
}

uint32_t drawGetBoundTexture(void) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return (uint32_t)bound;
}

void drawTextureEnv(DrawTextureEnv mode) {
    assert(mode >= 0 && mode < COUNT(TEXTURE_ENVS));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, TEXTURE_ENVS[mode]);
    if (mode == DRAW_COMBINE) {
        // Texture times what came before, for colour and alpha: spelled out so that no earlier
        // setting of the combiner can change what this mode means.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    }
}

DrawTextureEnv drawGetTextureEnv(void) {
    GLint mode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return (DrawTextureEnv)indexOf(TEXTURE_ENVS, COUNT(TEXTURE_ENVS), mode, DRAW_MODULATE);
}

void drawTexGenEyePlane(DrawTexGenCoord coord, const float plane[4]) {
    assert(coord >= 0 && coord < COUNT(TEXGEN_COORDS));
    glTexGeni(TEXGEN_COORDS[coord], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(TEXGEN_COORDS[coord], GL_EYE_PLANE, plane);
}

void drawPushState(void) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_TRANSFORM_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_POLYGON_BIT);
}

void drawPopState(void) {
    glPopAttrib();
}

// ---- Textures

// Sets tightly packed rows for one transfer; the caller's pixel store comes back with glPopClientAttrib.
static void pushPackedRows(void) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

uint32_t drawTextureCreate(void) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

void drawTextureDelete(uint32_t texture) {
    if (texture != 0)
        glDeleteTextures(1, &texture);
}

void drawTextureFilter(DrawFilter minify, DrawFilter magnify) {
    assert(minify >= 0 && minify < COUNT(FILTERS));
    assert(magnify == DRAW_NEAREST || magnify == DRAW_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FILTERS[minify]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FILTERS[magnify]);
}

void drawTextureWrap(DrawWrap s, DrawWrap t) {
    assert(s >= 0 && s < COUNT(WRAPS) && t >= 0 && t < COUNT(WRAPS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WRAPS[s]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WRAPS[t]);
}

void drawTextureUpload(DrawFormat format, int width, int height, DrawFormat source, const void* pixels) {
    assert(format >= 0 && format < DRAW_BGRA && source >= 0 && source < COUNT(LAYOUTS));
    pushPackedRows();
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)STORED_FORMATS[format], width, height, 0, LAYOUTS[source],
                 GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
}

void drawTextureUploadMipmaps(DrawFormat format, int width, int height, DrawFormat source,
                              const void* pixels) {
    assert(format >= 0 && format < DRAW_BGRA && source >= 0 && source < COUNT(LAYOUTS));
    // GLU refuses sizes below 1 itself, but reads the pixels first: a null picture is no picture.
    if (!pixels || width < 1 || height < 1)
        return;
    pushPackedRows();
    gluBuild2DMipmaps(GL_TEXTURE_2D, (GLint)STORED_FORMATS[format], width, height, LAYOUTS[source],
                      GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
}

void drawCopyFrameToTexture(int texX, int texY, int x, int y, int width, int height) {
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, texX, texY, x, y, width, height);
}

int drawGetMaxTextureSize(void) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}

void drawReadPixels(int x, int y, int width, int height, DrawFormat format, void* out) {
    assert(format == DRAW_RGB || format == DRAW_RGBA);
    drawFlush();
    pushPackedRows();
    glReadPixels(x, y, width, height, LAYOUTS[format], GL_UNSIGNED_BYTE, out);
    glPopClientAttrib();
}

// ---- Render targets

bool drawHasRenderTargets(void) {
    ensureEntryPoints();
    return genFramebuffers && bindFramebuffer && framebufferTexture2D && checkFramebufferStatus &&
           deleteFramebuffers && genRenderbuffers && bindRenderbuffer && renderbufferStorage &&
           framebufferRenderbuffer && deleteRenderbuffers;
}

bool drawTargetCreate(DrawTarget* out, int width, int height, bool depth) {
    assert(out);
    memset(out, 0, sizeof *out);
    if (!drawHasRenderTargets() || width < 1 || height < 1 || width > drawGetMaxTextureSize() ||
        height > drawGetMaxTextureSize())
        return false;
    GLint previousTexture = 0, previousFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);

    DrawTarget t = {};
    t.width = width;
    t.height = height;
    t.generation = windowGetContextGeneration();
    t.texture = drawTextureCreate();
    glBindTexture(GL_TEXTURE_2D, t.texture);
    drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
    drawTextureWrap(DRAW_CLAMP_TO_EDGE, DRAW_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, (GLuint)previousTexture);

    genFramebuffers(1, &t.framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (depth) {
        genRenderbuffers(1, &t.depth);
        bindRenderbuffer(GL_RENDERBUFFER, t.depth);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        bindRenderbuffer(GL_RENDERBUFFER, 0);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    bool complete = checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    bindFramebuffer(GL_FRAMEBUFFER, (GLuint)previousFramebuffer);
    if (!complete) {
        drawTargetDelete(&t);
        return false;
    }
    *out = t;
    return true;
}

void drawTargetBind(const DrawTarget* target) {
    assert(target);
    ensureEntryPoints();
    if (bindFramebuffer && target->framebuffer != 0 && target->generation == windowGetContextGeneration())
        bindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
}

void drawTargetUnbind(void) {
    ensureEntryPoints();
    if (bindFramebuffer)
        bindFramebuffer(GL_FRAMEBUFFER, 0);
}

uint32_t drawTargetTexture(const DrawTarget* target) {
    assert(target);
    return target->texture;
}

void drawTargetDelete(DrawTarget* target) {
    assert(target);
    // Names from an ended context mean nothing (or something else) in the current one.
    if (target->generation == windowGetContextGeneration() && drawHasRenderTargets()) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (target->framebuffer != 0 && (GLuint)bound == target->framebuffer)
            bindFramebuffer(GL_FRAMEBUFFER, 0);
        if (target->framebuffer != 0)
            deleteFramebuffers(1, &target->framebuffer);
        if (target->depth != 0)
            deleteRenderbuffers(1, &target->depth);
        drawTextureDelete(target->texture);
    }
    memset(target, 0, sizeof *target);
}

// ---- Bitmap glyphs

void drawRasterPos2i(int x, int y) {
    glRasterPos2i(x, y);
}

void drawBitmap(int width, int height, float originX, float originY, float advanceX, float advanceY,
                const uint8_t* bits) {
    if (width < 0 || height < 0 || (!bits && width > 0 && height > 0))
        return;
    pushPackedRows();
    glBitmap(width, height, originX, originY, advanceX, advanceY, bits);
    glPopClientAttrib();
}
