// libFuzzer target for the web page's font reader (src/platform/ttfWeb.cpp, built here under other
// names, web_TTF_...): each input is opened as a font from memory at two sizes, and a few strings are
// measured and rendered to surfaces.
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdint.h>

#include <initializer_list>

extern "C" {
int web_TTF_Init(void);
SDL_RWops* web_SDL_RWFromConstMem(const void* mem, int size);
TTF_Font* web_TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize);
void web_TTF_CloseFont(TTF_Font* font);
int web_TTF_SizeText(TTF_Font* font, const char* text, int* w, int* h);
SDL_Surface* web_TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg);
}

static const int MAX_SIDE = 4096; // the text module draws nothing wider or taller

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = web_TTF_Init() == 0;
    if (!started || size == 0 || size > (1u << 24))
        return 0;
    static const char* const texts[] = {"TRUMBLEX PLOVNIK", "Agjy 0:47", "\xe9\xfc\xdf", "AVAWAy"};
    const SDL_Color white = {255, 255, 255, 0};
    for (int points : {20, 100}) {
        TTF_Font* font = web_TTF_OpenFontRW(web_SDL_RWFromConstMem(data, (int)size), 1, points);
        if (!font)
            continue;
        for (const char* text : texts) {
            int w = 0, h = 0;
            if (web_TTF_SizeText(font, text, &w, &h) != 0 || w <= 0 || w > MAX_SIDE || h <= 0 || h > MAX_SIDE)
                continue;
            SDL_Surface* surface = web_TTF_RenderText_Blended(font, text, white);
            if (surface && (surface->w != w || surface->h != h))
                __builtin_trap();
            SDL_FreeSurface(surface);
        }
        web_TTF_CloseFont(font);
    }
    return 0;
}
