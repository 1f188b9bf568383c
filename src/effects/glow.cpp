// Glow pipeline: takes the frame (without a copy when the frame loop drew it off screen), shrinks
// a rectangle of it into a small render target, blurs that in two passes of a ring of offset
// copies (each pass one quad whose shader sums the copies) and redraws the frame with the glow
// over it in one full-screen pass. The same screen capture feeds the plain and rippling redraws,
// and the module also holds the flickering noise overlay. Depends on the player (the time and scene
// variables), the window geometry, the view helpers and texture makers of the render modules, and
// the drawing layer with shaders of the module's own.
#include "effects/glow.h"

#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "core/window.h"
#include "player/player.h"
#include "render/datatypes.h"
#include "render/general.h" // setRotatef turns the glow's texture corners; xorshift32 makes the noise
#include "render/draw.h"
#include "render/frame.h" // the frame handed over as a texture
#include "render/graphics.h"
#include "render/image.h"

// The ring of offsets uses this value of pi, so the copies land where the glow was tuned.
static const double PI_APPROX = 3.141592;
static const double DEGREES_TO_RADIANS = 0.017453292519943295;
static const float GLOW_OPACITY = 0.9f; // alpha of the glow drawn over the frame
static const int NOISE_SIZE = 512;      // side of each noise picture (pixels)
static const int NOISE_LEVELS = 128;    // grey values 0 .. 127
static const float NOISE_BRIGHTNESS = 0.56f;
static const uint32_t NOISE_SEED = 0x2545f491u;  // fixed, so every run makes the same noise
static const double DISTORTION_TIME_SCALE = 0.1; // show seconds to the ripple's phase
// Most copies one ring pass adds up: the counts are scene variables, and this bounds a pass's work
// whatever a scene sets.
static const int MAX_RING_COPIES = 1024;

// Most copies one ring quad sums; a pass of more copies adds further quads.
static const int RING_TAPS = 32;

// The filter rectangle shrunk into the first work area. The screen capture used to be sampled with
// nearest filtering, and the frame may come in a linearly filtered texture: take the texel whose
// square holds the coordinate.
static const char* const SHRINK_SHADER =
    "uniform vec2 u_texels; // the frame texture's size in texels\n"
    "vec4 shade() {\n"
    "    vec2 st = (floor(v_texcoord0.xy * u_texels) + 0.5) / u_texels;\n"
    "    return vec4(texture2D(u_texture0, st).rgb, 1.0);\n"
    "}\n";

// One ring pass: at each work-area pixel the sum of copies of the work texture, each shifted by
// its uniform u_shiftN (texture coordinates). A copy adds (colour x texel) squared per channel,
// rounded to a byte's step as the blending (source colour, one) rounded each copy it added. Near
// the work area's edges (BOUNDED) a copy counts only where its shifted square covers the pixel;
// inside, every copy covers every pixel. The text is made for each number of copies, listing the
// uniforms and the sum (RING_COPY_*), so nothing loops. Alpha is 1: the work textures this
// replaces had none. The target's bytes saturate the sum.
static const char* const RING_HEAD =
    "uniform vec3 u_color; // the copies' colour times the square root of 255\n"
    "uniform vec2 u_half;  // half the work area's extent in texture coordinates\n"
    "vec3 shifted(vec2 shift) {\n"
    "    vec2 st = v_texcoord0.xy - shift;\n"
    "    vec3 c = u_color * texture2D(u_texture0, st).rgb;\n"
    "#ifdef BOUNDED\n"
    "    vec2 inside = step(abs(st - u_half), u_half);\n"
    "    return floor(c * c + 0.5) * (inside.x * inside.y);\n"
    "#else\n"
    "    return floor(c * c + 0.5);\n"
    "#endif\n"
    "}\n";
static const char* const RING_COPY_UNIFORM = "uniform vec2 u_shift%d;\n";
static const char* const RING_MAIN_HEAD = "vec4 shade() {\n    vec3 sum = vec3(0.0);\n";
static const char* const RING_COPY_SUM = "    sum += shifted(u_shift%d);\n";
static const char* const RING_MAIN_TAIL = "    return vec4(sum * (1.0 / 255.0), 1.0);\n}\n";

// Outside the glow: each channel of the frame squared, as adding it over black with the blend
// factors (source colour, one) made it.
static const char* const SQUARE_SHADER = "vec4 shade() {\n"
                                         "    vec3 frame = texture2D(u_texture0, v_texcoord0.xy).rgb;\n"
                                         "    return vec4(frame * frame, 1.0);\n"
                                         "}\n";

// Inside the turned filter rectangle: the glow (unit 1) over the squared frame (unit 0), as the
// glow blended over it at its opacity made it.
static const char* const GLOW_SHADER = "uniform vec2 u_mix; // weight of the squared frame, of the glow\n"
                                       "vec4 shade() {\n"
                                       "    vec3 frame = texture2D(u_texture0, v_texcoord0.xy).rgb;\n"
                                       "    vec3 glow = texture2D(u_texture1, v_texcoord1.xy).rgb;\n"
                                       "    return vec4(frame * frame * u_mix.x + glow * u_mix.y, 1.0);\n"
                                       "}\n";

struct DistortionPoint {
    float u; // texture coordinate as a fraction of the captured picture's width
    float v; // ... and of its height
};

// ---- Module state

static bool glowStaticInitialized = false; // maintex exists
static Texture maintex;                    // screen copy, getScreenPowerOfTwoSize() pixels square, nearest
static bool screenCaptured = false;        // screenFrame holds a frame
// Where the last captured frame is: maintex, or the frame the drawing layer handed the glow (valid
// until the frame ends), and the picture's corners in it.
static FrameTexture screenFrame;
static int capturedWidth = 0; // window pixels of the last captured frame
static int capturedHeight = 0;

// The glow's work areas as render targets, as large as the textures they stand for
// (RENDERTEX_MAX_SIZE, GLOWTEX_MAX_SIZE): a pass fills the lower-left side x side pixels, the rest
// stays black, and sampling wraps around, so the edges of a work area blend with what they did.
enum { SHRINK_TARGET, RING_1_TARGET, RING_2_TARGET, WORK_TARGETS };
static DrawTarget workTargets[WORK_TARGETS];
static int workSides[WORK_TARGETS]; // side last drawn into each target; -1: not cleared yet
static uint32_t shrinkShader = 0;   // SHRINK_SHADER, SQUARE_SHADER and GLOW_SHADER
static uint32_t squareShader = 0;
static uint32_t glowShader = 0;
// The ring shaders of each number of copies, without and with the edge test; 0 until made.
static uint32_t ringShaders[2][RING_TAPS + 1];
static bool workTargetsMade = false; // the targets and shaders exist (while the targets are alive)

// Tuning values, bound by name as scene variables of the glow scene. Sizes and positions are in
// pixels of the work areas or units of the logical screen; colours are fractions of full intensity.
static int GLOW_PASS_ROUND_1 = 10;
static int GLOW_PASS_ROUND_2 = 10;
static int RENDER_MAIN_SCREEN = 1;
static int CLEAR_FILTER_BACKGROUND = 0; // kept for scenes that set it; the pipeline does not read it
static int FILTER_POSITION_X = 0;
static int FILTER_POSITION_Y = 0;
static int FILTER_WIDTH = -1; // -1: the screen width
static int FILTER_HEIGHT = -1;
static int RENDERTEX_TYPE = 0; // 0 linear, 1 nearest; read when the textures are made
static int GLOWTEX_TYPE = 0;
static int RENDERTEX_SIZE = 512;
static int GLOWTEX_SIZE = 350;
static float PASS_1_COLOR_RED = 0.7f;
static float PASS_1_COLOR_GREEN = 0.7f;
static float PASS_1_COLOR_BLUE = 0.7f;
static float PASS_1_COLOR_ALPHA = 1.0f;
static float PASS_2_COLOR_RED = 0.5f;
static float PASS_2_COLOR_GREEN = 0.5f;
static float PASS_2_COLOR_BLUE = 0.5f;
static float PASS_2_COLOR_ALPHA = 1.0f;
static float PASS_1_WIDTH = 10.0f;
static float PASS_1_HEIGHT = 10.0f;
static float PASS_2_WIDTH = 10.0f;
static float PASS_2_HEIGHT = 10.0f;
static float ANGLE = 0.0f; // degrees counter-clockwise

// The binding order is part of the scene's interface: integers first, then decimals.
static const struct {
    const char* name;
    int* target;
} INTEGER_VALUES[] = {
    {"GLOW_PASS_ROUND_1", &GLOW_PASS_ROUND_1},
    {"GLOW_PASS_ROUND_2", &GLOW_PASS_ROUND_2},
    {"RENDER_MAIN_SCREEN", &RENDER_MAIN_SCREEN},
    {"CLEAR_FILTER_BACKGROUND", &CLEAR_FILTER_BACKGROUND},
    {"FILTER_POSITION_X", &FILTER_POSITION_X},
    {"FILTER_POSITION_Y", &FILTER_POSITION_Y},
    {"FILTER_WIDTH", &FILTER_WIDTH},
    {"FILTER_HEIGHT", &FILTER_HEIGHT},
    {"RENDERTEX_TYPE", &RENDERTEX_TYPE},
    {"GLOWTEX_TYPE", &GLOWTEX_TYPE},
    {"RENDERTEX_SIZE", &RENDERTEX_SIZE},
    {"GLOWTEX_SIZE", &GLOWTEX_SIZE},
};
static const struct {
    const char* name;
    float* target;
} DECIMAL_VALUES[] = {
    {"PASS_1_COLOR_RED", &PASS_1_COLOR_RED},
    {"PASS_1_COLOR_GREEN", &PASS_1_COLOR_GREEN},
    {"PASS_1_COLOR_BLUE", &PASS_1_COLOR_BLUE},
    {"PASS_1_COLOR_ALPHA", &PASS_1_COLOR_ALPHA},
    {"PASS_2_COLOR_RED", &PASS_2_COLOR_RED},
    {"PASS_2_COLOR_GREEN", &PASS_2_COLOR_GREEN},
    {"PASS_2_COLOR_BLUE", &PASS_2_COLOR_BLUE},
    {"PASS_2_COLOR_ALPHA", &PASS_2_COLOR_ALPHA},
    {"PASS_1_WIDTH", &PASS_1_WIDTH},
    {"PASS_1_HEIGHT", &PASS_1_HEIGHT},
    {"PASS_2_WIDTH", &PASS_2_WIDTH},
    {"PASS_2_HEIGHT", &PASS_2_HEIGHT},
    {"ANGLE", &ANGLE},
};

static uint32_t noise[NOISE_TEXTURE_COUNT];        // the noise pictures, made once
static bool noiseOverlayStaticInitialized = false; // noise[] exists
static int noiseInc = 0;                           // index of the noise picture of the next frame

// The distortion grid of the last drawScreenRun2, row 0 at the top of the screen.
static DistortionPoint items[DISTORTION_GRID_SIZE][DISTORTION_GRID_SIZE];

// ---- Helpers

// Makes maintex once per program.
static bool makeModuleTextures(void) {
    if (glowStaticInitialized)
        return true;
    maintex = imageCreateTexture(1, getScreenPowerOfTwoSize());
    glowStaticInitialized = maintex.textureId != 0;
    return glowStaticInitialized;
}

// Copies the drawn picture into maintex's lower-left corner (texturing and blending as the caller left them).
static bool captureFrame(void) {
    int x, y, w, h;
    if (!glowStaticInitialized || !glowCaptureArea((int)maintex.width, &x, &y, &w, &h))
        return false;
    drawBindTexture(maintex.textureId);
    drawCopyFrameToTexture(0, 0, x, y, w, h);
    screenFrame = FrameTexture{maintex.textureId, 0, 0, (float)w / (float)maintex.width,
                               (float)h / (float)maintex.height};
    capturedWidth = w;
    capturedHeight = h;
    screenCaptured = true;
    return true;
}

// Takes the drawn picture for a pass that redraws the whole frame: the layer's own texture of it
// when the frame loop drew it off screen (then the window's pixels are undefined until redrawn),
// else a copy into maintex, held to maintex's size as copyScreenRun's is.
static bool takeFrame(void) {
    int x, y, w, h;
    if (!glowStaticInitialized || !glowCaptureArea(INT_MAX, &x, &y, &w, &h))
        return false;
    int side = (int)maintex.width;
    FrameTexture frame;
    if (!frameTake(x, y, w, h, maintex.textureId, side, &frame)) {
        w = std::min(w, side);
        h = std::min(h, side);
        if (!frameTake(x, y, w, h, maintex.textureId, side, &frame))
            return false;
    }
    screenFrame = frame;
    capturedWidth = w;
    capturedHeight = h;
    screenCaptured = true;
    return true;
}

// Draws the captured frame over the whole screen with the current blend function.
static void drawScreenTexture(void) {
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    const FrameTexture& f = screenFrame;
    drawColor4f(1, 1, 1, 1);
    drawEnable(DRAW_BLEND);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(f.texture);
    perspective2dBegin((int)w, (int)h);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(f.s1, f.t1);
    drawVertex2f(w, h);
    drawTexCoord2f(f.s0, f.t1);
    drawVertex2f(0, h);
    drawTexCoord2f(f.s0, f.t0);
    drawVertex2f(0, 0);
    drawTexCoord2f(f.s1, f.t0);
    drawVertex2f(w, 0);
    drawEnd();
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
}

// The filter rectangle in screen units, held inside the screen (the capture holds nothing outside
// it); false when nothing of it is on the screen.
static bool filterRectangle(float* fx, float* fy, float* fw, float* fh) {
    int w = getScreenWidth(), h = getScreenHeight();
    int width = FILTER_WIDTH == -1 ? w : FILTER_WIDTH;
    int height = FILTER_HEIGHT == -1 ? h : FILTER_HEIGHT;
    // 64-bit sums: the values come from scene variables and may be anything.
    int64_t x0 = std::max<int64_t>(FILTER_POSITION_X, 0), y0 = std::max<int64_t>(FILTER_POSITION_Y, 0);
    int64_t x1 = std::min<int64_t>((int64_t)FILTER_POSITION_X + width, w);
    int64_t y1 = std::min<int64_t>((int64_t)FILTER_POSITION_Y + height, h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    *fx = (float)x0;
    *fy = (float)y0;
    *fw = (float)(x1 - x0);
    *fh = (float)(y1 - y0);
    return true;
}

// ---- Glow on render targets

// Makes the work targets and the three shaders for the current context; false when this context
// cannot have them. The filters are read here, once, as the work textures' were when they were made.
static bool makeWorkTargets(void) {
    // Targets of an earlier start of the drawing layer went with it: made anew. A context that
    // cannot have them is asked again each time (the shaders come back from the layer's list).
    if (workTargetsMade && drawTargetAlive(&workTargets[0]))
        return true;
    for (DrawTarget& t : workTargets)
        drawTargetDelete(&t);
    workTargetsMade = false;
    shrinkShader = drawShaderCreate(SHRINK_SHADER);
    squareShader = drawShaderCreate(SQUARE_SHADER);
    glowShader = drawShaderCreate(GLOW_SHADER);
    if (!shrinkShader || !squareShader || !glowShader || !drawHasRenderTargets() || drawGetTextureUnits() < 2)
        return false;
    const int sides[WORK_TARGETS] = {RENDERTEX_MAX_SIZE, GLOWTEX_MAX_SIZE, GLOWTEX_MAX_SIZE};
    const int types[WORK_TARGETS] = {RENDERTEX_TYPE, GLOWTEX_TYPE, GLOWTEX_TYPE};
    uint32_t bound = drawGetBoundTexture();
    for (int k = 0; k < WORK_TARGETS; k++) {
        if (!drawTargetCreate(&workTargets[k], sides[k], sides[k], false)) {
            for (DrawTarget& t : workTargets)
                drawTargetDelete(&t);
            drawBindTexture(bound);
            return false;
        }
        drawBindTexture(drawTargetTexture(&workTargets[k]));
        if (types[k] == 0)
            drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
        else if (types[k] == 1)
            drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
        drawTextureWrap(DRAW_REPEAT, DRAW_REPEAT);
        workSides[k] = -1;
    }
    drawBindTexture(bound);
    workTargetsMade = true;
    return true;
}

// Draws into work target k from now on, over its lower-left side x side pixels; a target whose side
// changed is cleared to black first, so nothing of a larger earlier pass lies around the new one.
static void bindWorkTarget(int k, int side) {
    drawTargetBind(&workTargets[k]);
    if (workSides[k] != side) {
        // Black whatever the clear colour is, which stays the caller's.
        float clear[4];
        drawGetClearColor(clear);
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR);
        drawClearColor(clear[0], clear[1], clear[2], clear[3]);
        workSides[k] = side;
    }
    drawViewport(0, 0, side, side);
}

// A rectangle from (x0, y0) to (x1, y1) of a viewport of width x height units, unit 0's
// coordinates those units times scale.
static void drawScaledRect(float width, float height, float x0, float y0, float x1, float y1, float scale) {
    perspective2dBegin((int)width, (int)height);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(x1 * scale, y1 * scale);
    drawVertex2f(x1, y1);
    drawTexCoord2f(x0 * scale, y1 * scale);
    drawVertex2f(x0, y1);
    drawTexCoord2f(x0 * scale, y0 * scale);
    drawVertex2f(x0, y0);
    drawTexCoord2f(x1 * scale, y0 * scale);
    drawVertex2f(x1, y0);
    drawEnd();
    perspective2dEnd();
}

// The filter rectangle of the taken frame shrunk into the first work area, rs x rs pixels. The
// area is cleared every frame and the rectangle blended onto it with the blend function the glow
// was started with, so the result never depends on an earlier frame; the function the show's scenes
// start with, (one, zero), puts the rectangle down as it is.
static void shrinkPass(float fx, float fy, float fw, float fh, int rs) {
    const FrameTexture& f = screenFrame;
    float ku = (f.s1 - f.s0) / (float)getScreenWidth(), kv = (f.t1 - f.t0) / (float)getScreenHeight();
    const float texels[2] = {(float)capturedWidth / (f.s1 - f.s0), (float)capturedHeight / (f.t1 - f.t0)};
    bindWorkTarget(SHRINK_TARGET, rs);
    drawClear(DRAW_CLEAR_COLOR);
    drawEnable(DRAW_BLEND);
    drawBindTexture(f.texture);
    drawUseShader(shrinkShader);
    drawShaderUniform(shrinkShader, "u_texels", 2, texels);
    // The rectangle's corners in the frame texture, spread over the rs x rs viewport.
    float s0 = f.s0 + fx * ku, t0 = f.t0 + fy * kv, s1 = f.s0 + (fx + fw) * ku, t1 = f.t0 + (fy + fh) * kv;
    perspective2dBegin(1, 1);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(s1, t1);
    drawVertex2f(1, 1);
    drawTexCoord2f(s0, t1);
    drawVertex2f(0, 1);
    drawTexCoord2f(s0, t0);
    drawVertex2f(0, 0);
    drawTexCoord2f(s1, t0);
    drawVertex2f(1, 0);
    drawEnd();
    perspective2dEnd();
    drawDisable(DRAW_BLEND);
}

// The ring shader summing `copies` copies (1 to RING_TAPS), with the edge test when bounded; made
// on first use, 0 if it cannot be made.
static uint32_t ringShader(int copies, bool bounded) {
    assert(copies >= 1 && copies <= RING_TAPS);
    uint32_t* shader = &ringShaders[bounded][copies];
    if (!*shader) {
        std::string source = bounded ? "#define BOUNDED\n" : "";
        source += RING_HEAD;
        char line[64];
        for (int i = 0; i < copies; i++) {
            snprintf(line, sizeof line, RING_COPY_UNIFORM, i);
            source += line;
        }
        source += RING_MAIN_HEAD;
        for (int i = 0; i < copies; i++) {
            snprintf(line, sizeof line, RING_COPY_SUM, i);
            source += line;
        }
        source += RING_MAIN_TAIL;
        *shader = drawShaderCreate(source.c_str());
    }
    return *shader;
}

// One ring pass from work target `from` (whose texture holds the picture in coordinates 0 to extent
// over the pass's side) into work target `to`: count copies on an ellipse of the given radii in
// screen units, in quads of up to RING_TAPS copies, the later ones added to the first. No copies
// leave the work area black.
static void ringPass(int from, int to, int side, float extent, int count, float radiusX, float radiusY,
                     const float color[4]) {
    int n = std::min(std::max(count, 0), MAX_RING_COPIES);
    // The ring is tuned in screen units; the pass works in pixels and texture coordinates.
    float pixelsX = (float)side / (float)getScreenWidth(), pixelsY = (float)side / (float)getScreenHeight();
    float scale = extent / (float)side; // texture coordinates per pixel
    const float half[2] = {extent / 2, extent / 2};
    // The copies' colour reached the blending held to 0..1, as every vertex colour is.
    float weight[3];
    for (int i = 0; i < 3; i++)
        weight[i] = sqrtf(255.0f) * std::min(std::max(color[i], 0.0f), 1.0f);
    bindWorkTarget(to, side);
    if (n == 0)
        drawClear(DRAW_CLEAR_COLOR);
    drawBindTexture(drawTargetTexture(&workTargets[from]));
    drawApplyPipeline(&PIPELINE_OPAQUE); // the first quads replace what the area held
    for (int first = 0; first < n; first += RING_TAPS) {
        int copies = std::min(n - first, RING_TAPS);
        float shifts[RING_TAPS][2];
        float margin = 0; // pixels from the edges beyond which every copy covers every pixel
        for (int i = 0; i < copies; i++) {
            // The copies' angles and offsets as the tuned ring had them, in float.
            float a = (float)(2.0 * PI_APPROX * (first + i) / n);
            float dx = (float)(cos(a) * radiusX) * pixelsX, dy = (float)(sin(a) * radiusY) * pixelsY;
            shifts[i][0] = dx * scale;
            shifts[i][1] = dy * scale;
            // Written so that an offset that is not a number makes the margin one too.
            if (!(fabsf(dx) <= margin))
                margin = fabsf(dx);
            if (!(fabsf(dy) <= margin))
                margin = fabsf(dy);
        }
        // Whole pixels, so the pieces meet on pixel edges; a margin that is not a number leaves no
        // inside.
        float inner = margin < (float)side / 2 ? ceilf(margin) : (float)side;
        for (int bounded = 0; bounded < 2; bounded++) {
            uint32_t shader = ringShader(copies, bounded);
            if (!shader)
                continue;
            drawUseShader(shader);
            drawShaderUniform(shader, "u_color", 3, weight);
            drawShaderUniform(shader, "u_half", 2, half);
            for (int i = 0; i < copies; i++) {
                char name[32];
                snprintf(name, sizeof name, "u_shift%d", i);
                drawShaderUniform(shader, name, 2, shifts[i]);
            }
            float s = (float)side, m = inner;
            if (!bounded && 2 * m < s)
                drawScaledRect(s, s, m, m, s - m, s - m, scale);
            else if (bounded && 2 * m >= s)
                drawScaledRect(s, s, 0, 0, s, s, scale);
            else if (bounded) {
                // The frame around the inside: bottom and top strips, then left and right.
                drawScaledRect(s, s, 0, 0, s, m, scale);
                drawScaledRect(s, s, 0, s - m, s, s, scale);
                drawScaledRect(s, s, 0, m, m, s - m, scale);
                drawScaledRect(s, s, s - m, m, s, s - m, scale);
            }
        }
        drawApplyPipeline(&PIPELINE_ADDITIVE); // the quads after the first add to it, saturating
    }
    drawDisable(DRAW_BLEND);
}

// Redraws the whole screen from the taken frame: squared when RENDER_MAIN_SCREEN is on (else
// black), and inside the filter rectangle turned by ANGLE about its centre, when there is one, the
// glow of the last ring pass over that at the glow's opacity; the window around the screen is
// cleared black. The glow's quad is drawn first and marks the depth buffer, so the frame's quad
// after it fills only the pixels outside; the depth buffer is cleared again after.
static void composePass(bool haveFilter, float fx, float fy, float fw, float fh, int gs) {
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    const FrameTexture& f = screenFrame;
    float ks = (f.s1 - f.s0) / w, kt = (f.t1 - f.t0) / h; // frame coordinates per screen unit
    resetViewport();
    drawClearColor(0, 0, 0, 1);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_STENCIL | DRAW_CLEAR_DEPTH);
    drawPushState();
    drawApplyPipeline(&DRAW_PIPELINE_DEFAULT); // the frame's texels as they are: nothing blended or dropped
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(f.texture);

    bool screenInside = false; // the turned rectangle covers the whole screen
    if (haveFilter) {
        float cx = fx + fw / 2, cy = fy + fh / 2;
        double turn = ANGLE * DEGREES_TO_RADIANS, c = cos(turn), s = sin(turn);
        // Pixel centres lie at least half a pixel inside the screen, so corners a hair outside the
        // rectangle leave no pixel out.
        const double HAIR = 0.01;
        screenInside = true;
        for (int k = 0; k < 4; k++) {
            double dx = (k & 1 ? w : 0) - cx, dy = (k & 2 ? h : 0) - cy;
            screenInside = screenInside && fabs(c * dx + s * dy) <= fw / 2 + HAIR &&
                           fabs(c * dy - s * dx) <= fh / 2 + HAIR;
        }
        // The glow's texture corners turn with the rectangle about the glow area's centre (so its
        // picture stays upright); setRotatef adds the eighth of a turn itself.
        float s2 = (float)gs / GLOWTEX_MAX_SIZE, half = s2 / 2;
        Point3d corners[4] = {{half, half, 0}, {-half, half, 0}, {-half, -half, 0}, {half, -half, 0}};
        for (Point3d& corner : corners) {
            setRotatef(&corner, ANGLE - 45.0f, 0, 0, 1);
            corner.x += half;
            corner.y += half;
        }
        float opacity = roundf(GLOW_OPACITY * 255) / 255; // as the blending took it, in a byte
        const float mix[2] = {RENDER_MAIN_SCREEN ? 1 - opacity : 0.0f, opacity};
        drawActiveTexture(1);
        drawEnable(DRAW_TEXTURE_2D);
        drawBindTexture(drawTargetTexture(&workTargets[RING_2_TARGET]));
        drawActiveTexture(0);
        drawUseShader(glowShader);
        drawShaderUniform(glowShader, "u_mix", 2, mix);
        perspective2dBegin((int)w, (int)h);
        if (!screenInside) {
            drawEnable(DRAW_DEPTH_TEST);
            drawDepthFunc(DRAW_LESS);
            drawDepthMask(true);
        }
        drawTranslatef(cx, cy, 0);
        drawRotatef(ANGLE, 0, 0, 1);
        drawTranslatef(-cx, -cy, 0);
        const float vx[4] = {fx + fw, fx, fx, fx + fw}, vy[4] = {fy + fh, fy + fh, fy, fy};
        drawBegin(DRAW_QUADS);
        for (int k = 0; k < 4; k++) {
            // The frame under the turned corner.
            double px = cx + c * (vx[k] - cx) - s * (vy[k] - cy),
                   py = cy + s * (vx[k] - cx) + c * (vy[k] - cy);
            drawMultiTexCoord2f(0, f.s0 + (float)px * ks, f.t0 + (float)py * kt);
            drawMultiTexCoord2f(1, corners[k].x, corners[k].y);
            drawVertex2f(vx[k], vy[k]); // depth 0
        }
        drawEnd();
        perspective2dEnd();
        drawActiveTexture(1);
        drawBindTexture(0);
        drawDisable(DRAW_TEXTURE_2D);
        drawActiveTexture(0);
    }
    if (RENDER_MAIN_SCREEN && !screenInside) {
        drawUseShader(squareShader);
        perspective2dBegin((int)w, (int)h);
        if (haveFilter) {
            drawEnable(DRAW_DEPTH_TEST);
            drawDepthFunc(DRAW_LESS);
            drawDepthMask(false);
        }
        const float xs[4] = {w, 0, 0, w}, ys[4] = {h, h, 0, 0};
        drawBegin(DRAW_QUADS);
        for (int k = 0; k < 4; k++) {
            drawTexCoord2f(f.s0 + xs[k] * ks, f.t0 + ys[k] * kt);
            drawVertex3f(xs[k], ys[k], -0.5f); // depth 0.5: behind the glow's quad
        }
        drawEnd();
        perspective2dEnd();
    }
    drawUseShader(0);
    drawPopState();
    if (haveFilter && !screenInside)
        drawClear(DRAW_CLEAR_DEPTH);
}

// The glow on render targets: the frame taken without a copy where the frame loop allows, three
// small passes, one full-screen pass.
// False, the frame left as it was, when there is no picture to take.
static bool glowOnTargets(bool haveFilter, float fx, float fy, float fw, float fh) {
    if (!takeFrame())
        return false;
    int rs = std::min(std::max(RENDERTEX_SIZE, 1), RENDERTEX_MAX_SIZE);
    int gs = std::min(std::max(GLOWTEX_SIZE, 1), GLOWTEX_MAX_SIZE);
    drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    if (haveFilter) {
        const float color1[4] = {PASS_1_COLOR_RED, PASS_1_COLOR_GREEN, PASS_1_COLOR_BLUE, PASS_1_COLOR_ALPHA};
        const float color2[4] = {PASS_2_COLOR_RED, PASS_2_COLOR_GREEN, PASS_2_COLOR_BLUE, PASS_2_COLOR_ALPHA};
        shrinkPass(fx, fy, fw, fh, rs);
        ringPass(SHRINK_TARGET, RING_1_TARGET, gs, (float)rs / RENDERTEX_MAX_SIZE, GLOW_PASS_ROUND_1,
                 PASS_1_WIDTH, PASS_1_HEIGHT, color1);
        ringPass(RING_1_TARGET, RING_2_TARGET, gs, (float)gs / GLOWTEX_MAX_SIZE, GLOW_PASS_ROUND_2,
                 PASS_2_WIDTH, PASS_2_HEIGHT, color2);
        drawUseShader(0);
        drawTargetUnbind();
    }
    composePass(haveFilter, fx, fy, fw, fh, gs);
    return true;
}

// ---- Glow scene

void glowInit(PlayerScene* scene) {
    // A scene bound once keeps its variables: a second binding would shadow the first, and the
    // duplicates would write stale values back on every update.
    if (scene && !getVariable(scene, INTEGER_VALUES[0].name)) {
        for (const auto& v : INTEGER_VALUES)
            addVariableInteger(scene, v.name, v.target);
        for (const auto& v : DECIMAL_VALUES)
            addVariableDecimal(scene, v.name, v.target);
    }
    makeModuleTextures();
    makeWorkTargets();
}

void glowRun(PlayerScene* scene) {
    (void)scene;
    drawColor4f(1, 1, 1, 1);
    if (!makeModuleTextures())
        return;

    float fx = 0, fy = 0, fw = 0, fh = 0;
    bool haveFilter = filterRectangle(&fx, &fy, &fw, &fh);

    // Without its render targets and shaders, or without a picture to take, the frame stays as it is.
    if (!makeWorkTargets() || !glowOnTargets(haveFilter, fx, fy, fw, fh)) {
        drawDisable(DRAW_BLEND);
        drawDisable(DRAW_TEXTURE_2D);
        return;
    }
    // The state the glow has always left, which scenes drawn after it may rely on: the glow's
    // blending and colour, the depth test on.
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
    drawColor4f(1, 1, 1, GLOW_OPACITY);
    drawBindTexture(0);
    drawEnable(DRAW_DEPTH_TEST);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
}

void glowDeinit(PlayerScene* scene) {
    (void)scene;
}

// ---- Screen copy

bool glowCaptureArea(int maxSide, int* x, int* y, int* width, int* height) {
    assert(x && y && width && height);
    int x0 = std::max(getScreenPositionX(), 0), y0 = std::max(getScreenPositionY(), 0);
    int x1 = std::min(getWindowWidth(), getScreenPositionX() + getWindowScreenAreaWidth());
    int y1 = std::min(getWindowHeight(), getScreenPositionY() + getWindowScreenAreaHeight());
    int w = std::min(x1 - x0, maxSide), h = std::min(y1 - y0, maxSide);
    if (w <= 0 || h <= 0)
        return false;
    *x = x0;
    *y = y0;
    *width = w;
    *height = h;
    return true;
}

void copyScreenInit(PlayerScene* scene) {
    (void)scene;
    makeModuleTextures();
}

void copyScreenRun(PlayerScene* scene) {
    (void)scene;
    if (!makeModuleTextures())
        return;
    drawEnable(DRAW_TEXTURE_2D);
    captureFrame();
    drawDisable(DRAW_TEXTURE_2D);
}

void drawScreenRun(PlayerScene* scene) {
    (void)scene;
    // Before the first capture there is no frame to draw.
    if (screenCaptured)
        drawScreenTexture();
}

void clearScreenRun(PlayerScene* scene) {
    (void)scene;
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_STENCIL | DRAW_CLEAR_DEPTH);
}

void drawScreenRun2(PlayerScene* scene, float strength) {
    (void)scene;
    const int n = DISTORTION_GRID_SIZE;
    const double last = n - 1;
    float f = (float)(playerGetTime() * DISTORTION_TIME_SCALE);
    // The ripple's column term, the same for every row: worked out once a frame.
    float columnWave[DISTORTION_GRID_SIZE];
    for (int j = 0; j < n; j++)
        columnWave[j] = (float)(0.7 * sinf(21 * f + 17 * (float)(j / last)) + 1.1);
    for (int i = 0; i < n; i++) {
        float b = (float)(i / last);
        // Row and column weights: 0 at the outer rows and columns, so the frame's edges stay put.
        double e = i / last < 0.5 ? 2 * i / last : 2 * (1 - b);
        double rowWave = 0.3 * cosf(15 * f + 13 * b);
        for (int j = 0; j < n; j++) {
            float c = (float)(j / last);
            double s = j / last < 0.5 ? 2 * j / last : 2 * (1 - c);
            double m = rowWave + columnWave[j];
            float mf = (float)m;
            float x = (float)(strength * sin(sqrt((j * m) * (j * m) + (double)i * i) / 32) * (c - 0.5));
            float y = (float)(strength * cos(sqrt(((double)mf * i) * ((double)mf * i) + (double)j * j) / 32) *
                              (b - 0.5));
            items[i][j].u = (float)(c + x * s * e);
            items[i][j].v = (float)((1 - b) + y * e * s);
        }
    }
    // Before the first capture there is no frame to draw.
    if (!screenCaptured)
        return;

    drawEnable(DRAW_TEXTURE_2D);
    drawApplyPipeline(&PIPELINE_OVERLAY);
    drawColor3f(1, 1, 1);
    // The frame last captured, by copyScreenRun or by the glow.
    const FrameTexture& frame = screenFrame;
    drawBindTexture(frame.texture);
    static_assert(sizeof(DistortionPoint) == 2 * sizeof(float), "the grid is handed on as (u, v) pairs");
    drawCoordinateGrid(&items[0][0].u, n, frame.s0, frame.t0, frame.s1, frame.t1);
    drawDisable(DRAW_TEXTURE_2D);
    drawDisable(DRAW_BLEND);
}

// ---- Noise overlay

// Makes the 16 noise pictures, grey values 0 to 127, with mipmaps and repeat wrapping.
static void makeNoiseTextures(void) {
    if (noiseOverlayStaticInitialized)
        return;
    uint8_t* noisetexture = (uint8_t*)malloc((size_t)NOISE_SIZE * NOISE_SIZE * 3);
    if (!noisetexture)
        return;
    uint32_t state = NOISE_SEED;
    drawEnable(DRAW_TEXTURE_2D);
    for (int t = 0; t < NOISE_TEXTURE_COUNT; t++) {
        noise[t] = drawTextureCreate();
        for (size_t p = 0; p < (size_t)NOISE_SIZE * NOISE_SIZE; p++) {
            uint8_t grey = (uint8_t)(xorshift32(&state) % NOISE_LEVELS);
            noisetexture[3 * p] = noisetexture[3 * p + 1] = noisetexture[3 * p + 2] = grey;
        }
        drawBindTexture(noise[t]);
        drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
        drawTextureWrap(DRAW_REPEAT, DRAW_REPEAT);
        imageUploadMipmaps(DRAW_RGB, NOISE_SIZE, NOISE_SIZE, DRAW_RGB, noisetexture);
    }
    drawBindTexture(0);
    drawDisable(DRAW_TEXTURE_2D);
    free(noisetexture);
    noiseOverlayStaticInitialized = true;
}

void noiseOverlayInit(PlayerScene* scene) {
    (void)scene;
    makeNoiseTextures();
}

void noiseOverlayRun(PlayerScene* scene) {
    (void)scene;
    if (!noiseOverlayStaticInitialized)
        return;
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(noise[noiseInc]);
    // Kept as an index rather than a growing count: the same cycle, and no overflow in a long run.
    noiseInc = (noiseInc + 1) % NOISE_TEXTURE_COUNT;
    drawApplyPipeline(&PIPELINE_ADDITIVE);
    drawColor3f(NOISE_BRIGHTNESS, NOISE_BRIGHTNESS, NOISE_BRIGHTNESS);
    perspective2dBegin((int)w, (int)h);
    drawEnable(DRAW_TEXTURE_2D);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(1, 1);
    drawVertex2f(w, h);
    drawTexCoord2f(0, 1);
    drawVertex2f(0, h);
    drawTexCoord2f(0, 0);
    drawVertex2f(0, 0);
    drawTexCoord2f(1, 0);
    drawVertex2f(w, 0);
    drawEnd();
    drawColor3f(1, 1, 1);
    drawDisable(DRAW_BLEND);
    perspective2dEnd();
    drawDisable(DRAW_TEXTURE_2D);
}

// ---- Read-only views for tests

void glowDistortionGridPoint(int i, int j, float* u, float* v) {
    assert(i >= 0 && i < DISTORTION_GRID_SIZE && j >= 0 && j < DISTORTION_GRID_SIZE && u && v);
    *u = items[i][j].u;
    *v = items[i][j].v;
}

uint32_t noiseOverlayTexture(int index) {
    if (!noiseOverlayStaticInitialized || index < 0 || index >= NOISE_TEXTURE_COUNT)
        return 0;
    return noise[index];
}

int noiseOverlayNextIndex(void) {
    return noiseInc;
}
