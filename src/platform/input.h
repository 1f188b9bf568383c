// The input record: what one poll of the window's events leaves for the frame (the mouse, the
// debounced key presses, the held modifiers and buttons, the keys pressed in order, the quit
// request). It is a plain record with no calls, low enough for any module to be handed one.
#pragma once

#include <stdint.h>

// Keys the engine and its tools tell apart; every other key reads as INPUT_KEY_OTHER.
// INPUT_KEY_1 to INPUT_KEY_9 (the main row's digits) follow each other.
enum InputKey {
    INPUT_KEY_NONE = 0,
    INPUT_KEY_OTHER,
    INPUT_KEY_ESCAPE,
    INPUT_KEY_RETURN,
    INPUT_KEY_DELETE,
    INPUT_KEY_PAGE_UP,
    INPUT_KEY_PAGE_DOWN,
    INPUT_KEY_F1,
    INPUT_KEY_F2,
    INPUT_KEY_LEFT_SHIFT,
    INPUT_KEY_RIGHT_SHIFT,
    INPUT_KEY_LEFT_CONTROL,
    INPUT_KEY_RIGHT_CONTROL,
    INPUT_KEY_Z,
    INPUT_KEY_1,
    INPUT_KEY_2,
    INPUT_KEY_3,
    INPUT_KEY_4,
    INPUT_KEY_5,
    INPUT_KEY_6,
    INPUT_KEY_7,
    INPUT_KEY_8,
    INPUT_KEY_9,
};

// One press (debounced) or release of a mouse button in the last poll, where the pointer was then:
// a tool that follows the mouse takes a stroke's ends from these, not from the poll's last position.
struct MouseButtonEvent {
    unsigned char pressed; // 1 for a press, 0 for a release
    int x;                 // window pixels from the left edge
    int y;                 // window pixels from the bottom edge
};

// Presses and releases one poll keeps; past it the last one kept gives way to the newer one.
constexpr int MOUSE_BUTTON_EVENTS_MAX = 16;
// Key presses one poll lists; presses past it in the same poll are not listed.
constexpr int INPUT_KEY_PRESSES_MAX = 32;

// Everything the last poll learnt. The one-poll fields (the debounced presses, buttonReleased and
// the two lists) hold for the frame after the poll that set them and are cleared by the next.
struct InputState {
    int mouseX;                   // window pixels from the left edge
    int mouseY;                   // window pixels from the bottom edge
    unsigned char zPressed;       // Z pressed in the last poll (debounced)
    unsigned char deletePressed;  // Delete pressed in the last poll (debounced)
    unsigned char f1Pressed;      // F1 pressed in the last poll (debounced)
    unsigned char f2Pressed;      // F2 pressed in the last poll (debounced)
    unsigned char enterPressed;   // Return pressed in the last poll (debounced)
    unsigned char shiftPressed;   // a Shift key is held
    unsigned char ctrlPressed;    // a Ctrl key is held
    unsigned char buttonPressed;  // a mouse button is held
    unsigned char buttonReleased; // a mouse button was released in the last poll
    unsigned char quit;           // the viewer asked to quit (window closed or Escape); sticky
    MouseButtonEvent mouseButtons[MOUSE_BUTTON_EVENTS_MAX]; // the last poll's presses and releases, in order
    int mouseButtonCount;                                   // entries of mouseButtons in use
    InputKey keyPresses[INPUT_KEY_PRESSES_MAX]; // every known key pressed in the last poll, in order
    int keyPressCount;                          // entries of keyPresses in use
};
