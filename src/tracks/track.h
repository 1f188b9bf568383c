// Sync tracks: named float values keyed at whole rows of the music and read at fractional rows,
// as sync editors (GNU Rocket and its kin) make them. A list of tracks with its bookmarks is the
// document an editor loads and saves.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

// The longest track name the editors' protocol carries, in bytes.
const size_t TRACK_MAX_NAME = 255;
// The highest row a key may sit on (the protocol's rows are 32-bit; rows past this are no music).
const uint32_t TRACK_MAX_ROW = 0x7fffffff;

// How a segment runs from its key to the next; the numbers are the protocol's and the files'.
enum TrackInterpolation {
    TRACK_STEP = 0,   // holds the key's value up to the next key
    TRACK_LINEAR = 1, // a straight line
    TRACK_SMOOTH = 2, // t²(3 − 2t): eases in and out
    TRACK_RAMP = 3,   // t²: eases in
};
const int TRACK_INTERPOLATIONS = 4;

// One key: a value at a whole row, and how the segment after it runs.
struct TrackKey {
    uint32_t row;
    float value;
    TrackInterpolation interpolation;
};

// A named track; its keys in rising row order, at most one a row.
struct Track {
    std::string name;
    std::vector<TrackKey> keys;
};

// The tracks of a show with the editor's bookmarks: what a track file holds.
struct TrackList {
    uint32_t rows = 0;               // the editor's row count (0 when the file gave none)
    std::deque<Track> tracks;        // in the order they were added or read (adding moves none)
    std::vector<uint32_t> bookmarks; // rows, rising, each once
};

// Sets a key, replacing the one at the same row.
void trackSetKey(Track* track, const TrackKey& key);
// Deletes the key at the row; false when there is none.
bool trackDeleteKey(Track* track, uint32_t row);
// The track's value at a fractional row: 0 without keys, the first key's value before it, the last
// key's after it, and between two keys the earlier key's interpolation.
double trackGetValue(const Track* track, double row);

// The track of that name in the list, or null.
Track* trackFind(TrackList* list, const std::string& name);
// The track of that name in the list, or null, to read.
const Track* trackFind(const TrackList* list, const std::string& name);
// The track of that name, added without keys at the end when missing.
Track* trackFindOrAdd(TrackList* list, const std::string& name);
// Whether a name can be a track's: 1 to TRACK_MAX_NAME bytes, no control characters.
bool trackNameValid(const std::string& name);
