// minimal_bench: how long the minimal show's frames take to draw (see --help): one row per scene of
// its time line, the effects and the capture rate, as Markdown tables. For example: minimal_bench 50
#include "app/bench.h"
#include "timeline.h"

int main(int argc, char** argv) {
    // No named spans: the table has a row per scene, by its name and its span.
    const BenchTimeline bench = {"minimal_bench", minimalTimeline(), nullptr, 0};
    return benchRun(argc, argv, &bench);
}
