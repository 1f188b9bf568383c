// Glow module: the glow scene over known frames read back from the window (defaults, its tuning
// values, no state carried between frames), the screen copy with the rippling redraw, and the
// noise overlay's cycle and brightness.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/timer.h"
#include "effects/glow.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/frame.h"
#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

// The frame drawn before the glow in each test; null draws nothing (a black frame).
std::function<void()> paint;

void paintRun(PlayerScene*) {
    if (paint)
        paint();
}

// 0 to 10 s: a painted frame under the glow; from 10 s the noise overlay scenes exist but the
// tests drive them directly.
void paintAndGlow(void) {
    addPlayerScene("paint", "0:00", "0:10", nullptr, paintRun, nullptr);
    addPlayerScene("glow", "0:00", "0:10", glowInit, glowRun, glowDeinit);
    addPlayerScene("noiseOverlay", "0:10", "0:10", noiseOverlayInit, noiseOverlayRun, nullptr);
    addPlayerScene("noiseOverlay2", "0:10", "0:10", noiseOverlayInit, noiseOverlayRun, nullptr);
}
::testing::Environment* const glowEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestTimeline(paintAndGlow));

// Flat-coloured rectangle in screen units.
void rect(float x0, float y0, float x1, float y1, float grey) {
    perspective2dBegin(W, H);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawColor4f(grey, grey, grey, 1);
    drawBegin(DRAW_QUADS);
    drawVertex2f(x1, y1);
    drawVertex2f(x0, y1);
    drawVertex2f(x0, y0);
    drawVertex2f(x1, y0);
    drawEnd();
    drawColor4f(1, 1, 1, 1);
    perspective2dEnd();
}

const float GREY = 76 / 255.0f; // the grey test frame's level

void greyFrame() {
    rect(0, 0, W, H, GREY);
}
void squareFrame() { // white square on black
    rect(400, 200, 880, 520, 1);
}
void stripeFrame() { // white vertical stripe on black
    rect(580, 0, 700, H, 1);
}
// Coloured 80-unit tiles, no two neighbours alike, so any shift of the picture shows.
void tileFrame() {
    perspective2dBegin(W, H);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawBegin(DRAW_QUADS);
    for (int y = 0; y < H / 80; y++)
        for (int x = 0; x < W / 80; x++) {
            drawColor3f((x * 37 % 16) / 15.0f, (y * 53 % 9) / 8.0f, ((x + y) % 2) * 0.8f + 0.1f);
            drawVertex2f(x * 80 + 80.0f, y * 80 + 80.0f);
            drawVertex2f(x * 80.0f, y * 80 + 80.0f);
            drawVertex2f(x * 80.0f, y * 80.0f);
            drawVertex2f(x * 80 + 80.0f, y * 80.0f);
        }
    drawEnd();
    drawColor4f(1, 1, 1, 1);
    perspective2dEnd();
}

// Result of the glow in the middle of a large uniform area of level g, in the byte steps the
// blending took: each pass adds its copies of (colour x level) squared, each copy rounded to a
// byte (the second pass ten of colour 0.5), and the glow at 0.9 opacity covers the squared frame.
int uniformGlow(float g, bool mainScreen, int copies1 = 10, float colour1 = 0.7f) {
    auto pass = [](float level, int copies, float colour) {
        float copy = roundf(roundf(colour * level) * roundf(colour * level) / 255);
        return std::min(255.0f, copies * copy);
    };
    float level = roundf(255 * g);
    float glow = pass(pass(level, copies1, colour1), 10, 0.5f);
    return (int)lroundf(0.9f * glow + (mainScreen ? 0.1f * level * level / 255 : 0));
}

int red(int x, int y) {
    return benchReadPixel(x, y).r;
}

struct Setting {
    const char* name;
    float value;
};

// The 25 tuning values in binding order, with their defaults.
const Setting DEFAULTS[] = {
    {"GLOW_PASS_ROUND_1", 10},
    {"GLOW_PASS_ROUND_2", 10},
    {"RENDER_MAIN_SCREEN", 1},
    {"CLEAR_FILTER_BACKGROUND", 0},
    {"FILTER_POSITION_X", 0},
    {"FILTER_POSITION_Y", 0},
    {"FILTER_WIDTH", -1},
    {"FILTER_HEIGHT", -1},
    {"RENDERTEX_TYPE", 0},
    {"GLOWTEX_TYPE", 0},
    {"RENDERTEX_SIZE", 512},
    {"GLOWTEX_SIZE", 350},
    {"PASS_1_COLOR_RED", 0.7f},
    {"PASS_1_COLOR_GREEN", 0.7f},
    {"PASS_1_COLOR_BLUE", 0.7f},
    {"PASS_1_COLOR_ALPHA", 1},
    {"PASS_2_COLOR_RED", 0.5f},
    {"PASS_2_COLOR_GREEN", 0.5f},
    {"PASS_2_COLOR_BLUE", 0.5f},
    {"PASS_2_COLOR_ALPHA", 1},
    {"PASS_1_WIDTH", 10},
    {"PASS_1_HEIGHT", 10},
    {"PASS_2_WIDTH", 10},
    {"PASS_2_HEIGHT", 10},
    {"ANGLE", 0},
};

class Glow : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const Setting& s : DEFAULTS)
            setVariable(getPlayerScene("glow"), nullptr, s.name, s.value);
        paint = nullptr;
    }
};

} // namespace

TEST_F(Glow, TuningValuesAreBoundInOrderWithDefaults) {
    PlayerScene* scene = getPlayerScene("glow");
    ASSERT_NE(scene, nullptr);
    SceneVariable* v = scene->variables;
    for (size_t k = 0; k < sizeof DEFAULTS / sizeof DEFAULTS[0]; k++, v = v->next) {
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->name, DEFAULTS[k].name);
        EXPECT_EQ(v->type, k < 12 ? 1 : 0) << v->name;
        float stored = v->type == 1 ? (float)v->value.integer : v->value.decimal;
        EXPECT_FLOAT_EQ(stored, DEFAULTS[k].value) << v->name;
    }
    EXPECT_EQ(v, nullptr);

    // A second init of the same scene binds nothing twice.
    glowInit(scene);
    int count = 0;
    for (SceneVariable* s = scene->variables; s; s = s->next)
        count++;
    EXPECT_EQ(count, 25);
}

TEST_F(Glow, FramesUnderTheTuningValues) {
    struct Probe {
        int x, y;
        int expected; // red channel, 0 to 255
        int tolerance;
    };
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        void (*frame)();
        std::vector<Probe> probes;
    };
    const int grey = uniformGlow(GREY, true);
    const int greySquared = (int)lroundf(255 * GREY * GREY);
    const Case cases[] = {
        {"defaults: 0.9 glow over the squared frame",
         {},
         greyFrame,
         {{640, 360, grey, 4}, {100, 100, grey, 4}}},
        {"defaults: the glow spreads past the square, not far",
         {},
         squareFrame,
         {{640, 360, 255, 2}, {392, 360, 200, 55}, {300, 360, 0, 0}, {640, 620, 0, 0}}},
        {"RENDER_MAIN_SCREEN 0: the glow alone",
         {{"RENDER_MAIN_SCREEN", 0}},
         squareFrame,
         {{640, 360, 230, 3}, {300, 360, 0, 0}}},
        {"GLOW_PASS_ROUND_1 0: a black glow leaves a tenth of the squared frame",
         {{"GLOW_PASS_ROUND_1", 0}},
         squareFrame,
         {{640, 360, 26, 2}, {392, 360, 0, 0}}},
        {"GLOW_PASS_ROUND_1 below 0 draws no copies either",
         {{"GLOW_PASS_ROUND_1", -3}},
         squareFrame,
         {{640, 360, 26, 2}, {392, 360, 0, 0}}},
        {"more copies than one quad sums: every one counts",
         {{"GLOW_PASS_ROUND_1", 40},
          {"PASS_1_COLOR_RED", 0.35f},
          {"PASS_1_COLOR_GREEN", 0.35f},
          {"PASS_1_COLOR_BLUE", 0.35f}},
         greyFrame,
         {{640, 360, uniformGlow(GREY, true, 40, 0.35f), 4}}},
        {"filter rectangle: the glow covers the middle quarter only",
         {{"FILTER_POSITION_X", 320},
          {"FILTER_POSITION_Y", 180},
          {"FILTER_WIDTH", 640},
          {"FILTER_HEIGHT", 360}},
         greyFrame,
         {{640, 360, grey, 4}, {100, 100, greySquared, 2}, {1200, 650, greySquared, 2}}},
        {"RENDER_MAIN_SCREEN 0 with a filter rectangle: black around the glow",
         {{"RENDER_MAIN_SCREEN", 0},
          {"FILTER_POSITION_X", 320},
          {"FILTER_POSITION_Y", 180},
          {"FILTER_WIDTH", 640},
          {"FILTER_HEIGHT", 360}},
         greyFrame,
         {{640, 360, uniformGlow(GREY, false), 4}, {100, 100, 0, 0}, {1200, 650, 0, 0}}},
        {"filter rectangle off the screen: the squared frame alone",
         {{"FILTER_POSITION_X", 2000}},
         greyFrame,
         {{640, 360, greySquared, 2}, {100, 100, greySquared, 2}}},
        {"filter rectangle past the right edge is held to the screen",
         {{"FILTER_POSITION_X", 640}, {"FILTER_WIDTH", 2000}},
         greyFrame,
         {{320, 360, greySquared, 2}, {960, 360, grey, 4}}},
        {"ANGLE 90: the rectangle turns about its centre",
         {{"ANGLE", 90}},
         greyFrame,
         {{640, 360, grey, 4}, {640, 20, grey, 4}, {100, 360, greySquared, 2}, {1180, 360, greySquared, 2}}},
        {"ANGLE 90: the picture stays upright, squeezed into the turned rectangle",
         {{"ANGLE", 90}},
         stripeFrame,
         {{640, 360, 255, 2}, {560, 360, 0, 0}, {640, 700, 255, 2}}},
        {"work area asked above its texture is held to it",
         {{"RENDERTEX_SIZE", 900}, {"GLOWTEX_SIZE", 4000}},
         greyFrame,
         {{640, 360, grey, 4}}},
    };
    PlayerScene* scene = getPlayerScene("glow");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Setting& s : DEFAULTS)
            setVariable(scene, nullptr, s.name, s.value);
        for (const Setting& s : c.settings)
            setVariable(scene, nullptr, s.name, s.value);
        paint = c.frame;
        benchDrawFrame(1.0);
        for (const Probe& p : c.probes)
            EXPECT_NEAR(red(p.x, p.y), p.expected, p.tolerance) << "at (" << p.x << ", " << p.y << ")";
    }
}

// Pieces of the blur passes that met badly would show as steps in a uniform glow, or as one edge
// fading unlike the opposite one (the ring is symmetric). A black frame first, so that nothing of
// an earlier grey glow can stand in for a piece not drawn.
TEST_F(Glow, AUniformFrameGlowsEvenlyAndItsEdgesFadeAlike) {
    benchDrawFrame(1.0);
    paint = greyFrame;
    benchDrawFrame(1.0);
    const int level = uniformGlow(GREY, true);
    for (int x = 0; x < W; x++) {
        if (x >= 30 && x <= W - 30) {
            ASSERT_NEAR(red(x, H / 2), level, 4) << "at x " << x;
        }
        ASSERT_NEAR(red(x, H / 2), red(W - 1 - x, H / 2), 2) << "at x " << x;
    }
    for (int y = 0; y < H; y++) {
        if (y >= 30 && y <= H - 30) {
            ASSERT_NEAR(red(W / 2, y), level, 4) << "at y " << y;
        }
        ASSERT_NEAR(red(W / 2, y), red(W / 2, H - 1 - y), 2) << "at y " << y;
    }
}

// The glow takes the frame by a copy when it runs outside the frame loop, and without one from
// the second frame the loop draws after a take; either way it draws the same glow, and the
// plain redraw after it shows the frame it took.
TEST_F(Glow, TheFrameTakenByCopyOrOffScreenGivesTheSamePicture) {
    PlayerScene* scene = getPlayerScene("glow");
    setVariable(scene, nullptr, "ANGLE", 30); // the glow's texture and the frame's both turned
    std::vector<BenchPixel> glows[2];
    for (int offScreen = 0; offScreen < 2; offScreen++) {
        SCOPED_TRACE(offScreen ? "off screen" : "copy");
        if (offScreen)
            frameBegin(W, H); // drawn off screen: the copy's take asked for it
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        viewReset();
        tileFrame();
        std::vector<BenchPixel> frame = benchReadRegion(0, 0, W, H);
        glowRun(scene);
        glows[offScreen] = benchReadRegion(0, 0, W, H);
        clearScreenRun(nullptr);
        drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
        drawScreenRun(nullptr);
        std::vector<BenchPixel> back = benchReadRegion(0, 0, W, H);
        EXPECT_EQ(memcmp(frame.data(), back.data(), frame.size() * sizeof(BenchPixel)), 0);
        if (offScreen)
            frameEnd();
    }
    int worst = 0;
    for (size_t i = 0; i < glows[0].size(); i++)
        worst = std::max({worst, abs(glows[0][i].r - glows[1][i].r), abs(glows[0][i].g - glows[1][i].g),
                          abs(glows[0][i].b - glows[1][i].b)});
    EXPECT_LE(worst, 1);
}

// The glow's shaders (the ring's for one quad's most copies and for fewer) compile in both dialects.
TEST_F(Glow, ShadersCompileInBothDialects) {
    setVariable(getPlayerScene("glow"), nullptr, "GLOW_PASS_ROUND_1", 40);
    paint = squareFrame;
    benchDrawFrame(1.0);
    for (bool es : {true, false}) {
        std::string log;
        EXPECT_EQ(drawCheckPrograms(es, &log), 0) << (es ? "GLSL ES 1.00: " : "GLSL 1.20: ") << log;
    }
}

TEST_F(Glow, NothingAccumulatesBetweenFrames) {
    paint = squareFrame;
    benchDrawFrame(1.0);
    std::vector<BenchPixel> first = benchReadRegion(0, 0, W, H);
    benchDrawFrame(1.1);
    std::vector<BenchPixel> second = benchReadRegion(0, 0, W, H);
    EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(BenchPixel)), 0);

    // The state the glow leaves behind.
    int viewport[4];
    DrawBlendFactor src = DRAW_ZERO, dst = DRAW_ZERO;
    drawGetViewport(viewport);
    drawGetBlendFunc(&src, &dst);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
    EXPECT_EQ(src, DRAW_SRC_ALPHA);
    EXPECT_EQ(dst, DRAW_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND));
    EXPECT_TRUE(drawIsEnabled(DRAW_DEPTH_TEST));
}

// The glow starts its first work area from a cleared one every frame and blends the frame's
// rectangle onto it with the blend function it was started with. A scene that runs the glow
// itself may leave any blending state before it; three frames in a row must then agree with
// each other and with the glow's arithmetic: additive blending left on changes nothing, and
// (zero, one), on or off, keeps the cleared black, so only the squared frame shows at a tenth.
TEST_F(Glow, StartsFromAClearedWorkAreaAndTheCurrentBlendFunction) {
    benchDrawFrame(1.0); // the glow's targets and shaders exist, its variables are written
    PlayerScene* glow = getPlayerScene("glow");
    ASSERT_NE(glow, nullptr);
    struct Case {
        const char* name;
        float level; // the frame's grey
        bool blend;  // blending on when the glow starts
        DrawBlendFactor src, dst;
        int expected; // red in the middle of the screen
    };
    const int white = (int)lroundf(0.1f * 255); // the squared white frame under a black glow at 0.9
    const Case cases[] = {
        {"blending off, (one, zero)", GREY, false, DRAW_ONE, DRAW_ZERO, uniformGlow(GREY, true)},
        {"additive blending left on", GREY, true, DRAW_ONE, DRAW_ONE, uniformGlow(GREY, true)},
        {"(zero, one) left on", 1.0f, true, DRAW_ZERO, DRAW_ONE, white},
        {"blending off, (zero, one) current", 1.0f, false, DRAW_ZERO, DRAW_ONE, white},
    };
    for (const Case& c : cases) {
        for (int frame = 0; frame < 3; frame++) {
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(frame));
            drawPushState();
            drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
            viewReset();
            // The cases before leave a lit work area: one kept from them would show.
            rect(0, 0, W, H, c.level);
            if (c.blend)
                drawEnable(DRAW_BLEND);
            else
                drawDisable(DRAW_BLEND);
            drawBlendFunc(c.src, c.dst);
            glowRun(glow);
            drawFinish();
            EXPECT_NEAR(red(W / 2, H / 2), c.expected, 1);
            drawPopState();
        }
    }
}

// ---- Screen copy and distortion

TEST(ScreenCopy, CopyClearAndDrawBackReproducesTheFrame) {
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    tileFrame();
    std::vector<BenchPixel> frame = benchReadRegion(0, 0, W, H);
    copyScreenRun(nullptr);
    clearScreenRun(nullptr);
    EXPECT_EQ(benchReadPixel(40, 40).r + benchReadPixel(40, 40).b, 0) << "cleared";
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawScreenRun(nullptr);
    std::vector<BenchPixel> back = benchReadRegion(0, 0, W, H);
    EXPECT_EQ(memcmp(frame.data(), back.data(), frame.size() * sizeof(BenchPixel)), 0);
}

TEST(ScreenCopy, DistortionOfStrengthZeroReproducesTheFrame) {
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    benchSetTime(3.7);
    tileFrame();
    std::vector<BenchPixel> frame = benchReadRegion(0, 0, W, H);
    copyScreenRun(nullptr);
    clearScreenRun(nullptr);
    drawScreenRun2(nullptr, 0);
    std::vector<BenchPixel> back = benchReadRegion(0, 0, W, H);
    EXPECT_EQ(memcmp(frame.data(), back.data(), frame.size() * sizeof(BenchPixel)), 0);
}

TEST(ScreenCopy, DistortionMovesTheMiddleAndKeepsTheEdges) {
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    benchSetTime(3.7);
    tileFrame();
    std::vector<BenchPixel> frame = benchReadRegion(0, 0, W, H);
    copyScreenRun(nullptr);
    clearScreenRun(nullptr);
    drawScreenRun2(nullptr, 4);
    std::vector<BenchPixel> back = benchReadRegion(0, 0, W, H);

    const int last = DISTORTION_GRID_SIZE - 1;
    float u, v;
    for (int k = 0; k <= last; k++) {
        const int edge[4][2] = {{0, k}, {last, k}, {k, 0}, {k, last}};
        for (const auto& p : edge) {
            glowDistortionGridPoint(p[0], p[1], &u, &v);
            EXPECT_FLOAT_EQ(u, (float)(p[1] / (double)last)) << p[0] << ", " << p[1];
            EXPECT_FLOAT_EQ(v, 1 - (float)(p[0] / (double)last)) << p[0] << ", " << p[1];
        }
    }
    glowDistortionGridPoint(30, 60, &u, &v);
    EXPECT_GT(fabsf(u - 60.0f / last) + fabsf(v - (1 - 30.0f / last)), 0.002f);

    int changed = 0;
    for (size_t i = 0; i < frame.size(); i++)
        changed += memcmp(&frame[i], &back[i], sizeof(BenchPixel)) != 0;
    EXPECT_GT(changed, (int)frame.size() / 20);
}

// ---- Noise overlay

TEST(NoiseOverlay, SixteenPicturesCycleAndStayDim) {
    PlayerScene* scene = getPlayerScene("noiseOverlay");
    uint32_t names[NOISE_TEXTURE_COUNT];
    for (int i = 0; i < NOISE_TEXTURE_COUNT; i++) {
        names[i] = noiseOverlayTexture(i);
        EXPECT_NE(names[i], 0u);
    }
    // Another scene's init (the second noise scene already ran one) makes no new pictures.
    noiseOverlayInit(getPlayerScene("noiseOverlay2"));
    for (int i = 0; i < NOISE_TEXTURE_COUNT; i++)
        EXPECT_EQ(noiseOverlayTexture(i), names[i]);

    std::vector<std::vector<BenchPixel>> frames;
    int brightest = 0;
    for (int f = 0; f <= NOISE_TEXTURE_COUNT; f++) {
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        viewReset();
        noiseOverlayRun(scene);
        frames.push_back(benchReadRegion(0, 0, W, H));
        for (const BenchPixel& p : frames.back()) {
            brightest = std::max({brightest, (int)p.r, (int)p.g, (int)p.b});
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << "grey noise";
        }
    }
    // 0.56 x 127/255 of full brightness at most, and the noise is visible.
    EXPECT_LE(brightest, 72);
    EXPECT_GT(brightest, 40);
    auto same = [&](int a, int b) {
        return memcmp(frames[a].data(), frames[b].data(), frames[a].size() * sizeof(BenchPixel)) == 0;
    };
    for (int a = 0; a < NOISE_TEXTURE_COUNT; a++)
        for (int b = a + 1; b < NOISE_TEXTURE_COUNT; b++)
            EXPECT_FALSE(same(a, b)) << a << " and " << b;
    EXPECT_TRUE(same(0, NOISE_TEXTURE_COUNT)) << "the 17th frame uses the first picture again";
}
