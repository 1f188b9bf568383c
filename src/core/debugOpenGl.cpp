// OpenGL error watch: the player asks after each callback whether an error is pending and then
// drains the queue, so one scene's error is not blamed on the next.
#include "core/debugOpenGl.h"

static const int MAX_DRAIN_READS = 64;

static GLenum openGlError = GL_NO_ERROR;         // the code last read from OpenGL
static GLenum previousOpenGlError = GL_NO_ERROR; // the last drained code that was not a stack error

static bool isStackError(GLenum code) {
    return code == GL_STACK_OVERFLOW || code == GL_STACK_UNDERFLOW;
}

int isOpenGlError(void) {
    openGlError = glGetError();
    if (openGlError == GL_NO_ERROR || isStackError(openGlError))
        return 0;
    return openGlError == previousOpenGlError ? 1 : 2;
}

GLenum getOpenGlError(void) {
    return openGlError;
}

void printOpenGlErrors(void) {
    // OpenGL keeps one flag per error kind, so a handful of reads empties the queue; the bound
    // guards against a driver (or a lost context) that keeps reporting.
    for (int reads = 0; openGlError != GL_NO_ERROR && reads < MAX_DRAIN_READS; reads++) {
        if (!isStackError(openGlError))
            previousOpenGlError = openGlError;
        openGlError = glGetError();
    }
}
