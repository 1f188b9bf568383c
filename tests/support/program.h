// Whole-program tests: runs build/plovnik (or another program) from the repository root on the
// test's X display, waits for its windows and drives it with xdotool as a person would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Program {
    pid_t pid = -1;
    std::string outputPath; // file that receives the program's standard output and error
    bool ended = false;     // already reaped while waiting for a window
    int waitStatus = 0;     // its wait status then
};

struct ProgramResult {
    int exitStatus = -1;   // exit status, or -1 when killed or not started
    bool timedOut = false; // it had to be killed
    std::string output;    // what it wrote to standard output and error
};

// Path of the show program.
std::string programShowPath(void);
// Starts a program with arguments (extra "NAME=value" environment entries may be given), in the
// given working directory (default: the repository root).
Program programStart(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {}, const std::string& directory = "");
// Waits for the program to end; kills it after timeoutSeconds.
ProgramResult programWait(Program& program, double timeoutSeconds);
// Starts and waits in one step.
ProgramResult programRun(const std::string& path, const std::vector<std::string>& args, double timeoutSeconds,
                         const std::vector<std::string>& environment = {});
// Waits until a visible window with exactly this name exists; its X id, or "" after timeoutSeconds
// or, when a program is given, as soon as that program has ended.
std::string programWaitForWindow(const std::string& name, double timeoutSeconds, Program* program = nullptr);
// Runs xdotool with the given arguments (split on spaces); its exit status.
int xdotool(const std::string& arguments);
// Runs a shell command and returns what it printed (standard output only).
std::string shellOutput(const std::string& command);
// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW); false if it failed.
bool closeWindowAsWindowManager(const std::string& windowId);
// Width and height of an X window, from xwininfo; false when the window is gone.
bool windowGeometry(const std::string& windowId, int* width, int* height);
