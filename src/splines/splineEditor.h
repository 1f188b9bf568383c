// Interactive spline editor drawn over the frame: a held mouse button draws a freehand stroke
// whose sampled points become a natural cubic spline, Ctrl with the button drags control points,
// Ctrl+Z removes the last stroke, F1 and F2 save the drawing as "draw%d.dat" (never replacing a file
// the editor did not load or write, and never leaving a half-written one). Also offers a
// two-dimensional natural cubic solver and a cubic Bezier evaluator.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/input.h"

// Number of stroke slots the editor holds.
constexpr int SPLINE_EDITOR_SLOTS = 2048;
// Points the editor holds in all its strokes together; a drawing with more loads the strokes before
// the one that would pass it, and drawing more asks for an undo first.
constexpr int SPLINE_EDITOR_POINTS = 100000;
// Range of the line width in pixels: Page Up and Page Down stop at its ends, and a loaded stroke's
// width is held to it.
constexpr uint32_t LINE_WIDTH_MIN = 1;
constexpr uint32_t LINE_WIDTH_MAX = 64;

// One segment of a two-dimensional cubic, x(u) = ax + bx u + cx u^2 + dx u^3 and likewise y, u in 0..1.
// As an input point of calcNaturalCubic it carries x in ax and y in ay.
struct CubicSegment {
    float ax, bx, cx, dx;
    float ay, by, cy, dy;
};

// One Bezier control or curve point; only x and y are computed, the other three floats ride along.
struct BezierPoint {
    float x;
    float y;
    float extra[3];
};

// Puts the editor in its initial state: slot 0 current and empty (width 3), no file saved yet,
// width 3 and spacing 4 (the handed-in input record stays).
void splineEditorInit(void);
// Hands in the input record the editor reads from now on: the program's poll fills it before each
// frame. Null hands in a record with nothing pressed.
void splineEditorSetInput(const InputState* input);
// Handles one frame of input (the record's last poll), draws the editor over a window of the size
// in pixels, saves on F1/F2.
void splineEditorRun(int windowWidth, int windowHeight);
// Frees every stroke and puts the editor back in its initial state, ready to run again.
void splineEditorDeinit(void);
// Adds the strokes of a drawing file as finished strokes (a new stroke starts after them); false
// when the file cannot be read whole, reported in splineEditorGetMessage and in error ("cannot
// read "<path>" (<why>); nothing loaded", "<path>: not a drawing file; nothing loaded"), or, when
// error is null, on standard error.
bool splineEditorLoad(const char* path, std::string* error = nullptr);

// Writes the n segments of the natural cubic spline through the n + 1 points (x in ax, y in ay).
// 1 when written, 0 when there was nothing to write (n below 1) or no memory for the working arrays.
int calcNaturalCubic(CubicSegment* out, int32_t n, const CubicSegment* points);
// The point at parameter t of the cubic Bezier curve with the 4 control points.
BezierPoint PointOnCubicBezier(const BezierPoint* controlPoints, float t);
// Fills curve with count points of the Bezier curve at evenly spaced t from 0 to 1 (one point: t = 0).
void ComputeBezier(const BezierPoint* controlPoints, int32_t count, BezierPoint* curve);

// The current slot, which new freehand points extend.
int splineEditorGetCurrentSlot(void);
// Number of slots in use (the current slot + 1).
int splineEditorGetSlotsInUse(void);
// Number of strokes: slots in use that hold at least one point.
int splineEditorGetStrokeCount(void);
// Number of points of a slot (0 for a slot number out of range).
int splineEditorGetPointCount(int slot);
// Position of a slot's point in window pixels (y from the bottom); 0 when there is no such point.
int splineEditorGetPoint(int slot, int index, float* x, float* y);
// Line width of a slot's curve in pixels (0 for a slot number out of range).
int splineEditorGetSlotWidth(int slot);
// Line width for the current stroke, in pixels (Page Up and Page Down change it).
unsigned splineEditorGetLineWidth(void);
// Spacing in pixels below which a new freehand point is not added (the number keys choose it).
int splineEditorGetSpacing(void);
// Number the next F1 save uses in its file name.
int splineEditorGetSaveCount(void);
// Full path of the file last written by F1 or F2, or "" when none was.
const char* splineEditorGetLastSaved(void);
// The drawing's file: the one loaded, or the one last saved; "" for a new drawing.
const char* splineEditorGetFileName(void);
// The last report about loading or saving (a file not read whole, a save elsewhere or failed), or "".
const char* splineEditorGetMessage(void);
