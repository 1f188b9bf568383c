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
static GridPoint items[GRID_SIZE][GRID_SIZE]; // the grid's texture coordinates, when drawn from them
static uint32_t grid_shader = 0;              // computes the grid per pixel; 0 when it cannot
static bool grid_shader_made = false;         // grid_shader was tried

// moneyGlobeComputeGrid per pixel, for drawScreenGridShader; its values agree with the function's
// to float rounding.
static const char* const GRID_POINT =
    "uniform vec2 u_shift; // the sway sideways and the scroll upwards\n"
    "vec2 gridPoint(vec2 point) {\n"
    "    vec2 at = vec2(point.x, u_gridCells - point.y) * u_gridStep; // 0 to 1, y up\n"
    "    float d = 0.5 * length(2.0 * at - 1.0) + 0.11;\n"
    "    return u_shift + at * (0.1 / d);\n"
    "}\n";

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

// The state every screen grid is drawn in: red times the picture, blended or not.
static void beginScreenGrid(uint32_t texture, bool blend) {
    // Blending alone, not a pipeline record: both grids keep the caller's alpha threshold, as
    // creditDrawGrid promises.
    if (blend) {
        drawEnable(DRAW_BLEND);
        drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    } else {
        drawDisable(DRAW_BLEND);
    }
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(texture);
    drawColor3f(1, 0, 0);
}

static void endScreenGrid(void) {
    drawDisable(DRAW_TEXTURE_2D);
    drawColor4f(1, 1, 1, 1);
}

void drawScreenGrid(const GridPoint grid[GRID_SIZE][GRID_SIZE], uint32_t texture, bool blend) {
    static_assert(sizeof(GridPoint) == 2 * sizeof(float), "the grid is handed on as (u, v) pairs");
    beginScreenGrid(texture, blend);
    drawCoordinateGrid(&grid[0][0].u, GRID_SIZE, 0, 0, 1, 1);
    endScreenGrid();
}

bool drawScreenGridShader(uint32_t shader, uint32_t texture, bool blend) {
    if (shader == 0 || texture == 0)
        return false;
    beginScreenGrid(texture, blend);
    bool drawn = drawComputedGrid(shader, GRID_SIZE);
    endScreenGrid();
    return drawn;
}

void moneyGlobeDrawGrid(float p, uint32_t texture) {
    if (!grid_shader_made) {
        grid_shader = drawGridShaderCreate(GRID_POINT);
        grid_shader_made = true;
    }
    const float shift[2] = {2 * sinf(3 * p), 7 * p};
    drawShaderUniform(grid_shader, "u_shift", 2, shift);
    if (!drawScreenGridShader(grid_shader, texture, true)) {
        moneyGlobeComputeGrid(p, items);
        drawScreenGrid(items, texture, true);
    }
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
    time_ = scene->progress;
    float p = time_;
    drawColor3f(1, 1, 1);

    moneyGlobeDrawGrid(p, money_texture.textureId);

    drawPushMatrix();
    drawTranslatef(0.25f, 0, -5);
    drawRotatef(100, 1, 0, 0);
    drawRotatef(1080 * p, 0, 0, 1);
    drawColor3f(1, 1, 1);
    drawApplyPipeline(&PIPELINE_OPAQUE);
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
