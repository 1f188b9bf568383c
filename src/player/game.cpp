// Template scene: shows the pattern every scene follows. The player has updated the scene's
// timing, syncs and variables when run is called, and restores the drawing state after it; each
// callback remembers the record it was given; deinit must be safe when init never ran.
#include "player/game.h"

#include "player/player.h"
#include "render/draw.h"

static PlayerScene* self = nullptr; // the record this scene was last given

void gameInit(PlayerScene* scene) {
    self = scene;
    drawEnable(DRAW_TEXTURE_2D);
}

void gameRun(PlayerScene* scene) {
    self = scene; // a real scene draws here, reading self->progress and its syncs
}

void gameDeinit(PlayerScene* scene) {
    self = scene;
}
