// The part of SDL_ttf the text module uses, for the web build: emscripten's own SDL_ttf draws with
// the browser's fonts and cannot open a font file, so fonts are read and their glyphs rasterised here
// with stb_truetype (Debian's libstb-dev). Sizes, line metrics and the surfaces follow SDL_ttf's
// rules (72 dpi, whole-pixel glyph boxes and advances, Latin-1 text, white coverage in the alpha of
// a 32-bit ARGB surface), so text lays out as on the desktop. Only compiled into the web page.
#include <SDL.h>
#include <SDL_ttf.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

static const int GLYPH_COUNT = 256;     // Latin-1: one glyph per byte of text
static const int MAX_POINT_SIZE = 4096; // larger sizes are refused, as no line could be drawn

struct Glyph {
    bool loaded;
    int index;                  // glyph index in the font, 0 when the font has none
    int minx, maxx, miny, maxy; // box around the origin, pixels, y up
    int advance;                // pixels to the next glyph's origin
};

struct _TTF_Font {
    unsigned char* data; // the font file's bytes, owned
    stbtt_fontinfo info;
    float scale;               // font units to pixels
    int ascent, descent;       // pixels above and (negative) below the baseline, whole
    int height;                // ascent - descent + 1
    bool kerning;              // the font has a kern table
    Glyph glyphs[GLYPH_COUNT]; // measured on first use
};

static int started = 0; // TTF_Init calls not yet matched by TTF_Quit

// ---- Reading from memory (the only way the text module hands a font over)

// SDL's memory stream, made here so the font's bytes reach TTF_OpenFontRW (the browser layer's own
// stream is a handle only its JavaScript can read).
SDL_RWops* SDL_RWFromConstMem(const void* mem, int size) {
    if (!mem || size <= 0) {
        SDL_SetError("no memory to read");
        return NULL;
    }
    SDL_RWops* stream = (SDL_RWops*)calloc(1, sizeof(SDL_RWops));
    if (!stream)
        return NULL;
    stream->hidden.mem.base = (Uint8*)mem;
    stream->hidden.mem.here = (Uint8*)mem;
    stream->hidden.mem.stop = (Uint8*)mem + size;
    return stream;
}

static uint32_t readU32(const unsigned char* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Whether every table the font's directory lists lies inside its bytes (stb_truetype takes the
// directory on trust).
static bool tablesInside(const unsigned char* data, size_t size) {
    if (size < 12)
        return false;
    size_t tables = ((size_t)data[4] << 8) | data[5];
    if (12 + tables * 16 > size)
        return false;
    for (size_t i = 0; i < tables; i++) {
        const unsigned char* entry = data + 12 + i * 16;
        size_t offset = readU32(entry + 8), length = readU32(entry + 12);
        if (offset > size || length > size - offset)
            return false;
    }
    return true;
}

// The table with the tag and at least minLength bytes, or null (after tablesInside).
static const unsigned char* findTable(const unsigned char* data, const char* tag, size_t minLength) {
    size_t tables = ((size_t)data[4] << 8) | data[5];
    for (size_t i = 0; i < tables; i++) {
        const unsigned char* entry = data + 12 + i * 16;
        if (memcmp(entry, tag, 4) == 0)
            return readU32(entry + 12) >= minLength ? data + readU32(entry + 8) : NULL;
    }
    return NULL;
}

// The ascender and descender in font units as FreeType reports them (and so SDL_ttf sizes lines
// with): the OS/2 table's typographic ones when the font asks for them (fsSelection bit 7), else
// the horizontal header's.
static void lineMetrics(const stbtt_fontinfo* info, int* ascender, int* descender) {
    int lineGap = 0;
    stbtt_GetFontVMetrics(info, ascender, descender, &lineGap);
    const unsigned char* os2 = findTable(info->data, "OS/2", 78);
    if (os2 && (os2[63] & 0x80))
        stbtt_GetFontVMetricsOS2(info, ascender, descender, &lineGap);
}

// ---- Glyphs

// A glyph's whole-pixel box and advance, measured once per font.
static const Glyph* glyphOf(TTF_Font* font, unsigned char ch) {
    Glyph* g = &font->glyphs[ch];
    if (g->loaded)
        return g;
    g->loaded = true;
    g->index = stbtt_FindGlyphIndex(&font->info, ch);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, bearing = 0;
    stbtt_GetGlyphBitmapBox(&font->info, g->index, font->scale, font->scale, &x0, &y0, &x1, &y1);
    stbtt_GetGlyphHMetrics(&font->info, g->index, &advance, &bearing);
    g->minx = x0;
    g->maxx = x1;
    g->maxy = -y0;
    g->miny = -y1;
    g->advance = (int)floorf(advance * font->scale + 0.5f);
    return g;
}

// Kerning between two glyphs in whole pixels.
static int kerningOf(TTF_Font* font, const Glyph* previous, const Glyph* glyph) {
    if (!font->kerning || !previous || !previous->index || !glyph->index)
        return 0;
    int units = stbtt_GetGlyphKernAdvance(&font->info, previous->index, glyph->index);
    return (int)floorf(units * font->scale + 0.5f);
}

// ---- Library

int TTF_Init(void) {
    started++;
    return 0;
}

void TTF_Quit(void) {
    if (started > 0)
        started--;
}

int TTF_WasInit(void) {
    return started;
}

TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
    if (!src) {
        SDL_SetError("no font stream");
        return NULL;
    }
    const Uint8* bytes = src->hidden.mem.base;
    size_t size = (size_t)(src->hidden.mem.stop - src->hidden.mem.base);
    if (freesrc)
        free(src);
    if (!bytes || size == 0 || ptsize <= 0 || ptsize > MAX_POINT_SIZE || size > (size_t)INT32_MAX) {
        SDL_SetError("no font data or a point size out of range");
        return NULL;
    }
    TTF_Font* font = (TTF_Font*)calloc(1, sizeof(TTF_Font));
    if (!font || !(font->data = (unsigned char*)malloc(size))) {
        free(font);
        SDL_SetError("out of memory");
        return NULL;
    }
    memcpy(font->data, bytes, size);
    if (!tablesInside(font->data, size) || stbtt_GetFontOffsetForIndex(font->data, 0) != 0 ||
        !stbtt_InitFont(&font->info, font->data, 0)) {
        TTF_CloseFont(font);
        SDL_SetError("not a TrueType font");
        return NULL;
    }
    int ascender = 0, descender = 0;
    lineMetrics(&font->info, &ascender, &descender);
    font->scale = stbtt_ScaleForMappingEmToPixels(&font->info, (float)ptsize);
    font->ascent = (int)ceilf(ascender * font->scale);
    font->descent = (int)ceilf(descender * font->scale);
    font->height = font->ascent - font->descent + 1;
    // SDL_ttf kerns with FreeType's kerning, which reads the kern table only: a font's GPOS
    // positioning is left out, so text is spaced as on the desktop.
    font->info.gpos = 0;
    font->kerning = font->info.kern != 0;
    return font;
}

void TTF_CloseFont(TTF_Font* font) {
    if (!font)
        return;
    free(font->data);
    free(font);
}

int TTF_FontHeight(const TTF_Font* font) {
    return font ? font->height : 0;
}

int TTF_FontAscent(const TTF_Font* font) {
    return font ? font->ascent : 0;
}

int TTF_FontDescent(const TTF_Font* font) {
    return font ? font->descent : 0;
}

// ---- Measuring and drawing

int TTF_SizeText(TTF_Font* font, const char* text, int* w, int* h) {
    if (!font || !text) {
        SDL_SetError("no font or no text");
        return -1;
    }
    int minx = 0, maxx = 0, miny = 0, x = 0;
    const Glyph* previous = NULL;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        const Glyph* g = glyphOf(font, *p);
        x += kerningOf(font, previous, g);
        if (x + g->minx < minx)
            minx = x + g->minx;
        int right = x + (g->advance > g->maxx ? g->advance : g->maxx);
        if (right > maxx)
            maxx = right;
        x += g->advance;
        if (g->miny < miny)
            miny = g->miny;
        previous = g;
    }
    if (w)
        *w = maxx - minx;
    if (h) {
        // As tall as the line, or taller where a glyph reaches further down.
        int height = font->ascent - miny;
        *h = height < font->height ? font->height : height;
    }
    return 0;
}

SDL_Surface* TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    int width = 0, height = 0;
    if (TTF_SizeText(font, text, &width, &height) != 0)
        return NULL;
    if (width <= 0) {
        SDL_SetError("text has zero width");
        return NULL;
    }
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x00ff0000, 0x0000ff00,
                                                0x000000ff, 0xff000000);
    if (!surface || !surface->pixels)
        return NULL;
    // The browser layer sets the masks but not the shifts the text module reads alpha with.
    SDL_PixelFormat* format = surface->format;
    format->Rshift = 16;
    format->Gshift = 8;
    format->Bshift = 0;
    format->Ashift = 24;
    format->Rloss = format->Gloss = format->Bloss = format->Aloss = 0;

    Uint32 colour = ((Uint32)fg.r << 16) | ((Uint32)fg.g << 8) | fg.b;
    int pitch = surface->pitch / 4;
    Uint32* pixels = (Uint32*)surface->pixels;
    for (int i = 0; i < pitch * height; i++)
        pixels[i] = colour; // the text's colour everywhere, uncovered
    int x = 0;
    const Glyph* previous = NULL;
    unsigned char* coverage = NULL;
    size_t coverageSize = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        const Glyph* g = glyphOf(font, *p);
        x += kerningOf(font, previous, g);
        // A first glyph reaching left of its origin starts the text that much further right.
        if (p == (const unsigned char*)text && g->minx < 0)
            x -= g->minx;
        int gw = g->maxx - g->minx, gh = g->maxy - g->miny;
        if (gw > 0 && gh > 0) {
            if ((size_t)gw * gh > coverageSize) {
                free(coverage);
                coverageSize = (size_t)gw * gh;
                coverage = (unsigned char*)malloc(coverageSize);
            }
            if (coverage) {
                stbtt_MakeGlyphBitmap(&font->info, coverage, gw, gh, gw, font->scale, font->scale, g->index);
                int top = font->ascent - g->maxy; // the glyph's top row in the surface
                for (int row = 0; row < gh; row++) {
                    int y = top + row;
                    if (y < 0 || y >= height)
                        continue;
                    for (int col = 0; col < gw; col++) {
                        int px = x + g->minx + col;
                        if (px < 0 || px >= width)
                            continue;
                        Uint32 alpha = coverage[(size_t)row * gw + col];
                        Uint32* dst = &pixels[(size_t)y * pitch + px];
                        // Overlapping glyphs keep the larger coverage.
                        if (alpha > (*dst >> 24))
                            *dst = colour | (alpha << 24);
                    }
                }
            }
        }
        x += g->advance;
        previous = g;
    }
    free(coverage);
    return surface;
}
