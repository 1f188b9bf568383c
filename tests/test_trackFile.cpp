// Track files: the editors' document read (unknown parts skipped, every broken form refused with
// its line), written and read back unchanged, and written so a failed write leaves the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tracks/trackFile.h"

// Passes the length along with the bytes, so an empty document is simply zero bytes, and the
// parser is tested without any file on disk.
static bool parse(const std::string& text, TrackList* list, std::string* error) {
    return trackFileParse(text.data(), text.size(), list, error);
}

// A document as the editors write it, with the extra parts one of them adds.
static const char EDITOR_FILE[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- saved by an editor -->\n"
    "<sync rows=\"4096\" rowsPerBeat=\"8\" musicFilename=\"song.mod\">\n"
    "  <tracks>\n"
    "    <group name=\"intro\"/>\n"
    "    <track name=\"intro:speed\" color=\"ff0000\" folded=\"0\">\n"
    "      <key row=\"32\" value=\"2.5\" interpolation=\"2\"/>\n"
    "      <key row=\"0\" value=\"-1\" interpolation=\"1\"/>\n"
    "      <key row=\"32\" value=\"3e1\" interpolation=\"3\"/>\n"
    "    </track>\n"
    "    <track name='a&amp;b &#x41;&#66;'/>\n"
    "  </tracks>\n"
    "  <bookmarks><bookmark row=\"64\"/><bookmark row=\"16\"/><bookmark row=\"64\"/></bookmarks>\n"
    "  <loopmark start=\"0\" end=\"16\"/>\n"
    "</sync>\n";

// The sample puts its keys and bookmarks out of order and repeats one of each, so reading them
// back also tests sorting and the handling of duplicates.
TEST(TrackFile, ReadsTheEditorsDocumentSkippingWhatItDoesNotKnow) {
    TrackList list;
    std::string error;
    ASSERT_TRUE(parse(EDITOR_FILE, &list, &error)) << error;
    EXPECT_EQ(list.rows, 4096u);
    ASSERT_EQ(list.tracks.size(), 2u);
    const Track& speed = list.tracks[0];
    EXPECT_EQ(speed.name, "intro:speed");
    // Sorted by row; of two keys on one row the later in the file stands.
    ASSERT_EQ(speed.keys.size(), 2u);
    EXPECT_EQ(speed.keys[0].row, 0u);
    EXPECT_EQ(speed.keys[0].value, -1.0f);
    // Row 32 comes twice in the sample: first 2.5 with interpolation 2, then 3e1 with
    // interpolation 3. The second replaces the whole key, so both the value 30 and the ramp must
    // come from it.
    EXPECT_EQ(speed.keys[1].value, 30.0f);
    EXPECT_EQ(speed.keys[1].interpolation, TRACK_RAMP);
    // The name is in single quotes and mixes three kinds of reference: &amp; gives &, the
    // hexadecimal &#x41; is 65, an A, and the decimal &#66; is a B.
    EXPECT_EQ(list.tracks[1].name, "a&b AB");
    // The file lists 64, 16, 64; the list holds each row once, in ascending order.
    EXPECT_EQ(list.bookmarks, (std::vector<uint32_t>{16, 64}));
}

// Each expected text is only searched for within the message, so a case may give just the part
// that matters and leave out the line prefix.
TEST(TrackFile, BrokenDocumentsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: no <sync> element"},
        {"<tracks/>", "line 1: the top element is <tracks>, not <sync>"},
        {"<sync/><sync/>", "line 1: a second top element <sync>"},
        {"<sync>\n<tracks>\n</sync>", "line 3: </sync> closes <tracks>"},
        {"<sync>", "line 1: <sync> is never closed"},
        {"<sync><tracks><track/></tracks></sync>", "line 1: <track> has no name"},
        {"<sync><tracks><track name=\"\"/></tracks></sync>", "is empty, longer than 255 bytes"},
        {"<sync><tracks><track name=\"a\"/><track name=\"a\"/></tracks></sync>",
         "the track \"a\" comes twice"},
        {"<sync><tracks><track name=\"a\">\n<key row=\"-1\" value=\"0\"/></track></tracks></sync>",
         "line 2: <key> row \"-1\" is not a whole number from 0 to 2147483647"},
        {"<sync><tracks><track name=\"a\"><key row=\"2147483648\" value=\"0\"/></track></tracks></sync>",
         "is not a whole number from 0 to 2147483647"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"nan\"/></track></tracks></sync>",
         "<key> value \"nan\" is not a finite number"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"1e39\"/></track></tracks></sync>",
         "is not a finite number"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"1\" "
         "interpolation=\"4\"/></track></tracks></sync>",
         "interpolation \"4\" is not a whole number from 0 to 3"},
        {"<sync><tracks><track name=\"a\"><key value=\"1\"/></track></tracks></sync>", "<key> has no row"},
        {"<sync rows=\"x\"/>", "<sync> rows \"x\" is not a whole number"},
        {"<sync a=\"1\" a=\"2\"/>", "<sync> has a twice"},
        {"<sync a=1/>", "an attribute's value must be in quotes"},
        {"<sync a=\"&bogus;\"/>", "unknown reference \"&bogus;\""},
        {"<sync a=\"&#0;\"/>", "unknown reference \"&#0;\""},
        {"<sync a=\"unterminated/>", "runs to the end of the file"},
        {"<sync><!-- open", "a comment that is never closed"},
        {"junk<sync/>", "text outside the <sync> element"},
        {"<sync", "the element <sync> runs to the end of the file"},
    };
    for (const Case& c : cases) {
        TrackList list;
        // A value no case contains: it must be back at 0 after the refusal, which shows that the
        // parser clears the caller's list instead of leaving it untouched.
        list.rows = 7;
        std::string error;
        EXPECT_FALSE(parse(c.text, &list, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
        EXPECT_TRUE(list.tracks.empty() && list.rows == 0) << "a refused file leaves the list empty";
    }
    // Nested far too deep: refused, not followed down.
    std::string deep = "<sync>";
    // None of these 100000 elements is closed, so the depth limit has to be reported before the
    // end of the text is; a parser recursing without a limit could exhaust the stack here.
    for (int i = 0; i < 100000; i++)
        deep += "<a>";
    TrackList list;
    std::string error;
    EXPECT_FALSE(parse(deep, &list, &error));
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
}

// A scratch folder of the test's own, removed with everything in it.
struct Folder {
    std::string path;
    Folder() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/test_trackFile.XXXXXX";
        path = mkdtemp(name);
    }
    // Runs also when a failed ASSERT returns early from the test, so the folder goes away either
    // way. A copied Folder would remove the same path a second time, so keep one object per
    // folder.
    ~Folder() {
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", path.c_str());
    }
};

// Gives an empty string when the file cannot be opened, so a vanished file compares unequal to any
// earlier content.
static std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TrackFile, WrittenFilesReadBackUnchangedAndFailedWritesKeepTheOld) {
    TrackList list;
    list.rows = 128;
    // The name holds quotes, angle brackets and an ampersand, which have to be escaped inside an
    // XML attribute for the name to survive the round trip.
    Track* t = trackFindOrAdd(&list, "credit:colour <\"red\"> & more");
    // Makes 15 keys at rows 0, 7, ... 98. Row % 4 runs through all four interpolations (0, 3, 2,
    // 1, ...), and tenths have no exact binary form, so a value written with too few digits would
    // come back different.
    for (uint32_t row = 0; row < 100; row += 7)
        trackSetKey(t, {row, 0.1f * (float)row - 3.3f, (TrackInterpolation)(row % 4)});
    // The largest finite float: text rounded upwards would be read as out of range and refused.
    trackSetKey(t, {200, 3.4028235e38f, TRACK_STEP});
    // Smaller in magnitude than the smallest normal float (about 1.18e-38), so subnormal values
    // are covered as well.
    trackSetKey(t, {201, -1e-38f, TRACK_LINEAR});
    trackFindOrAdd(&list, "empty");
    list.bookmarks = {3, 9};

    Folder folder;
    std::string path = folder.path + "/sync.xml";
    std::string error;
    ASSERT_TRUE(trackFileWrite(path.c_str(), list, &error)) << error;
    TrackList back;
    ASSERT_TRUE(trackFileRead(path.c_str(), &back, &error)) << error;
    // Comparing the formatted text covers the names, interpolations and bookmarks in one go.
    EXPECT_EQ(trackFileFormat(back), trackFileFormat(list));
    ASSERT_EQ(back.tracks.size(), 2u);
    ASSERT_EQ(back.tracks[0].keys.size(), t->keys.size());
    for (size_t i = 0; i < t->keys.size(); i++) // every float exactly, not only its text
        EXPECT_EQ(back.tracks[0].keys[i].value, t->keys[i].value) << i;
    // The last key is at row 201, so 202 rows are needed and the 128 set above gives way.
    EXPECT_EQ(back.rows, 202u); // the last key's row counts when it lies past the list's rows

    // A write that cannot finish (the file size limit, which binds root too) leaves the old file
    // whole and no temporary beside it.
    std::string before = readAll(path);
    // Passing the size limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write fails with an error the writer can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit, limit;
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    limit = oldLimit;
    // Only the soft limit is lowered, so the process can raise it again afterwards. The 17 keys
    // alone need more than 200 bytes, so the write is sure to hit it.
    limit.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &limit);
    TrackList changed = list;
    trackFindOrAdd(&changed, "added");
    bool wrote = trackFileWrite(path.c_str(), changed, &error);
    // The limit and the handler belong to the whole process, so both are restored before any check
    // can return early or print into a limited file.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, "cannot write " + path + " (file too large)");
    EXPECT_EQ(readAll(path), before);
    // The -A option counts hidden files too, so a leftover temporary with a leading dot would make
    // the count 2.
    std::string listing = "ls -A '" + folder.path + "' | wc -l";
    FILE* ls = popen(listing.c_str(), "r");
    int files = 0;
    ASSERT_EQ(fscanf(ls, "%d", &files), 1);
    pclose(ls);
    EXPECT_EQ(files, 1);
}

TEST(TrackFile, UnreadableFilesAreNamed) {
    Folder folder;
    std::string fifo = folder.path + "/fifo.xml", big = folder.path + "/big.xml",
                bad = folder.path + "/bad.xml";
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // guard against it would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The comma expression creates and closes the empty file first; truncate then extends it to
    // one byte over the limit without writing the content.
    ASSERT_EQ(truncate((std::ofstream(big).close(), big.c_str()), (off_t)TRACK_FILE_MAX_BYTES + 1), 0);
    // The temporary stream is destroyed at the end of this statement, which flushes the text to
    // disk before the file is read.
    std::ofstream(bad) << "<sync>\n<oops";
    struct Case {
        std::string path, error;
    } cases[] = {
        {folder.path + "/missing.xml",
         "cannot read " + folder.path + "/missing.xml (no such file or directory)"},
        {fifo, "cannot read " + fifo + " (not a regular file)"},
        {big, big + " is larger than 32 MiB"},
        {bad, bad + ", line 2: the element <oops> runs to the end of the file"},
    };
    for (const Case& c : cases) {
        TrackList list;
        std::string error;
        EXPECT_FALSE(trackFileRead(c.path.c_str(), &list, &error));
        // The whole message is compared here, because it must name the file as well as the reason.
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(trackFileRead(c.path.c_str(), &list)); // the reason is optional
    }
}
