// Show clock and frame pacing. Every scene, sync and the music player read the one show time
// kept here, refreshed once per frame. Depends on the platform for ticks and sleeping, and on the music
// player, which is told when the clock is moved forward.
#include "core/timer.h"

#include "platform/platform.h"
#include "sound/sound.h"

// Frames shorter than this many milliseconds are stretched by sleeping.
static const int MIN_FRAME_MS = 12;

static float stime = 0.0f;                        // tick time (s) that counts as show time 0
static float ctime_ = 0.0f;                       // show time (s) of the last refresh
static float endTime = 0.0f;                      // show time (s) at which the show ends; -1 means never
static float fpsCorrection = 1.0f;                // handed to scenes, never changed
static TimerTickSource tickSource = nullptr;      // null: the platform's ticks
static void (*delayFunction)(uint32_t) = nullptr; // null: the platform's sleep

static double readTicks(void) {
    return tickSource ? tickSource() : platformGetTicks();
}

void timerReset(void) {
    stime = 0.0f;
    ctime_ = 0.0f;
    endTime = 0.0f;
}

void timerSetTickSource(TimerTickSource source) {
    tickSource = source;
}

void timerSetDelayFunction(void (*delay)(uint32_t ms)) {
    delayFunction = delay;
}

void timerInit(float length) {
    endTime = length;
    // Added, not assigned, so an offset given earlier by timerAddTime stays in force.
    stime = (float)(stime + readTicks());
}

void timerSetCurrentTime(void) {
    // Subtract in double before rounding, so a large tick count costs an offset, not jitter.
    ctime_ = (float)(readTicks() - stime);
}

void timerUpdate(void) {
    timerSetCurrentTime();
}

void timerAddTime(float offset) {
    stime = stime - offset;
    soundSetPosition(offset);
}

float timerGetTime(void) {
    return ctime_;
}

int timerIsEnd(void) {
    return (endTime != -1.0f && ctime_ >= endTime) ? 1 : 0;
}

void timerAdjustFramerate(void) {
    float before = ctime_;
    timerSetCurrentTime();
    int elapsed = (int)((ctime_ - before) * 1000.0f);
    if (elapsed < MIN_FRAME_MS) {
        uint32_t wait = (uint32_t)(MIN_FRAME_MS - elapsed);
        if (delayFunction)
            delayFunction(wait);
        else
            platformDelay(wait);
    }
}

float timerGetFpsCorrection(void) {
    return fpsCorrection;
}
