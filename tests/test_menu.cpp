// Tests of the start-up menu: widget records and hit tests, text placement and the bitmap font read
// back from a real OpenGL window, widget pictures, and the dialog driven with real X input, both
// in this process and through the show program.
#include <SDL.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main.h"
#include "core/input.h"
#include "core/window.h"
#include "menu/menu.h"
#include "player/player.h"
#include "render/draw.h"
#include "support/driverpin.h"
#include "support/program.h"
#include "support/testbench.h"

// The same glyph table the menu draws with, to compare the picture against.
#include "menu/menu_font.inc"

namespace {

const int DIALOG_WIDTH = 350;
const int DIALOG_HEIGHT = 130;

GuiComponent makeComponent(int type, int x, int y, int width, int height, const char* text,
                           int alignment = 0) {
    GuiComponent c = {};
    c.type = type;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = text;
    c.alignment = alignment;
    return c;
}

bool isDark(BenchPixel p) {
    return p.r < 100 && p.g < 100 && p.b < 100;
}
bool isWhite(BenchPixel p) {
    return p.r > 240 && p.g > 240 && p.b > 240;
}

// The drawing state the dialog sets up for its widgets, on a white frame.
void setUpDialogFrame() {
    drawViewport(0, 0, DIALOG_WIDTH, DIALOG_HEIGHT);
    drawEnable(DRAW_LINE_SMOOTH);
    drawClearColor(1, 1, 1, 1);
    drawLineWidth(1);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_ALPHA_TEST);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawOrtho(0, DIALOG_WIDTH, 0, DIALOG_HEIGHT, 0, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    gui_set_foreground_color();
}

// Pixels of the cells of text printed from the raster position (x, y), and of a one-pixel margin
// around them, that differ from the glyph table: ink must be dark, the rest white.
int glyphMismatches(const char* text, int x, int y) {
    const int n = (int)strlen(text), width = 10 * n + 2;
    std::vector<BenchPixel> region = benchReadRegion(x - 1, y - 3, width, 15);
    int mismatches = 0;
    for (int row = -1; row < 14; row++) {
        for (int col = -1; col < 10 * n + 1; col++) {
            bool expected = false;
            int cell = col / 10, cellCol = col % 10;
            if (col >= 0 && cell < n && cellCol < 8 && row >= 0 && row < 13)
                expected = (font_rasters[text[cell] - 32][row] >> (7 - cellCol)) & 1;
            BenchPixel p = region[(size_t)(row + 1) * width + (size_t)(col + 1)];
            bool ink = isDark(p);
            if (ink != expected || (!ink && !isWhite(p)))
                mismatches++;
        }
    }
    return mismatches;
}

// Where the raster position stands: on a cleared frame a marker glyph printed from it must sit
// with its cell's lower-left corner two rows below (x, y).
const char RASTER_MARKER[] = "H";
int markerMismatches(int x, int y) {
    drawClear(DRAW_CLEAR_COLOR);
    print_string(RASTER_MARKER);
    return glyphMismatches(RASTER_MARKER, x, y);
}

} // namespace

// ---- records ----

TEST(MenuRecords, HitTestIncludesAllFourEdges) {
    struct Case {
        int x, y, width, height; // widget
        int mx, my;              // mouse, dialog pixels
        int expected;
    };
    const Case cases[] = {
        {10, 100, 15, 15, 10, 100, 1}, {10, 100, 15, 15, 25, 115, 1}, {10, 100, 15, 15, 25, 100, 1},
        {10, 100, 15, 15, 10, 115, 1}, {10, 100, 15, 15, 17, 107, 1}, {10, 100, 15, 15, 9, 100, 0},
        {10, 100, 15, 15, 10, 116, 0}, {10, 100, 15, 15, 26, 107, 0}, {10, 100, 15, 15, 17, 99, 0},
        {0, 0, 0, 0, 0, 0, 1},         {0, 0, 0, 0, 1, 0, 0},         {0, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GuiComponent w = makeComponent(GUI_CHECK_BOX, c.x, c.y, c.width, c.height, "");
        EXPECT_EQ(gui_component_mouse_entered(&w, c.mx, c.my), c.expected)
            << "widget " << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << "), mouse ("
            << c.mx << ", " << c.my << ")";
    }
}

TEST(MenuRecords, DefaultSizeFollowsKindAndUnknownKindsKeepTheirSize) {
    struct Case {
        int type, width, height;
    };
    const Case cases[] = {{GUI_NONE, 7, 9},           {GUI_BUTTON, 50, 20},      {GUI_LABEL, 100, 15},
                          {GUI_CHECK_BOX, 15, 15},    {GUI_TEXT_AREA, 300, 200}, {GUI_COMBO_BOX, 100, 15},
                          {GUI_RADIO_BUTTON, 15, 15}, {GUI_DRAG_BUTTON, 50, 20}, {8, 7, 9}};
    for (const Case& c : cases) {
        GuiComponent w = makeComponent(GUI_NONE, 1, 2, 7, 9, "");
        gui_component_set_type(&w, c.type);
        gui_component_set_dimension2i(&w, 30, 40);
        EXPECT_EQ(w.x, 30);
        EXPECT_EQ(w.y, 40);
        EXPECT_EQ(w.width, c.width) << "kind " << c.type;
        EXPECT_EQ(w.height, c.height) << "kind " << c.type;
    }
    GuiComponent drag = {};
    gui_component_set_type(&drag, GUI_DRAG_BUTTON);
    EXPECT_FLOAT_EQ(drag.red, 0.8f);
    EXPECT_FLOAT_EQ(drag.green, 0.0f);
    EXPECT_FLOAT_EQ(drag.blue, 0.0f);
}

TEST(MenuRecords, GlyphTableSitsOnTheBaselineWithTwoDescenderRows) {
    for (int code = 32; code <= 126; code++) {
        const unsigned char* g = font_rasters[code - 32];
        bool ink = false;
        for (int row = 0; row < 13; row++)
            ink = ink || g[row] != 0;
        EXPECT_EQ(ink, code != ' ') << "code " << code;
        bool descends = g[0] != 0 || g[1] != 0;
        if (strchr("gjpqy", code)) {
            EXPECT_TRUE(descends) << (char)code;
        }
        if ((code >= 'A' && code <= 'Z' && code != 'Q') || (code >= '0' && code <= '9')) {
            EXPECT_FALSE(descends) << (char)code;
            EXPECT_NE(g[2], 0) << (char)code << " does not stand on the baseline";
        }
    }
}

// ---- drawing in a real window ----

// A window of the dialog's size with the drawing state the dialog sets up for its widgets.
class MenuDrawing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(DIALOG_WIDTH, DIALOG_HEIGHT));
        drawInit(windowGetProcAddress, DIALOG_WIDTH,
                 DIALOG_HEIGHT); // as the dialog does once its window is open
        gui_font_init();
    }
    static void TearDownTestSuite() { benchCloseWindow(); }

    void SetUp() override { setUpDialogFrame(); }
};

TEST_F(MenuDrawing, TextStartsWhereAlignmentAndFieldPlaceIt) {
    // The raster position after drawing is the start plus 10 pixels for each printable character:
    // text printed next continues there.
    enum Routine { DRAW, LABEL3I, LABEL5I };
    struct Case {
        const char* name;
        GuiComponent widget;
        Routine routine;
        int startX, startY, printable;
    };
    const Case cases[] = {
        {"centred button", makeComponent(GUI_BUTTON, 10, 10, 60, 25, "Demo", 1), DRAW, 20, 17, 4},
        {"check box text beside the box", makeComponent(GUI_CHECK_BOX, 160, 100, 15, 15, "fullscreen"), DRAW,
         178, 102, 10},
        {"12 characters centred in 60 pixels", makeComponent(GUI_BUTTON, 10, 50, 60, 25, "abcdefghijkl", 1),
         DRAW, 10, 57, 12},
        {"right-aligned in 100 pixels", makeComponent(GUI_LABEL, 50, 60, 100, 15, "ab", 2), DRAW, 130, 62, 2},
        {"alignment 7 is right", makeComponent(GUI_LABEL, 50, 60, 100, 15, "ab", 7), DRAW, 130, 62, 2},
        {"combo box field ends at the divider", makeComponent(GUI_COMBO_BOX, 100, 40, 100, 15, "abc", 1),
         DRAW, 125, 42, 3},
        {"odd height rounds down", makeComponent(GUI_TEXT_AREA, 20, 30, 200, 17, "x", 0), DRAW, 23, 33, 1},
        {"tab, newline and high codes print nothing",
         makeComponent(GUI_LABEL, 10, 10, 100, 15,
                       "a\tb\n\xc3\x7f"
                       "c",
                       0),
         DRAW, 13, 12, 3},
        {"label3i offset", makeComponent(GUI_NONE, 30, 20, 0, 15, "ab", 1), LABEL3I, 30 + 20 + 5, 20 + 3 + 2,
         2},
        {"label5i ignores the widget's corner", makeComponent(GUI_NONE, 300, 300, 0, 25, "Hi", 1), LABEL5I,
         100 + 20 + 5, 40 + 3 + 7, 2},
    };
    for (const Case& c : cases) {
        GuiComponent w = c.widget;
        drawRasterPos2i(0, 0);
        switch (c.routine) {
        case DRAW:
            gui_component_draw(&w);
            break;
        case LABEL3I:
            gui_component_draw_label3i(&w, 5, 3, 60);
            break;
        case LABEL5I:
            gui_component_draw_label5i(&w, 100, 40, 5, 3, 60);
            break;
        }
        EXPECT_EQ(markerMismatches(c.startX + 10 * c.printable, c.startY), 0) << c.name;
    }
}

TEST_F(MenuDrawing, GlyphsMatchTheTableWithDescendersBelowTheRasterPosition) {
    const char text[] = "Ag_|";
    const int x0 = 100, y0 = 50;
    drawColor3f(0, 0, 0);
    drawRasterPos2i(x0, y0);
    print_string(text);
    EXPECT_EQ(glyphMismatches(text, x0, y0), 0)
        << "glyph pixels differ from the table (bottom row at raster y - 2)";
    EXPECT_EQ(markerMismatches(x0 + 10 * (int)strlen(text), y0), 0);
}

TEST_F(MenuDrawing, NullTextDrawsNothing) {
    GuiComponent button = makeComponent(GUI_BUTTON, 10, 10, 60, 25, nullptr, 1);
    gui_component_draw(&button);
    drawRasterPos2i(200, 60);
    print_string(nullptr);
    EXPECT_EQ(markerMismatches(200, 60), 0);
}

TEST_F(MenuDrawing, CheckBoxShowsACrossOnlyWhenTicked) {
    for (int ticked = 0; ticked <= 1; ticked++) {
        SetUp();
        GuiComponent box = makeComponent(GUI_CHECK_BOX, 160, 100, 15, 15, "fullscreen");
        box.value = ticked;
        gui_component_draw(&box);
        EXPECT_EQ(isDark(benchReadPixel(167, 107)), ticked == 1) << "centre, ticked " << ticked;
        // The cross runs corner to corner: its arms reach the inset corners, not the middle of the sides.
        EXPECT_EQ(isDark(benchReadPixel(163, 103)), ticked == 1) << "lower-left arm, ticked " << ticked;
        EXPECT_EQ(isDark(benchReadPixel(171, 103)), ticked == 1) << "lower-right arm, ticked " << ticked;
        EXPECT_TRUE(isWhite(benchReadPixel(167, 102))) << "between the arms, ticked " << ticked;
        EXPECT_TRUE(isWhite(benchReadPixel(162, 107))) << "between the arms, ticked " << ticked;
        // Border: dark at the box's edge on every side, white face just inside it.
        EXPECT_TRUE(isDark(benchReadPixel(160, 110)) || isDark(benchReadPixel(159, 110)));
        EXPECT_TRUE(isDark(benchReadPixel(175, 110)) || isDark(benchReadPixel(174, 110)));
        EXPECT_TRUE(isDark(benchReadPixel(165, 100)) || isDark(benchReadPixel(165, 99)));
        EXPECT_TRUE(isDark(benchReadPixel(165, 115)) || isDark(benchReadPixel(165, 114)));
        // The caption in black to the right of the box.
        int dark = 0;
        for (BenchPixel p : benchReadRegion(178, 100, 100, 13))
            dark += isDark(p);
        EXPECT_GT(dark, 40);
    }
}

TEST_F(MenuDrawing, RadioButtonFillsAnInsetSquareWhenSelected) {
    for (int selected = 0; selected <= 1; selected++) {
        SetUp();
        GuiComponent radio = makeComponent(GUI_RADIO_BUTTON, 10, 100, 15, 15, "1280x720");
        radio.value = selected;
        gui_component_draw(&radio);
        // The mark covers x 13 to 22 and y 103 to 112.
        for (int y : {103, 107, 111})
            for (int x : {13, 17, 21})
                EXPECT_EQ(isDark(benchReadPixel(x, y)), selected == 1)
                    << x << "," << y << " selected " << selected;
        EXPECT_TRUE(isWhite(benchReadPixel(11, 107)));
        EXPECT_TRUE(isWhite(benchReadPixel(23, 107)));
        EXPECT_TRUE(isWhite(benchReadPixel(17, 101)));
        EXPECT_TRUE(isWhite(benchReadPixel(17, 113)));
    }
}

TEST_F(MenuDrawing, ButtonHasBorderWhiteFaceAndTextInside) {
    drawClearColor(0.5f, 0.5f, 0.5f, 1);
    drawClear(DRAW_CLEAR_COLOR);
    GuiComponent button = makeComponent(GUI_BUTTON, 10, 10, 60, 25, "Demo", 1);
    button.value = 1; // a clicked button looks the same
    gui_component_draw(&button);
    EXPECT_TRUE(isWhite(benchReadPixel(13, 32))) << "face";
    EXPECT_TRUE(isWhite(benchReadPixel(66, 13))) << "face";
    EXPECT_FALSE(isWhite(benchReadPixel(8, 20)) || isDark(benchReadPixel(8, 20))) << "outside stays grey";
    EXPECT_TRUE(isDark(benchReadPixel(10, 20)) || isDark(benchReadPixel(9, 20))) << "left border";
    EXPECT_TRUE(isDark(benchReadPixel(70, 20)) || isDark(benchReadPixel(69, 20))) << "right border";
    EXPECT_TRUE(isDark(benchReadPixel(40, 35)) || isDark(benchReadPixel(40, 34))) << "top border";
    // The text "Demo" occupies columns 20 to 59 and rows 15 to 27, nothing of it outside.
    int inside = 0, outsideLeft = 0;
    for (BenchPixel p : benchReadRegion(20, 15, 40, 13))
        inside += isDark(p);
    for (BenchPixel p : benchReadRegion(12, 12, 7, 21))
        outsideLeft += isDark(p);
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outsideLeft, 0);
}

TEST_F(MenuDrawing, ComboBoxArrowIsFilledUnlessValueIsSet) {
    for (int outline = 0; outline <= 1; outline++) {
        SetUp();
        GuiComponent combo = makeComponent(GUI_COMBO_BOX, 100, 40, 100, 15, "abc");
        combo.value = outline;
        gui_component_draw(&combo);
        // Arrow corners (184, 52), (196, 52), (190, 43); the divider at x 180.
        EXPECT_EQ(isDark(benchReadPixel(190, 49)), outline == 0) << "arrow inside, outline " << outline;
        EXPECT_TRUE(isDark(benchReadPixel(180, 47)) || isDark(benchReadPixel(179, 47))) << "divider";
    }
    // The fill mode is back after drawing.
    EXPECT_EQ(drawGetPolygonMode(), DRAW_FILL);
}

TEST_F(MenuDrawing, HeldDragButtonDrawsAGreyCopyUnderTheMouse) {
    GuiComponent drag = makeComponent(GUI_NONE, 20, 20, 50, 20, "Go", 1);
    gui_component_set_type(&drag, GUI_DRAG_BUTTON);
    drag.value = 1;
    drag.clickX = 30; // grabbed 10 pixels right of its left edge, 5 above its bottom
    drag.clickY = 25;
    GuiMouseEvent* mouse = get_gui_mouse_event();
    mouse->x = 210;
    mouse->y = 65;
    gui_component_draw(&drag);
    BenchPixel face = benchReadPixel(25, 35);
    EXPECT_GT(face.r, 180);
    EXPECT_LT(face.g, 30);
    // The copy's outline: lower-left corner at (200, 60), 50 x 20.
    auto grey = [](BenchPixel p) { return p.r > 60 && p.r < 160 && p.g > 60 && p.g < 160; };
    EXPECT_TRUE(grey(benchReadPixel(200, 70)) || grey(benchReadPixel(199, 70))) << "copy's left edge";
    EXPECT_TRUE(grey(benchReadPixel(250, 70)) || grey(benchReadPixel(249, 70))) << "copy's right edge";
    EXPECT_TRUE(isWhite(benchReadPixel(225, 62))) << "the copy is only an outline";
    EXPECT_EQ(drawGetPolygonMode(), DRAW_FILL);
}

// ---- the dialog with real X input ----

namespace {

// One step a person takes: an xdotool command ("{W}" stands for the dialog's window), a pause
// ("sleep <seconds>"), "close" (the window manager's close button), or, for the dialog run in this
// process, a look at a widget while the dialog is still open ("expect <id> <value>").
using Steps = std::vector<std::string>;

// Window pixel positions (from the top left) of the dialog's widgets.
const std::string FULLSCREEN = "167 23";
const std::string MUSIC = "167 43";
const std::string RADIO = "17 23";
const std::string DEMO = "40 107";
const std::string DIE = "110 107";
const std::string EMPTY = "300 70";

std::string substituteWindow(std::string step, const std::string& window) {
    size_t at;
    while ((at = step.find("{W}")) != std::string::npos)
        step.replace(at, 3, window);
    return step;
}

// Plays the steps; returns how many "expect" steps saw another value.
int runSteps(const Steps& steps, const std::string& window) {
    int mismatches = 0;
    for (const std::string& step : steps) {
        int id = 0, value = 0;
        if (step.rfind("sleep ", 0) == 0)
            usleep((useconds_t)(atof(step.c_str() + 6) * 1e6));
        else if (sscanf(step.c_str(), "expect %d %d", &id, &value) == 2)
            // The dialog's thread writes the value; an atomic load reads it without tearing.
            mismatches += __atomic_load_n(&get_gui_component(id)->value, __ATOMIC_RELAXED) != value;
        else if (step == "close")
            closeWindowAsWindowManager(window);
        else
            xdotool(substituteWindow(step, window));
    }
    return mismatches;
}

// Moves the pointer onto a widget (keyboard focus follows the pointer without a window manager).
std::string moveTo(const std::string& where) {
    return "mousemove --window {W} " + where;
}

struct DialogOutcome {
    int returned = -1;
    bool ranOut = false;  // the steps did not end the dialog; it was closed by the test
    int mismatches = 0;   // "expect" steps that saw another value
    std::string sdlError; // SDL's last message, for a dialog that could not open
    int values[GUI_COMPONENT_COUNT] = {};
};

// Runs draw_menu here while another thread plays the steps on the dialog's window.
DialogOutcome runDialog(const Steps& steps) {
    DialogOutcome outcome;
    std::atomic<bool> finished(false);
    std::atomic<bool> ranOut(false);
    std::atomic<int> mismatches(0);
    std::thread person([&] {
        std::string window = programWaitForWindow("VEK 2014", 10.0);
        if (!window.empty()) {
            usleep(200000);
            mismatches = runSteps(steps, window);
        }
        for (int i = 0; i < 100 && !finished; i++)
            usleep(50000);
        if (!finished) {
            ranOut = true;
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    outcome.returned = draw_menu();
    outcome.sdlError = SDL_GetError();
    finished = true;
    person.join();
    outcome.ranOut = ranOut;
    outcome.mismatches = mismatches;
    for (int id = 0; id < GUI_COMPONENT_COUNT; id++)
        outcome.values[id] = get_gui_component(id)->value;
    benchPinDriver();
    SDL_Quit();
    return outcome;
}

} // namespace

TEST(MenuDialog, InitialWidgetsAndTheirPlaces) {
    DialogOutcome outcome = runDialog({moveTo(EMPTY), "sleep 0.2", "key Return"});
    ASSERT_FALSE(outcome.ranOut);
    struct Expected {
        int id, type, x, y, width, height;
        const char* text;
        int alignment;
    };
    const Expected expected[] = {
        {0, GUI_RADIO_BUTTON, 10, 100, 15, 15, "1280x720", 0},
        {1, GUI_NONE, 0, 0, 0, 0, nullptr, 0},
        {2, GUI_NONE, 0, 0, 0, 0, nullptr, 0},
        {3, GUI_NONE, 0, 0, 0, 0, nullptr, 0},
        {4, GUI_BUTTON, 10, 10, 60, 25, "Demo", 1},
        {5, GUI_BUTTON, 80, 10, 60, 25, "Die", 1},
        {6, GUI_CHECK_BOX, 160, 100, 15, 15, "fullscreen", 0},
        {7, GUI_CHECK_BOX, 160, 80, 15, 15, "music", 0},
        {8, GUI_NONE, 0, 0, 0, 0, nullptr, 0},
    };
    for (const Expected& e : expected) {
        const GuiComponent* c = get_gui_component(e.id);
        EXPECT_EQ(c->type, e.type) << "id " << e.id;
        EXPECT_EQ(c->x, e.x) << "id " << e.id;
        EXPECT_EQ(c->y, e.y) << "id " << e.id;
        EXPECT_EQ(c->width, e.width) << "id " << e.id;
        EXPECT_EQ(c->height, e.height) << "id " << e.id;
        EXPECT_EQ(c->alignment, e.alignment) << "id " << e.id;
        EXPECT_EQ(c->group, 0) << "id " << e.id;
        EXPECT_EQ(c->highlight, 0) << "id " << e.id;
        if (e.text) {
            EXPECT_STREQ(c->text, e.text) << "id " << e.id;
        }
    }
}

// The dialog's window is a new OpenGL context, and the count of contexts says so: caches of GL
// objects made before it (the text's, the drawing layer's) must not be taken for its own.
TEST(MenuDialog, ItsWindowCountsAsANewContext) {
    unsigned before = windowGetContextGeneration();
    DialogOutcome outcome = runDialog({moveTo(EMPTY), "sleep 0.2", "key Escape"});
    ASSERT_FALSE(outcome.ranOut);
    EXPECT_EQ(outcome.returned, 1);
    EXPECT_NE(windowGetContextGeneration(), before);
}

TEST(MenuDialog, InputDecidesTheOutcome) {
    struct Case {
        const char* name;
        int expected[5]; // values of widgets 0 (1280x720), 4 (Demo), 5 (Die), 6 (fullscreen), 7 (music)
        Steps steps;
    };
    const Case cases[] = {
        {"Return starts with both boxes ticked", {1, 1, 0, 1, 1}, {moveTo(EMPTY), "sleep 0.2", "key Return"}},
        {"Escape quits", {1, 0, 1, 1, 1}, {moveTo(EMPTY), "sleep 0.2", "key Escape"}},
        {"closing the window quits", {1, 0, 1, 1, 1}, {moveTo(EMPTY), "sleep 0.2", "close"}},
        {"Demo button", {1, 1, 0, 1, 1}, {moveTo(DEMO), "sleep 0.2", "click 1"}},
        {"Die button", {1, 0, 1, 1, 1}, {moveTo(DIE), "sleep 0.2", "click 1"}},
        {"a held press on fullscreen toggles it once",
         {1, 1, 0, 0, 1},
         {moveTo(FULLSCREEN), "sleep 0.2", "mousedown 1", "sleep 0.1", "expect 6 0", "sleep 0.1",
          "expect 6 0", "sleep 0.1", "expect 6 0", "sleep 0.1", "expect 6 0", "mouseup 1", "sleep 0.2",
          "expect 6 0", "key Return"}},
        {"a second click ticks it again",
         {1, 1, 0, 1, 1},
         {moveTo(FULLSCREEN), "sleep 0.2", "click 1", "sleep 0.3", "expect 6 0", "click 1", "sleep 0.3",
          "key Return"}},
        {"music unticks",
         {1, 1, 0, 1, 0},
         {moveTo(MUSIC), "sleep 0.2", "click 1", "sleep 0.3", "key Return"}},
        {"the radio button stays selected",
         {1, 1, 0, 1, 1},
         {moveTo(RADIO), "sleep 0.2", "click 1", "sleep 0.3", "click 1", "sleep 0.3", "key Return"}},
        {"right and middle buttons change nothing",
         {1, 1, 0, 1, 1},
         {moveTo(FULLSCREEN), "sleep 0.2", "click 3", "sleep 0.3", "click 2", "sleep 0.3", moveTo(DEMO),
          "sleep 0.2", "click 3", "sleep 0.3", "key Return"}},
        {"the text beside a box is not part of it",
         {1, 1, 0, 1, 1},
         {"mousemove --window {W} 200 23", "sleep 0.2", "click 1", "sleep 0.3", "key Return"}},
        {"a press outside every widget released over one changes nothing",
         {1, 1, 0, 1, 1},
         {moveTo(EMPTY), "sleep 0.2", "mousedown 1", "sleep 0.2", moveTo(FULLSCREEN), "sleep 0.2",
          "mouseup 1", "sleep 0.3", "key Return"}},
        {"pressed on a box, dragged off and released: toggled once",
         {1, 1, 0, 0, 1},
         {moveTo(FULLSCREEN), "sleep 0.2", "mousedown 1", "sleep 0.2", moveTo(EMPTY), "sleep 0.2",
          "mouseup 1", "sleep 0.3", "key Return"}},
    };
    const int ids[5] = {0, 4, 5, 6, 7};
    for (const Case& c : cases) {
        DialogOutcome outcome = runDialog(c.steps);
        ASSERT_FALSE(outcome.ranOut) << c.name << ": the dialog did not end";
        EXPECT_EQ(outcome.mismatches, 0) << c.name << ": a widget had another value while the dialog ran";
        EXPECT_EQ(outcome.returned, 1) << c.name << ": " << outcome.sdlError;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(outcome.values[ids[i]], c.expected[i]) << c.name << ", widget " << ids[i];
    }
}

TEST(MenuDialog, AnyPressRecordsTheClickPointOnTheWidget) {
    DialogOutcome outcome = runDialog(
        {moveTo(FULLSCREEN), "sleep 0.2", "click 3", "sleep 0.3", moveTo(EMPTY), "sleep 0.2", "key Return"});
    ASSERT_FALSE(outcome.ranOut);
    const GuiComponent* box = get_gui_component(MENU_FULLSCREEN_CHECK);
    EXPECT_EQ(box->clickX, 167);
    EXPECT_EQ(box->clickY, DIALOG_HEIGHT - 23);
    EXPECT_EQ(box->value, 1);
}

TEST(MenuDialog, WithoutAWindowTheDialogReadsAsQuit) {
    // A display that does not exist: no window can be made.
    const char* display = getenv("DISPLAY");
    std::string saved = display ? display : "";
    setenv("DISPLAY", ":9999", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    int returned = draw_menu();
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    SDL_Quit();
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(get_gui_component(MENU_DIE_BUTTON)->value, 1);
    EXPECT_EQ(get_gui_component(MENU_DEMO_BUTTON)->value, 0);
    EXPECT_EQ(menuFrame(), MENU_QUIT) << "a frame of a dialog that never opened";
}

// In the program's frame loop the dialog is a stage like the others: each pass shows one dialog
// frame and returns, and the pass that reads the choice closes the dialog and, on a start, shows the
// loading bar's first frame in the show's window.
TEST(MenuDialog, IsAStageOfTheProgramsFrameLoop) {
    const Timeline timeline = {"Stages", [] {}, [] { return -1.0f; }, nullptr};
    const MainProgram program = {"plovnik-stages", "", "", MAIN_OPTIONS_SHOW, nullptr, nullptr, nullptr};
    struct Case {
        const char* name;
        SDLKey key;
        MainStage after; // the stage the pass that reads the key leaves
    };
    const Case cases[] = {
        {"Return starts", SDLK_RETURN, MAIN_STAGE_LOADING},
        {"Escape quits", SDLK_ESCAPE, MAIN_STAGE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[] = "plovnik-stages", mute[] = "--muteSound";
        char* argv[] = {name, mute, nullptr};
        ASSERT_TRUE(mainStart(2, argv, &timeline, &program, nullptr));
        ASSERT_EQ(mainGetStage(), MAIN_STAGE_DIALOG);
        for (int pass = 0; pass < 5; pass++)
            EXPECT_TRUE(mainFrame()) << "a dialog frame waits for nothing";
        EXPECT_EQ(mainGetStage(), MAIN_STAGE_DIALOG);
        get_gui_component(MENU_FULLSCREEN_CHECK)->value = 0; // as an unticking click would
        SDL_Event key = {};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = c.key;
        SDL_PushEvent(&key);
        // The dialog takes one event a frame; its window queues some of its own before the key.
        int passes = 0;
        while (mainGetStage() == MAIN_STAGE_DIALOG && passes++ < 100)
            mainFrame();
        EXPECT_EQ(mainGetStage(), c.after);
        if (c.after == MAIN_STAGE_LOADING) {
            EXPECT_EQ(getWindowWidth(), 1280) << "the dialog's one resolution";
            EXPECT_EQ(getWindowHeight(), 720);
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            while (mainFrame() && passes++ < 200) {
            }
        }
        EXPECT_EQ(mainGetStage(), MAIN_STAGE_END);
        EXPECT_EQ(mainGetStatus(), 0);
        inputReset(); // the quit request is this run's alone
        benchPinDriver();
        SDL_Quit();
    }
}

// A window opened behind the window module's back (SDL itself, here) is a new context while the
// count of contexts stays where it was: the drawing layer must still start afresh in it (its
// viewport, shaders, buffers and glyphs belong to the old one).
TEST(MenuContext, EveryDialogWindowDrawsItsWidgetsAndText) {
    // Sizes differ from window to window, so that a viewport kept from the last one shows.
    const int sizes[][2] = {{640, 480}, {DIALOG_WIDTH, DIALOG_HEIGHT}, {500, 300}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        SDL_Init(SDL_INIT_VIDEO);
        ASSERT_NE(SDL_SetVideoMode(size[0], size[1], 0, SDL_OPENGL), nullptr) << SDL_GetError();
        ASSERT_TRUE(drawInit(windowGetProcAddress, size[0], size[1]));
        int viewport[4] = {};
        drawGetViewport(viewport);
        EXPECT_EQ(std::vector<int>(viewport, viewport + 4), std::vector<int>({0, 0, size[0], size[1]}));
        setUpDialogFrame();
        GuiComponent box = makeComponent(GUI_CHECK_BOX, 160, 100, 15, 15, "fullscreen");
        box.value = 1;
        gui_component_draw(&box);
        EXPECT_TRUE(isDark(benchReadPixel(167, 107))) << "the cross";
        EXPECT_TRUE(isWhite(benchReadPixel(167, 102))) << "between the cross's arms";
        EXPECT_EQ(glyphMismatches("fullscreen", 178, 102), 0);
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
        drawDeinit(); // the layer ends before the window does
        benchPinDriver();
        SDL_Quit();
    }
}

// ---- the show program's start-up dialog ----

namespace {

struct ShowRun {
    ProgramResult result;
    bool dialogSeen = false;
    int dialogWidth = 0, dialogHeight = 0;
    bool showSeen = false; // a window captioned "Plovnik" appeared
    int showWidth = 0, showHeight = 0;
};

// Starts the show program, plays the steps on its dialog and watches for the show's window.
ShowRun runShow(const std::vector<std::string>& args, const Steps& steps, double showSeconds) {
    ShowRun run;
    Program program = programStart(programShowPath(), args);
    std::string dialog = programWaitForWindow("VEK 2014", 15.0, &program);
    run.dialogSeen = !dialog.empty();
    if (run.dialogSeen) {
        windowGeometry(dialog, &run.dialogWidth, &run.dialogHeight);
        usleep(200000);
        runSteps(steps, dialog);
        std::string show = programWaitForWindow("Plovnik", showSeconds, &program);
        run.showSeen = !show.empty();
        if (run.showSeen)
            windowGeometry(show, &run.showWidth, &run.showHeight);
    }
    run.result = programWait(program, 60.0);
    return run;
}

} // namespace

TEST(MenuProgram, QuittingTheDialogEndsTheProgramWithoutAShow) {
    struct Case {
        const char* name;
        Steps steps;
    };
    const Case cases[] = {
        {"Escape", {moveTo(EMPTY), "sleep 0.2", "key Escape"}},
        {"Die", {moveTo(DIE), "sleep 0.2", "click 1"}},
        {"window closed", {"close"}},
    };
    for (const Case& c : cases) {
        ShowRun run = runShow({"--muteSound"}, c.steps, 2.0);
        ASSERT_TRUE(run.dialogSeen) << c.name << "\n" << run.result.output;
        EXPECT_EQ(run.dialogWidth, DIALOG_WIDTH);
        EXPECT_EQ(run.dialogHeight, DIALOG_HEIGHT);
        EXPECT_FALSE(run.showSeen) << c.name;
        EXPECT_FALSE(run.result.timedOut) << c.name;
        EXPECT_EQ(run.result.exitStatus, 0) << c.name << "\n" << run.result.output;
    }
}

TEST(MenuProgram, UntickedFullscreenOpensA1280x720WindowWhateverTheResolutionOption) {
    // A held click must untick the box exactly once for the show to open windowed.
    ShowRun run = runShow(
        {"--muteSound", "--resolution", "800x600", "--changePosition", "1:20"},
        {moveTo(FULLSCREEN), "sleep 0.2", "mousedown 1", "sleep 0.5", "mouseup 1", "sleep 0.2", "key Return"},
        30.0);
    ASSERT_TRUE(run.dialogSeen) << run.result.output;
    ASSERT_TRUE(run.showSeen) << run.result.output;
    EXPECT_EQ(run.showWidth, 1280);
    EXPECT_EQ(run.showHeight, 720);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
}

TEST(MenuProgram, DemoWithBothBoxesTickedOpensTheShowFullScreen) {
    // Without a window manager SDL shows full screen as an unmanaged window over the whole screen.
    auto fullScreenWindowShown = [] {
        std::istringstream ids(shellOutput("xdotool search --onlyvisible --name '' 2>/dev/null"));
        std::string id;
        while (std::getline(ids, id)) {
            std::string info = shellOutput("xwininfo -id " + id + " 2>/dev/null");
            if (info.find("Width: 1920") != std::string::npos &&
                info.find("Height: 1080") != std::string::npos &&
                info.find("Override Redirect State: yes") != std::string::npos &&
                info.find("Map State: IsViewable") != std::string::npos)
                return true;
        }
        return false;
    };
    Program program = programStart(programShowPath(), {"--changePosition", "1:20"});
    std::string dialog = programWaitForWindow("VEK 2014", 15.0, &program);
    ASSERT_FALSE(dialog.empty());
    EXPECT_FALSE(fullScreenWindowShown());
    usleep(200000);
    runSteps({moveTo(DEMO), "sleep 0.2", "click 1"}, dialog);
    bool fullScreen = false;
    for (int i = 0; i < 300 && !fullScreen; i++) {
        fullScreen = fullScreenWindowShown();
        if (!fullScreen)
            usleep(100000);
    }
    ProgramResult result = programWait(program, 60.0);
    EXPECT_TRUE(fullScreen);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
}
