// The drawing layer's render targets: a colour texture with an optional depth buffer to draw into,
// held by callers as a handle with its size. Depends on the layer's record, its texture handles
// and drawGl.cpp's framebuffer calls.
#include <assert.h>
#include <string.h>

#include "render/drawInternal.h"

// The API's framebuffer drawn into now: the bound target's, 0 for the window.
static uint32_t boundFramebuffer(void) {
    // With no target bound the handle is 0, which the lookup refuses, so the window's 0 comes
    // back.
    const TargetSlot* t = drawLookupTarget(drawLayer.c.boundTarget);
    return t ? t->framebuffer : 0;
}

// ---- Public functions

bool drawHasRenderTargets(void) {
    return drawLayer.c.ready;
}

bool drawTargetAlive(const DrawTarget* target) {
    return target && drawLookupTarget(target->handle) != nullptr;
}

bool drawTargetCreate(DrawTarget* out, int width, int height, bool depth) {
    assert(out);
    // Cleared before any check, so a failed return leaves handle 0, which names no target.
    // Whatever the record held is overwritten without being deleted; drawTargetPrepare deletes it
    // first.
    memset(out, 0, sizeof *out);
    drawFlush();
    DrawContext& c = drawLayer.c;
    if (!c.ready || width < 1 || height < 1 || width > drawGetMaxTextureSize() ||
        height > drawGetMaxTextureSize())
        return false;
    // Checked before any object is made: the push_back below does not test the limit, and
    // drawMakeHandle asserts it.
    if (c.freeTargets.empty() && c.targets.size() >= DRAW_MAX_SLOTS)
        return false;
    uint32_t texture = drawTextureCreate();
    TextureSlot* colour = drawLookupTexture(texture);
    if (!colour)
        return false;
    gpuTextureBind(c.rec.activeUnit, colour->name);
    // OpenGL ES 2.0 samples sizes that are not powers of two, such as 640 x 360, only with clamped
    // edges and no mipmap filter.
    gpuTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
    gpuTextureWrap(DRAW_CLAMP_TO_EDGE, DRAW_CLAMP_TO_EDGE);
    gpuTextureImage(0, DRAW_RGBA, width, height, nullptr);
    // The gpu calls bypass drawTextureFilter and drawTextureUpload, which would have noted these
    // in the slot.
    colour->hasImage = true;
    colour->minify = DRAW_LINEAR;
    TargetSlot made;
    made.texture = texture;
    if (!gpuTargetCreate(colour->name, width, height, depth, c.es, boundFramebuffer(), &made.framebuffer,
                         &made.depth)) {
        drawRemoveTexture(texture);
        return false;
    }
    size_t slot;
    if (!c.freeTargets.empty()) {
        slot = c.freeTargets.back();
        c.freeTargets.pop_back();
    } else if (c.targets.push_back(TargetSlot{})) {
        slot = c.targets.size() - 1;
    } else {
        gpuTargetDelete(made.framebuffer, made.depth);
        drawRemoveTexture(texture);
        return false;
    }
    c.targets[slot] = made;
    out->handle = drawMakeHandle(slot);
    out->width = width;
    out->height = height;
    return true;
}

// Keeps the target when size and depth choice both match. Otherwise it is deleted before the new
// one is made, so on failure the old picture is gone and the record is zeroed.
bool drawTargetPrepare(DrawTarget* target, int width, int height, bool depth) {
    assert(target);
    const TargetSlot* t = drawLookupTarget(target->handle);
    if (t && target->width == width && target->height == height && (t->depth != 0) == depth)
        return true;
    drawTargetDelete(target);
    return drawTargetCreate(target, width, height, depth);
}

void drawTargetBind(const DrawTarget* target) {
    assert(target);
    const TargetSlot* t = drawLookupTarget(target->handle);
    // A dead handle leaves the current binding as it is.
    if (!t)
        return;
    // The batch so far belongs to the framebuffer bound until now. The viewport is not changed
    // here; callers set it themselves.
    drawFlush();
    DrawContext& c = drawLayer.c;
    c.boundTarget = target->handle;
    c.boundTargetRecord = *target;
    gpuTargetBind(t->framebuffer);
}

void drawTargetUnbind(void) {
    drawFlush();
    DrawContext& c = drawLayer.c;
    if (!c.ready)
        return;
    c.boundTarget = 0;
    c.boundTargetRecord = DrawTarget{};
    gpuTargetBind(0);
}

DrawTarget drawTargetCurrent(void) {
    return drawLayer.c.boundTargetRecord;
}

uint32_t drawTargetTexture(const DrawTarget* target) {
    assert(target);
    const TargetSlot* t = drawLookupTarget(target->handle);
    return t ? t->texture : 0;
}

void drawTargetDelete(DrawTarget* target) {
    assert(target);
    TargetSlot* t = drawLookupTarget(target->handle);
    if (t) {
        drawFlush();
        DrawContext& c = drawLayer.c;
        // Drawing returns to the window before the framebuffer goes.
        if (c.boundTarget == target->handle)
            drawTargetUnbind();
        gpuTargetDelete(t->framebuffer, t->depth);
        drawTextureDelete(t->texture);
        *t = TargetSlot{};
        // The handle's low bits hold slot + 1, so low bits of 3 free slot 2.
        c.freeTargets.push_back((target->handle & DRAW_HANDLE_SLOT_MASK) - 1);
    }
    // Cleared for a stale handle too, so a second delete finds nothing.
    memset(target, 0, sizeof *target);
}
