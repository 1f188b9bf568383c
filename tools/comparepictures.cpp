// comparepictures: compares two folders of captured frames (PNG files of the same names) pixel by pixel, so
// a change to the drawing code can be shown to leave the pictures as they were. Per frame it measures the
// mean absolute difference of each colour channel and the share of pixels with a channel off by more than a
// threshold, prints the worst frames and a summary, and can write before | after | difference pictures of
// the most-changed frames. Reads PNG files with libpng's simplified API.
//
// Usage: comparepictures [options] BEFORE_DIR AFTER_DIR   (--help lists the options)
// Exit status: 0 when every frame keeps to the rule, 1 when a frame breaks it, 2 for bad input.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

constexpr unsigned MAX_SIDE = 8192;   // largest frame side read (pixels): the capture tool's largest
constexpr double DEFAULT_MEAN = 1.0;  // largest mean difference of a channel (1/255 units)
constexpr double DEFAULT_SHARE = 0.5; // largest share of differing pixels (percent)
constexpr int DEFAULT_PIXEL = 8;      // a pixel differs when a channel is off by more than this (1/255 units)
constexpr int DEFAULT_WORST = 10;     // rows of the table of worst frames
constexpr int MAX_COUNT = 100000;     // bound of --worst and --pairs
constexpr int AMPLIFY = 16;           // the difference panel shows each channel's difference times this
constexpr unsigned PAIR_GAP = 4;      // black gap between the panels of a comparison picture (pixels)
constexpr size_t MAX_NAMES_LISTED = 5; // names listed when frames are missing on one side

enum { EXIT_KEEPS = 0, EXIT_BREAKS = 1, EXIT_BAD_INPUT = 2 };

// A decoded frame: 8-bit RGB rows, top row first, no padding.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// What one frame's comparison found.
struct Frame {
    std::string name;
    double mean[3] = {0, 0, 0}; // mean absolute difference per channel (1/255 units)
    double share = 0;           // pixels with a channel off by more than the pixel threshold (percent)
    int largest = 0;            // largest difference of any channel (1/255 units)
    bool breaks = false;        // over a limit and not excepted
    bool excepted = false;      // named with --except
    double score = 0;           // the larger of mean and share as a multiple of its limit; ranks the frames
};

struct Options {
    std::string before, after;
    double mean = DEFAULT_MEAN;
    double share = DEFAULT_SHARE;
    int pixel = DEFAULT_PIXEL;
    int worst = DEFAULT_WORST;
    std::string pairsDir; // where comparison pictures go; none when empty
    int pairs = 0;
    std::set<std::string> excepted; // frame file names
};

static const char* USAGE =
    "Usage: comparepictures [options] BEFORE_DIR AFTER_DIR\n"
    "Compares the PNG frames of two folders, file by file (both must hold the same names and sizes).\n"
    "A frame keeps to the rule when the mean absolute difference of each colour channel is at most\n"
    "--mean and at most --share percent of its pixels have a channel off by more than --pixel.\n"
    "  --mean X          largest mean difference of a channel, in 1/255 units (default 1)\n"
    "  --share P         largest share of differing pixels, in percent (default 0.5)\n"
    "  --pixel N         a pixel differs when a channel is off by more than N/255 (default 8)\n"
    "  --except NAME     a frame that may break the rule (frame_00012.png or frame_00012); repeatable\n"
    "  --worst N         rows in the table of the worst frames, of those that differ (default 10)\n"
    "  --pairs DIR N     write before | after | difference (x16) pictures of the N most-changed\n"
    "                    frames into DIR, named by rank and frame\n"
    "Exit status: 0 every frame keeps to the rule, 1 a frame breaks it, 2 bad input.\n";

// One line on standard error, after the program's name.
__attribute__((format(printf, 1, 2))) static void complain(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "comparepictures: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
}

// Reads a number from min to max; the whole text must be the number.
static bool readNumber(const char* option, const char* text, double min, double max, double* out) {
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < min || value > max) {
        complain("%s takes a number from %g to %g, not \"%s\"", option, min, max, text);
        return false;
    }
    *out = value;
    return true;
}

static bool readWhole(const char* option, const char* text, int min, int max, int* out) {
    double value = 0;
    if (!readNumber(option, text, min, max, &value))
        return false;
    if (value != std::floor(value)) {
        complain("%s takes a whole number, not \"%s\"", option, text);
        return false;
    }
    *out = (int)value;
    return true;
}

// Fills the options from the command line; false (after a message) when it does not parse.
static bool readOptions(int argc, char** argv, Options* o, bool* help) {
    std::vector<std::string> folders;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Options with one value, and --pairs with two.
        int values = arg == "--pairs" ? 2
                     : (arg == "--mean" || arg == "--share" || arg == "--pixel" || arg == "--except" ||
                        arg == "--worst")
                         ? 1
                         : 0;
        if (values > 0 && i + values >= argc) {
            complain("%s needs %s", arg.c_str(), values == 2 ? "a folder and a number" : "a value");
            return false;
        }
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return true;
        } else if (arg == "--mean") {
            ok = readNumber("--mean", argv[++i], 0, 255, &o->mean);
        } else if (arg == "--share") {
            ok = readNumber("--share", argv[++i], 0, 100, &o->share);
        } else if (arg == "--pixel") {
            ok = readWhole("--pixel", argv[++i], 0, 255, &o->pixel);
        } else if (arg == "--worst") {
            ok = readWhole("--worst", argv[++i], 0, MAX_COUNT, &o->worst);
        } else if (arg == "--except") {
            std::string name = argv[++i];
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
                name += ".png";
            o->excepted.insert(name);
        } else if (arg == "--pairs") {
            o->pairsDir = argv[++i];
            ok = readWhole("--pairs", argv[++i], 0, MAX_COUNT, &o->pairs);
            if (ok && o->pairsDir.empty()) {
                complain("--pairs needs a folder name");
                ok = false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            complain("unknown option %s (--help lists the options)", arg.c_str());
            ok = false;
        } else {
            folders.push_back(arg);
        }
        if (!ok)
            return false;
    }
    if (folders.size() != 2) {
        complain("give two folders, BEFORE_DIR and AFTER_DIR (--help for more)");
        return false;
    }
    o->before = folders[0];
    o->after = folders[1];
    return true;
}

// The names of the PNG files in a folder, sorted; false (after a message) when it cannot be read.
static bool listFrames(const std::string& folder, std::vector<std::string>* names) {
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) {
        complain("there is no folder %s", folder.c_str());
        return false;
    }
    if (error) {
        complain("cannot read the folder %s: %s", folder.c_str(), error.message().c_str());
        return false;
    }
    if (status.type() != fs::file_type::directory) {
        complain("%s is not a folder", folder.c_str());
        return false;
    }
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code kindError;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
            it->is_regular_file(kindError))
            names->push_back(name);
    }
    if (error) {
        complain("cannot read the folder %s: %s", folder.c_str(), error.message().c_str());
        return false;
    }
    std::sort(names->begin(), names->end());
    return true;
}

// Decodes a PNG file of any colour type into 8-bit RGB; false with the reason when it is not a readable
// PNG or is larger than MAX_SIDE a side (which would only be a damaged or foreign file).
static bool readPicture(const std::string& path, Picture* picture, std::string* why) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *why = image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > MAX_SIDE || image.height > MAX_SIDE) {
        *why = "its size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " is outside 1 to " + std::to_string(MAX_SIDE) + " a side";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // An alpha channel, which captures do not have, is laid over black.
    if (!png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr)) {
        *why = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// Reads both sides of one frame; false (after a message) when either is unreadable or the sizes differ.
static bool readPair(const Options& o, const std::string& name, Picture* before, Picture* after) {
    const std::string paths[2] = {(fs::path(o.before) / name).string(), (fs::path(o.after) / name).string()};
    Picture* pictures[2] = {before, after};
    for (int side = 0; side < 2; side++) {
        std::string why;
        if (!readPicture(paths[side], pictures[side], &why)) {
            complain("%s is not a readable PNG file: %s", paths[side].c_str(), why.c_str());
            return false;
        }
    }
    if (before->width != after->width || before->height != after->height) {
        complain("%s differs in size: %ux%u before, %ux%u after", name.c_str(), before->width, before->height,
                 after->width, after->height);
        return false;
    }
    return true;
}

// How far a value is towards its limit (1 at the limit); any difference is infinitely far past a zero limit.
static double towards(double value, double limit) {
    if (limit > 0)
        return value / limit;
    return value > 0 ? INFINITY : 0;
}

static void measure(const Options& o, const Picture& before, const Picture& after, Frame* frame) {
    size_t pixels = (size_t)before.width * before.height;
    unsigned long long sums[3] = {0, 0, 0};
    size_t over = 0;
    int largest = 0;
    for (size_t p = 0; p < pixels; p++) {
        int pixelLargest = 0;
        for (int c = 0; c < 3; c++) {
            int d = std::abs((int)before.rgb[p * 3 + c] - (int)after.rgb[p * 3 + c]);
            sums[c] += d;
            pixelLargest = std::max(pixelLargest, d);
        }
        over += pixelLargest > o.pixel;
        largest = std::max(largest, pixelLargest);
    }
    double meanWorst = 0;
    for (int c = 0; c < 3; c++) {
        frame->mean[c] = (double)sums[c] / pixels;
        meanWorst = std::max(meanWorst, frame->mean[c]);
    }
    frame->share = 100.0 * over / pixels;
    frame->largest = largest;
    frame->excepted = o.excepted.count(frame->name) > 0;
    frame->score = std::max(towards(meanWorst, o.mean), towards(frame->share, o.share));
    frame->breaks = !frame->excepted && frame->score > 1;
}

// Writes before | after | difference side by side, the difference amplified so small changes show.
static bool writePair(const std::string& path, const Picture& before, const Picture& after) {
    unsigned w = before.width, h = before.height, outW = 3 * w + 2 * PAIR_GAP;
    std::vector<unsigned char> out((size_t)outW * h * 3, 0);
    for (unsigned y = 0; y < h; y++) {
        const unsigned char* a = &before.rgb[(size_t)y * w * 3];
        const unsigned char* b = &after.rgb[(size_t)y * w * 3];
        unsigned char* row = &out[(size_t)y * outW * 3];
        memcpy(row, a, (size_t)w * 3);
        memcpy(row + (size_t)(w + PAIR_GAP) * 3, b, (size_t)w * 3);
        unsigned char* diff = row + (size_t)(2 * (w + PAIR_GAP)) * 3;
        for (size_t i = 0; i < (size_t)w * 3; i++)
            diff[i] = (unsigned char)std::min(255, AMPLIFY * std::abs((int)a[i] - (int)b[i]));
    }
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = outW;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, out.data(), 0, nullptr) != 0;
    if (!ok)
        complain("cannot write %s: %s", path.c_str(), image.message);
    png_image_free(&image);
    return ok;
}

// Names that are in one list and not in the other, at most MAX_NAMES_LISTED of them, comma-separated.
static std::string onlyIn(const std::vector<std::string>& in, const std::vector<std::string>& notIn,
                          size_t* count) {
    std::string listed;
    *count = 0;
    for (const std::string& name : in) {
        if (std::binary_search(notIn.begin(), notIn.end(), name))
            continue;
        if (++*count <= MAX_NAMES_LISTED)
            listed += (listed.empty() ? "" : ", ") + name;
    }
    if (*count > MAX_NAMES_LISTED)
        listed += ", ...";
    return listed;
}

static void printRow(const Frame& f) {
    printf("%-20s %8.3f %8.3f %8.3f %9.3f %8d   %s\n", f.name.c_str(), f.mean[0], f.mean[1], f.mean[2],
           f.share, f.largest,
           f.breaks     ? "BREAKS"
           : f.excepted ? "excepted"
                        : "ok");
}

int main(int argc, char** argv) {
    Options o;
    bool help = false;
    if (!readOptions(argc, argv, &o, &help))
        return EXIT_BAD_INPUT;
    if (help) {
        fputs(USAGE, stdout);
        return EXIT_KEEPS;
    }

    std::vector<std::string> beforeNames, afterNames;
    if (!listFrames(o.before, &beforeNames) || !listFrames(o.after, &afterNames))
        return EXIT_BAD_INPUT;
    size_t onlyBefore = 0, onlyAfter = 0;
    std::string listBefore = onlyIn(beforeNames, afterNames, &onlyBefore);
    std::string listAfter = onlyIn(afterNames, beforeNames, &onlyAfter);
    if (onlyBefore > 0)
        complain("%zu frame(s) only in %s: %s", onlyBefore, o.before.c_str(), listBefore.c_str());
    if (onlyAfter > 0)
        complain("%zu frame(s) only in %s: %s", onlyAfter, o.after.c_str(), listAfter.c_str());
    if (onlyBefore > 0 || onlyAfter > 0)
        return EXIT_BAD_INPUT;
    if (beforeNames.empty()) {
        complain("no PNG frames in %s or %s", o.before.c_str(), o.after.c_str());
        return EXIT_BAD_INPUT;
    }
    for (const std::string& name : o.excepted)
        if (!std::binary_search(beforeNames.begin(), beforeNames.end(), name))
            complain("note: the excepted %s names no frame", name.c_str());

    // One frame at a time, so only two pictures are held however many frames there are.
    std::vector<Frame> frames;
    Picture before, after;
    for (const std::string& name : beforeNames) {
        if (!readPair(o, name, &before, &after))
            return EXIT_BAD_INPUT;
        Frame frame;
        frame.name = name;
        measure(o, before, after, &frame);
        frames.push_back(frame);
    }

    // Worst first: furthest towards (or past) a limit; names break ties so the order is repeatable.
    std::vector<Frame> ranked = frames;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Frame& a, const Frame& b) { return a.score > b.score; });
    size_t breaking = 0, excepted = 0;
    const Frame* worstMean = &frames[0];
    const Frame* worstShare = &frames[0];
    auto meanOf = [](const Frame& f) { return std::max(f.mean[0], std::max(f.mean[1], f.mean[2])); };
    for (const Frame& f : frames) {
        breaking += f.breaks;
        excepted += f.excepted;
        if (meanOf(f) > meanOf(*worstMean))
            worstMean = &f;
        if (f.share > worstShare->share)
            worstShare = &f;
    }

    // Frames without any difference would only fill the table with zeros.
    size_t differing = 0;
    for (const Frame& f : frames)
        differing += f.largest > 0;
    size_t rows = std::min((size_t)o.worst, differing);
    if (rows > 0) {
        printf("%-20s %8s %8s %8s %9s %8s   (differences in 1/255)\n", "frame", "mean R", "mean G", "mean B",
               ("% over " + std::to_string(o.pixel)).c_str(), "largest");
        for (size_t i = 0; i < rows; i++)
            printRow(ranked[i]);
        size_t breakingUnshown = 0;
        for (size_t i = rows; i < ranked.size(); i++)
            breakingUnshown += ranked[i].breaks;
        if (breakingUnshown > 0)
            printf("... and %zu more frame(s) that break the rule (--worst shows more rows)\n",
                   breakingUnshown);
    }
    printf("%zu frames, %zu differ: %zu break the rule (mean difference per channel at most %g/255, at most "
           "%g %% of pixels off by more than %d/255), %zu excepted",
           frames.size(), differing, breaking, o.mean, o.share, o.pixel, excepted);
    if (differing > 0)
        printf("; largest mean %.3f/255 (%s), largest share %.3f %% (%s)", meanOf(*worstMean),
               worstMean->name.c_str(), worstShare->share, worstShare->name.c_str());
    printf("\n");

    if (o.pairs > 0) {
        std::error_code error;
        fs::create_directories(o.pairsDir, error);
        if (error) {
            complain("cannot make the folder %s: %s", o.pairsDir.c_str(), error.message().c_str());
            return EXIT_BAD_INPUT;
        }
        // Frames without any difference have nothing to show.
        int written = 0;
        for (size_t i = 0; i < ranked.size() && written < o.pairs && ranked[i].largest > 0; i++) {
            if (!readPair(o, ranked[i].name, &before, &after))
                return EXIT_BAD_INPUT;
            char rank[16];
            snprintf(rank, sizeof rank, "%02d_", written + 1);
            if (!writePair((fs::path(o.pairsDir) / (rank + ranked[i].name)).string(), before, after))
                return EXIT_BAD_INPUT;
            written++;
        }
        printf("wrote %d comparison picture(s) (before | after | difference x%d) into %s\n", written, AMPLIFY,
               o.pairsDir.c_str());
    }
    return breaking > 0 ? EXIT_BREAKS : EXIT_KEEPS;
}
