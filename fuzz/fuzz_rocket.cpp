// libFuzzer target for the editors' protocol: each input is what an editor sent after its greeting,
// read message by message as the show reads a connection. Every message read must lie inside the
// bytes and carry fields the show can use as they are.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "tracks/rocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t tracks = size > 0 ? data[0] % 8 : 0; // tracks requested on this connection
    size_t at = size > 0 ? 1 : 0;
    for (;;) {
        RocketMessage m;
        size_t used = 0;
        RocketRead r = rocketReadMessage(data + at, size - at, tracks, &m, &used);
        if (r != ROCKET_READ_MESSAGE)
            break;
        if (used == 0 || used > size - at)
            abort();
        if ((m.command == ROCKET_SET_KEY || m.command == ROCKET_DELETE_KEY) &&
            (m.track >= tracks || m.key.row > TRACK_MAX_ROW))
            abort();
        if (m.command == ROCKET_SET_KEY &&
            (!isfinite(m.key.value) || m.key.interpolation >= TRACK_INTERPOLATIONS))
            abort();
        at += used;
    }
    return 0;
}
