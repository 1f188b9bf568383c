// The platform over SDL 1.2 and SDL_ttf 2.0: the display, the one OpenGL window, its events, ticks,
// GL entry points, the audio device and TrueType text. The desktop and the web page share it (a page
// gets emscripten's SDL, with the font read by ttfWeb); what only a page does is in platformWeb.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __EMSCRIPTEN__
#include "platform/platformWeb.h"
#endif

static struct {
    SDL_Surface* screen; // the window's surface; null while no window is open
    // Counts the OpenGL contexts made and ended: SDL makes a new context with every video mode and
    // ends it with SDL_Quit, and names of GL objects from an ended context mean nothing in the next.
    unsigned contextGeneration;
} s;

// SDL reads the window's placement from the environment, and the entry keeps pointing at this
// buffer, so it must live for the whole program.
static char centredWindowEnv[] = "SDL_VIDEO_CENTERED=1";

// Puts line into *error when the caller asked for it; false, for returning the failure at once.
static bool fail(std::string* error, const std::string& line) {
    if (error)
        *error = line;
    return false;
}

// ---- Display and window

bool platformOpenDisplay(std::string* error) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
#ifndef __EMSCRIPTEN__
    // Only X11 gives SDL 1.2 an OpenGL window here. Left to itself, SDL tries its other drivers in
    // turn when X11 has no display, down to the text-mode ones, which write escape codes into the
    // terminal before failing for want of OpenGL. A driver named by the user is theirs to choose.
    setenv("SDL_VIDEODRIVER", "x11", 0);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    std::string problem;
#ifndef __EMSCRIPTEN__
    const char* driver = getenv("SDL_VIDEODRIVER");
    const char* display = getenv("DISPLAY");
    if (driver && strcmp(driver, "x11") != 0)
        problem = std::string("SDL_VIDEODRIVER=") + driver + ": " + SDL_GetError();
    else if (!display || !*display)
        problem = "DISPLAY is not set";
    else
        problem = std::string("DISPLAY=") + display + " cannot be opened";
#else
    problem = SDL_GetError();
#endif
    return fail(error, "no display found (" + problem + ")");
}

bool platformOpenWindow(int width, int height, unsigned options, std::string* error) {
    if (options & PLATFORM_WINDOW_CENTRED)
        putenv(centredWindowEnv);
    uint32_t flags = SDL_OPENGL;
    if (options & PLATFORM_WINDOW_FULLSCREEN)
        flags |= SDL_FULLSCREEN;
    s.screen = SDL_SetVideoMode(width, height, 0, flags);
    s.contextGeneration++;
#ifdef __EMSCRIPTEN__
    // SDL's browser layer leaves full screen to the page.
    if (s.screen && (flags & SDL_FULLSCREEN))
        platformWebRequestFullscreen();
#endif
    return s.screen ? true : fail(error, std::string("cannot open the window: ") + SDL_GetError());
}

int platformWindowIsOpen(void) {
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_OPENGL) ? 1 : 0;
}

unsigned platformGetContextGeneration(void) {
    return s.contextGeneration;
}

void platformSwapBuffers(void) {
    // In the page the browser shows the frame when the program hands control back to it.
    SDL_GL_SwapBuffers();
}

void platformSetCaption(const char* caption) {
#ifdef __EMSCRIPTEN__
    platformWebShowCaption(caption);
#else
    SDL_WM_SetCaption(caption, nullptr);
#endif
}

void* platformGetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void platformShutdown(void) {
    SDL_Quit();
    s.screen = nullptr;
    s.contextGeneration++;
}

// ---- Events

// The engine's name for an SDL key.
static InputKey keyOf(SDLKey key) {
    if (key >= SDLK_1 && key <= SDLK_9)
        return (InputKey)(INPUT_KEY_1 + (key - SDLK_1));
    switch (key) {
    case SDLK_ESCAPE:
        return INPUT_KEY_ESCAPE;
    case SDLK_RETURN:
        return INPUT_KEY_RETURN;
    case SDLK_DELETE:
        return INPUT_KEY_DELETE;
    case SDLK_PAGEUP:
        return INPUT_KEY_PAGE_UP;
    case SDLK_PAGEDOWN:
        return INPUT_KEY_PAGE_DOWN;
    case SDLK_F1:
        return INPUT_KEY_F1;
    case SDLK_F2:
        return INPUT_KEY_F2;
    case SDLK_LSHIFT:
        return INPUT_KEY_LEFT_SHIFT;
    case SDLK_RSHIFT:
        return INPUT_KEY_RIGHT_SHIFT;
    case SDLK_LCTRL:
        return INPUT_KEY_LEFT_CONTROL;
    case SDLK_RCTRL:
        return INPUT_KEY_RIGHT_CONTROL;
    case SDLK_z:
        return INPUT_KEY_Z;
    default:
        return INPUT_KEY_OTHER;
    }
}

int platformPollEvent(PlatformEvent* event) {
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return 0;
    PlatformEvent out = {};
    switch (e.type) {
    case SDL_QUIT:
        out.type = PLATFORM_EVENT_QUIT;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? PLATFORM_EVENT_KEY_DOWN : PLATFORM_EVENT_KEY_UP;
        out.key = keyOf(e.key.keysym.sym);
        break;
    case SDL_MOUSEMOTION:
        out.type = PLATFORM_EVENT_MOUSE_MOTION;
        out.x = e.motion.x;
        out.y = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? PLATFORM_EVENT_BUTTON_DOWN : PLATFORM_EVENT_BUTTON_UP;
        out.button = e.button.button;
        out.x = e.button.x;
        out.y = e.button.y;
        break;
    default:
        out.type = PLATFORM_EVENT_NONE; // an event the engine does not read (focus, expose ...)
        break;
    }
    *event = out;
    return 1;
}

void platformGetMouse(int* x, int* y) {
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    *x = mx;
    *y = my;
}

// ---- Time

double platformGetTicks(void) {
    return SDL_GetTicks() / 1000.0;
}

void platformDelay(uint32_t ms) {
#ifdef __EMSCRIPTEN__
    // A page never blocks: the browser's animation frames pace it, and a wait would hold the page.
    (void)ms;
#else
    SDL_Delay(ms);
#endif
}

// ---- Audio device

bool platformAudioStart(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return fail(error, std::string("no audio system: ") + SDL_GetError());
    return true;
}

void platformAudioStop(void) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int platformAudioIsStarted(void) {
    return SDL_WasInit(SDL_INIT_AUDIO) ? 1 : 0;
}

bool platformAudioOpen(int rate, int channels, int frames, PlatformAudioFill fill, void* user,
                       std::string* error) {
    SDL_AudioSpec wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = (Uint8)channels;
    wanted.samples = (Uint16)frames;
    wanted.callback = fill;
    wanted.userdata = user;
    // No obtained format is asked back: SDL converts to whatever the device takes.
    if (SDL_OpenAudio(&wanted, nullptr) < 0)
        return fail(error, std::string("cannot open the sound device: ") + SDL_GetError());
    return true;
}

void platformAudioPause(int paused) {
    SDL_PauseAudio(paused);
}

void platformAudioLock(void) {
    SDL_LockAudio();
}

void platformAudioUnlock(void) {
    SDL_UnlockAudio();
}

void platformAudioClose(void) {
    SDL_CloseAudio();
}

// ---- TrueType text
// A PlatformFont is SDL_ttf's own font record under the engine's name.

static TTF_Font* ttfOf(const PlatformFont* font) {
    return (TTF_Font*)font;
}

bool platformFontStart(std::string* error) {
    if (TTF_Init() != 0)
        return fail(error, std::string("SDL_ttf will not start: ") + SDL_GetError());
    return true;
}

void platformFontStop(void) {
    TTF_Quit();
}

PlatformFont* platformFontOpen(const void* data, size_t size, int pointSize, std::string* error) {
    SDL_RWops* stream =
        data && size > 0 && size <= (size_t)INT32_MAX ? SDL_RWFromConstMem(data, (int)size) : nullptr;
    PlatformFont* font = stream ? (PlatformFont*)TTF_OpenFontRW(stream, 1, pointSize) : nullptr;
    if (!font)
        fail(error, "not a font SDL_ttf can read");
    return font;
}

void platformFontClose(PlatformFont* font) {
    if (font)
        TTF_CloseFont(ttfOf(font));
}

int platformFontHeight(const PlatformFont* font) {
    return TTF_FontHeight(ttfOf(font));
}

int platformFontAscent(const PlatformFont* font) {
    return TTF_FontAscent(ttfOf(font));
}

bool platformFontTextSize(PlatformFont* font, const char* text, int* width, int* height, std::string* error) {
    if (TTF_SizeText(ttfOf(font), text, width, height) != 0)
        return fail(error, std::string("cannot measure the text: ") + SDL_GetError());
    return true;
}

// One channel of a pixel, by the surface's mask and shift.
static uint32_t channelOf(uint32_t pixel, uint32_t mask, int shift) {
    return mask ? (pixel & mask) >> shift : 0;
}

bool platformFontRender(PlatformFont* font, const char* text, PlatformTextImage* image) {
    *image = PlatformTextImage();
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* surface = TTF_RenderText_Blended(ttfOf(font), text, white);
    if (!surface)
        return false;
    const SDL_PixelFormat* f = surface->format;
    size_t count = (size_t)surface->w * (size_t)surface->h;
    uint32_t* pixels = f->BytesPerPixel == 4 && count ? (uint32_t*)malloc(count * sizeof(uint32_t)) : nullptr;
    if (!pixels) {
        SDL_FreeSurface(surface);
        return false;
    }
    // Rows are copied pixel by pixel into the engine's 0xAARRGGBB order: SDL_ttf gives that order
    // already, and a surface in another must still read alike.
    for (int row = 0; row < surface->h; row++) {
        const uint32_t* line =
            (const uint32_t*)((const uint8_t*)surface->pixels + (size_t)row * surface->pitch);
        for (int column = 0; column < surface->w; column++) {
            uint32_t p = line[column];
            pixels[(size_t)row * surface->w + column] =
                channelOf(p, f->Amask, f->Ashift) << 24 | channelOf(p, f->Rmask, f->Rshift) << 16 |
                channelOf(p, f->Gmask, f->Gshift) << 8 | channelOf(p, f->Bmask, f->Bshift);
        }
    }
    image->width = surface->w;
    image->height = surface->h;
    image->pixels = pixels;
    SDL_FreeSurface(surface);
    return true;
}

void platformTextImageFree(PlatformTextImage* image) {
    free(image->pixels);
    *image = PlatformTextImage();
}
