// comparepictures on small frames the test writes: which differences break the rule (the mean per
// channel and the share of pixels off by more than the threshold, with their limits and exceptions),
// the comparison pictures of the most-changed frames, and a defined refusal of bad input.
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/program.h"

namespace fs = std::filesystem;

namespace {

const double TIMEOUT = 60.0;
const int SIDE = 8; // fixture frames are SIDE x SIDE: one pixel is 1/64 of a frame, over the 0.5 % limit
const int GREY = 100;

// A temporary folder with "before" and "after" inside, removed at the end of the test.
struct Folders {
    std::string root, before, after;
    Folders() {
        char pattern[] = "/tmp/plovnik-comparepictures-XXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        before = root + "/before";
        after = root + "/after";
        fs::create_directories(before);
        fs::create_directories(after);
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// Writes an RGB frame of grey GREY; change may alter its pixels (x, y, rgb) first.
void writeFrame(const std::string& path, int width = SIDE, int height = SIDE,
                const std::function<void(int, int, unsigned char*)>& change = nullptr) {
    std::vector<unsigned char> rgb((size_t)width * height * 3, GREY);
    if (change)
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                change(x, y, &rgb[((size_t)y * width + x) * 3]);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
}

// A frame whose one pixel at (3, 2) has its green channel raised by offset.
void writeOnePixelOff(const std::string& path, int offset) {
    writeFrame(path, SIDE, SIDE, [offset](int x, int y, unsigned char* p) {
        if (x == 3 && y == 2)
            p[1] += offset;
    });
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One PNG chunk: length, type, data and check sum.
std::string pngChunk(const std::string& type, const std::string& data) {
    auto bigEndian = [](uint32_t v) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out += (char)(v >> shift);
        return out;
    };
    std::string body = type + data;
    return bigEndian(data.size()) + body + bigEndian(crc32(0, (const Bytef*)body.data(), body.size()));
}

// The start of a PNG file that claims a picture of width x height: its header chunk and an empty image
// data chunk, which is as far as a reader goes to learn the size.
std::string pngClaiming(uint32_t width, uint32_t height) {
    std::string header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += (char)(v >> shift);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", "");
}

ProgramResult compare(const Folders& f, std::vector<std::string> args) {
    args.push_back(f.before);
    args.push_back(f.after);
    return programRun(COMPAREPICTURES_BINARY, args, TIMEOUT);
}

} // namespace

TEST(ComparePictures, JudgesEachFrameByTheMeanAndTheShareOfDifferingPixels) {
    struct Case {
        const char* what;
        int offset;     // added to the green channel of the changed frame
        bool allPixels; // to every pixel, or to the one at (3, 2)
        std::vector<std::string> options;
        int exitStatus;
        const char* says;
    };
    const Case cases[] = {
        {"equal", 0, false, {}, 0, "2 frames, 0 differ: 0 break the rule"},
        // A pixel differs only when a channel is off by more than 8/255.
        {"one pixel off by 8", 8, false, {}, 0, "1 differ: 0 break the rule"},
        {"one pixel off by 9", 9, false, {}, 1, "BREAKS"},
        {"one pixel off by 9, excepted", 9, false, {"--except", "frame_00001"}, 0, "excepted"},
        {"one pixel off by 9, 2 % allowed", 9, false, {"--share", "2"}, 0, "0 break the rule"},
        {"one pixel off by 9, off by 9 allowed", 9, false, {"--pixel", "9"}, 0, "0 break the rule"},
        // A mean of exactly 1/255 keeps to the rule; 2/255 spread over the frame does not.
        {"every pixel off by 1", 1, true, {}, 0, "largest mean 1.000/255 (frame_00001.png)"},
        {"every pixel off by 2", 2, true, {}, 1, "1 break the rule"},
        {"every pixel off by 2, mean 2 allowed", 2, true, {"--mean", "2"}, 0, "0 break the rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        writeFrame(f.before + "/frame_00000.png");
        writeFrame(f.after + "/frame_00000.png");
        writeFrame(f.before + "/frame_00001.png");
        writeFrame(f.after + "/frame_00001.png", SIDE, SIDE, [&c](int x, int y, unsigned char* p) {
            if (c.allPixels || (x == 3 && y == 2))
                p[1] += c.offset;
        });
        ProgramResult r = compare(f, c.options);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(ComparePictures, WritesTheMostChangedFramesSideBySideWorstFirst) {
    Folders f;
    writeFrame(f.before + "/frame_00000.png");
    writeFrame(f.after + "/frame_00000.png");
    writeFrame(f.before + "/frame_00001.png");
    writeOnePixelOff(f.after + "/frame_00001.png", 9);
    // Two pixels off: changed more than frame 1, so it ranks first.
    writeFrame(f.before + "/frame_00002.png");
    writeFrame(f.after + "/frame_00002.png", SIDE, SIDE, [](int x, int y, unsigned char* p) {
        if (y == 5 && x < 2)
            p[0] -= 20;
    });
    std::string pairs = f.root + "/pairs/made";
    ProgramResult r = compare(f, {"--pairs", pairs, "5"});
    EXPECT_EQ(r.exitStatus, 1) << r.output;

    // The unchanged frame has nothing to show.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(pairs))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written, (std::vector<std::string>{"01_frame_00002.png", "02_frame_00001.png"})) << r.output;

    // before | gap | after | gap | difference x16, each panel SIDE wide.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (pairs + "/02_frame_00001.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const int gap = 4;
    ASSERT_EQ(image.width, 3u * SIDE + 2 * gap);
    ASSERT_EQ(image.height, (unsigned)SIDE);
    auto green = [&](int x, int y) { return (int)rgb[((size_t)y * image.width + x) * 3 + 1]; };
    const int afterX = SIDE + gap, diffX = 2 * (SIDE + gap);
    EXPECT_EQ(green(3, 2), GREY);
    EXPECT_EQ(green(afterX + 3, 2), GREY + 9);
    EXPECT_EQ(green(diffX + 3, 2), 9 * 16);
    EXPECT_EQ(green(diffX + 4, 2), 0);
    EXPECT_EQ(green(afterX - 1, 2), 0); // the gap is black
}

TEST(ComparePictures, RefusesBadInputInOneLine) {
    struct Case {
        const char* what;
        std::function<void(const Folders&)> make; // alters the folders after both get frame_00000.png
        std::vector<std::string> options;
        const char* says;
    };
    const Case cases[] = {
        {"a missing folder", [](const Folders& f) { fs::remove_all(f.after); }, {}, "there is no folder"},
        {"a frame on one side only",
         [](const Folders& f) { writeFrame(f.after + "/frame_00001.png"); },
         {},
         "1 frame(s) only in"},
        {"sizes that differ",
         [](const Folders& f) { writeFrame(f.after + "/frame_00000.png", SIDE, SIDE / 2); },
         {},
         "frame_00000.png differs in size: 8x8 before, 8x4 after"},
        {"a file that is not a PNG",
         [](const Folders& f) { writeBytes(f.after + "/frame_00000.png", "not a picture\n"); },
         {},
         "is not a readable PNG file"},
        {"a PNG cut short",
         [](const Folders& f) {
             std::ifstream in(f.before + "/frame_00000.png", std::ios::binary);
             std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             writeBytes(f.after + "/frame_00000.png", whole.substr(0, whole.size() / 2));
         },
         {},
         "is not a readable PNG file"},
        // Refused from its header, before a picture of that size is made.
        {"a PNG that claims 20000 x 20000 pixels",
         [](const Folders& f) { writeBytes(f.after + "/frame_00000.png", pngClaiming(20000, 20000)); },
         {},
         "size 20000x20000 is outside 1 to 8192 a side"},
        {"no frames at all",
         [](const Folders& f) {
             fs::remove(f.before + "/frame_00000.png");
             fs::remove(f.after + "/frame_00000.png");
         },
         {},
         "no PNG frames"},
        {"a threshold out of range", nullptr, {"--pixel", "300"}, "--pixel takes a number from 0 to 255"},
        {"a count that is not one", nullptr, {"--pairs", "out", "many"}, "--pairs takes a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        writeFrame(f.before + "/frame_00000.png");
        writeFrame(f.after + "/frame_00000.png");
        if (c.make)
            c.make(f);
        ProgramResult r = compare(f, c.options);
        EXPECT_EQ(r.exitStatus, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}
