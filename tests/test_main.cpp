// The show program as a viewer or developer runs it: options, exit statuses, the window it opens,
// quitting with Escape or by closing the window.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "support/program.h"

namespace {

const double START_TIMEOUT = 60.0; // generous: the sanitizer build under a software renderer is slow

// Options that start the show without dialog or music, windowed, near its end.
std::vector<std::string> quickShow(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--noMenu", "--fullscreen", "0", "--muteSound", "--changePosition", "1:20"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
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
    const Case cases[] = {{{}, 1280, 720}, {{"--resolution", "800x600"}, 800, 600}, {{"--resolution", "640"}, 640, 720}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--noMenu", "--fullscreen", "0", "--muteSound"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Program p = programStart(programShowPath(), args);
        std::string id = programWaitForWindow("Plovnik", START_TIMEOUT);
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
    std::string id = programWaitForWindow("Plovnik", START_TIMEOUT);
    ASSERT_NE(id, "");
    // The window manager's close request, as a title-bar close button sends it.
    EXPECT_TRUE(closeWindowAsWindowManager(id));
    ProgramResult r = programWait(p, START_TIMEOUT);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
}

TEST(Program, NoDisplayMeansExitOne) {
    ProgramResult r = programRun(programShowPath(), quickShow(), START_TIMEOUT, {"DISPLAY=:12345"});
    EXPECT_EQ(r.exitStatus, 1);
}
