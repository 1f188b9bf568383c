// The link to a sync editor, against an editor the test plays itself on a local socket: the
// greetings and the track requests in order, every editor command, the show's row, a hostile
// message, the editor going away and coming back, and an address with nobody listening.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tracks/editorLink.h"

typedef std::vector<uint8_t> Bytes;

// The editor's side: a listening socket on a free local port and the one connection it accepted.
struct Editor {
    int listener = -1, connection = -1;
    uint16_t port = 0;
    Editor() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, (sockaddr*)&address, sizeof address);
        listen(listener, 4);
        socklen_t length = sizeof address;
        getsockname(listener, (sockaddr*)&address, &length);
        port = ntohs(address.sin_port);
    }
    ~Editor() {
        hangUp();
        close(listener);
    }
    void hangUp() {
        if (connection >= 0)
            close(connection);
        connection = -1;
    }
    // Whether a connection waits to be accepted (the link has made its attempt).
    bool accept() {
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 0) != 1)
            return false;
        connection = ::accept(listener, nullptr, nullptr);
        return connection >= 0;
    }
    // Exactly n bytes from the show, waiting at most ten seconds.
    Bytes read(size_t n) {
        Bytes got;
        while (got.size() < n) {
            pollfd p = {connection, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                break;
            uint8_t block[256];
            ssize_t r = recv(connection, block, std::min(sizeof block, n - got.size()), 0);
            if (r <= 0)
                break;
            got.insert(got.end(), block, block + r);
        }
        return got;
    }
    // Whether the show closed its end (a read finds the end of the stream).
    bool closedByShow() {
        pollfd p = {connection, POLLIN, 0};
        uint8_t byte;
        return poll(&p, 1, 10000) == 1 && recv(connection, &byte, 1, 0) == 0;
    }
    void send(const Bytes& bytes) {
        ASSERT_EQ(::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size());
    }
    void send(const std::string& text) { send(Bytes(text.begin(), text.end())); }
};

static Bytes u32(uint32_t v) {
    return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

static Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Updates the link (at the given time) until the condition holds; the events of every update are
// gathered. False when it never did within the given updates (ten seconds by default: the machine may be busy).
static bool updateUntil(double now, EditorLinkEvents* all, const std::function<bool()>& done,
                        int updates = 2000) {
    for (int i = 0; i < updates; i++) {
        EditorLinkEvents e;
        editorLinkUpdate(now, &e);
        all->rowSet |= e.rowSet;
        all->row = e.rowSet ? e.row : all->row;
        all->pauseSet |= e.pauseSet;
        all->pause = e.pauseSet ? e.pause : all->pause;
        all->save |= e.save;
        all->keysChanged |= e.keysChanged;
        all->notes.insert(all->notes.end(), e.notes.begin(), e.notes.end());
        if (done())
            return true;
        usleep(5000);
    }
    return false;
}

static const std::vector<std::string> ORDER = {"intro:speed", "globe:size"};

// Connects the link to the editor and checks the greetings and the track requests in order.
static void connect(Editor* editor, double now, EditorLinkEvents* events) {
    ASSERT_TRUE(updateUntil(now, events, [&] { return editor->accept(); }));
    Bytes greeting = editor->read(19);
    ASSERT_EQ(std::string(greeting.begin(), greeting.end()), "hello, synctracker!");
    editor->send("hello, demo!");
    ASSERT_TRUE(updateUntil(now, events, [] { return editorLinkGetState() == EDITOR_LINK_CONNECTED; }));
    for (const std::string& name : ORDER) {
        Bytes request = editor->read(5 + name.size());
        EXPECT_EQ(request, cat({{2}, u32((uint32_t)name.size()), Bytes(name.begin(), name.end())}));
    }
}

TEST(EditorLink, AnEditorsWholeSession) {
    Editor editor;
    TrackList tracks;
    trackSetKey(trackFindOrAdd(&tracks, "globe:size"), {0, 9.0f, TRACK_STEP}); // from the file
    std::string error;
    ASSERT_TRUE(editorLinkOpen("127.0.0.1", editor.port, &tracks, ORDER, &error)) << error;
    EXPECT_EQ(editorLinkGetAddress(), "127.0.0.1:" + std::to_string(editor.port));

    EditorLinkEvents events;
    connect(&editor, 0.0, &events);
    ASSERT_EQ(events.notes.size(), 1u);
    EXPECT_EQ(events.notes[0], "connected to the editor at " + editorLinkGetAddress());
    Track* size = trackFind(&tracks, "globe:size");
    EXPECT_TRUE(size->keys.empty()) << "the editor's keys replace the file's";

    // Every command from the editor, in one burst.
    editor.send(cat({{0}, u32(1),  u32(4), u32(0x40200000),
                     {1}, // 2.5 at row 4, linear
                     {0}, u32(1),  u32(8), u32(0x40900000),
                     {0}, // 4.5 at row 8
                     {0}, u32(0),  u32(3), u32(0x3f800000),
                     {0},                  // 1 on the other track
                     {1}, u32(0),  u32(3), // and deleted again
                     {3}, u32(16), {4, 1}, {5}}));
    events = EditorLinkEvents();
    ASSERT_TRUE(updateUntil(0.0, &events, [&] { return events.save; }));
    EXPECT_TRUE(events.keysChanged);
    EXPECT_DOUBLE_EQ(trackGetValue(size, 6.0), 3.5);
    EXPECT_TRUE(trackFind(&tracks, "intro:speed")->keys.empty());
    EXPECT_TRUE(events.rowSet);
    EXPECT_EQ(events.row, 16u);
    EXPECT_TRUE(events.pauseSet && events.pause);

    // The show's row goes out when it changes, not when the editor put it there.
    editorLinkSendRow(16);
    editorLinkSendRow(17);
    editorLinkSendRow(17);
    updateUntil(0.0, &events, [] { return true; });
    EXPECT_EQ(editor.read(5), cat({{3}, u32(17)}));

    // A hostile message closes the connection with one line; the keys stay.
    editor.send(Bytes{9});
    events = EditorLinkEvents();
    ASSERT_TRUE(updateUntil(0.0, &events, [] { return editorLinkGetState() == EDITOR_LINK_WAITING; }));
    ASSERT_EQ(events.notes.size(), 1u);
    EXPECT_EQ(events.notes[0],
              "the editor at " + editorLinkGetAddress() +
                  " broke the protocol (unknown command 9); the connection is closed; trying "
                  "again every second");
    EXPECT_TRUE(editor.closedByShow());
    editor.hangUp();
    EXPECT_DOUBLE_EQ(trackGetValue(size, 6.0), 3.5);

    // Within the second nothing is tried; after it, the link comes back and asks again.
    events = EditorLinkEvents();
    EXPECT_FALSE(updateUntil(
        0.5, &events, [&] { return editor.accept(); }, 40));
    connect(&editor, 1.5, &events);

    // The editor goes away: one line, and the show keeps what it has.
    editor.send(cat({{0}, u32(0), u32(0), u32(0x40000000), {0}}));
    ASSERT_TRUE(updateUntil(1.5, &events, [&] { return !trackFind(&tracks, "intro:speed")->keys.empty(); }));
    editor.hangUp();
    events = EditorLinkEvents();
    ASSERT_TRUE(updateUntil(1.5, &events, [] { return editorLinkGetState() == EDITOR_LINK_WAITING; }));
    EXPECT_EQ(events.notes, std::vector<std::string>{"the editor at " + editorLinkGetAddress() +
                                                     " went away; trying again every second"});
    EXPECT_DOUBLE_EQ(trackGetValue(trackFind(&tracks, "intro:speed"), 0.0), 2.0);
    editorLinkClose();
    editorLinkClose();
    EXPECT_EQ(editorLinkGetState(), EDITOR_LINK_CLOSED);
}

TEST(EditorLink, NobodyListeningIsQuiet) {
    uint16_t port;
    {
        Editor gone; // a port that was free a moment ago and now has nobody on it
        port = gone.port;
    }
    TrackList tracks;
    ASSERT_TRUE(editorLinkOpen("127.0.0.1", port, &tracks, ORDER));
    EXPECT_EQ(tracks.tracks.size(), 2u) << "the link adds the tracks it asks for";
    EditorLinkEvents events;
    for (double now = 0.0; now < 5.0; now += 0.25)
        updateUntil(
            now, &events, [] { return false; }, 4);
    EXPECT_TRUE(events.notes.empty());
    EXPECT_EQ(editorLinkGetState(), EDITOR_LINK_WAITING);
    editorLinkClose();

    std::string error;
    EXPECT_FALSE(editorLinkOpen("127.0.0.1", port, &tracks, {std::string(256, 'n')}, &error));
    EXPECT_EQ(error, "\"" + std::string(64, 'n') + "\" cannot be a track's name"); // the name cut short
    EXPECT_FALSE(editorLinkOpen("no-such-host.invalid", port, &tracks, ORDER, &error));
    EXPECT_EQ(error.find("cannot find the editor's host \"no-such-host.invalid\""), 0u) << error;
}

TEST(EditorLink, Addresses) {
    struct Case {
        const char* text;
        const char* host;
        int port; // 0: refused
    } cases[] = {
        {"", "127.0.0.1", 1338},
        {":1400", "127.0.0.1", 1400},
        {"editor.local", "editor.local", 1338},
        {"10.0.0.2:9", "10.0.0.2", 9},
        {"::1", "::1", 1338},
        {"[::1]:1339", "::1", 1339},
        {"host:", "host", 1338},
        {"host:0", "", 0},
        {"host:65536", "", 0},
        {"host:12x", "", 0},
        {"[::1", "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        uint16_t port = 0;
        std::string error;
        bool ok = editorLinkReadAddress(c.text, &host, &port, &error);
        EXPECT_EQ(ok, c.port != 0) << c.text << ": " << error;
        if (ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}
