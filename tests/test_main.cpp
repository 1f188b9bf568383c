// The programs as a viewer or developer runs them: options and their refusals, --help, exit
// statuses, the data folder found from any working folder, the window the show opens, quitting
// with Escape or by closing the window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main.h"
#include "core/debugPrint.h"
#include "core/input.h"
#include "core/timer.h"
#include "player/player.h"
#include "support/program.h"
#include "support/testbench.h"

namespace {

namespace fs = std::filesystem;

const double START_TIMEOUT = 60.0; // generous: the sanitizer build under a software renderer is slow

// Options that start the show without dialog or music, windowed, near its end.
std::vector<std::string> quickShow(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--noMenu",    "--fullscreen",     "0",
                                     "--muteSound", "--changePosition", "1:20"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The show's window; when none appears, the program is ended and what it said is reported.
std::string waitForShowWindow(Program& program, const char* caption = "Plovnik") {
    std::string id = programWaitForWindow(caption, START_TIMEOUT, &program);
    if (id.empty()) {
        ProgramResult r = programWait(program, 1.0);
        ADD_FAILURE() << "no window \"" << caption << "\"; exit status " << r.exitStatus
                      << (r.timedOut ? " (still running)" : "") << "\n"
                      << r.output;
    }
    return id;
}

// A program's exit status and what it wrote on standard output and standard error, apart.
struct Split {
    int status = -1;
    std::string out, err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program that opens no window (--help, a refused option) from the repository root.
Split runSplit(const std::string& path, const std::vector<std::string>& args) {
    char pattern[] = "/tmp/plovnik-split-XXXXXX";
    Split r;
    if (!mkdtemp(pattern))
        return r;
    std::string dir = pattern, command = "cd '" + std::string(PLOVNIK_SOURCE_DIR) + "' && '" + path + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " >" + dir + "/out 2>" + dir + "/err </dev/null; echo $?";
    r.status = atoi(shellOutput(command).c_str());
    r.out = readAll(dir + "/out");
    r.err = readAll(dir + "/err");
    fs::remove_all(dir);
    return r;
}

} // namespace

TEST(Program, RefusalsAreOneLineNamingTheArgument) {
    // All of these are refused before anything opens (the show's length is known from the start).
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const char* size = "--resolution takes WxH, each side from 16 to 8192, not ";
    const char* time = "--changePosition takes a time such as 0:47 or 1:03.5 (minutes:seconds), not ";
    const char* pastEnd = " is at or past the end of the time line (1:22.000); nothing to play";
    const Case cases[] = {
        {{"--nonsense"}, "unknown option \"--nonsense\"; try --help"},
        {{"--NOMENU"}, "unknown option \"--NOMENU\""},
        {{"--muteSound", "-"}, "unknown option \"-\""},
        {{"--noMenu", "stray"}, "unexpected argument \"stray\"; try --help"},
        {{""}, "unexpected argument \"\""},
        // Numbers too large for an int are refused, never wrapped round into range.
        {{"--resolution", "4294967297x720"}, size},
        {{"--resolution", "800x4294967297"}, size},
        {{"--resolution", "8x8"}, size},
        {{"--resolution", "banana"}, size},
        {{"--resolution", "640x"}, size},
        {{"--fullscreen", "4294967296"}, "--fullscreen takes a whole number from 0 to 1, not \"4294967296\""},
        {{"--fullscreen", "2"}, "--fullscreen takes a whole number from 0 to 1"},
        {{"--fullscreen", "x"}, "--fullscreen takes a whole number from 0 to 1"},
        {{"--changePosition", "abc"}, time},
        {{"--changePosition", "0:nan"}, time},
        {{"--changePosition", "0:inf"}, time},
        {{"--changePosition", "-0:30"}, time},
        {{"--changePosition", "47"}, pastEnd}, // 47 minutes
        {{"--changePosition", "5:00"}, pastEnd},
        {{"--changePosition", "1:22"}, pastEnd},
        // Quoted as typed: read back from the clock, this time would be another one.
        {{"--changePosition", "0:99999999999"}, "--changePosition 0:99999999999 is at or past the end"},
        {{"--noMenu", "--changePosition"}, "--changePosition needs a value; try --help"},
        {{"--resolution"}, "--resolution needs a value"},
    };
    for (const Case& c : cases) {
        ProgramResult r = programRun(programShowPath(), c.args, START_TIMEOUT);
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.output.rfind("plovnik: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST(Program, EveryProgramExplainsItself) {
    // --help and -h print the usage on standard output and exit 0; an unknown option is one line on
    // standard error that names it, exit 1.
    struct Case {
        const char* name;
        std::string path;
        std::vector<const char*> mentions; // in the usage text
        const char* notOffered;            // an option the program does not take, or null
    };
    const Case cases[] = {
        {"plovnik",
         programShowPath(),
         {"--changePosition TIME", "--resolution WxH", "--noMenu", "Escape"},
         nullptr},
        {"plovnik-showcase", PLOVNIK_SHOWCASE_BINARY, {"--muteSound", "--fullscreen 0|1", "Escape"}, nullptr},
        {"plovnik-draw",
         PLOVNIK_DRAW_BINARY,
         {"[FILE]", "--resolution WxH", "Ctrl+Z", "F2", "Page Up"},
         "--noMenu"},
        {"plovnik-capture", PLOVNIK_CAPTURE_BINARY, {"--fps N", "--at TIME", "frame_02820.png"}, "--noMenu"},
        {"plovnik-bench",
         PLOVNIK_BENCH_BINARY,
         {"[FRAMES]", "1 to 100000", "1280x720", "1920x1080"},
         "--noMenu"},
    };
    const std::string dataLine = "  " + std::string(PLOVNIK_SOURCE_DIR) + "/data\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* help : {"--help", "-h"}) {
            Split r = runSplit(c.path, {help});
            EXPECT_EQ(r.status, 0) << help;
            EXPECT_EQ(r.err, "") << help;
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + c.name + " ", 0), 0u) << r.out;
            for (const char* text : c.mentions)
                EXPECT_NE(r.out.find(text), std::string::npos) << text << " in:\n" << r.out;
            EXPECT_NE(r.out.find("-h, --help"), std::string::npos) << r.out;
            // Where the data is read: the working folder's own data/ here.
            EXPECT_NE(r.out.find(dataLine), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("Now: " + std::string(PLOVNIK_SOURCE_DIR) + "/data\n"), std::string::npos)
                << r.out;
        }
        Split r = runSplit(c.path, {"--bogus"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.name) + ": unknown option \"--bogus\"; try --help\n");
        if (c.notOffered) {
            r = runSplit(c.path, {c.notOffered});
            EXPECT_EQ(r.status, 1) << c.notOffered;
            EXPECT_NE(r.err.find("unknown option"), std::string::npos) << r.err;
        }
    }
}

TEST(Program, RunsToTheEndAndExitsZero) {
    ProgramResult r = programRun(programShowPath(), quickShow(), START_TIMEOUT);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output, "");
}

TEST(Program, AStartPastTheShowcasesEndIsRefusedBeforeAnythingOpens) {
    // Without a display: a refusal that came only after the dialog or the window was tried would
    // say "no display" instead.
    for (bool dialog : {true, false}) {
        std::vector<std::string> args = {"--changePosition", "1:10"};
        if (!dialog)
            args.push_back("--noMenu");
        ProgramResult r =
            programRun(PLOVNIK_SHOWCASE_BINARY, args, START_TIMEOUT, {"DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.output, "plovnik-showcase: --changePosition 1:10 is at or past the end of the time line "
                            "(1:04.000); nothing to play\n");
    }
}

TEST(Program, DataIsFoundFromAnyFolder) {
    // The same program started from a folder without data/: from the build folder (whose parent
    // holds data/), from an installed layout (bin/ beside share/plovnik/data), and with no data
    // anywhere, which is one line naming every folder looked in.
    char pattern[] = "/tmp/plovnik-datafind-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string root = pattern, elsewhere = root + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(root + "/installed/bin");
    fs::create_directories(root + "/installed/share/plovnik");
    fs::create_directory_symlink(std::string(PLOVNIK_SOURCE_DIR) + "/data",
                                 root + "/installed/share/plovnik/data");
    fs::create_directories(root + "/bare/bin");
    for (const char* layout : {"installed", "bare"})
        fs::copy_file(programShowPath(), root + "/" + layout + "/bin/plovnik");

    struct Case {
        std::string program;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {programShowPath(), 0, ""},
        {root + "/installed/bin/plovnik", 0, ""},
        {root + "/bare/bin/plovnik", 1,
         "plovnik: cannot find the data folder (looked in " + elsewhere + "/data, " + root + "/bare/data, " +
             root + "/bare/share/plovnik/data)\n"},
    };
    for (const Case& c : cases) {
        Program p = programStart(c.program, quickShow(), {}, elsewhere);
        ProgramResult r = programWait(p, START_TIMEOUT);
        EXPECT_EQ(r.exitStatus, c.status) << c.program << "\n" << r.output;
        EXPECT_EQ(r.output, c.output) << c.program;
    }
    fs::remove_all(root);
}

TEST(Program, OpensTheRequestedWindow) {
    struct Case {
        std::vector<std::string> extra;
        int width, height;
    };
    const Case cases[] = {
        {{}, 1280, 720}, {{"--resolution", "800x600"}, 800, 600}, {{"--resolution", "640"}, 640, 720}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--noMenu", "--fullscreen", "0", "--muteSound"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Program p = programStart(programShowPath(), args);
        std::string id = waitForShowWindow(p);
        ASSERT_NE(id, "");
        int w = 0, h = 0;
        EXPECT_TRUE(windowGeometry(id, &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Escape, typed as a person would, ends the show at once with status 0.
        xdotool("mousemove --window " + id + " 10 10");
        xdotool("key --window " + id + " Escape");
        ProgramResult r = programWait(p, START_TIMEOUT);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 0);
    }
}

TEST(Program, ClosingTheWindowQuits) {
    Program p = programStart(programShowPath(), {"--noMenu", "--fullscreen", "0", "--muteSound"});
    std::string id = waitForShowWindow(p);
    ASSERT_NE(id, "");
    // The window manager's close request, as a title-bar close button sends it.
    EXPECT_TRUE(closeWindowAsWindowManager(id));
    ProgramResult r = programWait(p, START_TIMEOUT);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(Program, NoDisplayIsOneLineNamingXvfbRun) {
    // Every program with a window, the show with its dialog and without. SDL's own choice of video
    // driver is left as a user's shell leaves it: without a display, SDL alone would go on to its
    // text-mode drivers, which write escape codes into the terminal before failing.
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"plovnik", programShowPath(), {"--muteSound"}},
        {"plovnik", programShowPath(), quickShow()},
        {"plovnik-showcase", PLOVNIK_SHOWCASE_BINARY, {"--noMenu"}},
        {"plovnik-capture",
         PLOVNIK_CAPTURE_BINARY,
         {"--at", "0:10", "--out", "/tmp/plovnik-test-no-display"}},
        {"plovnik-bench", PLOVNIK_BENCH_BINARY, {"1"}},
        {"plovnik-draw", PLOVNIK_DRAW_BINARY, {}},
    };
    struct Display {
        std::string setting; // the DISPLAY environment entry ("DISPLAY" alone: not set)
        std::string problem;
    };
    const Display displays[] = {{"DISPLAY", "DISPLAY is not set"},
                                {"DISPLAY=:12345", "DISPLAY=:12345 cannot be opened"}};
    for (const Case& c : cases) {
        for (const Display& d : displays) {
            SCOPED_TRACE(std::string(c.name) + " " + (c.args.empty() ? "" : c.args[0]) + " " + d.setting);
            ProgramResult r = programRun(c.path, c.args, START_TIMEOUT, {d.setting, "SDL_VIDEODRIVER"});
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.output, std::string(c.name) + ": no display found (" + d.problem +
                                    "); \"xvfb-run -a " + c.name + " ...\" runs the program without one\n");
        }
    }
    EXPECT_FALSE(fs::exists("/tmp/plovnik-test-no-display"));
}

TEST(Program, NoSoundDeviceIsOneLineOfOurOwn) {
    // ALSA asked for a device that does not exist, as on a machine without sound: the show plays on
    // silent, and says so once in its own words, without ALSA's lines. The dialog starts SDL's audio
    // too, so the show is also started through it (Return: Demo, with music).
    std::vector<std::string> env = {"SDL_AUDIODRIVER=alsa", "AUDIODEV=plovnik-no-such-device"};
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> args;
        bool dialog;
    };
    const Case cases[] = {
        {"plovnik", programShowPath(), {"--noMenu", "--fullscreen", "0", "--changePosition", "1:20"}, false},
        {"plovnik-showcase",
         PLOVNIK_SHOWCASE_BINARY,
         {"--noMenu", "--fullscreen", "0", "--changePosition", "1:02"},
         false},
        {"plovnik", programShowPath(), {"--changePosition", "1:20"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dialog ? " through the dialog" : ""));
        Program p = programStart(c.path, c.args, env);
        if (c.dialog) {
            std::string id = waitForShowWindow(p, "VEK 2014");
            xdotool("mousemove --window " + id + " 10 10");
            xdotool("key --window " + id + " Return");
        }
        ProgramResult r = programWait(p, START_TIMEOUT);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.output, std::string(c.name) + ": no sound device; playing without music\n");
    }
}

TEST(Program, InstallHasEveryProgram) {
    // cmake --install into a scratch prefix: every program, each answering --help, and the data.
    char pattern[] = "/tmp/plovnik-install-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string prefix = pattern;
    std::string log = shellOutput("'" + std::string(PLOVNIK_CMAKE_COMMAND) + "' --install '" +
                                  PLOVNIK_BINARY_DIR + "' --prefix '" + prefix + "' 2>&1; echo status $?");
    ASSERT_NE(log.find("status 0"), std::string::npos) << log;
    for (const char* name : {"plovnik", "plovnik-showcase", "plovnik-capture", "plovnik-bench",
                             "plovnik-draw", "plovnik-calc"}) {
        Split r = runSplit(prefix + "/bin/" + name, {"--help"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_NE(r.out.find(name), std::string::npos) << name << ": " << r.out << r.err;
    }
    EXPECT_TRUE(fs::exists(prefix + "/share/plovnik/data/music"));
    fs::remove_all(prefix);
}

TEST(Program, CaptionAndSoundFollowMuteSound) {
    struct Case {
        bool muted;
        const char* caption; // as a pattern for xdotool
        bool soundWritten;
    };
    const Case cases[] = {{true, "Plovnik", false}, {false, "01/01\\.  \\(01:22\\)", true}};
    for (const Case& c : cases) {
        std::string soundFile = std::string("/tmp/plovnik-test-sound-") + (c.muted ? "muted" : "on");
        unlink(soundFile.c_str());
        std::vector<std::string> args = {"--noMenu", "--fullscreen", "0", "--changePosition", "1:19"};
        if (c.muted)
            args.push_back("--muteSound");
        Program p =
            programStart(programShowPath(), args,
                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + soundFile, "SDL_DISKAUDIODELAY=1"});
        EXPECT_NE(waitForShowWindow(p, c.caption), "");
        ProgramResult r = programWait(p, START_TIMEOUT);
        EXPECT_EQ(r.exitStatus, 0);
        FILE* written = fopen(soundFile.c_str(), "rb");
        EXPECT_EQ(written != nullptr, c.soundWritten) << "audio device opened: " << (written != nullptr);
        if (written) {
            // The last seconds of the show's music, not silence.
            int loud = 0, sample = 0;
            unsigned char b[2];
            while (fread(b, 1, 2, written) == 2)
                loud += abs(sample = (int16_t)(b[0] | (b[1] << 8))) > 500;
            EXPECT_GT(loud, 1000);
            fclose(written);
        }
        unlink(soundFile.c_str());
    }
}

TEST(Program, BadDataIsNamedOnceAndTheShowPlaysOn) {
    // A copy of the data folder with a missing font, an empty picture that three scenes load, a cut
    // picture and a module of random bytes.
    char pattern[] = "/tmp/plovnik-baddata-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    std::string dir = pattern;
    fs::copy(std::string(PLOVNIK_SOURCE_DIR) + "/data", dir + "/data", fs::copy_options::recursive);
    fs::remove(dir + "/data/gfx/ZivezOdar.ttf");
    fs::resize_file(dir + "/data/gfx/pentagram.png", 0);
    fs::resize_file(dir + "/data/gfx/devil.png", fs::file_size(dir + "/data/gfx/devil.png") / 2);
    {
        std::ofstream module(dir + "/data/music/TRUMBLEX.mod", std::ios::binary | std::ios::trunc);
        unsigned state = 12345;
        for (int i = 0; i < 20000; i++)
            module.put((char)((state = state * 1103515245u + 12345u) >> 24));
    }

    Program p = programStart(programShowPath(), {"--noMenu", "--fullscreen", "0", "--changePosition", "1:20"},
                             {}, dir);
    ProgramResult r = programWait(p, START_TIMEOUT);
    fs::remove_all(dir);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const char* expected[] = {
        "plovnik: cannot load data/gfx/ZivezOdar.ttf (no such file or directory); the text will not be "
        "drawn\n",
        "plovnik: cannot load data/gfx/pentagram.png (the file is empty); it will not be drawn\n",
        "plovnik: cannot load data/gfx/devil.png (the file ends early); it will not be drawn\n",
        "plovnik: cannot load data/music/TRUMBLEX.mod (not a module this player knows); the music will not "
        "play\n",
    };
    std::string rest = r.output;
    for (const char* line : expected) {
        size_t at = rest.find(line);
        EXPECT_NE(at, std::string::npos) << line << "in:\n" << r.output;
        if (at != std::string::npos)
            rest.erase(at, strlen(line));
    }
    // Each file once, and nothing else (libpng's own messages included).
    EXPECT_EQ(rest, "");
}

// ---- The frame loop in this process, on a tick source the test hands in

namespace {

// The loop's tick source: a hand-set time that counts its readings.
double loopTicks = 0.0;
int loopReads = 0;
double loopSource(void) {
    loopReads++;
    return loopTicks;
}

// What each frame saw: the show time the scene drew at, the time after the frame, the log's time
// string and the tick source's readings during the frame.
struct LoopRecord {
    double step = 0.0; // tick time (s) the clock moves between frames
    int stopAfter = 0; // frames the hook lets through
    int readsBefore = 0;
    std::vector<float> sceneTimes, frameTimes;
    std::vector<std::string> logTimes;
    std::vector<int> reads;
};
LoopRecord loop;

void loopScene(PlayerScene*) {
    loop.sceneTimes.push_back(timerGetTime());
}

void registerLoopScene(void) {
    addPlayerScene("PROBE", "0:00", "#999:00", nullptr, loopScene, nullptr);
}

bool loopFrame(void*) {
    loop.frameTimes.push_back(timerGetTime());
    char text[32];
    debugTimeString(text);
    loop.logTimes.push_back(text);
    loop.reads.push_back(loopReads - loop.readsBefore);
    loop.readsBefore = loopReads;
    loopTicks += loop.step; // real time passes; the show time moves only at the next frame's reading
    return (int)loop.frameTimes.size() < loop.stopAfter;
}

} // namespace

TEST(FrameLoop, EachFrameReadsTheClockOnceAndNoFrameIsDrawnPastTheEnd) {
    ASSERT_TRUE(benchOpenTimeline(registerLoopScene, 320, 200));
    struct Case {
        float length;
        double step;
        int stopAfter;
        std::vector<float> times; // show time of each frame drawn
        std::vector<std::string> logTimes;
        MainLoopEnd end;
    };
    const Case cases[] = {
        {1.0f,
         0.3,
         100,
         {0.0f, 0.3f, 0.6f, 0.9f},
         {"0:00.000", "0:00.300", "0:00.600", "0:00.900"},
         MAIN_LOOP_END_OF_SHOW},
        {1.0f, 0.25, 2, {0.0f, 0.25f}, {"0:00.000", "0:00.250"}, MAIN_LOOP_STOPPED},
        {-1.0f,
         1000.0,
         3,
         {0.0f, 1000.0f, 2000.0f},
         {"0:00.000", "16:40.000", "33:20.000"},
         MAIN_LOOP_STOPPED},
    };
    timerSetTickSource(loopSource);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        loop = LoopRecord();
        loop.step = c.step;
        loop.stopAfter = c.stopAfter;
        timerReset();
        loopTicks = 500.0;
        timerInit(c.length);
        loop.readsBefore = loopReads;
        EXPECT_EQ(mainLoop(loopFrame, nullptr, false), c.end);
        EXPECT_EQ(loop.sceneTimes.size(), c.times.size());
        for (size_t i = 0; i < c.times.size() && i < loop.sceneTimes.size(); i++) {
            EXPECT_NEAR(loop.sceneTimes[i], c.times[i], 1e-4) << "frame " << i;
            EXPECT_EQ(loop.frameTimes[i], loop.sceneTimes[i]) << "frame " << i;
            EXPECT_EQ(loop.logTimes[i], c.logTimes[i]) << "frame " << i;
            EXPECT_EQ(loop.reads[i], 1) << "frame " << i;
        }
    }
    benchUseManualClock();
    benchCloseTimeline();
}

namespace {

// What happened in one pass of the frame loop, as "<stage after it> <events>": the scenes' inits,
// draws (with their show time) and deinits.
std::string stageEvents;
double stageTicks = 0.0;
const double STAGE_STEP = 0.25; // tick seconds between the show's frames

double stageSource(void) {
    return stageTicks;
}

void stageInit(PlayerScene* scene) {
    stageEvents += std::string(" ") + scene->name + ".init";
}

void stageRun(PlayerScene*) {
    char text[32];
    snprintf(text, sizeof text, " %.2f", timerGetTime());
    stageEvents += text;
}

void stageDeinit(PlayerScene* scene) {
    stageEvents += std::string(" ") + scene->name + ".deinit";
}

void registerStageScenes(void) {
    addPlayerScene("A", "0:00", "#999:00", stageInit, stageRun, stageDeinit);
    addPlayerScene("B", "0:00", "#999:00", stageInit, nullptr, stageDeinit);
}

float stageLength(void) {
    return 1.0f;
}

bool stageHook(void*) {
    stageTicks += STAGE_STEP; // real time passes between frames
    return true;
}

const char* stageName(MainStage stage) {
    switch (stage) {
    case MAIN_STAGE_DIALOG:
        return "dialog";
    case MAIN_STAGE_LOADING:
        return "loading";
    case MAIN_STAGE_SHOW:
        return "show";
    case MAIN_STAGE_END:
        break;
    }
    return "end";
}

void pushEvent(Uint8 type) {
    SDL_Event event = {};
    event.type = type;
    SDL_PushEvent(&event);
}

} // namespace

// The loading bar and the show are stages of one loop: each mainFrame shows one frame and returns,
// the loading bar prepares one scene a frame, and the run ends in order. (The dialog's stage is
// tested with the dialog, whose window the menu's tests look for.)
TEST(FrameLoop, EachPassShowsOneFrameOfTheStageItIsIn) {
    const Timeline timeline = {"Stages", registerStageScenes, stageLength, nullptr};
    const MainProgram program = {"plovnik-stages", "", "", MAIN_OPTIONS_SHOW, nullptr, nullptr, nullptr};
    const std::vector<std::string> windowed = {"--fullscreen", "0", "--resolution", "320x200", "--muteSound"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int eventBeforePass; // the pass before which the event is queued; 0: none
        Uint8 event;
        bool frames; // frames follow mainRun's start
        int status;
        std::vector<std::string> passes;
    };
    const Case cases[] = {
        {"plays through",
         {"--noMenu"},
         0,
         0,
         true,
         0,
         {"loading", "loading A.init", "loading B.init", "show 0.00", "show 0.25", "show 0.50", "show 0.75",
          "end A.deinit B.deinit", "end"}},
        {"starts part way",
         {"--noMenu", "--changePosition", "0:00.5"},
         0,
         0,
         true,
         0,
         {"loading", "loading A.init", "loading B.init", "show 0.50", "show 0.75", "end A.deinit B.deinit"}},
        {"a quit while loading ends the run after that scene's init",
         {"--noMenu"},
         2,
         SDL_QUIT,
         true,
         0,
         {"loading", "end A.init A.deinit B.deinit", "end"}},
        {"--help opens nothing", {"--help"}, 0, 0, false, 0, {"end"}},
        {"a refused option opens nothing", {"--fullscreen", "2"}, 0, 0, false, 1, {"end"}},
    };
    TimerTickSource before = mainSetClock(stageSource);
    mainSetFrameHook(stageHook, nullptr);
    mainSetHostDrivesFrames(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {"plovnik-stages"};
        words.insert(words.end(), windowed.begin(), windowed.end());
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        inputReset();
        stageTicks = 500.0;
        stageEvents.clear();
        // Driven as the page drives it: mainRun only begins, the host calls mainFrame.
        EXPECT_EQ(mainRun((int)words.size(), argv.data(), &timeline, &program, nullptr),
                  c.frames ? MAIN_RUN_GOES_ON : c.status)
            << SDL_GetError();
        std::vector<std::string> passes;
        for (size_t pass = 1; pass <= c.passes.size(); pass++) {
            if ((int)pass == c.eventBeforePass)
                pushEvent(c.event);
            stageEvents.clear();
            bool more = mainFrame();
            passes.push_back(stageName(mainGetStage()) + stageEvents);
            EXPECT_EQ(more, mainGetStage() != MAIN_STAGE_END) << "pass " << pass;
        }
        EXPECT_EQ(passes, c.passes);
        // A run left in the middle is played out, so the next case starts from nothing open.
        for (int i = 0; i < 100 && mainFrame(); i++)
            stageTicks += 1.0;
        EXPECT_EQ(mainGetStage(), MAIN_STAGE_END);
        EXPECT_EQ(mainGetStatus(), c.status);
    }
    mainSetHostDrivesFrames(false);
    mainSetFrameHook(nullptr, nullptr);
    mainSetClock(before);
    inputReset();
}
