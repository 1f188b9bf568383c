// Natural cubic splines through a list of three-dimensional points, sampled into curve vertices.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Writes segments x steps curve vertices (x, y, z floats each) of the natural cubic spline through
// the segments + 1 points (x, y, z triples) into out, segment by segment from u = 0 in steps of
// 1 / steps; the last point itself is not written. 1 when written, 0 when there was nothing to
// write (fewer than one segment or one step) or no memory for the working arrays.
int createCubicSpline(float* out, int32_t segments, int32_t steps, const float* points);
// Slopes D[0..n] at the n + 1 values p[0], p[stride], p[2 stride], ... (one coordinate of the
// points) of the natural cubic spline through them; work holds 2 (n + 1) floats. Needs n >= 1.
void naturalCubicSlopes(const float* p, size_t stride, int32_t n, float* work, float* D);
