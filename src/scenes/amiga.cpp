// The intro scene (0 to 23 s): logo, title and the swinging logo. The swing is drawn in window
// pixels, about a point beside the second logo's place in the middle phase.
#include "scenes/amiga.h"

#include <math.h>

#include "core/window.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"

static const float TITLE_FROM = 8.0f;     // seconds into the scene: title and second logo
static const float SWING_FROM = 15.5f;    // seconds into the scene: the logo swings
static const float SWING_OFFSET = 250.0f; // pixels from the logo's placement to its turning centre

static float time_ = 0.0f;   // the scene's progress at the last run
static Texture vek_texture;  // "data/gfx/vek.png"
static Texture vek2_texture; // "data/gfx/vek2.png"; also keeps the swing's position and angle

void amigaInit(PlayerScene* scene) {
    (void)scene;
    vek_texture = imageLoadImage("data/gfx/vek.png");
    vek2_texture = imageLoadImage("data/gfx/vek2.png");
}

// The second logo turned about its own centre, in the window's own pixels.
static void drawSwing(void) {
    float angle = 35.0f * sinf(100.0f * time_) + 20.0f;
    setTextureAngle(&vek2_texture, angle);
    // Placed where the middle phase places the logo, so a show started or sought into the swing
    // draws it where playing through would.
    setTexturePositionPercent(&vek2_texture, 0.3f, 0.2f);
    drawPushMatrix();
    drawApplyPipeline(&PIPELINE_ALPHA);
    drawEnable(DRAW_TEXTURE_2D);
    float w = (float)getWindowWidth(), h = (float)getWindowHeight();
    drawBindTexture(vek2_texture.textureId);
    perspective2dBegin((int)w, (int)h);
    drawPushMatrix();
    drawTranslatef(w * vek2_texture.positionX + SWING_OFFSET, h * vek2_texture.positionY + SWING_OFFSET, 0);
    drawRotatef(angle, 0, 0, 1);
    float qw = (float)vek2_texture.drawWidth * vek2_texture.scaleX;
    float qh = (float)vek2_texture.drawHeight * vek2_texture.scaleY;
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(1, 1);
    drawVertex2f(qw / 2, qh / 2);
    drawTexCoord2f(0, 1);
    drawVertex2f(-qw / 2, qh / 2);
    drawTexCoord2f(0, 0);
    drawVertex2f(-qw / 2, -qh / 2);
    drawTexCoord2f(1, 0);
    drawVertex2f(qw / 2, -qh / 2);
    drawEnd();
    drawPopMatrix();
    perspective2dEnd();
    drawBindTexture(0);
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_TEXTURE_2D);
    drawPopMatrix();
}

void amigaRun(PlayerScene* scene) {
    time_ = scene->progress;
    float elapsed = scene->time - scene->sceneStart;
    drawColor3f(1, 1, 1);
    if (elapsed >= TITLE_FROM) {
        drawPushMatrix();
        perspective2dBegin(getScreenWidth(), getScreenHeight());
        drawText2d(350, 50, "TRUMBLEX");
        perspective2dEnd();
        drawPopMatrix();
    }
    if (elapsed < TITLE_FROM) {
        setTexturePositionPercent(&vek_texture, 0.3f, 0.2f);
        showImage(vek_texture);
    } else if (elapsed < SWING_FROM) {
        setTexturePositionPercent(&vek2_texture, 0.3f, 0.2f);
        showImage(vek2_texture);
    } else {
        drawSwing();
    }
    drawColor4f(1, 1, 1, 1);
}

void amigaDeinit(PlayerScene* scene) {
    (void)scene;
}
