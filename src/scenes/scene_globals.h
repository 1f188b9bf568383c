// The GLOBALS scene and the effects every scene may call: a shaking text line, a typewriter text
// with a cursor, a red cover that fades in at a scene's end and out at its start, and pictures
// loaded once for all scenes.
#pragma once

#include "render/image.h"

struct PlayerScene;

// Remembers the scene and creates the two periodic syncs that pace the text effects.
void sceneGlobalsInit(PlayerScene* scene);
// Remembers the scene and advances its syncs; draws nothing.
void sceneGlobalsRun(PlayerScene* scene);
// Does nothing (the syncs go with the scene).
void sceneGlobalsDeinit(PlayerScene* scene);
// Draws the label "We control" and the text beside it, jittering and fading with the caller's scene.
void globalDrawShakeText2d(PlayerScene* scene, const char* text);
// Draws the part of the text typed so far and a cursor, one more character per writer tick.
void globalTextWriter(PlayerScene* scene, const char* text);
// The typewriter's visible text: the first `typed` characters and the cursor, after `ticks` writer ticks.
void globalTypedText(const char* text, unsigned typed, int ticks, char out[512]);
// Covers the screen with red fading out over startFade seconds and in over the last endFade seconds.
void drawWhiteScreen(PlayerScene* scene, float startFade, float endFade);
// The scenes' next random number, 0 to 2^31 - 1: the sequence of the C library's rand() on Debian
// (glibc, never seeded), kept here so every platform, the web page too, draws the same pictures.
int sceneRandom(void);
// Starts the scenes' random numbers again from a seed, as srand() does (a run starts from seed 1).
void sceneRandomSeed(unsigned seed);
// Current position of the shaking text line, as fractions of the screen.
void globalGetShakePosition(float* x, float* y);
// The picture as imageLoadImage gives it, decoded and uploaded once per OpenGL context: scenes
// asking for the same file get a record of the same texture, with their own placement.
Texture sceneLoadPicture(const char* path);
