// View set-up and placed pictures: the perspective view every frame starts from, the show's pipeline
// records, two-dimensional pixel drawing in the 1280 x 720 screen, the Texture record drawn with
// showImage, and a picture drawn through a grid of texture coordinates.
#pragma once

#include <stdint.h>

#include "render/draw.h" // DrawPipeline

// One picture with where and how it is drawn; a plain value, copied freely.
struct Texture {
    uint32_t width;  // picture width (pixels)
    uint32_t height; // picture height (pixels)
    int32_t pixelX;  // position last set in whole screen pixels
    int32_t pixelY;
    int32_t align;           // 0 none, 1 centre both axes, 2 centre horizontally, 3 centre vertically
    uint32_t textureId;      // texture name of the drawing layer, 0 for none
    int32_t hasAlpha;        // 1 when built with an alpha channel
    int32_t customDimension; // 1 once the drawn size was chosen with setCustomDimensionToTexture
    uint32_t drawWidth;      // drawn width before scaling (screen pixels)
    uint32_t drawHeight;     // drawn height before scaling (screen pixels)
    float positionX;         // fraction of the screen width (0 left, 1 right)
    float positionY;         // fraction of the screen height (0 bottom, 1 top)
    float scaleX;            // scale applied to drawWidth
    float scaleY;            // scale applied to drawHeight
    float angle;             // degrees, counter-clockwise on screen
};

// ---- The show's pipeline records. Each is the state the frame loop sets up (depth test with
// LEQUAL and depth writes, alpha threshold GREATER 0.1) with one change; the player starts every
// scene's run from the first. perspective2dBegin switches the depth test off for pixel drawing and
// perspective2dEnd on again, so the depth-tested records also serve pictures laid over the frame.

// Nothing blended: solid geometry, depth-tested; the state every scene starts from.
extern const DrawPipeline PIPELINE_OPAQUE;
// Alpha blending (source alpha, one minus source alpha), depth-tested: see-through sprites in the
// scene, and pictures laid over it inside perspective2dBegin.
extern const DrawPipeline PIPELINE_ALPHA;
// Adding to the frame (one, one), depth-tested: light and noise over the picture.
extern const DrawPipeline PIPELINE_ADDITIVE;
// Alpha blending with no depth test: overlays drawn over whatever the frame holds.
extern const DrawPipeline PIPELINE_OVERLAY;

// Perspective projection (45 degrees, screen aspect) and identity modelview; modelview stays current.
void viewReset(void);
// Sets the viewport to the window's screen area (the rectangle the window module placed).
void resetViewport(void);
// Enters pixel drawing in a width x height orthographic view, origin lower left, y up.
void perspective2dBegin(int width, int height);
// Leaves pixel drawing and resets the view.
void perspective2dEnd(void);
// Chooses the drawn size; 0 keeps the picture's own size on that axis.
void setCustomDimensionToTexture(Texture* texture, int width, int height);
// Chooses the screen size as the drawn size.
void setTextureSizeToScreenSize(Texture* texture);
// Sets the centring mode.
void alignTextureCenter(Texture* texture, int mode);
// Sets the position as fractions of the screen (0.5 is the middle).
void setTexturePositionPercent(Texture* texture, float x, float y);
// Sets the position in screen pixels (also kept as fractions of the screen).
void setTexturePositionPixel(Texture* texture, int x, int y);
// Sets the scale factors.
void scaleTexture(Texture* texture, float sx, float sy);
// Sets the rotation in degrees.
void setTextureAngle(Texture* texture, float degrees);
// Draws the picture alpha-blended over the frame, modulated by the current colour.
void showImage(Texture texture);
// Draws one quad from its four corners, each (s, t, x, y); the texture coordinates go to units 0
// and 1 when bothUnits (multitexturing, which needs a second texture unit), else to unit 0.
void drawQuadCorners(const float corners[4][4], bool bothUnits);

// ---- Pictures drawn through a grid of texture coordinates: the texture bound to unit 0 (RGB or
// RGBA, texturing on) over the whole viewport, through an n x n grid of texture coordinates whose
// row 0 runs along the top edge. Each cell is interpolated as the two triangles of its diagonal
// from top left to bottom right, modulated by the current colour; blending and the alpha threshold
// act as set. Both calls leave the view reset and depth testing on, as perspective2dEnd does.

// Draws the grid given as uv: n * n (u, v) pairs row by row; (u, v) samples the texture at
// (s0 + u * (s1 - s0), t0 + v * (t1 - t0)). Draws nothing for n below 2.
void drawCoordinateGrid(const float* uv, int n, float s0, float t0, float s1, float t1);
// Makes a shader that computes a grid's points per pixel: pointSource is GLSL text defining
// "vec2 gridPoint(vec2 point)", the texture coordinate of the point in column point.x and row
// point.y (whole numbers), which may read the uniforms u_gridCells (n - 1) and u_gridStep
// (1 / (n - 1)) and uniforms of its own (drawShaderUniform); it runs three times for every pixel,
// so keep it short. Returns the shader's number, 0 when it does not compile.
uint32_t drawGridShaderCreate(const char* pointSource);
// Draws the n x n grid whose points the grid shader computes; false, nothing drawn, for shader 0
// or without a texture to draw (draw the grid with drawCoordinateGrid then).
bool drawComputedGrid(uint32_t shader, int n);
