// Test bench for window tests: the real SDL 1.2 OpenGL window, a show clock the test sets by hand,
// queued SDL events and pixel read-back.
#pragma once

#include <SDL.h>
#include <stdint.h>

#include <vector>

struct BenchPixel {
    uint8_t r, g, b, a;
};

// Opens the show's window (windowed) at the given size; false when no window could be opened.
bool benchOpenWindow(int width = 1280, int height = 720);
// Closes the window and shuts SDL down.
void benchCloseWindow(void);
// Replaces the clock with one the test sets, and frame pacing with a sleep that only records.
void benchUseManualClock(void);
// Sets the manual clock to the given seconds of tick time without refreshing the show time.
void benchSetTicks(double seconds);
// Sets the manual clock to the given seconds of tick time and refreshes the show time.
void benchSetTime(double seconds);
// Milliseconds asked of the last frame-pacing sleep (0 when none was asked since the last call).
uint32_t benchTakeLastDelay(void);
// Reads one pixel of the back buffer, window coordinates with y counted from the bottom.
BenchPixel benchReadPixel(int x, int y);
// Reads a rectangle of the back buffer, rows bottom first.
std::vector<BenchPixel> benchReadRegion(int x, int y, int width, int height);
// Reads what the window shows on screen (after a swap), window coordinates with y from the bottom,
// rows bottom first.
std::vector<BenchPixel> benchReadWindow(int x, int y, int width, int height);
// Queues a key press (down) or release.
void benchPushKey(SDLKey key, bool down);
// Queues a mouse button press (down) or release.
void benchPushMouseButton(int button, bool down);
// Queues a window-close request.
void benchPushQuit(void);
// Moves the mouse to window pixel (x, y) counted from the top, as SDL does, and lets SDL see it.
void benchWarpMouse(int x, int y);
