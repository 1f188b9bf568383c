// libFuzzer target for reading spline drawings from memory: each input is loaded as a drawing,
// every spline's curve is computed as drawing would, and the container is freed. A seed of zero
// bytes stands for a stream of empty records.
#include <stdint.h>
#include <stdlib.h>

#include "splines/cubicSpline.h"
#include "splines/spline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the data is a read past the allocation.
    unsigned char* copy = (unsigned char*)malloc(size ? size : 1);
    for (size_t i = 0; i < size; i++)
        copy[i] = data[i];
    SplineContainer* c = loadSplineContainer(copy, (uint32_t)size);
    free(copy);
    float sum = 0;
    for (SplineLayer* layer = c ? c->head : NULL; layer; layer = layer->next) {
        for (Spline* s = layer->head; s; s = s->next) {
            if (s->count < 1)
                __builtin_trap(); // only whole records of at least one point are loaded
            if (s->count < 2)
                continue;
            float* points = (float*)malloc((size_t)s->count * 3 * sizeof(float));
            float* curve = (float*)malloc((size_t)(s->count - 1) * s->steps * 3 * sizeof(float));
            int i = 0;
            for (SplinePoint* p = s->head; p; p = p->next, i++) {
                points[i * 3] = p->x;
                points[i * 3 + 1] = p->y;
                points[i * 3 + 2] = p->z;
            }
            if (createCubicSpline(curve, s->count - 1, s->steps, points))
                sum += curve[0];
            free(points);
            free(curve);
        }
    }
    deleteSplineContainer(c);
    return sum == 0.5f && size == 1; // the result only keeps the work from being optimised away
}
