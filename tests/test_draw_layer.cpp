// The drawing layer: pictures drawn through it equal, byte for byte, those drawn with the OpenGL
// calls it stands for (primitives, blending, alpha threshold, textures, texture units, generated
// coordinates, matrices, glyphs); its processor matrix maths equal OpenGL's and GLU's; its state
// queries read what was set; render targets hold what is drawn into them.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>
#include <string.h>

#include <functional>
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

class DrawLayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(benchOpenWindow(SIZE, SIZE));
        openGlExtensionsInit();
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

TEST_F(DrawLayerTest, ProjectMatchesGlu) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1280.0 / 720.0, 0.01, 10000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, -0.25f, -6);
    glRotatef(25, 0, 1, 0);
    glViewport(7, 3, 50, 40);
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, -20}, {0.1f, 0.1f, 5.9f}};
    for (const float* p : points) {
        GLdouble mv[16], pr[16], wx, wy, wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        ASSERT_EQ(gluProject(p[0], p[1], p[2], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
        float out[3];
        ASSERT_TRUE(drawProject(p[0], p[1], p[2], out));
        EXPECT_EQ(out[0], (float)wx);
        EXPECT_EQ(out[1], (float)wy);
        EXPECT_EQ(out[2], (float)wz);
    }
    // A point in the eye's plane has no window position, and the output is left alone.
    glLoadIdentity();
    float out[3] = {-1, -1, -1};
    EXPECT_FALSE(drawProject(1, 1, 0, out));
    EXPECT_EQ(out[0], -1.0f);
    resetState();
}

// ---- State record and queries

TEST_F(DrawLayerTest, QueriesReadWhatWasSetAndPopStateRestores) {
    resetState();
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
    resetState();
}

// ---- Render targets

TEST_F(DrawLayerTest, RenderTargetsHoldWhatIsDrawnIntoThem) {
    ASSERT_TRUE(drawHasRenderTargets());
    resetState();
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
    resetState();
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
    resetState();
}

} // namespace
