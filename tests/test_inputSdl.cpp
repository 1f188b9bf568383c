// Input polling with real SDL events queued into the show's window: quit requests, debounced
// one-frame flags that only a press sets, held keys, the editor's number keys and page keys (with
// the width's range), the mouse position, the frame's presses and releases where they happened, and
// a key that still acts when a quit follows it in one poll.
#include <gtest/gtest.h>

#include "core/inputSdl.h"
#include "core/timer.h"
#include "support/testbench.h"

class InputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(1280, 720));
        benchUseManualClock();
    }
    static void TearDownTestSuite() { benchCloseWindow(); }
    void SetUp() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        inputReset();
        timerReset();
    }
    // One frame: set the show time, queue the events, poll.
    static int frame(float t, std::initializer_list<std::pair<SDLKey, bool>> keys = {}) {
        benchSetTime(t);
        for (auto& k : keys)
            benchPushKey(k.first, k.second);
        return isUserExit();
    }
};

TEST_F(InputTest, DebouncedKeyFlagsLastOneFrame) {
    // Pressed and released within 0.1 s: set on the press, cleared on the next poll.
    frame(5.0f, {{SDLK_z, true}});
    EXPECT_EQ(zPressed, 1);
    frame(5.05f, {{SDLK_z, false}});
    EXPECT_EQ(zPressed, 0);
    // A second press 0.15 s after the first accepted one is ignored.
    frame(5.15f, {{SDLK_z, true}});
    EXPECT_EQ(zPressed, 0);
    // Held for a second: the release does nothing, however long the hold.
    frame(5.3f);
    frame(6.3f, {{SDLK_z, false}});
    EXPECT_EQ(zPressed, 0);

    // Every debounced key behaves alike: set on the press, never on the release, and nothing is
    // accepted in the first 0.2 s of show time.
    struct Case {
        SDLKey key;
        unsigned char* flag;
    };
    const Case cases[] = {{SDLK_DELETE, &deletePressed},
                          {SDLK_F1, &f1Pressed},
                          {SDLK_F2, &f2Pressed},
                          {SDLK_RETURN, &enterPressed}};
    for (const Case& c : cases) {
        inputReset();
        frame(0.1f, {{c.key, true}});
        EXPECT_EQ(*c.flag, 0) << SDL_GetKeyName(c.key);
        frame(7.0f, {{c.key, true}});
        EXPECT_EQ(*c.flag, 1) << SDL_GetKeyName(c.key);
        frame(7.01f);
        EXPECT_EQ(*c.flag, 0) << SDL_GetKeyName(c.key);
        frame(7.35f, {{c.key, false}});
        EXPECT_EQ(*c.flag, 0) << SDL_GetKeyName(c.key) << " released";
    }
    // Return waits 0.25 s, the other keys 0.2 s.
    inputReset();
    frame(7.0f, {{SDLK_RETURN, true}, {SDLK_F1, true}});
    frame(7.22f, {{SDLK_RETURN, true}, {SDLK_F1, true}});
    EXPECT_EQ(enterPressed, 0);
    EXPECT_EQ(f1Pressed, 1);
}

TEST_F(InputTest, HeldKeysAndMouseButton) {
    frame(3.0f, {{SDLK_LCTRL, true}});
    EXPECT_EQ(ctrlPressed, 1);
    frame(4.0f);
    EXPECT_EQ(ctrlPressed, 1);
    frame(5.0f, {{SDLK_LCTRL, false}});
    EXPECT_EQ(ctrlPressed, 0);
    // The release does not count as a press: pressed again 0.1 s later, Ctrl is seen held.
    frame(5.1f, {{SDLK_LCTRL, true}});
    EXPECT_EQ(ctrlPressed, 1);
    frame(5.2f, {{SDLK_LCTRL, false}});
    frame(6.0f, {{SDLK_RSHIFT, true}});
    EXPECT_EQ(shiftPressed, 1);
    frame(6.1f, {{SDLK_RSHIFT, false}});
    EXPECT_EQ(shiftPressed, 0);

    benchSetTime(8.0f);
    benchPushMouseButton(SDL_BUTTON_LEFT, true);
    isUserExit();
    EXPECT_EQ(buttonPressed, 1);
    benchSetTime(8.05f);
    benchPushMouseButton(SDL_BUTTON_LEFT, false);
    isUserExit();
    EXPECT_EQ(buttonPressed, 0);
    EXPECT_EQ(buttonReleased, 1);
    // A second press within 0.1 s of the accepted one is ignored; the released flag lasts one poll.
    benchSetTime(8.08f);
    benchPushMouseButton(SDL_BUTTON_RIGHT, true);
    isUserExit();
    EXPECT_EQ(buttonPressed, 0);
    EXPECT_EQ(buttonReleased, 0);
}

TEST_F(InputTest, NumberAndPageKeysChangeEditorSettings) {
    const std::pair<SDLKey, int> numbers[] = {{SDLK_1, 5},  {SDLK_2, 10}, {SDLK_3, 15},
                                              {SDLK_4, 20}, {SDLK_5, 25}, {SDLK_6, 25},
                                              {SDLK_7, 30}, {SDLK_8, 35}, {SDLK_9, 40}};
    for (auto& n : numbers) {
        frame(1.0f, {{n.first, true}});
        EXPECT_EQ(lineRedraw, n.second) << SDL_GetKeyName(n.first);
    }
    // 0 and the keypad change nothing.
    frame(1.0f, {{SDLK_0, true}, {SDLK_KP5, true}});
    EXPECT_EQ(lineRedraw, 40);

    // A tap (press and release) steps the width by one; it stays within 1 .. LINE_WIDTH_MAX.
    struct Step {
        SDLKey key;
        int taps;
        uint32_t width;
    };
    const Step steps[] = {{SDLK_PAGEUP, 1, 4},
                          {SDLK_PAGEDOWN, 2, 2},
                          {SDLK_PAGEDOWN, 3, 1},
                          {SDLK_PAGEUP, 70, 64},
                          {SDLK_PAGEDOWN, 1, 63}};
    EXPECT_EQ(lineWidth, 3u);
    for (const Step& step : steps) {
        for (int i = 0; i < step.taps; i++)
            frame(1.0f, {{step.key, true}, {step.key, false}});
        EXPECT_EQ(lineWidth, step.width) << SDL_GetKeyName(step.key) << " x" << step.taps;
    }
    static_assert(LINE_WIDTH_MAX == 64, "the table above steps to 64");
}

TEST_F(InputTest, MousePositionCountsFromTheBottom) {
    benchWarpMouse(100, 0);
    frame(1.0f);
    EXPECT_EQ(mouseX, 100);
    EXPECT_EQ(mouseY, 720);
    benchWarpMouse(640, 700);
    frame(1.1f);
    EXPECT_EQ(mouseX, 640);
    EXPECT_EQ(mouseY, 20);
    EXPECT_EQ(zPressed + ctrlPressed + shiftPressed + buttonPressed, 0);
}

TEST_F(InputTest, QuitRequestsAreSticky) {
    struct Case {
        const char* what;
        void (*request)();
    };
    const Case cases[] = {
        {"window closed", [] { benchPushQuit(); }},
        {"Escape pressed", [] { benchPushKey(SDLK_ESCAPE, true); }},
        {"Escape released", [] { benchPushKey(SDLK_ESCAPE, false); }},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(frame(2.0f), 0) << c.what;
        c.request();
        benchPushKey(SDLK_z, true); // stays queued behind the request
        EXPECT_EQ(isUserExit(), 1) << c.what;
        EXPECT_EQ(zPressed, 0) << c.what;
        // Frozen: later polls answer at once and read nothing.
        benchPushKey(SDLK_1, true);
        EXPECT_EQ(isUserExit(), 1) << c.what;
        EXPECT_EQ(lineRedraw, 4) << c.what;
        SDL_Event pending[8];
        SDL_PumpEvents();
        EXPECT_EQ(SDL_PeepEvents(pending, 8, SDL_PEEKEVENT, SDL_KEYDOWNMASK), 2) << c.what;
    }
}

TEST_F(InputTest, AKeyPressedBeforeAQuitInOnePollStillActs) {
    // F1 then Escape in one slow frame: the frame is drawn with F1 (a save), the next poll quits.
    // A key's release, or a held key, before the quit does not hold it up.
    struct Case {
        SDLKey key;
        bool down;
        int first; // what the poll with the quit answers
    };
    const Case cases[] = {{SDLK_F1, true, 0},
                          {SDLK_F2, true, 0},
                          {SDLK_z, true, 0},
                          {SDLK_F1, false, 1},
                          {SDLK_LCTRL, true, 1}};
    for (const Case& c : cases) {
        SetUp();
        benchSetTime(2.0f);
        benchPushKey(c.key, c.down);
        benchPushKey(SDLK_ESCAPE, true);
        EXPECT_EQ(isUserExit(), c.first) << SDL_GetKeyName(c.key) << (c.down ? " pressed" : " released");
        EXPECT_EQ(isUserExit(), 1) << SDL_GetKeyName(c.key);
    }
}

TEST_F(InputTest, PressesAndReleasesAreListedWhereTheyHappened) {
    // Moves and button events queued as the window system delivers them in one slow frame.
    auto motion = [](int x, int y) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (Uint16)x;
        e.motion.y = (Uint16)y;
        SDL_PushEvent(&e);
    };
    auto buttonAt = [](int x, int y, bool down) {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = (Uint16)x;
        e.button.y = (Uint16)y;
        SDL_PushEvent(&e);
    };
    benchSetTime(3.0f);
    motion(10, 20);
    buttonAt(10, 20, true);
    motion(30, 40);
    buttonAt(50, 60, false);
    buttonAt(70, 80, true); // within the press's debounce time: not a press
    motion(90, 100);
    isUserExit();
    EXPECT_EQ(mouseX, 90);
    EXPECT_EQ(mouseY, 620);
    ASSERT_EQ(mouseButtonEventCount, 2);
    EXPECT_EQ(mouseButtonEvents[0].pressed, 1);
    EXPECT_EQ(mouseButtonEvents[0].x, 10);
    EXPECT_EQ(mouseButtonEvents[0].y, 700);
    EXPECT_EQ(mouseButtonEvents[1].pressed, 0);
    EXPECT_EQ(mouseButtonEvents[1].x, 50);
    EXPECT_EQ(mouseButtonEvents[1].y, 660);
    // The list lasts one poll; a flood keeps the button's last state in the last entry.
    benchSetTime(4.0f);
    for (int i = 0; i < MOUSE_BUTTON_EVENTS_MAX + 5; i++)
        buttonAt(i, 0, false);
    buttonAt(1, 2, true);
    isUserExit();
    ASSERT_EQ(mouseButtonEventCount, MOUSE_BUTTON_EVENTS_MAX);
    EXPECT_EQ(mouseButtonEvents[MOUSE_BUTTON_EVENTS_MAX - 1].pressed, 1);
    EXPECT_EQ(buttonPressed, 1);
    benchSetTime(5.0f);
    isUserExit();
    EXPECT_EQ(mouseButtonEventCount, 0);
}
