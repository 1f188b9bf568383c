// The frame as a texture: while effects take the frames' pictures, frames are drawn into a
// window-sized render target, so an effect that reads the whole frame gets it without a copy.
// Depends on the drawing layer's public calls only.
#include "render/frame.h"

#include <assert.h>
#include <string.h>

#include "render/draw.h"

static struct {
    DrawTarget target; // window-sized, with depth; made when a frame's picture was first taken
    bool inTarget;     // this frame is being drawn into target
    bool taken;        // this frame's picture was taken
    bool wanted;       // the last frame's picture was taken: draw the next one in the target
} s;

void frameBegin(int width, int height) {
    s.inTarget = false;
    s.taken = false;
    if (!s.wanted || !drawHasRenderTargets())
        return;
    if (s.target.handle &&
        (s.target.width != width || s.target.height != height || !drawTargetAlive(&s.target)))
        drawTargetDelete(&s.target);
    if (!s.target.handle && !drawTargetCreate(&s.target, width, height, true))
        return;
    drawTargetBind(&s.target);
    s.inTarget = true;
}

bool frameTake(int x, int y, int width, int height, uint32_t copyTexture, int copySide, FrameTexture* out) {
    assert(out);
    memset(out, 0, sizeof *out);
    if (width < 1 || height < 1)
        return false;
    s.wanted = true;
    s.taken = true;
    if (s.inTarget && drawTargetCurrent().handle == s.target.handle && x >= 0 && y >= 0 &&
        x + width <= s.target.width && y + height <= s.target.height) {
        drawTargetUnbind();
        s.inTarget = false;
        float w = (float)s.target.width, h = (float)s.target.height;
        *out = FrameTexture{drawTargetTexture(&s.target), x / w, y / h, (x + width) / w, (y + height) / h};
        return true;
    }
    if (copyTexture == 0 || width > copySide || height > copySide)
        return false;
    int unit = drawGetActiveTexture();
    drawActiveTexture(0);
    uint32_t bound = drawGetBoundTexture();
    drawBindTexture(copyTexture);
    drawCopyFrameToTexture(0, 0, x, y, width, height);
    drawBindTexture(bound);
    drawActiveTexture(unit);
    *out = FrameTexture{copyTexture, 0, 0, (float)width / copySide, (float)height / copySide};
    return true;
}

void frameEnd(void) {
    if (!s.taken)
        s.wanted = false;
    if (!s.inTarget)
        return;
    // Nobody took this frame: it goes to the window as it is.
    s.inTarget = false;
    drawTargetUnbind();
    int view[4];
    drawGetViewport(view);
    drawPushState();
    drawViewport(0, 0, s.target.width, s.target.height);
    drawMatrixMode(DRAW_PROJECTION);
    drawPushMatrix();
    drawLoadIdentity();
    drawMatrixMode(DRAW_MODELVIEW);
    drawPushMatrix();
    drawLoadIdentity();
    drawApplyPipeline(&DRAW_PIPELINE_DEFAULT);
    drawUseShader(0);
    drawActiveTexture(1);
    drawDisable(DRAW_TEXTURE_2D);
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(drawTargetTexture(&s.target));
    drawTextureEnv(DRAW_REPLACE);
    drawColor4f(1, 1, 1, 1);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0);
    drawVertex2f(-1, -1);
    drawTexCoord2f(1, 0);
    drawVertex2f(1, -1);
    drawTexCoord2f(1, 1);
    drawVertex2f(1, 1);
    drawTexCoord2f(0, 1);
    drawVertex2f(-1, 1);
    drawEnd();
    drawPopMatrix();
    drawMatrixMode(DRAW_PROJECTION);
    drawPopMatrix();
    drawPopState();
    drawViewport(view[0], view[1], view[2], view[3]);
}
