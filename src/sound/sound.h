// Music player: a list of up to 256 songs played one at a time through the tracker playback layer,
// with seeking, pausing, track stepping and the song caption; synchronisation to module order and
// row; and the song list file reader.
#pragma once

#include <string>

#include "sound/tracker.h"

// One entry of the song list.
struct Song {
    int length;          // whole seconds; 0 or less turns the automatic advance off
    char* title;         // caption title, heap copy owned by the list
    char* filename;      // path of the music file, heap copy owned by the list
    TrackerSound* sound; // the loaded song, null until loaded
};

// Creates and initialises the playback system (nothing when it exists already). False when it has
// no sound device ("no sound device"; told once on standard error instead when error is null, the
// songs then failing to load) or cannot be made.
bool soundInit(std::string* error = nullptr);
// Closes and releases the playback system with every sound it holds.
void soundFree(void);
// soundFree, then empties the song list and the caption.
void soundDeinit(void);
// Appends a song (the texts are copied); a full list of 256 drops it.
void soundAddSongToPlaylist(const char* filename, const char* title, int length);
// Empties the song list.
void soundClearPlaylist(void);
// Replaces the song list with the entries of a song list file; false, the list left empty, when the
// file cannot be read ("cannot read <path> (<why>)").
bool soundLoadPlaylist(const char* path, std::string* error = nullptr);
// Loads the song at index modulo the list size; false on an empty list or when the song does not
// load, with "cannot load <file> (<why>)" in error, or, when error is null, that line once on standard
// error, saying the music will not play. A decoder's warning about a song that loads is told there too.
bool soundLoadSong(int index, std::string* error = nullptr);
// Opens the module file at path for rendering to memory at sampleRate frames per second (offline
// capture, no playback system needed); null when it does not load, with "cannot load <path> (<why>)"
// in error. A decoder's warning about a module that loads is told once on standard error.
TrackerRender* soundOpenRender(const char* path, int sampleRate, std::string* error = nullptr);
// Plays the song at index modulo the list size from its beginning and makes its caption the one
// soundGetCaption returns; its play time counts from the show time last handed in. Nothing on an
// empty list.
void soundPlaySong(int index);
// Stops and rewinds the current song.
void soundStop(void);
// Flips the pause toggle: pauses a playing song, resumes a paused one; the show time last handed in
// between the two does not count as play time.
void soundPause(void);
// Seeks the current song to the given seconds from its beginning (negative: the beginning; no song: nothing).
void soundSetPosition(float seconds);
// Steps to the next song, wrapping; restarts playback when a song was playing.
void soundNextTrack(void);
// Steps to the previous song, wrapping; restarts playback when a song was playing.
void soundPreviousTrack(void);
// Hands in the show time now (s); play and pause bookkeeping measure on it until the next call.
void soundUpdate(float now);
// Measures the play time at the show time last handed in and advances to the next song at the end
// of the current one.
void soundCheckPlayer(void);
// Caption of the song last started, "NN/NN. title (mm:ss)" ("" before any); for the window.
const char* soundGetCaption(void);
// Index of the current song.
int soundGetCurrentSong(void);
// Number of songs in the list.
int soundGetPlaylistSize(void);
// Length in seconds of the song at index.
int soundGetSongLength(int index);
// File name of the song at index.
const char* soundGetSongFilename(int index);
// Title of the song at index.
const char* soundGetSongName(int index);
// One-based track number of index.
int soundGetTrackNumber(int index);
// 1 from the start of a song until it is stopped or paused.
int soundIsPlaying(void);
// Seconds the current song has played, as last measured by soundCheckPlayer.
float soundGetSongCurrentPlayTime(void);
// Seconds into the current song as far as the music has been decoded (where it stands while
// paused); -1 when no song is playing or paused.
float soundGetSongPosition(void);
// Order of the module now playing.
int sound_getOrder(void);
// Row of the module now playing within its pattern.
int sound_getRow(void);
// 1 once when the current row is one at which the instrument is struck, else 0.
int sound_isSync(int instrument);
