// Timeline player: the time notation, scene windows and run order, each scene updated before its
// run and started from the same drawing state, the loading bar read back from the frame, quitting
// during preparation, syncs in both modes and scene variables.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "core/input.h"
#include "app/main.h"
#include "core/timer.h"
#include "player/player.h"
#include "tracks/track.h"
#include "render/draw.h"
#include "render/graphics.h"
#include "support/testbench.h"

// Every test here runs with the show's window open (800 x 600, so loading-bar units are pixels).
class WindowEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(benchOpenWindow(800, 600)); }
    void TearDown() override { benchCloseWindow(); }
};
static ::testing::Environment* const windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// Time notation ------------------------------------------------------------------------------

TEST(TimeNotation, Parsing) {
    struct Case {
        const char* text;
        float seconds;
    };
    const Case cases[] = {
        {"1:22", 82},
        {"0:00", 0},
        {"0:23", 23},
        {"#0:23", 23},
        {"#999:00", 59940},
        {"0:00.9", 0.9f},
        {"0:00.05", 0.05f},
        {"0:90", 90},
        {"5", 300},
        {"1.5", 60},
        {"", 0},
        {"N/A", -1},
        {"N/A ", 0},
        {"1:30x", -2},
        {"1:30 .5", 90.5f},
        {"-1:30", -30},
        {"0:01.1234567", 1.123456f}, // a long fraction is cut to 7 characters
        {"0:01.12345678901234567890", 1.123456f},
        {"99999999999:00", 2147483647.0f * 60},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(convertTimeToSeconds(c.text), c.seconds) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(convertTimeToSeconds(nullptr), -1);
}

TEST(TimeNotation, StartTimesGivenByAPerson) {
    struct Case {
        const char* text;
        bool accepted;
        float seconds;
    };
    const Case cases[] = {{"0:47", true, 47},  {"#1:03", true, 63}, {" 1:00.5", true, 60.5f},
                          {"5", true, 300},    {"N/A", false, 0},   {"soon", false, 0},
                          {"-0:30", false, 0}, {"1:30x", false, 0}, {"", false, 0},
                          {"-1:30", false, 0}, {"0:nan", false, 0}, {"0:inf", false, 0},
                          {"1.5", false, 0},   {"1:-5", false, 0},  {"0:47.5", true, 47.5f}};
    for (const Case& c : cases) {
        float t = -99;
        EXPECT_EQ(parseStartTime(c.text, &t), c.accepted) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(t, c.accepted ? c.seconds : -99) << '"' << c.text << '"';
    }
    float t = 0;
    EXPECT_FALSE(parseStartTime(nullptr, &t));
}

TEST(TimeNotation, Formatting) {
    struct Case {
        float seconds;
        const char* relative;
        const char* absolute;
    };
    const Case cases[] = {{82.5f, "1:22.500", "#1:22.500"},
                          {0.05f, "0:00.050", "#0:00.050"},
                          {0.9f, "0:00.899", "#0:00.899"}, // truncation shows the float's rounding
                          {3600, "60:00.000", "#60:00.000"}};
    for (const Case& c : cases) {
        char text[TIME_TEXT_SIZE];
        convertSecondsToTime(c.seconds, text);
        EXPECT_STREQ(text, c.relative);
        convertSecondsToAbsoluteTime(c.seconds, text);
        EXPECT_STREQ(text, c.absolute);
    }
    // Whatever the value, at most 20 characters and the terminator are written.
    const float extremes[] = {1e30f, -1e30f, NAN, INFINITY};
    for (float x : extremes) {
        char text[TIME_TEXT_SIZE];
        memset(text, '@', sizeof text);
        convertSecondsToAbsoluteTime(x, text);
        EXPECT_LE(strlen(text), 20u);
        EXPECT_EQ(text[21], '@');
    }
}

// Scenes -------------------------------------------------------------------------------------

namespace {

std::vector<std::string> calls; // callbacks in the order they ran, as "name:init" and so on

void recordInit(PlayerScene* s) {
    calls.push_back(std::string(s->name) + ":init");
}
void recordRun(PlayerScene* s) {
    calls.push_back(std::string(s->name) + ":run");
}
void recordDeinit(PlayerScene* s) {
    calls.push_back(std::string(s->name) + ":deinit");
}

// Runs the player for one frame at time t and returns the callbacks that ran.
std::vector<std::string> frameAt(float t) {
    calls.clear();
    playerSetTime(t);
    playerRun();
    return calls;
}

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        benchUseManualClock();
        timerReset();
        calls.clear();
    }
    void TearDown() override { playerDeinit(); }
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(PlayerTest, WindowsAndRunOrder) {
    addPlayerScene("A", "0:00", "#0:23", recordInit, recordRun, recordDeinit);
    addPlayerScene("B", "0:23", "#0:47", nullptr, recordRun, nullptr);
    addPlayerScene("ALL", "0:00", "#999:00", nullptr, recordRun, nullptr);
    addPlayerScene("NORUN", "0:00", "#999:00", recordInit, nullptr, recordDeinit);
    addPlayerScene("EMPTY", "0:30", "0:00", nullptr, recordRun, nullptr);
    addPlayerScene("REVERSED", "0:30", "#0:20", nullptr, recordRun, nullptr);
    EXPECT_EQ(getPlayerSceneSize(), 6);

    EXPECT_EQ(frameAt(0.0f), (Calls{"A:run", "ALL:run"}));
    EXPECT_EQ(frameAt(22.99f), (Calls{"A:run", "ALL:run"}));
    EXPECT_EQ(frameAt(23.0f), (Calls{"B:run", "ALL:run"}));
    EXPECT_EQ(frameAt(30.0f), (Calls{"B:run", "ALL:run"}));
    EXPECT_EQ(frameAt(47.0f), (Calls{"ALL:run"}));
    EXPECT_EQ(getPlayerSceneCurrent(), nullptr);

    // Relative and absolute ends give the same window.
    PlayerScene* relative = addPlayerScene("R", "0:47", "0:16", nullptr, nullptr, nullptr);
    PlayerScene* absolute = addPlayerScene("S", "0:47", "#1:03", nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(relative->start, 47);
    EXPECT_FLOAT_EQ(relative->end, 63);
    EXPECT_FLOAT_EQ(absolute->end, 63);

    // Timing fields at the middle and the end of a window.
    PlayerScene* a = getPlayerScene("A");
    playerSetTime(11.5f);
    populateSceneTime(a);
    EXPECT_FLOAT_EQ(a->progress, 0.5f);
    EXPECT_FLOAT_EQ(a->time, 11.5f);
    playerSetTime(23.0f);
    populateSceneTime(a);
    EXPECT_FLOAT_EQ(a->timeLeft, 0.0f);

    // Shut-down calls every deinit in registration order, whether or not init ran.
    calls.clear();
    playerDeinit();
    EXPECT_EQ(calls, (Calls{"A:deinit", "NORUN:deinit"}));
    EXPECT_EQ(getPlayerSceneSize(), 0);
    EXPECT_EQ(getPlayerScene("A"), nullptr);
}

TEST_F(PlayerTest, LookupAndPlayScene) {
    addPlayerScene("SOLO", "0:47", "#1:03", nullptr, recordRun, nullptr);
    PlayerScene* second = addPlayerScene("SOLO", "1:03", "#1:22", nullptr, recordRun, nullptr);
    addPlayerScene("quiet", "0:00", "0:01", nullptr, nullptr, nullptr);
    EXPECT_EQ(getPlayerScene("SOLO"), getPlayerSceneHead());
    EXPECT_EQ(getPlayerScene("solo"), nullptr);
    EXPECT_EQ(getPlayerScene(nullptr), nullptr);

    // Played on demand whatever the window; the record given wins over the name.
    playerSetTime(5.0f);
    playScene("SOLO", second);
    playScene("missing", nullptr);
    playScene("quiet", nullptr);
    EXPECT_EQ(calls, (Calls{"SOLO:run"}));
    EXPECT_FLOAT_EQ(second->time, 5.0f);
    EXPECT_LT(second->progress, 0.0f);
}

namespace {

// Refreshes the scene at time t (a new frame) as the player does, then advances its syncs.
void update(PlayerScene* scene, float t) {
    playerSetTime(t);
    populateSceneTime(scene);
    updateSceneVariables(scene);
}

} // namespace

TEST_F(PlayerTest, NoTimeLineMeansNoScenes) {
    // Without a registering function the time line is empty (never some built-in one), and a frame
    // runs nothing.
    playerSetPlaylist(nullptr);
    playerInit();
    EXPECT_EQ(getPlayerSceneSize(), 0);
    EXPECT_EQ(getPlayerSceneHead(), nullptr);
    EXPECT_EQ(playerPrepareNextScene(), 0);
    EXPECT_TRUE(frameAt(1.0f).empty());
}

TEST_F(PlayerTest, ScenesArePreparedOneStepAtATime) {
    playerSetPlaylist([] {
        addPlayerScene("A", "0:00", "0:01", recordInit, nullptr, nullptr);
        addPlayerScene("NOINIT", "0:00", "0:01", nullptr, nullptr, nullptr);
        addPlayerScene("C", "0:00", "0:01", recordInit, nullptr, nullptr);
    });
    playerLoadScenes();
    playerSetPlaylist(nullptr);
    EXPECT_TRUE(calls.empty()); // registering runs no init
    const struct {
        int prepared;
        Calls calls;
    } steps[] = {{1, {"A:init"}}, {2, {"A:init"}}, {3, {"A:init", "C:init"}}, {3, {"A:init", "C:init"}}};
    for (const auto& step : steps) {
        EXPECT_EQ(playerPrepareNextScene(), step.prepared);
        EXPECT_EQ(calls, step.calls);
    }
}

namespace {

// What a scene's run saw of its own record when it was called.
struct Seen {
    float time = -1;
    int state = -99;
    int fired = -1;
    float speed = -1;
};
Seen seen;
Sync* seenSync = nullptr;
float seenSpeed = 0; // bound to the scene's variable "speed"

// Reads the scene's sync and variable and calls nothing of the player's but isSync.
void recordWhatRunSees(PlayerScene* scene) {
    seen.time = scene->time;
    seen.state = seenSync->state;
    seen.fired = isSync(seenSync);
    seen.speed = seenSpeed;
}

} // namespace

TEST_F(PlayerTest, ARunSeesItsSyncsAndVariablesCurrent) {
    PlayerScene* scene = addPlayerScene("S", "0:10", "#1:00", nullptr, recordWhatRunSees, nullptr);
    seenSync = addSync(scene, "0:02", "0:01"); // [12, 13)
    seenSpeed = 1.5f;
    addVariableDecimal(scene, "speed", &seenSpeed);
    // Each frame the program changes the bound value; the player writes the stored one back first.
    const struct {
        float t;
        SyncState state;
        int fired;
    } frames[] = {
        {11.0f, SYNC_WAITING, 0}, {12.5f, SYNC_ACTIVE, 1}, {12.996f, SYNC_ENDED, 1}, {13.5f, SYNC_DONE, 0}};
    for (const auto& f : frames) {
        seen = Seen{};
        seenSpeed = 9.0f;
        playerSetTime(f.t);
        playerRun();
        EXPECT_FLOAT_EQ(seen.time, f.t) << "t=" << f.t;
        EXPECT_EQ(seen.state, f.state) << "t=" << f.t;
        EXPECT_EQ(seen.fired, f.fired) << "t=" << f.t;
        EXPECT_FLOAT_EQ(seen.speed, 1.5f) << "t=" << f.t;
    }
    // playScene updates the scene it draws the same way, whatever its window.
    seen = Seen{};
    seenSpeed = 9.0f;
    playerSetTime(70.0f);
    playScene(nullptr, scene);
    EXPECT_FLOAT_EQ(seen.time, 70.0f);
    EXPECT_FLOAT_EQ(seen.speed, 1.5f);
}

TEST_F(PlayerTest, ASecondUpdateInTheSameFrameChangesNothing) {
    // A run may still call updateSceneVariables after the player did: the window's one-update
    // ending must survive it, and a value the scene set since must not be written over.
    PlayerScene* scene = addPlayerScene("S", "0:10", "#1:00", nullptr, nullptr, nullptr);
    Sync* window = addSync(scene, "0:02", "0:01");
    Sync* trigger = addSync(scene, "0:00", "0:30");
    setTriggerSync(trigger, "0:01");
    float speed = 1.5f;
    addVariableDecimal(scene, "speed", &speed);
    update(scene, 12.5f);
    update(scene, 12.996f);
    ASSERT_EQ(window->state, SYNC_ENDED);
    ASSERT_EQ(trigger->state, SYNC_ACTIVE);
    speed = 3.0f;
    for (int again = 0; again < 2; again++) {
        updateSceneVariables(scene);
        EXPECT_EQ(window->state, SYNC_ENDED);
        EXPECT_FLOAT_EQ(window->progress, 1.0f);
        EXPECT_EQ(trigger->state, SYNC_ACTIVE);
        EXPECT_FLOAT_EQ(speed, 3.0f);
    }
    EXPECT_EQ(isSync(window), 1);
    // The next frame goes on as usual.
    update(scene, 13.0f);
    EXPECT_EQ(window->state, SYNC_DONE);
    EXPECT_FLOAT_EQ(speed, 1.5f);
}

namespace {

// The drawing state a scene starts from.
struct StartState {
    bool blend, depthTest, texture;
    DrawBlendFactor source, destination;
};
std::vector<StartState> starts;

void recordStartState(PlayerScene*) {
    StartState s = {drawIsEnabled(DRAW_BLEND), drawIsEnabled(DRAW_DEPTH_TEST), drawIsEnabled(DRAW_TEXTURE_2D),
                    DRAW_ZERO, DRAW_ZERO};
    drawGetBlendFunc(&s.source, &s.destination);
    starts.push_back(s);
}

// A scene that leaves blending on, additive, the depth test off and texturing on.
void leaveStateBehind(PlayerScene* scene) {
    recordStartState(scene);
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_ONE, DRAW_ONE);
    drawDisable(DRAW_DEPTH_TEST);
    drawEnable(DRAW_TEXTURE_2D);
}

} // namespace

TEST_F(PlayerTest, ASceneDoesNotChangeTheNextScenesState) {
    drawDisable(DRAW_BLEND);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_TEXTURE_2D);
    addPlayerScene("MESSY", "0:00", "#1:00", nullptr, leaveStateBehind, nullptr);
    addPlayerScene("NEXT", "0:00", "#1:00", nullptr, recordStartState, nullptr);
    starts.clear();
    frameAt(1.0f);
    frameAt(2.0f); // the messy scene itself starts its next frame from the same state
    ASSERT_EQ(starts.size(), 4u);
    for (const StartState& s : starts) {
        EXPECT_FALSE(s.blend);
        EXPECT_TRUE(s.depthTest);
        EXPECT_FALSE(s.texture);
        EXPECT_EQ(s.source, DRAW_SRC_ALPHA);
        EXPECT_EQ(s.destination, DRAW_ONE_MINUS_SRC_ALPHA);
    }
    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND)); // and the frame loop gets it back after the last
}

// Syncs --------------------------------------------------------------------------------------

TEST_F(PlayerTest, WindowSyncStates) {
    PlayerScene* scene = addPlayerScene("S", "0:10", "#1:00", nullptr, nullptr, nullptr);
    Sync* sync = addSync(scene, "0:02", "0:01");
    EXPECT_FLOAT_EQ(sync->start, 12);
    EXPECT_FLOAT_EQ(sync->end, 13);
    struct Step {
        float t;
        int state, isSync;
    };
    const Step steps[] = {{11.9f, 0, 0},   {12.0f, 1, 1},  {12.5f, 1, 1}, {12.99f, 1, 1},
                          {12.996f, 2, 1}, {13.1f, -1, 0}, {20.0f, -1, 0}};
    for (const Step& s : steps) {
        update(scene, s.t);
        EXPECT_EQ(sync->state, s.state) << "t=" << s.t;
        if (s.state == 2) {
            EXPECT_EQ(sync->progress, 1.0f);
        }
        EXPECT_EQ(isSync(sync), s.isSync) << "t=" << s.t;
    }

    // Frames that step over the whole window: straight from waiting to done.
    Sync* skipped = addSync(scene, "0:02", "0:01");
    update(scene, 11.9f);
    update(scene, 13.1f);
    EXPECT_EQ(skipped->state, -1);
    EXPECT_EQ(isSync(skipped), 0);
}

TEST_F(PlayerTest, SyncWindowTexts) {
    PlayerScene* scene = addPlayerScene("S", "0:20", "#1:00", nullptr, nullptr, nullptr);
    PlayerScene* noStart = addPlayerScene("N", "N/A", "#1:00", nullptr, nullptr, nullptr);
    struct Case {
        PlayerScene* scene;
        const char *start, *end;
        float from, to;
    };
    const Case cases[] = {{scene, "#1:00", "0:05", 60, 65},
                          {scene, "#1:00", "#1:10", 60, 70},
                          {scene, "0:01", "0:02", 21, 23},
                          {noStart, "0:02", "0:01", 2, 3}};
    for (const Case& c : cases) {
        Sync* sync = addSync(c.scene, c.start, c.end);
        EXPECT_FLOAT_EQ(sync->start, c.from) << c.start << " " << c.end;
        EXPECT_FLOAT_EQ(sync->end, c.to) << c.start << " " << c.end;
    }
    EXPECT_EQ(addSync(nullptr, "0:00", "0:01"), nullptr);
    EXPECT_EQ(addSyncAfterLast(nullptr, "0:00", "0:01"), nullptr);

    // After the last sync: the start goes through millisecond text, so it truncates.
    PlayerScene* chain = addPlayerScene("C", "0:00", "#1:00", nullptr, nullptr, nullptr);
    Sync* first = addSyncAfterLast(chain, "#0:10", "#0:12.5"); // no sync yet: as addSync
    EXPECT_FLOAT_EQ(first->end, 12.5f);
    Sync* next = addSyncAfterLast(chain, "0:01", "0:02");
    EXPECT_FLOAT_EQ(next->start, 13.5f);
    EXPECT_FLOAT_EQ(next->end, 15.5f);
    PlayerScene* chain2 = addPlayerScene("C2", "0:00", "#1:00", nullptr, nullptr, nullptr);
    addSync(chain2, "#0:10", "#0:12.9");
    Sync* cut = addSyncAfterLast(chain2, "0:01", "0:02");
    EXPECT_FLOAT_EQ(cut->start, 13.899f);
}

TEST_F(PlayerTest, TriggerSync) {
    PlayerScene* scene = addPlayerScene("S", "0:23", "#0:47", nullptr, nullptr, nullptr);
    Sync* sync = addSync(scene, "0:00", "0:30");
    setTriggerSync(sync, "0:00.9");
    EXPECT_EQ(sync->mode, 2);

    update(scene, 22.9f);
    EXPECT_EQ(isSync(sync), 0);
    update(scene, 23.01f);
    EXPECT_EQ(isSync(sync), 1);
    EXPECT_EQ(isSync(sync), 0); // consumed on the same frame
    // The next firing is due one period after the frame that consumed it.
    update(scene, 23.90f);
    EXPECT_EQ(isSync(sync), 0);
    update(scene, 23.92f);
    EXPECT_NEAR(sync->progress, (23.92f - 23.01f) / 0.9f, 1e-4);
    EXPECT_EQ(isSync(sync), 1);
    // Left unconsumed, it stays active; at the end of the window it is done for good.
    update(scene, 30.0f);
    update(scene, 31.0f);
    EXPECT_EQ(sync->state, 1);
    update(scene, 53.0f);
    EXPECT_EQ(sync->state, -1);
    EXPECT_EQ(isSync(sync), 0);
}

TEST_F(PlayerTest, CheckSyncRecomputesItsWindow) {
    PlayerScene* scene = addPlayerScene("S", "0:20", "#1:00", nullptr, nullptr, nullptr);
    Sync mine = {};
    struct Case {
        float t;
        int result, state;
    };
    // A relative end counts from the scene's start plus the start value: [10, 35), not [10, 15).
    const Case cases[] = {{9.0f, 0, 0}, {10.0f, 1, 1}, {20.0f, 1, 1}, {34.9f, 1, 1}, {34.996f, 0, -1}};
    for (const Case& c : cases) {
        playerSetTime(c.t);
        populateSceneTime(scene);
        EXPECT_EQ(checkSync(scene, &mine, "#0:10", "0:05"), c.result) << "t=" << c.t;
        EXPECT_EQ(mine.state, c.state) << "t=" << c.t;
        EXPECT_FLOAT_EQ(mine.start, 10);
        EXPECT_FLOAT_EQ(mine.end, 35);
        EXPECT_EQ(mine.next, nullptr);
    }
}

// Scene variables ----------------------------------------------------------------------------

TEST_F(PlayerTest, VariablesAreRestoredAndSetByName) {
    PlayerScene* scene = addPlayerScene("S", "0:00", "#1:00", nullptr, nullptr, nullptr);
    PlayerScene* other = addPlayerScene("O", "0:00", "#1:00", nullptr, nullptr, nullptr);
    float speed = 1.5f;
    int count = 7;
    SceneVariable* speedVar = addVariableDecimal(scene, "speed", &speed);
    addVariableInteger(scene, "count", &count);
    EXPECT_EQ(getVariable(scene, "speed"), speedVar);
    EXPECT_EQ(getVariable(scene, "Speed"), nullptr);

    // Code that changes the bound variable is overruled on the next update.
    speed = 9.0f;
    count = 1;
    update(scene, 1.0f);
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_EQ(count, 7);

    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {{2.9f, 2}, {-2.9f, -2}, {1e20f, 2147483647}};
    for (const Case& c : cases) {
        setVariable(scene, nullptr, "count", c.value);
        EXPECT_EQ(count, c.expected) << c.value;
        update(scene, 1.0f);
        EXPECT_EQ(count, c.expected) << c.value;
    }
    // A variable of another scene is looked up by name in the scene given.
    setVariable(other, speedVar, "speed", 4.0f);
    EXPECT_FLOAT_EQ(speed, 1.5f);
    setVariable(scene, speedVar, "ignored", 4.0f);
    EXPECT_FLOAT_EQ(speed, 4.0f);
    setVariable(nullptr, speedVar, "speed", 5.0f);
    setVariable(scene, nullptr, "missing", 5.0f);
    EXPECT_FLOAT_EQ(speed, 4.0f);
}

TEST_F(PlayerTest, TracksOfAVariablesNameDriveIt) {
    PlayerScene* scene = addPlayerScene("globe", "0:00", "#1:00", nullptr, nullptr, nullptr);
    float size = 1.5f, other = 2.0f;
    int count = 7;
    addVariableDecimal(scene, "size", &size);
    addVariableDecimal(scene, "other", &other);
    addVariableInteger(scene, "count", &count);
    TrackList tracks;
    Track* sizeTrack = trackFindOrAdd(&tracks, "globe:size");
    trackSetKey(sizeTrack, {0, 10.0f, TRACK_LINEAR});
    trackSetKey(sizeTrack, {8, 20.0f, TRACK_STEP});
    trackSetKey(trackFindOrAdd(&tracks, "globe:count"), {0, -3.7f, TRACK_STEP});
    trackFindOrAdd(&tracks, "globe:other"); // no keys: the variable keeps its value
    trackSetKey(trackFindOrAdd(&tracks, "credits:size"), {0, 99.0f, TRACK_STEP});
    playerSetTracks(&tracks);
    const struct {
        double row;
        float size;
    } frames[] = {{2.0, 12.5f}, {7.5, 19.375f}, {100.0, 20.0f}};
    float t = 1.0f;
    for (const auto& f : frames) {
        playerSetRow(f.row);
        update(scene, t++);
        EXPECT_FLOAT_EQ(size, f.size) << "row " << f.row;
        EXPECT_FLOAT_EQ(other, 2.0f);
        EXPECT_EQ(count, -3);
    }
    // Without the tracks every variable is its own again.
    playerSetTracks(nullptr);
    update(scene, t++);
    EXPECT_FLOAT_EQ(size, 1.5f);
    EXPECT_EQ(count, 7);
}

// Loading bar --------------------------------------------------------------------------------

namespace {

std::vector<std::vector<BenchPixel>> barFrames; // the bar row of each loading frame
int initsRun = 0;

// Each init runs right after a bar frame was presented; read the bar row the window shows.
void captureBar(PlayerScene*) {
    initsRun++;
    barFrames.push_back(benchReadWindow(0, 300, 800, 1));
}

// Rightmost column of the bar's fill (0.3 grey; the outline is 0.6 grey) in a bar row, or -1.
int barEnd(const std::vector<BenchPixel>& row) {
    for (int x = 799; x >= 0; x--)
        if (row[x].r >= 60 && row[x].r <= 95)
            return x;
    return -1;
}

class LoadingBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        benchUseManualClock();
        timerReset();
        inputReset();
        barFrames.clear();
        initsRun = 0;
        calls.clear();
    }
    void TearDown() override {
        playerDeinit();
        playerSetCallbackCheck(nullptr);
    }
};

} // namespace

TEST_F(LoadingBarTest, BarGrowsAndTheLastFrameIsBlack) {
    auto registerScenes = [] {
        for (int i = 0; i < 5; i++)
            addPlayerScene("S", "0:00", "0:01", captureBar, nullptr, nullptr);
    };
    mainStartTimeline(registerScenes);
    playerSetPlaylist(nullptr);
    ASSERT_EQ(initsRun, 5);
    const int ends[] = {333, 366, 400, 433, 466};
    for (int k = 0; k < 5; k++) {
        // The fill ends at the bar end; the outline (0.6 grey) spans 295 to 505 on other rows.
        EXPECT_NEAR(barEnd(barFrames[k]), ends[k], 1) << "frame " << k + 1;
        EXPECT_NEAR(barFrames[k][310].r, 77, 3) << "0.3 grey at full brightness";
        EXPECT_EQ(barFrames[k][100].r, 0);
    }
    // The sixth frame shows the full bar faded to black.
    std::vector<BenchPixel> last = benchReadWindow(0, 0, 800, 600);
    int lit = 0;
    for (const BenchPixel& p : last)
        lit += p.r + p.g + p.b > 0;
    EXPECT_EQ(lit, 0);

    // The state every scene relies on is in place.
    EXPECT_TRUE(drawIsEnabled(DRAW_DEPTH_TEST));
    EXPECT_TRUE(drawIsEnabled(DRAW_ALPHA_TEST));
    EXPECT_TRUE(drawIsEnabled(DRAW_LINE_SMOOTH));
    EXPECT_TRUE(drawIsEnabled(DRAW_POINT_SMOOTH));
    EXPECT_FALSE(drawIsEnabled(DRAW_TEXTURE_GEN_S));
    EXPECT_EQ(drawGetDepthFunc(), DRAW_LEQUAL);
    DrawCompare alphaFunc = DRAW_ALWAYS;
    float alphaRef = 0;
    drawGetAlphaFunc(&alphaFunc, &alphaRef);
    EXPECT_EQ(alphaFunc, DRAW_GREATER);
    EXPECT_FLOAT_EQ(alphaRef, 0.1f);
}

TEST_F(LoadingBarTest, OneSceneGivesTwoFrames) {
    auto registerScenes = [] { addPlayerScene("S", "0:00", "0:01", captureBar, nullptr, nullptr); };
    mainStartTimeline(registerScenes);
    playerSetPlaylist(nullptr);
    ASSERT_EQ(barFrames.size(), 1u);
    EXPECT_NEAR(barEnd(barFrames[0]), 400, 1);
}

TEST_F(LoadingBarTest, QuitDuringPreparationStopsIt) {
    auto registerScenes = [] {
        addPlayerScene("A", "0:00", "0:01", recordInit, nullptr, recordDeinit);
        addPlayerScene("B", "0:00", "0:01", recordInit, nullptr, recordDeinit);
    };
    // Escape is waiting before the first bar frame: no init runs at all.
    benchPushKey(SDLK_ESCAPE, true);
    mainStartTimeline(registerScenes);
    playerSetPlaylist(nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(isUserExit(), 1); // the frame loop then stops at its first test
    playerDeinit();
    EXPECT_EQ(calls, (Calls{"A:deinit", "B:deinit"}));
}
