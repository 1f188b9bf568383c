// The one frame loop and option reader of every program: the show, the showcase and the tools hand
// their time line to it. It reads the options, runs the start-up dialog, opens the window, prepares
// the scenes, starts the music and the clock, draws frames until the end, and shuts down in order.
// It also holds the value readers and the --help printer the capture tool and the benchmark share.
#pragma once

#include <stdio.h>

#include <string>

#include "core/timer.h"

struct Timeline;

// Window and frame sizes every program accepts, pixels per side.
const int MAIN_MIN_SIDE = 16;
const int MAIN_MAX_SIDE = 8192;

// What a program run is asked for, from its command line and the start-up dialog.
struct MainSettings {
    bool muted = false;                 // the music system is never started
    bool positionGiven = false;         // start at `position`
    float position = 0.0f;              // show seconds
    const char* positionText = nullptr; // the position as typed, for messages that quote it
    int width = 1280;                   // window size (pixels)
    int height = 720;
    int fullscreen = 1;         // 0 windowed, 1 full screen
    bool showMenu = true;       // run the start-up dialog first
    const char* file = nullptr; // the one plain argument, for programs that take a file
};

// The shared options a program may take (bits of MainProgram::options).
enum {
    MAIN_OPTION_MUTE_SOUND = 1 << 0,
    MAIN_OPTION_CHANGE_POSITION = 1 << 1,
    MAIN_OPTION_RESOLUTION = 1 << 2,
    MAIN_OPTION_FULLSCREEN = 1 << 3,
    MAIN_OPTION_NO_MENU = 1 << 4,
    MAIN_OPTIONS_SHOW = (1 << 5) - 1, // all five: the show's command line
};

// A program as its command line and its --help text describe it. Text fields hold whole lines
// (each ending in "\n") or are null.
struct MainProgram {
    const char* name;       // in the usage line and at the start of every message: "plovnik"
    const char* arguments;  // after the name in the usage line: "[OPTION]... [FILE]"
    const char* summary;    // what the program does
    unsigned options;       // MAIN_OPTION_* bits: the shared options it takes
    const char* file;       // --help's line about its one plain argument; null: it takes none
    const char* ownOptions; // --help's lines for options of its own (the capture tool's)
    const char* more;       // its keys, what it writes, its exit status
};

// How reading a command line ended.
enum MainOptionsResult { MAIN_OPTIONS_OK, MAIN_OPTIONS_HELP, MAIN_OPTIONS_BAD };

// Why the frame loop stopped.
enum MainLoopEnd { MAIN_LOOP_END_OF_SHOW, MAIN_LOOP_VIEWER_QUIT, MAIN_LOOP_STOPPED };

// What the next pass of mainRun's frame loop does.
enum MainStage {
    MAIN_STAGE_DIALOG,  // a frame of the start-up dialog
    MAIN_STAGE_LOADING, // a frame of the loading bar and the next scene's preparation
    MAIN_STAGE_SHOW,    // a frame of the show
    MAIN_STAGE_END,     // nothing: the run is over (mainGetStatus holds its exit status)
};

// Called after each frame is drawn and before it is shown; false stops the loop.
typedef bool (*MainFrameHook)(void* data);

// ---- Command line

// Reads the program's options into settings (which hold the defaults); opens nothing. On
// MAIN_OPTIONS_BAD, error says why in one line that names the argument.
MainOptionsResult mainReadOptions(int argc, char** argv, const MainProgram* program, MainSettings* settings,
                                  std::string* error);
// Writes the program's --help text: usage line, summary, options (with the defaults), its own lines
// and where the data files are read from.
void mainPrintUsage(FILE* to, const MainProgram* program, const MainSettings* defaults);
// Writes "<program>: <error>" as one line on standard error.
void mainReportError(const MainProgram* program, const std::string& error);
// Reads option's value as a whole decimal number from min to max; false, with the reason, otherwise.
bool mainReadNumber(const char* option, const char* value, int min, int max, int* out, std::string* error);
// Reads option's value as WxH, each side from MAIN_MIN_SIDE to MAIN_MAX_SIDE; with widthAlone a
// width without "x" is accepted and leaves the height. False, with the reason, otherwise.
bool mainReadSize(const char* option, const char* value, bool widthAlone, int* width, int* height,
                  std::string* error);
// Reads option's value as a time such as 0:47 or 1:03.5 (finite, not negative); false, with the reason.
bool mainReadTime(const char* option, const char* value, float* seconds, std::string* error);
// Reads option's value as a file or folder name; an empty name is refused like a missing value.
bool mainReadPath(const char* option, const char* value, std::string* out, std::string* error);

// ---- Running a program

// A whole program over the time line: options, dialog, window, music, frame loop, shut-down; the
// exit status. defaults (null: MainSettings as constructed) are the settings the options then change.
// It is mainStart, then mainFrame until it returns false.
int mainRun(int argc, char** argv, const Timeline* timeline, const MainProgram* program,
            const MainSettings* defaults);
// What mainRun and benchRun return when a host drives the frames (mainSetHostDrivesFrames) and
// frames follow.
const int MAIN_RUN_GOES_ON = -1;
// With on, mainRun (and benchRun) only begin the run and return MAIN_RUN_GOES_ON when frames
// follow, for a host that calls mainFrame (benchStep) itself: the web page, once per animation frame.
void mainSetHostDrivesFrames(bool on);
// Whether a host drives the frames (mainSetHostDrivesFrames).
bool mainGetHostDrivesFrames(void);
// Begins mainRun's work without drawing a frame: reads the options (--help and refusals end the run
// here), checks the start, the data and the display, and opens the dialog's window (or, with
// --noMenu, the show's). True when frames follow; false when the run is already over.
bool mainStart(int argc, char** argv, const Timeline* timeline, const MainProgram* program,
               const MainSettings* defaults);
// One pass of the frame loop: shows one frame of the dialog, the loading bar or the show, moving on
// to the next stage (and closing everything at the end) as the last one finishes. Never waits for
// input; false when the run is over.
bool mainFrame(void);
// What the next mainFrame does.
MainStage mainGetStage(void);
// The exit status of the last run, once mainFrame has returned false.
int mainGetStatus(void);
// Sets the function mainRun's frame loop calls after each frame (null: none), so a host such as the
// web page can follow the show; it may stop the show by returning false.
void mainSetFrameHook(MainFrameHook hook, void* data);
// The settings the running program was started with, for its scenes to read.
const MainSettings* mainGetSettings(void);
// True, with one line on standard error, when the settings start at or past the end of a time line
// whose length is known before its scenes are registered; checks nothing for any other.
bool mainStartsPastEnd(const char* programName, const MainSettings* given, const Timeline* timeline);
// True when there is a display to open a window on; otherwise one line on standard error says so
// and how to run the program without one (xvfb-run). Opens no window.
bool mainCheckDisplay(const char* programName);
// Opens the window, puts the show clock back to time 0 on the source mainSetClock chose, registers
// and prepares the time line's scenes (no music; timerInit then starts the clock); false, with the
// reason on standard error, when there is no data folder or no window.
bool mainOpen(const Timeline* timeline, const MainSettings* settings, const char* programName);
// In the open window: registers a time line's scenes with the player, sets up the drawing state,
// and runs each scene's init behind the loading bar, then opens the font; a quit request (Escape,
// closing the window) cuts it short. Every scene callback's graphics errors are drained after it.
void mainStartTimeline(void (*registerScenes)(void));
// Draws one frame at the show time of the clock's last reading into the back buffer (clear, view,
// scenes); reads no clock.
void mainDrawFrame(void);
// Draws and shows frames until the time line ends, the viewer quits or the hook says stop; each
// frame first reads the clock, once (mainReadClock).
MainLoopEnd mainLoop(MainFrameHook afterFrame, void* data, bool paced);
// One frame of mainLoop, for a host that hands control back between frames: false when the loop
// ends there instead, with *end saying why.
bool mainLoopStep(MainFrameHook afterFrame, void* data, bool paced, MainLoopEnd* end);
// Shuts the scenes, the window and the font down (the music is the caller's).
void mainClose(void);

// ---- Show clock

// Chooses the show clock's source for the runs that open after it (null: the system's ticks) and
// returns the one it replaces; the web page hands in its audio clock, the capture tool its fixed step.
TimerTickSource mainSetClock(TimerTickSource source);
// Reads the show clock (a frame's one reading) and hands the time to input, the log and the music;
// returns it in seconds.
float mainReadClock(void);
// Moves the show to the given seconds of show time: the clock and the music together.
void mainSeek(float seconds);
