// The background scene: three passes rendered into textures and one composite. The first pass holds
// still stars, a spinning white-and-blue glenz object and a sine scroller; the second whatever the
// scenes named "lines" and "noiseOverlay" draw; the third a white rectangle used as a mask. The
// composite shows the second pass through the mask in a 480 x 360 picture at the centre of the screen.
// Depends on the player (playScene), the glow module's clear, the spline drawings and, for the mask,
// a second texture unit.
#include "scenes/background.h"

#include <assert.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "core/window.h"
#include "effects/glow.h" // clearScreenRun
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/general.h"
#include "render/graphics.h"
#include "render/image.h"
#include "splines/spline.h"

// Side of the three pass textures (pixels).
static const int PASS_TEXTURE_SIZE = 1024;
// Size of the first pass (window pixels from the lower-left corner).
static const int STARS_WIDTH = 640;
static const int STARS_HEIGHT = 480;
// Size of the second pass (window pixels from the lower-left corner).
static const int LINES_WIDTH = 800;
static const int LINES_HEIGHT = 600;
// The white mask rectangle, screen pixels from the lower-left corner.
static const int MASK_WIDTH = 700;
static const int MASK_HEIGHT = 400;
// Scale of the composite: 800 x 600 shown as 480 x 360 screen pixels.
static const float COMPOSITE_SCALE = 0.6f;
// Whole turns of the glenz object over the scene.
static const float GLENZ_TURNS = 50.0f;
// The first pass is captured but never shown, and drawText2d draws a 100-point letter as one point
// per pixel: the 17 letters cost about 27 ms a frame on the software renderer, more than the rest of
// the scene, for pixels no viewer sees. So the scroller stays out of the capture unless this is set.
static const bool DRAW_SCROLLER = false;
// Seed of the stars' generator: every run places the same stars.
static const uint32_t STAR_SEED = 0x2014u;
// Scroller layout as fractions of the first pass: first letter, advance, baseline and sine height.
static const double SCROLLER_X = 0.1, SCROLLER_ADVANCE = 0.05, SCROLLER_Y = 0.5, SCROLLER_AMPLITUDE = 0.2;
// Radians per unit of progress the sine of the scroller's first letter turns (letter i turns i + 1 times as
// fast).
static const double SCROLLER_SPEED = 0.25 * 50;

// ---- Module state

static PlayerScene* self = nullptr;           // the scene's record, stored by init and every run
static int backgroundStaticInitialized = 0;   // 1 once init has done its work
static int backgroundStaticDeinitialized = 0; // 1 once deinit has done its work
static float stars_x[BACKGROUND_STAR_COUNT];  // whole first-pass pixels, 0 to 639
static float stars_y[BACKGROUND_STAR_COUNT];  // whole first-pass pixels, 0 to 479
static float stars_c[BACKGROUND_STAR_COUNT];  // grey level, 0 to 1
static const char* scrollerText = "PENIS PENIS PENIS";
static SplineContainer* splineTesti = nullptr; // loaded by init, freed by deinit; not drawn here
static Texture lousyScreen;                    // RGB, receives the first pass
static Texture lousyScreen2;                   // RGBA, receives the second pass
static Texture lousyScreen2Rubber;             // RGBA, receives the mask pass
static Texture demo_layer2;                    // no picture: only the composite's placement is used
static PlayerScene* sceneLines = nullptr;      // always null: "lines" is looked up by name
static PlayerScene* sceneOverlay = nullptr;    // always null: "noiseOverlay" is looked up by name
static uint32_t starRandom = STAR_SEED;        // state of the stars' generator
static DrawTarget passTarget = {};             // window-sized; the passes are drawn and copied here

// ---- Helpers

// Copies the width x height pixels at the window's lower-left corner into the bound texture. Only
// the part inside the window is copied: in a smaller window the rest of the texture keeps what it
// was made with (black, or transparent with alpha) instead of undefined pixels from outside.
static void captureCorner(int width, int height) {
    int w = std::min(std::min(width, getWindowWidth()), PASS_TEXTURE_SIZE);
    int h = std::min(std::min(height, getWindowHeight()), PASS_TEXTURE_SIZE);
    if (w > 0 && h > 0)
        drawCopyFrameToTexture(0, 0, 0, 0, w, h);
}

static void captureInto(const Texture& texture, int width, int height) {
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(texture.textureId);
    captureCorner(width, height);
    drawDisable(DRAW_TEXTURE_2D);
}

static void drawStars(void) {
    drawViewport(0, 0, STARS_WIDTH, STARS_HEIGHT);
    perspective2dBegin(STARS_WIDTH, STARS_HEIGHT);
    drawPointSize(1);
    drawBegin(DRAW_POINTS);
    for (int i = 0; i < BACKGROUND_STAR_COUNT; i++) {
        drawColor3f(stars_c[i], stars_c[i], stars_c[i]);
        drawVertex2f(stars_x[i], stars_y[i]);
    }
    drawEnd();
    perspective2dEnd();
}

// Six sides on the faces of a unit cube: a cube with a low pyramid on every face, 24 triangles.
static void drawGlenz(float p) {
    drawColor3f(1, 1, 1);
    drawPushMatrix();
    drawTranslatef(0, 0, -5);
    drawRotatef(p * GLENZ_TURNS * 360, 1, 0.4f, 0.7f);
    drawEnable(DRAW_BLEND);
    glenz_side(); // +z
    drawRotatef(90, 0, 0, 1);
    drawRotatef(90, 1, 0, 0);
    glenz_side(); // +x
    drawRotatef(180, 0, 1, 0);
    glenz_side(); // -x
    drawRotatef(90, 0, 0, 1);
    drawRotatef(270, 0, 1, 0);
    glenz_side(); // -z
    drawRotatef(90, 0, 0, 1);
    drawRotatef(90, 0, 1, 0);
    glenz_side(); // +y
    drawRotatef(180, 0, 1, 0);
    glenz_side(); // -y
    drawDisable(DRAW_BLEND);
    drawPopMatrix();
}

// One letter at a time on its own sine. Positions are fractions of the first pass, laid out in its
// pixels so the text lands inside the pass. drawText2d draws its points white, whatever the colour.
static void drawScroller(float p) {
    setTextSize(2, 2);
    drawColor3f(1, 0, 0);
    perspective2dBegin(STARS_WIDTH, STARS_HEIGHT);
    char letter[2] = {0, 0};
    for (int i = 0; scrollerText[i]; i++) {
        letter[0] = scrollerText[i];
        double x = SCROLLER_X + SCROLLER_ADVANCE * i;
        double y = SCROLLER_Y + SCROLLER_AMPLITUDE * sin((i + 1) * ((double)p * SCROLLER_SPEED));
        drawText2d((float)(x * STARS_WIDTH), (float)(y * STARS_HEIGHT), letter);
    }
    perspective2dEnd();
    drawColor3f(1, 1, 1);
    setTextSize(1, 1);
}

// The white mask rectangle, in screen pixels from the lower-left corner.
static void drawMask(int screenWidth, int screenHeight) {
    perspective2dBegin(screenWidth, screenHeight);
    drawColor4f(1, 1, 1, 1);
    drawRectf(0, 0, MASK_WIDTH, MASK_HEIGHT);
    perspective2dEnd();
    drawColor4f(1, 1, 1, 1);
}

// The second pass through the mask, as one quad on two texture units that both modulate.
static void drawComposite(int screenWidth, int screenHeight) {
    float qw = LINES_WIDTH * demo_layer2.scaleX, qh = LINES_HEIGHT * demo_layer2.scaleY;
    float cx = screenWidth * demo_layer2.positionX, cy = screenHeight * demo_layer2.positionY;
    // The captured 800 x 600 corner of the 1024 x 1024 textures.
    const float u = (float)LINES_WIDTH / PASS_TEXTURE_SIZE, v = (float)LINES_HEIGHT / PASS_TEXTURE_SIZE;
    // Without multitexturing the quad shows the second pass unmasked.
    bool masked = drawGetTextureUnits() > 1;

    if (masked)
        drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(lousyScreen2.textureId);
    if (masked) {
        drawActiveTexture(1);
        drawEnable(DRAW_TEXTURE_2D);
        drawBindTexture(lousyScreen2Rubber.textureId);
    }
    drawApplyPipeline(&PIPELINE_ALPHA);

    perspective2dBegin(screenWidth, screenHeight);
    drawPushMatrix();
    drawTranslatef(cx, cy, 0);
    drawRotatef(demo_layer2.angle, 0, 0, 1);
    const float corners[4][4] = {
        {u, v, qw / 2, qh / 2}, {0, v, -qw / 2, qh / 2}, {0, 0, -qw / 2, -qh / 2}, {u, 0, qw / 2, -qh / 2}};
    drawQuadCorners(corners, masked);
    drawPopMatrix();
    perspective2dEnd();

    drawBindTexture(0);
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_BLEND);
    if (masked) {
        drawDisable(DRAW_TEXTURE_2D); // unit 1
        drawBindTexture(0);
        drawActiveTexture(0);
    }
    drawDisable(DRAW_TEXTURE_2D);
}

// Draws into the passes' target, made (again) for the window's size and context; false when no
// target can be made, and the passes are then drawn in the frame itself.
static bool bindPassTarget(void) {
    if (!drawHasRenderTargets() || !drawTargetPrepare(&passTarget, getWindowWidth(), getWindowHeight(), true))
        return false;
    drawTargetBind(&passTarget);
    return true;
}

// ---- Scene

void greetingsStaticInit(void) {}

void backgroundInit(PlayerScene* scene) {
    self = scene;
    if (backgroundStaticInitialized)
        return;
    backgroundStaticInitialized = 1;
    starRandom = STAR_SEED;
    for (int i = 0; i < BACKGROUND_STAR_COUNT; i++) {
        stars_x[i] = (float)(xorshift32(&starRandom) % STARS_WIDTH);
        stars_y[i] = (float)(xorshift32(&starRandom) % STARS_HEIGHT);
        // Divided by 1023, not 1024, so the brightest star is exactly white.
        stars_c[i] = (float)(xorshift32(&starRandom) % 1024) / 1023.0f;
    }
    splineTesti = loadSplineContainer(splineTestiData.data, splineTestiData.size);
    scaleTexture(&demo_layer2, COMPOSITE_SCALE, COMPOSITE_SCALE);
    lousyScreen = imageCreateTexture(1, PASS_TEXTURE_SIZE);
    lousyScreen2 = imageCreateTextureWithAlpha(1, PASS_TEXTURE_SIZE);
    lousyScreen2Rubber = imageCreateTextureWithAlpha(1, PASS_TEXTURE_SIZE);
}

void backgroundRun(PlayerScene* scene) {
    self = scene;
    if (!backgroundStaticInitialized)
        return;
    float p = self->progress;
    int W = getScreenWidth(), H = getScreenHeight();
    const DrawTarget frame = drawTargetCurrent(); // where the frame is drawn: the window or a target
    bool apart = bindPassTarget();

    // First pass: stars, glenz object and scroller.
    clearScreenRun(self);
    drawStars();
    drawGlenz(p);
    if (DRAW_SCROLLER)
        drawScroller(p);
    captureInto(lousyScreen, STARS_WIDTH, STARS_HEIGHT);
    clearScreenRun(self);
    resetViewport();

    // Second pass: the scenes drawn into the composite.
    clearScreenRun(self);
    setTexturePositionPercent(&demo_layer2, 0.5f, 0.5f);
    setTextureAngle(&demo_layer2, -0.0f);
    drawViewport(0, 0, LINES_WIDTH, LINES_HEIGHT);
    playScene("lines", sceneLines);
    playScene("noiseOverlay", sceneOverlay);
    captureInto(lousyScreen2, LINES_WIDTH, LINES_HEIGHT);
    clearScreenRun(self);
    resetViewport();

    // Mask pass. The frame is not cleared afterwards: the white rectangle stays under the composite.
    drawMask(W, H);
    captureInto(lousyScreen2Rubber, LINES_WIDTH, LINES_HEIGHT);
    resetViewport();

    // Back in the frame, which is left as the passes would leave it: cleared, with the white mask.
    if (apart) {
        if (frame.handle)
            drawTargetBind(&frame);
        else
            drawTargetUnbind();
        clearScreenRun(self);
        drawMask(W, H);
    }
    drawComposite(W, H);
}

void backgroundDeinit(PlayerScene* scene) {
    (void)scene;
    drawTargetDelete(&passTarget); // made again by the next run that needs it
    // Without init there is nothing to free, and the one deinit is kept for the drawing init loads later.
    if (!backgroundStaticInitialized || backgroundStaticDeinitialized)
        return;
    backgroundStaticDeinitialized = 1;
    deleteSplineContainer(splineTesti);
    splineTesti = nullptr;
}

void glenz_side(void) {
    static const float apex[3] = {0, 0, 0.875f};
    // The square's corners in drawing order; triangle k joins corner k, corner k + 1 and the apex.
    static const float corner[5][2] = {
        {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}};
    drawBegin(DRAW_TRIANGLES);
    for (int k = 0; k < 4; k++) {
        if (k % 2 == 0)
            drawColor4f(1, 1, 1, 1);
        else
            drawColor4f(0, 0, 1, 1);
        drawVertex3f(corner[k][0], corner[k][1], 0.5f);
        drawVertex3f(corner[k + 1][0], corner[k + 1][1], 0.5f);
        drawVertex3f(apex[0], apex[1], apex[2]);
    }
    drawEnd();
    drawColor4f(1, 1, 1, 1);
}

// ---- Read-only views for tests

void backgroundStar(int i, float* x, float* y, float* grey) {
    assert(i >= 0 && i < BACKGROUND_STAR_COUNT && x && y && grey);
    *x = stars_x[i];
    *y = stars_y[i];
    *grey = stars_c[i];
}

uint32_t backgroundPassTexture(int pass) {
    switch (pass) {
    case 0:
        return lousyScreen.textureId;
    case 1:
        return lousyScreen2.textureId;
    case 2:
        return lousyScreen2Rubber.textureId;
    default:
        return 0;
    }
}
