// libFuzzer target for the PNG path through texture upload: each input is decoded as a picture and
// uploaded as a texture in a real OpenGL context, then the texture is deleted. The context belongs
// to one window opened once for the whole run (it needs an X display, for example xvfb-run);
// without a display the inputs are only decoded.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/window.h"
#include "render/draw.h"
#include "render/image.h"

static std::string path; // scratch file of this fuzzer process
static bool haveContext = false;

static void removeScratch(void) {
    unlink(path.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    path = "/tmp/plovnik-fuzz-texture-" + std::to_string(getpid()) + ".png";
    atexit(removeScratch);
    // X11 only: without a display SDL would fall back to a text-mode driver with no OpenGL.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    windowInit(64, 64, 0);
    // The drawing layer starts on the window's context, as the frame loop starts it.
    haveContext = windowShow() && drawInit(windowGetProcAddress, 64, 64);
    if (!haveContext)
        fprintf(stderr, "fuzz_texture: no window (no display?); the inputs are only decoded\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    Image* image = imageLoadPNG(path.c_str());
    if (!image)
        return 0;
    if (haveContext) {
        Texture texture = imageCreateTextureByImageData(image);
        if (texture.textureId == 0 || texture.width != image->width || texture.height != image->height)
            __builtin_trap();
        drawTextureDelete(texture.textureId);
        while (drawGetError() != DRAW_NO_ERROR) {
        }
    }
    imageFree(image);
    return 0;
}
