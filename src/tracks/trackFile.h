// Track files: the XML document sync editors load and save (<sync rows="N"><tracks><track
// name="..."><key row="R" value="V" interpolation="K"/>...</track></tracks><bookmarks><bookmark
// row="R"/></bookmarks></sync>). Elements and attributes the engine does not know are skipped, as
// the editors' own readers do.
#pragma once

#include <stddef.h>

#include <string>

#include "tracks/track.h"

// The largest track file read, in bytes.
const size_t TRACK_FILE_MAX_BYTES = 32u << 20;
// The most keys a file may hold, over all its tracks.
const size_t TRACK_FILE_MAX_KEYS = 1000000;

// Reads a track file's text into list (emptied first); false, the list empty, with the reason
// ("line 12: ...") when the text is not a track file.
bool trackFileParse(const char* text, size_t size, TrackList* list, std::string* error = nullptr);
// Reads a track file; false, the list empty, with a reason that names the file.
bool trackFileRead(const char* path, TrackList* list, std::string* error = nullptr);
// The list as a track file's text.
std::string trackFileFormat(const TrackList& list);
// Writes the list to a temporary file beside path and renames it over path, so the old file stays
// whole until the new one is; false, with a reason that names the file, when it cannot.
bool trackFileWrite(const char* path, const TrackList& list, std::string* error = nullptr);
