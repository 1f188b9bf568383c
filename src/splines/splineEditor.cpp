// The interactive spline editor: freehand strokes sampled into control points of natural cubic
// splines, dragging single points, undoing the last stroke, saving to and loading from the
// drawing format, all in fixed slots; plus the cubic Bezier helpers.
// Depends on the input record handed to it (the mouse and the keys of the last poll), on the
// window size handed to each frame, on the two-dimensional pixel view of graphics, on the drawing layer, on
// cubicSpline and on the drawing format of spline, and on debugPrint for the one-line reports about files.
#include "splines/splineEditor.h"

#include <errno.h>
#include <fcntl.h> // open with O_EXCL, AT_FDCWD: a save never replaces a file it did not mean to
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h> // renameat2 with RENAME_NOREPLACE: a finished save takes a free name atomically
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/debugPrint.h"
#include "platform/input.h" // the record of the last poll, handed down by the program
#include "render/draw.h"
#include "render/graphics.h"
#include "splines/cubicSpline.h"
#include "splines/spline.h"

static const int32_t SLOT_WIDTH_START = 3;      // line width (pixels) of a newly started slot
static const signed char LINE_REDRAW_START = 4; // spacing (pixels) before the number keys choose one
static const uint32_t LINE_WIDTH_START = 3;     // width (pixels) before Page Up and Page Down change it
static const int CURVE_STEPS = 12;              // line-strip vertices per segment
static const float PICK_DISTANCE = 10.0f;       // half side (pixels) of the box a dragged point is picked in
static const float SHOWN_POINT_SIZE = 10.0f;    // size (pixels) of control points shown with Ctrl or Shift
static const char* const SAVE_NAME = "draw%d.dat";
static const int SAVE_NAME_SIZE = 32;   // holds "draw%d.dat" for every int
static const int TEMP_NAME_SIZE = 64;   // holds ".draw%d.dat.%d.%d" for every int
static const int TEMP_ATTEMPTS = 100;   // temporary names tried before a save gives up
static const int STRIP_VERTICES = 4096; // most vertices handed to the drawing layer at once
// Vertices after which drawing waits until the renderer has drawn them: a renderer on the processor
// keeps what it was given until then, and on a large drawing that would grow with every point.
static const int FINISH_VERTICES = 1 << 17;
// Every frame draws each point as CURVE_STEPS curve vertices: a drawing of more points than this
// would take more memory and time than a frame can have.
static const int32_t POINTS_MAX = SPLINE_EDITOR_POINTS;
static const size_t LOAD_LIMIT = 64 * 1024 * 1024; // bytes: a longer file is not a drawing to read
static const int MESSAGE_SIZE = 512;               // longest report kept for the help line
static const int PATH_SIZE = PATH_MAX;             // longest file name kept, with its terminator

// One control point of a stroke, in window pixels with y from the bottom.
struct EditorPoint {
    float x;
    float y;
    EditorPoint* next;
};

// The slots, indexed by slot number. Slots past the current one are always empty.
static EditorPoint* bSHead[SPLINE_EDITOR_SLOTS];    // first point of the slot's stroke
static EditorPoint* bSTail[SPLINE_EDITOR_SLOTS];    // last point of the slot's stroke
static int32_t bezierPointNum[SPLINE_EDITOR_SLOTS]; // number of points in the slot
static int32_t splineWidth[SPLINE_EDITOR_SLOTS];    // line width of the slot's curve (pixels)
static int32_t splinesNum = 0;                      // the current slot, which new points extend
static int32_t splinesMax = 1;                      // slots in use: always splinesNum + 1
// The slot's record as it was read from a file (head and points), written back as it was so that
// a loaded drawing saves byte for byte; null for a stroke drawn here or one whose point was moved.
static unsigned char* slotRecord[SPLINE_EDITOR_SLOTS];
static int32_t pointTotal = 0;          // points in all slots, at most POINTS_MAX
static EditorPoint* dragSpline = NULL;  // the point being dragged, or none
static int dragSlot = 0;                // the slot of dragSpline
static int tempSerial = 0;              // tells this run's temporary save names apart
static int queuedVertices = 0;          // vertices drawn since the last wait for the renderer
static int32_t saveCount = 1;           // number in the next F1 save's file name
static char lastSaved[PATH_SIZE] = "";  // full path of the file last written
static char fileName[PATH_SIZE] = "";   // the drawing's file: loaded or last saved
static char message[MESSAGE_SIZE] = ""; // the last report about a file, for the help line
// While a caller that takes the reason loads a file: reports go to the help line only, and
// reportsHeld counts them, so the load can hand the last one over or print it after all.
static bool holdReports = false;
static int reportsHeld = 0;
// The one file F1 may replace when it finds it in place: the drawing loaded whole or last written in
// this run, known by device and inode so that a file of the same name from elsewhere is not it.
static bool ownedValid = false;
static dev_t ownedDev = 0;
static ino_t ownedIno = 0;
static signed char lineRedraw = LINE_REDRAW_START; // spacing chosen with the number keys (pixels)
static uint32_t lineWidth = LINE_WIDTH_START;      // width stepped with Page Up and Page Down (pixels)
static const InputState idleInput = {};            // read while no record was handed in
static const InputState* input = &idleInput;       // the record of the last poll, handed in by the program

// ---- Slots

// Frees the slot's points and empties it; a drag of one of them ends with it.
static void freeSlot(int slot) {
    EditorPoint* p = bSHead[slot];
    while (p) {
        EditorPoint* next = p->next;
        if (p == dragSpline)
            dragSpline = NULL;
        free(p);
        p = next;
    }
    free(slotRecord[slot]);
    slotRecord[slot] = NULL;
    pointTotal -= bezierPointNum[slot];
    bSHead[slot] = bSTail[slot] = NULL;
    bezierPointNum[slot] = 0;
}

// The width the keys chose, held to its range.
static int32_t currentWidth(void) {
    uint32_t w = lineWidth < LINE_WIDTH_MIN   ? LINE_WIDTH_MIN
                 : lineWidth > LINE_WIDTH_MAX ? LINE_WIDTH_MAX
                                              : lineWidth;
    return (int32_t)w;
}

// Slots before the current one hold finished strokes; the current one is the stroke being drawn, or
// empty. The last slot is only ever that open one, so the editor holds SPLINE_EDITOR_SLOTS - 1
// finished strokes and a finished stroke is never joined by the next.
static bool slotsFull(void) {
    return splinesNum >= SPLINE_EDITOR_SLOTS - 1;
}

// Finishes the current stroke: the next slot becomes current, empty and of the given width. False,
// changing nothing, when the slots are full.
static bool startSlot(int32_t width) {
    if (slotsFull())
        return false;
    splinesNum++;
    splinesMax++;
    freeSlot(splinesNum);
    splineWidth[splinesNum] = width;
    return true;
}

// Appends a point to the slot; false when memory runs out or the editor holds POINTS_MAX points.
static bool appendPoint(int slot, float x, float y) {
    if (pointTotal >= POINTS_MAX)
        return false;
    EditorPoint* p = (EditorPoint*)malloc(sizeof(EditorPoint));
    if (!p)
        return false;
    p->x = x;
    p->y = y;
    p->next = NULL;
    if (bSTail[slot])
        bSTail[slot]->next = p;
    else
        bSHead[slot] = p;
    bSTail[slot] = p;
    bezierPointNum[slot]++;
    pointTotal++;
    return true;
}

// Frees every slot and puts every setting back to where a fresh editor starts.
static void resetEditor(void) {
    for (int slot = 0; slot < SPLINE_EDITOR_SLOTS; slot++) {
        freeSlot(slot);
        splineWidth[slot] = 0;
    }
    splineWidth[0] = SLOT_WIDTH_START;
    splinesNum = 0;
    splinesMax = 1;
    dragSpline = NULL;
    dragSlot = 0;
    saveCount = 1;
    lastSaved[0] = fileName[0] = message[0] = '\0';
    ownedValid = false;
    lineRedraw = LINE_REDRAW_START;
    lineWidth = LINE_WIDTH_START;
}

// Keeps a report for the help line and writes it once on standard error.
static void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (holdReports) {
        reportsHeld++;
        return;
    }
    // Keyed by its text: each distinct report reaches standard error once, repeats only the help line.
    debugReportFile(message, "%s", message);
}

// "1 stroke", "2 strokes".
static const char* strokes(int n) {
    return n == 1 ? "stroke" : "strokes";
}

// ---- Editing

// Starts dragging the first point, in slot order, whose box of PICK_DISTANCE about it holds (x, y),
// if there is one.
static void pickPoint(float x, float y) {
    for (int slot = 0; slot < splinesMax; slot++)
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            if (p->x - PICK_DISTANCE <= x && x <= p->x + PICK_DISTANCE && p->y - PICK_DISTANCE <= y &&
                y <= p->y + PICK_DISTANCE) {
                dragSpline = p;
                dragSlot = slot;
                return;
            }
}

// Moves the dragged point to (x, y); its stroke is then no longer the record it was loaded from.
static void dragTo(float x, float y) {
    if (dragSpline->x == x && dragSpline->y == y)
        return;
    dragSpline->x = x;
    dragSpline->y = y;
    free(slotRecord[dragSlot]);
    slotRecord[dragSlot] = NULL;
}

// Adds a freehand point to the current stroke unless it lies within lineRedraw of the last one on both axes.
static void addFreehandPoint(float x, float y) {
    if (slotsFull()) {
        report("the drawing is full (%d strokes); undo a stroke to draw another", SPLINE_EDITOR_SLOTS - 1);
        return;
    }
    EditorPoint* last = bSTail[splinesNum];
    if (last && fabsf(last->x - x) <= (float)lineRedraw && fabsf(last->y - y) <= (float)lineRedraw)
        return;
    if (pointTotal >= POINTS_MAX) {
        report("the drawing is full (%d points); undo a stroke to draw more", POINTS_MAX);
        return;
    }
    appendPoint(splinesNum, x, y);
}

// ---- Drawing

// A line strip or a run of points handed to the drawing layer in pieces of at most STRIP_VERTICES
// vertices, so that the layer's working memory for one primitive stays small however long a stroke
// is. Each piece of a strip starts on the vertex the last one ended on: the lines are the same.
struct Pieces {
    DrawPrimitive primitive;
    int count;          // vertices in the open piece
    float lastX, lastY; // the last vertex, in window pixels
};

static void piecesBegin(Pieces* pieces, DrawPrimitive primitive) {
    pieces->primitive = primitive;
    pieces->count = 0;
    drawBegin(primitive);
}

static void piecesVertex(Pieces* pieces, float x, float y) {
    if (pieces->count == STRIP_VERTICES) {
        drawEnd();
        queuedVertices += STRIP_VERTICES;
        if (queuedVertices >= FINISH_VERTICES) {
            drawFinish();
            queuedVertices = 0;
        }
        drawBegin(pieces->primitive);
        pieces->count = 0;
        if (pieces->primitive == DRAW_LINE_STRIP) {
            drawVertex2f(pieces->lastX, pieces->lastY);
            pieces->count = 1;
        }
    }
    drawVertex2f(x, y);
    pieces->lastX = x;
    pieces->lastY = y;
    pieces->count++;
}

// Draws the slot's curve, and with Ctrl its control polygon, with Ctrl or Shift its points.
static void drawSlot(int slot) {
    int32_t count = bezierPointNum[slot];
    if (count <= 0)
        return;
    CubicSegment* points = (CubicSegment*)calloc((size_t)count, sizeof(CubicSegment));
    CubicSegment* segments = (CubicSegment*)calloc((size_t)count, sizeof(CubicSegment));
    if (!points || !segments) {
        free(points);
        free(segments);
        return;
    }
    int32_t i = 0;
    for (EditorPoint* p = bSHead[slot]; p && i < count; p = p->next, i++) {
        points[i].ax = p->x;
        points[i].ay = p->y;
    }
    // One point makes no segment: its strip is empty.
    int32_t n = calcNaturalCubic(segments, count - 1, points) ? count - 1 : 0;

    Pieces pieces;
    drawLineWidth((float)splineWidth[slot]);
    piecesBegin(&pieces, DRAW_LINE_STRIP);
    for (int32_t k = 0; k < n; k++) {
        const CubicSegment& s = segments[k];
        for (int step = 0; step < CURVE_STEPS; step++) {
            float u = (float)step / (float)CURVE_STEPS;
            piecesVertex(&pieces, ((s.dx * u + s.cx) * u + s.bx) * u + s.ax,
                         ((s.dy * u + s.cy) * u + s.by) * u + s.ay);
        }
    }
    drawEnd();

    if (input->ctrlPressed) {
        drawLineWidth(1.0f);
        drawColor3f(0.0f, 0.0f, 1.0f);
        piecesBegin(&pieces, DRAW_LINE_STRIP);
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            piecesVertex(&pieces, p->x, p->y);
        drawEnd();
        drawColor3f(1.0f, 0.0f, 0.0f);
    }
    if (input->ctrlPressed || input->shiftPressed) {
        drawPointSize(SHOWN_POINT_SIZE);
        piecesBegin(&pieces, DRAW_POINTS);
        for (EditorPoint* p = bSHead[slot]; p; p = p->next)
            piecesVertex(&pieces, p->x, p->y);
        drawEnd();
        drawColor3f(1.0f, 1.0f, 1.0f);
    }
    free(points);
    free(segments);
}

// ---- Files

// Writes every slot that has points as a record of the drawing format to f: a loaded stroke as the
// bytes it was read from, any other from its points. False when a write failed.
static bool writeRecords(FILE* f) {
    unsigned char bytes[SPLINE_RECORD_HEAD_SIZE];
    for (int slot = 0; slot < splinesMax; slot++) {
        size_t count = (size_t)bezierPointNum[slot];
        if (count == 0)
            continue;
        if (slotRecord[slot]) {
            size_t size = SPLINE_RECORD_HEAD_SIZE + count * SPLINE_RECORD_POINT_SIZE;
            if (fwrite(slotRecord[slot], 1, size, f) != size)
                return false;
            continue;
        }
        splineFormatWriteInt(bytes, bezierPointNum[slot]);
        splineFormatWriteInt(bytes + 4, splineWidth[slot]);
        if (fwrite(bytes, 1, SPLINE_RECORD_HEAD_SIZE, f) != SPLINE_RECORD_HEAD_SIZE)
            return false;
        // The first point is absolute, each later one the previous point minus itself.
        const EditorPoint* previous = NULL;
        for (const EditorPoint* p = bSHead[slot]; p; previous = p, p = p->next) {
            splineFormatWriteFloat(bytes, previous ? previous->x - p->x : p->x);
            splineFormatWriteFloat(bytes + 4, previous ? previous->y - p->y : p->y);
            if (fwrite(bytes, 1, SPLINE_RECORD_POINT_SIZE, f) != SPLINE_RECORD_POINT_SIZE)
                return false;
        }
    }
    return true;
}

static void reportWriteError(const char* name, int error) {
    char reason[128];
    debugSystemReason(error, reason, sizeof reason);
    report("cannot write %s (%s); not saved", name, reason);
}

// Writes the whole drawing into a new temporary file in the working folder, named after name (its
// name into tmp, its identity into st); with replacing, the file takes the mode of the one it is
// to replace. Every write, the flush to the disk and the close are checked: on any failure the
// temporary is removed again and the failure reported as one to write name.
static bool writeTemporary(const char* name, const struct stat* replacing, char* tmp, struct stat* st) {
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < TEMP_ATTEMPTS; attempt++) {
        snprintf(tmp, TEMP_NAME_SIZE, ".%s.%d.%d", name, (int)getpid(), tempSerial++);
        fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reportWriteError(name, errno);
        return false;
    }
    // The mode is the old file's rather than one from the umask; where it cannot be set, the save
    // goes on with the default, which loses nothing of the drawing.
    if (replacing)
        (void)fchmod(fd, replacing->st_mode & 07777);
    FILE* f = fdopen(fd, "wb");
    bool ok = f && fstat(fd, st) == 0 && writeRecords(f) && fflush(f) == 0 && fsync(fd) == 0;
    int error = errno;
    if (f ? fclose(f) != 0 : close(fd) != 0) {
        if (ok)
            error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp);
        reportWriteError(name, error);
    }
    return ok;
}

// Moves the written temporary to name: over the file there with replace, else only when no file
// has the name (EEXIST otherwise). 0 when moved, else the error; the temporary stays on an error.
static int placeTemporary(const char* tmp, const char* name, bool replace) {
    if (replace)
        return rename(tmp, name) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE // glibc's; the page's C library has no renameat2
    if (renameat2(AT_FDCWD, tmp, AT_FDCWD, name, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    // A file system that cannot move without replacing still refuses a link to a name in use.
    if (link(tmp, name) != 0)
        return errno;
    unlink(tmp);
    return 0;
}

// The save under name, whose file st describes, is done: it is now the drawing's file, the one F1
// may replace.
static void savedAs(const char* name, const struct stat& st) {
    ownedValid = true;
    ownedDev = st.st_dev;
    ownedIno = st.st_ino;
    snprintf(fileName, sizeof fileName, "%s", name);
    char full[PATH_MAX];
    snprintf(lastSaved, sizeof lastSaved, "%s", realpath(name, full) ? full : name);
}

// The save file name of a number.
static void saveName(char* out, int number) {
    snprintf(out, SAVE_NAME_SIZE, SAVE_NAME, number);
}

// F2: saves under the first number after saveCount that has no file yet, and leaves saveCount there
// (a save that fails leaves it as it was). The drawing is written whole first and then given the
// name only if it is still free, so a file that appears meanwhile is skipped, never replaced. The
// name written, or "" when nothing was.
static const char* saveToFreeNumber(void) {
    static char name[SAVE_NAME_SIZE];
    char tmp[TEMP_NAME_SIZE];
    struct stat st, there;
    bool written = false;
    const int32_t before = saveCount;
    while (saveCount < INT_MAX) {
        saveCount++;
        saveName(name, saveCount);
        if (lstat(name, &there) == 0)
            continue;
        if (!written && !writeTemporary(name, NULL, tmp, &st))
            break;
        written = true;
        int error = placeTemporary(tmp, name, false);
        if (error == 0) {
            savedAs(name, st);
            return name;
        }
        if (error != EEXIST) {
            reportWriteError(name, error);
            break;
        }
    }
    if (saveCount == INT_MAX)
        report("no free drawing file number is left; not saved");
    if (written)
        unlink(tmp);
    saveCount = before;
    return "";
}

// True when st is the drawing's own file: a regular file loaded whole or written in this run.
static bool isOwned(const struct stat& st) {
    return ownedValid && S_ISREG(st.st_mode) && st.st_dev == ownedDev && st.st_ino == ownedIno;
}

// F1: saves under saveCount. The file there is replaced only when it is the drawing's own (loaded
// whole or written in this run), and only by a whole drawing: it is written beside it first and
// moved over it once every byte is on the disk, so a failed save leaves the last one as it was. A
// file that was there before goes on existing, and the drawing is saved under the next free number
// instead, with a report saying so.
static void saveInPlace(void) {
    char name[SAVE_NAME_SIZE];
    char tmp[TEMP_NAME_SIZE];
    saveName(name, saveCount);
    struct stat st, there;
    bool exists = lstat(name, &there) == 0;
    if (!exists && errno != ENOENT) {
        reportWriteError(name, errno);
        return;
    }
    bool own = exists && isOwned(there);
    if (!exists || own) {
        if (!writeTemporary(name, own ? &there : NULL, tmp, &st))
            return;
        int error = EEXIST;
        // Looked at again just before the move: a file put there meanwhile is not the drawing's.
        if (!own)
            error = placeTemporary(tmp, name, false);
        else if (lstat(name, &there) == 0 && isOwned(there))
            error = placeTemporary(tmp, name, true);
        if (error == 0) {
            savedAs(name, st);
            return;
        }
        unlink(tmp);
        if (error != EEXIST) {
            reportWriteError(name, error);
            return;
        }
    }
    const char* saved = saveToFreeNumber();
    if (saved[0])
        report("%s was there before; saved as %s instead", name, saved);
}

// The number N of a path whose last part is "drawN.dat" as the editor names its saves, or -1.
static int drawingNumber(const char* path) {
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    if (strncmp(base, "draw", 4) != 0)
        return -1;
    const char* digits = base + 4;
    long n = 0;
    int count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; count++) {
        n = n * 10 + (digits[count] - '0');
        if (n >= INT_MAX)
            return -1;
    }
    // "draw03.dat" or "draw3.dat.bak" are not the editor's names.
    if (count == 0 || (count > 1 && digits[0] == '0') || strcmp(digits + count, ".dat") != 0)
        return -1;
    return (int)n;
}

// Reads a whole regular file of at most LOAD_LIMIT bytes into a new block (*size bytes, to be freed);
// null with a report otherwise. Opened without blocking, so a pipe cannot stall the program.
static unsigned char* readDrawingFile(const char* path, size_t* size, struct stat* st) {
    char reason[128];
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        debugSystemReason(errno, reason, sizeof reason);
        report("cannot read \"%s\" (%s); nothing loaded", path, reason);
        return NULL;
    }
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        report("cannot read \"%s\" (not a regular file); nothing loaded", path);
        return NULL;
    }
    bool tooLarge = (uint64_t)st->st_size > LOAD_LIMIT;
    // Room for the size fstat gave and one byte more, so a file that grows meanwhile is noticed; the
    // block grows with it only up to one byte past the limit.
    size_t room = tooLarge ? 1 : (size_t)st->st_size + 1;
    size_t have = 0;
    unsigned char* data = (unsigned char*)malloc(room);
    while (data && !tooLarge) {
        if (have == room) {
            if (room > LOAD_LIMIT) {
                tooLarge = true;
                break;
            }
            size_t more = room > LOAD_LIMIT / 2 ? LOAD_LIMIT + 1 : 2 * room;
            unsigned char* bigger = (unsigned char*)realloc(data, more);
            if (!bigger) {
                free(data);
                data = NULL;
                break;
            }
            data = bigger;
            room = more;
        }
        ssize_t got = read(fd, data + have, room - have);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            debugSystemReason(errno, reason, sizeof reason);
            report("cannot read \"%s\" (%s); nothing loaded", path, reason);
            free(data);
            close(fd);
            return NULL;
        }
        have += (size_t)got;
    }
    if (!data) {
        close(fd);
        report("cannot read \"%s\" (out of memory); nothing loaded", path);
        return NULL;
    }
    close(fd);
    if (tooLarge) {
        free(data);
        report("%s: larger than %d MB, too large for a drawing; nothing loaded", path,
               (int)(LOAD_LIMIT / (1024 * 1024)));
        return NULL;
    }
    *size = have;
    return data;
}

// Puts the strokes of the drawing-format bytes into the slots from the current one on, each a
// finished stroke; reports a drawing that could not be read whole. True when it was read whole.
static bool loadRecords(const char* path, const unsigned char* data, size_t size) {
    size_t pos = 0;
    int loaded = 0;
    SplineRecord record;
    for (;;) {
        SplineRecordStatus status = splineFormatNextRecord(data, size, &pos, &record);
        if (status == SPLINE_RECORD_END) {
            if (loaded == 0)
                report("%s: holds no stroke; nothing loaded", path);
            return true;
        }
        if (status != SPLINE_RECORD_READ && loaded == 0) {
            report("%s: not a drawing file; nothing loaded", path);
            return false;
        }
        int stroke = loaded + 1;
        if (status == SPLINE_RECORD_CUT) {
            report("%s: ends inside stroke %d; %d %s loaded", path, stroke, loaded, strokes(loaded));
            return false;
        }
        if (status == SPLINE_RECORD_NO_POINTS) {
            report("%s: stroke %d has no points; %d %s loaded", path, stroke, loaded, strokes(loaded));
            return false;
        }
        if (status == SPLINE_RECORD_BAD_POINT) {
            report("%s: stroke %d has a point that is not a number; %d %s loaded", path, stroke, loaded,
                   strokes(loaded));
            return false;
        }
        if (slotsFull() && loaded == 0) {
            report("%s: the drawing is full (%d strokes); nothing loaded", path, SPLINE_EDITOR_SLOTS - 1);
            return false;
        }
        if (slotsFull()) {
            report("%s: holds more strokes than the editor's %d; %d %s loaded", path, SPLINE_EDITOR_SLOTS - 1,
                   loaded, strokes(loaded));
            return false;
        }
        if (record.count > POINTS_MAX - pointTotal && loaded == 0) {
            report("%s: stroke 1 passes the editor's %d points; nothing loaded", path, POINTS_MAX);
            return false;
        }
        if (record.count > POINTS_MAX - pointTotal) {
            report("%s: stroke %d passes the editor's %d points; %d %s loaded", path, stroke, POINTS_MAX,
                   loaded, strokes(loaded));
            return false;
        }
        // A stored width out of range is held to it, as the width keys hold the width.
        int32_t width = record.width < (int32_t)LINE_WIDTH_MIN   ? (int32_t)LINE_WIDTH_MIN
                        : record.width > (int32_t)LINE_WIDTH_MAX ? (int32_t)LINE_WIDTH_MAX
                                                                 : record.width;
        splineWidth[splinesNum] = width;
        size_t recordSize = SPLINE_RECORD_HEAD_SIZE + (size_t)record.count * SPLINE_RECORD_POINT_SIZE;
        slotRecord[splinesNum] = (unsigned char*)malloc(recordSize);
        bool whole = slotRecord[splinesNum] != NULL;
        if (whole)
            memcpy(slotRecord[splinesNum], record.points - SPLINE_RECORD_HEAD_SIZE, recordSize);
        float x = 0, y = 0;
        for (int32_t k = 0; whole && k < record.count; k++) {
            splineRecordPoint(&record, k, &x, &y);
            whole = appendPoint(splinesNum, x, y);
        }
        if (!whole) {
            freeSlot(splinesNum);
            report("%s: out of memory in stroke %d; %d %s loaded", path, stroke, loaded, strokes(loaded));
            return false;
        }
        startSlot(currentWidth());
        loaded++;
    }
}

// ---- Public operations

void splineEditorInit(void) {
    // Whatever an earlier session left is freed, so init twice in a row neither leaks nor keeps strokes.
    resetEditor();
}

void splineEditorDeinit(void) {
    resetEditor();
}

// The number keys of the main row choose the spacing; 6 repeats 5's value. Page Up and Page Down
// step the width, one step per press, held to its range.
static void applySettingKeys(void) {
    static const signed char spacings[9] = {5, 10, 15, 20, 25, 25, 30, 35, 40};
    for (int i = 0; i < input->keyPressCount && i < INPUT_KEY_PRESSES_MAX; i++) {
        InputKey key = input->keyPresses[i];
        if (key >= INPUT_KEY_1 && key <= INPUT_KEY_9)
            lineRedraw = spacings[key - INPUT_KEY_1];
        else if (key == INPUT_KEY_PAGE_UP && lineWidth < LINE_WIDTH_MAX)
            lineWidth++;
        // Held at 1: below it the unsigned width would wrap to a line wider than any window.
        else if (key == INPUT_KEY_PAGE_DOWN && lineWidth > LINE_WIDTH_MIN)
            lineWidth--;
    }
}

void splineEditorSetInput(const InputState* state) {
    input = state ? state : &idleInput;
}

void splineEditorRun(int windowWidth, int windowHeight) {
    applySettingKeys();
    const int mouseX = input->mouseX, mouseY = input->mouseY;
    const unsigned char ctrlPressed = input->ctrlPressed;
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawEnable(DRAW_BLEND);
    drawColor3f(0.0f, 0.0f, 0.0f);
    drawPointSize((float)currentWidth());
    perspective2dBegin(windowWidth, windowHeight);

    // A drag lasts as long as Ctrl stays down, also after the button is let go.
    if (ctrlPressed && dragSpline)
        dragTo((float)mouseX, (float)mouseY);
    if (!ctrlPressed)
        dragSpline = NULL;

    // The open stroke follows the width keys; a finished one keeps the width it was drawn with.
    splineWidth[splinesNum] = currentWidth();

    // The frame's presses and releases in the order they came, each where it happened: a stroke
    // starts at its press and ends at its release (with the spacing test), even when the mouse
    // moved on in the same frame, and a tap makes a one-point stroke.
    for (int i = 0; i < input->mouseButtonCount && i < MOUSE_BUTTON_EVENTS_MAX; i++) {
        const MouseButtonEvent& e = input->mouseButtons[i];
        if (e.pressed && ctrlPressed) {
            if (!dragSpline)
                pickPoint((float)e.x, (float)e.y);
        } else if (e.pressed) {
            addFreehandPoint((float)e.x, (float)e.y);
        } else if (bezierPointNum[splinesNum] > 0) {
            if (!ctrlPressed)
                addFreehandPoint((float)e.x, (float)e.y);
            startSlot(currentWidth());
        }
    }

    // Undo removes the stroke being drawn, or else the last finished one, whose slot becomes the
    // open one: the next freehand point starts a new stroke rather than extending the one before.
    if (ctrlPressed && input->zPressed) {
        if (bezierPointNum[splinesNum] == 0 && splinesNum > 0) {
            splinesNum--;
            splinesMax--;
        }
        freeSlot(splinesNum);
        splineWidth[splinesNum] = currentWidth();
    }

    // A held button goes on with the stroke, or with Ctrl picks a point it comes over.
    if (input->buttonPressed) {
        if (ctrlPressed) {
            if (!dragSpline)
                pickPoint((float)mouseX, (float)mouseY);
        } else {
            addFreehandPoint((float)mouseX, (float)mouseY);
        }
    }

    // Curves take the current colour: black until a slot's points were shown, white after.
    for (int slot = 0; slot < splinesMax; slot++)
        drawSlot(slot);

    drawBegin(DRAW_POINTS);
    drawVertex2f((float)mouseX, (float)mouseY);
    drawEnd();

    perspective2dEnd();
    drawDisable(DRAW_BLEND);
    drawColor3f(1.0f, 1.0f, 1.0f);

    // A save starts a new report: the help line shows what this one had to say, if anything.
    if (input->f1Pressed || input->f2Pressed)
        message[0] = '\0';
    if (input->f1Pressed)
        saveInPlace();
    if (input->f2Pressed)
        saveToFreeNumber();
}

bool splineEditorLoad(const char* path, std::string* error) {
    bool whole = false;
    holdReports = error != NULL;
    reportsHeld = 0;
    if (path) {
        snprintf(fileName, sizeof fileName, "%s", path);
        // F1 goes on with the file's own number; whether it may replace the file is decided below.
        int number = drawingNumber(path);
        if (number >= 0)
            saveCount = number;
        // A stroke being drawn is finished first: loaded strokes never join it.
        if (bezierPointNum[splinesNum] > 0)
            startSlot(currentWidth());
        size_t size = 0;
        struct stat st;
        unsigned char* data = readDrawingFile(path, &size, &st);
        if (data) {
            // Only a drawing read whole may be replaced by F1: bytes the editor could not read would be lost.
            whole = loadRecords(path, data, size);
            if (whole) {
                ownedValid = true;
                ownedDev = st.st_dev;
                ownedIno = st.st_ino;
            }
            free(data);
        }
    }

    // The button state once, as a frame would see it: a release finishes the current stroke, a
    // held button extends it (without the spacing test).
    if (input->buttonReleased && bezierPointNum[splinesNum] > 0)
        startSlot(currentWidth());
    if (input->buttonPressed && !slotsFull())
        appendPoint(splinesNum, (float)input->mouseX, (float)input->mouseY);

    holdReports = false;
    if (!path && error)
        *error = "no drawing file named";
    else if (!whole && error)
        *error = message;
    else if (reportsHeld > 0)
        debugReportFile(message, "%s", message); // a note about a file that loaded is the viewer's
    return whole;
}

// ---- Curves

int calcNaturalCubic(CubicSegment* out, int32_t n, const CubicSegment* points) {
    if (n < 1 || !out || !points)
        return 0;
    size_t count = (size_t)n + 1;
    float* work = (float*)malloc(3 * count * sizeof(float));
    if (!work)
        return 0;
    float* D = work + 2 * count;
    const size_t stride = sizeof(CubicSegment) / sizeof(float);

    // x, then y: the same solve on the first and the fifth float of each record.
    for (int axis = 0; axis < 2; axis++) {
        const float* p = axis == 0 ? &points[0].ax : &points[0].ay;
        naturalCubicSlopes(p, stride, n, work, D);
        for (int32_t k = 0; k < n; k++) {
            float p0 = p[(size_t)k * stride], p1 = p[(size_t)(k + 1) * stride];
            float a = p0;
            float b = D[k];
            float c = 3.0f * (p1 - p0) - 2.0f * D[k] - D[k + 1];
            float d = 2.0f * (p0 - p1) + D[k] + D[k + 1];
            float* coefficients = axis == 0 ? &out[k].ax : &out[k].ay;
            coefficients[0] = a;
            coefficients[1] = b;
            coefficients[2] = c;
            coefficients[3] = d;
        }
    }
    free(work);
    return 1;
}

BezierPoint PointOnCubicBezier(const BezierPoint* controlPoints, float t) {
    const BezierPoint* P = controlPoints;
    float cx = 3.0f * (P[1].x - P[0].x);
    float bx = 3.0f * (P[2].x - P[1].x) - cx;
    float ax = P[3].x - P[0].x - cx - bx;
    float cy = 3.0f * (P[1].y - P[0].y);
    float by = 3.0f * (P[2].y - P[1].y) - cy;
    float ay = P[3].y - P[0].y - cy - by;
    float t2 = t * t;
    float t3 = t2 * t;
    BezierPoint out = {};
    out.x = ax * t3 + bx * t2 + cx * t + P[0].x;
    out.y = ay * t3 + by * t2 + cy * t + P[0].y;
    return out;
}

void ComputeBezier(const BezierPoint* controlPoints, int32_t count, BezierPoint* curve) {
    if (count <= 0)
        return;
    // One point is the curve's start: 1 / (count - 1) has no meaning there.
    float dt = count > 1 ? 1.0f / (float)(count - 1) : 0.0f;
    for (int32_t i = 0; i < count; i++)
        curve[i] = PointOnCubicBezier(controlPoints, (float)i * dt);
}

// ---- Status

int splineEditorGetCurrentSlot(void) {
    return splinesNum;
}

int splineEditorGetSlotsInUse(void) {
    return splinesMax;
}

int splineEditorGetStrokeCount(void) {
    int strokes = 0;
    for (int slot = 0; slot < splinesMax; slot++)
        strokes += bezierPointNum[slot] > 0 ? 1 : 0;
    return strokes;
}

int splineEditorGetPointCount(int slot) {
    return slot >= 0 && slot < SPLINE_EDITOR_SLOTS ? bezierPointNum[slot] : 0;
}

int splineEditorGetPoint(int slot, int index, float* x, float* y) {
    if (slot < 0 || slot >= SPLINE_EDITOR_SLOTS || index < 0)
        return 0;
    EditorPoint* p = bSHead[slot];
    for (int i = 0; p && i < index; i++)
        p = p->next;
    if (!p)
        return 0;
    *x = p->x;
    *y = p->y;
    return 1;
}

int splineEditorGetSlotWidth(int slot) {
    return slot >= 0 && slot < SPLINE_EDITOR_SLOTS ? splineWidth[slot] : 0;
}

unsigned splineEditorGetLineWidth(void) {
    return (unsigned)currentWidth();
}

int splineEditorGetSpacing(void) {
    return lineRedraw;
}

int splineEditorGetSaveCount(void) {
    return saveCount;
}

const char* splineEditorGetLastSaved(void) {
    return lastSaved;
}

const char* splineEditorGetFileName(void) {
    return fileName;
}

const char* splineEditorGetMessage(void) {
    return message;
}
