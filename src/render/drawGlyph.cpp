// The drawing layer's bitmap glyphs (the menu's font): one-bit glyphs are placed once in an alpha
// atlas texture, by the address of their bits, and drawn as textured quads at the raster position.
// Depends on the layer's record, its batch and drawGl.cpp's texture calls.
#include <math.h>
#include <string.h>

#include "render/drawInternal.h"

// ---- Helpers

// Finds or places a glyph in the atlas; false when it cannot be placed even in an empty atlas.
static bool atlasGlyph(int width, int height, const uint8_t* bits, AtlasGlyph* out) {
    DrawContext& c = drawLayer.c;
    for (const AtlasGlyph& g : c.atlasGlyphs)
        if (g.bits == bits && g.width == width && g.height == height) {
            *out = g;
            return true;
        }
    if (width > DRAW_ATLAS_SIDE || height > DRAW_ATLAS_SIDE)
        return false;
    TextureSlot* atlas = drawLookupTexture(c.atlasTexture);
    if (!atlas) {
        uint32_t name = gpuTextureCreate();
        c.atlasTexture = name ? drawAddTexture(name) : 0;
        atlas = drawLookupTexture(c.atlasTexture);
        if (!atlas)
            return false;
        gpuTextureBind(0, atlas->name);
        gpuTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
        gpuTextureWrap(DRAW_CLAMP_TO_EDGE, DRAW_CLAMP_TO_EDGE);
        std::vector<uint8_t> empty((size_t)DRAW_ATLAS_SIDE * DRAW_ATLAS_SIDE, 0);
        gpuTextureImage(0, DRAW_ALPHA, DRAW_ATLAS_SIDE, DRAW_ATLAS_SIDE, empty.data());
        atlas->format = DRAW_ALPHA;
        atlas->hasImage = true;
        atlas->minify = DRAW_NEAREST;
    }
    if (c.atlasX + width > DRAW_ATLAS_SIDE) {
        c.atlasX = 0;
        c.atlasY += c.atlasRowHeight + 1;
        c.atlasRowHeight = 0;
    }
    if (c.atlasY + height > DRAW_ATLAS_SIDE) {
        // Full: glyphs drawn so far go out, and the atlas starts again.
        drawFlush();
        c.atlasGlyphs.clear();
        c.atlasX = c.atlasY = c.atlasRowHeight = 0;
    }
    AtlasGlyph g = {bits, c.atlasX, c.atlasY, width, height};
    std::vector<uint8_t> texels((size_t)width * height);
    int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            texels[(size_t)y * width + x] = (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    drawFlush(); // a batch may sample the texels being replaced
    gpuTextureBind(0, atlas->name);
    if (width > 0 && height > 0)
        gpuTextureSubImage(g.x, g.y, width, height, DRAW_ALPHA, texels.data());
    c.atlasX += width + 1;
    if (height > c.atlasRowHeight)
        c.atlasRowHeight = height;
    c.atlasGlyphs.push_back(g);
    *out = g;
    return true;
}

// ---- Public functions

void drawRasterPos2i(int x, int y) {
    DrawContext& c = drawLayer.c;
    float clip[4];
    drawTransform(clip, drawModelviewProjection(), (float)x, (float)y, 0, 1);
    float w = clip[3];
    c.rasterValid = w > 0 && fabsf(clip[0]) <= w && fabsf(clip[1]) <= w && fabsf(clip[2]) <= w;
    if (c.rasterValid) {
        drawToWindow(clip, c.rasterWindow);
        c.rasterWindow[2] = clip[2] / w * 0.5f + 0.5f;
    }
    for (int i = 0; i < 4; i++)
        c.rasterColor[i] = drawClamp01(c.rec.color[i]);
}

void drawBitmap(int width, int height, float originX, float originY, float advanceX, float advanceY,
                const uint8_t* bits) {
    DrawContext& c = drawLayer.c;
    if (width < 0 || height < 0 || (!bits && width > 0 && height > 0) || !c.rasterValid)
        return;
    AtlasGlyph g;
    if (width > 0 && height > 0 && c.ready && atlasGlyph(width, height, bits, &g)) {
        // The glyph's pixels start at the whole pixel its origin falls in.
        float left = floorf(c.rasterWindow[0] - originX + 1e-3f),
              bottom = floorf(c.rasterWindow[1] - originY + 1e-3f);
        float z = c.rasterWindow[2] * 2 - 1;
        BatchVertex corner[4];
        const float CORNERS[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            BatchVertex& v = corner[i];
            memset(&v, 0, sizeof v);
            float wx = left + CORNERS[i][0] * width, wy = bottom + CORNERS[i][1] * height;
            v.position[0] = (wx - (float)c.viewport[0]) / (float)c.viewport[2] * 2 - 1;
            v.position[1] = (wy - (float)c.viewport[1]) / (float)c.viewport[3] * 2 - 1;
            v.position[2] = z;
            v.position[3] = 1;
            memcpy(v.color, c.rasterColor, sizeof c.rasterColor);
            v.tex[0][0] = (float)(g.x + CORNERS[i][0] * width) / DRAW_ATLAS_SIDE;
            v.tex[0][1] = (float)(g.y + CORNERS[i][1] * height) / DRAW_ATLAS_SIDE;
            v.tex[0][2] = 1;
        }
        const BatchVertex triangles[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
        drawAppend(drawKey(GPU_TRIANGLES, DRAW_PROGRAM_GLYPH), triangles, 6);
    }
    c.rasterWindow[0] += advanceX;
    c.rasterWindow[1] += advanceY;
}
