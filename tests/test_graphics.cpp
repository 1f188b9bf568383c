// View set-up and placed pictures, read back from the frame: placement, centring modes, scale,
// rotation, upright orientation, colour modulation and the state left behind.
#include <gtest/gtest.h>

#include "core/window.h"
#include "render/draw.h"
#include "render/graphics.h"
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
        drawInit();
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
