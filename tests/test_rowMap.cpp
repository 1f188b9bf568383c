// Rows of the music and time: the map both ways (exact at row starts, linear within a row, going on
// before the first row and after the last), and the show's module's rows as its playback reaches
// them, each start on a frame.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "sound/tracker.h"
#include "tracks/rowMap.h"

TEST(RowMap, BothWaysAndAroundTheRows) {
    // Rows of 70, 60, 60 and 120 ms: a speed change at the fourth.
    const RowMap map = {{0.5, 0.57, 0.63, 0.69, 0.81}};
    for (size_t k = 0; k < map.starts.size(); k++) {
        EXPECT_EQ(rowMapRowAt(&map, map.starts[k]), (double)k) << k;
        EXPECT_EQ(rowMapTimeOf(&map, (double)k), map.starts[k]) << k;
    }
    const struct {
        double seconds, row;
    } cases[] = {
        {0.535, 0.5},  // half way through the first row
        {0.75, 3.5},   // the long row
        {0.93, 5.0},   // after the last start, rows as long as the one before it
        {0.465, -0.5}, // before the first, rows as long as the first
        {0.0, -0.5 / 0.07},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(rowMapRowAt(&map, c.seconds), c.row, 1e-9) << c.seconds;
        EXPECT_NEAR(rowMapTimeOf(&map, c.row), c.seconds, 1e-9) << c.row;
    }
    // No music: rows at the default rate; one row: as long as a default row.
    const RowMap none = {}, one = {{2.0}};
    EXPECT_DOUBLE_EQ(rowMapRowAt(&none, 3.0), 3.0 * ROW_MAP_DEFAULT_RATE);
    EXPECT_DOUBLE_EQ(rowMapTimeOf(&none, 25.0), 25.0 / ROW_MAP_DEFAULT_RATE);
    EXPECT_DOUBLE_EQ(rowMapRowAt(&one, 2.0 + 1.0 / ROW_MAP_DEFAULT_RATE), 1.0);
    EXPECT_EQ(rowMapRowAt(&map, NAN), 0.0);
    EXPECT_EQ(rowMapTimeOf(&map, NAN), 0.5);
}

TEST(RowMap, TheShowsModuleRowsAsPlaybackReachesThem) {
    const int RATE = 44100;
    TrackerRender* render = nullptr;
    ASSERT_EQ(trackerRenderOpen("data/music/TRUMBLEX.mod", RATE, &render), TRACKER_OK);
    std::vector<TrackerRow> rows(100000);
    size_t count = 0;
    ASSERT_EQ(trackerRenderRows(render, rows.data(), rows.size(), &count), TRACKER_OK);
    rows.resize(count);
    ASSERT_GT(count, 1000u); // 1:22 of music at about 16 rows a second
    EXPECT_EQ(rows[0].order, 0);
    EXPECT_EQ(rows[0].row, 0);
    EXPECT_EQ(rows[0].seconds, 0.0);
    RowMap map;
    for (size_t k = 0; k < count; k++) {
        // Each start on a frame, later than the last; within an order, the rows follow each other.
        double frames = rows[k].seconds * RATE;
        EXPECT_NEAR(frames, round(frames), 1e-6) << k;
        if (k > 0) {
            EXPECT_GT(rows[k].seconds, rows[k - 1].seconds) << k;
            if (rows[k].order == rows[k - 1].order) {
                EXPECT_EQ(rows[k].row, rows[k - 1].row + 1) << k;
            }
        }
        map.starts.push_back(rows[k].seconds);
    }
    EXPECT_GT(rows.back().seconds, 80.0);
    EXPECT_LT(rows.back().seconds, 83.0);
    EXPECT_EQ(rowMapRowAt(&map, map.starts[640]), 640.0);

    // A bounded call stops at its bound; a null rendering or count is refused.
    size_t few = 0;
    ASSERT_EQ(trackerRenderRows(render, rows.data(), 3, &few), TRACKER_OK);
    EXPECT_EQ(few, 3u);
    EXPECT_EQ(rows[2].seconds, map.starts[2]) << "the rows are the same from the beginning again";
    EXPECT_EQ(trackerRenderRows(nullptr, rows.data(), 3, &few), TRACKER_ERR_INVALID_HANDLE);
    EXPECT_EQ(trackerRenderRows(render, rows.data(), 3, nullptr), TRACKER_ERR_INVALID_PARAM);
    trackerRenderClose(render);
}
