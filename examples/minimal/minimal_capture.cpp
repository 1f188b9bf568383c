// minimal_capture: the minimal show drawn offline to PNG frames (see --help), the same time line
// the minimal program plays. For example: minimal_capture --at 0:01.5 --out frames
#include "app/capture.h"
#include "timeline.h"

int main(int argc, char** argv) {
    // The time line captured, and none for --showcase.
    const CaptureTimelines timelines = {minimalTimeline(), nullptr};
    return captureRun(argc, argv, &timelines);
}
