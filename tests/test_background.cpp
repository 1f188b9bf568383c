// The background scene as a viewer sees it: the white mask rectangle left on the frame, the centred
// composite showing the second pass through the mask, the lines scene drawn only there, init and
// deinit doing their work once, and, in a window smaller than the passes, no errors or stray pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string.h>

#include <vector>

#include "app/main.h"
#include "core/timer.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "scenes/background.h"
#include "splines/spline.h"
#include "support/testbench.h"

#ifndef BACKGROUND_WINDOW_WIDTH
#define BACKGROUND_WINDOW_WIDTH 1280
#define BACKGROUND_WINDOW_HEIGHT 720
#endif

namespace {

const int W = BACKGROUND_WINDOW_WIDTH, H = BACKGROUND_WINDOW_HEIGHT;
const bool FULL_WINDOW = W == 1280 && H == 720;

class BackgroundEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(benchOpenWindow(W, H));
        benchUseManualClock();
        timerReset();
        benchSetTime(0);
    }
    void TearDown() override {
        playerSetPlaylist(nullptr);
        fontDeinit();
        benchCloseWindow();
    }
};
::testing::Environment* const backgroundEnvironment =
    ::testing::AddGlobalTestEnvironment(new BackgroundEnvironment);

SplineContainer* drawing = nullptr;

// The embedded drawing, in the second pass's 800 x 600 pixels as the scene sets them up.
void linesInit(PlayerScene*) {
    drawing = loadSplineContainer(splineTestiData.data, splineTestiData.size);
}
void linesRun(PlayerScene*) {
    glColor3f(1, 1, 1);
    perspective2dBegin(800, 600);
    drawSplineContainer(drawing, 0, 1);
    perspective2dEnd();
}
// The background's deinit frees every drawing loaded after its own; free ours only if it is left.
void linesDeinit(PlayerScene*) {
    for (SplineContainer* c = splineContainerListHead(); c; c = c->next)
        if (c == drawing) {
            deleteSplineContainer(drawing);
            break;
        }
    drawing = nullptr;
}

void backgroundOnly(void) {
    addPlayerScene("BACKGROUND", "0:00", "0:10", backgroundInit, backgroundRun, backgroundDeinit);
}

// "lines" is registered with a window the show never reaches: only the background draws it.
void backgroundWithLines(void) {
    backgroundOnly();
    addPlayerScene("lines", "#9:00", "#9:10", linesInit, linesRun, linesDeinit);
}

bool isWhite(BenchPixel p) {
    return p.r > 240 && p.g > 240 && p.b > 240;
}
bool isBlack(BenchPixel p) {
    return p.r < 16 && p.g < 16 && p.b < 16;
}

struct Region {
    int x0, y0, x1, y1; // [x0, x1) x [y0, y1), window pixels from the lower left
};

int countIn(const std::vector<BenchPixel>& px, Region r, bool (*test)(BenchPixel)) {
    int n = 0;
    for (int y = r.y0; y < r.y1; y++)
        for (int x = r.x0; x < r.x1; x++)
            n += test(px[(size_t)y * W + x]);
    return n;
}

int area(Region r) {
    return (r.x1 - r.x0) * (r.y1 - r.y0);
}

// The first pending error, of the drawing layer or of the API beneath it; takes them all.
DrawError drainErrors(void) {
    DrawError first = DRAW_NO_ERROR, e;
    while ((e = drawGetError()) != DRAW_NO_ERROR)
        if (first == DRAW_NO_ERROR)
            first = e;
    return first;
}

} // namespace

// Runs first: a deinit before any init must neither crash nor use up the deinit that frees the
// drawing init loads.
TEST(Background, DeinitWithoutInitKeepsTheLaterFree) {
    backgroundDeinit(nullptr);
    mainStartTimeline(backgroundOnly);
    EXPECT_NE(splineContainerListHead(), nullptr) << "init loads its drawing";
    PlayerScene* scene = getPlayerScene("BACKGROUND");
    GLuint textures[3] = {backgroundPassTexture(0), backgroundPassTexture(1), backgroundPassTexture(2)};
    float x0, y0, c0;
    backgroundStar(0, &x0, &y0, &c0);
    int distinct = 0;
    for (int i = 0; i < BACKGROUND_STAR_COUNT; i++) {
        float x, y, c;
        backgroundStar(i, &x, &y, &c);
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480 && c >= 0 && c <= 1) << "star " << i;
        distinct += x != x0 || y != y0;
    }
    EXPECT_GT(distinct, BACKGROUND_STAR_COUNT / 2);

    // A second init changes nothing: same stars, same textures.
    backgroundInit(scene);
    float x, y, c;
    backgroundStar(0, &x, &y, &c);
    EXPECT_TRUE(x == x0 && y == y0 && c == c0);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(textures[i], 0u);
        EXPECT_EQ(backgroundPassTexture(i), textures[i]);
    }
    playerDeinit();
    EXPECT_EQ(splineContainerListHead(), nullptr) << "deinit frees the drawing";
    backgroundDeinit(nullptr); // a second deinit does nothing (the sanitizer build sees a double free)
}

TEST(Background, WhiteMaskRectangleAndCentredBlackComposite) {
    if (!FULL_WINDOW)
        GTEST_SKIP() << "laid out for a 1280 x 720 window";
    mainStartTimeline(backgroundOnly);
    drainErrors();
    std::vector<BenchPixel> px = benchFrameAt(5.0);
    EXPECT_EQ(drainErrors(), DRAW_NO_ERROR);
    // The mask rectangle covers [0, 700) x [0, 400); the composite covers [400, 880) x [180, 540).
    struct Case {
        const char* what;
        Region r;
        bool (*test)(BenchPixel);
    } cases[] = {
        {"rectangle left of the composite", {2, 2, 398, 398}, isWhite},
        {"rectangle below the composite", {402, 2, 698, 178}, isWhite},
        {"composite over the rectangle", {402, 182, 698, 398}, isBlack},
        {"composite beside the rectangle", {702, 182, 878, 538}, isBlack},
        {"above the rectangle", {2, 402, 398, 718}, isBlack},
        {"right of everything", {882, 2, 1278, 718}, isBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(countIn(px, c.r, c.test), area(c.r));
    }
    playerDeinit();
}

// The passes are drawn in a target of the scene's own (WebGL copies into RGBA textures only from an
// RGBA framebuffer); the scene then returns to where the frame is drawn, here a target as when an
// effect takes the frame, which gets the white mask and the black composite over it.
TEST(Background, ReturnsToTheTargetTheFrameIsDrawnIn) {
    if (!FULL_WINDOW)
        GTEST_SKIP() << "laid out for a 1280 x 720 window";
    mainStartTimeline(backgroundOnly);
    DrawTarget frame;
    ASSERT_TRUE(drawTargetCreate(&frame, W, H, true));
    drawTargetBind(&frame);
    drainErrors();
    std::vector<BenchPixel> px = benchFrameAt(5.0); // read from the bound framebuffer
    EXPECT_EQ(drainErrors(), DRAW_NO_ERROR);
    EXPECT_EQ(drawTargetCurrent().handle, frame.handle) << "the frame's target is bound again";
    Region mask = {2, 2, 398, 398}, composite = {402, 182, 698, 398};
    EXPECT_EQ(countIn(px, mask, isWhite), area(mask));
    EXPECT_EQ(countIn(px, composite, isBlack), area(composite));
    drawTargetDelete(&frame);
    EXPECT_EQ(drawTargetCurrent().handle, 0u) << "deleting the bound target binds the window";
    playerDeinit();
}

// The drawing is fitted into the second pass and shown only through the composite: its strokes are
// on screen inside the masked part of the quad and nowhere else.
TEST(Background, LinesShowOnlyThroughTheMaskedComposite) {
    if (!FULL_WINDOW)
        GTEST_SKIP() << "laid out for a 1280 x 720 window";
    mainStartTimeline(backgroundWithLines);
    drainErrors();
    std::vector<BenchPixel> px = benchFrameAt(5.0);
    EXPECT_EQ(drainErrors(), DRAW_NO_ERROR);
    auto lit = [](BenchPixel p) { return !isBlack(p); };
    // Pass pixel (x, y) lands at (400 + 0.6 x, 180 + 0.6 y); the mask keeps x < 700, y < 400.
    Region shown = {400, 180, 820, 420};
    Region maskedOff = {400, 422, 880, 540};
    Region besideQuad = {0, 402, 398, 720}; // where the drawing would be, drawn straight on the frame
    EXPECT_GT(countIn(px, shown, lit), 1000) << "strokes inside the composite";
    EXPECT_EQ(countIn(px, maskedOff, lit), 0) << "strokes above the mask";
    EXPECT_EQ(countIn(px, besideQuad, lit), 0) << "strokes outside the composite";
    playerDeinit();
}

// In a window smaller than the passes every copy stays inside the window: no GL errors, the parts
// of the pass textures beyond the window keep what they were made with, and every frame is the same.
TEST(Background, SmallWindowCopiesStayInsideIt) {
    if (FULL_WINDOW)
        GTEST_SKIP() << "needs a window smaller than 800 x 600";
    mainStartTimeline(backgroundWithLines);
    drainErrors();
    std::vector<BenchPixel> first = benchFrameAt(5.0);
    EXPECT_EQ(drainErrors(), DRAW_NO_ERROR);
    std::vector<BenchPixel> second = benchFrameAt(5.0);
    EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(BenchPixel)), 0);
    for (int pass = 1; pass <= 2; pass++) {
        SCOPED_TRACE(pass);
        // The layer has no texture read-back; the frame was drawn (benchFrameAt flushed), so the
        // pass texture is read with OpenGL itself and unbound again before the layer draws on.
        std::vector<unsigned char> tex((size_t)1024 * 1024 * 4);
        glBindTexture(GL_TEXTURE_2D, drawTextureApiName(backgroundPassTexture(pass)));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        int stray = 0;
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++)
                if (x >= W || y >= H)
                    stray += tex[((size_t)y * 1024 + x) * 4 + 3] != 0;
        EXPECT_EQ(stray, 0) << "texels beyond the window";
    }
    EXPECT_EQ(drainErrors(), DRAW_NO_ERROR);
    playerDeinit();
}
