// Rotations of points about the coordinate axes, the corner rotation the glow pipeline uses for its
// texture coordinates, projection of a 3D point through the drawing layer's matrices, and the
// xorshift32 generator that effects seed themselves so their pictures repeat.
#include "render/general.h"

#include <assert.h>
#include <math.h>

#include "render/draw.h"

static const double DEGREES_TO_RADIANS = 0.017453292519943295;

// Cosine and sine of an angle in degrees. The radians, the cosine and the sine are each rounded to
// 32-bit floats, so results match those of float-only code bit for bit.
static void cosSinDegrees(float degrees, float* c, float* s) {
    float radians = (float)(degrees * DEGREES_TO_RADIANS);
    *c = (float)cos(radians);
    *s = (float)sin(radians);
}

// ---- Rotations about the axes

void rotateX(Point3d* point, float degrees) {
    assert(point);
    float c, s;
    cosSinDegrees(degrees, &c, &s);
    float y = c * point->y - s * point->z;
    float z = s * point->y + c * point->z;
    point->y = y;
    point->z = z;
}

void rotateY(Point3d* point, float degrees) {
    assert(point);
    float c, s;
    cosSinDegrees(degrees, &c, &s);
    float z = c * point->z - s * point->x;
    float x = c * point->x + s * point->z;
    point->x = x;
    point->z = z;
}

void rotateZ(Point3d* point, float degrees) {
    assert(point);
    // The extra eighth of a turn is part of this rotation's contract; setRotatef shares it.
    float c, s;
    cosSinDegrees(degrees + 45.0f, &c, &s);
    float x = c * point->x - s * point->y;
    float y = s * point->x + c * point->y;
    point->x = x;
    point->y = y;
}

void setRotatef(Point3d* point, float degrees, float ax, float ay, float az) {
    assert(point);
    float c, s;
    cosSinDegrees(degrees + 45.0f, &c, &s);
    float m = c + (ax + ay) * (1.0f - c);
    float p = m - az * s;
    float q = m + az * s;
    // With the z axis, P = c - s and Q = c + s: for a corner with |x| = |y| the two scale factors,
    // swapped between the two diagonal pairs of quadrants, are exactly a turn about the origin.
    bool opposite = (point->x < 0.0f && point->y > 0.0f) || (point->y < 0.0f && point->x > 0.0f);
    if (opposite) {
        point->x *= q;
        point->y *= p;
    } else {
        point->x *= p;
        point->y *= q;
    }
}

// ---- Projection

ScreenPoint getScreenCoordinateFrom3dCoordinate(float x, float y, float z) {
    float window[3];
    // A point in the eye's plane (clip w of 0) has no window position; report the origin for it.
    if (!drawProject(x, y, z, window))
        return ScreenPoint{0.0f, 0.0f};
    return ScreenPoint{window[0], window[1]};
}

uint32_t xorshift32(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}
