// Show clock: offsets, end test and frame pacing, with a clock the test sets by hand.
#include <gtest/gtest.h>

#include "core/timer.h"
#include "support/testbench.h"

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        benchUseManualClock();
        timerReset();
    }
};

TEST_F(TimerTest, StartsAtZeroAndEndsAtLength) {
    benchSetTime(1000.0f);
    timerAddTime(0.0f); // what the show script does before the clock starts
    timerInit(82.0f);
    benchSetTime(1000.0f);
    EXPECT_FLOAT_EQ(timerGetTime(), 0.0f);
    EXPECT_EQ(timerIsEnd(), 0);
    benchSetTime(1081.99f);
    EXPECT_EQ(timerIsEnd(), 0);
    benchSetTime(1082.0f);
    EXPECT_EQ(timerIsEnd(), 1);
    // Reads without a refresh in between return the same value.
    benchSetTicks(1090.0f);
    EXPECT_FLOAT_EQ(timerGetTime(), 82.0f);
}

TEST_F(TimerTest, AddTimeJumpsForwardAndMinusOneNeverEnds) {
    benchSetTime(5.0f);
    timerInit(-1.0f);
    timerAddTime(47.0f);
    benchSetTime(5.010f);
    EXPECT_NEAR(timerGetTime(), 47.01f, 1e-3);
    benchSetTime(90000.0f);
    EXPECT_EQ(timerIsEnd(), 0);
}

TEST_F(TimerTest, PacingStretchesFramesToTwelveMilliseconds) {
    struct Case {
        float frameSeconds; // time between the frame's refresh and the pacing call
        uint32_t sleepMs;
    };
    const Case cases[] = {{0.005f, 7}, {0.0f, 12}, {0.011f, 1}, {0.012f, 0}, {0.030f, 0}};
    for (const Case& c : cases) {
        timerReset();
        benchSetTime(0.0f);
        benchSetTicks(c.frameSeconds);
        benchTakeLastDelay();
        timerAdjustFramerate();
        EXPECT_EQ(benchTakeLastDelay(), c.sleepMs) << c.frameSeconds << " s frame";
    }
}
