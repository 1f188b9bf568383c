// The web page's font reader (src/platform/ttfWeb.cpp), built here under other names (web_TTF_...), against
// SDL_ttf itself: the page must size and draw the show's text exactly as the desktop does, and
// refuse a broken font or draw it without reading outside it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "support/testbench.h"

extern "C" {
int web_TTF_Init(void);
void web_TTF_Quit(void);
SDL_RWops* web_SDL_RWFromConstMem(const void* mem, int size);
TTF_Font* web_TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize);
void web_TTF_CloseFont(TTF_Font* font);
int web_TTF_FontHeight(const TTF_Font* font);
int web_TTF_FontAscent(const TTF_Font* font);
int web_TTF_SizeText(TTF_Font* font, const char* text, int* w, int* h);
SDL_Surface* web_TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg);
}

namespace {

const char* FONT = "data/gfx/ZivezOdar.ttf";

Uint8 alphaAt(const SDL_Surface* s, int x, int y) {
    const Uint32* row = (const Uint32*)((const Uint8*)s->pixels + (size_t)y * s->pitch);
    return (Uint8)((row[x] & s->format->Amask) >> s->format->Ashift);
}

TEST(WebFont, SizesAndGlyphsAsSdlTtf) {
    std::vector<unsigned char> font = benchReadFile(FONT);
    ASSERT_FALSE(font.empty()) << FONT;
    ASSERT_EQ(TTF_Init(), 0);
    ASSERT_EQ(web_TTF_Init(), 0);
    const char* texts[] = {"TRUMBLEX",
                           "We control",
                           "Code: someone & Music: someone else",
                           "Hello, World! AVAWAy",
                           "i",
                           "j,",
                           "\xe9t\xe9 \xc5ngstr\xf6m",
                           " "};
    const SDL_Color white = {255, 255, 255, 0};
    for (int size : {12, 20, 28, 40, 100}) {
        TTF_Font* desktop = TTF_OpenFontRW(SDL_RWFromConstMem(font.data(), (int)font.size()), 1, size);
        TTF_Font* web = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(font.data(), (int)font.size()), 1, size);
        ASSERT_NE(desktop, nullptr);
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web_TTF_FontHeight(web), TTF_FontHeight(desktop)) << size;
        EXPECT_EQ(web_TTF_FontAscent(web), TTF_FontAscent(desktop)) << size;
        for (const char* text : texts) {
            int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
            ASSERT_EQ(TTF_SizeText(desktop, text, &w1, &h1), 0);
            ASSERT_EQ(web_TTF_SizeText(web, text, &w2, &h2), 0);
            EXPECT_EQ(w2, w1) << size << " \"" << text << "\"";
            EXPECT_EQ(h2, h1) << size << " \"" << text << "\"";
            SDL_Surface* a = TTF_RenderText_Blended(desktop, text, white);
            SDL_Surface* b = web_TTF_RenderText_Blended(web, text, white);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->format->BytesPerPixel, 4);
            ASSERT_EQ(b->w, a->w);
            ASSERT_EQ(b->h, a->h);
            // The same FreeType draws both: the same pixels.
            long covered = 0, apart = 0;
            for (int y = 0; y < a->h; y++)
                for (int x = 0; x < a->w; x++) {
                    covered += alphaAt(a, x, y);
                    apart += abs(alphaAt(a, x, y) - alphaAt(b, x, y));
                }
            EXPECT_EQ(apart, 0) << size << " \"" << text << "\" (coverage " << covered << ")";
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
        }
        TTF_CloseFont(desktop);
        web_TTF_CloseFont(web);
    }
    web_TTF_Quit();
    TTF_Quit();
}

// Writes a big-endian 32-bit number.
void put32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (unsigned char)(value >> (24 - 8 * i));
}

// The offset of a table of the font, from its directory (0 when it has none).
uint32_t tableOffset(const std::vector<unsigned char>& font, const char* tag) {
    size_t tables = ((size_t)font[4] << 8) | font[5];
    for (size_t i = 0; i < tables && 28 + i * 16 <= font.size(); i++)
        if (memcmp(&font[12 + i * 16], tag, 4) == 0)
            return ((uint32_t)font[20 + i * 16] << 24) | (font[21 + i * 16] << 16) |
                   (font[22 + i * 16] << 8) | font[23 + i * 16];
    return 0;
}

// Broken fonts are refused or drawn as far as they go, never read outside their bytes (the
// sanitizer build checks that).
TEST(WebFont, BrokenFontsAreRefusedOrDrawnSafely) {
    std::vector<unsigned char> font = benchReadFile(FONT);
    ASSERT_GT(font.size(), 1000u);
    // Before TTF_Init there is no FreeType to read it.
    EXPECT_EQ(web_TTF_OpenFontRW(web_SDL_RWFromConstMem(font.data(), (int)font.size()), 1, 20), nullptr);
    ASSERT_EQ(web_TTF_Init(), 0);
    std::vector<unsigned char> outside = font;
    put32(outside, 12 + 8, (uint32_t)font.size() - 4); // the first table starts 4 bytes before the end
    std::vector<unsigned char> longer = font;
    put32(longer, 12 + 12, (uint32_t)font.size()); // ... or runs past it
    std::vector<unsigned char> glyphs = font;
    uint32_t glyf = tableOffset(font, "glyf");
    ASSERT_GT(glyf, 0u);
    for (size_t i = glyf; i < glyf + 4000 && i < glyphs.size(); i++)
        glyphs[i] = (unsigned char)(i * 37);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool opens; // whether it must be refused (false) or may open
    } cases[] = {
        {"a few bytes", {0, 1, 0, 0, 0}, false},
        {"text", std::vector<unsigned char>(100, 'x'), false},
        {"the first kilobyte", std::vector<unsigned char>(font.begin(), font.begin() + 1000), false},
        {"a table starting near the end", outside, true},
        {"a table running past the end", longer, true},
        {"scrambled glyph outlines", glyphs, true},
    };
    const SDL_Color white = {255, 255, 255, 0};
    for (const Case& c : cases) {
        // A copy of exactly the bytes, so a read past them is caught by the address sanitizer.
        unsigned char* bytes = (unsigned char*)malloc(c.bytes.size());
        memcpy(bytes, c.bytes.data(), c.bytes.size());
        TTF_Font* f = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(bytes, (int)c.bytes.size()), 1, 20);
        if (!c.opens) {
            EXPECT_EQ(f, nullptr) << c.what;
        }
        int w = 0, h = 0;
        if (f && web_TTF_SizeText(f, "TRUMBLEX We control", &w, &h) == 0 && w > 0) {
            SDL_Surface* s = web_TTF_RenderText_Blended(f, "TRUMBLEX We control", white);
            if (s) {
                EXPECT_EQ(s->w, w) << c.what;
                SDL_FreeSurface(s);
            }
        }
        web_TTF_CloseFont(f);
        free(bytes);
    }
    EXPECT_EQ(web_TTF_OpenFontRW(nullptr, 1, 20), nullptr);
    EXPECT_EQ(web_SDL_RWFromConstMem(font.data(), 0), nullptr);
    TTF_Font* f = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(font.data(), (int)font.size()), 1, 0);
    EXPECT_EQ(f, nullptr) << "point size 0";
    web_TTF_Quit();
}

} // namespace
