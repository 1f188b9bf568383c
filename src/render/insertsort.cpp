// In-place ascending sort of small float arrays (a few dozen values at most), by repeated selection
// of the smallest remaining value. No dependencies.
#include "render/insertsort.h"

#include <assert.h>

void insertSortFloat(float* values, int n) {
    if (n <= 1)
        return;
    assert(values);
    for (int i = 0; i < n - 1; i++) {
        int smallest = i;
        // Only a strictly smaller value replaces the candidate: equal values keep their order and a
        // NaN, which compares false, is never picked.
        for (int j = i + 1; j < n; j++) {
            if (values[j] < values[smallest])
                smallest = j;
        }
        float swap = values[i];
        values[i] = values[smallest];
        values[smallest] = swap;
    }
}
