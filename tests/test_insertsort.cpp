// insertSortFloat: ascending order, ties kept in order, NaN never picked, short arrays untouched.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "render/insertsort.h"

namespace {

TEST(InsertSortFloat, Table) {
    struct {
        std::vector<float> in, out;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{2, 2, 1}, {1, 2, 2}},
        {{-1.5f, 4, -7, 0, 4, 2}, {-7, -1.5f, 0, 2, 4, 4}},
        {{1, 2, 3}, {1, 2, 3}},
        {{5}, {5}},
    };
    for (auto& c : cases) {
        std::vector<float> v = c.in;
        insertSortFloat(v.data(), (int)v.size());
        EXPECT_EQ(v, c.out);
    }
}

TEST(InsertSortFloat, OnlyStrictlySmallerValuesMove) {
    // 0.0 and -0.0 are equal: the first one stays first.
    std::vector<float> v = {1, 0.0f, -0.0f};
    insertSortFloat(v.data(), 3);
    EXPECT_FALSE(std::signbit(v[0]));
    EXPECT_TRUE(std::signbit(v[1]));
    EXPECT_EQ(v[2], 1);
    // NaN compares false, so it is never chosen as the smallest.
    std::vector<float> n = {2, NAN, 1};
    insertSortFloat(n.data(), 3);
    EXPECT_EQ(n[0], 1);
    EXPECT_TRUE(std::isnan(n[1]));
    EXPECT_EQ(n[2], 2);
    // A count of 0 or less leaves the array alone.
    std::vector<float> w = {3, 2, 1};
    insertSortFloat(w.data(), 0);
    insertSortFloat(w.data(), -4);
    EXPECT_EQ(w, std::vector<float>({3, 2, 1}));
}

} // namespace
