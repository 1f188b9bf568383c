// Start-up menu: nine widget records with setters, a hit test and one drawing routine per kind,
// an 8x13 bitmap font drawn glyph by glyph, and the settings dialog, run one frame at a time by the
// caller's loop (draw_menu loops over it for callers that want one blocking call).
// Depends on the platform (its window, events and mouse), the window's caption and the drawing layer.
#include "menu/menu.h"

#include <stdlib.h>
#include <string.h>

#include <cassert>

#include "core/window.h"
#include "platform/platform.h"
#include "render/draw.h"

// The glyph table font_rasters[95][13], generated from the misc-fixed 8x13 font.
#include "menu/menu_font.inc"

// ---- constants ----

static const int FONT_FIRST_CODE = 32; // first code with a glyph (space)
static const int FONT_LAST_CODE = 126; // last code with a glyph (tilde)
static const int FONT_WIDTH = 8;       // glyph bitmap width in pixels
static const int FONT_HEIGHT = 13;     // glyph bitmap height in pixels
static const int FONT_DESCENT = 2;     // rows below the baseline
static const int FONT_ADVANCE = 10;    // pixels the raster position moves per character

static const int LABEL_LEFT_MARGIN = 3;   // left-aligned text starts this far in, pixels
static const int LABEL_BASELINE_DROP = 5; // text raster y sits this far below the widget's middle
static const int SIDE_LABEL_FIELD = 100;  // text field right of a check box or radio button, pixels
static const float MARK_INSET = 0.2f;     // cross and radio mark inset, fraction of the size
static const float COMBO_SPLIT = 0.8f;    // combo box divider, fraction of the width

static const int MENU_WIDTH = 350; // dialog window, pixels
static const int MENU_HEIGHT = 130;
static const char MENU_CAPTION[] = "VEK 2014";
static const int RADIO_GROUP_SPAN = 6; // radio buttons among ids 0 to 5 exclude each other

// Classes of the dialog's event of the frame.
enum { EVENT_NONE = 0, EVENT_QUIT = 1, EVENT_KEY = 2, EVENT_BUTTON_DOWN = 3, EVENT_BUTTON_UP = 4 };
static const int KEY_ESCAPE = 100;
static const int KEY_RETURN = 101;
static const int BUTTON_LEFT = 200;

// ---- module state ----

static GuiComponent menu_component[GUI_COMPONENT_COUNT]; // the widgets, addressed by id
static GuiMouseEvent gui_mouse_event;                    // press latch and mouse position

static int menu_done = 0;        // 1 ends the dialog loop
static int event_type = 0;       // class of this frame's event (EVENT_...)
static int key_press = 0;        // KEY_RETURN, KEY_ESCAPE or 0
static int button_press = 0;     // BUTTON_LEFT when the event concerns the left mouse button, else 0
static int menu_pressed = -1;    // widget the last press landed on, -1 for none
static PlatformEvent menu_event; // the last event; re-read every frame until another arrives
static int menu_drawn = 0;       // 1 once a frame has been drawn for the viewer to act on

// ---- widget records ----

GuiComponent* get_gui_component(int id) {
    assert(id >= 0 && id < GUI_COMPONENT_COUNT);
    if (id < 0 || id >= GUI_COMPONENT_COUNT)
        return nullptr;
    return &menu_component[id];
}

GuiMouseEvent* get_gui_mouse_event(void) {
    return &gui_mouse_event;
}

void gui_component_set_dimension4i(GuiComponent* component, int x, int y, int width, int height) {
    component->x = x;
    component->y = y;
    component->width = width;
    component->height = height;
}

void gui_component_set_dimension2i(GuiComponent* component, int x, int y) {
    component->x = x;
    component->y = y;
    switch (component->type) {
    case GUI_BUTTON:
    case GUI_DRAG_BUTTON:
        component->width = 50;
        component->height = 20;
        break;
    case GUI_LABEL:
        component->width = 100;
        component->height = 15;
        break;
    case GUI_CHECK_BOX:
    case GUI_RADIO_BUTTON:
        component->width = 15;
        component->height = 15;
        break;
    case GUI_TEXT_AREA:
        component->width = 300;
        component->height = 200;
        break;
    case GUI_COMBO_BOX:
        component->width = 100;
        component->height = 15;
        break;
    default:
        break; // no kind: the size stays
    }
}

void gui_component_set_type(GuiComponent* component, int type) {
    component->type = type;
    if (type == GUI_DRAG_BUTTON)
        gui_component_set_color(component, 0.8f, 0.0f, 0.0f);
}

void gui_component_set_text(GuiComponent* component, const char* text) {
    component->text = text;
}

void gui_component_set_color(GuiComponent* component, float red, float green, float blue) {
    component->red = red;
    component->green = green;
    component->blue = blue;
}

int gui_component_mouse_entered(const GuiComponent* component, int mx, int my) {
    return mx >= component->x && mx <= component->x + component->width && my >= component->y &&
           my <= component->y + component->height;
}

// ---- colours ----

void gui_set_background_color(void) {
    drawColor3f(1.0f, 1.0f, 1.0f);
}
void gui_set_foreground_color(void) {
    drawColor3f(0.0f, 0.0f, 0.0f);
}
void gui_set_resize_color(void) {
    drawColor3f(0.4f, 0.4f, 0.4f);
}

// ---- bitmap font ----

void gui_font_init(void) {
    // The glyphs are drawn straight from the table, which lasts as long as the program: nothing
    // has to be built in the window's context.
}

void print_string(const char* text) {
    if (!text)
        return;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        // Codes without a glyph (controls, 127 and above) print nothing and leave the position.
        if (*p < FONT_FIRST_CODE || *p > FONT_LAST_CODE)
            continue;
        // The origin sits on the baseline, two rows above the bitmap's bottom, so descenders hang below.
        drawBitmap(FONT_WIDTH, FONT_HEIGHT, 0.0f, (float)FONT_DESCENT, (float)FONT_ADVANCE, 0.0f,
                   font_rasters[*p - FONT_FIRST_CODE]);
    }
}

// ---- text placement ----

// Pixels from the left of a field of fieldWidth to where the text starts. The centring counts at
// most as many characters as fit the field; a longer text still prints whole and runs past it.
static int label_offset(const GuiComponent* component, int fieldWidth) {
    int columns = fieldWidth / FONT_ADVANCE;
    int length = component->text ? (int)strlen(component->text) : 0;
    int n = length < columns ? length : columns;
    if (component->alignment == 0)
        return LABEL_LEFT_MARGIN;
    if (component->alignment == 1)
        return (columns - n) * (FONT_ADVANCE / 2);
    return (columns - n) * FONT_ADVANCE;
}

void gui_component_draw_label5i(GuiComponent* component, int x0, int y0, int dx, int dy, int fieldWidth) {
    int offset = label_offset(component, fieldWidth);
    drawRasterPos2i(x0 + offset + dx, y0 + dy + component->height / 2 - LABEL_BASELINE_DROP);
    print_string(component->text);
}

void gui_component_draw_label3i(GuiComponent* component, int dx, int dy, int fieldWidth) {
    gui_component_draw_label5i(component, component->x, component->y, dx, dy, fieldWidth);
}

// ---- drawing helpers ----

// A widget's routine sets the colour, line width and polygon fill it needs and puts the last two
// back itself, and leaves the raster position after its text; none touches blending or any other
// switch, so only the matrix is saved around it.
static void begin_widget(void) {
    drawPushMatrix();
}

static void end_widget(void) {
    drawPopMatrix();
}

static void box(float x, float y, float width, float height) {
    drawBegin(DRAW_QUADS);
    drawVertex2f(x, y);
    drawVertex2f(x, y + height);
    drawVertex2f(x + width, y + height);
    drawVertex2f(x + width, y);
    drawEnd();
}

static void widget_box(const GuiComponent* c) {
    box((float)c->x, (float)c->y, (float)c->width, (float)c->height);
}

static void face(const GuiComponent* c) {
    gui_set_background_color();
    widget_box(c);
}

// The outline in the foreground colour; the polygon mode stays on lines when keepLineMode is set.
static void border(const GuiComponent* c, bool keepLineMode = false) {
    gui_set_foreground_color();
    drawPolygonMode(DRAW_LINE);
    widget_box(c);
    if (!keepLineMode)
        drawPolygonMode(DRAW_FILL);
}

static void highlight_width(const GuiComponent* c) {
    if (c->highlight)
        drawLineWidth(2.0f);
}

// ---- widget kinds ----

void gui_component_draw_button(GuiComponent* component) {
    begin_widget();
    face(component);
    highlight_width(component);
    border(component);
    gui_component_draw_label3i(component, 0, 0, component->width);
    drawLineWidth(1.0f);
    end_widget();
}

void gui_component_draw_label(GuiComponent* component) {
    begin_widget();
    gui_component_draw_label3i(component, 0, 0, component->width);
    end_widget();
}

void gui_component_draw_check_box(GuiComponent* component) {
    begin_widget();
    face(component);
    highlight_width(component);
    border(component);
    if (component->value) {
        float x = (float)component->x, y = (float)component->y;
        float w = (float)component->width, h = (float)component->height;
        drawLineWidth(MARK_INSET * w);
        drawBegin(DRAW_LINES);
        drawVertex2f(x + MARK_INSET * w, y + MARK_INSET * h);
        drawVertex2f(x + w - MARK_INSET * w, y + h - MARK_INSET * h);
        drawVertex2f(x + w - MARK_INSET * w, y + MARK_INSET * w);
        drawVertex2f(x + MARK_INSET * w, y + h - MARK_INSET * w);
        drawEnd();
    }
    gui_component_draw_label3i(component, component->width, 0, SIDE_LABEL_FIELD);
    drawLineWidth(1.0f);
    end_widget();
}

void gui_component_draw_radio_button(GuiComponent* component) {
    begin_widget();
    face(component);
    highlight_width(component);
    border(component);
    if (component->value) {
        float w = (float)component->width, h = (float)component->height;
        box(component->x + MARK_INSET * w, component->y + MARK_INSET * h, w - 2 * MARK_INSET * w,
            h - 2 * MARK_INSET * h);
    }
    gui_component_draw_label3i(component, component->width, 0, SIDE_LABEL_FIELD);
    drawLineWidth(1.0f);
    end_widget();
}

void gui_component_draw_text_area(GuiComponent* component) {
    begin_widget();
    face(component);
    border(component);
    gui_component_draw_label(component);
    end_widget();
}

void gui_component_draw_combo_box(GuiComponent* component) {
    begin_widget();
    face(component);
    border(component);
    float x = (float)component->x, y = (float)component->y;
    float h = (float)component->height;
    float split = COMBO_SPLIT * component->width;
    float rest = component->width - split;
    drawBegin(DRAW_LINES);
    drawVertex2f(x + split, y);
    drawVertex2f(x + split, y + h);
    drawEnd();
    if (component->value)
        drawPolygonMode(DRAW_LINE);
    drawBegin(DRAW_TRIANGLES);
    drawVertex2f(x + split + 0.2f * rest, y + 0.8f * h);
    drawVertex2f(x + split + 0.8f * rest, y + 0.8f * h);
    drawVertex2f(x + split + 0.5f * rest, y + h - 0.8f * h);
    drawEnd();
    gui_component_draw_label3i(component, 0, 0, (int)split);
    drawPolygonMode(DRAW_FILL);
    end_widget();
}

void gui_component_draw_drag_button(GuiComponent* component) {
    begin_widget();
    drawColor3f(component->red, component->green, component->blue);
    widget_box(component);
    border(component, true);
    gui_component_draw_label3i(component, 0, 0, component->width);
    float mx = (float)gui_mouse_event.x;
    if (component->resizing) {
        gui_set_resize_color();
        float x = (float)component->x, y = (float)component->y;
        box(x, y, mx - x, (float)component->height);
    } else if (component->value) {
        // The copy keeps the point where the button was grabbed under the mouse.
        int dx = component->clickX - component->x;
        int dy = component->clickY - component->y;
        int copyX = gui_mouse_event.x - dx, copyY = gui_mouse_event.y - dy;
        gui_set_resize_color();
        box((float)copyX, (float)copyY, (float)component->width, (float)component->height);
        gui_component_draw_label5i(component, copyX, copyY, 0, 0, component->width);
    }
    drawPolygonMode(DRAW_FILL);
    drawLineWidth(1.0f);
    end_widget();
}

void gui_component_draw(GuiComponent* component) {
    switch (component->type) {
    case GUI_BUTTON:
        gui_component_draw_button(component);
        break;
    case GUI_LABEL:
        gui_component_draw_label(component);
        break;
    case GUI_CHECK_BOX:
        gui_component_draw_check_box(component);
        break;
    case GUI_TEXT_AREA:
        gui_component_draw_text_area(component);
        break;
    case GUI_COMBO_BOX:
        gui_component_draw_combo_box(component);
        break;
    case GUI_RADIO_BUTTON:
        gui_component_draw_radio_button(component);
        break;
    case GUI_DRAG_BUTTON:
        gui_component_draw_drag_button(component);
        break;
    default:
        break;
    }
}

// ---- start-up dialog ----

static void menu_add(int id, int type, int x, int y, int width, int height, const char* text) {
    GuiComponent* c = &menu_component[id];
    gui_component_set_dimension4i(c, x, y, width, height);
    gui_component_set_type(c, type);
    gui_component_set_text(c, text);
}

static void menu_fill_widgets(void) {
    for (GuiComponent& c : menu_component) {
        c.resizing = 0;
        c.highlight = 0;
        c.value = 0;
        gui_component_set_dimension4i(&c, 0, 0, 0, 0);
        c.type = GUI_NONE;
        c.group = 0;
        c.alignment = 0;
        gui_component_set_color(&c, 0.0f, 0.0f, 0.0f);
    }
    menu_add(MENU_RESOLUTION_RADIO, GUI_RADIO_BUTTON, 10, 100, 15, 15, "1280x720");
    menu_component[MENU_RESOLUTION_RADIO].value = 1;
    menu_add(MENU_DEMO_BUTTON, GUI_BUTTON, 10, 10, 60, 25, "Demo");
    menu_component[MENU_DEMO_BUTTON].alignment = 1;
    menu_add(MENU_DIE_BUTTON, GUI_BUTTON, 80, 10, 60, 25, "Die");
    menu_component[MENU_DIE_BUTTON].alignment = 1;
    menu_add(MENU_FULLSCREEN_CHECK, GUI_CHECK_BOX, 160, 100, 15, 15, "fullscreen");
    menu_component[MENU_FULLSCREEN_CHECK].value = 1;
    menu_add(MENU_MUSIC_CHECK, GUI_CHECK_BOX, 160, 80, 15, 15, "music");
    menu_component[MENU_MUSIC_CHECK].value = 1;
}

static void menu_draw_frame(void) {
    drawEnable(DRAW_LINE_SMOOTH); // at the nicest quality drawInit chose
    drawClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawLineWidth(1.0f);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_DEPTH_TEST);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawOrtho(0, MENU_WIDTH, 0, MENU_HEIGHT, 0, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    for (GuiComponent& c : menu_component)
        gui_component_draw(&c);
    // Leave the state a perspective scene expects.
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawPerspective(45.0, 15.0 / 13.0, 0.01, 1000.0);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    drawFlush(); // whatever the layer batched reaches the frame before it is shown
}

static void menu_classify(const PlatformEvent* event) {
    switch (event->type) {
    case PLATFORM_EVENT_KEY_DOWN:
        event_type = EVENT_KEY;
        if (event->key == INPUT_KEY_RETURN)
            key_press = KEY_RETURN;
        else if (event->key == INPUT_KEY_ESCAPE)
            key_press = KEY_ESCAPE;
        break;
    case PLATFORM_EVENT_BUTTON_DOWN:
        event_type = EVENT_BUTTON_DOWN;
        if (event->button == PLATFORM_BUTTON_LEFT)
            button_press = BUTTON_LEFT;
        break;
    case PLATFORM_EVENT_BUTTON_UP:
        event_type = EVENT_BUTTON_UP;
        if (event->button == PLATFORM_BUTTON_LEFT)
            button_press = BUTTON_LEFT;
        break;
    case PLATFORM_EVENT_QUIT:
        event_type = EVENT_QUIT;
        break;
    default:
        break;
    }
}

// A press (or a key, as a press of no button) over the hovered widget. The event record is
// re-read every frame until the next event, so `handled` keeps one held press from acting twice.
static void menu_press(int hovered, int* pressed) {
    *pressed = -1;
    if (hovered < 0)
        return;
    GuiComponent* c = &menu_component[hovered];
    c->clickX = gui_mouse_event.x;
    c->clickY = gui_mouse_event.y;
    if (button_press == BUTTON_LEFT && gui_mouse_event.handled == 0) {
        if (c->type == GUI_CHECK_BOX || c->type == GUI_COMBO_BOX) {
            c->value = c->value ? 0 : 1;
        } else if (c->type == GUI_RADIO_BUTTON) {
            c->value = 1;
            for (int i = 0; i < RADIO_GROUP_SPAN; i++) {
                GuiComponent* other = &menu_component[i];
                if (i != hovered && other->type == GUI_RADIO_BUTTON && other->group == c->group)
                    other->value = 0;
            }
        } else {
            c->value = 1;
            menu_done = 1;
        }
        gui_mouse_event.handled = 1;
    }
    *pressed = hovered;
}

static void menu_release(int pressed) {
    if (button_press != BUTTON_LEFT || gui_mouse_event.handled != 1)
        return;
    if (pressed >= 0) {
        GuiComponent* c = &menu_component[pressed];
        if (c->type != GUI_RADIO_BUTTON && c->type != GUI_CHECK_BOX)
            c->value = 0;
    }
    gui_mouse_event.handled = 0;
}

bool menuOpen(std::string* error) {
    // The audio system starts with the display; a machine without sound still gets the dialog.
    // Without a display the window's failure below says so.
    platformOpenDisplay();
    platformAudioStart();
    windowSetTitle(MENU_CAPTION);
    bool opened = platformOpenWindow(MENU_WIDTH, MENU_HEIGHT, PLATFORM_WINDOW_CENTRED, error);

    gui_mouse_event.handled = 0;
    gui_mouse_event.x = 0;
    gui_mouse_event.y = 0;
    menu_fill_widgets();
    menu_done = 0;
    menu_pressed = -1;
    menu_event = PlatformEvent();
    menu_drawn = 0;

    if (!opened) {
        // No dialog can be shown, so no choice was made: read as "Die" rather than starting the show.
        menu_component[MENU_DIE_BUTTON].value = 1;
        menu_done = 1;
        return false;
    }
    drawInit(windowGetProcAddress, MENU_WIDTH, MENU_HEIGHT); // the dialog's window has a context of its own
    gui_font_init();
    return true;
}

// Acts on the event of the frame: the one polled now, or the last one again when none came.
static void menu_handle_event(void) {
    event_type = EVENT_NONE;
    button_press = 0;
    key_press = 0;
    platformPollEvent(&menu_event);
    int mouseX = 0, mouseY = 0;
    platformGetMouse(&mouseX, &mouseY);
    gui_mouse_event.x = mouseX;
    gui_mouse_event.y = MENU_HEIGHT - mouseY;

    int hovered = -1;
    for (int i = 0; i < GUI_COMPONENT_COUNT; i++) {
        if (gui_component_mouse_entered(&menu_component[i], gui_mouse_event.x, gui_mouse_event.y)) {
            hovered = i;
            break;
        }
    }

    menu_classify(&menu_event);
    switch (event_type) {
    case EVENT_QUIT:
        menu_component[MENU_DIE_BUTTON].value = 1;
        menu_done = 1;
        break;
    case EVENT_KEY:
        if (key_press == KEY_ESCAPE) {
            menu_component[MENU_DIE_BUTTON].value = 1;
            menu_done = 1;
        } else if (key_press == KEY_RETURN) {
            menu_component[MENU_DEMO_BUTTON].value = 1;
            menu_done = 1;
        }
        menu_press(hovered, &menu_pressed);
        break;
    case EVENT_BUTTON_DOWN:
        menu_press(hovered, &menu_pressed);
        break;
    case EVENT_BUTTON_UP:
        menu_release(menu_pressed);
        break;
    default:
        break;
    }
}

MenuState menuFrame(void) {
    // The event is read after a frame has been shown, so the viewer acts on what they saw; a choice
    // ends the dialog without drawing another frame.
    if (!menu_done && menu_drawn)
        menu_handle_event();
    if (menu_done)
        return menu_component[MENU_DIE_BUTTON].value == 1 ? MENU_QUIT : MENU_START;
    platformDelay(1);
    menu_draw_frame();
    menu_drawn = 1;
    return MENU_RUNNING;
}

void menuClose(void) {
    drawDeinit(); // the dialog's window and its context end here: the show opens its own
}

int draw_menu(void) {
    if (!menuOpen())
        return 0;
    while (menuFrame() == MENU_RUNNING)
        windowSwapBuffers();
    menuClose();
    return 1;
}
