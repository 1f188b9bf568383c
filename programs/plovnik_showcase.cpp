// plovnik-showcase: the engine's post-processing effects, one section each, with the show's options.
#include "core/main.h"
#include "player/showcase.h"

int main(int argc, char** argv) {
    return mainRun(argc, argv, getShowcaseTimeline());
}
