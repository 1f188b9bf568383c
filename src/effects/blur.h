// Heavy full-screen blur: the frame shrunk to a tiny picture and redrawn as a soft, bright wash.
#pragma once

struct PlayerScene;

// Makes the blur's shaders and frame copy texture (once per program); the blur then draws nothing
// when they cannot be made.
void blurInit(PlayerScene* scene);
// Replaces the frame drawn so far with its blurred wash; leaves additive (source colour, one) blending on.
void blurRun(PlayerScene* scene);
// Does nothing: the shaders, texture and targets live as long as the program.
void blurDeinit(PlayerScene* scene);
