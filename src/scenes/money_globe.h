// The globe scene: a warped, swaying red pentagram grid behind a spinning checkered ball, with a
// gravestone and a devil in the lower corners, between two red flashes.
#pragma once

#include <stdint.h>

struct PlayerScene;

// Texture coordinates of one vertex of a screen grid.
struct GridPoint {
    float u;
    float v;
};

// Vertices per side of the screen grids of the globe and credits scenes.
const int GRID_SIZE = 50;

// Remembers the scene and loads its three pictures.
void moneyGlobeInit(PlayerScene* scene);
// Draws one frame of the globe scene.
void moneyGlobeRun(PlayerScene* scene);
// Does nothing (the pictures live as long as the context).
void moneyGlobeDeinit(PlayerScene* scene);
// Fills the lens-warped grid coordinates for progress p.
void moneyGlobeComputeGrid(float p, GridPoint items[GRID_SIZE][GRID_SIZE]);
// Draws the grid as red textured quads stretched over the whole screen, row 0 along the top edge.
void drawScreenGrid(const GridPoint items[GRID_SIZE][GRID_SIZE], uint32_t texture, bool blend);
