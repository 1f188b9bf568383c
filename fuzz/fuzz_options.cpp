// libFuzzer target for both option readers: each input is split at its zero bytes into arguments
// and read by the show's reader (with and without a file argument) and by the capture tool's
// reader; neither opens anything, and what they accept must be a setting a run can use.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/capture.h"
#include "core/main.h"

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

    for (bool takesFile : {false, true}) {
        MainSettings settings;
        if (mainReadOptions(argc, argv.data(), &settings, takesFile)) {
            if (settings.width < 1 || settings.height < 1 ||
                (settings.positionGiven && !(settings.position >= 0)))
                __builtin_trap();
            if (settings.file && !takesFile)
                __builtin_trap();
        }
    }

    CaptureOptions options;
    std::string error;
    CaptureOptionsResult result = captureReadOptions(argc, argv.data(), &options, &error);
    if (result == CAPTURE_OPTIONS_OK) {
        if (options.fps < 1 || options.fps > 1000 || options.width < 1 || options.height < 1 ||
            options.width > 8192 || options.height > 8192 || !(options.from >= 0))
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
