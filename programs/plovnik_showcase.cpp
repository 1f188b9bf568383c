// plovnik-showcase: the engine's post-processing effects, one section each, with the show's options.
#include "app/main.h"
#include "shows/showcase.h"

// Hands the showcase time line and its help record to the shared runner, whose result is the exit
// status. The record is filled by position, so the nulls must stay to hold their places.
static const MainProgram PROGRAM = {
    "plovnik-showcase",
    "[OPTION]...",
    "Plays the engine's post-processing effects one by one, eight seconds each, to the show's music;\n"
    "a caption in the lower-left corner names each. Without --noMenu the show's dialog comes first.\n",
    MAIN_OPTIONS_SHOW,
    nullptr,
    nullptr,
    "Keys: in the dialog, Return (or Demo) starts and Escape (or Die) quits; while it plays, Escape\n"
    "or closing the window quits.\n"
    "Exit status: 0; 1 for a bad option or a window that cannot be opened.\n",
};

int main(int argc, char** argv) {
    // The null stands where plovnik_draw passes starting settings: this program brings none of its
    // own.
    return mainRun(argc, argv, getShowcaseTimeline(), &PROGRAM, nullptr);
}
