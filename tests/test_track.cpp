// Sync tracks: keys set, replaced and deleted in row order, and values between and around them
// with each of the four interpolations.
#include <gtest/gtest.h>

#include <math.h>

#include "tracks/track.h"

static Track twoKeys(TrackInterpolation kind) {
    Track track{"scene:value", {}};
    trackSetKey(&track, {20, 3.0f, TRACK_LINEAR});
    trackSetKey(&track, {10, 1.0f, kind});
    return track;
}

TEST(Track, ValuesAroundAndBetweenKeys) {
    struct Case {
        TrackInterpolation kind;
        double row, value;
    } cases[] = {
        // Before the first key, on it, after the last: the nearest key's value whatever the kind.
        {TRACK_LINEAR, -5.0, 1.0},
        {TRACK_LINEAR, 10.0, 1.0},
        {TRACK_LINEAR, 20.0, 3.0},
        {TRACK_LINEAR, 1e9, 3.0},
        // A quarter of the way: t = 0.25.
        {TRACK_STEP, 12.5, 1.0},
        {TRACK_LINEAR, 12.5, 1.5},
        {TRACK_SMOOTH, 12.5, 1.0 + 2.0 * (0.0625 * 2.5)},
        {TRACK_RAMP, 12.5, 1.0 + 2.0 * 0.0625},
        // Just before the next key the step still holds; the others nearly reach it.
        {TRACK_STEP, 19.999, 1.0},
        {TRACK_SMOOTH, 15.0, 2.0},
    };
    for (const Case& c : cases) {
        Track track = twoKeys(c.kind);
        EXPECT_NEAR(trackGetValue(&track, c.row), c.value, 1e-9) << "kind " << c.kind << " at row " << c.row;
    }
}

TEST(Track, KeysStayInRowOrderOneARow) {
    Track track{"t", {}};
    EXPECT_EQ(trackGetValue(&track, 3.0), 0.0); // no keys
    EXPECT_TRUE(isfinite(trackGetValue(&track, NAN)));
    for (uint32_t row : {30u, 10u, 20u, 10u})
        trackSetKey(&track, {row, (float)row, TRACK_LINEAR});
    trackSetKey(&track, {10, -1.0f, TRACK_STEP}); // replaces the key at 10
    ASSERT_EQ(track.keys.size(), 3u);
    EXPECT_EQ(track.keys[0].row, 10u);
    EXPECT_EQ(track.keys[0].value, -1.0f);
    EXPECT_EQ(track.keys[2].row, 30u);
    EXPECT_EQ(trackGetValue(&track, 15.0), -1.0); // the replaced key's step decides the segment
    EXPECT_FALSE(trackDeleteKey(&track, 15));
    EXPECT_TRUE(trackDeleteKey(&track, 20));
    EXPECT_EQ(trackGetValue(&track, 20.0), -1.0); // the step from 10 now runs to 30
    EXPECT_EQ(track.keys.size(), 2u);
}

TEST(Track, ListsAndNames) {
    TrackList list;
    Track* a = trackFindOrAdd(&list, "intro:speed");
    trackFindOrAdd(&list, "globe:size");
    EXPECT_EQ(trackFindOrAdd(&list, "intro:speed"), &list.tracks[0]);
    EXPECT_EQ(a->name, "intro:speed");
    EXPECT_EQ(trackFind(&list, "none"), nullptr);
    EXPECT_EQ(list.tracks.size(), 2u);
    EXPECT_TRUE(trackNameValid(std::string(255, 'x')));
    EXPECT_FALSE(trackNameValid(std::string(256, 'x')));
    EXPECT_FALSE(trackNameValid(""));
    EXPECT_FALSE(trackNameValid("a\nb"));
}
