// The editors' protocol: the show's messages byte for byte, every editor message read whole and
// from every split point of the stream, and each kind of broken message refused.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "tracks/rocket.h"

// Exercises the protocol as plain functions over byte buffers, with no connection involved. The
// writers append to a vector, so several messages can pile up in one buffer; the readers take a
// pointer and a length and answer that more bytes are needed, that a message is complete, or that
// the input is broken. A complete message also reports its size, which the caller adds to its own
// offset to reach the next one. Numbers wider than a byte travel with the highest byte first.
typedef std::vector<uint8_t> Bytes;

// Takes ints so that character literals and values above 127 can share one list without narrowing
// errors; each is cut to its low 8 bits.
static Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list)
        out.push_back((uint8_t)b);
    return out;
}

TEST(Rocket, TheShowsMessages) {
    Bytes out;
    rocketWriteGreeting(&out);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello, synctracker!");
    out.clear();
    ASSERT_TRUE(rocketWriteGetTrack(&out, "ab"));
    rocketWriteSetRow(&out, 0x01020304);
    // Both messages share the buffer: 1 + 4 + 2 bytes for the track request, then 1 + 4 for the
    // row, 12 in all.
    EXPECT_EQ(out, bytes({2, 0, 0, 0, 2, 'a', 'b', 3, 1, 2, 3, 4}));
    EXPECT_FALSE(rocketWriteGetTrack(&out, std::string(256, 'n')));
    EXPECT_FALSE(rocketWriteGetTrack(&out, ""));
    // A refused name must leave the buffer as it was, or half a message would go out ahead of the
    // next one.
    EXPECT_EQ(out.size(), 12u);
}

TEST(Rocket, TheEditorsGreeting) {
    const char* greeting = "hello, demo!";
    EXPECT_EQ(rocketReadGreeting(nullptr, 0), ROCKET_READ_MORE); // nothing has come yet
    for (size_t n = 0; n < strlen(greeting); n++)
        EXPECT_EQ(rocketReadGreeting((const uint8_t*)greeting, n), ROCKET_READ_MORE) << n;
    EXPECT_EQ(rocketReadGreeting((const uint8_t*)greeting, strlen(greeting)), ROCKET_READ_MESSAGE);
    std::string error;
    // As long as the right greeting and equal in its first 7 bytes, so only the content can give
    // it away.
    EXPECT_EQ(rocketReadGreeting((const uint8_t*)"hello, world", 12, &error), ROCKET_READ_BROKEN);
    EXPECT_EQ(error, "the editor's greeting is not \"hello, demo!\"");
}

TEST(Rocket, EditorMessagesReadWholeFromAnySplit) {
    // 1.5f is 0x3fc00000.
    Bytes stream = bytes({0, 0, 0, 0, 1, 0, 0, 0, 9, 0x3f, 0xc0, 0, 0, 2, // set key: track 1, row 9
                          1, 0, 0, 0, 0, 0, 0, 1, 0,                      // delete key: track 0, row 256
                          3, 0, 0, 1, 1,                                  // set row 257
                          4, 1, 4, 0,                                     // pause, play
                          5});                                            // save
    // Fed as a connection may deliver it: every way of cutting it in two.
    for (size_t cut = 0; cut <= stream.size(); cut++) {
        Bytes received(stream.begin(), stream.begin() + (long)cut);
        std::vector<RocketMessage> got;
        size_t at = 0;
        // The first pass sees the bytes before the cut, the second the whole stream. With a cut at
        // 20, the first takes the 14-byte set key and stops in the 9-byte delete key; the second
        // resumes at 14.
        for (int pass = 0; pass < 2; pass++) {
            for (;;) {
                RocketMessage m;
                size_t used = 0;
                RocketRead r = rocketReadMessage(received.data() + at, received.size() - at, 2, &m, &used);
                ASSERT_NE(r, ROCKET_READ_BROKEN);
                // An incomplete message consumes nothing, so the offset stays at its first byte.
                // An empty remainder also ends up here, which is how the second pass finishes.
                if (r == ROCKET_READ_MORE)
                    break;
                got.push_back(m);
                at += used;
            }
            received = stream;
        }
        // Must stop the test on a mismatch, since the lines below index all six messages.
        ASSERT_EQ(got.size(), 6u) << "cut at " << cut;
        EXPECT_EQ(got[0].command, ROCKET_SET_KEY);
        EXPECT_EQ(got[0].track, 1u);
        EXPECT_EQ(got[0].key.row, 9u);
        EXPECT_EQ(got[0].key.value, 1.5f);
        EXPECT_EQ(got[0].key.interpolation, TRACK_SMOOTH);
        EXPECT_EQ(got[1].command, ROCKET_DELETE_KEY);
        EXPECT_EQ(got[1].key.row, 256u);
        EXPECT_EQ(got[2].row, 257u);
        EXPECT_TRUE(got[3].pause);
        EXPECT_FALSE(got[4].pause);
        EXPECT_EQ(got[5].command, ROCKET_SAVE_TRACKS);
    }
}

TEST(Rocket, BrokenMessagesAreRefused) {
    struct Case {
        Bytes message;
        const char* error;
    } cases[] = {
        {bytes({6}), "unknown command 6"},
        {bytes({255, 0, 0}), "unknown command 255"},
        {bytes({2, 0, 0, 0, 1, 'a'}), "unknown command 2"}, // a track request comes only from the show
        {bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "track 2 was never requested (2 were)"},
        {bytes({1, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}), "track 4294967295 was never requested"},
        {bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}), "interpolation 4 is past the last (3)"},
        {bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0xc0, 0, 0, 0}), "a key's value is not a finite number"},
        {bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x80, 0, 0, 0}), "a key's value is not a finite number"},
        {bytes({3, 0x80, 0, 0, 0}), "row 2147483648 is past the last row"},
        {bytes({0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}), "row 2147483648 is past the last row"},
    };
    for (const Case& c : cases) {
        RocketMessage m;
        size_t used = 0;
        std::string error;
        // Two tracks are requested, so 0 and 1 are the valid indices and 2 is the first refused.
        EXPECT_EQ(rocketReadMessage(c.message.data(), c.message.size(), 2, &m, &used, &error),
                  ROCKET_READ_BROKEN);
        // Looks for a part of the text, as some cases give only the beginning of the message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
