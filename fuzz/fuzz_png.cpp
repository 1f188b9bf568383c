// libFuzzer target for the PNG loader: each input is written to a scratch file and loaded the way
// the show loads its pictures; every decoded pixel is read so overruns show under AddressSanitizer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "render/image.h"

static std::string path;       // scratch file of this fuzzer process
static volatile uint32_t sink; // keeps the pixel reads from being optimised away

static void removeScratch(void) {
    unlink(path.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (path.empty()) {
        path = "/tmp/plovnik-fuzz-png-" + std::to_string(getpid()) + ".png";
        atexit(removeScratch);
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    Image* image = imageLoadPNG(path.c_str());
    if (image) {
        uint32_t sum = 0;
        size_t count = (size_t)image->width * image->height;
        for (size_t i = 0; i < count; i++)
            sum += image->pixels[i];
        sink = sum;
        if (image->channels < 1 || image->channels > 4)
            __builtin_trap();
        imageFree(image);
    }
    return 0;
}
