// Three-float points and vectors: construction, sums, dot and cross products, normalisation.
// Pure arithmetic on 32-bit floats; depends only on the C maths library.
#include "render/datatypes.h"

#include <assert.h>
#include <math.h>

void setPoint3d(Point3d* point, float x, float y, float z) {
    assert(point);
    point->x = x;
    point->y = y;
    point->z = z;
}

Point3d sumPoint3d(Point3d a, Point3d b) {
    return Point3d{a.x + b.x, a.y + b.y, a.z + b.z};
}

Point3d subtractPoint3d(Point3d a, Point3d b) {
    return Point3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

float innerProduct(Point3d a, Point3d b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point3d crossProduct(Point3d a, Point3d b) {
    return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void normalizeVector(Point3d* point) {
    assert(point);
    float length = (float)sqrt(point->x * point->x + point->y * point->y + point->z * point->z);
    point->x /= length;
    point->y /= length;
    point->z /= length;
}
