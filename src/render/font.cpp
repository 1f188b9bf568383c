// TrueType text through the platform's rasteriser: the show's one font at 100 points, drawn as white points,
// one per covered pixel, or as a temporary texture. The points have a faster twin: the pixels a string's
// points light are worked out once, kept as a texture per string, and drawn as one quad. Where the window
// stretches or shrinks the screen, the points would leave gaps or blots, so the string is rendered again at
// the window's resolution and drawn the same way. Depends on the platform's TrueType rasteriser, the drawing
// layer and the window module (drawable size, context changes).
#include "render/font.h"

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h> // the font file's size, to read it whole

#include <algorithm>
#include <string>
#include <vector>

#include "core/debugPrint.h"
#include "render/io.h" // data files are found wherever the program starts
#include "core/window.h"
#include "platform/platform.h"
#include "render/draw.h"

static const char* const FONT_PATH = "data/gfx/ZivezOdar.ttf";
static const int FONT_POINT_SIZE = 100;
// Largest rendered text, pixels a side. A damaged font can claim any line height or advance (even
// negative ones), and the rasteriser would size its image from them unchecked; the show's longest line
// is about 1300 pixels wide and 101 high.
static const int MAX_TEXT_SIDE = 8192;
// Tallest line a font may claim, in pixels per point of its size. Fonts give 1 to 1.5 (the show's
// 1.01, scripts with tall stacks up to about 3); extreme OS/2 metrics give 65, which puts the
// glyphs thousands of pixels above the line's origin, off the screen.
static const int MAX_LINE_HEIGHT_PER_POINT = 4;
static const int TEXT_CACHE_SIZE = 32; // strings kept as textures; the least recently drawn goes first
// How far from exact the text's mapping to window pixels may be and still count as one to one.
static const float PIXEL_EPSILON = 1e-3f;
// Point sizes the font is opened at again for text magnified or shrunk on its way to the window: a
// 3840 x 2160 window shows the 1280 x 720 screen three times over, so 300 points. Below the least
// the letters are a few pixels high whatever is done; above the most the texture is magnified.
static const int MIN_SCALED_POINT_SIZE = 4;
static const int MAX_SCALED_POINT_SIZE = 1000;
static const size_t MAX_FONT_FILE = 64u << 20; // bytes; larger files are refused, not read whole
// Longest font path kept for reports, terminator included.
static const size_t FONT_FILE_NAME_SIZE = 4096;

// One string's lit pixels, as the points of drawText2dPoints leave them, at the font's own size or
// rendered again at the window's resolution.
struct CachedText {
    char* text;                      // heap copy of the string; null marks a free slot
    bool smooth;                     // made for smoothed points (each lights 2 x 2 pixels)
    int pointSize;                   // size rendered at; FONT_POINT_SIZE for the 1:1 picture
    uint32_t texture;                // lit pixels as alpha 1, the rest 0; 0 when nothing is lit
    int width, height;               // the string's size at FONT_POINT_SIZE (pixels)
    int litWidth, litHeight;         // the lit area in texels: the rendered size and the growth
    int textureWidth, textureHeight; // powers of two holding the lit area
    float quadX, quadY;              // lower-left corner of the lit area from the text's origin (pixels)
    float texelWidth, texelHeight;   // pixels of FONT_POINT_SIZE text per texel: 1 for the 1:1 picture
    unsigned lastUse;                // cacheClock at the last draw
};

// Where the current transform takes the text's pixels in the window: window x = originX + scaleX * x.
struct TextMapping {
    float originX, originY; // window pixels
    float scaleX, scaleY;   // window pixels per text pixel
};

// Origin and rendered size of a line of text, in pixels.
struct TextPosition {
    int16_t x, y;
    uint16_t w, h;
};

static PlatformFont* font = NULL;       // the open font; null when missing or the rasteriser would not start
static void* fontData = NULL;           // the font file's bytes, owned here: the rasteriser reads them lazily
static size_t fontDataSize = 0;         // bytes in fontData
static PlatformFont* scaledFont = NULL; // the same font at scaledFontSize, for magnified or shrunk text
static int scaledFontSize = 0;          // points scaledFont was opened at (null: would not open); 0: none
static bool ttfStarted = false;         // whether this module started the rasteriser and must stop it
static float textWidth = 1.0f;          // horizontal text scale, stored only
static float textHeight = 1.0f;         // vertical text scale, stored only
static TextPosition position = {0, 0, 0, 0}; // origin and rendered size of the last drawText2d
static CachedText cache[TEXT_CACHE_SIZE];    // strings drawn lately, for the one-quad path
static unsigned cacheClock = 0;              // counts cached draws, for least-recently-used eviction
// The font file, for the one report of a line that comes out blank.
static char fontFile[FONT_FILE_NAME_SIZE] = ""; // the open font's path as given; "" for a font from memory
static bool blankLineSeen = false;              // a line has come out blank in this font (reported once)

// ---- Helpers

// Truncates toward zero into the 16-bit range of a text position; values beyond it stick at the ends.
static int16_t truncateToInt16(float v) {
    if (!(v > -32768.0f)) // also catches NaN
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    return (int16_t)v;
}

// Alpha (coverage) of one pixel of a rendered line.
static uint8_t pixelAlpha(const PlatformTextImage* image, int row, int column) {
    return (uint8_t)(image->pixels[(size_t)row * image->width + column] >> 24);
}

// Whether the line height of a font opened at the point size is one the rasteriser can render
// images of and that keeps the glyphs near the line they are drawn on.
static bool fontSizesUsable(const PlatformFont* f, int pointSize) {
    int height = platformFontHeight(f);
    return height > 0 && height <= MAX_TEXT_SIDE && height <= MAX_LINE_HEIGHT_PER_POINT * pointSize;
}

// Whether the text holds a character that should show: anything but blanks and control bytes
// (Latin-1, as the rasteriser reads it; 0xA0 is its no-break space).
static bool hasVisibleCharacter(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        if (*p > ' ' && *p != 0x7f && *p != 0xa0)
            return true;
    return false;
}

// Whether any pixel of a rendered line is covered.
static bool anyPixelCovered(const PlatformTextImage* image) {
    for (int row = 0; row < image->height; row++)
        for (int column = 0; column < image->width; column++)
            if (pixelAlpha(image, row, column) != 0)
                return true;
    return false;
}

// A damaged font (cut short, scrambled outlines, a broken glyph index) may open and measure well
// and still give no glyph at all: the text would vanish without a word. The first visible line that
// renders to nothing is reported, once per font file per run; a font from memory has no file to name.
static void noteBlankLine(const char* text) {
    if (blankLineSeen || fontFile[0] == '\0' || !hasVisibleCharacter(text))
        return;
    blankLineSeen = true;
    debugReportFile(fontFile, "%s gives no glyphs for \"%.60s\"; the text will not be drawn", fontFile, text);
}

// The string rendered in white in the given font into image; false, with the image empty, when
// there is no font or nothing to draw.
static bool renderTextIn(PlatformFont* f, const char* text, PlatformTextImage* image) {
    *image = PlatformTextImage();
    if (!f || !text || text[0] == '\0')
        return false;
    // The image is as wide as the text measures and as high as the font's line. Text too wide
    // for an image is the line's doing, not the font's, and other sizes may still draw it.
    int width = 0, height = 0;
    bool sized = platformFontTextSize(f, text, &width, &height);
    if (sized && width > MAX_TEXT_SIDE)
        return false;
    bool rendered = sized && width > 0 && platformFontRender(f, text, image);
    // Without an image at the font's own size the points draw nothing either; at another size the
    // caller falls back to the font's own, so only an image with nothing on it counts there.
    if (!blankLineSeen && (rendered ? !anyPixelCovered(image) : f == font))
        noteBlankLine(text);
    return rendered;
}

// The string rendered in white at the font's own size.
static bool renderText(const char* text, PlatformTextImage* image) {
    return renderTextIn(font, text, image);
}

// The font's bytes opened at the given size; null when they are not a font the rasteriser can size.
static PlatformFont* openFontData(int pointSize) {
    if (!fontData)
        return NULL;
    PlatformFont* f = platformFontOpen(fontData, fontDataSize, pointSize);
    if (f && !fontSizesUsable(f, pointSize)) {
        platformFontClose(f);
        f = NULL;
    }
    return f;
}

// The font at the given size, opened again when the size differs from the last one asked for; a
// size the font would not open at is remembered, so it is not tried again every frame.
static PlatformFont* fontAtSize(int pointSize) {
    if (pointSize == FONT_POINT_SIZE)
        return font;
    if (scaledFontSize == pointSize)
        return scaledFont;
    platformFontClose(scaledFont);
    scaledFont = openFontData(pointSize);
    scaledFontSize = pointSize;
    return scaledFont;
}

// Forgets every cached string; the textures are deleted only while their start of the drawing
// layer lasts (the layer ignores a handle of an earlier one).
static void freeCache(void) {
    for (CachedText& c : cache) {
        if (c.text && c.texture)
            drawTextureDelete(c.texture);
        free(c.text);
        c = CachedText();
    }
}

// The lit pixels of a rendered string as an alpha texture in c, rows bottom first. A smoothed point
// of size 1 sits on the corner between four pixels and lights all four fully, so each covered pixel
// (j, i) lights (j, i) to (j + 1, i + 1) of an area one pixel wider and higher whose origin is one
// pixel below and left of the text's; an unsmoothed point lights its own pixel only. Text rendered
// at a larger size grows by as many of its own pixels as make one pixel of the font's own size
// (grow), so its strokes keep the weight the points give them.
static bool makeLitTexture(CachedText* c, const PlatformTextImage* surface, int grow) {
    int w = surface->width, h = surface->height;
    int lw = w + grow, lh = h + grow;
    int tw = nextpoweroftwo(lw), th = nextpoweroftwo(lh);
    // A string too long for one texture stays with the points.
    int largest = drawGetMaxTextureSize();
    if (tw > largest || th > largest)
        return false;
    uint8_t* across = (uint8_t*)calloc((size_t)tw * (size_t)th, 1);
    uint8_t* lit = (uint8_t*)calloc((size_t)tw * (size_t)th, 1);
    if (!across || !lit) {
        free(across);
        free(lit);
        return false;
    }
    // The growth is a square, so it is done as a run along each row, then along each column: a
    // pixel is lit when a covered pixel lies at most grow pixels to its left, then below it.
    bool any = false;
    for (int i = 0; i < h; i++) {
        int last = -grow - 1; // column of the last covered pixel seen in this row
        for (int j = 0; j < lw; j++) {
            if (j < w && pixelAlpha(surface, h - 1 - i, j) != 0)
                last = j;
            if (j - last <= grow)
                across[(size_t)i * tw + j] = 255;
        }
    }
    for (int j = 0; j < lw; j++) {
        int last = -grow - 1; // row of the last lit pixel of the row pass in this column
        for (int i = 0; i < lh; i++) {
            if (across[(size_t)i * tw + j])
                last = i;
            if (i - last <= grow) {
                lit[(size_t)i * tw + j] = 255;
                any = true;
            }
        }
    }
    free(across);
    uint32_t id = 0;
    if (any) {
        uint32_t bound = drawGetBoundTexture(); // the caller's texture stays bound
        id = drawTextureCreate();
        drawBindTexture(id);
        drawTextureUpload(DRAW_ALPHA, tw, th, DRAW_ALPHA, lit);
        // Nearest: a texel is lit or not, so every pixel drawn is opaque white or left alone, as
        // with the points; at the font's own size, drawn texel for pixel, the lit pixels come out exactly.
        drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
        drawTextureWrap(DRAW_CLAMP_TO_EDGE, DRAW_CLAMP_TO_EDGE);
        drawBindTexture(bound);
    }
    free(lit);
    c->texture = id;
    c->litWidth = lw;
    c->litHeight = lh;
    c->textureWidth = tw;
    c->textureHeight = th;
    return true;
}

// Fills c with the string's lit pixels at the given point size; false when it renders to nothing,
// is too large or memory runs out. Sizes other than the font's own are placed so that their
// baseline, left edge and right edge fall where the font's own size puts them: each size rounds
// its glyphs' advances to its own whole pixels, so a line measured at one size and scaled drifts
// by up to a pixel or two at its end, and the text is stretched by that much to take it back.
static bool makeCachedText(CachedText* c, const char* text, bool smooth, int pointSize) {
    PlatformFont* f = fontAtSize(pointSize);
    int width = 0, height = 0;
    if (!font || !f || !platformFontTextSize(font, text, &width, &height))
        return false;
    PlatformTextImage surface;
    if (!renderTextIn(f, text, &surface))
        return false;
    float texelHeight = (float)FONT_POINT_SIZE / (float)pointSize; // pixels of the font's own size per texel
    float texelWidth = (float)width / (float)surface.width;
    int grow = 0;
    if (smooth)
        grow = pointSize == FONT_POINT_SIZE ? 1 : std::max(1, (int)lroundf(1 / texelHeight));
    // Rows from the bottom of the surface to the baseline, at each size, in pixels of the font's own size.
    float baseline = (float)(height - platformFontAscent(font));
    float scaledBaseline = (float)(surface.height - platformFontAscent(f)) * texelHeight;
    char* copy = strdup(text);
    bool made = copy && makeLitTexture(c, &surface, grow);
    platformTextImageFree(&surface);
    if (!made) {
        free(copy);
        return false;
    }
    c->text = copy;
    c->smooth = smooth;
    c->pointSize = pointSize;
    c->width = width;
    c->height = height;
    c->texelWidth = texelWidth;
    c->texelHeight = texelHeight;
    c->quadX = -(float)grow * texelWidth;
    c->quadY = baseline - scaledBaseline - (float)grow * texelHeight;
    return true;
}

// The cached entry for the string at the point size, made (evicting the least recently drawn) when
// missing; null when the string renders to nothing or memory runs out.
static CachedText* cachedText(const char* text, bool smooth, int pointSize) {
    for (const CachedText& c : cache)
        if (c.text && c.texture && !drawTextureAlive(c.texture)) {
            freeCache(); // the drawing layer started again: the textures went with its last start
            break;
        }
    CachedText* slot = &cache[0];
    for (CachedText& c : cache) {
        if (c.text && c.smooth == smooth && c.pointSize == pointSize && strcmp(c.text, text) == 0) {
            c.lastUse = ++cacheClock;
            return &c;
        }
        if (!c.text || (slot->text && c.lastUse < slot->lastUse))
            slot = &c;
    }
    // Made before a slot is freed: a string that stays with the points evicts nothing.
    CachedText made = CachedText();
    if (!makeCachedText(&made, text, smooth, pointSize))
        return nullptr;
    if (slot->text) {
        drawTextureDelete(slot->texture);
        free(slot->text);
    }
    *slot = made;
    slot->lastUse = ++cacheClock;
    return slot;
}

// Whether any texture unit textures what is drawn (the points would take its colours).
static bool anyTexturingEnabled(void) {
    int active = drawGetActiveTexture();
    bool any = false;
    for (int unit = 0; unit < drawGetTextureUnits() && !any; unit++) {
        drawActiveTexture(unit);
        any = drawIsEnabled(DRAW_TEXTURE_2D);
    }
    drawActiveTexture(active);
    return any;
}

// Whether one quad of lit texels drawn where the points go colours pixels as the points would under
// the current state: untextured white points of size 1 whose fragments all come out opaque white
// however often a pixel is hit, fragments that pass the caller's alpha test, and filled polygons.
static bool quadStateMatchesPoints(void) {
    if (anyTexturingEnabled())
        return false;
    if (drawGetPointSize() != 1.0f)
        return false;
    if (drawGetPolygonMode() != DRAW_FILL)
        return false;
    if (drawIsEnabled(DRAW_BLEND)) {
        // White at alpha 1 blended once or four times gives white, for these factors only.
        DrawBlendFactor src = DRAW_ONE, dst = DRAW_ZERO;
        drawGetBlendFunc(&src, &dst);
        if ((src != DRAW_SRC_ALPHA && src != DRAW_ONE) ||
            (dst != DRAW_ONE_MINUS_SRC_ALPHA && dst != DRAW_ZERO && dst != DRAW_ONE))
            return false;
    }
    if (drawIsEnabled(DRAW_ALPHA_TEST)) {
        DrawCompare func = DRAW_ALWAYS;
        float ref = 0;
        drawGetAlphaFunc(&func, &ref);
        bool passesOne = func == DRAW_ALWAYS || (func == DRAW_GREATER && ref < 1.0f) ||
                         (func == DRAW_GEQUAL && ref <= 1.0f) || (func == DRAW_NOTEQUAL && ref != 1.0f) ||
                         (func == DRAW_LEQUAL && ref >= 1.0f) || (func == DRAW_EQUAL && ref == 1.0f);
        if (!passesOne)
            return false;
    }
    return true;
}

// Where the current matrices and viewport take the text's pixels in the window; false unless that
// is a plain positive scale and shift (no turn, shear, mirror or perspective) with the text at one
// depth between the near and far planes.
static bool currentTextMapping(TextMapping* out) {
    // m = projection x modelview, column-major; the text's vertices have z 0 and w 1.
    float mv[16], pr[16], m[16];
    int viewport[4];
    drawGetMatrix(DRAW_MODELVIEW, mv);
    drawGetMatrix(DRAW_PROJECTION, pr);
    drawGetViewport(viewport);
    drawMatrixMultiply(m, pr, mv);
    float w = m[15];
    if (fabsf(m[3]) > PIXEL_EPSILON * fabsf(w) || fabsf(m[7]) > PIXEL_EPSILON * fabsf(w) || !(w > 0))
        return false;
    float halfW = 0.5f * (float)viewport[2], halfH = 0.5f * (float)viewport[3];
    float scaleX = m[0] / w * halfW, scaleY = m[5] / w * halfH;
    float shearX = m[4] / w * halfW, shearY = m[1] / w * halfH;
    // Relative to the scale, so that text shrunk a hundredfold is still told from sheared text.
    float scale = std::max(fabsf(scaleX), fabsf(scaleY));
    if (!(scaleX > 0 && scaleY > 0 && scale < 1e4f) || fabsf(shearX) > PIXEL_EPSILON * scale ||
        fabsf(shearY) > PIXEL_EPSILON * scale)
        return false;
    // Depth must not vary across the text, and the text must lie between the near and far planes.
    float depth = m[14] / w;
    if (fabsf(m[2] / w) > PIXEL_EPSILON || fabsf(m[6] / w) > PIXEL_EPSILON || depth < -1 || depth > 1)
        return false;
    out->originX = (float)viewport[0] + (m[12] / w + 1) * halfW;
    out->originY = (float)viewport[1] + (m[13] / w + 1) * halfH;
    out->scaleX = scaleX;
    out->scaleY = scaleY;
    return fabsf(out->originX) < 1e6f && fabsf(out->originY) < 1e6f;
}

// Whether the quad of lit texels at the font's own size gives exactly the points' picture: the
// state allows it and the mapping takes the text's pixels one to one onto window pixels with the
// text's origin (originX, originY) on a pixel corner. On success *windowX, *windowY is where that
// origin lands, in window pixels.
static bool quadMatchesPoints(float originX, float originY, int* windowX, int* windowY) {
    TextMapping map;
    if (!quadStateMatchesPoints() || !currentTextMapping(&map))
        return false;
    if (fabsf(map.scaleX - 1) > PIXEL_EPSILON || fabsf(map.scaleY - 1) > PIXEL_EPSILON)
        return false;
    float x = map.originX + originX, y = map.originY + originY;
    if (!(fabsf(x) < 1e6f && fabsf(y) < 1e6f))
        return false;
    float roundX = floorf(x + 0.5f), roundY = floorf(y + 0.5f);
    if (fabsf(x - roundX) > PIXEL_EPSILON || fabsf(y - roundY) > PIXEL_EPSILON)
        return false;
    *windowX = (int)roundX;
    *windowY = (int)roundY;
    return true;
}

// ---- Font life cycle

// Starts the rasteriser (once) after closing any open font; false, with why in reason, when it will
// not start.
static bool startTtf(std::string* reason) {
    fontDeinit();
    if (!platformFontStart(reason))
        return false;
    ttfStarted = true;
    return true;
}

// The system's words for an errno value, as they stand inside a report.
static std::string systemReason(int error) {
    char reason[128];
    debugSystemReason(error, reason, sizeof reason);
    return reason;
}

// Reads the whole open (regular) font file into fontData; false when it cannot, with the reason in reason.
static bool keepFontFile(FILE* file, std::string* reason) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    if (info.st_size == 0 || (unsigned long long)info.st_size > MAX_FONT_FILE) {
        *reason = info.st_size == 0 ? "the file is empty" : "larger than any font this show draws";
        return false;
    }
    size_t size = (size_t)info.st_size;
    errno = 0;
    fontData = malloc(size);
    if (fontData && fread(fontData, 1, size, file) == size) {
        fontDataSize = size;
        return true;
    }
    free(fontData);
    fontData = NULL;
    *reason = systemReason(errno ? errno : EIO);
    return false;
}

// Reads the font file at path and opens it at the font's own size; false, with the reason (which the
// caller puts beside the file's name) in reason.
static bool loadFontFile(const char* path, std::string* reason) {
    // The file is tried first for the system's reason; a named pipe or a device in its place is
    // refused rather than waited on.
    FILE* file = ioOpenRegularFile(path, reason);
    if (!file)
        return false;
    // The bytes are kept: text drawn larger or smaller opens the font again at other sizes.
    bool kept = keepFontFile(file, reason);
    fclose(file);
    if (!kept)
        return false;
    font = platformFontOpen(fontData, fontDataSize, FONT_POINT_SIZE, reason);
    if (!font)
        return false;
    if (!fontSizesUsable(font, FONT_POINT_SIZE)) {
        platformFontClose(font);
        font = NULL;
        *reason = "its line height is out of range";
        return false;
    }
    return true;
}

bool fontInitPath(const char* path, std::string* error) {
    std::string reason;
    bool started = startTtf(&reason);
    if (!path) {
        if (error)
            *error = "no font file named";
        return false;
    }
    snprintf(fontFile, sizeof fontFile, "%s", path);
    // A missing or unreadable file leaves the font null; every drawing call then draws nothing, and
    // the viewer is told once why the text is missing (or the caller is, when it asks).
    if (started && loadFontFile(path, &reason))
        return true;
    std::string line = std::string("cannot load ") + path + " (" + reason + ")";
    if (error)
        *error = line;
    else
        debugReportFile(path, "%s; the text will not be drawn", line.c_str());
    return false;
}

// Keeps a copy of the font bytes and opens them at the font's own size; false, with the reason in
// reason. The rasteriser reads the font lazily while glyphs are rendered, so the bytes must outlive the font.
static bool loadFontBytes(const void* data, size_t size, std::string* reason) {
    if (!data || size == 0 || size > INT32_MAX) {
        *reason = "no font bytes given";
        return false;
    }
    fontData = malloc(size);
    if (!fontData) {
        *reason = "out of memory";
        return false;
    }
    memcpy(fontData, data, size);
    fontDataSize = size;
    font = openFontData(FONT_POINT_SIZE);
    if (!font)
        *reason = "not a font SDL_ttf can read";
    return font != NULL;
}

bool fontInitMemory(const void* data, size_t size, std::string* error) {
    std::string reason;
    if (startTtf(&reason) && loadFontBytes(data, size, &reason))
        return true;
    if (error)
        *error = "cannot load the font from memory (" + reason + ")";
    return false;
}

bool fontInit(std::string* error) {
    return fontInitPath(ioDataPath(FONT_PATH).c_str(), error);
}

void fontDeinit(void) {
    freeCache();
    platformFontClose(font);
    font = NULL;
    platformFontClose(scaledFont);
    scaledFont = NULL;
    scaledFontSize = 0;
    free(fontData);
    fontData = NULL;
    fontDataSize = 0;
    fontFile[0] = '\0';
    blankLineSeen = false;
    if (ttfStarted)
        platformFontStop();
    ttfStarted = false;
}

void setTextSize(float width, float height) {
    textWidth = width;
    textHeight = height;
}

// Draws the entry's lit texels as one quad from (x0, y0) to (x1, y1) in the caller's units, opaque
// white where lit. The caller's state comes back as it was, except the colour the points leave:
// opaque white.
static void drawLitQuad(const CachedText* c, float x0, float y0, float x1, float y1) {
    drawPushState();
    drawDisable(DRAW_TEXTURE_GEN_S);
    drawDisable(DRAW_TEXTURE_GEN_T);
    drawDisable(DRAW_TEXTURE_GEN_R);
    drawDisable(DRAW_TEXTURE_GEN_Q);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(c->texture);
    drawTextureEnv(DRAW_MODULATE);
    // Texels outside the lit pixels have alpha 0 and must leave the frame alone even where the
    // caller has no alpha test or no blending.
    drawEnable(DRAW_ALPHA_TEST);
    drawAlphaFunc(DRAW_GREATER, 0.5f);
    drawColor4ub(255, 255, 255, 255);
    float s1 = (float)c->litWidth / (float)c->textureWidth,
          t1 = (float)c->litHeight / (float)c->textureHeight;
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0);
    drawVertex2f(x0, y0);
    drawTexCoord2f(s1, 0);
    drawVertex2f(x1, y0);
    drawTexCoord2f(s1, t1);
    drawVertex2f(x1, y1);
    drawTexCoord2f(0, t1);
    drawVertex2f(x0, y1);
    drawEnd();
    drawPopState();
    drawColor4ub(255, 255, 255, 255);
}

// The point size that renders the text at the window's resolution under the mapping: at least one
// texel per window pixel on both axes (the other axis is shrunk a little where the two scales
// differ), as far as a surface and a texture can hold the text; 0 when even the least size does not fit.
static int scaledPointSize(const char* text, const TextMapping& map) {
    float wanted = ceilf((float)FONT_POINT_SIZE * std::max(map.scaleX, map.scaleY) - 0.01f);
    int size = (int)std::min(std::max(wanted, (float)MIN_SCALED_POINT_SIZE), (float)MAX_SCALED_POINT_SIZE);
    int width = 0, height = 0;
    if (!platformFontTextSize(font, text, &width, &height) || width <= 0 || height <= 0)
        return 0;
    int largest = drawGetMaxTextureSize();
    // Room for the points' growth and for sizes that do not scale exactly (hinting, rounding).
    float side = 0.9f * (float)std::min(largest, MAX_TEXT_SIDE) - 16.0f;
    float fits = (float)FONT_POINT_SIZE * side / (float)std::max(width, height);
    if (fits < (float)size)
        size = (int)fits;
    return size >= MIN_SCALED_POINT_SIZE ? size : 0;
}

// ---- Drawing

void drawText2dPoints(float x, float y, const char* text) {
    // Truncated, not rounded: text placed at 10.9 starts at pixel 10, as callers laying out by
    // whole pixels expect.
    position.x = truncateToInt16(x);
    position.y = truncateToInt16(y);
    PlatformTextImage surface;
    if (!renderText(text, &surface))
        return;
    int w = surface.width;
    int h = surface.height;
    drawBegin(DRAW_POINTS);
    for (int i = 0; i < h; i++) {
        // Image rows count from the top; row i of the points counts from the bottom.
        for (int j = 0; j < w; j++) {
            if (pixelAlpha(&surface, h - 1 - i, j) != 0) {
                drawColor4ub(255, 255, 255, 255);
                drawVertex2f((float)(position.x + j), (float)(position.y + i));
            }
        }
    }
    drawEnd();
    position.w = (uint16_t)w;
    position.h = (uint16_t)h;
    platformTextImageFree(&surface);
}

// With no font or an empty text there is nothing to draw; the position still moves to (x, y), as
// it does for a drawn string.
static bool noTextToDraw(float x, float y, const char* text) {
    if (font && text && text[0] != '\0')
        return false;
    position.x = truncateToInt16(x);
    position.y = truncateToInt16(y);
    return true;
}

bool drawText2dCached(float x, float y, const char* text) {
    if (noTextToDraw(x, y, text))
        return true; // nothing to draw either way
    int16_t px = truncateToInt16(x), py = truncateToInt16(y);
    bool smooth = drawIsEnabled(DRAW_POINT_SMOOTH);
    int windowX = 0, windowY = 0;
    if (!quadMatchesPoints((float)px, (float)py, &windowX, &windowY))
        return false;
    CachedText* c = cachedText(text, smooth, FONT_POINT_SIZE);
    if (!c)
        return false;
    // Points outside the viewport can still light pixels inside the window next to it, which a
    // quad clipped to the viewport would not: unless the viewport is the whole window, the lit
    // area must lie inside it.
    int viewport[4];
    drawGetViewport(viewport);
    bool wholeWindow = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == getWindowWidth() &&
                       viewport[3] == getWindowHeight();
    int left = windowX + (int)c->quadX, bottom = windowY + (int)c->quadY;
    if (!wholeWindow &&
        (left < viewport[0] || bottom < viewport[1] || left + c->litWidth > viewport[0] + viewport[2] ||
         bottom + c->litHeight > viewport[1] + viewport[3]))
        return false;

    position.x = px;
    position.y = py;
    position.w = (uint16_t)c->width;
    position.h = (uint16_t)c->height;
    if (!c->texture)
        return true; // the string lights no pixel: no point, and the colour stays
    float x0 = (float)px + c->quadX, y0 = (float)py + c->quadY;
    drawLitQuad(c, x0, y0, x0 + (float)c->litWidth, y0 + (float)c->litHeight);
    return true;
}

bool drawText2dScaled(float x, float y, const char* text) {
    if (noTextToDraw(x, y, text))
        return true; // nothing to draw either way
    int16_t px = truncateToInt16(x), py = truncateToInt16(y);
    TextMapping map;
    if (!quadStateMatchesPoints() || !currentTextMapping(&map))
        return false;
    int pointSize = scaledPointSize(text, map);
    if (pointSize == 0)
        return false;
    CachedText* c = cachedText(text, drawIsEnabled(DRAW_POINT_SMOOTH), pointSize);
    if (!c)
        return false;
    position.x = px;
    position.y = py;
    position.w = (uint16_t)c->width;
    position.h = (uint16_t)c->height;
    if (!c->texture)
        return true; // the string lights no pixel: no point, and the colour stays
    // The lit area's lower-left corner goes to the nearest window pixel corner, so that where a
    // texel is as large as a pixel each one lands on a pixel of its own wherever the text stands.
    float left = floorf(map.originX + map.scaleX * ((float)px + c->quadX) + 0.5f);
    float bottom = floorf(map.originY + map.scaleY * ((float)py + c->quadY) + 0.5f);
    float x0 = (left - map.originX) / map.scaleX, y0 = (bottom - map.originY) / map.scaleY;
    drawLitQuad(c, x0, y0, x0 + (float)c->litWidth * c->texelWidth,
                y0 + (float)c->litHeight * c->texelHeight);
    return true;
}

void drawText2d(float x, float y, const char* text) {
    if (!drawText2dCached(x, y, text) && !drawText2dScaled(x, y, text))
        drawText2dPoints(x, y, text);
}

int fontCoveredPixels(const char* text) {
    PlatformTextImage surface;
    if (!renderText(text, &surface))
        return 0;
    int covered = 0;
    for (int row = 0; row < surface.height; row++)
        for (int column = 0; column < surface.width; column++)
            covered += pixelAlpha(&surface, row, column) != 0;
    platformTextImageFree(&surface);
    return covered;
}

void drawText3d(const char* text) {
    drawPushMatrix();
    PlatformTextImage surface;
    if (!renderText(text, &surface)) {
        drawPopMatrix();
        return;
    }
    int w = nextpoweroftwo(surface.width);
    int h = nextpoweroftwo(surface.height);
    // The texture's pixels: the text's rows copied as they are (0xAARRGGBB, read as BGRA bytes),
    // coverage in alpha included, into a transparent power-of-two area.
    std::vector<uint32_t> padded((size_t)w * h, 0);
    for (int row = 0; row < surface.height; row++)
        memcpy(&padded[(size_t)row * w], &surface.pixels[(size_t)row * surface.width],
               (size_t)surface.width * sizeof(uint32_t));

    uint32_t id = drawTextureCreate();
    drawBindTexture(id);
    drawTextureUpload(DRAW_RGBA, w, h, DRAW_BGRA, padded.data());
    drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);

    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(id);
    // The image's top row goes to y = h, so the text stands upright in a y-up frame.
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0.0f, 1.0f);
    drawVertex2f(0.0f, 0.0f);
    drawTexCoord2f(1.0f, 1.0f);
    drawVertex2f((float)w, 0.0f);
    drawTexCoord2f(1.0f, 0.0f);
    drawVertex2f((float)w, (float)h);
    drawTexCoord2f(0.0f, 0.0f);
    drawVertex2f(0.0f, (float)h);
    drawEnd();

    drawFinish(); // the quad is drawn before its texture goes
    platformTextImageFree(&surface);
    drawTextureDelete(id);
    drawPopMatrix();
}

int nextpoweroftwo(int x) {
    if (x < 1)
        return 0;
    // Doubling rather than 2^ceil(log2 x) in floating point, which overshoots for some exact powers.
    int64_t power = 1;
    while (power < x)
        power *= 2;
    return power > INT32_MAX ? INT32_MAX : (int)power;
}
