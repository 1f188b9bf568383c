// The engine's printf-style log: one line per message on standard output, with a prefix chosen
// by the current style; and the one-line reports on standard error about data files that cannot
// be used.
#pragma once

#include <stddef.h>

// Chooses the line format: 0 plain, 1 "ERROR: ", 2 "WARNING: ", 3 "NOTE: ", other values silence the log.
void setDebugStyle(int style);
// Formats a message of any length as printf does and writes it as one line.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands in the show time (s) the time string shows; the frame loop calls it once per frame.
void debugSetTime(float seconds);
// Writes the show time last handed in as minutes, seconds and milliseconds ("1:23.500"); out holds 32
// bytes.
void debugTimeString(char* out);
// Names the program in the data file reports ("plovnik" until set); the text is copied.
void debugSetProgramName(const char* name);
// The program's name as the reports start with it.
const char* debugGetProgramName(void);
// Writes "<program>: <message>" as one line on standard error, the first time this path is
// reported in the run; later reports of the same path are dropped.
void debugReportFile(const char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the system's text for an errno value into out (size bytes), first letter in lower case,
// as it stands inside a report: "no such file or directory".
void debugSystemReason(int error, char* out, size_t size);
