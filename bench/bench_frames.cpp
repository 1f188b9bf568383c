// Frame benchmark of the show: start-up time, then each scene of the show at 1280 x 720 for a fixed
// number of frames spread over its time window, without frame pacing and with glFinish after each
// frame, so the numbers are the cost of drawing. Prints a Markdown table: median and 95th-percentile
// milliseconds per frame for each scene, the time from start to the first show frame, peak memory.
#include <GL/gl.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "core/timer.h"
#include "core/window.h"
#include "core/windowSdl.h"
#include "player/player.h"
#include "player/playlist.h"
#include "render/font.h"
#include "render/graphics.h"

static const int DEFAULT_FRAMES = 200; // frames per scene

static double showClock = 0.0; // show time (s) the clock reads

static double clockSource(void) {
    return showClock;
}

static double nowMs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void drawFrame(double t) {
    showClock = t;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    viewReset();
    timerUpdate();
    playerRun();
    SDL_GL_SwapBuffers();
    glFinish();
}

int main(int argc, char** argv) {
    double start = nowMs();
    int frames = argc > 1 ? atoi(argv[1]) : DEFAULT_FRAMES;
    if (frames < 1 || frames > 100000) {
        fprintf(stderr, "usage: plovnik-bench [frames per scene, default %d]\n", DEFAULT_FRAMES);
        return 1;
    }
    windowInit(1280, 720, 0);
    if (windowShow() == -1) {
        fprintf(stderr, "plovnik-bench: cannot open a window\n");
        return 1;
    }
    windowSetTitle("Plovnik");
    timerSetTickSource(clockSource);
    playerInit();
    timerInit(getPlaylistLength());
    drawFrame(0.0);
    double startup = nowMs() - start;

    struct Section {
        const char* name;
        double from, to; // show seconds
    };
    const Section sections[] = {{"Intro (0:00-0:23)", 0, 23},
                                {"Currency (0:23-0:47)", 23, 47},
                                {"Globe (0:47-1:03)", 47, 63},
                                {"Credits (1:03-1:22)", 63, 82}};
    printf("| Scene | median ms/frame | 95th percentile ms/frame |\n|---|---|---|\n");
    for (const Section& s : sections) {
        std::vector<double> ms;
        for (int n = 0; n < frames; n++) {
            double t = s.from + (s.to - s.from) * n / frames;
            double before = nowMs();
            drawFrame(t);
            ms.push_back(nowMs() - before);
        }
        std::sort(ms.begin(), ms.end());
        printf("| %s | %.2f | %.2f |\n", s.name, ms[ms.size() / 2], ms[(ms.size() * 95) / 100]);
    }
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    printf("\nStart-up to the first show frame: %.0f ms. Peak memory: %.1f MiB. Renderer: %s.\n", startup,
           usage.ru_maxrss / 1024.0, (const char*)glGetString(GL_RENDERER));
    playerDeinit();
    windowDeinit();
    fontDeinit();
    return 0;
}
