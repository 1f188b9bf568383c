// Reads a whole text file into a zero-terminated heap buffer, with Windows line ends (CR LF) read
// as a single LF so text written on either system parses the same. Depends on POSIX file calls.
#include "render/io.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Length of a regular file in bytes, or -1 when it cannot be opened or is not a regular file
// (a directory reports a meaningless length).
static long long measureFile(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    struct stat info;
    long long length = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        length = (long long)lseek(fd, 0, SEEK_END);
    close(fd);
    return length;
}

// Drops every CR that directly precedes an LF, in place; returns the new length.
static size_t joinCrLf(char* text, size_t length) {
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    return out;
}

char* ioReadFileToBuffer(const char* path) {
    if (!path)
        return NULL;
    long long length = measureFile(path);
    FILE* file = fopen(path, "r");
    if (!file)
        return NULL;
    if (length < 1 || (unsigned long long)length >= SIZE_MAX) {
        fclose(file);
        return NULL;
    }
    char* buffer = (char*)malloc((size_t)length + 1);
    if (!buffer) {
        fclose(file);
        return NULL;
    }
    // The file may have shrunk since it was measured: only the bytes actually read count, and never
    // more than the buffer holds.
    size_t got = fread(buffer, 1, (size_t)length, file);
    fclose(file);
    got = joinCrLf(buffer, got);
    buffer[got] = '\0';
    return buffer;
}
