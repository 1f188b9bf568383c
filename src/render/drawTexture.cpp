// The drawing layer's handles and textures. A handle is a slot index and the start (drawInit) it
// was made in, so one lookup turns a handle of an earlier start, a deleted or an unknown one into
// "no object", and every call taking a handle goes through it. Depends on the layer's record, the
// pictures' pixel conversion and drawGl.cpp's texture calls.
#include <assert.h>

#include "render/drawInternal.h"
#include "render/pixels.h"

// ---- Handles

// The generation bits a handle of this start carries (never 0: drawInit skips it).
static uint32_t handleGeneration(void) {
    return drawLayer.generation % DRAW_HANDLE_GENERATIONS;
}

uint32_t drawMakeHandle(size_t slot) {
    assert(slot < DRAW_MAX_SLOTS);
    return (handleGeneration() << DRAW_HANDLE_SLOT_BITS) | (uint32_t)(slot + 1);
}

// The slot index of a handle of this start, or -1.
static long slotOf(uint32_t handle, size_t slots) {
    if (!drawLayer.c.ready || handle == 0 || handle >> DRAW_HANDLE_SLOT_BITS != handleGeneration())
        return -1;
    size_t slot = (handle & DRAW_HANDLE_SLOT_MASK) - 1;
    return slot < slots ? (long)slot : -1;
}

TextureSlot* drawLookupTexture(uint32_t texture) {
    DrawArray<TextureSlot>& slots = drawLayer.c.textures;
    long slot = slotOf(texture, slots.size());
    return slot >= 0 && slots[(size_t)slot].name != 0 ? &slots[(size_t)slot] : nullptr;
}

TargetSlot* drawLookupTarget(uint32_t target) {
    DrawArray<TargetSlot>& slots = drawLayer.c.targets;
    long slot = slotOf(target, slots.size());
    return slot >= 0 && slots[(size_t)slot].framebuffer != 0 ? &slots[(size_t)slot] : nullptr;
}

uint32_t drawAddTexture(uint32_t name) {
    DrawContext& c = drawLayer.c;
    size_t slot;
    if (!c.freeTextures.empty()) {
        slot = c.freeTextures.back();
        c.freeTextures.pop_back();
    } else if (c.textures.size() < DRAW_MAX_SLOTS && c.textures.push_back(TextureSlot{})) {
        slot = c.textures.size() - 1;
    } else {
        return 0;
    }
    c.textures[slot] = TextureSlot{};
    c.textures[slot].name = name;
    return drawMakeHandle(slot);
}

void drawRemoveTexture(uint32_t texture) {
    DrawContext& c = drawLayer.c;
    TextureSlot* t = drawLookupTexture(texture);
    assert(t);
    gpuTextureDelete(t->name);
    *t = TextureSlot{};
    c.freeTextures.push_back((texture & DRAW_HANDLE_SLOT_MASK) - 1);
    for (UnitRecord& unit : c.rec.units)
        if (unit.bound == texture)
            unit.bound = 0;
}

// Makes the active unit's texture the API's bound one, so that texture calls act on it (the batch
// is sent first: it may sample the texture as it was); null when no texture of this start is bound.
static TextureSlot* editTexture(void) {
    drawFlush();
    DrawContext& c = drawLayer.c;
    TextureSlot* t = drawLookupTexture(c.rec.units[c.rec.activeUnit].bound);
    if (t)
        gpuTextureBind(c.rec.activeUnit, t->name);
    return t;
}

// ---- Public functions

bool drawTextureAlive(uint32_t texture) {
    return drawLookupTexture(texture) != nullptr;
}

uint32_t drawTextureApiName(uint32_t texture) {
    const TextureSlot* t = drawLookupTexture(texture);
    return t ? t->name : 0;
}

uint32_t drawTextureCreate(void) {
    drawFlush();
    if (!drawLayer.c.ready)
        return 0;
    uint32_t name = gpuTextureCreate();
    if (name == 0)
        return 0;
    uint32_t handle = drawAddTexture(name);
    if (handle == 0)
        gpuTextureDelete(name);
    return handle;
}

void drawTextureDelete(uint32_t texture) {
    if (texture == 0)
        return;
    drawFlush();
    if (drawLookupTexture(texture))
        drawRemoveTexture(texture);
}

void drawBindTexture(uint32_t texture) {
    // A stale or unknown handle binds none, so that nothing is drawn with a texture it never named.
    DrawContext& c = drawLayer.c;
    c.rec.units[c.rec.activeUnit].bound = drawLookupTexture(texture) ? texture : 0;
}

uint32_t drawGetBoundTexture(void) {
    const DrawContext& c = drawLayer.c;
    return c.rec.units[c.rec.activeUnit].bound;
}

void drawTextureFilter(DrawFilter minify, DrawFilter magnify) {
    assert(minify >= DRAW_NEAREST && minify <= DRAW_LINEAR_MIPMAP_LINEAR);
    assert(magnify == DRAW_NEAREST || magnify == DRAW_LINEAR);
    TextureSlot* t = editTexture();
    if (!t)
        return;
    gpuTextureFilter(minify, magnify);
    t->minify = minify;
}

void drawTextureWrap(DrawWrap s, DrawWrap t) {
    assert((s == DRAW_REPEAT || s == DRAW_CLAMP_TO_EDGE) && (t == DRAW_REPEAT || t == DRAW_CLAMP_TO_EDGE));
    if (editTexture())
        gpuTextureWrap(s, t);
}

// Uploads one level, converting the pixels to the stored layout first; false when nothing was
// uploaded.
static bool uploadLevel(TextureSlot* t, int level, DrawFormat format, int width, int height,
                        DrawFormat source, const void* pixels) {
    assert(format >= DRAW_RGBA && format < DRAW_BGRA && source >= DRAW_RGBA && source <= DRAW_BGRA);
    if (width < 0 || height < 0 || level < 0) {
        drawRaise(DRAW_INVALID_VALUE);
        return false;
    }
    const void* data = pixels;
    std::vector<uint8_t> converted; // only when the layouts differ (the font's BGRA text)
    if (pixels && source != format) {
        if (!pixelsConvert(converted, format, width, height, source, (const uint8_t*)pixels)) {
            drawRaise(DRAW_OUT_OF_MEMORY);
            return false;
        }
        data = converted.data();
    }
    gpuTextureImage(level, format, width, height, data);
    t->format = format;
    t->hasImage = true;
    return true;
}

void drawTextureUpload(DrawFormat format, int width, int height, DrawFormat source, const void* pixels) {
    TextureSlot* t = editTexture();
    if (t && uploadLevel(t, 0, format, width, height, source, pixels))
        t->mipmapped = false;
}

void drawTextureUploadLevel(int level, DrawFormat format, int width, int height, DrawFormat source,
                            const void* pixels) {
    TextureSlot* t = editTexture();
    // Levels are uploaded from the base down: the 1 x 1 level completes the chain.
    if (t && uploadLevel(t, level, format, width, height, source, pixels))
        t->mipmapped = width == 1 && height == 1;
}

void drawCopyFrameToTexture(int texX, int texY, int x, int y, int width, int height) {
    if (editTexture())
        gpuCopyFrame(texX, texY, x, y, width, height);
}

int drawGetMaxTextureSize(void) {
    return drawLayer.c.ready ? gpuMaxTextureSize() : 0;
}
