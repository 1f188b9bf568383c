// Timeline player: the time notation of the show script, the ordered list of scenes with their
// time windows and callbacks, and the syncs and scene variables that scenes use to time events and
// expose tunable values inside their windows. The host hands in the time line and each frame's time.
#pragma once

struct PlayerScene;
struct TrackList;
struct Sync;
struct SceneVariable;

// A scene callback receives the scene's own record.
typedef void (*PlayerSceneCallback)(PlayerScene* scene);

// One scene on the time line, owned by the player from registration to playerDeinit.
struct PlayerScene {
    const char* name;           // caller's string, not copied; several scenes may share a name
    float start;                // show time (s) at which the window opens
    float end;                  // show time (s) at which the window closes (exclusive)
    PlayerSceneCallback init;   // once during preparation, or null
    PlayerSceneCallback run;    // every frame inside the window, or null
    PlayerSceneCallback deinit; // once at shut-down, or null
    float progress;             // (time - start) / (end - start) at the last refresh
    float time;                 // show time (s) at the last refresh
    float timeLeft;             // end - time (s) at the last refresh
    float sceneStart;           // copy of start; base of the scene's relative sync times
    float sceneEnd;             // copy of end
    SceneVariable* variables;   // the scene's variables in order of creation
    SceneVariable* variablesTail;
    Sync* syncs; // the scene's syncs in order of creation
    Sync* syncsTail;
    PlayerScene* next;     // next scene in registration order
    unsigned updatedFrame; // player frame of the last updateSceneVariables (0: never)
};

// How a sync times its event.
enum SyncMode {
    SYNC_WINDOW = 1,  // active from start to end, then reports its end for one update
    SYNC_TRIGGER = 2, // fires once per period from start to end
};

// Where a sync stands at its last update.
enum SyncState {
    SYNC_DONE = -1,   // past its end; no longer updated
    SYNC_WAITING = 0, // before its start, or (trigger) between firings
    SYNC_ACTIVE = 1,  // inside its window, or (trigger) firing
    SYNC_ENDED = 2,   // window mode: the update on which the window closed
};

// A timed window or a periodic trigger inside a scene.
struct Sync {
    SyncState state;
    SyncMode mode;
    float progress;      // window: share of the window passed; trigger: share of the period passed
    float time;          // show time (s) at the last refresh
    float timeLeft;      // window: end - time; trigger: triggerEnd - time (s)
    float start;         // show time (s) at which the window opens
    float end;           // show time (s) at which the window closes
    float triggerLength; // trigger period (s)
    float triggerStart;  // trigger: show time (s) from which the next firing is due
    float triggerEnd;    // trigger: triggerStart + triggerLength
    Sync* next;
};

// What a scene variable's target is.
enum SceneVariableType {
    VARIABLE_DECIMAL = 0, // a float
    VARIABLE_INTEGER = 1, // an int
};

// A named binding of one of the program's float or integer variables.
struct SceneVariable {
    const char* name;       // caller's string, not copied
    SceneVariableType type; // what target points at
    PlayerScene* scene;     // the owning scene
    void* target;           // the bound program variable (4 bytes)
    union {
        float decimal;
        int integer;
    } value; // stored value, written to the target on every update
    SceneVariable* next;
};

// Time notation -----------------------------------------------------------------------------

// Buffer size that holds any text written by the time formatters.
const int TIME_TEXT_SIZE = 28;

// Parses "[#]m:s[.fraction]" into seconds; -1 for no time (null or "N/A"), -2 when malformed.
float convertTimeToSeconds(const char* text);
// Reads a start time a person gave (on a command line): false unless the whole text is
// minutes[:seconds[.fraction]] and not negative, so "N/A", words, "0:nan" and "-0:30" are refused.
bool parseStartTime(const char* text, float* seconds);
// Writes seconds as "m:ss.mmm" into out (at least 21 bytes).
void convertSecondsToTime(float seconds, char* out);
// Writes seconds as the absolute time "#m:ss.mmm" into out (at least 21 bytes).
void convertSecondsToAbsoluteTime(float seconds, char* out);

// Scenes ------------------------------------------------------------------------------------

// Registers a scene at the end of the time line; an end without "#" is the scene's length.
PlayerScene* addPlayerScene(const char* name, const char* start, const char* end, PlayerSceneCallback init,
                            PlayerSceneCallback run, PlayerSceneCallback deinit);
// The first registered scene with exactly this name, or null.
PlayerScene* getPlayerScene(const char* name);
// Updates one scene (timing, syncs, variables) and draws it now, whatever its window: the given
// record, else the one found by name.
void playScene(const char* name, PlayerScene* scene);
// Refreshes a scene's timing fields and those of all its syncs from the player's time.
void populateSceneTime(PlayerScene* scene);
// Sets the function that registers the time line's scenes (null: an empty time line).
void playerSetPlaylist(void (*registerScenes)(void));
// Registers the time line's scenes (through the function playerSetPlaylist set); runs no init.
void playerLoadScenes(void);
// Runs the init of the next scene not yet prepared; returns how many scenes are prepared now.
int playerPrepareNextScene(void);
// Registers the time line's scenes and runs every scene's init in registration order.
void playerInit(void);
// Sets the time (s) of the frame about to be drawn; each call starts a new frame.
void playerSetTime(float seconds);
// The time (s) playerSetTime last set (0 before any).
float playerGetTime(void);
// Hands the player the tracks that drive scene variables (null: none); the list must outlive its use.
void playerSetTracks(const TrackList* tracks);
// Sets the music's row (fractional) at the frame's time, where the tracks are read.
void playerSetRow(double row);
// Runs every scene whose window holds the player's time, in registration order: each is updated
// (timing, syncs, variables) and then run, between a saved and restored matrix and drawing state.
void playerRun(void);
// Sets the function called after each scene callback (init, run, deinit), e.g. to drain the
// graphics errors it left; null for none.
void playerSetCallbackCheck(void (*check)(void));
// Calls every scene's deinit and frees the time line.
void playerDeinit(void);
// The work of playerDeinit.
void cleanPlayerScene(void);
// Number of registered scenes.
int getPlayerSceneSize(void);
// The first registered scene (walk on with next), or null.
PlayerScene* getPlayerSceneHead(void);
// The scene whose callback is running, or null.
PlayerScene* getPlayerSceneCurrent(void);

// Time lines ----------------------------------------------------------------------------------

// What a program plays: the function that registers its scenes, its length and its music.
struct Timeline {
    const char* caption;          // window caption until the music's caption replaces it
    void (*registerScenes)(void); // registers the scenes with the player (and sets the length)
    float (*length)(void);        // seconds once registerScenes has run; -1 plays until the viewer quits
    const char* (*music)(void);   // module file played with it (relative to the working directory), or null
};

// Syncs and scene variables -------------------------------------------------------------------

// New window-mode sync; times without "#" count from the scene's start (the end is a length).
Sync* addSync(PlayerScene* scene, const char* start, const char* end);
// New sync whose start counts from the end of the scene's last sync.
Sync* addSyncAfterLast(PlayerScene* scene, const char* start, const char* end);
// Switches a sync to trigger mode with the given period; the first firing is due at its start.
void setTriggerSync(Sync* sync, const char* period);
// Window mode: 1 while active or on the update where it ended. Trigger mode: 1 once per firing.
int isSync(Sync* sync);
// Tests an ad-hoc window on a caller-owned record, recomputed from the texts on every call.
int checkSync(PlayerScene* scene, Sync* sync, const char* start, const char* end);
// Refreshes a sync's time, timeLeft and progress from the player's time.
void populateSyncTime(Sync* sync);
// Advances every sync's state, then writes every variable's stored value to its target; once a
// frame: a second call for the same scene in the same frame does nothing.
void updateSceneVariables(PlayerScene* scene);
// Binds a float program variable under a name.
SceneVariable* addVariableDecimal(PlayerScene* scene, const char* name, float* target);
// Binds an integer program variable under a name.
SceneVariable* addVariableInteger(PlayerScene* scene, const char* name, int* target);
// The scene's first variable with exactly this name, or null.
SceneVariable* getVariable(PlayerScene* scene, const char* name);
// Sets a variable (given, or found by name) and its target; integers are truncated toward zero.
void setVariable(PlayerScene* scene, SceneVariable* variable, const char* name, float value);
