// Glow pipeline: captures the frame, blurs a rectangle of it in two passes of offset, additively
// blended copies inside small work areas at the window's corner, and draws the glow back over the
// frame. The same screen copy feeds the plain and rippling redraws, and the module also holds the
// flickering noise overlay. Depends on the player (scene variables), the window geometry, the
// view helpers and texture makers of the render modules, and the drawing layer.
#include "effects/glow.h"

#include <assert.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "core/timer.h"
#include "core/window.h"
#include "player/player.h"
#include "render/datatypes.h"
#include "render/general.h" // setRotatef turns the glow's texture corners; xorshift32 makes the noise
#include "render/draw.h"
#include "render/graphics.h"
#include "render/image.h"

// The ring of offsets uses this value of pi, so the copies land where the glow was tuned.
static const double PI_APPROX = 3.141592;
static const float GLOW_OPACITY = 0.9f; // alpha of the glow drawn over the frame
static const int NOISE_SIZE = 512;      // side of each noise picture (pixels)
static const int NOISE_LEVELS = 128;    // grey values 0 .. 127
static const float NOISE_BRIGHTNESS = 0.56f;
static const uint32_t NOISE_SEED = 0x2545f491u;  // fixed, so every run makes the same noise
static const double DISTORTION_TIME_SCALE = 0.1; // show seconds to the ripple's phase

struct DistortionPoint {
    float u; // texture coordinate as a fraction of the captured picture's width
    float v; // ... and of its height
};

// ---- Module state

static PlayerScene* self = nullptr; // the record last handed to glowInit, glowRun or the noise overlay

static bool glowStaticInitialized = false; // maintex, rendertex and glowtex exist
static Texture maintex;                    // screen copy, getScreenPowerOfTwoSize() pixels square, nearest
static Texture rendertex;                  // first work area, RENDERTEX_MAX_SIZE square
static Texture glowtex;                    // glow work area, GLOWTEX_MAX_SIZE square
static bool screenCaptured = false;        // maintex holds a frame
static int capturedWidth = 0;              // pixels of maintex holding the last captured frame
static int capturedHeight = 0;

// Tuning values, bound by name as scene variables of the glow scene. Sizes and positions are in
// pixels of the work areas or units of the logical screen; colours are fractions of full intensity.
static int GLOW_PASS_ROUND_1 = 10;
static int GLOW_PASS_ROUND_2 = 10;
static int RENDER_MAIN_SCREEN = 1;
static int CLEAR_FILTER_BACKGROUND = 0; // kept for scenes that set it; the pipeline does not read it
static int FILTER_POSITION_X = 0;
static int FILTER_POSITION_Y = 0;
static int FILTER_WIDTH = -1; // -1: the screen width
static int FILTER_HEIGHT = -1;
static int RENDERTEX_TYPE = 0; // 0 linear, 1 nearest; read when the textures are made
static int GLOWTEX_TYPE = 0;
static int RENDERTEX_SIZE = 512;
static int GLOWTEX_SIZE = 350;
static float PASS_1_COLOR_RED = 0.7f;
static float PASS_1_COLOR_GREEN = 0.7f;
static float PASS_1_COLOR_BLUE = 0.7f;
static float PASS_1_COLOR_ALPHA = 1.0f;
static float PASS_2_COLOR_RED = 0.5f;
static float PASS_2_COLOR_GREEN = 0.5f;
static float PASS_2_COLOR_BLUE = 0.5f;
static float PASS_2_COLOR_ALPHA = 1.0f;
static float PASS_1_WIDTH = 10.0f;
static float PASS_1_HEIGHT = 10.0f;
static float PASS_2_WIDTH = 10.0f;
static float PASS_2_HEIGHT = 10.0f;
static float ANGLE = 0.0f; // degrees counter-clockwise

// The binding order is part of the scene's interface: integers first, then decimals.
static const struct {
    const char* name;
    int* target;
} INTEGER_VALUES[] = {
    {"GLOW_PASS_ROUND_1", &GLOW_PASS_ROUND_1},
    {"GLOW_PASS_ROUND_2", &GLOW_PASS_ROUND_2},
    {"RENDER_MAIN_SCREEN", &RENDER_MAIN_SCREEN},
    {"CLEAR_FILTER_BACKGROUND", &CLEAR_FILTER_BACKGROUND},
    {"FILTER_POSITION_X", &FILTER_POSITION_X},
    {"FILTER_POSITION_Y", &FILTER_POSITION_Y},
    {"FILTER_WIDTH", &FILTER_WIDTH},
    {"FILTER_HEIGHT", &FILTER_HEIGHT},
    {"RENDERTEX_TYPE", &RENDERTEX_TYPE},
    {"GLOWTEX_TYPE", &GLOWTEX_TYPE},
    {"RENDERTEX_SIZE", &RENDERTEX_SIZE},
    {"GLOWTEX_SIZE", &GLOWTEX_SIZE},
};
static const struct {
    const char* name;
    float* target;
} DECIMAL_VALUES[] = {
    {"PASS_1_COLOR_RED", &PASS_1_COLOR_RED},
    {"PASS_1_COLOR_GREEN", &PASS_1_COLOR_GREEN},
    {"PASS_1_COLOR_BLUE", &PASS_1_COLOR_BLUE},
    {"PASS_1_COLOR_ALPHA", &PASS_1_COLOR_ALPHA},
    {"PASS_2_COLOR_RED", &PASS_2_COLOR_RED},
    {"PASS_2_COLOR_GREEN", &PASS_2_COLOR_GREEN},
    {"PASS_2_COLOR_BLUE", &PASS_2_COLOR_BLUE},
    {"PASS_2_COLOR_ALPHA", &PASS_2_COLOR_ALPHA},
    {"PASS_1_WIDTH", &PASS_1_WIDTH},
    {"PASS_1_HEIGHT", &PASS_1_HEIGHT},
    {"PASS_2_WIDTH", &PASS_2_WIDTH},
    {"PASS_2_HEIGHT", &PASS_2_HEIGHT},
    {"ANGLE", &ANGLE},
};

static uint32_t noise[NOISE_TEXTURE_COUNT];        // the noise pictures, made once
static bool noiseOverlayStaticInitialized = false; // noise[] exists
static int noiseInc = 0;                           // index of the noise picture of the next frame

// The distortion grid of the last drawScreenRun2, row 0 at the top of the screen.
static DistortionPoint items[DISTORTION_GRID_SIZE][DISTORTION_GRID_SIZE];

// ---- Helpers

static void deleteTexture(Texture* texture) {
    drawTextureDelete(texture->textureId);
    *texture = Texture{};
}

// Makes maintex, rendertex and glowtex once per program; a failed step leaves none of them.
static bool makeModuleTextures(void) {
    if (glowStaticInitialized)
        return true;
    maintex = imageCreateTexture(1, getScreenPowerOfTwoSize());
    rendertex = imageCreateTexture(RENDERTEX_TYPE, RENDERTEX_MAX_SIZE);
    glowtex = imageCreateTexture(GLOWTEX_TYPE, GLOWTEX_MAX_SIZE);
    if (!maintex.textureId || !rendertex.textureId || !glowtex.textureId) {
        deleteTexture(&maintex);
        deleteTexture(&rendertex);
        deleteTexture(&glowtex);
        return false;
    }
    glowStaticInitialized = true;
    return true;
}

// Copies the drawn picture into maintex's lower-left corner (texturing and blending as the caller left them).
static bool captureFrame(void) {
    int x, y, w, h;
    if (!glowStaticInitialized || !glowCaptureArea((int)maintex.width, &x, &y, &w, &h))
        return false;
    drawBindTexture(maintex.textureId);
    drawCopyFrameToTexture(0, 0, x, y, w, h);
    capturedWidth = w;
    capturedHeight = h;
    screenCaptured = true;
    return true;
}

// Side of a work area for this frame: the asked size, held inside its texture and the window,
// since the work area is drawn at the window's corner and copied back from there.
static int workAreaSide(int asked, int textureSide) {
    int side = std::min(asked, textureSide);
    side = std::min(side, std::min(getWindowWidth(), getWindowHeight()));
    return std::max(side, 1);
}

// Draws the captured frame over the whole screen with the current blend function.
static void drawScreenTexture(void) {
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    float su = (float)capturedWidth / (float)maintex.width;
    float sv = (float)capturedHeight / (float)maintex.height;
    drawColor4f(1, 1, 1, 1);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(maintex.textureId);
    perspective2dBegin((int)w, (int)h);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(su, sv);
    drawVertex2f(w, h);
    drawTexCoord2f(0, sv);
    drawVertex2f(0, h);
    drawTexCoord2f(0, 0);
    drawVertex2f(0, 0);
    drawTexCoord2f(su, 0);
    drawVertex2f(w, 0);
    drawEnd();
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
}

// One blur pass: count copies of the bound work texture (its lower-left extent x extent), each
// shifted by a point on an ellipse of the given radii in screen units, in one quad batch.
static void drawRing(int count, float radiusX, float radiusY, const float color[4], float extent) {
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    drawBegin(DRAW_QUADS);
    for (int i = 0; i < count; i++) {
        float a = (float)(2.0 * PI_APPROX * i / count);
        float dx = (float)(cos(a) * radiusX);
        float dy = (float)(sin(a) * radiusY);
        drawColor4f(color[0], color[1], color[2], color[3]);
        drawTexCoord2f(extent, extent);
        drawVertex2f(w + dx, h + dy);
        drawTexCoord2f(0, extent);
        drawVertex2f(dx, h + dy);
        drawTexCoord2f(0, 0);
        drawVertex2f(dx, dy);
        drawTexCoord2f(extent, 0);
        drawVertex2f(w + dx, dy);
    }
    drawEnd();
}

// The filter rectangle in screen units, held inside the screen (the capture holds nothing outside
// it); false when nothing of it is on the screen.
static bool filterRectangle(float* fx, float* fy, float* fw, float* fh) {
    int w = getScreenWidth(), h = getScreenHeight();
    int width = FILTER_WIDTH == -1 ? w : FILTER_WIDTH;
    int height = FILTER_HEIGHT == -1 ? h : FILTER_HEIGHT;
    // 64-bit sums: the values come from scene variables and may be anything.
    int64_t x0 = std::max<int64_t>(FILTER_POSITION_X, 0), y0 = std::max<int64_t>(FILTER_POSITION_Y, 0);
    int64_t x1 = std::min<int64_t>((int64_t)FILTER_POSITION_X + width, w);
    int64_t y1 = std::min<int64_t>((int64_t)FILTER_POSITION_Y + height, h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    *fx = (float)x0;
    *fy = (float)y0;
    *fw = (float)(x1 - x0);
    *fh = (float)(y1 - y0);
    return true;
}

// Steps of the glow that work at the window's corner: the filter rectangle stretched into the
// first work area, then two passes of offset copies into the glow work area; leaves glowtex holding
// the glow, gs x gs pixels.
static void blurFilterRectangle(float fx, float fy, float fw, float fh, int rs, int gs) {
    int w = getScreenWidth(), h = getScreenHeight();
    // Texture coordinates of screen units in the capture.
    float ku = (float)capturedWidth / ((float)w * (float)maintex.width);
    float kv = (float)capturedHeight / ((float)h * (float)maintex.height);

    drawViewport(0, 0, rs, rs);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(maintex.textureId);
    perspective2dBegin(w, h);
    float u0 = fx * ku, v0 = fy * kv, u1 = (fx + fw) * ku, v1 = (fy + fh) * kv;
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(u1, v1);
    drawVertex2f((float)w, (float)h);
    drawTexCoord2f(u0, v1);
    drawVertex2f(0, (float)h);
    drawTexCoord2f(u0, v0);
    drawVertex2f(0, 0);
    drawTexCoord2f(u1, v0);
    drawVertex2f((float)w, 0);
    drawEnd();
    perspective2dEnd();

    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawBindTexture(rendertex.textureId);
    drawCopyFrameToTexture(0, 0, 0, 0, rs, rs);

    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawViewport(0, 0, gs, gs);
    drawEnable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_DEPTH_TEST);
    drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE);
    drawEnable(DRAW_BLEND);
    const float color1[4] = {PASS_1_COLOR_RED, PASS_1_COLOR_GREEN, PASS_1_COLOR_BLUE, PASS_1_COLOR_ALPHA};
    perspective2dBegin(w, h);
    drawRing(GLOW_PASS_ROUND_1, PASS_1_WIDTH, PASS_1_HEIGHT, color1, (float)rs / RENDERTEX_MAX_SIZE);
    perspective2dEnd();

    drawBindTexture(glowtex.textureId);
    drawCopyFrameToTexture(0, 0, 0, 0, gs, gs);
    drawClear(DRAW_CLEAR_COLOR);

    const float color2[4] = {PASS_2_COLOR_RED, PASS_2_COLOR_GREEN, PASS_2_COLOR_BLUE, PASS_2_COLOR_ALPHA};
    perspective2dBegin(w, h);
    drawRing(GLOW_PASS_ROUND_2, PASS_2_WIDTH, PASS_2_HEIGHT, color2, (float)gs / GLOWTEX_MAX_SIZE);
    perspective2dEnd();
    drawCopyFrameToTexture(0, 0, 0, 0, gs, gs);
}

// Draws glowtex's gs x gs corner over the filter rectangle, turned by ANGLE about its centre.
static void drawGlow(float fx, float fy, float fw, float fh, int gs) {
    float s2 = (float)gs / GLOWTEX_MAX_SIZE;
    perspective2dBegin(getScreenWidth(), getScreenHeight());
    float cx = fx + fw / 2, cy = fy + fh / 2;
    drawTranslatef(cx, cy, 0);
    drawRotatef(ANGLE, 0, 0, 1);
    drawTranslatef(-cx, -cy, 0);

    // The texture corners turn with the rectangle about the glow area's centre; setRotatef adds
    // the eighth of a turn itself.
    float half = s2 / 2;
    Point3d corners[4] = {{half, half, 0}, {-half, half, 0}, {-half, -half, 0}, {half, -half, 0}};
    for (Point3d& c : corners) {
        setRotatef(&c, ANGLE - 45.0f, 0, 0, 1);
        c.x += half;
        c.y += half;
    }
    const float vx[4] = {fx + fw, fx, fx, fx + fw};
    const float vy[4] = {fy + fh, fy + fh, fy, fy};
    drawColor4f(1, 1, 1, GLOW_OPACITY);
    drawBegin(DRAW_QUADS);
    for (int k = 0; k < 4; k++) {
        drawMultiTexCoord2f(0, corners[k].x, corners[k].y);
        drawVertex2f(vx[k], vy[k]);
    }
    drawEnd();
    perspective2dEnd();
}

// ---- Glow scene

void glowInit(PlayerScene* scene) {
    self = scene;
    // A scene bound once keeps its variables: a second binding would shadow the first, and the
    // duplicates would write stale values back on every update.
    if (scene && !getVariable(scene, INTEGER_VALUES[0].name)) {
        for (const auto& v : INTEGER_VALUES)
            addVariableInteger(scene, v.name, v.target);
        for (const auto& v : DECIMAL_VALUES)
            addVariableDecimal(scene, v.name, v.target);
    }
    makeModuleTextures();
}

void glowRun(PlayerScene* scene) {
    drawColor4f(1, 1, 1, 1);
    self = scene;
    updateSceneVariables(self);
    if (!makeModuleTextures())
        return;

    float fx = 0, fy = 0, fw = 0, fh = 0;
    bool haveFilter = filterRectangle(&fx, &fy, &fw, &fh);

    drawDisable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    if (!captureFrame()) {
        drawDisable(DRAW_TEXTURE_2D);
        return;
    }

    int rs = workAreaSide(RENDERTEX_SIZE, RENDERTEX_MAX_SIZE);
    int gs = workAreaSide(GLOWTEX_SIZE, GLOWTEX_MAX_SIZE);
    if (haveFilter)
        blurFilterRectangle(fx, fy, fw, fh, rs, gs);

    // Back to the whole frame, cleared to black.
    drawColor4f(1, 1, 1, 1);
    drawClear(DRAW_CLEAR_COLOR);
    resetViewport();
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawClearColor(0, 0, 0, 1);
    drawEnable(DRAW_TEXTURE_2D);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_STENCIL | DRAW_CLEAR_DEPTH);
    drawColor4f(1, 1, 1, 1);

    // Added over black with (source colour, one), each channel of the frame comes back squared.
    drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE);
    if (RENDER_MAIN_SCREEN)
        drawScreenRun(scene);

    drawEnable(DRAW_TEXTURE_2D);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawEnable(DRAW_BLEND);
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(glowtex.textureId);
    if (haveFilter)
        drawGlow(fx, fy, fw, fh, gs);
    else
        drawColor4f(1, 1, 1, GLOW_OPACITY);

    drawBindTexture(0);
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawActiveTexture(0);
    drawDisable(DRAW_TEXTURE_2D);
}

void glowDeinit(PlayerScene* scene) {
    (void)scene;
}

// ---- Screen copy

bool glowCaptureArea(int maxSide, int* x, int* y, int* width, int* height) {
    assert(x && y && width && height);
    int x0 = std::max(getScreenPositionX(), 0), y0 = std::max(getScreenPositionY(), 0);
    int x1 = std::min(getWindowWidth(), getScreenPositionX() + getWindowScreenAreaWidth());
    int y1 = std::min(getWindowHeight(), getScreenPositionY() + getWindowScreenAreaHeight());
    int w = std::min(x1 - x0, maxSide), h = std::min(y1 - y0, maxSide);
    if (w <= 0 || h <= 0)
        return false;
    *x = x0;
    *y = y0;
    *width = w;
    *height = h;
    return true;
}

void copyScreenInit(PlayerScene* scene) {
    (void)scene;
    makeModuleTextures();
}

void copyScreenRun(PlayerScene* scene) {
    (void)scene;
    if (!makeModuleTextures())
        return;
    drawEnable(DRAW_TEXTURE_2D);
    captureFrame();
    drawDisable(DRAW_TEXTURE_2D);
}

void drawScreenRun(PlayerScene* scene) {
    (void)scene;
    // Before the first capture maintex holds no frame, only the black it was made with.
    if (screenCaptured)
        drawScreenTexture();
}

void clearScreenRun(PlayerScene* scene) {
    (void)scene;
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_STENCIL | DRAW_CLEAR_DEPTH);
}

void drawScreenRun2(PlayerScene* scene, float strength) {
    (void)scene;
    const int n = DISTORTION_GRID_SIZE;
    const double last = n - 1;
    float f = (float)(timerGetTime() * DISTORTION_TIME_SCALE);
    for (int i = 0; i < n; i++) {
        float b = (float)(i / last);
        // Row and column weights: 0 at the outer rows and columns, so the frame's edges stay put.
        double e = i / last < 0.5 ? 2 * i / last : 2 * (1 - b);
        for (int j = 0; j < n; j++) {
            float c = (float)(j / last);
            double s = j / last < 0.5 ? 2 * j / last : 2 * (1 - c);
            double m = 0.3 * cosf(15 * f + 13 * b) + (float)(0.7 * sinf(21 * f + 17 * c) + 1.1);
            float mf = (float)m;
            float x = (float)(strength * sin(sqrt((j * m) * (j * m) + (double)i * i) / 32) * (c - 0.5));
            float y = (float)(strength * cos(sqrt(((double)mf * i) * ((double)mf * i) + (double)j * j) / 32) *
                              (b - 0.5));
            items[i][j].u = (float)(c + x * s * e);
            items[i][j].v = (float)((1 - b) + y * e * s);
        }
    }
    // Before the first capture there is no frame to draw.
    if (!screenCaptured)
        return;

    drawEnable(DRAW_TEXTURE_2D);
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawColor3f(1, 1, 1);
    drawDisable(DRAW_DEPTH_TEST);
    drawBindTexture(maintex.textureId);
    float su = (float)capturedWidth / (float)maintex.width;
    float sv = (float)capturedHeight / (float)maintex.height;
    perspective2dBegin(n - 1, n - 1);
    drawBegin(DRAW_QUADS);
    for (int i = 0; i < n - 1; i++) {
        float top = (float)(n - 1 - i), bottom = top - 1;
        for (int j = 0; j < n - 1; j++) {
            drawTexCoord2f(su * items[i][j].u, sv * items[i][j].v);
            drawVertex3f((float)j, top, 0);
            drawTexCoord2f(su * items[i][j + 1].u, sv * items[i][j + 1].v);
            drawVertex3f((float)(j + 1), top, 0);
            drawTexCoord2f(su * items[i + 1][j + 1].u, sv * items[i + 1][j + 1].v);
            drawVertex3f((float)(j + 1), bottom, 0);
            drawTexCoord2f(su * items[i + 1][j].u, sv * items[i + 1][j].v);
            drawVertex3f((float)j, bottom, 0);
        }
    }
    drawEnd();
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
}

// ---- Noise overlay

// Makes the 16 noise pictures, grey values 0 to 127, with mipmaps and repeat wrapping.
static void makeNoiseTextures(void) {
    if (noiseOverlayStaticInitialized)
        return;
    uint8_t* noisetexture = (uint8_t*)malloc((size_t)NOISE_SIZE * NOISE_SIZE * 3);
    if (!noisetexture)
        return;
    uint32_t state = NOISE_SEED;
    drawEnable(DRAW_TEXTURE_2D);
    for (int t = 0; t < NOISE_TEXTURE_COUNT; t++) {
        noise[t] = drawTextureCreate();
        for (size_t p = 0; p < (size_t)NOISE_SIZE * NOISE_SIZE; p++) {
            uint8_t grey = (uint8_t)(xorshift32(&state) % NOISE_LEVELS);
            noisetexture[3 * p] = noisetexture[3 * p + 1] = noisetexture[3 * p + 2] = grey;
        }
        drawBindTexture(noise[t]);
        drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
        drawTextureWrap(DRAW_REPEAT, DRAW_REPEAT);
        drawTextureUploadMipmaps(DRAW_RGB, NOISE_SIZE, NOISE_SIZE, DRAW_RGB, noisetexture);
    }
    drawBindTexture(0);
    drawDisable(DRAW_TEXTURE_2D);
    free(noisetexture);
    noiseOverlayStaticInitialized = true;
}

void noiseOverlayInit(PlayerScene* scene) {
    self = scene;
    makeNoiseTextures();
}

void noiseOverlayRun(PlayerScene* scene) {
    self = scene;
    updateSceneVariables(self);
    if (!noiseOverlayStaticInitialized)
        return;
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(noise[noiseInc]);
    // Kept as an index rather than a growing count: the same cycle, and no overflow in a long run.
    noiseInc = (noiseInc + 1) % NOISE_TEXTURE_COUNT;
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_ONE, DRAW_ONE);
    drawColor3f(NOISE_BRIGHTNESS, NOISE_BRIGHTNESS, NOISE_BRIGHTNESS);
    perspective2dBegin((int)w, (int)h);
    drawEnable(DRAW_TEXTURE_2D);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(1, 1);
    drawVertex2f(w, h);
    drawTexCoord2f(0, 1);
    drawVertex2f(0, h);
    drawTexCoord2f(0, 0);
    drawVertex2f(0, 0);
    drawTexCoord2f(1, 0);
    drawVertex2f(w, 0);
    drawEnd();
    drawColor3f(1, 1, 1);
    drawDisable(DRAW_BLEND);
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
}

// ---- Read-only views for tests

void glowDistortionGridPoint(int i, int j, float* u, float* v) {
    assert(i >= 0 && i < DISTORTION_GRID_SIZE && j >= 0 && j < DISTORTION_GRID_SIZE && u && v);
    *u = items[i][j].u;
    *v = items[i][j].v;
}

uint32_t noiseOverlayTexture(int index) {
    if (!noiseOverlayStaticInitialized || index < 0 || index >= NOISE_TEXTURE_COUNT)
        return 0;
    return noise[index];
}

int noiseOverlayNextIndex(void) {
    return noiseInc;
}
