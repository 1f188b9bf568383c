// The show script: the one place that says what the show is (length, music, scenes and their
// windows). Called by the player at the start of preparation.
#include "shows/playlist.h"

#include "player/player.h"
#include "scenes/amiga.h"
#include "scenes/credit.h"
#include "scenes/money_globe.h"
#include "scenes/money_orvet.h"
#include "scenes/scene_globals.h"

static const char* const MUSIC_FILE = "data/music/TRUMBLEX.mod";
static const char* const SHOW_LENGTH = "1:22";

void playlistInit(void) {
    // Registration order is drawing order: GLOBALS first on every frame, then one of the four
    // sections, which follow one another without gap or overlap.
    addPlayerScene("GLOBALS", "0:00", "#999:00", sceneGlobalsInit, sceneGlobalsRun, sceneGlobalsDeinit);
    addPlayerScene("INTRO", "0:00", "#0:23", amigaInit, amigaRun, amigaDeinit);
    addPlayerScene("CREDITS", "0:23", "#0:47", moneyOrvetInit, moneyOrvetRun, moneyOrvetDeinit);
    addPlayerScene("SOLO", "0:47", "#1:03", moneyGlobeInit, moneyGlobeRun, moneyGlobeDeinit);
    addPlayerScene("SOLO", "1:03", "#1:22", creditInit, creditRun, creditDeinit);
}

const char* getPlaylistMusic(void) {
    return MUSIC_FILE;
}

// Known before the scenes are registered, so a start time past the end is refused before a
// window opens.
float getPlaylistLength(void) {
    return convertTimeToSeconds(SHOW_LENGTH);
}

const Timeline* getShowTimeline(void) {
    static const Timeline show = {"Plovnik", playlistInit, getPlaylistLength, getPlaylistMusic};
    return &show;
}
