// plovnik-capture: renders the show or the showcase offline to PNG frames, WAV and MP4.
#include "app/capture.h"
#include "shows/playlist.h"
#include "shows/showcase.h"

int main(int argc, char** argv) {
    const CaptureTimelines timelines = {getShowTimeline(), getShowcaseTimeline()};
    return captureRun(argc, argv, &timelines);
}
