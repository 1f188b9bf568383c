// The show script: the one place that says what the show is (length, music, scenes and their
// windows). Called by the player at the start of preparation.
#include "player/playlist.h"

#include "core/timer.h"
#include "player/player.h"

static const char* const MUSIC_FILE = "data/music/TRUMBLEX.mod";
static const char* const SHOW_LENGTH = "1:22";

static float playlistTotalTime = 0.0f; // length of the show (s)

void playlistInit(void) {
    playlistTotalTime = convertTimeToSeconds(SHOW_LENGTH);
    // Zero: the clock stays put, and the music player's start position is set before any music loads.
    timerAddTime(convertTimeToSeconds("0:00"));
}

const char* getPlaylistMusic(void) { return MUSIC_FILE; }

float getPlaylistLength(void) { return playlistTotalTime; }
