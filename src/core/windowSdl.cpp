// The SDL half of the window module: SDL video start-up, the OpenGL window and its caption.
// Sizes come from the portable half (window). In a browser (emscripten) SDL draws into the page's
// canvas, and the page must get control back after every frame to show it.
#include "core/windowSdl.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include "core/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Suspends the program (the build's asyncify) until the page's next animation frame.
EM_ASYNC_JS(void, waitForAnimationFrame, (),
            { await new Promise(function(resolve) { requestAnimationFrame(resolve); }); });

// A page may take the whole screen only while the viewer's click or key press that asked for it is
// recent; a refusal leaves the show in the page, with a console note instead of an error.
EM_JS(void, requestPageFullscreen, (), {
    var canvas = Module['canvas'];
    if (!canvas || !canvas.requestFullscreen)
        return;
    canvas.requestFullscreen().catch(function(e) { console.warn('full screen refused: ' + e.message); });
});
#endif

static const int TITLE_SIZE = 256;       // caption buffer, including the terminator
static const int TIMER_TITLE_SIZE = 292; // caption with a suffix: 291 characters and the terminator

static uint32_t options = 0;          // SDL video flags for SDL_SetVideoMode
static SDL_Surface* screen = nullptr; // the window's surface
static char title[TITLE_SIZE] = "";   // the caption
// Counts the OpenGL contexts made and ended: SDL makes a new context with every video mode and
// ends it with SDL_Quit, and names of GL objects from an ended context mean nothing in the next.
static unsigned contextGeneration = 0;

void windowInitSdl(void) {
    options = SDL_OPENGL;
    if (windowIsFullscreen())
        options |= SDL_FULLSCREEN;
    // A failure here shows up as a failed windowShow.
    SDL_Init(SDL_INIT_VIDEO);
}

int windowShow(void) {
    screen = SDL_SetVideoMode(getWindowWidth(), getWindowHeight(), 0, options);
    contextGeneration++;
#ifdef __EMSCRIPTEN__
    // SDL's browser layer leaves full screen to the page.
    if (screen && (options & SDL_FULLSCREEN))
        requestPageFullscreen();
#endif
    return screen ? 1 : -1;
}

void windowSwapBuffers(void) {
    SDL_GL_SwapBuffers();
#ifdef __EMSCRIPTEN__
    waitForAnimationFrame();
#endif
}

void windowSetTitle(const char* text) {
    snprintf(title, sizeof title, "%s", text ? text : "");
    SDL_WM_SetCaption(title, nullptr);
}

void windowSetTitleTimer(const char* text) {
    char caption[TIMER_TITLE_SIZE];
    snprintf(caption, sizeof caption, "%s %s", title, text ? text : "");
    SDL_WM_SetCaption(caption, nullptr);
}

const char* windowGetTitle(void) {
    return title;
}

uint32_t windowGetSdlOptions(void) {
    return options;
}

unsigned windowGetContextGeneration(void) {
    return contextGeneration;
}

void windowDeinit(void) {
    SDL_Quit();
    screen = nullptr;
    contextGeneration++;
}
