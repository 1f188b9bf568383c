// Input polling with real SDL events queued into the show's window: quit requests, debounced
// one-frame flags that only a press sets, held keys, the keys pressed in order, the mouse position,
// the frame's presses and releases where they happened, and a key that still acts when a quit
// follows it in one poll.
#include <gtest/gtest.h>

#include "core/input.h"
#include "core/timer.h"
#include "support/testbench.h"

// The record the last poll filled.
static const InputState& in() {
    return *inputGetState();
}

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
    EXPECT_EQ(in().zPressed, 1);
    frame(5.05f, {{SDLK_z, false}});
    EXPECT_EQ(in().zPressed, 0);
    // A second press 0.15 s after the first accepted one is ignored.
    frame(5.15f, {{SDLK_z, true}});
    EXPECT_EQ(in().zPressed, 0);
    // Held for a second: the release does nothing, however long the hold.
    frame(5.3f);
    frame(6.3f, {{SDLK_z, false}});
    EXPECT_EQ(in().zPressed, 0);

    // Every debounced key behaves alike: set on the press, never on the release, and nothing is
    // accepted in the first 0.2 s of show time.
    struct Case {
        SDLKey key;
        const unsigned char* flag;
    };
    const Case cases[] = {{SDLK_DELETE, &in().deletePressed},
                          {SDLK_F1, &in().f1Pressed},
                          {SDLK_F2, &in().f2Pressed},
                          {SDLK_RETURN, &in().enterPressed}};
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
    EXPECT_EQ(in().enterPressed, 0);
    EXPECT_EQ(in().f1Pressed, 1);
}

TEST_F(InputTest, HeldKeysAndMouseButton) {
    frame(3.0f, {{SDLK_LCTRL, true}});
    EXPECT_EQ(in().ctrlPressed, 1);
    frame(4.0f);
    EXPECT_EQ(in().ctrlPressed, 1);
    frame(5.0f, {{SDLK_LCTRL, false}});
    EXPECT_EQ(in().ctrlPressed, 0);
    // The release does not count as a press: pressed again 0.1 s later, Ctrl is seen held.
    frame(5.1f, {{SDLK_LCTRL, true}});
    EXPECT_EQ(in().ctrlPressed, 1);
    frame(5.2f, {{SDLK_LCTRL, false}});
    frame(6.0f, {{SDLK_RSHIFT, true}});
    EXPECT_EQ(in().shiftPressed, 1);
    frame(6.1f, {{SDLK_RSHIFT, false}});
    EXPECT_EQ(in().shiftPressed, 0);

    benchSetTime(8.0f);
    benchPushMouseButton(SDL_BUTTON_LEFT, true);
    isUserExit();
    EXPECT_EQ(in().buttonPressed, 1);
    benchSetTime(8.05f);
    benchPushMouseButton(SDL_BUTTON_LEFT, false);
    isUserExit();
    EXPECT_EQ(in().buttonPressed, 0);
    EXPECT_EQ(in().buttonReleased, 1);
    // A second press within 0.1 s of the accepted one is ignored; the released flag lasts one poll.
    benchSetTime(8.08f);
    benchPushMouseButton(SDL_BUTTON_RIGHT, true);
    isUserExit();
    EXPECT_EQ(in().buttonPressed, 0);
    EXPECT_EQ(in().buttonReleased, 0);
}

TEST_F(InputTest, KeyPressesAreListedInOrderForOnePoll) {
    // Presses of known keys in the order they came; releases, unknown keys (0, the keypad) and
    // the modifiers' releases are not listed.
    frame(1.0f, {{SDLK_3, true},
                 {SDLK_3, false},
                 {SDLK_0, true},
                 {SDLK_KP5, true},
                 {SDLK_PAGEUP, true},
                 {SDLK_PAGEDOWN, true},
                 {SDLK_9, true},
                 {SDLK_LSHIFT, true},
                 {SDLK_LSHIFT, false}});
    const InputKey expected[] = {INPUT_KEY_3, INPUT_KEY_PAGE_UP, INPUT_KEY_PAGE_DOWN, INPUT_KEY_9,
                                 INPUT_KEY_LEFT_SHIFT};
    ASSERT_EQ(in().keyPressCount, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(in().keyPresses[i], expected[i]) << i;
    // Every press counts, debounced or not; the list lasts one poll.
    frame(1.01f, {{SDLK_PAGEUP, true}, {SDLK_PAGEUP, false}, {SDLK_PAGEUP, true}});
    EXPECT_EQ(in().keyPressCount, 2);
    frame(1.02f);
    EXPECT_EQ(in().keyPressCount, 0);
    // A flood keeps the first presses up to the list's size, and never writes past it.
    benchSetTime(2.0f);
    for (int i = 0; i < INPUT_KEY_PRESSES_MAX + 8; i++)
        benchPushKey(i < INPUT_KEY_PRESSES_MAX ? SDLK_1 : SDLK_2, true);
    isUserExit();
    ASSERT_EQ(in().keyPressCount, INPUT_KEY_PRESSES_MAX);
    EXPECT_EQ(in().keyPresses[INPUT_KEY_PRESSES_MAX - 1], INPUT_KEY_1);
}

TEST_F(InputTest, MousePositionCountsFromTheBottom) {
    benchWarpMouse(100, 0);
    frame(1.0f);
    EXPECT_EQ(in().mouseX, 100);
    EXPECT_EQ(in().mouseY, 720);
    benchWarpMouse(640, 700);
    frame(1.1f);
    EXPECT_EQ(in().mouseX, 640);
    EXPECT_EQ(in().mouseY, 20);
    EXPECT_EQ(in().zPressed + in().ctrlPressed + in().shiftPressed + in().buttonPressed, 0);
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
        EXPECT_EQ(in().zPressed, 0) << c.what;
        // Frozen: later polls answer at once and read nothing.
        benchPushKey(SDLK_1, true);
        EXPECT_EQ(isUserExit(), 1) << c.what;
        EXPECT_EQ(in().keyPressCount, 0) << c.what;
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
        // The record holds both: the quit request and the key's press for this frame.
        EXPECT_EQ(in().quit, 1) << SDL_GetKeyName(c.key);
        EXPECT_EQ(in().f1Pressed, c.key == SDLK_F1 && c.down ? 1 : 0) << SDL_GetKeyName(c.key);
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
    EXPECT_EQ(in().mouseX, 90);
    EXPECT_EQ(in().mouseY, 620);
    ASSERT_EQ(in().mouseButtonCount, 2);
    EXPECT_EQ(in().mouseButtons[0].pressed, 1);
    EXPECT_EQ(in().mouseButtons[0].x, 10);
    EXPECT_EQ(in().mouseButtons[0].y, 700);
    EXPECT_EQ(in().mouseButtons[1].pressed, 0);
    EXPECT_EQ(in().mouseButtons[1].x, 50);
    EXPECT_EQ(in().mouseButtons[1].y, 660);
    // The list lasts one poll; a flood keeps the button's last state in the last entry.
    benchSetTime(4.0f);
    for (int i = 0; i < MOUSE_BUTTON_EVENTS_MAX + 5; i++)
        buttonAt(i, 0, false);
    buttonAt(1, 2, true);
    isUserExit();
    ASSERT_EQ(in().mouseButtonCount, MOUSE_BUTTON_EVENTS_MAX);
    EXPECT_EQ(in().mouseButtons[MOUSE_BUTTON_EVENTS_MAX - 1].pressed, 1);
    EXPECT_EQ(in().buttonPressed, 1);
    benchSetTime(5.0f);
    isUserExit();
    EXPECT_EQ(in().mouseButtonCount, 0);
}
