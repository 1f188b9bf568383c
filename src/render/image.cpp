// PNG loading into textures of the drawing layer, and empty square render textures for the effects.
// Decoding with libpng through a read callback on the open file; pictures whose sides are not powers
// of two are scaled and mipmaps built here (pixels.cpp) where a texture may be minified through them.
#include "render/image.h"

#include <assert.h>
#include <errno.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <png.h>

#include "core/debugPrint.h"
#include "render/draw.h"
#include "render/io.h" // data files are found wherever the program starts
#include "render/pixels.h"

#include <string>
#include <vector>

// Largest picture accepted: at most this many pixels a side and in all. The header is checked
// before any pixel is allocated, so a small file claiming a huge picture costs nothing; the show's
// own pictures are at most 1024 pixels a side.
static const png_uint_32 PNG_MAX_SIDE = 4096;
static const uint64_t PNG_MAX_PIXELS = 16000000;
static const size_t PNG_SIGNATURE_SIZE = 8;
static const size_t REASON_SIZE = 256; // longest reason kept for a failed load

// One load in progress: the open file for the read callback and the first problem libpng or the
// loader met, reached through libpng's io and error pointers.
struct PngLoad {
    FILE* file;
    char reason[REASON_SIZE]; // why the load failed; empty while it goes well
};

// ---- Helpers

static bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Uploads RGBA bytes as the bound texture's base level alone, when the mipmap builder would
// upload them unscaled (sides that are powers of two and fit); false, uploading nothing, when it
// would scale them. Textures sampled without mipmaps need no more, and building the chain cost
// most of the start-up's uploading time and a third more memory per picture.
static bool uploadBaseLevel(DrawFormat format, int width, int height, const void* rgba) {
    int largest = drawGetMaxTextureSize();
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > largest || height > largest)
        return false;
    drawTextureUpload(format, width, height, DRAW_RGBA, rgba);
    return true;
}

// A record with the default placement: no setter called, drawn at its own size at the lower left.
static Texture textureRecord(uint32_t textureId, uint32_t width, uint32_t height, int hasAlpha) {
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
    if (filter == 0)
        drawTextureFilter(DRAW_LINEAR, DRAW_LINEAR);
    else if (filter == 1)
        drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
}

// libpng's read callback: exactly the bytes asked for, or a decoding error (which unwinds to the
// setjmp in decodePNG) when the file ends early or cannot be read.
static void loadPNG_read_data(png_structp png, png_bytep data, png_size_t length) {
    PngLoad* load = (PngLoad*)png_get_io_ptr(png);
    if (fread(data, 1, length, load->file) != length)
        png_error(png, ferror(load->file) ? "the file cannot be read" : "the file ends early");
}

// libpng's error callback: keeps the first reason for the loader's report instead of printing it,
// and unwinds to the setjmp in decodePNG.
static void pngError(png_structp png, png_const_charp message) {
    PngLoad* load = (PngLoad*)png_get_error_ptr(png);
    if (load && load->reason[0] == '\0')
        snprintf(load->reason, sizeof load->reason, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warning callback: a warning alone does not stop the load and a picture that loads is
// drawn, so warnings are not shown.
static void pngWarning(png_structp, png_const_charp) {}

// Samples per pixel of the picture as stored, once palettes and transparency chunks are expanded:
// 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
static int storedChannels(png_structp png, png_infop info) {
    int type = png_get_color_type(png, info);
    int channels = (type & PNG_COLOR_MASK_COLOR) ? 3 : 1; // a palette holds colours
    if ((type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
        channels++;
    return channels;
}

// Decodes the open file, whose signature has been read, straight into the picture's RGBA words:
// libpng's transformations give 8-bit RGBA rows, which are read into the words bottom row first,
// so the decoded picture is held once. Every libpng error lands at the setjmp, which releases all
// that was made.
static Image* decodePNG(PngLoad* load, const char* path) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, load, pngError, pngWarning);
    if (!png) {
        snprintf(load->reason, sizeof load->reason, "out of memory");
        return NULL;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, NULL, NULL);
        snprintf(load->reason, sizeof load->reason, "out of memory");
        return NULL;
    }
    // Assigned after setjmp and read after a longjmp, so they must live in memory.
    Image* volatile image = NULL;
    png_bytep* volatile rows = NULL;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        free(rows);
        imageFree(image);
        return NULL;
    }

    png_set_read_fn(png, load, loadPNG_read_data);
    png_set_sig_bytes(png, (int)PNG_SIGNATURE_SIZE);
    png_read_info(png, info);
    // Checked before the first row is read: libpng allocates its row buffers only from here on.
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width > PNG_MAX_SIDE || height > PNG_MAX_SIDE || (uint64_t)width * height > PNG_MAX_PIXELS) {
        snprintf(load->reason, sizeof load->reason,
                 "%u x %u pixels; a picture may have at most %u a side and %llu in all", (unsigned)width,
                 (unsigned)height, (unsigned)PNG_MAX_SIDE, (unsigned long long)PNG_MAX_PIXELS);
        png_error(png, load->reason);
    }
    int channels = storedChannels(png, info);

    // 8-bit samples whatever the file holds (palettes become RGB, with alpha from a transparency
    // chunk; grey below 8 bits is widened; 16-bit samples are scaled down), then grey is repeated
    // into red, green and blue, and pictures without alpha get an alpha byte of 0 (their textures
    // are built without it, so that byte is never seen).
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (channels == 1 || channels == 3)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Anything but 4 bytes a pixel would make the rows overrun the words, so it is refused.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
        png_get_rowbytes(png, info) != (size_t)width * 4)
        png_error(png, "unsupported sample layout");

    image = (Image*)calloc(1, sizeof(Image));
    rows = (png_bytep*)malloc((size_t)height * sizeof(png_bytep));
    if (!image || !rows)
        png_error(png, "out of memory");
    image->name = path;
    image->path = path;
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->pixels = (uint32_t*)malloc((size_t)width * height * sizeof(uint32_t));
    if (!image->pixels)
        png_error(png, "out of memory");
    // The PNG's top row is the last row of words: textures start from the bottom row.
    for (png_uint_32 r = 0; r < height; r++)
        rows[r] = (png_bytep)&image->pixels[(size_t)(height - 1 - r) * width];
    png_read_image(png, rows);
    // The end of the file is read too, so a cut or damaged file is refused rather than drawn.
    png_read_end(png, NULL);

    png_destroy_read_struct(&png, &info, NULL);
    free(rows);
    return image;
}

// Opens and decodes a PNG file; on failure the reason is in load->reason.
static Image* loadPNG(const char* path, PngLoad* load) {
    load->reason[0] = '\0';
    if (!path) {
        snprintf(load->reason, sizeof load->reason, "no file name");
        return NULL;
    }
    // A named pipe or a device in its place is refused rather than waited on.
    std::string reason;
    load->file = ioOpenRegularFile(ioDataPath(path).c_str(), &reason);
    if (!load->file) {
        snprintf(load->reason, sizeof load->reason, "%s", reason.c_str());
        return NULL;
    }
    png_byte signature[PNG_SIGNATURE_SIZE];
    size_t got = fread(signature, 1, sizeof signature, load->file);
    Image* image = NULL;
    if (got == 0 && ferror(load->file)) {
        debugSystemReason(errno, load->reason, sizeof load->reason);
    } else if (got == 0) {
        snprintf(load->reason, sizeof load->reason, "the file is empty");
    } else if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        snprintf(load->reason, sizeof load->reason, "not a PNG file");
    } else {
        image = decodePNG(load, path);
        if (!image && load->reason[0] == '\0')
            snprintf(load->reason, sizeof load->reason, "damaged PNG file");
    }
    fclose(load->file);
    load->file = NULL;
    return image;
}

// ---- Loading pictures

// The line about a picture that did not load: its name as the caller gave it, and why.
static std::string loadFailure(const char* path, const PngLoad* load) {
    return std::string("cannot load ") + (path ? path : "(no name)") + " (" + load->reason + ")";
}

Image* imageLoadPNG(const char* path, std::string* error) {
    PngLoad load;
    Image* image = loadPNG(path, &load);
    if (!image && error)
        *error = loadFailure(path, &load);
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
    uint32_t id = drawTextureCreate();
    drawBindTexture(id);
    // Nearest minifying means only the base level is ever sampled; the mipmap builder still scales
    // pictures whose sides are not powers of two, and the record keeps the picture's own size for drawing.
    drawTextureFilter(DRAW_NEAREST, DRAW_NEAREST);
    DrawFormat format = hasAlpha ? DRAW_RGBA : DRAW_RGB;
    int width = (int)image->width, height = (int)image->height;
    if (!uploadBaseLevel(format, width, height, image->pixels))
        imageUploadMipmaps(format, width, height, DRAW_RGBA, image->pixels);
    drawBindTexture(0);
    return textureRecord(id, image->width, image->height, hasAlpha);
}

Texture imageLoadImage(const char* path, std::string* error) {
    PngLoad load;
    Image* image = loadPNG(path, &load);
    if (!image) {
        // Once per file, however many scenes load it, unless the caller takes the line; the show
        // goes on without the picture.
        if (error)
            *error = loadFailure(path, &load);
        else
            debugReportFile(path, "%s; it will not be drawn", loadFailure(path, &load).c_str());
        return textureRecord(0, 0, 0, 0);
    }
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
    uint32_t id = drawTextureCreate();
    drawBindTexture(id);
    drawTextureUpload(DRAW_RGB, size, size, DRAW_RGB, black); // rows of 3 x size bytes, packed
    setFilter(filter);
    free(black);
    drawBindTexture(0);
    return textureRecord(id, (uint32_t)size, (uint32_t)size, 0);
}

Texture imageCreateTextureWithAlpha(int filter, int size) {
    assert(size > 0);
    void* clear = calloc((size_t)size * (size_t)size, 4);
    if (!clear)
        return textureRecord(0, 0, 0, 0);
    uint32_t id = drawTextureCreate();
    drawBindTexture(id);
    // Only a filter left at the mipmapping default samples the smaller levels.
    bool sampledWithoutMipmaps = filter == 0 || filter == 1;
    if (!sampledWithoutMipmaps || !uploadBaseLevel(DRAW_RGBA, size, size, clear))
        imageUploadMipmaps(DRAW_RGBA, size, size, DRAW_RGBA, clear);
    setFilter(filter);
    free(clear);
    drawBindTexture(0);
    return textureRecord(id, (uint32_t)size, (uint32_t)size, 1);
}

// ---- Mipmaps

void imageUploadMipmaps(DrawFormat format, int width, int height, DrawFormat source, const void* pixels) {
    assert(format >= DRAW_RGBA && format < DRAW_BGRA && source >= DRAW_RGBA && source <= DRAW_BGRA);
    int largest = drawGetMaxTextureSize();
    if (!pixels || width < 1 || height < 1 || largest < 1)
        return;
    std::vector<uint8_t> current, next;
    if (!pixelsConvert(current, format, width, height, source, (const uint8_t*)pixels))
        return;
    int channels = pixelsChannels(format);
    int w = pixelsMipmapSide(width, largest), h = pixelsMipmapSide(height, largest);
    if (w != width || h != height) {
        std::vector<uint8_t> scaled((size_t)w * h * channels);
        pixelsScale(channels, width, height, current.data(), w, h, scaled.data());
        current.swap(scaled);
    }
    for (int level = 0;; level++) {
        drawTextureUploadLevel(level, format, w, h, format, current.data());
        if (w == 1 && h == 1)
            break;
        next.resize((size_t)(w > 1 ? w / 2 : 1) * (h > 1 ? h / 2 : 1) * channels);
        pixelsHalve(channels, w, h, current.data(), next.data());
        current.swap(next);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}
