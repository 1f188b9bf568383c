// Test bench for window tests: the real window and OpenGL context of the show, a hand-set clock,
// queued SDL events and pixel read-back.
#include "testbench.h"

#include <stdio.h>

#include "driverpin.h"

#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/main.h"
#include "core/timer.h"
#include "core/window.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"

// Gives tests the show's real window with a time they choose, and returns what was drawn as
// pixels. A window or time line is opened first; drawing a frame then stores its time in
// manualTicks, which the show clock reads through manualTickSource, and leaves the picture in the
// back buffer for the read functions. Input helpers put made-up events into SDL's queue.
static double manualTicks = 0; // tick time (s) returned by the manual clock

static double manualTickSource(void) {
    return manualTicks;
}

bool benchOpenWindow(int width, int height) {
    windowInit(width, height, 0);
    if (!windowShow())
        return false;
    drawInit(windowGetProcAddress, width,
             height); // the layer's entry points and state record for the new context
    resetViewport();
    return true;
}

void benchCloseWindow(void) {
    // The driver is pinned while the window still keeps it loaded, because LeakSanitizer can tell
    // the driver's own memory from the tests' only as long as it stays loaded.
    benchPinDriver();
    drawDeinit(); // the layer ends before the window's context does
    windowDeinit();
}

void benchUseManualClock(void) {
    timerSetTickSource(manualTickSource);
}

void benchSetTicks(double seconds) {
    manualTicks = seconds;
}

void benchSetTime(double seconds) {
    benchSetTicks(seconds);
    mainReadClock(); // as the frame loop reads it, handing the time to the player, input, the log and the
                     // music
}

bool benchOpenTimeline(void (*registerScenes)(void), int width, int height) {
    if (!benchOpenWindow(width, height))
        return false;
    // The manual source goes in before the first clock read, so the scenes are prepared at a time
    // the test controls.
    benchUseManualClock();
    timerReset();
    benchSetTime(0);
    mainStartTimeline(registerScenes);
    return true;
}

void benchCloseTimeline(void) {
    // Scenes and font go before the window, so their cleanup still has an OpenGL context.
    playerDeinit();
    playerSetPlaylist(nullptr);
    playerSetCallbackCheck(nullptr);
    fontDeinit();
    benchCloseWindow();
}

void benchDrawFrame(double t) {
    benchSetTime(t);
    mainDrawFrame();
    drawFinish();
}

std::vector<BenchPixel> benchFrameAt(double t) {
    benchDrawFrame(t);
    return benchReadRegion(0, 0, getWindowWidth(), getWindowHeight());
}

BenchPixel benchReadPixel(int x, int y) {
    return benchReadRegion(x, y, 1, 1)[0];
}

std::vector<BenchPixel> benchReadRegion(int x, int y, int width, int height) {
    std::vector<BenchPixel> pixels((size_t)width * (size_t)height);
    // BenchPixel is four bytes in r, g, b, a order, so the read-back can fill the vector directly.
    drawReadPixels(x, y, width, height, DRAW_RGBA, pixels.data()); // draws what is still batched first
    return pixels;
}

// On failure the pixels stay all zero; a successful read sets alpha to 255, which tells the two
// apart.
std::vector<BenchPixel> benchReadWindow(int x, int y, int width, int height) {
    std::vector<BenchPixel> pixels((size_t)width * (size_t)height);
    SDL_SysWMinfo info;
    // SDL_GetWMInfo checks this version and fails if it is not filled in.
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1)
        return pixels;
    drawFinish();
    info.info.x11.lock_func();
    Display* display = info.info.x11.display;
    // Waits until the X server has handled the requests sent so far, so the image includes them.
    XSync(display, False);
    // With a 720-high window, y 10 and height 20 give top 690, so X rows 690 to 709 are fetched.
    int top = getWindowHeight() - y - height; // X counts rows from the top
    XImage* image = XGetImage(display, info.info.x11.window, x, top, (unsigned)width, (unsigned)height,
                              AllPlanes, ZPixmap);
    info.info.x11.unlock_func();
    if (!image)
        return pixels;
    for (int row = 0; row < height; row++) {
        for (int col = 0; col < width; col++) {
            // Flips the rows: with height 20, row 0 takes image row 19, the lowest one.
            unsigned long v = XGetPixel(image, col, height - 1 - row);
            BenchPixel& p = pixels[(size_t)row * width + col];
            // The mask's trailing zero count is the channel's shift: mask 0xff00 gives 8, so
            // 0x3400 becomes 0x34.
            p.r = (uint8_t)((v & image->red_mask) >> __builtin_ctzl(image->red_mask));
            p.g = (uint8_t)((v & image->green_mask) >> __builtin_ctzl(image->green_mask));
            p.b = (uint8_t)((v & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            p.a = 255;
        }
    }
    XDestroyImage(image);
    return pixels;
}

static void push(SDL_Event* e) {
    // SDL copies the event into its queue, so callers may pass a local variable.
    SDL_PushEvent(e);
}

void benchPushKey(SDLKey key, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    push(&e);
}

void benchPushMouseButton(int button, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Where the pointer is, as a real press or release carries it.
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    e.button.x = (Uint16)x;
    e.button.y = (Uint16)y;
    push(&e);
}

void benchPushQuit(void) {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    push(&e);
}

void benchWarpMouse(int x, int y) {
    SDL_WarpMouse((Uint16)x, (Uint16)y);
    // Without the pump, SDL_GetMouseState, and so benchPushMouseButton, could still report the old
    // position.
    SDL_PumpEvents();
}

std::vector<unsigned char> benchReadFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // An int keeps EOF distinct from a 0xFF byte, which would otherwise end the read early.
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

void benchExpectPipeline(const DrawPipeline& got, const DrawPipeline& want) {
    // EXPECT rather than ASSERT, so one run reports every field that differs.
    EXPECT_EQ(got.blend, want.blend);
    EXPECT_EQ(got.blendSrc, want.blendSrc);
    EXPECT_EQ(got.blendDst, want.blendDst);
    EXPECT_EQ(got.depthTest, want.depthTest);
    EXPECT_EQ(got.depthFunc, want.depthFunc);
    EXPECT_EQ(got.depthWrite, want.depthWrite);
    EXPECT_EQ(got.alphaTest, want.alphaTest);
    EXPECT_EQ(got.alphaFunc, want.alphaFunc);
    EXPECT_EQ(got.alphaRef, want.alphaRef);
}
