// plovnik (web page): the one program of the web build. The page checks its query and turns it into a
// command line ("?noMenu&changePosition=0:47" becomes "--noMenu --changePosition 0:47"); this picks
// what runs: "--bench" the benchmark, "--at TIME" one still frame drawn by the capture tool (with
// "--showcase" a frame of the showcase), "--showcase" the effects showcase, anything else the show.
// The other programs' entry points are compiled in under other names. The page follows every frame
// of the show (Module.plovnikFrames), hears when the program ends (Module.plovnikEnded) and may run
// it again in the same page (plovnikAgain).
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/capture.h"
#include "core/input.h"
#include "app/main.h"
#include "core/timer.h"
#include "platform/audioWeb.h"
#include "platform/platform.h"
#include "player/player.h"
#include "shows/playlist.h"
#include "shows/showcase.h"
#include "sound/sound.h"

// The show's, the showcase's and the benchmark's main functions, renamed by the web build.
int showMain(int argc, char** argv);
int showcaseMain(int argc, char** argv);
int benchMain(int argc, char** argv);

static const char STILL_FOLDER[] = "/still"; // where the capture tool writes the still (in memory)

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

// Waits until the page lets the show start: a browser that plays sound only after a click gets one
// first (the page asks for it). Returns at once when the page has nothing to wait for.
EM_ASYNC_JS(void, waitForViewer, (), {
    if (Module['plovnikWaitForViewer'])
        await Module['plovnikWaitForViewer']();
});

// The last run, for plovnikAgain: its command line and program, and how many frames of the show it
// drew (none: the viewer left at the dialog, or the command line was refused).
static std::vector<std::string> lastWords;
static int lastProgram = 0;
static long framesDrawn = 0;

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
    framesDrawn++;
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

// The programs this one can run.
enum Program { PROGRAM_SHOW, PROGRAM_SHOWCASE, PROGRAM_STILL, PROGRAM_BENCH };

// Runs a program's main over the words (the first is the program's name). Called directly, not
// through a pointer: the build lets the program wait for the page's next frame only along direct
// calls (asyncify's ignore-indirect mode, which keeps the code small and fast).
static int runMain(Program program, std::vector<std::string> words) {
    static const CaptureTimelines stillTimelines = {getShowTimeline(), getShowcaseTimeline()};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = (int)words.size();
    switch (program) {
    case PROGRAM_SHOWCASE:
        return showcaseMain(argc, argv.data());
    case PROGRAM_STILL:
        return captureRun(argc, argv.data(), &stillTimelines);
    case PROGRAM_BENCH:
        return benchMain(argc, argv.data());
    case PROGRAM_SHOW:
        break;
    }
    return showMain(argc, argv.data());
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

// Runs the program over the words and tells the page how it ended.
static int runAndReport(Program program, const std::vector<std::string>& words) {
    lastWords = words;
    lastProgram = program;
    framesDrawn = 0;
    inputReset(); // a quit key of the last run must not end this one
    int status = runMain(program, words);
    reportEnd(status, program == PROGRAM_STILL ? 1 : 0);
    return status;
}

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    mainSetClock(webAudioClock); // the show follows the music heard (without music, the system's time)
    if (hasWord(words, "--bench")) {
        words = without(words, "--bench");
        words[0] = "plovnik-bench";
        return runAndReport(PROGRAM_BENCH, words);
    }
    if (hasWord(words, "--at")) {
        // The page's own folder first, so no value of the query can be read as its name.
        words[0] = "plovnik-capture";
        words.insert(words.begin() + 1, {"--out", STILL_FOLDER});
        return runAndReport(PROGRAM_STILL, words);
    }
    bool showcase = hasWord(words, "--showcase");
    words = without(words, "--showcase");
    words[0] = showcase ? "plovnik-showcase" : "plovnik";
    // A page may not take the screen before the viewer has clicked: it plays in the page unless
    // the dialog's full-screen box or the query asks for more.
    words.insert(words.begin() + 1, {"--fullscreen", "0"});
    mainSetFrameHook(recordFrame, nullptr);
    if (!optionsPass(words, showcase ? getShowcaseTimeline() : getShowTimeline())) {
        reportEnd(1, 0);
        return 1;
    }
    waitForViewer();
    return runAndReport(showcase ? PROGRAM_SHOWCASE : PROGRAM_SHOW, words);
}

// Runs the last program again, for the page's "watch again" button. After a show that played, the
// dialog's choices stand (no dialog, the same full screen, size and music); otherwise the same
// command line runs again.
extern "C" EMSCRIPTEN_KEEPALIVE void plovnikAgain(void) {
    std::vector<std::string> words = lastWords;
    Program program = (Program)lastProgram;
    if (words.empty())
        return;
    // Keys and clicks while the end message was up are not for this run (an Escape would end it).
    PlatformEvent event;
    while (platformPollEvent(&event)) {
    }
    if ((program == PROGRAM_SHOW || program == PROGRAM_SHOWCASE) && framesDrawn > 0) {
        const MainSettings* chosen = mainGetSettings();
        words = without(words, "--muteSound");
        words.insert(words.end(), {"--noMenu", "--fullscreen", chosen->fullscreen ? "1" : "0", "--resolution",
                                   std::to_string(chosen->width) + "x" + std::to_string(chosen->height)});
        if (chosen->muted)
            words.push_back("--muteSound");
    }
    runAndReport(program, words);
}
