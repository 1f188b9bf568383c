// The drawing program's time line: a plain sheet under the spline editor (whose strokes are drawn
// black), the editor itself, and help lines along the top of the window: the keys, the editor's
// state with the drawing's file and the last save, and the last report about a file. The drawing
// file named on the command line is loaded when the editor starts.
#include "shows/drawing.h"

#include <stdio.h>
#include <string.h>

#include "core/input.h"
#include "app/main.h"
#include "core/window.h"
#include "menu/menu.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/graphics.h"
#include "splines/splineEditor.h"

static const char* const FOREVER = "#9999:00"; // end of every window: the program ends when the person quits
// A mid-tone sheet: the editor draws curves black, and white once Shift or Ctrl has shown points.
static const float SHEET_RED = 0.42f, SHEET_GREEN = 0.47f, SHEET_BLUE = 0.55f;
static const int HELP_MARGIN = 8;        // window pixels from the top-left corner
static const int HELP_HEIGHT = 13;       // the bitmap font's height
static const int HELP_LINE_SPACING = 16; // window pixels from one help line to the next
static const int HELP_SIZE = 1024;       // characters of a help line, with the terminator (paths are long)

static void sheetRun(PlayerScene* scene) {
    (void)scene;
    drawClearColor(SHEET_RED, SHEET_GREEN, SHEET_BLUE, 1);
    drawClear(DRAW_CLEAR_COLOR);
    drawClearColor(0, 0, 0, 1);
}

static void editorInit(PlayerScene* scene) {
    (void)scene;
    splineEditorSetInput(inputGetState()); // the frame loop's poll fills it before every frame
    splineEditorInit();
    // The editor reports a file it cannot read whole, on standard error and on the help line.
    const char* file = mainGetSettings()->file;
    if (file)
        splineEditorLoad(file);
}

static void editorRun(PlayerScene* scene) {
    (void)scene;
    splineEditorRun(getWindowWidth(), getWindowHeight());
}

static void editorDeinit(PlayerScene* scene) {
    (void)scene;
    splineEditorDeinit();
}

bool drawingHelpLine(int line, char* out, int size) {
    const char* file = splineEditorGetFileName();
    const char* saved = splineEditorGetLastSaved();
    switch (line) {
    case 0:
        snprintf(out, (size_t)size, "mouse draw, Ctrl drag, Ctrl+Z undo, F1/F2 save, Esc quit");
        return true;
    case 1:
        snprintf(out, (size_t)size, "PgUp/PgDn width %u, 1-9 spacing %d, strokes %d",
                 splineEditorGetLineWidth(), splineEditorGetSpacing(), splineEditorGetStrokeCount());
        return true;
    case 2:
        snprintf(out, (size_t)size, "file %s, saved %s", file[0] ? file : "(new drawing)",
                 saved[0] ? saved : "-");
        return true;
    case 3:
        snprintf(out, (size_t)size, "%s", splineEditorGetMessage());
        return out[0] != '\0';
    default:
        return false;
    }
}

static void helpInit(PlayerScene* scene) {
    (void)scene;
    gui_font_init(); // the bitmap font's lists belong to this window's context
}

static void helpRun(PlayerScene* scene) {
    (void)scene;
    char line[HELP_SIZE];
    drawDisable(DRAW_TEXTURE_2D);
    perspective2dBegin(getWindowWidth(), getWindowHeight());
    drawColor3f(1, 1, 1);
    for (int i = 0; drawingHelpLine(i, line, sizeof line); i++) {
        drawRasterPos2i(HELP_MARGIN, getWindowHeight() - HELP_MARGIN - HELP_HEIGHT - i * HELP_LINE_SPACING);
        print_string(line);
    }
    perspective2dEnd();
    drawColor3f(1, 1, 1);
}

void drawingInit(void) {
    addPlayerScene("SHEET", "0:00", FOREVER, nullptr, sheetRun, nullptr);
    addPlayerScene("EDITOR", "0:00", FOREVER, editorInit, editorRun, editorDeinit);
    addPlayerScene("HELP", "0:00", FOREVER, helpInit, helpRun, nullptr);
}

static float drawingLength(void) {
    return -1.0f;
}

const Timeline* getDrawingTimeline(void) {
    static const Timeline drawing = {"Plovnik drawing", drawingInit, drawingLength, nullptr};
    return &drawing;
}
