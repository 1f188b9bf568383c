// libFuzzer target for font loading and text rendering: each input is opened as the font (from
// memory) and a few strings are rendered to surfaces and their coverage read, as drawText2d reads
// it, without OpenGL.
#include <stdint.h>

#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fontInitMemory(data, size)) {
        // The show's own texts: Latin-1 capitals and digits, and a few that reach below the line.
        static const char* const texts[] = {"TRUMBLEX PLOVNIK", "Agjy 0:47", "\xe9\xfc\xdf"};
        for (const char* text : texts)
            if (fontCoveredPixels(text) < 0)
                __builtin_trap();
    }
    fontDeinit();
    return 0;
}
