// Blur: shrinks the frame drawn so far to a 32 x 32 picture and replaces the frame with 20 copies
// of it stretched over the screen, each shifted by a point on a 25-pixel circle and added with
// colour-weighted blending. Depends on the window geometry, the view helpers and texture makers of
// the render modules, the glow module's capture rectangle and the drawing layer.
#include "effects/blur.h"

#include <math.h>

#include <algorithm>

#include "core/window.h"
#include "effects/glow.h" // glowCaptureArea: the part of the window that holds the picture
#include "render/draw.h"
#include "render/graphics.h"
#include "render/image.h"

static const int BLUR_COPY_SIZE = 2048; // side of the screen copy (pixels)
static const int BLUR_SMALL_SIZE = 32;  // side of the shrunk picture (pixels)
static const int BLUR_COPIES = 20;      // shifted copies added over the screen
static const float BLUR_RADIUS = 25.0f; // shift of each copy (screen pixels)
static const float BLUR_GREY = 0.7f;    // colour of the shrinking draw and of every copy
// The circle of shifts uses this value of pi, which fixes the integer offsets of the copies.
static const double PI_APPROX = 3.141592;

// ---- Module state

static bool blurReady = false; // both textures exist
static Texture maintex;        // screen copy, BLUR_COPY_SIZE square, linear
static Texture rendertex;      // the shrunk picture, BLUR_SMALL_SIZE square, linear
static int capturedWidth = 0;  // pixels of maintex holding the last captured frame
static int capturedHeight = 0;

// ---- Helpers

// Draws the texture as a screen-sized quad shifted by its pixel position: the whole texture when it
// has a custom drawn size, else the captured part of it.
static void drawScreenTexture(const Texture& t) {
    int w = getScreenWidth(), h = getScreenHeight();
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(t.textureId);
    perspective2dBegin(w, h);
    float ex = 1, ey = 1;
    if (!t.customDimension) {
        ex = (float)capturedWidth / (float)t.width;
        ey = (float)capturedHeight / (float)t.height;
    }
    float x0 = (float)t.pixelX, y0 = (float)t.pixelY;
    float x1 = (float)w + x0, y1 = (float)h + y0;
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(ex, ey);
    drawVertex2f(x1, y1);
    drawTexCoord2f(0, ey);
    drawVertex2f(x0, y1);
    drawTexCoord2f(0, 0);
    drawVertex2f(x0, y0);
    drawTexCoord2f(ex, 0);
    drawVertex2f(x1, y0);
    drawEnd();
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
}

// ---- Scene

void blurInit(PlayerScene* scene) {
    (void)scene;
    if (blurReady)
        return;
    maintex = imageCreateTexture(0, BLUR_COPY_SIZE);
    // Made at its drawn size: only a 32 x 32 picture is ever copied into it.
    rendertex = imageCreateTexture(0, BLUR_SMALL_SIZE);
    if (!maintex.textureId || !rendertex.textureId) {
        drawTextureDelete(maintex.textureId);
        drawTextureDelete(rendertex.textureId);
        maintex = rendertex = Texture{};
        return;
    }
    blurReady = true;
}

void blurRun(PlayerScene* scene) {
    (void)scene;
    int x, y, w, h;
    if (!blurReady || !glowCaptureArea((int)maintex.width, &x, &y, &w, &h))
        return;
    drawColor4f(BLUR_GREY, BLUR_GREY, BLUR_GREY, 1);
    drawDisable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(maintex.textureId);
    // Only the picture is copied, into the texture made at init: nothing from outside the window,
    // and no reallocation of the 2048 x 2048 texture every frame.
    drawCopyFrameToTexture(0, 0, x, y, w, h);
    capturedWidth = w;
    capturedHeight = h;

    // The frame, darkened, shrunk into the window's 32 x 32 corner and copied from there.
    setCustomDimensionToTexture(&rendertex, BLUR_SMALL_SIZE, BLUR_SMALL_SIZE);
    drawViewport(0, 0, (int)rendertex.drawWidth, (int)rendertex.drawHeight);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawScreenTexture(maintex);
    drawBindTexture(rendertex.textureId);
    int sw = std::min(BLUR_SMALL_SIZE, getWindowWidth()), sh = std::min(BLUR_SMALL_SIZE, getWindowHeight());
    if (sw > 0 && sh > 0)
        drawCopyFrameToTexture(0, 0, 0, 0, sw, sh);

    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    resetViewport();
    // Each copy adds its colour multiplied by itself.
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE);
    for (int i = 0; i < BLUR_COPIES; i++) {
        float a = (float)(2.0 * PI_APPROX * i / BLUR_COPIES);
        drawColor4f(BLUR_GREY, BLUR_GREY, BLUR_GREY, 1);
        // Truncated, not rounded: the copies sit at whole pixels toward the centre of the circle.
        setTexturePositionPixel(&rendertex, (int)(float)(cos(a) * BLUR_RADIUS),
                                (int)(float)(sin(a) * BLUR_RADIUS));
        drawScreenTexture(rendertex);
    }
}

void blurDeinit(PlayerScene* scene) {
    (void)scene;
}
