// Show clock: one time base in seconds since the show began, refreshed once per frame,
// with an end time and frame pacing to at least 12 ms per frame.
#pragma once

#include <stdint.h>

// Source of tick time in seconds: the platform's millisecond counter unless a test or an offline renderer
// injects its own.
typedef double (*TimerTickSource)(void);

// Sets the show length and starts the clock at the current tick time (keeps earlier offsets).
void timerInit(float length);
// Refreshes the show time from the tick source.
void timerSetCurrentTime(void);
// Refreshes the show time; the name the frame loop and the music player use.
void timerUpdate(void);
// Moves the show time forward by offset seconds and seeks the music to offset seconds.
void timerAddTime(float offset);
// Show time of the last refresh, in seconds.
float timerGetTime(void);
// 1 when the show has reached its end time (never when the end time is -1), else 0.
int timerIsEnd(void);
// Sleeps so that a frame takes at least 12 ms; call right after presenting the frame.
void timerAdjustFramerate(void);
// Frame-rate correction factor handed to scenes (always 1).
float timerGetFpsCorrection(void);
// Puts the clock back to its start state (no offset, time 0, end time 0); for tests and replays.
void timerReset(void);
// Replaces the tick source (null restores the platform's counter); for tests and offline rendering.
void timerSetTickSource(TimerTickSource source);
// Replaces the sleep used by frame pacing (null restores the platform's sleep); for tests.
void timerSetDelayFunction(void (*delay)(uint32_t ms));
