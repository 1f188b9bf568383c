// The drawing layer: pictures drawn through it equal, byte for byte, those drawn with the OpenGL
// calls it stands for (primitives, blending, alpha threshold, textures, texture units, generated
// coordinates, matrices, glyphs); its processor matrix maths equal OpenGL's and GLU's. The
// programmable back end draws the same pictures as the forwarding one, its programs compile as
// GLSL 1.20 and GLSL ES 1.00, it calls only OpenGL ES 2.0 entry points and its mipmaps equal GLU's.
// With either back end: projection matches GLU, state queries read what was set, render targets
// hold what is drawn into them, and calls without a context do nothing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/window.h"
#include "render/draw.h"
#include "render/gl.h"
#include "support/testbench.h"

namespace {

const int SIZE = 64; // the window's side in pixels

// Pixels of the whole window, rows bottom first.
std::vector<BenchPixel> readWindow() {
    return benchReadRegion(0, 0, SIZE, SIZE);
}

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

// Modules may draw before the window exists (a scene's clean-up checks for errors) or after it
// has closed: with either back end the calls do nothing, report nothing and make nothing.
TEST(DrawLayerWithoutContext, CallsDoNothingHarmful) {
    for (DrawBackend backend : {DRAW_BACKEND_SHADERS, DRAW_BACKEND_FIXED}) {
        SCOPED_TRACE(backend == DRAW_BACKEND_FIXED ? "forwarding back end" : "programmable back end");
        drawUseBackend(backend);
        drawInit();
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
        uint8_t pixel[4] = {1, 2, 3, 4};
        drawReadPixels(0, 0, 1, 1, DRAW_RGBA, pixel);
        EXPECT_EQ(pixel[0], 1);
        DrawTarget target;
        EXPECT_FALSE(drawTargetCreate(&target, 8, 8, false));
        EXPECT_EQ(target.framebuffer, 0u);
        drawDeinit();
    }
}

class DrawLayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(SIZE, SIZE));
        openGlExtensionsInit();
        // These cases compare the layer with OpenGL drawing the same thing itself, so they use
        // the forwarding back end, which shares OpenGL's state; the programmable back end is
        // compared with the forwarding one further down.
        drawUseBackend(DRAW_BACKEND_FIXED);
        drawInit();
    }
    static void TearDownTestSuite() {
        drawDeinit();
        benchCloseWindow();
    }

    // OpenGL's defaults for everything the cases touch, a black frame and a unit-square view.
    static void resetState() {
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

    // The same picture twice: once drawn through the layer, once with OpenGL.
    static void expectSamePicture(const std::function<void()>& layer, const std::function<void()>& gl) {
        resetState();
        layer();
        std::vector<BenchPixel> viaLayer = readWindow();
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        resetState();
        gl();
        std::vector<BenchPixel> viaGl = readWindow();
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        int differing = 0, lit = 0;
        for (size_t i = 0; i < viaGl.size(); i++) {
            differing += memcmp(&viaLayer[i], &viaGl[i], sizeof(BenchPixel)) != 0;
            lit += viaGl[i].r + viaGl[i].g + viaGl[i].b > 0;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(lit, 0) << "the case drew nothing, so it shows nothing";
    }
};

// Five vertices with their own colours, the shape every primitive case draws.
const float SHAPE[5][6] = {{8, 8, 1, 0, 0, 1},
                           {56, 12, 0, 1, 0, 1},
                           {50, 56, 0, 0, 1, 0.5f},
                           {12, 50, 1, 1, 0, 0.8f},
                           {32, 30, 1, 0, 1, 1}};

TEST_F(DrawLayerTest, PrimitivesMatchOpenGl) {
    struct Case {
        const char* name;
        DrawPrimitive layer;
        GLenum gl;
        int count;
        float size; // point size and line width
        bool smooth;
    };
    const Case cases[] = {
        {"points", DRAW_POINTS, GL_POINTS, 5, 1, false},
        {"round points", DRAW_POINTS, GL_POINTS, 5, 7, true},
        {"lines", DRAW_LINES, GL_LINES, 4, 1, false},
        {"wide smooth lines", DRAW_LINES, GL_LINES, 4, 3, true},
        {"line strip", DRAW_LINE_STRIP, GL_LINE_STRIP, 5, 2, false},
        {"line loop", DRAW_LINE_LOOP, GL_LINE_LOOP, 4, 1, true},
        {"triangles", DRAW_TRIANGLES, GL_TRIANGLES, 3, 1, false},
        {"strip", DRAW_TRIANGLE_STRIP, GL_TRIANGLE_STRIP, 5, 1, false},
        {"fan", DRAW_TRIANGLE_FAN, GL_TRIANGLE_FAN, 5, 1, false},
        {"quads", DRAW_QUADS, GL_QUADS, 4, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSamePicture(
            [&] {
                drawPointSize(c.size);
                drawLineWidth(c.size);
                if (c.smooth) {
                    drawEnable(DRAW_POINT_SMOOTH);
                    drawEnable(DRAW_LINE_SMOOTH);
                    drawEnable(DRAW_BLEND);
                    drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
                }
                drawBegin(c.layer);
                for (int i = 0; i < c.count; i++) {
                    drawColor4f(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4], SHAPE[i][5]);
                    drawVertex2f(SHAPE[i][0], SHAPE[i][1]);
                }
                drawEnd();
            },
            [&] {
                glPointSize(c.size);
                glLineWidth(c.size);
                if (c.smooth) {
                    glEnable(GL_POINT_SMOOTH);
                    glEnable(GL_LINE_SMOOTH);
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                }
                glBegin(c.gl);
                for (int i = 0; i < c.count; i++) {
                    glColor4f(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4], SHAPE[i][5]);
                    glVertex2f(SHAPE[i][0], SHAPE[i][1]);
                }
                glEnd();
            });
    }
}

TEST_F(DrawLayerTest, BlendingAlphaDepthAndFillMatchOpenGl) {
    // Each case draws a grey background rectangle and a gradient quad over it at z 0.5.
    struct Case {
        const char* name;
        std::function<void()> layer, gl;
    };
    auto layerScene = [](const std::function<void()>& state) {
        drawColor3f(0.4f, 0.4f, 0.4f);
        drawRectf(4, 4, 40, 60);
        state();
        drawBegin(DRAW_QUADS);
        drawColor4f(1, 0, 0, 0);
        drawVertex3f(10, 10, 0.5f);
        drawColor4ub(0, 255, 0, 128);
        drawVertex3f(60, 10, 0.5f);
        drawColor4f(0, 0, 1, 1);
        drawVertex3f(60, 60, -0.5f);
        drawColor3f(1, 1, 1);
        drawVertex3f(10, 60, -0.5f);
        drawEnd();
    };
    auto glScene = [](const std::function<void()>& state) {
        glColor3f(0.4f, 0.4f, 0.4f);
        glRectf(4, 4, 40, 60);
        state();
        glBegin(GL_QUADS);
        glColor4f(1, 0, 0, 0);
        glVertex3f(10, 10, 0.5f);
        glColor4ub(0, 255, 0, 128);
        glVertex3f(60, 10, 0.5f);
        glColor4f(0, 0, 1, 1);
        glVertex3f(60, 60, -0.5f);
        glColor3f(1, 1, 1);
        glVertex3f(10, 60, -0.5f);
        glEnd();
    };
    const Case cases[] = {
        {"alpha blending",
         [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA); },
         [] { glEnable(GL_BLEND), glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
        {"additive", [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_ONE, DRAW_ONE); },
         [] { glEnable(GL_BLEND), glBlendFunc(GL_ONE, GL_ONE); }},
        {"multiply", [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_DST_COLOR, DRAW_ZERO); },
         [] { glEnable(GL_BLEND), glBlendFunc(GL_DST_COLOR, GL_ZERO); }},
        {"source colour",
         [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE_MINUS_SRC_COLOR); },
         [] { glEnable(GL_BLEND), glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR); }},
        {"alpha threshold", [] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_GREATER, 0.6f); },
         [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_GREATER, 0.6f); }},
        {"alpha threshold at or under", [] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_LEQUAL, 0.3f); },
         [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_LEQUAL, 0.3f); }},
        {"depth test", [] { drawEnable(DRAW_DEPTH_TEST), drawDepthFunc(DRAW_LEQUAL); },
         [] { glEnable(GL_DEPTH_TEST), glDepthFunc(GL_LEQUAL); }},
        {"outlines", [] { drawPolygonMode(DRAW_LINE); }, [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSamePicture([&] { layerScene(c.layer); }, [&] { glScene(c.gl); });
    }
    // The background first fills depth at z 0, so the quad's near half only passes with GEQUAL.
    expectSamePicture(
        [&] {
            drawEnable(DRAW_DEPTH_TEST);
            drawDepthFunc(DRAW_ALWAYS);
            layerScene([] { drawDepthFunc(DRAW_GEQUAL); });
        },
        [&] {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glScene([] { glDepthFunc(GL_GEQUAL); });
        });
}

TEST_F(DrawLayerTest, TexturesMatchOpenGl) {
    struct Case {
        const char* name;
        DrawFormat format;
        GLint glFormat;
        DrawFormat source;
        GLenum glSource;
        int channels;
        bool mipmaps;
        DrawTextureEnv env;
        GLenum glEnv;
    };
    const Case cases[] = {
        {"RGBA, modulated", DRAW_RGBA, GL_RGBA, DRAW_RGBA, GL_RGBA, 4, false, DRAW_MODULATE, GL_MODULATE},
        {"RGB", DRAW_RGB, GL_RGB, DRAW_RGB, GL_RGB, 3, false, DRAW_REPLACE, GL_REPLACE},
        {"RGB from RGBA", DRAW_RGB, GL_RGB, DRAW_RGBA, GL_RGBA, 4, false, DRAW_MODULATE, GL_MODULATE},
        {"alpha", DRAW_ALPHA, GL_ALPHA8, DRAW_ALPHA, GL_ALPHA, 1, false, DRAW_MODULATE, GL_MODULATE},
        {"BGRA source", DRAW_RGBA, GL_RGBA, DRAW_BGRA, GL_BGRA, 4, false, DRAW_MODULATE, GL_MODULATE},
        {"mipmapped RGBA", DRAW_RGBA, GL_RGBA, DRAW_RGBA, GL_RGBA, 4, true, DRAW_MODULATE, GL_MODULATE},
        {"mipmapped RGB", DRAW_RGB, GL_RGB, DRAW_RGB, GL_RGB, 3, true, DRAW_REPLACE, GL_REPLACE},
    };
    // A turned quad, magnified on one side and minified on the other, with texture coordinates
    // beyond 1 so that wrapping shows.
    const float quad[4][4] = {{0, 0, 4, 20}, {3, 0, 40, 2}, {3, 3, 60, 44}, {0, 3, 20, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = checker(c.channels);
        GLuint viaLayer = 0, viaGl = 0;
        expectSamePicture(
            [&] {
                viaLayer = drawTextureCreate();
                drawBindTexture(viaLayer);
                drawTextureFilter(c.mipmaps ? DRAW_LINEAR_MIPMAP_LINEAR : DRAW_NEAREST, DRAW_LINEAR);
                drawTextureWrap(DRAW_REPEAT, DRAW_CLAMP_TO_EDGE);
                if (c.mipmaps)
                    drawTextureUploadMipmaps(c.format, PICTURE_W, PICTURE_H, c.source, pixels.data());
                else
                    drawTextureUpload(c.format, PICTURE_W, PICTURE_H, c.source, pixels.data());
                drawEnable(DRAW_TEXTURE_2D);
                drawTextureEnv(c.env);
                drawEnable(DRAW_BLEND);
                drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
                drawColor4f(1, 0.5f, 1, 1);
                drawBegin(DRAW_QUADS);
                for (const float* q : quad) {
                    drawTexCoord2f(q[0], q[1]);
                    drawVertex2f(q[2], q[3]);
                }
                drawEnd();
            },
            [&] {
                glGenTextures(1, &viaGl);
                glBindTexture(GL_TEXTURE_2D, viaGl);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                c.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                if (c.mipmaps)
                    gluBuild2DMipmaps(GL_TEXTURE_2D, c.glFormat, PICTURE_W, PICTURE_H, c.glSource,
                                      GL_UNSIGNED_BYTE, pixels.data());
                else
                    glTexImage2D(GL_TEXTURE_2D, 0, c.glFormat, PICTURE_W, PICTURE_H, 0, c.glSource,
                                 GL_UNSIGNED_BYTE, pixels.data());
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                glEnable(GL_TEXTURE_2D);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.glEnv);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glColor4f(1, 0.5f, 1, 1);
                glBegin(GL_QUADS);
                for (const float* q : quad) {
                    glTexCoord2f(q[0], q[1]);
                    glVertex2f(q[2], q[3]);
                }
                glEnd();
            });
        drawTextureDelete(viaLayer);
        glDeleteTextures(1, &viaGl);
    }
}

TEST_F(DrawLayerTest, TwoUnitsAndGeneratedCoordinatesMatchOpenGl) {
    ASSERT_EQ(drawGetTextureUnits(), 2);
    std::vector<uint8_t> rgba = checker(4), rgb = checker(3);
    GLuint textures[2];
    glGenTextures(2, textures);
    for (int i = 0; i < 2; i++) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, i ? GL_RGB : GL_RGBA, PICTURE_W, PICTURE_H, 0, i ? GL_RGB : GL_RGBA,
                     GL_UNSIGNED_BYTE, i ? rgb.data() : rgba.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    const float planeS[4] = {1.0f / 32, 0, 0, 0}, planeT[4] = {0.01f, 1.0f / 16, 0, 0.25f};

    // Unit 1 multiplies unit 0's result by its own texture in the combine mode; its coordinates
    // are generated from eye planes.
    expectSamePicture(
        [&] {
            drawActiveTexture(0);
            drawEnable(DRAW_TEXTURE_2D);
            drawBindTexture(textures[0]);
            drawActiveTexture(1);
            drawEnable(DRAW_TEXTURE_2D);
            drawBindTexture(textures[1]);
            drawTextureEnv(DRAW_COMBINE);
            drawTexGenEyePlane(DRAW_GEN_S, planeS);
            drawTexGenEyePlane(DRAW_GEN_T, planeT);
            drawEnable(DRAW_TEXTURE_GEN_S);
            drawEnable(DRAW_TEXTURE_GEN_T);
            drawActiveTexture(0);
            drawBegin(DRAW_TRIANGLE_FAN);
            drawMultiTexCoord2f(0, 0, 0);
            drawVertex2f(2, 2);
            drawMultiTexCoord2f(0, 2, 0);
            drawVertex2f(62, 6);
            drawMultiTexCoord2f(0, 2, 2);
            drawVertex2f(58, 62);
            drawMultiTexCoord2f(0, 0, 2);
            drawVertex2f(4, 58);
            drawEnd();
        },
        [&] {
            glActiveTextureARB_ptr(GL_TEXTURE0);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, textures[0]);
            glActiveTextureARB_ptr(GL_TEXTURE1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, textures[1]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(GL_S, GL_EYE_PLANE, planeS);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(GL_T, GL_EYE_PLANE, planeT);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glActiveTextureARB_ptr(GL_TEXTURE0);
            glBegin(GL_TRIANGLE_FAN);
            glMultiTexCoord2fARB_ptr(GL_TEXTURE0, 0, 0);
            glVertex2f(2, 2);
            glMultiTexCoord2fARB_ptr(GL_TEXTURE0, 2, 0);
            glVertex2f(62, 6);
            glMultiTexCoord2fARB_ptr(GL_TEXTURE0, 2, 2);
            glVertex2f(58, 62);
            glMultiTexCoord2fARB_ptr(GL_TEXTURE0, 0, 2);
            glVertex2f(4, 58);
            glEnd();
        });
    glDeleteTextures(2, textures);
}

TEST_F(DrawLayerTest, MatricesMatchOpenGl) {
    // A turned, scaled and moved cube face under a perspective, then an orthographic overlay
    // drawn inside pushed matrices, then a frustum view; the last triangle shows that the pops
    // brought the earlier matrices back.
    auto triangle = [](bool layer) {
        if (layer) {
            drawBegin(DRAW_TRIANGLES);
            drawColor3f(1, 0.5f, 0), drawVertex3f(-1, -1, 0);
            drawColor3f(0, 1, 0.5f), drawVertex3f(1, -1, 0);
            drawColor3f(0.5f, 0, 1), drawVertex3f(0, 1, 0.5f);
            drawEnd();
        } else {
            glBegin(GL_TRIANGLES);
            glColor3f(1, 0.5f, 0), glVertex3f(-1, -1, 0);
            glColor3f(0, 1, 0.5f), glVertex3f(1, -1, 0);
            glColor3f(0.5f, 0, 1), glVertex3f(0, 1, 0.5f);
            glEnd();
        }
    };
    const float shear[16] = {1, 0.2f, 0, 0, 0.1f, 1, 0, 0, 0, 0, 1, 0, 0.3f, 0, 0, 1};
    expectSamePicture(
        [&] {
            drawMatrixMode(DRAW_PROJECTION);
            drawLoadIdentity();
            drawPerspective(45.0, 1.25, 0.01, 10000.0);
            drawMatrixMode(DRAW_MODELVIEW);
            drawLoadIdentity();
            drawTranslatef(0.2f, -0.1f, -4.0f);
            drawRotatef(33.0f, 0.3f, 1.0f, 0.2f);
            drawScalef(1.2f, 0.9f, 1.0f);
            triangle(true);
            drawPushMatrix();
            drawMatrixMode(DRAW_PROJECTION);
            drawPushMatrix();
            drawLoadIdentity();
            drawOrtho(-2, 2, -2, 2, -1, 1);
            drawMatrixMode(DRAW_MODELVIEW);
            drawLoadMatrix(shear);
            drawMultMatrix(shear);
            drawRotatef(90, 0, 0, 1);
            triangle(true);
            drawMatrixMode(DRAW_PROJECTION);
            drawLoadIdentity();
            drawFrustum(-1, 1.5, -1, 1, 1, 20);
            drawMatrixMode(DRAW_MODELVIEW);
            drawLoadIdentity();
            drawTranslatef(1, 1, -3);
            triangle(true);
            drawMatrixMode(DRAW_PROJECTION);
            drawPopMatrix();
            drawMatrixMode(DRAW_MODELVIEW);
            drawPopMatrix();
            drawRotatef(-120, 0, 0, 1);
            triangle(true);
        },
        [&] {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(45.0, 1.25, 0.01, 10000.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(0.2f, -0.1f, -4.0f);
            glRotatef(33.0f, 0.3f, 1.0f, 0.2f);
            glScalef(1.2f, 0.9f, 1.0f);
            triangle(false);
            glPushMatrix();
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(-2, 2, -2, 2, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(shear);
            glMultMatrixf(shear);
            glRotatef(90, 0, 0, 1);
            triangle(false);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glFrustum(-1, 1.5, -1, 1, 1, 20);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(1, 1, -3);
            triangle(false);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glRotatef(-120, 0, 0, 1);
            triangle(false);
        });
}

TEST_F(DrawLayerTest, GlyphsAndFrameCopiesMatchOpenGl) {
    // An 8 x 5 glyph (an arrow) and a 10-wide one whose rows take two bytes each.
    static const uint8_t arrow[5] = {0x18, 0x3C, 0x7E, 0xFF, 0x18};
    static const uint8_t wide[6] = {0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0};
    GLuint copies[2];
    glGenTextures(2, copies);
    for (GLuint t : copies) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 32, 32, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    int which = 0;
    auto copyBack = [&](bool layer) {
        // The lower-left quarter, copied and drawn again enlarged over the upper right.
        GLuint t = copies[which++];
        if (layer) {
            drawBindTexture(t);
            drawCopyFrameToTexture(2, 1, 0, 0, 30, 30);
            drawEnable(DRAW_TEXTURE_2D);
            drawColor3f(1, 1, 1);
            drawBegin(DRAW_QUADS);
            drawTexCoord2f(0, 0), drawVertex2f(30, 30);
            drawTexCoord2f(1, 0), drawVertex2f(64, 30);
            drawTexCoord2f(1, 1), drawVertex2f(64, 64);
            drawTexCoord2f(0, 1), drawVertex2f(30, 64);
            drawEnd();
        } else {
            glBindTexture(GL_TEXTURE_2D, t);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 2, 1, 0, 0, 30, 30);
            glEnable(GL_TEXTURE_2D);
            glColor3f(1, 1, 1);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(30, 30);
            glTexCoord2f(1, 0), glVertex2f(64, 30);
            glTexCoord2f(1, 1), glVertex2f(64, 64);
            glTexCoord2f(0, 1), glVertex2f(30, 64);
            glEnd();
        }
    };
    expectSamePicture(
        [&] {
            drawColor3f(1, 1, 0);
            drawRasterPos2i(3, 4);
            drawColor3f(0, 0, 1); // the glyphs keep the colour latched with the position
            drawBitmap(8, 5, 0, 1, 9, 0, arrow);
            drawBitmap(10, 3, 1, 0, 0, 6, wide);
            drawBitmap(8, 5, 0, 0, 0, 0, arrow);
            copyBack(true);
        },
        [&] {
            glColor3f(1, 1, 0);
            glRasterPos2i(3, 4);
            glColor3f(0, 0, 1);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glBitmap(8, 5, 0, 1, 9, 0, arrow);
            glBitmap(10, 3, 1, 0, 0, 6, wide);
            glBitmap(8, 5, 0, 0, 0, 0, arrow);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            copyBack(false);
        });
    glDeleteTextures(2, copies);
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
         [] { gluPerspective(45, 1280.0 / 720.0, 0.01, 10000); }},
        {"wide perspective", [](float* m) { return drawMatrixPerspective(m, 120, 0.5, 1, 2); },
         [] { gluPerspective(120, 0.5, 1, 2); }},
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
    // The perspective reaches OpenGL exactly as GLU's did: the show's view must not move a pixel.
    float mine[16], theirs[16];
    glLoadIdentity();
    drawPerspective(45, 1280.0 / 720.0, 0.01, 10000);
    glGetFloatv(GL_MODELVIEW_MATRIX, mine);
    glLoadIdentity();
    gluPerspective(45, 1280.0 / 720.0, 0.01, 10000);
    glGetFloatv(GL_MODELVIEW_MATRIX, theirs);
    EXPECT_EQ(memcmp(mine, theirs, sizeof mine), 0);
    glLoadIdentity();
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

} // namespace

namespace {

// ---- The programmable back end

// Every state the cases touch back at its default, through the layer alone, so that either back
// end starts from the same state; a black frame and a pixel view of the window.
void resetLayer(void) {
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

// The window drawn by scene with one back end, rows bottom first, RGBA.
std::vector<uint8_t> pictureWith(DrawBackend backend, const std::function<void()>& scene) {
    drawUseBackend(backend);
    drawInit();
    EXPECT_EQ(drawGetBackend(), backend);
    resetLayer();
    scene();
    std::vector<uint8_t> pixels(SIZE * SIZE * 4);
    drawReadPixels(0, 0, SIZE, SIZE, DRAW_RGBA, pixels.data());
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    return pixels;
}

// Draws scene with both back ends and compares: exactly, or within what a viewer cannot tell
// apart (each channel's mean difference at most 1/255, at most 0.5 % of pixels off by more than 8/255).
void expectSameWithBothBackEnds(const std::function<void()>& scene, bool exact) {
    std::vector<uint8_t> fixed = pictureWith(DRAW_BACKEND_FIXED, scene);
    std::vector<uint8_t> shaders = pictureWith(DRAW_BACKEND_SHADERS, scene);
    double sums[3] = {0, 0, 0};
    int far = 0, differing = 0, lit = 0;
    for (int i = 0; i < SIZE * SIZE; i++) {
        int worst = 0;
        for (int c = 0; c < 3; c++) {
            int d = abs(fixed[i * 4 + c] - shaders[i * 4 + c]);
            sums[c] += d;
            worst = d > worst ? d : worst;
        }
        far += worst > 8;
        differing += worst > 0;
        lit += fixed[i * 4] + fixed[i * 4 + 1] + fixed[i * 4 + 2] > 0;
    }
    EXPECT_GT(lit, 0) << "the case drew nothing, so it shows nothing";
    if (exact) {
        EXPECT_EQ(differing, 0);
        return;
    }
    for (double sum : sums)
        EXPECT_LE(sum / (SIZE * SIZE), 1.0) << "mean difference of a channel, in 1/255";
    EXPECT_LE(far, SIZE * SIZE / 200) << "pixels off by more than 8/255";
}

// A texture made through the layer in the back end in use; filters nearest unless mipmapped.
uint32_t layerTexture(DrawFormat format, DrawFormat source, int channels, bool mipmaps, DrawFilter magnify) {
    std::vector<uint8_t> pixels = checker(channels);
    if (mipmaps) // 8 x 8: GLU scrambles a picture that keeps its height (see below)
        pixels.insert(pixels.end(), pixels.begin(), pixels.begin() + 2 * PICTURE_H * channels);
    int width = mipmaps ? PICTURE_H : PICTURE_W;
    uint32_t t = drawTextureCreate();
    drawBindTexture(t);
    drawTextureFilter(mipmaps ? DRAW_LINEAR_MIPMAP_LINEAR : DRAW_NEAREST, magnify);
    drawTextureWrap(DRAW_REPEAT, DRAW_CLAMP_TO_EDGE);
    if (mipmaps)
        drawTextureUploadMipmaps(format, width, PICTURE_H, source, pixels.data());
    else
        drawTextureUpload(format, width, PICTURE_H, source, pixels.data());
    return t;
}

// The turned quad of the texture cases, magnified on one side and minified on the other.
void texturedQuad(void) {
    const float quad[4][4] = {{0, 0, 4, 20}, {3, 0, 40, 2}, {3, 3, 60, 44}, {0, 3, 20, 62}};
    drawBegin(DRAW_QUADS);
    for (const float* q : quad) {
        drawTexCoord2f(q[0], q[1]);
        drawVertex2f(q[2], q[3]);
    }
    drawEnd();
}

// The grey rectangle and gradient quad of the state cases, with state set between them.
void gradientScene(const std::function<void()>& state) {
    drawColor3f(0.4f, 0.4f, 0.4f);
    drawRectf(4, 4, 40, 60);
    state();
    drawBegin(DRAW_QUADS);
    drawColor4f(1, 0, 0, 0);
    drawVertex3f(10, 10, 0.5f);
    drawColor4ub(0, 255, 0, 128);
    drawVertex3f(60, 10, 0.5f);
    drawColor4f(0, 0, 1, 1);
    drawVertex3f(60, 60, -0.5f);
    drawColor3f(1, 1, 1);
    drawVertex3f(10, 60, -0.5f);
    drawEnd();
}

class DrawBackEndTest : public DrawLayerTest {
  protected:
    void TearDown() override {
        // The other tests compare the forwarding back end with OpenGL itself.
        drawUseBackend(DRAW_BACKEND_FIXED);
        drawInit();
        resetLayer();
        resetState();
    }
};

TEST_F(DrawBackEndTest, ProgramsCompileAsGlslAndGlslEs) {
    drawUseBackend(DRAW_BACKEND_SHADERS);
    drawInit();
    char log[1024];
    EXPECT_EQ(drawCheckPrograms(false, log, sizeof log), 0) << "GLSL 1.20: " << log;
    EXPECT_EQ(drawCheckPrograms(true, log, sizeof log), 0) << "GLSL ES 1.00: " << log;
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

TEST_F(DrawBackEndTest, ProgrammableBackEndCallsOnlyOpenGlEs2) {
    // Every command of OpenGL ES 2.0.
    const std::set<std::string> es2 = {"ActiveTexture",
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
    std::ifstream file(PLOVNIK_SOURCE_DIR "/src/render/draw.cpp");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    size_t begin = source.find("// ==== Programmable back end");
    size_t end = source.find("// ==== End of the programmable back end");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string part = source.substr(begin, end - begin);

    // The table's list names only OpenGL ES 2.0 entry points.
    std::set<std::string> listed;
    std::regex entry(R"(X\([^,]+,\s*(\w+),)");
    for (auto m = std::sregex_iterator(part.begin(), part.end(), entry); m != std::sregex_iterator(); ++m)
        listed.insert((*m)[1]);
    EXPECT_GT(listed.size(), 20u);
    for (const std::string& name : listed)
        EXPECT_TRUE(es2.count(name)) << "gl" << name << " is not an OpenGL ES 2.0 entry point";
    // Calls go through the table, and only to listed entry points; nothing calls OpenGL or GLU directly.
    std::regex tableCall(R"(\bes\.(\w+)\s*\()");
    int calls = 0;
    for (auto m = std::sregex_iterator(part.begin(), part.end(), tableCall); m != std::sregex_iterator();
         ++m) {
        calls++;
        EXPECT_TRUE(listed.count((*m)[1])) << "es." << (*m)[1] << " is not in the list";
    }
    EXPECT_GT(calls, 50);
    std::regex direct(R"(\b(gl[A-Z]\w*|glu\w*)\s*\()");
    for (auto m = std::sregex_iterator(part.begin(), part.end(), direct); m != std::sregex_iterator(); ++m)
        ADD_FAILURE() << "direct call " << (*m)[1];
}

TEST_F(DrawBackEndTest, BothBackEndsDrawTheSamePictures) {
    struct Case {
        const char* name;
        bool exact; // flat colours, nearest texels and blending equal to the byte
        std::function<void()> scene;
    };
    auto shape = [](DrawPrimitive primitive, int count, float size, bool smooth) {
        return [=] {
            drawPointSize(size);
            drawLineWidth(size);
            if (smooth) {
                drawEnable(DRAW_POINT_SMOOTH);
                drawEnable(DRAW_LINE_SMOOTH);
                drawEnable(DRAW_BLEND);
                drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
            }
            drawBegin(primitive);
            for (int i = 0; i < count; i++) {
                drawColor4f(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4], SHAPE[i][5]);
                drawVertex2f(SHAPE[i][0], SHAPE[i][1]);
            }
            drawEnd();
        };
    };
    auto textured = [](DrawFormat format, DrawFormat source, int channels, bool mipmaps, DrawTextureEnv env) {
        return [=] {
            uint32_t t = layerTexture(format, source, channels, mipmaps, DRAW_LINEAR);
            drawEnable(DRAW_TEXTURE_2D);
            drawTextureEnv(env);
            drawEnable(DRAW_BLEND);
            drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
            drawColor4f(1, 0.5f, 1, 1);
            texturedQuad();
            drawFlush();
            drawTextureDelete(t);
        };
    };
    const Case cases[] = {
        {"points", false, shape(DRAW_POINTS, 5, 1, false)},
        {"square points", false, shape(DRAW_POINTS, 5, 4, false)},
        // Opaque: the forwarding back end's renderer blends a translucent round point into itself
        // several times over (brighter inside); the shaders cover each pixel once.
        {"round points", false,
         [] {
             drawEnable(DRAW_POINT_SMOOTH);
             drawPointSize(7);
             drawBegin(DRAW_POINTS);
             for (int i = 0; i < 5; i++) {
                 drawColor3f(SHAPE[i][2], SHAPE[i][3], SHAPE[i][4]);
                 drawVertex2f(SHAPE[i][0], SHAPE[i][1]);
             }
             drawEnd();
         }},
        {"small round points off the pixel grid", false,
         [] {
             drawEnable(DRAW_POINT_SMOOTH);
             const float sizes[] = {1, 2, 3, 5};
             for (int i = 0; i < 4; i++) {
                 drawPointSize(sizes[i]);
                 drawBegin(DRAW_POINTS);
                 drawVertex2f(6, 6 + 14 * i), drawVertex2f(20.5f, 6.5f + 14 * i),
                     drawVertex2f(36.3f, 6.7f + 14 * i);
                 drawEnd();
             }
         }},
        {"lines", false, shape(DRAW_LINES, 4, 1, false)},
        {"wide smooth lines", false, shape(DRAW_LINES, 4, 3, true)},
        {"thin smooth line loop", false, shape(DRAW_LINE_LOOP, 4, 1, true)},
        {"wide line strip", false, shape(DRAW_LINE_STRIP, 5, 2, false)},
        {"triangles", false, shape(DRAW_TRIANGLES, 3, 1, false)},
        {"strip", false, shape(DRAW_TRIANGLE_STRIP, 5, 1, false)},
        {"fan", false, shape(DRAW_TRIANGLE_FAN, 5, 1, false)},
        {"quads", false, shape(DRAW_QUADS, 4, 1, false)},
        {"flat rectangles blended", true,
         [] {
             drawColor4f(0.2f, 0.6f, 0.9f, 1);
             drawRectf(2, 2, 40, 30);
             drawEnable(DRAW_BLEND);
             drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
             drawColor4ub(255, 128, 0, 100);
             drawRectf(20, 10, 60, 60);
             drawBlendFunc(DRAW_ONE, DRAW_ONE);
             drawColor3f(0.1f, 0.1f, 0.3f);
             drawRectf(0, 40, 50, 50);
             drawBlendFunc(DRAW_DST_COLOR, DRAW_ZERO);
             drawColor3f(0.5f, 1, 0.25f);
             drawRectf(30, 0, 64, 20);
         }},
        {"alpha blending", false,
         [] {
             gradientScene(
                 [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA); });
         }},
        {"source colour", false,
         [] {
             gradientScene(
                 [] { drawEnable(DRAW_BLEND), drawBlendFunc(DRAW_SRC_COLOR, DRAW_ONE_MINUS_SRC_COLOR); });
         }},
        {"alpha threshold", false,
         [] { gradientScene([] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_GREATER, 0.6f); }); }},
        {"alpha threshold at or under", false,
         [] { gradientScene([] { drawEnable(DRAW_ALPHA_TEST), drawAlphaFunc(DRAW_LEQUAL, 0.3f); }); }},
        {"depth test", false,
         [] { gradientScene([] { drawEnable(DRAW_DEPTH_TEST), drawDepthFunc(DRAW_LEQUAL); }); }},
        {"outlines", false, [] { gradientScene([] { drawPolygonMode(DRAW_LINE); }); }},
        {"smooth outlines", false,
         [] {
             gradientScene([] {
                 drawPolygonMode(DRAW_LINE);
                 drawEnable(DRAW_LINE_SMOOTH);
                 drawEnable(DRAW_BLEND);
                 drawBlendFunc(DRAW_SRC_ALPHA, DRAW_ONE_MINUS_SRC_ALPHA);
             });
         }},
        {"nearest texels replace", true,
         [] {
             uint32_t t = layerTexture(DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_NEAREST);
             drawEnable(DRAW_TEXTURE_2D);
             drawTextureEnv(DRAW_REPLACE);
             drawBegin(DRAW_QUADS);
             drawTexCoord2f(0, 0), drawVertex2f(8, 8);
             drawTexCoord2f(1, 0), drawVertex2f(8 + 6 * 8, 8);
             drawTexCoord2f(1, 1), drawVertex2f(8 + 6 * 8, 8 + 8 * 6);
             drawTexCoord2f(0, 1), drawVertex2f(8, 8 + 8 * 6);
             drawEnd();
             drawFlush();
             drawTextureDelete(t);
         }},
        {"RGBA modulated", false, textured(DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_MODULATE)},
        {"RGB replaced", false, textured(DRAW_RGB, DRAW_RGB, 3, false, DRAW_REPLACE)},
        {"RGB from RGBA", false, textured(DRAW_RGB, DRAW_RGBA, 4, false, DRAW_MODULATE)},
        {"alpha modulated", false, textured(DRAW_ALPHA, DRAW_ALPHA, 1, false, DRAW_MODULATE)},
        {"alpha replaced", false, textured(DRAW_ALPHA, DRAW_ALPHA, 1, false, DRAW_REPLACE)},
        {"BGRA source", false, textured(DRAW_RGBA, DRAW_BGRA, 4, false, DRAW_MODULATE)},
        {"mipmapped RGBA", false, textured(DRAW_RGBA, DRAW_RGBA, 4, true, DRAW_MODULATE)},
        {"mipmapped RGB", false, textured(DRAW_RGB, DRAW_RGB, 3, true, DRAW_REPLACE)},
        {"texture without an image draws untextured", true,
         [] {
             uint32_t t = drawTextureCreate();
             drawBindTexture(t);
             drawEnable(DRAW_TEXTURE_2D);
             drawColor3f(0.25f, 0.5f, 1);
             drawRectf(10, 10, 50, 50);
             drawFlush();
             drawTextureDelete(t);
         }},
        {"two units, generated coordinates", false,
         [] {
             uint32_t a = layerTexture(DRAW_RGBA, DRAW_RGBA, 4, false, DRAW_NEAREST);
             drawActiveTexture(1);
             uint32_t b = layerTexture(DRAW_RGB, DRAW_RGB, 3, false, DRAW_NEAREST);
             drawEnable(DRAW_TEXTURE_2D);
             drawTextureEnv(DRAW_COMBINE);
             // The planes are taken through the modelview of their setting, which is then undone.
             drawTranslatef(3, -2, 0);
             const float planeS[4] = {1.0f / 32, 0, 0, 0}, planeT[4] = {0.01f, 1.0f / 16, 0, 0.25f};
             drawTexGenEyePlane(DRAW_GEN_S, planeS);
             drawTexGenEyePlane(DRAW_GEN_T, planeT);
             drawLoadIdentity();
             drawEnable(DRAW_TEXTURE_GEN_S);
             drawEnable(DRAW_TEXTURE_GEN_T);
             drawActiveTexture(0);
             drawEnable(DRAW_TEXTURE_2D);
             drawBindTexture(a);
             drawBegin(DRAW_TRIANGLE_FAN);
             drawMultiTexCoord2f(0, 0, 0), drawVertex2f(2, 2);
             drawMultiTexCoord2f(0, 2, 0), drawVertex2f(62, 6);
             drawMultiTexCoord2f(0, 2, 2), drawVertex2f(58, 62);
             drawMultiTexCoord2f(0, 0, 2), drawVertex2f(4, 58);
             drawEnd();
             drawFlush();
             drawTextureDelete(a);
             drawTextureDelete(b);
         }},
        {"matrices", false,
         [] {
             auto triangle = [] {
                 drawBegin(DRAW_TRIANGLES);
                 drawColor3f(1, 0.5f, 0), drawVertex3f(-1, -1, 0);
                 drawColor3f(0, 1, 0.5f), drawVertex3f(1, -1, 0);
                 drawColor3f(0.5f, 0, 1), drawVertex3f(0, 1, 0.5f);
                 drawEnd();
             };
             drawMatrixMode(DRAW_PROJECTION);
             drawLoadIdentity();
             drawPerspective(45.0, 1.25, 0.01, 10000.0);
             drawMatrixMode(DRAW_MODELVIEW);
             drawTranslatef(0.2f, -0.1f, -4.0f);
             drawRotatef(33.0f, 0.3f, 1.0f, 0.2f);
             drawScalef(1.2f, 0.9f, 1.0f);
             triangle();
             drawPushMatrix();
             drawMatrixMode(DRAW_PROJECTION);
             drawPushMatrix();
             drawLoadIdentity();
             drawFrustum(-1, 1.5, -1, 1, 1, 20);
             drawMatrixMode(DRAW_MODELVIEW);
             drawLoadIdentity();
             drawTranslatef(1, 1, -3);
             triangle();
             drawMatrixMode(DRAW_PROJECTION);
             drawPopMatrix();
             drawMatrixMode(DRAW_MODELVIEW);
             drawPopMatrix();
             drawRotatef(-120, 0, 0, 1);
             triangle();
         }},
        {"glyphs and a frame copy", false,
         [] {
             static const uint8_t arrow[5] = {0x18, 0x3C, 0x7E, 0xFF, 0x18};
             static const uint8_t wide[6] = {0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0};
             drawColor3f(1, 1, 0);
             drawRasterPos2i(3, 4);
             drawColor3f(0, 0, 1);
             drawBitmap(8, 5, 0, 1, 9, 0, arrow);
             drawBitmap(10, 3, 1, 0, 0, 6, wide);
             drawBitmap(8, 5, 0, 0, 0, 0, arrow);
             drawColor3f(1, 1, 1);
             drawRectf(20, 2, 28, 6);
             uint32_t t = drawTextureCreate();
             drawBindTexture(t);
             drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
             drawTextureUpload(DRAW_RGB, 32, 32, DRAW_RGB, nullptr);
             drawCopyFrameToTexture(2, 1, 0, 0, 30, 30);
             drawEnable(DRAW_TEXTURE_2D);
             drawBegin(DRAW_QUADS);
             drawTexCoord2f(0, 0), drawVertex2f(30, 30);
             drawTexCoord2f(1, 0), drawVertex2f(64, 30);
             drawTexCoord2f(1, 1), drawVertex2f(64, 64);
             drawTexCoord2f(0, 1), drawVertex2f(30, 64);
             drawEnd();
             drawFlush();
             drawTextureDelete(t);
         }},
        {"render target drawn stretched", false,
         [] {
             DrawTarget target;
             ASSERT_TRUE(drawTargetCreate(&target, 16, 8, true));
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
             drawTargetUnbind();
             drawViewport(0, 0, SIZE, SIZE);
             drawMatrixMode(DRAW_PROJECTION);
             drawLoadIdentity();
             drawOrtho(0, SIZE, 0, SIZE, -1, 1);
             drawMatrixMode(DRAW_MODELVIEW);
             drawColor3f(1, 1, 1);
             drawBindTexture(drawTargetTexture(&target));
             drawEnable(DRAW_TEXTURE_2D);
             drawRectf(0, 0, 64, 48); // without texture coordinates: the texel at (0, 0)
             drawBegin(DRAW_QUADS);
             drawTexCoord2f(0, 0), drawVertex2f(0, 0);
             drawTexCoord2f(1, 0), drawVertex2f(64, 0);
             drawTexCoord2f(1, 1), drawVertex2f(64, 32);
             drawTexCoord2f(0, 1), drawVertex2f(0, 32);
             drawEnd();
             drawFlush();
             drawTargetDelete(&target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameWithBothBackEnds(c.scene, c.exact);
    }
}

TEST_F(DrawBackEndTest, MipmapLevelsEqualGlus) {
    drawUseBackend(DRAW_BACKEND_SHADERS);
    drawInit();
    resetLayer();
    struct Case {
        int width, height, channels;
        DrawFormat format;
        GLenum glFormat;
    };
    // Powers of two (square, wide, a single column), and sides scaled down and up where GLU
    // scales soundly (see below for where it does not).
    const Case cases[] = {{8, 4, 4, DRAW_RGBA, GL_RGBA},
                          {16, 16, 3, DRAW_RGB, GL_RGB},
                          {1, 8, 1, DRAW_ALPHA, GL_ALPHA},
                          {32, 1, 3, DRAW_RGB, GL_RGB},
                          {5, 3, 4, DRAW_RGBA, GL_RGBA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.channels);
        std::vector<uint8_t> pixels((size_t)c.width * c.height * c.channels);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = (uint8_t)((i * 97 + (i / 7) * 31) % 256);
        uint32_t mine = drawTextureCreate();
        drawBindTexture(mine);
        drawTextureUploadMipmaps(c.format, c.width, c.height, c.format, pixels.data());
        drawFlush();
        GLuint theirs = 0;
        glGenTextures(1, &theirs);
        glBindTexture(GL_TEXTURE_2D, theirs);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, c.format == DRAW_ALPHA ? GL_ALPHA8 : c.glFormat, c.width, c.height,
                          c.glFormat, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int level = 0;; level++) {
            GLint w[2] = {0, 0}, h[2] = {0, 0};
            std::vector<uint8_t> levels[2];
            GLuint names[2] = {mine, theirs};
            for (int k = 0; k < 2; k++) {
                glBindTexture(GL_TEXTURE_2D, names[k]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w[k]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h[k]);
                levels[k].resize((size_t)w[k] * h[k] * c.channels);
                if (w[k] > 0)
                    glGetTexImage(GL_TEXTURE_2D, level, c.glFormat, GL_UNSIGNED_BYTE, levels[k].data());
            }
            ASSERT_EQ(w[0], w[1]) << "level " << level;
            ASSERT_EQ(h[0], h[1]) << "level " << level;
            if (w[1] == 0)
                break;
            int differing = 0, worst = 0;
            for (size_t i = 0; i < levels[1].size(); i++) {
                int d = abs(levels[0][i] - levels[1][i]);
                differing += d != 0;
                worst = d > worst ? d : worst;
            }
            EXPECT_EQ(differing, 0) << "level " << level << ": " << levels[1].size()
                                    << " bytes, off by up to " << worst;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &theirs);
        drawTextureDelete(mine);
    }
    EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
}

TEST_F(DrawBackEndTest, PicturesScaledForMipmapsKeepEveryRow) {
    // GLU leaves the last row black when a picture keeps its height (6 x 2 to 8 x 2, 1 x 6 to 1 x 8)
    // and scales such a row as if it were two; the layer scales each axis soundly, every new pixel
    // the mean of the old pixels its box covers (as GLU averages where it does not lose a row).
    drawUseBackend(DRAW_BACKEND_SHADERS);
    drawInit();
    resetLayer();
    struct Case {
        int width, height;
        std::vector<uint8_t> in, level0;
    };
    const Case cases[] = {
        {6,
         2,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110},
         {0, 6, 13, 20, 30, 36, 43, 50, 60, 66, 73, 80, 90, 96, 103, 110}},
        {1, 6, {0, 10, 20, 30, 40, 50}, {0, 6, 13, 20, 30, 36, 43, 50}},
        {5, 1, {0, 37, 74, 111, 148}, {7, 51, 96, 140}}, // a shrunk axis: box means
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        uint32_t t = drawTextureCreate();
        drawBindTexture(t);
        drawTextureUploadMipmaps(DRAW_ALPHA, c.width, c.height, DRAW_ALPHA, c.in.data());
        drawFlush();
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> level0(c.level0.size());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, level0.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(level0, c.level0);
        drawTextureDelete(t);
    }
}

// The back ends the cases below run under, each from the layer's defaults.
const DrawBackend BACK_ENDS[] = {DRAW_BACKEND_FIXED, DRAW_BACKEND_SHADERS};
void useBackEnd(DrawBackend backend) {
    drawUseBackend(backend);
    drawInit();
    resetLayer();
}
const char* backEndName(DrawBackend backend) {
    return backend == DRAW_BACKEND_FIXED ? "forwarding back end" : "programmable back end";
}

TEST_F(DrawBackEndTest, ProjectMatchesGlu) {
    for (DrawBackend backend : BACK_ENDS) {
        SCOPED_TRACE(backEndName(backend));
        useBackEnd(backend);
        drawMatrixMode(DRAW_PROJECTION);
        drawLoadIdentity();
        drawPerspective(45, 1280.0 / 720.0, 0.01, 10000);
        drawMatrixMode(DRAW_MODELVIEW);
        drawLoadIdentity();
        drawTranslatef(0.5f, -0.25f, -6);
        drawRotatef(25, 0, 1, 0);
        drawViewport(7, 3, 50, 40);
        const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, -20}, {0.1f, 0.1f, 5.9f}};
        for (const float* p : points) {
            float mvf[16], prf[16];
            GLdouble mv[16], pr[16], wx, wy, wz;
            GLint vp[4];
            drawGetMatrix(DRAW_MODELVIEW, mvf);
            drawGetMatrix(DRAW_PROJECTION, prf);
            drawGetViewport(vp);
            for (int i = 0; i < 16; i++)
                mv[i] = mvf[i], pr[i] = prf[i];
            ASSERT_EQ(gluProject(p[0], p[1], p[2], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
            float out[3];
            ASSERT_TRUE(drawProject(p[0], p[1], p[2], out));
            EXPECT_EQ(out[0], (float)wx);
            EXPECT_EQ(out[1], (float)wy);
            EXPECT_EQ(out[2], (float)wz);
        }
        // A point in the eye's plane has no window position, and the output is left alone.
        drawLoadIdentity();
        float out[3] = {-1, -1, -1};
        EXPECT_FALSE(drawProject(1, 1, 0, out));
        EXPECT_EQ(out[0], -1.0f);
    }
}

// ---- State record and queries

TEST_F(DrawBackEndTest, QueriesReadWhatWasSetAndPopStateRestores) {
    for (DrawBackend backend : BACK_ENDS) {
        SCOPED_TRACE(backEndName(backend));
        useBackEnd(backend);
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
        GLuint t = drawTextureCreate();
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

        // Errors come back with the codes every API shares, and once only.
        drawPopState(); // nothing pushed
        EXPECT_EQ(drawGetError(), DRAW_STACK_UNDERFLOW);
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    }
}

// ---- Render targets

TEST_F(DrawBackEndTest, RenderTargetsHoldWhatIsDrawnIntoThem) {
    for (DrawBackend backend : BACK_ENDS) {
        SCOPED_TRACE(backEndName(backend));
        useBackEnd(backend);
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

        // The window is untouched until the target's texture is drawn into it, stretched.
        resetLayer();
        EXPECT_EQ(benchReadPixel(4, 4).b, 0);
        drawBindTexture(drawTargetTexture(&target));
        drawEnable(DRAW_TEXTURE_2D);
        drawBegin(DRAW_QUADS);
        drawTexCoord2f(0, 0), drawVertex2f(0, 0);
        drawTexCoord2f(1, 0), drawVertex2f(64, 0);
        drawTexCoord2f(1, 1), drawVertex2f(64, 64);
        drawTexCoord2f(0, 1), drawVertex2f(0, 64);
        drawEnd();
        EXPECT_EQ(benchReadPixel(8, 32).r, 255);
        EXPECT_EQ(benchReadPixel(56, 32).b, 255);
        drawTargetDelete(&target);
        EXPECT_EQ(target.framebuffer, 0u);
        drawTargetDelete(&target); // twice is harmless
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);

        // Sizes the API cannot hold are refused with a zeroed record.
        const int bad[][2] = {{0, 8}, {8, -1}, {drawGetMaxTextureSize() + 1, 8}};
        for (const int* size : bad) {
            DrawTarget refused;
            EXPECT_FALSE(drawTargetCreate(&refused, size[0], size[1], false));
            EXPECT_EQ(refused.framebuffer, 0u);
            EXPECT_EQ(refused.texture, 0u);
        }
        EXPECT_EQ(drawGetError(), DRAW_NO_ERROR);
    }
}

} // namespace
