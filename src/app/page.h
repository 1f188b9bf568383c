// The web page's program, for any show: the page's query, turned into a command line, picks what
// runs (the show, its second time line such as the showcase, a still frame drawn by the capture
// tool, or the benchmark), and the browser's animation frames drive it a frame at a time. A show's
// page program is a main that hands its programs to pageRun (built with scripts/web.sh).
#pragma once

struct Timeline;

// One program the page can run: its name, its time line, and its main (compiled into the page
// under another name by scripts/web.sh), which hands the time line to mainRun or benchRun.
struct PageProgram {
    const char* name;         // as the desktop program is called: "plovnik"
    const Timeline* timeline; // what it plays, or draws a still of
    int (*main)(int, char**); // the program's own main
};

// The programs of one show's page; the second and the benchmark may be left out (null main).
struct PageShow {
    PageProgram show;      // runs unless the query asks for another
    PageProgram second;    // runs with ?showcase (the show's effects showcase), or none
    PageProgram bench;     // runs with ?bench (its time line unused), or none
    const char* stillName; // the capture tool's name in messages about a still: "plovnik-capture"
};

// The page program's whole run over the command line the page made of its query; returns at once
// when frames follow (the browser drives them) and the page hears of the end (Module.plovnikEnded).
int pageRun(int argc, char** argv, const PageShow* show);
