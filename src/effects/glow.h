// Glow pipeline and the effects built on its screen capture: the glow scene, capturing the frame and
// drawing it back (plain or through a rippling grid), clearing the frame, and the noise overlay.
#pragma once

#include <stdint.h>

struct PlayerScene;

// Side of the glow's work textures in pixels; RENDERTEX_SIZE and GLOWTEX_SIZE are held to it.
const int RENDERTEX_MAX_SIZE = 512;
const int GLOWTEX_MAX_SIZE = 512;
// Rows and columns of the distortion grid of drawScreenRun2.
const int DISTORTION_GRID_SIZE = 100;
// Number of prepared noise pictures the overlay cycles through.
const int NOISE_TEXTURE_COUNT = 16;

// ---- Glow scene

// Remembers the scene, binds the 25 tuning values as its variables and makes the module's
// textures, render targets and shaders.
void glowInit(PlayerScene* scene);
// Draws one glow frame over the frame drawn so far.
void glowRun(PlayerScene* scene);
// Does nothing: the textures and render targets live as long as the program.
void glowDeinit(PlayerScene* scene);

// ---- Screen copy

// Makes the module textures if they are not made yet.
void copyScreenInit(PlayerScene* scene);
// Captures the frame drawn so far into the screen texture.
void copyScreenRun(PlayerScene* scene);
// Draws the captured frame over the whole screen (nothing before the first capture).
void drawScreenRun(PlayerScene* scene);
// Clears the colour, stencil and depth buffers.
void clearScreenRun(PlayerScene* scene);
// Draws the captured frame through a grid rippling with the show time; strength 0 draws it unchanged.
void drawScreenRun2(PlayerScene* scene, float strength);
// Window rectangle holding the drawn picture (the viewport), clipped to the window and to maxSide
// pixels a side; false when it is empty. Every copy from the frame buffer stays inside it.
bool glowCaptureArea(int maxSide, int* x, int* y, int* width, int* height);

// ---- Noise overlay

// Remembers the scene and makes the noise textures on the first call only.
void noiseOverlayInit(PlayerScene* scene);
// Adds the next noise picture over the frame drawn so far.
void noiseOverlayRun(PlayerScene* scene);

// ---- Read-only views for tests

// Texture coordinate (u, v) of grid point (row i, column j) from the last drawScreenRun2.
void glowDistortionGridPoint(int i, int j, float* u, float* v);
// Texture name of noise picture index (0 until the noise textures are made).
uint32_t noiseOverlayTexture(int index);
// Index of the noise texture the next noiseOverlayRun draws.
int noiseOverlayNextIndex(void);
