// Offline capture of a time line to numbered PNG frames, a WAV file of its music and an MP4 video.
#pragma once

// The capture tool's whole run over its command line (see its --help); the exit status.
int captureRun(int argc, char** argv);

// Frames written and seconds spent drawing and writing them by the last captureRun.
struct CaptureStats {
    int frames = 0;
    double seconds = 0.0;
};

// The figures of the last captureRun (zero when it wrote nothing).
CaptureStats captureGetLastStats(void);
