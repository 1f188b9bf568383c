// libFuzzer target for the song list file reader: each input is written to a file and read as a
// song list; the entries it yields are read back so their texts are touched.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "sound/sound.h"

static std::string listPath; // the one file every input is written to

static void removeListFile(void) {
    unlink(listPath.c_str());
    rmdir(listPath.substr(0, listPath.rfind('/')).c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (listPath.empty()) {
        // A folder of its own, so the list's folder is put in front of every File value.
        std::string dir = "/tmp/fuzz_songlist_" + std::to_string((long)getpid());
        mkdir(dir.c_str(), 0700);
        listPath = dir + "/list.txt";
        atexit(removeListFile);
    }
    FILE* f = fopen(listPath.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    soundLoadPlaylist(listPath.c_str());
    size_t total = 0;
    for (int i = 0; i < soundGetPlaylistSize(); i++)
        total +=
            strlen(soundGetSongFilename(i)) + strlen(soundGetSongName(i)) + (size_t)soundGetSongLength(i);
    soundClearPlaylist();
    return total == (size_t)-1;
}
