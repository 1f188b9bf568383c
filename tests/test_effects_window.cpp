// The effects in a 400 x 300 window whose picture fills a centred 320 x 240 viewport: smaller than
// the glow's work areas and the blur's copy. Every copy takes the picture from the viewport and
// stays inside the window; the redraws before any capture draw nothing.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "app/main.h"
#include "core/timer.h"
#include "core/window.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const int WINDOW_W = 400, WINDOW_H = 300;
const int AREA_W = 320, AREA_H = 240; // the viewport, centred in the window
const int AREA_X = 40, AREA_Y = 30;   // its lower-left corner
const int SW = 1280, SH = 720;        // the logical screen every drawing uses

class SmallWindowEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        setWindowScreenAreaDimensions(AREA_W, AREA_H);
        ASSERT_TRUE(benchOpenWindow(WINDOW_W, WINDOW_H));
        benchUseManualClock();
        timerReset();
        benchSetTime(1);
        mainStartTimeline([] {
            addPlayerScene("glow", "0:00", "0:10", glowInit, nullptr, glowDeinit);
            addPlayerScene("blur", "0:00", "0:10", blurInit, nullptr, blurDeinit);
        });
        playerSetPlaylist(nullptr);
    }
    void TearDown() override {
        playerDeinit();
        fontDeinit();
        benchCloseWindow();
    }
};
::testing::Environment* const smallWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new SmallWindowEnvironment);

void quad(float x0, float y0, float x1, float y1) {
    drawVertex2f(x1, y1);
    drawVertex2f(x0, y1);
    drawVertex2f(x0, y0);
    drawVertex2f(x1, y0);
}

// Starts a frame: the whole window black, the screen's view on the viewport.
void beginFrame() {
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    resetViewport();
    viewReset();
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_TEXTURE_2D);
}

// A grey screen with a red marker in its lower-left corner and a blue one in its upper right.
void markedFrame() {
    perspective2dBegin(SW, SH);
    drawBegin(DRAW_QUADS);
    drawColor3f(0.4f, 0.4f, 0.4f);
    quad(0, 0, SW, SH);
    drawColor3f(1, 0, 0);
    quad(0, 0, 160, 120);
    drawColor3f(0, 0, 1);
    quad(SW - 160, SH - 120, SW, SH);
    drawEnd();
    drawColor3f(1, 1, 1);
    perspective2dEnd();
}

void greyFrame(float g) {
    perspective2dBegin(SW, SH);
    drawColor3f(g, g, g);
    drawBegin(DRAW_QUADS);
    quad(0, 0, SW, SH);
    drawEnd();
    drawColor3f(1, 1, 1);
    perspective2dEnd();
}

std::vector<BenchPixel> readWindow() {
    return benchReadRegion(0, 0, WINDOW_W, WINDOW_H);
}

bool sameFrame(const std::vector<BenchPixel>& a, const std::vector<BenchPixel>& b) {
    return memcmp(a.data(), b.data(), a.size() * sizeof(BenchPixel)) == 0;
}

void drainErrors() {
    while (drawGetError() != DRAW_NO_ERROR) {
    }
}

} // namespace

// Runs first: nothing has been captured yet in this program.
TEST(SmallWindow, RedrawsBeforeAnyCaptureDrawNothing) {
    beginFrame();
    markedFrame();
    std::vector<BenchPixel> frame = readWindow();
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawScreenRun(nullptr);
    drawScreenRun2(nullptr, 2);
    EXPECT_TRUE(sameFrame(frame, readWindow()));
}

TEST(SmallWindow, CopyTakesThePictureFromTheViewport) {
    int x, y, w, h;
    ASSERT_TRUE(glowCaptureArea(2048, &x, &y, &w, &h));
    EXPECT_EQ(x, AREA_X);
    EXPECT_EQ(y, AREA_Y);
    EXPECT_EQ(w, AREA_W);
    EXPECT_EQ(h, AREA_H);
    ASSERT_TRUE(glowCaptureArea(100, &x, &y, &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);

    beginFrame();
    markedFrame();
    std::vector<BenchPixel> frame = readWindow();
    EXPECT_EQ(frame[(AREA_Y + 2) * WINDOW_W + AREA_X + 2].r, 255) << "the red marker is where expected";
    copyScreenRun(nullptr);
    clearScreenRun(nullptr);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawScreenRun(nullptr);
    EXPECT_TRUE(sameFrame(frame, readWindow()));

    clearScreenRun(nullptr);
    drawScreenRun2(nullptr, 0);
    EXPECT_TRUE(sameFrame(frame, readWindow()));
}

TEST(SmallWindow, GlowAndBlurWorkInsideTheWindow) {
    const int cx = AREA_X + AREA_W / 2, cy = AREA_Y + AREA_H / 2;

    // Glow over a uniform grey: the work areas are held to the window's 300 pixels.
    beginFrame();
    greyFrame(76 / 255.0f);
    drainErrors();
    glowRun(getPlayerScene("glow"));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    std::vector<BenchPixel> glow = readWindow();
    float g = 76 / 255.0f;
    float pass1 = std::min(1.0f, 10 * (0.7f * g) * (0.7f * g));
    float pass2 = std::min(1.0f, 10 * (0.5f * pass1) * (0.5f * pass1));
    EXPECT_NEAR(glow[cy * WINDOW_W + cx].r, 255 * (0.9f * pass2 + 0.1f * g * g), 5);
    EXPECT_EQ(glow[5 * WINDOW_W + 5].r, 0) << "outside the viewport the window stays black";
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(viewport[0], AREA_X);
    EXPECT_EQ(viewport[2], AREA_W);

    // Blur of a uniform grey: the same wash as on a full-size screen.
    beginFrame();
    greyFrame(92 / 255.0f);
    drainErrors();
    blurRun(getPlayerScene("blur"));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    std::vector<BenchPixel> blur = readWindow();
    EXPECT_NEAR(blur[cy * WINDOW_W + cx].r, 159, 8);
    EXPECT_EQ(blur[5 * WINDOW_W + 5].r, 0);
}
