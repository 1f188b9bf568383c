// Offline capture of a time line the program hands in (one of two, chosen with --showcase), frame
// by frame, for publishing it as a video. The time line runs through the shared frame loop as in
// its own program, but the clock steps by exactly 1/fps per frame (no real time, no frame pacing,
// no dialog), every frame is written as a numbered PNG file (encoded on worker threads while the
// next frame is drawn), the music of the same span is rendered in step with the frames into a WAV
// file, and for a video the raw frames are piped straight into ffmpeg (when installed), which
// joins them with the music.
#include "app/capture.h"

#include <assert.h>
#include <errno.h>
#include <math.h>
#include <signal.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/debugPrint.h"
#include "app/main.h"
#include "core/timer.h"
#include "player/player.h"
#include "render/draw.h"
#include "sound/sound.h"
#include "sound/tracker.h"

static const int SAMPLE_RATE = 44100;
static const int MAX_FPS = 1000;
static const int PROGRESS_WIDTH = 40;
// zlib's fastest level: frames are written for a video encoder or a viewer, not for keeping small.
static const int PNG_LEVEL = 1;
static const int MAX_WORKERS = 4; // PNG encoding threads

static const char DEFAULT_NAME[] = "plovnik-capture"; // the program's name when argv[0] gives none
static const size_t MAX_NAME = 64;                    // bytes of argv[0]'s base name kept for messages

struct CaptureJob; // a capture between its steps, below

// The capture tool's memory across a run.
static struct {
    double clock = 0.0;     // tick time (s) the show clock reads
    mode_t fileMode = 0644; // permissions of new files: 0666 less the umask, read once a run
    CaptureStats lastStats; // the figures of the last run
    char name[MAX_NAME + 1] = "plovnik-capture"; // the program's name in messages: argv[0]'s base name
    CaptureJob* job = nullptr;                   // the capture under way between steps, or null
    int status = 0;                              // the exit status of the last capture once it has ended
} s;

static double captureTickSource(void) {
    return s.clock;
}

static const MainProgram PROGRAM = {
    "plovnik-capture",
    "[OPTION]...",
    "Renders the show (or with --showcase the effects showcase) offline, frame by frame: the clock\n"
    "advances by exactly 1/fps a frame, so two runs with the same options write the same frames.\n",
    0,
    nullptr,
    "  --showcase            capture the effects showcase instead of the show\n"
    "  --from TIME           start of the span (default 0:00)\n"
    "  --to TIME             end of the span (default: the end of the time line)\n"
    "  --at TIME             one frame at TIME instead of a span (once, not with --from or --to)\n"
    "  --fps N               frames per second of show time, 1 to 1000 (default 60)\n"
    "  --out DIR             folder of the PNG frames, made with its parents if missing\n"
    "                        (default capture; with --video, PNG files are written only when given)\n"
    "  --size WxH            frame size, 16 to 8192 pixels a side (default 1280x720)\n"
    "  --audio FILE          the music of the same span as a 44.1 kHz 16-bit stereo WAV file\n"
    "  --video FILE          an MP4 of the frames and the music, made by ffmpeg (must be installed)\n",
    "TIME is minutes:seconds, for example 1:03 or 0:47.5. A span's frames are DIR/frame_00000.png,\n"
    "frame_00001.png, ...; a frame taken with --at is named by its number at the frame rate\n"
    "(--at 0:47 --fps 60 writes frame_02820.png), so stills sit in time order in one folder.\n"
    "Output goes where the paths say, relative to the working folder; missing folders on the way to\n"
    "DIR and FILE are made. Each file is written under a temporary name beside it and takes its own\n"
    "name only when whole, so a failed capture (a full disk) leaves no cut file.\n"
    "Exit status: 0; 1 for a bad option, nothing to capture, or output that cannot be written.\n",
};

// The program's name for messages: the base name of how it was started (a path's last part), so a
// show's own capture program names itself; cut to MAX_NAME bytes.
static void setName(const char* argv0) {
    const char* base = argv0 ? strrchr(argv0, '/') : nullptr;
    base = base ? base + 1 : argv0;
    if (!base || !*base)
        base = DEFAULT_NAME;
    snprintf(s.name, sizeof s.name, "%s", base);
}

// One line on standard error, after the program's name; always false.
static bool fail(const char* format, const char* detail) {
    fprintf(stderr, "%s: ", s.name);
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    return false;
}

// Sets the option reader's one-line error; always false.
static bool refuse(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Reads the options; false, with the reason in error, on the first bad one.
static bool readOptions(int argc, char** argv, CaptureOptions* o, std::string* error, bool* help) {
    static const char* const VALUE_OPTIONS[] = {"--fps", "--from", "--to",    "--at",
                                                "--out", "--size", "--audio", "--video"};
    bool spanGiven = false; // --from or --to seen
    bool atGiven = false;   // --at seen
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            *help = true;
            return true;
        }
        if (name == "--showcase") {
            o->showcase = true;
            continue;
        }
        bool known = false;
        for (const char* option : VALUE_OPTIONS)
            known = known || name == option;
        if (!known)
            return refuse(error,
                          std::string(name[0] == '-' ? "unknown option \"" : "unexpected argument \"") +
                              name + "\"; try --help");
        if (i + 1 >= argc)
            return refuse(error, name + " needs a value; try --help");
        const char* value = argv[++i];
        bool ok = true;
        if (name == "--fps") {
            ok = mainReadNumber("--fps", value, 1, MAX_FPS, &o->fps, error);
        } else if (name == "--from" || name == "--to" || name == "--at") {
            float t = 0;
            if (!mainReadTime(name.c_str(), value, &t, error))
                return false;
            // One frame and a span are two different requests; which one was meant is not guessed.
            bool at = name == "--at";
            if (at ? atGiven || spanGiven : atGiven)
                return refuse(error, at && atGiven
                                         ? "--at may be given once"
                                         : "--at takes one frame and cannot be combined with --from or --to");
            (at ? atGiven : spanGiven) = true;
            if (name == "--to") {
                o->to = t;
                o->toText = value;
            } else {
                o->from = t;
                o->fromText = value;
            }
            o->single = at;
        } else if (name == "--out") {
            ok = mainReadPath("--out", value, &o->out, error);
            o->outGiven = true;
        } else if (name == "--size") {
            ok = mainReadSize("--size", value, false, &o->width, &o->height, error);
        } else if (name == "--audio") {
            ok = mainReadPath("--audio", value, &o->audio, error);
        } else {
            ok = mainReadPath("--video", value, &o->video, error);
        }
        if (!ok)
            return false;
    }
    return true;
}

CaptureOptionsResult captureReadOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
    bool help = false;
    if (!readOptions(argc, argv, options, error, &help))
        return CAPTURE_OPTIONS_BAD;
    return help ? CAPTURE_OPTIONS_HELP : CAPTURE_OPTIONS_OK;
}

// ---- Output files: each is written under a temporary name in its own folder and renamed to its
// name only once whole, so a failed write (a full disk) never leaves a cut file where a viewer or
// an encoder would take it for a finished one.

struct OutputFile {
    std::string path; // the name it gets once whole
    std::string temp; // where it is written until then
    FILE* file = nullptr;
};

// Creates the temporary file beside path; 0, or the errno of the step that failed.
static int outputOpen(OutputFile* f, const std::string& path) {
    f->path = path;
    f->temp = path + ".XXXXXX";
    int fd = mkstemp(&f->temp[0]);
    if (fd < 0)
        return errno;
    // mkstemp makes the file private; the finished file gets the permissions any new file would.
    if (fchmod(fd, s.fileMode) != 0 || !(f->file = fdopen(fd, "wb"))) {
        int error = errno;
        close(fd);
        unlink(f->temp.c_str());
        return error;
    }
    return 0;
}

// Drops the temporary file.
static void outputDiscard(OutputFile* f) {
    if (f->file)
        fclose(f->file);
    f->file = nullptr;
    unlink(f->temp.c_str());
}

// Closes the temporary file and gives it its name; 0, or the errno of the step that failed (the
// temporary file is then gone).
static int outputCommit(OutputFile* f) {
    errno = 0;
    bool closed = fclose(f->file) == 0;
    f->file = nullptr;
    if (!closed || rename(f->temp.c_str(), f->path.c_str()) != 0) {
        int error = errno ? errno : EIO;
        unlink(f->temp.c_str());
        return error;
    }
    return 0;
}

// "cannot write "path" (reason)", the one line a failed output file gets.
static std::string writeFailure(const std::string& path, int error) {
    char reason[128];
    debugSystemReason(error, reason, sizeof reason);
    return "cannot write \"" + path + "\" (" + reason + ")";
}

// Where libpng's output goes, and the errno of the write that failed.
struct PngSink {
    FILE* file;
    int error;
};

static void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = (PngSink*)png_get_io_ptr(png);
    errno = 0;
    if (fwrite(data, 1, length, sink->file) != length) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

static void pngFlush(png_structp) {}

// libpng's own handlers print their messages; a failed frame is reported once, by the caller.
static void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

static void pngWarn(png_structp, png_const_charp) {}

// Encodes rows of RGB pixels (bottom row first, as the drawing layer reads them) as an 8-bit PNG
// into file; 0, or the errno of the failure. No C++ objects live here: libpng leaves by longjmp.
static int encodePng(FILE* file, int width, int height, const unsigned char* rgb) {
    PngSink sink = {file, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return sink.error ? sink.error : ENOMEM;
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, PNG_LEVEL);
    // Trying every filter on each row costs more than it saves on these frames.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int row = height - 1; row >= 0; row--)
        png_write_row(png, (png_const_bytep)&rgb[(size_t)row * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

// Writes a frame as a PNG file; "", or the one line saying why it could not be written.
static std::string writePng(const std::string& path, int width, int height,
                            const std::vector<unsigned char>& rgb) {
    OutputFile out;
    int error = outputOpen(&out, path);
    if (error == 0) {
        error = encodePng(out.file, width, height, rgb.data());
        if (error == 0)
            error = outputCommit(&out);
        else
            outputDiscard(&out);
    }
    return error ? writeFailure(path, error) : "";
}

// A 16-bit stereo WAV file whose sizes are filled in when it is closed.
struct WavWriter {
    OutputFile out;
    uint32_t frames = 0;
    int error = 0; // errno of the first write that failed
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

// Writes bytes to the WAV file; false, keeping the errno, when they did not all go.
static bool wavPut(WavWriter* w, const void* bytes, size_t size) {
    errno = 0;
    if (fwrite(bytes, 1, size, w->out.file) == size)
        return true;
    if (!w->error)
        w->error = errno ? errno : EIO;
    return false;
}

static bool wavOpen(WavWriter* w, const std::string& path) {
    w->error = outputOpen(&w->out, path);
    unsigned char header[44];
    wavHeader(header, 0);
    return w->error == 0 && wavPut(w, header, sizeof header);
}

static bool wavWrite(WavWriter* w, const int16_t* stereo, int frames) {
    // Little-endian samples, whatever the machine.
    std::vector<unsigned char> bytes((size_t)frames * 4);
    for (int i = 0; i < frames * 2; i++) {
        bytes[2 * i] = (unsigned char)(stereo[i] & 0xff);
        bytes[2 * i + 1] = (unsigned char)((stereo[i] >> 8) & 0xff);
    }
    w->frames += (uint32_t)frames;
    return wavPut(w, bytes.data(), bytes.size());
}

// Fills in the sizes and gives the file its name; false (the file gone) when any write failed.
static bool wavClose(WavWriter* w) {
    unsigned char header[44];
    wavHeader(header, w->frames);
    if (w->out.file && !w->error) {
        if (fseek(w->out.file, 0, SEEK_SET) != 0)
            w->error = errno;
        else if (wavPut(w, header, sizeof header))
            w->error = outputCommit(&w->out);
    }
    if (w->error && w->out.file)
        outputDiscard(&w->out);
    return w->error == 0;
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

// Starts ffmpeg reading raw RGB frames (top row first) from a pipe, joining them with the music
// into the video. Runs it with an argument vector (no shell, so file names are passed as they are)
// and every file name as a "file:" URL, so that no name is read as an option ("-x.mp4") or as
// another protocol ("http:x.mp4"); its standard input, or null.
static FILE* startFfmpeg(const CaptureOptions& o, const std::string& audio, pid_t* pid) {
    std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    std::string rate = std::to_string(o.fps);
    std::vector<std::string> args = {"ffmpeg",         "-loglevel", "error",   "-y",      "-f",
                                     "rawvideo",       "-pix_fmt",  "rgb24",   "-s",      size,
                                     "-framerate",     rate,        "-i",      "-",       "-i",
                                     "file:" + audio,  "-c:v",      "libx264", "-preset", "veryfast",
                                     "-pix_fmt",       "yuv420p",   "-c:a",    "aac",     "-shortest",
                                     "file:" + o.video};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return nullptr;
    *pid = fork();
    if (*pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    close(fds[0]);
    if (*pid < 0) {
        close(fds[1]);
        return nullptr;
    }
    return fdopen(fds[1], "wb");
}

// Closes ffmpeg's input and waits for it; true when it made the video.
static bool finishFfmpeg(FILE* input, pid_t pid) {
    bool ok = fclose(input) == 0;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
}

// Makes a folder and any of its parents that are missing, as "mkdir -p" does; 0, or the errno of
// the step that failed.
static int makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// The folder part of a file name ("a/b" for "a/b/c.wav"), or "" for a name in the working folder.
static std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a folder as makeFolders does; false, with one line naming it and the system's reason.
static bool makeOutputFolder(const std::string& folder) {
    int error = folder.empty() ? 0 : makeFolders(folder);
    if (error == 0)
        return true;
    char reason[128];
    debugSystemReason(error, reason, sizeof reason);
    return fail("%s", ("cannot create the output folder \"" + folder + "\" (" + reason + ")").c_str());
}

static double secondsNow(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Progress of a capture: on a terminal one line redrawn after every frame; elsewhere (a log file)
// a line at every tenth of the frames, so a long capture does not fill the log.
struct Progress {
    double start = 0; // when the first frame began
    int lastTenth = 0;
    bool terminal = false;
};

static void progress(Progress* p, int done, int total) {
    double elapsed = secondsNow() - p->start;
    double rate = elapsed > 0 ? done / elapsed : 0;
    int left = rate > 0 ? (int)((total - done) / rate + 0.5) : 0;
    char figures[96];
    snprintf(figures, sizeof figures, "%d/%d frames, %.1f frames/s, %d:%02d left", done, total, rate,
             left / 60, left % 60);
    if (p->terminal) {
        int filled = total ? done * PROGRESS_WIDTH / total : PROGRESS_WIDTH;
        fprintf(stderr, "\r[%.*s%*s] %s ", filled, "########################################",
                PROGRESS_WIDTH - filled, "", figures);
        if (done == total)
            fprintf(stderr, "\n");
    } else {
        int tenth = total ? (int)((long long)done * 10 / total) : 10;
        if (tenth > p->lastTenth || done == total) {
            fprintf(stderr, "%s (%d %%)\n", figures, tenth * 10);
            p->lastTenth = tenth;
        }
    }
    fflush(stderr);
}

// ---- Frame writer: PNG files encoded on worker threads, or raw frames piped to ffmpeg. The frame
// loop hands over each frame's pixels and goes on drawing the next while the frame is written.

struct FrameJob {
    int index;
    std::vector<unsigned char> rgb; // bottom row first
};

struct FrameWriter {
    const CaptureOptions* options = nullptr;
    bool png = false;      // write DIR/frame_NNNNN.png
    FILE* video = nullptr; // ffmpeg's input, or null
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FrameJob*> queue;  // frames waiting for a worker
    std::vector<FrameJob*> spare; // buffers free for the next frame
    bool closing = false;
    std::string failed; // the first failure, as the line that reports it
};

// Writes one frame where it goes; "", or the line saying what could not be written.
static std::string writeJob(FrameWriter* w, FrameJob* job) {
    const CaptureOptions& o = *w->options;
    if (w->png) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", job->index);
        std::string failed = writePng(o.out + name, o.width, o.height, job->rgb);
        if (!failed.empty())
            return failed;
    }
    if (w->video) {
        // ffmpeg stopped reading: it has said why on standard error.
        size_t row = (size_t)o.width * 3;
        for (int y = o.height - 1; y >= 0; y--)
            if (fwrite(&job->rgb[(size_t)y * row], 1, row, w->video) != row)
                return "ffmpeg could not make \"" + o.video + "\"";
    }
    return "";
}

static void workerMain(FrameWriter* w) {
    std::unique_lock<std::mutex> guard(w->lock);
    for (;;) {
        w->changed.wait(guard, [w] { return w->closing || !w->queue.empty(); });
        if (w->queue.empty())
            return;
        FrameJob* job = w->queue.front();
        w->queue.pop_front();
        bool skip = !w->failed.empty();
        guard.unlock();
        std::string failed = skip ? "" : writeJob(w, job);
        guard.lock();
        if (!failed.empty() && w->failed.empty())
            w->failed = failed;
        w->spare.push_back(job);
        w->changed.notify_all();
    }
}

// Starts the workers: one for a video, whose frames must arrive in order, else one per core. A
// browser page has no threads: there each frame is written before the next is drawn.
static void writerStart(FrameWriter* w) {
    unsigned cores = std::thread::hardware_concurrency();
    int count = w->video ? 1 : (int)(cores < 1 ? 1 : cores > (unsigned)MAX_WORKERS ? MAX_WORKERS : cores);
#ifdef __EMSCRIPTEN__
    count = 0;
#endif
    for (int i = 0; i < count + 1; i++)
        w->spare.push_back(new FrameJob{0, {}});
    for (int i = 0; i < count; i++)
        w->workers.emplace_back(workerMain, w);
}

// Reads the frame just drawn into a free buffer (waiting for one) and queues it; false once a
// write has failed.
static bool writerPut(FrameWriter* w, int index) {
    const CaptureOptions& o = *w->options;
    FrameJob* job;
    {
        std::unique_lock<std::mutex> guard(w->lock);
        w->changed.wait(guard, [w] { return !w->spare.empty(); });
        if (!w->failed.empty())
            return false;
        job = w->spare.back();
        w->spare.pop_back();
    }
    job->index = index;
    job->rgb.resize((size_t)o.width * o.height * 3);
    drawReadPixels(0, 0, o.width, o.height, DRAW_RGB, job->rgb.data());
    if (w->workers.empty()) {
        std::string failed = writeJob(w, job);
        std::lock_guard<std::mutex> guard(w->lock);
        w->spare.push_back(job);
        if (!failed.empty())
            w->failed = failed;
        return failed.empty();
    }
    std::lock_guard<std::mutex> guard(w->lock);
    w->queue.push_back(job);
    w->changed.notify_all();
    return true;
}

// Writes what is queued, stops the workers and frees the buffers; the first failure's line, or "".
static std::string writerFinish(FrameWriter* w) {
    {
        std::lock_guard<std::mutex> guard(w->lock);
        w->closing = true;
        w->changed.notify_all();
    }
    for (std::thread& t : w->workers)
        t.join();
    for (FrameJob* job : w->spare)
        delete job;
    w->spare.clear();
    return w->failed;
}

// Writes the music of the frames' span, each frame's share in turn, so the sound track has exactly
// the samples of the frames it goes with. A failure names the file the user asked for (shown).
static bool writeMusic(const CaptureOptions& o, const std::string& path, const std::string& shown,
                       int total) {
    WavWriter wav;
    if (!wavOpen(&wav, path)) {
        wavClose(&wav);
        return fail("%s", writeFailure(shown, wav.error).c_str());
    }
    // A time line without music (no music function, or none named) gets a silent sound track.
    const char* file = o.timeline->music ? o.timeline->music() : nullptr;
    TrackerRender* music = nullptr;
    std::string why;
    if (file && !(music = soundOpenRender(file, SAMPLE_RATE, &why)))
        debugReportFile(file, "%s; the sound track is silent", why.c_str());
    if (music)
        trackerRenderSeek(music, (uint32_t)(o.from * 1000.0));
    bool ok = true;
    long long samplesDone = 0;
    std::vector<int16_t> samples;
    for (int n = 0; n < total && ok; n++) {
        long long until = (long long)((double)(n + 1) * SAMPLE_RATE / o.fps + 0.5);
        int frames = (int)(until - samplesDone);
        samples.assign((size_t)frames * 2, 0);
        if (music)
            trackerRenderRead(music, samples.data(), frames);
        samplesDone = until;
        ok = wavWrite(&wav, samples.data(), frames);
    }
    if (music)
        trackerRenderClose(music);
    ok = wavClose(&wav) && ok;
    return ok || fail("%s", writeFailure(shown, wav.error ? wav.error : EIO).c_str());
}

// What the frame loop's hook needs to hand each frame over.
struct CaptureRun {
    const CaptureOptions* options;
    int total; // frames to write
    int done;  // frames handed over
    int first; // number in the first frame's file name
    FrameWriter* writer;
    Progress progress;
};

// Hands the frame just drawn to the writer; moves the clock to the next frame.
static bool captureFrame(void* data) {
    CaptureRun* run = (CaptureRun*)data;
    drawFinish();
    if (!writerPut(run->writer, run->first + run->done))
        return false;
    run->done++;
    progress(&run->progress, run->done, run->total);
    s.clock = (double)run->done / run->options->fps;
    return run->done < run->total;
}

CaptureStats captureGetLastStats(void) {
    return s.lastStats;
}

// The number of frames the options ask for, at least one; otherwise false, with one line quoting the
// times as they were typed (a time too large for the clock would read back as another).
static bool countFrames(const CaptureOptions& o, float length, int* total) {
    const char* fromOption = o.single ? "--at" : "--from";
    std::string from = o.fromText.empty() ? "0:00" : o.fromText;
    char end[TIME_TEXT_SIZE];
    convertSecondsToTime(length, end);
    // A frame at or past the end would show a time line that has ended.
    if (o.from >= length)
        return fail("nothing to capture: %s", (std::string(fromOption) + " " + from +
                                               " is at or past the end of the time line (" + end + ")")
                                                  .c_str());
    if (o.single) {
        *total = 1;
        return true;
    }
    float to = o.to < 0 || o.to > length ? length : o.to;
    *total = (int)((double)(to - o.from) * o.fps + 0.5);
    if (*total >= 1)
        return true;
    std::string until = o.toText.empty() ? std::string(end) : o.toText;
    if (o.to >= 0 && o.to <= o.from)
        return fail("nothing to capture: %s", ("--from " + from + " is not before --to " + until).c_str());
    return fail("nothing to capture: %s",
                ("the span from " + from + " to " + until + " is shorter than one frame at " +
                 std::to_string(o.fps) + " frames a second")
                    .c_str());
}

// A capture between its steps: what was asked for, the frames' writer and what must be undone at
// the end. Made by captureStart, freed by the last step.
struct CaptureJob {
    CaptureOptions o;
    FrameWriter writer;
    CaptureRun run = {};
    std::string audioPath;                 // the WAV written for the video (or --audio), or empty
    pid_t ffmpeg = -1;                     // the video encoder's process, or -1
    void (*oldPipeHandler)(int) = nullptr; // put back at the end
    void (*oldSizeHandler)(int) = nullptr;
    TimerTickSource hostClock = nullptr; // the clock the host had chosen, put back at the end
    bool ok = true;                      // nothing has failed yet
};

// Ends the capture: stops the writer (if it ran), closes the window, makes the video and removes
// what a failed capture leaves; sets the exit status and frees the job.
static void finishJob(bool quit) {
    CaptureJob* job = s.job;
    CaptureOptions& o = job->o;
    bool ok = job->ok;
    if (ok) {
        std::string failed = writerFinish(&job->writer);
        if (!failed.empty()) {
            if (job->run.progress.terminal)
                fprintf(stderr, "\n"); // off the progress line
            ok = fail("%s", failed.c_str());
        } else if (quit) {
            ok = fail("%s", "stopped by the viewer");
        }
        s.lastStats.frames = job->run.done;
        s.lastStats.seconds = secondsNow() - job->run.progress.start;
    }
    mainClose();
    mainSetClock(job->hostClock);

    FILE* video = job->writer.video;
    bool madeVideo = video && finishFfmpeg(video, job->ffmpeg);
    if (video && !madeVideo && ok)
        ok = fail("ffmpeg could not make \"%s\"", o.video.c_str());
    // A video cut short is no video (unlink, unlike remove, never takes a folder of that name).
    if (video && !ok)
        unlink(o.video.c_str());
    signal(SIGPIPE, job->oldPipeHandler);
    signal(SIGXFSZ, job->oldSizeHandler);
    if (!o.video.empty() && o.audio.empty() && !job->audioPath.empty())
        unlink(job->audioPath.c_str());
    s.status = ok ? 0 : 1;
    delete job;
    s.job = nullptr;
}

bool captureStart(int argc, char** argv, const CaptureTimelines* timelines) {
    assert(!s.job); // one capture at a time
    s.lastStats = CaptureStats{};
    s.status = 1;
    setName(argc > 0 ? argv[0] : nullptr);
    MainProgram program = PROGRAM;
    program.name = s.name;
    CaptureOptions o;
    std::string error;
    switch (captureReadOptions(argc, argv, &o, &error)) {
    case CAPTURE_OPTIONS_HELP:
        mainPrintUsage(stdout, &program, nullptr);
        s.status = 0;
        return false;
    case CAPTURE_OPTIONS_BAD:
        mainReportError(&program, error);
        return false;
    case CAPTURE_OPTIONS_OK:
        break;
    }
    o.timeline = o.showcase ? timelines->alternative : timelines->standard;
    if (!o.timeline) {
        mainReportError(&program,
                        o.showcase ? "unknown option \"--showcase\"; try --help" : "nothing to capture");
        return false;
    }
    // Everything that can be refused is refused before a window opens or a folder is made.
    float length = o.timeline->length();
    int total = 0;
    if (!countFrames(o, length, &total))
        return false;
    if (!o.video.empty() && !findInPath("ffmpeg")) {
        fail("%s", "--video needs ffmpeg (Debian package \"ffmpeg\"), which is not installed");
        return false;
    }

    MainSettings window;
    window.width = o.width;
    window.height = o.height;
    window.fullscreen = 0;
    s.clock = 0.0;
    // The frames run on the fixed step; whatever clock the host chose is put back afterwards.
    TimerTickSource hostClock = mainSetClock(captureTickSource);
    if (!mainOpen(o.timeline, &window, s.name)) {
        mainSetClock(hostClock);
        return false;
    }
    // Folders are made as "mkdir -p" would, for the frames and for the files.
    bool png = o.video.empty() || o.outGiven;
    bool ok = (!png || makeOutputFolder(o.out)) && (o.audio.empty() || makeOutputFolder(folderOf(o.audio))) &&
              (o.video.empty() || makeOutputFolder(folderOf(o.video)));
    mode_t mask = umask(0);
    umask(mask);
    s.fileMode = 0666 & ~mask;
    // A video without --audio gets its sound track from a scratch file beside it, under a name no
    // other file has (it is removed once the video is made).
    std::string audioPath = o.audio;
    if (ok && audioPath.empty() && !o.video.empty()) {
        std::string scratch = o.video + ".XXXXXX.wav";
        int fd = mkstemps(&scratch[0], 4);
        if (fd < 0) {
            ok = fail("%s", writeFailure(o.video, errno).c_str());
        } else {
            close(fd);
            audioPath = scratch;
        }
    }
    if (!ok) {
        mainClose();
        mainSetClock(hostClock);
        return false;
    }
    timerInit(length);
    mainSeek(o.from);

    CaptureJob* job = new CaptureJob;
    s.job = job;
    job->o = o;
    job->hostClock = hostClock;
    job->audioPath = audioPath;
    // A dead ffmpeg is a write error, not a signal; so is a file larger than the process may write.
    job->oldPipeHandler = signal(SIGPIPE, SIG_IGN);
    job->oldSizeHandler = signal(SIGXFSZ, SIG_IGN);
    // The music first: ffmpeg reads it while the frames arrive.
    if (!audioPath.empty())
        ok = writeMusic(job->o, audioPath, o.audio.empty() ? o.video : o.audio, total);
    FrameWriter& writer = job->writer;
    writer.options = &job->o;
    writer.png = png;
    if (ok && !o.video.empty()) {
        writer.video = startFfmpeg(job->o, audioPath, &job->ffmpeg);
        if (!writer.video)
            ok = fail("cannot start ffmpeg for \"%s\"", o.video.c_str());
    }
    // A span's frames count from 0, as a video encoder reads them; a still is named by its frame
    // number at the frame rate, so stills taken into one folder never replace each other.
    int first = o.single ? (int)llround((double)o.from * o.fps) : 0;
    job->run = {&job->o, total, 0, first, &writer, {}};
    job->run.progress.start = secondsNow();
#ifdef __EMSCRIPTEN__
    // A page's standard error reaches its console a whole line at a time: no line redrawn in place.
    job->run.progress.terminal = false;
#else
    job->run.progress.terminal = isatty(STDERR_FILENO);
#endif
    job->ok = ok;
    if (!ok) {
        finishJob(false);
        return false;
    }
    writerStart(&writer);
    return true;
}

bool captureStep(void) {
    if (!s.job)
        return false;
    MainLoopEnd end;
    if (mainLoopStep(captureFrame, &s.job->run, false, &end))
        return true;
    finishJob(end == MAIN_LOOP_VIEWER_QUIT);
    return false;
}

int captureGetStatus(void) {
    return s.status;
}

int captureRun(int argc, char** argv, const CaptureTimelines* timelines) {
    if (captureStart(argc, argv, timelines))
        while (captureStep()) {
        }
    return captureGetStatus();
}
