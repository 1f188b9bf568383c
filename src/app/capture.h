// Offline capture of a time line to numbered PNG frames, a WAV file of its music and an MP4 video.
#pragma once

#include <string>

struct Timeline;

// What a capture run is asked for, from its command line.
struct CaptureOptions {
    int fps = 60;
    float from = 0.0f;    // show seconds
    float to = -1.0f;     // show seconds; -1: the end of the time line
    std::string fromText; // --from or --at as typed, for messages that quote it; empty: not given
    std::string toText;   // --to as typed; empty: not given
    bool single = false;  // --at: one frame at `from`
    std::string out = "capture";
    bool outGiven = false; // --out was given (with --video, PNG frames are written only then)
    int width = 1280, height = 720;
    std::string audio;                  // WAV file, or empty
    std::string video;                  // MP4 file, or empty
    bool showcase = false;              // --showcase: the second of the time lines handed in
    const Timeline* timeline = nullptr; // the time line captured, chosen by captureRun
};

// The time lines a capture program hands in: the one captured by default and the one --showcase
// chooses (null: the program has none, and --showcase is refused).
struct CaptureTimelines {
    const Timeline* standard;    // captured unless --showcase is given
    const Timeline* alternative; // captured with --showcase, or null
};

// How reading the capture tool's options ended.
enum CaptureOptionsResult { CAPTURE_OPTIONS_OK, CAPTURE_OPTIONS_HELP, CAPTURE_OPTIONS_BAD };

// Reads the capture tool's options into options (which hold the defaults); opens nothing. On
// CAPTURE_OPTIONS_BAD, error says why in one line.
CaptureOptionsResult captureReadOptions(int argc, char** argv, CaptureOptions* options, std::string* error);
// The capture tool's whole run over its command line (see its --help) on one of the time lines
// handed in; the exit status.
int captureRun(int argc, char** argv, const CaptureTimelines* timelines);
// captureRun a frame at a time, for a host that hands control back between frames: reads the
// options, opens the window and the output; true when frames follow (captureStep), false when the
// capture is already over (captureGetStatus). One capture at a time.
bool captureStart(int argc, char** argv, const CaptureTimelines* timelines);
// Draws and writes the next frame; after the last (or a failure) finishes the capture and returns
// false.
bool captureStep(void);
// The exit status of the last capture, once captureStep (or captureStart) has returned false.
int captureGetStatus(void);

// Frames written and seconds spent drawing and writing them by the last captureRun.
struct CaptureStats {
    int frames = 0;
    double seconds = 0.0;
};

// The figures of the last captureRun (zero when it wrote nothing).
CaptureStats captureGetLastStats(void);
