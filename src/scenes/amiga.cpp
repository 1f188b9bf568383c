// The intro scene (0 to 23 s): logo, title and the swinging logo. The swing is drawn in window
// pixels, about the point the middle phase left in the second logo's position.
#include "scenes/amiga.h"

#include <GL/gl.h>
#include <math.h>

#include "core/window.h"
#include "player/player.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"

static const float TITLE_FROM = 8.0f;     // seconds into the scene: title and second logo
static const float SWING_FROM = 15.5f;    // seconds into the scene: the logo swings
static const float SWING_OFFSET = 250.0f; // pixels from the logo's placement to its turning centre

static PlayerScene* self = nullptr; // the INTRO scene's record
static float time_ = 0.0f;          // the scene's progress at the last run
static Texture vek_texture;         // "data/gfx/vek.png"
static Texture vek2_texture;        // "data/gfx/vek2.png"; also keeps the swing's position and angle

void amigaInit(PlayerScene* scene) {
    self = scene;
    vek_texture = imageLoadImage("data/gfx/vek.png");
    vek2_texture = imageLoadImage("data/gfx/vek2.png");
}

// The second logo turned about its own centre, in the window's own pixels.
static void drawSwing(void) {
    float angle = 35.0f * sinf(100.0f * time_) + 20.0f;
    setTextureAngle(&vek2_texture, angle);
    glPushMatrix();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    float w = (float)getWindowWidth(), h = (float)getWindowHeight();
    glBindTexture(GL_TEXTURE_2D, vek2_texture.textureId);
    perspective2dBegin((int)w, (int)h);
    glPushMatrix();
    glTranslatef(w * vek2_texture.positionX + SWING_OFFSET, h * vek2_texture.positionY + SWING_OFFSET, 0);
    glRotatef(angle, 0, 0, 1);
    float qw = (float)vek2_texture.drawWidth * vek2_texture.scaleX;
    float qh = (float)vek2_texture.drawHeight * vek2_texture.scaleY;
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    glVertex2f(qw / 2, qh / 2);
    glTexCoord2f(0, 1);
    glVertex2f(-qw / 2, qh / 2);
    glTexCoord2f(0, 0);
    glVertex2f(-qw / 2, -qh / 2);
    glTexCoord2f(1, 0);
    glVertex2f(qw / 2, -qh / 2);
    glEnd();
    glPopMatrix();
    perspective2dEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void amigaRun(PlayerScene* scene) {
    self = scene;
    updateSceneVariables(self);
    time_ = scene->progress;
    float elapsed = scene->time - scene->sceneStart;
    glColor3f(1, 1, 1);
    if (elapsed >= TITLE_FROM) {
        glPushMatrix();
        perspective2dBegin(getScreenWidth(), getScreenHeight());
        drawText2d(350, 50, "TRUMBLEX");
        perspective2dEnd();
        glPopMatrix();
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
    glColor4f(1, 1, 1, 1);
}

void amigaDeinit(PlayerScene* scene) {
    (void)scene;
}
