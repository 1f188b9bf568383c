// The web page's font reader (src/web/ttfWeb.cpp), built here under other names (web_TTF_...), against
// SDL_ttf itself: the page must size and draw the show's text as the desktop does, and refuse a
// broken font without reading outside it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" {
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

std::vector<unsigned char> readFont(void) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(FONT, "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

Uint8 alphaAt(const SDL_Surface* s, int x, int y) {
    const Uint32* row = (const Uint32*)((const Uint8*)s->pixels + (size_t)y * s->pitch);
    return (Uint8)((row[x] & s->format->Amask) >> s->format->Ashift);
}

TEST(WebFont, SizesAndGlyphsAsSdlTtf) {
    std::vector<unsigned char> font = readFont();
    ASSERT_FALSE(font.empty()) << FONT;
    ASSERT_EQ(TTF_Init(), 0);
    const char* texts[] = {"TRUMBLEX", "We control", "Code: someone & Music: someone else", "Hello, World! AVAWAy",
                           "i", "j,", "\xe9t\xe9 \xc5ngstr\xf6m", " "};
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
            // Glyphs are rasterised by another library: the coverage may differ a little at edges,
            // never in place or weight.
            long covered = 0, apart = 0;
            for (int y = 0; y < a->h; y++)
                for (int x = 0; x < a->w; x++) {
                    covered += alphaAt(a, x, y);
                    apart += abs(alphaAt(a, x, y) - alphaAt(b, x, y));
                }
            EXPECT_LE(apart, covered / 20 + 255) << size << " \"" << text << "\"";
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
        }
        TTF_CloseFont(desktop);
        web_TTF_CloseFont(web);
    }
    TTF_Quit();
}

// Writes a big-endian 32-bit number.
void put32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (unsigned char)(value >> (24 - 8 * i));
}

TEST(WebFont, BrokenFontsAreRefused) {
    std::vector<unsigned char> font = readFont();
    ASSERT_GT(font.size(), 1000u);
    std::vector<unsigned char> outside = font;
    put32(outside, 12 + 8, (uint32_t)font.size() - 4); // the first table starts 4 bytes before the end
    std::vector<unsigned char> longer = font;
    put32(longer, 12 + 12, (uint32_t)font.size()); // ... or runs past it
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"a few bytes", {0, 1, 0, 0, 0}},
        {"text", std::vector<unsigned char>(100, 'x')},
        {"the first kilobyte", std::vector<unsigned char>(font.begin(), font.begin() + 1000)},
        {"a table starting near the end", outside},
        {"a table running past the end", longer},
    };
    for (const Case& c : cases) {
        // A copy of exactly the bytes, so a read past them is caught by the address sanitizer.
        unsigned char* bytes = (unsigned char*)malloc(c.bytes.size());
        memcpy(bytes, c.bytes.data(), c.bytes.size());
        TTF_Font* f = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(bytes, (int)c.bytes.size()), 1, 20);
        EXPECT_EQ(f, nullptr) << c.what;
        web_TTF_CloseFont(f);
        free(bytes);
    }
    EXPECT_EQ(web_TTF_OpenFontRW(nullptr, 1, 20), nullptr);
    EXPECT_EQ(web_SDL_RWFromConstMem(font.data(), 0), nullptr);
    TTF_Font* f = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(font.data(), (int)font.size()), 1, 0);
    EXPECT_EQ(f, nullptr) << "point size 0";
}

} // namespace
