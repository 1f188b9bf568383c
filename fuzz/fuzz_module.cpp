// libFuzzer target for module loading through the playback layer: each input is opened as a
// module from memory, rendered for a moment, seeked and rendered again, and closed.
#include <stdint.h>
#include <string.h>

#include "sound/tracker.h"

static const int SAMPLE_RATE = 44100;
static const int FRAMES = 2048; // frames rendered after opening and after the seek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int16_t stereo[FRAMES * 2];
    TrackerRender* render = nullptr;
    TrackerResult result = trackerRenderOpenMemory(data, size, SAMPLE_RATE, &render);
    // The reason or warning is one terminated line.
    if (strchr(trackerLoadMessage(), '\n'))
        __builtin_trap();
    if (result != TRACKER_OK)
        return render != nullptr;
    trackerRenderRead(render, stereo, FRAMES);
    trackerRenderSeek(render, 1500);
    trackerRenderRead(render, stereo, FRAMES);
    trackerRenderClose(render);
    return 0;
}
