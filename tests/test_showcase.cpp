// The showcase as a viewer sees it: every section's effect visibly changes the picture under it and
// its caption names it, no section opens or closes on a red screen, the glow leaves the pictures
// readable and the text scatter shows pieces of its title; and plovnik-showcase as a program, with
// the show's options.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <string>

#include "core/timer.h"
#include "player/player.h"
#include "render/font.h"
#include "render/graphics.h"
#include "shows/showcase.h"
#include "support/program.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

::testing::Environment* const showcaseEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestTimeline(showcaseInit));

// A rectangle of the window, pixels from the lower-left corner, right and top excluded.
struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The effect scene whose window holds time t (any registered scene but the pictures and captions).
PlayerScene* effectAt(double t, const std::string& name) {
    for (PlayerScene* s = getPlayerSceneHead(); s; s = s->next)
        if (name == s->name && t >= s->start && t < s->end)
            return s;
    return nullptr;
}

// The frame at time t with the scene switched off (its window emptied for one frame).
std::vector<BenchPixel> frameWithout(PlayerScene* scene, double t) {
    float start = scene->start;
    scene->start = scene->end;
    std::vector<BenchPixel> frame = benchFrameAt(t);
    scene->start = start;
    return frame;
}

bool visiblyDifferent(const BenchPixel& a, const BenchPixel& b) {
    return abs(a.r - b.r) + abs(a.g - b.g) + abs(a.b - b.b) > 48;
}

// Pixels that differ visibly between two frames.
int changedPixels(const std::vector<BenchPixel>& a, const std::vector<BenchPixel>& b) {
    int changed = 0;
    for (size_t i = 0; i < a.size(); i++)
        changed += visiblyDifferent(a[i], b[i]);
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

// Share of the box's pixels that pass the test.
template <typename Test> double share(const std::vector<BenchPixel>& px, Box box, Test test) {
    int count = 0;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
            count += test(px[(size_t)y * W + x]);
    return (double)count / ((box.x1 - box.x0) * (box.y1 - box.y0));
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
        // The scatter shows the title only through its small windows, over the title's faint copy.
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
        std::vector<BenchPixel> before = frameWithout(effect, c.t);
        std::vector<BenchPixel> without = frameWithout(effect, c.t);
        std::vector<BenchPixel> with = benchFrameAt(c.t);
        EXPECT_TRUE(captionShown(with));
        EXPECT_GT(changedPixels(with, without), changedPixels(without, before) + (int)(W * H * c.share))
            << "pixels the effect changed";
    }
    EXPECT_EQ(getShowcaseCaption(64.0f), nullptr);
}

// The show's globe and currency scenes open (and the globe closes) on a red cover; in the
// showcase's short sections it would hide the effect, so no section edge may show it. Under the
// cover every pixel is strong red with little green, so none is dark or light.
TEST(Showcase, NoSectionOpensOrClosesOnARedScreen) {
    const Box screen = {0, 0, W, H};
    const double edges[] = {0.05, 7.95, 8.05, 15.95, 24.05, 31.95, 32.05, 39.95, 40.05, 47.95};
    for (double t : edges) {
        SCOPED_TRACE(t);
        std::vector<BenchPixel> frame = benchFrameAt(t);
        double notRed = share(frame, screen, [](BenchPixel p) { return p.r < 100 || p.g > 128; });
        EXPECT_GT(notRed, 0.05);
    }
}

// The first glow treats the globe, whose grey tombstone the default pass colours turn white; the
// lettering on it (dark strokes on grey) must still stand out.
TEST(Showcase, GlowKeepsTheTombstoneReadable) {
    const Box lettering = {40, 120, 230, 280}; // "R.I.P.", "HERE LIE", "My Savings"
    std::vector<BenchPixel> frame = benchFrameAt(4.0);
    double white = share(frame, lettering, [](BenchPixel p) { return p.r > 220 && p.g > 220 && p.b > 220; });
    double dark = share(frame, lettering, [](BenchPixel p) { return p.r + p.g + p.b < 150; });
    EXPECT_LT(white, 0.05) << "the stone is blown out to white";
    EXPECT_GT(dark, 0.05) << "no dark lettering on the stone";
}

// The scatter's windows show the title where its faint copy lies, and nothing elsewhere: the
// capture and the copy are laid out in the same space.
TEST(Showcase, TextScatterShowsPiecesOfItsTitle) {
    const Box title = {250, 195, 1030, 530}; // both lines of the title, with a window's margin
    const Box screen = {0, 0, W, H};
    PlayerScene* scatter = effectAt(52.0, "TITLE");
    // The windows move only when the time passes their last move, so these times ascend and lie
    // after every frame the other tests draw.
    ASSERT_NE(scatter, nullptr);
    for (double t : {52.5, 54.0, 55.5}) {
        SCOPED_TRACE(t);
        std::vector<BenchPixel> faint = frameWithout(scatter, t);
        std::vector<BenchPixel> with = benchFrameAt(t);
        // The faint copy alone: a grey title on black.
        EXPECT_GT(share(faint, title, [](BenchPixel p) { return p.r > 30 && p.r < 90; }), 0.15);
        int inside = 0, outside = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                size_t i = (size_t)y * W + x;
                if (visiblyDifferent(with[i], faint[i]))
                    (title.holds(x, y) ? inside : outside)++;
            }
        EXPECT_GT(inside, 2000) << "windows lit on the title";
        EXPECT_EQ(outside, 0) << "windows lit off the title";
        // Lit windows are bright pieces, well above the faint copy.
        EXPECT_GT(share(with, screen, [](BenchPixel p) { return p.r > 200; }), 0.001);
    }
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
