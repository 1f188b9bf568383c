// The sync editors' protocol: reading the editor's messages with every field checked before it is
// used, and writing the show's. Depends on the track records only.
#include "tracks/rocket.h"

#include <cmath>
#include <string.h>

// Turns bytes from the editor into checked messages, and the show's requests into bytes appended
// to a caller's vector. The readers keep no state and look only at the front of the buffer: after
// ROCKET_READ_MORE the caller passes the same bytes again with more behind them, and after a
// message it drops the used bytes before reading on. Greetings come first, since they carry no
// command byte.
const char ROCKET_CLIENT_GREETING[] = "hello, synctracker!";
const char ROCKET_SERVER_GREETING[] = "hello, demo!";

// Needs four readable bytes. The casts come before the shifts because a byte of 0x80 or more,
// promoted to int, would not fit when shifted by 24.
static uint32_t readU32(const uint8_t* bytes) {
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

static void writeU32(std::vector<uint8_t>* out, uint32_t value) {
    // The shift is signed so that the loop can end at -8; 258 goes out as 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back((uint8_t)(value >> shift));
}

static RocketRead broken(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return ROCKET_READ_BROKEN;
}

// ---- Reading

RocketRead rocketReadGreeting(const uint8_t* bytes, size_t size, std::string* error) {
    size_t length = sizeof ROCKET_SERVER_GREETING - 1;
    // Comparing just the part received refuses a wrong greeting at its first wrong byte, without
    // waiting for all 12.
    size_t compared = size < length ? size : length;
    // Nothing received yet may come as no buffer at all: compare only what there is.
    if (compared > 0 && memcmp(bytes, ROCKET_SERVER_GREETING, compared) != 0)
        return broken(error, "the editor's greeting is not \"" + std::string(ROCKET_SERVER_GREETING) + "\"");
    return size < length ? ROCKET_READ_MORE : ROCKET_READ_MESSAGE;
}

RocketRead rocketReadMessage(const uint8_t* bytes, size_t size, uint32_t tracks, RocketMessage* message,
                             size_t* used, std::string* error) {
    if (size == 0)
        return ROCKET_READ_MORE;
    // Each command's length, command byte included.
    static const size_t LENGTH[] = {14, 9, 0, 5, 2, 1};
    uint8_t command = bytes[0];
    // The zero length at index 2 refuses ROCKET_GET_TRACK, which only the show sends.
    if (command >= sizeof LENGTH / sizeof LENGTH[0] || LENGTH[command] == 0)
        return broken(error, "unknown command " + std::to_string(command));
    // Past this check every fixed offset below is in bounds, up to bytes[13] of a 14-byte
    // ROCKET_SET_KEY.
    if (size < LENGTH[command])
        return ROCKET_READ_MORE;
    // Filled locally and copied out at the end, so a refused message leaves the caller's message
    // and used untouched.
    RocketMessage m = {};
    m.command = (RocketCommand)command;
    if (command == ROCKET_SET_KEY || command == ROCKET_DELETE_KEY) {
        m.track = readU32(bytes + 1);
        m.key.row = readU32(bytes + 5);
        if (m.track >= tracks)
            return broken(error, "track " + std::to_string(m.track) + " was never requested (" +
                                     std::to_string(tracks) + " were)");
        if (m.key.row > TRACK_MAX_ROW)
            return broken(error, "row " + std::to_string(m.key.row) + " is past the last row");
    }
    if (command == ROCKET_SET_KEY) {
        // The float travels as its bit pattern: 0x3f800000 becomes 1.0.
        uint32_t bits = readU32(bytes + 9);
        float value;
        memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            return broken(error, "a key's value is not a finite number");
        // Checked before the cast, as trackGetValue switches on this value.
        if (bytes[13] >= TRACK_INTERPOLATIONS)
            return broken(error, "interpolation " + std::to_string(bytes[13]) + " is past the last (3)");
        m.key.value = value;
        m.key.interpolation = (TrackInterpolation)bytes[13];
    } else if (command == ROCKET_SET_ROW) {
        m.row = readU32(bytes + 1);
        if (m.row > TRACK_MAX_ROW)
            return broken(error, "row " + std::to_string(m.row) + " is past the last row");
    } else if (command == ROCKET_PAUSE) {
        m.pause = bytes[1] != 0;
    }
    *message = m;
    *used = LENGTH[command];
    return ROCKET_READ_MESSAGE;
}

// ---- Writing

void rocketWriteGreeting(std::vector<uint8_t>* out) {
    out->insert(out->end(), ROCKET_CLIENT_GREETING,
                ROCKET_CLIENT_GREETING + sizeof ROCKET_CLIENT_GREETING - 1);
}

bool rocketWriteGetTrack(std::vector<uint8_t>* out, const std::string& name) {
    if (!trackNameValid(name))
        return false;
    out->push_back(ROCKET_GET_TRACK);
    // trackNameValid caps the size at 255, so the cast loses nothing.
    writeU32(out, (uint32_t)name.size());
    out->insert(out->end(), name.begin(), name.end());
    return true;
}

void rocketWriteSetRow(std::vector<uint8_t>* out, uint32_t row) {
    out->push_back(ROCKET_SET_ROW);
    writeU32(out, row);
}
