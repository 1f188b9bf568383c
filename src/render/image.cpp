// PNG loading into OpenGL textures, and empty square render textures for the effects.
// Decoding with libpng through a read callback on the open file; mipmaps with GLU.
#include "render/image.h"

#include <assert.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>

// Largest picture side accepted, in pixels: the header is checked before any row is allocated, so a
// tiny file claiming a huge picture cannot exhaust memory.
static const png_uint_32 PNG_MAX_SIDE = 8192;

// Every picture comes out as 8-bit samples: palettes become RGB (RGBA with transparency), grey below
// 8 bits is widened and 16-bit samples are scaled down.
static const int PNG_TRANSFORMS = PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16;

// The file being decoded, open only while imageLoadPNG runs; read by the libpng read callback.
static FILE* pngFile = NULL;

// ---- Helpers

// A record with the default placement: no setter called, drawn at its own size at the lower left.
static Texture textureRecord(GLuint textureId, uint32_t width, uint32_t height, int hasAlpha) {
    Texture t = {};
    t.width = width;
    t.height = height;
    t.textureId = textureId;
    t.hasAlpha = hasAlpha;
    t.drawWidth = width;
    t.drawHeight = height;
    t.scaleX = 1.0f;
    t.scaleY = 1.0f;
    return t;
}

// Sets the filters of the bound texture: 0 linear, 1 nearest, anything else leaves them alone.
static void setFilter(int filter) {
    if (filter == 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else if (filter == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

// libpng's read callback: exactly the bytes asked for, or a decoding error (which unwinds to the
// setjmp in decodePNG) when the file ends early or cannot be read.
static void loadPNG_read_data(png_structp png, png_bytep data, png_size_t length) {
    if (!pngFile || fread(data, 1, length, pngFile) != length)
        png_error(png, "Read Error");
}

// Converts libpng's rows (top row first, 8-bit samples) into RGBA words, bottom row first.
static void convertRows(Image* image, png_bytepp rows) {
    uint32_t width = image->width;
    uint32_t height = image->height;
    int channels = image->channels;
    for (uint32_t r = 0; r < height; r++) {
        const png_byte* src = rows[r];
        uint8_t* dst = (uint8_t*)&image->pixels[(size_t)(height - 1 - r) * width];
        for (uint32_t c = 0; c < width; c++, src += channels, dst += 4) {
            switch (channels) {
            case 1: // grey; alpha stays 0, the texture is built without it
                dst[0] = dst[1] = dst[2] = src[0];
                dst[3] = 0;
                break;
            case 2: // grey and alpha
                dst[0] = dst[1] = dst[2] = src[0];
                dst[3] = src[1];
                break;
            case 3:
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 0;
                break;
            default:
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = src[3];
                break;
            }
        }
    }
}

// Decodes the open file; every libpng error lands at the setjmp, which releases all that was made.
static Image* decodePNG(FILE* file, const char* path) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    if (!png)
        return NULL;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, NULL, NULL);
        return NULL;
    }
    // Assigned after setjmp and read after a longjmp, so it must live in memory.
    Image* volatile image = NULL;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        pngFile = NULL;
        imageFree(image);
        return NULL;
    }

    pngFile = file;
    png_set_read_fn(png, NULL, loadPNG_read_data);
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_read_png(png, info, PNG_TRANSFORMS, NULL);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // The transformations guarantee 8-bit samples; anything else would make the conversion read
    // past the rows, so it is refused.
    if (png_get_bit_depth(png, info) != 8 || channels < 1 || channels > 4 || !rows ||
        png_get_rowbytes(png, info) < (size_t)width * channels)
        png_error(png, "unsupported sample layout");

    image = (Image*)calloc(1, sizeof(Image));
    if (!image)
        png_error(png, "out of memory");
    image->name = path;
    image->path = path;
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->pixels = (uint32_t*)malloc((size_t)width * height * sizeof(uint32_t));
    if (!image->pixels)
        png_error(png, "out of memory");
    convertRows(image, rows);

    png_destroy_read_struct(&png, &info, NULL);
    pngFile = NULL;
    return image;
}

// ---- Loading pictures

Image* imageLoadPNG(const char* path) {
    if (!path)
        return NULL;
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    Image* image = decodePNG(file, path);
    fclose(file);
    return image;
}

void imageFree(Image* image) {
    if (!image)
        return;
    free(image->pixels);
    free(image);
}

Texture imageCreateTextureByImageData(const Image* image) {
    if (!image || !image->pixels)
        return textureRecord(0, 0, 0, 0);
    int hasAlpha = (image->channels == 2 || image->channels == 4) ? 1 : 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Nearest minifying means only the base level is ever sampled; GLU still scales pictures whose
    // sides are not powers of two, and the record keeps the picture's own size for drawing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gluBuild2DMipmaps(GL_TEXTURE_2D, hasAlpha ? 4 : 3, (GLint)image->width, (GLint)image->height, GL_RGBA,
                      GL_UNSIGNED_BYTE, image->pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return textureRecord(id, image->width, image->height, hasAlpha);
}

Texture imageLoadImage(const char* path) {
    Image* image = imageLoadPNG(path);
    if (!image)
        return textureRecord(0, 0, 0, 0);
    Texture texture = imageCreateTextureByImageData(image);
    imageFree(image);
    return texture;
}

// ---- Empty render textures

Texture imageCreateTexture(int filter, int size) {
    assert(size > 0);
    void* black = calloc((size_t)size * (size_t)size, 3);
    if (!black)
        return textureRecord(0, 0, 0, 0);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows of 3 x size bytes are packed; GL's default 4-byte row alignment would read past the
    // buffer for sizes 1 and 2.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, black);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    setFilter(filter);
    free(black);
    glBindTexture(GL_TEXTURE_2D, 0);
    return textureRecord(id, (uint32_t)size, (uint32_t)size, 0);
}

Texture imageCreateTextureWithAlpha(int filter, int size) {
    assert(size > 0);
    void* clear = calloc((size_t)size * (size_t)size, 4);
    if (!clear)
        return textureRecord(0, 0, 0, 0);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, size, size, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    setFilter(filter);
    free(clear);
    glBindTexture(GL_TEXTURE_2D, 0);
    return textureRecord(id, (uint32_t)size, (uint32_t)size, 1);
}
