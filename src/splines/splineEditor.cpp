// The interactive spline editor: freehand strokes sampled into control points of natural cubic
// splines, dragging single points, undoing the last stroke, saving to and loading from the
// drawing format, all in fixed slots; plus the cubic Bezier helpers.
// Depends on inputSdl for the mouse and key flags (read after isUserExit), on the window size,
// on the two-dimensional pixel view of graphics, on cubicSpline and on the drawing format of spline.
#include "splines/splineEditor.h"

#include <GL/gl.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/inputSdl.h"
#include "core/window.h"
#include "render/graphics.h"
#include "splines/cubicSpline.h"
#include "splines/spline.h"

static const int32_t SLOT_WIDTH_START = 3;   // line width (pixels) of a newly started slot
static const int CURVE_STEPS = 12;           // line-strip vertices per segment
static const float PICK_DISTANCE = 10.0f;    // half side (pixels) of the box a dragged point is picked in
static const float SHOWN_POINT_SIZE = 10.0f; // size (pixels) of control points shown with Ctrl or Shift
static const char* const SAVE_NAME = "draw%d.dat";
static const int SAVE_NAME_SIZE = 32; // holds "draw%d.dat" for every int

// One control point of a stroke, in window pixels with y from the bottom.
struct EditorPoint {
    float x;
    float y;
    EditorPoint* next;
};

// The slots, indexed by slot number. Slots past the current one are always empty.
static EditorPoint* bSHead[SPLINE_EDITOR_SLOTS];    // first point of the slot's stroke
static EditorPoint* bSTail[SPLINE_EDITOR_SLOTS];    // last point of the slot's stroke
static int32_t bezierPointNum[SPLINE_EDITOR_SLOTS]; // number of points in the slot
static int32_t splineWidth[SPLINE_EDITOR_SLOTS];    // line width of the slot's curve (pixels)
static int32_t splinesNum = 0;                      // the current slot, which new points extend
static int32_t splinesMax = 1;                      // slots in use: always splinesNum + 1
static EditorPoint* dragSpline = NULL;              // the point being dragged, or none
static int32_t saveCount = 1;                       // number in the next F1 save's file name
static char lastSaved[SAVE_NAME_SIZE] = "";         // name of the file last written

// ---- Slots

// Frees the slot's points and empties it; a drag of one of them ends with it.
static void freeSlot(int slot) {
    EditorPoint* p = bSHead[slot];
    while (p) {
        EditorPoint* next = p->next;
        if (p == dragSpline)
            dragSpline = NULL;
        free(p);
        p = next;
    }
    bSHead[slot] = bSTail[slot] = NULL;
    bezierPointNum[slot] = 0;
}

// Makes the next slot current, empty and of the given width. The last slot is never passed: there
// the current slot stays current and goes on taking points (false).
static bool startSlot(int32_t width) {
    if (splinesNum >= SPLINE_EDITOR_SLOTS - 1)
        return false;
    splinesNum++;
    splinesMax++;
    freeSlot(splinesNum);
    splineWidth[splinesNum] = width;
    return true;
}

// Appends a point to the slot; false when memory runs out.
static bool appendPoint(int slot, float x, float y) {
    EditorPoint* p = (EditorPoint*)malloc(sizeof(EditorPoint));
    if (!p)
        return false;
    p->x = x;
    p->y = y;
    p->next = NULL;
    if (bSTail[slot])
        bSTail[slot]->next = p;
    else
        bSHead[slot] = p;
    bSTail[slot] = p;
    bezierPointNum[slot]++;
    return true;
}

// Frees every slot and puts every setting back to where a fresh editor starts.
static void resetEditor(void) {
    for (int slot = 0; slot < SPLINE_EDITOR_SLOTS; slot++) {
        freeSlot(slot);
        splineWidth[slot] = 0;
    }
    splineWidth[0] = SLOT_WIDTH_START;
    splinesNum = 0;
    splinesMax = 1;
    dragSpline = NULL;
    saveCount = 1;
    lastSaved[0] = '\0';
}

// ---- Editing

// The first point, in slot order, whose box of PICK_DISTANCE about it holds (x, y); or none.
static EditorPoint* pickPoint(float x, float y) {
    for (int slot = 0; slot < splinesMax; slot++)
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            if (p->x - PICK_DISTANCE <= x && x <= p->x + PICK_DISTANCE && p->y - PICK_DISTANCE <= y &&
                y <= p->y + PICK_DISTANCE)
                return p;
    return NULL;
}

// Adds a freehand point to the current stroke unless it lies within lineRedraw of the last one on both axes.
static void addFreehandPoint(float x, float y) {
    EditorPoint* last = bSTail[splinesNum];
    if (last && fabsf(last->x - x) <= (float)lineRedraw && fabsf(last->y - y) <= (float)lineRedraw)
        return;
    appendPoint(splinesNum, x, y);
}

// ---- Drawing

// Draws the slot's curve, and with Ctrl its control polygon, with Ctrl or Shift its points.
static void drawSlot(int slot) {
    int32_t count = bezierPointNum[slot];
    if (count <= 0)
        return;
    CubicSegment* points = (CubicSegment*)calloc((size_t)count, sizeof(CubicSegment));
    CubicSegment* segments = (CubicSegment*)calloc((size_t)count, sizeof(CubicSegment));
    if (!points || !segments) {
        free(points);
        free(segments);
        return;
    }
    int32_t i = 0;
    for (EditorPoint* p = bSHead[slot]; p && i < count; p = p->next, i++) {
        points[i].ax = p->x;
        points[i].ay = p->y;
    }
    // One point makes no segment: its strip is empty.
    int32_t n = calcNaturalCubic(segments, count - 1, points) ? count - 1 : 0;

    splineWidth[splinesNum] = (int32_t)lineWidth;
    glLineWidth((float)splineWidth[slot]);
    glBegin(GL_LINE_STRIP);
    for (int32_t k = 0; k < n; k++) {
        const CubicSegment& s = segments[k];
        for (int step = 0; step < CURVE_STEPS; step++) {
            float u = (float)step / (float)CURVE_STEPS;
            glVertex2f(((s.dx * u + s.cx) * u + s.bx) * u + s.ax, ((s.dy * u + s.cy) * u + s.by) * u + s.ay);
        }
    }
    glEnd();

    if (ctrlPressed) {
        glLineWidth(1.0f);
        glColor3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            glVertex2f(p->x, p->y);
        glEnd();
        glColor3f(1.0f, 0.0f, 0.0f);
    }
    if (ctrlPressed || shiftPressed) {
        glPointSize(SHOWN_POINT_SIZE);
        glBegin(GL_POINTS);
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            glVertex2f(p->x, p->y);
        glEnd();
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    free(points);
    free(segments);
}

// ---- Files

// Writes every slot that has points as a record of the drawing format; nothing when the file
// cannot be opened.
static void writeDrawing(const char* name) {
    FILE* f = fopen(name, "wb");
    if (!f)
        return;
    unsigned char bytes[SPLINE_RECORD_HEAD_SIZE];
    for (int slot = 0; slot < splinesMax; slot++) {
        if (bezierPointNum[slot] == 0)
            continue;
        splineFormatWriteInt(bytes, bezierPointNum[slot]);
        splineFormatWriteInt(bytes + 4, splineWidth[slot]);
        fwrite(bytes, 1, SPLINE_RECORD_HEAD_SIZE, f);
        // The first point is absolute, each later one the previous point minus itself.
        const EditorPoint* previous = NULL;
        for (const EditorPoint* p = bSHead[slot]; p; previous = p, p = p->next) {
            splineFormatWriteFloat(bytes, previous ? previous->x - p->x : p->x);
            splineFormatWriteFloat(bytes + 4, previous ? previous->y - p->y : p->y);
            fwrite(bytes, 1, SPLINE_RECORD_POINT_SIZE, f);
        }
    }
    fclose(f);
    snprintf(lastSaved, sizeof lastSaved, "%s", name);
}

// The save file name of a number.
static void saveName(char* out, int number) {
    snprintf(out, SAVE_NAME_SIZE, SAVE_NAME, number);
}

static bool fileExists(const char* name) {
    FILE* f = fopen(name, "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

// ---- Public operations

void splineEditorInit(void) {
    // Whatever an earlier session left is freed, so init twice in a row neither leaks nor keeps strokes.
    resetEditor();
}

void splineEditorDeinit(void) {
    resetEditor();
}

void splineEditorRun(void) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor3f(0.0f, 0.0f, 0.0f);
    glPointSize((float)lineWidth);
    perspective2dBegin(getWindowWidth(), getWindowHeight());

    // A drag lasts as long as Ctrl stays down, also after the button is let go.
    if (ctrlPressed && dragSpline) {
        dragSpline->x = (float)mouseX;
        dragSpline->y = (float)mouseY;
    }
    if (!ctrlPressed)
        dragSpline = NULL;

    if (buttonReleased && bezierPointNum[splinesNum] > 0)
        startSlot(SLOT_WIDTH_START);

    // Right after a stroke is finished the current slot is the new empty one, so the first undo
    // only steps back and the second removes the stroke.
    if (ctrlPressed && zPressed) {
        freeSlot(splinesNum);
        if (splinesNum > 0) {
            splinesNum--;
            splinesMax--;
        }
    }

    if (buttonPressed) {
        if (ctrlPressed) {
            if (!dragSpline)
                dragSpline = pickPoint((float)mouseX, (float)mouseY);
        } else {
            addFreehandPoint((float)mouseX, (float)mouseY);
        }
    }

    // Curves take the current colour: black until a slot's points were shown, white after.
    for (int slot = 0; slot < splinesMax; slot++)
        drawSlot(slot);

    glBegin(GL_POINTS);
    glVertex2f((float)mouseX, (float)mouseY);
    glEnd();

    perspective2dEnd();
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);

    char name[SAVE_NAME_SIZE];
    if (f1Pressed) {
        saveName(name, saveCount);
        writeDrawing(name);
    }
    if (f2Pressed) {
        // The first number after the current one that names no existing file.
        do {
            saveCount++;
            saveName(name, saveCount);
        } while (saveCount < INT_MAX && fileExists(name));
        writeDrawing(name);
    }
}

void splineEditorLoad(const char* path) {
    FILE* f = path ? fopen(path, "rb") : NULL;
    if (f) {
        unsigned char bytes[SPLINE_RECORD_HEAD_SIZE];
        // A record head cut short, or a point cut short, ends the load; what was read stays.
        while (fread(bytes, 1, SPLINE_RECORD_HEAD_SIZE, f) == SPLINE_RECORD_HEAD_SIZE) {
            int32_t n = splineFormatReadInt(bytes);
            int32_t width = splineFormatReadInt(bytes + 4);
            // At the last slot the records go on into it.
            startSlot(width);
            splineWidth[splinesNum] = width;
            float x = 0, y = 0;
            bool broken = false; // a point left the finite range: the rest of the record is skipped
            bool ended = false;
            for (int32_t k = 0; k < n; k++) {
                if (fread(bytes, 1, SPLINE_RECORD_POINT_SIZE, f) != SPLINE_RECORD_POINT_SIZE) {
                    ended = true;
                    break;
                }
                if (broken)
                    continue;
                float a = splineFormatReadFloat(bytes);
                float b = splineFormatReadFloat(bytes + 4);
                x = k == 0 ? a : x - a;
                y = k == 0 ? b : y - b;
                if (!isfinite(x) || !isfinite(y))
                    broken = true;
                else if (!appendPoint(splinesNum, x, y))
                    ended = true; // out of memory
            }
            if (ended)
                break;
        }
        fclose(f);
    }

    // The button state once, as a frame would see it: a release finishes the current stroke, a
    // held button extends it (without the spacing test).
    if (buttonReleased && bezierPointNum[splinesNum] > 0)
        startSlot(SLOT_WIDTH_START);
    if (buttonPressed)
        appendPoint(splinesNum, (float)mouseX, (float)mouseY);
}

// ---- Curves

int calcNaturalCubic(CubicSegment* out, int32_t n, const CubicSegment* points) {
    if (n < 1 || !out || !points)
        return 0;
    size_t count = (size_t)n + 1;
    float* work = (float*)malloc(3 * count * sizeof(float));
    if (!work)
        return 0;
    float* D = work + 2 * count;
    const size_t stride = sizeof(CubicSegment) / sizeof(float);

    // x, then y: the same solve on the first and the fifth float of each record.
    for (int axis = 0; axis < 2; axis++) {
        const float* p = axis == 0 ? &points[0].ax : &points[0].ay;
        naturalCubicSlopes(p, stride, n, work, D);
        for (int32_t k = 0; k < n; k++) {
            float p0 = p[(size_t)k * stride], p1 = p[(size_t)(k + 1) * stride];
            float a = p0;
            float b = D[k];
            float c = 3.0f * (p1 - p0) - 2.0f * D[k] - D[k + 1];
            float d = 2.0f * (p0 - p1) + D[k] + D[k + 1];
            float* coefficients = axis == 0 ? &out[k].ax : &out[k].ay;
            coefficients[0] = a;
            coefficients[1] = b;
            coefficients[2] = c;
            coefficients[3] = d;
        }
    }
    free(work);
    return 1;
}

BezierPoint PointOnCubicBezier(const BezierPoint* controlPoints, float t) {
    const BezierPoint* P = controlPoints;
    float cx = 3.0f * (P[1].x - P[0].x);
    float bx = 3.0f * (P[2].x - P[1].x) - cx;
    float ax = P[3].x - P[0].x - cx - bx;
    float cy = 3.0f * (P[1].y - P[0].y);
    float by = 3.0f * (P[2].y - P[1].y) - cy;
    float ay = P[3].y - P[0].y - cy - by;
    float t2 = t * t;
    float t3 = t2 * t;
    BezierPoint out = {};
    out.x = ax * t3 + bx * t2 + cx * t + P[0].x;
    out.y = ay * t3 + by * t2 + cy * t + P[0].y;
    return out;
}

void ComputeBezier(const BezierPoint* controlPoints, int32_t count, BezierPoint* curve) {
    if (count <= 0)
        return;
    // One point is the curve's start: 1 / (count - 1) has no meaning there.
    float dt = count > 1 ? 1.0f / (float)(count - 1) : 0.0f;
    for (int32_t i = 0; i < count; i++)
        curve[i] = PointOnCubicBezier(controlPoints, (float)i * dt);
}

// ---- Status

int splineEditorGetCurrentSlot(void) {
    return splinesNum;
}

int splineEditorGetSlotsInUse(void) {
    return splinesMax;
}

int splineEditorGetStrokeCount(void) {
    int strokes = 0;
    for (int slot = 0; slot < splinesMax; slot++)
        strokes += bezierPointNum[slot] > 0 ? 1 : 0;
    return strokes;
}

int splineEditorGetPointCount(int slot) {
    return slot >= 0 && slot < SPLINE_EDITOR_SLOTS ? bezierPointNum[slot] : 0;
}

int splineEditorGetPoint(int slot, int index, float* x, float* y) {
    if (slot < 0 || slot >= SPLINE_EDITOR_SLOTS || index < 0)
        return 0;
    EditorPoint* p = bSHead[slot];
    for (int i = 0; p && i < index; i++)
        p = p->next;
    if (!p)
        return 0;
    *x = p->x;
    *y = p->y;
    return 1;
}

int splineEditorGetSlotWidth(int slot) {
    return slot >= 0 && slot < SPLINE_EDITOR_SLOTS ? splineWidth[slot] : 0;
}

unsigned splineEditorGetLineWidth(void) {
    return lineWidth;
}

int splineEditorGetSpacing(void) {
    return lineRedraw;
}

int splineEditorGetSaveCount(void) {
    return saveCount;
}

const char* splineEditorGetLastSaved(void) {
    return lastSaved;
}
