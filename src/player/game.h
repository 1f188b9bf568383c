// The smallest correct scene, a template to copy when writing a new scene; not part of the show.
#pragma once

struct PlayerScene;

// Remembers the scene and enables 2D texturing.
void gameInit(PlayerScene* scene);
// Remembers the scene; a real scene draws here (the player has updated its syncs and variables).
void gameRun(PlayerScene* scene);
// Remembers the scene; releases what init took (nothing here).
void gameDeinit(PlayerScene* scene);
