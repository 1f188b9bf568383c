// The drawing layer's immediate-mode face: vertices are transformed to clip space as they arrive
// (so batches survive matrix changes), primitives are cut into points, thin lines or triangles at
// drawEnd and appended to one batch, and the batch goes to the API in one draw whenever the state
// it was drawn with is about to stop holding. Depends on the layer's record; only drawFlush reaches
// the API (through drawGl.cpp), so assembly runs and can be checked without a context.
#include <assert.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "render/drawInternal.h"

// ---- Helpers

// Whether a texture can be sampled with its filters: made through the layer in this start, with a
// picture, and with every level when its filter reads levels.
static bool samples(const TextureSlot* t) {
    if (!t)
        return false;
    bool wantsMipmaps = t->minify != DRAW_NEAREST && t->minify != DRAW_LINEAR;
    return t->hasImage && (t->mipmapped || !wantsMipmaps);
}

// How a unit's texel meets the colour before it, as the fixed-function environment had it for
// the texture's format: an RGB texel has alpha 1 and an alpha texel colour 0 when sampled.
static void environment(DrawTextureEnv env, DrawFormat format, float multiply[4], float replace[4]) {
    for (int i = 0; i < 4; i++)
        multiply[i] = replace[i] = 0;
    if (env == DRAW_COMBINE) {
        for (int i = 0; i < 4; i++)
            multiply[i] = 1;
    } else if (env == DRAW_MODULATE) {
        for (int i = format == DRAW_ALPHA ? 3 : 0; i < 4; i++)
            multiply[i] = 1;
    } else if (format == DRAW_ALPHA) {
        replace[3] = 1;
    } else {
        for (int i = 0; i < (format == DRAW_RGB ? 3 : 4); i++)
            replace[i] = 1;
    }
}

// The key of what the record draws now, for a primitive of the given mode and program bits.
BatchKey drawKey(GpuMode mode, int program) {
    DrawContext& c = drawLayer.c;
    BatchKey key;
    memset(&key, 0, sizeof key);
    key.mode = mode;
    key.blend = c.rec.blend;
    if (c.rec.blend) {
        key.blendSrc = c.rec.blendSrc;
        key.blendDst = c.rec.blendDst;
    }
    key.depthTest = c.rec.depthTest;
    if (c.rec.depthTest)
        key.depthFunc = c.rec.depthFunc;
    key.depthMask = c.rec.depthMask;
    if (c.rec.alphaTest && c.rec.alphaFunc != DRAW_ALWAYS) {
        program |= DRAW_PROGRAM_ALPHA_TEST;
        if (c.rec.alphaFunc == DRAW_GREATER)
            program |= DRAW_PROGRAM_ALPHA_GREATER;
        key.alphaFunc = c.rec.alphaFunc;
        key.alphaRef = c.rec.alphaRef;
    }
    if (c.rec.shader != 0 && !(program & DRAW_PROGRAM_GLYPH) && mode == GPU_TRIANGLES) {
        // A caller's shader samples what is bound to the units that texture, as it chooses.
        key.shader = c.rec.shader;
        for (int u = 0; u < DRAW_TEXTURE_UNITS; u++) {
            const TextureSlot* t = drawLookupTexture(c.rec.units[u].bound);
            if (c.rec.units[u].texture2d && samples(t))
                key.textures[u] = t->name;
        }
    } else if (program & DRAW_PROGRAM_GLYPH) {
        const TextureSlot* atlas = drawLookupTexture(c.atlasTexture);
        key.textures[0] = atlas ? atlas->name : 0;
        program |= DRAW_PROGRAM_TEXTURE0;
    } else {
        for (int u = 0; u < DRAW_TEXTURE_UNITS; u++) {
            const UnitRecord& unit = c.rec.units[u];
            const TextureSlot* t = drawLookupTexture(unit.bound);
            if (!unit.texture2d || !samples(t))
                continue;
            program |= u == 0 ? DRAW_PROGRAM_TEXTURE0 : DRAW_PROGRAM_TEXTURE1;
            key.textures[u] = t->name;
            environment(unit.env, t->format, key.multiply[u], key.replace[u]);
            static const float ONES[4] = {1, 1, 1, 1}, ZEROS[4] = {0, 0, 0, 0};
            bool generated = unit.gen[0] || unit.gen[1] || unit.gen[2] || unit.gen[3];
            if (u == 0 && !generated && memcmp(key.multiply[0], ONES, sizeof ONES) == 0 &&
                memcmp(key.replace[0], ZEROS, sizeof ZEROS) == 0)
                program |= DRAW_PROGRAM_MODULATE0;
        }
    }
    if (mode == GPU_POINTS) {
        if (c.rec.pointSmooth) {
            // Round points are the pixels whose centres lie inside the circle, solid as the
            // pictures have always had them; below 2 pixels across they are 2 across, so that a
            // point on a pixel corner still lights the four pixels around it. Blending or not,
            // the API's smoothed points cover those pixels.
            program |= DRAW_PROGRAM_POINT_SMOOTH;
            float across = c.rec.pointSize < 2 ? 2 : c.rec.pointSize;
            key.pointRadius = across / 2;
            key.pointSize = ceilf(across) + 3; // room for a circle off the pixel grid
        } else {
            // Square points have a whole number of pixels on a side.
            key.pointSize = floorf(c.rec.pointSize + 0.5f) < 1 ? 1 : floorf(c.rec.pointSize + 0.5f);
        }
    } else {
        key.pointSize = 1;
    }
    key.program = program;
    return key;
}

// A vertex at object coordinates with the current colour and texture coordinates.
static BatchVertex makeVertex(float x, float y, float z) {
    const DrawContext& c = drawLayer.c;
    BatchVertex v;
    memset(&v, 0, sizeof v);
    drawTransform(v.position, drawModelviewProjection(), x, y, z, 1);
    for (int i = 0; i < 4; i++)
        v.color[i] = drawClamp01(c.rec.color[i]);
    float eye[4];
    bool eyeKnown = false;
    for (int u = 0; u < DRAW_TEXTURE_UNITS; u++) {
        const UnitRecord& unit = c.rec.units[u];
        float stq[3] = {c.texcoords[u][0], c.texcoords[u][1], 1};
        static const int SLOT[4] = {0, 1, -1, 2}; // r is not used by two-dimensional textures
        for (int k = 0; k < 4; k++) {
            if (!unit.gen[k] || SLOT[k] < 0)
                continue;
            if (!eyeKnown) {
                drawTransform(eye, c.matrices[DRAW_MODELVIEW][c.matrixDepth[DRAW_MODELVIEW]].m, x, y, z, 1);
                eyeKnown = true;
            }
            const float* p = unit.planes[k];
            stq[SLOT[k]] = p[0] * eye[0] + p[1] * eye[1] + p[2] * eye[2] + p[3] * eye[3];
        }
        memcpy(v.tex[u], stq, sizeof stq);
    }
    return v;
}

static void lerp(BatchVertex* out, const BatchVertex& a, const BatchVertex& b, float t) {
    const float* pa = (const float*)&a;
    const float* pb = (const float*)&b;
    float* po = (float*)out;
    for (size_t i = 0; i < sizeof(BatchVertex) / sizeof(float); i++)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
}

// One line segment as two triangles of the given width in pixels: smooth lines get a covered
// fringe of half a pixel all round, others are the parallelogram the API's wide lines are.
static void segment(DrawArray<BatchVertex>& out, BatchVertex a, BatchVertex b, float width, bool smooth) {
    // Keep the part in front of the eye: the corners are placed in window pixels.
    const float NEAR_W = 1e-6f;
    bool aIn = a.position[2] >= -a.position[3] && a.position[3] > NEAR_W;
    bool bIn = b.position[2] >= -b.position[3] && b.position[3] > NEAR_W;
    if (!aIn && !bIn)
        return;
    if (!aIn || !bIn) {
        float da = a.position[2] + a.position[3], db = b.position[2] + b.position[3];
        float t = da / (da - db);
        BatchVertex cut;
        lerp(&cut, a, b, t);
        (aIn ? b : a) = cut;
        if (!(a.position[3] > NEAR_W && b.position[3] > NEAR_W))
            return;
    }
    float wa[2], wb[2];
    drawToWindow(a.position, wa);
    drawToWindow(b.position, wb);
    float dx = wb[0] - wa[0], dy = wb[1] - wa[1];
    float length = sqrtf(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    float half = width / 2;
    float across[2], along[2]; // pixels
    float reachAcross, reachAlong;
    if (smooth) {
        across[0] = -dy / length, across[1] = dx / length;
        along[0] = dx / length, along[1] = dy / length;
        reachAcross = half + 0.5f;
        reachAlong = 0.5f;
    } else {
        // Wide aliased lines widen along the minor axis only.
        bool xMajor = fabsf(dx) >= fabsf(dy);
        across[0] = xMajor ? 0.0f : 1.0f, across[1] = xMajor ? 1.0f : 0.0f;
        along[0] = along[1] = 0;
        reachAcross = half;
        reachAlong = 0;
    }
    const int* viewport = drawLayer.c.viewport;
    // Corners: (end, side) for end 0 = a, 1 = b and side -1, +1.
    BatchVertex corner[4];
    const int ENDS[4] = {0, 0, 1, 1};
    const float SIDES[4] = {-1, 1, 1, -1};
    for (int i = 0; i < 4; i++) {
        BatchVertex v = ENDS[i] ? b : a;
        float endSign = ENDS[i] ? 1.0f : -1.0f;
        float ox = across[0] * reachAcross * SIDES[i] + along[0] * reachAlong * endSign;
        float oy = across[1] * reachAcross * SIDES[i] + along[1] * reachAlong * endSign;
        v.position[0] += ox * 2 / (float)viewport[2] * v.position[3];
        v.position[1] += oy * 2 / (float)viewport[3] * v.position[3];
        v.edge[0] = reachAcross * SIDES[i];
        v.edge[1] = ENDS[i] ? length + reachAlong : -reachAlong;
        v.edge[2] = half;
        v.edge[3] = length;
        corner[i] = v;
    }
    const int TRIANGLES[6] = {0, 1, 2, 0, 2, 3};
    for (int i : TRIANGLES)
        out.push_back(corner[i]);
}

// The polygons of a filled primitive as lists of corner indices into the primitive's vertices.
template <typename Polygon> static void polygons(DrawPrimitive prim, size_t n, Polygon polygon) {
    switch (prim) {
    case DRAW_TRIANGLES:
        for (size_t i = 0; i + 2 < n + 0 && i + 3 <= n; i += 3) {
            size_t k[3] = {i, i + 1, i + 2};
            polygon(k, 3);
        }
        break;
    case DRAW_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; i++) {
            size_t k[3] = {i, i + 1, i + 2};
            if (i & 1)
                k[0] = i + 1, k[1] = i;
            polygon(k, 3);
        }
        break;
    case DRAW_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < n; i++) {
            size_t k[3] = {0, i, i + 1};
            polygon(k, 3);
        }
        break;
    case DRAW_QUADS:
        for (size_t i = 0; i + 4 <= n; i += 4) {
            size_t k[4] = {i, i + 1, i + 2, i + 3};
            polygon(k, 4);
        }
        break;
    default:
        break;
    }
}

// Cuts the primitive drawBegin started into what the API draws and batches it.
static void endPrimitive(DrawPrimitive prim, const DrawArray<BatchVertex>& v) {
    DrawContext& c = drawLayer.c;
    DrawArray<BatchVertex>& out = c.assembled; // reused: no allocation per primitive
    out.clear();
    size_t n = v.size();
    bool outlines = c.rec.polygonMode == DRAW_LINE && prim >= DRAW_TRIANGLES;
    if (prim == DRAW_POINTS) {
        // Round points are cut from their square around their true centre. A square point covers
        // the pixels the API's rule gives it: an odd size centred on the pixel its centre falls in,
        // an even size on the nearest pixel corner. Its centre is moved there, so that no pixel
        // centre lies on the square's edges, where the rasteriser could pick either side.
        out.assign(v.data(), v.size());
        float side = floorf(c.rec.pointSize + 0.5f) < 1 ? 1 : floorf(c.rec.pointSize + 0.5f);
        bool odd = fmodf(side, 2) == 1;
        for (BatchVertex& p : out) {
            if (!(p.position[3] > 0))
                continue;
            float window[2];
            drawToWindow(p.position, window);
            if (c.rec.pointSmooth) {
                p.edge[0] = window[0], p.edge[1] = window[1];
                continue;
            }
            for (int a = 0; a < 2; a++) {
                // Rounded to the rasteriser's 1/256 pixel first: a point meant for a pixel corner
                // arrives a hair either side of it from the matrices.
                float at = floorf(window[a] * 256 + 0.5f) / 256;
                float snapped = odd ? floorf(at) + 0.5f : floorf(at + 0.5f);
                if (c.viewport[2 + a] > 0)
                    p.position[a] =
                        ((snapped - (float)c.viewport[a]) / (float)c.viewport[2 + a] * 2 - 1) * p.position[3];
            }
        }
        drawAppend(drawKey(GPU_POINTS, 0), out.data(), out.size());
        return;
    }
    if (prim >= DRAW_TRIANGLES && !outlines) {
        polygons(prim, n, [&](const size_t* k, int count) {
            for (int j = 1; j + 1 < count; j++) {
                out.push_back(v[k[0]]);
                out.push_back(v[k[j]]);
                out.push_back(v[k[j + 1]]);
            }
        });
        drawAppend(drawKey(GPU_TRIANGLES, 0), out.data(), out.size());
        return;
    }
    // Lines: the segments of the primitive, or the edges of its polygons.
    DrawArray<BatchVertex>& segments = c.segments; // pairs of ends
    segments.clear();
    if (outlines) {
        polygons(prim, n, [&](const size_t* k, int count) {
            for (int j = 0; j < count; j++) {
                segments.push_back(v[k[j]]);
                segments.push_back(v[k[(j + 1) % count]]);
            }
        });
    } else if (prim == DRAW_LINES) {
        segments.assign(v.data(), n & ~(size_t)1);
    } else if (n >= 2) {
        for (size_t i = 0; i + 1 < n; i++) {
            segments.push_back(v[i]);
            segments.push_back(v[i + 1]);
        }
        if (prim == DRAW_LINE_LOOP) {
            segments.push_back(v[n - 1]);
            segments.push_back(v[0]);
        }
    }
    // Aliased lines of one pixel are the API's own lines; the rest are triangles.
    float width = c.rec.lineWidth;
    if (!c.rec.lineSmooth) {
        width = floorf(width + 0.5f);
        if (width < 1)
            width = 1;
        if (width == 1) {
            drawAppend(drawKey(GPU_LINES, 0), segments.data(), segments.size());
            return;
        }
    }
    for (size_t i = 0; i + 1 < segments.size(); i += 2)
        segment(out, segments[i], segments[i + 1], width, c.rec.lineSmooth);
    drawAppend(drawKey(GPU_TRIANGLES, c.rec.lineSmooth ? DRAW_PROGRAM_LINE_SMOOTH : 0), out.data(),
               out.size());
}

// ---- Sending the batch

// Sends the batch to the API with the state it was drawn with.
void drawFlush(void) {
    DrawContext& c = drawLayer.c;
    if (c.batch.empty())
        return;
    if (!c.ready) {
        c.batch.clear();
        return;
    }
    const BatchKey& key = c.batchKey;
    Program* program = drawProgramFor(key); // in use, a caller's uniforms set
    if (!program) {
        c.batch.clear();
        return;
    }
    for (int u = DRAW_TEXTURE_UNITS - 1; u >= 0; u--) {
        if (!key.textures[u])
            continue;
        gpuTextureBind(u, key.textures[u]);
        gpuUniform(program->multiply[u], 4, key.multiply[u]);
        gpuUniform(program->replace[u], 4, key.replace[u]);
    }
    gpuBlend(key.blend, key.blendSrc, key.blendDst);
    gpuDepth(key.depthTest, key.depthFunc, key.depthMask);
    if (key.program & DRAW_PROGRAM_ALPHA_TEST) {
        // Which of below, equal and above the reference pass.
        static const float PASS[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        gpuUniform(program->alphaPass, 3, PASS[key.alphaFunc]);
        gpuUniform(program->alphaRef, 1, &key.alphaRef);
    }
    gpuUniform(program->pointSize, 1, &key.pointSize);
    gpuUniform(program->pointRadius, 1, &key.pointRadius);
    gpuDrawVertices(c.buffer, key.mode, c.batch.data(), c.batch.size());
    c.batch.clear();
}

// Appends vertices drawn with key to the batch, sending the batch first when its key differs.
void drawAppend(const BatchKey& key, const BatchVertex* vertices, size_t count) {
    DrawContext& c = drawLayer.c;
    if (!c.batch.empty() && memcmp(&key, &c.batchKey, sizeof key) != 0)
        drawFlush();
    c.batchKey = key;
    c.batch.append(vertices, count);
}

// ---- Immediate-mode face

void drawBegin(DrawPrimitive prim) {
    DrawContext& c = drawLayer.c;
    assert(prim >= DRAW_POINTS && prim <= DRAW_QUADS);
    if (c.inPrimitive) {
        drawRaise(DRAW_INVALID_OPERATION);
        return;
    }
    c.inPrimitive = true;
    c.primitive = prim;
    c.primitiveVertices.clear();
}

void drawEnd(void) {
    DrawContext& c = drawLayer.c;
    if (!c.inPrimitive) {
        drawRaise(DRAW_INVALID_OPERATION);
        return;
    }
    c.inPrimitive = false;
    endPrimitive(c.primitive, c.primitiveVertices);
    c.primitiveVertices.clear();
    if (c.batch.size() >= (size_t)DRAW_BATCH_FLUSH_VERTICES)
        drawFlush();
}

void drawVertex3f(float x, float y, float z) {
    DrawContext& c = drawLayer.c;
    if (c.inPrimitive)
        c.primitiveVertices.push_back(makeVertex(x, y, z));
}

void drawVertex2f(float x, float y) {
    drawVertex3f(x, y, 0);
}

void drawMultiTexCoord2f(int unit, float s, float t) {
    DrawContext& c = drawLayer.c;
    assert(unit >= 0 && unit < DRAW_TEXTURE_UNITS);
    c.texcoords[unit][0] = s;
    c.texcoords[unit][1] = t;
}

void drawTexCoord2f(float s, float t) {
    drawMultiTexCoord2f(0, s, t);
}

void drawColor4f(float r, float g, float b, float a) {
    DrawContext& c = drawLayer.c;
    c.rec.color[0] = r, c.rec.color[1] = g, c.rec.color[2] = b, c.rec.color[3] = a;
}

void drawColor3f(float r, float g, float b) {
    drawColor4f(r, g, b, 1);
}

void drawColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    drawColor4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void drawGetColor(float out[4]) {
    DrawContext& c = drawLayer.c;
    memcpy(out, c.rec.color, sizeof c.rec.color);
}

void drawRectf(float x0, float y0, float x1, float y1) {
    drawBegin(DRAW_QUADS);
    drawVertex2f(x0, y0);
    drawVertex2f(x1, y0);
    drawVertex2f(x1, y1);
    drawVertex2f(x0, y1);
    drawEnd();
}
