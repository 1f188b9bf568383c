// Keeps Mesa's DRI driver loaded after the test's window closes, so memory the driver holds until
// unloading is not reported by LeakSanitizer as a leak of unknown origin.
#include "driverpin.h"

#include <dlfcn.h>
#include <link.h>
#include <string.h>

void benchPinDriver(void) {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD only adds a reference (and the never-unload mark) to a library already loaded.
            if (info->dlpi_name && strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
