// Reading whole text files into memory, and finding the data folder the show's files are read from.
#pragma once

#include <string>
#include <vector>

// The file's text as a new zero-terminated buffer (CR LF read as LF; release with free), or null
// when the path is null, the file is missing, empty or not a regular file.
char* ioReadFileToBuffer(const char* path);

// The folders a data folder is looked for in, in order, as absolute paths: data/ in the working
// folder, data/ in the parent of the executable's folder, share/plovnik/data beside an installed one.
std::vector<std::string> ioDataFolders(void);
// The data folder in use (absolute): the first of ioDataFolders that exists, or "" when none does.
const std::string& ioDataFolder(void);
// The path to open for a file the engine names "data/...": the same file in the data folder in use.
// Other paths, and every path when no data folder was found, are returned unchanged.
std::string ioDataPath(const char* path);
