// The minimal show's time line: which scenes play when, in drawing order, and how long it lasts.
// Depends on the player (registering scenes) and the glow effect.
#include "timeline.h"

#include "effects/glow.h"
#include "player/player.h"
#include "scenes.h"

static const char* const LENGTH = "0:04";

// Called by the engine once its window is open; each scene's init runs after this, in this order.
static void registerScenes(void) {
    // A start and an end with "#" are show times; an end without "#" would be the window's length.
    addPlayerScene("BACKDROP", "0:00", "#0:04", backdropInit, backdropRun, backdropDeinit);
    addPlayerScene("SQUARE", "0:00", "#0:04", squareInit, squareRun, squareDeinit);
    // An effect treats what the scenes drew before it, so it is registered after them.
    addPlayerScene("GLOW", "0:00", "#0:04", glowInit, glowRun, glowDeinit);
}

static float length(void) {
    return convertTimeToSeconds(LENGTH);
}

const Timeline* minimalTimeline(void) {
    // Caption, scenes, length (seconds), music (null: the show plays silent).
    static const Timeline timeline = {"Minimal", registerScenes, length, nullptr};
    return &timeline;
}
