// plovnik-capture as a maker runs it: frames as PNG files, stills named by their frame number, the
// music as WAV, repeatable output, file names handed to ffmpeg as names, and clear errors for bad
// options, refused spans, a missing display and output that cannot be written (with no cut file).
#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/capture.h"
#include "app/main.h"
#include "player/player.h"
#include "shows/playlist.h"
#include "support/program.h"
#include "support/testbench.h"

namespace {

const double TIMEOUT = 120.0;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tempDir(void) {
    char pattern[] = "/tmp/plovnik-capture-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

ProgramResult capture(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return programRun(PLOVNIK_CAPTURE_BINARY, args, TIMEOUT, env);
}

// Makes a stand-in for ffmpeg in dir: it reads its arguments as ffmpeg does (an argument in an
// option's place that starts with "-" and is not one of the options the capture tool gives is
// refused, as ffmpeg refuses it), checks that the sound track it is given exists, and keeps the raw
// frames it reads in the output file (the last argument). Names may come as "file:" URLs. With
// FFMPEG_FAILS set it writes the start of the video and stops, as on a full disk.
void writeFfmpegStandIn(const std::string& dir) {
    std::ofstream(dir + "/ffmpeg") << R"(#!/bin/sh
inputs=0
while [ $# -gt 1 ]; do
    case "$1" in
    -loglevel|-f|-pix_fmt|-s|-framerate|-c:v|-preset|-c:a) shift ;;
    -i) inputs=$((inputs + 1)); [ $inputs -eq 2 ] && sound=${2#file:}; shift ;;
    -y|-shortest) ;;
    -?*) echo "Unrecognized option '${1#-}'." >&2; exit 1 ;;
    esac
    shift
done
case "$1" in -?*) echo "Unrecognized option '${1#-}'." >&2; exit 1 ;; esac
[ -f "$sound" ] || { echo "$sound: No such file or directory" >&2; exit 1; }
if [ -n "$FFMPEG_FAILS" ]; then
    head -c 100 > "${1#file:}"
    echo "${1#file:}: No space left on device" >&2
    exit 1
fi
cat > "${1#file:}"
)";
    chmod((dir + "/ffmpeg").c_str(), 0755);
}

// Every regular file under dir, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Lines of a program's output that start with the capture tool's name (progress lines do not).
std::vector<std::string> reportLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("plovnik-capture: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Width and height of a PNG file, or 0 x 0.
std::pair<unsigned, unsigned> pngSize(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {0, 0};
    png_image_free(&image);
    return {image.width, image.height};
}

} // namespace

TEST(Capture, BadOptionsAreReported) {
    // Each is refused before anything opens, in one line that names the option.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const char* fps = "--fps takes a whole number from 1 to 1000, not ";
    const char* size = "--size takes WxH, each side from 16 to 8192, not ";
    const char* time = "takes a time such as 0:47 or 1:03.5 (minutes:seconds), not ";
    const Case cases[] = {
        {{"--fps", "0"}, fps},
        {{"--fps", "12x"}, fps},
        // Numbers too large for an int are refused, never wrapped round into range.
        {{"--fps", "4294967297"}, fps},
        {{"--size", "4294967297x720"}, size},
        {{"--size", "0x10"}, size},
        {{"--size", "8x8"}, size},
        {{"--size", "wide"}, size},
        {{"--size", "640"}, size},
        {{"--from", "soon"}, time},
        {{"--at", "-0:05"}, time},
        {{"--at", "0:nan"}, time},
        {{"--to", "inf"}, time},
        {{"--video", ""}, "--video needs a name, not an empty text"},
        {{"--audio", ""}, "--audio needs a name, not an empty text"},
        {{"--out", ""}, "--out needs a name, not an empty text"},
        {{"--bogus", "1"}, "unknown option \"--bogus\"; try --help"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"frames"}, "unexpected argument \"frames\""},
        {{"--out"}, "--out needs a value"},
        {{"--from", "1:10", "--to", "1:00"}, "nothing to capture"},
    };
    for (const Case& c : cases) {
        ProgramResult r = capture(c.args);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.output.rfind("plovnik-capture: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(Capture, OneFrameOrASpanNeverBoth) {
    // The option reader alone: --at is one frame, and combined with a span or given twice it is
    // refused rather than guessed at.
    struct Case {
        std::vector<std::string> args;
        CaptureOptionsResult result;
        const char* error; // part of the message, for refusals
        float from, to;
        bool single;
    };
    const char* combined = "--at takes one frame and cannot be combined with --from or --to";
    const Case cases[] = {
        {{"--at", "0:50"}, CAPTURE_OPTIONS_OK, "", 50, -1, true},
        {{"--from", "0:10", "--to", "0:20"}, CAPTURE_OPTIONS_OK, "", 10, 20, false},
        {{"--from", "0:10", "--from", "0:12"}, CAPTURE_OPTIONS_OK, "", 12, -1, false},
        {{"--at", "0:50", "--to", "1:00"}, CAPTURE_OPTIONS_BAD, combined, 0, 0, false},
        {{"--at", "0:50", "--from", "0:40"}, CAPTURE_OPTIONS_BAD, combined, 0, 0, false},
        {{"--to", "1:00", "--at", "0:50"}, CAPTURE_OPTIONS_BAD, combined, 0, 0, false},
        {{"--from", "0:40", "--at", "0:50"}, CAPTURE_OPTIONS_BAD, combined, 0, 0, false},
        {{"--at", "0:50", "--at", "0:51"}, CAPTURE_OPTIONS_BAD, "--at may be given once", 0, 0, false},
        {{"--fps", "30", "--help"}, CAPTURE_OPTIONS_HELP, "", 0, -1, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {(char*)"plovnik-capture"};
        for (const std::string& a : c.args)
            argv.push_back((char*)a.c_str());
        std::string all;
        for (const std::string& a : c.args)
            all += a + " ";
        SCOPED_TRACE(all);
        CaptureOptions o;
        std::string error;
        ASSERT_EQ(captureReadOptions((int)argv.size(), argv.data(), &o, &error), c.result);
        if (c.result == CAPTURE_OPTIONS_BAD) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(o.from, c.from);
        EXPECT_EQ(o.to, c.to);
        EXPECT_EQ(o.single, c.single);
    }
}

TEST(Capture, ShowcaseChoosesAmongTheTimeLinesHandedIn) {
    // The option only asks for the second time line; which one that is, the program says.
    std::vector<char*> argv = {(char*)"plovnik-capture",
                               (char*)"--showcase",
                               (char*)"--at",
                               (char*)"0:10",
                               (char*)"--out",
                               (char*)"/tmp/plovnik-test-no-second-time-line"};
    CaptureOptions o;
    std::string error;
    ASSERT_EQ(captureReadOptions((int)argv.size(), argv.data(), &o, &error), CAPTURE_OPTIONS_OK);
    EXPECT_TRUE(o.showcase);
    EXPECT_EQ(o.timeline, nullptr);
    // A program that hands in one time line refuses it before anything opens or is made.
    const CaptureTimelines one = {getShowTimeline(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(captureRun((int)argv.size(), argv.data(), &one), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "plovnik-capture: unknown option \"--showcase\"; try --help\n");
    EXPECT_FALSE(std::filesystem::exists("/tmp/plovnik-test-no-second-time-line"));
}

TEST(Capture, MessagesNameTheProgramAsItWasStarted) {
    // A show's own capture program is named by how it was started (the path's last part); a name
    // too long for a message is cut, and a missing one falls back to the built-in program's.
    const std::string longName(200, 'x');
    struct Case {
        std::string argv0;
        std::string named;
    };
    const Case cases[] = {
        {"/opt/shows/bin/minimal_capture", "minimal_capture"},
        {"my-capture", "my-capture"},
        {"/trailing/", "plovnik-capture"},
        {"", "plovnik-capture"},
        {"/x/" + longName, longName.substr(0, 64)},
    };
    const CaptureTimelines one = {getShowTimeline(), nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv0);
        std::string argv0 = c.argv0;
        std::vector<char*> argv = {&argv0[0], (char*)"--bogus", nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(captureRun(2, argv.data(), &one), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.named + ": unknown option \"--bogus\"; try --help\n");
    }
}

TEST(Capture, NothingToCapturePastTheEnd) {
    // A frame at or past the end of the show, like a span starting there, writes nothing.
    for (const char* at : {"1:22", "2:00"}) {
        std::string dir = tempDir();
        ProgramResult r = capture({"--at", at, "--out", dir, "--size", "160x90"});
        EXPECT_EQ(r.exitStatus, 1) << at;
        EXPECT_NE(r.output.find("plovnik-capture: nothing to capture"), std::string::npos)
            << at << ": " << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << at;
        std::filesystem::remove_all(dir);
    }
}

TEST(Capture, FramesAreRepeatableAndTheMusicIsWritten) {
    std::string a = tempDir(), b = tempDir();
    // A tenth of a second at 30 frames a second from the globe scene's start: three frames.
    std::vector<std::string> args = {"--from", "0:47", "--to", "0:47.1", "--fps", "30", "--size", "320x180"};
    std::vector<std::string> argsA = args, argsB = args;
    argsA.insert(argsA.end(), {"--out", a, "--audio", a + "/show.wav"});
    argsB.insert(argsB.end(), {"--out", b});
    ProgramResult ra = capture(argsA), rb = capture(argsB);
    ASSERT_EQ(ra.exitStatus, 0) << ra.output;
    ASSERT_EQ(rb.exitStatus, 0) << rb.output;
    for (int n = 0; n < 3; n++) {
        char name[32];
        snprintf(name, sizeof name, "/frame_%05d.png", n);
        EXPECT_EQ(pngSize(a + name), std::make_pair(320u, 180u)) << name;
        EXPECT_EQ(readFile(a + name), readFile(b + name)) << name;
    }
    EXPECT_EQ(pngSize(a + "/frame_00003.png"), std::make_pair(0u, 0u));

    // 0.1 s of 44.1 kHz 16-bit stereo after a 44-byte header, and not silent.
    std::string wav = readFile(a + "/show.wav");
    ASSERT_EQ(wav.size(), 44u + 4410u * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    int loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        loud += abs((int16_t)((unsigned char)wav[i] | ((unsigned char)wav[i + 1] << 8))) > 500;
    EXPECT_GT(loud, 100);
}

TEST(Capture, StillsAreNamedByTheirFrameNumber) {
    // Into a folder whose parents do not exist yet; two stills at different times and rates sit side
    // by side, each named by its frame number at its own rate.
    std::string root = tempDir(), dir = root + "/a/b/c";
    ProgramResult r = capture({"--at", "1:10", "--out", dir});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("1/1 frames"), std::string::npos);
    r = capture({"--at", "0:47", "--fps", "30", "--size", "160x90", "--out", dir});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(pngSize(dir + "/frame_04200.png"), std::make_pair(1280u, 720u)); // 70 s at 60 frames a second
    EXPECT_EQ(pngSize(dir + "/frame_01410.png"), std::make_pair(160u, 90u));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
    std::filesystem::remove_all(root);
}

TEST(Capture, UnwritableOutputAndMissingFfmpeg) {
    // The folder that cannot be made is named, with the system's reason.
    std::string dir = tempDir();
    std::ofstream(dir + "/file") << "in the way";
    struct Case {
        std::vector<std::string> args;
        std::string folder;
        const char* reason;
    };
    const Case cases[] = {
        {{"--out", "/proc/plovnik/frames"}, "/proc/plovnik/frames", "("},
        {{"--out", dir + "/file/frames"}, dir + "/file/frames", "(not a directory)"},
        {{"--out", dir + "/file"}, dir + "/file", "(not a directory)"},
        // The folder of a file is made as --out's is, and refused the same way.
        {{"--out", dir + "/frames", "--audio", dir + "/file/a.wav"}, dir + "/file", "(not a directory)"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--at", "0:01", "--size", "160x90"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult r = capture(args);
        EXPECT_EQ(r.exitStatus, 1) << c.folder;
        EXPECT_NE(r.output.find("cannot create the output folder \"" + c.folder + "\" " + c.reason),
                  std::string::npos)
            << r.output;
    }

    ProgramResult r =
        capture({"--at", "0:01", "--out", dir, "--video", dir + "/show.mp4"}, {"PATH=/nonexistent"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.output.find("ffmpeg"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

TEST(Capture, TheShowcaseCapturesRepeatably) {
    // The noise overlay and the text scatter draw from random sources; both must repeat exactly.
    for (const char* from : {"0:28", "0:52"}) {
        std::string a = tempDir(), b = tempDir();
        std::vector<std::string> args = {"--showcase", "--from", from,     "--to",   std::string(from) + ".1",
                                         "--fps",      "30",     "--size", "320x180"};
        std::vector<std::string> argsA = args, argsB = args;
        argsA.insert(argsA.end(), {"--out", a});
        argsB.insert(argsB.end(), {"--out", b});
        ProgramResult ra = capture(argsA), rb = capture(argsB);
        ASSERT_EQ(ra.exitStatus, 0) << ra.output;
        ASSERT_EQ(rb.exitStatus, 0) << rb.output;
        for (int n = 0; n < 3; n++) {
            char name[32];
            snprintf(name, sizeof name, "/frame_%05d.png", n);
            EXPECT_EQ(pngSize(a + name), std::make_pair(320u, 180u)) << from << name;
            EXPECT_EQ(readFile(a + name), readFile(b + name)) << from << name;
        }
    }
}

TEST(Capture, AVideoGetsTheSameFramesAsThePngFilesAndALogGetsTenLines) {
    // A stand-in for ffmpeg that keeps the raw frames it is given in the "video" file.
    std::string dir = tempDir();
    writeFfmpegStandIn(dir);
    const int width = 160, height = 90, frames = 12;
    ProgramResult r = capture({"--from", "0:47", "--to", "0:47.4", "--fps", "30", "--size", "160x90", "--out",
                               dir + "/png", "--video", dir + "/raw"},
                              {"PATH=" + dir + ":/usr/bin:/bin"});
    ASSERT_EQ(r.exitStatus, 0) << r.output;

    std::string raw = readFile(dir + "/raw");
    const size_t frameBytes = (size_t)width * height * 3;
    ASSERT_EQ(raw.size(), frameBytes * frames);
    for (int n = 0; n < frames; n++) {
        char name[32];
        snprintf(name, sizeof name, "/png/frame_%05d.png", n);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + name).c_str())) << name;
        image.format = PNG_FORMAT_RGB;
        std::string pixels(PNG_IMAGE_SIZE(image), '\0');
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, &pixels[0], 0, nullptr)) << name;
        EXPECT_TRUE(pixels == raw.substr(n * frameBytes, frameBytes)) << name;
    }
    // The scratch sound track made for the video is gone.
    for (const std::string& file : filesUnder(dir))
        EXPECT_TRUE(file == "ffmpeg" || file == "raw" || file.rfind("png/frame_", 0) == 0) << file;

    // Not a terminal: a line at each tenth of the frames, not one per frame.
    size_t lines = 0;
    for (size_t at = r.output.find("frames/s"); at != std::string::npos;
         at = r.output.find("frames/s", at + 1))
        lines++;
    EXPECT_EQ(lines, 10u) << r.output;
    EXPECT_NE(r.output.find("12/12 frames"), std::string::npos) << r.output;
}

TEST(Capture, RefusedCapturesOpenAndMakeNothing) {
    // Run without a display: a refusal that came only after a window was tried would say "no
    // display" instead. Times are quoted as typed, and no folder is made for a refused capture.
    std::string root = tempDir();
    struct Case {
        std::vector<std::string> args;
        std::string says; // the whole output
    };
    const std::string prefix = "plovnik-capture: nothing to capture: ";
    const Case cases[] = {
        {{"--from", "0:30", "--to", "0:10"}, prefix + "--from 0:30 is not before --to 0:10"},
        {{"--at", "0:99999999999"},
         prefix + "--at 0:99999999999 is at or past the end of the time line (1:22.000)"},
        {{"--showcase", "--from", "1:10"},
         prefix + "--from 1:10 is at or past the end of the time line (1:04.000)"},
        {{"--to", "0:00.001"},
         prefix + "the span from 0:00 to 0:00.001 is shorter than one frame at 60 frames a second"},
        // A capture that would go ahead stops at the window, still before any folder is made.
        {{"--at", "0:10"},
         "plovnik-capture: no display found (DISPLAY is not set); \"xvfb-run -a plovnik-capture ...\" runs "
         "the "
         "program without one"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", root + "/frames", "--audio", root + "/sound/a.wav"});
        ProgramResult r = capture(args, {"DISPLAY", "SDL_VIDEODRIVER"});
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.output, c.says + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(root));
    }
    std::filesystem::remove_all(root);
}

TEST(Capture, FilesGoIntoNewFoldersUnderTheNamesGiven) {
    // Relative names, in a working folder of the test's own: folders on the way are made, and a
    // name that starts with "-" reaches ffmpeg as a name, not as an option.
    const size_t frameBytes = 160 * 90 * 3, wavBytes = 44 + 735 * 4; // one frame at 60 a second
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files; // every file left in the folder, with its size
        std::vector<size_t> sizes;      // 0: any size
    };
    const Case cases[] = {
        {{"--video", "-x.mp4"}, {"-x.mp4", "ffmpeg"}, {frameBytes, 0}},
        {{"--video", "new/deeper/show.mp4"}, {"ffmpeg", "new/deeper/show.mp4"}, {0, frameBytes}},
        {{"--video", "v.mp4", "--audio", "-a.wav"}, {"-a.wav", "ffmpeg", "v.mp4"}, {wavBytes, 0, frameBytes}},
        {{"--out", "-frames", "--audio", "sound/new/a.wav"},
         {"-frames/frame_00600.png", "ffmpeg", "sound/new/a.wav"},
         {0, 0, wavBytes}},
    };
    for (const Case& c : cases) {
        std::string dir = tempDir();
        writeFfmpegStandIn(dir);
        std::vector<std::string> args = {"--at", "0:10", "--size", "160x90"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Program p = programStart(PLOVNIK_CAPTURE_BINARY, args, {"PATH=" + dir + ":/usr/bin:/bin"}, dir);
        ProgramResult r = programWait(p, TIMEOUT);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(reportLines(r.output), std::vector<std::string>{}) << r.output;
        EXPECT_EQ(filesUnder(dir), c.files);
        for (size_t i = 0; i < c.files.size(); i++) {
            if (c.sizes[i]) {
                EXPECT_EQ(std::filesystem::file_size(dir + "/" + c.files[i]), c.sizes[i]) << c.files[i];
            }
        }
        std::filesystem::remove_all(dir);
    }
}

TEST(Capture, AFailedWriteIsOneLineAndLeavesNoCutFile) {
    // Files may grow to 32 KiB only (RLIMIT_FSIZE, as prlimit sets it): writing past that fails as
    // a full disk does, with the system's reason. A 640 x 360 frame and a second of music are larger;
    // the log stays far below. No partly written file may be left, nor a temporary one.
    std::string dir = tempDir();
    writeFfmpegStandIn(dir);
    struct Case {
        std::vector<std::string> args;
        std::string failed; // the file the one line names (a frame: its folder, any number)
    };
    const Case cases[] = {
        {{"--from", "0:50", "--to", "0:50.1", "--fps", "30", "--out", dir + "/frames"},
         dir + "/frames/frame_"},
        {{"--from", "0:50", "--to", "0:51", "--fps", "1", "--out", dir + "/frames", "--audio",
          dir + "/a.wav"},
         dir + "/a.wav"},
        // The scratch sound track of a video fails: the video is named, the file the user gave.
        {{"--from", "0:50", "--to", "0:51", "--fps", "1", "--video", dir + "/v.mp4"}, dir + "/v.mp4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--fsize=32768", PLOVNIK_CAPTURE_BINARY, "--size", "640x360"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Program p = programStart("/usr/bin/prlimit", args,
                                 {"PATH=" + dir + ":/usr/bin:/bin", "MESA_SHADER_CACHE_DISABLE=true"});
        ProgramResult r = programWait(p, TIMEOUT);
        SCOPED_TRACE(c.failed);
        EXPECT_EQ(r.exitStatus, 1) << r.output;
        std::vector<std::string> lines = reportLines(r.output);
        ASSERT_EQ(lines.size(), 1u) << r.output;
        EXPECT_EQ(lines[0].rfind("plovnik-capture: cannot write \"" + c.failed, 0), 0u) << lines[0];
        const std::string reason = "\" (file too large)";
        EXPECT_TRUE(lines[0].size() > reason.size() &&
                    lines[0].compare(lines[0].size() - reason.size(), reason.size(), reason) == 0)
            << lines[0];
        EXPECT_EQ(r.output.find("Write Error"), std::string::npos) << r.output; // libpng's own line
        EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"ffmpeg"});
    }
    std::filesystem::remove_all(dir);
}

TEST(Capture, AVideoFfmpegCouldNotFinishIsRemoved) {
    // ffmpeg stops after the start of the video, saying why: the capture names the video, and
    // neither the cut video nor the scratch sound track is left.
    std::string dir = tempDir();
    writeFfmpegStandIn(dir);
    ProgramResult r = capture(
        {"--from", "0:10", "--to", "0:11", "--fps", "10", "--size", "160x90", "--video", dir + "/v.mp4"},
        {"PATH=" + dir + ":/usr/bin:/bin", "FFMPEG_FAILS=1"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(reportLines(r.output),
              std::vector<std::string>{"plovnik-capture: ffmpeg could not make \"" + dir + "/v.mp4\""})
        << r.output;
    EXPECT_NE(r.output.find("v.mp4: No space left on device"), std::string::npos) << r.output;
    EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"ffmpeg"});
    std::filesystem::remove_all(dir);
}

// ---- The capture tool in this process, under a host that chose its own clock

namespace {

// Opens and closes a window once, which keeps Mesa's driver loaded for the rest of the process: the
// captures below open their windows in this process, and LeakSanitizer can only tell the driver's
// own memory (suppressed) from ours while the driver is still loaded at the end.
void keepDriverLoaded(void) {
    static bool kept = false;
    if (!kept && benchOpenWindow(64, 64)) {
        benchCloseWindow();
        kept = true;
    }
}

// A host's clock that never moves: a capture that read it would draw every frame at one time.
int hostReads = 0;
double hostClock(void) {
    hostReads++;
    return 7.0;
}

} // namespace

TEST(Capture, RunsOnItsOwnStepAndGivesTheHostsClockBack) {
    keepDriverLoaded();
    std::string dir = tempDir();
    struct Case {
        const char* out; // the frames' folder, under dir unless absolute
        int status;
        const char* frame; // the still written, or null
    };
    // A folder under /proc cannot be made: the run ends after the window opened.
    const Case cases[] = {{"still", 0, "still/frame_02820.png"}, {"/proc/plovnik-still", 1, nullptr}};
    const CaptureTimelines SHOW_ONLY = {getShowTimeline(), nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string out = c.out[0] == '/' ? c.out : dir + "/" + c.out;
        std::vector<std::string> words = {"plovnik-capture", "--at",  "0:47", "--size",
                                          "160x90",          "--out", out};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        mainSetClock(hostClock);
        hostReads = 0;
        testing::internal::CaptureStderr();
        int status = captureRun((int)words.size(), argv.data(), &SHOW_ONLY);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << said;
        EXPECT_EQ(hostReads, 0) << "the capture read the host's clock";
        EXPECT_EQ(mainSetClock(nullptr), &hostClock) << "the host's clock was not given back";
        if (c.frame) {
            EXPECT_EQ(pngSize(dir + "/" + c.frame), std::make_pair(160u, 90u));
        }
    }
    std::filesystem::remove_all(dir);
}

// ---- A time line of one's own without music

namespace {

void noScenes(void) {}
float oneSecond(void) {
    return 1.0f;
}
const char* noMusicFile(void) {
    return nullptr;
}

} // namespace

TEST(Capture, ATimeLineWithoutMusicGetsASilentSoundTrack) {
    // Whether the time line has no music function or one that names no file, --audio writes the
    // span's length of silence and the run succeeds.
    struct Case {
        const char* name; // also the sound file's name
        Timeline timeline;
    };
    const Case cases[] = {{"function", {"silent", noScenes, oneSecond, nullptr}},
                          {"file", {"silent", noScenes, oneSecond, noMusicFile}}};
    keepDriverLoaded();
    std::string dir = tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("no music ") + c.name);
        std::string wavPath = dir + "/" + c.name + ".wav";
        std::vector<std::string> words = {"plovnik-capture", "--from",  "0:00",   "--to",  "0:00.1",
                                          "--fps",           "10",      "--size", "64x36", "--out",
                                          dir + "/frames",   "--audio", wavPath};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        const CaptureTimelines timelines = {&c.timeline, nullptr};
        ASSERT_EQ(captureRun((int)words.size(), argv.data(), &timelines), 0);
        std::string wav = readFile(wavPath);
        ASSERT_EQ(wav.size(), 44u + 4410u * 4u);
        EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos) << "not silent";
    }
    std::filesystem::remove_all(dir);
}
