// OpenGL error watch: the player asks after each callback whether an error is pending and then
// drains the queue, so one scene's error is not blamed on the next.
#include "app/debugOpenGl.h"

#include <stdio.h>
#include <string.h>

#include "core/debugPrint.h"
#include "render/draw.h"

static const int MAX_DRAIN_READS = 64;
static const int MAX_TOLD = 64; // (scene, code) pairs told; past it further errors are drained unsaid

static const int WHERE_SIZE = 64; // bytes kept of a scene's name; longer names are told by their start

// An error code told for a scene, by a copy of the scene's name (the name's owner may free it).
struct ToldError {
    char where[WHERE_SIZE];
    DrawError code;
};

static DrawError openGlError = DRAW_NO_ERROR;         // the code last read from OpenGL
static DrawError previousOpenGlError = DRAW_NO_ERROR; // the last drained code that was not a stack error
static ToldError told[MAX_TOLD];                      // what has been told, in the order it was
static int toldCount = 0;                             // entries of told in use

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

// The API's words for an error code.
static const char* errorName(DrawError code) {
    switch (code) {
    case DRAW_INVALID_ENUM:
        return "invalid enum";
    case DRAW_INVALID_VALUE:
        return "invalid value";
    case DRAW_INVALID_OPERATION:
        return "invalid operation";
    case DRAW_OUT_OF_MEMORY:
        return "out of memory";
    case DRAW_INVALID_FRAMEBUFFER_OPERATION:
        return "invalid framebuffer operation";
    default:
        return "unknown error";
    }
}

// Says a code once per scene: true when (where, code) is new and was written down.
static bool firstTelling(const char* where, DrawError code) {
    char kept[WHERE_SIZE];
    snprintf(kept, sizeof kept, "%s", where);
    for (int i = 0; i < toldCount; i++)
        if (told[i].code == code && strcmp(told[i].where, kept) == 0)
            return false;
    if (toldCount == MAX_TOLD)
        return false;
    memcpy(told[toldCount].where, kept, sizeof kept);
    told[toldCount++].code = code;
    return true;
}

void reportOpenGlErrors(const char* where) {
    if (!where)
        where = "the set-up";
    if (!isOpenGlError())
        return;
    // Every code the queue holds, as printOpenGlErrors drains it.
    for (int reads = 0; openGlError != DRAW_NO_ERROR && reads < MAX_DRAIN_READS; reads++) {
        if (!isStackError(openGlError)) {
            previousOpenGlError = openGlError;
            if (firstTelling(where, openGlError))
                fprintf(stderr, "%s: graphics error 0x%04x (%s) in %s; told once for it\n",
                        debugGetProgramName(), (unsigned)openGlError, errorName(openGlError), where);
        }
        openGlError = drawGetError();
    }
}
