// The drawing layer: every scene drawn through it looks like the same scene drawn with the
// fixed-function OpenGL calls it stands for (primitives, blending, alpha threshold, depth,
// textures, texture units, generated coordinates, matrices, glyphs, frame copies); its processor
// matrix maths equal OpenGL's; its mipmaps and projection give known values; its programs compile
// as GLSL 1.20 and GLSL ES 1.00; no file but the layer calls OpenGL, and the layer only OpenGL ES
// 2.0 entry points. State queries read what was set, render targets hold what is drawn into them,
// callers' shaders draw what they compute, a frame drawn off screen reaches the window as drawn,
// and calls without a context do nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/window.h"
#include "render/draw.h"
#include "render/drawInternal.h" // the batch, to check primitive assembly without a context
#include "render/frame.h"
#include "render/image.h"
#include "render/gl.h"
#include "support/testbench.h"

namespace {

const int SIZE = 64; // the window's side in pixels

// A small picture with an edge in every direction: PICTURE_W x PICTURE_H texels of four colours,
// alpha varying. Rows of 6 texels are not a multiple of 4 bytes in RGB or alpha, so a wrong row
// alignment shows.
const int PICTURE_W = 6, PICTURE_H = 8;
std::vector<uint8_t> checker(int channels) {
    std::vector<uint8_t> p;
    for (int y = 0; y < PICTURE_H; y++)
        for (int x = 0; x < PICTURE_W; x++) {
            uint8_t rgba[4] = {(uint8_t)(x < 3 ? 255 : 30), (uint8_t)(y < 4 ? 200 : 10), (uint8_t)(x * 40),
                               (uint8_t)((x + y) * 16)};
            if (channels == 1)
                p.push_back(rgba[3]);
            else
                p.insert(p.end(), rgba, rgba + channels);
        }
    return p;
}

// Every kind of call, made while the layer is not ready: nothing drawn, made or reported.
void expectCallsDoNothing() {
    drawEnable(DRAW_BLEND);
    drawColor3f(1, 0, 0);
    drawBegin(DRAW_QUADS);
    drawVertex2f(0, 0), drawVertex2f(1, 0), drawVertex2f(1, 1), drawVertex2f(0, 1);
    drawEnd();
    drawRectf(0, 0, 4, 4);
    drawFlush();
    drawFinish();
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    EXPECT_STREQ(drawGetRendererName(), "");
    EXPECT_STREQ(drawGetExtensions(), "");
    EXPECT_EQ(drawTextureCreate(), 0u);
    std::string error;
    EXPECT_EQ(drawShaderCreate("vec4 shade() { return v_color; }\n", &error), 0u);
    EXPECT_EQ(error, "the drawing layer is not started");
    uint8_t pixel[4] = {1, 2, 3, 4};
    drawReadPixels(0, 0, 1, 1, DRAW_RGBA, pixel);
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(drawGetProcAddress("glClear"), nullptr);
    DrawTarget target;
    EXPECT_FALSE(drawTargetCreate(&target, 8, 8, false));
    EXPECT_EQ(target.handle, 0u);
    EXPECT_FALSE(drawTargetAlive(&target));
}

// Modules may draw before the layer starts (a scene's clean-up checks for errors), after it has
// ended, or when it could not start for want of entry points: the calls do nothing, report nothing
// and make nothing.
TEST(DrawLayerWithoutContext, CallsDoNothingHarmful) {
    const struct {
        const char* name;
        DrawLoadProc load;
        const char*
            reason; // what drawInit says; the first entry point the layer asks for where it finds none
    } loaders[] = {
        {"no loader", nullptr, "no way to find the OpenGL entry points"},
        {"a loader that finds nothing", [](const char*) -> void* { return nullptr; },
         "the OpenGL context lacks glActiveTexture"},
        {"a loader that lacks glDrawArrays",
         [](const char* name) -> void* {
             return strcmp(name, "glDrawArrays") == 0 ? nullptr : (void*)&strcmp;
         },
         "the OpenGL context lacks glDrawArrays"},
    };
    for (const auto& l : loaders) {
        SCOPED_TRACE(l.name);
        std::string error;
        EXPECT_FALSE(drawInit(l.load, SIZE, SIZE, &error));
        EXPECT_EQ(error, l.reason);
        expectCallsDoNothing();
        EXPECT_FALSE(drawInit(l.load, SIZE, SIZE)); // no room for the reason: the same failure
    }
    drawDeinit();
    expectCallsDoNothing();
}

// ---- Without a context: assembly, matrices and pipeline records

// Primitive assembly needs no context: what drawEnd leaves in the batch (sent nowhere while the
// layer is not started) is what the API would draw.
TEST(DrawLayerWithoutContext, PrimitivesAreCutIntoWhatTheApiDraws) {
    ASSERT_FALSE(drawReady());
    drawViewport(0, 0, 100, 100);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawOrtho(0, 100, 0, 100, -1, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    drawTranslatef(10, 0, 0); // through the matrices: every x lands 10 further right
    const float corners[5][2] = {{0, 0}, {80, 0}, {80, 100}, {0, 100}, {40, 50}};
    struct Case {
        const char* name;
        DrawPrimitive primitive;
        int given; // corners handed in, in order
        DrawPolygonMode fill;
        float lineWidth;
        GpuMode mode;
        size_t count;           // vertices in the batch
        std::vector<int> order; // the corner each batched vertex is, where checked
    };
    const Case cases[] = {
        {"a quad is two triangles", DRAW_QUADS, 4, DRAW_FILL, 1, GPU_TRIANGLES, 6, {0, 1, 2, 0, 2, 3}},
        {"an unfinished quad is dropped", DRAW_QUADS, 5, DRAW_FILL, 1, GPU_TRIANGLES, 6, {0, 1, 2, 0, 2, 3}},
        {"a strip turns every other triangle",
         DRAW_TRIANGLE_STRIP,
         4,
         DRAW_FILL,
         1,
         GPU_TRIANGLES,
         6,
         {0, 1, 2, 2, 1, 3}},
        {"a fan shares its first corner",
         DRAW_TRIANGLE_FAN,
         4,
         DRAW_FILL,
         1,
         GPU_TRIANGLES,
         6,
         {0, 1, 2, 0, 2, 3}},
        {"spare triangle corners are dropped", DRAW_TRIANGLES, 5, DRAW_FILL, 1, GPU_TRIANGLES, 3, {0, 1, 2}},
        {"a loop closes", DRAW_LINE_LOOP, 3, DRAW_FILL, 1, GPU_LINES, 6, {0, 1, 1, 2, 2, 0}},
        {"a strip joins its corners", DRAW_LINE_STRIP, 3, DRAW_FILL, 1, GPU_LINES, 4, {0, 1, 1, 2}},
        {"lines go in pairs", DRAW_LINES, 3, DRAW_FILL, 1, GPU_LINES, 2, {0, 1}},
        {"an outlined quad is its edges",
         DRAW_QUADS,
         4,
         DRAW_LINE,
         1,
         GPU_LINES,
         8,
         {0, 1, 1, 2, 2, 3, 3, 0}},
        {"points stay points", DRAW_POINTS, 3, DRAW_FILL, 1, GPU_POINTS, 3, {}},
        {"a wide line is two triangles", DRAW_LINES, 2, DRAW_FILL, 3, GPU_TRIANGLES, 6, {}},
    };
    const DrawContext& c = drawLayer.c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        drawFlush(); // without a context: the batch is dropped
        ASSERT_TRUE(c.batch.empty());
        drawPolygonMode(k.fill);
        drawLineWidth(k.lineWidth);
        drawBegin(k.primitive);
        for (int i = 0; i < k.given; i++)
            drawVertex2f(corners[i][0], corners[i][1]);
        drawEnd();
        ASSERT_EQ(c.batch.size(), k.count);
        EXPECT_EQ(c.batchKey.mode, k.mode);
        for (size_t v = 0; v < k.order.size(); v++) {
            const float* at = c.batch[v].position; // clip space: -1 to 1 over the view
            EXPECT_NEAR(at[0], (corners[k.order[v]][0] + 10) / 50 - 1, 1e-6) << "vertex " << v;
            EXPECT_NEAR(at[1], corners[k.order[v]][1] / 50 - 1, 1e-6) << "vertex " << v;
        }
    }
    drawPolygonMode(DRAW_FILL);
    drawLineWidth(1);
    drawFlush();
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// The matrix stacks hold their depth without a context, and report running over either end.
TEST(DrawLayerWithoutContext, MatrixStacksReportOverflowAndUnderflow) {
    const struct {
        DrawMatrixMode mode;
        int depth; // matrices pushed before the stack is full
    } stacks[] = {{DRAW_MODELVIEW, DRAW_MATRIX_STACK_DEPTH - 1},
                  {DRAW_PROJECTION, DRAW_MATRIX_STACK_DEPTH - 1}};
    for (const auto& k : stacks) {
        drawMatrixMode(k.mode);
        drawLoadIdentity();
        for (int i = 0; i < k.depth; i++) {
            drawPushMatrix();
            drawTranslatef(1, 0, 0);
        }
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
        drawPushMatrix();
        EXPECT_EQ(drawGetError(), DRAW_STACK_OVERFLOW);
        float m[16];
        drawGetMatrix(k.mode, m);
        EXPECT_EQ(m[12], (float)k.depth) << "the top kept every translation";
        for (int i = 0; i < k.depth; i++)
            drawPopMatrix();
        drawGetMatrix(k.mode, m);
        EXPECT_EQ(m[12], 0.0f);
        drawPopMatrix();
        EXPECT_EQ(drawGetError(), DRAW_STACK_UNDERFLOW);
    }
    drawMatrixMode(DRAW_MODELVIEW);
}

// A pipeline record reads back as applied, agrees with the single queries and is saved with the
// state.
TEST(DrawLayerWithoutContext, PipelineRecordsRoundTrip) {
    const DrawPipeline pipelines[] = {
        {true, DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA, true, DRAW_LEQUAL, false, true, DRAW_GREATER, 0.25f},
        {false, DRAW_ONE, DRAW_ZERO, false, DRAW_LESS, true, false, DRAW_ALWAYS, 0},
        {true, DRAW_DST_COLOR, DRAW_ONE_MINUS_DST_ALPHA, true, DRAW_ALWAYS, true, true, DRAW_NOTEQUAL, 1},
    };
    for (const DrawPipeline& p : pipelines) {
        SCOPED_TRACE(p.alphaRef);
        drawApplyPipeline(&p);
        benchExpectPipeline(drawGetPipeline(), p);
        DrawBlendFactor src, dst;
        drawGetBlendFunc(&src, &dst);
        DrawCompare alphaFunc;
        float alphaRef;
        drawGetAlphaFunc(&alphaFunc, &alphaRef);
        DrawPipeline queried = {drawIsEnabled(DRAW_BLEND),
                                src,
                                dst,
                                drawIsEnabled(DRAW_DEPTH_TEST),
                                drawGetDepthFunc(),
                                drawGetDepthMask(),
                                drawIsEnabled(DRAW_ALPHA_TEST),
                                alphaFunc,
                                alphaRef};
        benchExpectPipeline(queried, p);
    }
    drawApplyPipeline(&pipelines[0]);
    drawPushState();
    drawApplyPipeline(&pipelines[1]);
    drawPopState();
    benchExpectPipeline(drawGetPipeline(), pipelines[0]);
    // The reference is clamped to 0..1 as drawAlphaFunc clamps it.
    DrawPipeline high = pipelines[0];
    high.alphaRef = 2;
    drawApplyPipeline(&high);
    EXPECT_EQ(drawGetPipeline().alphaRef, 1.0f);
    drawApplyPipeline(&pipelines[1]);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- The same scene through the layer and through fixed-function OpenGL

// The layer's calls, for scenes written once and drawn both ways.
struct ViaLayer {
    void begin(DrawPrimitive p) const { drawBegin(p); }
    void end() const { drawEnd(); }
    void vertex2(float x, float y) const { drawVertex2f(x, y); }
    void vertex3(float x, float y, float z) const { drawVertex3f(x, y, z); }
    void texCoord(float s, float t) const { drawTexCoord2f(s, t); }
    void multiTexCoord(int unit, float s, float t) const { drawMultiTexCoord2f(unit, s, t); }
    void color3(float r, float g, float b) const { drawColor3f(r, g, b); }
    void color4(float r, float g, float b, float a) const { drawColor4f(r, g, b, a); }
    void color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const { drawColor4ub(r, g, b, a); }
    void rect(float x0, float y0, float x1, float y1) const { drawRectf(x0, y0, x1, y1); }
    void pointSize(float s) const { drawPointSize(s); }
    void lineWidth(float w) const { drawLineWidth(w); }
    void enable(DrawCapability c) const { drawEnable(c); }
    void blendFunc(DrawBlendFactor s, DrawBlendFactor d) const { drawBlendFunc(s, d); }
    void alphaFunc(DrawCompare f, float ref) const { drawAlphaFunc(f, ref); }
    void depthFunc(DrawCompare f) const { drawDepthFunc(f); }
    void polygonMode(DrawPolygonMode m) const { drawPolygonMode(m); }
    void matrixMode(DrawMatrixMode m) const { drawMatrixMode(m); }
    void loadIdentity() const { drawLoadIdentity(); }
    void loadMatrix(const float* m) const { drawLoadMatrix(m); }
    void multMatrix(const float* m) const { drawMultMatrix(m); }
    void translate(float x, float y, float z) const { drawTranslatef(x, y, z); }
    void rotate(float a, float x, float y, float z) const { drawRotatef(a, x, y, z); }
    void scale(float x, float y, float z) const { drawScalef(x, y, z); }
    void ortho(double l, double r, double b, double t, double n, double f) const {
        drawOrtho(l, r, b, t, n, f);
    }
    void frustum(double l, double r, double b, double t, double n, double f) const {
        drawFrustum(l, r, b, t, n, f);
    }
    void perspective(double fovy, double aspect, double n, double f) const {
        drawPerspective(fovy, aspect, n, f);
    }
    void pushMatrix() const { drawPushMatrix(); }
    void popMatrix() const { drawPopMatrix(); }
    void activeTexture(int unit) const { drawActiveTexture(unit); }
    void textureEnv(DrawTextureEnv e) const { drawTextureEnv(e); }
    void texGenEyePlane(DrawTexGenCoord c, const float* plane) const { drawTexGenEyePlane(c, plane); }
    uint32_t newTexture() const { return drawTextureCreate(); }
    void deleteTexture(uint32_t t) const { drawTextureDelete(t); }
    void bindTexture(uint32_t t) const { drawBindTexture(t); }
    void filter(DrawFilter minify, DrawFilter magnify) const { drawTextureFilter(minify, magnify); }
    void wrap(DrawWrap s, DrawWrap t) const { drawTextureWrap(s, t); }
    void upload(DrawFormat f, int w, int h, DrawFormat source, const void* pixels) const {
        drawTextureUpload(f, w, h, source, pixels);
    }
    void uploadMipmaps(DrawFormat f, int w, int h, DrawFormat source, const void* pixels) const {
        imageUploadMipmaps(f, w, h, source, pixels);
    }
    void copyFrame(int tx, int ty, int x, int y, int w, int h) const {
        drawCopyFrameToTexture(tx, ty, x, y, w, h);
    }
    void rasterPos(int x, int y) const { drawRasterPos2i(x, y); }
    void bitmap(int w, int h, float ox, float oy, float ax, float ay, const uint8_t* bits) const {
        drawBitmap(w, h, ox, oy, ax, ay, bits);
    }
};

// The same calls made to fixed-function OpenGL: the reference the layer is compared with.
const GLenum GL_PRIMITIVES[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,   GL_LINE_LOOP,
                                GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS};
const GLenum GL_CAPABILITIES[] = {GL_BLEND,         GL_DEPTH_TEST,    GL_ALPHA_TEST,    GL_TEXTURE_2D,
                                  GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q,
                                  GL_POINT_SMOOTH,  GL_LINE_SMOOTH};
const GLenum GL_BLEND_FACTORS[] = {GL_ZERO,      GL_ONE,
                                   GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
const GLenum GL_COMPARES[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum GL_ENVS[] = {GL_MODULATE, GL_REPLACE, GL_COMBINE};
const GLenum GL_GEN_COORDS[] = {GL_S, GL_T, GL_R, GL_Q};
const GLint GL_STORED[] = {GL_RGBA, GL_RGB, GL_ALPHA8};
const GLenum GL_LAYOUTS[] = {GL_RGBA, GL_RGB, GL_ALPHA, GL_BGRA};
const GLenum GL_FILTERS[] = {GL_NEAREST,
                             GL_LINEAR,
                             GL_NEAREST_MIPMAP_NEAREST,
                             GL_LINEAR_MIPMAP_NEAREST,
                             GL_NEAREST_MIPMAP_LINEAR,
                             GL_LINEAR_MIPMAP_LINEAR};
const GLenum GL_WRAPS[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

struct ViaGl {
    void begin(DrawPrimitive p) const { glBegin(GL_PRIMITIVES[p]); }
    void end() const { glEnd(); }
    void vertex2(float x, float y) const { glVertex2f(x, y); }
    void vertex3(float x, float y, float z) const { glVertex3f(x, y, z); }
    void texCoord(float s, float t) const { glTexCoord2f(s, t); }
    void multiTexCoord(int unit, float s, float t) const {
        glMultiTexCoord2fARB_ptr(GL_TEXTURE0 + unit, s, t);
    }
    void color3(float r, float g, float b) const { glColor3f(r, g, b); }
    void color4(float r, float g, float b, float a) const { glColor4f(r, g, b, a); }
    void color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const { glColor4ub(r, g, b, a); }
    void rect(float x0, float y0, float x1, float y1) const { glRectf(x0, y0, x1, y1); }
    void pointSize(float s) const { glPointSize(s); }
    void lineWidth(float w) const { glLineWidth(w); }
    void enable(DrawCapability c) const { glEnable(GL_CAPABILITIES[c]); }
    void blendFunc(DrawBlendFactor s, DrawBlendFactor d) const {
        glBlendFunc(GL_BLEND_FACTORS[s], GL_BLEND_FACTORS[d]);
    }
    void alphaFunc(DrawCompare f, float ref) const { glAlphaFunc(GL_COMPARES[f], ref); }
    void depthFunc(DrawCompare f) const { glDepthFunc(GL_COMPARES[f]); }
    void polygonMode(DrawPolygonMode m) const {
        glPolygonMode(GL_FRONT_AND_BACK, m == DRAW_LINE ? GL_LINE : GL_FILL);
    }
    void matrixMode(DrawMatrixMode m) const {
        glMatrixMode(m == DRAW_PROJECTION ? GL_PROJECTION : GL_MODELVIEW);
    }
    void loadIdentity() const { glLoadIdentity(); }
    void loadMatrix(const float* m) const { glLoadMatrixf(m); }
    void multMatrix(const float* m) const { glMultMatrixf(m); }
    void translate(float x, float y, float z) const { glTranslatef(x, y, z); }
    void rotate(float a, float x, float y, float z) const { glRotatef(a, x, y, z); }
    void scale(float x, float y, float z) const { glScalef(x, y, z); }
    void ortho(double l, double r, double b, double t, double n, double f) const {
        glOrtho(l, r, b, t, n, f);
    }
    void frustum(double l, double r, double b, double t, double n, double f) const {
        glFrustum(l, r, b, t, n, f);
    }
    // A symmetric perspective is the frustum whose near plane spans the field of view.
    void perspective(double fovy, double aspect, double n, double f) const {
        double top = n * tan(fovy * M_PI / 360);
        glFrustum(-top * aspect, top * aspect, -top, top, n, f);
    }
    void pushMatrix() const { glPushMatrix(); }
    void popMatrix() const { glPopMatrix(); }
    void activeTexture(int unit) const { glActiveTextureARB_ptr(GL_TEXTURE0 + unit); }
    void textureEnv(DrawTextureEnv e) const { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ENVS[e]); }
    void texGenEyePlane(DrawTexGenCoord c, const float* plane) const {
        glTexGeni(GL_GEN_COORDS[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(GL_GEN_COORDS[c], GL_EYE_PLANE, plane);
    }
    uint32_t newTexture() const {
        GLuint t = 0;
        glGenTextures(1, &t);
        return t;
    }
    void deleteTexture(uint32_t t) const { glDeleteTextures(1, &t); }
    void bindTexture(uint32_t t) const { glBindTexture(GL_TEXTURE_2D, t); }
    void filter(DrawFilter minify, DrawFilter magnify) const {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_FILTERS[minify]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_FILTERS[magnify]);
    }
    void wrap(DrawWrap s, DrawWrap t) const {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_WRAPS[s]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_WRAPS[t]);
    }
    void upload(DrawFormat f, int w, int h, DrawFormat source, const void* pixels) const {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_STORED[f], w, h, 0, GL_LAYOUTS[source], GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // The driver's own levels: each the 2 x 2 mean of the one above, as the layer's for sides that
    // are powers of two.
    void uploadMipmaps(DrawFormat f, int w, int h, DrawFormat source, const void* pixels) const {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        upload(f, w, h, source, pixels);
    }
    void copyFrame(int tx, int ty, int x, int y, int w, int h) const {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, tx, ty, x, y, w, h);
    }
    void rasterPos(int x, int y) const { glRasterPos2i(x, y); }
    void bitmap(int w, int h, float ox, float oy, float ax, float ay, const uint8_t* bits) const {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBitmap(w, h, ox, oy, ax, ay, bits);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
};

// A scene written once for both: a name, whether the two must agree to the byte (flat colours,
// nearest texels, blending) or only as a viewer sees it, and the scene drawn each way.
struct Scene {
    const char* name;
    bool exact;
    std::function<void()> layer, gl;
};
template <typename F> Scene scene(const char* name, bool exact, F draw) {
    return Scene{name, exact, [draw] { draw(ViaLayer()); }, [draw] { draw(ViaGl()); }};
}

class DrawLayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(SIZE, SIZE));
        openGlExtensionsInit();
        useProgram = (PFNGLUSEPROGRAMPROC)drawGetProcAddress("glUseProgram");
        ASSERT_NE(useProgram, nullptr);
        ASSERT_TRUE(drawInit(windowGetProcAddress, SIZE, SIZE));
    }
    static void TearDownTestSuite() {
        drawDeinit();
        benchCloseWindow();
    }
    void SetUp() override { resetLayer(); }

    // Every state the cases touch back at its default, through the layer alone; a black frame and
    // a pixel view of the window.
    static void resetLayer() {
        for (int unit = 1; unit >= 0; unit--) {
            drawActiveTexture(unit);
            drawDisable(DRAW_TEXTURE_2D);
            drawBindTexture(0);
            drawTextureEnv(DRAW_MODULATE);
            for (DrawCapability gen :
                 {DRAW_TEXTURE_GEN_S, DRAW_TEXTURE_GEN_T, DRAW_TEXTURE_GEN_R, DRAW_TEXTURE_GEN_Q})
                drawDisable(gen);
        }
        for (DrawCapability cap :
             {DRAW_BLEND, DRAW_DEPTH_TEST, DRAW_ALPHA_TEST, DRAW_POINT_SMOOTH, DRAW_LINE_SMOOTH})
            drawDisable(cap);
        drawUseShader(0);
        drawBlendFunc(DRAW_ONE, DRAW_ZERO);
        drawDepthFunc(DRAW_LESS);
        drawDepthMask(true);
        drawAlphaFunc(DRAW_ALWAYS, 0);
        drawLineWidth(1);
        drawPointSize(1);
        drawPolygonMode(DRAW_FILL);
        drawTargetUnbind();
        drawViewport(0, 0, SIZE, SIZE);
        drawMatrixMode(DRAW_PROJECTION);
        drawLoadIdentity();
        drawOrtho(0, SIZE, 0, SIZE, -1, 1);
        drawMatrixMode(DRAW_MODELVIEW);
        drawLoadIdentity();
        drawColor4f(1, 1, 1, 1);
        drawClearColor(0, 0, 0, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    }

    // OpenGL's fixed-function defaults for everything the cases touch (a compatibility context
    // applies them to the layer's shaders' output as well), a black frame and the same view.
    static void resetOpenGl() {
        for (int unit = 1; unit >= 0; unit--) {
            glActiveTextureARB_ptr(GL_TEXTURE0 + unit);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
                glDisable(gen);
        }
        for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_POINT_SMOOTH, GL_LINE_SMOOTH})
            glDisable(cap);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glAlphaFunc(GL_ALWAYS, 0);
        glLineWidth(1);
        glPointSize(1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, SIZE, 0, SIZE, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The window, rows bottom first, RGBA.
    static std::vector<uint8_t> readWindow() {
        std::vector<uint8_t> pixels(SIZE * SIZE * 4);
        drawReadPixels(0, 0, SIZE, SIZE, DRAW_RGBA, pixels.data());
        return pixels;
    }

    // The scene drawn through the layer.
    static std::vector<uint8_t> layerPicture(const std::function<void()>& draw) {
        resetLayer();
        draw();
        std::vector<uint8_t> pixels = readWindow();
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
        return pixels;
    }

    // The scene drawn by fixed-function OpenGL, between the layer's drawings: no program, and
    // without the two switches the layer's points need (they would make fixed-function points
    // unsmoothed sprites); both come back afterwards, with OpenGL's defaults.
    static std::vector<uint8_t> glPicture(const std::function<void()>& draw) {
        drawFlush();
        useProgram(0);
        glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
        glDisable(GL_POINT_SPRITE);
        resetOpenGl();
        draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        std::vector<uint8_t> pixels = readWindow();
        glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
        glEnable(GL_POINT_SPRITE);
        resetOpenGl();
        return pixels;
    }

    // Draws the scene both ways and compares: exactly, or within what a viewer cannot tell apart
    // (each channel's mean difference at most 1/255, at most 0.5 % of pixels off by more than 8/255).
    static void expectSamePicture(const Scene& s) {
        SCOPED_TRACE(s.name);
        std::vector<uint8_t> viaLayer = layerPicture(s.layer);
        std::vector<uint8_t> viaGl = glPicture(s.gl);
        double sums[3] = {0, 0, 0};
        int far = 0, differing = 0, lit = 0;
        for (int i = 0; i < SIZE * SIZE; i++) {
            int worst = 0;
            for (int c = 0; c < 3; c++) {
                int d = abs(viaGl[i * 4 + c] - viaLayer[i * 4 + c]);
                sums[c] += d;
                worst = d > worst ? d : worst;
            }
            far += worst > 8;
            differing += worst > 0;
            lit += viaGl[i * 4] + viaGl[i * 4 + 1] + viaGl[i * 4 + 2] > 0;
        }
        EXPECT_GT(lit, 0) << "the case drew nothing, so it shows nothing";
        if (s.exact) {
            EXPECT_EQ(differing, 0);
            return;
        }
        for (double sum : sums)
            EXPECT_LE(sum / (SIZE * SIZE), 1.0) << "mean difference of a channel, in 1/255";
        EXPECT_LE(far, SIZE * SIZE / 200) << "pixels off by more than 8/255";
    }

    static PFNGLUSEPROGRAMPROC useProgram;
};
PFNGLUSEPROGRAMPROC DrawLayerTest::useProgram = nullptr;

// Five vertices with their own colours, the shape every primitive case draws.
const float SHAPE[5][6] = {{8, 8, 1, 0, 0, 1},
                           {56, 12, 0, 1, 0, 1},
                           {50, 56, 0, 0, 1, 0.5f},
                           {12, 50, 1, 1, 0, 0.8f},
                           {32, 30, 1, 0, 1, 1}};

// The checker picture as a texture, bound to the active unit; filters nearest unless mipmapped
// (then 8 x 8, sides that need no scaling).
template <typename Api>
uint32_t checkerTexture(const Api& api, DrawFormat format, DrawFormat source, int channels, bool mipmaps,
                        DrawFilter magnify) {
    std::vector<uint8_t> pixels = checker(channels);
    if (mipmaps)
        pixels.insert(pixels.end(), pixels.begin(), pixels.begin() + 2 * PICTURE_H * channels);
    int width = mipmaps ? PICTURE_H : PICTURE_W;
    uint32_t t = api.newTexture();
    api.bindTexture(t);
    api.filter(mipmaps ? DRAW_LINEAR_MIPMAP_LINEAR : DRAW_NEAREST, magnify);
    api.wrap(DRAW_REPEAT, DRAW_CLAMP_TO_EDGE);
    if (mipmaps)
        api.uploadMipmaps(format, width, PICTURE_H, source, pixels.data());
    else
        api.upload(format, width, PICTURE_H, source, pixels.data());
    return t;
}

// The grey rectangle and gradient quad of the state cases, with state set between them.
template <typename Api, typename State> void gradientScene(const Api& api, State state) {
    api.color3(0.4f, 0.4f, 0.4f);
    api.rect(4, 4, 40, 60);
    state();
    api.begin(DRAW_QUADS);
    api.color4(1, 0, 0, 0);
    api.vertex3(10, 10, 0.5f);
    api.color4ub(0, 255, 0, 128);
    api.vertex3(60, 10, 0.5f);
    api.color4(0, 0, 1, 1);
    api.vertex3(60, 60, -0.5f);
    api.color3(1, 1, 1);
    api.vertex3(10, 60, -0.5f);
    api.end();
}

TEST_F(DrawLayerTest, ScenesLookAsFixedFunctionOpenGlDrawsThem) {
    auto shape = [](DrawPrimitive primitive, int count, float size, bool smooth) {
        return [=](const auto& api) {
            api.pointSize(size);
            api.lineWidth(size);
            if (smooth) {
                api.enable(DRAW_POINT_SMOOTH);
                api.enable(DRAW_LINE_SMOOTH);
                api.enable(DRAW_BLEND);
                api.blendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
            }
            api.begin(primitive);
            for (int i = 0; i < count; i++) {
                api.color4(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4], SHAPE[i][5]);
                api.vertex2(SHAPE[i][0], SHAPE[i][1]);
            }
            api.end();
        };
    };
    auto state = [](auto set) { return [=](const auto& api) { gradientScene(api, [&] { set(api); }); }; };
    auto textured = [](DrawFormat format, DrawFormat source, int channels, bool mipmaps, DrawTextureEnv env) {
        return [=](const auto& api) {
            uint32_t t = checkerTexture(api, format, source, channels, mipmaps, DRAW_LINEAR);
            api.enable(DRAW_TEXTURE_2D);
            api.textureEnv(env);
            api.enable(DRAW_BLEND);
            api.blendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
            api.color4(1, 0.5f, 1, 1);
            // A turned quad, magnified on one side and minified on the other, with texture
            // coordinates beyond 1 so that wrapping shows.
            const float quad[4][4] = {{0, 0, 4, 20}, {3, 0, 40, 2}, {3, 3, 60, 44}, {0, 3, 20, 62}};
            api.begin(DRAW_QUADS);
            for (const float* q : quad) {
                api.texCoord(q[0], q[1]);
                api.vertex2(q[2], q[3]);
            }
            api.end();
            api.deleteTexture(t);
        };
    };
    const Scene scenes[] = {
        scene("points", false, shape(DRAW_POINTS, 5, 1, false)),
        scene("square points", false, shape(DRAW_POINTS, 5, 4, false)),
        // Opaque: fixed-function OpenGL blends a translucent round point into itself several times
        // over (brighter inside); the layer covers each pixel once.
        scene("round points", false,
              [](const auto& api) {
                  api.enable(DRAW_POINT_SMOOTH);
                  api.pointSize(7);
                  api.begin(DRAW_POINTS);
                  for (int i = 0; i < 5; i++) {
                      api.color3(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4]);
                      api.vertex2(SHAPE[i][0], SHAPE[i][1]);
                  }
                  api.end();
              }),
        scene("small round points off the pixel grid", false,
              [](const auto& api) {
                  api.enable(DRAW_POINT_SMOOTH);
                  const float sizes[] = {1, 2, 3, 5};
                  for (int i = 0; i < 4; i++) {
                      api.pointSize(sizes[i]);
                      api.begin(DRAW_POINTS);
                      api.vertex2(6, 6 + 14 * i), api.vertex2(20.5f, 6.5f + 14 * i),
                          api.vertex2(36.3f, 6.7f + 14 * i);
                      api.end();
                  }
              }),
        scene("lines", false, shape(DRAW_LINES, 4, 1, false)),
        scene("wide smooth lines", false, shape(DRAW_LINES, 4, 3, true)),
        scene("thin smooth line loop", false, shape(DRAW_LINE_LOOP, 4, 1, true)),
        scene("wide line strip", false, shape(DRAW_LINE_STRIP, 5, 2, false)),
        scene("triangles", false, shape(DRAW_TRIANGLES, 3, 1, false)),
        scene("strip", false, shape(DRAW_TRIANGLE_STRIP, 5, 1, false)),
        scene("fan", false, shape(DRAW_TRIANGLE_FAN, 5, 1, false)),
        scene("quads", false, shape(DRAW_QUADS, 4, 1, false)),
        scene("flat rectangles blended", true,
              [](const auto& api) {
                  api.color4(0.2f, 0.6f, 0.9f, 1);
                  api.rect(2, 2, 40, 30);
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
                  api.color4ub(255, 128, 0, 100);
                  api.rect(20, 10, 60, 60);
                  api.blendFunc(DRAW_ONE, DRAW_ONE);
                  api.color3(0.1f, 0.1f, 0.3f);
                  api.rect(0, 40, 50, 50);
                  api.blendFunc(DRAW_DST_COLOR, DRAW_ZERO);
                  api.color3(0.5f, 1, 0.25f);
                  api.rect(30, 0, 64, 20);
              }),
        scene("alpha blending", false, state([](const auto& api) {
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
              })),
        scene("additive", false, state([](const auto& api) {
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_ONE, DRAW_ONE);
              })),
        scene("multiply", false, state([](const auto& api) {
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_DST_COLOR, DRAW_ZERO);
              })),
        scene("source colour", false, state([](const auto& api) {
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_SRC_COLOR, DRAW_ONE_MINUS_SRC_COLOR);
              })),
        scene("alpha threshold", false, state([](const auto& api) {
                  api.enable(DRAW_ALPHA_TEST);
                  api.alphaFunc(DRAW_GREATER, 0.6f);
              })),
        scene("alpha threshold at or under", false, state([](const auto& api) {
                  api.enable(DRAW_ALPHA_TEST);
                  api.alphaFunc(DRAW_LEQUAL, 0.3f);
              })),
        scene("depth test", false, state([](const auto& api) {
                  api.enable(DRAW_DEPTH_TEST);
                  api.depthFunc(DRAW_LEQUAL);
              })),
        // The background first fills depth at z 0, so the quad's near half only passes with GEQUAL.
        scene("depth test, greater or equal", false,
              [](const auto& api) {
                  api.enable(DRAW_DEPTH_TEST);
                  api.depthFunc(DRAW_ALWAYS);
                  gradientScene(api, [&] { api.depthFunc(DRAW_GEQUAL); });
              }),
        scene("outlines", false, state([](const auto& api) { api.polygonMode(DRAW_LINE); })),
        scene("smooth outlines", false, state([](const auto& api) {
                  api.polygonMode(DRAW_LINE);
                  api.enable(DRAW_LINE_SMOOTH);
                  api.enable(DRAW_BLEND);
                  api.blendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
              })),
        scene("nearest texels replace", true,
              [](const auto& api) {
                  uint32_t t = checkerTexture(api, DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_NEAREST);
                  api.enable(DRAW_TEXTURE_2D);
                  api.textureEnv(DRAW_REPLACE);
                  api.begin(DRAW_QUADS);
                  api.texCoord(0, 0), api.vertex2(8, 8);
                  api.texCoord(1, 0), api.vertex2(8 + 6 * 8, 8);
                  api.texCoord(1, 1), api.vertex2(8 + 6 * 8, 8 + 8 * 6);
                  api.texCoord(0, 1), api.vertex2(8, 8 + 8 * 6);
                  api.end();
                  api.deleteTexture(t);
              }),
        scene("RGBA modulated", false, textured(DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_MODULATE)),
        scene("RGB replaced", false, textured(DRAW_RGB, DRAW_RGB, 3, false, DRAW_REPLACE)),
        scene("RGB from RGBA", false, textured(DRAW_RGB, DRAW_RGBA, 4, false, DRAW_MODULATE)),
        scene("alpha modulated", false, textured(DRAW_ALPHA, DRAW_ALPHA, 1, false, DRAW_MODULATE)),
        scene("alpha replaced", false, textured(DRAW_ALPHA, DRAW_ALPHA, 1, false, DRAW_REPLACE)),
        scene("BGRA source", false, textured(DRAW_RGBA, DRAW_BGRA, 4, false, DRAW_MODULATE)),
        scene("mipmapped RGBA", false, textured(DRAW_RGBA, DRAW_RGBA, 4, true, DRAW_MODULATE)),
        scene("mipmapped RGB", false, textured(DRAW_RGB, DRAW_RGB, 3, true, DRAW_REPLACE)),
        scene("texture without an image draws untextured", true,
              [](const auto& api) {
                  uint32_t t = api.newTexture();
                  api.bindTexture(t);
                  api.enable(DRAW_TEXTURE_2D);
                  api.color3(0.25f, 0.5f, 1);
                  api.rect(10, 10, 50, 50);
                  api.deleteTexture(t);
              }),
        // Unit 1 multiplies unit 0's result by its own texture in the combine mode; its coordinates
        // are generated from eye planes, taken through the modelview of their setting, which is
        // then undone.
        scene("two units, generated coordinates", false,
              [](const auto& api) {
                  uint32_t a = checkerTexture(api, DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_NEAREST);
                  api.activeTexture(1);
                  uint32_t b = checkerTexture(api, DRAW_RGB, DRAW_RGB, 3, false, DRAW_NEAREST);
                  api.enable(DRAW_TEXTURE_2D);
                  api.textureEnv(DRAW_COMBINE);
                  api.translate(3, -2, 0);
                  const float planeS[4] = {1.0f / 32, 0, 0, 0}, planeT[4] = {0.01f, 1.0f / 16, 0, 0.25f};
                  api.texGenEyePlane(DRAW_GEN_S, planeS);
                  api.texGenEyePlane(DRAW_GEN_T, planeT);
                  api.loadIdentity();
                  api.enable(DRAW_TEXTURE_GEN_S);
                  api.enable(DRAW_TEXTURE_GEN_T);
                  api.activeTexture(0);
                  api.enable(DRAW_TEXTURE_2D);
                  api.bindTexture(a);
                  api.begin(DRAW_TRIANGLE_FAN);
                  api.multiTexCoord(0, 0, 0), api.vertex2(2, 2);
                  api.multiTexCoord(0, 2, 0), api.vertex2(62, 6);
                  api.multiTexCoord(0, 2, 2), api.vertex2(58, 62);
                  api.multiTexCoord(0, 0, 2), api.vertex2(4, 58);
                  api.end();
                  api.deleteTexture(a);
                  api.deleteTexture(b);
              }),
        // A turned, scaled and moved triangle under a perspective, then an orthographic overlay
        // drawn inside pushed matrices, then a frustum view; the last triangle shows that the pops
        // brought the earlier matrices back.
        scene("matrices", false,
              [](const auto& api) {
                  auto triangle = [&] {
                      api.begin(DRAW_TRIANGLES);
                      api.color3(1, 0.5f, 0), api.vertex3(-1, -1, 0);
                      api.color3(0, 1, 0.5f), api.vertex3(1, -1, 0);
                      api.color3(0.5f, 0, 1), api.vertex3(0, 1, 0.5f);
                      api.end();
                  };
                  const float shear[16] = {1, 0.2f, 0, 0, 0.1f, 1, 0, 0, 0, 0, 1, 0, 0.3f, 0, 0, 1};
                  api.matrixMode(DRAW_PROJECTION);
                  api.loadIdentity();
                  api.perspective(45.0, 1.25, 0.01, 10000.0);
                  api.matrixMode(DRAW_MODELVIEW);
                  api.translate(0.2f, -0.1f, -4.0f);
                  api.rotate(33.0f, 0.3f, 1.0f, 0.2f);
                  api.scale(1.2f, 0.9f, 1.0f);
                  triangle();
                  api.pushMatrix();
                  api.matrixMode(DRAW_PROJECTION);
                  api.pushMatrix();
                  api.loadIdentity();
                  api.ortho(-2, 2, -2, 2, -1, 1);
                  api.matrixMode(DRAW_MODELVIEW);
                  api.loadMatrix(shear);
                  api.multMatrix(shear);
                  api.rotate(90, 0, 0, 1);
                  triangle();
                  api.matrixMode(DRAW_PROJECTION);
                  api.loadIdentity();
                  api.frustum(-1, 1.5, -1, 1, 1, 20);
                  api.matrixMode(DRAW_MODELVIEW);
                  api.loadIdentity();
                  api.translate(1, 1, -3);
                  triangle();
                  api.matrixMode(DRAW_PROJECTION);
                  api.popMatrix();
                  api.matrixMode(DRAW_MODELVIEW);
                  api.popMatrix();
                  api.rotate(-120, 0, 0, 1);
                  triangle();
              }),
        // An 8 x 5 glyph (an arrow) and a 10-wide one whose rows take two bytes each, in the colour
        // latched with the raster position; then the lower-left corner copied into a texture and
        // drawn again enlarged over the upper right.
        scene("glyphs and a frame copy", false,
              [](const auto& api) {
                  static const uint8_t arrow[5] = {0x18, 0x3C, 0x7E, 0xFF, 0x18};
                  static const uint8_t wide[6] = {0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0};
                  api.color3(1, 1, 0);
                  api.rasterPos(3, 4);
                  api.color3(0, 0, 1);
                  api.bitmap(8, 5, 0, 1, 9, 0, arrow);
                  api.bitmap(10, 3, 1, 0, 0, 6, wide);
                  api.bitmap(8, 5, 0, 0, 0, 0, arrow);
                  api.color3(1, 1, 1);
                  api.rect(20, 2, 28, 6);
                  uint32_t t = api.newTexture();
                  api.bindTexture(t);
                  api.filter(DRAW_LINEAR, DRAW_LINEAR);
                  api.upload(DRAW_RGB, 32, 32, DRAW_RGB, nullptr);
                  api.copyFrame(2, 1, 0, 0, 30, 30);
                  api.enable(DRAW_TEXTURE_2D);
                  api.begin(DRAW_QUADS);
                  api.texCoord(0, 0), api.vertex2(30, 30);
                  api.texCoord(1, 0), api.vertex2(64, 30);
                  api.texCoord(1, 1), api.vertex2(64, 64);
                  api.texCoord(0, 1), api.vertex2(30, 64);
                  api.end();
                  api.deleteTexture(t);
              }),
    };
    for (const Scene& s : scenes)
        expectSamePicture(s);
}

// ---- Matrix maths on the processor

// Expects two matrices equal within float rounding of values about 1 (or of their size).
void expectNearMatrix(const float* a, const float* b, float tolerance = 2e-6f) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a[i], b[i], tolerance * fmaxf(1.0f, fabsf(b[i]))) << "element " << i;
}

TEST_F(DrawLayerTest, ProcessorMatricesMatchOpenGl) {
    struct Case {
        const char* name;
        std::function<bool(float*)> processor; // false: no matrix
        std::function<void()> gl;              // multiplies the identity
    };
    const Case cases[] = {
        {"rotate about z", [](float* m) { return drawMatrixRotate(m, 30, 0, 0, 1), true; },
         [] { glRotatef(30, 0, 0, 1); }},
        {"rotate about a slanted axis, unnormalised",
         [](float* m) { return drawMatrixRotate(m, -77.5f, 2, -1, 0.5f), true; },
         [] { glRotatef(-77.5f, 2, -1, 0.5f); }},
        {"rotate by a whole turn and more", [](float* m) { return drawMatrixRotate(m, 450, 1, 1, 1), true; },
         [] { glRotatef(450, 1, 1, 1); }},
        {"translate", [](float* m) { return drawMatrixTranslate(m, 3, -4, 1e3f), true; },
         [] { glTranslatef(3, -4, 1e3f); }},
        {"scale", [](float* m) { return drawMatrixScale(m, 2, -0.5f, 0), true; },
         [] { glScalef(2, -0.5f, 0); }},
        {"ortho of the screen", [](float* m) { return drawMatrixOrtho(m, 0, 1280, 0, 720, 0, 1); },
         [] { glOrtho(0, 1280, 0, 720, 0, 1); }},
        {"ortho off centre", [](float* m) { return drawMatrixOrtho(m, -3, 5, 2, -7, -10, 4); },
         [] { glOrtho(-3, 5, 2, -7, -10, 4); }},
        {"frustum", [](float* m) { return drawMatrixFrustum(m, -1, 1.5, -0.8, 1, 0.5, 100); },
         [] { glFrustum(-1, 1.5, -0.8, 1, 0.5, 100); }},
        {"perspective of the show",
         [](float* m) { return drawMatrixPerspective(m, 45, 1280.0 / 720.0, 0.01, 10000); },
         [] { ViaGl().perspective(45, 1280.0 / 720.0, 0.01, 10000); }},
        {"wide perspective", [](float* m) { return drawMatrixPerspective(m, 120, 0.5, 1, 2); },
         [] { ViaGl().perspective(120, 0.5, 1, 2); }},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float mine[16], theirs[16];
        ASSERT_TRUE(c.processor(mine));
        glLoadIdentity();
        c.gl();
        glGetFloatv(GL_MODELVIEW_MATRIX, theirs);
        expectNearMatrix(mine, theirs);
    }
    glLoadIdentity();
    // The show's perspective to the last bit as the GLU perspective it was drawn with gave it
    // (those values, taken once): the show's view must not move a pixel.
    float show[16];
    ASSERT_TRUE(drawMatrixPerspective(show, 45, 1280.0 / 720.0, 0.01, 10000));
    const float GLU_SHOW[16] = {
        0x1.5ba592p+0f,  0, 0, 0, 0, 0x1.3504f4p+1f, 0, 0, 0, 0, -0x1.000022p+0f, -1, 0, 0,
        -0x1.47ae2ap-6f, 0};
    EXPECT_EQ(memcmp(show, GLU_SHOW, sizeof show), 0);
}

TEST_F(DrawLayerTest, ProcessorMultiplyAndDegenerateViews) {
    float a[16], b[16], product[16], theirs[16];
    drawMatrixRotate(a, 40, 1, 2, 3);
    drawMatrixFrustum(b, -1, 1, -1, 1, 1, 9);
    b[12] = 0.25f; // make it a general matrix
    drawMatrixMultiply(product, a, b);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(a);
    glMultMatrixf(b);
    glGetFloatv(GL_MODELVIEW_MATRIX, theirs);
    expectNearMatrix(product, theirs);
    drawMatrixMultiply(a, a, b); // in place
    expectNearMatrix(a, theirs);
    glLoadIdentity();

    // Degenerate views leave the matrix alone and say so.
    float m[16];
    const float untouched = 42.0f;
    for (float& v : m)
        v = untouched;
    EXPECT_FALSE(drawMatrixOrtho(m, 1, 1, 0, 1, 0, 1));
    EXPECT_FALSE(drawMatrixFrustum(m, -1, 1, -1, 1, 0, 10)); // near plane at the eye
    EXPECT_FALSE(drawMatrixFrustum(m, -1, 1, -1, 1, 5, 5));
    EXPECT_FALSE(drawMatrixPerspective(m, 45, 0, 1, 10));
    EXPECT_FALSE(drawMatrixPerspective(m, 0, 1, 1, 10));
    EXPECT_FALSE(drawMatrixPerspective(m, 45, 1, 3, 3));
    for (float v : m)
        EXPECT_EQ(v, untouched);
    drawMatrixRotate(m, 30, 0, 0, 0); // no axis: no turn
    float identity[16];
    drawMatrixIdentity(identity);
    EXPECT_EQ(memcmp(m, identity, sizeof m), 0);
}

TEST_F(DrawLayerTest, ProjectGivesWindowCoordinates) {
    struct Case {
        const char* name;
        std::function<void()> view;
        float point[3];
        float window[3]; // x, y in pixels, depth 0 to 1
    };
    // Turned a quarter about y and moved back, in a view 90 degrees high and twice as wide as high,
    // depth 1 to 3.
    auto turned = [] {
        drawViewport(0, 0, 64, 32);
        drawMatrixMode(DRAW_PROJECTION);
        drawLoadIdentity();
        drawPerspective(90, 2, 1, 3);
        drawMatrixMode(DRAW_MODELVIEW);
        drawTranslatef(0, 0, -2);
        drawRotatef(90, 0, 1, 0);
    };
    const Case cases[] = {
        // The centre column, a quarter up, half way to the far side of an orthographic box.
        {"orthographic, viewport off the corner",
         [] { drawViewport(7, 3, 50, 40); },
         {32, 16, 0.5f},
         {32, 13, 0.25f}},
        // Turned: (0, 0, 1) lands at (1, 0, -2), (0.5, 0.5, 0) at (0, 0.5, -2.5).
        {"perspective, turned", turned, {0, 0, 1}, {40, 16, 0.75f}},
        {"perspective, off the axis", turned, {0.5f, 0.5f, 0}, {32, 19.2f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLayer();
        c.view();
        float out[3];
        ASSERT_TRUE(drawProject(c.point[0], c.point[1], c.point[2], out));
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(out[i], c.window[i], 1e-4f) << "coordinate " << i;
    }
    // A point in the eye's plane has no window position, and the output is left alone.
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawPerspective(90, 1, 1, 3);
    drawMatrixMode(DRAW_MODELVIEW);
    drawLoadIdentity();
    float out[3] = {-1, -1, -1};
    EXPECT_FALSE(drawProject(1, 1, 0, out));
    EXPECT_EQ(out[0], -1.0f);
}

// ---- Textures

TEST_F(DrawLayerTest, MipmapLevelsHoldKnownMeans) {
    // Each level is the 2 x 2 mean of the one above, rounded (pairs, truncated, where one side is
    // already 1), as GLU's builder made them. Sides that are not powers of two are first scaled
    // to the nearest power of two, each new pixel the mean of the old pixels its box covers (as
    // GLU averages, truncated), each axis on its own: GLU also loses the last row when a picture
    // keeps its height (6 x 2 to 8 x 2, 1 x 6 to 1 x 8); the layer keeps it. Only the levels given
    // are checked.
    struct Case {
        int width, height;
        DrawFormat format;
        std::vector<uint8_t> in;
        std::vector<std::vector<uint8_t>> levels;
    };
    const Case cases[] = {
        // 102 / 4 rounds up, 181 / 4 down.
        {4,
         2,
         DRAW_ALPHA,
         {0, 10, 20, 31, 40, 52, 60, 70},
         {{0, 10, 20, 31, 40, 52, 60, 70}, {26, 45}, {35}}},
        {2, 2, DRAW_RGB, {10, 20, 30, 40, 50, 60, 70, 80, 90, 101, 111, 121}, {{}, {55, 65, 75}}},
        {1, 4, DRAW_ALPHA, {0, 7, 20, 255}, {{}, {3, 137}, {70}}},
        {5,
         3,
         DRAW_ALPHA,
         {0, 40, 80, 120, 160, 200, 240, 30, 70, 110, 150, 190, 230, 20, 60},
         {{8, 56, 104, 152, 141, 122, 70, 118, 191, 172, 70, 85, 158, 206, 104, 52},
          {82, 111, 182, 78},
          {113}}},
        {6,
         2,
         DRAW_ALPHA,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110},
         {{0, 6, 13, 20, 30, 36, 43, 50, 60, 66, 73, 80, 90, 96, 103, 110}}},
        {1, 6, DRAW_ALPHA, {0, 10, 20, 30, 40, 50}, {{0, 6, 13, 20, 30, 36, 43, 50}}},
        {5, 1, DRAW_ALPHA, {0, 37, 74, 111, 148}, {{7, 51, 96, 140}}}, // a shrunk axis: box means
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        uint32_t t = drawTextureCreate();
        drawBindTexture(t);
        imageUploadMipmaps(c.format, c.width, c.height, c.format, c.in.data());
        drawFlush();
        glBindTexture(GL_TEXTURE_2D, drawTextureApiName(t));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (size_t level = 0; level < c.levels.size(); level++) {
            if (c.levels[level].empty())
                continue;
            std::vector<uint8_t> got(c.levels[level].size() + 16, 0xEE);
            glGetTexImage(GL_TEXTURE_2D, (GLint)level, c.format == DRAW_ALPHA ? GL_ALPHA : GL_RGB,
                          GL_UNSIGNED_BYTE, got.data());
            got.resize(c.levels[level].size());
            EXPECT_EQ(got, c.levels[level]) << "level " << level;
        }
        GLint below = -1; // nothing below the last level given
        glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)c.levels.size(), GL_TEXTURE_WIDTH, &below);
        if (c.levels.size() > 1) {
            EXPECT_EQ(below, 0);
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        drawTextureDelete(t);
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- Shader programs and OpenGL calls

TEST_F(DrawLayerTest, ProgramsCompileAsGlslAndGlslEsCallersShadersIncluded) {
    ASSERT_NE(drawShaderCreate("uniform vec4 u_tint;\n"
                               "vec4 shade() { return texture2D(u_texture1, v_texcoord1.xy) * u_tint; }\n"),
              0u);
    std::string log;
    EXPECT_EQ(drawCheckPrograms(false, &log), 0) << "GLSL 1.20: " << log;
    EXPECT_EQ(drawCheckPrograms(true, &log), 0) << "GLSL ES 1.00: " << log;
    // GLSL 1.20 turns the integer into a float, GLSL ES 1.00 does not: the shader is made, and
    // the check finds it wanting in OpenGL ES, once for each of its three programs.
    ASSERT_NE(drawShaderCreate("vec4 shade() { float one = 1; return vec4(one); }\n"), 0u);
    EXPECT_EQ(drawCheckPrograms(true, &log), 3);
    EXPECT_NE(log, "");
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// Every command of OpenGL ES 2.0.
const std::set<std::string> ES2 = {"ActiveTexture",
                                   "AttachShader",
                                   "BindAttribLocation",
                                   "BindBuffer",
                                   "BindFramebuffer",
                                   "BindRenderbuffer",
                                   "BindTexture",
                                   "BlendColor",
                                   "BlendEquation",
                                   "BlendEquationSeparate",
                                   "BlendFunc",
                                   "BlendFuncSeparate",
                                   "BufferData",
                                   "BufferSubData",
                                   "CheckFramebufferStatus",
                                   "Clear",
                                   "ClearColor",
                                   "ClearDepthf",
                                   "ClearStencil",
                                   "ColorMask",
                                   "CompileShader",
                                   "CompressedTexImage2D",
                                   "CompressedTexSubImage2D",
                                   "CopyTexImage2D",
                                   "CopyTexSubImage2D",
                                   "CreateProgram",
                                   "CreateShader",
                                   "CullFace",
                                   "DeleteBuffers",
                                   "DeleteFramebuffers",
                                   "DeleteProgram",
                                   "DeleteRenderbuffers",
                                   "DeleteShader",
                                   "DeleteTextures",
                                   "DepthFunc",
                                   "DepthMask",
                                   "DepthRangef",
                                   "DetachShader",
                                   "Disable",
                                   "DisableVertexAttribArray",
                                   "DrawArrays",
                                   "DrawElements",
                                   "Enable",
                                   "EnableVertexAttribArray",
                                   "Finish",
                                   "Flush",
                                   "FramebufferRenderbuffer",
                                   "FramebufferTexture2D",
                                   "FrontFace",
                                   "GenBuffers",
                                   "GenerateMipmap",
                                   "GenFramebuffers",
                                   "GenRenderbuffers",
                                   "GenTextures",
                                   "GetActiveAttrib",
                                   "GetActiveUniform",
                                   "GetAttachedShaders",
                                   "GetAttribLocation",
                                   "GetBooleanv",
                                   "GetBufferParameteriv",
                                   "GetError",
                                   "GetFloatv",
                                   "GetFramebufferAttachmentParameteriv",
                                   "GetIntegerv",
                                   "GetProgramiv",
                                   "GetProgramInfoLog",
                                   "GetRenderbufferParameteriv",
                                   "GetShaderiv",
                                   "GetShaderInfoLog",
                                   "GetShaderPrecisionFormat",
                                   "GetShaderSource",
                                   "GetString",
                                   "GetTexParameterfv",
                                   "GetTexParameteriv",
                                   "GetUniformfv",
                                   "GetUniformiv",
                                   "GetUniformLocation",
                                   "GetVertexAttribfv",
                                   "GetVertexAttribiv",
                                   "GetVertexAttribPointerv",
                                   "Hint",
                                   "IsBuffer",
                                   "IsEnabled",
                                   "IsFramebuffer",
                                   "IsProgram",
                                   "IsRenderbuffer",
                                   "IsShader",
                                   "IsTexture",
                                   "LineWidth",
                                   "LinkProgram",
                                   "PixelStorei",
                                   "PolygonOffset",
                                   "ReadPixels",
                                   "ReleaseShaderCompiler",
                                   "RenderbufferStorage",
                                   "SampleCoverage",
                                   "Scissor",
                                   "ShaderBinary",
                                   "ShaderSource",
                                   "StencilFunc",
                                   "StencilFuncSeparate",
                                   "StencilMask",
                                   "StencilMaskSeparate",
                                   "StencilOp",
                                   "StencilOpSeparate",
                                   "TexImage2D",
                                   "TexParameterf",
                                   "TexParameterfv",
                                   "TexParameteri",
                                   "TexParameteriv",
                                   "TexSubImage2D",
                                   "Uniform1f",
                                   "Uniform1fv",
                                   "Uniform1i",
                                   "Uniform1iv",
                                   "Uniform2f",
                                   "Uniform2fv",
                                   "Uniform2i",
                                   "Uniform2iv",
                                   "Uniform3f",
                                   "Uniform3fv",
                                   "Uniform3i",
                                   "Uniform3iv",
                                   "Uniform4f",
                                   "Uniform4fv",
                                   "Uniform4i",
                                   "Uniform4iv",
                                   "UniformMatrix2fv",
                                   "UniformMatrix3fv",
                                   "UniformMatrix4fv",
                                   "UseProgram",
                                   "ValidateProgram",
                                   "VertexAttrib1f",
                                   "VertexAttrib1fv",
                                   "VertexAttrib2f",
                                   "VertexAttrib2fv",
                                   "VertexAttrib3f",
                                   "VertexAttrib3fv",
                                   "VertexAttrib4f",
                                   "VertexAttrib4fv",
                                   "VertexAttribPointer",
                                   "Viewport"};

// A source file's text with its comments and the insides of its string and character literals
// blanked out: what is left is code.
std::string codeOf(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string code = text.str();
    char quote = 0; // the quote of the literal being read, 0 outside literals
    for (size_t i = 0; i < code.size(); i++) {
        if (quote) {
            if (code[i] == quote) {
                quote = 0;
                continue;
            }
            if (code[i] == '\\' && i + 1 < code.size())
                code[i++] = ' ';
            code[i] = ' ';
        } else if (code[i] == '"' || code[i] == '\'') {
            quote = code[i];
        } else if (code.compare(i, 2, "//") == 0) {
            for (; i < code.size() && code[i] != '\n'; i++)
                code[i] = ' ';
        } else if (code.compare(i, 2, "/*") == 0) {
            size_t end = code.find("*/", i + 2);
            end = end == std::string::npos ? code.size() : end + 2;
            for (; i < end; i++)
                code[i] = code[i] == '\n' ? '\n' : ' ';
            i--;
        }
    }
    return code;
}

TEST(DrawLayerSource, OnlyTheLayerCallsOpenGlAndOnlyOpenGlEs2) {
    const std::filesystem::path root = PLOVNIK_SOURCE_DIR;
    const std::filesystem::path layer = root / "src/render/drawGl.cpp";
    const std::regex direct(R"(\b(gl[A-Z][A-Za-z0-9_]*|glu[A-Z][A-Za-z0-9_]*)\s*\(|GL/glu\.h)");

    // No file but the layer's door to OpenGL calls OpenGL or GLU, or includes GLU.
    int files = 0;
    for (const char* folder : {"src", "programs", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".inc") ||
                std::filesystem::equivalent(entry.path(), layer))
                continue;
            files++;
            std::string code = codeOf(entry.path());
            for (auto m = std::sregex_iterator(code.begin(), code.end(), direct); m != std::sregex_iterator();
                 ++m)
                ADD_FAILURE() << entry.path().lexically_relative(root) << " calls " << m->str();
        }
    }
    EXPECT_GT(files, 50);

    // The layer's table (in its private header) names only OpenGL ES 2.0 entry points.
    std::string table = codeOf(root / "src/render/drawInternal.h");
    std::set<std::string> listed;
    std::regex entry(R"(\bX\([^,\n]+,\s*(\w+),)");
    for (auto m = std::sregex_iterator(table.begin(), table.end(), entry); m != std::sregex_iterator(); ++m)
        listed.insert((*m)[1]);
    std::string code = codeOf(layer);
    EXPECT_GT(listed.size(), 20u);
    for (const std::string& name : listed)
        EXPECT_TRUE(ES2.count(name)) << "gl" << name << " is not an OpenGL ES 2.0 entry point";
    // Its calls go through the table, and only to listed entry points; nothing calls OpenGL or
    // GLU directly.
    std::regex tableCall(R"(\bes\.(\w+)\s*\()");
    int calls = 0;
    for (auto m = std::sregex_iterator(code.begin(), code.end(), tableCall); m != std::sregex_iterator();
         ++m) {
        calls++;
        EXPECT_TRUE(listed.count((*m)[1])) << "es." << (*m)[1] << " is not in the list";
    }
    EXPECT_GT(calls, 50);
    for (auto m = std::sregex_iterator(code.begin(), code.end(), direct); m != std::sregex_iterator(); ++m)
        ADD_FAILURE() << "the layer calls " << m->str() << " directly";

    // The layer reaches down only: none of its files includes SDL, the engine's core or the
    // window, and only its door to OpenGL includes OpenGL's header.
    const std::regex upward(R"(#\s*include\s*[<"](SDL|core/|GL/))");
    int layerFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "src/render")) {
        std::string name = entry.path().filename().string();
        if (name.rfind("draw", 0) != 0)
            continue;
        layerFiles++;
        std::ifstream file(entry.path());
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), upward); m != std::sregex_iterator();
             ++m)
            if (!(name == "drawGl.cpp" && (*m)[1] == "GL/"))
                ADD_FAILURE() << name << " includes " << m->str();
    }
    EXPECT_GE(layerFiles, 8);
}

// ---- Callers' shaders

// Expects the window's pixel at (x, y) to be the colour given, give or take a step of rounding.
void expectPixelNear(int x, int y, const int rgb[3]) {
    BenchPixel p = benchReadPixel(x, y);
    EXPECT_NEAR(p.r, rgb[0], 1) << "at " << x << ", " << y;
    EXPECT_NEAR(p.g, rgb[1], 1) << "at " << x << ", " << y;
    EXPECT_NEAR(p.b, rgb[2], 1) << "at " << x << ", " << y;
}

TEST_F(DrawLayerTest, CallersShadersDrawWhatTheyCompute) {
    const char* TINTED =
        "uniform vec4 u_tint;\n"
        "vec4 shade() { return texture2D(u_texture0, v_texcoord0.xy) * u_tint * v_color; }\n";
    uint32_t shader = drawShaderCreate(TINTED);
    ASSERT_NE(shader, 0u);
    EXPECT_EQ(drawShaderCreate(TINTED), shader) << "the same text gives the same number";
    EXPECT_NE(drawShaderCreate("vec4 shade() { return v_color; }\n"), shader);
    EXPECT_EQ(drawShaderCreate("vec4 shade() { return undeclared; }\n"), 0u);
    EXPECT_EQ(drawShaderCreate(nullptr), 0u);
    // The reason is one line: the compiler's first, naming what it did not know.
    std::string error;
    EXPECT_EQ(drawShaderCreate("vec4 shade() { return undeclared; }\n", &error), 0u);
    EXPECT_EQ(error.rfind("the shader does not compile: ", 0), 0u) << error;
    EXPECT_NE(error.find("undeclared"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(drawShaderCreate(nullptr, &error), 0u);
    EXPECT_EQ(error, "no shader text");

    // Two texels, nearest: orange opaque on the left, blue at alpha 0.4 on the right.
    const uint8_t texels[8] = {255, 128, 0, 255, 0, 64, 255, 102};
    uint32_t t = drawTextureCreate();
    drawBindTexture(t);
    drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
    drawTextureUpload(DRAW_RGBA, 2, 1, DRAW_RGBA, texels);

    struct Case {
        const char* name;
        std::function<void()> state;
        int left[3], right[3]; // pixels expected over a clear of 51 (0.2) grey
    };
    const Case cases[] = {
        {"as computed", [] {}, {128, 128, 0}, {0, 64, 255}},
        {"alpha threshold, greater",
         [] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_GREATER, 0.5f); },
         {128, 128, 0},
         {51, 51, 51}},
        {"alpha threshold, at or under",
         [] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_LEQUAL, 0.5f); },
         {51, 51, 51},
         {0, 64, 255}},
        {"blended",
         [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA); },
         {128, 128, 0},
         {31, 56, 133}},
    };
    const float tint[4] = {0.5f, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLayer();
        drawClearColor(0.2f, 0.2f, 0.2f, 1);
        drawClear(DRAW_CLEAR_COLOR);
        drawBindTexture(t);
        drawEnable(DRAW_TEXTURE_2D);
        c.state();
        drawUseShader(shader);
        drawShaderUniform(shader, "u_tint", 4, tint);
        drawBegin(DRAW_QUADS);
        drawTexCoord2f(0, 0), drawVertex2f(0, 0);
        drawTexCoord2f(1, 0), drawVertex2f(SIZE, 0);
        drawTexCoord2f(1, 1), drawVertex2f(SIZE, SIZE);
        drawTexCoord2f(0, 1), drawVertex2f(0, SIZE);
        drawEnd();
        drawUseShader(0);
        expectPixelNear(SIZE / 4, SIZE / 2, c.left);
        expectPixelNear(3 * SIZE / 4, SIZE / 2, c.right);
    }

    // A batch keeps the uniform values it was drawn with; back on the layer's own colouring, the
    // texel is only modulated by the colour.
    resetLayer();
    drawBindTexture(t);
    drawEnable(DRAW_TEXTURE_2D);
    drawUseShader(shader);
    drawShaderUniform(shader, "u_tint", 4, tint);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0), drawVertex2f(0, 0);
    drawTexCoord2f(0.5f, 0), drawVertex2f(SIZE / 2, 0);
    drawTexCoord2f(0.5f, 1), drawVertex2f(SIZE / 2, SIZE / 2);
    drawTexCoord2f(0, 1), drawVertex2f(0, SIZE / 2);
    drawEnd();
    const float green[4] = {0, 1, 0, 1};
    drawShaderUniform(shader, "u_tint", 4, green);
    drawRectf(0, SIZE / 2, SIZE / 2, SIZE); // texel (0, 0) from the last coordinates: orange, tinted
    drawPushState();
    drawUseShader(0);
    drawColor3f(1, 0.5f, 1);
    drawRectf(SIZE / 2, 0, SIZE, SIZE / 2);
    drawPopState();
    drawRectf(SIZE / 2, SIZE / 2, SIZE, SIZE); // the shader again, brought back by the pop
    drawUseShader(0);
    const struct {
        int x, y;
        int rgb[3];
    } expected[] = {
        {16, 16, {128, 128, 0}}, {16, 48, {0, 128, 0}}, {48, 16, {255, 64, 0}}, {48, 48, {0, 128, 0}}};
    for (const auto& e : expected)
        expectPixelNear(e.x, e.y, e.rgb);
    drawTextureDelete(t);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- The frame as a texture

TEST_F(DrawLayerTest, FramesTakenAreHandedOverAndUntakenOnesReachTheWindow) {
    auto drawScene = [] {
        drawClearColor(0.1f, 0.2f, 0.3f, 1);
        drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
        gradientScene(ViaLayer(), [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE); });
        drawDisable(DRAW_BLEND);
    };
    // The largest difference of a colour channel between two pictures with the given bytes per
    // pixel: the renderer rounds a window's pixels and a texture's a step apart here and there.
    auto worstDifference = [](const std::vector<uint8_t>& a, int aStep, const std::vector<uint8_t>& b,
                              int bStep) {
        int worst = 0;
        for (int i = 0; i < SIZE * SIZE; i++)
            for (int c = 0; c < 3; c++)
                worst = std::max(worst, abs(a[i * aStep + c] - b[i * bStep + c]));
        return worst;
    };
    auto textureRgb = [](uint32_t texture) {
        std::vector<uint8_t> rgb(SIZE * SIZE * 3);
        drawFlush();
        glBindTexture(GL_TEXTURE_2D, drawTextureApiName(texture));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgb;
    };
    uint32_t copy = drawTextureCreate();
    drawBindTexture(copy);
    drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
    drawTextureUpload(DRAW_RGBA, SIZE, SIZE, DRAW_RGBA, nullptr);
    drawBindTexture(0);

    // The first frame whose picture is taken is drawn in the window, and copied.
    frameBegin(SIZE, SIZE);
    drawScene();
    std::vector<uint8_t> drawn = readWindow();
    FrameTexture first;
    ASSERT_TRUE(frameTake(0, 0, SIZE, SIZE, copy, SIZE, &first));
    EXPECT_EQ(first.texture, copy);
    EXPECT_EQ(first.s1, 1.0f);
    std::vector<uint8_t> copied = textureRgb(copy);
    frameEnd();

    // The next is drawn off screen and handed over as it is, the same picture as the copy, with
    // the corners of the rectangle asked for.
    frameBegin(SIZE, SIZE);
    drawScene();
    FrameTexture second;
    ASSERT_TRUE(frameTake(8, 4, SIZE - 8, SIZE - 4, copy, SIZE, &second));
    EXPECT_NE(second.texture, copy);
    EXPECT_NE(second.texture, 0u);
    EXPECT_EQ(second.s0, 8.0f / SIZE);
    EXPECT_EQ(second.t0, 4.0f / SIZE);
    EXPECT_EQ(second.s1, 1.0f);
    EXPECT_EQ(second.t1, 1.0f);
    EXPECT_LE(worstDifference(textureRgb(second.texture), 3, copied, 3), 1);
    drawClearColor(1, 0, 0, 1); // the window's pixels are the caller's to redraw
    drawClear(DRAW_CLEAR_COLOR);
    frameEnd();

    // A frame drawn off screen and not taken reaches the window unchanged at its end, with the
    // state it was drawn with still set.
    frameBegin(SIZE, SIZE);
    drawScene();
    drawEnable(DRAW_BLEND);
    drawViewport(1, 2, 30, 40);
    frameEnd();
    EXPECT_TRUE(drawIsEnabled(DRAW_BLEND));
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 40);
    EXPECT_LE(worstDifference(readWindow(), 4, drawn, 4), 1);

    // After a frame nobody took, frames are drawn in the window again.
    resetLayer();
    frameBegin(SIZE, SIZE);
    drawColor3f(0, 1, 0);
    drawRectf(0, 0, SIZE, SIZE);
    frameEnd();
    EXPECT_EQ(benchReadPixel(5, 5).g, 255);
    drawTextureDelete(copy);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- State record and queries

TEST_F(DrawLayerTest, QueriesReadWhatWasSetAndPopStateRestores) {
    drawEnable(DRAW_BLEND);
    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE);
    drawEnable(DRAW_ALPHA_TEST);
    drawAlphaFunc(DRAW_GEQUAL, 0.25f);
    drawDepthFunc(DRAW_LEQUAL);
    drawDepthMask(false);
    drawLineWidth(3);
    drawPointSize(5);
    drawPolygonMode(DRAW_LINE);
    drawClearColor(0.25f, 0.5f, 0.75f, 1);
    drawColor4ub(255, 0, 51, 255);
    drawActiveTexture(1);
    drawEnable(DRAW_TEXTURE_2D);
    drawEnable(DRAW_TEXTURE_GEN_T);
    drawTextureEnv(DRAW_COMBINE);
    drawMatrixMode(DRAW_PROJECTION);

    // What the state should read now; checked before a push, after changes, and after the pop.
    auto expectSet = [] {
        DrawBlendFactor src, dst;
        drawGetBlendFunc(&src, &dst);
        EXPECT_EQ(src, DRAW_SRC_ALPHA);
        EXPECT_EQ(dst, DRAW_ONE);
        DrawCompare func;
        float ref;
        drawGetAlphaFunc(&func, &ref);
        EXPECT_EQ(func, DRAW_GEQUAL);
        EXPECT_EQ(ref, 0.25f);
        EXPECT_TRUE(drawIsEnabled(DRAW_BLEND));
        EXPECT_TRUE(drawIsEnabled(DRAW_ALPHA_TEST));
        EXPECT_FALSE(drawIsEnabled(DRAW_DEPTH_TEST));
        EXPECT_EQ(drawGetDepthFunc(), DRAW_LEQUAL);
        EXPECT_FALSE(drawGetDepthMask());
        EXPECT_EQ(drawGetLineWidth(), 3.0f);
        EXPECT_EQ(drawGetPointSize(), 5.0f);
        EXPECT_EQ(drawGetPolygonMode(), DRAW_LINE);
        float c[4];
        drawGetClearColor(c);
        EXPECT_EQ(c[2], 0.75f);
        drawGetColor(c);
        EXPECT_EQ(c[0], 1.0f);
        EXPECT_EQ(c[2], 0.2f);
        EXPECT_EQ(drawGetActiveTexture(), 1);
        EXPECT_TRUE(drawIsEnabled(DRAW_TEXTURE_2D));
        EXPECT_TRUE(drawIsEnabled(DRAW_TEXTURE_GEN_T));
        EXPECT_FALSE(drawIsEnabled(DRAW_TEXTURE_GEN_S));
        EXPECT_EQ(drawGetTextureEnv(), DRAW_COMBINE);
        EXPECT_EQ(drawGetMatrixMode(), DRAW_PROJECTION);
    };
    expectSet();
    drawPushState();
    drawDisable(DRAW_BLEND);
    drawBlendFunc(DRAW_ZERO, DRAW_SRC_COLOR);
    drawAlphaFunc(DRAW_LESS, 0.5f);
    drawEnable(DRAW_DEPTH_TEST);
    drawDepthFunc(DRAW_ALWAYS);
    drawDepthMask(true);
    drawLineWidth(1);
    drawPointSize(2);
    drawPolygonMode(DRAW_FILL);
    drawClearColor(0, 0, 0, 0);
    drawColor3f(0, 1, 0);
    drawDisable(DRAW_TEXTURE_2D);
    drawTextureEnv(DRAW_REPLACE);
    drawActiveTexture(0);
    drawMatrixMode(DRAW_MODELVIEW);
    EXPECT_FALSE(drawIsEnabled(DRAW_BLEND));
    EXPECT_EQ(drawGetActiveTexture(), 0);
    EXPECT_EQ(drawGetPolygonMode(), DRAW_FILL);
    drawPopState();
    expectSet();

    // The bound texture is per unit, and the viewport reads back as set.
    uint32_t t = drawTextureCreate();
    drawBindTexture(t);
    EXPECT_EQ(drawGetBoundTexture(), t);
    drawActiveTexture(0);
    EXPECT_EQ(drawGetBoundTexture(), 0u);
    drawActiveTexture(1);
    drawTextureDelete(t);
    EXPECT_EQ(drawGetBoundTexture(), 0u);
    drawActiveTexture(0);
    drawViewport(1, 2, 30, 40);
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 40);
    EXPECT_GE(drawGetMaxTextureSize(), 2048);
    EXPECT_EQ(drawGetTextureUnits(), 2);

    // Errors come back with the codes every API shares, and once only.
    drawPopState(); // nothing pushed
    EXPECT_EQ(drawGetError(), DRAW_STACK_UNDERFLOW);
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- Handles

// Starting the layer again (drawInit) ends every object of its last start: a handle of it names
// nothing, so each call that takes one does nothing and reports nothing, and above all does not
// reach the object of the new start that now has its slot.
TEST_F(DrawLayerTest, HandlesOfAnEarlierStartNameNothing) {
    auto makeTexture = [](uint8_t r, uint8_t g) {
        uint32_t t = drawTextureCreate();
        drawBindTexture(t);
        drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
        const uint8_t texel[4] = {r, g, 0, 255};
        drawTextureUpload(DRAW_RGBA, 1, 1, DRAW_RGBA, texel);
        drawBindTexture(0);
        return t;
    };
    // The first objects of each start, so that the second start's take the first's slots.
    ASSERT_TRUE(drawInit(windowGetProcAddress, SIZE, SIZE));
    resetLayer();
    uint32_t old = makeTexture(255, 0);
    DrawTarget oldTarget;
    ASSERT_TRUE(drawTargetCreate(&oldTarget, 8, 8, false));
    ASSERT_TRUE(drawInit(windowGetProcAddress, SIZE / 2, SIZE / 4));
    int viewport[4];
    drawGetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), std::vector<int>({0, 0, SIZE / 2, SIZE / 4}));
    resetLayer();
    uint32_t fresh = makeTexture(0, 255);
    DrawTarget freshTarget;
    ASSERT_TRUE(drawTargetCreate(&freshTarget, 8, 8, false));
    EXPECT_NE(fresh, old);
    EXPECT_NE(freshTarget.handle, oldTarget.handle);
    EXPECT_FALSE(drawTextureAlive(old));
    EXPECT_FALSE(drawTargetAlive(&oldTarget));

    const uint8_t red[4] = {255, 0, 0, 255};
    const struct {
        const char* call;
        std::function<void()> make;
    } calls[] = {
        {"bind",
         [&] {
             drawBindTexture(fresh);
             drawBindTexture(old);
             EXPECT_EQ(drawGetBoundTexture(), 0u) << "binds none";
         }},
        {"edit and upload",
         [&] {
             drawBindTexture(old);
             drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
             drawTextureWrap(DRAW_REPEAT, DRAW_REPEAT);
             drawTextureUpload(DRAW_RGBA, 1, 1, DRAW_RGBA, red);
             drawTextureUploadLevel(0, DRAW_RGBA, 1, 1, DRAW_RGBA, red);
             drawCopyFrameToTexture(0, 0, 0, 0, 1, 1);
         }},
        {"delete", [&] { drawTextureDelete(old); }},
        {"API name", [&] { EXPECT_EQ(drawTextureApiName(old), 0u); }},
        {"target bind",
         [&] {
             drawTargetBind(&oldTarget);
             EXPECT_EQ(drawTargetCurrent().handle, 0u) << "drawing stays in the window";
         }},
        {"target texture", [&] { EXPECT_EQ(drawTargetTexture(&oldTarget), 0u); }},
        {"target delete",
         [&] {
             DrawTarget copy = oldTarget;
             drawTargetDelete(&copy);
             EXPECT_EQ(copy.handle, 0u);
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        c.make();
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
        EXPECT_TRUE(drawTextureAlive(fresh));
        EXPECT_TRUE(drawTargetAlive(&freshTarget));
    }
    // The new texture still holds its own green texel: nothing above reached it.
    resetLayer();
    drawBindTexture(fresh);
    drawEnable(DRAW_TEXTURE_2D);
    drawRectf(0, 0, 8, 8);
    BenchPixel p = benchReadPixel(4, 4);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    drawTextureDelete(fresh);
    drawTargetDelete(&freshTarget);
    EXPECT_FALSE(drawTextureAlive(fresh));
    EXPECT_FALSE(drawTargetAlive(&freshTarget));
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

// ---- Render targets

TEST_F(DrawLayerTest, RenderTargetsHoldWhatIsDrawnIntoThem) {
    ASSERT_TRUE(drawHasRenderTargets());
    DrawTarget target;
    ASSERT_TRUE(drawTargetCreate(&target, 16, 8, true));
    EXPECT_NE(drawTargetTexture(&target), 0u);

    // Into the target: a red left half over a blue clear, at the target's own size.
    drawTargetBind(&target);
    drawViewport(0, 0, 16, 8);
    drawClearColor(0, 0, 1, 1);
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    drawMatrixMode(DRAW_PROJECTION);
    drawLoadIdentity();
    drawOrtho(0, 16, 0, 8, -1, 1);
    drawMatrixMode(DRAW_MODELVIEW);
    drawColor3f(1, 0, 0);
    drawRectf(0, 0, 8, 8);
    uint8_t rgba[16 * 8 * 4];
    drawReadPixels(0, 0, 16, 8, DRAW_RGBA, rgba);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[(15 * 4) + 2], 255);
    drawTargetUnbind();

    // The window is untouched until the target's texture is drawn into it: stretched over the
    // lower half, and its corner texel alone (the texture coordinates left at (0, 0)) above.
    resetLayer();
    EXPECT_EQ(benchReadPixel(4, 4).b, 0);
    drawBindTexture(drawTargetTexture(&target));
    drawEnable(DRAW_TEXTURE_2D);
    drawTexCoord2f(0, 0);
    drawRectf(0, 32, 64, 48);
    drawBegin(DRAW_QUADS);
    drawTexCoord2f(0, 0), drawVertex2f(0, 0);
    drawTexCoord2f(1, 0), drawVertex2f(64, 0);
    drawTexCoord2f(1, 1), drawVertex2f(64, 32);
    drawTexCoord2f(0, 1), drawVertex2f(0, 32);
    drawEnd();
    const struct {
        int x, y;
        uint8_t r, b;
    } expected[] = {{8, 16, 255, 0}, {56, 16, 0, 255}, {56, 40, 255, 0}, {56, 56, 0, 0}};
    for (const auto& e : expected) {
        BenchPixel p = benchReadPixel(e.x, e.y);
        EXPECT_EQ(p.r, e.r) << e.x << ", " << e.y;
        EXPECT_EQ(p.b, e.b) << e.x << ", " << e.y;
    }
    drawTargetDelete(&target);
    EXPECT_EQ(target.handle, 0u);
    drawTargetDelete(&target); // twice is harmless
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);

    // Sizes the API cannot hold are refused with a zeroed record.
    const int bad[][2] = {{0, 8}, {8, -1}, {drawGetMaxTextureSize() + 1, 8}};
    for (const int* size : bad) {
        DrawTarget refused;
        EXPECT_FALSE(drawTargetCreate(&refused, size[0], size[1], false));
        EXPECT_EQ(refused.handle, 0u);
        EXPECT_EQ(drawTargetTexture(&refused), 0u);
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

} // namespace
