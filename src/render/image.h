// PNG pictures as textures of the drawing layer, and the empty square textures that effects render into.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "render/draw.h"
#include "render/graphics.h"

// A decoded picture, kept only between decoding and texture upload.
struct Image {
    const char* name; // the path the caller passed (not copied)
    const char* path; // the same path again (not copied)
    uint32_t width;   // pixels
    uint32_t height;  // pixels
    int32_t channels; // samples per pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    uint32_t* pixels; // width x height words, bytes R, G, B, A in memory order, bottom row first
};

// Texture of the PNG file at the path; a safe empty record (texture 0, sizes 0) when it cannot be
// loaded, with the line imageLoadPNG gives in error, or, when error is null, that line once on
// standard error, saying the picture will not be drawn.
Texture imageLoadImage(const char* path, std::string* error = nullptr);
// Decodes the PNG file at the path into a new Image, or null when it cannot be opened or decoded or
// is larger than 4096 pixels a side or 16 million pixels in all, with "cannot load <path> (<why>)"
// in error ("not a PNG file", "the file ends early", ...).
Image* imageLoadPNG(const char* path, std::string* error = nullptr);
// Releases an Image and its pixels; null is ignored.
void imageFree(Image* image);
// Texture built from the image with mipmaps and nearest filtering; the image stays the caller's.
Texture imageCreateTextureByImageData(const Image* image);
// Empty black size x size RGB texture; filter 0 linear, 1 nearest, other values keep the default
// filters (minified through mipmaps, magnified linearly).
Texture imageCreateTexture(int filter, int size);
// Empty transparent size x size RGBA texture with mipmaps; filters as for imageCreateTexture.
Texture imageCreateTextureWithAlpha(int filter, int size);
// Uploads a picture with every mipmap level to the texture bound to the drawing layer's active
// unit: converted to format, sides that are not powers of two (or exceed the largest size) first
// scaled to the nearest power of two that fits, then each level the 2 x 2 mean of the one above.
void imageUploadMipmaps(DrawFormat format, int width, int height, DrawFormat source, const void* pixels);
