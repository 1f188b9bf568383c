// The web page's program for any show: reads the command line the page made of its query, runs the
// show, its second time line, a still or the benchmark a frame per animation frame of the browser,
// and reports each frame and the end to the page. Page only; depends on the frame loop, the capture
// tool, the benchmark, the player, the music and emscripten.
#ifdef __EMSCRIPTEN__
#include "app/page.h"

#include <emscripten.h>
#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

#include "app/bench.h"
#include "app/capture.h"
#include "app/main.h"
#include "core/input.h"
#include "core/timer.h"
#include "platform/audioWeb.h"
#include "platform/platform.h"
#include "player/player.h"
#include "sound/sound.h"

static const char STILL_FOLDER[] = "/still"; // where the capture tool writes the still (in memory)
// Milliseconds of benchmark steps per animation frame: frames that draw quickly are measured several
// to a frame of the browser, so the benchmark is not stretched to one frame per animation frame.
static const double BENCH_SLICE_MS = 12.0;

// Hands one frame's record to the page: show time and song position (s), the scenes drawn.
EM_JS(void, reportFrame, (double showTime, double songTime, const char* scenes), {
    var frames = Module['plovnikFrames'];
    if (!frames)
        return;
    if (frames.length == 0)
        Module['plovnikFirstFrame'] = performance.now(); // ms from the page's start
    // With the clock's reading of the music heard (Module.plovnikClockRead), for the tests.
    frames.push([ showTime, songTime, UTF8ToString(scenes), Module['plovnikClockRead'] ]);
    if (Module['plovnikFrame'])
        Module['plovnikFrame']();
});

// Tells the page the program has ended with the exit status; still is 1 for a still frame.
EM_JS(void, reportEnd, (int status, int still), {
    if (Module['plovnikEnded'])
        Module['plovnikEnded'](status, still);
});

// Starts the show (plovnikStart) once the page lets it: a browser that plays sound only after a
// click gets one first (the page asks for it). Returns at once; the start follows from the page.
EM_JS(void, startWhenViewerReady, (), {
    var start = function() {
        Module['_plovnikStart']();
    };
    if (Module['plovnikWaitForViewer'])
        Module['plovnikWaitForViewer']().then(start);
    else
        setTimeout(start, 0);
});

// The programs this one can run.
enum Program { PROGRAM_SHOW, PROGRAM_SHOWCASE, PROGRAM_STILL, PROGRAM_BENCH };

// The page program's memory between the browser's calls.
static struct {
    // The last run, for plovnikAgain: its command line and program, and how many frames of the show
    // it drew (none: the viewer left at the dialog, or the command line was refused).
    std::vector<std::string> lastWords;
    Program lastProgram = PROGRAM_SHOW;
    long framesDrawn = 0;
    bool framesRunning = false;            // the browser calls pageFrame on each animation frame
    Program running = PROGRAM_SHOW;        // what pageFrame drives: the frame loop or the benchmark
    int benchTenth = 0;                    // tenths of the benchmark's frames told so far
    double benchStart = 0;                 // when the benchmark's run began (ms)
    Program pendingProgram = PROGRAM_SHOW; // the run plovnikStart begins once the viewer lets it
    std::vector<std::string> pendingWords;
    const PageShow* show = nullptr; // the programs the page runs
} s;

static double nowMs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// After each frame of the show or the showcase: its time, the music's position and the scenes that
// drew in it.
static bool recordFrame(void*) {
    float now = timerGetTime();
    // Scenes by their place in the time line: several may share a name.
    std::string scenes;
    int place = 0;
    for (PlayerScene* scene = getPlayerSceneHead(); scene; scene = scene->next, place++)
        if (scene->run && now >= scene->start && now < scene->end && scene->time == now)
            scenes += (scenes.empty() ? "" : ",") + std::to_string(place);
    reportFrame(now, soundGetSongPosition(), scenes.c_str());
    s.framesDrawn++;
    return true;
}

// Whether the command line holds the word.
static bool hasWord(const std::vector<std::string>& words, const char* word) {
    for (const std::string& w : words)
        if (w == word)
            return true;
    return false;
}

// The command line without the word.
static std::vector<std::string> without(std::vector<std::string> words, const char* word) {
    for (size_t i = 0; i < words.size(); i++)
        if (words[i] == word)
            words.erase(words.begin() + (long)i--);
    return words;
}

// Runs a program's main over the words (the first is the program's name). The show, the showcase
// and the benchmark only begin (MAIN_RUN_GOES_ON): their frames follow from the browser.
static int runMain(Program program, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = (int)words.size();
    const PageShow* show = s.show;
    switch (program) {
    case PROGRAM_SHOWCASE:
        return show->second.main(argc, argv.data());
    case PROGRAM_STILL: {
        const CaptureTimelines stillTimelines = {show->show.timeline, show->second.timeline};
        return captureRun(argc, argv.data(), &stillTimelines);
    }
    case PROGRAM_BENCH:
        return show->bench.main(argc, argv.data());
    case PROGRAM_SHOW:
        break;
    }
    return show->show.main(argc, argv.data());
}

// The show's or the showcase's options read as the program will read them, so a bad value (a start
// past the end too) is refused before the page asks the viewer for a click; the program's own
// message, on standard error.
static bool optionsPass(const std::vector<std::string>& words, const Timeline* timeline) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const MainProgram program = {copy[0].c_str(), "", "", MAIN_OPTIONS_SHOW, nullptr, nullptr, nullptr};
    MainSettings settings;
    std::string error;
    switch (mainReadOptions((int)copy.size(), argv.data(), &program, &settings, &error)) {
    case MAIN_OPTIONS_BAD:
        mainReportError(&program, error);
        return false;
    case MAIN_OPTIONS_OK:
        return !mainStartsPastEnd(program.name, &settings, timeline);
    case MAIN_OPTIONS_HELP:
        break; // the program prints it
    }
    return true;
}

// The benchmark's progress as the capture tool's lines read in a log (a line at every tenth of the
// frames), which the page shows at its foot, each in place of the last.
static void benchProgress(void) {
    int done = 0, total = 0;
    benchGetProgress(&done, &total);
    int tenth = total > 0 ? (int)((long long)done * 10 / total) : 0;
    if (tenth <= s.benchTenth)
        return;
    s.benchTenth = tenth;
    double seconds = (nowMs() - s.benchStart) / 1000.0;
    double rate = seconds > 0 ? done / seconds : 0;
    int left = rate > 0 ? (int)((total - done) / rate + 0.5) : 0;
    fprintf(stderr, "%d/%d frames, %.1f frames/s, %d:%02d left (%d %%)\n", done, total, rate, left / 60,
            left % 60, tenth * 10);
}

// On each animation frame of the browser: one pass of the frame loop, or benchmark steps for a
// slice of the frame, until the run ends; then the page hears how it ended.
static void pageFrame(void) {
    bool more;
    int status;
    if (s.running == PROGRAM_BENCH) {
        double until = nowMs() + BENCH_SLICE_MS;
        do
            more = benchStep();
        while (more && nowMs() < until);
        benchProgress();
        status = benchGetStatus();
    } else {
        more = mainFrame();
        status = mainGetStatus();
    }
    if (more)
        return;
    emscripten_cancel_main_loop();
    s.framesRunning = false;
    reportEnd(status, 0);
}

// Runs the program over the words and tells the page how it ended: at once, or, for a run the
// browser's frames drive, after its last frame.
static int runAndReport(Program program, const std::vector<std::string>& words) {
    if (s.framesRunning)
        return 1; // one run at a time: the page offers another only after the end
    s.lastWords = words;
    s.lastProgram = program;
    s.framesDrawn = 0;
    s.benchTenth = 0;
    s.benchStart = nowMs();
    inputReset(); // a quit key of the last run must not end this one
    int status = runMain(program, words);
    if (status == MAIN_RUN_GOES_ON) {
        s.running = program;
        s.framesRunning = true;
        emscripten_set_main_loop(pageFrame, 0, false); // 0: the browser's animation frames
        return 0;
    }
    reportEnd(status, program == PROGRAM_STILL ? 1 : 0);
    return status;
}

// The run the page begins once the viewer lets it (startWhenViewerReady).
extern "C" EMSCRIPTEN_KEEPALIVE void plovnikStart(void) {
    runAndReport(s.pendingProgram, s.pendingWords);
}

// Ends a run the page cannot make, with one line on standard error.
static int refuse(const std::string& name, const char* why) {
    fprintf(stderr, "%s: %s\n", name.c_str(), why);
    reportEnd(1, 0);
    return 1;
}

int pageRun(int argc, char** argv, const PageShow* show) {
    s.show = show;
    std::vector<std::string> words(argv, argv + argc);
    mainSetHostDrivesFrames(true);
    mainSetClock(webAudioClock); // the show follows the music heard (without music, the system's time)
    if (hasWord(words, "--bench")) {
        words = without(words, "--bench");
        words[0] = show->bench.name ? show->bench.name : show->show.name;
        if (!show->bench.main)
            return refuse(words[0], "this page has no benchmark");
        return runAndReport(PROGRAM_BENCH, words);
    }
    if (hasWord(words, "--at")) {
        // The page's own folder first, so no value of the query can be read as its name.
        words[0] = show->stillName;
        words.insert(words.begin() + 1, {"--out", STILL_FOLDER});
        return runAndReport(PROGRAM_STILL, words);
    }
    bool second = hasWord(words, "--showcase");
    words = without(words, "--showcase");
    const PageProgram& program = second ? show->second : show->show;
    words[0] = program.name ? program.name : show->show.name;
    if (!program.main)
        return refuse(words[0], "this page has no showcase");
    // A page may not take the screen before the viewer has clicked: it plays in the page unless
    // the dialog's full-screen box or the query asks for more.
    words.insert(words.begin() + 1, {"--fullscreen", "0"});
    mainSetFrameHook(recordFrame, nullptr);
    if (!optionsPass(words, program.timeline)) {
        reportEnd(1, 0);
        return 1;
    }
    s.pendingProgram = second ? PROGRAM_SHOWCASE : PROGRAM_SHOW;
    s.pendingWords = words;
    startWhenViewerReady();
    return 0;
}

// Runs the last program again, for the page's "watch again" button. After a show that played, the
// dialog's choices stand (no dialog, the same full screen, size and music); otherwise the same
// command line runs again.
extern "C" EMSCRIPTEN_KEEPALIVE void plovnikAgain(void) {
    std::vector<std::string> words = s.lastWords;
    Program program = s.lastProgram;
    if (words.empty())
        return;
    // Keys and clicks while the end message was up are not for this run (an Escape would end it).
    PlatformEvent event;
    while (platformPollEvent(&event)) {
    }
    if ((program == PROGRAM_SHOW || program == PROGRAM_SHOWCASE) && s.framesDrawn > 0) {
        const MainSettings* chosen = mainGetSettings();
        words = without(words, "--muteSound");
        words.insert(words.end(), {"--noMenu", "--fullscreen", chosen->fullscreen ? "1" : "0", "--resolution",
                                   std::to_string(chosen->width) + "x" + std::to_string(chosen->height)});
        if (chosen->muted)
            words.push_back("--muteSound");
    }
    runAndReport(program, words);
}
#endif
