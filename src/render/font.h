// TrueType text: one font opened through the platform's rasteriser at 100 points, drawn as white pixel points
// (or the same picture from a cached texture, or rendered afresh at the window's resolution where the screen
// is stretched to it) or as a temporary textured quad.
#pragma once

#include <stddef.h>

#include <string>

// Starts the rasteriser and opens "data/gfx/ZivezOdar.ttf"; without it no text is drawn. Fails as
// fontInitPath does.
bool fontInit(std::string* error = nullptr);
// Starts the rasteriser and opens the font file at the given path instead of the show's font; false
// when the file cannot be used, with "cannot load <path> (<why>)" in error, or, when error is null,
// named once on standard error, saying the text will not be drawn. A font that opens but gives no
// glyphs for a line drawn later is named there once too.
bool fontInitPath(const char* path, std::string* error = nullptr);
// Starts the rasteriser and opens a font from bytes in memory (copied); false, with why in error,
// when they are not a font.
bool fontInitMemory(const void* data, size_t size, std::string* error = nullptr);
// Closes the font and stops the rasteriser; safe to call twice or without fontInit.
void fontDeinit(void);
// Stores a text scale (kept only; the drawing functions do not apply it).
void setTextSize(float width, float height);
// Draws the text in white with its lower-left corner at (x, y) pixels, origin truncated: through
// drawText2dCached where the current state allows, else drawText2dScaled, else drawText2dPoints.
void drawText2d(float x, float y, const char* text);
// The reference: renders the text afresh and draws one white point per covered pixel.
void drawText2dPoints(float x, float y, const char* text);
// The same picture as drawText2dPoints from the string's lit pixels, cached per string (freed with
// the font) and drawn as one textured quad; false, drawing nothing, when the current state or
// mapping to the window is one where that quad would not match the points.
bool drawText2dCached(float x, float y, const char* text);
// Solid text where the points would leave gaps or blots: for a transform that stretches or shrinks
// the text's pixels on their way to the window, the font rendered at the window's resolution with
// the strokes the points give it, cached per string and size and drawn as one textured quad; false,
// drawing nothing, for a state, turn or shear under which that quad would not colour pixels as the points do.
bool drawText2dScaled(float x, float y, const char* text);
// Pixels the text covers when drawn with drawText2d (0 without a font); renders it without drawing.
int fontCoveredPixels(const char* text);
// Draws the text as one textured quad from the current origin, one unit per pixel, y up.
void drawText3d(const char* text);
// Smallest power of two not below x (0 for x below 1).
int nextpoweroftwo(int x);
