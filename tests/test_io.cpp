// The file reader and the data folder: whole text files with CR LF read as LF; files opened only
// when they are regular files, so a named pipe never blocks; which folder counts as the show's
// data. Then the programs themselves: an unrelated data/ in the working folder is passed over, and
// a named pipe in place of a picture, the font or the music is named once while the run goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render/io.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

// Long enough for the sanitizer build under a software renderer on a busy machine; a program
// blocked on a named pipe never ends, so it is killed at this limit and the case fails.
const double RUN_TIMEOUT = 120.0;
// A reader that blocks on a named pipe would hang the whole test; the alarm ends it instead.
const unsigned BLOCK_ALARM_SECONDS = 60;

class IoTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/plovnik-io-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        alarm(BLOCK_ALARM_SECONDS);
    }
    void TearDown() override {
        alarm(0);
        fs::remove_all(dir);
    }

    std::string file(const char* name, const std::string& contents) {
        std::string path = dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::string fifo(const char* name) {
        std::string path = dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }
};

TEST_F(IoTest, ReadsText) {
    struct {
        const char* name;
        std::string contents, expected;
    } cases[] = {
        {"crlf.txt", "first line\r\nsecond line", "first line\nsecond line"},
        {"crlf_end.txt", "a\r\nb\r\n", "a\nb\n"},
        {"lf.txt", "a\nb\n", "a\nb\n"},
        {"lone_cr.txt", "a\rb\r", "a\rb\r"},
        {"crcrlf.txt", "a\r\r\nb", "a\r\nb"},
        {"one_byte.txt", "x", "x"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        char* text = ioReadFileToBuffer(file(c.name, c.contents).c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.expected);
        free(text);
    }
}

TEST_F(IoTest, NoneForEmptyMissingAndUnreadable) {
    EXPECT_EQ(ioReadFileToBuffer(file("empty.txt", "").c_str()), nullptr);
    EXPECT_EQ(ioReadFileToBuffer((dir + "/missing.txt").c_str()), nullptr);
    EXPECT_EQ(ioReadFileToBuffer(nullptr), nullptr);
    EXPECT_EQ(ioReadFileToBuffer(dir.c_str()), nullptr);              // a directory
    EXPECT_EQ(ioReadFileToBuffer(fifo("pipe.txt").c_str()), nullptr); // no writer: would block
    EXPECT_EQ(ioReadFileToBuffer("/dev/zero"), nullptr);              // would never end
}

TEST_F(IoTest, OnlyRegularFilesOpen) {
    // Everything but a regular file is refused at once, with the words the programs print.
    struct Case {
        std::string path;
        const char* reason; // null: opens
    };
    const Case cases[] = {
        {file("picture.png", "bytes"), nullptr},
        {dir + "/missing.png", "no such file or directory"},
        {dir, "is a directory"},
        {fifo("pipe.png"), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason = "unchanged";
        FILE* f = ioOpenRegularFile(c.path.c_str(), &reason);
        EXPECT_EQ(f != nullptr, c.reason == nullptr);
        if (f) {
            char bytes[8] = "";
            EXPECT_EQ(fread(bytes, 1, sizeof bytes, f), 5u); // an ordinary, blocking stream
            fclose(f);
        } else {
            EXPECT_EQ(reason, c.reason);
        }
        // Without room for the reason the call fails the same way.
        FILE* quiet = ioOpenRegularFile(c.path.c_str());
        EXPECT_EQ(quiet != nullptr, c.reason == nullptr);
        if (quiet)
            fclose(quiet);
    }
    std::string reason;
    EXPECT_EQ(ioOpenRegularFile(nullptr, &reason), nullptr);
    EXPECT_EQ(reason, "no file name");
    EXPECT_EQ(ioOpenRegularFile(nullptr), nullptr);
}

TEST_F(IoTest, AFolderIsTheShowsDataWhenItHoldsItsMusicOrFont) {
    file("other/data/images/logo.png", "x"); // another project's data/
    fs::create_directories(dir + "/empty/data");
    file("music/data/music/TRUMBLEX.mod", "x");
    file("font/data/gfx/ZivezOdar.ttf", "x");
    fifo("pipe/data/gfx/ZivezOdar.ttf"); // still the show's, refused when read
    file("plain/data", "a file named data");
    struct Case {
        const char* folder;
        bool data;
    };
    const Case cases[] = {{"other/data", false},  {"empty/data", false}, {"music/data", true},
                          {"font/data", true},    {"pipe/data", true},   {"plain/data", false},
                          {"missing/data", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ioIsDataFolder(dir + "/" + c.folder), c.data) << c.folder;
}

// ---- The programs

const std::string DATA = std::string(PLOVNIK_SOURCE_DIR) + "/data";

// How often text occurs in output.
int occurrences(const std::string& output, const std::string& text) {
    int n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        n++;
    return n;
}

class DataProgramTest : public IoTest {
  protected:
    void SetUp() override {
        IoTest::SetUp();
        alarm(0); // the programs run under their own time-out
        if (!ioIsDataFolder(DATA))
            GTEST_SKIP() << "no data folder at " << DATA;
    }
    // Runs the capture tool from the folder for one frame (and its sound) at the time.
    ProgramResult capture(const std::string& folder, std::vector<std::string> args) {
        args.insert(args.end(), {"--out", dir + "/frames", "--audio", dir + "/sound.wav"});
        Program p = programStart(PLOVNIK_CAPTURE_BINARY, args, {}, folder);
        return programWait(p, RUN_TIMEOUT);
    }
};

TEST_F(DataProgramTest, AnUnrelatedDataFolderIsPassedOver) {
    // An empty data/ and another project's in the working folder: the program reads the show's
    // data beside its build folder, says so in --help, and draws without a single complaint.
    file("other/data/images/logo.png", "x");
    fs::create_directories(dir + "/empty/data");
    for (const char* folder : {"empty", "other"}) {
        SCOPED_TRACE(folder);
        std::string working = dir + "/" + folder;
        Program p = programStart(PLOVNIK_CAPTURE_BINARY, {"--help"}, {}, working);
        ProgramResult help = programWait(p, RUN_TIMEOUT);
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_NE(help.output.find("  " + working + "/data\n"), std::string::npos) << help.output;
        EXPECT_NE(help.output.find("Now: " + DATA + "\n"), std::string::npos) << help.output;
        ProgramResult r = capture(working, {"--at", "0:15"});
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(occurrences(r.output, "cannot"), 0) << r.output;
    }

    // With only the unrelated folder to be found, --help says none holds the data, and a run
    // stops at once with the one line that lists where it looked.
    fs::create_directories(dir + "/bare/bin");
    const std::string bare = dir + "/bare/bin/plovnik-capture";
    fs::copy_file(PLOVNIK_CAPTURE_BINARY, bare);
    const std::string working = dir + "/empty";
    Program p = programStart(bare, {"--help"}, {}, working);
    ProgramResult help = programWait(p, RUN_TIMEOUT);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("None of them holds the show's files now.\n"), std::string::npos)
        << help.output;
    p = programStart(bare, {"--at", "0:15", "--out", dir + "/frames"}, {}, working);
    ProgramResult r = programWait(p, RUN_TIMEOUT);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output, "plovnik-capture: cannot find the data folder (looked in " + working + "/data, " +
                            dir + "/bare/data, " + dir + "/bare/share/plovnik/data)\n");
}

TEST_F(DataProgramTest, APipeInPlaceOfADataFileIsNamedAndTheRunGoesOn) {
    // A named pipe with no writer in place of each file in turn, in a copy of the data folder. A
    // reader that opened it as a file would wait for a writer for ever; every one refuses it, the
    // program names it once and finishes as it does without that file. The text scatter's mask is
    // the showcase's alone.
    fs::copy(DATA, dir + "/data", fs::copy_options::recursive);
    struct Case {
        const char* file;
        std::vector<std::string> run; // capture options
        const char* missing;          // what the line says goes missing
    };
    const std::vector<std::string> show = {"--at", "0:15"}, showcase = {"--showcase", "--at", "0:50"};
    const Case cases[] = {
        {"gfx/pentagram.png", show, "it will not be drawn"},
        {"gfx/vek.png", show, "it will not be drawn"},
        {"gfx/vek2.png", show, "it will not be drawn"},
        {"gfx/ZivezOdar.ttf", show, "the text will not be drawn"},
        {"music/TRUMBLEX.mod", show, "the sound track is silent"},
        {"gfx/ZivezOdar.ttf", showcase, "the text will not be drawn"},
        {"transparencya.png", showcase, "it will not be drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.run == showcase ? " in the showcase" : ""));
        const std::string path = dir + "/data/" + c.file, kept = path + ".kept";
        fs::rename(path, kept);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        ProgramResult r = capture(dir, c.run);
        fs::remove(path);
        fs::rename(kept, path);
        EXPECT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        std::string line = "plovnik-capture: cannot load data/" + std::string(c.file) +
                           " (not a regular file); " + c.missing + "\n";
        EXPECT_EQ(occurrences(r.output, line), 1) << r.output;
        EXPECT_EQ(occurrences(r.output, "cannot"), 1) << r.output;
    }

    // The show and the showcase themselves, with the font, the music and the scatter's mask as
    // pipes: each plays to its end and exits 0, naming each file once.
    for (const char* file : {"gfx/ZivezOdar.ttf", "music/TRUMBLEX.mod", "transparencya.png"}) {
        fs::remove(dir + "/data/" + file);
        ASSERT_EQ(mkfifo((dir + "/data/" + file).c_str(), 0600), 0);
    }
    struct Run {
        std::string path, name, start;
        std::vector<std::string> lines;
    };
    const Run programs[] = {
        {programShowPath(),
         "plovnik",
         "1:20",
         {"cannot load data/gfx/ZivezOdar.ttf (not a regular file); the text will not be drawn\n",
          "cannot load data/music/TRUMBLEX.mod (not a regular file); the music will not play\n"}},
        {PLOVNIK_SHOWCASE_BINARY,
         "plovnik-showcase",
         "1:02",
         {"cannot load data/gfx/ZivezOdar.ttf (not a regular file); the text will not be drawn\n",
          "cannot load data/transparencya.png (not a regular file); it will not be drawn\n"}},
    };
    for (const Run& program : programs) {
        SCOPED_TRACE(program.name);
        Program p = programStart(
            program.path, {"--noMenu", "--fullscreen", "0", "--changePosition", program.start}, {}, dir);
        ProgramResult r = programWait(p, RUN_TIMEOUT);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        for (const std::string& line : program.lines)
            EXPECT_EQ(occurrences(r.output, program.name + ": " + line), 1) << r.output;
    }
}

} // namespace
