// OpenGL error watch for the player: tests for a pending error after each scene callback and
// drains the queue. Errors never stop the show; each kind is told once per scene on standard error.
#pragma once

// Reads one code: 0 for none or a stack error, 1 when it repeats the last drained error, 2 for a new one.
int isOpenGlError(void);
// The error code last read from OpenGL (0 for none; the codes are the API's own).
unsigned getOpenGlError(void);
// Drains OpenGL's error queue, remembering the last error that was not a stack error.
void printOpenGlErrors(void);
// Drains the error queue after a callback of the scene named where (or of the set-up), writing
// one line on standard error for each error code not told for that scene before.
void reportOpenGlErrors(const char* where);
