// The engine's printf-style log: one line per message on standard output, with a prefix chosen
// by the current style.
#pragma once

// Chooses the line format: 0 plain, 1 "ERROR: ", 2 "WARNING: ", 3 "NOTE: ", other values silence the log.
void setDebugStyle(int style);
// Formats a message of any length as printf does and writes it as one line.
void __debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the current show time as minutes, seconds and milliseconds ("1:23.500"); out holds 32 bytes.
void __debugTimeString(char* out);
