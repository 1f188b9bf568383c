// The engine's log: messages formatted into a growing buffer and written to standard output with a
// prefix by style. Also the reports about data files that cannot be used, which a viewer must see
// whatever the log style: on standard error, named by the program, once per file.
// The time string shows the show time the frame loop hands in; the log reads no clock itself.
#include "core/debugPrint.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

static const int FIRST_BUFFER_SIZE = 128; // most messages fit the first try
static const int TIME_STRING_SIZE = 32;   // caller's buffer for debugTimeString

static const int PROGRAM_NAME_SIZE = 64; // longest program name kept, with its terminator
static const int REPORT_SIZE = 1024;     // longest data file report, longer ones are cut

static int debugStyle = 0;                              // line format, see setDebugStyle
static char programName[PROGRAM_NAME_SIZE] = "plovnik"; // prefix of the data file reports
static float showTime = 0.0f;                           // show time (s) last handed in, for the time string

// Paths already reported; several scenes load the same picture and each file is named once.
static std::set<std::string>& reportedPaths(void) {
    static std::set<std::string> paths;
    return paths;
}

void setDebugStyle(int style) {
    debugStyle = style;
}

void debugPrintf(const char* format, ...) {
    size_t size = FIRST_BUFFER_SIZE;
    char* buffer = (char*)malloc(size);
    while (buffer) {
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buffer, size, format, args);
        va_end(args);
        if (n >= 0 && (size_t)n < size)
            break;
        // Grow to the reported length, or double when the formatter reports failure.
        size = n >= 0 ? (size_t)n + 1 : size * 2;
        char* grown = (char*)realloc(buffer, size);
        if (!grown) {
            free(buffer);
            return;
        }
        buffer = grown;
    }
    if (!buffer)
        return;
    static const char* const formats[] = {"%s\n", "ERROR: %s\n", "WARNING: %s\n", "NOTE: %s\n"};
    if (debugStyle >= 0 && debugStyle <= 3) {
        printf(formats[debugStyle], buffer);
        fflush(stdout);
    }
    free(buffer);
}

void debugSetTime(float seconds) {
    showTime = seconds;
}

void debugTimeString(char* out) {
    float t = showTime;
    int whole = (int)t;
    char fraction[TIME_STRING_SIZE];
    snprintf(fraction, sizeof fraction, "%.3f", t);
    // The three digits after the point of "%.3f", rounded there.
    const char* point = fraction;
    while (*point && *point != '.')
        point++;
    snprintf(out, TIME_STRING_SIZE, "%d:%02d.%s", whole / 60, whole % 60, *point ? point + 1 : "000");
}

// ---- Data file reports

void debugSetProgramName(const char* name) {
    if (name && name[0])
        snprintf(programName, sizeof programName, "%s", name);
}

const char* debugGetProgramName(void) {
    return programName;
}

void debugReportFile(const char* path, const char* format, ...) {
    if (!reportedPaths().insert(path ? path : "").second)
        return;
    char message[REPORT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", programName, message);
    fflush(stderr);
}

void debugSystemReason(int error, char* out, size_t size) {
    if (!out || size == 0)
        return;
    snprintf(out, size, "%s", strerror(error));
    out[0] = (char)tolower((unsigned char)out[0]);
}
