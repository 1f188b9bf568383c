// libFuzzer target for both option readers: each input is split at its zero bytes into arguments
// and read by the shared reader (as the show's and as the drawing program's command line) and by the
// capture tool's reader; neither opens anything, what they accept must be a setting a run can use,
// and what they refuse must come with a reason.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/capture.h"
#include "app/main.h"

static const size_t MAX_ARGUMENTS = 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each argument is its own exact-size allocation, so a read past one shows under AddressSanitizer.
    std::vector<char*> argv = {strdup("plovnik")};
    size_t start = 0;
    for (size_t i = 0; i <= size && argv.size() < MAX_ARGUMENTS; i++) {
        if (i == size || data[i] == 0) {
            char* arg = (char*)malloc(i - start + 1);
            memcpy(arg, data + start, i - start);
            arg[i - start] = '\0';
            argv.push_back(arg);
            start = i + 1;
        }
    }
    int argc = (int)argv.size();
    argv.push_back(nullptr);

    // The show's command line, and the drawing program's (one shared option and a file).
    const MainProgram show = {"plovnik", "", "", MAIN_OPTIONS_SHOW, nullptr, nullptr, nullptr};
    const MainProgram draw = {"plovnik-draw", "", "", MAIN_OPTION_RESOLUTION, "FILE\n", nullptr, nullptr};
    for (const MainProgram* program : {&show, &draw}) {
        MainSettings settings;
        std::string error;
        MainOptionsResult result = mainReadOptions(argc, argv.data(), program, &settings, &error);
        if (result == MAIN_OPTIONS_OK) {
            if (settings.width < MAIN_MIN_SIDE || settings.width > MAIN_MAX_SIDE ||
                settings.height < MAIN_MIN_SIDE || settings.height > MAIN_MAX_SIDE ||
                (settings.fullscreen != 0 && settings.fullscreen != 1) ||
                (settings.positionGiven && !(settings.position >= 0 && settings.position < 1e30f)))
                __builtin_trap();
            if (settings.file && (!program->file || !settings.file[0]))
                __builtin_trap();
        } else if (result == MAIN_OPTIONS_BAD && error.empty()) {
            __builtin_trap();
        }
    }

    CaptureOptions options;
    std::string error;
    CaptureOptionsResult result = captureReadOptions(argc, argv.data(), &options, &error);
    if (result == CAPTURE_OPTIONS_OK) {
        if (options.fps < 1 || options.fps > 1000 || options.width < MAIN_MIN_SIDE ||
            options.height < MAIN_MIN_SIDE || options.width > MAIN_MAX_SIDE ||
            options.height > MAIN_MAX_SIDE || !(options.from >= 0 && options.from < 1e30f) ||
            options.out.empty())
            __builtin_trap();
        if (options.single && options.to != -1.0f)
            __builtin_trap();
    } else if (result == CAPTURE_OPTIONS_BAD && error.empty()) {
        __builtin_trap();
    }

    for (char* arg : argv)
        free(arg);
    return 0;
}
