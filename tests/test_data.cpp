// Tests of the show's generated data: every picture decodes as 8-bit PNG with alpha where the show relies on
// it and a size that fits where it is drawn; the font holds every glyph of the show's texts; the music module
// is a well-formed 4-channel ProTracker file whose sync instruments strike on exactly the rows the sync
// tables expect, it plays for 82 seconds, its loudness and brightness step where the scenes change and its last
// note fades out; both generators write the same bytes on every run.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <libopenmpt/libopenmpt.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DecodedPng {
    bool ok = false;
    int width = 0, height = 0, bitDepth = 0, colorType = 0;
    std::vector<std::vector<uint8_t>> rows;
};

struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    PngSource* src = (PngSource*)png_get_io_ptr(png);
    if (src->at + count > src->bytes->size())
        png_error(png, "truncated");
    std::copy(src->bytes->begin() + src->at, src->bytes->begin() + src->at + count, out);
    src->at += count;
}

// Decodes a PNG file with libpng as stored (no transformations).
DecodedPng decodePng(const std::string& path) {
    DecodedPng out;
    std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return out;
    PngSource source = {&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodedPng{};
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out.width = (int)png_get_image_width(png, info);
    out.height = (int)png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colorType = png_get_color_type(png, info);
    png_bytepp rows = png_get_rows(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < out.height; y++)
        out.rows.emplace_back(rows[y], rows[y] + rowBytes);
    png_destroy_read_struct(&png, &info, nullptr);
    out.ok = true;
    return out;
}

// Where a picture is drawn on the 1280 x 720 screen: lower-left corner and scale, or only as a texture;
// and whether its alpha must cut a shape. fitsBelow bounds the top edge (credits lines stand from y 520
// up).
struct PictureCase {
    const char* path;
    bool alpha;
    // Placed at its own size with its lower-left corner at (x, y), scaled, its top below fitsBelow; or,
    // when not placed, only the texture of quads and grids, sampled as it is: sides powers of two.
    bool placed;
    int x, y;
    double scale;
    int fitsBelow;
};

const PictureCase PICTURES[] = {
    {"data/gfx/vek.png", true, true, 384, 144, 1.0, 720},
    {"data/gfx/vek2.png", true, true, 384, 144, 1.0, 720},
    {"data/gfx/pentagram.png", true, false, 0, 0, 0, 0},
    {"data/lut_dollar.png", true, false, 0, 0, 0, 0},
    {"data/lut_euro.png", true, false, 0, 0, 0, 0},
    {"data/lut_pound.png", true, false, 0, 0, 0, 0},
    {"data/1_dollar.png", false, false, 0, 0, 0, 0},
    {"data/5_dollar.png", false, false, 0, 0, 0, 0},
    {"data/100_euro.png", false, false, 0, 0, 0, 0},
    {"data/500_euro.png", false, false, 0, 0, 0, 0},
    {"data/5_pound.png", false, false, 0, 0, 0, 0},
    {"data/20_pound.png", false, false, 0, 0, 0, 0},
    {"data/gfx/amiga_stone.png", true, true, -64, -36, 1.0, 720},
    {"data/gfx/devil.png", true, true, 1024, 0, 1.5, 720},
    {"data/gfx/credits.png", true, true, 320, 0, 1.5, 520},
    {"data/transparencya.png", true, true, 0, 0, 1.0, 720},
};

bool powerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

TEST(Data, PicturesDecodeWithEightBitSamplesAlphaAndFittingSizes) {
    for (const PictureCase& c : PICTURES) {
        SCOPED_TRACE(c.path);
        DecodedPng png = decodePng(c.path);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.bitDepth, 8);
        if (c.alpha) {
            ASSERT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
            // The alpha must cut a shape: some texels dropped by the alpha test (0.1 or less), some solid.
            int cut = 0, solid = 0;
            for (const auto& row : png.rows)
                for (int x = 0; x < png.width; x++) {
                    uint8_t a = row[x * 4 + 3];
                    cut += a <= 25;
                    solid += a >= 230;
                }
            EXPECT_GT(cut, 0);
            EXPECT_GT(solid, 0);
        } else {
            EXPECT_TRUE(png.colorType == PNG_COLOR_TYPE_RGB || png.colorType == PNG_COLOR_TYPE_RGB_ALPHA);
        }
        if (!c.placed) {
            // Other sides would be resampled on upload, blurring what the picture draws crisply.
            EXPECT_TRUE(powerOfTwo(png.width) && powerOfTwo(png.height)) << png.width << " x " << png.height;
            continue;
        }
        // On screen: the right edge stays on the 1280 x 720 screen and the top below its limit, and at
        // least part of the picture is visible.
        double right = c.x + png.width * c.scale, top = c.y + png.height * c.scale;
        EXPECT_LE(right, 1280);
        EXPECT_LE(top, c.fitsBelow);
        EXPECT_GT(right, 0);
        EXPECT_GT(top, 0);
    }
}

TEST(Data, PicturesFitTheirPlacements) {
    // The swinging logo turns about (634, 394), which is the centre of a 500 x 500 picture placed at (384,
    // 144).
    for (const char* logo : {"data/gfx/vek.png", "data/gfx/vek2.png"}) {
        DecodedPng png = decodePng(logo);
        EXPECT_EQ(png.width, 500) << logo;
        EXPECT_EQ(png.height, 500) << logo;
    }
    // The pentagram and the currency symbols are drawn on square quads.
    for (const char* square :
         {"data/gfx/pentagram.png", "data/lut_dollar.png", "data/lut_euro.png", "data/lut_pound.png"}) {
        DecodedPng png = decodePng(square);
        EXPECT_EQ(png.width, png.height) << square;
    }
    // The devil fills the corner from x 1024 to the right edge at one and a half times its size.
    DecodedPng devil = decodePng("data/gfx/devil.png");
    EXPECT_NEAR(1024 + devil.width * 1.5, 1280, 3);
    // The gravestone pokes out of the lower left corner but stays left of the spinning ball (about x 500).
    DecodedPng stone = decodePng("data/gfx/amiga_stone.png");
    EXPECT_LT(stone.width - 64, 500);
    // The text-scatter windows are small.
    DecodedPng mask = decodePng("data/transparencya.png");
    EXPECT_LE(mask.width, 64);
    EXPECT_LE(mask.height, 64);
    // The mask's alpha is soft: opaque in the middle, fading out, transparent in the corners.
    const auto& middle = mask.rows[mask.height / 2];
    EXPECT_GE(middle[(mask.width / 2) * 4 + 3], 230);
    EXPECT_EQ(mask.rows[0][3], 0);
    std::set<int> levels;
    for (int x = 0; x < mask.width; x++)
        levels.insert(middle[x * 4 + 3]);
    EXPECT_GT(levels.size(), 6u);
}

TEST(Data, PentagramShowsShapesWhereverTheGlobeEnlargesIt) {
    // The globe's grid shows about an eighth of one repeat beside the ball, enlarged many times, and
    // sways and scrolls over the whole picture. Wherever such a window falls, red strokes or fills
    // must show: texels whose red, drawn in red over black with their alpha, is above 40 of 255.
    DecodedPng png = decodePng("data/gfx/pentagram.png");
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    const int n = png.width, window = n / 8, step = n / 32;
    ASSERT_EQ(png.height, n);
    // Summed lit texels over two repeats each way, so a window may cross the picture's edges.
    std::vector<int> sum((size_t)(2 * n + 1) * (2 * n + 1), 0);
    auto at = [&](int x, int y) -> int& { return sum[(size_t)y * (2 * n + 1) + x]; };
    for (int y = 0; y < 2 * n; y++)
        for (int x = 0, row = 0; x < 2 * n; x++) {
            const uint8_t* texel = &png.rows[y % n][(x % n) * 4];
            row += texel[0] * texel[3] > 40 * 255;
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
    std::vector<double> shares;
    for (int y = 0; y < n; y += step)
        for (int x = 0; x < n; x += step) {
            int lit = at(x + window, y + window) - at(x, y + window) - at(x + window, y) + at(x, y);
            shares.push_back(lit / (double)(window * window));
        }
    std::sort(shares.begin(), shares.end());
    EXPECT_GE(shares.front(), 0.10) << "a window with almost nothing lit";
    EXPECT_GE(shares[shares.size() / 2], 0.35) << "the median window";
}

TEST(Data, CurrencyPicturesStayLightInRed) {
    // A currency sprite is red times its symbol times a banknote, so only their red channels reach the
    // screen: dark ink there gives dark blobs and dark rims black halos.
    for (const char* symbol : {"data/lut_dollar.png", "data/lut_euro.png", "data/lut_pound.png"}) {
        SCOPED_TRACE(symbol);
        DecodedPng png = decodePng(symbol);
        ASSERT_TRUE(png.ok);
        ASSERT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        int dark = 0;
        for (const auto& row : png.rows)
            for (int x = 0; x < png.width; x++)
                dark += row[x * 4 + 3] >= 128 && row[x * 4] < 128;
        EXPECT_EQ(dark, 0) << "texels of the shape with a dark red";
    }
    for (const char* note : {"data/1_dollar.png", "data/5_dollar.png", "data/100_euro.png",
                             "data/500_euro.png", "data/5_pound.png", "data/20_pound.png"}) {
        SCOPED_TRACE(note);
        DecodedPng png = decodePng(note);
        ASSERT_TRUE(png.ok);
        int channels = png.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
        std::vector<int> reds;
        for (const auto& row : png.rows)
            for (int x = 0; x < png.width; x++)
                reds.push_back(row[x * channels]);
        std::sort(reds.begin(), reds.end());
        EXPECT_GE(reds[reds.size() / 2], 200) << "the paper is light";
        EXPECT_GE(reds[reds.size() / 100], 64) << "no more than 1 % near-black ink";
    }
}

TEST(Data, FontHoldsEveryGlyphOfTheShowsTexts) {
    std::vector<uint8_t> bytes = readFile("data/gfx/ZivezOdar.ttf");
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01); // TrueType outlines (sfnt version 1.0)
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont("data/gfx/ZivezOdar.ttf", 100);
    ASSERT_NE(font, nullptr);
    for (const char* text : {"TRUMBLEX", "CODE  ZORVIK", "MUSIC MELQUOD"})
        for (const char* p = text; *p; p++)
            EXPECT_TRUE(TTF_GlyphIsProvided(font, (Uint16)*p)) << "glyph '" << *p << "' of " << text;
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* rendered = TTF_RenderText_Blended(font, "TRUMBLEX", white);
    ASSERT_NE(rendered, nullptr);
    EXPECT_GT(rendered->w, 300);
    SDL_FreeSurface(rendered);
    TTF_CloseFont(font);
    TTF_Quit();
}

// A parsed ProTracker module: sample headers and the notes of each order.
struct ModSample {
    int length, volume, finetune, loopStart, loopLength; // bytes
};
struct ModCell {
    int sample, period, effect, param;
};
struct Module {
    std::vector<ModSample> samples;
    int songLength = 0;
    std::vector<int> orders;
    std::vector<std::vector<ModCell>> patterns; // 64 rows x 4 channels each
    size_t expectedSize = 0;
};

Module parseModule(const std::vector<uint8_t>& b) {
    Module m;
    if (b.size() < 1084)
        return m;
    auto u16 = [&](size_t at) { return (b[at] << 8) | b[at + 1]; };
    for (int s = 0; s < 31; s++) {
        size_t h = 20 + s * 30;
        m.samples.push_back({u16(h + 22) * 2, b[h + 25], b[h + 24], u16(h + 26) * 2, u16(h + 28) * 2});
    }
    m.songLength = b[950];
    int patterns = 0;
    for (int i = 0; i < 128; i++) {
        if (i < m.songLength)
            m.orders.push_back(b[952 + i]);
        patterns = std::max(patterns, b[952 + i] + 1);
    }
    size_t at = 1084;
    for (int p = 0; p < patterns && at + 1024 <= b.size(); p++, at += 1024) {
        std::vector<ModCell> cells;
        for (int i = 0; i < 256; i++) {
            const uint8_t* c = &b[at + i * 4];
            cells.push_back({(c[0] & 0xF0) | (c[2] >> 4), ((c[0] & 0x0F) << 8) | c[1], c[2] & 0x0F, c[3]});
        }
        m.patterns.push_back(cells);
    }
    m.expectedSize = 1084 + (size_t)patterns * 1024;
    for (const ModSample& s : m.samples)
        m.expectedSize += s.length;
    return m;
}

TEST(Data, ModuleIsAWellFormedFourChannelProTrackerFile) {
    std::vector<uint8_t> bytes = readFile("data/music/TRUMBLEX.mod");
    ASSERT_GE(bytes.size(), 1084u);
    EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
    Module m = parseModule(bytes);
    EXPECT_EQ(m.songLength, 20);
    ASSERT_EQ(m.orders.size(), 20u);
    EXPECT_EQ(m.patterns.size(), (size_t)(*std::max_element(m.orders.begin(), m.orders.end()) + 1));
    EXPECT_EQ(bytes.size(), m.expectedSize);
    int used = 0;
    for (size_t s = 0; s < m.samples.size(); s++) {
        const ModSample& smp = m.samples[s];
        SCOPED_TRACE("sample " + std::to_string(s + 1));
        EXPECT_LE(smp.volume, 64);
        EXPECT_LE(smp.finetune, 15);
        if (smp.loopLength > 2) {
            EXPECT_LE(smp.loopStart + smp.loopLength, smp.length);
        }
        used += smp.length > 0;
    }
    EXPECT_GE(used, 5); // drums, bass, lead and more
    // Every note names a sample that has data and a period ProTracker can play.
    for (const auto& pattern : m.patterns)
        for (const ModCell& c : pattern) {
            if (c.sample > 0) {
                ASSERT_LE(c.sample, 31);
                EXPECT_GT(m.samples[c.sample - 1].length, 0);
            }
            if (c.period > 0) {
                EXPECT_GE(c.period, 113);
                EXPECT_LE(c.period, 856);
            }
        }
}

TEST(Data, SyncInstrumentsStrikeOnExactlyTheSyncRows) {
    Module m = parseModule(readFile("data/music/TRUMBLEX.mod"));
    ASSERT_EQ(m.orders.size(), 20u);
    // Sync instrument 0 is sample 1, sync instrument 1 is sample 2.
    for (int order = 0; order < 20; order++) {
        SCOPED_TRACE("order " + std::to_string(order));
        ASSERT_LT((size_t)m.orders[order], m.patterns.size());
        const auto& pattern = m.patterns[m.orders[order]];
        std::set<int> rows[2];
        for (int row = 0; row < 64; row++)
            for (int ch = 0; ch < 4; ch++) {
                const ModCell& c = pattern[row * 4 + ch];
                if (c.sample == 1 || c.sample == 2) {
                    EXPECT_GT(c.period, 0) << "sample without a note on row " << row;
                    rows[c.sample - 1].insert(row);
                }
            }
        EXPECT_EQ(rows[0], (std::set<int>{8, 20, 40, 52}));
        std::set<int> expected1 = order < 6    ? std::set<int>{}
                                  : order < 19 ? std::set<int>{8, 24, 40, 56}
                                               : std::set<int>{12, 24, 44};
        EXPECT_EQ(rows[1], expected1);
    }
}

TEST(Data, ModuleRendersToEightyTwoSecondsOfStereoMusic) {
    std::vector<uint8_t> bytes = readFile("data/music/TRUMBLEX.mod");
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(openmpt_module_get_num_channels(mod), 4);
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 82.0, 1.0);
    const int rate = 48000, chunk = 4800;
    std::vector<float> left(chunk), right(chunk);
    // Loudness of each scene's stretch: 0-23, 23-47, 47-63 and 63-82 seconds.
    const double bounds[5] = {0, 23, 47, 63, 82};
    double energy[4] = {0, 0, 0, 0};
    long frames[4] = {0, 0, 0, 0};
    long total = 0;
    double peak = 0, sideEnergy = 0;
    // The module must also change order where the scenes change.
    std::vector<double> orderStart(20, -1);
    while (size_t n = openmpt_module_read_float_stereo(mod, rate, chunk, left.data(), right.data())) {
        int order = openmpt_module_get_current_order(mod);
        if (order >= 0 && order < 20 && orderStart[order] < 0)
            orderStart[order] = (double)total / rate;
        for (size_t i = 0; i < n; i++, total++) {
            double t = (double)total / rate;
            int section = 0;
            while (section < 3 && t >= bounds[section + 1])
                section++;
            energy[section] += left[i] * left[i] + right[i] * right[i];
            frames[section]++;
            peak = std::max(peak, (double)std::max(std::fabs(left[i]), std::fabs(right[i])));
            sideEnergy += (left[i] - right[i]) * (left[i] - right[i]);
        }
    }
    openmpt_module_destroy(mod);
    EXPECT_NEAR((double)total / rate, 82.0, 1.0);
    for (int s = 0; s < 4; s++) {
        ASSERT_GT(frames[s], 0);
        double rms = std::sqrt(energy[s] / (2.0 * frames[s]));
        EXPECT_GT(20 * std::log10(rms + 1e-12), -30.0) << "section " << s << " is too quiet";
    }
    EXPECT_LT(peak, 1.0);       // no clipping
    EXPECT_GT(sideEnergy, 1.0); // the channels are panned: real stereo
    // Section changes land near the scene changes (chunks of 0.1 s).
    EXPECT_NEAR(orderStart[6], 23.0, 0.3);
    EXPECT_NEAR(orderStart[12], 47.0, 0.3);
    EXPECT_NEAR(orderStart[16], 63.0, 0.3);
}

// The show's music rendered whole, one vector per stereo channel.
struct Rendered {
    std::vector<float> left, right;
};

Rendered renderShowModule(int rate) {
    Rendered out;
    std::vector<uint8_t> bytes = readFile("data/music/TRUMBLEX.mod");
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod)
        return out;
    std::vector<float> left(4800), right(4800);
    while (size_t n = openmpt_module_read_float_stereo(mod, rate, left.size(), left.data(), right.data())) {
        out.left.insert(out.left.end(), left.begin(), left.begin() + n);
        out.right.insert(out.right.end(), right.begin(), right.begin() + n);
    }
    openmpt_module_destroy(mod);
    return out;
}

// Loudness (RMS, dBFS) and brightness of the stretch [from, to) seconds. Brightness is the RMS frequency of
// the mono mix, from the energy of its first difference: a pure tone of f Hz reads about f.
struct Stretch {
    double loudness, brightness;
};

Stretch measureStretch(const Rendered& r, int rate, double from, double to) {
    size_t a = (size_t)(from * rate), b = std::min(r.left.size(), (size_t)(to * rate));
    double energy = 0, mono = 0, slope = 0, previous = 0;
    for (size_t i = a; i < b; i++) {
        energy += r.left[i] * r.left[i] + r.right[i] * r.right[i];
        double m = 0.5 * (r.left[i] + r.right[i]);
        if (i > a)
            slope += (m - previous) * (m - previous);
        mono += m * m;
        previous = m;
    }
    double frames = b > a ? (double)(b - a) : 1;
    return Stretch{10 * std::log10(energy / (2 * frames) + 1e-20),
                   mono > 0 ? std::sqrt(slope / mono) * rate / (2 * M_PI) : 0};
}

TEST(Data, MusicChangesWithTheScenesAndFadesOutAtTheEnd) {
    const int rate = 48000;
    Rendered music = renderShowModule(rate);
    ASSERT_GT(music.left.size(), (size_t)(81 * rate));
    // Stretches of the song around the scene changes at 23.04, 47.04 and 63.04 s.
    struct Named {
        const char* name;
        double from, to;
    };
    const Named stretches[] = {{"intro build-up", 15.0, 23.0},
                               {"main theme", 23.04, 47.04},
                               {"globe breakdown", 47.04, 55.04},
                               {"globe climb", 55.04, 63.04},
                               {"reprise", 63.04, 75.04}};
    std::vector<Stretch> measured;
    for (const Named& n : stretches)
        measured.push_back(measureStretch(music, rate, n.from, n.to));
    // Each scene change is heard as a step in loudness: the louder stretch leads by at least 'margin' dB.
    struct Step {
        int louder, quieter;
        double margin;
    };
    const Step steps[] = {{1, 0, 2.0}, {1, 2, 4.0}, {4, 3, 2.0}};
    for (const Step& s : steps)
        EXPECT_GT(measured[s.louder].loudness - measured[s.quieter].loudness, s.margin)
            << stretches[s.louder].name << " against " << stretches[s.quieter].name;
    // The breakdown is darker than the main theme, not just quieter.
    EXPECT_LT(measured[2].brightness, 0.8 * measured[1].brightness);
    // The last note dies away: the final tenth of a second is near silence, not a cut-off chord.
    double tail = 0;
    for (size_t i = music.left.size() - rate / 10; i < music.left.size(); i++)
        tail = std::max(tail, (double)std::max(std::fabs(music.left[i]), std::fabs(music.right[i])));
    EXPECT_LT(20 * std::log10(tail + 1e-12), -50.0);
}

// Runs a generator into a fresh directory and returns that directory.
std::string runInFreshDirectory(const std::string& command) {
    char dir[] = "/tmp/plovnik_data_XXXXXX";
    if (!mkdtemp(dir))
        return "";
    std::string full = command;
    size_t at = full.find("%DIR%");
    while (at != std::string::npos) {
        full.replace(at, 5, dir);
        at = full.find("%DIR%");
    }
    if (system(full.c_str()) != 0)
        return "";
    return dir;
}

TEST(Data, GeneratorsAreDeterministic) {
    const std::string pictures =
        std::string(MAKEPICTURES_BINARY) + " %DIR% " + GOTHIC_FONT + " " + SERIF_FONT + " " + SANS_FONT;
    const std::string music = std::string(MAKEMUSIC_BINARY) + " %DIR%/TRUMBLEX.mod";
    std::string a = runInFreshDirectory(pictures + " && " + music);
    std::string b = runInFreshDirectory(pictures + " && " + music);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    std::vector<std::string> files = {"TRUMBLEX.mod", "data/contact_sheet.png"};
    for (const PictureCase& c : PICTURES)
        files.push_back(c.path);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> first = readFile(a + "/" + f), second = readFile(b + "/" + f);
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == second);
    }
    // The build's own copies in data/ match a fresh run too.
    EXPECT_TRUE(readFile(a + "/TRUMBLEX.mod") == readFile("data/music/TRUMBLEX.mod"));
    for (const PictureCase& c : PICTURES)
        EXPECT_TRUE(readFile(a + "/" + c.path) == readFile(c.path)) << c.path;
    EXPECT_EQ(system(("rm -rf " + a + " " + b).c_str()), 0);
}

} // namespace
