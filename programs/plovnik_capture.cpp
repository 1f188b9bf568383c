// plovnik-capture: renders the show or the showcase offline to PNG frames, WAV and MP4.
#include "core/capture.h"

int main(int argc, char** argv) {
    return captureRun(argc, argv);
}
