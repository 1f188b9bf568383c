// Timeline player: the time notation of the show script, the ordered list of scenes with their
// time windows and callbacks, the loading bar, and the syncs and scene variables that scenes use
// to time events and expose tunable values inside their windows.
#pragma once

struct PlayerScene;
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
    PlayerScene* next; // next scene in registration order
};

// A timed window (mode 1) or a periodic trigger (mode 2) inside a scene.
struct Sync {
    int state;           // 0 waiting, 1 active, 2 ended (window mode, one update), -1 done
    int mode;            // 1 window, 2 trigger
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

// A named binding of one of the program's float or integer variables.
struct SceneVariable {
    const char* name;   // caller's string, not copied
    int type;           // 0 decimal (float target), 1 integer (int target)
    PlayerScene* scene; // the owning scene
    void* target;       // the bound program variable (4 bytes)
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
// Draws one scene now, whatever its window: the given record, else the one found by name.
void playScene(const char* name, PlayerScene* scene);
// Refreshes a scene's timing fields and those of all its syncs from the show time.
void populateSceneTime(PlayerScene* scene);
// Registers the show, sets up OpenGL, prepares every scene behind the loading bar.
void playerInit(void);
// Runs every scene whose window holds the show time, in registration order.
void playerRun(void);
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
// Runs the loading bar and every scene's init, then opens the font (the preparation step of playerInit).
void playerPrepareScenes(void);
// Sets the OpenGL state every scene relies on (the set-up step of playerInit).
void playerSetupOpenGl(void);
// Replaces the function that registers the show's scenes (null: the show script); for other shows and tests.
void playerSetPlaylist(void (*registerScenes)(void));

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
// Refreshes a sync's time, timeLeft and progress from the show time.
void populateSyncTime(Sync* sync);
// Advances every sync's state, then writes every variable's stored value to its target.
void updateSceneVariables(PlayerScene* scene);
// Binds a float program variable under a name.
SceneVariable* addVariableDecimal(PlayerScene* scene, const char* name, float* target);
// Binds an integer program variable under a name.
SceneVariable* addVariableInteger(PlayerScene* scene, const char* name, int* target);
// The scene's first variable with exactly this name, or null.
SceneVariable* getVariable(PlayerScene* scene, const char* name);
// Sets a variable (given, or found by name) and its target; integers are truncated toward zero.
void setVariable(PlayerScene* scene, SceneVariable* variable, const char* name, float value);
