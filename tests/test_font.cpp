// TrueType text read back from the frame: truncated origin, upright glyphs, the colour left behind,
// empty strings, the textured quad of drawText3d, a missing font, and nextpoweroftwo.
// A DejaVu font of the system stands in for the show's font.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "render/font.h"
#include "render/graphics.h"
#include "support/testbench.h"

namespace {

const char* const TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int AREA_W = 400, AREA_H = 300; // frame region the text is drawn into

struct Bounds {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};

// Lit pixels of the lower-left AREA_W x AREA_H region, rows bottom first.
std::vector<bool> litArea() {
    std::vector<BenchPixel> pixels = benchReadRegion(0, 0, AREA_W, AREA_H);
    std::vector<bool> lit(pixels.size());
    for (size_t i = 0; i < pixels.size(); i++)
        lit[i] = pixels[i].r > 128;
    return lit;
}

Bounds bounds(const std::vector<bool>& lit) {
    Bounds b;
    for (int y = 0; y < AREA_H; y++)
        for (int x = 0; x < AREA_W; x++)
            if (lit[(size_t)y * AREA_W + x]) {
                b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                b.count++;
            }
    return b;
}

// Lit pixels in one row of the area.
int litInRow(const std::vector<bool>& lit, int y) {
    int n = 0;
    for (int x = 0; x < AREA_W; x++)
        n += lit[(size_t)y * AREA_W + x];
    return n;
}

class FontTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(1280, 720));
        fontInitPath(TEST_FONT);
    }
    static void TearDownTestSuite() {
        fontDeinit();
        benchCloseWindow();
    }
    void SetUp() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        perspective2dBegin(1280, 720);
    }
    void TearDown() override { perspective2dEnd(); }

    // The area after drawing the text at (x, y) on a cleared frame.
    static std::vector<bool> drawn(float x, float y, const char* text) {
        glClear(GL_COLOR_BUFFER_BIT);
        drawText2d(x, y, text);
        return litArea();
    }

    static void currentColour(GLfloat out[4]) { glGetFloatv(GL_CURRENT_COLOR, out); }
};

TEST_F(FontTest, OriginIsTruncatedNotRounded) {
    struct {
        float x, y, sameAsX, sameAsY, shiftedX, shiftedY;
    } cases[] = {
        {10.9f, 20.9f, 10, 20, 11, 21},
        {-3.5f, 0.0f, -3, 0, -4, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        std::vector<bool> atFraction = drawn(c.x, c.y, "Hg");
        EXPECT_GT(bounds(atFraction).count, 100);
        EXPECT_EQ(atFraction, drawn(c.sameAsX, c.sameAsY, "Hg"));
        EXPECT_NE(atFraction, drawn(c.shiftedX, c.shiftedY, "Hg"));
    }
    // The text's pixels follow the origin one for one.
    Bounds a = bounds(drawn(10, 20, "Hg")), b = bounds(drawn(15, 27, "Hg"));
    EXPECT_EQ(b.minX - a.minX, 5);
    EXPECT_EQ(b.minY - a.minY, 7);
}

TEST_F(FontTest, TextStandsUprightAsWhitePoints) {
    // "L": the bottom of the glyph is its wide foot, the top its narrow stem.
    std::vector<bool> lit = drawn(20, 20, "L");
    Bounds b = bounds(lit);
    ASSERT_GT(b.count, 100);
    EXPECT_GT(litInRow(lit, b.minY + 2), 3 * litInRow(lit, b.maxY - 2));
    BenchPixel p = {};
    for (int y = b.minY; y <= b.maxY && p.r == 0; y++)
        for (int x = b.minX; x <= b.maxX; x++)
            if (lit[(size_t)y * AREA_W + x]) {
                p = benchReadPixel(x, y);
                break;
            }
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
}

TEST_F(FontTest, ColourAfterDrawing) {
    GLfloat c[4];
    // An empty string draws nothing and leaves the caller's colour.
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ(bounds(drawn(10, 10, "")).count, 0);
    drawText3d("");
    EXPECT_EQ(bounds(litArea()).count, 0);
    currentColour(c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    // A drawn string leaves opaque white, whatever was set before.
    glColor4f(1, 0, 0, 0.2f);
    drawText2d(10, 10, "A");
    currentColour(c);
    EXPECT_EQ(std::vector<GLfloat>(c, c + 4), std::vector<GLfloat>({1, 1, 1, 1}));
}

TEST_F(FontTest, TextSizeIsStoredButNotApplied) {
    std::vector<bool> before = drawn(10, 10, "W");
    setTextSize(2, 2);
    std::vector<bool> after = drawn(10, 10, "W");
    setTextSize(1, 1);
    EXPECT_EQ(before, after);
}

TEST_F(FontTest, Text3dDrawsAnUprightTexturedQuad) {
    // The show's state: blending with source alpha and an alpha test dropping alpha 0.1 or less.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glColor4f(1, 1, 1, 1);
    glTranslatef(30, 40, 0);
    drawText3d("L");
    std::vector<bool> lit = litArea();
    Bounds b = bounds(lit);
    ASSERT_GT(b.count, 100);
    // Only the glyph shows (not the whole quad), above and right of the origin, upright.
    EXPECT_GE(b.minX, 30);
    EXPECT_GE(b.minY, 40);
    EXPECT_LT(b.count, (b.maxX - b.minX + 1) * (b.maxY - b.minY + 1) / 2);
    EXPECT_GT(litInRow(lit, b.minY + 2), 3 * litInRow(lit, b.maxY - 2));
    // The matrix is restored and the temporary texture is gone.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 30.0f);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(FontTest, MissingOrDamagedFontDrawsNothing) {
    // A missing file, and a damaged font whose line height is negative (SDL_ttf would size its
    // surfaces from it; found by the font fuzzer).
    for (const char* path :
         {"data/gfx/no-such-font.ttf", PLOVNIK_SOURCE_DIR "/fuzz/seeds/fuzz_font/negative_line_height.ttf"}) {
        SCOPED_TRACE(path);
        fontDeinit();
        fontInitPath(path);
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        EXPECT_EQ(bounds(drawn(10, 10, "Text")).count, 0);
        EXPECT_EQ(fontCoveredPixels("Text"), 0);
        drawText3d("Text");
        EXPECT_EQ(bounds(litArea()).count, 0);
        GLfloat c[4];
        currentColour(c);
        EXPECT_FLOAT_EQ(c[0], 0.5f);
    }
    fontDeinit();
    fontDeinit(); // twice is harmless
    EXPECT_EQ(bounds(drawn(10, 10, "Text")).count, 0);
    fontInitPath(TEST_FONT);
    EXPECT_GT(bounds(drawn(10, 10, "Text")).count, 100);
    EXPECT_EQ(fontCoveredPixels("Text"), bounds(drawn(10, 10, "Text")).count);
}

TEST(NextPowerOfTwo, Table) {
    struct {
        int x, expected;
    } cases[] = {{0, 0},
                 {-5, 0},
                 {1, 1},
                 {2, 2},
                 {3, 4},
                 {100, 128},
                 {128, 128},
                 {129, 256},
                 {300, 512},
                 {1 << 29, 1 << 29},
                 {(1 << 29) + 1, 1 << 30}};
    for (auto& c : cases)
        EXPECT_EQ(nextpoweroftwo(c.x), c.expected) << c.x;
}

} // namespace
