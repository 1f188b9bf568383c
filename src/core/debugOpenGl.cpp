// OpenGL error watch: the player asks after each callback whether an error is pending and then
// drains the queue, so one scene's error is not blamed on the next.
#include "core/debugOpenGl.h"

#include "render/draw.h"

static const int MAX_DRAIN_READS = 64;

static DrawError openGlError = DRAW_NO_ERROR;         // the code last read from OpenGL
static DrawError previousOpenGlError = DRAW_NO_ERROR; // the last drained code that was not a stack error

static bool isStackError(DrawError code) {
    return code == DRAW_STACK_OVERFLOW || code == DRAW_STACK_UNDERFLOW;
}

int isOpenGlError(void) {
    openGlError = drawGetError();
    if (openGlError == DRAW_NO_ERROR || isStackError(openGlError))
        return 0;
    return openGlError == previousOpenGlError ? 1 : 2;
}

unsigned getOpenGlError(void) {
    return openGlError;
}

void printOpenGlErrors(void) {
    // OpenGL keeps one flag per error kind, so a handful of reads empties the queue; the bound
    // guards against a driver (or a lost context) that keeps reporting.
    for (int reads = 0; openGlError != DRAW_NO_ERROR && reads < MAX_DRAIN_READS; reads++) {
        if (!isStackError(openGlError))
            previousOpenGlError = openGlError;
        openGlError = drawGetError();
    }
}
