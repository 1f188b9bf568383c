// The frame loop and option reader every program shares: the show and the showcase run whole through
// mainRun; the capture tool and the benchmark open a time line with mainOpen and draw its frames with
// mainDrawFrame or mainLoop, so every program draws a frame the same way.
#include "core/main.h"

#include <GL/gl.h>
#include <SDL.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/debugPrint.h"
#include "core/inputSdl.h"
#include "core/timer.h"
#include "core/window.h"
#include "core/windowSdl.h"
#include "menu/menu.h"
#include "player/player.h"
#include "player/playlist.h"
#include "render/font.h"
#include "render/graphics.h"
#include "sound/sound.h"

static MainSettings settings; // what the running program was asked for

static const int DIALOG_WIDTH = 1280; // the dialog's only resolution choice
static const int DIALOG_HEIGHT = 720;

enum { OPT_MUTE_SOUND, OPT_CHANGE_POSITION, OPT_RESOLUTION, OPT_FULLSCREEN, OPT_NO_MENU, OPTION_COUNT };
static const char* const options[OPTION_COUNT] = {"--muteSound", "--changePosition", "--resolution",
                                                  "--fullscreen", "--noMenu"};

// Reads a decimal integer the way "%d" does, clamped to the int range; false when no digit.
static bool readInt(const char** text, int* value) {
    const char* p = *text;
    while (isspace((unsigned char)*p))
        p++;
    char* end = nullptr;
    long n = strtol(p, &end, 10);
    if (end == p)
        return false;
    *value = n > 2147483647L ? 2147483647 : n < -2147483647L - 1 ? (int)(-2147483647L - 1) : (int)n;
    *text = end;
    return true;
}

bool mainReadOptions(int argc, char** argv, MainSettings* settings, bool takesFile) {
    for (int i = 1; i < argc; i++) {
        int option = 0;
        while (option < OPTION_COUNT && strcmp(argv[i], options[option]) != 0)
            option++;
        if (option == OPTION_COUNT) {
            // Only one file, and never something that looks like a misspelt option.
            if (!takesFile || settings->file || argv[i][0] == '-' || argv[i][0] == '\0')
                return false;
            settings->file = argv[i];
            continue;
        }
        bool takesValue =
            option == OPT_CHANGE_POSITION || option == OPT_RESOLUTION || option == OPT_FULLSCREEN;
        if (takesValue && i + 1 >= argc)
            break; // a value option given last, without its value, is ignored
        const char* value = takesValue ? argv[++i] : nullptr;
        switch (option) {
        case OPT_MUTE_SOUND:
            settings->muted = true;
            break;
        case OPT_CHANGE_POSITION:
            if (parseStartTime(value, &settings->position))
                settings->positionGiven = true;
            break;
        case OPT_RESOLUTION: {
            // "%dx%d": a value that gives only a width changes only the width; sizes must be positive.
            int w = 0, h = 0;
            if (readInt(&value, &w) && w > 0) {
                settings->width = w;
                if (*value == 'x' && (value++, readInt(&value, &h)) && h > 0)
                    settings->height = h;
            }
            break;
        }
        case OPT_FULLSCREEN: {
            int f = 0;
            if (readInt(&value, &f))
                settings->fullscreen = f;
            break;
        }
        case OPT_NO_MENU:
            settings->showMenu = false;
            break;
        }
    }
    return true;
}

enum DialogOutcome { DIALOG_START, DIALOG_QUIT, DIALOG_NO_WINDOW };

// Runs the start-up dialog and reads the viewer's choices from its widgets.
static DialogOutcome runDialog(void) {
    MainSettings* chosen = &settings;
    if (draw_menu() == 0)
        return DIALOG_NO_WINDOW;
    if (get_gui_component(MENU_DIE_BUTTON)->value == 1)
        return DIALOG_QUIT;
    if (get_gui_component(MENU_DEMO_BUTTON)->value == 1) {
        chosen->fullscreen = get_gui_component(MENU_FULLSCREEN_CHECK)->value;
        chosen->muted = get_gui_component(MENU_MUSIC_CHECK)->value == 0;
        chosen->width = DIALOG_WIDTH;
        chosen->height = DIALOG_HEIGHT;
    }
    return DIALOG_START;
}

// The one failure a viewer must hear about: without a window there is nothing to see.
static void reportNoWindow(const char* programName) {
    fprintf(stderr, "%s: cannot open the window: %s\n", programName, SDL_GetError());
}

bool mainOpen(const Timeline* timeline, const MainSettings* settings, const char* programName) {
    timerReset();                     // a program may play a second time line after the first
    debugSetProgramName(programName); // the scenes' data file reports name the program
    windowInit(settings->width, settings->height, settings->fullscreen);
    if (windowShow() == -1) {
        reportNoWindow(programName);
        SDL_Quit();
        return false;
    }
    windowSetTitle(timeline->caption);
    playerSetPlaylist(timeline->registerScenes);
    playerInit();
    return true;
}

void mainDrawFrame(void) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    viewReset();
    timerUpdate();
    playerRun();
}

MainLoopEnd mainLoop(MainFrameHook afterFrame, void* data, bool paced) {
    for (;;) {
        if (timerIsEnd())
            return MAIN_LOOP_END_OF_SHOW;
        if (isUserExit())
            return MAIN_LOOP_VIEWER_QUIT;
        mainDrawFrame();
        bool more = !afterFrame || afterFrame(data);
        SDL_GL_SwapBuffers();
        if (!more)
            return MAIN_LOOP_STOPPED;
        if (paced)
            timerAdjustFramerate();
    }
}

void mainClose(void) {
    playerDeinit();
    playerSetPlaylist(nullptr);
    windowDeinit();
    fontDeinit();
}

const MainSettings* mainGetSettings(void) {
    return &settings;
}

int mainRun(int argc, char** argv, const Timeline* timeline) {
    MainSettings defaults;
    return mainRunWith(argc, argv, timeline, &defaults, false);
}

int mainRunWith(int argc, char** argv, const Timeline* timeline, const MainSettings* defaults,
                bool takesFile) {
    const char* programName = argc > 0 && argv[0] ? argv[0] : "plovnik";
    if (const char* slash = strrchr(programName, '/'))
        programName = slash + 1;
    settings = *defaults;
    if (!mainReadOptions(argc, argv, &settings, takesFile))
        return 1;
    if (settings.showMenu) {
        DialogOutcome outcome = runDialog();
        if (outcome != DIALOG_START) {
            if (outcome == DIALOG_NO_WINDOW)
                reportNoWindow(programName);
            SDL_Quit();
            return outcome == DIALOG_QUIT ? 0 : 1;
        }
    }
    if (!mainOpen(timeline, &settings, programName))
        return 1;
    // A time line without music (a tool) plays silent, whatever the options say.
    bool music = !settings.muted && timeline->music && timeline->music();
    if (music) {
        soundInit();
        soundAddSongToPlaylist(timeline->music(), "", (int)timeline->length());
        soundPlaySong(0); // shows the song's caption
    }
    timerInit(timeline->length());
    if (settings.positionGiven)
        timerAddTime(settings.position);
    timerUpdate();
    glClearColor(0, 0, 0, 1);
    mainLoop(nullptr, nullptr, true);
    playerDeinit();
    playerSetPlaylist(nullptr);
    if (music)
        soundDeinit();
    windowDeinit();
    fontDeinit();
    return 0;
}
