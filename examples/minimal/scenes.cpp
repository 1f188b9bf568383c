// The minimal show's scenes: a backdrop with a sync and a scene variable, and a turning square.
// They draw through the engine's drawing layer in the 1280 x 720 screen every scene shares.
#include "scenes.h"

#include "core/window.h"     // the screen size
#include "player/player.h"   // scenes, syncs and scene variables
#include "render/draw.h"     // colours, rectangles, matrices
#include "render/graphics.h" // pixel drawing in the screen

// ---- Backdrop

static struct {
    float brightness = 0.6f; // level of the backdrop's blue, 0 to 1 (the scene variable "BRIGHTNESS")
    Sync* flash = nullptr;   // active from 0:01 to 0:02 of the scene's window
} backdrop;

void backdropInit(PlayerScene* scene) {
    // Bound by name: setVariable(scene, nullptr, "BRIGHTNESS", 0.9f) changes it while the show plays.
    addVariableDecimal(scene, "BRIGHTNESS", &backdrop.brightness);
    // Times without "#" count from the scene's start; the second one is the window's length.
    backdrop.flash = addSync(scene, "0:01", "0:01");
}

void backdropRun(PlayerScene* scene) {
    (void)scene; // the player has brought its time, syncs and variables up to date
    float level = backdrop.brightness;
    perspective2dBegin(getScreenWidth(), getScreenHeight());
    if (isSync(backdrop.flash))
        drawColor3f(1.0f, 1.0f, 1.0f);
    else
        drawColor3f(0.1f * level, 0.2f * level, level);
    drawRectf(0, 0, (float)getScreenWidth(), (float)getScreenHeight());
    perspective2dEnd();
}

void backdropDeinit(PlayerScene* scene) {
    (void)scene;
}

// ---- Square

static struct {
    float speed = 90.0f; // degrees a second (the scene variable "SPEED")
} square;

void squareInit(PlayerScene* scene) {
    addVariableDecimal(scene, "SPEED", &square.speed);
}

void squareRun(PlayerScene* scene) {
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    perspective2dBegin((int)w, (int)h);
    drawTranslatef(w / 2, h / 2, 0);
    drawRotatef(square.speed * (scene->time - scene->sceneStart), 0, 0, 1);
    drawColor3f(1.0f, 0.8f, 0.1f);
    drawRectf(-100, -100, 100, 100);
    perspective2dEnd();
}

void squareDeinit(PlayerScene* scene) {
    (void)scene;
}
