// The SDL half of the window module: SDL video start-up, the OpenGL window and its caption.
// Sizes come from the portable half (window). In a browser (emscripten) SDL draws into the page's
// canvas, and the page must get control back after every frame to show it.
#include "core/windowSdl.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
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

// The page's tab title says what the page is doing; the program's caption goes to the page, which
// reads from it when the start-up dialog has closed.
EM_JS(void, reportCaption, (const char* caption), {
    if (Module['plovnikCaption'])
        Module['plovnikCaption'](UTF8ToString(caption));
});
#endif

static const int TITLE_SIZE = 256;       // caption buffer, including the terminator
static const int TIMER_TITLE_SIZE = 292; // caption with a suffix: 291 characters and the terminator
static const int PROBLEM_SIZE = 160;     // windowGetDisplayProblem's text, including the terminator

static uint32_t options = 0;          // SDL video flags for SDL_SetVideoMode
static SDL_Surface* screen = nullptr; // the window's surface
static char title[TITLE_SIZE] = "";   // the caption
// Counts the OpenGL contexts made and ended: SDL makes a new context with every video mode and
// ends it with SDL_Quit, and names of GL objects from an ended context mean nothing in the next.
static unsigned contextGeneration = 0;
static char displayProblem[PROBLEM_SIZE] = ""; // why the last windowOpenDisplay found no display

int windowOpenDisplay(void) {
    displayProblem[0] = '\0';
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
#ifndef __EMSCRIPTEN__
    // Only X11 gives SDL 1.2 an OpenGL window here. Left to itself, SDL tries its other drivers in
    // turn when X11 has no display, down to the text-mode ones, which write escape codes into the
    // terminal before failing for want of OpenGL. A driver named by the user is theirs to choose.
    setenv("SDL_VIDEODRIVER", "x11", 0);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return 1;
#ifndef __EMSCRIPTEN__
    const char* driver = getenv("SDL_VIDEODRIVER");
    const char* display = getenv("DISPLAY");
    if (driver && strcmp(driver, "x11") != 0)
        snprintf(displayProblem, sizeof displayProblem, "SDL_VIDEODRIVER=%s: %s", driver, SDL_GetError());
    else if (!display || !*display)
        snprintf(displayProblem, sizeof displayProblem, "DISPLAY is not set");
    else
        snprintf(displayProblem, sizeof displayProblem, "DISPLAY=%s cannot be opened", display);
#else
    snprintf(displayProblem, sizeof displayProblem, "%s", SDL_GetError());
#endif
    return -1;
}

const char* windowGetDisplayProblem(void) {
    return displayProblem;
}

void windowInitSdl(void) {
    options = SDL_OPENGL;
    if (windowIsFullscreen())
        options |= SDL_FULLSCREEN;
    // A failure here shows up as a failed windowShow, and windowGetDisplayProblem says why.
    windowOpenDisplay();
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

// Shows a caption: the window's on the desktop, the page's hook in a browser.
static void showCaption(const char* caption) {
#ifdef __EMSCRIPTEN__
    reportCaption(caption);
#else
    SDL_WM_SetCaption(caption, nullptr);
#endif
}

void windowSetTitle(const char* text) {
    snprintf(title, sizeof title, "%s", text ? text : "");
    showCaption(title);
}

void windowSetTitleTimer(const char* text) {
    char caption[TIMER_TITLE_SIZE];
    snprintf(caption, sizeof caption, "%s %s", title, text ? text : "");
    showCaption(caption);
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

void* windowGetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name); // SDL asks the context's own loader (GLX, EGL or the page's)
}

void windowDeinit(void) {
    SDL_Quit();
    screen = nullptr;
    contextGeneration++;
}
