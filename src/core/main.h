// The one frame loop and option reader of every program: the show, the showcase and the tools hand
// their time line to it. It reads the options, runs the start-up dialog, opens the window, prepares
// the scenes, starts the music and the clock, draws frames until the end, and shuts down in order.
#pragma once

struct Timeline;

// What a program run is asked for, from its command line and the start-up dialog.
struct MainSettings {
    bool muted = false;         // the music system is never started
    bool positionGiven = false; // start at `position`
    float position = 0.0f;      // show seconds
    int width = 1280;           // window size (pixels)
    int height = 720;
    int fullscreen = 1;         // 0 windowed, else full screen
    bool showMenu = true;       // run the start-up dialog first
    const char* file = nullptr; // the one plain argument, for programs that take a file
};

// Why the frame loop stopped.
enum MainLoopEnd { MAIN_LOOP_END_OF_SHOW, MAIN_LOOP_VIEWER_QUIT, MAIN_LOOP_STOPPED };

// Called after each frame is drawn and before it is shown; false stops the loop.
typedef bool (*MainFrameHook)(void* data);

// Reads the show's options into settings (which hold the defaults); false on an unrecognised one.
// With takesFile, one argument that is not an option is kept as settings->file.
bool mainReadOptions(int argc, char** argv, MainSettings* settings, bool takesFile);
// A whole program over the time line: options, dialog, window, music, frame loop, shut-down; the exit status.
int mainRun(int argc, char** argv, const Timeline* timeline);
// The same with the program's own defaults (which the options then change), and a file argument
// allowed when takesFile is set.
int mainRunWith(int argc, char** argv, const Timeline* timeline, const MainSettings* defaults,
                bool takesFile);
// The settings the running program was started with, for its scenes to read.
const MainSettings* mainGetSettings(void);
// Opens the window, registers and prepares the time line's scenes and starts the clock (no music);
// false, with the reason on standard error, when the window cannot be opened.
bool mainOpen(const Timeline* timeline, const MainSettings* settings, const char* programName);
// Draws one frame at the clock's current time into the back buffer (clear, view, clock, scenes).
void mainDrawFrame(void);
// Draws and shows frames until the time line ends, the viewer quits or the hook says stop.
MainLoopEnd mainLoop(MainFrameHook afterFrame, void* data, bool paced);
// Shuts the scenes, the window and the font down (the music is the caller's).
void mainClose(void);
