// Natural cubic splines: the tridiagonal solve for the derivatives at the control points and the
// sampling of each segment's cubic. The spline drawings draw every stroke through it.
// Depends on the C heap only.
#include "splines/cubicSpline.h"

#include <stdlib.h>

void naturalCubicSlopes(const float* p, size_t stride, int32_t n, float* work, float* D) {
    float* gamma = work;
    float* delta = work + (size_t)n + 1;
    gamma[0] = 0.5f;
    for (int32_t i = 1; i < n; i++)
        gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
    gamma[n] = 1.0f / (2.0f - gamma[n - 1]);

    delta[0] = 3.0f * (p[stride] - p[0]) * gamma[0];
    for (int32_t i = 1; i < n; i++)
        delta[i] =
            (3.0f * (p[(size_t)(i + 1) * stride] - p[(size_t)(i - 1) * stride]) - delta[i - 1]) * gamma[i];
    delta[n] = (3.0f * (p[(size_t)n * stride] - p[(size_t)(n - 1) * stride]) - delta[n - 1]) * gamma[n];

    D[n] = delta[n];
    for (int32_t i = n - 1; i >= 0; i--)
        D[i] = delta[i] - gamma[i] * D[i + 1];
}

int createCubicSpline(float* out, int32_t segments, int32_t steps, const float* points) {
    // With no segment the tridiagonal system has no interior to solve (and the end row would
    // reach before the arrays), and with no step there is nothing to sample.
    if (segments < 1 || steps < 1 || !out || !points)
        return 0;
    size_t count = (size_t)segments + 1;
    float* work = (float*)malloc(3 * count * sizeof(float));
    if (!work)
        return 0;
    float* D = work + 2 * count;

    for (int axis = 0; axis < 3; axis++) {
        const float* p = points + axis;
        naturalCubicSlopes(p, 3, segments, work, D);
        for (int32_t k = 0; k < segments; k++) {
            float p0 = p[(size_t)k * 3], p1 = p[(size_t)(k + 1) * 3];
            float a = p0;
            float b = D[k];
            float c = 3.0f * (p1 - p0) - 2.0f * D[k] - D[k + 1];
            float d = 2.0f * (p0 - p1) + D[k] + D[k + 1];
            float* v = out + ((size_t)k * steps) * 3 + axis;
            for (int32_t j = 0; j < steps; j++) {
                float u = (float)j / (float)steps;
                v[(size_t)j * 3] = ((d * u + c) * u + b) * u + a;
            }
        }
    }
    free(work);
    return 1;
}
