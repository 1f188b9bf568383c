// libFuzzer target for track files: each input is a file's text. A text that reads must read again
// the same once written out, and every track in it must hold its keys in rising row order.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "tracks/trackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TrackList list;
    std::string error;
    if (!trackFileParse((const char*)data, size, &list, &error)) {
        if (error.empty() || !list.tracks.empty())
            abort();
        return 0;
    }
    for (const Track& track : list.tracks)
        for (size_t i = 1; i < track.keys.size(); i++)
            if (track.keys[i - 1].row >= track.keys[i].row)
                abort();
    std::string text = trackFileFormat(list);
    TrackList again;
    if (!trackFileParse(text.data(), text.size(), &again, &error) || trackFileFormat(again) != text)
        abort();
    return 0;
}
