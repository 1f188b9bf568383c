// The frame benchmark: at 1280 x 720 and again at 1920 x 1080, each row of a time line (a named span,
// or each scene) for a fixed number of frames spread over its span, then each post-processing effect
// over a full frame of one picture, without frame pacing and waiting for the drawing to finish after
// each frame, so the numbers are the cost of drawing. Prints Markdown tables: median and
// 95th-percentile milliseconds per frame, what each effect adds to the picture alone, both also in
// pictures' worth (over the "Picture alone" row of the same window), the time to the first frame and
// peak memory; last, the capture tool's rate over frames spread across the whole time line.
// It runs as a stepper (one frame or one stage of set-up a step), so a host that must hand control
// back between frames (the web page) drives it as the desktop's loop does. Depends on the frame
// loop (main), the capture tool, the player, the effects and the drawing layer.
#include "app/bench.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h> // peak memory on the desktop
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

static const int DEFAULT_FRAMES = 200; // frames per row
static const int MAX_FRAMES = 100000;
static const int OPEN_ATTEMPTS = 3;           // a window, or a capture, tried again after a pause
static const useconds_t RETRY_PAUSE = 500000; // microseconds between attempts
static const float EFFECTS_LENGTH = 6.0f;     // seconds of the effects' time line
static const int MAX_CAPTURE_FPS = 1000;      // the capture tool's highest --fps
static const int CAPTURE_RATE = 60;           // frames a second of "the whole show" in the capture table
static const int SIZES[][2] = {{1280, 720}, {1920, 1080}}; // window sizes measured, pixels

// One row of a table: a span of a time line.
struct Row {
    std::string name;
    double from, to; // show seconds
};

struct Figures {
    double median, p95; // ms per frame
};

// The first row is every effect's reference: the picture alone.
static const BenchSpan EFFECTS[] = {{"Picture alone", 0, 1}, {"Glow (defaults)", 1, 2},
                                    {"Noise overlay", 2, 3}, {"Distortion", 3, 4},
                                    {"Blur", 4, 5},          {"Text scatter", 5, 6}};
static const int EFFECT_COUNT = (int)(sizeof EFFECTS / sizeof EFFECTS[0]);

// Where a run stands between steps.
enum Phase {
    PHASE_OPEN,           // next: open the window of the next size and its time line
    PHASE_SCENES,         // next: a frame of the current scene row
    PHASE_EFFECTS_OPEN,   // next: the effects' time line in the same window
    PHASE_EFFECTS,        // next: a frame of the current effect row
    PHASE_CAPTURE_PNG,    // next: the capture of PNG frames
    PHASE_CAPTURE_VIDEO,  // next: the capture of an MP4 through ffmpeg
    PHASE_CAPTURE_FRAMES, // next: a frame of the capture under way
    PHASE_END,            // the run is over
};

// The benchmark's whole memory between steps.
static struct {
    // What the program handed in, kept by value: a host that drives the steps calls them after the
    // program's own call has returned.
    const Timeline* timeline = nullptr; // the time line measured and captured
    std::string name;                   // the program's name in its messages
    bool rowPerScene = false;           // the rows are the time line's scenes (no spans handed in)
    MainProgram program = {};           // its --help and messages
    int frames = DEFAULT_FRAMES;        // frames per row
    Phase phase = PHASE_END;
    int status = 0;                                   // exit status once the phase is PHASE_END
    double start = 0;                                 // when benchStart began (ms, monotonic)
    double showClock = 0;                             // show time (s) the clock reads
    size_t size = 0;                                  // index into SIZES of the window measured
    std::vector<Row> rows;                            // the scenes' rows
    size_t row = 0;                                   // the row being measured (scenes or effects)
    int frame = 0;                                    // frames of that row measured
    std::vector<double> ms;                           // that row's frame times, ms
    std::vector<Figures> sceneFigures, effectFigures; // the rows measured in this window
    double startup = 0;                  // ms from benchStart to the first frame in the first window
    double peakMiB = 0;                  // peak memory after the scenes (MiB)
    std::string renderer;                // the drawing layer's renderer, asked while the window is open
    long framesDone = 0;                 // frames measured, for progress
    Texture picture = {};                // "data/gfx/devil.png" stretched over the screen
    TimerTickSource hostClock = nullptr; // the clock the host had chosen, put back at the end
    bool captureVideo = false;           // the capture row under way is the MP4's
    int captureAttempts = 0;             // attempts at it so far
    std::string captureFolder;           // its scratch folder
} s;

static double nowMs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static double clockSource(void) {
    return s.showClock;
}

static void drawFrame(double t) {
    s.showClock = t;
    mainReadClock();
    mainDrawFrame();
    drawFinish();
}

// ---- The effects' time line: one full-screen picture all along, each effect for one second.

static void pictureInit(PlayerScene* scene) {
    (void)scene;
    s.picture = imageLoadImage("data/gfx/devil.png");
    setTextureSizeToScreenSize(&s.picture);
}

static void pictureRun(PlayerScene* scene) {
    (void)scene;
    drawColor4f(1, 1, 1, 1);
    showImage(s.picture);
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

// ---- Rows

// A time for a row's name: "0:23", or "0:23.5" when it is not a whole second.
static std::string spanTime(double seconds) {
    char text[32];
    int whole = (int)seconds;
    double rest = seconds - whole;
    if (rest == 0.0)
        snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    else
        snprintf(text, sizeof text, "%d:%04.1f", whole / 60, whole % 60 + rest);
    return text;
}

// The scenes' rows when no spans were handed in: each scene of the registered time line by its
// name and its span (within the time line's length).
static void makeSceneRows(float length) {
    for (PlayerScene* scene = getPlayerSceneHead(); scene; scene = scene->next) {
        double from = std::max(0.0f, scene->start);
        double to = std::min(length, scene->end);
        if (to <= from)
            continue; // never on the screen
        s.rows.push_back(
            {std::string(scene->name) + " (" + spanTime(from) + "-" + spanTime(to) + ")", from, to});
    }
}

// Draws the row's next frame and times it; true when the row has all its frames.
static bool measureFrame(double from, double to) {
    double before = nowMs();
    drawFrame(from + (to - from) * s.frame / s.frames);
    s.ms.push_back(nowMs() - before);
    s.framesDone++;
    return ++s.frame >= s.frames;
}

// The row's figures from its frame times; the next row starts empty.
static Figures takeFigures(void) {
    std::sort(s.ms.begin(), s.ms.end());
    Figures f = {s.ms[s.ms.size() / 2], s.ms[(s.ms.size() * 95) / 100]};
    s.ms.clear();
    s.frame = 0;
    return f;
}

// ---- Steps

// Ends the run with the exit status and puts the host's clock back.
static bool endRun(int status) {
    s.phase = PHASE_END;
    s.status = status;
    mainSetClock(s.hostClock);
    return false;
}

// Opens the time line in a window of the given size; a display server that resets when its last
// client leaves may refuse a new window for a moment after the last one closed, so it tries again.
static bool openTimeline(const MainSettings* window) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; attempt++) {
        if (attempt > 0)
            usleep(RETRY_PAUSE);
        if (mainOpen(s.timeline, window, s.program.name))
            return true;
    }
    return false;
}

// Opens the next window size with the time line and draws its first frame.
static bool openStep(void) {
    MainSettings window;
    window.fullscreen = 0;
    window.width = SIZES[s.size][0];
    window.height = SIZES[s.size][1];
    if (!openTimeline(&window))
        return endRun(1);
    float length = s.timeline->length();
    if (length <= 0) {
        mainClose();
        mainReportError(&s.program, "the time line has no end; nothing to measure");
        return endRun(1);
    }
    timerInit(length);
    drawFrame(0.0);
    if (s.size == 0) {
        s.startup = nowMs() - s.start;
        if (s.rowPerScene)
            makeSceneRows(length);
    }
    s.sceneFigures.clear();
    s.effectFigures.clear();
    s.row = 0;
    s.frame = 0;
    s.phase = PHASE_SCENES;
    return true;
}

// With the scenes measured: the memory and the renderer, then the effects' time line in the same
// window, each size in a window of its own so the figures in pictures' worth (a scene's or an
// effect's time over one full-screen picture's, drawn in the same window) hold from machine to machine.
static void effectsOpenStep(void) {
#ifdef __EMSCRIPTEN__
    // A page's memory only grows: its size now is its peak.
    s.peakMiB = emscripten_get_heap_size() / 1048576.0;
#else
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    s.peakMiB = usage.ru_maxrss / 1024.0;
#endif
    s.renderer = drawGetRendererName();
    playerDeinit();
    fontDeinit();
    mainStartTimeline(registerEffects);
    timerReset();
    s.showClock = 0.0;
    timerInit(EFFECTS_LENGTH);
    s.row = 0;
    s.frame = 0;
    s.phase = PHASE_EFFECTS;
}

// Prints the window's two tables (and, after the first window, the start-up line).
static void printTables(void) {
    int width = SIZES[s.size][0], height = SIZES[s.size][1];
    double alone = s.effectFigures[0].median; // the "Picture alone" row
    printf("%s| Scene at %d x %d | median ms/frame | 95th percentile ms/frame | 95th percentile in "
           "pictures |\n|---|---|---|---|\n",
           s.size > 0 ? "\n" : "", width, height);
    for (size_t i = 0; i < s.sceneFigures.size(); i++)
        printf("| %s | %.2f | %.2f | %.2f |\n", s.rows[i].name.c_str(), s.sceneFigures[i].median,
               s.sceneFigures[i].p95, s.sceneFigures[i].p95 / alone);
    if (s.size == 0)
        printf("\nStart-up to the first show frame: %.0f ms. Peak memory: %.1f MiB. Renderer: %s.\n",
               s.startup, s.peakMiB, s.renderer.c_str());
    printf("\n| Effect over a %d x %d picture | median ms/frame | 95th percentile ms/frame | "
           "added (median) | added in pictures |\n|---|---|---|---|---|\n",
           width, height);
    for (size_t i = 0; i < s.effectFigures.size(); i++) {
        double added = s.effectFigures[i].median - alone;
        printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", EFFECTS[i].name, s.effectFigures[i].median,
               s.effectFigures[i].p95, added, added / alone);
    }
    fflush(stdout);
}

// ---- The capture rows: frames spread evenly over the whole time line (so every scene counts by its
// length), captured with the capture tool's own code a frame a step into a scratch folder.

// Begins the next attempt at the current capture row; false when it could not begin.
static bool captureAttempt(void) {
    // A display server that resets when its last client leaves (Xvfb without -noreset) may refuse
    // the capture's window for a moment after the benchmark's closed: try again after a pause.
    if (s.captureAttempts++ > 0)
        usleep(RETRY_PAUSE);
    float length = s.timeline->length();
    // About FRAMES frames over the whole time line, within the rates the capture tool takes (the
    // division is clamped before it becomes an int: a very short time line would overflow it).
    double rate = s.frames / length;
    std::string fps = std::to_string(rate < 1 ? 1 : rate > MAX_CAPTURE_FPS ? MAX_CAPTURE_FPS : (int)rate);
    // The capture's messages name this program: it is a part of the benchmark here.
    std::vector<std::string> args = {s.program.name, "--fps", fps};
    if (s.captureVideo)
        args.insert(args.end(), {"--video", s.captureFolder + "/show.mp4"});
    else
        args.insert(args.end(), {"--out", s.captureFolder});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const CaptureTimelines timelines = {s.timeline, nullptr};
    return captureStart((int)args.size(), argv.data(), &timelines);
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

// The phase after the current capture row.
static Phase afterCapture(void) {
    return s.captureVideo ? PHASE_END : PHASE_CAPTURE_VIDEO;
}

// A capture has ended: tried again if it failed and attempts are left, else its row is printed.
static bool captureEnded(void) {
    while (captureGetStatus() != 0 && s.captureAttempts < OPEN_ATTEMPTS)
        if (captureAttempt())
            return true;
    CaptureStats stats = captureGetLastStats();
    removeFolder(s.captureFolder);
    const char* name = s.captureVideo ? "MP4 video through ffmpeg" : "PNG frames";
    if (captureGetStatus() != 0 || stats.seconds <= 0) {
        printf("| %s | capture failed | | |\n", name);
    } else {
        double rate = stats.frames / stats.seconds;
        int whole = (int)(s.timeline->length() * CAPTURE_RATE + 0.5);
        printf("| %s | %d | %.1f | %.0f s |\n", name, stats.frames, rate, whole / rate);
    }
    fflush(stdout);
    s.phase = afterCapture();
    return s.phase != PHASE_END || endRun(0);
}

// Begins a capture row into a fresh scratch folder.
static bool captureBegin(bool video) {
    s.captureVideo = video;
    s.captureAttempts = 0;
    char folder[] = "/tmp/plovnik-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        s.phase = afterCapture();
        return s.phase != PHASE_END || endRun(0);
    }
    s.captureFolder = folder;
    s.phase = PHASE_CAPTURE_FRAMES;
    return captureAttempt() || captureEnded();
}

// ---- Running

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

bool benchStart(int argc, char** argv, const BenchTimeline* t) {
    s.start = nowMs();
    s.timeline = t->timeline;
    s.name = t->program;
    s.program = PROGRAM;
    s.program.name = s.name.c_str();
    s.rowPerScene = !t->spans;
    s.frames = DEFAULT_FRAMES;
    s.phase = PHASE_END;
    s.status = 0;
    s.size = 0;
    s.rows.clear();
    for (int i = 0; t->spans && i < t->spanCount; i++)
        s.rows.push_back({t->spans[i].name, t->spans[i].from, t->spans[i].to});
    s.ms.clear();
    s.framesDone = 0;
    s.hostClock = nullptr;
    std::string error;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            mainPrintUsage(stdout, &s.program, nullptr);
            return false;
        }
    }
    if (argc > 2)
        error = std::string("unexpected argument \"") + argv[2] + "\"; try --help";
    else if (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0' && !isdigit((unsigned char)argv[1][1]))
        error = std::string("unknown option \"") + argv[1] + "\"; try --help";
    else if (argc == 2)
        mainReadNumber("FRAMES", argv[1], 1, MAX_FRAMES, &s.frames, &error);
    if (!error.empty()) {
        mainReportError(&s.program, error);
        s.status = 1;
        return false;
    }
    // Without a display, one line says so, not one per attempt to open a window.
    if (!mainCheckDisplay(s.program.name)) {
        s.status = 1;
        return false;
    }
    s.hostClock = mainSetClock(clockSource);
    s.phase = PHASE_OPEN;
    return true;
}

bool benchStep(void) {
    switch (s.phase) {
    case PHASE_OPEN:
        return openStep();
    case PHASE_SCENES:
        if (s.row < s.rows.size()) {
            const Row& row = s.rows[s.row];
            if (!measureFrame(row.from, row.to))
                return true;
            s.sceneFigures.push_back(takeFigures());
            if (++s.row < s.rows.size())
                return true;
        }
        s.phase = PHASE_EFFECTS_OPEN;
        return true;
    case PHASE_EFFECTS_OPEN:
        effectsOpenStep();
        return true;
    case PHASE_EFFECTS:
        if (!measureFrame(EFFECTS[s.row].from, EFFECTS[s.row].to))
            return true;
        s.effectFigures.push_back(takeFigures());
        if (++s.row < (size_t)EFFECT_COUNT)
            return true;
        mainClose();
        printTables();
        s.phase = ++s.size < sizeof SIZES / sizeof SIZES[0] ? PHASE_OPEN : PHASE_CAPTURE_PNG;
        return true;
    case PHASE_CAPTURE_PNG:
        printf(
            "\n| Capture of the show, %d x %d | frames | frames/s | the whole show at %d fps (%d frames) |\n"
            "|---|---|---|---|\n",
            SIZES[0][0], SIZES[0][1], CAPTURE_RATE, (int)(s.timeline->length() * CAPTURE_RATE + 0.5));
        return captureBegin(false);
    case PHASE_CAPTURE_VIDEO:
        if (access("/usr/bin/ffmpeg", X_OK) == 0)
            return captureBegin(true);
        return endRun(0);
    case PHASE_CAPTURE_FRAMES:
        return captureStep() || captureEnded();
    case PHASE_END:
        break;
    }
    return false;
}

int benchGetStatus(void) {
    return s.status;
}

void benchGetProgress(int* done, int* total) {
    long all = (long)(sizeof SIZES / sizeof SIZES[0]) * (long)(s.rows.size() + EFFECT_COUNT) * s.frames;
    *done = (int)std::min(s.framesDone, all);
    *total = (int)all;
}

int benchRun(int argc, char** argv, const BenchTimeline* t) {
    if (!benchStart(argc, argv, t))
        return benchGetStatus();
    if (mainGetHostDrivesFrames())
        return MAIN_RUN_GOES_ON;
    while (benchStep()) {
    }
    return benchGetStatus();
}
