// plovnik-draw as a person uses it, driven with xdotool: strokes drawn with the mouse (also with a
// move and a press or release arriving together, as from a pen), keys held as long as people hold
// them (each acts once), saving with F1 and F2 (which never replace somebody else's file, nor leave
// a half-written one on a full disk), loading a drawing and saving it unchanged, files that are not
// drawings, and the largest drawing the program takes (its memory, and Escape within a few frames);
// the saved files checked byte by byte and loaded back by both readers of drawings.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/input.h"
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
    // And one no stroke drawn here gives: deltas of -0 and below a float's precision, width 0.
    putInt(&drawing, 3);
    putInt(&drawing, 0);
    for (float v : {400.0f, 300.0f, -0.0f, 1e-30f, 1e-5f, -0.0f})
        putFloat(&drawing, v);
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

TEST(DrawProgram, StrokeEndsComeFromThePressAndRelease) {
    // A move and the release in one step of xdotool, then a move and the next press: both arrive in
    // one frame, as a pen's do at every stroke.
    Folder folder;
    Program p;
    std::string id = startDraw(folder, {}, &p);
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    xdotool("mousemove --window " + id + " 100 100");
    usleep(300000);
    xdotool("mousedown 1");
    usleep(300000);
    xdotool("mousemove --window " + id + " 150 120");
    usleep(300000);
    xdotool("mousemove --window " + id + " 200 160 mouseup 1");
    usleep(300000);
    xdotool("mousemove --window " + id + " 300 300 mousedown 1");
    usleep(300000);
    xdotool("mousemove --window " + id + " 350 320 mouseup 1");
    usleep(400000);
    holdKey(id, "F1");
    ProgramResult r = quit(id, p);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(readFile(folder / "draw1.dat"), strokeRecord(3, {{100, 100}, {150, 120}, {200, 160}}) +
                                                  strokeRecord(3, {{300, 300}, {350, 320}}));
}

TEST(DrawProgram, ASaveThatCannotBeWrittenKeepsTheLastOne) {
    // The folder is a 512 kB disk filled up after the last save; where no disk can be mounted, the
    // program may write files of 512 bytes at most (ulimit -f 1, the signal ignored), both of which
    // make the save's writes fail.
    Folder folder;
    bool mounted = mount("tmpfs", folder.path.c_str(), "tmpfs", 0, "size=512k") == 0;
    struct Unmount {
        std::string path;
        bool mounted;
        ~Unmount() {
            if (mounted)
                umount2(path.c_str(), MNT_DETACH);
        }
    } unmount{folder.path, mounted};
    // Five strokes of 20 points each, as a zigzag.
    std::string drawing;
    for (int i = 0; i < 5; i++) {
        putInt(&drawing, 20);
        putInt(&drawing, 3);
        putFloat(&drawing, 100.0f + 40 * i);
        putFloat(&drawing, 100);
        for (int k = 1; k < 20; k++) {
            putFloat(&drawing, k % 2 ? -10.0f : 10.0f);
            putFloat(&drawing, -10);
        }
    }
    writeFile(folder / "draw1.dat", drawing);
    ASSERT_EQ(readFile(folder / "draw1.dat"), drawing);
    ASSERT_GT(drawing.size(), 512u);
    if (mounted) {
        FILE* fill = fopen((folder / "fill").c_str(), "wb");
        ASSERT_NE(fill, nullptr);
        static const char block[4096] = {};
        while (fwrite(block, 1, sizeof block, fill) == sizeof block) {
        }
        fclose(fill);
    }

    Program p;
    std::string id;
    if (mounted) {
        id = startDraw(folder, {"draw1.dat"}, &p);
    } else {
        p = programStart("/bin/sh",
                         {"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"", PLOVNIK_DRAW_BINARY,
                          "--resolution", "640x480", "draw1.dat"},
                         {}, folder.path);
        id = programWaitForWindow("Plovnik drawing", TIMEOUT, &p);
        usleep(1000000);
    }
    ASSERT_NE(id, "") << programWait(p, 1.0).output;
    drawStroke(id, {{400, 100}, {450, 150}});
    holdKey(id, "F1");
    ProgramResult r = quit(id, p);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const std::string reason = mounted ? "no space left on device" : "file too large";
    EXPECT_NE(r.output.find("plovnik-draw: cannot write draw1.dat (" + reason + "); not saved\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(folder / "draw1.dat"), drawing);
    std::vector<std::string> left = {"draw1.dat"};
    if (mounted)
        left.push_back("fill");
    EXPECT_EQ(folder.files(), left) << "no temporary file is left";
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

namespace {

// CPU seconds a running process has used so far, all its threads together (from /proc).
double cpuSeconds(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')'); // the name may hold spaces; the fields after it do not
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// Whether the window's pixel at (x, y), y from the top, is dark: a stroke or the mouse's dot on the sheet.
bool darkAt(Display* display, const std::string& id, int x, int y) {
    // Read from the screen: the window's drawing is in a child window of another visual, which an
    // image of the window itself need not show.
    Window root = DefaultRootWindow(display), child;
    int screenX = 0, screenY = 0;
    if (!XTranslateCoordinates(display, (Window)std::stoul(id), root, x, y, &screenX, &screenY, &child))
        return false;
    XImage* image = XGetImage(display, root, screenX, screenY, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ((pixel >> 16) & 0xff) < 40 && ((pixel >> 8) & 0xff) < 40 && (pixel & 0xff) < 40;
}

// Waits until darkAt(x, y) is as dark says; false after TIMEOUT seconds or when the program has ended.
bool waitForPixel(Display* display, const std::string& id, int x, int y, bool dark, pid_t pid) {
    for (int i = 0; i < TIMEOUT * 50; i++) {
        if (darkAt(display, id, x, y) == dark)
            return true;
        siginfo_t ended = {};
        if (waitid(P_PID, (id_t)pid, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return false; // ended, and left for the caller to collect
        usleep(20000);
    }
    return false;
}

struct LargeRun {
    long peakKilobytes = 0; // peak resident memory
    double frameCpu = 0;    // CPU seconds from a mouse move until its dot was seen: one or two frames
    double quitCpu = 0;     // CPU seconds from F1 and Escape to the end
    int exitStatus = -1;
    std::string saved; // draw1.dat afterwards
    std::string output;
};

// Runs plovnik-draw on draw1.dat in folder: waits for the drawing's first frame (the sheet at window
// pixel (500, 400), black before, and the stroke over (200, 240)), measures one frame by moving the mouse to
// an empty spot and waiting for its dot, then types F1 and Escape at once, which a slow frame gets together.
LargeRun runLarge(const Folder& folder, Display* display) {
    LargeRun run;
    xdotool("mousemove 600 450"); // away from where the frame is measured: the dot shows from the start
    Program p;
    std::string id = startDraw(folder, {"draw1.dat"}, &p);
    EXPECT_NE(id, "");
    bool drawn = id != "" && waitForPixel(display, id, 500, 400, false, p.pid) &&
                 waitForPixel(display, id, 200, 240, true, p.pid);
    EXPECT_TRUE(drawn) << "the drawing's first frame";
    if (drawn) {
        double before = cpuSeconds(p.pid);
        xdotool("mousemove --window " + id + " 500 400");
        EXPECT_TRUE(waitForPixel(display, id, 500, 400, true, p.pid)) << "the mouse's dot";
        double seen = cpuSeconds(p.pid);
        run.frameCpu = seen - before;
        xdotool("key --window " + id + " F1 Escape");
        run.quitCpu = -cpuSeconds(p.pid);
    }
    if (id == "")
        return run;
    int status = 0;
    struct rusage usage = {};
    pid_t done = 0;
    for (int i = 0; i < TIMEOUT * 50 && (done = wait4(p.pid, &status, WNOHANG, &usage)) == 0; i++)
        usleep(20000);
    if (done == 0)
        kill(p.pid, SIGKILL);
    p.ended = done == p.pid;
    p.waitStatus = status;
    ProgramResult r = programWait(p, TIMEOUT);
    run.output = r.output;
    run.exitStatus = r.exitStatus;
    run.peakKilobytes = usage.ru_maxrss;
    run.quitCpu += (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                   (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.saved = readFile(folder / "draw1.dat");
    return run;
}

// A drawing of one stroke of count points, back and forth along the middle row of a 640 x 480
// window from x = 100 to 300 in pixel steps.
std::string backAndForth(int count) {
    std::string out;
    putInt(&out, count);
    putInt(&out, 3);
    putFloat(&out, 100);
    putFloat(&out, 240);
    for (int i = 1; i < count; i++) {
        putFloat(&out, (i - 1) % 400 < 200 ? -1.0f : 1.0f);
        putFloat(&out, 0);
    }
    return out;
}

} // namespace

TEST(DrawLarge, TheLargestDrawingKeepsMemoryAndFramesInProportion) {
    // Drawings of a tenth of the editor's points and of all of them: memory grows in proportion to
    // the points between the two (what any large drawing costs once is in both), and Escape ends the
    // program within a few frames, counted as CPU time so a busy machine does not matter. F1 typed
    // with the Escape saves the loaded drawing byte for byte before the end.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int counts[2] = {SPLINE_EDITOR_POINTS / 10, SPLINE_EDITOR_POINTS};
    LargeRun runs[2];
    for (int i = 0; i < 2; i++) {
        Folder folder;
        std::string drawing = backAndForth(counts[i]);
        writeFile(folder / "draw1.dat", drawing);
        runs[i] = runLarge(folder, display);
        const LargeRun& run = runs[i];
        EXPECT_EQ(run.exitStatus, 0) << counts[i] << " points: " << run.output;
        EXPECT_TRUE(run.saved == drawing) << counts[i] << " points: F1 before Escape saved it unchanged";
        printf("%d points: peak %ld kB, a frame %.2f s of CPU, F1 and Escape %.2f s\n", counts[i],
               run.peakKilobytes, run.frameCpu, run.quitCpu);
        EXPECT_GT(run.frameCpu, 0.0) << counts[i] << " points";
        EXPECT_LT(run.quitCpu, 10 * run.frameCpu + 1.0)
            << counts[i] << " points: Escape took " << run.quitCpu << " s of CPU, a frame " << run.frameCpu;
    }
    XCloseDisplay(display);
    // The editor keeps about 40 bytes a point and about 64 more for the stroke being drawn; a stroke
    // drawn as one primitive took 20 000. AddressSanitizer's redzones and shadow memory add to every
    // allocation (565 bytes a point measured under it).
#ifdef __SANITIZE_ADDRESS__
    const long perPointBytes = 1500;
#else
    const long perPointBytes = 500;
#endif
    long grown = runs[1].peakKilobytes - runs[0].peakKilobytes;
    EXPECT_LT(grown * 1024, (long)(counts[1] - counts[0]) * perPointBytes)
        << "peak " << runs[0].peakKilobytes << " kB with " << counts[0] << " points, "
        << runs[1].peakKilobytes << " kB with " << counts[1];
}
