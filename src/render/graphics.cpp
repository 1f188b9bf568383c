// View set-up and placed pictures: the perspective view each frame starts from, pixel drawing in
// the logical screen, and drawing a Texture record as a placed, scaled and rotated picture.
// Depends on the window module for the screen size and on the drawing layer.
#include "render/graphics.h"

#include "core/window.h"
#include "render/draw.h"

static const double FIELD_OF_VIEW = 45.0; // vertical, degrees
static const double NEAR_PLANE = 0.01;
static const double FAR_PLANE = 10000.0;

void viewReset(void) {
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawPerspective(FIELD_OF_VIEW, (float)getScreenWidth() / (float)getScreenHeight(), NEAR_PLANE, FAR_PLANE);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
}

void perspective2dBegin(int width, int height) {
    drawDisable(DRAW_DEPTH_TEST);
    drawPushMatrix();
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawPushMatrix();
    drawOrtho(0, width, 0, height, 0, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
}

void perspective2dEnd(void) {
    drawMatrixMode(DRAW_PROJECTION);
    drawPopMatrix();
    drawMatrixMode(DRAW_MODELVIEW);
    drawPopMatrix();
    drawEnable(DRAW_DEPTH_TEST);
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
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(1, 1);
    drawVertex2f(x1, y1);
    drawTexCoord2f(0, 1);
    drawVertex2f(x0, y1);
    drawTexCoord2f(0, 0);
    drawVertex2f(x0, y0);
    drawTexCoord2f(1, 0);
    drawVertex2f(x1, y0);
    drawEnd();
}

void showImage(Texture t) {
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    float screenW = (float)getScreenWidth();
    float screenH = (float)getScreenHeight();
    drawBindTexture(t.textureId);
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
        drawPushMatrix();
        drawTranslatef(x, y, 0);
        drawRotatef(t.angle, 0, 0, 1);
        drawQuad(-w / 2, -h / 2, w / 2, h / 2);
        drawPopMatrix();
    }

    perspective2dEnd();
    drawBindTexture(0);
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_TEXTURE_2D);
}

void drawQuadCorners(const float corners[4][4], bool bothUnits) {
    drawBegin(DRAW_QUADS);
    for (int k = 0; k < 4; k++) {
        const float* c = corners[k];
        if (bothUnits) {
            drawMultiTexCoord2f(0, c[0], c[1]);
            drawMultiTexCoord2f(1, c[0], c[1]);
        } else {
            drawTexCoord2f(c[0], c[1]);
        }
        drawVertex2f(c[2], c[3]);
    }
    drawEnd();
}
