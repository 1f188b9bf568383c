// Test bench for window tests: the real SDL 1.2 OpenGL window, a show clock the test sets by hand,
// queued SDL events and pixel read-back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "render/draw.h" // DrawPipeline

struct BenchPixel {
    uint8_t r, g, b, a;
};

// Expects every field of the pipeline record got to equal want's.
void benchExpectPipeline(const DrawPipeline& got, const DrawPipeline& want);
// Opens the show's window (windowed) at the given size; false when no window could be opened.
bool benchOpenWindow(int width = 1280, int height = 720);
// Closes the window and shuts SDL down.
void benchCloseWindow(void);
// Hands the show clock a tick source the test sets by hand.
void benchUseManualClock(void);
// Sets the manual clock to the given seconds of tick time without refreshing the show time.
void benchSetTicks(double seconds);
// Sets the manual clock to the given seconds of tick time, reads the show clock as the frame loop
// does (the time reaches input, the log and the music) and hands the time to the player.
void benchSetTime(double seconds);
// Opens the window, starts the manual clock at show time 0 and prepares the scenes the function
// registers (null: none), as the programs do; false when no window could be opened.
bool benchOpenTimeline(void (*registerScenes)(void), int width = 1280, int height = 720);
// Runs the scenes' deinits and closes the font and the window.
void benchCloseTimeline(void);
// Draws the frame at show time t as the frame loop does, leaving it in the back buffer.
void benchDrawFrame(double t);
// Draws the frame at show time t and reads the whole window back, rows bottom first.
std::vector<BenchPixel> benchFrameAt(double t);

// A test program's window and time line, open for all of its tests:
// ::testing::AddGlobalTestEnvironment(new TestTimeline(registerScenes)).
class TestTimeline : public ::testing::Environment {
  public:
    explicit TestTimeline(void (*registerScenes)(void), int width = 1280, int height = 720)
        : registerScenes(registerScenes), width(width), height(height) {}
    void SetUp() override { ASSERT_TRUE(benchOpenTimeline(registerScenes, width, height)); }
    void TearDown() override { benchCloseTimeline(); }

  private:
    void (*registerScenes)(void);
    int width, height;
};

// Reads one pixel of the back buffer, window coordinates with y counted from the bottom.
BenchPixel benchReadPixel(int x, int y);
// Reads a rectangle of the back buffer, rows bottom first.
std::vector<BenchPixel> benchReadRegion(int x, int y, int width, int height);
// Reads what the window shows on screen (after a swap), window coordinates with y from the bottom,
// rows bottom first.
std::vector<BenchPixel> benchReadWindow(int x, int y, int width, int height);
// Queues a key press (down) or release.
void benchPushKey(SDLKey key, bool down);
// Queues a mouse button press (down) or release where the pointer is.
void benchPushMouseButton(int button, bool down);
// Queues a window-close request.
void benchPushQuit(void);
// Moves the mouse to window pixel (x, y) counted from the top, as SDL does, and lets SDL see it.
void benchWarpMouse(int x, int y);
// A whole file's bytes; empty when it cannot be read.
std::vector<unsigned char> benchReadFile(const std::string& path);
