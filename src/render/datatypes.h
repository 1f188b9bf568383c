// Three-float points and vectors with the arithmetic the effects and tools need.
#pragma once

// A point or vector in three dimensions; a plain value.
struct Point3d {
    float x;
    float y;
    float z;
};

// Sets the three components of the point.
void setPoint3d(Point3d* point, float x, float y, float z);
// Component-wise a + b.
Point3d sumPoint3d(Point3d a, Point3d b);
// Component-wise a - b.
Point3d subtractPoint3d(Point3d a, Point3d b);
// Dot product of a and b.
float innerProduct(Point3d a, Point3d b);
// Cross product a x b.
Point3d crossProduct(Point3d a, Point3d b);
// Scales the vector to length 1; a zero vector becomes non-finite.
void normalizeVector(Point3d* point);
