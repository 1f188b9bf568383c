// plovnik: the show, from the start-up dialog to the end of its time line.
#include "core/main.h"
#include "player/playlist.h"

int main(int argc, char** argv) {
    return mainRun(argc, argv, getShowTimeline());
}
