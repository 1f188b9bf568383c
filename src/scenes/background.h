// The background scene: classic effects rendered into textures (still stars, a spinning glenz object
// and a sine scroller), whatever the "lines" and "noiseOverlay" scenes draw, and a centred picture
// that shows the latter through a white mask.
#pragma once

#include <stdint.h>

struct PlayerScene;

// Number of still stars of the first pass.
constexpr int BACKGROUND_STAR_COUNT = 100;

// Does nothing; kept for show scripts that register a greetings scene.
void greetingsStaticInit(void);
// Remembers the scene; the first call only places the stars, loads the drawing and makes the textures.
void backgroundInit(PlayerScene* scene);
// Renders the three passes into their textures and draws the masked composite over the frame.
void backgroundRun(PlayerScene* scene);
// The first call after init frees the drawing; does nothing without init or a second time.
void backgroundDeinit(PlayerScene* scene);
// Draws one side of the glenz object (four triangles round a low pyramid) in the current transform.
void glenz_side(void);

// ---- Read-only views for tests

// Position (first-pass pixels) and grey level of star i (0 until init has placed the stars).
void backgroundStar(int i, float* x, float* y, float* grey);
// Texture names of the first-pass, second-pass and mask textures (0 until init has made them).
uint32_t backgroundPassTexture(int pass);
