// TrueType text read back from the frame: truncated origin, upright glyphs, the colour left behind,
// empty strings, the textured quad of drawText3d, a missing font, and nextpoweroftwo; damaged fonts
// that give no glyphs, named once in a test and in the capture tool; then the
// cached one-quad text against the points it stands for, over the backgrounds and in the states
// the show draws text in; last, text stretched or shrunk on its way to the window, solid and in the
// shape it has at the screen's own size. A DejaVu font of the system stands in for the show's font
// in the first group; the others use the show's font.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/window.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"
#include "scenes/money_globe.h"
#include "support/program.h"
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
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        drawDisable(DRAW_BLEND);
        drawDisable(DRAW_ALPHA_TEST);
        drawDisable(DRAW_TEXTURE_2D);
        perspective2dBegin(1280, 720);
    }
    void TearDown() override { perspective2dEnd(); }

    // The area after drawing the text at (x, y) on a cleared frame.
    static std::vector<bool> drawn(float x, float y, const char* text) {
        drawClear(DRAW_CLEAR_COLOR);
        drawText2d(x, y, text);
        return litArea();
    }

    static void currentColour(float out[4]) { drawGetColor(out); }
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
    float c[4];
    // An empty string draws nothing and leaves the caller's colour.
    drawColor4f(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ(bounds(drawn(10, 10, "")).count, 0);
    drawText3d("");
    EXPECT_EQ(bounds(litArea()).count, 0);
    currentColour(c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    // A drawn string leaves opaque white, whatever was set before.
    drawColor4f(1, 0, 0, 0.2f);
    drawText2d(10, 10, "A");
    currentColour(c);
    EXPECT_EQ(std::vector<float>(c, c + 4), std::vector<float>({1, 1, 1, 1}));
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
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawEnable(DRAW_ALPHA_TEST);
    drawAlphaFunc(DRAW_GREATER, 0.1f);
    drawColor4f(1, 1, 1, 1);
    drawTranslatef(30, 40, 0);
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
    float m[16];
    drawGetMatrix(DRAW_MODELVIEW, m);
    EXPECT_EQ(m[12], 30.0f);
    EXPECT_EQ(drawGetBoundTexture(), 0u);
    EXPECT_TRUE(drawIsEnabled(DRAW_TEXTURE_2D));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

TEST_F(FontTest, MissingOrDamagedFontDrawsNothing) {
    // A missing file, an empty one, a folder, and a damaged font whose line height is negative
    // (SDL_ttf would size its surfaces from it; found by the font fuzzer).
    const std::string empty = testing::TempDir() + "empty-font.ttf";
    FILE* file = fopen(empty.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    for (const char* path : {"data/gfx/no-such-font.ttf", empty.c_str(), "data/gfx",
                             PLOVNIK_SOURCE_DIR "/fuzz/seeds/fuzz_font/negative_line_height.ttf"}) {
        SCOPED_TRACE(path);
        fontDeinit();
        fontInitPath(path);
        drawColor4f(0.5f, 0.5f, 0.5f, 1);
        EXPECT_EQ(bounds(drawn(10, 10, "Text")).count, 0);
        EXPECT_EQ(fontCoveredPixels("Text"), 0);
        drawText3d("Text");
        EXPECT_EQ(bounds(litArea()).count, 0);
        float c[4];
        currentColour(c);
        EXPECT_FLOAT_EQ(c[0], 0.5f);
    }
    remove(empty.c_str());
    fontDeinit();
    fontDeinit(); // twice is harmless
    EXPECT_EQ(bounds(drawn(10, 10, "Text")).count, 0);
    fontInitPath(TEST_FONT);
    EXPECT_GT(bounds(drawn(10, 10, "Text")).count, 100);
    EXPECT_EQ(fontCoveredPixels("Text"), bounds(drawn(10, 10, "Text")).count);
}

// ---- Fonts that open but give no glyphs

const char* const SHOW_FONT_FILE = "data/gfx/ZivezOdar.ttf";

// Offset and length of a table of a TrueType font; 0, 0 when it has none.
std::pair<size_t, size_t> fontTable(const std::vector<unsigned char>& font, const char* tag) {
    auto word = [&](size_t at) {
        return ((uint32_t)font[at] << 24) | ((uint32_t)font[at + 1] << 16) | ((uint32_t)font[at + 2] << 8) |
               font[at + 3];
    };
    size_t tables = font.size() >= 12 ? (size_t)(font[4] << 8 | font[5]) : 0;
    for (size_t i = 0; i < tables && 12 + 16 * i + 16 <= font.size(); i++)
        if (memcmp(&font[12 + 16 * i], tag, 4) == 0)
            return {word(12 + 16 * i + 8), word(12 + 16 * i + 12)};
    return {0, 0};
}

void put16(std::vector<unsigned char>& font, size_t at, int value) {
    font[at] = (unsigned char)((unsigned)value >> 8);
    font[at + 1] = (unsigned char)value;
}

// A font damaged in one of the ways a damaged download or a bad edit leaves it, and what it gives.
struct DamagedFont {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* says; // in the one line on standard error
};

// The show's font damaged in each way met: every one opens (or used to) and drew no text.
std::vector<DamagedFont> damagedFonts(const std::vector<unsigned char>& font) {
    const char* noGlyphs = " gives no glyphs for \"";
    std::vector<DamagedFont> cases;
    cases.push_back(
        {"cut in half", std::vector<unsigned char>(font.begin(), font.begin() + font.size() / 2), noGlyphs});
    std::vector<unsigned char> b = font;
    auto glyf = fontTable(font, "glyf");
    for (size_t i = glyf.first; i < glyf.first + glyf.second && i < b.size(); i++)
        b[i] = (unsigned char)(i * 37);
    cases.push_back({"scrambled glyph outlines", b, noGlyphs});
    b = font;
    put16(b, fontTable(font, "head").first + 50, 7); // indexToLocFormat: only 0 and 1 exist
    cases.push_back({"index format 7", b, noGlyphs});
    b = font;
    put16(b, fontTable(font, "maxp").first + 4, 0); // numGlyphs
    cases.push_back({"no glyphs", b, noGlyphs});
    b = font;
    size_t os2 = fontTable(font, "OS/2").first;
    // Typographic ascender, descender, line gap, then the Windows ascent and descent.
    const int extreme[] = {32767, -32768, 32767, 65535, 65535};
    for (int i = 0; i < 5; i++)
        put16(b, os2 + 68 + 2 * i, extreme[i]);
    cases.push_back({"extreme OS/2 metrics", b, " (its line height is out of range)"});
    return cases;
}

TEST_F(FontTest, AFontThatGivesNoGlyphsIsNamedOnce) {
    std::vector<unsigned char> font = benchReadFile(SHOW_FONT_FILE);
    if (font.empty())
        GTEST_SKIP() << "no " << SHOW_FONT_FILE;
    ASSERT_NE(fontTable(font, "OS/2").first, 0u);
    std::vector<DamagedFont> cases = damagedFonts(font);
    cases.push_back({"intact", font, nullptr});
    int n = 0;
    for (const DamagedFont& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own each: the report is once per file per run.
        const std::string path = testing::TempDir() + "damaged-font-" + std::to_string(n++) + ".ttf";
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        fclose(file);
        testing::internal::CaptureStderr();
        fontDeinit();
        fontInitPath(path.c_str());
        // Blanks light nothing in any font and are not what is reported; every later line is drawn
        // through each path the text takes, frame after frame.
        int lit = 0;
        for (const char* text : {"   ", "TRUMBLEX", "We control", "TRUMBLEX"}) {
            lit += bounds(drawn(10, 10, text)).count;
            drawText2dPoints(10, 10, text);
            lit += fontCoveredPixels(text);
        }
        std::string said = testing::internal::GetCapturedStderr();
        remove(path.c_str());
        if (!c.says) {
            EXPECT_EQ(said, "");
            EXPECT_GT(lit, 1000);
            continue;
        }
        EXPECT_EQ(lit, 0);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("; the text will not be drawn\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("\"   \""), std::string::npos) << said;
    }
    fontDeinit();
    fontInitPath(TEST_FONT);
}

TEST(DamagedFontInTheShow, TheTitleTheCreditsAndTheScatterNameItOnce) {
    // A copy of the data folder with the damaged font, captured where text is drawn: the title
    // (0:15), the credits (1:10) and the showcase's text scatter (0:50). The run goes on and exits
    // 0; the font is named in one line, not once a frame.
    std::vector<unsigned char> font = benchReadFile(SHOW_FONT_FILE);
    if (font.empty())
        GTEST_SKIP() << "no " << SHOW_FONT_FILE;
    const std::string dir = testing::TempDir() + "damaged-font-show";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(PLOVNIK_SOURCE_DIR "/data", dir + "/data",
                          std::filesystem::copy_options::recursive);
    struct Run {
        std::vector<std::string> args;
        bool everyFont; // run for every damaged font, else for the first alone
    };
    const Run runs[] = {{{"--at", "0:15"}, true},
                        {{"--from", "1:10", "--to", "1:10.1", "--fps", "30"}, false},
                        {{"--showcase", "--from", "0:50", "--to", "0:50.1", "--fps", "30"}, false}};
    std::vector<DamagedFont> cases = damagedFonts(font);
    for (size_t i = 0; i < cases.size(); i++) {
        std::ofstream(dir + "/data/gfx/ZivezOdar.ttf", std::ios::binary | std::ios::trunc)
            .write((const char*)cases[i].bytes.data(), (std::streamsize)cases[i].bytes.size());
        for (const Run& run : runs) {
            if (!run.everyFont && i > 0)
                continue;
            SCOPED_TRACE(std::string(cases[i].name) + " at " + run.args[run.args.size() > 2 ? 2 : 1]);
            std::vector<std::string> args = run.args;
            args.insert(args.end(), {"--out", dir + "/frames"});
            Program p = programStart(PLOVNIK_CAPTURE_BINARY, args, {}, dir);
            ProgramResult r = programWait(p, 120.0);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            // The line names the file and what is lost; the text quoted is the first the run drew.
            const bool refused = std::string(cases[i].says).find("line height") != std::string::npos;
            const std::string line = std::string("plovnik-capture: ") + (refused ? "cannot load " : "") +
                                     "data/gfx/ZivezOdar.ttf" + cases[i].says;
            size_t at = r.output.find(line);
            EXPECT_NE(at, std::string::npos) << r.output;
            EXPECT_NE(r.output.find("; the text will not be drawn\n", at), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("ZivezOdar"), r.output.rfind("ZivezOdar")) << r.output;
        }
    }
    std::filesystem::remove_all(dir);
}

// ---- The cached text against the points

const char* const SHOW_FONT = "data/gfx/ZivezOdar.ttf";
const int W = 1280, H = 720;

enum Background { BLACK, WHITE, PICTURE, BLENDED_GRID };
const char* const BACKGROUND_NAMES[] = {"black", "white", "picture", "blended grid"};

// Drawing state a caller may draw text in.
struct TextState {
    const char* name;
    bool smooth;              // smoothed points
    bool blend;               // blending on
    DrawBlendFactor src, dst; // its factors
    bool alphaTest;           // alpha test dropping alpha 0.1 or less
    float shiftX, shiftY;     // modelview translation (pixels)
    float scale;              // modelview scale
    float pointSize;
    bool textured; // two-dimensional texturing left on by the caller
};

const TextState SHOW_STATE = {"show", true, false, DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA, true, 0,
                              0,      1,    1,     false};

class TextPathsTest : public ::testing::Test {
  protected:
    static Texture picture, pentagram;

    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(W, H));
        fontInitPath(SHOW_FONT);
        picture = imageLoadImage("data/gfx/vek2.png");
        pentagram = imageLoadImage("data/gfx/pentagram.png");
        ASSERT_NE(picture.textureId, 0u);
        setTextureSizeToScreenSize(&picture);
    }
    static void TearDownTestSuite() {
        fontDeinit();
        benchCloseWindow();
    }

    static void drawBackground(Background b) {
        drawViewport(0, 0, W, H);
        drawClearColor(b == WHITE ? 1.0f : 0.0f, b == WHITE ? 1.0f : 0.0f, b == WHITE ? 1.0f : 0.0f, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        drawEnable(DRAW_ALPHA_TEST);
        drawAlphaFunc(DRAW_GREATER, 0.1f);
        viewReset();
        drawColor4f(1, 1, 1, 1);
        if (b == PICTURE) {
            showImage(picture);
        } else if (b == BLENDED_GRID) {
            static GridPoint grid[GRID_SIZE][GRID_SIZE];
            moneyGlobeComputeGrid(0.3f, grid);
            drawScreenGrid(grid, pentagram.textureId, true);
        }
    }

    static void enter(const TextState& s) {
        perspective2dBegin(W, H);
        drawTranslatef(s.shiftX, s.shiftY, 0);
        drawScalef(s.scale, s.scale, 1);
        s.smooth ? drawEnable(DRAW_POINT_SMOOTH) : drawDisable(DRAW_POINT_SMOOTH);
        if (s.blend) {
            drawEnable(DRAW_BLEND);
            drawBlendFunc(s.src, s.dst);
        } else {
            drawDisable(DRAW_BLEND);
        }
        s.alphaTest ? drawEnable(DRAW_ALPHA_TEST) : drawDisable(DRAW_ALPHA_TEST);
        drawPointSize(s.pointSize);
        drawBindTexture(pentagram.textureId);
        s.textured ? drawEnable(DRAW_TEXTURE_2D) : drawDisable(DRAW_TEXTURE_2D);
        drawColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    }
    static void leave() {
        drawPointSize(1);
        drawDisable(DRAW_TEXTURE_2D);
        drawBindTexture(0);
        drawEnable(DRAW_POINT_SMOOTH);
        perspective2dEnd();
    }

    // The whole window after drawing the text one way over the background.
    static std::vector<BenchPixel> frame(Background b, const TextState& s, float x, float y, const char* text,
                                         bool cached, bool* cachedDrew = nullptr) {
        drawBackground(b);
        enter(s);
        if (cached) {
            bool drew = drawText2dCached(x, y, text);
            if (cachedDrew)
                *cachedDrew = drew;
        } else {
            drawText2dPoints(x, y, text);
        }
        leave();
        return benchReadRegion(0, 0, W, H);
    }

    // Largest difference of one channel between two frames, and where.
    static int largestDifference(const std::vector<BenchPixel>& a, const std::vector<BenchPixel>& b,
                                 size_t* where) {
        int largest = 0;
        for (size_t i = 0; i < a.size(); i++) {
            int d = std::max({abs(a[i].r - b[i].r), abs(a[i].g - b[i].g), abs(a[i].b - b[i].b)});
            if (d > largest) {
                largest = d;
                *where = i;
            }
        }
        return largest;
    }

    static int countWhite(const std::vector<BenchPixel>& f) {
        int n = 0;
        for (const BenchPixel& p : f)
            n += p.r == 255 && p.g == 255 && p.b == 255;
        return n;
    }
};
Texture TextPathsTest::picture, TextPathsTest::pentagram;

struct TextCase {
    const char* text;
    float x, y;
};
// The show's three lines where it draws them, a fractional and a negative origin, and text running
// off the right and top edges.
const TextCase TEXT_CASES[] = {{"TRUMBLEX", 350, 50}, {"CODE  ZORVIK", 0, 620}, {"MUSIC MELQUOD", 0, 520},
                               {"Hg", 10.9f, 20.9f},  {"Hg", -3.5f, 0},         {"Ayq", 1200, 660}};

TEST_F(TextPathsTest, CachedQuadMatchesThePointsWithinTwoLevels) {
    const TextState states[] = {
        SHOW_STATE,
        {"blended", true, true, DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA, true, 0, 0, 1, 1, false},
        {"added, no alpha test", true, true, DRAW_ONE, DRAW_ONE, false, 0, 0, 1, 1, false},
        {"unsmoothed, no alpha test", false, false, DRAW_ONE, DRAW_ZERO, false, 0, 0, 1, 1, false},
        {"shifted by whole pixels", true, false, DRAW_ONE, DRAW_ZERO, true, 13, -7, 1, 1, false},
    };
    for (const TextState& s : states)
        for (const TextCase& c : TEXT_CASES)
            for (Background b : {BLACK, WHITE, PICTURE, BLENDED_GRID}) {
                SCOPED_TRACE(std::string(s.name) + ", \"" + c.text + "\" at " + std::to_string(c.x) + ", " +
                             std::to_string(c.y) + " over " + BACKGROUND_NAMES[b]);
                std::vector<BenchPixel> points = frame(b, s, c.x, c.y, c.text, false);
                bool drew = false;
                std::vector<BenchPixel> quad = frame(b, s, c.x, c.y, c.text, true, &drew);
                ASSERT_TRUE(drew);
                size_t where = 0;
                int d = largestDifference(points, quad, &where);
                EXPECT_LE(d, 2) << "at x " << where % W << ", y " << where / W;
                if (b == BLACK) {
                    EXPECT_GT(countWhite(points), 300); // the text is there to compare
                }
                float colour[4];
                drawGetColor(colour);
                EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>({1, 1, 1, 1}));
            }
}

TEST_F(TextPathsTest, StatesTheQuadCannotMatchFallBackToThePoints) {
    // Off the pixel grid the one-to-one quad steps aside for the text rendered to fit the mapping.
    const TextState offGrid[] = {
        {"scaled", true, false, DRAW_ONE, DRAW_ZERO, true, 0, 0, 1.5f, 1, false},
        {"half-pixel shift", true, false, DRAW_ONE, DRAW_ZERO, true, 0.5f, 0, 1, 1, false},
    };
    for (const TextState& s : offGrid) {
        SCOPED_TRACE(s.name);
        drawBackground(BLACK);
        enter(s);
        EXPECT_FALSE(drawText2dCached(350, 50, "TRUMBLEX"));
        EXPECT_TRUE(drawText2dScaled(350, 50, "TRUMBLEX"));
        leave();
        EXPECT_GT(countWhite(benchReadRegion(0, 0, W, H)), 300);
    }
    // States under which no quad colours pixels as the points do: every path but the points refuses.
    const TextState states[] = {
        {"point size 3", true, false, DRAW_ONE, DRAW_ZERO, true, 0, 0, 1, 3, false},
        {"textured", true, false, DRAW_ONE, DRAW_ZERO, true, 0, 0, 1, 1, true},
        {"subtracting blend", true, true, DRAW_ZERO, DRAW_ONE_MINUS_SRC_COLOR, true, 0, 0, 1, 1, false},
        {"textured and scaled", true, false, DRAW_ONE, DRAW_ZERO, true, 0, 0, 1.5f, 1, true},
    };
    for (const TextState& s : states) {
        SCOPED_TRACE(s.name);
        bool drew = true;
        frame(PICTURE, s, 350, 50, "TRUMBLEX", true, &drew);
        EXPECT_FALSE(drew);
        drawBackground(PICTURE);
        enter(s);
        EXPECT_FALSE(drawText2dScaled(350, 50, "TRUMBLEX"));
        leave();
        // drawText2d then draws the points themselves.
        std::vector<BenchPixel> points = frame(PICTURE, s, 350, 50, "TRUMBLEX", false);
        drawBackground(PICTURE);
        enter(s);
        drawText2d(350, 50, "TRUMBLEX");
        leave();
        size_t where = 0;
        EXPECT_EQ(largestDifference(points, benchReadRegion(0, 0, W, H), &where), 0);
    }
    // Texturing on another unit than the active one textures the points too.
    ASSERT_EQ(drawGetTextureUnits(), 2);
    drawBackground(BLACK);
    enter(SHOW_STATE);
    drawActiveTexture(1);
    drawEnable(DRAW_TEXTURE_2D);
    drawActiveTexture(0);
    EXPECT_FALSE(drawText2dCached(350, 50, "TRUMBLEX"));
    drawActiveTexture(1);
    drawDisable(DRAW_TEXTURE_2D);
    drawActiveTexture(0);
    EXPECT_TRUE(drawText2dCached(350, 50, "TRUMBLEX"));
    leave();
    // A viewport smaller than the window, mapped one to one: a smoothed point on its left edge
    // lights a pixel outside it, which a quad clipped to the viewport would miss, so text crossing
    // the edge falls back; text inside it does not.
    drawBackground(BLACK);
    drawDisable(DRAW_BLEND);
    drawViewport(100, 100, 1000, 500);
    perspective2dBegin(1000, 500);
    EXPECT_FALSE(drawText2dCached(0, 20, "Hg"));
    EXPECT_TRUE(drawText2dCached(300, 200, "Hg"));
    perspective2dEnd();
    drawViewport(0, 0, W, H);
}

TEST_F(TextPathsTest, CacheFollowsTheFontTheWindowAndManyStrings) {
    auto matches = [&](const char* text) {
        std::vector<BenchPixel> points = frame(PICTURE, SHOW_STATE, 40, 300, text, false);
        bool drew = false;
        std::vector<BenchPixel> quad = frame(PICTURE, SHOW_STATE, 40, 300, text, true, &drew);
        size_t where = 0;
        return drew && largestDifference(points, quad, &where) <= 2;
    };
    EXPECT_TRUE(matches("Hg"));
    // Another font: the string is drawn in it, not from the first font's texture.
    fontDeinit();
    fontInitPath(TEST_FONT);
    EXPECT_TRUE(matches("Hg"));
    // A new window has a new context: textures of the old one are not used.
    benchCloseWindow();
    ASSERT_TRUE(benchOpenWindow(W, H));
    picture = imageLoadImage("data/gfx/vek2.png");
    pentagram = imageLoadImage("data/gfx/pentagram.png");
    setTextureSizeToScreenSize(&picture);
    EXPECT_TRUE(matches("Hg"));
    // More strings than the cache holds, then the first again.
    for (int i = 0; i < 40; i++) {
        std::string text = "line " + std::to_string(i);
        enter(SHOW_STATE);
        drawText2dCached(0, 0, text.c_str());
        leave();
    }
    EXPECT_TRUE(matches("Hg"));
    EXPECT_TRUE(matches("line 3"));
    // Making a string's texture leaves the caller's texture bound.
    enter(SHOW_STATE);
    EXPECT_TRUE(drawText2dCached(0, 0, "a string not drawn before"));
    EXPECT_EQ(drawGetBoundTexture(), pentagram.textureId);
    // A string wider than the largest texture stays with the points.
    int largest = drawGetMaxTextureSize();
    EXPECT_FALSE(drawText2dCached(0, 0, std::string((size_t)largest / 40, 'W').c_str()));
    leave();
    fontDeinit();
    fontInitPath(SHOW_FONT);
}

// ---- Text stretched or shrunk on its way to the window

// A string drawn where the screen's 1280 x 720 pixels are stretched or shrunk on their way to the
// window: by a window of another size, which the screen fills, or by the caller's own scale.
struct StretchCase {
    const char* name;
    int windowW, windowH;
    float callerScale; // modelview scale set before drawing
    const char* text;
    float x, y; // where the text is drawn, before the caller's scale
};
const StretchCase STRETCH_CASES[] = {
    {"2000 x 1200 window", 2000, 1200, 1, "TRUMBLEX", 350, 50},
    {"3840 x 2160 window", 3840, 2160, 1, "TRUMBLEX", 350, 50},
    {"1920 x 1080 window", 1920, 1080, 1, "MUSIC MELQUOD", 0, 520},
    {"640 x 480 window", 640, 480, 1, "CODE  ZORVIK", 0, 620},
    {"scaled twice by the caller", 1280, 720, 2, "Hg", 10.9f, 20.9f},
};
const int CASE_COUNT = sizeof STRETCH_CASES / sizeof STRETCH_CASES[0];
// How far (screen pixels) the outline may move when the font is rendered at another size; where the
// window shrinks the screen, at least one window pixel.
const int OUTLINE_SLACK = 1;

class StretchedTextTest : public ::testing::Test {
  protected:
    // Each case's text at 1280 x 720, one to one: every screen pixel its points light, rows bottom
    // first, and how many.
    struct Picture {
        std::vector<bool> lit;
        int count = 0;
    };
    static Picture pictures[CASE_COUNT];

    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(W, H));
        fontInitPath(SHOW_FONT);
        for (int i = 0; i < CASE_COUNT; i++) {
            const StretchCase& c = STRETCH_CASES[i];
            std::vector<BenchPixel> points = draw(c, true, 1), text = draw(c, false, 1);
            Picture& p = pictures[i];
            p.lit.resize(points.size());
            for (size_t k = 0; k < points.size(); k++) {
                p.lit[k] = points[k].r == 255;
                p.count += p.lit[k];
                // At the screen's own size drawText2d is the points' picture, pixel for pixel.
                ASSERT_EQ(text[k].r, points[k].r) << c.name << " at x " << k % W << ", y " << k / W;
            }
        }
        benchCloseWindow();
    }
    static void TearDownTestSuite() { fontDeinit(); }

    // Screen pixels with every (all) or any (!all) pixel within rx across and ry up or down lit.
    static std::vector<bool> around(const std::vector<bool>& lit, bool all, int rx, int ry) {
        std::vector<bool> out(lit.size());
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool every = true, any = false;
                for (int dy = -ry; dy <= ry; dy++)
                    for (int dx = -rx; dx <= rx; dx++) {
                        int u = x + dx, v = y + dy;
                        bool l = u >= 0 && v >= 0 && u < W && v < H && lit[(size_t)v * W + u];
                        every = every && l;
                        any = any || l;
                    }
                out[(size_t)y * W + x] = all ? every : any;
            }
        return out;
    }

    // The whole window after drawing the case's text in the show's state over black, the screen
    // filling the window and the text scaled by the caller's scale, as points or through drawText2d.
    static std::vector<BenchPixel> draw(const StretchCase& c, bool points, float scale) {
        int w = getWindowWidth(), h = getWindowHeight();
        drawViewport(0, 0, w, h);
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        drawDisable(DRAW_BLEND);
        drawEnable(DRAW_ALPHA_TEST);
        drawAlphaFunc(DRAW_GREATER, 0.1f);
        drawEnable(DRAW_POINT_SMOOTH);
        perspective2dBegin(W, H);
        drawScalef(scale, scale, 1);
        points ? drawText2dPoints(c.x, c.y, c.text) : drawText2d(c.x, c.y, c.text);
        perspective2dEnd();
        return benchReadRegion(0, 0, w, h);
    }
};
StretchedTextTest::Picture StretchedTextTest::pictures[CASE_COUNT];

TEST_F(StretchedTextTest, LettersAreSolidAndKeepTheirShapeAtEverySize) {
    for (int i = 0; i < CASE_COUNT; i++) {
        const StretchCase& c = STRETCH_CASES[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(benchOpenWindow(c.windowW, c.windowH));
        std::vector<BenchPixel> frame = draw(c, false, c.callerScale);
        // Window pixels per screen pixel.
        double kx = c.callerScale * c.windowW / W, ky = c.callerScale * c.windowH / H;
        const Picture& p = pictures[i];
        int rx = std::max(OUTLINE_SLACK, (int)std::ceil(1 / kx)),
            ry = std::max(OUTLINE_SLACK, (int)std::ceil(1 / ky));
        std::vector<bool> inside = around(p.lit, true, rx, ry), near = around(p.lit, false, rx, ry);
        int holes = 0, strays = 0, lit = 0;
        std::string firstHole, firstStray;
        for (int y = 0; y < c.windowH; y++)
            for (int x = 0; x < c.windowW; x++) {
                // The screen pixel under the window pixel's centre.
                int u = (int)((x + 0.5) / kx), v = (int)((y + 0.5) / ky);
                if (u >= W || v >= H)
                    continue;
                const BenchPixel& px = frame[(size_t)y * c.windowW + x];
                bool white = px.r == 255 && px.g == 255 && px.b == 255;
                lit += white;
                size_t k = (size_t)v * W + u;
                std::string where = "x " + std::to_string(x) + ", y " + std::to_string(y);
                if (inside[k] && !white && holes++ == 0)
                    firstHole = where;
                if (!near[k] && px.r != 0 && strays++ == 0)
                    firstStray = where;
            }
        // Every pixel inside the strokes is lit, nothing is lit away from them, and the strokes
        // keep the weight they have at the screen's own size.
        EXPECT_EQ(holes, 0) << "first at " << firstHole;
        EXPECT_EQ(strays, 0) << "first at " << firstStray;
        double weight = lit / (p.count * kx * ky);
        EXPECT_GT(weight, 0.85);
        EXPECT_LT(weight, 1.2);
        // The colour the points leave: opaque white.
        float colour[4];
        drawGetColor(colour);
        EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>({1, 1, 1, 1}));
        benchCloseWindow();
    }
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
