// The globe scene (47 to 63 s). The grid's texture coordinates grow towards the screen's centre
// (a lens), sway sideways and scroll upwards with the progress; the ball is 121 flat quads of
// alternating red and white on a unit sphere, spinning three times over the scene.
#include "scenes/money_globe.h"

#include <math.h>

#include "player/player.h"
#include "render/draw.h"
#include "render/graphics.h"
#include "render/image.h"
#include "scenes/scene_globals.h"

static const int BANDS = 11;    // latitude bands of the ball
static const int SEGMENTS = 11; // longitude segments of the ball
static const double PI = 3.14159265358979323846;

static PlayerScene* self = nullptr;           // the scene's record
static float time_ = 0.0f;                    // the scene's progress at the last run
static Texture money_texture;                 // the pentagram, repeated over the grid
static Texture grave_texture;                 // lower-left picture
static Texture devil_texture;                 // lower-right picture
static GridPoint items[GRID_SIZE][GRID_SIZE]; // the grid's texture coordinates, rebuilt every frame

void moneyGlobeInit(PlayerScene* scene) {
    self = scene;
    grave_texture = imageLoadImage("data/gfx/amiga_stone.png");
    devil_texture = imageLoadImage("data/gfx/devil.png");
    money_texture = sceneLoadPicture("data/gfx/pentagram.png");
}

void moneyGlobeComputeGrid(float p, GridPoint grid[GRID_SIZE][GRID_SIZE]) {
    const double last = GRID_SIZE - 1;
    double sway = 2 * sinf(3 * p);
    for (int i = 0; i < GRID_SIZE; i++) {
        for (int j = 0; j < GRID_SIZE; j++) {
            double x = 2 * j / last - 1, y = 1 - 2 * i / last;
            double d = 0.5 * sqrt(x * x + y * y) + 0.11; // at least 0.11: never zero
            grid[i][j].u = (float)(sway + 0.1 * (j / last) / d);
            grid[i][j].v = (float)(7 * p + 0.1 * (1 - i / last) / d);
        }
    }
}

void drawScreenGrid(const GridPoint grid[GRID_SIZE][GRID_SIZE], uint32_t texture, bool blend) {
    const int last = GRID_SIZE - 1;
    perspective2dBegin(last, last);
    if (blend) {
        drawEnable(DRAW_BLEND);
        drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    } else {
        drawDisable(DRAW_BLEND);
    }
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(texture);
    drawColor3f(1, 0, 0);
    drawBegin(DRAW_QUADS);
    for (int i = 0; i < last; i++) {
        for (int j = 0; j < last; j++) {
            drawTexCoord2f(grid[i][j].u, grid[i][j].v);
            drawVertex3f((float)j, (float)(last - i), 0);
            drawTexCoord2f(grid[i][j + 1].u, grid[i][j + 1].v);
            drawVertex3f((float)(j + 1), (float)(last - i), 0);
            drawTexCoord2f(grid[i + 1][j + 1].u, grid[i + 1][j + 1].v);
            drawVertex3f((float)(j + 1), (float)(last - 1 - i), 0);
            drawTexCoord2f(grid[i + 1][j].u, grid[i + 1][j].v);
            drawVertex3f((float)j, (float)(last - 1 - i), 0);
        }
    }
    drawEnd();
    drawDisable(DRAW_TEXTURE_2D);
    drawColor4f(1, 1, 1, 1);
    perspective2dEnd();
}

static void sphereVertex(double theta, double phi) {
    drawVertex3f((float)(cos(theta) * cos(phi)), (float)(sin(theta) * cos(phi)), (float)sin(phi));
}

// The checkered ball: the bands start two steps below the pole and the segments wrap past a full
// turn, so the lowest bands fold onto the far side and the top cap stays open.
static void drawBall(void) {
    drawBegin(DRAW_QUADS);
    for (int a = 0; a < BANDS; a++) {
        double phi1 = ((a - 2) / 10.0 - 0.5) * PI, phi2 = ((a - 1) / 10.0 - 0.5) * PI;
        for (int b = 0; b < SEGMENTS; b++) {
            double theta1 = 2 * PI * (b - 2) / 10.0, theta2 = 2 * PI * (b - 1) / 10.0;
            if (((a % 2) + b) % 2 == 0)
                drawColor3f(1, 1, 1);
            else
                drawColor3f(1, 0, 0);
            sphereVertex(theta1, phi1);
            sphereVertex(theta1, phi2);
            sphereVertex(theta2, phi2);
            sphereVertex(theta2, phi1);
        }
    }
    drawEnd();
}

void moneyGlobeRun(PlayerScene* scene) {
    self = scene;
    updateSceneVariables(self);
    time_ = scene->progress;
    float p = time_;
    drawColor3f(1, 1, 1);

    moneyGlobeComputeGrid(p, items);
    drawScreenGrid(items, money_texture.textureId, true);

    drawPushMatrix();
    drawTranslatef(0.25f, 0, -5);
    drawRotatef(100, 1, 0, 0);
    drawRotatef(1080 * p, 0, 0, 1);
    drawColor3f(1, 1, 1);
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_TEXTURE_2D);
    drawBall();
    drawPopMatrix();

    setTexturePositionPercent(&grave_texture, -0.05f, -0.05f);
    showImage(grave_texture);
    setTexturePositionPercent(&devil_texture, 0.8f, 0);
    scaleTexture(&devil_texture, 1.5f, 1.5f);
    showImage(devil_texture);
    drawWhiteScreen(self, 0.5f, 0.5f);
}

void moneyGlobeDeinit(PlayerScene* scene) {
    (void)scene;
}
