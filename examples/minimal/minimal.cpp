// minimal: a show of one's own on the Plovnik engine, played in a window: two scenes and the glow
// for four seconds, without music. The engine reads the options, opens the window and runs the frames.
#include "app/main.h"
#include "timeline.h"

// What the command line and --help say about the program.
static const MainProgram PROGRAM = {
    "minimal",
    "[OPTION]...",
    "Plays a four-second show: a turning square over a backdrop that flashes at 0:01, with the glow.\n",
    MAIN_OPTION_CHANGE_POSITION | MAIN_OPTION_RESOLUTION | MAIN_OPTION_FULLSCREEN,
    nullptr,
    nullptr,
    "Keys: Escape or closing the window quits.\nExit status: 0; 1 for a bad option or no window.\n",
};

int main(int argc, char** argv) {
    // Without music and its dialog: straight into a window.
    MainSettings defaults;
    defaults.fullscreen = 0;
    defaults.showMenu = false;
    return mainRun(argc, argv, minimalTimeline(), &PROGRAM, &defaults);
}
