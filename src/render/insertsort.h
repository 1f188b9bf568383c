// In-place ascending sort of small float arrays.
#pragma once

// Sorts the first n values ascending; the first of equal values keeps its lead and NaN is never chosen.
void insertSortFloat(float* values, int n);
