// The credits scene: an inverted, streaming pentagram pattern, the two credit lines and the credits
// picture standing on the bottom edge.
#pragma once

#include "scenes/money_globe.h"

struct PlayerScene;

// Remembers the scene and loads its two pictures.
void creditInit(PlayerScene* scene);
// Draws one frame of the credits.
void creditRun(PlayerScene* scene);
// Does nothing (the pictures live as long as the context).
void creditDeinit(PlayerScene* scene);
// Fills the inverted pattern's grid coordinates for progress p.
void creditComputeGrid(float p, GridPoint items[GRID_SIZE][GRID_SIZE]);
// Draws the pattern for progress p: the picture in red, unblended (the alpha threshold as set),
// through the grid that creditComputeGrid fills (computed per pixel where the grid shader can be made).
void creditDrawGrid(float p, uint32_t texture);
