// Input polling for the show and the tools built on the engine. The show only needs the quit
// request; the flags, the two editor settings and the mouse position serve the spline editor.
// Keys that do something act on their press only: a key held longer than its debounce time must not
// act a second time when it is let go (one undo, one save, one width step per press).
// Depends on SDL's event queue, the show time the frame loop hands in (debounce) and the window
// height (mouse y).
#include "core/inputSdl.h"

#include <SDL.h>

#include "core/window.h"

// Debounce times in seconds of show time: a press counts only this long after the last accepted one.
static const float BUTTON_DEBOUNCE = 0.1f;
static const float ENTER_DEBOUNCE = 0.25f;
static const float KEY_DEBOUNCE = 0.2f;
static const signed char LINE_REDRAW_START = 4;
static const uint32_t LINE_WIDTH_START = 3;

int mouseX = 0;
int mouseY = 0;
unsigned char zPressed = 0;
unsigned char deletePressed = 0;
unsigned char f1Pressed = 0;
unsigned char f2Pressed = 0;
unsigned char enterPressed = 0;
unsigned char shiftPressed = 0;
unsigned char ctrlPressed = 0;
unsigned char buttonPressed = 0;
unsigned char buttonReleased = 0;
signed char lineRedraw = LINE_REDRAW_START;
uint32_t lineWidth = LINE_WIDTH_START;
MouseButtonEvent mouseButtonEvents[MOUSE_BUTTON_EVENTS_MAX];
int mouseButtonEventCount = 0;

static int exitPending = 0; // sticky: once set, polling stops for good
static SDL_Event event;     // the event being examined
static float showTime = 0;  // show time (s) last handed in by inputSetTime, the debounce's clock
// Show time (s) of the last accepted press of each debounced input.
static float zWait = 0, deleteWait = 0, f1Wait = 0, f2Wait = 0, enterWait = 0;
static float shiftWait = 0, ctrlWait = 0, buttonWait = 0;

void inputSetTime(float now) {
    showTime = now;
}

void inputReset(void) {
    mouseX = mouseY = 0;
    zPressed = deletePressed = f1Pressed = f2Pressed = enterPressed = 0;
    shiftPressed = ctrlPressed = buttonPressed = buttonReleased = 0;
    lineRedraw = LINE_REDRAW_START;
    lineWidth = LINE_WIDTH_START;
    exitPending = 0;
    mouseButtonEventCount = 0;
    zWait = deleteWait = f1Wait = f2Wait = enterWait = shiftWait = ctrlWait = buttonWait = 0;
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

// Lists a press or release at (x, y) SDL window pixels for this poll; when the list is full the
// newest takes the last entry, so the button's final state is always the last one listed.
static void listMouseButton(unsigned char pressed, int x, int y) {
    if (mouseButtonEventCount < MOUSE_BUTTON_EVENTS_MAX)
        mouseButtonEventCount++;
    MouseButtonEvent& e = mouseButtonEvents[mouseButtonEventCount - 1];
    e.pressed = pressed;
    e.x = x;
    e.y = getWindowHeight() - y;
}

// The number keys of the main row choose the editor's redraw value; 6 repeats 5's value.
static void setLineRedraw(SDLKey key) {
    static const signed char values[9] = {5, 10, 15, 20, 25, 25, 30, 35, 40};
    if (key >= SDLK_1 && key <= SDLK_9)
        lineRedraw = values[key - SDLK_1];
}

int isUserExit(void) {
    if (exitPending)
        return 1;
    float now = showTime;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    mouseX = x;
    mouseY = getWindowHeight() - y;
    enterPressed = buttonReleased = deletePressed = f2Pressed = f1Pressed = zPressed = 0;
    mouseButtonEventCount = 0;

    while (SDL_PollEvent(&event)) {
        // Escape quits on its press or its release; every other key acts on its press alone.
        bool isKey = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        SDLKey key = isKey ? event.key.keysym.sym : SDLK_UNKNOWN;
        if (event.type == SDL_QUIT || key == SDLK_ESCAPE) {
            exitPending = 1;
            // A key pressed before the quit in a slow frame still acts: this frame is drawn first.
            return enterPressed || deletePressed || f1Pressed || f2Pressed || zPressed ? 0 : 1;
        }
        // The mouse is where the frame's events put it, each in turn: the state read at the start
        // of the poll is the previous frame's, a move late.
        if (event.type == SDL_MOUSEMOTION) {
            mouseX = event.motion.x;
            mouseY = getWindowHeight() - event.motion.y;
        } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
            mouseX = event.button.x;
            mouseY = getWindowHeight() - event.button.y;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (debounce(&buttonPressed, &buttonWait, now, BUTTON_DEBOUNCE))
                listMouseButton(1, event.button.x, event.button.y);
        } else if (event.type == SDL_MOUSEBUTTONUP) {
            buttonPressed = 0;
            buttonReleased = 1;
            listMouseButton(0, event.button.x, event.button.y);
        }
        if (!isKey)
            continue;
        if (key == SDLK_RETURN && event.type == SDL_KEYDOWN)
            debounce(&enterPressed, &enterWait, now, ENTER_DEBOUNCE);
        // Held keys: the press sets the flag (debounced), the release only clears it.
        if (key == SDLK_LCTRL || key == SDLK_RCTRL) {
            if (event.type == SDL_KEYDOWN)
                debounce(&ctrlPressed, &ctrlWait, now, KEY_DEBOUNCE);
            else
                ctrlPressed = 0;
        } else if (key == SDLK_LSHIFT || key == SDLK_RSHIFT) {
            if (event.type == SDL_KEYDOWN)
                debounce(&shiftPressed, &shiftWait, now, KEY_DEBOUNCE);
            else
                shiftPressed = 0;
        }
        if (event.type != SDL_KEYDOWN)
            continue;
        switch (key) {
        case SDLK_z:
            debounce(&zPressed, &zWait, now, KEY_DEBOUNCE);
            break;
        case SDLK_DELETE:
            debounce(&deletePressed, &deleteWait, now, KEY_DEBOUNCE);
            break;
        case SDLK_PAGEUP:
            if (lineWidth < LINE_WIDTH_MAX)
                lineWidth++;
            break;
        case SDLK_PAGEDOWN:
            // Held at 1: below it the unsigned width would wrap to a line wider than any window.
            if (lineWidth > LINE_WIDTH_MIN)
                lineWidth--;
            break;
        case SDLK_F1:
            debounce(&f1Pressed, &f1Wait, now, KEY_DEBOUNCE);
            break;
        case SDLK_F2:
            debounce(&f2Pressed, &f2Wait, now, KEY_DEBOUNCE);
            break;
        default:
            setLineRedraw(key);
            break;
        }
    }
    return 0;
}
