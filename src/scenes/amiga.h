// The intro scene: the makers' logo, then the title "TRUMBLEX" over a second logo, which swings
// about its centre for the last seven and a half seconds.
#pragma once

struct PlayerScene;

// Remembers the scene and loads the two logo pictures.
void amigaInit(PlayerScene* scene);
// Draws one frame of the intro.
void amigaRun(PlayerScene* scene);
// Does nothing (the pictures live as long as the context).
void amigaDeinit(PlayerScene* scene);
