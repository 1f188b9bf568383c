// The web page's part of the platform (emscripten only): what a page does differently from a
// desktop window, called by the SDL platform file where the page needs it.
#pragma once

// Asks the page to show the canvas over the whole screen; a refusal leaves it in the page.
void platformWebRequestFullscreen(void);
// Hands the program's caption to the page, which names its tab from it.
void platformWebShowCaption(const char* caption);
