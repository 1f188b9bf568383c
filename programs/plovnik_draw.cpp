// plovnik-draw: draw spline drawings with the mouse and save them as draw1.dat, draw2.dat, ...
// Takes "--resolution WxH" and the drawing file to start from; opens a window, without dialog or music.
#include "app/main.h"
#include "shows/drawing.h"

// Sets up a drawing window and hands control to the shared program runner. The record carries the
// help texts and the option flag, and main passes it to mainRun with the drawing time line and its
// own starting settings; what mainRun returns becomes the exit status. Fields are filled by
// position, so a text added or dropped shifts those after it into the wrong field.
static const MainProgram PROGRAM = {
    "plovnik-draw",
    "[OPTION]... [FILE]",
    "Draws spline strokes with the mouse in a window and saves them as drawing files.\n",
    MAIN_OPTION_RESOLUTION,
    "FILE is a drawing to start from (a drawN.dat written here before); without it the sheet is empty.\n",
    nullptr,
    "Keys:\n"
    "  mouse button          hold to draw a stroke\n"
    "  Ctrl + mouse button   drag a point\n"
    "  Shift                 show the points\n"
    "  Ctrl+Z                remove the last stroke\n"
    "  F1                    save to drawN.dat in the working folder (N: the number of the file\n"
    "                        loaded, else 1); a file there from before this run is never replaced:\n"
    "                        the next free number is used instead; a save that cannot be\n"
    "                        written whole leaves the file there as it was\n"
    "  F2                    save to the next free number\n"
    "  Page Up, Page Down    change the width of the strokes, 1 to 64\n"
    "  1-9                   choose the spacing of the sampled points\n"
    "  Escape                quit (so does closing the window)\n"
    "Exit status: 0; 1 for a bad option or a window that cannot be opened.\n",
};

int main(int argc, char** argv) {
    MainSettings defaults;
    // The record offers just the resolution flag, with none for these three, so they must be set
    // here, before mainRun gets the settings.
    defaults.fullscreen = 0;
    defaults.showMenu = false;
    defaults.muted = true;
    return mainRun(argc, argv, getDrawingTimeline(), &PROGRAM, &defaults);
}
