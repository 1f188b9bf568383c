// Pixel work for pictures: conversion between the byte layouts the drawing layer takes (RGBA, RGB,
// alpha, BGRA), and the scaling and halving that mipmap levels are built from.
#pragma once

#include <stdint.h>

#include <vector>

#include "render/draw.h" // DrawFormat

// Bytes per pixel of a layout.
int pixelsChannels(DrawFormat format);
// Converts width x height pixels of layout source into the bytes of format, as OpenGL converts
// them (missing colour 0, missing alpha 1, BGRA swapped to RGBA); false, out untouched, when the
// size is negative or too large to hold.
bool pixelsConvert(std::vector<uint8_t>& out, DrawFormat format, int width, int height, DrawFormat source,
                   const uint8_t* pixels);
// The power of two a side is scaled to before mipmaps are built: the highest power of two under the
// side, doubled when the next bit is also set (6 gives 8, 5 gives 4), at most largest.
int pixelsMipmapSide(int side, int largest);
// Scales a picture of bytes to another size as GLU does before it builds mipmaps (each axis on its
// own: the area average of the input each output pixel covers), truncating.
void pixelsScale(int channels, int win, int hin, const uint8_t* in, int wout, int hout, uint8_t* out);
// Halves a picture of bytes whose sides are powers of two: 2 x 2 means, or pairs when one side is 1.
void pixelsHalve(int channels, int w, int h, const uint8_t* in, uint8_t* out);
