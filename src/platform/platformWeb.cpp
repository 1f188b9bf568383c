// The web page's part of the platform (emscripten only): asking for full screen and handing the
// caption to the page. Everything else a page needs from the platform comes from emscripten's SDL
// through platformSdl. Depends on emscripten.
#ifdef __EMSCRIPTEN__
#include "platform/platformWeb.h"

#include <emscripten.h>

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

void platformWebRequestFullscreen(void) {
    requestPageFullscreen();
}

void platformWebShowCaption(const char* caption) {
    reportCaption(caption);
}
#endif
