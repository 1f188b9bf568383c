// Program entry of the show: reads the options, runs the start-up dialog, opens the window,
// prepares the scenes, starts the music and the clock, runs the frame loop until the show ends or
// the viewer quits, and shuts everything down in a fixed order.
#include <GL/gl.h>
#include <SDL.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static const int DEFAULT_WIDTH = 1280;
static const int DEFAULT_HEIGHT = 720;
static const int OPTION_SIZE = 256;

// Widget ids of the start-up dialog that the entry reads.
static const int WIDGET_DEMO = 4;
static const int WIDGET_DIE = 5;
static const int WIDGET_FULLSCREEN = 6;
static const int WIDGET_MUSIC = 7;

enum { OPT_MUTE_SOUND, OPT_CHANGE_POSITION, OPT_RESOLUTION, OPT_FULLSCREEN, OPT_NO_MENU, OPTION_COUNT };
static const char options[OPTION_COUNT][OPTION_SIZE] = {"--muteSound", "--changePosition", "--resolution",
                                                        "--fullscreen", "--noMenu"};

// Settings gathered before anything is opened.
struct Settings {
    bool muted = false;         // the music system is never started
    bool positionGiven = false; // start the show at `position`
    float position = 0.0f;      // seconds
    int width = DEFAULT_WIDTH;  // window size (pixels)
    int height = DEFAULT_HEIGHT;
    int fullscreen = 1; // 0 windowed, else full screen
    bool showMenu = true;
};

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

// Walks the arguments; false on an unrecognised one. A value option at the end is ignored.
static bool readOptions(int argc, char** argv, Settings* settings) {
    for (int i = 1; i < argc; i++) {
        int option = 0;
        while (option < OPTION_COUNT && strcmp(argv[i], options[option]) != 0)
            option++;
        if (option == OPTION_COUNT)
            return false;
        bool takesValue =
            option == OPT_CHANGE_POSITION || option == OPT_RESOLUTION || option == OPT_FULLSCREEN;
        if (takesValue && i + 1 >= argc)
            break;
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
static DialogOutcome runDialog(Settings* settings) {
    if (draw_menu() == 0)
        return DIALOG_NO_WINDOW;
    if (get_gui_component(WIDGET_DIE)->value == 1)
        return DIALOG_QUIT;
    if (get_gui_component(WIDGET_DEMO)->value == 1) {
        settings->fullscreen = get_gui_component(WIDGET_FULLSCREEN)->value;
        settings->muted = get_gui_component(WIDGET_MUSIC)->value == 0;
        // The dialog's only resolution choice.
        settings->width = DEFAULT_WIDTH;
        settings->height = DEFAULT_HEIGHT;
    }
    return DIALOG_START;
}

// The one failure a viewer must hear about: without a window there is no show.
static void reportNoWindow(void) {
    fprintf(stderr, "plovnik: cannot open the window: %s\n", SDL_GetError());
}

int main(int argc, char** argv) {
    Settings settings;
    if (!readOptions(argc, argv, &settings))
        return 1;
    if (settings.showMenu) {
        DialogOutcome outcome = runDialog(&settings);
        if (outcome != DIALOG_START) {
            if (outcome == DIALOG_NO_WINDOW)
                reportNoWindow();
            SDL_Quit();
            return outcome == DIALOG_QUIT ? 0 : 1;
        }
    }

    windowInit(settings.width, settings.height, settings.fullscreen);
    if (windowShow() == -1) {
        reportNoWindow();
        SDL_Quit();
        return 1;
    }
    windowSetTitle("Plovnik");
    playerInit();
    if (!settings.muted) {
        soundInit();
        soundAddSongToPlaylist(getPlaylistMusic(), "", (int)getPlaylistLength());
        soundPlaySong(0); // shows the song's caption
    }
    timerInit(getPlaylistLength());
    if (settings.positionGiven)
        timerAddTime(settings.position);
    timerUpdate();
    glClearColor(0, 0, 0, 1);

    for (;;) {
        if (timerIsEnd() || isUserExit())
            break;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        viewReset();
        timerUpdate();
        playerRun();
        SDL_GL_SwapBuffers();
        timerAdjustFramerate();
    }

    playerDeinit();
    if (!settings.muted)
        soundDeinit();
    windowDeinit();
    fontDeinit();
    return 0;
}
