// Timeline player. Holds a time line: scenes with time windows and init/run/deinit callbacks,
// prepared one by one and run once per frame in registration order at the time the host hands in.
// Also the home of the minutes-and-seconds time notation and of the syncs and scene variables that
// scenes use inside their windows. Depends on the drawing layer only (matrix and state saved around
// each scene); the host registers the time line, sets each frame's time and checks the graphics
// errors each callback left.
#include "player/player.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "render/draw.h"
#include "tracks/track.h" // tracks that drive scene variables

// Time notation: the remainder after the seconds is read into a buffer of this size, so at most
// 7 characters of it (the point and six digits) take part.
static const int TIME_REMAINDER_SIZE = 8;
static const int TIME_FORMAT_LIMIT = 21; // the formatters write at most 20 characters and a terminator
// A window sync ends this long before its end time, so a frame that lands just short of the end
// still reports the ending.
static const float SYNC_END_MARGIN = 0.005f;
static PlayerScene* playerSceneHead = nullptr;     // first registered scene
static PlayerScene* playerSceneTail = nullptr;     // last registered scene
static int playerSceneSize = 0;                    // number of registered scenes
static PlayerScene* playerSceneCurrent = nullptr;  // scene whose callback runs now, or null
static void (*playlistFunction)(void) = nullptr;   // registers the scenes; null: no scenes
static PlayerScene* playerScenePrepared = nullptr; // last scene whose init has run, or null
static int playerScenesPrepared = 0;               // number of scenes whose init has run
static float playerTime = 0.0f;                    // time (s) of the frame being drawn
static const TrackList* playerTracks = nullptr;    // tracks that drive scene variables, or null
static double playerRow = 0.0;                     // the music's row (fractional) at the frame's time
// Frame number, advanced by every playerSetTime; scenes remember the frame of their last update, so
// a second update in the same frame cannot advance a sync twice. 0 is never a frame.
static unsigned playerFrame = 1;
static void (*callbackCheck)(void) = nullptr; // called after each scene callback, or null

// Time notation ------------------------------------------------------------------------------

// Reads a decimal integer as scanf's %d does (leading white space, optional sign, digits), clamped
// to the int range instead of overflowing. Returns false when no digit follows.
static bool readInteger(const char** text, int* value) {
    const char* p = *text;
    while (isspace((unsigned char)*p))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!isdigit((unsigned char)*p))
        return false;
    long long n = 0;
    while (isdigit((unsigned char)*p)) {
        if (n <= (long long)INT_MAX + 1)
            n = n * 10 + (*p - '0');
        p++;
    }
    if (negative)
        n = -n;
    *value = (int)(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n);
    *text = p;
    return true;
}

float convertTimeToSeconds(const char* text) {
    if (!text || strcmp(text, "N/A") == 0)
        return -1.0f;
    if (*text == '#')
        text++;
    int minutes = 0, seconds = 0;
    char remainder[TIME_REMAINDER_SIZE] = "";
    // As "%d:%d%s": each part is read only when the ones before it matched.
    if (readInteger(&text, &minutes) && *text == ':') {
        text++;
        if (readInteger(&text, &seconds)) {
            while (isspace((unsigned char)*text))
                text++;
            size_t n = 0;
            while (text[n] && !isspace((unsigned char)text[n]) && n < sizeof remainder - 1) {
                remainder[n] = text[n];
                n++;
            }
            remainder[n] = '\0';
        }
    }
    if (remainder[0] != '\0' && remainder[0] != '.')
        return -2.0f;
    float fraction = (float)strtod(remainder, nullptr);
    double whole = (double)minutes * 60.0 + (double)seconds;
    return (float)whole + fraction;
}

// Skips a run of decimal digits; false when there is none.
static bool skipDigits(const char** p) {
    const char* start = *p;
    while (isdigit((unsigned char)**p))
        (*p)++;
    return *p != start;
}

bool parseStartTime(const char* text, float* seconds) {
    if (!text)
        return false;
    const char* p = text[0] == '#' ? text + 1 : text;
    while (isspace((unsigned char)*p))
        p++;
    // The whole text must be minutes[:seconds[.fraction]]: convertTimeToSeconds reads what it can of
    // the front, so "0:nan" would be 0:00 and "1.5" one minute.
    if (!skipDigits(&p))
        return false;
    if (*p == ':') {
        p++;
        if (!skipDigits(&p))
            return false;
        while (isspace((unsigned char)*p))
            p++;
        if (*p == '.') {
            p++;
            skipDigits(&p);
        }
    }
    while (isspace((unsigned char)*p))
        p++;
    if (*p != '\0')
        return false;
    float t = convertTimeToSeconds(text);
    if (!(t >= 0.0f) || !isfinite(t))
        return false;
    *seconds = t;
    return true;
}

// Truncates toward zero into the int range; NaN gives 0.
static int truncateToInt(double x) {
    if (!(x == x))
        return 0;
    if (x <= (double)INT_MIN)
        return INT_MIN;
    if (x >= (double)INT_MAX)
        return INT_MAX;
    return (int)x;
}

static void formatTime(float seconds, char* out, const char* format) {
    double x = seconds;
    int minutes = truncateToInt(x / 60.0);
    int secs = truncateToInt(x - (double)minutes * 60.0);
    int milliseconds = truncateToInt((x - floor(x)) * 1000.0);
    snprintf(out, TIME_FORMAT_LIMIT, format, minutes, secs, milliseconds);
}

void convertSecondsToTime(float seconds, char* out) {
    formatTime(seconds, out, "%d:%02d.%03d");
}

void convertSecondsToAbsoluteTime(float seconds, char* out) {
    formatTime(seconds, out, "#%d:%02d.%03d");
}

static bool isAbsolute(const char* text) {
    return text && text[0] == '#';
}

// Scenes -------------------------------------------------------------------------------------

PlayerScene* addPlayerScene(const char* name, const char* start, const char* end, PlayerSceneCallback init,
                            PlayerSceneCallback run, PlayerSceneCallback deinit) {
    PlayerScene* scene = (PlayerScene*)calloc(1, sizeof(PlayerScene));
    if (!scene)
        return nullptr;
    scene->name = name;
    scene->start = convertTimeToSeconds(start);
    // An end without "#" is the scene's length.
    scene->end = isAbsolute(end) ? convertTimeToSeconds(end) : scene->start + convertTimeToSeconds(end);
    scene->init = init;
    scene->run = run;
    scene->deinit = deinit;
    scene->sceneStart = scene->start;
    scene->sceneEnd = scene->end;
    if (playerSceneTail)
        playerSceneTail->next = scene;
    else
        playerSceneHead = scene;
    playerSceneTail = scene;
    playerSceneSize++;
    return scene;
}

PlayerScene* getPlayerScene(const char* name) {
    if (!name)
        return nullptr;
    for (PlayerScene* s = playerSceneHead; s; s = s->next)
        if (s->name && strcmp(s->name, name) == 0)
            return s;
    return nullptr;
}

void populateSceneTime(PlayerScene* scene) {
    float now = playerTime;
    scene->sceneStart = scene->start;
    scene->sceneEnd = scene->end;
    scene->time = now;
    scene->progress = (now - scene->start) / (scene->end - scene->start);
    scene->timeLeft = scene->end - now;
    for (Sync* sync = scene->syncs; sync; sync = sync->next)
        populateSyncTime(sync);
}

void playScene(const char* name, PlayerScene* scene) {
    if (!scene)
        scene = getPlayerScene(name);
    if (!scene)
        return;
    // The calling scene owns the matrix, drawing and error state here: nothing is saved or drained.
    populateSceneTime(scene);
    updateSceneVariables(scene);
    if (scene->run)
        scene->run(scene);
}

static void checkCallback(void) {
    if (callbackCheck)
        callbackCheck();
}

void playerSetCallbackCheck(void (*check)(void)) {
    callbackCheck = check;
}

void playerSetTime(float seconds) {
    playerTime = seconds;
    playerFrame++;
    if (playerFrame == 0) // 0 stands for "never updated"
        playerFrame = 1;
}

float playerGetTime(void) {
    return playerTime;
}

void playerSetTracks(const TrackList* tracks) {
    playerTracks = tracks;
}

void playerSetRow(double row) {
    playerRow = row;
}

void playerRun(void) {
    float now = playerTime;
    for (PlayerScene* scene = playerSceneHead; scene; scene = scene->next) {
        if (!(now >= scene->start && scene->run && now < scene->end))
            continue;
        playerSceneCurrent = scene;
        // Each scene starts from the state the set-up left, whatever the scene before it changed.
        drawPushMatrix();
        drawPushState();
        populateSceneTime(scene);
        updateSceneVariables(scene);
        scene->run(scene);
        drawPopState();
        drawPopMatrix();
        checkCallback();
    }
    playerSceneCurrent = nullptr;
}

void playerSetPlaylist(void (*registerScenes)(void)) {
    playlistFunction = registerScenes;
}

void playerLoadScenes(void) {
    if (playlistFunction)
        playlistFunction();
}

int playerPrepareNextScene(void) {
    PlayerScene* scene = playerScenePrepared ? playerScenePrepared->next : playerSceneHead;
    if (!scene)
        return playerScenesPrepared;
    playerSceneCurrent = scene;
    if (scene->init) {
        scene->init(scene);
        checkCallback();
    }
    playerSceneCurrent = nullptr;
    playerScenePrepared = scene;
    return ++playerScenesPrepared;
}

void playerInit(void) {
    playerLoadScenes();
    while (playerPrepareNextScene() < playerSceneSize) {
    }
}

void cleanPlayerScene(void) {
    PlayerScene* scene = playerSceneHead;
    while (scene) {
        playerSceneCurrent = scene;
        if (scene->deinit) {
            scene->deinit(scene);
            checkCallback();
        }
        for (SceneVariable* v = scene->variables; v;) {
            SceneVariable* next = v->next;
            free(v);
            v = next;
        }
        for (Sync* s = scene->syncs; s;) {
            Sync* next = s->next;
            free(s);
            s = next;
        }
        PlayerScene* next = scene->next;
        free(scene);
        scene = next;
    }
    playerSceneHead = playerSceneTail = nullptr;
    playerSceneSize = 0;
    playerSceneCurrent = nullptr;
    playerScenePrepared = nullptr;
    playerScenesPrepared = 0;
}

void playerDeinit(void) {
    cleanPlayerScene();
}

int getPlayerSceneSize(void) {
    return playerSceneSize;
}

PlayerScene* getPlayerSceneHead(void) {
    return playerSceneHead;
}

PlayerScene* getPlayerSceneCurrent(void) {
    return playerSceneCurrent;
}

// Syncs --------------------------------------------------------------------------------------

Sync* addSync(PlayerScene* scene, const char* start, const char* end) {
    if (!scene)
        return nullptr;
    Sync* sync = (Sync*)calloc(1, sizeof(Sync));
    if (!sync)
        return nullptr;
    sync->state = SYNC_WAITING;
    sync->mode = SYNC_WINDOW;
    float a = convertTimeToSeconds(start);
    float b = convertTimeToSeconds(end);
    // A scene without a start ("N/A") counts its syncs from the start of the show.
    float base = scene->sceneStart < 0 ? 0.0f : scene->sceneStart;
    sync->start = isAbsolute(start) ? a : base + a;
    sync->end = isAbsolute(end) ? b : sync->start + b;
    sync->triggerStart = sync->start;
    sync->triggerEnd = sync->end;
    if (scene->syncsTail)
        scene->syncsTail->next = sync;
    else
        scene->syncs = sync;
    scene->syncsTail = sync;
    return sync;
}

Sync* addSyncAfterLast(PlayerScene* scene, const char* start, const char* end) {
    if (!scene)
        return nullptr;
    if (!scene->syncsTail)
        return addSync(scene, start, end);
    float x = convertTimeToSeconds(start) + scene->syncsTail->end;
    // Through the absolute notation, so the start is cut to whole milliseconds.
    char text[TIME_TEXT_SIZE];
    convertSecondsToAbsoluteTime(x, text);
    return addSync(scene, text, end);
}

void setTriggerSync(Sync* sync, const char* period) {
    if (!sync)
        return;
    sync->mode = SYNC_TRIGGER;
    sync->triggerLength = convertTimeToSeconds(period);
    sync->triggerEnd = sync->triggerStart + sync->triggerLength;
}

void populateSyncTime(Sync* sync) {
    float now = playerTime;
    sync->time = now;
    if (sync->mode == SYNC_TRIGGER) {
        float periodStart = sync->triggerStart - sync->triggerLength;
        sync->timeLeft = sync->triggerEnd - now;
        sync->progress = (now - periodStart) / (sync->triggerStart - periodStart);
    } else {
        sync->timeLeft = sync->end - now;
        sync->progress = (now - sync->start) / (sync->end - sync->start);
    }
}

int isSync(Sync* sync) {
    if (!sync || sync->state <= SYNC_WAITING)
        return 0;
    if (sync->mode == SYNC_TRIGGER) {
        // Consume the firing: the next one is due a period after this frame's time.
        sync->state = SYNC_WAITING;
        sync->triggerStart = sync->time + sync->triggerLength;
        sync->triggerEnd = sync->triggerStart + sync->triggerLength;
    }
    return 1;
}

int checkSync(PlayerScene* scene, Sync* sync, const char* start, const char* end) {
    if (!scene || !sync)
        return 0;
    sync->next = nullptr;
    sync->state = SYNC_WAITING;
    float a = convertTimeToSeconds(start);
    float b = convertTimeToSeconds(end);
    populateSyncTime(sync);
    sync->progress = 0;
    sync->start = isAbsolute(start) ? a : a + scene->sceneStart;
    // A relative end counts from the scene's start plus the start value, even for an absolute start.
    sync->end = isAbsolute(end) ? b : a + scene->sceneStart + b;
    float t = scene->time;
    if (t >= sync->end - SYNC_END_MARGIN) {
        sync->state = SYNC_DONE;
        return 0;
    }
    if (t >= sync->start) {
        sync->state = SYNC_ACTIVE;
        populateSyncTime(sync);
        return 1;
    }
    return 0;
}

// A variable with a track of its name ("scene:variable") that holds keys takes the track's value at
// the frame's row instead of its stored value; the stored value stays, so without the track the
// variable is as it was.
static void applyTrack(const PlayerScene* scene, SceneVariable* v) {
    if (!playerTracks || !scene->name || !v->name)
        return;
    const Track* track = trackFind(playerTracks, std::string(scene->name) + ":" + v->name);
    if (!track || track->keys.empty())
        return;
    double value = trackGetValue(track, playerRow);
    if (v->type == VARIABLE_DECIMAL)
        *(float*)v->target = (float)value;
    else if (v->type == VARIABLE_INTEGER)
        *(int*)v->target = truncateToInt((float)value);
}

void updateSceneVariables(PlayerScene* scene) {
    // Once a frame: the player updates every scene before its run, and a scene or a test may still
    // call this; a second update would take a window's one-update ending away before it is seen.
    if (!scene || scene->updatedFrame == playerFrame)
        return;
    scene->updatedFrame = playerFrame;
    float t = scene->time;
    for (Sync* sync = scene->syncs; sync; sync = sync->next) {
        if (sync->state == SYNC_DONE)
            continue;
        populateSyncTime(sync);
        if (sync->mode == SYNC_WINDOW) {
            if (t >= sync->end - SYNC_END_MARGIN) {
                if (sync->state == SYNC_ACTIVE) {
                    sync->state = SYNC_ENDED;
                    sync->progress = 1.0f;
                } else {
                    sync->state = SYNC_DONE;
                }
            } else {
                sync->state = t >= sync->start ? SYNC_ACTIVE : SYNC_WAITING;
            }
        } else if (sync->mode == SYNC_TRIGGER) {
            if (t >= sync->end)
                sync->state = SYNC_DONE;
            else
                sync->state = t >= sync->triggerStart ? SYNC_ACTIVE : SYNC_WAITING;
        }
    }
    for (SceneVariable* v = scene->variables; v; v = v->next) {
        if (v->type == VARIABLE_DECIMAL || v->type == VARIABLE_INTEGER)
            memcpy(v->target, &v->value, sizeof v->value);
        applyTrack(scene, v);
    }
}

// Scene variables ----------------------------------------------------------------------------

static SceneVariable* addVariable(PlayerScene* scene, const char* name, SceneVariableType type,
                                  void* target) {
    if (!scene || !target)
        return nullptr;
    SceneVariable* v = (SceneVariable*)calloc(1, sizeof(SceneVariable));
    if (!v)
        return nullptr;
    v->name = name;
    v->type = type;
    v->scene = scene;
    v->target = target;
    memcpy(&v->value, target, sizeof v->value);
    if (scene->variablesTail)
        scene->variablesTail->next = v;
    else
        scene->variables = v;
    scene->variablesTail = v;
    return v;
}

SceneVariable* addVariableDecimal(PlayerScene* scene, const char* name, float* target) {
    return addVariable(scene, name, VARIABLE_DECIMAL, target);
}

SceneVariable* addVariableInteger(PlayerScene* scene, const char* name, int* target) {
    return addVariable(scene, name, VARIABLE_INTEGER, target);
}

SceneVariable* getVariable(PlayerScene* scene, const char* name) {
    if (!scene || !name)
        return nullptr;
    for (SceneVariable* v = scene->variables; v; v = v->next)
        if (v->name && strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

void setVariable(PlayerScene* scene, SceneVariable* variable, const char* name, float value) {
    if (!scene)
        return;
    if (!variable || variable->scene != scene)
        variable = getVariable(scene, name);
    if (!variable)
        return;
    if (variable->type == VARIABLE_DECIMAL) {
        variable->value.decimal = value;
        *(float*)variable->target = value;
    } else if (variable->type == VARIABLE_INTEGER) {
        variable->value.integer = truncateToInt(value);
        *(int*)variable->target = variable->value.integer;
    }
}
