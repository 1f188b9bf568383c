// Show clock: offsets, end test and frame pacing, on a tick source the test hands in.
#include <gtest/gtest.h>

#include "core/timer.h"
#include "support/testbench.h"

class TimerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        benchUseManualClock();
        timerReset();
    }
    void TearDown() override { benchUseManualClock(); }
};

TEST_F(TimerTest, StartsAtZeroAndEndsAtLength) {
    benchSetTime(1000.0f);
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

TEST_F(TimerTest, PacingStretchesFramesToTwelveMillisecondsAndLeavesTheTime) {
    struct Case {
        float frameSeconds; // time between the frame's refresh and the pacing call
        uint32_t sleepMs;
    };
    const Case cases[] = {{0.005f, 7}, {0.0f, 12}, {0.011f, 1}, {0.012f, 0}, {0.030f, 0}};
    for (const Case& c : cases) {
        timerReset();
        benchSetTime(0.0f);
        benchSetTicks(c.frameSeconds);
        EXPECT_EQ(timerAdjustFramerate(), c.sleepMs) << c.frameSeconds << " s frame";
        // Only the frame loop's reading moves the show time; pacing only measures.
        EXPECT_FLOAT_EQ(timerGetTime(), 0.0f) << c.frameSeconds << " s frame";
    }
}

// A tick source that counts how often the clock reads it.
static double fakeTicks = 0.0;
static int fakeReads = 0;
static double fakeSource(void) {
    fakeReads++;
    return fakeTicks;
}

TEST_F(TimerTest, TheClockReadsOnlyTheSourceHandedIn) {
    timerSetTickSource(fakeSource);
    fakeTicks = 250000.0; // far from anything the system's counter could show in a test run
    timerInit(10.0f);
    struct Step {
        double ticks;
        float showTime;
        int end;
    };
    const Step steps[] = {
        {250000.0, 0.0f, 0}, {250003.25, 3.25f, 0}, {250010.0, 10.0f, 1}, {249999.0, -1.0f, 0}};
    for (const Step& s : steps) {
        fakeTicks = s.ticks;
        timerUpdate();
        // Asking for the time or the end between refreshes reads nothing.
        int reads = fakeReads;
        EXPECT_FLOAT_EQ(timerGetTime(), s.showTime) << s.ticks;
        EXPECT_EQ(timerIsEnd(), s.end) << s.ticks;
        EXPECT_EQ(fakeReads, reads) << s.ticks;
    }
    // Without a source the counter stands at 0: only offsets move the clock, whatever real time passes.
    timerSetTickSource(nullptr);
    timerReset();
    timerInit(-1.0f);
    timerAddTime(2.5f);
    SDL_Delay(20);
    timerUpdate();
    EXPECT_FLOAT_EQ(timerGetTime(), 2.5f);
    SDL_Delay(20);
    timerUpdate();
    EXPECT_FLOAT_EQ(timerGetTime(), 2.5f);
}
