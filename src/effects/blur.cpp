// Blur: shrinks the frame drawn so far to a 32 x 32 picture and replaces the frame with the sum of
// 20 copies of it stretched over the screen, each shifted by a point on a 25-pixel circle and added
// as its colour multiplied by itself. The sum is taken in one pass of a shader of the module's own,
// every few pixels where all the copies overlap and at every pixel across the edges where some end,
// then magnified once over the cleared frame. Depends on the window geometry, the view helpers and
// texture maker of the render modules, the glow module's capture rectangle and the drawing layer
// (render targets, the frame as a texture, callers' shaders).
#include "effects/blur.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "core/window.h"
#include "effects/glow.h" // glowCaptureArea: the part of the window that holds the picture
#include "render/draw.h"
#include "render/frame.h" // the frame handed over as a texture
#include "render/graphics.h"
#include "render/image.h"

static const int BLUR_COPY_SIZE = 2048; // side of the screen copy (pixels)
static const int BLUR_SMALL_SIZE = 32;  // side of the shrunk picture (pixels)
static const int BLUR_COPIES = 20;      // shifted copies added over the screen
static const float BLUR_RADIUS = 25.0f; // shift of each copy (screen pixels)
static const float BLUR_GREY = 0.7f;    // colour of the shrinking draw and of every copy
// The circle of shifts uses this value of pi, which fixes the integer offsets of the copies.
static const double PI_APPROX = 3.141592;
// Screen pixels between samples of the sum, across and up. The sum bends along the small picture's
// texel centres, 40 screen pixels apart across and 22.5 up (shifted by each copy's offset), so it
// is sampled more densely up; straight lines between these samples stay within a few steps of it.
static const float BLUR_SUM_STEP_X = 7.0f;
static const float BLUR_SUM_STEP_Y = 4.0f;
// The small picture with a border of one texel on each side that repeats the opposite edge, so
// that the shader's clamped lookups filter across the edges as the copies' repeating texture did.
static const int BLUR_PADDED_SIZE = BLUR_SMALL_SIZE + 2;
// Largest sum the sum target holds, in steps of 1/255. Past white, so that the magnified sum
// saturates where the sum does and not along a straight line between samples either side of
// white; the sum changes by less than the headroom from one sample to the next.
static const float BLUR_SUM_TOP = 255.0f + 64.0f;

// One stretch of the picture along an axis and where its samples of the sum are kept: the stretches
// along the edges, within reach of the copies' ends, at every pixel; the middle, where every copy
// covers every pixel and the sum is smooth, every few pixels. The first and last samples of a
// stretch lie on its first and last pixel centres, so magnifying it never reads another's.
struct BlurSpan {
    int start, end; // window pixels [start, end) from the picture's lower-left corner
    int texel;      // first texel of the sum target holding its samples
    int count;      // samples
    float first;    // window position of the first sample (the first pixel's centre)
    float step;     // window pixels between samples
    bool everyCopy; // every copy covers every pixel of the stretch
};

// ---- Module state

static bool blurReady = false;     // the copy texture and the shaders exist
static Texture maintex;            // screen copy, BLUR_COPY_SIZE square, when the frame is not in a target
static uint32_t sumShader = 0;     // the copies' sum where every copy covers the pixel
static uint32_t edgeSumShader = 0; // the same where some copies stop short of the pixel
static uint32_t magnifyShader = 0; // the sum target magnified and saturated
static DrawTarget smallTarget;     // the shrunk picture with its repeated border
static DrawTarget sumTarget;       // the samples of the sum, laid out as the stretches say
static BlurSpan spansX[3];         // the picture's stretches across, left to right
static BlurSpan spansY[3];         // and up, bottom to top
static int spanCountX = 0;         // stretches in use in spansX
static int spanCountY = 0;
static int layoutWidth = 0; // picture size (window pixels) the stretches were laid out for, 0 for none
static int layoutHeight = 0;
static int layoutScreenWidth = 0; // screen size (screen units) they were laid out for
static int layoutScreenHeight = 0;

// ---- Helpers

// The shift of copy i in screen pixels: truncated, not rounded, so the copies sit at whole pixels
// toward the centre of the circle.
static void copyOffset(int i, int* x, int* y) {
    float a = (float)(2.0 * PI_APPROX * i / BLUR_COPIES);
    *x = (int)(float)(cos(a) * BLUR_RADIUS);
    *y = (int)(float)(sin(a) * BLUR_RADIUS);
}

// The sum of the copies at a sample, from the padded small picture: v_texcoord0 is the sample's
// place in screen units. Each copy adds what its blending (source colour, one) added: its colour,
// grey times texel, in whole steps of 1/255, squared and rounded to a step again. With edges, a
// copy counts only where its shifted quad covered the pixel: outside it the copy drew nothing.
static std::string sumShaderSource(bool edges) {
    char line[256];
    std::string s = "uniform vec2 u_scale;  // screen units to texture coordinates of the padded picture\n"
                    "uniform vec2 u_bias;   // the padding\n"
                    "uniform vec2 u_screen; // where an unshifted copy ends (screen units)\n"
                    "vec3 blurCopy(vec2 at, vec2 offset) {\n"
                    "    vec3 texel = texture2D(u_texture0, at - offset * u_scale).rgb;\n"
                    "    // Exact halves went down: the grey is a hair under 0.7.\n";
    snprintf(line, sizeof line, "    vec3 level = floor(texel * %.4f + 0.499);\n", BLUR_GREY * 255.0f);
    s += line;
    s += "    return floor(level * level / 255.0 + 0.5);\n"
         "}\n"
         "vec4 shade() {\n"
         "    vec2 p = v_texcoord0.xy;\n"
         "    vec2 at = p * u_scale + u_bias;\n"
         "    vec3 sum = vec3(0.0);\n";
    for (int i = 0; i < BLUR_COPIES; i++) {
        int x, y;
        copyOffset(i, &x, &y);
        if (edges)
            snprintf(line, sizeof line,
                     "    {\n"
                     "        vec2 o = vec2(%d.0, %d.0);\n"
                     "        vec2 inside = step(o, p) * (vec2(1.0) - step(u_screen + o, p));\n"
                     "        sum += inside.x * inside.y * blurCopy(at, o);\n"
                     "    }\n",
                     x, y);
        else
            snprintf(line, sizeof line, "    sum += blurCopy(at, vec2(%d.0, %d.0));\n", x, y);
        s += line;
    }
    snprintf(line, sizeof line, "    return vec4(min(sum, vec3(%.1f)) / %.1f, 1.0);\n", BLUR_SUM_TOP,
             BLUR_SUM_TOP);
    s += line;
    s += "}\n";
    return s;
}

// The sum target magnified, saturated at white.
static std::string magnifyShaderSource(void) {
    char text[256];
    snprintf(text, sizeof text,
             "vec4 shade() {\n"
             "    return vec4(min(texture2D(u_texture0, v_texcoord0.xy).rgb * %.6f, vec3(1.0)), 1.0);\n"
             "}\n",
             BLUR_SUM_TOP / 255.0f);
    return text;
}

// Lays out one axis of the picture (size window pixels showing screenSize screen units) with
// samples at most stepScreen screen units apart in the middle; returns the texels it needs.
static int layoutAxis(int size, int screenSize, float stepScreen, BlurSpan spans[3], int* count) {
    // No copy starts or ends further than this from an edge (one pixel more for rounding).
    int band = (int)ceilf(BLUR_RADIUS * (float)size / (float)screenSize) + 1;
    int middle = size - 2 * band;
    if (middle < 2) {
        spans[0] = BlurSpan{0, size, 0, size, 0.5f, 1.0f, false};
        *count = 1;
        return size;
    }
    float step = std::max(1.0f, stepScreen * (float)size / (float)screenSize);
    int samples = (int)ceilf((float)(middle - 1) / step) + 1;
    spans[0] = BlurSpan{0, band, 0, band, 0.5f, 1.0f, false};
    spans[1] = BlurSpan{band,    size - band,        band,
                        samples, (float)band + 0.5f, (float)(middle - 1) / (float)(samples - 1),
                        true};
    spans[2] = BlurSpan{size - band, size, band + samples, band, (float)(size - band) + 0.5f, 1.0f, false};
    *count = 3;
    return 2 * band + samples;
}

// Lays out a picture of vw x vh window pixels (again when it or the screen changed) and makes the
// targets for it; false when the layer cannot make them.
static bool prepareTargets(int vw, int vh) {
    int sw = getScreenWidth(), sh = getScreenHeight();
    if (vw < 1 || vh < 1 || sw < 1 || sh < 1)
        return false;
    int lx = 0, ly = 0;
    if (vw != layoutWidth || vh != layoutHeight || sw != layoutScreenWidth || sh != layoutScreenHeight) {
        lx = layoutAxis(vw, sw, BLUR_SUM_STEP_X, spansX, &spanCountX);
        ly = layoutAxis(vh, sh, BLUR_SUM_STEP_Y, spansY, &spanCountY);
        layoutWidth = vw, layoutHeight = vh, layoutScreenWidth = sw, layoutScreenHeight = sh;
    } else {
        lx = spansX[spanCountX - 1].texel + spansX[spanCountX - 1].count;
        ly = spansY[spanCountY - 1].texel + spansY[spanCountY - 1].count;
    }
    return drawTargetPrepare(&smallTarget, BLUR_PADDED_SIZE, BLUR_PADDED_SIZE, false) &&
           drawTargetPrepare(&sumTarget, lx, ly, false);
}

// Adds one quad from (x0, y0) to (x1, y1) with texture coordinates (s0, t0) to (s1, t1); inside
// drawBegin(DRAW_QUADS).
static void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    drawTexCoord2f(s1, t1);
    drawVertex2f(x1, y1);
    drawTexCoord2f(s0, t1);
    drawVertex2f(x0, y1);
    drawTexCoord2f(s0, t0);
    drawVertex2f(x0, y0);
    drawTexCoord2f(s1, t0);
    drawVertex2f(x1, y0);
}

// Shrinks the frame's rectangle of the texture into the padded small target as the copies' picture
// was made (the same colour, sampling and blending, over a clear): in the middle, and shifted by a
// whole picture each way, which leaves the opposite edges and corners in the border.
static void shrinkFrame(const FrameTexture& frame) {
    drawTargetBind(&smallTarget);
    drawViewport(0, 0, BLUR_PADDED_SIZE, BLUR_PADDED_SIZE);
    drawColor4f(BLUR_GREY, BLUR_GREY, BLUR_GREY, 1);
    drawApplyPipeline(&PIPELINE_OPAQUE);
    drawClear(DRAW_CLEAR_COLOR);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(frame.texture);
    perspective2dBegin(BLUR_PADDED_SIZE, BLUR_PADDED_SIZE);
    drawBegin(DRAW_QUADS);
    for (int dy = -BLUR_SMALL_SIZE; dy <= BLUR_SMALL_SIZE; dy += BLUR_SMALL_SIZE)
        for (int dx = -BLUR_SMALL_SIZE; dx <= BLUR_SMALL_SIZE; dx += BLUR_SMALL_SIZE)
            quad((float)(1 + dx), (float)(1 + dy), (float)(1 + dx + BLUR_SMALL_SIZE),
                 (float)(1 + dy + BLUR_SMALL_SIZE), frame.s0, frame.t0, frame.s1, frame.t1);
    drawEnd();
    perspective2dEnd();
}

// Takes the sum of the copies at every sample into the sum target: the middle with the plain
// shader, the rest with the one that tests where each copy ends.
static void sumCopies(void) {
    drawTargetBind(&sumTarget);
    drawViewport(0, 0, sumTarget.width, sumTarget.height);
    drawApplyPipeline(&PIPELINE_OPAQUE);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(drawTargetTexture(&smallTarget));
    float inner = (float)BLUR_SMALL_SIZE / (float)BLUR_PADDED_SIZE;
    float scale[2] = {inner / (float)layoutScreenWidth, inner / (float)layoutScreenHeight};
    float bias[2] = {1.0f / BLUR_PADDED_SIZE, 1.0f / BLUR_PADDED_SIZE};
    float screen[2] = {(float)layoutScreenWidth, (float)layoutScreenHeight};
    // Window pixels to screen units.
    float kx = screen[0] / (float)layoutWidth, ky = screen[1] / (float)layoutHeight;
    perspective2dBegin(sumTarget.width, sumTarget.height);
    for (bool edges : {false, true}) {
        uint32_t shader = edges ? edgeSumShader : sumShader;
        drawShaderUniform(shader, "u_scale", 2, scale);
        drawShaderUniform(shader, "u_bias", 2, bias);
        drawShaderUniform(shader, "u_screen", 2, screen);
        drawUseShader(shader);
        drawBegin(DRAW_QUADS);
        for (int j = 0; j < spanCountY; j++)
            for (int i = 0; i < spanCountX; i++) {
                const BlurSpan &sx = spansX[i], &sy = spansY[j];
                if ((sx.everyCopy && sy.everyCopy) == edges)
                    continue;
                // Each sample's texel centre carries its place in the picture, in screen units.
                quad((float)sx.texel, (float)sy.texel, (float)(sx.texel + sx.count),
                     (float)(sy.texel + sy.count), (sx.first - 0.5f * sx.step) * kx,
                     (sy.first - 0.5f * sy.step) * ky, (sx.first + ((float)sx.count - 0.5f) * sx.step) * kx,
                     (sy.first + ((float)sy.count - 0.5f) * sy.step) * ky);
            }
        drawEnd();
    }
    perspective2dEnd();
    drawUseShader(0);
}

// Texture coordinate of a window position along a stretch, in a target of size texels.
static float spanCoordinate(const BlurSpan& s, float position, int size) {
    return ((float)s.texel + 0.5f + (position - s.first) / s.step) / (float)size;
}

// Adds the sum, magnified to the picture, to the cleared window, so the clear colour stays under
// it as under the copies.
static void magnifySum(void) {
    drawTargetUnbind();
    resetViewport();
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawApplyPipeline(&PIPELINE_ADDITIVE);
    drawColor4f(1, 1, 1, 1);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(drawTargetTexture(&sumTarget));
    drawUseShader(magnifyShader);
    perspective2dBegin(layoutWidth, layoutHeight);
    drawBegin(DRAW_QUADS);
    for (int j = 0; j < spanCountY; j++)
        for (int i = 0; i < spanCountX; i++) {
            const BlurSpan &sx = spansX[i], &sy = spansY[j];
            quad((float)sx.start, (float)sy.start, (float)sx.end, (float)sy.end,
                 spanCoordinate(sx, (float)sx.start, sumTarget.width),
                 spanCoordinate(sy, (float)sy.start, sumTarget.height),
                 spanCoordinate(sx, (float)sx.end, sumTarget.width),
                 spanCoordinate(sy, (float)sy.end, sumTarget.height));
        }
    drawEnd();
    perspective2dEnd();
    drawUseShader(0);
    drawDisable(DRAW_TEXTURE_2D);
}

// ---- Scene

void blurInit(PlayerScene* scene) {
    (void)scene;
    if (blurReady)
        return;
    sumShader = drawShaderCreate(sumShaderSource(false).c_str());
    edgeSumShader = drawShaderCreate(sumShaderSource(true).c_str());
    magnifyShader = drawShaderCreate(magnifyShaderSource().c_str());
    if (!sumShader || !edgeSumShader || !magnifyShader)
        return;
    maintex = imageCreateTexture(0, BLUR_COPY_SIZE);
    if (!maintex.textureId)
        return;
    blurReady = true;
}

void blurRun(PlayerScene* scene) {
    (void)scene;
    int x, y, w, h;
    if (!blurReady || !glowCaptureArea((int)maintex.width, &x, &y, &w, &h) ||
        !prepareTargets(getWindowScreenAreaWidth(), getWindowScreenAreaHeight()))
        return;
    FrameTexture frame;
    if (!frameTake(x, y, w, h, maintex.textureId, BLUR_COPY_SIZE, &frame))
        return;
    shrinkFrame(frame);
    sumCopies();
    magnifySum();
    // Left as the copies left it: later scenes of the frame draw with it.
    drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE);
    drawColor4f(BLUR_GREY, BLUR_GREY, BLUR_GREY, 1);
}

void blurDeinit(PlayerScene* scene) {
    (void)scene;
}
