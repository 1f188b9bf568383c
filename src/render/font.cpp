// TrueType text through SDL_ttf: the show's one font at 100 points, rendered afresh on every call
// and drawn either as one white OpenGL point per covered pixel or as a temporary texture.
// Depends on SDL 1.2, SDL_ttf 2.0 and OpenGL.
#include "render/font.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_ttf.h>

#include "core/debugPrint.h"

static const char* const FONT_PATH = "data/gfx/ZivezOdar.ttf";
static const int FONT_POINT_SIZE = 100;
// Largest rendered text, pixels a side. A damaged font can claim any line height or advance (even
// negative ones), and SDL_ttf would size its surface from them unchecked; the show's longest line
// is about 1300 pixels wide and 101 high.
static const int MAX_TEXT_SIDE = 8192;

static TTF_Font* font = NULL;            // the open font; null when missing or SDL_ttf would not start
static void* fontData = NULL;            // the bytes of a font opened from memory, owned here
static bool ttfStarted = false;          // whether this module started SDL_ttf and must stop it
static SDL_Color color = {0, 0, 0, 0};   // text colour, white once fontInit ran
static float textWidth = 1.0f;           // horizontal text scale, stored only
static float textHeight = 1.0f;          // vertical text scale, stored only
static SDL_Rect position = {0, 0, 0, 0}; // origin (pixels) and rendered size of the last drawText2d

// ---- Helpers

// Truncates toward zero into the 16-bit range of an SDL rectangle; values beyond it stick at the ends.
static Sint16 truncateToInt16(float v) {
    if (!(v > -32768.0f)) // also catches NaN
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    return (Sint16)v;
}

// Alpha (coverage) of one pixel of a 32-bit surface.
static Uint8 pixelAlpha(const SDL_Surface* surface, int row, int column) {
    const Uint8* line = (const Uint8*)surface->pixels + (size_t)row * surface->pitch;
    Uint32 pixel = ((const Uint32*)line)[column];
    return (Uint8)((pixel & surface->format->Amask) >> surface->format->Ashift);
}

// Whether an opened font's line height is one SDL_ttf can render surfaces of.
static bool fontSizesUsable(TTF_Font* f) {
    int height = TTF_FontHeight(f);
    return height > 0 && height <= MAX_TEXT_SIDE;
}

// The string rendered in white, or null when there is no font or nothing to draw.
static SDL_Surface* renderText(const char* text) {
    if (!font || !text || text[0] == '\0')
        return NULL;
    // The surface is as wide as the text measures and as high as the font's line.
    int width = 0, height = 0;
    if (TTF_SizeText(font, text, &width, &height) != 0 || width <= 0 || width > MAX_TEXT_SIDE)
        return NULL;
    SDL_Surface* surface = TTF_RenderText_Blended(font, text, color);
    if (surface && surface->format->BytesPerPixel != 4) {
        SDL_FreeSurface(surface);
        return NULL;
    }
    return surface;
}

// ---- Font life cycle

// Starts SDL_ttf (once) after closing any open font; false when SDL_ttf will not start.
static bool startTtf(void) {
    color.r = 255;
    color.g = 255;
    color.b = 255;
    fontDeinit();
    if (TTF_Init() != 0)
        return false;
    ttfStarted = true;
    return true;
}

void fontInitPath(const char* path) {
    bool started = startTtf();
    if (!path)
        return;
    if (!started) {
        debugReportFile(path, "cannot load %s (SDL_ttf will not start: %s); the text will not be drawn", path,
                        TTF_GetError());
        return;
    }
    // A missing or unreadable file leaves the font null; every drawing call then draws nothing, and
    // the viewer is told once why the text is missing. The file is tried first for the system's reason.
    FILE* file = fopen(path, "rb");
    if (!file) {
        char reason[128];
        snprintf(reason, sizeof reason, "%s", strerror(errno));
        reason[0] = (char)tolower((unsigned char)reason[0]);
        debugReportFile(path, "cannot load %s (%s); the text will not be drawn", path, reason);
        return;
    }
    fclose(file);
    font = TTF_OpenFont(path, FONT_POINT_SIZE);
    if (!font) {
        debugReportFile(path, "cannot load %s (not a font SDL_ttf can read); the text will not be drawn",
                        path);
    } else if (!fontSizesUsable(font)) {
        TTF_CloseFont(font);
        font = NULL;
        debugReportFile(path, "cannot load %s (its line height is out of range); the text will not be drawn",
                        path);
    }
}

bool fontInitMemory(const void* data, size_t size) {
    if (!startTtf() || !data || size == 0 || size > INT32_MAX)
        return false;
    // SDL_ttf reads the font lazily while glyphs are rendered, so the bytes must outlive the font.
    fontData = malloc(size);
    if (!fontData)
        return false;
    memcpy(fontData, data, size);
    SDL_RWops* stream = SDL_RWFromConstMem(fontData, (int)size);
    font = stream ? TTF_OpenFontRW(stream, 1, FONT_POINT_SIZE) : NULL;
    if (font && !fontSizesUsable(font)) {
        TTF_CloseFont(font);
        font = NULL;
    }
    return font != NULL;
}

void fontInit(void) {
    fontInitPath(FONT_PATH);
}

void fontDeinit(void) {
    if (font)
        TTF_CloseFont(font);
    font = NULL;
    free(fontData);
    fontData = NULL;
    if (ttfStarted)
        TTF_Quit();
    ttfStarted = false;
}

void setTextSize(float width, float height) {
    textWidth = width;
    textHeight = height;
}

// ---- Drawing

void drawText2d(float x, float y, const char* text) {
    // Truncated, not rounded: text placed at 10.9 starts at pixel 10, as callers laying out by
    // whole pixels expect.
    position.x = truncateToInt16(x);
    position.y = truncateToInt16(y);
    SDL_Surface* surface = renderText(text);
    if (!surface)
        return;
    int w = surface->w;
    int h = surface->h;
    glBegin(GL_POINTS);
    for (int i = 0; i < h; i++) {
        // Surface rows count from the top; row i of the points counts from the bottom.
        for (int j = 0; j < w; j++) {
            if (pixelAlpha(surface, h - 1 - i, j) != 0) {
                glColor4ub(255, 255, 255, 255);
                glVertex2i(position.x + j, position.y + i);
            }
        }
    }
    glEnd();
    position.w = (Uint16)w;
    position.h = (Uint16)h;
    SDL_FreeSurface(surface);
}

int fontCoveredPixels(const char* text) {
    SDL_Surface* surface = renderText(text);
    if (!surface)
        return 0;
    int covered = 0;
    for (int row = 0; row < surface->h; row++)
        for (int column = 0; column < surface->w; column++)
            covered += pixelAlpha(surface, row, column) != 0;
    SDL_FreeSurface(surface);
    return covered;
}

void drawText3d(const char* text) {
    glPushMatrix();
    SDL_Surface* surface = renderText(text);
    if (!surface) {
        glPopMatrix();
        return;
    }
    int w = nextpoweroftwo(surface->w);
    int h = nextpoweroftwo(surface->h);
    SDL_Surface* padded =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
    if (!padded) {
        SDL_FreeSurface(surface);
        glPopMatrix();
        return;
    }
    // Copy the coverage into the texture's alpha: a blending blit would leave the new surface's
    // alpha at 0 and the text would vanish under blending or the alpha test.
    SDL_SetAlpha(surface, 0, SDL_ALPHA_OPAQUE);
    SDL_BlitSurface(surface, NULL, padded, NULL);

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, padded->pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    // The surface's top row goes to y = h, so the text stands upright in a y-up frame.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f((float)w, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f((float)w, (float)h);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, (float)h);
    glEnd();

    glFinish();
    SDL_FreeSurface(surface);
    SDL_FreeSurface(padded);
    glDeleteTextures(1, &id);
    glPopMatrix();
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
