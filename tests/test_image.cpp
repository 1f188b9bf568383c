// PNG loading and textures: decoding of every PNG colour type and sample depth into bottom-up RGBA
// words, refusal of broken files, texture records and filters, and a loaded picture on screen.
// The fixture files are written here by libpng and double as the PNG fuzzer's seed corpus.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h> // mkfifo

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render/draw.h"
#include "render/graphics.h"
#include "render/image.h"
#include "render/pixels.h"
#include "support/testbench.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    fs::create_directories(PNG_FIXTURE_DIR);
    return std::string(PNG_FIXTURE_DIR) + "/" + name;
}

// One PNG as libpng writes it: rows of raw samples (16-bit samples big-endian), top row first.
struct PngPicture {
    uint32_t width, height;
    int bitDepth, colorType;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS entries for a palette picture
    int interlace = PNG_INTERLACE_NONE;
};

void writePng(const std::string& path, const PngPicture& picture) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write " << path;
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), (int)picture.palette.size());
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), (int)picture.paletteAlpha.size(), NULL);
    png_write_info(png, info);
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        for (const auto& row : picture.rows)
            png_write_row(png, row.data());
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

size_t openDescriptors() {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        n++;
    }
    return n;
}

// Bytes R, G, B, A of the word at index.
std::vector<int> word(const Image* image, size_t index) {
    const uint8_t* b = (const uint8_t*)&image->pixels[index];
    return {b[0], b[1], b[2], b[3]};
}

PngPicture rgbaTwoByTwo() {
    // Top row: (10, 20, 30, 40) then (1, 2, 3, 4); bottom row: (5, 6, 7, 8) then (9, 9, 9, 9).
    return {2, 2, 8, PNG_COLOR_TYPE_RGBA, {{10, 20, 30, 40, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 9, 9, 9}}, {}, {}};
}

PngPicture rgbPicture(uint32_t w, uint32_t h) {
    // Pixel (x, y from the top) is (x mod 256, y mod 256, 7).
    PngPicture s{w, h, 8, PNG_COLOR_TYPE_RGB, {}, {}, {}};
    for (uint32_t y = 0; y < h; y++) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < w; x++)
            row.insert(row.end(), {(uint8_t)x, (uint8_t)y, 7});
        s.rows.push_back(row);
    }
    return s;
}

PngPicture interlaced(PngPicture picture) {
    picture.interlace = PNG_INTERLACE_ADAM7;
    return picture;
}

struct DecodeCase {
    const char* file;
    PngPicture picture;
    uint32_t width, height;
    int channels;
    size_t index;              // word checked
    std::vector<int> expected; // its bytes R, G, B, A
};

std::vector<DecodeCase> decodeCases() {
    return {
        // Top-left pixel of a 2 x 2 picture lands at word 2 (bottom row first).
        {"rgba.png", rgbaTwoByTwo(), 2, 2, 4, 2, {10, 20, 30, 40}},
        {"rgba.png", rgbaTwoByTwo(), 2, 2, 4, 1, {9, 9, 9, 9}},
        {"grey.png",
         {3, 1, 8, PNG_COLOR_TYPE_GRAY, {{200, 200, 200}}, {}, {}},
         3,
         1,
         1,
         2,
         {200, 200, 200, 0}},
        {"grey_alpha.png",
         {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{50, 128}}, {}, {}},
         1,
         1,
         2,
         0,
         {50, 50, 50, 128}},
        // Word (200 - 1 - 10) x 300 + 299 is row 10 from the top, last column.
        {"rgb_300x200.png", rgbPicture(300, 200), 300, 200, 3, 189 * 300 + 299, {299 % 256, 10, 7, 0}},
        // 4-bit palette: index 1 is blue; expanded to RGB.
        {"palette4.png",
         {2, 1, 4, PNG_COLOR_TYPE_PALETTE, {{0x01}}, {{255, 0, 0}, {0, 0, 255}}, {}},
         2,
         1,
         3,
         1,
         {0, 0, 255, 0}},
        // Palette with transparency becomes RGBA.
        {"palette_trns.png",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 0}}, {{255, 0, 0}, {0, 255, 0}}, {255, 60}},
         2,
         1,
         4,
         1,
         {255, 0, 0, 255}},
        {"palette_trns.png",
         {2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{1, 0}}, {{255, 0, 0}, {0, 255, 0}}, {255, 60}},
         2,
         1,
         4,
         0,
         {0, 255, 0, 60}},
        // 16-bit samples 200 x 257 (= 200 / 255 of full scale) come out as 200.
        {"rgba16.png",
         {1, 1, 16, PNG_COLOR_TYPE_RGBA, {{0xC8, 0xC8, 0x64, 0x64, 0x00, 0x00, 0xFF, 0xFF}}, {}, {}},
         1,
         1,
         4,
         0,
         {200, 100, 0, 255}},
        // Interlaced (Adam7): the passes come together into the same words.
        {"interlaced.png",
         interlaced(rgbPicture(300, 200)),
         300,
         200,
         3,
         189 * 300 + 299,
         {299 % 256, 10, 7, 0}},
        // 1-bit grey: 1 is white.
        {"grey1.png", {2, 1, 1, PNG_COLOR_TYPE_GRAY, {{0x40}}, {}, {}}, 2, 1, 1, 1, {255, 255, 255, 0}},
    };
}

// Layouts are converted as OpenGL converts them: a missing colour is 0, a missing alpha 255, BGRA
// swapped into RGBA; sizes that cannot be held are refused with the output untouched.
TEST(Pixels, ConvertBetweenLayouts) {
    const std::vector<uint8_t> bgra = {10, 20, 30, 40, 50, 60, 70, 80};
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> alpha = {7, 9};
    const struct {
        const char* what;
        DrawFormat format, source;
        const std::vector<uint8_t>* in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"BGRA to RGBA", DRAW_RGBA, DRAW_BGRA, &bgra, {30, 20, 10, 40, 70, 60, 50, 80}},
        {"BGRA to RGB", DRAW_RGB, DRAW_BGRA, &bgra, {30, 20, 10, 70, 60, 50}},
        {"BGRA to alpha", DRAW_ALPHA, DRAW_BGRA, &bgra, {40, 80}},
        {"RGB to RGBA", DRAW_RGBA, DRAW_RGB, &rgb, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"RGB to alpha", DRAW_ALPHA, DRAW_RGB, &rgb, {255, 255}},
        {"alpha to RGBA", DRAW_RGBA, DRAW_ALPHA, &alpha, {0, 0, 0, 7, 0, 0, 0, 9}},
        {"alpha to RGB", DRAW_RGB, DRAW_ALPHA, &alpha, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        ASSERT_TRUE(pixelsConvert(out, c.format, 2, 1, c.source, c.in->data()));
        EXPECT_EQ(out, c.out);
    }
    const int refused[][2] = {{-1, 1}, {1, -1}, {1 << 15, 1 << 15}};
    for (const int* size : refused) {
        std::vector<uint8_t> out = {1};
        EXPECT_FALSE(pixelsConvert(out, DRAW_RGBA, size[0], size[1], DRAW_RGB, rgb.data()));
        EXPECT_EQ(out, std::vector<uint8_t>({1}));
    }
}

// The side a picture is scaled to before its levels are built: the nearer power of two below or
// above (ties go up only when the next bit is set), never past the largest texture.
TEST(Pixels, MipmapSides) {
    const int cases[][3] = {{1, 1024, 1}, {2, 1024, 2},     {3, 1024, 4},      {5, 1024, 4},
                            {6, 1024, 8}, {640, 1024, 512}, {768, 1024, 1024}, {1000, 512, 512}};
    for (const auto& c : cases)
        EXPECT_EQ(pixelsMipmapSide(c[0], c[1]), c[2]) << c[0] << " at most " << c[1];
}

TEST(ImageLoadPNG, DecodesEveryColourTypeToBottomUpRgbaWords) {
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(std::string(c.file) + " word " + std::to_string(c.index));
        std::string path = fixture(c.file);
        writePng(path, c.picture);
        Image* image = imageLoadPNG(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->channels, c.channels);
        EXPECT_EQ(image->path, path.c_str());
        EXPECT_EQ(image->name, path.c_str());
        EXPECT_EQ(word(image, c.index), c.expected);
        imageFree(image);
    }
}

TEST(ImageLoadPNG, RefusesBrokenFilesWithoutLeakOrCrash) {
    // A valid file first, to cut and to spoil.
    std::string good = fixture("rgb_64x64.png");
    writePng(good, rgbPicture(64, 64));
    std::vector<char> bytes(fs::file_size(good));
    FILE* f = fopen(good.c_str(), "rb");
    ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);

    auto writeBytes = [](const std::string& path, const char* data, size_t n) {
        FILE* out = fopen(path.c_str(), "wb");
        if (n > 0)
            fwrite(data, 1, n, out);
        fclose(out);
    };
    std::string garbage(300, '\0');
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (char)(i * 37 + 11);
    std::vector<char> badCrc = bytes;
    badCrc[30] ^= 0x55; // the CRC of the header chunk

    // The reason is libpng's own message or the loader's, for the one line a viewer reads.
    struct {
        const char* file;
        std::vector<char> data;
        const char* reason;
    } cases[] = {
        {"truncated.png", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2),
         "the file ends early"},
        {"header_only.png", std::vector<char>(bytes.begin(), bytes.begin() + 8), "the file ends early"},
        {"no_iend.png", std::vector<char>(bytes.begin(), bytes.end() - 12), "the file ends early"},
        {"bad_crc.png", badCrc, "IHDR: CRC error"},
        {"garbage.png", std::vector<char>(garbage.begin(), garbage.end()), "not a PNG file"},
        {"short.png", std::vector<char>(bytes.begin(), bytes.begin() + 4), "not a PNG file"},
        {"empty.png", {}, "the file is empty"},
    };
    size_t descriptorsBefore = openDescriptors();
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = fixture(c.file);
        writeBytes(path, c.data.data(), c.data.size());
        std::string error = "unchanged";
        EXPECT_EQ(imageLoadPNG(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, "cannot load " + path + " (" + c.reason + ")");
    }
    // Every failed load closed its file.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);

    std::string error;
    EXPECT_EQ(imageLoadPNG("data/no/such/picture.png", &error), nullptr);
    EXPECT_EQ(error, "cannot load data/no/such/picture.png (no such file or directory)");
    EXPECT_EQ(imageLoadPNG(PNG_FIXTURE_DIR, &error), nullptr);
    EXPECT_EQ(error, std::string("cannot load ") + PNG_FIXTURE_DIR + " (is a directory)");
    // A named pipe with no writer and a device that never ends are refused, not read.
    const std::string pipe = testing::TempDir() + "picture-pipe.png";
    remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const char* path : {pipe.c_str(), "/dev/zero"}) {
        EXPECT_EQ(imageLoadPNG(path, &error), nullptr) << path;
        EXPECT_EQ(error, std::string("cannot load ") + path + " (not a regular file)");
    }
    remove(pipe.c_str());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(imageLoadPNG(nullptr), nullptr);
    EXPECT_EQ(imageLoadPNG(nullptr, &error), nullptr);
    EXPECT_EQ(error, "cannot load (no name) (no file name)");
}

TEST(ImageLoadPNG, RefusesPicturesLargerThanTheBound) {
    // A small file may claim a huge picture: more than 4096 pixels a side or 16 million in all is
    // refused from the header, before any pixel is allocated; the largest accepted ones load.
    struct {
        uint32_t width, height;
        bool loads;
    } cases[] = {
        {4097, 1, false}, {1, 4097, false}, {20000, 1, false},  {4096, 3907, false}, // 16 003 072 pixels
        {4096, 2, true},  {2, 4096, true},  {4000, 4000, true},                      // exactly 16 000 000
    };
    for (const auto& c : cases) {
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name);
        PngPicture picture{c.width, c.height, 1, PNG_COLOR_TYPE_GRAY, {}, {}, {}};
        picture.rows.assign(c.height, std::vector<uint8_t>((c.width + 7) / 8, 0xFF));
        std::string path = fixture("bound_" + name + ".png");
        writePng(path, picture);
        std::string reason;
        Image* image = imageLoadPNG(path.c_str(), &reason);
        EXPECT_EQ(image != nullptr, c.loads) << reason;
        if (image) {
            EXPECT_EQ(word(image, (size_t)c.width * c.height - 1), (std::vector<int>{255, 255, 255, 0}));
        } else {
            EXPECT_NE(std::string(reason).find(name.substr(0, name.find('x')) + " x "), std::string::npos)
                << reason;
        }
        imageFree(image);
        fs::remove(path); // too big to keep as a fuzzer seed
    }
}

// ---- Textures (need the window's OpenGL context)

const BenchPixel RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255}, BLUE = {0, 0, 255, 255},
                 WHITE = {255, 255, 255, 255}, BLACK = {0, 0, 0, 255};

bool same(BenchPixel a, BenchPixel b) {
    return abs(a.r - b.r) <= 2 && abs(a.g - b.g) <= 2 && abs(a.b - b.b) <= 2;
}

// The texture objects themselves are read from OpenGL, which the layer has no query for: after a
// flush, and with OpenGL's own binding put back so the layer's state is left as it was.
class GlTextureBinding {
  public:
    explicit GlTextureBinding(GLuint id) {
        drawFlush();
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, drawTextureApiName(id)); // the layer hands out handles, not names
    }
    ~GlTextureBinding() { glBindTexture(GL_TEXTURE_2D, (GLuint)previous); }

  private:
    GLint previous = 0;
};

GLint textureParameter(GLuint id, GLenum name) {
    GLint value = -1;
    GlTextureBinding binding(id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint levelParameter(GLuint id, int level, GLenum name) {
    GLint value = -1;
    GlTextureBinding binding(id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

// The base level's RGBA bytes.
std::vector<unsigned char> baseLevel(GLuint id, int width, int height) {
    std::vector<unsigned char> bytes((size_t)width * height * 4);
    GlTextureBinding binding(id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

void expectDefaults(const Texture& t) {
    EXPECT_EQ(t.pixelX, 0);
    EXPECT_EQ(t.pixelY, 0);
    EXPECT_EQ(t.align, 0);
    EXPECT_EQ(t.customDimension, 0);
    EXPECT_EQ(t.drawWidth, t.width);
    EXPECT_EQ(t.drawHeight, t.height);
    EXPECT_EQ(t.positionX, 0.0f);
    EXPECT_EQ(t.positionY, 0.0f);
    EXPECT_EQ(t.scaleX, 1.0f);
    EXPECT_EQ(t.scaleY, 1.0f);
    EXPECT_EQ(t.angle, 0.0f);
}

class TextureTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(benchOpenWindow(1280, 720)); }
    static void TearDownTestSuite() { benchCloseWindow(); }
    void SetUp() override {
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        viewReset();
        drawColor4f(1, 1, 1, 1);
    }
};

TEST_F(TextureTest, LoadedPicturesGiveCompleteRecords) {
    struct {
        const char* file;
        PngPicture picture;
        int hasAlpha, components;
    } cases[] = {
        {"rgba.png", rgbaTwoByTwo(), 1, 4},
        {"grey.png", {3, 1, 8, PNG_COLOR_TYPE_GRAY, {{200, 200, 200}}, {}, {}}, 0, 3},
        {"grey_alpha.png", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{50, 128}}, {}, {}}, 1, 4},
        {"rgb_300x200.png", rgbPicture(300, 200), 0, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = fixture(c.file);
        writePng(path, c.picture);
        Texture t = imageLoadImage(path.c_str());
        EXPECT_NE(t.textureId, 0u);
        EXPECT_EQ(drawGetBoundTexture(), 0u);
        EXPECT_EQ(t.width, c.picture.width); // the picture's size, not the texture's power-of-two size
        EXPECT_EQ(t.height, c.picture.height);
        EXPECT_EQ(t.hasAlpha, c.hasAlpha);
        expectDefaults(t);
        EXPECT_EQ(textureParameter(t.textureId, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParameter(t.textureId, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        GLint alphaBits = levelParameter(t.textureId, 0, GL_TEXTURE_ALPHA_SIZE);
        EXPECT_EQ(alphaBits > 0, c.hasAlpha == 1);
    }
}

TEST_F(TextureTest, MissingPictureGivesARecordSafeToSetAndDraw) {
    Texture t = imageLoadImage("data/no/such/picture.png");
    EXPECT_EQ(t.textureId, 0u);
    EXPECT_EQ(t.width, 0u);
    EXPECT_EQ(t.height, 0u);
    expectDefaults(t);
    setTexturePositionPercent(&t, 0.5f, 0.5f);
    scaleTexture(&t, 2.0f, 2.0f);
    showImage(t);
    EXPECT_TRUE(same(benchReadPixel(640, 360), BLACK));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

TEST_F(TextureTest, LoadedPictureDrawsUprightInItsColours) {
    // Top row blue, white; bottom row red, green: drawn 100 times enlarged at the lower left.
    std::string path = fixture("quadrants.png");
    writePng(path, {2,
                    2,
                    8,
                    PNG_COLOR_TYPE_RGBA,
                    {{0, 0, 255, 255, 255, 255, 255, 255}, {255, 0, 0, 255, 0, 255, 0, 255}},
                    {},
                    {}});
    Texture t = imageLoadImage(path.c_str());
    scaleTexture(&t, 100.0f, 100.0f);
    showImage(t);
    EXPECT_TRUE(same(benchReadPixel(50, 50), RED));
    EXPECT_TRUE(same(benchReadPixel(150, 50), GREEN));
    EXPECT_TRUE(same(benchReadPixel(50, 150), BLUE));
    EXPECT_TRUE(same(benchReadPixel(150, 150), WHITE));
    EXPECT_TRUE(same(benchReadPixel(250, 50), BLACK));

    // A picture whose sides are not powers of two keeps its own size on screen.
    std::string solid = fixture("solid_300x200.png");
    PngPicture picture{300, 200, 8, PNG_COLOR_TYPE_RGB, {}, {}, {}};
    picture.rows.assign(200, std::vector<uint8_t>(900, 0));
    for (auto& row : picture.rows)
        for (size_t i = 1; i < row.size(); i += 3)
            row[i] = 255;
    writePng(solid, picture);
    Texture s = imageLoadImage(solid.c_str());
    setTexturePositionPixel(&s, 400, 0);
    showImage(s);
    EXPECT_TRUE(same(benchReadPixel(401, 1), GREEN));
    EXPECT_TRUE(same(benchReadPixel(698, 198), GREEN));
    EXPECT_TRUE(same(benchReadPixel(702, 100), BLACK));
    EXPECT_TRUE(same(benchReadPixel(500, 202), BLACK));
}

TEST_F(TextureTest, EmptyRenderTexturesFollowTheFilterRule) {
    struct {
        bool alpha;
        int filter;
        GLint minFilter, magFilter;
    } cases[] = {
        {false, 0, GL_LINEAR, GL_LINEAR},
        {false, 1, GL_NEAREST, GL_NEAREST},
        {false, 2, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR}, // OpenGL's defaults
        {true, 0, GL_LINEAR, GL_LINEAR},
        {true, 1, GL_NEAREST, GL_NEAREST},
        {true, 7, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.alpha ? "alpha" : "rgb") + " filter " + std::to_string(c.filter));
        Texture t = c.alpha ? imageCreateTextureWithAlpha(c.filter, 256) : imageCreateTexture(c.filter, 256);
        EXPECT_NE(t.textureId, 0u);
        EXPECT_EQ(drawGetBoundTexture(), 0u);
        EXPECT_EQ(t.width, 256u);
        EXPECT_EQ(t.height, 256u);
        EXPECT_EQ(t.hasAlpha, c.alpha ? 1 : 0);
        expectDefaults(t);
        EXPECT_EQ(textureParameter(t.textureId, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(t.textureId, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(levelParameter(t.textureId, 0, GL_TEXTURE_WIDTH), 256);
        // Mipmaps only where the filter samples them: the alpha texture left at OpenGL's defaults.
        EXPECT_EQ(levelParameter(t.textureId, 1, GL_TEXTURE_WIDTH), c.alpha && c.filter > 1 ? 128 : 0);
    }
    // Small odd-row sizes upload without reading past the buffer (checked under AddressSanitizer).
    EXPECT_NE(imageCreateTexture(1, 2).textureId, 0u);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

TEST_F(TextureTest, EmptyTextureIsBlack) {
    Texture t = imageCreateTexture(0, 64);
    scaleTexture(&t, 2.0f, 2.0f);
    drawClearColor(1, 1, 1, 1);
    drawClear(DRAW_CLEAR_COLOR);
    showImage(t);
    EXPECT_TRUE(same(benchReadPixel(64, 64), BLACK));
    EXPECT_TRUE(same(benchReadPixel(200, 64), WHITE));
}

// Every picture of the show's data loads and becomes a texture.
TEST_F(TextureTest, ShowPicturesLoad) {
    if (!fs::exists("data"))
        GTEST_SKIP() << "no data folder";
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator("data")) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::string path = entry.path().string();
        Image* image = imageLoadPNG(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->width, 0u);
        imageFree(image);
        Texture t = imageLoadImage(path.c_str());
        EXPECT_NE(t.textureId, 0u);
        drawClear(DRAW_CLEAR_COLOR);
        showImage(t);
        count++;
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    RecordProperty("pictures", count);
}

// The base level the show samples is the one the layer's mipmap builder makes (whose levels
// test_draw_layer checks), for every picture of the data, scaled or not.
TEST_F(TextureTest, ShowPicturesHaveTheMipmapBuildersBaseLevel) {
    if (!fs::exists("data"))
        GTEST_SKIP() << "no data folder";
    for (const auto& entry : fs::recursive_directory_iterator("data")) {
        if (entry.path().extension() != ".png")
            continue;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        Image* image = imageLoadPNG(path.c_str());
        ASSERT_NE(image, nullptr);
        Texture t = imageCreateTextureByImageData(image);
        uint32_t reference = drawTextureCreate();
        drawBindTexture(reference);
        imageUploadMipmaps(t.hasAlpha ? DRAW_RGBA : DRAW_RGB, (int)image->width, (int)image->height,
                           DRAW_RGBA, image->pixels);
        drawBindTexture(0);
        GLint width = levelParameter(reference, 0, GL_TEXTURE_WIDTH);
        GLint height = levelParameter(reference, 0, GL_TEXTURE_HEIGHT);
        imageFree(image);
        ASSERT_EQ(levelParameter(t.textureId, 0, GL_TEXTURE_WIDTH), width);
        ASSERT_EQ(levelParameter(t.textureId, 0, GL_TEXTURE_HEIGHT), height);
        std::vector<unsigned char> expected = baseLevel(reference, width, height);
        std::vector<unsigned char> actual = baseLevel(t.textureId, width, height);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < expected.size(); i++)
            if (expected[i] != actual[i] && differ++ == 0)
                first = i;
        EXPECT_EQ(differ, 0u) << "first at byte " << first << " of " << expected.size() << ": "
                              << (int)expected[first] << " against " << (int)actual[first];
        drawTextureDelete(reference);
        drawTextureDelete(t.textureId);
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

} // namespace
