// Rows of the music and time: a binary search over the rows' start times, linear within a row.
// Depends on nothing but the C++ library.
#include "tracks/rowMap.h"

#include <math.h>

#include <algorithm>

// How long row k lasts: the time to the next start; the last row lasts as long as the one before
// it, and a map of one row lasts one row at the default rate.
static double rowLength(const RowMap* map, size_t k) {
    const std::vector<double>& s = map->starts;
    if (s.size() < 2)
        return 1.0 / ROW_MAP_DEFAULT_RATE;
    if (k + 1 < s.size())
        return s[k + 1] - s[k];
    return s[s.size() - 1] - s[s.size() - 2];
}

double rowMapRowAt(const RowMap* map, double seconds) {
    const std::vector<double>& s = map->starts;
    if (s.empty())
        return seconds * ROW_MAP_DEFAULT_RATE;
    if (!(seconds >= s.front())) // before the first row, or not a number
        return isnan(seconds) ? 0.0 : (seconds - s.front()) / rowLength(map, 0);
    size_t k = (size_t)(std::upper_bound(s.begin(), s.end(), seconds) - s.begin()) - 1;
    double length = rowLength(map, k);
    return (double)k + (length > 0 ? (seconds - s[k]) / length : 0.0);
}

double rowMapTimeOf(const RowMap* map, double row) {
    const std::vector<double>& s = map->starts;
    if (s.empty())
        return row / ROW_MAP_DEFAULT_RATE;
    if (!(row >= 0.0))
        return isnan(row) ? s.front() : s.front() + row * rowLength(map, 0);
    double whole = floor(row);
    size_t k = whole >= (double)(s.size() - 1) ? s.size() - 1 : (size_t)whole;
    return s[k] + (row - (double)k) * rowLength(map, k);
}
