// minimal (web page): the minimal show's page, built by scripts/web.sh (see its header, or the
// example's guide) and not by this folder's CMake project: the page runs the minimal program
// ("?changePosition=0:02" and the like), a still ("?at=0:01.5") or its benchmark ("?bench=50").
#include "app/page.h"
#include "timeline.h"

// The programs' own mains, compiled into the page under these names.
int showMain(int argc, char** argv);
int benchMain(int argc, char** argv);

int main(int argc, char** argv) {
    static const PageShow show = {{"minimal", minimalTimeline(), showMain},
                                  {nullptr, nullptr, nullptr}, // no second time line
                                  {"minimal_bench", minimalTimeline(), benchMain},
                                  "minimal_capture"};
    return pageRun(argc, argv, &show);
}
