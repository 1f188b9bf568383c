// The show script: the show's length, its music file and its scenes with their time windows, as
// the time line the show's programs hand to the shared frame loop.
#pragma once

struct Timeline;

// Sets the show length and registers the show's scenes with the player.
void playlistInit(void);
// Path of the show's music file, relative to the working directory.
const char* getPlaylistMusic(void);
// Length of the show in seconds (82 after playlistInit).
float getPlaylistLength(void);
// The show's time line.
const Timeline* getShowTimeline(void);
