// plovnik: the show, from the start-up dialog to the end of its time line.
#include "app/main.h"
#include "shows/playlist.h"

static const MainProgram PROGRAM = {
    "plovnik",
    "[OPTION]...",
    "Plays the show: 1:22 of animated scenes to its own tracker music. Without --noMenu a small\n"
    "dialog asks for full screen and music first.\n",
    MAIN_OPTIONS_SHOW,
    nullptr,
    nullptr,
    "Keys: in the dialog, Return (or Demo) starts the show at 1280x720 and Escape (or Die) quits;\n"
    "during the show, Escape or closing the window quits.\n"
    "Exit status: 0; 1 for a bad option or a window that cannot be opened.\n",
};

int main(int argc, char** argv) {
    return mainRun(argc, argv, getShowTimeline(), &PROGRAM, nullptr);
}
