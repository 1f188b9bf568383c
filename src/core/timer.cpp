// Show clock and frame pacing. Every scene and sync reads the one show time kept here, refreshed
// once per frame by the frame loop. Depends on nothing but the tick source the frame loop hands in:
// the clock neither reads the system's time, nor sleeps, nor moves the music on its own.
#include "core/timer.h"

// Frames shorter than this many milliseconds are stretched by sleeping.
static const int MIN_FRAME_MS = 12;

static struct {
    float start = 0.0f;              // tick time (s) that counts as show time 0
    float now = 0.0f;                // show time (s) of the last refresh
    float end = 0.0f;                // show time (s) at which the show ends; -1 means never
    float fpsCorrection = 1.0f;      // handed to scenes, never changed
    TimerTickSource ticks = nullptr; // where tick time is read; null: none, the counter stands at 0
} s;

// The tick time now. Without a source the counter stands at 0, so the show time stays where the
// offsets put it.
static double readTicks(void) {
    return s.ticks ? s.ticks() : 0.0;
}

void timerReset(void) {
    s.start = 0.0f;
    s.now = 0.0f;
    s.end = 0.0f;
}

void timerSetTickSource(TimerTickSource source) {
    s.ticks = source;
}

void timerInit(float length) {
    s.end = length;
    // Added, not assigned, so an offset given earlier by timerAddTime stays in force.
    s.start = (float)(s.start + readTicks());
}

void timerSetCurrentTime(void) {
    // Subtract in double before rounding, so a large tick count costs an offset, not jitter.
    s.now = (float)(readTicks() - s.start);
}

void timerUpdate(void) {
    timerSetCurrentTime();
}

void timerAddTime(float offset) {
    s.start = s.start - offset;
}

float timerGetTime(void) {
    return s.now;
}

int timerIsEnd(void) {
    return (s.end != -1.0f && s.now >= s.end) ? 1 : 0;
}

uint32_t timerAdjustFramerate(void) {
    // The frame's length on the tick source, rounded as the show time would be; the show time itself
    // stays the frame's reading, so nothing but the frame loop moves it.
    float after = (float)(readTicks() - s.start);
    int elapsed = (int)((after - s.now) * 1000.0f);
    return elapsed < MIN_FRAME_MS ? (uint32_t)(MIN_FRAME_MS - elapsed) : 0;
}

float timerGetFpsCorrection(void) {
    return s.fpsCorrection;
}
