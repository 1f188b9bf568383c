// The drawing layer's record and life, and its state face: one function per piece of state with a
// query for each, push and pop, pipeline records, the viewport, clears and read-back. Everything
// the layer remembers is in drawLayer, defined here. Depends on the layer's other files and, for
// clears, read-back and strings, drawGl.cpp.
#include <assert.h>
#include <string.h>

#include <vector>

#include "render/drawInternal.h"

static const int DRAW_BLEND_FACTORS = DRAW_ONE_MINUS_DST_ALPHA + 1; // blend factors there are
static const int DRAW_COMPARES = DRAW_ALWAYS + 1;                   // comparisons there are

// All of the layer's memory: constant-initialised, so nothing runs before main.
DrawLayer drawLayer;

// The state record's own defaults, as a pipeline record.
const DrawPipeline DRAW_PIPELINE_DEFAULT = {
    false, DRAW_ONE,    DRAW_ZERO, // no blending
    false, DRAW_LESS,   true,      // no depth test; writes on
    false, DRAW_ALWAYS, 0.0f,      // no alpha threshold
};

// ---- Calls for the layer's other files

void drawRaise(DrawError error) {
    if (drawLayer.c.pendingError == DRAW_NO_ERROR)
        drawLayer.c.pendingError = error;
}

float drawClamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// ---- Life

bool drawInit(DrawLoadProc load, int width, int height, std::string* error) {
    // Objects of the last start are forgotten, not deleted: its context may have ended with its
    // window. A new generation makes every handle of it stale.
    drawLayer.c = DrawContext{};
    drawLayer.load = nullptr;
    do
        drawLayer.generation++;
    while (drawLayer.generation % DRAW_HANDLE_GENERATIONS == 0);
    const char* missing = nullptr;
    if (!gpuLoad(load, &missing)) {
        if (error)
            *error = missing ? std::string("the OpenGL context lacks ") + missing
                             : std::string("no way to find the OpenGL entry points");
        return false;
    }
    drawLayer.load = load;
    DrawContext& c = drawLayer.c;
    c.viewport[2] = width > 0 ? width : 0;
    c.viewport[3] = height > 0 ? height : 0;
    gpuStart(c.viewport[2], c.viewport[3], &c.buffer, &c.es);
    c.ready = true;
    return true;
}

bool drawReady(void) {
    return drawLayer.c.ready;
}

void drawDeinit(void) {
    // The context may be ending: its objects are forgotten, not deleted. What callers' shaders
    // compile stays for the next start.
    drawLayer.c = DrawContext{};
    drawLayer.load = nullptr;
    drawLayer.es = GpuEntryPoints{};
}

void* drawGetProcAddress(const char* name) {
    return drawLayer.c.ready ? gpuProcAddress(name) : nullptr;
}

void drawFinish(void) {
    drawFlush();
    if (drawLayer.c.ready)
        gpuFinish();
}

DrawError drawGetError(void) {
    DrawContext& c = drawLayer.c;
    if (c.pendingError != DRAW_NO_ERROR) {
        DrawError e = c.pendingError;
        c.pendingError = DRAW_NO_ERROR;
        return e;
    }
    return c.ready ? (DrawError)gpuError() : DRAW_NO_ERROR;
}

const char* drawGetRendererName(void) {
    return drawLayer.c.ready ? gpuString(GPU_RENDERER) : "";
}

const char* drawGetExtensions(void) {
    return drawLayer.c.ready ? gpuString(GPU_EXTENSIONS) : "";
}

void drawReadPixels(int x, int y, int width, int height, DrawFormat format, void* out) {
    assert(format == DRAW_RGB || format == DRAW_RGBA);
    drawFlush();
    if (!drawLayer.c.ready || width < 0 || height < 0)
        return;
    if (format == DRAW_RGBA) {
        gpuReadPixels(x, y, width, height, out);
        return;
    }
    // OpenGL ES reads RGBA; the alpha bytes are dropped here.
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    gpuReadPixels(x, y, width, height, rgba.data());
    uint8_t* o = (uint8_t*)out;
    for (size_t i = 0; i < (size_t)width * height; i++)
        memcpy(o + i * 3, &rgba[i * 4], 3);
}

// ---- State

// The record's switch for a capability (texturing and generation of the active unit).
static bool* capabilitySwitch(DrawCapability capability) {
    DrawContext& c = drawLayer.c;
    UnitRecord& unit = c.rec.units[c.rec.activeUnit];
    switch (capability) {
    case DRAW_BLEND:
        return &c.rec.blend;
    case DRAW_DEPTH_TEST:
        return &c.rec.depthTest;
    case DRAW_ALPHA_TEST:
        return &c.rec.alphaTest;
    case DRAW_TEXTURE_2D:
        return &unit.texture2d;
    case DRAW_TEXTURE_GEN_S:
    case DRAW_TEXTURE_GEN_T:
    case DRAW_TEXTURE_GEN_R:
    case DRAW_TEXTURE_GEN_Q:
        return &unit.gen[capability - DRAW_TEXTURE_GEN_S];
    case DRAW_POINT_SMOOTH:
        return &c.rec.pointSmooth;
    case DRAW_LINE_SMOOTH:
        return &c.rec.lineSmooth;
    }
    return nullptr;
}

void drawEnable(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    *capabilitySwitch(capability) = true;
}

void drawDisable(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    *capabilitySwitch(capability) = false;
}

bool drawIsEnabled(DrawCapability capability) {
    assert(capability >= DRAW_BLEND && capability <= DRAW_LINE_SMOOTH);
    return *capabilitySwitch(capability);
}

void drawBlendFunc(DrawBlendFactor src, DrawBlendFactor dst) {
    DrawContext& c = drawLayer.c;
    assert(src >= 0 && src < DRAW_BLEND_FACTORS && dst >= 0 && dst < DRAW_BLEND_FACTORS);
    c.rec.blendSrc = src;
    c.rec.blendDst = dst;
}

void drawGetBlendFunc(DrawBlendFactor* src, DrawBlendFactor* dst) {
    DrawContext& c = drawLayer.c;
    *src = c.rec.blendSrc;
    *dst = c.rec.blendDst;
}

void drawDepthFunc(DrawCompare func) {
    DrawContext& c = drawLayer.c;
    assert((int)func >= 0 &&
           (int)func < DRAW_COMPARES); // as ints: a value from outside the enum is what is checked
    c.rec.depthFunc = func;
}

DrawCompare drawGetDepthFunc(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.depthFunc;
}

void drawDepthMask(bool write) {
    DrawContext& c = drawLayer.c;
    c.rec.depthMask = write;
}

bool drawGetDepthMask(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.depthMask;
}

void drawAlphaFunc(DrawCompare func, float ref) {
    DrawContext& c = drawLayer.c;
    assert((int)func >= 0 &&
           (int)func < DRAW_COMPARES); // as ints: a value from outside the enum is what is checked
    c.rec.alphaFunc = func;
    c.rec.alphaRef = drawClamp01(ref);
}

void drawGetAlphaFunc(DrawCompare* func, float* ref) {
    DrawContext& c = drawLayer.c;
    *func = c.rec.alphaFunc;
    *ref = c.rec.alphaRef;
}

void drawLineWidth(float width) {
    DrawContext& c = drawLayer.c;
    if (!(width > 0))
        drawRaise(DRAW_INVALID_VALUE);
    else
        c.rec.lineWidth = width;
}

float drawGetLineWidth(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.lineWidth;
}

void drawPointSize(float size) {
    DrawContext& c = drawLayer.c;
    if (!(size > 0))
        drawRaise(DRAW_INVALID_VALUE);
    else
        c.rec.pointSize = size;
}

float drawGetPointSize(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.pointSize;
}

void drawPolygonMode(DrawPolygonMode mode) {
    DrawContext& c = drawLayer.c;
    c.rec.polygonMode = mode == DRAW_LINE ? DRAW_LINE : DRAW_FILL;
}

DrawPolygonMode drawGetPolygonMode(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.polygonMode;
}

void drawViewport(int x, int y, int width, int height) {
    DrawContext& c = drawLayer.c;
    if (width < 0 || height < 0) {
        drawRaise(DRAW_INVALID_VALUE);
        return;
    }
    drawFlush(); // the batch's corners were placed in the old viewport
    c.viewport[0] = x, c.viewport[1] = y, c.viewport[2] = width, c.viewport[3] = height;
    if (c.ready)
        gpuViewport(x, y, width, height);
}

void drawGetViewport(int out[4]) {
    DrawContext& c = drawLayer.c;
    memcpy(out, c.viewport, sizeof c.viewport);
}

void drawClearColor(float r, float g, float b, float a) {
    DrawContext& c = drawLayer.c;
    c.rec.clearColor[0] = drawClamp01(r), c.rec.clearColor[1] = drawClamp01(g);
    c.rec.clearColor[2] = drawClamp01(b), c.rec.clearColor[3] = drawClamp01(a);
}

void drawGetClearColor(float out[4]) {
    DrawContext& c = drawLayer.c;
    memcpy(out, c.rec.clearColor, sizeof c.rec.clearColor);
}

void drawClear(unsigned buffers) {
    DrawContext& c = drawLayer.c;
    drawFlush();
    if (c.ready)
        gpuClear(buffers, c.rec.clearColor, c.rec.depthMask);
}

void drawActiveTexture(int unit) {
    DrawContext& c = drawLayer.c;
    assert(unit >= 0 && unit < DRAW_TEXTURE_UNITS);
    c.rec.activeUnit = unit;
}

int drawGetActiveTexture(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.activeUnit;
}

int drawGetTextureUnits(void) {
    return DRAW_TEXTURE_UNITS; // OpenGL ES 2.0 promises eight to fragment shaders
}

void drawTextureEnv(DrawTextureEnv mode) {
    DrawContext& c = drawLayer.c;
    assert(mode >= DRAW_MODULATE && mode <= DRAW_COMBINE);
    c.rec.units[c.rec.activeUnit].env = mode;
}

DrawTextureEnv drawGetTextureEnv(void) {
    DrawContext& c = drawLayer.c;
    return c.rec.units[c.rec.activeUnit].env;
}

void drawTexGenEyePlane(DrawTexGenCoord coord, const float plane[4]) {
    DrawContext& c = drawLayer.c;
    assert(coord >= DRAW_GEN_S && coord <= DRAW_GEN_Q);
    // The plane is kept in eye space: times the inverse of the modelview matrix of this moment.
    float inverse[16], p[4];
    if (!drawInvert(inverse, c.matrices[DRAW_MODELVIEW][c.matrixDepth[DRAW_MODELVIEW]].m))
        drawMatrixIdentity(inverse);
    for (int col = 0; col < 4; col++)
        p[col] = plane[0] * inverse[col * 4] + plane[1] * inverse[col * 4 + 1] +
                 plane[2] * inverse[col * 4 + 2] + plane[3] * inverse[col * 4 + 3];
    memcpy(c.rec.units[c.rec.activeUnit].planes[coord], p, sizeof p);
}

void drawPushState(void) {
    DrawContext& c = drawLayer.c;
    if (c.stateDepth >= DRAW_STATE_STACK_DEPTH) {
        drawRaise(DRAW_STACK_OVERFLOW);
        return;
    }
    c.stateStack[c.stateDepth++] = c.rec;
}

void drawPopState(void) {
    DrawContext& c = drawLayer.c;
    if (c.stateDepth == 0) {
        drawRaise(DRAW_STACK_UNDERFLOW);
        return;
    }
    c.rec = c.stateStack[--c.stateDepth];
}

// ---- Pipeline records

DrawPipeline drawGetPipeline(void) {
    const StateRecord& r = drawLayer.c.rec;
    DrawPipeline p;
    p.blend = r.blend;
    p.blendSrc = r.blendSrc;
    p.blendDst = r.blendDst;
    p.depthTest = r.depthTest;
    p.depthFunc = r.depthFunc;
    p.depthWrite = r.depthMask;
    p.alphaTest = r.alphaTest;
    p.alphaFunc = r.alphaFunc;
    p.alphaRef = r.alphaRef;
    return p;
}

void drawApplyPipeline(const DrawPipeline* p) {
    assert(p);
    (p->blend ? drawEnable : drawDisable)(DRAW_BLEND);
    drawBlendFunc(p->blendSrc, p->blendDst);
    (p->depthTest ? drawEnable : drawDisable)(DRAW_DEPTH_TEST);
    drawDepthFunc(p->depthFunc);
    drawDepthMask(p->depthWrite);
    (p->alphaTest ? drawEnable : drawDisable)(DRAW_ALPHA_TEST);
    drawAlphaFunc(p->alphaFunc, p->alphaRef);
}
