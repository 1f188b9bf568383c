// Reading whole text files into memory.
#pragma once

// The file's text as a new zero-terminated buffer (CR LF read as LF; release with free), or null
// when the path is null, the file is missing, empty or not a regular file.
char* ioReadFileToBuffer(const char* path);
