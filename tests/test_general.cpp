// Rotations of points about the axes (with rotateZ's extra eighth turn), the glow pipeline's corner
// rotation setRotatef, and projection of 3D points to window coordinates.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>

#include "render/draw.h"
#include "render/general.h"
#include "support/testbench.h"

namespace {

const float EPS = 1e-6f;
const float SQRT2 = 1.41421356f;

TEST(Rotations, Table) {
    struct {
        const char* name;
        std::function<void(Point3d*, float)> rotate;
        Point3d from;
        float degrees;
        Point3d to;
    } cases[] = {
        {"z by 45 is a quarter turn", rotateZ, {1, 0, 0}, 45, {0, 1, 0}},
        {"z by -45 is none", rotateZ, {0.3f, -2, 5}, -45, {0.3f, -2, 5}},
        {"z by 135 is a half turn", rotateZ, {1, 2, 3}, 135, {-1, -2, 3}},
        {"x by 90", rotateX, {0, 1, 0}, 90, {0, 0, 1}},
        {"x by -90", rotateX, {0, 0, 1}, -90, {0, 1, 0}},
        {"x keeps x", rotateX, {7, 0, 0}, 33, {7, 0, 0}},
        {"y by 90", rotateY, {0, 0, 1}, 90, {1, 0, 0}},
        {"y by 180", rotateY, {1, 2, 3}, 180, {-1, 2, -3}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Point3d p = c.from;
        c.rotate(&p, c.degrees);
        EXPECT_NEAR(p.x, c.to.x, EPS * 8);
        EXPECT_NEAR(p.y, c.to.y, EPS * 8);
        EXPECT_NEAR(p.z, c.to.z, EPS * 8);
        float before = sqrtf(c.from.x * c.from.x + c.from.y * c.from.y + c.from.z * c.from.z);
        EXPECT_NEAR(sqrtf(p.x * p.x + p.y * p.y + p.z * p.z), before, EPS * 8);
    }
}

TEST(Rotations, SinglePrecisionRounding) {
    // The radians, cosine and sine are each rounded to floats before use.
    Point3d p = {1, 0, 0};
    rotateZ(&p, 10);
    float radians = (float)(55.0f * 0.017453292519943295);
    EXPECT_EQ(p.x, (float)cos(radians));
    EXPECT_EQ(p.y, (float)sin(radians));
}

TEST(SetRotatef, TurnsSquareCornersByDegreesPlus45) {
    struct {
        Point3d from;
        float degrees;
        Point3d to;
    } cases[] = {
        {{1, 1, 0}, 0, {0, SQRT2, 0}},
        {{-1, 1, 0}, 0, {-SQRT2, 0, 0}},
        {{-1, -1, 0}, 0, {0, -SQRT2, 0}},
        {{1, -1, 0}, 0, {SQRT2, 0, 0}},
        // The glow pipeline passes its angle minus 45: a plain turn, here by 90 degrees.
        {{2, 2, 5}, 45, {-2, 2, 5}},
        {{-2, 2, 5}, 45, {-2, -2, 5}},
        {{3, 3, 0}, -45, {3, 3, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + ", " + std::to_string(c.from.y) + " by " +
                     std::to_string(c.degrees));
        Point3d p = c.from;
        setRotatef(&p, c.degrees, 0, 0, 1);
        EXPECT_NEAR(p.x, c.to.x, 1e-5f);
        EXPECT_NEAR(p.y, c.to.y, 1e-5f);
        EXPECT_EQ(p.z, c.to.z);
    }
    // Another axis only scales x and y by c + (ax + ay)(1 - c) -/+ az s.
    Point3d p = {1, 1, 9};
    setRotatef(&p, 45, 1, 0, 0); // c = 0, s = 1: m = 1
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    EXPECT_EQ(p.z, 9);
}

TEST(ScreenCoordinate, ProjectsThroughTheCurrentMatrices) {
    ASSERT_TRUE(benchOpenWindow(640, 480));
    drawViewport(0, 0, 640, 480);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawOrtho(0, 640, 0, 480, -1, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    drawTranslatef(10, 20, 0);
    ScreenPoint p = getScreenCoordinateFrom3dCoordinate(100, 200, 0.5f);
    EXPECT_NEAR(p.x, 110, 1e-3);
    EXPECT_NEAR(p.y, 220, 1e-3);
    // A projection that leaves w at 0 has no window position.
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadMatrix(flat);
    drawMatrixMode(DRAW_MODELVIEW);
    p = getScreenCoordinateFrom3dCoordinate(1, 2, 3);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    drawDeinit();
    benchCloseWindow();
}

} // namespace
