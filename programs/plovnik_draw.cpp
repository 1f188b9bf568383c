// plovnik-draw: draw spline drawings with the mouse and save them as draw1.dat, draw2.dat, ...
// Takes "--resolution WxH" and the drawing file to start from; opens a window, without dialog or music.
#include "core/main.h"
#include "player/drawing.h"

int main(int argc, char** argv) {
    MainSettings defaults;
    defaults.fullscreen = 0;
    defaults.showMenu = false;
    defaults.muted = true;
    return mainRunWith(argc, argv, getDrawingTimeline(), &defaults, true);
}
