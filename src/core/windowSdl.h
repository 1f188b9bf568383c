// The SDL half of the window module: opens the one OpenGL window and keeps its caption.
#pragma once

#include <stdint.h>

// Starts SDL's video on a display: on the desktop the X11 driver unless SDL_VIDEODRIVER names
// another, so SDL never falls back to drawing in the terminal. 1 on success (or when started
// already), -1 when there is no display; windowGetDisplayProblem then says why.
int windowOpenDisplay(void);
// Why windowOpenDisplay found no display ("DISPLAY is not set"), or "" after it found one.
const char* windowGetDisplayProblem(void);
// Chooses SDL's video flags (OpenGL, plus full screen when asked) and starts SDL's video.
void windowInitSdl(void);
// Opens the window at the window size: 1 on success, -1 when SDL gives no surface.
int windowShow(void);
// Shows the frame drawn in the back buffer. In a browser it then hands control back to the page
// until its next animation frame, the only way a page shows what was drawn and reads its input.
void windowSwapBuffers(void);
// Sets the caption (at most 255 characters are kept).
void windowSetTitle(const char* text);
// Shows the caption followed by a space and text (291 characters at most); the caption is kept.
void windowSetTitleTimer(const char* text);
// The caption last set with windowSetTitle.
const char* windowGetTitle(void);
// SDL video flags chosen by windowInitSdl.
uint32_t windowGetSdlOptions(void);
// A number that changes whenever the OpenGL context is made anew or ended, for caches of GL objects.
unsigned windowGetContextGeneration(void);
// An OpenGL entry point of the window's context by name (the drawing layer's loader), or null.
void* windowGetProcAddress(const char* name);
// Shuts SDL down.
void windowDeinit(void);
