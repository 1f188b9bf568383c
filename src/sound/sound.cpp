// Music player: a list of up to 256 songs played one at a time on one channel of the tracker
// playback layer, with seeking, pausing, track stepping, automatic advance and the song caption;
// the module order and row sync; and the song list file reader. Play time is measured on the
// show time the frame loop hands in, and the caption is kept for the frame loop to show: the music
// reads no clock and sets no window caption of its own.
#include "sound/sound.h"

#include <assert.h>
#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/debugPrint.h"
#include "render/io.h" // data files are found wherever the program starts
#include "sound/tracker.h"

static const int MAX_SONGS = 256;        // capacity of the song list
static const int SOUND_CHANNELS = 512;   // channels asked of the playback layer
static const int CAPTION_SIZE = 512;     // caption buffer, terminator included
static const float ADVANCE_GRACE = 0.4f; // seconds a song may run past its length before the next starts
// Song list file: the line, file and title buffers, terminator included.
static const int PLAYLIST_TEXT_SIZE = 4096;

// ---- module state

static Song songs[MAX_SONGS];                   // the song list
static int song_i = 0;                          // number of songs in the list
static int song_current = 0;                    // index of the current song
static int song_playing = 0;                    // 1 from the start of a song until it is stopped or paused
static int song_paused = 0;                     // 1 while a started song is paused (soundPause resumes it)
static int sound_pause = 0;                     // pause toggle
static TrackerSystem* tracker_system = nullptr; // the playback system, null when none exists
static TrackerChannel* channel = nullptr;       // channel of the current song, null before the first play
static float timePosition = 0.0f;               // last position given to soundSetPosition (s)
static float song_play_time_start = 0.0f;       // show time at which the current song was started (s)
static float song_play_time = 0.0f;             // time the current song has played (s), per soundCheckPlayer
static float song_pause_time = 0.0f;            // show time at which the song was paused (s)
static float show_time = 0.0f;                  // show time last handed in by soundUpdate (s)
static char caption[CAPTION_SIZE] = "";         // caption of the song last started, empty before

// Module position sync: rows at which each instrument is struck, per order, for the show's music.
// soundSync holds row lists, each ended by -1, the table by -2.
static const int16_t soundSync[] = {8, 20, 40, 52, -1, 8, 24, 40, 56, -1, 12, 24, 44, -1, -2};
// instrumentOrderMap holds one map per instrument: entry k is the row list for order k, -3 for none;
// each map is ended by -1, the table by -2.
static const int8_t instrumentOrderMap[] = {
    0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, // instrument 0
    -3, -3, -3, -3, -3, -3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, -1, // instrument 1
    -2};
static int sync_ = -1;            // row at which the last sync fired, shared by all instruments
static uint32_t tracker_sync = 0; // position word read from the channel, shared by both queries

// ---- helpers

// Index modulo the list size, also for negative indices; the list must not be empty.
static int wrapIndex(int index, int size) {
    int i = index % size;
    return i < 0 ? i + size : i;
}

static char* copyText(const char* text) {
    if (!text)
        text = "";
    size_t n = strlen(text);
    char* copy = (char*)malloc(n + 1);
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

// ---- lifetime

// A playback layer result as it stands inside a line: "the file cannot be opened".
static std::string resultReason(TrackerResult result) {
    std::string text = trackerErrorString(result);
    if (!text.empty())
        text[0] = (char)tolower((unsigned char)text[0]);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Puts line into *error when the caller asked for it; false, for returning the failure at once.
static bool fail(std::string* error, const std::string& line) {
    if (error)
        *error = line;
    return false;
}

bool soundInit(std::string* error) {
    if (tracker_system)
        return true;
    TrackerResult result = trackerSystemCreate(&tracker_system);
    if (result != TRACKER_OK)
        return fail(error, "cannot start the music player (" + resultReason(result) + ")");
    uint32_t version = 0;
    trackerSystemGetVersion(tracker_system, &version);
    // Without an audio output the system still exists; songs then fail to load and the show runs
    // silent. Unless the caller takes the line, the listener is told once a run (the report is kept
    // by its key), however often the output is tried.
    result = trackerSystemInit(tracker_system, SOUND_CHANNELS, TRACKER_INIT_NORMAL);
    if (result == TRACKER_ERR_OUTPUT_INIT) {
        if (!error)
            debugReportFile("(sound device)", "no sound device; playing without music");
        return fail(error, "no sound device");
    }
    if (result != TRACKER_OK)
        return fail(error, "cannot start the music player (" + resultReason(result) + ")");
    return true;
}

void soundFree(void) {
    if (tracker_system) {
        trackerSystemClose(tracker_system);
        trackerSystemRelease(tracker_system);
    }
    tracker_system = nullptr;
    // The sounds and the channel went with the system.
    channel = nullptr;
    for (int i = 0; i < MAX_SONGS; i++)
        songs[i].sound = nullptr;
}

void soundDeinit(void) {
    soundFree();
    soundClearPlaylist();
    // Nothing plays without a system.
    song_playing = 0;
    song_paused = 0;
    song_current = 0;
    caption[0] = '\0';
}

// ---- song list

void soundAddSongToPlaylist(const char* filename, const char* title, int length) {
    // A full list keeps its songs; the new one is dropped.
    if (song_i >= MAX_SONGS)
        return;
    Song* song = &songs[song_i];
    song->filename = copyText(filename);
    song->title = copyText(title);
    song->length = length;
    song_i++;
}

void soundClearPlaylist(void) {
    for (int i = 0; i < song_i; i++) {
        free(songs[i].title);
        free(songs[i].filename);
        songs[i].title = nullptr;
        songs[i].filename = nullptr;
    }
    song_i = 0;
}

// ---- playback

// Tells the listener once, on standard error, why the module at path did not load (naming what is
// missing) or what its decoder warned about; nothing for a clean load or a failure that is not the file's.
static void reportLoad(const char* path, TrackerResult result, const char* missing) {
    const char* message = trackerLoadMessage();
    if (result == TRACKER_ERR_FILE_NOT_FOUND || result == TRACKER_ERR_FORMAT || result == TRACKER_ERR_MEMORY)
        debugReportFile(path, "cannot load %s (%s); %s", path, message, missing);
    else if (result == TRACKER_OK && message[0])
        debugReportFile(path, "%s: %s; the music may not play as written", path, message);
}

// The line about a module that did not load: the loader's reason where the file is at fault, the
// layer's otherwise.
static std::string loadFailure(const char* path, TrackerResult result) {
    bool fileFault =
        result == TRACKER_ERR_FILE_NOT_FOUND || result == TRACKER_ERR_FORMAT || result == TRACKER_ERR_MEMORY;
    return std::string("cannot load ") + path + " (" +
           (fileFault ? std::string(trackerLoadMessage()) : resultReason(result)) + ")";
}

bool soundLoadSong(int index, std::string* error) {
    if (song_i <= 0)
        return fail(error, "no song to load: the song list is empty");
    int i = wrapIndex(index, song_i);
    songs[i].sound = nullptr;
    // A missing or unreadable file leaves the sound null; playing it then does nothing, and the
    // listener (or the caller, when it takes the line) is told once why the music is missing. A
    // decoder's warning about a file that loads is the listener's in any case.
    const char* file = songs[i].filename ? songs[i].filename : "";
    TrackerResult result = trackerSystemCreateSound(tracker_system, file, &songs[i].sound);
    if (result == TRACKER_OK || !error) {
        reportLoad(file, result, "the music will not play");
        return result == TRACKER_OK;
    }
    return fail(error, loadFailure(file, result));
}

TrackerRender* soundOpenRender(const char* path, int sampleRate, std::string* error) {
    TrackerRender* render = nullptr;
    TrackerResult result = trackerRenderOpen(path, sampleRate, &render);
    if (result == TRACKER_OK)
        reportLoad(path, result, ""); // a warning about a module that loads
    else
        fail(error, loadFailure(path ? path : "(no name)", result));
    return render;
}

void soundPlaySong(int index) {
    if (song_i <= 0)
        return;
    int i = wrapIndex(index, song_i);
    soundStop();
    soundFree();
    soundInit();
    soundLoadSong(i);
    song_playing = 1;
    song_paused = 0;
    sound_pause = 0;
    song_current = i;

    char timeText[32];
    snprintf(timeText, sizeof timeText, "%02d:%02d", songs[i].length / 60, songs[i].length % 60);
    snprintf(caption, sizeof caption, "%02d/%02d. %s (%s)", i + 1, song_i,
             songs[i].title ? songs[i].title : "", timeText);

    trackerSystemPlaySound(tracker_system, songs[i].sound, 0, &channel);
    soundSetPosition(timePosition);
    song_play_time_start = show_time;
}

void soundStop(void) {
    sound_pause = 0;
    // A paused song is stopped where it is; it must not be resumed by the pause step below.
    song_paused = 0;
    soundPause();
    song_paused = 0;
    song_play_time = 0.0f;
    soundSetPosition(0.0f);
}

void soundPause(void) {
    sound_pause = !sound_pause;
    if (song_playing) {
        song_playing = 0;
        song_paused = 1;
        song_pause_time = show_time;
        trackerChannelSetPaused(channel, 1);
    } else if (song_paused) {
        // Resuming: the time spent paused does not count as play time.
        song_paused = 0;
        song_playing = 1;
        song_play_time_start += show_time - song_pause_time;
        trackerChannelSetPaused(channel, 0);
    }
}

void soundSetPosition(float seconds) {
    // Negative times (and NaN) seek to the beginning; times past what a millisecond word holds, to its end.
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    timePosition = seconds;
    long double ms = (long double)seconds * 1000.0L;
    uint32_t position = ms >= (long double)UINT32_MAX ? UINT32_MAX : (uint32_t)ms;
    // Before any song played there is no channel, and nothing happens.
    if (channel)
        trackerChannelSetPosition(channel, position, TRACKER_UNIT_MS);
}

void soundNextTrack(void) {
    if (song_i <= 0)
        return;
    song_current = wrapIndex(soundGetCurrentSong() + 1, song_i);
    if (song_playing)
        soundPlaySong(song_current);
}

void soundPreviousTrack(void) {
    if (song_i <= 0)
        return;
    song_current = wrapIndex(soundGetCurrentSong() - 1, song_i);
    if (song_playing)
        soundPlaySong(song_current);
}

void soundCheckPlayer(void) {
    if (!soundIsPlaying())
        return;
    if (song_current < 0 || song_current >= song_i)
        return;
    int length = songs[song_current].length;
    if (length <= 0)
        return;
    song_play_time = show_time - song_play_time_start;
    if (song_play_time > length + ADVANCE_GRACE)
        soundNextTrack();
}

void soundUpdate(float now) {
    show_time = now;
}

// ---- queries

const char* soundGetCaption(void) {
    return caption;
}

int soundGetCurrentSong(void) {
    return song_current;
}

int soundGetPlaylistSize(void) {
    return song_i;
}

int soundGetSongLength(int index) {
    assert(index >= 0 && index < song_i);
    return songs[index].length;
}

const char* soundGetSongFilename(int index) {
    assert(index >= 0 && index < song_i);
    return songs[index].filename;
}

const char* soundGetSongName(int index) {
    assert(index >= 0 && index < song_i);
    return songs[index].title;
}

int soundGetTrackNumber(int index) {
    return index + 1;
}

int soundIsPlaying(void) {
    return song_playing;
}

float soundGetSongCurrentPlayTime(void) {
    return song_play_time;
}

float soundGetSongPosition(void) {
    uint32_t ms = 0;
    if (trackerChannelGetPosition(channel, &ms, TRACKER_UNIT_MS) != TRACKER_OK)
        return -1.0f;
    return (float)ms / 1000.0f;
}

// ---- module position sync

int sound_getOrder(void) {
    trackerChannelGetPosition(channel, &tracker_sync, TRACKER_UNIT_ORDER);
    return (int)tracker_sync;
}

int sound_getRow(void) {
    trackerChannelGetPosition(channel, &tracker_sync, TRACKER_UNIT_ROW);
    return (int)tracker_sync;
}

int sound_isSync(int instrument) {
    // The instrument's map starts after `instrument` map ends.
    int start = 0, ends = 0;
    while (ends != instrument) {
        if (instrumentOrderMap[start] == -2)
            return 0;
        if (instrumentOrderMap[start] == -1)
            ends++;
        start++;
    }
    if (instrumentOrderMap[start] == -2)
        return 0;
    int mapLength = 0;
    while (instrumentOrderMap[start + mapLength] >= 0 || instrumentOrderMap[start + mapLength] == -3)
        mapLength++;
    int order = sound_getOrder();
    if (order < 0 || order >= mapLength)
        return 0;
    int list = instrumentOrderMap[start + order];

    int rows = 0;
    ends = 0;
    while (ends != list) {
        if (soundSync[rows] == -2)
            return 0;
        if (soundSync[rows] == -1)
            ends++;
        rows++;
    }
    for (; soundSync[rows] >= 0; rows++) {
        int row = sound_getRow();
        if (row == soundSync[rows] && row != sync_) {
            sync_ = row;
            return 1;
        }
    }
    return 0;
}

// ---- song list file

// Length values: a decimal integer after optional blanks and a sign, clamped to the int range; 0 when none.
static int readLength(const char* text) {
    long n = strtol(text, nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int)n;
}

// Copies text into a buffer of PLAYLIST_TEXT_SIZE bytes after `used` bytes, dropping what does not fit.
static void appendText(char* buffer, size_t used, const char* text) {
    size_t room = (size_t)PLAYLIST_TEXT_SIZE - 1 - used;
    size_t n = strlen(text);
    if (n > room)
        n = room;
    memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
}

// Applies one non-empty line to the entry being collected.
static void applyPlaylistLine(const char* line, const char* folder, int* length, char* file, char* title) {
    char key[PLAYLIST_TEXT_SIZE];
    char value[PLAYLIST_TEXT_SIZE];
    size_t k = 0, v = 0;
    const char* p = line;
    for (; *p && *p != '='; p++)
        if (*p < '0' || *p > '9')
            key[k++] = *p;
    key[k] = '\0';
    for (; *p; p++)
        if (*p != '=')
            value[v++] = *p;
    value[v] = '\0';

    if (strcmp(key, "Length") == 0) {
        *length = readLength(value);
    } else if (strcmp(key, "File") == 0) {
        file[0] = '\0';
        appendText(file, 0, folder);
        appendText(file, strlen(file), value);
    } else if (strcmp(key, "Title") == 0) {
        title[0] = '\0';
        appendText(title, 0, value);
    }
}

bool soundLoadPlaylist(const char* path, std::string* error) {
    soundClearPlaylist();
    if (!path)
        return fail(error, "no song list named");
    // The list's folder: the path up to and including its last slash or backslash.
    char folder[PLAYLIST_TEXT_SIZE] = "";
    size_t folderLength = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '/' || path[i] == '\\')
            folderLength = i + 1;
    if (folderLength > (size_t)PLAYLIST_TEXT_SIZE - 1)
        folderLength = (size_t)PLAYLIST_TEXT_SIZE - 1;
    memcpy(folder, path, folderLength);
    folder[folderLength] = '\0';

    // A list that cannot be read, a named pipe or a device in its place included, leaves the list
    // empty, as a missing one does.
    std::string reason;
    FILE* in = ioOpenRegularFile(ioDataPath(path).c_str(), &reason);
    if (!in)
        return fail(error, std::string("cannot read ") + path + " (" + reason + ")");
    char* line = (char*)malloc(PLAYLIST_TEXT_SIZE);
    char* file = (char*)malloc(PLAYLIST_TEXT_SIZE);
    char* title = (char*)malloc(PLAYLIST_TEXT_SIZE);
    bool read = line && file && title;
    if (read) {
        int length = 0;
        file[0] = title[0] = '\0';
        size_t used = 0;
        for (;;) {
            int c = fgetc(in);
            // The end of the file, a 0 byte or a byte outside 7-bit text ends the reading; the
            // line being read then is dropped.
            if (c == EOF || c == 0 || c >= 0x80)
                break;
            if (c != '\n' && c != '\r') {
                // Characters past the line's limit are dropped.
                if (used < (size_t)PLAYLIST_TEXT_SIZE - 1)
                    line[used++] = (char)c;
                continue;
            }
            if (used == 0)
                continue;
            line[used] = '\0';
            used = 0;
            applyPlaylistLine(line, folder, &length, file, title);
            if (length != 0 && file[0] && title[0]) {
                soundAddSongToPlaylist(file, title, length);
                length = 0;
                file[0] = title[0] = '\0';
            }
        }
    }
    free(line);
    free(file);
    free(title);
    fclose(in);
    return read || fail(error, std::string("cannot read ") + path + " (out of memory)");
}
