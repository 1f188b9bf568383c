// View set-up and placed pictures, read back from the frame: placement, centring modes, scale,
// rotation, upright orientation, colour modulation and the state left behind; pictures drawn
// through coordinate grids against the same grids drawn cell by cell as quads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "core/window.h"
#include "effects/glow.h"
#include "render/draw.h"
#include "render/graphics.h"
#include "scenes/credit.h"
#include "scenes/money_globe.h"
#include "support/testbench.h"

namespace {

const BenchPixel RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255}, BLUE = {0, 0, 255, 255},
                 WHITE = {255, 255, 255, 255}, BLACK = {0, 0, 0, 255};

bool same(BenchPixel a, BenchPixel b) {
    return abs(a.r - b.r) <= 2 && abs(a.g - b.g) <= 2 && abs(a.b - b.b) <= 2;
}

class GraphicsTest : public ::testing::Test {
  protected:
    static uint32_t quadrants; // 2 x 2: red lower left, green lower right, blue upper left, white upper right

    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(1280, 720));
        const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        quadrants = drawTextureCreate();
        drawBindTexture(quadrants);
        drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
        drawTextureUpload(DRAW_RGBA, 2, 2, DRAW_RGBA, pixels);
        drawBindTexture(0);
    }
    static void TearDownTestSuite() {
        drawDeinit();
        benchCloseWindow();
    }

    void SetUp() override {
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        viewReset();
        drawColor4f(1, 1, 1, 1);
    }

    // A record as the texture creators return it, for a w x h picture.
    static Texture picture(uint32_t w, uint32_t h) {
        Texture t = {};
        t.width = t.drawWidth = w;
        t.height = t.drawHeight = h;
        t.textureId = quadrants;
        t.hasAlpha = 1;
        t.scaleX = t.scaleY = 1.0f;
        return t;
    }

    // Expects the quadrant picture upright in the rectangle [x0, x1) x [y0, y1), black around it.
    static void expectUpright(int x0, int y0, int x1, int y1) {
        int qx = (x1 - x0) / 4, qy = (y1 - y0) / 4;
        EXPECT_TRUE(same(benchReadPixel(x0 + qx, y0 + qy), RED));
        EXPECT_TRUE(same(benchReadPixel(x1 - qx, y0 + qy), GREEN));
        EXPECT_TRUE(same(benchReadPixel(x0 + qx, y1 - qy), BLUE));
        EXPECT_TRUE(same(benchReadPixel(x1 - qx, y1 - qy), WHITE));
        EXPECT_TRUE(same(benchReadPixel(x0 - 2, y0 + qy), BLACK));
        EXPECT_TRUE(same(benchReadPixel(x1 + 1, y0 + qy), BLACK));
        EXPECT_TRUE(same(benchReadPixel(x0 + qx, y0 - 2), BLACK));
        EXPECT_TRUE(same(benchReadPixel(x0 + qx, y1 + 1), BLACK));
    }
};
uint32_t GraphicsTest::quadrants = 0;

} // namespace

TEST_F(GraphicsTest, PlacementAndCentringModes) {
    struct Case {
        const char* what;
        int align;
        float px, py, sx, sy; // position (fractions) and scale
        int x0, y0, x1, y1;   // expected rectangle for a 100 x 50 picture
    };
    const Case cases[] = {
        {"fresh record at the lower-left corner", 0, 0, 0, 1, 1, 0, 0, 100, 50},
        {"centred and doubled", 1, 0, 0, 2, 2, 540, 310, 740, 410},
        {"centred, shifted by a quarter screen", 1, 0.25f, 0, 1, 1, 910, 335, 1010, 385},
        {"horizontal centring only", 2, 0, 0.5f, 1, 1, 590, 360, 690, 410},
        {"vertical centring only", 3, 0.5f, 0, 1, 1, 640, 335, 740, 385},
        {"mode 4 acts as none", 4, 0.5f, 0.5f, 1, 1, 640, 360, 740, 410},
        {"mode -1 acts as none", -1, 0.5f, 0.5f, 1, 1, 640, 360, 740, 410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Texture t = picture(100, 50);
        alignTextureCenter(&t, c.align);
        setTexturePositionPercent(&t, c.px, c.py);
        scaleTexture(&t, c.sx, c.sy);
        showImage(t);
        expectUpright(c.x0, c.y0, c.x1, c.y1);
    }
}

TEST_F(GraphicsTest, RotationTurnsAboutTheCentre) {
    Texture t = picture(100, 100);
    setTexturePositionPixel(&t, 640, 360);
    setTextureAngle(&t, 90.0f);
    showImage(t);
    // A quarter turn counter-clockwise about (640, 360): red moves to the lower right.
    EXPECT_TRUE(same(benchReadPixel(665, 335), RED));
    EXPECT_TRUE(same(benchReadPixel(665, 385), GREEN));
    EXPECT_TRUE(same(benchReadPixel(615, 335), BLUE));
    EXPECT_TRUE(same(benchReadPixel(615, 385), WHITE));
    EXPECT_TRUE(same(benchReadPixel(695, 360), BLACK));

    // Negative zero takes the unrotated path: lower-left corner at the placement point.
    SetUp();
    setTextureAngle(&t, -0.0f);
    showImage(t);
    expectUpright(640, 360, 740, 460);
}

TEST_F(GraphicsTest, ColourModulatesAndStateIsRestored) {
    Texture t = picture(100, 100);
    setCustomDimensionToTexture(&t, 200, 0);
    drawColor4f(1, 1, 1, 0.5f);
    showImage(t);
    BenchPixel p = benchReadPixel(50, 25);
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(benchReadPixel(150, 75).r, 128, 3); // the drawn size is 200 x 100
    EXPECT_TRUE(same(benchReadPixel(205, 50), BLACK));

    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND));
    EXPECT_FALSE(drawIsEnabled(DRAW_TEXTURE_2D));
    EXPECT_TRUE(drawIsEnabled(DRAW_DEPTH_TEST));
    EXPECT_EQ(drawGetBoundTexture(), 0u);
    EXPECT_EQ(drawGetMatrixMode(), DRAW_MODELVIEW);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    // Every push was popped: popping once more finds each stack at its last matrix.
    for (DrawMatrixMode stack : {DRAW_PROJECTION, DRAW_MODELVIEW}) {
        drawMatrixMode(stack);
        drawPopMatrix();
        EXPECT_EQ(drawGetError(), DRAW_STACK_UNDERFLOW) << "stack " << stack;
    }
}

TEST(GraphicsSetters, DimensionsAndPixelPositions) {
    Texture t = {};
    t.width = 64;
    t.height = 48;
    setCustomDimensionToTexture(&t, 0, 0);
    EXPECT_EQ(t.customDimension, 1);
    EXPECT_EQ(t.drawWidth, 64u);
    EXPECT_EQ(t.drawHeight, 48u);
    setCustomDimensionToTexture(&t, 32, 0);
    EXPECT_EQ(t.drawWidth, 32u);
    EXPECT_EQ(t.drawHeight, 48u);

    windowInit(800, 600, 0); // the screen stays 1280 x 720 whatever the window
    setTexturePositionPixel(&t, 640, 360);
    EXPECT_EQ(t.pixelX, 640);
    EXPECT_EQ(t.pixelY, 360);
    EXPECT_FLOAT_EQ(t.positionX, 0.5f);
    EXPECT_FLOAT_EQ(t.positionY, 0.5f);
    setTextureSizeToScreenSize(&t);
    EXPECT_EQ(t.drawWidth, 1280u);
    EXPECT_EQ(t.drawHeight, 720u);
}

// ---- Pictures through coordinate grids

namespace {

// 64 x 64 texels of random colour and alpha, linear and repeating: an error in a texture
// coordinate shows as a change of colour, without the all-or-nothing jumps of nearest texels.
uint32_t makeNoisePicture(void) {
    std::vector<unsigned char> texels(64 * 64 * 4);
    unsigned state = 12345;
    for (unsigned char& t : texels) {
        state = state * 1103515245u + 12345u;
        t = (unsigned char)(state >> 16);
    }
    uint32_t texture = drawTextureCreate();
    drawBindTexture(texture);
    drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
    drawTextureWrap(DRAW_REPEAT, DRAW_REPEAT);
    drawTextureUpload(DRAW_RGBA, 64, 64, DRAW_RGBA, texels.data());
    drawBindTexture(0);
    return texture;
}

// The grid as it was drawn before grid shaders: each cell a quad from its top-left corner clockwise.
void drawCellsAsQuads(const std::vector<float>& uv, int n, const float rect[4]) {
    const int last = n - 1;
    perspective2dBegin(last, last);
    drawBegin(DRAW_QUADS);
    for (int i = 0; i < last; i++)
        for (int j = 0; j < last; j++) {
            const int corners[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            for (const auto& c : corners) {
                const float* p = &uv[2 * (c[0] * n + c[1])];
                drawTexCoord2f(rect[0] + p[0] * (rect[2] - rect[0]), rect[1] + p[1] * (rect[3] - rect[1]));
                drawVertex3f((float)c[1], (float)(last - c[0]), 0);
            }
        }
    drawEnd();
    perspective2dEnd();
}

std::vector<float> sceneGrid(void (*compute)(float, GridPoint[GRID_SIZE][GRID_SIZE]), float p) {
    static GridPoint grid[GRID_SIZE][GRID_SIZE];
    compute(p, grid);
    return std::vector<float>(&grid[0][0].u, &grid[0][0].u + 2 * GRID_SIZE * GRID_SIZE);
}

std::vector<float> distortionGrid(float strength) {
    drawScreenRun2(nullptr, strength); // nothing captured: fills the grid and draws nothing
    std::vector<float> uv(2 * DISTORTION_GRID_SIZE * DISTORTION_GRID_SIZE);
    for (int i = 0; i < DISTORTION_GRID_SIZE; i++)
        for (int j = 0; j < DISTORTION_GRID_SIZE; j++) {
            float* p = &uv[2 * (i * DISTORTION_GRID_SIZE + j)];
            glowDistortionGridPoint(i, j, &p[0], &p[1]);
        }
    return uv;
}

} // namespace

// Each grid has cells whose corners differ a lot, so that the wrong diagonal, corner or row, or
// coordinates stored too coarsely, change the picture; the two drawings are held to the rule the
// show's pictures keep when the drawing code changes.
TEST_F(GraphicsTest, GridShadersMatchTheGridDrawnCellByCell) {
    const float ALL[4] = {0, 0, 1, 1}, PART[4] = {0.1f, 0.2f, 0.6f, 0.9f}; // s0, t0, s1, t1
    const float CRIMSON[4] = {1, 0, 0, 1}, TINT[4] = {0.9f, 0.8f, 1, 1}, VEIL[4] = {1, 1, 1, 0.7f};
    struct Case {
        const char* what;
        void (*scene)(float p, uint32_t texture); // the scene's own drawing; null: drawCoordinateGrid
        void (*compute)(float p, GridPoint grid[GRID_SIZE][GRID_SIZE]); // null: the distortion's grid
        float p;                                                        // progress, or strength
        const float *rect, *color;
        bool blend, alphaTest;
    };
    const Case cases[] = {
        {"globe, blended", moneyGlobeDrawGrid, moneyGlobeComputeGrid, 0.37f, ALL, CRIMSON, true, false},
        {"credits, alpha-tested", creditDrawGrid, creditComputeGrid, 0.61f, ALL, CRIMSON, false, true},
        {"credits as coordinates", nullptr, creditComputeGrid, 0.61f, ALL, TINT, false, false},
        {"distortion into part of the texture", nullptr, nullptr, 4, PART, VEIL, true, false},
    };
    uint32_t picture = makeNoisePicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = c.compute ? GRID_SIZE : DISTORTION_GRID_SIZE;
        std::vector<float> uv = c.compute ? sceneGrid(c.compute, c.p) : distortionGrid(c.p);
        std::vector<BenchPixel> frames[2];
        for (int way = 0; way < 2; way++) {
            drawClearColor(0.2f, 0.4f, 0.6f, 1);
            drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
            viewReset();
            if (c.alphaTest)
                drawEnable(DRAW_ALPHA_TEST);
            drawAlphaFunc(DRAW_GREATER, 0.5f);
            if (c.blend)
                drawEnable(DRAW_BLEND);
            drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
            drawEnable(DRAW_TEXTURE_2D);
            drawBindTexture(picture);
            drawColor4f(c.color[0], c.color[1], c.color[2], c.color[3]);
            if (way == 0)
                drawCellsAsQuads(uv, n, c.rect);
            else if (c.scene)
                c.scene(c.p, picture);
            else
                drawCoordinateGrid(uv.data(), n, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
            drawDisable(DRAW_ALPHA_TEST);
            drawDisable(DRAW_BLEND);
            drawDisable(DRAW_TEXTURE_2D);
            frames[way] = benchReadRegion(0, 0, 1280, 720);
        }
        long sum[3] = {0, 0, 0};
        int off = 0, drawn = 0;
        for (size_t k = 0; k < frames[0].size(); k++) {
            const BenchPixel a = frames[0][k], b = frames[1][k];
            int d[3] = {abs(a.r - b.r), abs(a.g - b.g), abs(a.b - b.b)};
            for (int ch = 0; ch < 3; ch++)
                sum[ch] += d[ch];
            off += d[0] > 8 || d[1] > 8 || d[2] > 8;
            drawn += !same(a, {51, 102, 153, 255});
        }
        double count = (double)frames[0].size();
        for (int ch = 0; ch < 3; ch++)
            EXPECT_LE(sum[ch] / count, 0.25) << "mean difference of channel " << ch;
        EXPECT_LE(off / count, 0.001) << "share of pixels off by more than 8";
        EXPECT_GT(drawn / count, 0.4) << "the grid covers the frame";
    }
    drawTextureDelete(picture);

    // The grid shaders compile in both dialects; drawing goes on with the layer's own colouring.
    std::string log;
    EXPECT_EQ(drawCheckPrograms(true, &log), 0) << log;
    EXPECT_EQ(drawCheckPrograms(false, &log), 0) << log;
    EXPECT_EQ(drawGetActiveTexture(), 0);
    drawActiveTexture(1);
    EXPECT_FALSE(drawIsEnabled(DRAW_TEXTURE_2D));
    drawActiveTexture(0);
    SetUp();
    perspective2dBegin(1280, 720);
    drawColor4f(0, 1, 0, 1);
    drawRectf(0, 0, 10, 10);
    perspective2dEnd();
    EXPECT_TRUE(same(benchReadPixel(5, 5), GREEN));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- Pipeline records

namespace {

// A record unlike p in every field, so that a field a record failed to set shows.
DrawPipeline unlike(const DrawPipeline& p) {
    return {!p.blend,     DRAW_DST_COLOR, DRAW_ONE_MINUS_DST_ALPHA,
            !p.depthTest, DRAW_GEQUAL,    !p.depthWrite,
            !p.alphaTest, DRAW_NOTEQUAL,  p.alphaRef > 0.5f ? 0.25f : 0.75f};
}

} // namespace

// Each named record sets every field it holds, whatever the state before, and a push and pop
// around another record brings it back whole. The layer's own record is where it starts from.
TEST(PipelineRecords, ApplyingSetsEveryFieldAndPopBringsItBack) {
    struct Named {
        const char* name;
        const DrawPipeline* record;
    };
    const Named records[] = {
        {"DRAW_PIPELINE_DEFAULT", &DRAW_PIPELINE_DEFAULT},
        {"PIPELINE_OPAQUE", &PIPELINE_OPAQUE},
        {"PIPELINE_ALPHA", &PIPELINE_ALPHA},
        {"PIPELINE_ADDITIVE", &PIPELINE_ADDITIVE},
        {"PIPELINE_OVERLAY", &PIPELINE_OVERLAY},
    };
    drawDeinit(); // the record at the layer's defaults, as a start leaves it
    benchExpectPipeline(drawGetPipeline(), DRAW_PIPELINE_DEFAULT);
    for (const Named& n : records) {
        SCOPED_TRACE(n.name);
        const DrawPipeline before = unlike(*n.record);
        drawApplyPipeline(&before);
        drawApplyPipeline(n.record);
        benchExpectPipeline(drawGetPipeline(), *n.record);
        drawPushState();
        drawApplyPipeline(&before);
        drawPopState();
        benchExpectPipeline(drawGetPipeline(), *n.record);
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}
