// Opening and reading the files the show reads, and finding the data folder they are read from.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

// Opens a regular file for reading, without ever blocking on a named pipe or a device; null when it
// cannot be opened or is something else. Its caller words the line about the file, so reason gets
// only why ("no such file or directory", "is a directory", "not a regular file"); may be null.
FILE* ioOpenRegularFile(const char* path, std::string* reason = nullptr);
// The file's text as a new zero-terminated buffer (CR LF read as LF; release with free), or null
// when the path is null, the file is missing, empty or not a regular file, with "cannot read <path>
// (<why>)" in error.
char* ioReadFileToBuffer(const char* path, std::string* error = nullptr);

// The folders a data folder is looked for in, in order, as absolute paths: data/ in the working
// folder, data/ in the parent of the executable's folder, share/plovnik/data beside an installed one.
std::vector<std::string> ioDataFolders(void);
// Whether the folder holds the show's data: its music or its font (an empty data/ or another
// project's does not).
bool ioIsDataFolder(const std::string& folder);
// The data folder in use (absolute): the first of ioDataFolders that holds the show's data, or ""
// when none does.
const std::string& ioDataFolder(void);
// The path to open for a file the engine names "data/...": the same file in the data folder in use.
// Other paths, and every path when no data folder was found, are returned unchanged.
std::string ioDataPath(const char* path);
