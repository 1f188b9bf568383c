// Template scene: shows the pattern every scene follows. Each callback remembers the record it
// was given; run starts with updateSceneVariables; deinit must be safe when init never ran.
#include "player/game.h"

#include "player/player.h"
#include "render/draw.h"

static PlayerScene* self = nullptr; // the record this scene was last given

void gameInit(PlayerScene* scene) {
    self = scene;
    drawEnable(DRAW_TEXTURE_2D);
}

void gameRun(PlayerScene* scene) {
    self = scene;
    updateSceneVariables(self);
}

void gameDeinit(PlayerScene* scene) {
    self = scene;
}
