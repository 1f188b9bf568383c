// OpenGL error watch for the player: tests for a pending error after each scene callback and
// drains the queue. Errors are remembered, never printed, and never stop the show.
#pragma once

// Reads one code: 0 for none or a stack error, 1 when it repeats the last drained error, 2 for a new one.
int isOpenGlError(void);
// The error code last read from OpenGL (0 for none; the codes are the API's own).
unsigned getOpenGlError(void);
// Drains OpenGL's error queue, remembering the last error that was not a stack error.
void printOpenGlErrors(void);
