// plovnik-draw as a person uses it, driven with xdotool: strokes drawn with the mouse, keys held as
// long as people hold them (each acts once), saving with F1 and F2 (which never replace somebody
// else's file), loading a drawing and saving it unchanged, and files that are not drawings; the
// saved files checked byte by byte and loaded back by both readers of drawings.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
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

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The record the editor writes for a stroke through window points given with y from the top, as
// xdotool moves the mouse: the first point absolute, then the previous point minus each one.
std::string strokeRecord(int32_t width, std::initializer_list<std::pair<int, int>> points) {
    std::string out;
    putInt(&out, (int32_t)points.size());
    putInt(&out, width);
    const std::pair<int, int>* previous = nullptr;
    for (const auto& p : points) {
        float x = (float)p.first, y = (float)(HEIGHT - p.second);
        putFloat(&out, previous ? (float)previous->first - x : x);
        putFloat(&out, previous ? (float)(HEIGHT - previous->second) - y : y);
        previous = &p;
    }
    return out;
}

// A temporary folder for one test's program run, removed with everything in it.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/plovnik-draw-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names of the files in it, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// plovnik-draw at 640 x 480 in folder with the given arguments, its window open and the editor
// started; the window's id, or "" when it did not open.
std::string startDraw(const Folder& folder, std::vector<std::string> args, Program* p) {
    args.insert(args.begin(), {"--resolution", "640x480"});
    *p = programStart(PLOVNIK_DRAW_BINARY, args, {}, folder.path);
    std::string id = programWaitForWindow("Plovnik drawing", TIMEOUT, p);
    usleep(1000000); // the window opens before the editor starts; give it time to start
    return id;
}

// Draws a stroke through window points (y from the top), each held for many frames so the
// editor sees every position, and lets the button go.
void drawStroke(const std::string& id, std::initializer_list<std::pair<int, int>> points) {
    bool first = true;
    for (const auto& p : points) {
        xdotool("mousemove --window " + id + " " + std::to_string(p.first) + " " + std::to_string(p.second));
        usleep(300000);
        if (first)
            xdotool("mousedown 1");
        first = false;
        usleep(300000);
    }
    xdotool("mouseup 1");
    usleep(400000);
}

// Holds a key (or a combination such as "ctrl+z") for 0.35 s, as people do, then waits a little.
void holdKey(const std::string& id, const std::string& keys) {
    xdotool("keydown --window " + id + " " + keys);
    usleep(350000);
    xdotool("keyup --window " + id + " " + keys);
    usleep(400000);
}

// Quits with Escape; the program's result.
ProgramResult quit(const std::string& id, Program& p) {
    xdotool("key --window " + id + " Escape");
    return programWait(p, TIMEOUT);
}

} // namespace

TEST(DrawProgram, AStrokeDrawnWithTheMouseIsSavedAndLoadsBack) {
    Folder folder;
    Program p;
    std::string id = startDraw(folder, {}, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    drawStroke(id, {{100, 100}, {150, 120}, {200, 160}});
    xdotool("key --window " + id + " F1");
    usleep(400000);
    ProgramResult r = quit(id, p);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.output;

    // Three points of width 3: the first as it is, each later one as the previous minus itself.
    std::string expected;
    putInt(&expected, 3);
    putInt(&expected, 3);
    for (float v : {100.0f, (float)(HEIGHT - 100), 100.0f - 150.0f, (float)(120 - 100), 150.0f - 200.0f,
                    (float)(160 - 120)})
        putFloat(&expected, v);
    std::string path = folder / "draw1.dat";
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
    ASSERT_EQ(splineEditorGetPointCount(0), 3);
    for (k = 0; k < 3; k++) {
        float x = 0, y = 0;
        EXPECT_TRUE(splineEditorGetPoint(0, k, &x, &y));
        EXPECT_FLOAT_EQ(x, xs[k]);
        EXPECT_FLOAT_EQ(y, ys[k]);
    }
    splineEditorDeinit();
}

TEST(DrawProgram, HeldKeysActOnceAndUndoneStrokesStayApart) {
    Folder folder;
    Program p;
    std::string id = startDraw(folder, {}, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    drawStroke(id, {{100, 100}, {150, 120}, {200, 160}});
    drawStroke(id, {{300, 300}, {350, 320}, {400, 300}});
    holdKey(id, "ctrl+z");  // removes the second stroke only
    holdKey(id, "Page_Up"); // width 3 to 4
    drawStroke(id, {{400, 100}, {450, 150}});
    holdKey(id, "F2"); // one file: draw2.dat
    ProgramResult r = quit(id, p);
    EXPECT_EQ(r.exitStatus, 0) << r.output;

    // The first stroke as it was drawn, width 3; the one drawn after the undo on its own, width 4.
    std::string expected =
        strokeRecord(3, {{100, 100}, {150, 120}, {200, 160}}) + strokeRecord(4, {{400, 100}, {450, 150}});
    EXPECT_EQ(readFile(folder / "draw2.dat"), expected);
    EXPECT_EQ(folder.files(), std::vector<std::string>{"draw2.dat"});
}

TEST(DrawProgram, ALoadedDrawingSavesUnchangedAndOtherFilesStay) {
    // A drawing of width 9 as the editor writes one, and somebody else's draw1.dat.
    Folder folder;
    std::string drawing =
        strokeRecord(9, {{100, 100}, {140, 130}, {180, 100}}) + strokeRecord(9, {{300, 200}, {320, 260}});
    writeFile(folder / "draw5.dat", drawing);
    writeFile(folder / "draw1.dat", "notes");
    struct utimbuf old = {1000000000, 1000000000}; // 2001: a save shows as a newer time
    ASSERT_EQ(utime((folder / "draw5.dat").c_str(), &old), 0);

    Program p;
    std::string id = startDraw(folder, {"draw5.dat"}, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    holdKey(id, "F1");
    ProgramResult r = quit(id, p);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("plovnik-draw:"), std::string::npos) << r.output;

    struct stat st;
    ASSERT_EQ(stat((folder / "draw5.dat").c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, old.modtime) << "F1 saved the loaded drawing";
    EXPECT_EQ(readFile(folder / "draw5.dat"), drawing);
    EXPECT_EQ(readFile(folder / "draw1.dat"), "notes");
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"draw1.dat", "draw5.dat"}));
}

TEST(DrawProgram, AFileThatIsNoDrawingIsNamedAndKept) {
    Folder folder;
    writeFile(folder / "draw7.dat", "plovnik-draw, a text file and not a drawing\n");
    Program p;
    std::string id = startDraw(folder, {"draw7.dat"}, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    drawStroke(id, {{100, 100}, {200, 200}});
    holdKey(id, "F1");
    ProgramResult r = quit(id, p);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("plovnik-draw: draw7.dat: not a drawing file; nothing loaded\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("plovnik-draw: draw7.dat was there before; saved as draw8.dat instead\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(folder / "draw7.dat"), "plovnik-draw, a text file and not a drawing\n");
    EXPECT_EQ(readFile(folder / "draw8.dat"), strokeRecord(3, {{100, 100}, {200, 200}}));
}

TEST(DrawProgram, OddCommandLines) {
    // A second file or an unknown option is refused.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"a.dat", "b.dat"}, {"--bogus"}, {"-"}}) {
        ProgramResult r = programRun(PLOVNIK_DRAW_BINARY, args, TIMEOUT);
        EXPECT_EQ(r.exitStatus, 1) << args[0];
    }
    // A file that cannot be read as a drawing starts an empty one with a line saying so, and the
    // program answers Escape at once: an endless device or a pipe without a writer is not read.
    Folder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.dat").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder / "folder.dat").c_str(), 0700), 0);
    for (const std::string& file : {std::string("/nonexistent/drawing.dat"), std::string("/dev/zero"),
                                    folder / "pipe.dat", folder / "folder.dat"}) {
        Program p = programStart(PLOVNIK_DRAW_BINARY, {file});
        std::string id = programWaitForWindow("Plovnik drawing", TIMEOUT, &p);
        ASSERT_NE(id, "") << file;
        // The file is read when the editor starts, after the window has opened.
        const std::string message = "plovnik-draw: cannot read \"" + file + "\" (";
        for (int i = 0; i < 300 && readFile(p.outputPath).find(message) == std::string::npos; i++)
            usleep(100000);
        ProgramResult r = quit(id, p);
        EXPECT_FALSE(r.timedOut) << file;
        EXPECT_EQ(r.exitStatus, 0) << file;
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    }
}
