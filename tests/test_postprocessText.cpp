// Text post-process: the scatter of windows read back from the frame (what survives, where the
// windows stand), its timing in show time and its repeatability after a new init.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "core/timer.h"
#include "effects/postprocessText.h"
#include "effects/screenNoise.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;
const int MASK = 32; // side of the mask picture, so of every window (pixels)

void whiteScreen() {
    perspective2dBegin(W, H);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawColor4f(1, 1, 1, 1);
    drawRectf(0, 0, W, H);
    perspective2dEnd();
}

// The whole frame white, then white "text" over the whole screen inside the bracket.
void textRun(PlayerScene*) {
    whiteScreen();
    postprocessTextStartRun();
    whiteScreen();
    postprocessTextEndRun();
}

void textAndEmptyScene(void) {
    addPlayerScene(
        "text", "0:00", "0:10", [](PlayerScene*) { postprocessTextInit(); }, textRun,
        [](PlayerScene*) { postprocessTextDeinit(); });
    addPlayerScene("empty", "0:00", "0:10", screenNoiseInit, screenNoiseRun, screenNoiseDeinit);
}
::testing::Environment* const textEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestTimeline(textAndEmptyScene));

struct Position {
    float x, y;
    bool operator==(const Position& o) const { return x == o.x && y == o.y; }
};

std::vector<Position> positions() {
    std::vector<Position> p(POSTPROCESS_TEXT_WINDOWS);
    for (int i = 0; i < POSTPROCESS_TEXT_WINDOWS; i++)
        postprocessTextWindowPosition(i, &p[i].x, &p[i].y);
    return p;
}

// Lit pixels of the frame that lie outside every window.
int litOutsideWindows(const std::vector<BenchPixel>& frame, const std::vector<Position>& windows) {
    std::vector<bool> inside((size_t)W * H, false);
    for (const Position& p : windows)
        for (int y = (int)p.y; y < (int)p.y + MASK && y < H; y++)
            for (int x = (int)p.x; x < (int)p.x + MASK && x < W; x++)
                inside[(size_t)y * W + x] = true;
    int n = 0;
    for (size_t i = 0; i < frame.size(); i++)
        n += !inside[i] && frame[i].r + frame[i].g + frame[i].b > 0;
    return n;
}

bool sameFrame(const std::vector<BenchPixel>& a, const std::vector<BenchPixel>& b) {
    return memcmp(a.data(), b.data(), a.size() * sizeof(BenchPixel)) == 0;
}

} // namespace

TEST(TextScatter, OnlyTheWindowsShowTheText) {
    postprocessTextInit();
    // Before the first re-scatter every window sits at the origin.
    std::vector<BenchPixel> frame = benchFrameAt(0.0);
    for (const Position& p : positions())
        EXPECT_EQ(p, (Position{0, 0}));
    EXPECT_EQ(litOutsideWindows(frame, positions()), 0);
    EXPECT_GT(frame[16 * W + 16].r, 200) << "the window at the origin shows the text";

    frame = benchFrameAt(1.0);
    std::vector<Position> scattered = positions();
    EXPECT_EQ(litOutsideWindows(frame, scattered), 0) << "what was drawn outside the windows is gone";
    int checked = 0;
    for (const Position& p : scattered) {
        // Windows in the visible part of the 1024 x 768 space show the text at their centres.
        int cx = (int)p.x + MASK / 2, cy = (int)p.y + MASK / 2;
        if (cx < 1024 && cy < H) {
            EXPECT_GT(frame[(size_t)cy * W + cx].r, 200) << "window at " << p.x << ", " << p.y;
            checked++;
        }
    }
    EXPECT_GT(checked, 100);
    for (int y = 0; y < H; y += 7)
        EXPECT_EQ(frame[(size_t)y * W + 1100].r, 0) << "right of the 1024-unit space";
}

TEST(TextScatter, WindowsHoldFor45MillisecondsAndRepeatAfterInit) {
    postprocessTextInit();
    std::vector<BenchPixel> first = benchFrameAt(2.0);
    std::vector<Position> a = positions();
    std::vector<BenchPixel> held = benchFrameAt(2.03);
    EXPECT_EQ(positions(), a);
    EXPECT_TRUE(sameFrame(first, held));

    benchFrameAt(2.05);
    std::vector<Position> b = positions();
    for (int i = 0; i < POSTPROCESS_TEXT_WINDOWS; i++)
        EXPECT_FALSE(a[i] == b[i]) << "window " << i << " moved";

    // A new init starts the same scatter again: a show restarted at the same time looks the same.
    postprocessTextInit();
    std::vector<BenchPixel> again = benchFrameAt(2.0);
    EXPECT_EQ(positions(), a);
    EXPECT_TRUE(sameFrame(first, again));
}

TEST(TextScatter, LaterScenesDrawInTheScreenViewport) {
    benchFrameAt(3.0);
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
}
