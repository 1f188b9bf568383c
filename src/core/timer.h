// Show clock: one time base in seconds since the show began, refreshed once per frame,
// with an end time and frame pacing to at least 12 ms per frame.
#pragma once

#include <stdint.h>

// Source of tick time in seconds: a steadily running counter the frame loop hands in (the system's
// ticks, the capture tool's fixed step, the page's audio clock, a test's hand-set clock).
typedef double (*TimerTickSource)(void);

// Sets the show length and starts the clock at the tick source's reading (keeps earlier offsets).
void timerInit(float length);
// Refreshes the show time from the tick source; the frame loop's one reading of a frame.
void timerSetCurrentTime(void);
// Refreshes the show time; the name the frame loop uses.
void timerUpdate(void);
// Moves the show time forward by offset seconds (the clock alone; the frame loop moves the music).
void timerAddTime(float offset);
// Show time of the last refresh, in seconds.
float timerGetTime(void);
// 1 when the show has reached its end time (never when the end time is -1), else 0.
int timerIsEnd(void);
// Milliseconds the frame loop should sleep so that a frame takes at least 12 ms since the show time
// was last refreshed (0: none); ask right after presenting the frame. Measures on the tick source and
// leaves the show time as it is.
uint32_t timerAdjustFramerate(void);
// Frame-rate correction factor handed to scenes (always 1).
float timerGetFpsCorrection(void);
// Puts the clock back to its start state (no offset, time 0, end time 0); keeps the tick source. For
// replays and tests.
void timerReset(void);
// Hands in the tick source the clock reads (null: none; the clock then moves only by offsets).
void timerSetTickSource(TimerTickSource source);
