// libFuzzer target for the spline editor's file loader: each input is written to a file and
// loaded into a fresh editor; the strokes are read back through the status calls, checked to be
// whole finished strokes, and freed. A seed of zero bytes stands for a stream of empty records.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "splines/splineEditor.h"

static std::string drawingPath; // the one file every input is written to

static void removeDrawingFile(void) {
    unlink(drawingPath.c_str());
    rmdir(drawingPath.substr(0, drawingPath.rfind('/')).c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (drawingPath.empty()) {
        std::string dir = "/tmp/fuzz_splineEditor_" + std::to_string((long)getpid());
        mkdir(dir.c_str(), 0700);
        drawingPath = dir + "/draw.dat";
        atexit(removeDrawingFile);
    }
    FILE* f = fopen(drawingPath.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    splineEditorInit();
    splineEditorLoad(drawingPath.c_str());
    // Loaded strokes are finished ones of a width the keys could choose; the open slot after them is
    // empty, so the next stroke drawn starts on its own.
    int open = splineEditorGetCurrentSlot();
    if (splineEditorGetPointCount(open) != 0)
        __builtin_trap();
    float sum = 0, x, y;
    long points = 0;
    for (int slot = 0; slot < open; slot++) {
        int width = splineEditorGetSlotWidth(slot);
        if (splineEditorGetPointCount(slot) < 1 || width < (int)LINE_WIDTH_MIN || width > (int)LINE_WIDTH_MAX)
            __builtin_trap();
        // The editor never holds more points than it can draw in a frame.
        points += splineEditorGetPointCount(slot);
        if (points > SPLINE_EDITOR_POINTS)
            __builtin_trap();
        for (int i = 0; splineEditorGetPoint(slot, i, &x, &y); i++)
            sum += x + y;
    }
    splineEditorDeinit();
    return sum == 0.5f && size == 1; // the result only keeps the work from being optimised away
}
