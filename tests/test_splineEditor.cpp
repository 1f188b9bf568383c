// The spline editor driven through real SDL events in the show's window: freehand point spacing,
// strokes that start and end where the button went (also when moves and button events share a
// frame), a save typed just before a quit, one-point strokes, undo and stroke widths, the drag pick
// box, saving with F1 and F2 (which files F1 may replace, loaded strokes written as the bytes they
// were read from, a failed save that leaves the last one whole), loading saved, damaged and
// unreadable files, the last slot and the bound on points, and running again after deinit. Files
// are written in a temporary folder.
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/timer.h"
#include "render/draw.h"
#include "splines/spline.h"
#include "splines/splineEditor.h"
#include "support/drawingCases.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

struct Pt {
    float x, y;
};

void writeFile(const char* name, const std::vector<unsigned char>& bytes) {
    FILE* f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<Pt> slotPoints(int slot) {
    std::vector<Pt> points;
    Pt p;
    for (int i = 0; splineEditorGetPoint(slot, i, &p.x, &p.y); i++)
        points.push_back(p);
    EXPECT_EQ((int)points.size(), splineEditorGetPointCount(slot)) << "slot " << slot;
    return points;
}

bool grey(BenchPixel p) {
    return p.r > 120 && p.r < 135 && p.g > 120 && p.g < 135 && p.b > 120 && p.b < 135;
}

// Counts the pixels of a square of the given half side about (x, y) that are not background.
int drawnPixels(int x, int y, int half) {
    int n = 0;
    for (BenchPixel p : benchReadRegion(x - half, y - half, 2 * half + 1, 2 * half + 1))
        n += grey(p) ? 0 : 1;
    return n;
}

class EditorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(W, H));
        benchUseManualClock();
        splineEditorSetInput(inputGetState()); // as the drawing program hands it in
    }
    static void TearDownTestSuite() { benchCloseWindow(); }

    void SetUp() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        inputReset();
        timerReset();
        now = 1.0;
        // Saves land in a folder of the test's own, never in the repository.
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        char pattern[] = "/tmp/plovnik_splineEditor_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        drawClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        splineEditorInit();
    }

    void TearDown() override {
        splineEditorDeinit();
        drawClearColor(0, 0, 0, 1);
        ASSERT_EQ(chdir(home), 0);
        std::filesystem::remove_all(folder);
    }

    // Moves the mouse to window pixel (x, y), y counted from the bottom as the editor counts it.
    static void mouseAt(float x, float y) { benchWarpMouse((int)x, H - (int)y); }
    static void key(SDLKey k, bool down) { benchPushKey(k, down); }
    static void strike(SDLKey k) {
        benchPushKey(k, true);
        benchPushKey(k, false);
    }
    static void button(bool down) { benchPushMouseButton(SDL_BUTTON_LEFT, down); }
    // Queues a move to (x, y) and a press or release there as events only, as they come from the
    // window system: SDL's own idea of where the pointer is stays where it was until the poll.
    static void moveAndButton(float x, float y, bool down) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (Uint16)x;
        e.motion.y = (Uint16)(H - (int)y);
        ASSERT_EQ(SDL_PushEvent(&e), 0);
        e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = (Uint16)x;
        e.button.y = (Uint16)(H - (int)y);
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }

    // One frame a third of a second after the last, so every debounced press counts: poll the
    // queued events, clear, run the editor.
    void frame() {
        now += 0.3;
        benchSetTime(now);
        isUserExit();
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        splineEditorRun(W, H);
        drawFinish();
    }

    // Draws a freehand stroke through the points (one frame each) and lets the button go.
    void stroke(std::initializer_list<Pt> points) {
        bool first = true;
        for (Pt p : points) {
            mouseAt(p.x, p.y);
            if (first)
                button(true);
            first = false;
            frame();
        }
        button(false);
        frame();
    }

    // Full path of a file in the test's folder, as the editor reports its saves.
    std::string fullPath(const char* name) {
        char resolved[PATH_MAX];
        return std::string(realpath(folder.c_str(), resolved) ? resolved : folder.c_str()) + "/" + name;
    }

    double now = 1.0;
    char home[4096];
    std::string folder;
};

TEST_F(EditorTest, FreehandPointsKeepTheirSpacing) {
    EXPECT_EQ(splineEditorGetSpacing(), 4);
    // 3 pixels a frame with a spacing of 4: a point every other frame; a point 4 pixels from the
    // last one on both axes is dropped, 5 on either axis is kept.
    struct Move {
        float x, y;
        bool kept;
    };
    const Move moves[] = {{100, 100, true}, {103, 100, false}, {106, 100, true}, {109, 100, false},
                          {112, 100, true}, {116, 96, false},  {116, 95, true},  {121, 95, true}};
    std::vector<Pt> kept;
    for (const Move& m : moves) {
        mouseAt(m.x, m.y);
        if (&m == moves)
            button(true);
        frame();
        if (m.kept)
            kept.push_back({m.x, m.y});
    }
    std::vector<Pt> points = slotPoints(0);
    ASSERT_EQ(points.size(), kept.size());
    for (size_t i = 0; i < kept.size(); i++) {
        EXPECT_EQ(points[i].x, kept[i].x) << i;
        EXPECT_EQ(points[i].y, kept[i].y) << i;
    }
    button(false);
    frame();
    EXPECT_EQ(splineEditorGetCurrentSlot(), 1);

    // A still mouse adds exactly one point however long the button is held.
    mouseAt(300, 300);
    button(true);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(splineEditorGetPointCount(1), 1);
    EXPECT_EQ(splineEditorGetStrokeCount(), 2);
}

TEST_F(EditorTest, StrokesStartAndEndWhereTheButtonWent) {
    // Each frame's moves, presses and releases arrive together, as from a pen or a busy machine:
    // the stroke's ends are the press and release positions, not where the last frame left the mouse.
    stroke({{100, 100}, {150, 120}});
    // Moves on, presses again and releases in one frame: the tap is a stroke of one point.
    moveAndButton(400, 400, true);
    moveAndButton(400, 400, false);
    frame();
    // A press and a move in one frame, then a move and the release in one frame.
    moveAndButton(200, 300, true);
    mouseAt(260, 330);
    frame();
    moveAndButton(320, 300, false);
    mouseAt(600, 600); // gone on after the release
    frame();
    // The release of one stroke and the press of the next in one frame.
    mouseAt(500, 100);
    button(true);
    frame();
    moveAndButton(540, 140, false);
    moveAndButton(560, 200, true);
    frame();
    moveAndButton(600, 200, false);
    frame();

    const std::vector<std::vector<Pt>> expected = {{{100, 100}, {150, 120}},
                                                   {{400, 400}},
                                                   {{200, 300}, {260, 330}, {320, 300}},
                                                   {{500, 100}, {540, 140}},
                                                   {{560, 200}, {600, 200}}};
    ASSERT_EQ(splineEditorGetStrokeCount(), (int)expected.size());
    for (size_t slot = 0; slot < expected.size(); slot++) {
        std::vector<Pt> got = slotPoints((int)slot);
        ASSERT_EQ(got.size(), expected[slot].size()) << "stroke " << slot;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].x, expected[slot][i].x) << "stroke " << slot << " point " << i;
            EXPECT_EQ(got[i].y, expected[slot][i].y) << "stroke " << slot << " point " << i;
        }
    }
    EXPECT_EQ(splineEditorGetPointCount(5), 0) << "no stroke is open";
}

TEST_F(EditorTest, ASaveBeforeAQuitInOneFrameIsMade) {
    stroke({{100, 100}, {150, 120}});
    strike(SDLK_F1);
    benchPushKey(SDLK_ESCAPE, true);
    now += 0.3;
    benchSetTime(now);
    EXPECT_EQ(isUserExit(), 0) << "the frame with the F1 is still drawn";
    splineEditorRun(W, H);
    EXPECT_EQ(benchReadFile("draw1.dat").size(), 24u);
    EXPECT_EQ(isUserExit(), 1);
}

TEST_F(EditorTest, OnePointStrokeShowsOnlyItsPoint) {
    stroke({{400, 300}});
    ASSERT_EQ(splineEditorGetPointCount(0), 1);
    mouseAt(900, 600);
    frame();
    EXPECT_EQ(drawnPixels(400, 300, 20), 0) << "no curve for one point";
    // Shift shows the point in the colour of the moment (black for the first slot), Ctrl in red.
    key(SDLK_LSHIFT, true);
    frame();
    BenchPixel p = benchReadPixel(400, 300);
    EXPECT_TRUE(p.r < 10 && p.g < 10 && p.b < 10) << (int)p.r << "," << (int)p.g << "," << (int)p.b;
    key(SDLK_LSHIFT, false);
    key(SDLK_LCTRL, true);
    frame();
    p = benchReadPixel(400, 300);
    EXPECT_TRUE(p.r > 240 && p.g < 10 && p.b < 10) << (int)p.r << "," << (int)p.g << "," << (int)p.b;
}

TEST_F(EditorTest, UndoRemovesTheLastStrokeAndTheNextStartsAnew) {
    stroke({{200, 200}, {260, 240}, {320, 200}});
    stroke({{500, 400}, {560, 440}, {620, 400}});
    mouseAt(900, 600);
    frame();
    ASSERT_GT(drawnPixels(560, 420, 40), 50);
    std::vector<BenchPixel> first = benchReadRegion(150, 150, 220, 140);

    // One Ctrl+Z right after a stroke removes that stroke, and only that one.
    key(SDLK_LCTRL, true);
    strike(SDLK_z);
    frame();
    key(SDLK_LCTRL, false);
    frame();
    EXPECT_EQ(splineEditorGetStrokeCount(), 1);
    EXPECT_EQ(splineEditorGetCurrentSlot(), 1);
    EXPECT_EQ(splineEditorGetPointCount(0), 3);
    EXPECT_EQ(drawnPixels(560, 420, 70), 0);
    std::vector<BenchPixel> kept = benchReadRegion(150, 150, 220, 140);
    EXPECT_TRUE(memcmp(first.data(), kept.data(), first.size() * sizeof(BenchPixel)) == 0);

    // The width keys change the stroke being drawn and the next ones; finished strokes keep theirs.
    strike(SDLK_PAGEUP);
    frame();
    mouseAt(500, 100);
    button(true);
    frame();
    mouseAt(560, 140);
    frame();
    strike(SDLK_PAGEUP);
    frame();
    button(false);
    frame();
    EXPECT_EQ(splineEditorGetStrokeCount(), 2);
    EXPECT_EQ(splineEditorGetPointCount(0), 3) << "the new stroke is not joined onto the old one";
    EXPECT_EQ(slotPoints(1).size(), 2u);
    EXPECT_EQ(splineEditorGetSlotWidth(0), 3);
    EXPECT_EQ(splineEditorGetSlotWidth(1), 5);

    // Undo with nothing left keeps slot 0 open and empty.
    key(SDLK_LCTRL, true);
    for (int i = 0; i < 3; i++) {
        strike(SDLK_z);
        frame();
    }
    EXPECT_EQ(splineEditorGetCurrentSlot(), 0);
    EXPECT_EQ(splineEditorGetSlotsInUse(), 1);
    EXPECT_EQ(splineEditorGetStrokeCount(), 0);
    EXPECT_EQ(drawnPixels(260, 220, 70), 0);
}

TEST_F(EditorTest, CtrlAndButtonPickAPointWithinTenPixels) {
    struct Case {
        float x, y;
        bool picked;
    };
    const Case cases[] = {{110, 90, true}, {90, 110, true}, {111, 100, false}, {100, 89, false}};
    for (const Case& c : cases) {
        splineEditorInit();
        stroke({{100, 100}});
        key(SDLK_LCTRL, true);
        mouseAt(c.x, c.y);
        button(true);
        frame();
        mouseAt(150, 160);
        frame();
        // The drag outlasts the button while Ctrl is held, and ends with Ctrl.
        button(false);
        mouseAt(170, 170);
        frame();
        key(SDLK_LCTRL, false);
        mouseAt(190, 190);
        frame();
        std::vector<Pt> p = slotPoints(0);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].x, c.picked ? 170 : 100) << "pick at " << c.x << "," << c.y;
        EXPECT_EQ(p[0].y, c.picked ? 170 : 100) << "pick at " << c.x << "," << c.y;
    }
}

TEST_F(EditorTest, F2TakesTheFirstFreeNumberAndF1Overwrites) {
    writeFile("draw2.dat", {1});
    writeFile("draw3.dat", {1});
    stroke({{100, 100}, {150, 120}, {200, 100}});
    // A key held longer than its debounce time saves once: the release does nothing.
    key(SDLK_F2, true);
    frame();
    key(SDLK_F2, false);
    frame();
    EXPECT_EQ(splineEditorGetSaveCount(), 4);
    EXPECT_EQ(splineEditorGetLastSaved(), fullPath("draw4.dat"));
    EXPECT_STREQ(splineEditorGetFileName(), "draw4.dat");
    EXPECT_STREQ(splineEditorGetMessage(), "");
    EXPECT_EQ(benchReadFile("draw4.dat").size(), 32u);
    EXPECT_FALSE(std::filesystem::exists("draw5.dat"));
    EXPECT_EQ(benchReadFile("draw2.dat").size(), 1u);
    EXPECT_EQ(benchReadFile("draw3.dat").size(), 1u);

    stroke({{300, 300}, {340, 320}});
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(benchReadFile("draw4.dat").size(), 56u);
    EXPECT_EQ(splineEditorGetSaveCount(), 4);
}

TEST_F(EditorTest, F1ReplacesOnlyTheDrawingsOwnFile) {
    // draw1.dat is somebody else's file, draw3.dat and sub/draw3.dat are drawings (different files
    // of the same name), draw5.dat a drawing cut short, draw7.dat does not exist.
    const std::vector<unsigned char> foreign = {'n', 'o', 't', 'e', 's'};
    const std::vector<unsigned char> drawing = DrawingBytes().record(2, 9).pair(10, 10).pair(-5, -5).bytes;
    const std::vector<unsigned char> cut = DrawingBytes().record(2, 9).pair(10, 10).bytes;
    struct Case {
        const char* load;  // the file loaded first, or none
        const char* saved; // where F1 saves
        const char* moved; // the existing file F1 did not replace, or none
        size_t bytes;      // size of the saved drawing: what was loaded and a stroke of two points
    };
    const Case cases[] = {{nullptr, "draw2.dat", "draw1.dat", 24},
                          {"draw3.dat", "draw3.dat", nullptr, 48},
                          {"draw5.dat", "draw6.dat", "draw5.dat", 24},
                          {"sub/draw3.dat", "draw4.dat", "draw3.dat", 48},
                          {"draw7.dat", "draw7.dat", nullptr, 24}};
    for (const Case& c : cases) {
        std::string what = c.load ? c.load : "no file";
        std::filesystem::path caseFolder = folder + "/" + std::to_string(&c - cases);
        std::filesystem::create_directories(caseFolder / "sub");
        ASSERT_EQ(chdir(caseFolder.c_str()), 0);
        writeFile("draw1.dat", foreign);
        writeFile("draw3.dat", drawing);
        writeFile("draw5.dat", cut);
        writeFile("sub/draw3.dat", drawing);

        splineEditorInit();
        if (c.load)
            splineEditorLoad(c.load);
        stroke({{300, 300}, {340, 320}});
        strike(SDLK_F1);
        frame();
        std::string report =
            c.moved ? std::string(c.moved) + " was there before; saved as " + c.saved + " instead" : "";
        EXPECT_EQ(splineEditorGetMessage(), report) << what;
        EXPECT_STREQ(splineEditorGetFileName(), c.saved) << what;
        EXPECT_EQ(benchReadFile("draw1.dat"), foreign) << what;
        EXPECT_EQ(benchReadFile("draw5.dat"), cut) << what;
        EXPECT_EQ(benchReadFile("sub/draw3.dat"), drawing) << what;
        if (strcmp(c.saved, "draw3.dat") != 0) {
            EXPECT_EQ(benchReadFile("draw3.dat"), drawing) << what;
        }
        std::vector<unsigned char> saved = benchReadFile(c.saved);
        EXPECT_EQ(saved.size(), c.bytes) << what;

        // The file it saved is now the drawing's own: the next F1 replaces it, quietly.
        stroke({{400, 300}});
        strike(SDLK_F1);
        frame();
        EXPECT_STREQ(splineEditorGetMessage(), "") << what;
        EXPECT_EQ(benchReadFile(c.saved).size(), saved.size() + 16) << what;
        // Nothing else was written: the four files and folder made above, and the one saved.
        bool replaced = strcmp(c.saved, "draw3.dat") == 0;
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()),
            replaced ? 4 : 5)
            << what;
    }
}

TEST_F(EditorTest, SavedStrokesLoadBackAsFinishedStrokes) {
    stroke({{100, 100}, {150, 120}, {200, 100}});
    strike(SDLK_PAGEUP); // one step per tap
    stroke({{300, 300}, {340, 320}});
    EXPECT_EQ(splineEditorGetLineWidth(), 4u);
    strike(SDLK_F1);
    frame();
    std::vector<unsigned char> saved = benchReadFile("draw1.dat");
    ASSERT_EQ(saved.size(), 56u);
    // Count, width, first point, then the previous point minus each later one.
    std::vector<unsigned char> expected = DrawingBytes()
                                              .record(3, 3)
                                              .pair(100, 100)
                                              .pair(-50, -20)
                                              .pair(-50, 20)
                                              .record(2, 4)
                                              .pair(300, 300)
                                              .pair(-40, -20)
                                              .bytes;
    EXPECT_EQ(saved, expected);
#ifdef DRAWING_SEED_DIR
    std::filesystem::create_directories(DRAWING_SEED_DIR);
    writeFile(DRAWING_SEED_DIR "/saved56.dat", saved);
#endif

    // Loaded into a fresh editor with another width chosen, the strokes keep theirs, and saved at
    // once they give the same bytes.
    splineEditorDeinit();
    splineEditorInit();
    strike(SDLK_PAGEUP);
    strike(SDLK_PAGEUP);
    frame();
    splineEditorLoad("draw1.dat");
    EXPECT_STREQ(splineEditorGetMessage(), "");
    EXPECT_EQ(splineEditorGetSlotsInUse(), 3);
    EXPECT_EQ(splineEditorGetCurrentSlot(), 2);
    EXPECT_EQ(splineEditorGetPointCount(2), 0);
    std::vector<Pt> a = slotPoints(0), b = slotPoints(1);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[1].x, 150);
    EXPECT_EQ(a[1].y, 120);
    EXPECT_EQ(a[2].x, 200);
    EXPECT_EQ(b[1].x, 340);
    EXPECT_EQ(b[1].y, 320);
    frame();
    EXPECT_EQ(splineEditorGetSlotWidth(0), 3);
    EXPECT_EQ(splineEditorGetSlotWidth(1), 4);
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(benchReadFile("draw1.dat"), expected);

    // Loading with the button held starts a new stroke at the mouse, without the spacing test.
    mouseAt(341, 321);
    button(true);
    now += 0.3;
    benchSetTime(now);
    isUserExit();
    splineEditorLoad("missing.dat");
    EXPECT_EQ(splineEditorGetCurrentSlot(), 2);
    EXPECT_EQ(splineEditorGetPointCount(1), 2);
    EXPECT_EQ(splineEditorGetPointCount(2), 1);
}

TEST_F(EditorTest, LoadedStrokesSaveAsTheBytesTheyWereReadFrom) {
    // Records whose points a rewrite from the points would store differently: a delta of -0 (the
    // point minus itself gives +0), deltas below a float's precision at the point's size (the point
    // does not move), a delta that does not come back exactly from far out, and a stored width
    // outside the range the editor draws with.
    const float tiny = 1e-30f;
    const std::vector<unsigned char> drawing = DrawingBytes()
                                                   .record(3, 5)
                                                   .pair(100, 200)
                                                   .pair(-0.0f, 0)
                                                   .pair(0, -0.0f)
                                                   .record(3, 3)
                                                   .pair(300, 300)
                                                   .pair(tiny, -tiny)
                                                   .pair(1e-6f, 2e-6f)
                                                   .record(2, 0)
                                                   .pair(1e7f, 100)
                                                   .pair(0.3f, -0.7f)
                                                   .record(2, 1000)
                                                   .pair(500, 500)
                                                   .pair(-20, -20)
                                                   .bytes;
    writeFile("draw4.dat", drawing);
    splineEditorLoad("draw4.dat");
    EXPECT_STREQ(splineEditorGetMessage(), "");
    ASSERT_EQ(splineEditorGetStrokeCount(), 4);
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(benchReadFile("draw4.dat"), drawing);

    // A stroke with a dragged point is written from its points, with the width it is drawn with;
    // the others stay as they were read, and a stroke drawn here follows them.
    key(SDLK_LCTRL, true);
    mouseAt(500, 500);
    button(true);
    frame();
    mouseAt(510, 505);
    frame();
    button(false);
    key(SDLK_LCTRL, false);
    frame();
    stroke({{50, 50}});
    strike(SDLK_F1);
    frame();
    std::vector<unsigned char> expected(drawing.begin(), drawing.end() - 24);
    std::vector<unsigned char> rest =
        DrawingBytes().record(2, 64).pair(510, 505).pair(-10, -15).record(1, 3).pair(50, 50).bytes;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(benchReadFile("draw4.dat"), expected);
}

TEST_F(EditorTest, AFailedSaveLeavesTheLastOneWhole) {
    // Writes past 100 bytes fail (EFBIG, with the signal that would end the process ignored), as on
    // a full disk: the save is reported as not made, and the last save and the folder are as they were.
    stroke({{100, 100}, {150, 120}, {200, 100}});
    strike(SDLK_F1);
    frame();
    const std::vector<unsigned char> first = benchReadFile("draw1.dat");
    ASSERT_EQ(first.size(), 32u);
    for (int i = 0; i < 10; i++)
        stroke({{300.0f + 10 * i, 300}, {320.0f + 10 * i, 330}});

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 100;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    strike(SDLK_F1);
    frame();
    std::string f1Report = splineEditorGetMessage();
    strike(SDLK_F2);
    frame();
    std::string f2Report = splineEditorGetMessage();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(f1Report, "cannot write draw1.dat (file too large); not saved");
    EXPECT_EQ(f2Report, "cannot write draw2.dat (file too large); not saved");
    EXPECT_EQ(benchReadFile("draw1.dat"), first);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"draw1.dat"});

    // With room again, F1 replaces the last save with the whole drawing: the failed F2 took no number.
    strike(SDLK_F1);
    frame();
    EXPECT_STREQ(splineEditorGetMessage(), "");
    EXPECT_EQ(benchReadFile("draw1.dat").size(), 32u + 10 * 24u);
}

TEST_F(EditorTest, PointsAreHeldToTheEditorsBound) {
    // One stroke of exactly the bound loads whole; a stroke more ends the drawing before it.
    const int most = SPLINE_EDITOR_POINTS;
    DrawingBytes d;
    d.record(most, 3).pair(100, 100);
    for (int i = 1; i < most; i++)
        d.pair(i % 200 < 100 ? -1.0f : 1.0f, 0);
    writeFile("most.dat", d.bytes);
    d.record(1, 3).pair(5, 5);
    writeFile("more.dat", d.bytes);

    splineEditorLoad("most.dat");
    EXPECT_STREQ(splineEditorGetMessage(), "");
    EXPECT_EQ(splineEditorGetPointCount(0), most);
    // Drawing asks for an undo first (one frame: each draws every point).
    moveAndButton(600, 500, true);
    frame();
    EXPECT_EQ(splineEditorGetPointCount(1), 0);
    EXPECT_EQ(splineEditorGetMessage(),
              "the drawing is full (" + std::to_string(most) + " points); undo a stroke to draw more");

    splineEditorInit();
    splineEditorLoad("more.dat");
    EXPECT_EQ(splineEditorGetMessage(),
              "more.dat: stroke 2 passes the editor's " + std::to_string(most) + " points; 1 stroke loaded");
    EXPECT_EQ(splineEditorGetStrokeCount(), 1);
    // Not loaded whole, so F1 leaves it and saves beside it.
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(benchReadFile("more.dat"), d.bytes);
    EXPECT_STREQ(splineEditorGetFileName(), "draw1.dat");
}

TEST_F(EditorTest, StoredWidthsAreHeldToTheirRange) {
    const int32_t stored[] = {0, -5, 1, 9, 64, 65, 1 << 30};
    const int32_t loaded[] = {1, 1, 1, 9, 64, 64, 64};
    DrawingBytes d;
    for (int32_t w : stored)
        d.record(1, w).pair(100, 100);
    writeFile("widths.dat", d.bytes);
    splineEditorLoad("widths.dat");
    for (int i = 0; i < (int)(sizeof stored / sizeof stored[0]); i++)
        EXPECT_EQ(splineEditorGetSlotWidth(i), loaded[i]) << "stored " << stored[i];
    frame();
}

TEST_F(EditorTest, DamagedFilesKeepTheirWholeStrokesAndSaySo) {
    for (const DamagedDrawing& d : damagedDrawings()) {
        splineEditorInit();
        writeFile("damaged.dat", d.bytes);
        splineEditorLoad("damaged.dat");
        int records = splineEditorGetCurrentSlot();
        EXPECT_EQ(splineEditorGetPointCount(records), 0) << d.what << ": the open slot is empty";
        std::vector<int> points;
        size_t total = 0;
        for (int slot = 0; slot < records; slot++) {
            points.push_back(splineEditorGetPointCount(slot));
            total += (size_t)points.back();
            for (Pt p : slotPoints(slot))
                EXPECT_TRUE(isfinite(p.x) && isfinite(p.y)) << d.what;
        }
        if (d.anyShape) {
            EXPECT_LE(total, d.bytes.size() / 8) << d.what;
        } else {
            EXPECT_EQ(points, d.points) << d.what;
            EXPECT_EQ(splineEditorGetMessage(), d.report[0] ? std::string("damaged.dat: ") + d.report : "")
                << d.what;
        }
        frame(); // draws whatever was loaded
    }
}

TEST_F(EditorTest, FilesThatAreNotReadableDrawingsLoadNothing) {
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    ASSERT_EQ(mkdir("folder.dat", 0700), 0);
    // A sparse file one byte over the 64 MB bound costs no disk space.
    FILE* big = fopen("big.dat", "wb");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(ftruncate(fileno(big), 64 * 1024 * 1024 + 1), 0);
    fclose(big);
    struct Case {
        const char* path;
        const char* report;
    };
    // Nothing here may block or spin: a pipe without a writer, an endless device.
    const Case cases[] = {
        {"missing.dat", "cannot read \"missing.dat\" (no such file or directory); nothing loaded"},
        {"pipe.dat", "cannot read \"pipe.dat\" (not a regular file); nothing loaded"},
        {"folder.dat", "cannot read \"folder.dat\" (not a regular file); nothing loaded"},
        {"/dev/zero", "cannot read \"/dev/zero\" (not a regular file); nothing loaded"},
        {"big.dat", "big.dat: larger than 64 MB, too large for a drawing; nothing loaded"}};
    for (const Case& c : cases) {
        splineEditorInit();
        splineEditorLoad(c.path);
        EXPECT_STREQ(splineEditorGetMessage(), c.report);
        EXPECT_EQ(splineEditorGetSlotsInUse(), 1) << c.path;
        EXPECT_EQ(splineEditorGetStrokeCount(), 0) << c.path;
    }
}

TEST_F(EditorTest, TheLastSlotIsNeverPassed) {
    // More one-point records than there are slots: the editor keeps one slot open for drawing and
    // loads as many strokes as the others hold.
    const int records = 2100;
    const int last = SPLINE_EDITOR_SLOTS - 1;
    DrawingBytes d;
    for (int i = 0; i < records; i++)
        d.record(1, 2).pair((float)(i % 1000), 10);
    writeFile("many.dat", d.bytes);
    splineEditorLoad("many.dat");
    EXPECT_EQ(splineEditorGetMessage(), "many.dat: holds more strokes than the editor's " +
                                            std::to_string(last) + "; " + std::to_string(last) +
                                            " strokes loaded");
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetSlotsInUse(), SPLINE_EDITOR_SLOTS);
    EXPECT_EQ(splineEditorGetStrokeCount(), last);
    EXPECT_EQ(splineEditorGetPointCount(last - 1), 1);

    // A full drawing takes no new stroke, and says why; loading with a release pending changes nothing.
    stroke({{600, 500}, {640, 520}});
    EXPECT_EQ(splineEditorGetPointCount(last), 0);
    EXPECT_EQ(splineEditorGetStrokeCount(), last);
    EXPECT_NE(std::string(splineEditorGetMessage()).find("the drawing is full"), std::string::npos);
    button(true);
    button(false);
    now += 0.3;
    benchSetTime(now);
    isUserExit();
    ASSERT_EQ(inputGetState()->buttonReleased, 1);
    splineEditorLoad("many.dat");
    EXPECT_EQ(splineEditorGetMessage(),
              "many.dat: the drawing is full (" + std::to_string(last) + " strokes); nothing loaded");
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetStrokeCount(), last);

    // After an undo there is room for one stroke again, which is kept whole.
    key(SDLK_LCTRL, true);
    strike(SDLK_z);
    frame();
    key(SDLK_LCTRL, false);
    frame();
    stroke({{600, 500}, {640, 520}});
    EXPECT_EQ(splineEditorGetPointCount(last - 1), 2);
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetPointCount(last), 0);
}

TEST_F(EditorTest, RunsAgainFromTheStartAfterDeinit) {
    stroke({{100, 100}, {200, 150}});
    stroke({{300, 300}, {350, 330}});
    strike(SDLK_F2);
    frame();
    ASSERT_EQ(splineEditorGetLastSaved(), fullPath("draw2.dat"));
    key(SDLK_LCTRL, true);
    mouseAt(100, 100);
    button(true);
    frame(); // a drag is going on when the editor ends

    splineEditorDeinit();
    EXPECT_EQ(splineEditorGetCurrentSlot(), 0);
    EXPECT_EQ(splineEditorGetSlotsInUse(), 1);
    EXPECT_EQ(splineEditorGetStrokeCount(), 0);
    EXPECT_EQ(splineEditorGetSaveCount(), 1);
    EXPECT_STREQ(splineEditorGetLastSaved(), "");
    for (int slot = 0; slot < 3; slot++)
        EXPECT_EQ(splineEditorGetPointCount(slot), 0);

    // Without a new init the next frames start over in slot 0 and save as draw1.dat.
    key(SDLK_LCTRL, false);
    button(false);
    frame();
    stroke({{500, 500}, {560, 520}});
    EXPECT_EQ(slotPoints(0).size(), 2u);
    EXPECT_EQ(splineEditorGetCurrentSlot(), 1);
    EXPECT_EQ(splineEditorGetSlotWidth(0), 3);
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(benchReadFile("draw1.dat").size(), 24u);
}

} // namespace

// The editor's own settings follow the keys of the record it is handed: the main row's digits
// choose the spacing (6 repeats 5's), Page Up and Page Down step the width within its range, in
// the order pressed, once per frame; init puts both back.
TEST_F(EditorTest, NumberAndPageKeysOfTheRecordChangeTheSettings) {
    InputState record = {};
    splineEditorSetInput(&record);
    auto run = [&](std::initializer_list<InputKey> keys) {
        record.keyPressCount = 0;
        for (InputKey k : keys)
            record.keyPresses[record.keyPressCount++] = k;
        splineEditorRun(W, H);
    };
    const std::pair<InputKey, int> numbers[] = {{INPUT_KEY_1, 5},  {INPUT_KEY_2, 10}, {INPUT_KEY_3, 15},
                                                {INPUT_KEY_4, 20}, {INPUT_KEY_5, 25}, {INPUT_KEY_6, 25},
                                                {INPUT_KEY_7, 30}, {INPUT_KEY_8, 35}, {INPUT_KEY_9, 40}};
    EXPECT_EQ(splineEditorGetSpacing(), 4);
    for (auto& n : numbers) {
        run({n.first});
        EXPECT_EQ(splineEditorGetSpacing(), n.second) << n.first;
    }
    run({INPUT_KEY_OTHER, INPUT_KEY_Z});
    EXPECT_EQ(splineEditorGetSpacing(), 40);
    run({INPUT_KEY_2, INPUT_KEY_7});
    EXPECT_EQ(splineEditorGetSpacing(), 30);

    struct Step {
        std::initializer_list<InputKey> keys; // one frame's presses
        int frames;
        unsigned width; // after the frames
    };
    const Step steps[] = {{{INPUT_KEY_PAGE_UP}, 1, 4},
                          {{INPUT_KEY_PAGE_DOWN, INPUT_KEY_PAGE_DOWN}, 1, 2},
                          {{INPUT_KEY_PAGE_DOWN}, 3, 1},
                          {{INPUT_KEY_PAGE_UP}, 70, 64},
                          // At the top, the order counts: the up is lost, the down is not.
                          {{INPUT_KEY_PAGE_UP, INPUT_KEY_PAGE_DOWN}, 1, 63},
                          {{INPUT_KEY_PAGE_DOWN, INPUT_KEY_PAGE_UP}, 1, 63}};
    EXPECT_EQ(splineEditorGetLineWidth(), 3u);
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; i++)
            run(step.keys);
        EXPECT_EQ(splineEditorGetLineWidth(), step.width) << step.frames << " frames";
    }
    static_assert(LINE_WIDTH_MAX == 64, "the table above steps to 64");
    // The open stroke takes the width; init puts both settings back.
    EXPECT_EQ(splineEditorGetSlotWidth(splineEditorGetCurrentSlot()), 63);
    splineEditorInit();
    EXPECT_EQ(splineEditorGetLineWidth(), 3u);
    EXPECT_EQ(splineEditorGetSpacing(), 4);
    // A count beyond the list (a record filled by hand) reads only the list.
    record.keyPressCount = INPUT_KEY_PRESSES_MAX + 100;
    for (int i = 0; i < INPUT_KEY_PRESSES_MAX; i++)
        record.keyPresses[i] = INPUT_KEY_PAGE_UP;
    splineEditorRun(W, H);
    EXPECT_EQ(splineEditorGetLineWidth(), 3u + INPUT_KEY_PRESSES_MAX);
    splineEditorSetInput(inputGetState());
}
