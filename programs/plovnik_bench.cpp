// plovnik-bench: the frame benchmark. At 1280 x 720 and again at 1920 x 1080: each scene of the show
// for a fixed number of frames spread over its time window, then each post-processing effect over a
// full frame of one picture, without frame pacing and waiting for the drawing to finish after each
// frame, so the numbers are the cost of drawing. Prints Markdown tables: median and 95th-percentile
// milliseconds per frame, what each effect adds to the picture alone, both also in pictures' worth
// (over the "Picture alone" row of the same window), the time to the first show frame and peak
// memory; last, the capture tool's rate over frames spread across the whole show.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include <dirent.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h> // the page's memory size
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "app/capture.h"
#include "app/main.h"
#include "core/timer.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/postprocessText.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"
#include "shows/playlist.h"

static const int DEFAULT_FRAMES = 200; // frames per row
static const int MAX_FRAMES = 100000;

static double showClock = 0.0; // show time (s) the clock reads

static double clockSource(void) {
    return showClock;
}

static double nowMs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void drawFrame(double t) {
    showClock = t;
    mainReadClock();
    mainDrawFrame();
    drawFinish();
}

// One row of a table: a span of the time line.
struct Row {
    const char* name;
    double from, to; // show seconds
};

struct Figures {
    double median, p95; // ms per frame
};

static Figures measure(const Row& row, int frames) {
    std::vector<double> ms;
    for (int n = 0; n < frames; n++) {
        double before = nowMs();
        drawFrame(row.from + (row.to - row.from) * n / frames);
        ms.push_back(nowMs() - before);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[(ms.size() * 95) / 100]};
}

// The effects' bench time line: one full-screen picture all along, each effect for one second.
static Texture picture; // "data/gfx/devil.png" stretched over the screen

static void pictureInit(PlayerScene* scene) {
    (void)scene;
    picture = imageLoadImage("data/gfx/devil.png");
    setTextureSizeToScreenSize(&picture);
}

static void pictureRun(PlayerScene* scene) {
    (void)scene;
    drawColor4f(1, 1, 1, 1);
    showImage(picture);
}

static void distortionInit(PlayerScene* scene) {
    copyScreenInit(scene);
}

static void distortionRun(PlayerScene* scene) {
    copyScreenRun(scene);
    drawScreenRun2(scene, 0.5f);
}

static void scatterInit(PlayerScene* scene) {
    (void)scene;
    postprocessTextInit();
}

static void scatterRun(PlayerScene* scene) {
    (void)scene;
    postprocessTextStartRun();
    postprocessTextEndRun();
}

static void registerEffects(void) {
    addPlayerScene("PICTURE", "0:00", "#0:06", pictureInit, pictureRun, nullptr);
    addPlayerScene("GLOW", "0:01", "#0:02", glowInit, glowRun, glowDeinit);
    addPlayerScene("noiseOverlay", "0:02", "#0:03", noiseOverlayInit, noiseOverlayRun, nullptr);
    addPlayerScene("DISTORTION", "0:03", "#0:04", distortionInit, distortionRun, nullptr);
    addPlayerScene("BLUR", "0:04", "#0:05", blurInit, blurRun, blurDeinit);
    addPlayerScene("TEXT", "0:05", "#0:06", scatterInit, scatterRun, nullptr);
}

// Removes a folder of capture output (files only, no subfolders).
static void removeFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((path + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(path.c_str());
}

// Captures frames spread evenly over the whole show (so every scene counts by its length) with
// the capture tool's own code, into a scratch folder, and prints the rate.
static void captureRow(const char* name, int frames, bool video) {
    char folder[] = "/tmp/plovnik-bench-XXXXXX";
    if (!mkdtemp(folder))
        return;
    std::string fps = std::to_string(std::max(1, frames / 82));
    std::string out = folder;
    std::vector<std::string> args = {"plovnik-capture", "--fps", fps};
    if (video)
        args.insert(args.end(), {"--video", out + "/show.mp4"});
    else
        args.insert(args.end(), {"--out", out});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // A display server that resets when its last client leaves (Xvfb without -noreset) may refuse
    // the capture's window for a moment after the benchmark's closed: try again after a pause.
    const CaptureTimelines timelines = {getShowTimeline(), nullptr};
    int status = 1;
    for (int attempt = 0; attempt < 3 && status != 0; attempt++) {
        if (attempt > 0)
            usleep(500000);
        status = captureRun((int)args.size(), argv.data(), &timelines);
    }
    CaptureStats stats = captureGetLastStats();
    removeFolder(out);
    if (status != 0 || stats.seconds <= 0) {
        printf("| %s | capture failed | | |\n", name);
        return;
    }
    double rate = stats.frames / stats.seconds;
    printf("| %s | %d | %.1f | %.0f s |\n", name, stats.frames, rate, 4920 / rate);
}

static const float EFFECTS_LENGTH = 6.0f; // seconds of the effects' time line

static const Row SCENES[] = {{"Intro (0:00-0:23)", 0, 23},
                             {"Currency (0:23-0:47)", 23, 47},
                             {"Globe (0:47-1:03)", 47, 63},
                             {"Credits (1:03-1:22)", 63, 82}};
// The first row is every effect's reference: the picture alone.
static const Row EFFECTS[] = {{"Picture alone", 0, 1}, {"Glow (defaults)", 1, 2},
                              {"Noise overlay", 2, 3}, {"Distortion", 3, 4},
                              {"Blur", 4, 5},          {"Text scatter", 5, 6}};

// Opens the show in a window of the given size; a display server that resets when its last client
// leaves may refuse a new window for a moment after the last one closed, so it tries again.
static bool openShow(const MainSettings* window) {
    for (int attempt = 0; attempt < 3; attempt++) {
        if (attempt > 0)
            usleep(500000);
        if (mainOpen(getShowTimeline(), window, "plovnik-bench"))
            return true;
    }
    return false;
}

static const MainProgram PROGRAM = {
    "plovnik-bench",
    "[FRAMES]",
    "Measures how long frames take to draw: each scene of the show and each post-processing effect,\n"
    "at 1280x720 and again at 1920x1080, without frame pacing; then the capture tool's rate at\n"
    "1280x720. Prints Markdown tables.\n",
    0,
    "FRAMES is the number of frames drawn for each row, 1 to 100000 (default 200).\n",
    nullptr,
    "It opens a window of each size for a minute or so; nothing is written but the tables on\n"
    "standard output (the capture rows write their frames to a scratch folder and remove them).\n"
    "Exit status: 0; 1 for a bad argument or a window that cannot be opened.\n",
};

int main(int argc, char** argv) {
    double start = nowMs();
    int frames = DEFAULT_FRAMES;
    std::string error;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            mainPrintUsage(stdout, &PROGRAM, nullptr);
            return 0;
        }
    }
    if (argc > 2)
        error = std::string("unexpected argument \"") + argv[2] + "\"; try --help";
    else if (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0' && !isdigit((unsigned char)argv[1][1]))
        error = std::string("unknown option \"") + argv[1] + "\"; try --help";
    else if (argc == 2)
        mainReadNumber("FRAMES", argv[1], 1, MAX_FRAMES, &frames, &error);
    if (!error.empty()) {
        mainReportError(&PROGRAM, error);
        return 1;
    }
    // Without a display, one line says so, not one per attempt to open a window.
    if (!mainCheckDisplay(PROGRAM.name))
        return 1;
    mainSetClock(clockSource);
    // Each size in a window of its own: the figures in pictures' worth (a scene's or an effect's
    // time over one full-screen picture's, drawn in the same window) hold from machine to machine.
    const int SIZES[][2] = {{1280, 720}, {1920, 1080}};
    for (size_t size = 0; size < sizeof SIZES / sizeof SIZES[0]; size++) {
        MainSettings window;
        window.fullscreen = 0;
        window.width = SIZES[size][0];
        window.height = SIZES[size][1];
        if (!openShow(&window))
            return 1;
        timerInit(getPlaylistLength());
        drawFrame(0.0);
        double startup = nowMs() - start;
        std::vector<Figures> sceneFigures;
        for (const Row& row : SCENES)
            sceneFigures.push_back(measure(row, frames));
#ifdef __EMSCRIPTEN__
        // A page's memory only grows: its size now is its peak.
        double peakMiB = emscripten_get_heap_size() / 1048576.0;
#else
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        double peakMiB = usage.ru_maxrss / 1024.0;
#endif
        std::string renderer = drawGetRendererName(); // asked while the window is open

        // The effects' time line in the same window.
        playerDeinit();
        fontDeinit();
        mainStartTimeline(registerEffects);
        timerReset();
        showClock = 0.0;
        timerInit(EFFECTS_LENGTH);
        std::vector<Figures> effectFigures;
        for (const Row& row : EFFECTS)
            effectFigures.push_back(measure(row, frames));
        mainClose();
        double alone = effectFigures[0].median; // the "Picture alone" row

        printf("%s| Scene at %d x %d | median ms/frame | 95th percentile ms/frame | 95th percentile in "
               "pictures |\n|---|---|---|---|\n",
               size > 0 ? "\n" : "", window.width, window.height);
        for (size_t i = 0; i < sceneFigures.size(); i++)
            printf("| %s | %.2f | %.2f | %.2f |\n", SCENES[i].name, sceneFigures[i].median,
                   sceneFigures[i].p95, sceneFigures[i].p95 / alone);
        if (size == 0)
            printf("\nStart-up to the first show frame: %.0f ms. Peak memory: %.1f MiB. Renderer: %s.\n",
                   startup, peakMiB, renderer.c_str());
        printf("\n| Effect over a %d x %d picture | median ms/frame | 95th percentile ms/frame | "
               "added (median) | added in pictures |\n|---|---|---|---|---|\n",
               window.width, window.height);
        for (size_t i = 0; i < effectFigures.size(); i++) {
            double added = effectFigures[i].median - alone;
            printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", EFFECTS[i].name, effectFigures[i].median,
                   effectFigures[i].p95, added, added / alone);
        }
    }

    printf(
        "\n| Capture of the show, 1280 x 720 | frames | frames/s | the whole show at 60 fps (4920 frames) |\n"
        "|---|---|---|---|\n");
    captureRow("PNG frames", frames, false);
    if (access("/usr/bin/ffmpeg", X_OK) == 0)
        captureRow("MP4 video through ffmpeg", frames, true);
    return 0;
}
