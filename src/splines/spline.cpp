// Spline drawings: containers of layers of splines of points in singly linked lists with head and
// tail, the global list of containers, loading the drawing format from memory, freeing, and drawing
// each spline as a natural cubic line strip with a partial range for tracing strokes on and off.
// Depends on cubicSpline for the curves and on the drawing layer for drawing.
#include "splines/spline.h"

#include <assert.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "render/draw.h"
#include "splines/cubicSpline.h"

static const int32_t SPLINE_STEPS = 10; // curve vertices per segment of a new spline
static const float SPLINE_WIDTH = 3.0f; // line width (pixels) of a new spline and of a record without one

// The embedded drawing's bytes, written by tools/makesplinedrawing.cpp.
static const unsigned char splineTestiBytes[] = {
#include "splines/splineTestiData.inc"
};
static_assert(sizeof(splineTestiBytes) == SPLINE_TESTI_SIZE, "the embedded drawing has its fixed length");

const SplineData splineTestiData = {splineTestiBytes, SPLINE_TESTI_SIZE};

static SplineContainer* splineContainerHead = NULL; // first container of the global list
static SplineContainer* splineContainerTail = NULL; // last container of the global list

// ---- Drawing format values

int32_t splineFormatReadInt(const unsigned char* bytes) {
    uint32_t v =
        (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
    int32_t out;
    memcpy(&out, &v, sizeof out);
    return out;
}

float splineFormatReadFloat(const unsigned char* bytes) {
    int32_t bits = splineFormatReadInt(bytes);
    float out;
    memcpy(&out, &bits, sizeof out);
    return out;
}

void splineFormatWriteInt(unsigned char* bytes, int32_t value) {
    uint32_t v;
    memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 4; i++)
        bytes[i] = (unsigned char)(v >> (8 * i));
}

void splineFormatWriteFloat(unsigned char* bytes, float value) {
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    splineFormatWriteInt(bytes, bits);
}

// ---- Drawing format records

void splineRecordPoint(const SplineRecord* record, int32_t k, float* x, float* y) {
    const unsigned char* pair = record->points + (size_t)k * SPLINE_RECORD_POINT_SIZE;
    float a = splineFormatReadFloat(pair);
    float b = splineFormatReadFloat(pair + 4);
    // The first pair is absolute, each later pair is the previous point minus this one.
    *x = k == 0 ? a : *x - a;
    *y = k == 0 ? b : *y - b;
}

SplineRecordStatus splineFormatNextRecord(const unsigned char* data, size_t size, size_t* pos,
                                          SplineRecord* record) {
    assert(pos && record && *pos <= size);
    size_t left = size - *pos;
    if (left == 0)
        return SPLINE_RECORD_END;
    if (left < SPLINE_RECORD_HEAD_SIZE)
        return SPLINE_RECORD_CUT;
    const unsigned char* head = data + *pos;
    int32_t count = splineFormatReadInt(head);
    if (count < 1)
        return SPLINE_RECORD_NO_POINTS;
    // In 64 bits: a count near 2^31 claims more bytes than any drawing holds, and must not wrap.
    uint64_t bytes = (uint64_t)count * SPLINE_RECORD_POINT_SIZE;
    if (bytes > left - SPLINE_RECORD_HEAD_SIZE)
        return SPLINE_RECORD_CUT;
    SplineRecord found = {count, splineFormatReadInt(head + 4), head + SPLINE_RECORD_HEAD_SIZE};
    float x = 0, y = 0;
    for (int32_t k = 0; k < count; k++) {
        splineRecordPoint(&found, k, &x, &y);
        if (!isfinite(x) || !isfinite(y))
            return SPLINE_RECORD_BAD_POINT;
    }
    *record = found;
    *pos += SPLINE_RECORD_HEAD_SIZE + (size_t)bytes;
    return SPLINE_RECORD_READ;
}

// ---- Building

SplineContainer* addSplineContainer(void) {
    SplineContainer* c = (SplineContainer*)calloc(1, sizeof(SplineContainer));
    if (!c)
        return NULL;
    if (splineContainerTail)
        splineContainerTail->next = c;
    else
        splineContainerHead = c;
    splineContainerTail = c;
    return c;
}

SplineLayer* addSplineLayer(SplineContainer* container) {
    assert(container);
    SplineLayer* layer = (SplineLayer*)calloc(1, sizeof(SplineLayer));
    if (!layer)
        return NULL;
    if (container->tail)
        container->tail->next = layer;
    else
        container->head = layer;
    container->tail = layer;
    container->count++;
    return layer;
}

Spline* addSpline(SplineLayer* layer) {
    assert(layer);
    Spline* spline = (Spline*)calloc(1, sizeof(Spline));
    if (!spline)
        return NULL;
    spline->steps = SPLINE_STEPS;
    spline->width = SPLINE_WIDTH;
    if (layer->tail)
        layer->tail->next = spline;
    else
        layer->head = spline;
    layer->tail = spline;
    layer->count++;
    return spline;
}

SplinePoint* addSplinePoint(SplineContainer* container, Spline* spline, float x, float y, float z) {
    assert(container && spline);
    SplinePoint* point = (SplinePoint*)calloc(1, sizeof(SplinePoint));
    if (!point)
        return NULL;
    point->x = x;
    point->y = y;
    point->z = z;
    if (spline->tail)
        spline->tail->next = point;
    else
        spline->head = point;
    spline->tail = point;
    spline->count++;
    container->total += (uint32_t)spline->steps;
    return point;
}

SplineContainer* loadSplineContainer(const unsigned char* data, uint32_t size) {
    SplineContainer* container = addSplineContainer();
    if (!container)
        return NULL;
    SplineLayer* layer = addSplineLayer(container);
    if (!layer || !data)
        return container;

    // Only whole records with finite points are taken; the first that is not one ends the drawing,
    // so a count that lies, or a run of zero counts, can only end the load early.
    size_t pos = 0;
    SplineRecord record;
    while (splineFormatNextRecord(data, size, &pos, &record) == SPLINE_RECORD_READ) {
        Spline* spline = addSpline(layer);
        if (!spline)
            return container;
        spline->width = record.width >= 1 ? (float)record.width : SPLINE_WIDTH;
        float x = 0, y = 0;
        for (int32_t k = 0; k < record.count; k++) {
            splineRecordPoint(&record, k, &x, &y);
            if (!addSplinePoint(container, spline, x, y, 0.0f))
                return container; // out of memory: what was made so far stays
        }
    }
    return container;
}

// ---- Freeing

// Frees the layers of a chain from layer on, with their splines and points.
static void freeLayers(SplineLayer* layer) {
    while (layer) {
        Spline* spline = layer->head;
        while (spline) {
            SplinePoint* point = spline->head;
            while (point) {
                SplinePoint* nextPoint = point->next;
                free(point);
                point = nextPoint;
            }
            Spline* nextSpline = spline->next;
            free(spline);
            spline = nextSpline;
        }
        SplineLayer* nextLayer = layer->next;
        free(layer);
        layer = nextLayer;
    }
}

void deleteSplineLayer(SplineLayer* layer) {
    if (!layer)
        return;
    // The container that holds the chain must not keep pointers to freed layers: it is cut before
    // the layer, with its count and tail brought in line.
    for (SplineContainer* c = splineContainerHead; c; c = c->next) {
        SplineLayer* before = NULL;
        int32_t kept = 0;
        for (SplineLayer* l = c->head; l; before = l, l = l->next, kept++) {
            if (l != layer)
                continue;
            if (before)
                before->next = NULL;
            else
                c->head = NULL;
            c->tail = before;
            c->count = kept;
            freeLayers(layer);
            return;
        }
    }
    freeLayers(layer); // a chain no container holds
}

void deleteSplineContainer(SplineContainer* container) {
    if (!container)
        return;
    SplineContainer* before = NULL;
    SplineContainer* c = splineContainerHead;
    while (c && c != container) {
        before = c;
        c = c->next;
    }
    if (c) {
        // The global list ends before the container.
        if (before)
            before->next = NULL;
        else
            splineContainerHead = NULL;
        splineContainerTail = before;
    }
    while (container) {
        SplineContainer* next = container->next;
        freeLayers(container->head);
        free(container);
        container = next;
    }
}

SplineContainer* splineContainerListHead(void) {
    return splineContainerHead;
}

SplineContainer* splineContainerListTail(void) {
    return splineContainerTail;
}

// ---- Drawing

// The fraction f of n, truncated; f is held to 0..1, so a range given outside it (or not a number)
// starts at the nearest end instead of before or after the curve's vertices.
static int64_t fractionOf(int64_t n, float f) {
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return n;
    return (int64_t)((float)n * f);
}

void drawSplineContainer(SplineContainer* container, float from, float to) {
    if (!container)
        return;
    // counter walks the whole drawing in drawing order; the strokes end once it reaches limit.
    int64_t counter = fractionOf((int64_t)container->total, from);
    const float limit = (float)container->total * to;
    const bool cut = to < 1.0f;

    for (SplineLayer* layer = container->head; layer; layer = layer->next) {
        for (Spline* spline = layer->head; spline; spline = spline->next) {
            if (spline->count <= 0)
                continue;
            size_t count = (size_t)spline->count;
            int64_t end = spline->steps > 0 ? (int64_t)(count - 1) * spline->steps : 0;
            float* points = (float*)malloc(count * 3 * sizeof(float));
            float* curve = (float*)malloc(((size_t)end + 1) * 3 * sizeof(float));
            if (!points || !curve) {
                free(points);
                free(curve);
                continue;
            }
            size_t i = 0;
            for (SplinePoint* p = spline->head; p && i < count; p = p->next, i++) {
                points[i * 3] = p->x;
                points[i * 3 + 1] = p->y;
                points[i * 3 + 2] = p->z;
            }
            if (i < count || !createCubicSpline(curve, spline->count - 1, spline->steps, points))
                end = 0; // a one-point spline draws an empty strip

            drawLineWidth(spline->width);
            drawBegin(DRAW_LINE_STRIP);
            for (int64_t j = fractionOf(end, from); j < end; j++) {
                drawVertex3f(curve[j * 3], curve[j * 3 + 1], curve[j * 3 + 2]);
                if (cut && (double)counter >= (double)limit) {
                    drawEnd();
                    free(points);
                    free(curve);
                    return;
                }
                counter++;
            }
            drawEnd();
            free(points);
            free(curve);
        }
    }
}
