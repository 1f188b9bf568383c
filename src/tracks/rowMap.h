// Rows of the music and time, both ways: the rows are the module's own as playback reaches them
// (through its order list, with its speed and tempo changes), so a key put on a row sits on that
// beat. Exact at row starts: the time of row k is its start, and the row at that time is k.
#pragma once

#include <vector>

// Rows a second where there is no music to take them from (125 beats a minute, four rows a beat).
const double ROW_MAP_DEFAULT_RATE = 125.0 / 60.0 * 4.0;

// When each row starts (seconds from the song's start, rising); empty: rows at the default rate.
struct RowMap {
    std::vector<double> starts;
};

// The row (with its fraction) playing at the time; before the first row and after the last, rows
// go on at the first's and the last's length.
double rowMapRowAt(const RowMap* map, double seconds);
// When the row (with its fraction) plays: the inverse of rowMapRowAt.
double rowMapTimeOf(const RowMap* map, double row);
