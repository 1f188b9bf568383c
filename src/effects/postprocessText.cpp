// Text post-process: the text of a scene is drawn into a 256 x 256 corner of the frame, captured,
// and shown only through 200 windows shaped by a mask picture's alpha, scattered at random in a
// 1024 x 768 space and moved at most once per 0.045 s. Depends on the player's time, the window
// geometry, the view helpers and texture makers of the render modules, and the drawing layer (two
// texture units cut the windows).
#include "effects/postprocessText.h"

#include <assert.h>
#include <stdint.h>

#include <algorithm>

#include "player/player.h" // the frame's time paces the rescattering
#include "core/window.h"
#include "render/draw.h"
#include "render/general.h"
#include "render/graphics.h"
#include "render/image.h"

static const int CAPTURE_SIZE = 256; // side of the capture (pixels)
static const int SPACE_WIDTH = 1024; // the scatter's space (units, drawn 1:1 in pixels)
static const int SPACE_HEIGHT = 768;
static const int SCATTER_RANGE = 1024;            // x and y are drawn from 0 .. 1023
static const float RESCATTER_INTERVAL = 0.045f;   // seconds of show time between moves
static const uint32_t SCATTER_SEED = 0x9e3779b9u; // fixed, so every run scatters alike
static const char* const MASK_PATH = "data/transparencya.png";

struct WindowPosition {
    float x; // lower-left corner in the scatter's space (units)
    float y;
};

// ---- Module state

static bool postprocessTextReady = false;                       // the textures exist
static Texture screenTex;                                       // the capture, CAPTURE_SIZE square, linear
static Texture textTex;                                         // the mask; its size is each window's size
static WindowPosition inanimateCoord[POSTPROCESS_TEXT_WINDOWS]; // where the windows stand
static float inanimateSleep = 0.0f;                             // show time of the last re-scatter (s)
static uint32_t scatterState = SCATTER_SEED;                    // the scatter's random source

// ---- Public functions

void postprocessTextInit(void) {
    // Every init starts the scatter afresh, so a show started again at the same time scatters alike.
    scatterState = SCATTER_SEED;
    inanimateSleep = 0.0f;
    std::fill(inanimateCoord, inanimateCoord + POSTPROCESS_TEXT_WINDOWS, WindowPosition{0, 0});
    if (postprocessTextReady)
        return;
    screenTex = imageCreateTexture(0, CAPTURE_SIZE);
    if (!screenTex.textureId)
        return;
    // A missing mask gives an empty record: windows of size 0, so nothing is drawn through them.
    textTex = imageLoadImage(MASK_PATH);
    postprocessTextReady = true;
}

void postprocessTextStartRun(void) {
    if (postprocessTextReady)
        drawViewport(0, 0, (int)screenTex.width, (int)screenTex.height);
}

void postprocessTextEndRun(void) {
    if (!postprocessTextReady)
        return;
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(screenTex.textureId);
    // The corner lies at the window's origin; a window smaller than it gives a smaller copy.
    int cw = std::min((int)screenTex.width, getWindowWidth());
    int ch = std::min((int)screenTex.height, getWindowHeight());
    if (cw > 0 && ch > 0)
        drawCopyFrameToTexture(0, 0, 0, 0, cw, ch);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawDisable(DRAW_TEXTURE_2D);

    viewReset();
    drawViewport(0, 0, SPACE_WIDTH, SPACE_HEIGHT);
    perspective2dBegin(SPACE_WIDTH, SPACE_HEIGHT);

    // Unit 0 holds the capture; unit 1 multiplies it by the mask, whose alpha cuts the windows.
    // Without a second unit the capture shows through plain squares.
    bool masked = drawGetTextureUnits() > 1;
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(screenTex.textureId);
    if (masked) {
        drawActiveTexture(1);
        drawEnable(DRAW_TEXTURE_2D);
        drawBindTexture(textTex.textureId);
        drawTextureEnv(DRAW_COMBINE);
    }
    drawApplyPipeline(&PIPELINE_OVERLAY);

    float now = playerGetTime();
    if (now > inanimateSleep + RESCATTER_INTERVAL) {
        for (WindowPosition& p : inanimateCoord) {
            p.x = (float)(xorshift32(&scatterState) % SCATTER_RANGE);
            p.y = (float)(xorshift32(&scatterState) % SCATTER_RANGE);
        }
        inanimateSleep = now;
    }

    const float sw = SPACE_WIDTH, sh = SPACE_HEIGHT;
    float w = (float)textTex.width, h = (float)textTex.height;
    for (const WindowPosition& p : inanimateCoord) {
        float x = p.x, y = p.y;
        drawBegin(DRAW_QUADS);
        drawMultiTexCoord2f(0, x / sw + w / sw, y / sh + h / sh);
        drawMultiTexCoord2f(1, 1, 1);
        drawVertex2f(x + w, y + h);
        drawMultiTexCoord2f(0, x / sw, y / sh + h / sh);
        drawMultiTexCoord2f(1, 0, 1);
        drawVertex2f(x, y + h);
        drawMultiTexCoord2f(0, x / sw, y / sh);
        drawMultiTexCoord2f(1, 0, 0);
        drawVertex2f(x, y);
        drawMultiTexCoord2f(0, x / sw + w / sw, y / sh);
        drawMultiTexCoord2f(1, 1, 0);
        drawVertex2f(x + w, y);
        drawEnd();
    }

    perspective2dEnd();
    drawDisable(DRAW_BLEND);
    if (masked) {
        drawActiveTexture(1);
        drawDisable(DRAW_TEXTURE_2D);
        drawActiveTexture(0);
    }
    drawDisable(DRAW_TEXTURE_2D);
    // Later scenes draw in the screen's viewport, not in the scatter's fixed 1024 x 768.
    resetViewport();
}

void postprocessTextDeinit(void) {}

void postprocessTextWindowPosition(int index, float* x, float* y) {
    assert(index >= 0 && index < POSTPROCESS_TEXT_WINDOWS && x && y);
    *x = inanimateCoord[index].x;
    *y = inanimateCoord[index].y;
}
