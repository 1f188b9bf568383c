// The spline editor driven through real SDL events in the show's window: freehand point spacing,
// one-point strokes, undo, the drag pick box, saving with F1 and F2, loading saved and damaged
// files, the last slot, and running again after deinit. Files are written in a temporary folder.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/inputSdl.h"
#include "core/timer.h"
#include "splines/spline.h"
#include "splines/splineEditor.h"
#include "support/drawingCases.h"
#include "support/testbench.h"

namespace {

const int W = 1280, H = 720;

struct Pt {
    float x, y;
};

std::vector<unsigned char> readFile(const char* name) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(name, "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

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
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        splineEditorInit();
    }

    void TearDown() override {
        splineEditorDeinit();
        glClearColor(0, 0, 0, 1);
        ASSERT_EQ(chdir(home), 0);
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    unlink((folder + "/" + entry->d_name).c_str());
            closedir(dir);
        }
        rmdir(folder.c_str());
    }

    // Moves the mouse to window pixel (x, y), y counted from the bottom as the editor counts it.
    static void mouseAt(float x, float y) { benchWarpMouse((int)x, H - (int)y); }
    static void key(SDLKey k, bool down) { benchPushKey(k, down); }
    static void strike(SDLKey k) {
        benchPushKey(k, true);
        benchPushKey(k, false);
    }
    static void button(bool down) { benchPushMouseButton(SDL_BUTTON_LEFT, down); }

    // One frame a third of a second after the last, so every debounced press counts: poll the
    // queued events, clear, run the editor.
    void frame() {
        now += 0.3;
        benchSetTime(now);
        isUserExit();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        splineEditorRun();
        glFinish();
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

    double now = 1.0;
    char home[4096];
    std::string folder;
};

TEST_F(EditorTest, FreehandPointsKeepTheirSpacing) {
    EXPECT_EQ(splineEditorGetSpacing(), 4);
    // 3 pixels a frame with a spacing of 4: a point every other frame.
    mouseAt(100, 100);
    button(true);
    frame();
    for (int i = 1; i <= 6; i++) {
        mouseAt(100 + 3 * i, 100);
        frame();
    }
    std::vector<Pt> points = slotPoints(0);
    ASSERT_EQ(points.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(points[i].x, 100 + 6 * i);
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

TEST_F(EditorTest, UndoStepsBackThenRemovesTheStroke) {
    stroke({{200, 200}, {260, 240}, {320, 200}});
    mouseAt(900, 600);
    key(SDLK_LCTRL, true);
    frame();
    std::vector<BenchPixel> before = benchReadRegion(150, 150, 220, 140);
    ASSERT_GT(drawnPixels(260, 220, 40), 50);

    // The first Ctrl+Z only leaves the empty slot the release started.
    strike(SDLK_z);
    frame();
    EXPECT_EQ(splineEditorGetCurrentSlot(), 0);
    EXPECT_EQ(splineEditorGetPointCount(0), 3);
    std::vector<BenchPixel> after = benchReadRegion(150, 150, 220, 140);
    EXPECT_TRUE(memcmp(before.data(), after.data(), before.size() * sizeof(BenchPixel)) == 0);

    // The second removes the stroke; with only slot 0 left, further ones keep slot 0 empty.
    for (int i = 0; i < 2; i++) {
        strike(SDLK_z);
        frame();
        EXPECT_EQ(splineEditorGetCurrentSlot(), 0);
        EXPECT_EQ(splineEditorGetSlotsInUse(), 1);
        EXPECT_EQ(splineEditorGetPointCount(0), 0);
        EXPECT_EQ(drawnPixels(260, 220, 70), 0);
    }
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
    strike(SDLK_F2);
    frame();
    EXPECT_EQ(splineEditorGetSaveCount(), 4);
    EXPECT_STREQ(splineEditorGetLastSaved(), "draw4.dat");
    EXPECT_EQ(readFile("draw4.dat").size(), 32u);
    EXPECT_EQ(readFile("draw2.dat").size(), 1u);
    EXPECT_EQ(readFile("draw3.dat").size(), 1u);

    stroke({{300, 300}, {340, 320}});
    strike(SDLK_F1);
    frame();
    EXPECT_EQ(readFile("draw4.dat").size(), 56u);
    EXPECT_EQ(splineEditorGetSaveCount(), 4);
}

TEST_F(EditorTest, SavedStrokesLoadBackAfterTheCurrentSlot) {
    stroke({{100, 100}, {150, 120}, {200, 100}});
    key(SDLK_PAGEUP, true); // one step: the release would count as a second
    stroke({{300, 300}, {340, 320}});
    EXPECT_EQ(splineEditorGetLineWidth(), 4u);
    strike(SDLK_F1);
    frame();
    std::vector<unsigned char> saved = readFile("draw1.dat");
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

    splineEditorDeinit();
    splineEditorInit();
    splineEditorLoad("draw1.dat");
    EXPECT_EQ(splineEditorGetSlotsInUse(), 3);
    EXPECT_EQ(splineEditorGetCurrentSlot(), 2);
    EXPECT_EQ(splineEditorGetPointCount(0), 0);
    std::vector<Pt> a = slotPoints(1), b = slotPoints(2);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[1].x, 150);
    EXPECT_EQ(a[1].y, 120);
    EXPECT_EQ(a[2].x, 200);
    EXPECT_EQ(b[1].x, 340);
    EXPECT_EQ(b[1].y, 320);
    EXPECT_EQ(splineEditorGetSlotWidth(1), 3);
    EXPECT_EQ(splineEditorGetSlotWidth(2), 4);

    // Loading with the button held goes on with the last loaded stroke, without the spacing test.
    mouseAt(341, 321);
    button(true);
    now += 0.3;
    benchSetTime(now);
    isUserExit();
    splineEditorLoad("missing.dat");
    EXPECT_EQ(splineEditorGetCurrentSlot(), 2);
    EXPECT_EQ(splineEditorGetPointCount(2), 3);
}

TEST_F(EditorTest, DamagedFilesLoadWhatFits) {
    for (const DamagedDrawing& d : damagedDrawings()) {
        splineEditorInit();
        writeFile("damaged.dat", d.bytes);
        splineEditorLoad("damaged.dat");
        int records = splineEditorGetCurrentSlot();
        std::vector<int> points;
        size_t total = 0;
        for (int slot = 1; slot <= records; slot++) {
            points.push_back(splineEditorGetPointCount(slot));
            total += (size_t)points.back();
            for (Pt p : slotPoints(slot))
                EXPECT_TRUE(isfinite(p.x) && isfinite(p.y)) << d.what;
        }
        if (d.anyShape)
            EXPECT_LE(total, d.bytes.size() / 8) << d.what;
        else
            EXPECT_EQ(points, d.points) << d.what;
        frame(); // draws whatever was loaded
    }
}

TEST_F(EditorTest, TheLastSlotIsNeverPassed) {
    // More one-point records than there are slots: those past the last slot go on into it.
    const int records = 2100;
    DrawingBytes d;
    for (int i = 0; i < records; i++)
        d.record(1, 2).pair((float)(i % 1000), 10);
    writeFile("many.dat", d.bytes);
    splineEditorLoad("many.dat");
    const int last = SPLINE_EDITOR_SLOTS - 1;
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetSlotsInUse(), SPLINE_EDITOR_SLOTS);
    EXPECT_EQ(splineEditorGetPointCount(last - 1), 1);
    EXPECT_EQ(splineEditorGetPointCount(last), records - (last - 1));

    // Finishing a stroke there, and loading with a release pending, keep the last slot current.
    stroke({{600, 500}});
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetPointCount(last), records - (last - 1) + 1);
    button(true);
    button(false);
    now += 0.3;
    benchSetTime(now);
    isUserExit();
    ASSERT_EQ(buttonReleased, 1);
    splineEditorLoad("many.dat");
    EXPECT_EQ(splineEditorGetCurrentSlot(), last);
    EXPECT_EQ(splineEditorGetSlotsInUse(), SPLINE_EDITOR_SLOTS);
    EXPECT_EQ(splineEditorGetPointCount(last), 2 * records - (last - 1) + 1);
    frame();
}

TEST_F(EditorTest, RunsAgainFromTheStartAfterDeinit) {
    stroke({{100, 100}, {200, 150}});
    stroke({{300, 300}, {350, 330}});
    strike(SDLK_F2);
    frame();
    ASSERT_STREQ(splineEditorGetLastSaved(), "draw2.dat");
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
    EXPECT_EQ(readFile("draw1.dat").size(), 24u);
}

} // namespace
