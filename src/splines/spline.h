// Spline drawings: hand-drawn strokes held as containers of layers of splines of points, built
// from the binary drawing format and drawn as natural cubic line strips, whole or traced in part.
#pragma once

#include <stddef.h>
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

// How reading one record of the drawing format ended. The first record that is not SPLINE_RECORD_READ
// ends a drawing: what was read before it is the drawing.
enum SplineRecordStatus {
    SPLINE_RECORD_READ,      // a whole record whose points are all finite numbers
    SPLINE_RECORD_END,       // no bytes left: the drawing ended where a record would start
    SPLINE_RECORD_CUT,       // the bytes end inside the record
    SPLINE_RECORD_NO_POINTS, // a point count below 1, which no writer of drawings stores
    SPLINE_RECORD_BAD_POINT, // a point that is not a finite number
};

// One whole record found in drawing-format bytes.
struct SplineRecord {
    int32_t count;               // number of points, at least 1
    int32_t width;               // line width as stored, not yet checked
    const unsigned char* points; // count (x, y) pairs as stored: the first absolute, then deltas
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
// New container of one layer with one spline per record of the drawing-format bytes; loads the
// whole records and stops at the first that is not one (see SplineRecordStatus). Null only when no
// container could be made.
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
// Reads the record at *pos of the size bytes at data; on SPLINE_RECORD_READ fills record and moves
// *pos past it, otherwise leaves *pos where the record starts.
SplineRecordStatus splineFormatNextRecord(const unsigned char* data, size_t size, size_t* pos,
                                          SplineRecord* record);
// Point k of a whole record, rebuilt from point k - 1 held in *x and *y (call with k = 0, 1, ...).
void splineRecordPoint(const SplineRecord* record, int32_t k, float* x, float* y);
// First container of the global list, or null.
SplineContainer* splineContainerListHead(void);
// Last container of the global list, or null.
SplineContainer* splineContainerListTail(void);
