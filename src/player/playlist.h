// The show script: the show's length, its music file and its scenes with their time windows; and
// the Timeline record through which a program hands its time line to the shared frame loop.
#pragma once

// What a program plays: the function that registers its scenes, its length and its music.
struct Timeline {
    const char* caption;          // window caption until the music's caption replaces it
    void (*registerScenes)(void); // registers the scenes with the player (and sets the length)
    float (*length)(void);        // seconds once registerScenes has run; -1 plays until the viewer quits
    const char* (*music)(void);   // module file played with it (relative to the working directory), or null
};

// Sets the show length and registers the show's scenes with the player.
void playlistInit(void);
// Path of the show's music file, relative to the working directory.
const char* getPlaylistMusic(void);
// Length of the show in seconds (82 after playlistInit).
float getPlaylistLength(void);
// The show's time line.
const Timeline* getShowTimeline(void);
