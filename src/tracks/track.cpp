// Sync tracks: keys kept sorted by row so a value is found by binary search, and the four
// interpolations the editors offer between them. Depends on nothing but the C++ library.
#include "tracks/track.h"

#include <algorithm>

// The first key at or after the row.
static std::vector<TrackKey>::const_iterator keyAtOrAfter(const Track* track, uint32_t row) {
    return std::lower_bound(track->keys.begin(), track->keys.end(), row,
                            [](const TrackKey& key, uint32_t r) { return key.row < r; });
}

// ---- Keys

void trackSetKey(Track* track, const TrackKey& key) {
    auto at = keyAtOrAfter(track, key.row);
    size_t index = (size_t)(at - track->keys.begin());
    if (at != track->keys.end() && at->row == key.row)
        track->keys[index] = key;
    else
        track->keys.insert(track->keys.begin() + (long)index, key);
}

bool trackDeleteKey(Track* track, uint32_t row) {
    auto at = keyAtOrAfter(track, row);
    if (at == track->keys.end() || at->row != row)
        return false;
    track->keys.erase(at);
    return true;
}

double trackGetValue(const Track* track, double row) {
    const std::vector<TrackKey>& keys = track->keys;
    if (keys.empty())
        return 0.0;
    // The last key at or before the row; keys sit on whole rows, so comparing with the row itself
    // is comparing with its whole part. A row that is not a number reads as before the first key.
    auto after = std::upper_bound(keys.begin(), keys.end(), row,
                                  [](double r, const TrackKey& key) { return r < (double)key.row; });
    if (after == keys.begin() || !(row == row))
        return keys.front().value;
    if (after == keys.end())
        return keys.back().value;
    const TrackKey& a = *(after - 1);
    const TrackKey& b = *after;
    double t = (row - a.row) / ((double)b.row - a.row);
    switch (a.interpolation) {
    case TRACK_STEP:
        return a.value;
    case TRACK_LINEAR:
        break;
    case TRACK_SMOOTH:
        t = t * t * (3.0 - 2.0 * t);
        break;
    case TRACK_RAMP:
        t = t * t;
        break;
    }
    return a.value + ((double)b.value - a.value) * t;
}

// ---- Lists

Track* trackFind(TrackList* list, const std::string& name) {
    for (Track& track : list->tracks)
        if (track.name == name)
            return &track;
    return nullptr;
}

const Track* trackFind(const TrackList* list, const std::string& name) {
    return trackFind(const_cast<TrackList*>(list), name);
}

Track* trackFindOrAdd(TrackList* list, const std::string& name) {
    if (Track* found = trackFind(list, name))
        return found;
    list->tracks.push_back(Track{name, {}});
    return &list->tracks.back();
}

bool trackNameValid(const std::string& name) {
    if (name.empty() || name.size() > TRACK_MAX_NAME)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
