// View set-up and placed pictures: the perspective view each frame starts from, pixel drawing in
// the logical screen, and drawing a Texture record as a placed, scaled and rotated picture.
// Depends on the window module for the screen size, and on GLU for the perspective.
#include "render/graphics.h"

#include <GL/glu.h>

#include "core/window.h"
#include "render/gl.h" // multitexture entry points for quads on two texture units

static const double FIELD_OF_VIEW = 45.0; // vertical, degrees
static const double NEAR_PLANE = 0.01;
static const double FAR_PLANE = 10000.0;

void viewReset(void) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, (float)getScreenWidth() / (float)getScreenHeight(), NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void perspective2dBegin(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glPushMatrix();
    glOrtho(0, width, 0, height, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void perspective2dEnd(void) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    // Whatever the matrices were before the 2D stretch, drawing goes on from the standard view.
    viewReset();
}

void setCustomDimensionToTexture(Texture* texture, int width, int height) {
    texture->customDimension = 1;
    texture->drawWidth = width != 0 ? (uint32_t)width : texture->width;
    texture->drawHeight = height != 0 ? (uint32_t)height : texture->height;
}

void setTextureSizeToScreenSize(Texture* texture) {
    setCustomDimensionToTexture(texture, getScreenWidth(), getScreenHeight());
}

void alignTextureCenter(Texture* texture, int mode) {
    texture->align = mode;
}

void setTexturePositionPercent(Texture* texture, float x, float y) {
    texture->positionX = x;
    texture->positionY = y;
}

void setTexturePositionPixel(Texture* texture, int x, int y) {
    texture->pixelX = x;
    texture->pixelY = y;
    texture->positionX = (float)x / (float)getScreenWidth();
    texture->positionY = (float)y / (float)getScreenHeight();
}

void scaleTexture(Texture* texture, float sx, float sy) {
    texture->scaleX = sx;
    texture->scaleY = sy;
}

void setTextureAngle(Texture* texture, float degrees) {
    texture->angle = degrees;
}

// One quad from (x0, y0) to (x1, y1), texture origin at the lower-left corner.
static void drawQuad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glEnd();
}

void showImage(Texture t) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    float screenW = (float)getScreenWidth();
    float screenH = (float)getScreenHeight();
    glBindTexture(GL_TEXTURE_2D, t.textureId);
    perspective2dBegin((int)screenW, (int)screenH);

    float w = (float)t.drawWidth * t.scaleX;
    float h = (float)t.drawHeight * t.scaleY;
    float x = t.positionX * screenW;
    float y = t.positionY * screenH;
    if (t.align == 1 || t.align == 2)
        x += screenW / 2 - w / 2;
    if (t.align == 1 || t.align == 3)
        y += screenH / 2 - h / 2;

    if (t.angle == 0.0f) {
        // Unrotated: the placement point is the lower-left corner.
        drawQuad(x, y, x + w, y + h);
    } else {
        // Rotated: the picture turns about its own centre, which stands at the placement point.
        glPushMatrix();
        glTranslatef(x, y, 0);
        glRotatef(t.angle, 0, 0, 1);
        drawQuad(-w / 2, -h / 2, w / 2, h / 2);
        glPopMatrix();
    }

    perspective2dEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void drawQuadCorners(const float corners[4][4], bool bothUnits) {
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) {
        const float* c = corners[k];
        if (bothUnits) {
            glMultiTexCoord2fARB_ptr(GL_TEXTURE0_ARB, c[0], c[1]);
            glMultiTexCoord2fARB_ptr(GL_TEXTURE1_ARB, c[0], c[1]);
        } else {
            glTexCoord2f(c[0], c[1]);
        }
        glVertex2f(c[2], c[3]);
    }
    glEnd();
}
