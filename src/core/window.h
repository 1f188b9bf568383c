// The window: the fixed 1280 x 720 logical screen every scene draws in, the real window size, the
// viewport rectangle centred in the window, and the one OpenGL window itself with its caption,
// opened and shown through the platform.
#pragma once

#include <string>

// Sets the screen to 1280 x 720, records the window size and mode, places the viewport and starts
// the display (the window opens with windowShow).
void windowInit(int width, int height, int fullScreen);
// Sets the logical screen size and its aspect ratio.
void setScreenDimensions(int width, int height);
// Fixes the viewport rectangle's size; takes effect when called before windowInit.
void setWindowScreenAreaDimensions(int width, int height);
// Logical screen width in pixels.
int getScreenWidth(void);
// Logical screen height in pixels.
int getScreenHeight(void);
// Real window width in pixels.
int getWindowWidth(void);
// Real window height in pixels.
int getWindowHeight(void);
// Width of the viewport rectangle in pixels.
int getWindowScreenAreaWidth(void);
// Height of the viewport rectangle in pixels.
int getWindowScreenAreaHeight(void);
// Left edge of the viewport rectangle in the window.
int getScreenPositionX(void);
// Bottom edge of the viewport rectangle in the window.
int getScreenPositionY(void);
// Screen width divided by screen height.
float getAspectRatio(void);
// Side of the square off-screen textures of the effects (2048, or 1024 for narrow screens).
int getScreenPowerOfTwoSize(void);
// 1 when the window was asked for full screen, else 0.
int windowIsFullscreen(void);

// Starts the display: on the desktop the X11 driver unless SDL_VIDEODRIVER names another. True on
// success (or when started already); false when there is none, error then saying why ("no display
// found (DISPLAY is not set)").
bool windowOpenDisplay(std::string* error = nullptr);
// Opens the window at the window size and mode (starting the display first if it is not yet);
// false, with why in error, when there is no display or the platform gives no window.
bool windowShow(std::string* error = nullptr);
// Shows the frame drawn in the back buffer. In a browser it then hands control back to the page
// until its next animation frame, the only way a page shows what was drawn and reads its input.
void windowSwapBuffers(void);
// Sets the caption (at most 255 characters are kept).
void windowSetTitle(const char* text);
// Shows the caption followed by a space and text (291 characters at most); the caption is kept.
void windowSetTitleTimer(const char* text);
// The caption last set with windowSetTitle.
const char* windowGetTitle(void);
// A number that changes whenever the OpenGL context is made anew or ended, for caches of GL objects.
unsigned windowGetContextGeneration(void);
// The address of an OpenGL entry point of the current context, or null.
void* windowGetProcAddress(const char* name);
// Closes the window and shuts the platform down (display and audio).
void windowDeinit(void);
