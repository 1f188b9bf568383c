// Tracker playback layer: a small sound system that loads tracker modules (.mod, .xm, .s3m, .it)
// as sounds and plays them on channels through the platform's audio device. Channels can be paused,
// resumed, seeked in milliseconds and asked for the module order and row now playing. Every call
// returns a TrackerResult; trackerErrorString gives its text.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct TrackerSystem;
struct TrackerSound;
struct TrackerChannel;
struct TrackerRender;

// Result of every layer call.
enum TrackerResult {
    TRACKER_OK = 0,
    TRACKER_ERR_INVALID_HANDLE,  // null, released or unknown system, sound or channel
    TRACKER_ERR_INVALID_PARAM,   // an argument out of range or a null out-pointer
    TRACKER_ERR_NOT_INITIALISED, // the system has not been initialised
    TRACKER_ERR_INITIALISED,     // the system is initialised already
    TRACKER_ERR_OUTPUT_IN_USE,   // another system owns the audio output
    TRACKER_ERR_OUTPUT_INIT,     // the audio output could not be opened
    TRACKER_ERR_FILE_NOT_FOUND,  // the file cannot be opened
    TRACKER_ERR_FORMAT,          // the file is not a module the decoder knows
    TRACKER_ERR_MEMORY,          // out of memory
    TRACKER_ERR_CHANNEL_FREE,    // the channel has stopped playing (ended, stopped or taken over)
    TRACKER_RESULT_COUNT
};

// Units of a channel position.
enum TrackerTimeUnit {
    TRACKER_UNIT_MS = 0, // milliseconds from the beginning of the sound
    TRACKER_UNIT_ORDER,  // index in the module's order list
    TRACKER_UNIT_ROW     // row within the pattern now playing
};

// Flags of trackerSystemInit.
enum { TRACKER_INIT_NORMAL = 0 };

// Version of the layer, 0xMMMMmmmm (major, minor).
static const uint32_t TRACKER_VERSION = 0x00010000;

// Turns off the audio libraries' own messages on standard error (ALSA's lines about a device it
// cannot open) for the rest of the run; a missing output is reported by result instead.
void trackerQuietOutputLibraries(void);
// Creates a system object (no audio output yet).
TrackerResult trackerSystemCreate(TrackerSystem** system);
// Reports the layer's version.
TrackerResult trackerSystemGetVersion(TrackerSystem* system, uint32_t* version);
// Opens the audio output with room for maxChannels channels playing at once.
TrackerResult trackerSystemInit(TrackerSystem* system, int maxChannels, unsigned flags);
// Stops every channel, releases every sound and closes the audio output; the system may be initialised again.
TrackerResult trackerSystemClose(TrackerSystem* system);
// Closes the system and frees it; its sounds and channels go with it.
TrackerResult trackerSystemRelease(TrackerSystem* system);
// Loads a module file as a sound of an initialised system.
TrackerResult trackerSystemCreateSound(TrackerSystem* system, const char* path, TrackerSound** sound);
// Plays a sound from its beginning on a free channel, at once unless paused; a sound plays on one channel at
// a time.
TrackerResult trackerSystemPlaySound(TrackerSystem* system, TrackerSound* sound, int paused,
                                     TrackerChannel** channel);
// Stops the sound's channel and frees the sound.
TrackerResult trackerSoundRelease(TrackerSound* sound);
// Pauses (1) or resumes (0) a channel.
TrackerResult trackerChannelSetPaused(TrackerChannel* channel, int paused);
// Reports whether a channel is paused.
TrackerResult trackerChannelGetPaused(TrackerChannel* channel, int* paused);
// Seeks a channel; only TRACKER_UNIT_MS is accepted. A position past the end ends the sound.
TrackerResult trackerChannelSetPosition(TrackerChannel* channel, uint32_t position, TrackerTimeUnit unit);
// Reports a channel's position in milliseconds, or its module order or row.
TrackerResult trackerChannelGetPosition(TrackerChannel* channel, uint32_t* position, TrackerTimeUnit unit);
// Stops a channel and frees it for another sound.
TrackerResult trackerChannelStop(TrackerChannel* channel);
// Text of a result code.
const char* trackerErrorString(TrackerResult result);
// Why the last module load failed ("no such file or directory", "not a module this player knows"),
// or after a load that worked, the first warning the decoder gave about the file; empty when none.
const char* trackerLoadMessage(void);
// Replaces every channel's order and row with the given functions (null and null restores the channels); for
// tests.
void trackerSetPositionSource(int (*order)(void), int (*row)(void));

// Opens a module file for rendering to memory, without an audio device (offline capture).
TrackerResult trackerRenderOpen(const char* path, int sampleRate, TrackerRender** render);
// Opens a module held in memory for rendering (the bytes may be freed once this returns).
TrackerResult trackerRenderOpenMemory(const void* data, size_t size, int sampleRate, TrackerRender** render);
// Moves the rendering to a time in milliseconds from the beginning.
TrackerResult trackerRenderSeek(TrackerRender* render, uint32_t position);
// Renders the next frames as interleaved 16-bit stereo; past the end of the song they are silence.
TrackerResult trackerRenderRead(TrackerRender* render, int16_t* stereo, int frames);
// Closes a rendering.
TrackerResult trackerRenderClose(TrackerRender* render);

// One row of a module as playback reaches it: its place in the order list and in its pattern, and
// when it starts.
struct TrackerRow {
    int order;
    int row;
    double seconds; // from the beginning of the song, exact to a frame at the rendering's rate
};
// The module's rows in playing order from the beginning to the end of the song (a row played twice
// is there twice), at most maxRows of them; *count gets how many. Renders the whole song silently a
// frame at a time (about half a second for 80 s at 44.1 kHz) and leaves the rendering at its end.
TrackerResult trackerRenderRows(TrackerRender* render, TrackerRow* rows, size_t maxRows, size_t* count);
