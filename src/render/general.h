// Rotations of a point about the coordinate axes, the quad-corner rotation of the glow pipeline,
// the projection of a 3D point to window coordinates, and a small random generator effects own.
#pragma once

#include <stdint.h>

#include "render/datatypes.h"

// A position in the window, in pixels from the lower-left corner.
struct ScreenPoint {
    float x;
    float y;
};

// Rotates the point about the x axis by the given degrees.
void rotateX(Point3d* point, float degrees);
// Rotates the point about the y axis by the given degrees.
void rotateY(Point3d* point, float degrees);
// Rotates the point about the z axis by degrees + 45.
void rotateZ(Point3d* point, float degrees);
// Turns a square's corner by degrees + 45 about the axis (ax, ay, az) by scaling its x and y.
void setRotatef(Point3d* point, float degrees, float ax, float ay, float az);
// Window x and y of a 3D point under the current GL matrices and viewport; (0, 0) if it cannot be projected.
ScreenPoint getScreenCoordinateFrom3dCoordinate(float x, float y, float z);
// Next number of a xorshift32 sequence (state must not be 0): a small generator an effect can own
// and seed, so what it draws does not depend on who else drew random numbers.
uint32_t xorshift32(uint32_t* state);
