// The frame benchmark over a time line: how long its scenes and the post-processing effects take to
// draw at two window sizes, and the capture tool's rate, printed as Markdown tables. A host drives it
// a step at a time (benchStart, then benchStep until it returns false) or whole (benchRun).
#pragma once

struct Timeline;

// One row of the scenes' table: a named span of the time line.
struct BenchSpan {
    const char* name; // the row's name: "Intro (0:00-0:23)"
    float from, to;   // show seconds; the row's frames are spread from `from` up to `to`
};

// What a benchmark program hands in; the record and its spans are copied at the start, the time
// line must last as long as the run.
struct BenchTimeline {
    const char* program;      // in the usage line and at the start of every message: "plovnik-bench"
    const Timeline* timeline; // the time line measured and captured
    const BenchSpan* spans;   // the scenes' rows, or null: one row per scene, by its name and span
    int spanCount;            // rows in spans
};

// The whole benchmark over its command line (see its --help); the exit status. A host that drives
// the frames (mainSetHostDrivesFrames) gets MAIN_RUN_GOES_ON when steps follow, and calls benchStep.
int benchRun(int argc, char** argv, const BenchTimeline* t);
// Reads the command line (--help and refusals end the run here) and checks for a display; draws
// nothing. True when steps follow; false when the run is already over (benchGetStatus).
bool benchStart(int argc, char** argv, const BenchTimeline* t);
// One step: one measured frame, or one stage of set-up (opening the next window size, preparing the
// effects) or of capture; the tables of a window size are printed when its last frame is measured.
// False when the run is over.
bool benchStep(void);
// The exit status, once benchStep has returned false.
int benchGetStatus(void);
// Frames measured so far and the frames all the tables take, for a host that shows progress.
void benchGetProgress(int* done, int* total);
