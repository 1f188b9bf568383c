// View set-up and placed pictures: the perspective view each frame starts from, the show's pipeline
// records, pixel drawing in the logical screen, drawing a Texture record as a placed, scaled and
// rotated picture, and a picture drawn through a grid of texture coordinates (one quad whose shader
// finds each pixel's cell and interpolates its corners, or the grid's cells as quads where that
// shader cannot be made).
// Depends on the window module for the screen size and context generation and on the drawing layer.
#include "render/graphics.h"

#include <math.h>

#include <string>
#include <vector>

#include "core/window.h"
#include "render/draw.h"

static const double FIELD_OF_VIEW = 45.0; // vertical, degrees
static const double NEAR_PLANE = 0.01;
static const double FAR_PLANE = 10000.0;
static const uint32_t GRID_CODE_MAX = 0xffffff; // a grid coordinate is stored in 24 bits
static const int GRID_MAX_SIDE = 1024;          // points a side the grid texture takes (8 MiB)

// A grid shader is this head, the caller's gridPoint() and this shade(). v_texcoord0 carries the
// pixel's place in the grid (column, row from the top, 0 to n - 1). The cell is interpolated as the
// two triangles the drawing layer makes of a quad drawn from its top-left corner clockwise: top
// left, top right, bottom right, and top left, bottom right, bottom left.
static const char* const GRID_HEAD = "uniform float u_gridCells; // cells a side, n - 1\n"
                                     "uniform float u_gridStep;  // 1 / (n - 1)\n";
static const char* const GRID_SHADE =
    "vec4 shade() {\n"
    "    vec2 cell = clamp(floor(v_texcoord0.xy), 0.0, u_gridCells - 1.0);\n"
    "    vec2 f = v_texcoord0.xy - cell;\n"
    "    // Above the diagonal the third corner is the top right, below it the bottom left.\n"
    "    vec2 side = f.x >= f.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0);\n"
    "    vec2 first = gridPoint(cell), third = gridPoint(cell + side), last = gridPoint(cell + 1.0);\n"
    "    vec2 st = first + (third - first) * max(f.x, f.y) + (last - third) * min(f.x, f.y);\n"
    "    return v_color * texture2D(u_texture0, st);\n"
    "}\n";

// The points of drawCoordinateGrid, from unit 1: each point is two RGBA texels side by side, u then
// v, each a 24-bit code (most significant byte first) of where the value lies between the grid's
// least and greatest, fetched at texel centres with nearest filtering.
static const char* const GRID_DATA_POINT =
    "uniform vec2 u_gridTexel; // 1 / (2 n), 1 / n\n"
    "uniform vec4 u_gridRange; // s and t at code 0, s and t spans of the whole code range\n"
    "vec2 gridPoint(vec2 point) {\n"
    "    const vec3 BYTES = vec3(255.0 * 65536.0, 255.0 * 256.0, 255.0) / 16777215.0;\n"
    "    vec2 at = vec2(2.0 * point.x + 0.5, point.y + 0.5) * u_gridTexel;\n"
    "    float u = dot(texture2D(u_texture1, at).rgb, BYTES);\n"
    "    float v = dot(texture2D(u_texture1, at + vec2(u_gridTexel.x, 0.0)).rgb, BYTES);\n"
    "    return u_gridRange.xy + vec2(u, v) * u_gridRange.zw;\n"
    "}\n";

// ---- The show's pipeline records

// The frame loop's alpha threshold: texels at or below it are dropped (a tenth of full alpha).
constexpr float SCENE_ALPHA_REF = 0.1f;

// The frame loop's set-up (depth test with LEQUAL and writes, the alpha threshold) with the given
// blending and depth test.
static constexpr DrawPipeline scenePipeline(bool blend, DrawBlendFactor src, DrawBlendFactor dst,
                                            bool depthTest) {
    return {blend, src, dst, depthTest, DRAW_LEQUAL, true, true, DRAW_GREATER, SCENE_ALPHA_REF};
}

const DrawPipeline PIPELINE_OPAQUE = scenePipeline(false, DRAW_ONE, DRAW_ZERO, true);
const DrawPipeline PIPELINE_ALPHA = scenePipeline(true, DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA, true);
const DrawPipeline PIPELINE_ADDITIVE = scenePipeline(true, DRAW_ONE, DRAW_ONE, true);
const DrawPipeline PIPELINE_OVERLAY = scenePipeline(true, DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA, false);

// ---- Module state

// drawCoordinateGrid's shader and texture, made for one context; the texture (2n x n RGBA texels,
// nearest, clamped) is filled again at every call.
static uint32_t gridDataShader = 0;     // 0 when the layer cannot make it
static uint32_t gridTexture = 0;        // texture name of the drawing layer
static bool gridMade = false;           // both were tried, while gridTexture is alive
static std::vector<uint8_t> gridTexels; // the grid's codes, reused from call to call

void viewReset(void) {
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawPerspective(FIELD_OF_VIEW, (float)getScreenWidth() / (float)getScreenHeight(), NEAR_PLANE, FAR_PLANE);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
}

void resetViewport(void) {
    drawViewport(getScreenPositionX(), getScreenPositionY(), getWindowScreenAreaWidth(),
                 getWindowScreenAreaHeight());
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
    // Blending alone, not a pipeline record: callers bring their own depth state and alpha
    // threshold (in the show, PIPELINE_ALPHA's).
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

// ---- Coordinate grids

// The cells of the grid as quads, corners from the top left clockwise; texture coordinates are
// scaled on the processor.
static void drawGridQuads(const float* uv, int n, float s0, float t0, float ds, float dt) {
    const int last = n - 1;
    drawBegin(DRAW_QUADS);
    for (int i = 0; i < last; i++) {
        for (int j = 0; j < last; j++) {
            const int corners[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}}; // row, column
            for (const auto& c : corners) {
                const float* p = uv + 2 * ((size_t)c[0] * (size_t)n + (size_t)c[1]);
                drawTexCoord2f(s0 + p[0] * ds, t0 + p[1] * dt);
                drawVertex3f((float)c[1], (float)(last - c[0]), 0);
            }
        }
    }
    drawEnd();
}

// One quad over the n x n grid's view carrying each pixel's place in the grid, drawn with a grid
// shader; the caller has the view and the state set.
static void drawGridQuad(uint32_t shader, int n) {
    const float last = (float)(n - 1), step = 1.0f / last;
    drawShaderUniform(shader, "u_gridCells", 1, &last);
    drawShaderUniform(shader, "u_gridStep", 1, &step);
    drawPushState();
    drawUseShader(shader);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0);
    drawVertex2f(0, last);
    drawTexCoord2f(last, 0);
    drawVertex2f(last, last);
    drawTexCoord2f(last, last);
    drawVertex2f(last, 0);
    drawTexCoord2f(0, last);
    drawVertex2f(0, 0);
    drawEnd();
    drawPopState();
}

// Whether drawCoordinateGrid's shader and texture exist for this context, making them on first use.
static bool gridDataReady(void) {
    if (!gridMade || !drawTextureAlive(gridTexture)) {
        // The texture of an earlier start of the layer went with it; the layer hands back the
        // same shader.
        gridMade = true;
        gridTexture = 0;
        gridDataShader = drawGridShaderCreate(GRID_DATA_POINT);
        if (gridDataShader != 0 && drawGetTextureUnits() >= 2) {
            drawPushState();
            drawActiveTexture(1);
            gridTexture = drawTextureCreate();
            drawBindTexture(gridTexture);
            drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
            drawTextureWrap(DRAW_CLAMP_TO_EDGE, DRAW_CLAMP_TO_EDGE);
            drawPopState();
        }
    }
    return gridDataShader != 0 && gridTexture != 0;
}

// Codes of one coordinate (0 for u, 1 for v) of every point into the texels, and the coordinate's
// least value and span; a value that is not finite takes code 0.
static void encodeGridCoordinate(const float* uv, int n, int which, double* low, double* span) {
    size_t count = (size_t)n * (size_t)n;
    double lo = INFINITY, hi = -INFINITY;
    for (size_t k = 0; k < count; k++) {
        double value = uv[2 * k + which];
        if (isfinite(value)) {
            lo = value < lo ? value : lo;
            hi = value > hi ? value : hi;
        }
    }
    if (!(lo <= hi))
        lo = hi = 0; // no finite value at all
    double scale = hi > lo ? GRID_CODE_MAX / (hi - lo) : 0.0;
    for (size_t k = 0; k < count; k++) {
        double x = ((double)uv[2 * k + which] - lo) * scale + 0.5;
        uint32_t code = x >= 0 ? (x < GRID_CODE_MAX ? (uint32_t)x : GRID_CODE_MAX) : 0; // NaN: 0
        uint8_t* texel = &gridTexels[4 * (2 * k + (size_t)which)];
        texel[0] = (uint8_t)(code >> 16);
        texel[1] = (uint8_t)(code >> 8);
        texel[2] = (uint8_t)code;
        texel[3] = 255;
    }
    *low = lo;
    *span = hi - lo;
}

// The grid as one quad through the data shader; false, nothing drawn, when the layer cannot.
static bool drawGridData(const float* uv, int n, float s0, float t0, float ds, float dt) {
    // Without a picture on unit 0 the quads draw the plain colour, which a grid shader does not.
    if (!drawIsEnabled(DRAW_TEXTURE_2D) || drawGetBoundTexture() == 0 || n > GRID_MAX_SIDE ||
        2 * n > drawGetMaxTextureSize() || !gridDataReady())
        return false;
    gridTexels.resize((size_t)n * (size_t)n * 8);
    double low[2], span[2];
    encodeGridCoordinate(uv, n, 0, &low[0], &span[0]);
    encodeGridCoordinate(uv, n, 1, &low[1], &span[1]);

    drawPushState();
    drawActiveTexture(1);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(gridTexture);
    drawTextureUpload(DRAW_RGBA, 2 * n, n, DRAW_RGBA, gridTexels.data());
    drawActiveTexture(0);
    const float texel[2] = {0.5f / (float)n, 1.0f / (float)n};
    const float range[4] = {(float)(s0 + low[0] * ds), (float)(t0 + low[1] * dt), (float)(span[0] * ds),
                            (float)(span[1] * dt)};
    drawShaderUniform(gridDataShader, "u_gridTexel", 2, texel);
    drawShaderUniform(gridDataShader, "u_gridRange", 4, range);
    drawGridQuad(gridDataShader, n);
    drawPopState();
    return true;
}

uint32_t drawGridShaderCreate(const char* pointSource) {
    if (!pointSource)
        return 0;
    std::string source = std::string(GRID_HEAD) + pointSource + GRID_SHADE;
    return drawShaderCreate(source.c_str());
}

bool drawComputedGrid(uint32_t shader, int n) {
    if (shader == 0 || n < 2 || !drawIsEnabled(DRAW_TEXTURE_2D) || drawGetBoundTexture() == 0)
        return false;
    perspective2dBegin(n - 1, n - 1);
    drawGridQuad(shader, n);
    perspective2dEnd();
    return true;
}

void drawCoordinateGrid(const float* uv, int n, float s0, float t0, float s1, float t1) {
    if (!uv || n < 2)
        return;
    perspective2dBegin(n - 1, n - 1);
    float ds = s1 - s0, dt = t1 - t0;
    if (!drawGridData(uv, n, s0, t0, ds, dt))
        drawGridQuads(uv, n, s0, t0, ds, dt);
    perspective2dEnd();
}
