// A show's connection to a sync editor over the editors' protocol: it connects without blocking,
// asks for the show's tracks in a fixed order, applies the editor's keys to them as they come and
// hands the show the editor's row, pause and save commands. Every call returns at once; when the
// editor goes away the tracks keep what they have and the link tries again every second.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tracks/track.h"

// The editors' usual address.
extern const char EDITOR_LINK_DEFAULT_HOST[]; // "127.0.0.1"
const uint16_t EDITOR_LINK_DEFAULT_PORT = 1338;
// Seconds between attempts to reach an editor.
const double EDITOR_LINK_RETRY = 1.0;

// Where the link stands.
enum EditorLinkState {
    EDITOR_LINK_CLOSED,     // not opened
    EDITOR_LINK_WAITING,    // no editor: the next attempt comes a second after the last
    EDITOR_LINK_CONNECTING, // the connection is being made, or the greetings exchanged
    EDITOR_LINK_CONNECTED,  // the tracks were requested; the editor's messages are taken
};

// What the editor asked for since the last update, for the show to act on.
struct EditorLinkEvents {
    bool rowSet = false; // the editor moved to row
    uint32_t row = 0;
    bool pauseSet = false; // the editor paused (pause) or played
    bool pause = false;
    bool save = false;              // the editor asked for the track file to be written
    bool keysChanged = false;       // a key was set or deleted
    std::vector<std::string> notes; // lines for the log: connected, went away, broke the protocol
};

// Reads "[HOST][:PORT]" (an empty text or part gives the default) into host and port; false, with
// the reason, for a port that is not 1 to 65535.
bool editorLinkReadAddress(const std::string& text, std::string* host, uint16_t* port,
                           std::string* error = nullptr);
// Opens the link to the editor at host:port for the tracks of the list named in order (a track's
// index in the protocol is its place in order; missing tracks are added to the list). The list must
// outlive the link. False, with the reason, when the host has no address or a name is no track's.
bool editorLinkOpen(const std::string& host, uint16_t port, TrackList* tracks,
                    const std::vector<std::string>& order, std::string* error = nullptr);
// One frame's work at show-independent time now (seconds): connects or tries again, sends what is
// queued, reads what arrived and applies it.
void editorLinkUpdate(double now, EditorLinkEvents* events);
// Tells the editor the row the show plays (sent only while connected and when it changed).
void editorLinkSendRow(uint32_t row);
// Where the link stands.
EditorLinkState editorLinkGetState(void);
// "host:port", for the overlay and the log.
std::string editorLinkGetAddress(void);
// Closes the connection and forgets the link; safe to call twice or without editorLinkOpen.
void editorLinkClose(void);
