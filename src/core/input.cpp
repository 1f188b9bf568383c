// Input polling for the show and the tools built on the engine. The show only needs the quit
// request; the rest of the record (the mouse, debounced presses, held keys, the keys pressed in
// order) serves the spline editor. Keys that do something act on their press only: a key held
// longer than its debounce time must not act a second time when it is let go.
// Depends on the platform's event queue, the show time the frame loop hands in (debounce) and the
// window height (mouse y).
#include "core/input.h"

#include "core/window.h"
#include "platform/platform.h"

// Debounce times in seconds of show time: a press counts only this long after the last accepted one.
static const float BUTTON_DEBOUNCE = 0.1f;
static const float ENTER_DEBOUNCE = 0.25f;
static const float KEY_DEBOUNCE = 0.2f;

static struct {
    InputState state; // what the last poll learnt; state.quit is sticky: once set, polling stops
    // Show time (s) of the last accepted press of each debounced input.
    float zWait, deleteWait, f1Wait, f2Wait, enterWait;
    float shiftWait, ctrlWait, buttonWait;
    float showTime; // show time (s) last handed in by inputSetTime, the debounce's clock
} s;

void inputSetTime(float now) {
    s.showTime = now;
}

void inputReset(void) {
    // The show time belongs to the frame loop, which hands it in; a reset of the input keeps it.
    float now = s.showTime;
    s = {};
    s.showTime = now;
}

const InputState* inputGetState(void) {
    return &s.state;
}

// Sets a one-frame flag when the press comes later than its debounce time after the last one; true
// when it did.
static bool debounce(unsigned char* flag, float* wait, float now, float delay) {
    if (now > *wait + delay) {
        *flag = 1;
        *wait = now;
        return true;
    }
    return false;
}

// Lists a press or release at (x, y) window pixels from the top for this poll; when the list is
// full the newest takes the last entry, so the button's final state is always the last one listed.
static void listMouseButton(unsigned char pressed, int x, int y) {
    InputState& in = s.state;
    if (in.mouseButtonCount < MOUSE_BUTTON_EVENTS_MAX)
        in.mouseButtonCount++;
    MouseButtonEvent& e = in.mouseButtons[in.mouseButtonCount - 1];
    e.pressed = pressed;
    e.x = x;
    e.y = getWindowHeight() - y;
}

// Lists a key press for this poll; presses past the list's end are left out.
static void listKey(InputKey key) {
    InputState& in = s.state;
    if (key != INPUT_KEY_OTHER && in.keyPressCount < INPUT_KEY_PRESSES_MAX)
        in.keyPresses[in.keyPressCount++] = key;
}

int isUserExit(void) {
    InputState& in = s.state;
    if (in.quit)
        return 1;
    float now = s.showTime;
    int x = 0, y = 0;
    platformGetMouse(&x, &y);
    in.mouseX = x;
    in.mouseY = getWindowHeight() - y;
    in.enterPressed = in.buttonReleased = in.deletePressed = in.f2Pressed = in.f1Pressed = in.zPressed = 0;
    in.mouseButtonCount = 0;
    in.keyPressCount = 0;

    PlatformEvent event;
    while (platformPollEvent(&event)) {
        // Escape quits on its press or its release; every other key acts on its press alone.
        bool isKey = event.type == PLATFORM_EVENT_KEY_DOWN || event.type == PLATFORM_EVENT_KEY_UP;
        InputKey key = isKey ? event.key : INPUT_KEY_NONE;
        if (event.type == PLATFORM_EVENT_QUIT || key == INPUT_KEY_ESCAPE) {
            in.quit = 1;
            // A key pressed before the quit in a slow frame still acts: this frame is drawn first.
            return in.enterPressed || in.deletePressed || in.f1Pressed || in.f2Pressed || in.zPressed ? 0 : 1;
        }
        // The mouse is where the frame's events put it, each in turn: the state read at the start
        // of the poll is the previous frame's, a move late.
        if (event.type == PLATFORM_EVENT_MOUSE_MOTION || event.type == PLATFORM_EVENT_BUTTON_DOWN ||
            event.type == PLATFORM_EVENT_BUTTON_UP) {
            in.mouseX = event.x;
            in.mouseY = getWindowHeight() - event.y;
        }
        if (event.type == PLATFORM_EVENT_BUTTON_DOWN) {
            if (debounce(&in.buttonPressed, &s.buttonWait, now, BUTTON_DEBOUNCE))
                listMouseButton(1, event.x, event.y);
        } else if (event.type == PLATFORM_EVENT_BUTTON_UP) {
            in.buttonPressed = 0;
            in.buttonReleased = 1;
            listMouseButton(0, event.x, event.y);
        }
        if (!isKey)
            continue;
        bool down = event.type == PLATFORM_EVENT_KEY_DOWN;
        if (key == INPUT_KEY_RETURN && down)
            debounce(&in.enterPressed, &s.enterWait, now, ENTER_DEBOUNCE);
        // Held keys: the press sets the flag (debounced), the release only clears it.
        if (key == INPUT_KEY_LEFT_CONTROL || key == INPUT_KEY_RIGHT_CONTROL) {
            if (down)
                debounce(&in.ctrlPressed, &s.ctrlWait, now, KEY_DEBOUNCE);
            else
                in.ctrlPressed = 0;
        } else if (key == INPUT_KEY_LEFT_SHIFT || key == INPUT_KEY_RIGHT_SHIFT) {
            if (down)
                debounce(&in.shiftPressed, &s.shiftWait, now, KEY_DEBOUNCE);
            else
                in.shiftPressed = 0;
        }
        if (!down)
            continue;
        listKey(key);
        switch (key) {
        case INPUT_KEY_Z:
            debounce(&in.zPressed, &s.zWait, now, KEY_DEBOUNCE);
            break;
        case INPUT_KEY_DELETE:
            debounce(&in.deletePressed, &s.deleteWait, now, KEY_DEBOUNCE);
            break;
        case INPUT_KEY_F1:
            debounce(&in.f1Pressed, &s.f1Wait, now, KEY_DEBOUNCE);
            break;
        case INPUT_KEY_F2:
            debounce(&in.f2Pressed, &s.f2Wait, now, KEY_DEBOUNCE);
            break;
        default:
            break;
        }
    }
    return 0;
}
