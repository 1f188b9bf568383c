// Opens the files the show reads only when they are regular files, so a named pipe or a device in
// place of one cannot stall a program; reads a whole text file into a zero-terminated heap buffer,
// with Windows line ends (CR LF) read as a single LF so text written on either system parses the
// same. Also finds the data folder once per run, so every program reads its pictures, font and
// music whatever folder it is started from. Depends on POSIX file calls and Linux's /proc/self/exe.
#include "render/io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/debugPrint.h" // the system's reasons, worded as the programs print them

static const char DATA_PREFIX[] = "data/"; // how the engine names its data files
// Where an installed program finds its data, from the folder that holds the executable.
static const char INSTALLED_DATA[] = "/share/plovnik/data";
// Files of which a folder must hold at least one to count as the show's data: the music and the
// font, which nothing but this show names so. Either is enough, so that a data folder missing one
// file is still used and the missing file reported, rather than another folder's being read.
static const char* const DATA_MARKERS[] = {"/music/TRUMBLEX.mod", "/gfx/ZivezOdar.ttf"};

// Length of the open regular file in bytes, or -1 when it cannot be told.
static long long fileLength(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 ? (long long)info.st_size : -1;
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

// Puts the system's words for an errno value into *reason, when asked for; null, for returning at once.
static FILE* failWith(std::string* reason, int error) {
    if (reason) {
        char text[128];
        debugSystemReason(error, text, sizeof text);
        *reason = text;
    }
    return NULL;
}

FILE* ioOpenRegularFile(const char* path, std::string* reason) {
    if (!path) {
        if (reason)
            *reason = "no file name";
        return NULL;
    }
    // Opened first and checked through the open descriptor, so what is checked is what is read. A
    // named pipe would block the open until a writer came, and its reads after that; without
    // blocking the open returns at once and the check refuses it.
    int fd;
    do
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failWith(reason, errno);
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        return failWith(reason, error);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        // A folder keeps the system's own words, as when it was read as a file.
        if (S_ISDIR(info.st_mode))
            return failWith(reason, EISDIR);
        if (reason)
            *reason = "not a regular file";
        return NULL;
    }
    // Reads of a regular file never wait anyway; the flag goes so the stream behaves as any other.
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        int error = errno;
        close(fd);
        return failWith(reason, error);
    }
    return file;
}

char* ioReadFileToBuffer(const char* path, std::string* error) {
    std::string reason;
    FILE* file = ioOpenRegularFile(path, &reason);
    char* buffer = NULL;
    if (file) {
        long long length = fileLength(file);
        if (length < 1)
            reason = length == 0 ? "the file is empty" : "its length cannot be told";
        else if ((unsigned long long)length >= SIZE_MAX || !(buffer = (char*)malloc((size_t)length + 1)))
            reason = "out of memory";
        if (buffer) {
            // The file may have shrunk since it was measured: only the bytes actually read count,
            // and never more than the buffer holds.
            size_t got = fread(buffer, 1, (size_t)length, file);
            got = joinCrLf(buffer, got);
            buffer[got] = '\0';
        }
        fclose(file);
    }
    if (!buffer && error)
        *error = std::string("cannot read ") + (path ? path : "(no name)") + " (" + reason + ")";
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

// Whether something of that name exists, whatever it is: a marker that is not a regular file is
// still the show's file, refused with its own report when it is read.
static bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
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

bool ioIsDataFolder(const std::string& folder) {
    if (!isFolder(folder))
        return false;
    for (const char* marker : DATA_MARKERS)
        if (exists(folder + marker))
            return true;
    return false;
}

static DataFolder findDataFolder(void) {
    std::vector<std::string> folders = ioDataFolders();
    for (size_t i = 0; i < folders.size(); i++)
        if (ioIsDataFolder(folders[i]))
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
