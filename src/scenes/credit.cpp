// The credits scene (63 to 82 s). The pattern's texture coordinates are the screen position
// inverted about the centre (X / r², Y / r²), so the pentagram repeats ever smaller towards the
// middle; it sways sideways and streams upwards with the progress.
#include "scenes/credit.h"

#include <math.h>

#include "core/window.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"
#include "scenes/money_globe.h"
#include "scenes/scene_globals.h"

static PlayerScene* self = nullptr;           // the scene's record
static float time_ = 0.0f;                    // the scene's progress at the last run
static Texture pc_texture;                    // the credits picture
static Texture money_texture;                 // the pentagram, repeated over the pattern
static GridPoint items[GRID_SIZE][GRID_SIZE]; // the pattern's texture coordinates, rebuilt every frame

void creditInit(PlayerScene* scene) {
    self = scene;
    pc_texture = imageLoadImage("data/gfx/credits.png");
    money_texture = sceneLoadPicture("data/gfx/pentagram.png");
}

void creditComputeGrid(float p, GridPoint grid[GRID_SIZE][GRID_SIZE]) {
    const float last = GRID_SIZE - 1;
    float sway = 2 * sinf(10 * p);
    for (int i = 0; i < GRID_SIZE; i++) {
        for (int j = 0; j < GRID_SIZE; j++) {
            // 49 steps from -1 to 1 never hit the centre, so r is never zero.
            float x = 2 * j / last - 1, y = 2 * (1 - i / last) - 1;
            float r = sqrtf(x * x + y * y);
            float theta = atan2f(y, x);
            grid[i][j].u = cosf(theta) / r + sway;
            grid[i][j].v = sinf(theta) / r + 15 * p;
        }
    }
}

void creditRun(PlayerScene* scene) {
    self = scene;
    updateSceneVariables(self);
    time_ = scene->progress;
    float p = time_;
    drawColor3f(1, 1, 1);

    creditComputeGrid(p, items);
    // Without blending: texels the alpha test drops leave the cleared black showing.
    drawScreenGrid(items, money_texture.textureId, false);

    drawColor3f(1, 1, 1);
    drawPushMatrix();
    perspective2dBegin(getScreenWidth(), getScreenHeight());
    drawText2d(0, 620, "CODE  ZORVIK");
    drawText2d(0, 520, "MUSIC MELQUOD");
    perspective2dEnd();
    drawPopMatrix();

    setTexturePositionPercent(&pc_texture, 0.25f, 0);
    scaleTexture(&pc_texture, 1.5f, 1.5f);
    showImage(pc_texture);
    drawColor4f(1, 1, 1, 1);
}

void creditDeinit(PlayerScene* scene) {
    (void)scene;
}
