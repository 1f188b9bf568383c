// The window: screen and window geometry (sizes, the viewport rectangle, the off-screen texture
// size), and the one OpenGL window with its caption as thin calls into the platform.
// Depends on the platform alone; the view set-up (render/graphics) places the viewport from it.
#include "core/window.h"

#include <stdio.h>

#include "platform/platform.h"

static const int SCREEN_WIDTH = 1280; // logical drawing size of the show
static const int SCREEN_HEIGHT = 720;
static const int POT_SIZE_LARGE = 2048;  // effects' texture side for wide screens
static const int POT_SIZE_SMALL = 1024;  // ... and for screens 1024 wide or less
static const int TITLE_SIZE = 256;       // caption buffer, including the terminator
static const int TIMER_TITLE_SIZE = 292; // caption with a suffix: 291 characters and the terminator

static int screenWidth = 0, screenHeight = 0; // logical screen (pixels)
static float aspectRatio = 0.0f;              // screenWidth / screenHeight
static int windowWidth = 0, windowHeight = 0; // real window (pixels)
static int windowScreenAreaWidth = 0;         // viewport rectangle (pixels)
static int windowScreenAreaHeight = 0;
static bool screenAreaFixed = false;                 // set by setWindowScreenAreaDimensions
static int screenPositionX = 0, screenPositionY = 0; // viewport's lower-left corner in the window
static int screenPowerOfTwoSize = POT_SIZE_LARGE;
static unsigned char fullscreen = 0; // the window was asked for full screen
static char title[TITLE_SIZE] = "";  // the caption

void setScreenDimensions(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    aspectRatio = (float)width / (float)height;
}

void setWindowScreenAreaDimensions(int width, int height) {
    windowScreenAreaWidth = width;
    windowScreenAreaHeight = height;
    screenAreaFixed = true;
}

void windowInit(int width, int height, int fullScreen) {
    // The window size never changes the logical screen: scenes always lay out in 1280 x 720.
    setScreenDimensions(SCREEN_WIDTH, SCREEN_HEIGHT);
    windowWidth = width;
    windowHeight = height;
    if (!screenAreaFixed) {
        windowScreenAreaWidth = width;
        windowScreenAreaHeight = height;
    }
    if (screenWidth <= 1024)
        screenPowerOfTwoSize = POT_SIZE_SMALL;
    screenPositionY = height == windowScreenAreaHeight ? 0 : (int)((height - windowScreenAreaHeight) * 0.5);
    screenPositionX = width == windowScreenAreaWidth ? 0 : (int)((width - windowScreenAreaWidth) * 0.5);
    fullscreen = (unsigned char)(fullScreen != 0);
    // A failure here shows up as a failed windowShow, which tries again and says why.
    windowOpenDisplay();
}

int getScreenWidth(void) {
    return screenWidth;
}
int getScreenHeight(void) {
    return screenHeight;
}
int getWindowWidth(void) {
    return windowWidth;
}
int getWindowHeight(void) {
    return windowHeight;
}
int getWindowScreenAreaWidth(void) {
    return windowScreenAreaWidth;
}
int getWindowScreenAreaHeight(void) {
    return windowScreenAreaHeight;
}
int getScreenPositionX(void) {
    return screenPositionX;
}
int getScreenPositionY(void) {
    return screenPositionY;
}
float getAspectRatio(void) {
    return aspectRatio;
}
int getScreenPowerOfTwoSize(void) {
    return screenPowerOfTwoSize;
}
int windowIsFullscreen(void) {
    return fullscreen;
}

// ---- The window itself

bool windowOpenDisplay(std::string* error) {
    return platformOpenDisplay(error);
}

bool windowShow(std::string* error) {
    // Without a display the reason is the display's, not the window's.
    if (!platformOpenDisplay(error))
        return false;
    return platformOpenWindow(windowWidth, windowHeight, fullscreen ? PLATFORM_WINDOW_FULLSCREEN : 0, error);
}

void windowSwapBuffers(void) {
    platformSwapBuffers();
}

void windowSetTitle(const char* text) {
    snprintf(title, sizeof title, "%s", text ? text : "");
    platformSetCaption(title);
}

void windowSetTitleTimer(const char* text) {
    char caption[TIMER_TITLE_SIZE];
    snprintf(caption, sizeof caption, "%s %s", title, text ? text : "");
    platformSetCaption(caption);
}

const char* windowGetTitle(void) {
    return title;
}

unsigned windowGetContextGeneration(void) {
    return platformGetContextGeneration();
}

void* windowGetProcAddress(const char* name) {
    return platformGetProcAddress(name);
}

void windowDeinit(void) {
    platformShutdown();
}
