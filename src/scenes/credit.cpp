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

static float time_ = 0.0f;                    // the scene's progress at the last run
static Texture pc_texture;                    // the credits picture
static Texture money_texture;                 // the pentagram, repeated over the pattern
static GridPoint items[GRID_SIZE][GRID_SIZE]; // the pattern's texture coordinates, when drawn from them
static uint32_t grid_shader = 0;              // computes the pattern per pixel; 0 when it cannot
static bool grid_shader_made = false;         // grid_shader was tried

// creditComputeGrid per pixel, for drawScreenGridShader: cos(theta) / r is x / r², sin(theta) / r
// is y / r²; the values agree with the function's to float rounding.
static const char* const GRID_POINT =
    "uniform vec2 u_shift; // the sway sideways and the stream upwards\n"
    "vec2 gridPoint(vec2 point) {\n"
    "    vec2 xy = vec2(point.x, u_gridCells - point.y) * (2.0 * u_gridStep) - 1.0;\n"
    "    return xy * (1.0 / dot(xy, xy)) + u_shift;\n"
    "}\n";

void creditInit(PlayerScene* scene) {
    (void)scene;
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

void creditDrawGrid(float p, uint32_t texture) {
    if (!grid_shader_made) {
        grid_shader = drawGridShaderCreate(GRID_POINT);
        grid_shader_made = true;
    }
    const float shift[2] = {2 * sinf(10 * p), 15 * p};
    drawShaderUniform(grid_shader, "u_shift", 2, shift);
    // Without blending: texels the alpha test drops leave the cleared black showing.
    if (!drawScreenGridShader(grid_shader, texture, false)) {
        creditComputeGrid(p, items);
        drawScreenGrid(items, texture, false);
    }
}

void creditRun(PlayerScene* scene) {
    time_ = scene->progress;
    float p = time_;
    drawColor3f(1, 1, 1);

    creditDrawGrid(p, money_texture.textureId);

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
