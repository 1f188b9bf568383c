// Offline capture of a time line (the show or the showcase), frame by frame, for publishing it as a
// video. The time line runs through the shared frame loop as in its own program, but the clock
// steps by exactly 1/fps per frame (no real time, no frame pacing, no dialog), every frame is
// written as a numbered PNG file, the music of the same span is rendered in step with the frames
// into a WAV file, and ffmpeg (when installed) joins both into an MP4 file.
#include "core/capture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/main.h"
#include "core/timer.h"
#include "player/player.h"
#include "player/playlist.h"
#include "player/showcase.h"
#include "sound/sound.h"
#include "sound/tracker.h"

static const int SAMPLE_RATE = 44100;
static const int MAX_FPS = 1000;
static const int MAX_SIZE = 8192; // pixels per side
static const int PROGRESS_WIDTH = 40;

static double captureClock = 0.0; // tick time (s) the show clock reads

static double captureTickSource(void) {
    return captureClock;
}

static void usage(FILE* to) {
    fprintf(to, "usage: plovnik-capture [--showcase] [--from TIME] [--to TIME] [--at TIME] [--fps N]\n"
                "                       [--out DIR] [--size WxH] [--audio FILE.wav] [--video FILE.mp4]\n"
                "Renders the show (or with --showcase the effects showcase) offline: frames as\n"
                "DIR/frame_NNNNN.png (default DIR \"capture\"),\n"
                "the music of the same span as a WAV file, and with ffmpeg installed an MP4 video.\n"
                "TIME is minutes:seconds, for example 1:03 or 0:47.5.\n");
}

static bool fail(const char* format, const char* detail) {
    fprintf(stderr, "plovnik-capture: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    return false;
}

// Sets the option reader's one-line error; always false.
static bool refuse(std::string* error, const char* format, const char* detail) {
    char text[512];
    snprintf(text, sizeof text, format, detail);
    if (error)
        *error = text;
    return false;
}

// Reads the options; false, with the reason in error, on the first bad one.
static bool readOptions(int argc, char** argv, CaptureOptions* o, std::string* error, bool* help) {
    bool spanGiven = false; // --from or --to seen
    bool atGiven = false;   // --at seen
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            *help = true;
            return true;
        }
        if (name == "--showcase") {
            o->timeline = getShowcaseTimeline();
            continue;
        }
        if (i + 1 >= argc)
            return refuse(error, "%s needs a value (see --help)", argv[i]);
        const char* value = argv[++i];
        char end = 0;
        if (name == "--fps") {
            if (sscanf(value, "%d%c", &o->fps, &end) != 1 || o->fps < 1 || o->fps > MAX_FPS)
                return refuse(error, "--fps takes a whole number from 1 to 1000, not \"%s\"", value);
        } else if (name == "--from" || name == "--to" || name == "--at") {
            float t = 0;
            if (!parseStartTime(value, &t))
                return refuse(error, "not a time such as 1:03 or 0:47.5: \"%s\"", value);
            // One frame and a span are two different requests; which one was meant is not guessed.
            bool at = name == "--at";
            if (at ? atGiven || spanGiven : atGiven)
                return refuse(error, "%s",
                              at && atGiven
                                  ? "--at may be given once"
                                  : "--at takes one frame and cannot be combined with --from or --to");
            (at ? atGiven : spanGiven) = true;
            if (name == "--to")
                o->to = t;
            else
                o->from = t;
            o->single = at;
        } else if (name == "--out") {
            o->out = value;
        } else if (name == "--size") {
            if (sscanf(value, "%dx%d%c", &o->width, &o->height, &end) != 2 || o->width < 1 || o->height < 1 ||
                o->width > MAX_SIZE || o->height > MAX_SIZE)
                return refuse(error, "--size takes WxH, for example 1920x1080, not \"%s\"", value);
        } else if (name == "--audio") {
            o->audio = value;
        } else if (name == "--video") {
            o->video = value;
        } else {
            return refuse(error, "unknown option %s (see --help)", argv[i - 1]);
        }
    }
    return true;
}

CaptureOptionsResult captureReadOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
    bool help = false;
    if (!readOptions(argc, argv, options, error, &help))
        return CAPTURE_OPTIONS_BAD;
    return help ? CAPTURE_OPTIONS_HELP : CAPTURE_OPTIONS_OK;
}

// Writes rows of RGB pixels (bottom row first, as OpenGL reads them) as an 8-bit PNG file.
static bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = height - 1; row >= 0; row--)
        png_write_row(png, (png_const_bytep)&rgb[(size_t)row * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// A 16-bit stereo WAV file whose sizes are filled in when it is closed.
struct WavWriter {
    FILE* file = nullptr;
    uint32_t frames = 0;
};

static void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)(v >> (8 * i));
}

static void wavHeader(unsigned char header[44], uint32_t frames) {
    uint32_t bytes = frames * 4;
    memcpy(header, "RIFF", 4);
    put32(header + 4, 36 + bytes);
    memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put32(header + 20, 1 | (2u << 16)); // PCM, two channels
    put32(header + 24, SAMPLE_RATE);
    put32(header + 28, SAMPLE_RATE * 4);
    put32(header + 32, 4 | (16u << 16)); // 4 bytes a frame, 16 bits a sample
    memcpy(header + 36, "data", 4);
    put32(header + 40, bytes);
}

static bool wavOpen(WavWriter* w, const std::string& path) {
    w->file = fopen(path.c_str(), "wb");
    unsigned char header[44];
    wavHeader(header, 0);
    return w->file && fwrite(header, 1, sizeof header, w->file) == sizeof header;
}

static bool wavWrite(WavWriter* w, const int16_t* stereo, int frames) {
    // Little-endian samples, whatever the machine.
    std::vector<unsigned char> bytes((size_t)frames * 4);
    for (int i = 0; i < frames * 2; i++) {
        bytes[2 * i] = (unsigned char)(stereo[i] & 0xff);
        bytes[2 * i + 1] = (unsigned char)((stereo[i] >> 8) & 0xff);
    }
    w->frames += (uint32_t)frames;
    return fwrite(bytes.data(), 1, bytes.size(), w->file) == bytes.size();
}

static bool wavClose(WavWriter* w) {
    unsigned char header[44];
    wavHeader(header, w->frames);
    bool ok = fseek(w->file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, w->file) == sizeof header;
    ok = fclose(w->file) == 0 && ok;
    w->file = nullptr;
    return ok;
}

static bool findInPath(const char* program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs ffmpeg with an argument vector (no shell, so file names are passed as they are).
static bool runFfmpeg(const CaptureOptions& o, const std::string& audio) {
    std::string pattern = o.out + "/frame_%05d.png";
    std::string rate = std::to_string(o.fps);
    std::vector<std::string> args = {"ffmpeg",   "-loglevel", "error", "-y",  "-framerate", rate,
                                     "-i",       pattern,     "-i",    audio, "-c:v",       "libx264",
                                     "-pix_fmt", "yuv420p",   "-c:a",  "aac", "-shortest",  o.video};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static void progress(int done, int total) {
    int filled = total ? done * PROGRESS_WIDTH / total : PROGRESS_WIDTH;
    fprintf(stderr, "\r[%.*s%*s] %d/%d frames", filled, "########################################",
            PROGRESS_WIDTH - filled, "", done, total);
    if (done == total)
        fprintf(stderr, "\n");
    fflush(stderr);
}

// What the frame loop's hook needs to write each frame and the music up to it.
struct CaptureRun {
    const CaptureOptions* options;
    int total;      // frames to write
    int done;       // frames written
    bool ok;        // false once something could not be written
    WavWriter* wav; // open WAV file, or one with no file
    const std::string* audioPath;
    TrackerRender* music; // the music renderer, or null for a silent track
    long long samplesDone;
    std::vector<unsigned char> rgb;
    std::vector<int16_t> samples;
};

// Writes the frame just drawn and the music up to its end; moves the clock to the next frame.
static bool writeFrame(void* data) {
    CaptureRun* run = (CaptureRun*)data;
    const CaptureOptions& o = *run->options;
    int n = run->done;
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, o.width, o.height, GL_RGB, GL_UNSIGNED_BYTE, run->rgb.data());
    char name[32];
    snprintf(name, sizeof name, "/frame_%05d.png", n);
    if (!writePng(o.out + name, o.width, o.height, run->rgb))
        run->ok = fail("cannot write \"%s\"", (o.out + name).c_str());
    if (run->ok && run->wav->file) {
        // The music up to the end of this frame, so sound and picture stay in step.
        long long until = (long long)((double)(n + 1) * SAMPLE_RATE / o.fps + 0.5);
        int frames = (int)(until - run->samplesDone);
        run->samples.assign((size_t)frames * 2, 0);
        if (run->music)
            trackerRenderRead(run->music, run->samples.data(), frames);
        run->samplesDone = until;
        if (!wavWrite(run->wav, run->samples.data(), frames))
            run->ok = fail("cannot write \"%s\"", run->audioPath->c_str());
    }
    run->done = n + 1;
    progress(run->done, run->total);
    captureClock = (double)run->done / o.fps;
    return run->ok && run->done < run->total;
}

int captureRun(int argc, char** argv) {
    CaptureOptions o;
    o.timeline = getShowTimeline();
    std::string error;
    switch (captureReadOptions(argc, argv, &o, &error)) {
    case CAPTURE_OPTIONS_HELP:
        usage(stdout);
        return 0;
    case CAPTURE_OPTIONS_BAD:
        fail("%s", error.c_str());
        return 1;
    case CAPTURE_OPTIONS_OK:
        break;
    }
    if (!o.video.empty() && !findInPath("ffmpeg")) {
        fail("%s", "--video needs ffmpeg (Debian package \"ffmpeg\"), which is not installed");
        return 1;
    }
    if (mkdir(o.out.c_str(), 0777) != 0 && errno != EEXIST) {
        fail("cannot create the output folder \"%s\"", o.out.c_str());
        return 1;
    }
    std::string audioPath = o.audio;
    if (audioPath.empty() && !o.video.empty())
        audioPath = o.out + "/music.wav"; // removed once the video is made

    MainSettings window;
    window.width = o.width;
    window.height = o.height;
    window.fullscreen = 0;
    captureClock = 0.0;
    timerSetTickSource(captureTickSource);
    if (!mainOpen(o.timeline, &window, "plovnik-capture"))
        return 1;
    float length = o.timeline->length();
    float to = o.to < 0 || o.to > length ? length : o.to;
    // A single frame at or past the end would show a time line that has ended: nothing to capture.
    int total = o.single ? (o.from < length ? 1 : 0) : (int)((double)(to - o.from) * o.fps + 0.5);
    if (total < 1) {
        mainClose();
        fail("%s", "nothing to capture: --from or --at must come before the end of the time line, and --from "
                   "before --to");
        return 1;
    }
    timerInit(length);
    timerAddTime(o.from);

    TrackerRender* music = nullptr;
    WavWriter wav;
    CaptureRun run = {&o, total, 0, true, &wav, &audioPath, nullptr, 0, {}, {}};
    if (!audioPath.empty()) {
        if (!wavOpen(&wav, audioPath)) {
            run.ok = fail("cannot write \"%s\"", audioPath.c_str());
        } else {
            TrackerResult result = trackerRenderOpen(o.timeline->music(), SAMPLE_RATE, &music);
            soundReportLoad(o.timeline->music(), result, "the sound track is silent");
            if (music)
                trackerRenderSeek(music, (uint32_t)(o.from * 1000.0));
        }
    }
    run.music = music;
    run.rgb.resize((size_t)o.width * o.height * 3);
    if (run.ok && mainLoop(writeFrame, &run, false) == MAIN_LOOP_VIEWER_QUIT)
        run.ok = fail("%s", "stopped by the viewer");
    bool ok = run.ok;
    if (music)
        trackerRenderClose(music);
    if (wav.file && !wavClose(&wav) && ok)
        ok = fail("cannot write \"%s\"", audioPath.c_str());
    mainClose();
    timerSetTickSource(nullptr);

    if (ok && !o.video.empty()) {
        if (!runFfmpeg(o, audioPath))
            ok = fail("ffmpeg could not make \"%s\"", o.video.c_str());
        if (o.audio.empty())
            remove(audioPath.c_str());
    }
    return ok ? 0 : 1;
}
