// Start-up menu: a very small immediate-mode widget set drawn through the drawing layer with a
// built-in 8x13 bitmap font, and the settings dialog built from it that runs before the show opens
// its window.
#pragma once

#include <string>

// Widget kinds (GuiComponent::type); codes above GUI_DRAG_BUTTON behave like GUI_NONE.
constexpr int GUI_NONE = 0;
constexpr int GUI_BUTTON = 1;
constexpr int GUI_LABEL = 2;
constexpr int GUI_CHECK_BOX = 3;
constexpr int GUI_TEXT_AREA = 4;
constexpr int GUI_COMBO_BOX = 5;
constexpr int GUI_RADIO_BUTTON = 6;
constexpr int GUI_DRAG_BUTTON = 7;

// Number of widget records; ids run from 0 to GUI_COMPONENT_COUNT - 1.
constexpr int GUI_COMPONENT_COUNT = 9;

// Ids of the dialog's widgets that the program entry reads after draw_menu.
constexpr int MENU_RESOLUTION_RADIO = 0;
constexpr int MENU_DEMO_BUTTON = 4;
constexpr int MENU_DIE_BUTTON = 5;
constexpr int MENU_FULLSCREEN_CHECK = 6;
constexpr int MENU_MUSIC_CHECK = 7;

// One widget. Coordinates are dialog pixels, origin at the bottom left, y up.
struct GuiComponent {
    int resizing;           // drag button: draw a resize bar from the left edge to the mouse
    int highlight;          // button, check box, radio button: 2-pixel border
    int value;              // ticked / selected / clicked; combo box: outlined arrow; drag button: held
    int x, y;               // lower-left corner
    int width, height;      // size in pixels
    int type;               // widget kind, GUI_NONE ... GUI_DRAG_BUTTON
    int group;              // radio buttons with equal group exclude each other
    int alignment;          // text: 0 left, 1 centred, anything else right
    int clickX, clickY;     // mouse position at the last press on this widget
    float red, green, blue; // face colour of a drag button
    const char* text;       // caption; stored, not copied, so it must outlive the widget
};

// Shared mouse state of the menu: written by the dialog, read by the drag button.
struct GuiMouseEvent {
    int handled; // a press has been acted on and the left button is not yet released
    int x, y;    // mouse position in dialog pixels, y up
};

// Widget record by id (0 to 8); nullptr for an id outside the array.
GuiComponent* get_gui_component(int id);
// The menu's shared mouse state.
GuiMouseEvent* get_gui_mouse_event(void);

// Sets the widget's rectangle.
void gui_component_set_dimension4i(GuiComponent* component, int x, int y, int width, int height);
// Sets the position and the default size of the widget's kind (set the kind first).
void gui_component_set_dimension2i(GuiComponent* component, int x, int y);
// Sets the kind; a drag button also gets its red face colour.
void gui_component_set_type(GuiComponent* component, int type);
// Stores the caption pointer (the text is not copied).
void gui_component_set_text(GuiComponent* component, const char* text);
// Sets the face colour of a drag button.
void gui_component_set_color(GuiComponent* component, float red, float green, float blue);
// 1 when the point (dialog pixels, y up) lies in the widget's rectangle, edges included, else 0.
int gui_component_mouse_entered(const GuiComponent* component, int mx, int my);

// Draws the widget with the routine of its kind (nothing for GUI_NONE and unknown kinds).
void gui_component_draw(GuiComponent* component);
// Draws a button: white face, border and centred caption.
void gui_component_draw_button(GuiComponent* component);
// Draws the caption alone, in the current colour.
void gui_component_draw_label(GuiComponent* component);
// Draws a check box with a cross when ticked and its caption to the right.
void gui_component_draw_check_box(GuiComponent* component);
// Draws a text area: white face, border and caption inside.
void gui_component_draw_text_area(GuiComponent* component);
// Draws a combo box: field, divider and a down arrow (outlined when value is set).
void gui_component_draw_combo_box(GuiComponent* component);
// Draws a radio button with a filled square when selected and its caption to the right.
void gui_component_draw_radio_button(GuiComponent* component);
// Draws a drag button, with its resize bar or a grey copy following the mouse.
void gui_component_draw_drag_button(GuiComponent* component);
// Prints the caption in a field of fieldWidth pixels, moved by (dx, dy) from the widget's corner.
void gui_component_draw_label3i(GuiComponent* component, int dx, int dy, int fieldWidth);
// Prints the caption in a field of fieldWidth pixels at (x0 + dx, y0 + dy) instead of the widget's corner.
void gui_component_draw_label5i(GuiComponent* component, int x0, int y0, int dx, int dy, int fieldWidth);

// Prints text at the current raster position with the bitmap font, 10 pixels per character.
void print_string(const char* text);
// Readies the bitmap font for the current window (its glyphs need no preparation; kept for callers).
void gui_font_init(void);

// Sets the current colour to the background colour, white.
void gui_set_background_color(void);
// Sets the current colour to the foreground colour, black.
void gui_set_foreground_color(void);
// Sets the current colour to the resize colour, grey.
void gui_set_resize_color(void);

// Where the start-up dialog stands after a frame.
enum MenuState {
    MENU_RUNNING, // no choice yet: show the frame drawn and call menuFrame again
    MENU_START,   // the viewer chose to start (the widgets hold the choices)
    MENU_QUIT,    // the viewer quit ("Die", Escape, closing the window) or the window never opened
};

// Opens the dialog's window and sets its widgets up; false, with why in error, when it could not
// (the "Die" button then reads as pressed and menuFrame says MENU_QUIT).
bool menuOpen(std::string* error = nullptr);
// One frame of the dialog: acts on the event that came while the last frame was shown, then, unless
// a choice was made, draws the next frame into the back buffer for the caller to show. Never blocks.
MenuState menuFrame(void);
// Ends the dialog's drawing context (its window goes when the show opens its own).
void menuClose(void);
// Runs the start-up dialog until a choice is made, showing each frame; 1 when it ran, 0 when its
// window could not be opened (the "Die" button then reads as pressed).
int draw_menu(void);
