// Reads a whole text file into a zero-terminated heap buffer, with Windows line ends (CR LF) read
// as a single LF so text written on either system parses the same. Also finds the data folder once
// per run, so every program reads its pictures, font and music whatever folder it is started from.
// Depends on POSIX file calls and Linux's /proc/self/exe.
#include "render/io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

static const char DATA_PREFIX[] = "data/"; // how the engine names its data files
// Where an installed program finds its data, from the folder that holds the executable.
static const char INSTALLED_DATA[] = "/share/plovnik/data";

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

// ---- The data folder

// The folder that holds path, without the last slash ("/a/b/c" -> "/a/b", "/a" -> "").
static std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

static bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> ioDataFolders(void) {
    std::vector<std::string> folders;
    // The working folder's own comes first, named relatively should its name not be readable.
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        folders.push_back("./data");
    else
        folders.push_back(std::string(strcmp(here, "/") == 0 ? "" : here) + "/data");
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        exe[length] = '\0';
        // build/plovnik reads the source tree's data/; bin/plovnik reads share/plovnik/data.
        std::string above = parentFolder(parentFolder(exe));
        for (const std::string& folder : {above + "/data", above + INSTALLED_DATA})
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
    }
    return folders;
}

// The folder found, and whether it is the working folder's own (whose files keep their relative
// names, so messages read as they always did).
struct DataFolder {
    std::string path;
    bool working = false;
};

static DataFolder findDataFolder(void) {
    std::vector<std::string> folders = ioDataFolders();
    for (size_t i = 0; i < folders.size(); i++)
        if (isFolder(folders[i]))
            return {folders[i], i == 0};
    return {};
}

// Looked up once, on first use: every later file comes from the same folder.
static const DataFolder& dataFolder(void) {
    static const DataFolder found = findDataFolder();
    return found;
}

const std::string& ioDataFolder(void) {
    return dataFolder().path;
}

std::string ioDataPath(const char* path) {
    if (!path)
        return std::string();
    const DataFolder& found = dataFolder();
    if (found.path.empty() || found.working || strncmp(path, DATA_PREFIX, sizeof DATA_PREFIX - 1) != 0)
        return path;
    return found.path + (path + sizeof DATA_PREFIX - 2); // keeps the slash after "data"
}
