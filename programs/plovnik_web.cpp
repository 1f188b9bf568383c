// plovnik (web page): the one program of the web build. The page turns its query into a command line
// ("?noMenu&changePosition=0:47" becomes "--noMenu --changePosition 0:47") and this picks what runs:
// "--bench" the benchmark, "--at TIME" one still frame drawn by the capture tool (with "--showcase"
// a frame of the showcase), "--showcase" the effects showcase, anything else the show. The other
// programs' entry points are compiled in under other names. The page follows every frame of the
// show (Module.plovnikFrames) and hears when the program ends (Module.plovnikEnded).
#include <emscripten.h>

#include <string>
#include <vector>

#include "core/capture.h"
#include "core/main.h"
#include "core/timer.h"
#include "player/player.h"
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
    frames.push([ showTime, songTime, UTF8ToString(scenes) ]);
});

// Tells the page the program has ended with the exit status; still is 1 for a still frame.
EM_JS(void, reportEnd, (int status, int still), {
    if (Module['plovnikEnded'])
        Module['plovnikEnded'](status, still);
});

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
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = (int)words.size();
    switch (program) {
    case PROGRAM_SHOWCASE:
        return showcaseMain(argc, argv.data());
    case PROGRAM_STILL:
        return captureRun(argc, argv.data());
    case PROGRAM_BENCH:
        return benchMain(argc, argv.data());
    case PROGRAM_SHOW:
        break;
    }
    return showMain(argc, argv.data());
}

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    int status;
    bool still = hasWord(words, "--at");
    if (hasWord(words, "--bench")) {
        words = without(words, "--bench");
        words[0] = "plovnik-bench";
        status = runMain(PROGRAM_BENCH, words);
    } else if (still) {
        words[0] = "plovnik-capture";
        words.insert(words.end(), {"--out", STILL_FOLDER});
        status = runMain(PROGRAM_STILL, words);
    } else {
        bool showcase = hasWord(words, "--showcase");
        words = without(words, "--showcase");
        words[0] = showcase ? "plovnik-showcase" : "plovnik";
        // A page may not take the screen before the viewer has clicked: it plays in the page unless
        // the dialog's full-screen box or the query asks for more.
        words.insert(words.begin() + 1, {"--fullscreen", "0"});
        mainSetFrameHook(recordFrame, nullptr);
        status = runMain(showcase ? PROGRAM_SHOWCASE : PROGRAM_SHOW, words);
    }
    reportEnd(status, still ? 1 : 0);
    return status;
}
