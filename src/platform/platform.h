// The platform: the one interface between the engine and the system it runs on. It starts the
// display, opens the one OpenGL window and its context, reads the window's events, keeps time,
// finds GL entry points, plays the audio device through a fill callback and rasterises TrueType
// text. One file implements it per platform (platformSdl.cpp: SDL 1.2 and SDL_ttf on the desktop
// and, through emscripten's SDL, in a web page); nothing else includes the window system. Calls
// that can fail return false (or null) and put one line saying what failed and why into their
// trailing error string, when one is given.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/input.h"

// ---- Display and window

// Window options for platformOpenWindow.
enum {
    PLATFORM_WINDOW_FULLSCREEN = 1, // take the whole screen
    // Centre this window on the screen, and every window opened after it (the choice stays).
    PLATFORM_WINDOW_CENTRED = 2,
};

// Starts the display: on the desktop the X11 driver unless SDL_VIDEODRIVER names another, so SDL
// never falls back to drawing in the terminal. True on success (or when started already); false
// when there is no display ("no display found (DISPLAY is not set)").
bool platformOpenDisplay(std::string* error = nullptr);
// Opens the one OpenGL window (or makes it anew) at the size in pixels with PLATFORM_WINDOW_* options;
// false when the system gives no window ("cannot open the window: ...").
bool platformOpenWindow(int width, int height, unsigned options, std::string* error = nullptr);
// 1 while an OpenGL window, and so a current context, is open; else 0.
int platformWindowIsOpen(void);
// A number that changes whenever the OpenGL context is made anew or ended, for caches of GL objects.
unsigned platformGetContextGeneration(void);
// Shows the frame drawn in the back buffer. In a browser it then hands control back to the page
// until its next animation frame, the only way a page shows what was drawn and reads its input.
void platformSwapBuffers(void);
// Shows a caption: the window's on the desktop, the page's in a browser.
void platformSetCaption(const char* caption);
// The address of an OpenGL entry point of the current context, or null.
void* platformGetProcAddress(const char* name);
// Closes the window and stops everything the platform started (display, audio); safe to call twice.
void platformShutdown(void);

// ---- Events

// Kinds of PlatformEvent.
enum PlatformEventType {
    PLATFORM_EVENT_NONE = 0,
    PLATFORM_EVENT_QUIT,         // the window was closed
    PLATFORM_EVENT_KEY_DOWN,     // key pressed
    PLATFORM_EVENT_KEY_UP,       // key released
    PLATFORM_EVENT_MOUSE_MOTION, // the pointer moved to (x, y)
    PLATFORM_EVENT_BUTTON_DOWN,  // mouse button pressed at (x, y)
    PLATFORM_EVENT_BUTTON_UP,    // mouse button released at (x, y)
};

// Mouse buttons as PlatformEvent::button numbers them (wheel steps come as buttons 4 and 5).
enum { PLATFORM_BUTTON_LEFT = 1, PLATFORM_BUTTON_MIDDLE = 2, PLATFORM_BUTTON_RIGHT = 3 };

// One event of the window's queue.
struct PlatformEvent {
    PlatformEventType type;
    InputKey key; // key events: the key, INPUT_KEY_OTHER for one the engine does not name
    int button;   // button events: PLATFORM_BUTTON_* or a higher number
    int x, y;     // motion and button events: window pixels from the top-left corner
};

// Takes the oldest event of the window's queue into event: 1 when there was one, else 0 (event
// unchanged). Events after one left in the queue stay there for a later call.
int platformPollEvent(PlatformEvent* event);
// The pointer's position in window pixels from the top-left corner, as of the last events read.
void platformGetMouse(int* x, int* y);

// ---- Time

// Seconds since the platform's clock started (millisecond steps).
double platformGetTicks(void);
// Sleeps for the given milliseconds (in a browser, returns at once: a page never blocks).
void platformDelay(uint32_t ms);

// ---- Audio device

// Fills bytes bytes of the device's buffer (signed 16-bit native-endian interleaved frames). Runs on
// the audio thread; whatever it reads is changed by others only between platformAudioLock and Unlock.
typedef void (*PlatformAudioFill)(void* user, uint8_t* stream, int bytes);

// Starts the audio system (no device opened yet); false when there is none.
bool platformAudioStart(std::string* error = nullptr);
// Stops the audio system, closing the device when it is open.
void platformAudioStop(void);
// 1 while the audio system is started (platformShutdown stops it), else 0.
int platformAudioIsStarted(void);
// Opens the device at rate frames per second, channels channels and a buffer of frames frames,
// filled by fill; paused until platformAudioPause(0). False when it will not open.
bool platformAudioOpen(int rate, int channels, int frames, PlatformAudioFill fill, void* user,
                       std::string* error = nullptr);
// Pauses (1) or resumes (0) the device's playback.
void platformAudioPause(int paused);
// Keeps the fill callback from running until platformAudioUnlock.
void platformAudioLock(void);
// Lets the fill callback run again.
void platformAudioUnlock(void);
// Closes the device; the fill callback has stopped when it returns.
void platformAudioClose(void);

// ---- TrueType text

// An open font at one point size.
struct PlatformFont;

// A line of text rendered to 32-bit pixels, rows from the top, each pixel 0xAARRGGBB (the alpha
// is the glyphs' coverage). Freed with platformTextImageFree.
struct PlatformTextImage {
    int width, height; // pixels
    uint32_t* pixels;  // width * height pixels, row after row; null when nothing was rendered
};

// Starts the rasteriser (calls nest); false when it will not start ("SDL_ttf will not start: ...").
bool platformFontStart(std::string* error = nullptr);
// Stops the rasteriser once every start has been matched.
void platformFontStop(void);
// Opens a font from size bytes at data at the point size; the bytes must outlive the font. Null
// when they are not a font the rasteriser can read ("not a font SDL_ttf can read").
PlatformFont* platformFontOpen(const void* data, size_t size, int pointSize, std::string* error = nullptr);
// Closes a font; null is ignored.
void platformFontClose(PlatformFont* font);
// The font's line height in pixels.
int platformFontHeight(const PlatformFont* font);
// The font's ascent (baseline to the top of the line) in pixels.
int platformFontAscent(const PlatformFont* font);
// Measures a line of Latin-1 text in pixels; false when it cannot be measured.
bool platformFontTextSize(PlatformFont* font, const char* text, int* width, int* height,
                          std::string* error = nullptr);
// Renders a line of Latin-1 text in white, blended on a transparent image as wide as the text
// measures and as high as the font's line; true with the image filled, false when nothing came out.
bool platformFontRender(PlatformFont* font, const char* text, PlatformTextImage* image);
// Frees an image's pixels and zeroes it; safe on a zeroed image.
void platformTextImageFree(PlatformTextImage* image);
