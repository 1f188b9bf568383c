// The drawing layer's matrices: the modelview and projection stacks kept on the processor, the
// matrix maths (column-major, as OpenGL stores them) and projection to window coordinates. Depends
// on the layer's record only; nothing here calls the graphics API.
#include <math.h>
#include <string.h>

#include "render/drawInternal.h"

// Two fixed arrays of matrices in drawLayer.c hold the stacks, and the mode in the state record
// picks the one that edits reach. Transform calls build a local matrix and pass it to
// drawMultMatrix, which multiplies it onto the top and marks the cached projection * modelview
// stale; the product is made again when drawModelviewProjection next needs it. The drawMatrix*
// functions work on the caller's arrays alone, without touching the record. Builders that can
// refuse their input return false before writing out, so a refused projection leaves the stack as
// it was.
static const double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;

// ---- Calls for the layer's other files

float* drawTopMatrix(void) {
    // The pointer leads straight into the record, so whoever writes through it must also set
    // mvpDirty, or drawModelviewProjection goes on returning the old product. A push, pop or mode
    // change can make another matrix the top, so fetch it anew after one.
    DrawContext& c = drawLayer.c;
    return c.matrices[c.rec.matrixMode][c.matrixDepth[c.rec.matrixMode]].m;
}

// Multiplies only when a matrix changed since the last call, so asking for it per vertex is cheap.
// The result is the record's own cache: a later call may overwrite it in place.
const float* drawModelviewProjection(void) {
    DrawContext& c = drawLayer.c;
    if (c.mvpDirty) {
        drawMatrixMultiply(c.modelviewProjection.m,
                           c.matrices[DRAW_PROJECTION][c.matrixDepth[DRAW_PROJECTION]].m,
                           c.matrices[DRAW_MODELVIEW][c.matrixDepth[DRAW_MODELVIEW]].m);
        c.mvpDirty = false;
    }
    return c.modelviewProjection.m;
}

// The coordinates come by value, so out may be the array they were read from; it must not overlap
// m, which is still read after the first row is written.
void drawTransform(float out[4], const float m[16], float x, float y, float z, float w) {
    for (int row = 0; row < 4; row++)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
}

void drawToWindow(const float clip[4], float out[2]) {
    const int* viewport = drawLayer.c.viewport;
    // Divides by w, then maps -1..1 onto the viewport. With a viewport of 0, 0, 640, 480, a clip x
    // of 1 and w of 2 give 0.5, then 0.75, then pixel 480.
    out[0] = (clip[0] / clip[3] * 0.5f + 0.5f) * (float)viewport[2] + (float)viewport[0];
    out[1] = (clip[1] / clip[3] * 0.5f + 0.5f) * (float)viewport[3] + (float)viewport[1];
}

// Each inv entry is a signed 3 x 3 minor, already transposed into its place in the inverse. They
// are gathered in a separate array, so out may be m itself, and out stays untouched when the
// result is false.
bool drawInvert(float out[16], const float m[16]) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of inv times the first column of m gives the determinant, reusing cofactors
    // already made. For a scale by 2, 4, 5, inv[0] is 20 and det is 40, so out[0] becomes 0.5.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The finite test also turns away matrices whose terms overflowed or hold NaN, which a
    // comparison with zero would let through.
    if (det == 0.0 || !isfinite(det))
        return false;
    for (int i = 0; i < 16; i++)
        out[i] = (float)(inv[i] / det);
    return true;
}

// ---- The stacks

void drawMatrixMode(DrawMatrixMode mode) {
    DrawContext& c = drawLayer.c;
    // Any value other than DRAW_PROJECTION selects modelview, so the stored mode can index the two
    // stacks unchecked.
    c.rec.matrixMode = mode == DRAW_PROJECTION ? DRAW_PROJECTION : DRAW_MODELVIEW;
}

DrawMatrixMode drawGetMatrixMode(void) {
    return drawLayer.c.rec.matrixMode;
}

void drawPushMatrix(void) {
    DrawContext& c = drawLayer.c;
    int& depth = c.matrixDepth[c.rec.matrixMode];
    // depth is the index of the top, not a count: with 32 entries, 31 pushes fit above the bottom
    // matrix and the next one raises the error, changing nothing.
    if (depth + 1 >= DRAW_MATRIX_STACK_DEPTH) {
        drawRaise(DRAW_STACK_OVERFLOW);
        return;
    }
    // The new top equals the old one, so the cached product still holds and mvpDirty needs no
    // change.
    memcpy(c.matrices[c.rec.matrixMode][depth + 1].m, c.matrices[c.rec.matrixMode][depth].m,
           16 * sizeof(float));
    depth++;
}

void drawPopMatrix(void) {
    DrawContext& c = drawLayer.c;
    int& depth = c.matrixDepth[c.rec.matrixMode];
    // The bottom matrix cannot be popped, so each stack has a top at all times.
    if (depth == 0) {
        drawRaise(DRAW_STACK_UNDERFLOW);
        return;
    }
    depth--;
    drawLayer.c.mvpDirty = true;
}

void drawLoadMatrix(const float m[16]) {
    memcpy(drawTopMatrix(), m, 16 * sizeof(float));
    drawLayer.c.mvpDirty = true;
}

void drawLoadIdentity(void) {
    drawMatrixIdentity(drawTopMatrix());
    drawLayer.c.mvpDirty = true;
}

void drawMultMatrix(const float m[16]) {
    // The new matrix goes on the right, so the latest call acts on a vertex first: after a
    // translate by 10 and a scale by 2, x = 3 becomes 6 and then 16. Passing the top as both input
    // and output relies on drawMatrixMultiply working in a local copy.
    drawMatrixMultiply(drawTopMatrix(), drawTopMatrix(), m);
    drawLayer.c.mvpDirty = true;
}

void drawTranslatef(float x, float y, float z) {
    float m[16];
    drawMatrixTranslate(m, x, y, z);
    drawMultMatrix(m);
}

void drawRotatef(float degrees, float x, float y, float z) {
    float m[16];
    drawMatrixRotate(m, degrees, x, y, z);
    drawMultMatrix(m);
}

void drawScalef(float x, float y, float z) {
    float m[16];
    drawMatrixScale(m, x, y, z);
    drawMultMatrix(m);
}

// Multiplies onto the current stack rather than replacing its top, so callers wanting the
// projection alone select that stack and load the identity first.
void drawOrtho(double left, double right, double bottom, double top, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixOrtho(m, left, right, bottom, top, nearZ, farZ))
        drawMultMatrix(m);
    else
        drawRaise(DRAW_INVALID_VALUE);
}

void drawFrustum(double left, double right, double bottom, double top, double nearZ, double farZ) {
    float m[16];
    if (drawMatrixFrustum(m, left, right, bottom, top, nearZ, farZ))
        drawMultMatrix(m);
    else
        drawRaise(DRAW_INVALID_VALUE);
}

void drawPerspective(double fovyDegrees, double aspect, double nearZ, double farZ) {
    float m[16];
    // Refused input leaves the stack alone and, unlike in drawOrtho and drawFrustum, records no
    // error.
    if (drawMatrixPerspective(m, fovyDegrees, aspect, nearZ, farZ))
        drawMultMatrix(m);
}

void drawGetMatrix(DrawMatrixMode mode, float out[16]) {
    // Reads the stack asked for, whatever the current mode is, and folds unknown values to
    // modelview as drawMatrixMode does.
    int m = mode == DRAW_PROJECTION ? DRAW_PROJECTION : DRAW_MODELVIEW;
    memcpy(out, drawLayer.c.matrices[m][drawLayer.c.matrixDepth[m]].m, 16 * sizeof(float));
}

bool drawProject(float x, float y, float z, float out[3]) {
    float modelview[16], projection[16];
    int viewport[4];
    drawGetMatrix(DRAW_MODELVIEW, modelview);
    drawGetMatrix(DRAW_PROJECTION, projection);
    drawGetViewport(viewport);
    return drawMatrixProject(out, x, y, z, modelview, projection, viewport);
}

// ---- Matrix maths on the processor

void drawMatrixIdentity(float out[16]) {
    // In a 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void drawMatrixMultiply(float out[16], const float a[16], const float b[16]) {
    float m[16]; // out may be a or b
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            m[col * 4 + row] = sum;
        }
    memcpy(out, m, sizeof m);
}

void drawMatrixTranslate(float out[16], float x, float y, float z) {
    drawMatrixIdentity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void drawMatrixRotate(float out[16], float degrees, float x, float y, float z) {
    drawMatrixIdentity(out);
    double length = sqrt((double)x * x + (double)y * y + (double)z * z);
    // Written as a negated comparison so that a NaN length also ends here, with out left as the
    // identity.
    if (!(length > 0.0))
        return; // no axis: no turn
    double ax = x / length, ay = y / length, az = z / length;
    double radians = degrees * DEGREES_TO_RADIANS;
    // Axis-angle rotation, counterclockwise when the axis points at the viewer. For 90 degrees
    // about z, c is about 0 and s is 1, so out[1] is 1 and out[4] is -1: the x axis turns onto y.
    double c = cos(radians), s = sin(radians), k = 1.0 - c;
    out[0] = (float)(ax * ax * k + c);
    out[1] = (float)(ay * ax * k + az * s);
    out[2] = (float)(ax * az * k - ay * s);
    out[4] = (float)(ax * ay * k - az * s);
    out[5] = (float)(ay * ay * k + c);
    out[6] = (float)(ay * az * k + ax * s);
    out[8] = (float)(ax * az * k + ay * s);
    out[9] = (float)(ay * az * k - ax * s);
    out[10] = (float)(az * az * k + c);
}

void drawMatrixScale(float out[16], float x, float y, float z) {
    drawMatrixIdentity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

bool drawMatrixOrtho(float out[16], double l, double r, double b, double t, double n, double f) {
    // Only empty ranges are refused, since they would divide by zero. Reversed ones are fine:
    // bottom 480 and top 0 put the origin at the top.
    if (l == r || b == t || n == f)
        return false;
    drawMatrixIdentity(out);
    // Scale and offset together map each range to -1..1. With l = 0 and r = 640, out[0] is
    // 0.003125 and out[12] is -1, so x = 0 gives -1 and x = 640 gives 1.
    out[0] = (float)(2.0 / (r - l));
    out[5] = (float)(2.0 / (t - b));
    out[10] = (float)(-2.0 / (f - n));
    out[12] = (float)(-(r + l) / (r - l));
    out[13] = (float)(-(t + b) / (t - b));
    out[14] = (float)(-(f + n) / (f - n));
    return true;
}

bool drawMatrixFrustum(float out[16], double l, double r, double b, double t, double n, double f) {
    // Both planes must lie in front of the eye; the negated tests refuse NaN distances too.
    if (!(n > 0.0) || !(f > 0.0) || l == r || b == t || n == f)
        return false;
    memset(out, 0, 16 * sizeof(float));
    out[0] = (float)(2.0 * n / (r - l));
    out[5] = (float)(2.0 * n / (t - b));
    out[8] = (float)((r + l) / (r - l));
    out[9] = (float)((t + b) / (t - b));
    out[10] = (float)(-(f + n) / (f - n));
    // Makes clip w the negated eye z, which brings the perspective divide. With n = 1 and f = 3,
    // out[10] is -2 and out[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    out[11] = -1.0f;
    out[14] = (float)(-(2.0 * f * n) / (f - n));
    return true;
}

bool drawMatrixPerspective(float out[16], double fovyDegrees, double aspect, double n, double f) {
    // The same double-precision steps as the GLU perspective the engine used, so the matrix that
    // reaches OpenGL is the same to the last bit.
    double radians = fovyDegrees / 2 * 3.14159265358979323846 / 180;
    double deltaZ = f - n;
    double sine = sin(radians);
    // These are the three divisors used below. The signs of n and f are not checked, unlike in
    // drawMatrixFrustum.
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return false;
    // The cotangent of half the vertical angle scales y, and aspect narrows x: 90 degrees with an
    // aspect of 2 gives about 1 for out[5] and 0.5 for out[0].
    double cotangent = cos(radians) / sine;
    drawMatrixIdentity(out);
    out[0] = (float)(cotangent / aspect);
    out[5] = (float)cotangent;
    out[10] = (float)(-(f + n) / deltaZ);
    out[11] = -1.0f;
    out[14] = (float)(-2 * n * f / deltaZ);
    // Clears the 1 left by the identity, so that w depends on eye z alone.
    out[15] = 0.0f;
    return true;
}

// out = m * v for a column-major m, in double precision.
static void transformPoint(double out[4], const float m[16], const double v[4]) {
    for (int row = 0; row < 4; row++)
        out[row] = v[0] * m[row] + v[1] * m[4 + row] + v[2] * m[8 + row] + v[3] * m[12 + row];
}

bool drawMatrixProject(float out[3], float x, float y, float z, const float modelview[16],
                       const float projection[16], const int viewport[4]) {
    const double point[4] = {x, y, z, 1.0};
    double eye[4], clip[4];
    transformPoint(eye, modelview, point);
    transformPoint(clip, projection, eye);
    // Only a w of exactly 0 fails. A point behind the eye, with negative w, still returns true, so
    // callers that care must test for it themselves.
    if (clip[3] == 0.0)
        return false;
    double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    out[0] = (float)((nx * 0.5 + 0.5) * viewport[2] + viewport[0]);
    out[1] = (float)((ny * 0.5 + 0.5) * viewport[3] + viewport[1]);
    // Depth goes from -1..1 to 0..1, near plane to far; points outside the view are not clamped.
    out[2] = (float)(nz * 0.5 + 0.5);
    return true;
}
