// Blur: frames read back after the blur scene, in the middle where all 20 shifted copies overlap and
// in the border that some copies do not reach. The expected levels that are not worked out from the
// formula were read from the blur that added the 20 copies one by one with blending.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "core/timer.h"
#include "effects/blur.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

float frameGrey = 0; // level of the frame painted under the blur
// An optional rectangle painted over it (screen pixels), in its own colour.
struct Patch {
    float x0, y0, x1, y1;
    float r, g, b;
};
Patch patch = {};

void paintRun(PlayerScene*) {
    perspective2dBegin(W, H);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawColor4f(frameGrey, frameGrey, frameGrey, 1);
    drawRectf(0, 0, W, H);
    drawColor4f(patch.r, patch.g, patch.b, 1);
    drawRectf(patch.x0, patch.y0, patch.x1, patch.y1);
    drawColor4f(1, 1, 1, 1);
    perspective2dEnd();
}

void paintAndBlur(void) {
    addPlayerScene("paint", "0:00", "0:10", nullptr, paintRun, nullptr);
    addPlayerScene("blur", "0:00", "0:10", blurInit, blurRun, blurDeinit);
}
::testing::Environment* const blurEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestTimeline(paintAndBlur));

// Paints a black frame with the patch (none when it is empty) and blurs it, twice: the first frame
// after one without the blur is copied, the second is handed over by the frame loop.
void blurPatch(const Patch& p) {
    frameGrey = 0;
    patch = p;
    benchDrawFrame(20.0); // past the scenes: the blur takes no frame
    benchDrawFrame(1.0);
    benchDrawFrame(1.0);
}

} // namespace

TEST(Blur, UniformFramesGiveTheSquaredSumOfTwentyCopies) {
    patch = Patch{};
    struct Case {
        int grey;     // frame level, 0 to 255
        int expected; // middle of the screen, 0 to 255
        int tolerance;
    };
    // 20 x (0.7 x 0.7 x g)^2, capped at full brightness; each copy's share is rounded in the frame
    // buffer, so the sum may be off by a few steps.
    const Case cases[] = {{0, 0, 0}, {92, 159, 8}, {255, 255, 0}};
    for (const Case& c : cases) {
        frameGrey = c.grey / 255.0f;
        benchDrawFrame(1.0);
        float g = c.grey / 255.0f;
        float formula = std::min(1.0f, 20 * (0.49f * g) * (0.49f * g));
        EXPECT_NEAR(formula * 255, c.expected, 2) << "the table agrees with the formula";
        for (int x : {100, 640, 1180}) {
            BenchPixel p = benchReadPixel(x, 360);
            EXPECT_NEAR(p.r, c.expected, c.tolerance) << "grey " << c.grey << " at x " << x;
            EXPECT_EQ(p.r, p.g);
            EXPECT_EQ(p.g, p.b);
        }
        // Along the border some copies start up to 25 pixels in, so it is darker there.
        if (c.grey == 92) {
            EXPECT_LT(benchReadPixel(3, 360).r, c.expected - 20);
            EXPECT_LT(benchReadPixel(640, 716).r, c.expected - 20);
        }
    }
}

// Each copy added a whole number of steps: its colour (0.7 x the shrunk picture's level, itself
// 0.7 x the frame's, each rounded to a step, exact halves down) squared and rounded again.
TEST(Blur, UniformFramesAddTheCopiesStepForStep) {
    patch = Patch{};
    const int cases[][2] = {{20, 0}, {40, 40}, {64, 80}, {95, 160}, {115, 240}, {116, 255}};
    for (const auto& c : cases) {
        frameGrey = c[0] / 255.0f;
        benchDrawFrame(1.0);
        for (int x : {100, 640, 1180})
            EXPECT_EQ(benchReadPixel(x, 360).r, c[1]) << "grey " << c[0] << " at x " << x;
    }
}

// A bright strip along one edge lights the opposite edge too, since each copy's picture repeats; a
// copy adds nothing before its shifted quad starts, 7, 14, 20, 23 and 25 pixels in.
TEST(Blur, EdgesCountOnlyTheCopiesThatReachThem) {
    struct Probe {
        int x, y;
        int r, g, b;
    };
    struct Case {
        const char* name;
        Patch patch;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"white strip along the right edge, read along the left edge",
         {1240, 0, W, H, 1, 1, 1},
         {{0, 360, 44, 44, 44},
          {6, 360, 18, 18, 18},
          {7, 360, 44, 44, 44},
          {13, 360, 18, 18, 18},
          {14, 360, 44, 44, 44},
          {19, 360, 20, 20, 20},
          {20, 360, 48, 48, 48},
          {22, 360, 36, 36, 36},
          {23, 360, 60, 60, 60},
          {24, 360, 50, 50, 50},
          {25, 360, 61, 61, 61},
          {1279, 360, 255, 255, 255}}},
        {"orange band along the top, read along the bottom",
         {0, 600, W, H, 1, 0.5f, 0.2f},
         {{640, 0, 32, 8, 2},
          {640, 6, 6, 2, 0},
          {640, 7, 32, 8, 2},
          {640, 20, 34, 10, 2},
          {640, 23, 42, 12, 2},
          {640, 25, 40, 10, 1},
          {640, 719, 255, 142, 20}}},
    };
    for (const Case& c : cases) {
        blurPatch(c.patch);
        for (const Probe& p : c.probes) {
            BenchPixel got = benchReadPixel(p.x, p.y);
            EXPECT_NEAR(got.r, p.r, 1) << c.name << " at " << p.x << ", " << p.y;
            EXPECT_NEAR(got.g, p.g, 1) << c.name << " at " << p.x << ", " << p.y;
            EXPECT_NEAR(got.b, p.b, 1) << c.name << " at " << p.x << ", " << p.y;
        }
    }
}

// Where the sum climbs steeply past white it saturates where the copies did, within the picture
// check's 8 steps of a pixel.
TEST(Blur, SteepSumReachesWhiteWhereTheCopiesDid) {
    blurPatch(Patch{640, 0, W, H, 200 / 255.0f, 200 / 255.0f, 200 / 255.0f});
    const int expected[][2] = {{616, 49},  {620, 73},  {624, 106}, {628, 150}, {630, 174},
                               {632, 205}, {634, 231}, {635, 248}, {636, 255}, {640, 255}};
    for (const auto& e : expected)
        EXPECT_NEAR(benchReadPixel(e[0], 360).r, e[1], 8) << "at x " << e[0];
}

// The first frame after one without the blur is copied into the blur's texture, the next is handed
// over by the frame loop: both give the same picture.
TEST(Blur, CopiedAndHandedOverFramesBlurAlike) {
    frameGrey = 0.2f;
    patch = Patch{300, 200, 700, 500, 0.9f, 0.3f, 0.6f};
    benchDrawFrame(20.0);
    std::vector<BenchPixel> copied = benchFrameAt(1.0);
    std::vector<BenchPixel> handedOver = benchFrameAt(1.0);
    ASSERT_EQ(copied.size(), handedOver.size());
    int worst = 0;
    for (size_t i = 0; i < copied.size(); i++) {
        worst = std::max(worst, abs(copied[i].r - handedOver[i].r));
        worst = std::max(worst, abs(copied[i].g - handedOver[i].g));
        worst = std::max(worst, abs(copied[i].b - handedOver[i].b));
    }
    EXPECT_LE(worst, 1);
}

TEST(Blur, ShadersCompileInBothDialects) {
    std::string log;
    EXPECT_EQ(drawCheckPrograms(false, &log), 0) << "GLSL 1.20: " << log;
    EXPECT_EQ(drawCheckPrograms(true, &log), 0) << "GLSL ES 1.00: " << log;
}

TEST(Blur, LeavesTheScreenViewportAndItsBlendingEndsWithItsRun) {
    // The viewport is not part of the state the player restores after a scene, so the blur itself
    // leaves the screen's; its additive blending is the player's to undo.
    frameGrey = 0.5f;
    benchDrawFrame(1.0);
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND));
    // Run alone, outside the player, it leaves additive blending as its last step needed it.
    PlayerScene* blur = getPlayerScene("blur");
    ASSERT_NE(blur, nullptr);
    drawPushState();
    blurRun(blur);
    DrawBlendFactor src = DRAW_ZERO, dst = DRAW_ZERO;
    drawGetBlendFunc(&src, &dst);
    EXPECT_EQ(src, DRAW_SRC_COLOR);
    EXPECT_EQ(dst, DRAW_ONE);
    EXPECT_TRUE(drawIsEnabled(DRAW_BLEND));
    drawPopState();
    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND));
}
