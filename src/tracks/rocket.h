// The sync editors' protocol (GNU Rocket's, spoken by its editors and players): the editor is the
// server, the show the client. After the greetings every message is one command byte and its
// fields, integers as big-endian 32-bit numbers. This module turns messages into bytes and back;
// the connection itself is elsewhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tracks/track.h"

// What the show says first, and what the editor answers (no terminators on the wire).
extern const char ROCKET_CLIENT_GREETING[]; // "hello, synctracker!"
extern const char ROCKET_SERVER_GREETING[]; // "hello, demo!"

// The command bytes.
enum RocketCommand {
    ROCKET_SET_KEY = 0,     // editor to show: track, row, value bits, interpolation
    ROCKET_DELETE_KEY = 1,  // editor to show: track, row
    ROCKET_GET_TRACK = 2,   // show to editor: name length, name; answered with a SET_KEY a key
    ROCKET_SET_ROW = 3,     // both ways: row (the show sends it while it plays)
    ROCKET_PAUSE = 4,       // editor to show: one byte, 1 to pause, 0 to play
    ROCKET_SAVE_TRACKS = 5, // editor to show: write the track file
};

// One message from the editor.
struct RocketMessage {
    RocketCommand command;
    uint32_t track; // SET_KEY, DELETE_KEY: the track's index, its place in the order requested
    TrackKey key;   // SET_KEY: the key; DELETE_KEY: its row
    uint32_t row;   // SET_ROW
    bool pause;     // PAUSE
};

// How reading the front of the received bytes went.
enum RocketRead {
    ROCKET_READ_MESSAGE, // a whole message was read
    ROCKET_READ_MORE,    // the bytes end inside a message: wait for more
    ROCKET_READ_BROKEN,  // the bytes break the protocol: the connection must close
};

// Reads the editor's greeting at the front of the bytes.
RocketRead rocketReadGreeting(const uint8_t* bytes, size_t size, std::string* error = nullptr);
// Reads one editor message at the front of the bytes; tracks is how many tracks were requested, so
// an index past them breaks the protocol. used gets the message's length.
RocketRead rocketReadMessage(const uint8_t* bytes, size_t size, uint32_t tracks, RocketMessage* message,
                             size_t* used, std::string* error = nullptr);
// Appends the show's greeting.
void rocketWriteGreeting(std::vector<uint8_t>* out);
// Appends a request for the named track; false (nothing appended) for a name no track may have.
bool rocketWriteGetTrack(std::vector<uint8_t>* out, const std::string& name);
// Appends the row the show plays.
void rocketWriteSetRow(std::vector<uint8_t>* out, uint32_t row);
