// plovnik (web page): the show's page. The page turns its query into a command line ("?noMenu&
// changePosition=0:47" becomes "--noMenu --changePosition 0:47"), and the engine's page program
// runs the show, the effects showcase ("?showcase"), a still frame ("?at=TIME") or the benchmark
// ("?bench") from it. The show's, the showcase's and the benchmark's own mains are compiled into
// the page under other names (scripts/web.sh).
#include "app/page.h"
#include "shows/playlist.h"
#include "shows/showcase.h"

int showMain(int argc, char** argv);
int showcaseMain(int argc, char** argv);
int benchMain(int argc, char** argv);

int main(int argc, char** argv) {
    static const PageShow show = {{"plovnik", getShowTimeline(), showMain},
                                  {"plovnik-showcase", getShowcaseTimeline(), showcaseMain},
                                  {"plovnik-bench", getShowTimeline(), benchMain},
                                  "plovnik-capture"};
    return pageRun(argc, argv, &show);
}
