// libFuzzer target for the spline editor's file loader: each input is written to a file and
// loaded into a fresh editor; the strokes are read back through the status calls and freed.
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
    float sum = 0, x, y;
    for (int slot = 0; slot < splineEditorGetSlotsInUse(); slot++)
        for (int i = 0; splineEditorGetPoint(slot, i, &x, &y); i++)
            sum += x + y;
    splineEditorDeinit();
    return sum == 0.5f && size == 1; // the result only keeps the work from being optimised away
}
