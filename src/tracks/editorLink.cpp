// The link to a sync editor: one non-blocking TCP connection driven a step per frame (connect,
// greetings, track requests, then the editor's messages), with bounded buffers both ways, so no
// frame ever waits on the network. Depends on the protocol's messages and POSIX sockets.
#include "tracks/editorLink.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tracks/rocket.h"

const char EDITOR_LINK_DEFAULT_HOST[] = "127.0.0.1";

// Bytes read from the connection in one update: an editor's burst of keys is taken over a few
// frames rather than in one long one.
static const size_t READ_PER_UPDATE = 256 * 1024;
// Bytes the show may have queued for an editor that does not read: past it, the editor is stuck.
static const size_t MAX_QUEUED = 1 << 20;

static struct {
    EditorLinkState state = EDITOR_LINK_CLOSED;
    sockaddr_storage address; // the editor's
    socklen_t addressLength = 0;
    std::string name;               // "host:port"
    TrackList* tracks = nullptr;    // the show's tracks, changed by the editor's keys
    std::vector<std::string> order; // track names by their index in the protocol
    int socket = -1;
    bool greeted = false;         // the editor's greeting has come
    double lastAttempt = 0.0;     // when the last attempt to connect began (s)
    bool attempted = false;       // an attempt was made since opening
    std::vector<uint8_t> in, out; // received and not yet read; queued and not yet sent
    bool rowSent = false;         // lastRow holds the row the editor knows the show at
    uint32_t lastRow = 0;
    bool wasConnected = false; // the last connection got through, so its loss is worth a note
} s;

// ---- Connection

static void dropConnection(EditorLinkEvents* events, const std::string& why) {
    if (s.socket >= 0)
        close(s.socket);
    s.socket = -1;
    s.greeted = false;
    s.in.clear();
    s.out.clear();
    s.rowSent = false;
    s.state = EDITOR_LINK_WAITING;
    if (events && !why.empty())
        events->notes.push_back(why);
}

static void startAttempt(double now) {
    s.lastAttempt = now;
    s.attempted = true;
    s.socket = socket(s.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.socket < 0)
        return;
    // Rows and keys are small messages that matter at once.
    int one = 1;
    setsockopt(s.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(s.socket, (const sockaddr*)&s.address, s.addressLength) == 0 || errno == EINPROGRESS) {
        s.state = EDITOR_LINK_CONNECTING;
        rocketWriteGreeting(&s.out);
        return;
    }
    close(s.socket);
    s.socket = -1;
}

// Whether the connection being made has got through (or failed: the socket is then closed).
static bool connectionMade(void) {
    pollfd p = {s.socket, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(s.socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        dropConnection(nullptr, "");
        return false;
    }
    return true;
}

// Sends what is queued, as far as the connection takes it now; false when it broke.
static bool sendQueued(void) {
    size_t sent = 0;
    while (sent < s.out.size()) {
        ssize_t n = send(s.socket, s.out.data() + sent, s.out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += (size_t)n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return false;
    }
    s.out.erase(s.out.begin(), s.out.begin() + (long)sent);
    return true;
}

// Reads what has arrived, up to the update's share; false when the editor closed or the link broke.
static bool receive(void) {
    uint8_t block[16384];
    size_t taken = 0;
    while (taken < READ_PER_UPDATE) {
        ssize_t n = recv(s.socket, block, sizeof block, MSG_DONTWAIT);
        if (n > 0) {
            s.in.insert(s.in.end(), block, block + n);
            taken += (size_t)n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            return false; // 0: the editor closed the connection
        }
    }
    return true;
}

// After the greetings: the keys are the editor's from now on, so the show forgets its own and asks
// for every track in its order.
static void requestTracks(void) {
    for (const std::string& name : s.order) {
        trackFindOrAdd(s.tracks, name)->keys.clear();
        rocketWriteGetTrack(&s.out, name);
    }
}

// Takes the editor's messages from the received bytes; false, with why, when one breaks the protocol.
static bool takeMessages(EditorLinkEvents* events, std::string* why) {
    size_t at = 0;
    if (!s.greeted) {
        RocketRead r = rocketReadGreeting(s.in.data(), s.in.size(), why);
        if (r == ROCKET_READ_BROKEN)
            return false;
        if (r == ROCKET_READ_MORE)
            return true;
        at = strlen(ROCKET_SERVER_GREETING);
        s.greeted = true;
        s.state = EDITOR_LINK_CONNECTED;
        s.wasConnected = true;
        events->notes.push_back("connected to the editor at " + s.name);
        requestTracks();
    }
    for (;;) {
        RocketMessage m;
        size_t used = 0;
        RocketRead r =
            rocketReadMessage(s.in.data() + at, s.in.size() - at, (uint32_t)s.order.size(), &m, &used, why);
        if (r == ROCKET_READ_BROKEN)
            return false;
        if (r == ROCKET_READ_MORE)
            break;
        at += used;
        Track* track = m.command == ROCKET_SET_KEY || m.command == ROCKET_DELETE_KEY
                           ? trackFindOrAdd(s.tracks, s.order[m.track])
                           : nullptr;
        switch (m.command) {
        case ROCKET_SET_KEY:
            trackSetKey(track, m.key);
            events->keysChanged = true;
            break;
        case ROCKET_DELETE_KEY:
            trackDeleteKey(track, m.key.row);
            events->keysChanged = true;
            break;
        case ROCKET_SET_ROW:
            events->rowSet = true;
            events->row = m.row;
            // The editor knows where it put the show: no need to tell it back.
            s.rowSent = true;
            s.lastRow = m.row;
            break;
        case ROCKET_PAUSE:
            events->pauseSet = true;
            events->pause = m.pause;
            break;
        case ROCKET_SAVE_TRACKS:
            events->save = true;
            break;
        case ROCKET_GET_TRACK:
            break; // never read: the reader refuses it
        }
    }
    s.in.erase(s.in.begin(), s.in.begin() + (long)at);
    return true;
}

// ---- Public calls

bool editorLinkReadAddress(const std::string& text, std::string* host, uint16_t* port, std::string* error) {
    size_t colon = text.rfind(':');
    // A bare IPv6 address has colons of its own; one in brackets ("[::1]:1338") may take a port.
    bool bracketed = !text.empty() && text[0] == '[';
    if (!bracketed && colon != std::string::npos && text.find(':') != colon)
        colon = std::string::npos;
    if (bracketed && (colon == std::string::npos || colon < text.find(']')))
        colon = std::string::npos;
    std::string h = text.substr(0, colon);
    if (bracketed) {
        size_t close = h.find(']');
        if (close == std::string::npos) {
            if (error)
                *error = "\"" + text + "\" opens a \"[\" it does not close";
            return false;
        }
        h = h.substr(1, close - 1);
    }
    *host = h.empty() ? EDITOR_LINK_DEFAULT_HOST : h;
    *port = EDITOR_LINK_DEFAULT_PORT;
    if (colon == std::string::npos)
        return true;
    std::string digits = text.substr(colon + 1);
    if (digits.empty())
        return true;
    unsigned long value = 0;
    bool ok = digits.size() <= 5;
    for (char c : digits) {
        ok = ok && c >= '0' && c <= '9';
        value = value * 10 + (unsigned long)(c - '0');
    }
    if (!ok || value < 1 || value > 65535) {
        if (error)
            *error = "the port \"" + digits + "\" is not a number from 1 to 65535";
        return false;
    }
    *port = (uint16_t)value;
    return true;
}

bool editorLinkOpen(const std::string& host, uint16_t port, TrackList* tracks,
                    const std::vector<std::string>& order, std::string* error) {
    editorLinkClose();
    for (const std::string& name : order)
        if (!trackNameValid(name)) {
            if (error)
                *error = "\"" + name.substr(0, 64) + "\" cannot be a track's name";
            return false;
        }
    // Looked up once, here, before the show starts: a name lookup may wait on the network.
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (result != 0 || !found) {
        if (error)
            *error = "cannot find the editor's host \"" + host + "\" (" + gai_strerror(result) + ")";
        return false;
    }
    memcpy(&s.address, found->ai_addr, found->ai_addrlen);
    s.addressLength = found->ai_addrlen;
    freeaddrinfo(found);
    s.name = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    s.tracks = tracks;
    s.order = order;
    for (const std::string& name : order)
        trackFindOrAdd(tracks, name);
    s.state = EDITOR_LINK_WAITING;
    s.attempted = false;
    s.wasConnected = false;
    return true;
}

void editorLinkUpdate(double now, EditorLinkEvents* events) {
    *events = EditorLinkEvents();
    if (s.state == EDITOR_LINK_CLOSED)
        return;
    if (s.state == EDITOR_LINK_WAITING) {
        if (s.attempted && now >= s.lastAttempt && now - s.lastAttempt < EDITOR_LINK_RETRY)
            return;
        startAttempt(now);
        if (s.socket < 0)
            return;
    }
    if (s.state == EDITOR_LINK_CONNECTING && !s.greeted && !connectionMade())
        return;
    std::string why;
    bool broke = false; // a protocol breach is told even before the greetings are through
    if (!sendQueued() || s.out.size() > MAX_QUEUED) {
        why = "the editor at " + s.name + " stopped taking messages";
    } else if (!receive()) {
        why = "the editor at " + s.name + " went away";
    } else if (!takeMessages(events, &why)) {
        why = "the editor at " + s.name + " broke the protocol (" + why + "); the connection is closed";
        broke = true;
    } else {
        sendQueued(); // the track requests go out at once
        return;
    }
    // A connection refused or lost before the greetings is not worth a line every second.
    bool tell = s.wasConnected || broke;
    s.wasConnected = false;
    dropConnection(events, tell ? why + "; trying again every second" : "");
}

void editorLinkSendRow(uint32_t row) {
    if (s.state != EDITOR_LINK_CONNECTED || (s.rowSent && s.lastRow == row))
        return;
    rocketWriteSetRow(&s.out, row);
    s.rowSent = true;
    s.lastRow = row;
}

EditorLinkState editorLinkGetState(void) {
    return s.state;
}

std::string editorLinkGetAddress(void) {
    return s.name;
}

void editorLinkClose(void) {
    dropConnection(nullptr, "");
    s.state = EDITOR_LINK_CLOSED;
    s.tracks = nullptr;
    s.order.clear();
    s.name.clear();
}
