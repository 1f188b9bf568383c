// Point3d arithmetic: sums, differences, dot and cross products, normalisation.
#include <gtest/gtest.h>

#include <math.h>

#include "render/datatypes.h"

namespace {

void expectPoint(Point3d p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

TEST(Point3d, Arithmetic) {
    Point3d a, b;
    setPoint3d(&a, 1, 2, 3);
    setPoint3d(&b, -4, 5, 0.5f);
    expectPoint(sumPoint3d(a, b), -3, 7, 3.5f);
    expectPoint(subtractPoint3d(a, b), 5, -3, 2.5f);
    EXPECT_FLOAT_EQ(innerProduct(a, b), -4 + 10 + 1.5f);
    // x cross y is z, and the order matters.
    expectPoint(crossProduct({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    expectPoint(crossProduct({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    expectPoint(crossProduct(a, b), 2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4);
}

TEST(Point3d, Normalize) {
    Point3d p = {3, 0, -4};
    normalizeVector(&p);
    expectPoint(p, 0.6f, 0, -0.8f);
    Point3d zero = {0, 0, 0};
    normalizeVector(&zero);
    EXPECT_FALSE(std::isfinite(zero.x));
}

} // namespace
