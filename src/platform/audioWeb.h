// The page's sound output and clock (web build only): a mixer's sound rendered ahead of the music
// being heard, in chunks the browser's audio thread plays back to back on its own, and the page's
// clock, which runs with the sample being heard.
#pragma once

// Renders `frames` frames of stereo sound, starting at output frame `frame` (counted from the page's
// first output), into left and right; returns a label kept with the chunk for the page's tests (the
// song time of its first frame in seconds, or -1).
typedef double (*WebAudioMix)(void* user, double frame, float* left, float* right, int frames);

// Opens the output at the rate (frames per second), mixing with mix; false when the page has no
// sound (the caller then plays silent). Nothing is scheduled until the page's event loop runs.
bool webAudioOpen(int rate, WebAudioMix mix, void* user);
// Stops what is scheduled and closes the output; safe when it is not open.
void webAudioClose(void);
// Output frame being heard now (held while nothing is heard); -1 when the output does not play.
double webAudioHeardFrame(void);
// Takes back what was mixed for the time after the nearest moment still to come that can be
// changed, and returns that moment's output frame: the next mix starts there. A caller that
// changes what the mixer plays cuts first, then pumps.
double webAudioCut(void);
// Mixes and schedules up to `chunks` chunks (more when little is left) to continue what is
// scheduled; starts nothing when nothing is scheduled yet.
void webAudioPump(int chunks);
// The page's clock in seconds: the output's frames heard while the output plays (it holds while
// nothing is heard, so the show waits for its music), the system's time otherwise.
double webAudioClock(void);
