// Screen and window geometry: the fixed 1280 x 720 logical screen every scene draws in, the real
// window size, and the viewport rectangle centred in the window.
#pragma once

// Sets the screen to 1280 x 720, records the window size and mode, places the viewport and
// prepares SDL's video flags (the window opens with windowShow).
void windowInit(int width, int height, int fullScreen);
// Sets the logical screen size and its aspect ratio.
void setScreenDimensions(int width, int height);
// Fixes the viewport rectangle's size; takes effect when called before windowInit.
void setWindowScreenAreaDimensions(int width, int height);
// Sets the OpenGL viewport to the window screen area.
void resetViewport(void);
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
