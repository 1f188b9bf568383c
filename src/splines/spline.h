// Spline drawings: hand-drawn strokes held as containers of layers of splines of points, built
// from the binary drawing format and drawn as natural cubic line strips, whole or traced in part.
#pragma once

#include <stdint.h>

// Bytes of one spline record's head in the drawing format: point count and line width.
constexpr uint32_t SPLINE_RECORD_HEAD_SIZE = 8;
// Bytes of one point in the drawing format: x and y (absolute for the first, deltas after it).
constexpr uint32_t SPLINE_RECORD_POINT_SIZE = 8;
// Byte length of the embedded drawing.
constexpr uint32_t SPLINE_TESTI_SIZE = 1184;

// One control point.
struct SplinePoint {
    float x;
    float y;
    float z; // 0 for points loaded from the drawing format
    SplinePoint* next;
};

// One stroke.
struct Spline {
    int32_t count; // number of points
    int32_t steps; // curve vertices drawn per segment between two points
    float width;   // line width in pixels
    SplinePoint* tail;
    SplinePoint* head;
    Spline* next;
};

// One layer of strokes.
struct SplineLayer {
    int32_t count; // number of splines
    Spline* tail;
    Spline* head;
    SplineLayer* next;
};

// One drawing.
struct SplineContainer {
    int32_t count;  // number of layers
    uint32_t total; // drawing length: the steps of its spline summed over every point added
    SplineLayer* tail;
    SplineLayer* head;
    SplineContainer* next; // next container of the global list
};

// A drawing held in memory in the drawing format.
struct SplineData {
    const unsigned char* data;
    uint32_t size; // bytes
};

// The embedded drawing: "VEK 2014" beside a pentagram in a circle, 13 strokes of width 8.
extern const SplineData splineTestiData;

// New empty container appended to the global list, or null when memory runs out.
SplineContainer* addSplineContainer(void);
// New empty layer appended to the container, or null.
SplineLayer* addSplineLayer(SplineContainer* container);
// New empty spline (10 steps, width 3) appended to the layer, or null.
Spline* addSpline(SplineLayer* layer);
// New point appended to the spline; the container's total grows by the spline's steps. Null when memory runs
// out.
SplinePoint* addSplinePoint(SplineContainer* container, Spline* spline, float x, float y, float z);
// New container of one layer with one spline per record of the drawing-format bytes; loads what
// fits and stops at the first record that does not. Null only when no container could be made.
SplineContainer* loadSplineContainer(const unsigned char* data, uint32_t size);
// Frees the layer, every layer after it and all they hold; the container holding them ends before it.
void deleteSplineLayer(SplineLayer* layer);
// Frees the container, every container after it in the global list and all they hold; the list ends before
// it.
void deleteSplineContainer(SplineContainer* container);
// Draws the splines as line strips; from trims that fraction off the start of every spline, to
// (below 1) cuts the whole drawing off after that fraction of its total, in drawing order.
void drawSplineContainer(SplineContainer* container, float from, float to);
// The drawing format's 32-bit little-endian integer at bytes.
int32_t splineFormatReadInt(const unsigned char* bytes);
// The drawing format's 32-bit little-endian float at bytes.
float splineFormatReadFloat(const unsigned char* bytes);
// Stores value as the drawing format's 32-bit little-endian integer.
void splineFormatWriteInt(unsigned char* bytes, int32_t value);
// Stores value as the drawing format's 32-bit little-endian float.
void splineFormatWriteFloat(unsigned char* bytes, float value);
// First container of the global list, or null.
SplineContainer* splineContainerListHead(void);
// Last container of the global list, or null.
SplineContainer* splineContainerListTail(void);
