// Track files: a small XML reader that knows just the editors' document (elements, attributes,
// the five named entities and character references; comments, declarations and text skipped) and
// its writer. Every read is bounded by the text's end. Depends on the track lists and POSIX files.
#include "tracks/trackFile.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <cmath>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/debugPrint.h" // the system's reasons, worded as the programs print them
#include "render/io.h"       // opening only regular files

static const int MAX_DEPTH = 64;          // elements open at once
static const size_t MAX_TRACKS = 100000;  // tracks in one file
static const size_t MAX_ATTRIBUTES = 256; // attributes on one element

typedef std::vector<std::pair<std::string, std::string>> Attributes;

// Where the reader is in the text, and the first thing that went wrong.
struct Reader {
    const char* at;
    const char* end;
    int line;          // of `at`, from 1
    std::string error; // empty while all is well
};

// ---- Reading the text

static bool fail(Reader* r, const std::string& what) {
    if (r->error.empty())
        r->error = "line " + std::to_string(r->line) + ": " + what;
    return false;
}

// Moves on by n bytes (no further than the end), counting lines.
static void advance(Reader* r, size_t n) {
    n = std::min(n, (size_t)(r->end - r->at));
    for (size_t i = 0; i < n; i++)
        if (r->at[i] == '\n')
            r->line++;
    r->at += n;
}

static bool startsWith(const Reader* r, const char* text) {
    size_t n = strlen(text);
    return (size_t)(r->end - r->at) >= n && memcmp(r->at, text, n) == 0;
}

// Moves past the first occurrence of the marker; false (at the end) when there is none.
static bool skipPast(Reader* r, const char* marker) {
    size_t n = strlen(marker);
    for (const char* p = r->at; (size_t)(r->end - p) >= n; p++)
        if (memcmp(p, marker, n) == 0) {
            advance(r, (size_t)(p - r->at) + n);
            return true;
        }
    advance(r, (size_t)(r->end - r->at));
    return false;
}

static bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static void skipSpace(Reader* r) {
    while (r->at < r->end && isSpace(*r->at))
        advance(r, 1);
}

static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || (unsigned char)c >= 0x80;
}

static std::string readName(Reader* r) {
    const char* start = r->at;
    while (r->at < r->end && isNameChar(*r->at))
        r->at++;
    return std::string(start, r->at);
}

// Appends the code point as UTF-8; false for one XML does not allow.
static bool appendUtf8(std::string* out, unsigned long c) {
    if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return false;
    if (c < 0x80) {
        *out += (char)c;
    } else if (c < 0x800) {
        *out += (char)(0xc0 | (c >> 6));
        *out += (char)(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *out += (char)(0xe0 | (c >> 12));
        *out += (char)(0x80 | ((c >> 6) & 0x3f));
        *out += (char)(0x80 | (c & 0x3f));
    } else {
        *out += (char)(0xf0 | (c >> 18));
        *out += (char)(0x80 | ((c >> 12) & 0x3f));
        *out += (char)(0x80 | ((c >> 6) & 0x3f));
        *out += (char)(0x80 | (c & 0x3f));
    }
    return true;
}

// A quoted attribute value with its references replaced.
static bool readValue(Reader* r, std::string* value) {
    if (r->at >= r->end || (*r->at != '"' && *r->at != '\''))
        return fail(r, "an attribute's value must be in quotes");
    char quote = *r->at;
    advance(r, 1);
    value->clear();
    while (r->at < r->end && *r->at != quote) {
        if (*r->at == '<')
            return fail(r, "\"<\" inside an attribute's value");
        if (*r->at != '&') {
            *value += *r->at;
            advance(r, 1);
            continue;
        }
        const char* semicolon =
            (const char*)memchr(r->at, ';', (size_t)std::min<ptrdiff_t>(r->end - r->at, 12));
        if (!semicolon)
            return fail(r, "an \"&\" that starts no reference");
        std::string name(r->at + 1, semicolon);
        static const struct {
            const char* name;
            char c;
        } NAMED[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& n : NAMED)
            if (name == n.name) {
                *value += n.c;
                known = true;
            }
        if (!known && name.size() >= 2 && name[0] == '#') {
            bool hex = name[1] == 'x';
            const char* digits = name.c_str() + (hex ? 2 : 1);
            char* stop = nullptr;
            unsigned long code = *digits ? strtoul(digits, &stop, hex ? 16 : 10) : 0;
            known = *digits && *stop == '\0' && isalnum((unsigned char)*digits) && appendUtf8(value, code);
        }
        if (!known)
            return fail(r, "unknown reference \"&" + name + ";\"");
        advance(r, (size_t)(semicolon - r->at) + 1);
    }
    if (r->at >= r->end)
        return fail(r, "an attribute's value runs to the end of the file");
    advance(r, 1);
    return true;
}

// ---- The document

// What the attributes of one element say, read by name.
static const std::string* attribute(const Attributes& attributes, const char* name) {
    for (const auto& a : attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

static std::string trimmed(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && isSpace(text[from]))
        from++;
    while (to > from && isSpace(text[to - 1]))
        to--;
    return text.substr(from, to - from);
}

// A whole number from 0 to max in the attribute; what is wrong in error otherwise.
static bool readCount(const Attributes& attributes, const char* element, const char* name, uint32_t max,
                      uint32_t* out, std::string* error) {
    const std::string* text = attribute(attributes, name);
    if (!text) {
        *error = std::string("<") + element + "> has no " + name;
        return false;
    }
    std::string digits = trimmed(*text);
    bool ok = !digits.empty() && digits.size() <= 10;
    unsigned long long value = 0;
    for (char c : digits) {
        ok = ok && c >= '0' && c <= '9';
        value = value * 10 + (unsigned)(c - '0');
    }
    if (!ok || value > max) {
        *error = std::string("<") + element + "> " + name + " \"" + *text +
                 "\" is not a whole number from 0 to " + std::to_string(max);
        return false;
    }
    *out = (uint32_t)value;
    return true;
}

// The document read so far: where the reader stands in it and what it has gathered.
struct Document {
    std::vector<std::string> open; // names of the elements open, outermost first
    bool rootSeen = false;
    bool inTrack = false; // inside a <track> of <tracks>: its keys go to the list's last track
    size_t keys = 0;
    TrackList* list;
};

// Takes a start tag at its place in the document; elements the engine does not know are skipped.
static bool element(Reader* r, Document* d, const std::string& name, const Attributes& attributes) {
    std::string error;
    size_t depth = d->open.size();
    if (depth == 0) {
        if (d->rootSeen)
            return fail(r, "a second top element <" + name + ">");
        if (name != "sync")
            return fail(r, "the top element is <" + name + ">, not <sync>");
        d->rootSeen = true;
        if (attribute(attributes, "rows") &&
            !readCount(attributes, "sync", "rows", TRACK_MAX_ROW, &d->list->rows, &error))
            return fail(r, error);
        return true;
    }
    const std::string& parent = d->open.back();
    if (depth == 2 && parent == "tracks" && name == "track") {
        const std::string* trackName = attribute(attributes, "name");
        if (!trackName)
            return fail(r, "<track> has no name");
        if (!trackNameValid(*trackName))
            return fail(r, "the track name \"" + trackName->substr(0, 64) + "\" is empty, longer than " +
                               std::to_string(TRACK_MAX_NAME) + " bytes or holds control characters");
        if (trackFind(d->list, *trackName))
            return fail(r, "the track \"" + *trackName + "\" comes twice");
        if (d->list->tracks.size() >= MAX_TRACKS)
            return fail(r, "more than " + std::to_string(MAX_TRACKS) + " tracks");
        d->list->tracks.push_back(Track{*trackName, {}});
        d->inTrack = true;
    } else if (depth == 3 && parent == "track" && d->inTrack && name == "key") {
        TrackKey key;
        uint32_t kind = 0;
        if (!readCount(attributes, "key", "row", TRACK_MAX_ROW, &key.row, &error) ||
            (attribute(attributes, "interpolation") &&
             !readCount(attributes, "key", "interpolation", TRACK_INTERPOLATIONS - 1, &kind, &error)))
            return fail(r, error);
        const std::string* value = attribute(attributes, "value");
        if (!value)
            return fail(r, "<key> has no value");
        std::string number = trimmed(*value);
        char* stop = nullptr;
        // Read as a float, so the largest float's shortest text (which as a double lies just past
        // it) reads back as that float.
        float v = strtof(number.c_str(), &stop);
        if (number.empty() || *stop != '\0' || !std::isfinite(v))
            return fail(r, "<key> value \"" + value->substr(0, 64) + "\" is not a finite number");
        if (++d->keys > TRACK_FILE_MAX_KEYS)
            return fail(r, "more than " + std::to_string(TRACK_FILE_MAX_KEYS) + " keys");
        key.value = v;
        key.interpolation = (TrackInterpolation)kind;
        // Kept in the file's order for now; sorted once the file is read.
        d->list->tracks.back().keys.push_back(key);
    } else if (depth == 2 && parent == "bookmarks" && name == "bookmark") {
        uint32_t row;
        if (!readCount(attributes, "bookmark", "row", TRACK_MAX_ROW, &row, &error))
            return fail(r, error);
        if (d->list->bookmarks.size() >= TRACK_FILE_MAX_KEYS)
            return fail(r, "more than " + std::to_string(TRACK_FILE_MAX_KEYS) + " bookmarks");
        d->list->bookmarks.push_back(row);
    }
    return true;
}

// Reads a start tag after its "<": its name, attributes and whether it closes itself.
static bool startTag(Reader* r, Document* d) {
    std::string name = readName(r);
    if (name.empty())
        return fail(r, "a \"<\" that starts no element");
    Attributes attributes;
    for (;;) {
        skipSpace(r);
        if (r->at >= r->end)
            return fail(r, "the element <" + name + "> runs to the end of the file");
        if (*r->at == '>' || startsWith(r, "/>"))
            break;
        std::string key = readName(r);
        if (key.empty())
            return fail(r, "unexpected \"" + std::string(1, *r->at) + "\" in <" + name + ">");
        skipSpace(r);
        if (r->at >= r->end || *r->at != '=')
            return fail(r, "the attribute " + key + " of <" + name + "> has no value");
        advance(r, 1);
        skipSpace(r);
        std::string value;
        if (!readValue(r, &value))
            return false;
        if (attribute(attributes, key.c_str()))
            return fail(r, "<" + name + "> has " + key + " twice");
        if (attributes.size() >= MAX_ATTRIBUTES)
            return fail(r, "<" + name + "> has too many attributes");
        attributes.emplace_back(key, value);
    }
    bool empty = *r->at == '/';
    advance(r, empty ? 2 : 1);
    if (!element(r, d, name, attributes))
        return false;
    if (!empty) {
        if ((int)d->open.size() >= MAX_DEPTH)
            return fail(r, "elements nested more than " + std::to_string(MAX_DEPTH) + " deep");
        d->open.push_back(name);
    } else if (name == "track") {
        d->inTrack = false;
    }
    return true;
}

// Reads an end tag after its "</".
static bool endTag(Reader* r, Document* d) {
    std::string name = readName(r);
    skipSpace(r);
    if (r->at >= r->end || *r->at != '>')
        return fail(r, "the end tag </" + name + "> is not closed");
    advance(r, 1);
    if (d->open.empty() || d->open.back() != name)
        return fail(r,
                    "</" + name + "> closes " + (d->open.empty() ? "nothing" : "<" + d->open.back() + ">"));
    d->open.pop_back();
    if (name == "track")
        d->inTrack = false;
    return true;
}

static bool readDocument(Reader* r, Document* d) {
    if (startsWith(r, "\xEF\xBB\xBF"))
        advance(r, 3);
    while (r->at < r->end) {
        if (*r->at != '<') {
            // Text between elements carries nothing in this document; outside the top element only
            // white space may stand.
            if (d->open.empty() && !isSpace(*r->at))
                return fail(r, "text outside the <sync> element");
            advance(r, 1);
        } else if (startsWith(r, "<?")) {
            if (!skipPast(r, "?>"))
                return fail(r, "a \"<?\" that is never closed");
        } else if (startsWith(r, "<!--")) {
            if (!skipPast(r, "-->"))
                return fail(r, "a comment that is never closed");
        } else if (startsWith(r, "<![CDATA[")) {
            if (d->open.empty() || !skipPast(r, "]]>"))
                return fail(r, "a CDATA section outside <sync> or never closed");
        } else if (startsWith(r, "<!")) {
            // A document type: its internal part, if any, ends with "]>".
            const char* bracket = (const char*)memchr(r->at, '[', (size_t)(r->end - r->at));
            const char* close = (const char*)memchr(r->at, '>', (size_t)(r->end - r->at));
            if (!(bracket && close && bracket < close ? skipPast(r, "]>") : skipPast(r, ">")))
                return fail(r, "a \"<!\" that is never closed");
        } else if (startsWith(r, "</")) {
            advance(r, 2);
            if (!endTag(r, d))
                return false;
        } else {
            advance(r, 1);
            if (!startTag(r, d))
                return false;
        }
    }
    if (!d->open.empty())
        return fail(r, "<" + d->open.back() + "> is never closed");
    if (!d->rootSeen)
        return fail(r, "no <sync> element");
    return true;
}

// Sorts each track's keys by row and keeps the last of keys that share a row, as setting them in
// the file's order would; bookmarks likewise.
static void tidy(TrackList* list) {
    for (Track& track : list->tracks) {
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const TrackKey& a, const TrackKey& b) { return a.row < b.row; });
        std::vector<TrackKey> kept;
        kept.reserve(track.keys.size());
        for (const TrackKey& key : track.keys) {
            if (!kept.empty() && kept.back().row == key.row)
                kept.back() = key;
            else
                kept.push_back(key);
        }
        track.keys.swap(kept);
    }
    std::sort(list->bookmarks.begin(), list->bookmarks.end());
    list->bookmarks.erase(std::unique(list->bookmarks.begin(), list->bookmarks.end()), list->bookmarks.end());
}

bool trackFileParse(const char* text, size_t size, TrackList* list, std::string* error) {
    *list = TrackList();
    Reader r = {text, text + (text ? size : 0), 1, std::string()};
    Document d;
    d.list = list;
    if (!readDocument(&r, &d)) {
        *list = TrackList();
        if (error)
            *error = r.error;
        return false;
    }
    tidy(list);
    return true;
}

// ---- Files

// "reason" for the system's error number, worded as the programs print them.
static std::string systemReason(int number) {
    char reason[128];
    debugSystemReason(number, reason, sizeof reason);
    return reason;
}

bool trackFileRead(const char* path, TrackList* list, std::string* error) {
    *list = TrackList();
    std::string name = path ? path : "";
    std::string reason;
    FILE* file = ioOpenRegularFile(path, &reason);
    if (!file) {
        if (error)
            *error = "cannot read " + name + " (" + reason + ")";
        return false;
    }
    // Read up to one byte past the limit, so a longer file is told from one of exactly the limit.
    std::string text;
    char block[65536];
    size_t got;
    while (text.size() <= TRACK_FILE_MAX_BYTES && (got = fread(block, 1, sizeof block, file)) > 0)
        text.append(block, std::min(got, TRACK_FILE_MAX_BYTES + 1 - text.size()));
    bool readError = ferror(file) != 0;
    fclose(file);
    std::string why;
    if (readError)
        why = "cannot read " + name + " (" + systemReason(EIO) + ")";
    else if (text.size() > TRACK_FILE_MAX_BYTES)
        why = name + " is larger than " + std::to_string(TRACK_FILE_MAX_BYTES >> 20) + " MiB";
    else if (!trackFileParse(text.data(), text.size(), list, &why))
        why = name + ", " + why;
    if (why.empty())
        return true;
    if (error)
        *error = why;
    return false;
}

// Text with the characters XML gives a meaning to written as references.
static std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The shortest decimal text that reads back as the same float.
static std::string floatText(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (strtof(text, nullptr) == value)
            break;
    }
    return text;
}

std::string trackFileFormat(const TrackList& list) {
    // Without a row count of its own, the rows that reach past the last key and bookmark.
    uint32_t rows = list.rows;
    for (const Track& track : list.tracks)
        if (!track.keys.empty())
            rows = std::max(rows, track.keys.back().row + 1);
    for (uint32_t bookmark : list.bookmarks)
        rows = std::max(rows, bookmark + 1);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync rows=\"" + std::to_string(rows) + "\">\n";
    out += "\t<tracks>\n";
    for (const Track& track : list.tracks) {
        out += "\t\t<track name=\"" + escaped(track.name) + "\">\n";
        for (const TrackKey& key : track.keys)
            out += "\t\t\t<key row=\"" + std::to_string(key.row) + "\" value=\"" + floatText(key.value) +
                   "\" interpolation=\"" + std::to_string((int)key.interpolation) + "\"/>\n";
        out += "\t\t</track>\n";
    }
    out += "\t</tracks>\n\t<bookmarks>\n";
    for (uint32_t bookmark : list.bookmarks)
        out += "\t\t<bookmark row=\"" + std::to_string(bookmark) + "\"/>\n";
    out += "\t</bookmarks>\n</sync>\n";
    return out;
}

bool trackFileWrite(const char* path, const TrackList& list, std::string* error) {
    std::string name = path ? path : "";
    std::string text = trackFileFormat(list);
    // A hidden temporary in the same folder, so the rename stays on one file system.
    size_t slash = name.find_last_of('/');
    std::string temp = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "." +
                       name.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    int number = 0;
    int fd = name.empty() ? -1 : mkstemp(&temp[0]);
    if (fd < 0) {
        number = name.empty() ? ENOENT : errno;
    } else {
        size_t done = 0;
        while (done < text.size() && number == 0) {
            ssize_t wrote = write(fd, text.data() + done, text.size() - done);
            if (wrote > 0)
                done += (size_t)wrote;
            else if (wrote < 0 && errno != EINTR)
                number = errno;
            else if (wrote == 0)
                number = EIO;
        }
        // The file keeps the old one's permissions where there was one, else the usual ones.
        struct stat old;
        fchmod(fd, stat(name.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
        if (number == 0 && fsync(fd) != 0)
            number = errno;
        if (close(fd) != 0 && number == 0)
            number = errno;
        if (number == 0 && rename(temp.c_str(), name.c_str()) != 0)
            number = errno;
        if (number != 0)
            unlink(temp.c_str());
    }
    if (number == 0)
        return true;
    if (error)
        *error = "cannot write " + name + " (" + systemReason(number) + ")";
    return false;
}
