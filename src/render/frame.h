// The frame as a texture: a frame whose picture an effect takes is drawn, from the next frame on,
// into a render target of this module's, so that taking it needs no copy. Built on the drawing
// layer's public calls alone.
#pragma once

#include <stdint.h>

// Where frameTake put the frame's rectangle: a texture and the rectangle's corners in it.
struct FrameTexture {
    uint32_t texture;
    float s0, t0, s1, t1;
};

// Starts a frame of width x height pixels. When the last frame's picture was taken, this one is
// drawn into the module's render target, so that taking it again needs no copy.
void frameBegin(int width, int height);
// Hands over the rectangle (x, y, width, height) of the frame drawn so far as a texture, for an
// effect that then redraws the whole frame: the render target when the frame is drawn in it
// (drawing then goes on in the window, whose pixels the caller must redraw), else a copy into
// copyTexture (copySide pixels square) at its lower-left corner, which leaves the frame as it
// is. False, *out zeroed, when the rectangle is empty or does not fit copyTexture.
bool frameTake(int x, int y, int width, int height, uint32_t copyTexture, int copySide, FrameTexture* out);
// Ends a frame: a frame still in the render target is drawn to the window.
void frameEnd(void);
