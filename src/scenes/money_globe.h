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
// Draws the globe's grid for progress p: the picture in red, blended, through the grid that
// moneyGlobeComputeGrid fills (computed per pixel where the grid shader can be made).
void moneyGlobeDrawGrid(float p, uint32_t texture);
// Draws the picture in red through the grid stretched over the whole screen, row 0 along the top
// edge, each cell interpolated as two triangles split from top left to bottom right.
void drawScreenGrid(const GridPoint items[GRID_SIZE][GRID_SIZE], uint32_t texture, bool blend);
// Draws a screen grid as drawScreenGrid does, its points computed per pixel by a grid shader
// (drawGridShaderCreate, its uniforms set); false, nothing drawn, when shader or texture is 0.
bool drawScreenGridShader(uint32_t shader, uint32_t texture, bool blend);
