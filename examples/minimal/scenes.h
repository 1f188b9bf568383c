// The minimal show's two scenes, each an init / run / deinit triple the player calls.
#pragma once

struct PlayerScene;

// A backdrop filling the screen: its brightness is the scene variable "BRIGHTNESS", and it flashes
// white while its sync (the second second of its window) is active.
void backdropInit(PlayerScene* scene);
// Draws the backdrop: dark blue, or white during the flash.
void backdropRun(PlayerScene* scene);
// Nothing to free: the backdrop makes no textures.
void backdropDeinit(PlayerScene* scene);

// A square turning in the middle of the screen at the scene variable "SPEED" (degrees a second).
void squareInit(PlayerScene* scene);
// Draws the square at its angle for the scene's time.
void squareRun(PlayerScene* scene);
// Nothing to free.
void squareDeinit(PlayerScene* scene);
