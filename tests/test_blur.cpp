// Blur: uniform frames read back after the blur scene, in the middle where all 20 shifted copies
// overlap and in the border that some copies do not reach.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "core/timer.h"
#include "effects/blur.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

float frameGrey = 0; // level of the uniform frame painted under the blur

void paintRun(PlayerScene*) {
    perspective2dBegin(W, H);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawColor4f(frameGrey, frameGrey, frameGrey, 1);
    drawRectf(0, 0, W, H);
    drawColor4f(1, 1, 1, 1);
    perspective2dEnd();
}

void paintAndBlur(void) {
    addPlayerScene("paint", "0:00", "0:10", nullptr, paintRun, nullptr);
    addPlayerScene("blur", "0:00", "0:10", blurInit, blurRun, blurDeinit);
}
::testing::Environment* const blurEnvironment =
    ::testing::AddGlobalTestEnvironment(new BenchTimeline(paintAndBlur));

} // namespace

TEST(Blur, UniformFramesGiveTheSquaredSumOfTwentyCopies) {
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

TEST(Blur, LeavesAdditiveBlendingAndTheScreenViewport) {
    frameGrey = 0.5f;
    benchDrawFrame(1.0);
    int viewport[4];
    DrawBlendFactor src = DRAW_ZERO, dst = DRAW_ZERO;
    drawGetViewport(viewport);
    drawGetBlendFunc(&src, &dst);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
    EXPECT_EQ(src, DRAW_SRC_COLOR);
    EXPECT_EQ(dst, DRAW_ONE);
    EXPECT_TRUE(drawIsEnabled(DRAW_BLEND));
}
