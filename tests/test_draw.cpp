// plovnik-draw as a person uses it: a stroke drawn with the mouse, saved with F1, the program quit
// with Escape; the saved file checked byte by byte and loaded back by both readers of drawings.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/inputSdl.h"
#include "splines/spline.h"
#include "splines/splineEditor.h"
#include "support/program.h"

namespace {

const double TIMEOUT = 60.0;
const int HEIGHT = 480; // window height; the editor counts y from the bottom

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void putInt(std::string* out, int32_t v) {
    out->append((const char*)&v, 4); // the drawing format is little-endian, as this machine
}

void putFloat(std::string* out, float v) {
    out->append((const char*)&v, 4);
}

} // namespace

TEST(DrawProgram, AStrokeDrawnWithTheMouseIsSavedAndLoadsBack) {
    char pattern[] = "/tmp/plovnik-draw-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    Program p = programStart(PLOVNIK_DRAW_BINARY, {"--resolution", "640x480"}, {}, dir);
    std::string id = programWaitForWindow("Plovnik drawing", TIMEOUT, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    usleep(1000000); // the window opens before the editor starts; give it time to start
    // Each step is held for many frames, so the editor sees every position.
    for (const std::string& step :
         {"mousemove --window " + id + " 100 100", std::string("mousedown 1"),
          "mousemove --window " + id + " 150 120", "mousemove --window " + id + " 200 160",
          std::string("mouseup 1"), "key --window " + id + " F1"}) {
        xdotool(step);
        usleep(400000);
    }
    xdotool("key --window " + id + " Escape");
    ProgramResult r = programWait(p, TIMEOUT);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;

    // Three points of width 3: the first as it is, each later one as the previous minus itself.
    std::string expected;
    putInt(&expected, 3);
    putInt(&expected, 3);
    for (float v : {100.0f, (float)(HEIGHT - 100), 100.0f - 150.0f, (float)(120 - 100), 150.0f - 200.0f,
                    (float)(160 - 120)})
        putFloat(&expected, v);
    std::string path = dir + "/draw1.dat";
    std::string saved = readFile(path);
    ASSERT_EQ(saved, expected);

    const float xs[] = {100, 150, 200}, ys[] = {380, 360, 320};
    SplineContainer* c = loadSplineContainer((const unsigned char*)saved.data(), (uint32_t)saved.size());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->head, nullptr);
    ASSERT_NE(c->head->head, nullptr);
    int k = 0;
    for (SplinePoint* q = c->head->head->head; q; q = q->next, k++) {
        ASSERT_LT(k, 3);
        EXPECT_FLOAT_EQ(q->x, xs[k]);
        EXPECT_FLOAT_EQ(q->y, ys[k]);
    }
    EXPECT_EQ(k, 3);
    deleteSplineContainer(c);

    inputReset();
    splineEditorInit();
    splineEditorLoad(path.c_str());
    ASSERT_EQ(splineEditorGetPointCount(1), 3);
    for (k = 0; k < 3; k++) {
        float x = 0, y = 0;
        EXPECT_TRUE(splineEditorGetPoint(1, k, &x, &y));
        EXPECT_FLOAT_EQ(x, xs[k]);
        EXPECT_FLOAT_EQ(y, ys[k]);
    }
    splineEditorDeinit();
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(DrawProgram, OddCommandLines) {
    // A second file or an unknown option is refused; a missing file starts an empty drawing.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"a.dat", "b.dat"}, {"--bogus"}, {"-"}}) {
        ProgramResult r = programRun(PLOVNIK_DRAW_BINARY, args, TIMEOUT);
        EXPECT_EQ(r.exitStatus, 1) << args[0];
    }
    Program p = programStart(PLOVNIK_DRAW_BINARY, {"/nonexistent/drawing.dat"});
    std::string id = programWaitForWindow("Plovnik drawing", TIMEOUT, &p);
    ASSERT_NE(id, "");
    // The file is read when the editor starts, after the window has opened.
    const std::string message = "cannot read \"/nonexistent/drawing.dat\"";
    for (int i = 0; i < 300 && readFile(p.outputPath).find(message) == std::string::npos; i++)
        usleep(100000);
    xdotool("key --window " + id + " Escape");
    ProgramResult r = programWait(p, TIMEOUT);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
}
