// Tests of the music player, its tracker playback layer, the module position sync and the song
// list file. Playback runs on SDL's disk audio driver, so the test reads back what was "heard".
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/main.h"
#include "core/timer.h"
#include "core/window.h"
#include "sound/sound.h"
#include "sound/tracker.h"
#include "support/testbench.h"

static const char* SHOW_MODULE = "data/music/TRUMBLEX.mod";

// ---- fixtures

static std::string makeTempDir(void) {
    char name[] = "/tmp/plovnik-sound-XXXXXX";
    const char* dir = mkdtemp(name);
    return dir ? dir : "/tmp";
}

static void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

static long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// A four-channel ProTracker module: `orders` orders of one pattern (64 rows at speed 6 and 125 BPM,
// so 0.12 s a row and 7.68 s an order) that strikes a looped square wave on row 0 of channels 0 and 1.
static std::string makeModule(int orders) {
    std::string m(20, '\0');
    memcpy(&m[0], "sound test", 10);
    for (int s = 0; s < 31; s++) {
        std::string header(30, '\0');
        if (s == 0) {
            memcpy(&header[0], "square", 6);
            header[23] = 16; // length: 16 words
            header[25] = 64; // volume
            header[29] = 16; // loop length: 16 words from 0
        } else {
            header[29] = 1; // no loop
        }
        m += header;
    }
    m += (char)orders;
    m += (char)127;
    m += std::string(128, '\0'); // every order plays pattern 0
    m += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    const int period = 214; // C-3
    for (int ch = 0; ch < 2; ch++) {
        pattern[ch * 4 + 0] = (char)(period >> 8);
        pattern[ch * 4 + 1] = (char)(period & 0xff);
        pattern[ch * 4 + 2] = (char)(1 << 4); // sample 1
    }
    m += pattern;
    for (int i = 0; i < 32; i++)
        m += (char)(i < 16 ? 100 : -100);
    return m;
}

// Routes SDL's audio into a raw file of 16-bit stereo frames for the life of the object.
struct DiskOutput {
    std::string path;
    DiskOutput() {
        char name[] = "/tmp/plovnik-sound-audio-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "15", 1); // about real time for 23 ms buffers
    }
    ~DiskOutput() {
        soundDeinit();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unlink(path.c_str());
    }
    // Waits until at least `bytes` have been written; false after 10 s.
    bool waitFor(long bytes) {
        for (int i = 0; i < 1000; i++) {
            if (fileSize(path) >= bytes)
                return true;
            SDL_Delay(10);
        }
        return false;
    }
    // Largest sample magnitude written from byte `from` on.
    int peakFrom(long from) {
        std::vector<uint8_t> bytes = benchReadFile(path);
        int peak = 0;
        for (size_t i = (size_t)from & ~(size_t)1; i + 1 < bytes.size(); i += 2) {
            int v = abs((int)(int16_t)(bytes[i] | (bytes[i + 1] << 8)));
            peak = v > peak ? v : peak;
        }
        return peak;
    }
};

static const long BYTES_PER_SECOND = 44100 * 4;

class SoundTest : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = makeTempDir();
    }
    void TearDown() override {
        soundDeinit();
        trackerSetPositionSource(nullptr, nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string writeModule(const char* name, int orders = 8) {
        std::string path = dir + "/" + name;
        writeFile(path, makeModule(orders));
        return path;
    }
};

// ---- playback

TEST_F(SoundTest, PlayedModuleIsHeardAndPauseSilencesIt) {
    DiskOutput out;
    std::string module = writeModule("song.mod");
    soundInit();
    soundAddSongToPlaylist(module.c_str(), "", 10);
    soundPlaySong(0);
    ASSERT_EQ(soundIsPlaying(), 1);
    ASSERT_TRUE(out.waitFor(BYTES_PER_SECOND / 2));
    EXPECT_GT(out.peakFrom(0), 1000) << "the module should be heard";

    soundPause();
    EXPECT_EQ(soundIsPlaying(), 0);
    // What was mixed or buffered before the pause is on disk once this much more has been written.
    const long settle = 32 * 1024;
    ASSERT_TRUE(out.waitFor(fileSize(out.path) + settle));
    long paused = fileSize(out.path);
    ASSERT_TRUE(out.waitFor(paused + BYTES_PER_SECOND / 4));
    EXPECT_EQ(out.peakFrom(paused), 0) << "a paused song must be silent";

    soundPause(); // resumes
    EXPECT_EQ(soundIsPlaying(), 1);
    ASSERT_TRUE(out.waitFor(fileSize(out.path) + settle));
    long resumed = fileSize(out.path);
    ASSERT_TRUE(out.waitFor(resumed + BYTES_PER_SECOND / 4));
    EXPECT_GT(out.peakFrom(resumed), 1000) << "a resumed song should be heard again";

    // The note struck at the start of the pattern still sounds after a seek into the pattern.
    soundSetPosition(47.0f);
    ASSERT_TRUE(out.waitFor(fileSize(out.path) + settle));
    long sought = fileSize(out.path);
    ASSERT_TRUE(out.waitFor(sought + BYTES_PER_SECOND / 4));
    EXPECT_GT(out.peakFrom(sought), 1000) << "a seek should land inside the sounding note";
}

TEST_F(SoundTest, ShowModuleIsHeard) {
    if (access(SHOW_MODULE, R_OK) != 0)
        GTEST_SKIP() << SHOW_MODULE << " has not been generated";
    DiskOutput out;
    soundInit();
    soundAddSongToPlaylist(SHOW_MODULE, "", 82);
    soundPlaySong(0);
    ASSERT_TRUE(out.waitFor(BYTES_PER_SECOND));
    EXPECT_GT(out.peakFrom(0), 1000);
}

TEST_F(SoundTest, SeekReportsOrderAndRowOfThatTime) {
    std::string module = writeModule("song.mod");
    soundInit();
    EXPECT_EQ(soundGetSongPosition(), -1.0f); // nothing loaded yet
    soundAddSongToPlaylist(module.c_str(), "", 61);
    soundPlaySong(0);
    soundPause(); // the position stays where the seek put it
    // 47 s is row 391 from the start: order 6 (6 * 64 rows), row 7.
    soundSetPosition(47.0f);
    EXPECT_EQ(sound_getOrder(), 6);
    EXPECT_EQ(sound_getRow(), 7);
    EXPECT_NEAR(soundGetSongPosition(), 47.0f, 0.01f);
    // Negative times seek to the beginning.
    soundSetPosition(-5.0f);
    EXPECT_EQ(sound_getOrder(), 0);
    EXPECT_EQ(sound_getRow(), 0);
    soundSetPosition(8.0f);
    EXPECT_EQ(sound_getOrder(), 1);
    EXPECT_EQ(sound_getRow(), 2);
}

TEST_F(SoundTest, TheShowsSeekMovesTheClockAndTheMusicTogether) {
    std::string module = writeModule("song.mod");
    benchUseManualClock();
    timerReset();
    benchSetTime(100.0);
    timerInit(-1.0f);
    soundInit();
    soundAddSongToPlaylist(module.c_str(), "", 61);
    soundPlaySong(0);
    soundPause(); // the music stays where the seek puts it
    struct Case {
        double ticksBefore; // tick time (s) of the frame before the seek
        float to;           // show time sought (s)
        int order, row;     // where the music then stands: 0.12 s a row, 64 rows an order
    };
    const Case cases[] = {
        {100.0, 47.0f, 6, 7}, {100.0, 8.0f, 1, 2}, {103.5, 30.5f, 3, 62}, {110.0, 0.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        benchSetTime(c.ticksBefore);
        mainSeek(c.to);
        // The next reading shows the time sought plus the time since the frame before.
        benchSetTime(c.ticksBefore + 0.25);
        EXPECT_NEAR(timerGetTime(), c.to + 0.25f, 1e-3f);
        EXPECT_NEAR(soundGetSongPosition(), c.to, 0.01f);
        EXPECT_EQ(sound_getOrder(), c.order);
        EXPECT_EQ(sound_getRow(), c.row);
    }
}

TEST_F(SoundTest, NothingOpensAudioBeforeAPlay) {
    // A seek of the show also reaches the music, muted or not yet started.
    mainSeek(0.0f);
    soundSetPosition(12.0f);
    soundPause();
    soundStop();
    soundCheckPlayer();
    sound_getOrder();
    sound_isSync(0);
    soundNextTrack();
    soundPreviousTrack();
    soundPlaySong(0); // empty list
    soundLoadSong(3);
    soundDeinit();
    soundDeinit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(soundIsPlaying(), 0);
}

TEST_F(SoundTest, MissingOrNonMusicFileRunsOnSilently) {
    std::string text = dir + "/notes.mod";
    std::string line = "This is a plain text file, not a tracker module at all.\n";
    std::string body;
    for (int i = 0; i < 100; i++)
        body += line;
    writeFile(text, body);
    const std::string files[] = {dir + "/missing.mod", text, dir};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        DiskOutput out;
        soundInit();
        soundAddSongToPlaylist(file.c_str(), "x", 5);
        soundPlaySong(0);
        EXPECT_EQ(soundIsPlaying(), 1);
        EXPECT_STREQ(soundGetCaption(), "01/01. x (00:05)");
        soundSetPosition(2.0f);
        sound_isSync(0);
        soundPause();
        soundPause();
        ASSERT_TRUE(out.waitFor(BYTES_PER_SECOND / 4));
        EXPECT_EQ(out.peakFrom(0), 0);
        soundDeinit();
    }
}

// ---- song list stepping and caption

TEST_F(SoundTest, CaptionShowsTrackTitleAndLength) {
    struct Case {
        const char* title;
        int length;
        int songs;
        int play;
        const char* caption;
        int current;
    } cases[] = {
        {"", 82, 1, 0, "01/01.  (01:22)", 0},          {"Long", 3725, 1, 0, "01/01. Long (62:05)", 0},
        {"Neg", -1, 1, 0, "01/01. Neg (00:-1)", 0},    {"Wrap", 30, 3, 5, "03/03. Wrap (00:30)", 2},
        {"Back", 30, 3, -1, "03/03. Back (00:30)", 2},
    };
    EXPECT_STREQ(soundGetCaption(), ""); // no song started yet
    std::string missing = dir + "/none.mod";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        soundClearPlaylist();
        for (int i = 0; i < c.songs; i++)
            soundAddSongToPlaylist(missing.c_str(), c.title, c.length);
        soundPlaySong(c.play);
        EXPECT_STREQ(soundGetCaption(), c.caption);
        EXPECT_EQ(soundGetCurrentSong(), c.current);
    }
}

TEST_F(SoundTest, NextAndPreviousWrap) {
    std::string missing = dir + "/none.mod";
    for (int i = 0; i < 3; i++)
        soundAddSongToPlaylist(missing.c_str(), "t", 10);
    soundPlaySong(2);
    soundStop();
    EXPECT_EQ(soundIsPlaying(), 0);
    EXPECT_EQ(soundGetSongCurrentPlayTime(), 0.0f);
    // Not playing: only the current index moves, the caption stays.
    soundNextTrack();
    EXPECT_EQ(soundGetCurrentSong(), 0);
    soundPreviousTrack();
    EXPECT_EQ(soundGetCurrentSong(), 2);
    EXPECT_STREQ(soundGetCaption(), "03/03. t (00:10)");
    EXPECT_EQ(soundIsPlaying(), 0);
    // Playing: the new song starts.
    soundPlaySong(0);
    soundPreviousTrack();
    EXPECT_EQ(soundGetCurrentSong(), 2);
    EXPECT_STREQ(soundGetCaption(), "03/03. t (00:10)");
    soundNextTrack();
    EXPECT_EQ(soundGetCurrentSong(), 0);
    EXPECT_STREQ(soundGetCaption(), "01/03. t (00:10)");
    EXPECT_EQ(soundIsPlaying(), 1);
}

TEST_F(SoundTest, OneSongListRestartsFromTheBeginning) {
    std::string module = writeModule("song.mod");
    soundAddSongToPlaylist(module.c_str(), "", 61);
    soundPlaySong(0);
    soundSetPosition(30.0f);
    ASSERT_EQ(sound_getOrder(), 3);
    soundNextTrack();
    EXPECT_EQ(soundGetCurrentSong(), 0);
    EXPECT_EQ(sound_getOrder(), 0);
    soundSetPosition(30.0f);
    soundPreviousTrack();
    EXPECT_EQ(sound_getOrder(), 0);
}

TEST_F(SoundTest, CheckPlayerAdvancesAfterTheSongsLength) {
    std::string missing = dir + "/none.mod";
    soundAddSongToPlaylist(missing.c_str(), "ten", 10);
    soundAddSongToPlaylist(missing.c_str(), "endless", 0);
    soundAddSongToPlaylist(missing.c_str(), "negative", -1);
    // The music measures on the show time handed in; it reads no clock.
    soundUpdate(100.0f);
    soundPlaySong(0);
    soundUpdate(110.3f);
    soundCheckPlayer();
    EXPECT_EQ(soundGetCurrentSong(), 0);
    EXPECT_NEAR(soundGetSongCurrentPlayTime(), 10.3f, 0.01f);
    soundUpdate(110.5f);
    soundCheckPlayer();
    EXPECT_EQ(soundGetCurrentSong(), 1);
    EXPECT_EQ(soundIsPlaying(), 1);
    // Lengths of 0 or less never advance.
    soundUpdate(5000.0f);
    soundCheckPlayer();
    EXPECT_EQ(soundGetCurrentSong(), 1);
    soundPlaySong(2);
    soundUpdate(9000.0f);
    soundCheckPlayer();
    EXPECT_EQ(soundGetCurrentSong(), 2);
    // Time spent paused is not play time.
    soundPlaySong(0);
    soundPause();
    soundUpdate(9100.0f);
    soundPause();
    soundUpdate(9105.0f);
    soundCheckPlayer();
    EXPECT_EQ(soundGetCurrentSong(), 0);
    EXPECT_NEAR(soundGetSongCurrentPlayTime(), 5.0f, 0.01f);
}

TEST_F(SoundTest, ListHoldsAtMost256Songs) {
    for (int i = 0; i < 300; i++)
        soundAddSongToPlaylist(("song" + std::to_string(i)).c_str(), "t", 1);
    EXPECT_EQ(soundGetPlaylistSize(), 256);
    EXPECT_STREQ(soundGetSongFilename(255), "song255");
}

// ---- module position sync

static int fakeOrder = 0;
static int fakeRow = 0;
static int readFakeOrder(void) {
    return fakeOrder;
}
static int readFakeRow(void) {
    return fakeRow;
}

TEST_F(SoundTest, SyncFiresOncePerInstrumentRow) {
    trackerSetPositionSource(readFakeOrder, readFakeRow);
    struct Step {
        int instrument, order, row, fires;
    } steps[] = {
        {0, 3, 20, 1},  {0, 3, 20, 0},  {0, 3, 21, 0},  {0, 3, 40, 1}, // once per row
        {1, 10, 40, 0},                                                // row 40 fired already (shared)
        {1, 0, 8, 0},   {1, 5, 24, 0},                                 // no list for orders 0-5
        {0, 3, 52, 1},  {0, 4, 8, 1},                                  // next pattern fires again
        {1, 19, 8, 0},  {1, 19, 24, 1}, {1, 19, 44, 1},                // order 19 has its own list
        {1, 12, 56, 1}, {0, 12, 56, 0},                                // first asker wins the row
        {2, 3, 8, 0},   {-1, 3, 20, 0}, {0, 20, 8, 0},  {0, -1, 8, 0}, // no such instrument or order
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "instrument " << s.instrument << " order " << s.order << " row " << s.row);
        fakeOrder = s.order;
        fakeRow = s.row;
        EXPECT_EQ(sound_isSync(s.instrument), s.fires);
    }
}

// ---- song list file

struct Entry {
    std::string file, title;
    int length;
    bool operator==(const Entry& o) const { return file == o.file && title == o.title && length == o.length; }
};

static std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.file << ", " << e.title << ", " << e.length << "}";
}

static std::vector<Entry> currentList(void) {
    std::vector<Entry> list;
    for (int i = 0; i < soundGetPlaylistSize(); i++)
        list.push_back({soundGetSongFilename(i), soundGetSongName(i), soundGetSongLength(i)});
    return list;
}

TEST_F(SoundTest, SongListFileCases) {
    struct Case {
        const char* name;
        const char* path; // relative to the test's folder
        std::string text;
        std::vector<Entry> expected;
    } cases[] = {
        {"example with CR LF",
         "lists/x.txt",
         "[playlist]\r\nFile1=one.mod\r\nTitle1=First song\r\nLength1=185\r\nLength2=-1\r\nFile2=two.mod\r\n"
         "Title2=Second\r\nNumberOfEntries=2\r\n",
         {{"lists/one.mod", "First song", 185}, {"lists/two.mod", "Second", -1}}},
        {"no folder, CR endings", "x.txt", "File=a.mod\rTitle=A\rLength=3\r", {{"a.mod", "A", 3}}},
        {"backslash folder", "dir\\x.txt", "File=a.mod\nTitle=A\nLength=3\n", {{"dir\\a.mod", "A", 3}}},
        {"last line without an end", "x.txt", "File=a.mod\nLength=3\nTitle=x", {}},
        {"extra equals signs dropped", "x.txt", "File=a=b.mod\nTitle=T=U\nLength=1\n", {{"ab.mod", "TU", 1}}},
        {"zero or no length", "x.txt", "File=a.mod\nTitle=T\nLength=0\nLength=abc\n\n\n", {}},
        {"any order, blanks and sign",
         "x.txt",
         "Title=T\nLength=  +12x\nFile=x.mod\nLength=7\n",
         {{"x.mod", "T", 12}}},
        {"later fields replace earlier",
         "x.txt",
         "File=a.mod\nFile=b.mod\nTitle=T\nLength=2\n",
         {{"b.mod", "T", 2}}},
        {"blank before equals", "x.txt", "Title = x\nFile=a.mod\nLength=4\n", {}},
        {"8-bit byte ends reading",
         "x.txt",
         "File=a.mod\nTitle=A\nLength=1\nFile=b.mod\nTitle=Caf\xe9\nLength=1\n",
         {{"a.mod", "A", 1}}},
        {"zero byte ends reading",
         "x.txt",
         std::string("File=a.mod\nTitle=A\nLength=1\nFi") + '\0' + "le=b\n",
         {{"a.mod", "A", 1}}},
        {"empty file", "x.txt", "", {}},
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    mkdir("lists", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.path, c.text);
        soundAddSongToPlaylist("old.mod", "old", 1); // the old list goes in every case
        soundLoadPlaylist(c.path);
        EXPECT_EQ(currentList(), c.expected);
    }
    soundAddSongToPlaylist("old.mod", "old", 1);
    soundLoadPlaylist("missing.txt");
    EXPECT_EQ(soundGetPlaylistSize(), 0);
    // A named pipe with no writer is passed over as a missing list, not waited on.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    soundAddSongToPlaylist("old.mod", "old", 1);
    soundLoadPlaylist("pipe.txt");
    EXPECT_EQ(soundGetPlaylistSize(), 0);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(SoundTest, SongListFileBoundsLongTextsAndManyEntries) {
    std::string list = dir + "/long.txt";
    std::string text =
        "File=" + std::string(6000, 'f') + "\nTitle=" + std::string(6000, 't') + "\nLength=1\n";
    text += std::string(9000, 'k') + "=v\n";
    for (int i = 0; i < 300; i++)
        text += "File=s.mod\nTitle=S\nLength=1\n";
    writeFile(list, text);
    soundLoadPlaylist(list.c_str());
    ASSERT_EQ(soundGetPlaylistSize(), 256);
    std::string file = soundGetSongFilename(0);
    EXPECT_EQ(file.size(), 4095u);
    EXPECT_EQ(file.substr(0, dir.size() + 1), dir + "/");
    EXPECT_EQ(strlen(soundGetSongName(0)), 4095u - strlen("Title=")); // the line's limit comes first
    EXPECT_EQ(std::string(soundGetSongFilename(1)), dir + "/s.mod");
}

// ---- playback layer

TEST_F(SoundTest, LayerRejectsBadHandlesAndASecondOutput) {
    EXPECT_EQ(trackerChannelSetPosition(nullptr, 0, TRACKER_UNIT_MS), TRACKER_ERR_INVALID_HANDLE);
    EXPECT_EQ(trackerSystemInit(nullptr, 1, TRACKER_INIT_NORMAL), TRACKER_ERR_INVALID_HANDLE);
    TrackerSystem* first = nullptr;
    TrackerSystem* second = nullptr;
    ASSERT_EQ(trackerSystemCreate(&first), TRACKER_OK);
    ASSERT_EQ(trackerSystemCreate(&second), TRACKER_OK);
    TrackerSound* sound = nullptr;
    EXPECT_EQ(trackerSystemCreateSound(first, writeModule("a.mod").c_str(), &sound),
              TRACKER_ERR_NOT_INITIALISED);
    ASSERT_EQ(trackerSystemInit(first, 4, TRACKER_INIT_NORMAL), TRACKER_OK);
    EXPECT_EQ(trackerSystemInit(first, 4, TRACKER_INIT_NORMAL), TRACKER_ERR_INITIALISED);
    EXPECT_EQ(trackerSystemInit(second, 4, TRACKER_INIT_NORMAL), TRACKER_ERR_OUTPUT_IN_USE);
    EXPECT_EQ(trackerSystemCreateSound(first, (dir + "/none.mod").c_str(), &sound),
              TRACKER_ERR_FILE_NOT_FOUND);
    // A named pipe in place of a module is refused as a missing file, never waited on.
    const std::string pipe = dir + "/pipe.mod";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(trackerSystemCreateSound(first, pipe.c_str(), &sound), TRACKER_ERR_FILE_NOT_FOUND);
    EXPECT_STREQ(trackerLoadMessage(), "not a regular file");
    TrackerRender* render = nullptr;
    EXPECT_EQ(trackerRenderOpen(pipe.c_str(), 44100, &render), TRACKER_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(render, nullptr);
    writeFile(dir + "/text.mod", "Plain text, no module header at all.\n");
    EXPECT_EQ(trackerSystemCreateSound(first, (dir + "/text.mod").c_str(), &sound), TRACKER_ERR_FORMAT);
    ASSERT_EQ(trackerSystemCreateSound(first, writeModule("a.mod").c_str(), &sound), TRACKER_OK);
    TrackerChannel* a = nullptr;
    TrackerChannel* b = nullptr;
    ASSERT_EQ(trackerSystemPlaySound(first, sound, 1, &a), TRACKER_OK);
    int paused = 0;
    EXPECT_EQ(trackerChannelGetPaused(a, &paused), TRACKER_OK);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(trackerChannelStop(a), TRACKER_OK);
    EXPECT_EQ(trackerChannelSetPaused(a, 0), TRACKER_ERR_CHANNEL_FREE);
    ASSERT_EQ(trackerSystemPlaySound(first, sound, 1, &b), TRACKER_OK);
    EXPECT_EQ(trackerChannelSetPosition(b, 1000, TRACKER_UNIT_ORDER), TRACKER_ERR_INVALID_PARAM);
    EXPECT_EQ(trackerChannelSetPosition(b, 1000, TRACKER_UNIT_MS), TRACKER_OK);
    EXPECT_EQ(trackerSoundRelease(sound), TRACKER_OK);
    EXPECT_EQ(trackerChannelSetPaused(b, 0), TRACKER_ERR_CHANNEL_FREE);
    ASSERT_EQ(trackerSystemRelease(first), TRACKER_OK);
    // The released system's handles are refused, and the output is free for another system.
    EXPECT_EQ(trackerChannelSetPaused(b, 0), TRACKER_ERR_INVALID_HANDLE);
    EXPECT_EQ(trackerSystemRelease(first), TRACKER_ERR_INVALID_HANDLE);
    EXPECT_EQ(trackerSystemInit(second, 4, TRACKER_INIT_NORMAL), TRACKER_OK);
    EXPECT_EQ(trackerSystemRelease(second), TRACKER_OK);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SoundTest, AMissingDeviceIsAResultAndOneLineOfOurOwn) {
    // ALSA asked for a device that does not exist: the layer's result says so, and nothing else
    // reaches standard error but the player's one line, however often the output is tried.
    char logName[] = "/tmp/plovnik-sound-stderr-XXXXXX";
    int log = mkstemp(logName);
    ASSERT_GE(log, 0);
    fflush(stderr);
    int savedStderr = dup(STDERR_FILENO);
    dup2(log, STDERR_FILENO);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "plovnik-no-such-device", 1);
    TrackerSystem* system = nullptr;
    ASSERT_EQ(trackerSystemCreate(&system), TRACKER_OK);
    EXPECT_EQ(trackerSystemInit(system, 4, TRACKER_INIT_NORMAL), TRACKER_ERR_OUTPUT_INIT);
    EXPECT_EQ(trackerSystemRelease(system), TRACKER_OK);
    soundAddSongToPlaylist(writeModule("a.mod").c_str(), "A", 10);
    soundInit();
    soundPlaySong(0); // closes the output and tries it again
    fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(log);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("AUDIODEV");
    std::vector<uint8_t> said = benchReadFile(logName);
    unlink(logName);
    EXPECT_EQ(std::string(said.begin(), said.end()), "plovnik: no sound device; playing without music\n");
}

TEST_F(SoundTest, EveryResultHasItsOwnText) {
    std::vector<std::string> texts;
    for (int r = 0; r < TRACKER_RESULT_COUNT; r++) {
        std::string text = trackerErrorString((TrackerResult)r);
        EXPECT_FALSE(text.empty());
        for (const std::string& seen : texts)
            EXPECT_NE(text, seen);
        texts.push_back(text);
    }
    EXPECT_STREQ(trackerErrorString((TrackerResult)TRACKER_RESULT_COUNT), "Unknown result code.");
}
