// An empty scene: three callbacks that draw and keep nothing, a placeholder on a time line.
#pragma once

struct PlayerScene;

// Does nothing.
void screenNoiseInit(PlayerScene* scene);
// Does nothing.
void screenNoiseRun(PlayerScene* scene);
// Does nothing.
void screenNoiseDeinit(PlayerScene* scene);
