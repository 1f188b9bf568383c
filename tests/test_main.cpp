// The show program as a viewer or developer runs it: options, exit statuses, the window it opens,
// quitting with Escape or by closing the window.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/program.h"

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

} // namespace

TEST(Program, BadArgumentsExitOneSilently) {
    const std::vector<std::vector<std::string>> cases = {
        {"--nonsense"}, {"--noMenu", "stray"}, {"--NOMENU"}, {"--muteSound", "-"}, {""}};
    for (const auto& args : cases) {
        ProgramResult r = programRun(programShowPath(), args, START_TIMEOUT);
        EXPECT_EQ(r.exitStatus, 1) << args[0];
        EXPECT_EQ(r.output, "") << args[0];
    }
}

TEST(Program, RunsToTheEndAndExitsZero) {
    // A value option at the very end is ignored; unparsable values leave the defaults.
    const std::vector<std::vector<std::string>> cases = {
        quickShow(),
        quickShow({"--resolution", "banana", "--fullscreen", "x", "--changePosition", "soon"}),
        quickShow({"--resolution"}),
        quickShow({"--changePosition"}),
    };
    for (const auto& args : cases) {
        ProgramResult r = programRun(programShowPath(), args, START_TIMEOUT);
        EXPECT_FALSE(r.timedOut) << args.back();
        EXPECT_EQ(r.exitStatus, 0) << args.back() << "\n" << r.output;
    }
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

TEST(Program, NoDisplayMeansExitOne) {
    // Without the dialog, and with it (the dialog's window cannot open either).
    for (bool dialog : {false, true}) {
        std::vector<std::string> args = dialog ? std::vector<std::string>{"--muteSound"} : quickShow();
        ProgramResult r =
            programRun(programShowPath(), args, START_TIMEOUT, {"DISPLAY=:12345", "SDL_VIDEODRIVER=x11"});
        EXPECT_EQ(r.exitStatus, 1) << (dialog ? "with" : "without") << " the dialog";
        EXPECT_NE(r.output.find("plovnik: cannot open the window: "), std::string::npos) << r.output;
    }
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
