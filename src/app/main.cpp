// The frame loop and option reader every program shares: the show, the showcase and the drawing
// program run whole through mainRun; the capture tool and the benchmark open a time line with
// mainOpen and draw its frames with mainDrawFrame or mainLoop, so every program draws a frame the
// same way. The value readers and the --help printer are shared the same way, so every program
// refuses a bad value with the same words and tells where it reads its data. The frame loop owns
// the show clock: it chooses the clock's source, reads it once a frame and hands the time to the
// modules that keep it, and moves the clock and the music together when the show is moved.
// The start-up dialog, the loading bar and the show are stages of that one loop, and only the loop
// shows frames: each pass (mainFrame) shows one, so a host can drive the loop a frame at a time.
#include "app/main.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/debugOpenGl.h"
#include "core/debugPrint.h"
#include "core/input.h"
#include "core/timer.h"
#include "core/window.h"
#include "menu/menu.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/gl.h"
#include "render/frame.h"
#include "render/graphics.h"
#include "render/io.h"
#include "sound/sound.h"

static const int DIALOG_WIDTH = 1280; // the dialog's only resolution choice
static const int DIALOG_HEIGHT = 720;
static const int HELP_COLUMN = 24; // where the descriptions of --help's options start
// Loading bar, in an 800 x 600 unit space stretched over the viewport.
static const int BAR_SPACE_WIDTH = 800;
static const int BAR_SPACE_HEIGHT = 600;
static const float BAR_FADE_START = 0.9f; // share of the preparation after which the bar fades out

// The shared options, in the order --help lists them.
enum { OPT_MUTE_SOUND, OPT_CHANGE_POSITION, OPT_RESOLUTION, OPT_FULLSCREEN, OPT_NO_MENU, OPTION_COUNT };
struct SharedOption {
    const char* name;
    unsigned bit;      // MAIN_OPTION_*
    const char* value; // the value it takes, as --help names it, or null
    const char* help;  // what it does, for --help
};
static const SharedOption options[OPTION_COUNT] = {
    {"--muteSound", MAIN_OPTION_MUTE_SOUND, nullptr, "play without music"},
    {"--changePosition", MAIN_OPTION_CHANGE_POSITION, "TIME",
     "start at TIME, minutes:seconds such as 0:47 or 1:03.5"},
    {"--resolution", MAIN_OPTION_RESOLUTION, "WxH", "window size, 16 to 8192 pixels a side"},
    {"--fullscreen", MAIN_OPTION_FULLSCREEN, "0|1", "0 opens a window, 1 fills the screen"},
    {"--noMenu", MAIN_OPTION_NO_MENU, nullptr, "start at once, without the start-up dialog"},
};

// A stage's word for "this frame is drawn; show it", beside the ends of MainLoopEnd.
static const int SHOW_GOES_ON = -1;

// How a frame of the loading bar went.
enum LoadingStep { LOADING_DRAWN, LOADING_DONE, LOADING_QUIT };

// The frame loop's whole memory: what the program asked for, what the host handed in, and where
// the loop of mainRun stands between the frames a host asks for.
static struct {
    MainSettings settings;               // what the running program was asked for
    MainFrameHook frameHook = nullptr;   // called after each frame of mainRun's loop, or null
    void* frameHookData = nullptr;       // handed to frameHook
    TimerTickSource hostClock = nullptr; // the show clock's source for later runs; null: system ticks
    bool hostDrivesFrames = false;       // mainRun only begins a run: the host calls mainFrame
    // The loading bar between frames: one scene is prepared per frame.
    struct {
        int steps = 0;    // the bar's steps less one: the scenes registered when it began
        int step = 0;     // bar frames drawn
        int prepared = 0; // scenes prepared (the player's count)
    } loading;
    MainStage stage = MAIN_STAGE_END;     // what mainFrame's next pass does
    const Timeline* timeline = nullptr;   // the time line mainRun plays
    const MainProgram* program = nullptr; // its name starts every message
    bool music = false;                   // the music system was started for the show
    int status = 0;                       // the exit status once the stage is MAIN_STAGE_END
} s;

// ---- Show clock

// The system's millisecond counter, in seconds: the show clock's source unless another is handed in.
static double systemTicks(void) {
    return platformGetTicks();
}

// Frame pacing's sleep (in the page, a wait for the browser).
static void systemDelay(uint32_t ms) {
    platformDelay(ms);
}

// Hands the show time to the modules that keep it between readings: input debounce, the log's time
// string and the music's play time.
static void shareTime(float now) {
    playerSetTime(now); // the player reads no clock: each frame's time is handed to it
    inputSetTime(now);
    debugSetTime(now);
    soundUpdate(now);
}

TimerTickSource mainSetClock(TimerTickSource source) {
    TimerTickSource before = s.hostClock;
    s.hostClock = source;
    return before;
}

float mainReadClock(void) {
    timerUpdate();
    float now = timerGetTime();
    shareTime(now);
    return now;
}

void mainSeek(float seconds) {
    // The clock is moved from its last reading, so that reading would have been `seconds`; the music,
    // which runs with the show time, is put at the same place.
    timerAddTime(seconds - timerGetTime());
    soundSetPosition(seconds);
}

// ---- Value readers

// Sets a value reader's one-line reason; always false.
static bool refuse(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Reads an optional sign and decimal digits as a whole number, without overflow: a number too large
// for an int stays too large (it is never wrapped round into range). False when there is no digit.
static bool readWhole(const char** text, long long* value) {
    const char* p = *text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!isdigit((unsigned char)*p))
        return false;
    long long n = 0;
    for (; isdigit((unsigned char)*p); p++)
        if (n <= INT_MAX)
            n = n * 10 + (*p - '0');
    *value = negative ? -n : n;
    *text = p;
    return true;
}

bool mainReadNumber(const char* option, const char* value, int min, int max, int* out, std::string* error) {
    const char* p = value ? value : "";
    long long n = 0;
    if (!readWhole(&p, &n) || *p != '\0' || n < min || n > max)
        return refuse(error, std::string(option) + " takes a whole number from " + std::to_string(min) +
                                 " to " + std::to_string(max) + ", not \"" + (value ? value : "") + "\"");
    *out = (int)n;
    return true;
}

bool mainReadSize(const char* option, const char* value, bool widthAlone, int* width, int* height,
                  std::string* error) {
    const char* p = value ? value : "";
    long long w = 0, h = -1;
    bool ok = readWhole(&p, &w) && w >= MAIN_MIN_SIDE && w <= MAIN_MAX_SIDE;
    if (ok && !(widthAlone && *p == '\0'))
        ok = *p++ == 'x' && readWhole(&p, &h) && *p == '\0' && h >= MAIN_MIN_SIDE && h <= MAIN_MAX_SIDE;
    if (!ok)
        return refuse(error, std::string(option) + " takes WxH, each side from " +
                                 std::to_string(MAIN_MIN_SIDE) + " to " + std::to_string(MAIN_MAX_SIDE) +
                                 ", not \"" + (value ? value : "") + "\"");
    *width = (int)w;
    if (h >= 0)
        *height = (int)h;
    return true;
}

bool mainReadTime(const char* option, const char* value, float* seconds, std::string* error) {
    float t = 0.0f;
    if (!parseStartTime(value, &t))
        return refuse(error, std::string(option) +
                                 " takes a time such as 0:47 or 1:03.5 (minutes:seconds), not \"" +
                                 (value ? value : "") + "\"");
    *seconds = t;
    return true;
}

bool mainReadPath(const char* option, const char* value, std::string* out, std::string* error) {
    if (!value || !*value)
        return refuse(error, std::string(option) + " needs a name, not an empty text");
    *out = value;
    return true;
}

// ---- Command line

MainOptionsResult mainReadOptions(int argc, char** argv, const MainProgram* program, MainSettings* settings,
                                  std::string* error) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return MAIN_OPTIONS_HELP;
        int option = 0;
        while (option < OPTION_COUNT &&
               (!(program->options & options[option].bit) || strcmp(arg, options[option].name) != 0))
            option++;
        if (option == OPTION_COUNT) {
            // Only one file, and never something that looks like a misspelt option.
            bool plain = arg[0] != '-' && arg[0] != '\0';
            if (plain && program->file && !settings->file) {
                settings->file = arg;
                continue;
            }
            refuse(error, std::string(!plain && arg[0] ? "unknown option \"" : "unexpected argument \"") +
                              arg + "\"; try --help");
            return MAIN_OPTIONS_BAD;
        }
        const char* name = options[option].name;
        if (options[option].value && i + 1 >= argc) {
            refuse(error, std::string(name) + " needs a value; try --help");
            return MAIN_OPTIONS_BAD;
        }
        const char* value = options[option].value ? argv[++i] : nullptr;
        bool ok = true;
        switch (option) {
        case OPT_MUTE_SOUND:
            settings->muted = true;
            break;
        case OPT_CHANGE_POSITION:
            ok = mainReadTime(name, value, &settings->position, error);
            settings->positionGiven = settings->positionGiven || ok;
            settings->positionText = value;
            break;
        case OPT_RESOLUTION:
            // A width alone changes only the width, as "%dx%d" reading only a width would.
            ok = mainReadSize(name, value, true, &settings->width, &settings->height, error);
            break;
        case OPT_FULLSCREEN:
            ok = mainReadNumber(name, value, 0, 1, &settings->fullscreen, error);
            break;
        case OPT_NO_MENU:
            settings->showMenu = false;
            break;
        }
        if (!ok)
            return MAIN_OPTIONS_BAD;
    }
    return MAIN_OPTIONS_OK;
}

// One option line of --help: the option and its value, then what it does from a fixed column.
static void printOption(FILE* to, const std::string& option, const std::string& help) {
    fprintf(to, "  %-*s%s\n", HELP_COLUMN - 2, option.c_str(), help.c_str());
}

void mainPrintUsage(FILE* to, const MainProgram* program, const MainSettings* defaults) {
    MainSettings standard;
    if (!defaults)
        defaults = &standard;
    fprintf(to, "usage: %s %s\n%s", program->name, program->arguments, program->summary);
    if (program->file)
        fprintf(to, "\n%s", program->file);
    fprintf(to, "\nOptions:\n");
    for (const SharedOption& o : options) {
        if (!(program->options & o.bit))
            continue;
        std::string help = o.help;
        if (o.bit == MAIN_OPTION_RESOLUTION)
            help +=
                " (default " + std::to_string(defaults->width) + "x" + std::to_string(defaults->height) + ")";
        else if (o.bit == MAIN_OPTION_FULLSCREEN)
            help += " (default " + std::to_string(defaults->fullscreen ? 1 : 0) + ")";
        printOption(to, std::string(o.name) + (o.value ? std::string(" ") + o.value : ""), help);
    }
    if (program->ownOptions)
        fprintf(to, "%s", program->ownOptions);
    printOption(to, "-h, --help", "print this text and exit");
    if (program->more)
        fprintf(to, "\n%s", program->more);
    fprintf(to, "\nThe data files (pictures, font, music) are read from the first of these folders that "
                "holds the\nshow's music (music/TRUMBLEX.mod) or font (gfx/ZivezOdar.ttf):\n");
    for (const std::string& folder : ioDataFolders())
        fprintf(to, "  %s\n", folder.c_str());
    const std::string& found = ioDataFolder();
    fprintf(to, "%s%s\n",
            found.empty() ? "None of them holds the show's files now." : "Now: ", found.c_str());
}

void mainReportError(const MainProgram* program, const std::string& error) {
    fprintf(stderr, "%s: %s\n", program->name, error.c_str());
}

// Without a display, the line says so and names the way to run the program without one.
static void reportNoDisplay(const char* programName, const std::string& why) {
    fprintf(stderr, "%s: %s; \"xvfb-run -a %s ...\" runs the program without one\n", programName, why.c_str(),
            programName);
}

// The one failure a viewer must hear about: without a window there is nothing to see. Where the
// display is what is missing, the line also says how to run without one.
static void reportNoWindow(const char* programName, const std::string& why) {
    std::string display;
    if (!windowOpenDisplay(&display))
        reportNoDisplay(programName, display);
    else
        fprintf(stderr, "%s: %s\n", programName, why.c_str());
}

bool mainCheckDisplay(const char* programName) {
    std::string why;
    if (windowOpenDisplay(&why))
        return true;
    reportNoDisplay(programName, why);
    return false;
}

// Without a data folder every picture, the font and the music would be missing: one line says where
// they were looked for, instead of a report per file and a blank show. True when the run can go on.
static bool dataFound(const char* programName) {
    if (!ioDataFolder().empty())
        return true;
    std::string looked;
    for (const std::string& folder : ioDataFolders())
        looked += (looked.empty() ? "" : ", ") + folder;
    fprintf(stderr, "%s: cannot find the data folder (looked in %s)\n", programName, looked.c_str());
    return false;
}

// A start at or past the end of the time line would end the run before its first frame: true, with
// one line saying so. A length below zero plays until the viewer quits.
static bool startsPastEnd(const char* programName, const MainSettings* given, float length) {
    if (!given->positionGiven || length < 0 || given->position < length)
        return false;
    // The start is quoted as typed: a time too large for the clock would read back as another.
    char end[TIME_TEXT_SIZE];
    convertSecondsToTime(length, end);
    fprintf(stderr, "%s: --changePosition %s is at or past the end of the time line (%s); nothing to play\n",
            programName, given->positionText ? given->positionText : "", end);
    return true;
}

bool mainStartsPastEnd(const char* programName, const MainSettings* given, const Timeline* timeline) {
    return timeline->length() > 0 && startsPastEnd(programName, given, timeline->length());
}

// Puts the clock back to time 0 on its chosen source and opens the show's window with the time
// line's caption; false, with the reason on standard error, when there is no data folder or no window.
static bool openWindow(const Timeline* timeline, const MainSettings* settings, const char* programName) {
    if (!dataFound(programName))
        return false;
    timerReset(); // a program may play a second time line after the first
    timerSetTickSource(s.hostClock ? s.hostClock : systemTicks);
    shareTime(timerGetTime());
    debugSetProgramName(programName); // the scenes' data file reports name the program
    windowInit(settings->width, settings->height, settings->fullscreen);
    std::string why;
    if (!windowShow(&why)) {
        reportNoWindow(programName, why);
        platformShutdown();
        return false;
    }
    windowSetTitle(timeline->caption);
    return true;
}

bool mainOpen(const Timeline* timeline, const MainSettings* settings, const char* programName) {
    if (!openWindow(timeline, settings, programName))
        return false;
    mainStartTimeline(timeline->registerScenes);
    return true;
}

// Sets the drawing state every scene starts from: the player brings it back after each scene.
static void setupOpenGl(void) {
    // The layer for this window: its defaults, the window's viewport, clear depth 1. A layer already
    // started on it (a second time line in one window) keeps its objects: a start again would
    // leave every texture the scenes keep from their first init naming nothing.
    if (!drawReady())
        drawInit(windowGetProcAddress, getWindowWidth(), getWindowHeight());
    drawEnable(DRAW_DEPTH_TEST);
    drawDepthFunc(DRAW_LEQUAL);
    drawEnable(DRAW_ALPHA_TEST);
    drawAlphaFunc(DRAW_GREATER, 0.1f);
    drawEnable(DRAW_LINE_SMOOTH);
    drawEnable(DRAW_POINT_SMOOTH);
    drawClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    resetViewport();
    // Eye-linear planes are set once; scenes switch the generation on when they need it.
    static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const DrawTexGenCoord coords[4] = {DRAW_GEN_S, DRAW_GEN_T, DRAW_GEN_R, DRAW_GEN_Q};
    for (int i = 0; i < 4; i++)
        drawTexGenEyePlane(coords[i], planes[i]);
}

// Drains the graphics errors a scene callback (or the set-up) left, telling each kind once per scene.
static void drainOpenGlErrors(void) {
    const PlayerScene* scene = getPlayerSceneCurrent();
    reportOpenGlErrors(scene ? scene->name : nullptr);
}

// Draws one frame of the loading bar at share r of the preparation into the back buffer.
static void drawLoadingBar(float r) {
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    perspective2dBegin(BAR_SPACE_WIDTH, BAR_SPACE_HEIGHT);
    int barEnd = (int)(300 + 200 * r);
    // 0.9 as a float on both sides, so the last frame (r = 1) fades to exactly 0.
    float fade = 1.0f - (r - BAR_FADE_START) / (1.0f - BAR_FADE_START);
    if (fade > 1.0f)
        fade = 1.0f;
    drawColor3f(0.6f * fade, 0.6f * fade, 0.6f * fade);
    drawBegin(DRAW_LINE_STRIP);
    drawVertex3f(295, 293, 0);
    drawVertex3f(505, 293, 0);
    drawVertex3f(505, 307, 0);
    drawVertex3f(295, 307, 0);
    drawVertex3f(295, 293, 0);
    drawEnd();
    drawColor3f(0.3f * fade, 0.3f * fade, 0.3f * fade);
    drawBegin(DRAW_QUADS);
    drawVertex2f(300, 298);
    drawVertex2f((float)barEnd, 298);
    drawVertex2f((float)barEnd, 302);
    drawVertex2f(300, 302);
    drawEnd();
    drawColor3f(1, 1, 1);
    perspective2dEnd();
    drawFlush(); // whatever the layer batched reaches the frame before it is shown
}

// Registers the time line's scenes and sets up the drawing state the loading bar's frames start from.
static void loadingBegin(void (*registerScenes)(void)) {
    playerSetCallbackCheck(drainOpenGlErrors);
    playerSetPlaylist(registerScenes);
    playerLoadScenes();
    setupOpenGl();
    drainOpenGlErrors();
    openGlExtensionsInit();
    drainOpenGlErrors();
    s.loading.steps = getPlayerSceneSize(); // a scene an init registers is prepared too
    s.loading.step = 0;
    s.loading.prepared = 0;
}

// One frame of the preparation: after the bar's last frame was shown, the next scene's init (or,
// with every scene prepared, the font); then the bar's next frame, unless a quit request (Escape,
// closing the window) came. The bar's last frame, faded out, is shown before the font opens.
static LoadingStep loadingFrame(void) {
    if (s.loading.step > 0) {
        if (s.loading.prepared >= getPlayerSceneSize()) {
            fontInit();
            return LOADING_DONE;
        }
        s.loading.prepared = playerPrepareNextScene();
    }
    if (isUserExit())
        return LOADING_QUIT;
    s.loading.step++;
    drawLoadingBar((float)s.loading.step / (float)(s.loading.steps + 1));
    return LOADING_DRAWN;
}

void mainStartTimeline(void (*registerScenes)(void)) {
    loadingBegin(registerScenes);
    while (loadingFrame() == LOADING_DRAWN)
        windowSwapBuffers();
}

void mainDrawFrame(void) {
    // Frames whose picture an effect takes are drawn off screen, where it takes them without a copy.
    frameBegin(getWindowWidth(), getWindowHeight());
    drawClear(DRAW_CLEAR_COLOR | DRAW_CLEAR_DEPTH);
    viewReset();
    playerRun();
    frameEnd();
}

// One frame of the show: reads the clock, then ends it (a MainLoopEnd) or draws and shows the frame
// (SHOW_GOES_ON, or MAIN_LOOP_STOPPED when the hook says stop after it).
static int showFrame(MainFrameHook afterFrame, void* data, bool paced) {
    mainReadClock(); // the frame's one reading: the end test, the input and the scenes share it
    if (timerIsEnd())
        return MAIN_LOOP_END_OF_SHOW;
    if (isUserExit())
        return MAIN_LOOP_VIEWER_QUIT;
    mainDrawFrame();
    bool more = !afterFrame || afterFrame(data);
    drawFlush(); // whatever the layer batched reaches the frame before it is shown
    windowSwapBuffers();
    if (!more)
        return MAIN_LOOP_STOPPED;
    // On the desktop the loop sleeps the rest of a short frame; in the page the sleep does nothing,
    // as the browser's animation frames pace the show.
    uint32_t wait = paced ? timerAdjustFramerate() : 0;
    if (wait > 0)
        systemDelay(wait);
    return SHOW_GOES_ON;
}

bool mainLoopStep(MainFrameHook afterFrame, void* data, bool paced, MainLoopEnd* end) {
    int result = showFrame(afterFrame, data, paced);
    if (result == SHOW_GOES_ON)
        return true;
    *end = (MainLoopEnd)result;
    return false;
}

MainLoopEnd mainLoop(MainFrameHook afterFrame, void* data, bool paced) {
    MainLoopEnd end = MAIN_LOOP_END_OF_SHOW;
    while (mainLoopStep(afterFrame, data, paced, &end)) {
    }
    return end;
}

void mainClose(void) {
    playerDeinit();
    playerSetPlaylist(nullptr);
    playerSetCallbackCheck(nullptr);
    drawDeinit(); // the context ends with the window
    windowDeinit();
    fontDeinit();
}

void mainSetFrameHook(MainFrameHook hook, void* data) {
    s.frameHook = hook;
    s.frameHookData = data;
}

const MainSettings* mainGetSettings(void) {
    return &s.settings;
}

// Ends the run with the exit status: no frame follows.
static bool endRun(int status) {
    s.stage = MAIN_STAGE_END;
    s.status = status;
    return false;
}

// Opens the show's window (the dialog's, if any, is closed) and begins the loading bar. False, with
// the run ended, when there is no data folder or no window.
static bool openShow(void) {
    if (!openWindow(s.timeline, &s.settings, s.program->name))
        return endRun(1);
    loadingBegin(s.timeline->registerScenes);
    s.stage = MAIN_STAGE_LOADING;
    return true;
}

// After the preparation: refuses a start past the end of a time line whose length its scenes set,
// then starts the music and the clock, and moves the show to the start asked for.
static bool beginShow(void) {
    const Timeline* timeline = s.timeline;
    if (startsPastEnd(s.program->name, &s.settings, timeline->length())) {
        mainClose();
        return endRun(1);
    }
    // A time line without music (a tool) plays silent, whatever the options say.
    s.music = !s.settings.muted && timeline->music && timeline->music();
    if (s.music) {
        soundInit();
        soundAddSongToPlaylist(timeline->music(), "", (int)timeline->length());
        soundPlaySong(0);
        windowSetTitle(soundGetCaption()); // the song's caption replaces the time line's
    }
    timerInit(timeline->length());
    if (s.settings.positionGiven)
        mainSeek(s.settings.position);
    drawClearColor(0, 0, 0, 1);
    s.stage = MAIN_STAGE_SHOW;
    return true;
}

// Shuts the show down in order: the scenes, the music, the context, the window, the font.
static void endShow(void) {
    playerDeinit();
    playerSetPlaylist(nullptr);
    playerSetCallbackCheck(nullptr);
    if (s.music)
        soundDeinit();
    s.music = false;
    drawDeinit(); // the context ends with the window
    windowDeinit();
    fontDeinit();
}

// Takes the viewer's choices from the dialog's widgets: the demo button sets the show's window and
// music from its boxes.
static void takeDialogChoices(void) {
    if (get_gui_component(MENU_DEMO_BUTTON)->value != 1)
        return;
    s.settings.fullscreen = get_gui_component(MENU_FULLSCREEN_CHECK)->value;
    s.settings.muted = get_gui_component(MENU_MUSIC_CHECK)->value == 0;
    s.settings.width = DIALOG_WIDTH;
    s.settings.height = DIALOG_HEIGHT;
}

bool mainStart(int argc, char** argv, const Timeline* timeline, const MainProgram* program,
               const MainSettings* defaults) {
    const char* programName = program->name;
    s.timeline = timeline;
    s.program = program;
    s.music = false;
    MainSettings standard; // the settings every program starts from unless it hands in its own
    s.settings = defaults ? *defaults : standard;
    std::string error;
    switch (mainReadOptions(argc, argv, program, &s.settings, &error)) {
    case MAIN_OPTIONS_HELP:
        mainPrintUsage(stdout, program, defaults);
        return endRun(0);
    case MAIN_OPTIONS_BAD:
        mainReportError(program, error);
        return endRun(1);
    case MAIN_OPTIONS_OK:
        break;
    }
    // A time line whose length is known before its scenes are registered (the show's and the
    // showcase's) is checked before anything opens; any other once they are registered.
    if (mainStartsPastEnd(programName, &s.settings, timeline) || !dataFound(programName))
        return endRun(1);
    if (!mainCheckDisplay(programName))
        return endRun(1);
    if (!s.settings.showMenu)
        return openShow();
    // The dialog starts the audio system too; a missing device is told once, when the music starts.
    trackerQuietOutputLibraries();
    std::string why;
    if (!menuOpen(&why)) {
        reportNoWindow(programName, why);
        platformShutdown();
        return endRun(1);
    }
    s.stage = MAIN_STAGE_DIALOG;
    return true;
}

bool mainFrame(void) {
    // Stages change within a pass, so each pass shows exactly one frame: the dialog's last choice
    // opens the show's window and shows the loading bar's first frame, the preparation's end shows
    // the show's first frame.
    if (s.stage == MAIN_STAGE_DIALOG) {
        MenuState state = menuFrame();
        if (state == MENU_RUNNING) {
            windowSwapBuffers();
            return true;
        }
        menuClose();
        if (state == MENU_QUIT) {
            platformShutdown();
            return endRun(0);
        }
        takeDialogChoices();
        if (!openShow())
            return false;
    }
    if (s.stage == MAIN_STAGE_LOADING) {
        // Escape during the preparation ends it; the show then ends at its first frame, as it would
        // with Escape pressed at any time.
        if (loadingFrame() == LOADING_DRAWN) {
            windowSwapBuffers();
            return true;
        }
        if (!beginShow())
            return false;
    }
    if (s.stage == MAIN_STAGE_SHOW) {
        if (showFrame(s.frameHook, s.frameHookData, true) == SHOW_GOES_ON)
            return true;
        endShow();
        return endRun(0);
    }
    return false;
}

MainStage mainGetStage(void) {
    return s.stage;
}

int mainGetStatus(void) {
    return s.status;
}

void mainSetHostDrivesFrames(bool on) {
    s.hostDrivesFrames = on;
}

bool mainGetHostDrivesFrames(void) {
    return s.hostDrivesFrames;
}

int mainRun(int argc, char** argv, const Timeline* timeline, const MainProgram* program,
            const MainSettings* defaults) {
    if (!mainStart(argc, argv, timeline, program, defaults))
        return mainGetStatus();
    if (s.hostDrivesFrames)
        return MAIN_RUN_GOES_ON;
    while (mainFrame()) {
    }
    return mainGetStatus();
}
