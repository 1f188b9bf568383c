// makepictures: draws every picture the show reads (logos, pentagram, currency symbols, banknotes,
// gravestone, devil, credits picture, text mask) with cairo and writes them as 8-bit PNG files with libpng,
// plus a contact sheet that shows them all on a checkerboard for review. Output is deterministic: fonts come
// from the files named on the command line, never from fontconfig, and the PNG files carry no time stamp.
//
// Usage: makepictures OUTPUT_DIR GOTHIC.ttf SERIF_BOLD.ttf SANS_BOLD.ttf
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

constexpr double PI = 3.14159265358979323846;
constexpr int PNG_COMPRESSION = 9;
// Contact sheet layout: cells of this size, this many across.
constexpr int SHEET_CELL = 320;
constexpr int SHEET_COLUMNS = 4;
constexpr int SHEET_LABEL = 44;

struct Picture {
    std::string path;       // relative to the output directory
    cairo_surface_t* image; // ARGB32
    bool alpha;             // written with an alpha channel
};

// Fonts loaded from files: a blackletter display face, a bold serif for numerals and a bold sans for labels.
static cairo_font_face_t* gothicFont;
static cairo_font_face_t* serifFont;
static cairo_font_face_t* sansFont;
static std::vector<Picture> pictures;

// ---------------------------------------------------------------------------------------------------------
// Helpers

// A fixed linear congruential generator for speckles and jitter, the same on every run.
static uint32_t randomState = 20140613u;
static double random01() {
    randomState = randomState * 1664525u + 1013904223u;
    return (randomState >> 8) / 16777216.0;
}

static cairo_font_face_t* loadFont(FT_Library library, const char* path) {
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        fprintf(stderr, "makepictures: cannot open font %s\n", path);
        exit(1);
    }
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

static cairo_t* begin(int width, int height, cairo_surface_t** surface) {
    *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(*surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    return cr;
}

static void finish(cairo_t* cr, cairo_surface_t* surface, const char* path, bool alpha) {
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    pictures.push_back({path, surface, alpha});
}

static void rgb(cairo_t* cr, int hex, double a = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0, (hex & 255) / 255.0,
                          a);
}

static void stop(cairo_pattern_t* p, double offset, int hex, double a = 1.0) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0,
                                      (hex & 255) / 255.0, a);
}

static void font(cairo_t* cr, cairo_font_face_t* face, double size) {
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
}

// Adds the path of a text centred horizontally on cx with its baseline at y.
static void centredText(cairo_t* cr, const char* text, double cx, double y) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.x_advance / 2, y);
    cairo_text_path(cr, text);
}

// Adds the path of a text centred on (cx, cy) by its ink box.
static void inkCentredText(cairo_t* cr, const char* text, double cx, double cy) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.x_bearing - e.width / 2, cy - e.y_bearing - e.height / 2);
    cairo_text_path(cr, text);
}

// Writes a text along a circle of radius r around (cx, cy), centred on the angle 'middle' (radians, 0 = up),
// letters upright when 'outside' (reading clockwise along the top).
static void arcText(cairo_t* cr, const char* text, double cx, double cy, double r, double middle) {
    std::vector<double> widths;
    double total = 0;
    for (const char* p = text; *p; p++) {
        char one[2] = {*p, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, one, &e);
        widths.push_back(e.x_advance);
        total += e.x_advance;
    }
    double angle = middle - total / r / 2;
    for (size_t i = 0; text[i]; i++) {
        char one[2] = {text[i], 0};
        double a = angle + widths[i] / r / 2;
        cairo_save(cr);
        cairo_translate(cr, cx + r * std::sin(a), cy - r * std::cos(a));
        cairo_rotate(cr, a);
        cairo_move_to(cr, -widths[i] / 2, 0);
        cairo_text_path(cr, one);
        cairo_restore(cr);
        angle += widths[i] / r;
    }
}

// Writes a text along the bottom of a circle, upright and reading left to right, its baseline on radius r.
static void arcTextBottom(cairo_t* cr, const char* text, double cx, double cy, double r) {
    std::vector<double> widths;
    double total = 0;
    for (const char* p = text; *p; p++) {
        char one[2] = {*p, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, one, &e);
        widths.push_back(e.x_advance);
        total += e.x_advance;
    }
    double angle = PI + total / r / 2;
    for (size_t i = 0; text[i]; i++) {
        char one[2] = {text[i], 0};
        double a = angle - widths[i] / r / 2;
        cairo_save(cr);
        cairo_translate(cr, cx + r * std::sin(a), cy - r * std::cos(a));
        cairo_rotate(cr, a - PI);
        cairo_move_to(cr, -widths[i] / 2, 0);
        cairo_text_path(cr, one);
        cairo_restore(cr);
        angle -= widths[i] / r;
    }
}

// Path of a five-pointed star drawn as one line through every second point; 'inverted' puts a point down.
static void pentagramPath(cairo_t* cr, double cx, double cy, double r, bool inverted) {
    double start = inverted ? PI / 2 : -PI / 2;
    for (int i = 0; i < 5; i++) {
        double a = start + (i * 2 % 5) * 2 * PI / 5;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Path of a filled five-pointed star outline (ten corners).
static void starPath(cairo_t* cr, double cx, double cy, double r, double inner, double rotation) {
    for (int i = 0; i < 10; i++) {
        double a = rotation - PI / 2 + i * PI / 5;
        double rr = i % 2 ? inner : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

static void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

// A soft radial glow of a colour, fading to nothing at radius r.
static void glow(cairo_t* cr, double cx, double cy, double r, int hex, double a) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    stop(p, 0, hex, a);
    stop(p, 0.4, hex, a * 0.45);
    stop(p, 1, hex, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------------------------------------
// Occult and money pictures

// The pentagram tile: an inverted star in a lettered ring, filling a disc as large as the tile. The globe
// shows a small part of one repeat enlarged many times, so the whole disc is covered with bold lines and
// filled shapes in red levels that stay distinct when only the red channel is kept. The corners stay
// transparent: the ring scene draws the tile small with the depth test on, and a visible corner would
// both square off its outline and hide rings behind it. Sides are a power of two, since the texture
// is sampled as it is.
static void drawPentagram() {
    const int size = 1024;
    cairo_surface_t* s;
    cairo_t* cr = begin(size, size, &s);
    const double c = size / 2.0;
    const double starR = 392;                        // circumradius of the star and its circle
    const double innerR = starR * 0.381966011250105; // the star's inner corners
    const double SPIKE_HALF_ANGLE = 0.3;             // radians of the disc's rim under each corner spike
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);

    // Four spikes from the disc into the corners, so the repeats meet in a four-pointed star instead of
    // leaving a black hole between four discs.
    for (int corner = 0; corner < 4; corner++) {
        double a = PI / 4 + corner * PI / 2;
        double x = c + c * std::sqrt(2.0) * std::cos(a), y = c + c * std::sqrt(2.0) * std::sin(a);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, c + 500 * std::cos(a - SPIKE_HALF_ANGLE), c + 500 * std::sin(a - SPIKE_HALF_ANGLE));
        cairo_line_to(cr, c + 500 * std::cos(a + SPIKE_HALF_ANGLE), c + 500 * std::sin(a + SPIKE_HALF_ANGLE));
        cairo_close_path(cr);
    }
    cairo_path_t* spikes = cairo_copy_path(cr);
    rgb(cr, 0x180202);
    cairo_set_line_width(cr, 22);
    cairo_stroke_preserve(cr);
    rgb(cr, 0x6c0e08);
    cairo_fill(cr);
    cairo_append_path(cr, spikes);
    rgb(cr, 0xff4020);
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    cairo_path_destroy(spikes);
    for (int corner = 0; corner < 4; corner++) {
        double a = PI / 4 + corner * PI / 2;
        rgb(cr, 0xffc080);
        cairo_set_line_width(cr, 12);
        cairo_move_to(cr, c + 480 * std::cos(a), c + 480 * std::sin(a));
        cairo_line_to(cr, c + c * std::sqrt(2.0) * std::cos(a), c + c * std::sqrt(2.0) * std::sin(a));
        cairo_stroke(cr);
    }

    // The disc: a dark rim, a bright lettered band, a dark gap, then the star's field.
    rgb(cr, 0x180202);
    cairo_arc(cr, c, c, 511, 0, 2 * PI);
    cairo_fill(cr);
    rgb(cr, 0xa41408);
    cairo_arc(cr, c, c, 500, 0, 2 * PI);
    cairo_arc_negative(cr, c, c, 426, 2 * PI, 0);
    cairo_fill(cr);
    rgb(cr, 0x200404);
    font(cr, gothicFont, 62);
    const char* words[5] = {"VEK", "MMXIV", "TRUMBLEX", "PLOVNIK", "DCLXVI"};
    for (int i = 0; i < 5; i++)
        arcText(cr, words[i], c, c, 440, i * 2 * PI / 5); // over the gaps between the points
    cairo_fill(cr);
    // Small solid stars between the words, under the star's points.
    for (int i = 0; i < 5; i++) {
        double a = PI / 5 + i * 2 * PI / 5; // clockwise from the top
        starPath(cr, c + 461 * std::sin(a), c - 461 * std::cos(a), 30, 30 * 0.381966, a + PI);
    }
    cairo_fill(cr);
    rgb(cr, 0xffc080);
    cairo_set_line_width(cr, 8);
    cairo_arc(cr, c, c, 500, 0, 2 * PI);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 426, 0, 2 * PI);
    cairo_stroke(cr);

    // The star's field: dark red between the points, brighter inside the points, the middle pentagon
    // between the two.
    rgb(cr, 0x4c0806);
    cairo_arc(cr, c, c, starR, 0, 2 * PI);
    cairo_fill(cr);
    rgb(cr, 0x901610);
    starPath(cr, c, c, starR, innerR, PI);
    cairo_fill(cr);
    rgb(cr, 0x6c0e08);
    for (int i = 0; i < 5; i++) {
        double a = PI / 2 + PI / 5 + i * 2 * PI / 5;
        if (i == 0)
            cairo_move_to(cr, c + innerR * std::cos(a), c + innerR * std::sin(a));
        else
            cairo_line_to(cr, c + innerR * std::cos(a), c + innerR * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    // Engraved rings across the field, so that its flat colours carry a texture when enlarged.
    rgb(cr, 0x000000, 0.3);
    cairo_set_line_width(cr, 9);
    for (double r = 36; r < starR; r += 30) {
        cairo_arc(cr, c, c, r, 0, 2 * PI);
        cairo_stroke(cr);
    }
    // A small solid star in each space between the points, and one in the middle.
    for (int i = 0; i < 5; i++) {
        double a = PI / 2 + PI / 5 + i * 2 * PI / 5; // towards an inner corner
        double x = c + 282 * std::cos(a), y = c + 282 * std::sin(a);
        rgb(cr, 0x200404);
        cairo_arc(cr, x, y, 62, 0, 2 * PI);
        cairo_fill(cr);
        rgb(cr, 0xff5030);
        cairo_set_line_width(cr, 10);
        cairo_arc(cr, x, y, 58, 0, 2 * PI);
        cairo_stroke(cr);
        starPath(cr, x, y, 50, 50 * 0.381966, a + PI / 2 + PI);
        cairo_fill(cr);
    }
    rgb(cr, 0x200404);
    starPath(cr, c, c, 120, 120 * 0.381966, PI);
    cairo_set_line_width(cr, 16);
    cairo_stroke_preserve(cr);
    rgb(cr, 0xff5030);
    cairo_fill(cr);

    // The lines: a dark outline, the bright stroke, a hot core.
    const int lineColour[3] = {0x200202, 0xff4020, 0xffc080};
    const double starWidth[3] = {72, 48, 14}, circleWidth[3] = {50, 32, 10};
    for (int pass = 0; pass < 3; pass++) {
        rgb(cr, lineColour[pass]);
        cairo_set_line_width(cr, circleWidth[pass]);
        cairo_arc(cr, c, c, starR, 0, 2 * PI);
        cairo_stroke(cr);
        cairo_set_line_width(cr, starWidth[pass]);
        pentagramPath(cr, c, c, starR, true);
        cairo_stroke(cr);
    }
    finish(cr, s, "data/gfx/pentagram.png", true);
}

// A currency symbol cut out by alpha: a bevelled white glyph with a mid-tone rim. The show multiplies
// it by a banknote and tints it red, so it stays light throughout: a dark rim or shade would come out
// as a black halo around a dark red blob.
static void drawSymbol(const char* glyph, const char* path) {
    const int size = 512;
    cairo_surface_t* s;
    cairo_t* cr = begin(size, size, &s);
    cairo_scale(cr, 2, 2); // drawn in 256 units, twice as fine, so close sprites keep smooth edges
    const double unit = 256;
    font(cr, serifFont, 230);
    inkCentredText(cr, glyph, unit / 2.0, unit / 2.0);
    cairo_path_t* shape = cairo_copy_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    rgb(cr, 0x9a4a40);
    cairo_set_line_width(cr, 10);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, unit, unit);
    stop(p, 0, 0xffffff);
    stop(p, 0.55, 0xf8f2ec);
    stop(p, 1, 0xd8ccc4);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A soft shade inside the lower right edges for the bevel.
    cairo_append_path(cr, shape);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_append_path(cr, shape);
    cairo_translate(cr, 5, 5);
    rgb(cr, 0x602020, 0.18);
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_path_destroy(shape);
    finish(cr, s, path, true);
}

// Guilloche rosette: many turned copies of a hypotrochoid.
static void rosette(cairo_t* cr, double cx, double cy, double R, double r, double d, int copies,
                    double scale) {
    for (int k = 0; k < copies; k++) {
        double turn = 2 * PI * k / copies;
        for (int i = 0; i <= 720; i++) {
            double t = 2 * PI * i / 720 * (r / std::gcd((int)R, (int)r));
            double x = (R - r) * std::cos(t) + d * std::cos((R - r) / r * t);
            double y = (R - r) * std::sin(t) - d * std::sin((R - r) / r * t);
            double xr = x * std::cos(turn) - y * std::sin(turn);
            double yr = x * std::sin(turn) + y * std::cos(turn);
            if (i == 0)
                cairo_move_to(cr, cx + xr * scale, cy + yr * scale);
            else
                cairo_line_to(cr, cx + xr * scale, cy + yr * scale);
        }
        cairo_stroke(cr);
    }
}

// Guilloche band: interleaved sine lines between y0 and y1 across the width.
static void waveBand(cairo_t* cr, double x0, double x1, double y0, double y1, int lines, double wavelength) {
    double mid = (y0 + y1) / 2, amp = (y1 - y0) / 2;
    for (int k = 0; k < lines; k++) {
        double phase = 2 * PI * k / lines;
        for (double x = x0; x <= x1; x += 1.5) {
            double y = mid + amp * std::sin(2 * PI * x / wavelength + phase) *
                                 std::cos(PI * x / (wavelength * 3) + phase / 2);
            if (x == x0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    }
}

enum Medallion { EYE, PORTAL, CROWN };

// The medallion of a note: an eye in a pyramid, a burning gothic portal or a horned crown; never a face.
static void medallion(cairo_t* cr, Medallion kind, double cx, double cy, double rx, double ry, int ink,
                      int light) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy - ry * 0.3, 0, cx, cy, std::max(rx, ry));
    stop(p, 0, light);
    stop(p, 1, ink, 0.35);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    rgb(cr, ink);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Radial hatching inside the oval.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 0.96, 0, 2 * PI);
    cairo_restore(cr);
    cairo_clip(cr);
    rgb(cr, ink, 0.3);
    cairo_set_line_width(cr, 1.6);
    for (int i = 0; i < 36; i++) {
        double a = 2 * PI * i / 36;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 2 * rx * std::cos(a), cy + 2 * ry * std::sin(a));
    }
    cairo_stroke(cr);
    rgb(cr, ink);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (kind == EYE) {
        double h = ry * 1.2, w = rx * 1.2;
        cairo_move_to(cr, cx, cy - h * 0.55);
        cairo_line_to(cr, cx + w / 2, cy + h * 0.4);
        cairo_line_to(cr, cx - w / 2, cy + h * 0.4);
        cairo_close_path(cr);
        cairo_stroke(cr);
        for (int i = 1; i < 4; i++) {
            double y = cy + h * 0.4 - i * h * 0.13;
            double half = (y - (cy - h * 0.55)) / (h * 0.95) * w / 2;
            cairo_move_to(cr, cx - half, y);
            cairo_line_to(cr, cx + half, y);
        }
        cairo_stroke(cr);
        // The eye, with rays.
        double ey = cy - h * 0.18;
        cairo_move_to(cr, cx - w * 0.16, ey);
        cairo_curve_to(cr, cx - w * 0.05, ey - h * 0.1, cx + w * 0.05, ey - h * 0.1, cx + w * 0.16, ey);
        cairo_curve_to(cr, cx + w * 0.05, ey + h * 0.1, cx - w * 0.05, ey + h * 0.1, cx - w * 0.16, ey);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_arc(cr, cx, ey, h * 0.045, 0, 2 * PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 2.2);
        for (int i = 0; i < 16; i++) {
            double a = -PI / 2 + (i - 7.5) * 0.12;
            cairo_move_to(cr, cx + w * 0.28 * std::cos(a), cy - h * 0.6 + h * 0.2 * std::sin(a) + h * 0.05);
            cairo_line_to(cr, cx + w * 0.5 * std::cos(a), cy - h * 0.6 + h * 0.5 * std::sin(a));
        }
        cairo_stroke(cr);
    } else if (kind == PORTAL) {
        double w = rx * 1.0, h = ry * 1.3, base = cy + ry * 0.62;
        for (int inset = 0; inset < 3; inset++) {
            double ww = w * (1 - inset * 0.22), top = base - h * (1 - inset * 0.15);
            cairo_move_to(cr, cx - ww / 2, base);
            cairo_line_to(cr, cx - ww / 2, top + ww * 0.6);
            cairo_curve_to(cr, cx - ww / 2, top + ww * 0.2, cx - ww * 0.1, top + ww * 0.05, cx, top);
            cairo_curve_to(cr, cx + ww * 0.1, top + ww * 0.05, cx + ww / 2, top + ww * 0.2, cx + ww / 2,
                           top + ww * 0.6);
            cairo_line_to(cr, cx + ww / 2, base);
            cairo_stroke(cr);
        }
        // Flames in the doorway.
        for (int i = -2; i <= 2; i++) {
            double fx = cx + i * w * 0.1, fh = h * (0.35 - 0.05 * std::abs(i));
            cairo_move_to(cr, fx - w * 0.06, base);
            cairo_curve_to(cr, fx - w * 0.08, base - fh * 0.5, fx + w * 0.04, base - fh * 0.6, fx, base - fh);
            cairo_curve_to(cr, fx + w * 0.08, base - fh * 0.5, fx + w * 0.07, base - fh * 0.2, fx + w * 0.06,
                           base);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_move_to(cr, cx - rx, base);
        cairo_line_to(cr, cx + rx, base);
        cairo_stroke(cr);
    } else {
        double w = rx * 1.1, base = cy + ry * 0.35, top = cy - ry * 0.25;
        cairo_move_to(cr, cx - w / 2, base);
        cairo_line_to(cr, cx - w / 2, top + ry * 0.1);
        cairo_line_to(cr, cx - w / 4, top + ry * 0.3);
        cairo_line_to(cr, cx, top - ry * 0.05);
        cairo_line_to(cr, cx + w / 4, top + ry * 0.3);
        cairo_line_to(cr, cx + w / 2, top + ry * 0.1);
        cairo_line_to(cr, cx + w / 2, base);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - w / 2, base - ry * 0.12, w, ry * 0.12);
        cairo_fill(cr);
        // Horns curling out of the crown.
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, cx + side * w * 0.45, top + ry * 0.15);
            cairo_curve_to(cr, cx + side * w * 0.75, top, cx + side * w * 0.8, top - ry * 0.35,
                           cx + side * w * 0.6, top - ry * 0.55);
            cairo_curve_to(cr, cx + side * w * 0.68, top - ry * 0.3, cx + side * w * 0.6, top - ry * 0.1,
                           cx + side * w * 0.42, top + ry * 0.05);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        for (int i = -1; i <= 1; i++) {
            cairo_arc(cr, cx + i * w * 0.25, base - ry * 0.24, ry * 0.05, 0, 2 * PI);
            cairo_fill(cr);
        }
    }
    cairo_reset_clip(cr);
}

struct NoteStyle {
    const char* path;
    const char* value;  // large numeral
    const char* symbol; // currency sign
    const char* bank;   // issuer line
    int paper, ink, light, accent;
    Medallion medallion;
};

// An invented banknote: pale paper with bold waves, guilloche rosettes, borders, a medallion and large
// numerals. The show sees it only through a red-tinted currency symbol, a quarter of the note at a
// time and enlarged, so everything is light in red (paper near white, inks of middle tone), the lines
// are bold enough to survive enlargement, and there is no small print to turn into noise.
static void drawBanknote(const NoteStyle& n) {
    const int w = 512, h = 256;
    cairo_surface_t* s;
    cairo_t* cr = begin(w, h, &s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    stop(p, 0, n.light);
    stop(p, 0.5, n.paper);
    stop(p, 1, n.light);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Bold background waves over the whole note.
    rgb(cr, n.ink, 0.22);
    cairo_set_line_width(cr, 2.2);
    for (int k = 0; k < 22; k++) {
        double y0 = k * 13.0 - 10;
        for (int x = 0; x <= w; x += 2) {
            double y = y0 + 5 * std::sin(x / 23.0 + k * 0.4) + 3 * std::sin(x / 61.0);
            if (x == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    }
    // Frame: outer rule, guilloche bands top and bottom, inner rule.
    rgb(cr, n.ink);
    cairo_set_line_width(cr, 5);
    cairo_rectangle(cr, 8, 8, w - 16, h - 16);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.5);
    cairo_rectangle(cr, 16, 16, w - 32, h - 32);
    cairo_stroke(cr);
    rgb(cr, n.accent);
    cairo_set_line_width(cr, 2.2);
    waveBand(cr, 18, w - 18, 19, 37, 4, 28);
    waveBand(cr, 18, w - 18, h - 37, h - 19, 4, 28);
    // Rosettes: behind the symbol on the left, and large and faint behind the value on the right.
    rgb(cr, n.accent, 0.45);
    cairo_set_line_width(cr, 2.2);
    rosette(cr, 418, 128, 90, 30, 40, 10, 1.0);
    rgb(cr, n.accent);
    cairo_set_line_width(cr, 2.4);
    rosette(cr, 96, 128, 60, 22, 30, 12, 1.05);
    rgb(cr, n.ink, 0.8);
    cairo_set_line_width(cr, 2.0);
    rosette(cr, 96, 128, 50, 15, 24, 8, 0.9);
    // Medallion in the middle.
    medallion(cr, n.medallion, 262, 142, 60, 66, n.ink, n.light);
    // Issuer, large enough to stay letters when enlarged.
    rgb(cr, n.ink);
    font(cr, gothicFont, 30);
    centredText(cr, n.bank, 262, 66);
    cairo_fill(cr);
    // Values: large on the right, in the corners, and the symbol over the rosette; light halos keep
    // them apart from the lines behind.
    font(cr, serifFont, strlen(n.value) > 2 ? 70 : strlen(n.value) > 1 ? 96 : 132);
    inkCentredText(cr, n.value, 418, 132);
    rgb(cr, n.light);
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    rgb(cr, n.accent);
    cairo_fill_preserve(cr);
    rgb(cr, n.ink);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    font(cr, serifFont, 64);
    inkCentredText(cr, n.symbol, 96, 128);
    rgb(cr, n.light);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    rgb(cr, n.ink);
    cairo_fill(cr);
    font(cr, serifFont, 34);
    rgb(cr, n.ink);
    centredText(cr, n.value, 48, 58);
    centredText(cr, n.value, w - 52, h - 30);
    cairo_fill(cr);
    finish(cr, s, n.path, false);
}

// ---------------------------------------------------------------------------------------------------------
// The makers' logos

// Horned blackletter "VEK" in red chrome on a dark seal with a faint pentagram.
static void drawVek() {
    const int size = 500;
    cairo_surface_t* s;
    cairo_t* cr = begin(size, size, &s);
    double c = size / 2.0;
    glow(cr, c, c, 248, 0xa01010, 0.6);
    // The seal.
    cairo_arc(cr, c, c, 200, 0, 2 * PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c - 60, 20, c, c, 200);
    stop(p, 0, 0x3a0808);
    stop(p, 1, 0x0c0202);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    rgb(cr, 0xc03020);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, c, c, 200, 0, 2 * PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, c, c, 186, 0, 2 * PI);
    cairo_stroke(cr);
    rgb(cr, 0x801810, 0.8);
    cairo_set_line_width(cr, 5);
    pentagramPath(cr, c, c, 186, true);
    cairo_stroke(cr);
    // Lettering around the seal.
    font(cr, sansFont, 15);
    rgb(cr, 0xd04030);
    arcText(cr, "ANNO MMXIV", c, c, 166, 0);
    cairo_fill(cr);
    arcTextBottom(cr, "SOLD OUR SOULS", c, c, 178);
    cairo_fill(cr);
    // Horns above the letters.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, c + side * 70, 214);
        cairo_curve_to(cr, c + side * 120, 170, c + side * 136, 110, c + side * 108, 46);
        cairo_curve_to(cr, c + side * 110, 100, c + side * 80, 140, c + side * 24, 214);
        cairo_close_path(cr);
        p = cairo_pattern_create_linear(c, 60, c, 180);
        stop(p, 0, 0xfff0d0);
        stop(p, 0.5, 0xc8a070);
        stop(p, 1, 0x5a3a20);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        rgb(cr, 0x1a0604);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // The letters: outline, chrome-red fill, highlight.
    font(cr, gothicFont, 190);
    inkCentredText(cr, "VEK", c, c + 20);
    cairo_path_t* letters = cairo_copy_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    rgb(cr, 0x000000, 0.85);
    cairo_set_line_width(cr, 16);
    cairo_stroke_preserve(cr);
    p = cairo_pattern_create_linear(0, c - 70, 0, c + 100);
    stop(p, 0, 0xffe0d0);
    stop(p, 0.35, 0xff3020);
    stop(p, 0.5, 0x7a0808);
    stop(p, 0.62, 0xe02818);
    stop(p, 1, 0x400404);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_append_path(cr, letters);
    rgb(cr, 0xffd0a0, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_path_destroy(letters);
    finish(cr, s, "data/gfx/vek.png", true);
}

// The second logo: a gold coin struck with "VEK", ready to swing about its centre.
static void drawVekCoin() {
    const int size = 500;
    cairo_surface_t* s;
    cairo_t* cr = begin(size, size, &s);
    double c = size / 2.0;
    glow(cr, c, c, 248, 0xff9020, 0.35);
    // Coin body with a slanted light.
    cairo_arc(cr, c, c, 226, 0, 2 * PI);
    cairo_pattern_t* p = cairo_pattern_create_linear(c - 226, c - 226, c + 226, c + 226);
    stop(p, 0, 0xfff2a0);
    stop(p, 0.3, 0xe0a830);
    stop(p, 0.55, 0x9a6410);
    stop(p, 0.75, 0xe8b040);
    stop(p, 1, 0x6a4008);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Beaded rim.
    for (int i = 0; i < 96; i++) {
        double a = 2 * PI * i / 96;
        cairo_arc(cr, c + 212 * std::cos(a), c + 212 * std::sin(a), 4.2, 0, 2 * PI);
        rgb(cr, 0x5a3404, 0.9);
        cairo_fill(cr);
        cairo_arc(cr, c + 212 * std::cos(a) - 1, c + 212 * std::sin(a) - 1, 2.4, 0, 2 * PI);
        rgb(cr, 0xfff0b0, 0.9);
        cairo_fill(cr);
    }
    // Inner field.
    cairo_arc(cr, c, c, 196, 0, 2 * PI);
    rgb(cr, 0x5a3404);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 150, 0, 2 * PI);
    p = cairo_pattern_create_radial(c - 50, c - 60, 10, c, c, 160);
    stop(p, 0, 0xffe890);
    stop(p, 1, 0xb07818);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    rgb(cr, 0x5a3404);
    cairo_stroke(cr);
    // Ring lettering, embossed: dark below right, light above left.
    font(cr, gothicFont, 36);
    const char* top = "IN VEK WE TRUST";
    const char* bottom = "MMXIV";
    for (int pass = 0; pass < 2; pass++) {
        double off = pass == 0 ? 1.5 : 0;
        rgb(cr, pass == 0 ? 0xfff4c0 : 0x4a2a04);
        arcText(cr, top, c - off, c - off, 160, 0);
        cairo_fill(cr);
        arcTextBottom(cr, bottom, c - off, c - off, 188);
        cairo_fill(cr);
    }
    for (int side = -1; side <= 1; side += 2) {
        starPath(cr, c + side * 170, c + 0, 9, 4, 0);
        rgb(cr, 0x4a2a04);
        cairo_fill(cr);
    }
    // Inverted pentagram faintly struck into the field.
    rgb(cr, 0x8a5a10, 0.7);
    cairo_set_line_width(cr, 4);
    pentagramPath(cr, c, c, 140, true);
    cairo_stroke(cr);
    // "VEK" embossed in the middle.
    font(cr, gothicFont, 150);
    for (int pass = 0; pass < 3; pass++) {
        double off = pass == 0 ? 4 : pass == 1 ? -2 : 0;
        inkCentredText(cr, "VEK", c + off, c + 6 + off);
        if (pass == 0)
            rgb(cr, 0x3a1e02, 0.9);
        else if (pass == 1)
            rgb(cr, 0xfff8d0);
        else {
            p = cairo_pattern_create_linear(0, c - 60, 0, c + 60);
            stop(p, 0, 0xf8d060);
            stop(p, 1, 0x9a6008);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
        }
        cairo_fill(cr);
    }
    // Specular glints.
    glow(cr, c - 200, c + 70, 36, 0xffffff, 0.7);
    starPath(cr, c - 200, c + 70, 26, 3, 0.1);
    rgb(cr, 0xffffff, 0.9);
    cairo_fill(cr);
    finish(cr, s, "data/gfx/vek2.png", true);
}

// ---------------------------------------------------------------------------------------------------------
// Corner pictures of the globe scene and the credits

// Speckled grey stone texture inside the current clip.
static void speckle(cairo_t* cr, double x, double y, double w, double h, int count) {
    for (int i = 0; i < count; i++) {
        double px = x + random01() * w, py = y + random01() * h, r = 0.6 + random01() * 2.2;
        bool dark = random01() < 0.6;
        cairo_set_source_rgba(cr, dark ? 0.1 : 0.85, dark ? 0.1 : 0.85, dark ? 0.12 : 0.8,
                              0.12 + random01() * 0.2);
        cairo_arc(cr, px, py, r, 0, 2 * PI);
        cairo_fill(cr);
    }
}

// A gravestone for our savings, standing on a tuft of grass; its lower left part falls off the screen.
static void drawGravestone() {
    const int w = 360, h = 440;
    cairo_surface_t* s;
    cairo_t* cr = begin(w, h, &s);
    // Ground glow and shadow.
    glow(cr, 200, 420, 170, 0x300808, 0.8);
    // Stone slab with a round top.
    double x0 = 80, x1 = 320, top = 70, base = 410;
    auto slab = [&](double inset) {
        cairo_new_path(cr);
        cairo_move_to(cr, x0 + inset, base);
        cairo_line_to(cr, x0 + inset, top + 120);
        cairo_arc(cr, (x0 + x1) / 2, top + 120, (x1 - x0) / 2 - inset, PI, 2 * PI);
        cairo_line_to(cr, x1 - inset, base);
        cairo_close_path(cr);
    };
    // Side face for depth.
    cairo_save(cr);
    cairo_translate(cr, 14, -8);
    slab(0);
    rgb(cr, 0x2e2c30);
    cairo_fill(cr);
    cairo_restore(cr);
    slab(0);
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, top, x1, base);
    stop(p, 0, 0x9c98a0);
    stop(p, 0.5, 0x706c76);
    stop(p, 1, 0x3e3b44);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_clip(cr);
    speckle(cr, x0, top, x1 - x0, base - top, 1600);
    // Moss creeping up from the ground.
    for (int i = 0; i < 260; i++) {
        double px = x0 + random01() * (x1 - x0), py = base - std::pow(random01(), 2.2) * 120;
        cairo_set_source_rgba(cr, 0.16, 0.3 + random01() * 0.15, 0.12, 0.35);
        cairo_arc(cr, px, py, 2 + random01() * 4, 0, 2 * PI);
        cairo_fill(cr);
    }
    // A crack.
    rgb(cr, 0x1a181c, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 262, top + 8);
    cairo_line_to(cr, 254, top + 40);
    cairo_line_to(cr, 266, top + 62);
    cairo_line_to(cr, 250, top + 98);
    cairo_line_to(cr, 258, top + 120);
    cairo_stroke(cr);
    cairo_restore(cr);
    slab(0);
    rgb(cr, 0x1c1a20);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    slab(14);
    rgb(cr, 0x3a3740, 0.7);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Engravings: dark cut with a light lower edge.
    double cx = (x0 + x1) / 2;
    auto engrave = [&](cairo_font_face_t* face, double size, const char* text, double y) {
        font(cr, face, size);
        centredText(cr, text, cx + 1.5, y + 1.5);
        rgb(cr, 0xc8c4cc, 0.6);
        cairo_fill(cr);
        centredText(cr, text, cx, y);
        rgb(cr, 0x16141a);
        cairo_fill(cr);
    };
    engrave(gothicFont, 62, "R.I.P.", top + 100);
    engrave(sansFont, 17, "HERE LIE", top + 146);
    engrave(gothicFont, 40, "My Savings", top + 190);
    engrave(sansFont, 15, "1985 - 2014", top + 218);
    engrave(sansFont, 12, "SPENT ON DEMOS", top + 244);
    // A carved dollar sign in a wreath-like ring.
    cairo_arc(cr, cx, top + 290, 30, 0, 2 * PI);
    rgb(cr, 0x16141a);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    font(cr, serifFont, 40);
    inkCentredText(cr, "$", cx, top + 290);
    cairo_fill(cr);
    // Grass in front of the base.
    for (int i = 0; i < 150; i++) {
        double gx = 40 + random01() * 320, len = 14 + random01() * 34, lean = (random01() - 0.5) * 16;
        cairo_move_to(cr, gx - 2.5, h);
        cairo_curve_to(cr, gx, h - len * 0.5, gx + lean * 0.5, h - len * 0.8, gx + lean,
                       h - len - (base - h));
        cairo_line_to(cr, gx + 2.5, h);
        cairo_close_path(cr);
        double g = 0.2 + random01() * 0.25;
        cairo_set_source_rgb(cr, 0.08, g, 0.06);
        cairo_fill(cr);
    }
    finish(cr, s, "data/gfx/amiga_stone.png", true);
}

// A grinning devil in a business suit, shown enlarged in the lower right corner.
static void drawDevil() {
    const int w = 170, h = 256;
    cairo_surface_t* s;
    cairo_t* cr = begin(w, h, &s);
    double cx = 88;
    // Suit: shoulders to the bottom edge.
    cairo_move_to(cr, 4, h);
    cairo_curve_to(cr, 6, 196, 30, 176, 60, 170);
    cairo_line_to(cr, 116, 170);
    cairo_curve_to(cr, 146, 176, 166, 196, 168, h);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 170, 0, h);
    stop(p, 0, 0x2a2a34);
    stop(p, 1, 0x0a0a10);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Shirt, lapels and tie.
    cairo_move_to(cr, cx - 22, 170);
    cairo_line_to(cr, cx + 22, 170);
    cairo_line_to(cr, cx, 230);
    cairo_close_path(cr);
    rgb(cr, 0xeeeeee);
    cairo_fill(cr);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 24, 168);
        cairo_line_to(cr, cx + side * 2, 236);
        cairo_line_to(cr, cx + side * 34, 196);
        cairo_line_to(cr, cx + side * 26, 186);
        cairo_line_to(cr, cx + side * 40, 178);
        cairo_close_path(cr);
        rgb(cr, 0x16161e);
        cairo_fill_preserve(cr);
        rgb(cr, 0x44444e);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx - 6, 174);
    cairo_line_to(cr, cx + 6, 174);
    cairo_line_to(cr, cx + 9, 214);
    cairo_line_to(cr, cx, 226);
    cairo_line_to(cr, cx - 9, 214);
    cairo_close_path(cr);
    rgb(cr, 0xd01818);
    cairo_fill(cr);
    // Gold pin with a dollar sign on the lapel.
    cairo_arc(cr, cx + 40, 204, 7, 0, 2 * PI);
    rgb(cr, 0xe8b840);
    cairo_fill(cr);
    font(cr, serifFont, 11);
    rgb(cr, 0x5a3404);
    inkCentredText(cr, "$", cx + 40, 204);
    cairo_fill(cr);
    // Horns.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 22, 58);
        cairo_curve_to(cr, cx + side * 40, 40, cx + side * 56, 22, cx + side * 52, 2);
        cairo_curve_to(cr, cx + side * 68, 24, cx + side * 60, 56, cx + side * 40, 74);
        cairo_close_path(cr);
        p = cairo_pattern_create_linear(0, 2, 0, 74);
        stop(p, 0, 0xf8f0e0);
        stop(p, 1, 0x8a7a60);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        rgb(cr, 0x201008);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // Pointed ears.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 44, 92);
        cairo_line_to(cr, cx + side * 72, 72);
        cairo_line_to(cr, cx + side * 50, 118);
        cairo_close_path(cr);
        rgb(cr, 0xb81414);
        cairo_fill_preserve(cr);
        rgb(cr, 0x300404);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // Neck and head.
    cairo_rectangle(cr, cx - 16, 140, 32, 34);
    rgb(cr, 0x8a0c0c);
    cairo_fill(cr);
    cairo_move_to(cr, cx, 44);
    cairo_curve_to(cr, cx + 40, 44, cx + 50, 72, cx + 48, 104);
    cairo_curve_to(cr, cx + 46, 132, cx + 26, 150, cx, 168);
    cairo_curve_to(cr, cx - 26, 150, cx - 46, 132, cx - 48, 104);
    cairo_curve_to(cr, cx - 50, 72, cx - 40, 44, cx, 44);
    cairo_close_path(cr);
    p = cairo_pattern_create_radial(cx - 14, 80, 4, cx, 100, 70);
    stop(p, 0, 0xff5a40);
    stop(p, 0.6, 0xc81818);
    stop(p, 1, 0x6a0606);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    rgb(cr, 0x300404);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Widow's peak of black hair.
    cairo_move_to(cr, cx - 38, 66);
    cairo_curve_to(cr, cx - 30, 46, cx + 30, 46, cx + 38, 66);
    cairo_curve_to(cr, cx + 20, 58, cx + 8, 62, cx, 78);
    cairo_curve_to(cr, cx - 8, 62, cx - 20, 58, cx - 38, 66);
    cairo_close_path(cr);
    rgb(cr, 0x140808);
    cairo_fill(cr);
    // Brows, eyes.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 6, 92);
        cairo_line_to(cr, cx + side * 36, 80);
        cairo_line_to(cr, cx + side * 34, 87);
        cairo_close_path(cr);
        rgb(cr, 0x140808);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, cx + side * 20, 98);
        cairo_scale(cr, 11, 6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        rgb(cr, 0xffe040);
        cairo_fill_preserve(cr);
        rgb(cr, 0x300404);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, cx + side * 18, 98);
        cairo_scale(cr, 2.2, 5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        rgb(cr, 0x100000);
        cairo_fill(cr);
    }
    // Nose.
    cairo_move_to(cr, cx, 100);
    cairo_curve_to(cr, cx - 4, 112, cx - 8, 116, cx - 4, 118);
    cairo_line_to(cr, cx + 4, 118);
    rgb(cr, 0x500606);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // Moustache curls and the grin.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx, 122);
        cairo_curve_to(cr, cx + side * 14, 118, cx + side * 30, 120, cx + side * 40, 108);
        cairo_curve_to(cr, cx + side * 34, 124, cx + side * 16, 128, cx, 126);
        cairo_close_path(cr);
        rgb(cr, 0x140808);
        cairo_fill(cr);
    }
    cairo_move_to(cr, cx - 26, 128);
    cairo_curve_to(cr, cx - 12, 146, cx + 12, 146, cx + 26, 128);
    cairo_curve_to(cr, cx + 12, 134, cx - 12, 134, cx - 26, 128);
    cairo_close_path(cr);
    rgb(cr, 0x2a0202);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 22, 130);
    cairo_curve_to(cr, cx - 10, 136, cx + 10, 136, cx + 22, 130);
    cairo_line_to(cr, cx + 20, 134);
    cairo_curve_to(cr, cx + 10, 139, cx - 10, 139, cx - 20, 134);
    cairo_close_path(cr);
    rgb(cr, 0xfff8f0);
    cairo_fill(cr);
    // Fangs.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 10, 134);
        cairo_line_to(cr, cx + side * 13, 142);
        cairo_line_to(cr, cx + side * 15, 134);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Goatee.
    cairo_move_to(cr, cx - 12, 148);
    cairo_curve_to(cr, cx - 8, 160, cx - 2, 172, cx + 2, 184);
    cairo_curve_to(cr, cx + 4, 170, cx + 10, 158, cx + 12, 148);
    cairo_curve_to(cr, cx + 4, 152, cx - 4, 152, cx - 12, 148);
    cairo_close_path(cr);
    rgb(cr, 0x140808);
    cairo_fill(cr);
    finish(cr, s, "data/gfx/devil.png", true);
}

// A candle with a glowing flame, its base at (x, y).
static void candle(cairo_t* cr, double x, double y, double height) {
    glow(cr, x, y - height - 16, 46, 0xff8020, 0.45);
    cairo_rectangle(cr, x - 9, y - height, 18, height);
    cairo_pattern_t* p = cairo_pattern_create_linear(x - 9, 0, x + 9, 0);
    stop(p, 0, 0x5a0808);
    stop(p, 0.4, 0xc01818);
    stop(p, 1, 0x3a0404);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Wax drips.
    rgb(cr, 0xd82020);
    cairo_arc(cr, x - 5, y - height + 12, 3, 0, 2 * PI);
    cairo_rectangle(cr, x - 8, y - height, 6, 12);
    cairo_fill(cr);
    rgb(cr, 0x101010);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y - height);
    cairo_line_to(cr, x, y - height - 6);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y - height - 34);
    cairo_curve_to(cr, x + 9, y - height - 18, x + 8, y - height - 4, x, y - height - 3);
    cairo_curve_to(cr, x - 8, y - height - 4, x - 9, y - height - 18, x, y - height - 34);
    p = cairo_pattern_create_radial(x, y - height - 10, 1, x, y - height - 14, 18);
    stop(p, 0, 0xffffe0);
    stop(p, 0.5, 0xffc030);
    stop(p, 1, 0xff4000);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A stack of gold coins with its base centred at (x, y).
static void coins(cairo_t* cr, double x, double y, int count) {
    for (int i = 0; i < count; i++) {
        double cy = y - 8 - i * 7, jitter = (random01() - 0.5) * 5;
        cairo_save(cr);
        cairo_translate(cr, x + jitter, cy);
        cairo_scale(cr, 26, 8);
        cairo_arc(cr, 0, 0, 1, 0, PI);
        cairo_line_to(cr, -1, -0.9);
        cairo_arc_negative(cr, 0, -0.9, 1, PI, 0);
        cairo_close_path(cr);
        cairo_restore(cr);
        rgb(cr, 0xa06a10);
        cairo_fill_preserve(cr);
        rgb(cr, 0x4a2a04);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, x + jitter, cy - 7.2);
        cairo_scale(cr, 26, 8);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(x - 26, 0, x + 26, 0);
        stop(p, 0, 0xfff0a0);
        stop(p, 1, 0xc88a20);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        rgb(cr, 0x6a4008);
        cairo_stroke(cr);
    }
}

// The credits picture: the home computer the show was made on, possessed, between candles and money.
static void drawCredits() {
    const int w = 426, h = 320;
    cairo_surface_t* s;
    cairo_t* cr = begin(w, h, &s);
    double cx = w / 2.0;
    // Red aura behind the machine.
    glow(cr, cx, 150, 200, 0xc01010, 0.5);
    // Monitor casing.
    roundedRect(cr, cx - 118, 20, 236, 190, 18);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 20, 0, 210);
    stop(p, 0, 0xe4dccc);
    stop(p, 1, 0x9a9282);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    rgb(cr, 0x2a2620);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Stand.
    cairo_move_to(cr, cx - 40, 210);
    cairo_line_to(cr, cx + 40, 210);
    cairo_line_to(cr, cx + 56, 230);
    cairo_line_to(cr, cx - 56, 230);
    cairo_close_path(cr);
    rgb(cr, 0x8a8272);
    cairo_fill_preserve(cr);
    rgb(cr, 0x2a2620);
    cairo_stroke(cr);
    // Screen with a red glow, a pentagram and a prompt.
    roundedRect(cr, cx - 96, 38, 192, 140, 14);
    p = cairo_pattern_create_radial(cx, 108, 10, cx, 108, 130);
    stop(p, 0, 0x4a0606);
    stop(p, 1, 0x080000);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_clip(cr);
    rgb(cr, 0xff3020, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, cx, 96, 42, 0, 2 * PI);
    cairo_stroke(cr);
    pentagramPath(cr, cx, 96, 42, true);
    cairo_stroke(cr);
    font(cr, sansFont, 11);
    rgb(cr, 0xff5040);
    cairo_move_to(cr, cx - 84, 158);
    cairo_show_text(cr, "READY. RUN \"TRUMBLEX\"");
    cairo_move_to(cr, cx - 84, 171);
    cairo_show_text(cr, "666 BYTES FREE");
    // Scan lines.
    rgb(cr, 0x000000, 0.3);
    for (int y = 38; y < 178; y += 3)
        cairo_rectangle(cr, cx - 96, y, 192, 1);
    cairo_fill(cr);
    cairo_restore(cr);
    // Power light and badge.
    cairo_arc(cr, cx + 96, 196, 4, 0, 2 * PI);
    rgb(cr, 0xff2010);
    cairo_fill(cr);
    font(cr, gothicFont, 14);
    rgb(cr, 0x4a2a20);
    cairo_move_to(cr, cx - 100, 200);
    cairo_show_text(cr, "VEK 666");
    // Keyboard.
    cairo_move_to(cr, cx - 150, 300);
    cairo_line_to(cr, cx + 150, 300);
    cairo_line_to(cr, cx + 130, 246);
    cairo_line_to(cr, cx - 130, 246);
    cairo_close_path(cr);
    p = cairo_pattern_create_linear(0, 246, 0, 300);
    stop(p, 0, 0xd8d0c0);
    stop(p, 1, 0x8a8272);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    rgb(cr, 0x2a2620);
    cairo_stroke(cr);
    for (int row = 0; row < 4; row++) {
        double y = 252 + row * 11.5, inset = 18 - row * 4.5, span = 260 + row * 10;
        int keys = 15;
        for (int k = 0; k < keys; k++) {
            double kx = cx - span / 2 + inset + k * (span - 2 * inset) / keys;
            roundedRect(cr, kx, y, (span - 2 * inset) / keys - 3, 8.5, 1.5);
            rgb(cr, (row == 3 && k > 3 && k < 11) ? 0x6a6258 : 0x4a443c);
            cairo_fill(cr);
        }
    }
    // Space bar.
    roundedRect(cr, cx - 60, 289, 120, 7, 2);
    rgb(cr, 0x4a443c);
    cairo_fill(cr);
    // Candles and coins on either side.
    candle(cr, 40, 300, 90);
    candle(cr, 72, 306, 60);
    candle(cr, w - 40, 300, 100);
    coins(cr, w - 86, 312, 9);
    coins(cr, 100, 316, 5);
    coins(cr, w - 40, 318, 3);
    // A few notes of money fluttering up.
    const double fluttering[3][3] = {{44, 50, -0.4}, {w - 52, 54, 0.3}, {w - 70, 112, -0.15}};
    for (const auto& note : fluttering) {
        double nx = note[0], ny = note[1];
        cairo_save(cr);
        cairo_translate(cr, nx, ny);
        cairo_rotate(cr, note[2]);
        cairo_rectangle(cr, -24, -11, 48, 22);
        rgb(cr, 0x9ab890);
        cairo_fill_preserve(cr);
        rgb(cr, 0x2a4a2a);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_arc(cr, 0, 0, 6, 0, 2 * PI);
        cairo_stroke(cr);
        font(cr, serifFont, 9);
        inkCentredText(cr, "$", 0, 0);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    finish(cr, s, "data/gfx/credits.png", true);
}

// The window shape of the text scatter: a white disc whose alpha falls off smoothly to the edge.
static void drawMask() {
    const int size = 32;
    cairo_surface_t* s;
    cairo_t* cr = begin(size, size, &s);
    cairo_pattern_t* p =
        cairo_pattern_create_radial(size / 2.0, size / 2.0, 0, size / 2.0, size / 2.0, size / 2.0);
    for (int i = 0; i <= 8; i++) {
        double t = i / 8.0;
        double a = 1 - t * t * (3 - 2 * t); // smoothstep down to zero at the rim
        cairo_pattern_add_color_stop_rgba(p, t, 1, 1, 1, a);
    }
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    finish(cr, s, "data/transparencya.png", true);
}

// ---------------------------------------------------------------------------------------------------------
// Output

// Writes a surface as an 8-bit RGBA or RGB PNG, undoing cairo's premultiplied alpha.
static bool writePng(const std::string& path, cairo_surface_t* surface, bool alpha) {
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, PNG_COMPRESSION);
    png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    int channels = alpha ? 4 : 3;
    std::vector<unsigned char> row(w * channels);
    for (int y = 0; y < h; y++) {
        const uint32_t* src = (const uint32_t*)(data + y * stride);
        for (int x = 0; x < w; x++) {
            uint32_t p = src[x];
            int a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (alpha && a > 0 && a < 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            unsigned char* d = &row[x * channels];
            d[0] = (unsigned char)std::min(r, 255);
            d[1] = (unsigned char)std::min(g, 255);
            d[2] = (unsigned char)std::min(b, 255);
            if (alpha)
                d[3] = (unsigned char)a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

// Every picture scaled into a cell over a checkerboard, labelled with its path and size.
static cairo_surface_t* contactSheet() {
    int rows = ((int)pictures.size() + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    int cellH = SHEET_CELL + SHEET_LABEL;
    cairo_surface_t* s;
    cairo_t* cr = begin(SHEET_COLUMNS * SHEET_CELL, rows * cellH, &s);
    rgb(cr, 0x202020);
    cairo_paint(cr);
    for (size_t i = 0; i < pictures.size(); i++) {
        const Picture& pic = pictures[i];
        double x0 = (i % SHEET_COLUMNS) * SHEET_CELL, y0 = (i / SHEET_COLUMNS) * cellH;
        int pw = cairo_image_surface_get_width(pic.image), ph = cairo_image_surface_get_height(pic.image);
        double box = SHEET_CELL - 20;
        double scale = std::min(box / pw, box / ph);
        double dx = x0 + 10 + (box - pw * scale) / 2, dy = y0 + 10 + (box - ph * scale) / 2;
        // Checkerboard under the picture's area only.
        for (int cy = 0; cy * 10 < ph * scale; cy++)
            for (int cx = 0; cx * 10 < pw * scale; cx++) {
                rgb(cr, (cx + cy) % 2 ? 0x9a9a9a : 0x6a6a6a);
                cairo_rectangle(cr, dx + cx * 10, dy + cy * 10, std::min(10.0, pw * scale - cx * 10),
                                std::min(10.0, ph * scale - cy * 10));
                cairo_fill(cr);
            }
        cairo_save(cr);
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic.image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        char label[160];
        snprintf(label, sizeof label, "%dx%d %s", pw, ph, pic.alpha ? "RGBA" : "RGB");
        rgb(cr, 0xffffff);
        font(cr, sansFont, 13);
        centredText(cr, pic.path.c_str(), x0 + SHEET_CELL / 2.0, y0 + SHEET_CELL + 12);
        cairo_fill(cr);
        rgb(cr, 0xb0b0b0);
        font(cr, sansFont, 12);
        centredText(cr, label, x0 + SHEET_CELL / 2.0, y0 + SHEET_CELL + 30);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: makepictures OUTPUT_DIR GOTHIC.ttf SERIF_BOLD.ttf SANS_BOLD.ttf\n");
        return 2;
    }
    std::string out = argv[1];
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        fprintf(stderr, "makepictures: cannot start FreeType\n");
        return 1;
    }
    gothicFont = loadFont(library, argv[2]);
    serifFont = loadFont(library, argv[3]);
    sansFont = loadFont(library, argv[4]);

    drawVek();
    drawVekCoin();
    drawPentagram();
    drawSymbol("$", "data/lut_dollar.png");
    drawSymbol("\xe2\x82\xac", "data/lut_euro.png");
    drawSymbol("\xc2\xa3", "data/lut_pound.png");
    // Paper near white and inks of middle tone in red, since the show keeps only the red channel.
    const NoteStyle notes[6] = {
        {"data/1_dollar.png", "1", "$", "Infernal Reserve Note", 0xe6f0dc, 0x6a8e52, 0xf8fbf2, 0x8cb46c, EYE},
        {"data/5_dollar.png", "5", "$", "Infernal Reserve Note", 0xeae4f4, 0x6e5a9e, 0xfaf8fd, 0x9a84cc, EYE},
        {"data/100_euro.png", "100", "\xe2\x82\xac", "Banca Infernale", 0xe2f2ee, 0x6a948a, 0xf6fcfa,
         0x84bcae, PORTAL},
        {"data/500_euro.png", "500", "\xe2\x82\xac", "Banca Infernale", 0xf4e4ee, 0x98488a, 0xfdf6fa,
         0xbe6aae, PORTAL},
        {"data/5_pound.png", "5", "\xc2\xa3", "Bank of Hades", 0xe4eaf6, 0x6a74a2, 0xf6f8fd, 0x8a9cd2, CROWN},
        {"data/20_pound.png", "20", "\xc2\xa3", "Bank of Hades", 0xf8ecdc, 0x946432, 0xfdf8f0, 0xc8863c,
         CROWN},
    };
    for (const NoteStyle& n : notes)
        drawBanknote(n);
    drawGravestone();
    drawDevil();
    drawCredits();
    drawMask();

    for (const Picture& pic : pictures) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(out + "/" + pic.path).parent_path(),
                                            ignored);
        if (!writePng(out + "/" + pic.path, pic.image, pic.alpha)) {
            fprintf(stderr, "makepictures: cannot write %s/%s\n", out.c_str(), pic.path.c_str());
            return 1;
        }
    }
    cairo_surface_t* sheet = contactSheet();
    if (!writePng(out + "/data/contact_sheet.png", sheet, false)) {
        fprintf(stderr, "makepictures: cannot write the contact sheet\n");
        return 1;
    }
    cairo_surface_destroy(sheet);
    for (const Picture& pic : pictures)
        cairo_surface_destroy(pic.image);
    return 0;
}
