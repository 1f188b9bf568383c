// The show as a viewer sees it, read back from the frame at chosen show times: the red cover at
// the scene changes, the intro's logo, title and swing, the flight of the currency scene, the
// globe's grid and ball, and the credits. Runs the real show script with the show's data files.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <vector>
#include <string>

#include "core/timer.h"
#include "core/window.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"
#include "scenes/money_orvet.h"
#include "scenes/scene_globals.h"
#include "shows/playlist.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

::testing::Environment* const showEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestTimeline(playlistInit));

struct Region {
    int x0, y0, x1, y1; // [x0, x1) x [y0, y1), window pixels from the lower left
};

// Counts the pixels of a region for which the test holds.
int countPixels(Region r, const std::function<bool(BenchPixel)>& test) {
    std::vector<BenchPixel> px = benchReadRegion(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    int n = 0;
    for (const BenchPixel& p : px)
        n += test(p) ? 1 : 0;
    return n;
}

bool lit(BenchPixel p) {
    return p.r + p.g + p.b > 30;
}
bool white(BenchPixel p) {
    return p.r > 240 && p.g > 240 && p.b > 240;
}
bool pureRed(BenchPixel p) {
    return p.g < 8 && p.b < 8;
}

// Bounding box of the lit pixels of the whole frame.
Region litBox(void) {
    std::vector<BenchPixel> px = benchReadRegion(0, 0, W, H);
    Region box = {W, H, -1, -1};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (lit(px[(size_t)y * W + x])) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

} // namespace

TEST(Show, TimeLine) {
    EXPECT_FLOAT_EQ(getPlaylistLength(), 82.0f);
    struct Expected {
        const char* name;
        float start, end;
    };
    const Expected expected[] = {
        {"GLOBALS", 0, 59940}, {"INTRO", 0, 23}, {"CREDITS", 23, 47}, {"SOLO", 47, 63}, {"SOLO", 63, 82}};
    PlayerScene* s = getPlayerSceneHead();
    for (const Expected& e : expected) {
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, e.name);
        EXPECT_FLOAT_EQ(s->start, e.start);
        EXPECT_FLOAT_EQ(s->end, e.end);
        s = s->next;
    }
    EXPECT_EQ(s, nullptr);
}

// The show's pipeline records are built on the state the frame loop sets up, which the player
// brings back after every scene's run: that state is PIPELINE_OPAQUE.
TEST(Show, ScenesStartFromTheOpaqueRecord) {
    benchDrawFrame(30.0); // the currency scene, which blends
    benchExpectPipeline(drawGetPipeline(), PIPELINE_OPAQUE);
}

TEST(Show, IntroLogoTitleAndSwing) {
    // 0 to 8 s: the first logo, 500 x 500, lower-left corner at (384, 144); no title yet.
    benchDrawFrame(5.0);
    Region box = litBox();
    EXPECT_GE(box.x0, 384);
    EXPECT_GE(box.y0, 144);
    EXPECT_LE(box.x1, 884);
    EXPECT_LE(box.y1, 644);
    EXPECT_GT(box.x1 - box.x0, 300) << "the logo is drawn";
    Region title = {350, 50, 1100, 140};
    benchDrawFrame(7.99);
    EXPECT_EQ(countPixels(title, white), 0);

    // From 8 s the title "TRUMBLEX" stands at (350, 50) in white.
    benchDrawFrame(8.0);
    EXPECT_GT(countPixels(title, white), 2000);
    EXPECT_EQ(countPixels({0, 0, 349, 140}, white), 0);

    // The second logo stands still until 15.5 s, then swings about its centre (634, 394).
    Region logo = {384, 160, 884, 644};
    benchDrawFrame(10.0);
    std::vector<BenchPixel> still = benchReadRegion(logo.x0, logo.y0, 500, 484);
    benchDrawFrame(15.4);
    EXPECT_EQ(memcmp(still.data(), benchReadRegion(logo.x0, logo.y0, 500, 484).data(),
                     still.size() * sizeof(BenchPixel)),
              0);
    benchDrawFrame(16.1); // 35 sin(70) + 20, about 47 degrees
    std::vector<BenchPixel> swung = benchReadRegion(logo.x0, logo.y0, 500, 484);
    int changed = 0;
    for (size_t i = 0; i < still.size(); i++)
        changed += abs(still[i].r - swung[i].r) + abs(still[i].g - swung[i].g) > 60;
    EXPECT_GT(changed, (int)still.size() / 10);
    Region swungBox = litBox();
    EXPECT_NEAR((swungBox.x0 + swungBox.x1) / 2, 634, 40);
}

TEST(Show, RedCoverAtSceneChanges) {
    struct Case {
        double t;
        int red; // red of a pixel where the scene itself leaves black, or -1 for "red over the scene"
    };
    // 23 and 47: the scenes open fully red; the cover clears within half a second.
    const Case cases[] = {{23.0, 255}, {47.0, 255}};
    for (const Case& c : cases) {
        benchDrawFrame(c.t);
        EXPECT_EQ(countPixels({0, 0, W, H}, [](BenchPixel p) { return p.r > 250 && pureRed(p); }), W * H)
            << "t=" << c.t;
    }
    // Half way through the fade (23.25 s) a quarter of the screen's corners shows half red over black.
    benchDrawFrame(23.25);
    EXPECT_GT(countPixels({0, 0, 200, 200}, [](BenchPixel p) { return abs(p.r - 128) <= 3 && pureRed(p); }),
              1000);
    // 62.9 s: the globe's closing cover has alpha 0.8, so no pixel is darker than 0.8 red.
    benchDrawFrame(62.9);
    EXPECT_EQ(countPixels({0, 0, W, H}, [](BenchPixel p) { return p.r >= 201; }), W * H);
    // 63 s: the credits have no cover.
    benchDrawFrame(63.0);
    EXPECT_GT(countPixels({0, 0, W, H}, [](BenchPixel p) { return p.r < 100; }), W * H / 10);
}

TEST(Show, CurrencyFlightEmptiesAfterEightyPercent) {
    // Sprites were placed once, with the numbers rand() gives an unseeded program.
    for (int k = 0; k < 50; k++) {
        const MoneyParticle* m = moneyOrvetParticle(true, k);
        ASSERT_NE(m, nullptr);
        EXPECT_GE(m->x, -0.99f);
        EXPECT_LE(m->x, 1.0f);
        EXPECT_GE(m->spin, -1800);
        EXPECT_LE(m->spin, 1799);
        EXPECT_GE(m->currency, 0);
        EXPECT_LE(m->currency, 2);
    }
    EXPECT_EQ(moneyOrvetParticle(true, 50), nullptr);
    // In flight the screen is busy with red; once nothing starts again it empties.
    benchDrawFrame(30.0);
    EXPECT_GT(countPixels({0, 0, W, H}, lit), W * H / 20);
    // Rings move 0.06 and sprites 0.1 every 12 ms: by 46.7 s everything has flown past the camera,
    // also in a 30 fps capture, which takes two or three steps a frame.
    for (int frame = 0; frame <= 126; frame++)
        benchDrawFrame(42.5 + frame / 30.0);
    for (int k = 0; k < 50; k++)
        EXPECT_GT(moneyOrvetParticle(true, k)->z, 0.0f) << "sprite " << k << " has flown past the camera";
    for (int k = 0; k < 10; k++)
        EXPECT_GT(moneyOrvetParticle(false, k)->z, 0.0f) << "ring " << k << " has flown past the camera";
    EXPECT_EQ(countPixels({0, 0, W, H}, lit), 0);
}

// The depths of every ring and sprite, and the places and turning rates of the sprites.
std::vector<float> currencyMotionState(void) {
    std::vector<float> state;
    for (int k = 0; k < 10; k++)
        state.push_back(moneyOrvetParticle(false, k)->z);
    for (int k = 0; k < 50; k++) {
        const MoneyParticle* m = moneyOrvetParticle(true, k);
        state.insert(state.end(), {m->x, m->y, m->z, m->spin});
    }
    return state;
}

TEST(Show, CurrencyMotionFollowsShowTimeNotFrameCount) {
    // Frames at the show's own 12 ms pace take one step each: sprites 0.1 nearer, rings 0.06.
    benchDrawFrame(40.0);
    std::vector<float> before = currencyMotionState();
    benchDrawFrame(40.012);
    std::vector<float> after = currencyMotionState();
    for (int k = 0; k < 10; k++)
        if (before[k] < -0.06f) {
            EXPECT_NEAR(after[k] - before[k], 0.06f, 1e-4f) << "ring " << k;
        }
    for (int k = 0; k < 50; k++) {
        size_t z = 10 + (size_t)k * 4 + 2;
        if (before[z] < -0.1f) {
            EXPECT_NEAR(after[z] - before[z], 0.1f, 1e-4f) << "sprite " << k;
        }
    }

    // The same show times reached at other frame rates find the same state, before 42.2 s, while
    // objects still start again at the back, and after it, when they no longer do.
    const double checkTimes[] = {41.0, 43.0};
    std::vector<float> expected[2];
    const double rates[] = {1 / 0.012, 24, 30, 60};
    for (double fps : rates) {
        SCOPED_TRACE(fps);
        int checked = 0;
        for (int frame = 0; checked < 2; frame++) {
            double t = 40.0 + frame / fps;
            if (t > checkTimes[checked] - 1e-6)
                t = checkTimes[checked];
            benchDrawFrame(t);
            if (t != checkTimes[checked])
                continue;
            std::vector<float> state = currencyMotionState();
            if (expected[checked].empty())
                expected[checked] = state;
            else
                EXPECT_EQ(state, expected[checked]) << "at " << t << " s";
            checked++;
        }
    }
}

TEST(Show, GlobeGridBallAndCornerPictures) {
    benchDrawFrame(55.0);
    // The ball, right of the centre: only red and white checks, and both of them.
    Region ball = {643, 320, 723, 400};
    EXPECT_EQ(countPixels(ball, [](BenchPixel p) { return white(p) || (p.r > 240 && pureRed(p)); }), 80 * 80);
    EXPECT_GT(countPixels(ball, white), 500);
    EXPECT_GT(countPixels(ball, [](BenchPixel p) { return p.r > 240 && pureRed(p); }), 500);
    // The grid behind: red only (the pentagram modulated by red), covering the top of the screen.
    Region top = {0, 600, W, H};
    EXPECT_EQ(countPixels(top, pureRed), W * 120);
    EXPECT_GT(countPixels(top, [](BenchPixel p) { return p.r > 60; }), W * 12);
    // Grey gravestone in the lower left, the devil (not pure red) in the lower right.
    EXPECT_GT(countPixels({0, 0, 296, 404}, [](BenchPixel p) { return !pureRed(p); }), 20000);
    EXPECT_GT(countPixels({1024, 0, W, 384}, [](BenchPixel p) { return !pureRed(p); }), 10000);
    EXPECT_EQ(countPixels({600, 0, 1000, 150}, [](BenchPixel p) { return !pureRed(p); }), 0);
}

TEST(Show, CreditsLinesAndPicture) {
    benchDrawFrame(70.0);
    // The two credit lines in white at the left edge, 620 and 520 pixels up.
    EXPECT_GT(countPixels({0, 620, 900, H}, white), 2000);
    EXPECT_GT(countPixels({0, 520, 900, 620}, white), 2000);
    // The credits picture, 1.5 times its 426 x 320, standing on the bottom edge at x 320.
    Region picture = {320, 0, 320 + 639, 480};
    EXPECT_GT(countPixels(picture, [](BenchPixel p) { return !pureRed(p); }), 50000);
    EXPECT_EQ(countPixels({0, 0, 318, 400}, [](BenchPixel p) { return !pureRed(p); }), 0);
    EXPECT_EQ(countPixels({962, 0, W, 400}, [](BenchPixel p) { return !pureRed(p); }), 0);
}

// The shared effects --------------------------------------------------------------------------

TEST(SharedEffects, CoverAlphaByTime) {
    PlayerScene scene = {};
    scene.sceneStart = 47;
    scene.sceneEnd = 63;
    struct Case {
        float t, startFade, endFade;
        int red; // over black, with the show's alpha test dropping alpha 0.1 or less
    };
    const Case cases[] = {{47.0f, 0.5f, 0, 255},    {47.25f, 0.5f, 0, 128}, {47.5f, 0.5f, 0, 0},
                          {46.0f, 0.5f, 0, 255},    {50.0f, 0.5f, 0.5f, 0}, {62.9f, 0.5f, 0.5f, 204},
                          {64.0f, 0.5f, 0.5f, 255}, {47.0f, 0, 0, 0},       {47.46f, 0.5f, 0, 0}};
    for (const Case& c : cases) {
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        viewReset();
        scene.time = c.t;
        drawDisable(DRAW_BLEND);
        drawDisable(DRAW_DEPTH_TEST);
        drawTranslatef(1, 2, 3);
        drawWhiteScreen(&scene, c.startFade, c.endFade);
        BenchPixel p = benchReadPixel(640, 360);
        EXPECT_NEAR(p.r, c.red, 2) << "t=" << c.t;
        EXPECT_EQ(p.g, 0);
        // Drawn or left out as invisible, the cover leaves the same state for what follows:
        // blending and the depth test on, its red as the colour, the standard view.
        EXPECT_TRUE(drawIsEnabled(DRAW_BLEND));
        EXPECT_TRUE(drawIsEnabled(DRAW_DEPTH_TEST));
        float colour[4], modelview[16];
        drawGetColor(colour);
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[1], 0.0f);
        drawGetMatrix(DRAW_MODELVIEW, modelview);
        EXPECT_EQ(modelview[12], 0.0f);
        EXPECT_EQ(modelview[14], 0.0f);
    }
    drawColor4f(1, 1, 1, 1);
    drawDisable(DRAW_BLEND);
}

TEST(SharedEffects, PicturesAreLoadedOncePerContext) {
    // The show's scenes have loaded the pentagram already: asking again gives the same texture.
    Texture a = sceneLoadPicture("data/gfx/pentagram.png");
    Texture b = sceneLoadPicture("data/gfx/pentagram.png");
    ASSERT_NE(a.textureId, 0u);
    EXPECT_EQ(a.textureId, b.textureId);
    EXPECT_EQ(a.width, 1024u);
    EXPECT_TRUE(drawTextureAlive(a.textureId));
    EXPECT_NE(sceneLoadPicture("data/gfx/devil.png").textureId, a.textureId);
    EXPECT_EQ(sceneLoadPicture("data/gfx/no-such-picture.png").textureId, 0u);
    EXPECT_EQ(sceneLoadPicture(nullptr).textureId, 0u);
}

TEST(SharedEffects, TypewriterText) {
    struct Case {
        const char* text;
        unsigned typed;
        int ticks;
        const char* shown;
    };
    const Case cases[] = {{"AB", 0, 0, "_"},   {"AB", 1, 1, "A_"},  {"AB", 2, 2, "AB_"},
                          {"AB", 2, 3, "AB "}, {"AB", 2, 4, "AB_"}, {"", 0, 1, " "}};
    for (const Case& c : cases) {
        char out[512];
        globalTypedText(c.text, c.typed, c.ticks, out);
        EXPECT_STREQ(out, c.shown) << c.text << " " << c.typed << " " << c.ticks;
    }
    // A text too long for the buffer keeps room for the cursor and the terminator.
    std::string longText(600, 'x');
    char out[512];
    globalTypedText(longText.c_str(), 600, 1, out);
    EXPECT_EQ(strlen(out), 511u);
    EXPECT_EQ(out[510], ' ');
}

TEST(SharedEffects, TextPositionsAreFractionsOfTheScreen) {
    PlayerScene* globals = getPlayerScene("GLOBALS");
    ASSERT_NE(globals, nullptr);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    benchSetTime(30.0);
    populateSceneTime(globals);
    updateSceneVariables(globals); // both triggers fire at their first update
    perspective2dBegin(W, H);
    globalTextWriter(globals, "VEK");
    perspective2dEnd();
    // Typed at (0.1, 0.9) of the screen: from (128, 648) up and to the right.
    Region box = litBox();
    EXPECT_GE(box.x0, 128);
    EXPECT_LE(box.x0, 160);
    EXPECT_GE(box.y0, 648);
    EXPECT_LE(box.y0, 690);
    // The jitter moved the shaking line within its range.
    float x = 0, y = 0;
    globalGetShakePosition(&x, &y);
    EXPECT_GE(x, 0.35f);
    EXPECT_LE(x, 0.3700f);
    EXPECT_GE(y, 0.89f);
    EXPECT_LE(y, 0.9100f);
}

// The scenes' random numbers are glibc's rand() sequence, so the show and the web page (whose C
// library differs) place the banknotes and the shaking text alike, as the show always placed them.
TEST(SharedEffects, RandomNumbersFollowGlibcRand) {
    for (unsigned seed : {1u, 0u, 12345u, 3000000000u}) {
        sceneRandomSeed(seed);
        srand(seed);
        for (int i = 0; i < 10000; i++)
            ASSERT_EQ(sceneRandom(), rand()) << "seed " << seed << ", number " << i;
    }
}
