// The benchmark as a host that hands control back between frames drives it (the web page): the
// program's record may be gone once the run has begun, a step draws at most one frame of the time
// line, the progress counts the measured frames up to its total, and the tables name each scene by
// its span, or the spans a program hands in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bench.h"
#include "app/main.h"
#include "player/player.h"
#include "support/driverpin.h"

namespace {

int framesOfA = 0; // frames in which scene A drew

void countFrame(PlayerScene*) {
    framesOfA++;
}

void registerScenes(void) {
    addPlayerScene("A", "0:00", "#0:01", nullptr, countFrame, nullptr);
    addPlayerScene("B", "0:00.5", "#0:01", nullptr, nullptr, nullptr);
    addPlayerScene("LATE", "0:02", "#0:03", nullptr, nullptr, nullptr); // past the end: no row
}

float oneSecond(void) {
    return 1.0f;
}

// The first column of a table's rows, from its heading to the blank line after it.
std::vector<std::string> rowNames(const std::string& tables, const std::string& heading) {
    std::vector<std::string> names;
    size_t at = tables.find(heading);
    if (at == std::string::npos)
        return names;
    size_t end = tables.find("\n\n", at);
    std::string table = tables.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t line = table.find("\n|---");
    while ((line = table.find("\n| ", line + 1)) != std::string::npos)
        names.push_back(table.substr(line + 3, table.find(" |", line + 3) - line - 3));
    return names;
}

} // namespace

TEST(Bench, DrivenAStepAtATimeEachStepDrawsAtMostOneFrame) {
    const Timeline timeline = {"Bench", registerScenes, oneSecond, nullptr};
    const BenchSpan whole[] = {{"Whole (0:00-0:01)", 0, 1}};
    struct Case {
        const char* name;
        const BenchSpan* spans;
        int spanCount;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a row per scene", nullptr, 0, {"A (0:00-0:01)", "B (0:00.5-0:01)"}},
        {"the spans handed in", whole, 1, {"Whole (0:00-0:01)"}},
    };
    mainSetHostDrivesFrames(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchTimeline bench = {"test-bench", &timeline, c.spans, c.spanCount};
        std::string frames = "2";
        std::vector<char*> argv = {(char*)"test-bench", &frames[0], nullptr};
        testing::internal::CaptureStdout();
        ASSERT_EQ(benchRun(2, argv.data(), &bench), MAIN_RUN_GOES_ON);
        // The page's program returns before the steps: its record is gone by then.
        bench = {"gone", nullptr, nullptr, 0};
        int steps = 0, mostInAStep = 0, lastDone = 0, done = 0, total = 0;
        bool more = true;
        while (more && steps < 10000) {
            int before = framesOfA;
            more = benchStep();
            // Mesa's driver, loaded with the first window, stays loaded to the end: LeakSanitizer
            // can only tell its own memory (suppressed) from ours while it is loaded.
            if (steps++ == 0)
                benchPinDriver();
            mostInAStep = std::max(mostInAStep, framesOfA - before);
            benchGetProgress(&done, &total);
            EXPECT_GE(done, lastDone);
            lastDone = done;
        }
        std::string tables = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(more);
        EXPECT_EQ(benchGetStatus(), 0);
        EXPECT_EQ(mostInAStep, 1);
        // Two window sizes, each with the rows and the six effects, two frames a row.
        EXPECT_EQ(total, 2 * ((int)c.rows.size() + 6) * 2);
        EXPECT_EQ(done, total);
        EXPECT_EQ(rowNames(tables, "| Scene at 1280 x 720 |"), c.rows) << tables;
        EXPECT_EQ(rowNames(tables, "| Scene at 1920 x 1080 |"), c.rows) << tables;
        // The capture: two frames a second over the one-second time line, in two steps.
        EXPECT_EQ(rowNames(tables, "| Capture of the show, 1280 x 720 |").size(), 1u) << tables;
        EXPECT_NE(tables.find("the whole show at 60 fps (60 frames) |"), std::string::npos) << tables;
        EXPECT_NE(tables.find("\n| PNG frames | 2 | "), std::string::npos) << tables;
    }
    mainSetHostDrivesFrames(false);
}
