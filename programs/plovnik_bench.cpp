// plovnik-bench: the frame benchmark of the show (see --help): its four parts, the effects and the
// capture tool's rate, as Markdown tables.
#include "app/bench.h"
#include "shows/playlist.h"

// The show's parts, one row each, as the speed figures have always named them.
static const BenchSpan PARTS[] = {{"Intro (0:00-0:23)", 0, 23},
                                  {"Currency (0:23-0:47)", 23, 47},
                                  {"Globe (0:47-1:03)", 47, 63},
                                  {"Credits (1:03-1:22)", 63, 82}};

int main(int argc, char** argv) {
    const BenchTimeline bench = {"plovnik-bench", getShowTimeline(), PARTS,
                                 (int)(sizeof PARTS / sizeof PARTS[0])};
    return benchRun(argc, argv, &bench);
}
