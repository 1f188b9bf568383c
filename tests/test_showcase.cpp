// The showcase as a viewer sees it: every section's effect visibly changes the picture under it and
// its caption names it; and plovnik-showcase as a program, with the show's options.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <string>

#include "core/timer.h"
#include "player/player.h"
#include "player/showcase.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/program.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

::testing::Environment* const showcaseEnvironment =
    ::testing::AddGlobalTestEnvironment(new BenchTimeline(showcaseInit));

// The effect scene whose window holds time t (any registered scene but the pictures and captions).
PlayerScene* effectAt(double t, const std::string& name) {
    for (PlayerScene* s = getPlayerSceneHead(); s; s = s->next)
        if (name == s->name && t >= s->start && t < s->end)
            return s;
    return nullptr;
}

// Pixels that differ visibly between two frames.
int changedPixels(const std::vector<BenchPixel>& a, const std::vector<BenchPixel>& b) {
    int changed = 0;
    for (size_t i = 0; i < a.size(); i++)
        changed += abs(a[i].r - b[i].r) + abs(a[i].g - b[i].g) + abs(a[i].b - b[i].b) > 48;
    return changed;
}

bool captionShown(const std::vector<BenchPixel>& px) {
    for (int y = 14; y < 30; y++)
        for (int x = 16; x < 60; x++) {
            BenchPixel p = px[(size_t)y * W + x];
            if (p.r > 240 && p.g > 240 && p.b > 240)
                return true;
        }
    return false;
}

} // namespace

TEST(Showcase, EverySectionShowsItsEffectAndNamesIt) {
    struct Case {
        double t;
        const char* scene;   // the effect's scene
        const char* caption; // what the viewer reads
        double share;        // least share of the frame the effect changes
    } cases[] = {
        {4.0, "GLOW", "glow", 0.05},
        {13.0, "GLOW", "glow: filter, ANGLE turning", 0.05},
        {20.0, "GLOW", "glow: RENDER_MAIN_SCREEN 0", 0.05},
        {28.0, "noiseOverlay", "noise overlay", 0.05},
        {39.0, "DISTORTION", "distortion", 0.05},
        {44.0, "BLUR", "blur", 0.05},
        // The scatter shows the title only through its small windows, about a quarter of the frame.
        {52.0, "TITLE", "text scatter", 0.005},
        // The background draws the whole frame itself; without it only the caption is left. Its
        // white mask rectangle alone is about a third of the frame.
        {60.0, "BACKGROUND", "background", 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_STREQ(getShowcaseCaption((float)c.t), c.caption);
        PlayerScene* effect = effectAt(c.t, c.scene);
        ASSERT_NE(effect, nullptr);
        // Two frames without the effect tell how much the picture changes by itself from one
        // frame to the next; the effect must change much more than that.
        float start = effect->start;
        effect->start = effect->end;
        std::vector<BenchPixel> before = benchFrameAt(c.t);
        std::vector<BenchPixel> without = benchFrameAt(c.t);
        effect->start = start;
        std::vector<BenchPixel> with = benchFrameAt(c.t);
        EXPECT_TRUE(captionShown(with));
        EXPECT_GT(changedPixels(with, without), changedPixels(without, before) + (int)(W * H * c.share))
            << "pixels the effect changed";
    }
    EXPECT_EQ(getShowcaseCaption(64.0f), nullptr);
}

TEST(Showcase, ProgramTakesTheShowsOptionsAndEndsByItself) {
    ProgramResult r =
        programRun(PLOVNIK_SHOWCASE_BINARY,
                   {"--noMenu", "--fullscreen", "0", "--muteSound", "--changePosition", "0:54"}, 120.0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    r = programRun(PLOVNIK_SHOWCASE_BINARY, {"--noMenu", "--bogus"}, 60.0);
    EXPECT_EQ(r.exitStatus, 1);
}
