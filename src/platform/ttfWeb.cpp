// The part of SDL_ttf the text module uses, for the web build: emscripten's own SDL_ttf draws with
// the browser's fonts and cannot open a font file, so fonts are read here with FreeType (built from
// Debian's source by scripts/web.sh, the version the desktop's SDL_ttf uses). Sizes, line metrics,
// glyph boxes and the surfaces follow SDL_ttf's rules (72 dpi, whole-pixel boxes and advances from
// hinted outlines, Latin-1 text, white coverage in the alpha of a 32-bit ARGB surface), so text
// comes out as on the desktop. Only compiled into the web page (and a desktop test).
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <ft2build.h>
#include FT_FREETYPE_H

static const int GLYPH_COUNT = 256;     // Latin-1: one glyph per byte of text
static const int MAX_POINT_SIZE = 4096; // larger sizes are refused, as no line could be drawn

struct Glyph {
    bool loaded;
    FT_UInt index;              // glyph index in the font, 0 when the font has none
    int minx, maxx, miny, maxy; // box around the origin, pixels, y up
    int advance;                // pixels to the next glyph's origin
    int width, rows;            // its coverage bitmap (pixels)
    unsigned char* coverage;    // width x rows bytes, owned; null when empty
};

struct _TTF_Font {
    unsigned char* data; // the font file's bytes, owned (FreeType reads them in place)
    FT_Face face;
    int ascent, descent;       // pixels above and (negative) below the baseline, whole
    int height;                // ascent - descent + 1
    bool kerning;              // the font has kerning FreeType reads
    Glyph glyphs[GLYPH_COUNT]; // loaded on first use
};

static int started = 0;              // TTF_Init calls not yet matched by TTF_Quit
static FT_Library library = nullptr; // FreeType, from the first TTF_Init to the last TTF_Quit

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

// ---- Glyphs

// 26.6 fixed point to whole pixels, down and up.
static int floor64(FT_Pos x) {
    return (int)((x & -64) / 64);
}

static int ceil64(FT_Pos x) {
    return (int)(((x + 63) & -64) / 64);
}

// A glyph's whole-pixel box, advance and coverage, loaded once per font. A glyph FreeType cannot
// load takes no room; one it cannot render takes its room and draws nothing.
static const Glyph* glyphOf(TTF_Font* font, unsigned char ch) {
    Glyph* g = &font->glyphs[ch];
    if (g->loaded)
        return g;
    g->loaded = true;
    g->index = FT_Get_Char_Index(font->face, ch);
    if (FT_Load_Glyph(font->face, g->index, FT_LOAD_DEFAULT) != 0)
        return g;
    const FT_Glyph_Metrics* m = &font->face->glyph->metrics;
    g->minx = floor64(m->horiBearingX);
    g->maxx = g->minx + ceil64(m->width);
    g->maxy = floor64(m->horiBearingY);
    g->miny = g->maxy - ceil64(m->height);
    g->advance = ceil64(m->horiAdvance);
    if (FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap* bitmap = &font->face->glyph->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
        return g;
    g->width = (int)bitmap->width;
    g->rows = (int)bitmap->rows;
    if (g->width > 0 && g->rows > 0) {
        g->coverage = (unsigned char*)malloc((size_t)g->width * g->rows);
        if (!g->coverage) {
            g->width = g->rows = 0;
            return g;
        }
        for (int row = 0; row < g->rows; row++) {
            // The pitch is negative for bitmaps stored bottom row first.
            const unsigned char* line =
                bitmap->pitch >= 0 ? bitmap->buffer + (size_t)row * bitmap->pitch
                                   : bitmap->buffer + (size_t)(g->rows - 1 - row) * (size_t)-bitmap->pitch;
            memcpy(g->coverage + (size_t)row * g->width, line, (size_t)g->width);
        }
    }
    return g;
}

// Kerning between two glyphs in whole pixels, as SDL_ttf takes it from FreeType.
static int kerningOf(TTF_Font* font, const Glyph* previous, const Glyph* glyph) {
    if (!font->kerning || !previous || !previous->index || !glyph->index)
        return 0;
    FT_Vector delta = {0, 0};
    if (FT_Get_Kerning(font->face, previous->index, glyph->index, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return (int)(delta.x >> 6);
}

// ---- Library

int TTF_Init(void) {
    if (started == 0 && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        SDL_SetError("FreeType will not start");
        return -1;
    }
    started++;
    return 0;
}

void TTF_Quit(void) {
    if (started > 0 && --started == 0) {
        FT_Done_FreeType(library);
        library = nullptr;
    }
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
    if (!library) {
        SDL_SetError("TTF_Init has not been called");
        return NULL;
    }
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
    // Scalable fonts only: the show's is one, and SDL_ttf sizes bitmap fonts by other rules.
    if (FT_New_Memory_Face(library, font->data, (FT_Long)size, 0, &font->face) != 0 ||
        !FT_IS_SCALABLE(font->face) || FT_Set_Char_Size(font->face, 0, (FT_F26Dot6)ptsize * 64, 0, 0) != 0) {
        TTF_CloseFont(font);
        SDL_SetError("not a scalable font FreeType can read");
        return NULL;
    }
    FT_Fixed scale = font->face->size->metrics.y_scale;
    font->ascent = ceil64(FT_MulFix(font->face->ascender, scale));
    font->descent = ceil64(FT_MulFix(font->face->descender, scale));
    font->height = font->ascent - font->descent + 1;
    font->kerning = FT_HAS_KERNING(font->face);
    return font;
}

void TTF_CloseFont(TTF_Font* font) {
    if (!font)
        return;
    for (Glyph& g : font->glyphs)
        free(g.coverage);
    if (font->face)
        FT_Done_Face(font->face);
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
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        const Glyph* g = glyphOf(font, *p);
        x += kerningOf(font, previous, g);
        // A first glyph reaching left of its origin starts the text that much further right.
        if (p == (const unsigned char*)text && g->minx < 0)
            x -= g->minx;
        int top = font->ascent - g->maxy; // the glyph's top row in the surface
        for (int row = 0; row < g->rows; row++) {
            int y = top + row;
            if (y < 0 || y >= height)
                continue;
            for (int col = 0; col < g->width; col++) {
                int px = x + g->minx + col;
                if (px < 0 || px >= width)
                    continue;
                // Overlapping glyphs combine their coverage bits, as SDL_ttf does.
                pixels[(size_t)y * pitch + px] |=
                    colour | ((Uint32)g->coverage[(size_t)row * g->width + col] << 24);
            }
        }
        x += g->advance;
        previous = g;
    }
    return surface;
}
