// Input polling: drains SDL's event queue once per frame, answers whether the viewer wants to quit,
// and keeps input flags and the mouse position for interactive tools built on the engine.
#pragma once

#include <stdint.h>

extern int mouseX;                   // mouse x in window pixels from the left edge
extern int mouseY;                   // mouse y in window pixels from the bottom edge
extern unsigned char zPressed;       // Z pressed since the previous poll (debounced)
extern unsigned char deletePressed;  // Delete pressed since the previous poll (debounced)
extern unsigned char f1Pressed;      // F1 pressed since the previous poll (debounced)
extern unsigned char f2Pressed;      // F2 pressed since the previous poll (debounced)
extern unsigned char enterPressed;   // Return pressed since the previous poll (debounced)
extern unsigned char shiftPressed;   // a Shift key is held
extern unsigned char ctrlPressed;    // a Ctrl key is held
extern unsigned char buttonPressed;  // a mouse button is held
extern unsigned char buttonReleased; // a mouse button was released since the previous poll
extern signed char lineRedraw;       // chosen with the number keys (editor setting)
extern uint32_t lineWidth;           // stepped with Page Up and Page Down (editor setting), pixels

// One press (debounced) or release of a mouse button in the last poll, where the pointer was then:
// a tool that follows the mouse takes a stroke's ends from these, not from the poll's last position.
struct MouseButtonEvent {
    unsigned char pressed; // 1 for a press, 0 for a release
    int x;                 // window pixels from the left edge
    int y;                 // window pixels from the bottom edge
};
// Presses and releases one poll keeps; past it the last one kept gives way to the newer one.
constexpr int MOUSE_BUTTON_EVENTS_MAX = 16;
extern MouseButtonEvent mouseButtonEvents[MOUSE_BUTTON_EVENTS_MAX]; // the last poll's, in order
extern int mouseButtonEventCount;                                   // entries of mouseButtonEvents in use

// Range of lineWidth in pixels: Page Up and Page Down stop at its ends.
constexpr uint32_t LINE_WIDTH_MIN = 1;
constexpr uint32_t LINE_WIDTH_MAX = 64;

// Drains pending events: 1 when a quit was requested now or earlier (window closed or Escape), else 0.
// A quit that follows a debounced key press in the same poll answers 0 once, so that the frame acts
// on the key (a save before the quit), and 1 from the next poll on.
int isUserExit(void);
// Hands in the show time (s) the debounce measures presses on; the frame loop calls it once per frame.
void inputSetTime(float now);
// Puts every flag, setting and the quit request back to their start values; for tests and tools.
void inputReset(void);
