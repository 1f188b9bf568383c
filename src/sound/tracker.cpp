// Tracker playback layer: decodes tracker modules with libopenmpt and mixes the playing channels
// into the platform's audio device. The mixing runs on the device's audio thread; everything it
// reads (the channels and their modules) is changed only inside platformAudioLock. A web page mixes
// seconds ahead into Web Audio instead (the page's output, below).
#include "sound/tracker.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h> // ALSA's error hook, found at run time: SDL may be built without ALSA
#endif

#include <libopenmpt/libopenmpt.h>
// Stream callbacks over a C FILE, so a module is read straight from its file.
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>

#include "platform/platform.h"
#include "render/io.h" // data files are found wherever the program starts

static const int SAMPLE_RATE = 44100; // output frames per second
#ifndef __EMSCRIPTEN__
static const int OUTPUT_FRAMES = 1024; // frames per device buffer: about 23 ms of latency
#endif
static const int MIX_CHUNK_FRAMES = 256;           // frames decoded per step of the mixer (stack buffers)
static const int MAX_CHANNELS = 4096;              // upper bound of trackerSystemInit's channel count
static const double MAX_SEEK_DECODE_SECONDS = 8.0; // longest stretch a seek decodes to land inside a row

struct TrackerChannel {
    TrackerSystem* system;
    TrackerSound* sound; // sound now playing, null when the channel is free
    int paused;          // 1: the channel keeps its place and outputs nothing
#ifdef __EMSCRIPTEN__
    int ended;       // 1: the sound ended at endFrame, which the page has not played yet
    double endFrame; // output frame at which the sound ended
#endif
};

struct TrackerSound {
    TrackerSystem* system;
    openmpt_module* module;
    TrackerChannel* channel; // channel playing the sound, null when it does not play
    TrackerSound* next;      // next sound of the same system
};

struct TrackerSystem {
    int initialised;          // 1 between a successful init and close
    TrackerChannel* channels; // channelCount channels, allocated by init
    int channelCount;
    TrackerSound* sounds; // every sound the system made
    TrackerSystem* next;  // next live system
};

static TrackerSystem* liveSystems = nullptr; // every created, not yet released system
static TrackerSystem* outputOwner = nullptr; // the system that holds the audio device
static int (*positionOrder)(void) = nullptr; // test stand-ins for every channel's order and row
static int (*positionRow)(void) = nullptr;
static char loadMessage[256] = ""; // why the last load failed, or its first warning

static const char* const errorTexts[TRACKER_RESULT_COUNT] = {
    "No error.",
    "Invalid handle: the system, sound or channel is null, released or unknown.",
    "Invalid parameter.",
    "The sound system has not been initialised.",
    "The sound system is initialised already.",
    "Another sound system holds the audio output.",
    "The audio output could not be opened.",
    "The file cannot be opened.",
    "The file is not a module this layer can play.",
    "Out of memory.",
    "The channel is not playing a sound.",
};

// ---- handles

static bool systemIsLive(const TrackerSystem* system) {
    for (TrackerSystem* s = liveSystems; s; s = s->next)
        if (s == system)
            return true;
    return false;
}

static bool soundIsLive(const TrackerSound* sound) {
    if (!sound)
        return false;
    for (TrackerSystem* s = liveSystems; s; s = s->next)
        for (TrackerSound* so = s->sounds; so; so = so->next)
            if (so == sound)
                return true;
    return false;
}

// A channel handle is known when it points at a slot of a live, initialised system.
static bool channelIsLive(const TrackerChannel* channel) {
    if (!channel)
        return false;
    uintptr_t p = (uintptr_t)channel;
    for (TrackerSystem* s = liveSystems; s; s = s->next) {
        if (!s->channels)
            continue;
        uintptr_t first = (uintptr_t)s->channels;
        uintptr_t end = (uintptr_t)(s->channels + s->channelCount);
        if (p >= first && p < end && (p - first) % sizeof(TrackerChannel) == 0)
            return true;
    }
    return false;
}

// Unbinds a channel from its sound; call with the audio locked.
static void freeChannel(TrackerChannel* channel) {
    if (channel->sound)
        channel->sound->channel = nullptr;
    channel->sound = nullptr;
    channel->paused = 0;
#ifdef __EMSCRIPTEN__
    channel->ended = 0;
#endif
}

// Seeks a module to an exact time. libopenmpt lands on the first row that starts at or after the
// time, so the row before it is sought and decoded silently up to the time; call with the audio locked.
static void seekModule(openmpt_module* module, double seconds) {
    double landed = openmpt_module_set_position_seconds(module, seconds);
    if (!(landed > seconds))
        return;
    int32_t order = openmpt_module_get_current_order(module);
    int32_t row = openmpt_module_get_current_row(module) - 1;
    if (row < 0 && order > 0) {
        order--;
        row =
            openmpt_module_get_pattern_num_rows(module, openmpt_module_get_order_pattern(module, order)) - 1;
    }
    if (row < 0)
        return;
    double start = openmpt_module_set_position_order_row(module, order, row);
    if (!(start <= seconds) || seconds - start > MAX_SEEK_DECODE_SECONDS) {
        // Pattern jumps make the row before another one: keep the first landing.
        openmpt_module_set_position_seconds(module, seconds);
        return;
    }
    int16_t scratch[MIX_CHUNK_FRAMES * 2];
    size_t frames = (size_t)((seconds - start) * SAMPLE_RATE);
    while (frames > 0) {
        size_t count = frames < (size_t)MIX_CHUNK_FRAMES ? frames : (size_t)MIX_CHUNK_FRAMES;
        if (openmpt_module_read_interleaved_stereo(module, SAMPLE_RATE, count, scratch) < count)
            break;
        frames -= count;
    }
}

// Keeps a reason or warning for trackerLoadMessage, first letter in lower case.
static void setLoadMessage(const char* text, size_t length) {
    if (length >= sizeof loadMessage)
        length = sizeof loadMessage - 1;
    memcpy(loadMessage, text, length);
    loadMessage[length] = '\0';
    loadMessage[0] = (char)tolower((unsigned char)loadMessage[0]);
}

// Takes a newly created module (or the error that kept it from being made) and keeps the first load
// warning, if any, for trackerLoadMessage.
static TrackerResult acceptModule(openmpt_module* module, int error, openmpt_module** out) {
    if (!module) {
        const char* reason =
            error == OPENMPT_ERROR_OUT_OF_MEMORY ? "out of memory" : "not a module this player knows";
        setLoadMessage(reason, strlen(reason));
        return error == OPENMPT_ERROR_OUT_OF_MEMORY ? TRACKER_ERR_MEMORY : TRACKER_ERR_FORMAT;
    }
    // Warnings come one a line; the first says what is wrong with the file.
    const char* warnings = openmpt_module_get_metadata(module, "warnings");
    if (warnings) {
        setLoadMessage(warnings, strcspn(warnings, "\n"));
        openmpt_free_string(warnings);
    }
    // A seek into the middle of a note should sound that note, not wait for the next one.
    openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 1);
    *out = module;
    return TRACKER_OK;
}

// Opens a module file for decoding.
static TrackerResult loadModule(const char* path, openmpt_module** out) {
    loadMessage[0] = '\0';
    // A named pipe or a device in its place is refused as a missing file, rather than waited on.
    std::string reason;
    FILE* file = ioOpenRegularFile(ioDataPath(path).c_str(), &reason);
    if (!file) {
        setLoadMessage(reason.c_str(), reason.size());
        return TRACKER_ERR_FILE_NOT_FOUND;
    }
    int error = OPENMPT_ERROR_OK;
    openmpt_module* module =
        openmpt_module_create2(openmpt_stream_get_file_callbacks(), file, openmpt_log_func_silent, nullptr,
                               openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    fclose(file);
    return acceptModule(module, error, out);
}

// ---- mixing (the device's audio thread; a page mixes ahead instead, below)

#ifndef __EMSCRIPTEN__
static void mixAudio(void* user, uint8_t* stream, int len) {
    TrackerSystem* system = (TrackerSystem*)user;
    int16_t* out = (int16_t*)stream;
    int frames = len / (int)(2 * sizeof(int16_t));
    memset(stream, 0, (size_t)len);
    int16_t decoded[MIX_CHUNK_FRAMES * 2];
    int32_t sum[MIX_CHUNK_FRAMES * 2];
    for (int done = 0; done < frames;) {
        int count = frames - done < MIX_CHUNK_FRAMES ? frames - done : MIX_CHUNK_FRAMES;
        memset(sum, 0, sizeof sum);
        for (int c = 0; c < system->channelCount; c++) {
            TrackerChannel* channel = &system->channels[c];
            if (!channel->sound || channel->paused)
                continue;
            size_t got = openmpt_module_read_interleaved_stereo(channel->sound->module, SAMPLE_RATE,
                                                                (size_t)count, decoded);
            for (size_t i = 0; i < got * 2; i++)
                sum[i] += decoded[i];
            // Fewer frames than asked means the module has ended: the channel becomes free.
            if (got < (size_t)count)
                freeChannel(channel);
        }
        for (int i = 0; i < count * 2; i++) {
            int32_t v = sum[i];
            out[done * 2 + i] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        done += count;
    }
}
#endif

// ---- the page's output
// A page runs the program on its main thread, which a loaded machine or a slow frame holds up for
// long stretches, so the page mixes the channels seconds ahead of the music being heard, and
// platform/audioWeb plays the mix from the browser's audio thread. What a caller asks of a channel (its
// position, order and row, whether it has ended) is answered for the sample being heard, from a
// record of each step of the mix. A change to what the channels play first takes back the mix past
// the nearest moment that can still change, brings the sounds back to where they stand at that
// moment, and then mixes on from there. On the desktop the mixer runs a buffer at a time on the
// device's audio thread, and these hooks do nothing.
#ifdef __EMSCRIPTEN__
#include "platform/audioWeb.h" // the page's Web Audio output

static const int HISTORY_STEPS = 8192; // mix steps remembered: about 47 s of one channel's sound

// One channel's sound at the first frame of one step of the mix.
struct MixStep {
    double frame;              // output frame at which the step starts
    const TrackerSound* sound; // the sound mixed
    int channel;               // index of its channel, -1 once the sound is released
    int frames;                // frames the step took from the sound
    double seconds;            // the sound's position at the step's start
    int order, row;            // its module order and row there
};

static struct {
    MixStep steps[HISTORY_STEPS]; // ring of the newest steps, in output order
    int first;                    // index of the oldest
    int count;                    // steps held
} history;

static MixStep* historyStep(int k) {
    return &history.steps[(history.first + k) % HISTORY_STEPS];
}

static void rememberStep(const MixStep& step) {
    if (history.count == HISTORY_STEPS) {
        history.first = (history.first + 1) % HISTORY_STEPS;
        history.count--;
    }
    *historyStep(history.count++) = step;
}

// The newest step of the channel's sound that starts at or before the output frame; when all of
// its steps start later (it is not heard yet), the earliest, with *early set. Null when none.
static const MixStep* findStep(int channel, const TrackerSound* sound, double frame, bool* early) {
    const MixStep* earliest = nullptr;
    *early = false;
    for (int k = history.count - 1; k >= 0; k--) {
        const MixStep* step = historyStep(k);
        if (step->channel != channel || step->sound != sound)
            continue;
        if (step->frame <= frame)
            return step;
        earliest = step;
    }
    *early = earliest != nullptr;
    return earliest;
}

// Mixes the playing channels into one chunk of the page's output, which starts at output frame
// `frame`; returns the position of the first playing sound at the chunk's start (-1: none).
static double mixAhead(void* user, double frame, float* left, float* right, int frames) {
    TrackerSystem* system = (TrackerSystem*)user;
    memset(left, 0, (size_t)frames * sizeof(float));
    memset(right, 0, (size_t)frames * sizeof(float));
    float decodedLeft[MIX_CHUNK_FRAMES], decodedRight[MIX_CHUNK_FRAMES];
    double label = -1.0;
    for (int done = 0; done < frames;) {
        int count = frames - done < MIX_CHUNK_FRAMES ? frames - done : MIX_CHUNK_FRAMES;
        for (int c = 0; c < system->channelCount; c++) {
            TrackerChannel* channel = &system->channels[c];
            if (!channel->sound || channel->paused || channel->ended)
                continue;
            openmpt_module* module = channel->sound->module;
            MixStep step = {frame + done,
                            channel->sound,
                            c,
                            0,
                            openmpt_module_get_position_seconds(module),
                            openmpt_module_get_current_order(module),
                            openmpt_module_get_current_row(module)};
            if (done == 0 && label < 0.0)
                label = step.seconds;
            size_t got = openmpt_module_read_float_stereo(module, SAMPLE_RATE, (size_t)count, decodedLeft,
                                                          decodedRight);
            step.frames = (int)got;
            rememberStep(step);
            for (size_t i = 0; i < got; i++) {
                left[done + i] += decodedLeft[i];
                right[done + i] += decodedRight[i];
            }
            // The module has ended; the channel is freed once its last frame has been heard.
            if (got < (size_t)count) {
                channel->ended = 1;
                channel->endFrame = frame + done + (double)got;
            }
        }
        done += count;
    }
    return label;
}

static bool outputOpen(TrackerSystem* system) {
    history.first = history.count = 0;
    return webAudioOpen(SAMPLE_RATE, mixAhead, system);
}

static void outputClose(void) {
    webAudioClose();
    history.count = 0;
}

// Frees the channels whose sound's end has been heard.
static void outputSettle(TrackerSystem* system) {
    if (system != outputOwner)
        return;
    double heard = webAudioHeardFrame();
    for (int c = 0; c < system->channelCount; c++) {
        TrackerChannel* channel = &system->channels[c];
        if (channel->sound && channel->ended && heard >= channel->endFrame)
            freeChannel(channel);
    }
}

// Before a change to what the channels play: takes back the mix past the nearest moment still to
// come and moves every sound mixed past it back to where it stands at that moment.
static void outputBeginChange(TrackerSystem* system) {
    if (system != outputOwner)
        return;
    outputSettle(system);
    double cut = webAudioCut();
    for (int c = 0; c < system->channelCount; c++) {
        TrackerChannel* channel = &system->channels[c];
        if (!channel->sound)
            continue;
        bool early;
        const MixStep* step = findStep(c, channel->sound, cut, &early);
        // A sound not mixed past the cut (paused before it, or ended) stands where it is.
        if (!step || (!early && cut >= step->frame + step->frames))
            continue;
        double seconds = early ? step->seconds : step->seconds + (cut - step->frame) / SAMPLE_RATE;
        seekModule(channel->sound->module, seconds);
        channel->ended = 0;
    }
    // What was mixed from the cut on will not be heard; a step across it ends there.
    while (history.count > 0 && historyStep(history.count - 1)->frame >= cut)
        history.count--;
    for (int k = history.count - 1; k >= 0 && historyStep(k)->frame + historyStep(k)->frames > cut; k--)
        historyStep(k)->frames = (int)(cut - historyStep(k)->frame);
}

// After a change: mixes on from the cut at once, so the change is heard at the cut.
static void outputEndChange(TrackerSystem* system) {
    if (system == outputOwner)
        webAudioPump(1);
}

// A released sound's steps no longer describe any channel (its memory may hold another sound).
static void outputForget(const TrackerSound* sound) {
    for (int k = 0; k < history.count; k++)
        if (historyStep(k)->sound == sound)
            historyStep(k)->channel = -1;
}

// A channel's position in the unit for the sample being heard; `decoded` when none of its sound
// has been mixed.
static double outputHeardPosition(TrackerChannel* channel, TrackerTimeUnit unit, double decoded) {
    TrackerSystem* system = channel->system;
    double heard = system == outputOwner ? webAudioHeardFrame() : -1.0;
    bool early = false;
    const MixStep* step =
        heard < 0.0 ? nullptr : findStep((int)(channel - system->channels), channel->sound, heard, &early);
    if (!step)
        return decoded;
    // Past the step's end the sound was paused or ended there.
    double into = early ? 0.0 : heard - step->frame;
    if (into > step->frames)
        into = step->frames;
    return unit == TRACKER_UNIT_MS      ? (step->seconds + into / SAMPLE_RATE) * 1000.0
           : unit == TRACKER_UNIT_ORDER ? step->order
                                        : step->row;
}
#else
static void outputClose(void) {}
static void outputSettle(TrackerSystem*) {}
static void outputBeginChange(TrackerSystem*) {}
static void outputEndChange(TrackerSystem*) {}
static void outputForget(const TrackerSound*) {}
static double outputHeardPosition(TrackerChannel*, TrackerTimeUnit, double decoded) {
    return decoded;
}
#endif

// ---- system

#ifndef __EMSCRIPTEN__
// Drops a message of ALSA's (its handler type is variadic).
static void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

void trackerQuietOutputLibraries(void) {
#ifndef __EMSCRIPTEN__
    // ALSA, under SDL's audio, writes lines of its own on standard error for each device it cannot
    // open, and SDL tries it at every audio start. Present only when SDL was linked with it.
    typedef void (*AlsaHandler)(const char*, int, const char*, int, const char*, ...);
    typedef int (*SetAlsaHandler)(AlsaHandler);
    SetAlsaHandler set = (SetAlsaHandler)dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler");
    if (set)
        set(ignoreAlsaMessage);
#endif
}

TrackerResult trackerSystemCreate(TrackerSystem** system) {
    if (!system)
        return TRACKER_ERR_INVALID_PARAM;
    *system = nullptr;
    TrackerSystem* s = (TrackerSystem*)calloc(1, sizeof(TrackerSystem));
    if (!s)
        return TRACKER_ERR_MEMORY;
    s->next = liveSystems;
    liveSystems = s;
    *system = s;
    return TRACKER_OK;
}

TrackerResult trackerSystemGetVersion(TrackerSystem* system, uint32_t* version) {
    if (!systemIsLive(system))
        return TRACKER_ERR_INVALID_HANDLE;
    if (!version)
        return TRACKER_ERR_INVALID_PARAM;
    *version = TRACKER_VERSION;
    return TRACKER_OK;
}

TrackerResult trackerSystemInit(TrackerSystem* system, int maxChannels, unsigned flags) {
    if (!systemIsLive(system))
        return TRACKER_ERR_INVALID_HANDLE;
    if (maxChannels < 1 || maxChannels > MAX_CHANNELS || flags != TRACKER_INIT_NORMAL)
        return TRACKER_ERR_INVALID_PARAM;
    if (system->initialised)
        return TRACKER_ERR_INITIALISED;
    // The platform's shut-down (the window's) closes the output behind the owner's back; then it is free
    // again.
    if (outputOwner && !platformAudioIsStarted())
        outputOwner = nullptr;
    if (outputOwner)
        return TRACKER_ERR_OUTPUT_IN_USE;

    TrackerChannel* channels = (TrackerChannel*)calloc((size_t)maxChannels, sizeof(TrackerChannel));
    if (!channels)
        return TRACKER_ERR_MEMORY;
    for (int c = 0; c < maxChannels; c++)
        channels[c].system = system;
    // A missing device is this call's result, for the caller to report in its own words.
    trackerQuietOutputLibraries();
    if (!platformAudioStart()) {
        free(channels);
        return TRACKER_ERR_OUTPUT_INIT;
    }
    // 16-bit stereo, converted by the platform to whatever the device takes. A page mixes ahead
    // into Web Audio.
#ifdef __EMSCRIPTEN__
    if (!outputOpen(system)) {
#else
    if (!platformAudioOpen(SAMPLE_RATE, 2, OUTPUT_FRAMES, mixAudio, system)) {
#endif
        platformAudioStop();
        free(channels);
        return TRACKER_ERR_OUTPUT_INIT;
    }
    system->channels = channels;
    system->channelCount = maxChannels;
    outputOwner = system;
    system->initialised = 1;
    platformAudioPause(0);
    return TRACKER_OK;
}

TrackerResult trackerSystemClose(TrackerSystem* system) {
    if (!systemIsLive(system))
        return TRACKER_ERR_INVALID_HANDLE;
    if (!system->initialised)
        return TRACKER_OK;
    if (outputOwner == system) {
        // Ends the audio thread, so nothing below races the mixer.
        platformAudioClose();
        outputClose();
        outputOwner = nullptr;
    }
    while (system->sounds) {
        TrackerSound* sound = system->sounds;
        system->sounds = sound->next;
        openmpt_module_destroy(sound->module);
        free(sound);
    }
    free(system->channels);
    system->channels = nullptr;
    system->channelCount = 0;
    system->initialised = 0;
    return TRACKER_OK;
}

TrackerResult trackerSystemRelease(TrackerSystem* system) {
    if (!systemIsLive(system))
        return TRACKER_ERR_INVALID_HANDLE;
    trackerSystemClose(system);
    TrackerSystem** link = &liveSystems;
    while (*link != system)
        link = &(*link)->next;
    *link = system->next;
    free(system);
    return TRACKER_OK;
}

// ---- sounds

TrackerResult trackerSystemCreateSound(TrackerSystem* system, const char* path, TrackerSound** sound) {
    if (!systemIsLive(system))
        return TRACKER_ERR_INVALID_HANDLE;
    if (!path || !sound)
        return TRACKER_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!system->initialised)
        return TRACKER_ERR_NOT_INITIALISED;
    openmpt_module* module = nullptr;
    TrackerResult result = loadModule(path, &module);
    if (result != TRACKER_OK)
        return result;
    TrackerSound* s = (TrackerSound*)calloc(1, sizeof(TrackerSound));
    if (!s) {
        openmpt_module_destroy(module);
        return TRACKER_ERR_MEMORY;
    }
    s->system = system;
    s->module = module;
    s->next = system->sounds;
    system->sounds = s;
    *sound = s;
    return TRACKER_OK;
}

TrackerResult trackerSoundRelease(TrackerSound* sound) {
    if (!soundIsLive(sound))
        return TRACKER_ERR_INVALID_HANDLE;
    TrackerSystem* system = sound->system;
    platformAudioLock();
    if (sound->channel) {
        outputBeginChange(system);
        freeChannel(sound->channel);
    }
    outputForget(sound);
    TrackerSound** link = &system->sounds;
    while (*link != sound)
        link = &(*link)->next;
    *link = sound->next;
    platformAudioUnlock();
    openmpt_module_destroy(sound->module);
    free(sound);
    outputEndChange(system);
    return TRACKER_OK;
}

TrackerResult trackerSystemPlaySound(TrackerSystem* system, TrackerSound* sound, int paused,
                                     TrackerChannel** channel) {
    if (channel)
        *channel = nullptr;
    if (!systemIsLive(system) || !soundIsLive(sound) || sound->system != system)
        return TRACKER_ERR_INVALID_HANDLE;
    if (!system->initialised)
        return TRACKER_ERR_NOT_INITIALISED;
    platformAudioLock();
    outputBeginChange(system);
    // A sound has one play position, so playing it again takes it over from its old channel.
    if (sound->channel)
        freeChannel(sound->channel);
    TrackerChannel* chosen = &system->channels[0]; // all busy: the first channel is taken over
    for (int c = 0; c < system->channelCount; c++)
        if (!system->channels[c].sound) {
            chosen = &system->channels[c];
            break;
        }
    freeChannel(chosen);
    openmpt_module_set_position_seconds(sound->module, 0.0);
    chosen->sound = sound;
    chosen->paused = paused ? 1 : 0;
    sound->channel = chosen;
    outputEndChange(system);
    platformAudioUnlock();
    if (channel)
        *channel = chosen;
    return TRACKER_OK;
}

// ---- channels

TrackerResult trackerChannelSetPaused(TrackerChannel* channel, int paused) {
    if (!channelIsLive(channel))
        return TRACKER_ERR_INVALID_HANDLE;
    TrackerResult result = TRACKER_OK;
    platformAudioLock();
    outputSettle(channel->system);
    if (!channel->sound) {
        result = TRACKER_ERR_CHANNEL_FREE;
    } else if (channel->paused != (paused ? 1 : 0)) {
        outputBeginChange(channel->system);
        channel->paused = paused ? 1 : 0;
        outputEndChange(channel->system);
    }
    platformAudioUnlock();
    return result;
}

TrackerResult trackerChannelGetPaused(TrackerChannel* channel, int* paused) {
    if (!channelIsLive(channel))
        return TRACKER_ERR_INVALID_HANDLE;
    if (!paused)
        return TRACKER_ERR_INVALID_PARAM;
    TrackerResult result = TRACKER_OK;
    platformAudioLock();
    outputSettle(channel->system);
    if (channel->sound)
        *paused = channel->paused;
    else
        result = TRACKER_ERR_CHANNEL_FREE;
    platformAudioUnlock();
    return result;
}

TrackerResult trackerChannelSetPosition(TrackerChannel* channel, uint32_t position, TrackerTimeUnit unit) {
    if (!channelIsLive(channel))
        return TRACKER_ERR_INVALID_HANDLE;
    if (unit != TRACKER_UNIT_MS)
        return TRACKER_ERR_INVALID_PARAM;
    TrackerResult result = TRACKER_OK;
    platformAudioLock();
    outputSettle(channel->system);
    if (channel->sound) {
        outputBeginChange(channel->system);
        seekModule(channel->sound->module, position / 1000.0);
        outputEndChange(channel->system);
    } else {
        result = TRACKER_ERR_CHANNEL_FREE;
    }
    platformAudioUnlock();
    return result;
}

TrackerResult trackerChannelGetPosition(TrackerChannel* channel, uint32_t* position, TrackerTimeUnit unit) {
    if (!position)
        return TRACKER_ERR_INVALID_PARAM;
    if (unit == TRACKER_UNIT_ORDER && positionOrder) {
        *position = (uint32_t)positionOrder();
        return TRACKER_OK;
    }
    if (unit == TRACKER_UNIT_ROW && positionRow) {
        *position = (uint32_t)positionRow();
        return TRACKER_OK;
    }
    if (!channelIsLive(channel))
        return TRACKER_ERR_INVALID_HANDLE;
    if (unit != TRACKER_UNIT_MS && unit != TRACKER_UNIT_ORDER && unit != TRACKER_UNIT_ROW)
        return TRACKER_ERR_INVALID_PARAM;
    TrackerResult result = TRACKER_OK;
    platformAudioLock();
    outputSettle(channel->system);
    if (!channel->sound) {
        result = TRACKER_ERR_CHANNEL_FREE;
    } else {
        openmpt_module* module = channel->sound->module;
        double value = unit == TRACKER_UNIT_MS      ? openmpt_module_get_position_seconds(module) * 1000.0
                       : unit == TRACKER_UNIT_ORDER ? openmpt_module_get_current_order(module)
                                                    : openmpt_module_get_current_row(module);
        // The page mixes ahead of what is heard: the position is the heard sample's.
        value = outputHeardPosition(channel, unit, value);
        *position = value > 0.0 ? (uint32_t)value : 0;
    }
    platformAudioUnlock();
    return result;
}

TrackerResult trackerChannelStop(TrackerChannel* channel) {
    if (!channelIsLive(channel))
        return TRACKER_ERR_INVALID_HANDLE;
    platformAudioLock();
    outputBeginChange(channel->system);
    freeChannel(channel);
    outputEndChange(channel->system);
    platformAudioUnlock();
    return TRACKER_OK;
}

// ---- diagnostics and tests

const char* trackerLoadMessage(void) {
    return loadMessage;
}

const char* trackerErrorString(TrackerResult result) {
    if ((int)result < 0 || result >= TRACKER_RESULT_COUNT)
        return "Unknown result code.";
    return errorTexts[result];
}

void trackerSetPositionSource(int (*order)(void), int (*row)(void)) {
    positionOrder = order;
    positionRow = row;
}

// ---- offline rendering

struct TrackerRender {
    openmpt_module* module;
    int sampleRate; // frames per second of the rendered sound
};

// A rendering of an opened module; the module is closed when this fails.
static TrackerResult wrapRender(openmpt_module* module, int sampleRate, TrackerRender** render) {
    TrackerRender* r = (TrackerRender*)calloc(1, sizeof(TrackerRender));
    if (!r) {
        openmpt_module_destroy(module);
        return TRACKER_ERR_MEMORY;
    }
    r->module = module;
    r->sampleRate = sampleRate;
    *render = r;
    return TRACKER_OK;
}

TrackerResult trackerRenderOpen(const char* path, int sampleRate, TrackerRender** render) {
    if (!path || !render || sampleRate < 8000 || sampleRate > 192000)
        return TRACKER_ERR_INVALID_PARAM;
    *render = nullptr;
    openmpt_module* module = nullptr;
    TrackerResult result = loadModule(path, &module);
    if (result != TRACKER_OK)
        return result;
    return wrapRender(module, sampleRate, render);
}

TrackerResult trackerRenderOpenMemory(const void* data, size_t size, int sampleRate, TrackerRender** render) {
    if (!data || !render || sampleRate < 8000 || sampleRate > 192000)
        return TRACKER_ERR_INVALID_PARAM;
    *render = nullptr;
    loadMessage[0] = '\0';
    int error = OPENMPT_ERROR_OK;
    openmpt_module* module =
        openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    TrackerResult result = acceptModule(module, error, &module);
    if (result != TRACKER_OK)
        return result;
    return wrapRender(module, sampleRate, render);
}

TrackerResult trackerRenderSeek(TrackerRender* render, uint32_t position) {
    if (!render)
        return TRACKER_ERR_INVALID_HANDLE;
    seekModule(render->module, position / 1000.0);
    return TRACKER_OK;
}

TrackerResult trackerRenderRead(TrackerRender* render, int16_t* stereo, int frames) {
    if (!render)
        return TRACKER_ERR_INVALID_HANDLE;
    if (!stereo || frames < 0)
        return TRACKER_ERR_INVALID_PARAM;
    size_t done = 0;
    while (done < (size_t)frames) {
        size_t got = openmpt_module_read_interleaved_stereo(render->module, render->sampleRate,
                                                            (size_t)frames - done, stereo + 2 * done);
        if (got == 0)
            break;
        done += got;
    }
    // Past the end of the song the sound is silence.
    memset(stereo + 2 * done, 0, ((size_t)frames - done) * 2 * sizeof(int16_t));
    return TRACKER_OK;
}

TrackerResult trackerRenderRows(TrackerRender* render, TrackerRow* rows, size_t maxRows, size_t* count) {
    if (!render)
        return TRACKER_ERR_INVALID_HANDLE;
    if (!count || (!rows && maxRows > 0))
        return TRACKER_ERR_INVALID_PARAM;
    *count = 0;
    openmpt_module_set_position_seconds(render->module, 0.0);
    // A row begins with its first tick, which the decoder takes up with the row's first frame: after
    // reading that frame the position already names the new row. Frame by frame, so each start is
    // exact to the frame.
    int16_t frame;
    int order = -1, row = -1;
    for (uint64_t index = 0; *count < maxRows; index++) {
        if (openmpt_module_read_mono(render->module, render->sampleRate, 1, &frame) == 0)
            break;
        int nowOrder = openmpt_module_get_current_order(render->module);
        int nowRow = openmpt_module_get_current_row(render->module);
        if (nowOrder == order && nowRow == row)
            continue;
        order = nowOrder;
        row = nowRow;
        rows[(*count)++] = {order, row, (double)index / render->sampleRate};
    }
    return TRACKER_OK;
}

TrackerResult trackerRenderClose(TrackerRender* render) {
    if (!render)
        return TRACKER_ERR_INVALID_HANDLE;
    openmpt_module_destroy(render->module);
    free(render);
    return TRACKER_OK;
}
