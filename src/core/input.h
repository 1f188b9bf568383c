// Input polling: drains the window's event queue once per frame into the one input record, and
// answers whether the viewer wants to quit. The record serves the interactive tools built on the
// engine (the spline editor reads it as it is handed down).
#pragma once

#include "platform/input.h"

// Drains pending events: 1 when a quit was requested now or earlier (window closed or Escape), else 0.
// A quit that follows a debounced key press in the same poll answers 0 once, so that the frame acts
// on the key (a save before the quit), and 1 from the next poll on.
int isUserExit(void);
// Hands in the show time (s) the debounce measures presses on; the frame loop calls it once per frame.
void inputSetTime(float now);
// The record the last poll filled; it stays at this address for the whole program.
const InputState* inputGetState(void);
// Puts the record and the quit request back to their start values; for tests and tools.
void inputReset(void);
