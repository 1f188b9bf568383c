// libFuzzer target for the time notation: each input is read as a time text by both parsers, and
// its first bytes as a float given to both formatters, whose text must read back as the same time.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "player/player.h"

// Formats seconds with one formatter into an exact-size buffer and checks the text reads back.
static void roundTrip(float seconds, bool absolute) {
    char* text = (char*)malloc(TIME_TEXT_SIZE);
    if (absolute)
        convertSecondsToAbsoluteTime(seconds, text);
    else
        convertSecondsToTime(seconds, text);
    if (memchr(text, '\0', TIME_TEXT_SIZE) == nullptr)
        __builtin_trap();
    // Milliseconds are truncated, so the text is at most a thousandth (and the float's own
    // rounding) below the time; beyond ten million seconds the minutes no longer round-trip exactly.
    if (seconds >= 0.0f && seconds < 1e7f) {
        float back = convertTimeToSeconds(text);
        float started = -1.0f;
        if (!parseStartTime(text, &started) || started != back)
            __builtin_trap();
        if (!(back <= seconds + seconds * 1e-6f && back >= seconds - 0.001f - seconds * 1e-6f))
            __builtin_trap();
    }
    free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size terminated copy, so a read past the text is a read past the allocation.
    char* text = (char*)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = '\0';
    float t = convertTimeToSeconds(text);
    float started = -1.0f;
    if (parseStartTime(text, &started) && (!(started >= 0.0f) || started != t))
        __builtin_trap();
    free(text);

    float seconds = 0.0f;
    if (size >= sizeof seconds) {
        memcpy(&seconds, data, sizeof seconds);
        roundTrip(seconds, false);
        roundTrip(seconds, true);
    }
    return 0;
}
