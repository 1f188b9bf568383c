// The GLOBALS scene and the shared scene effects. The scene runs first on every frame of the show
// and only keeps two trigger syncs ticking: one paces the jitter of the shaking text (20 times a
// second), the other the typewriter (every 0.4 s). The text effects take positions as fractions of
// the screen and draw in the caller's pixel projection of the 1280 x 720 screen.
#include "scenes/scene_globals.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/window.h"
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "render/image.h"

static const int WRITER_BUFFER_SIZE = 512;         // typed text, cursor and terminator
static const float LABEL_X = 0.1f, LABEL_Y = 0.9f; // the label and the typed text (fractions of the screen)
static const float TEXT_FADE_SECONDS = 2.0f;
static const int SHARED_PICTURES = 16; // pictures loaded once for every scene that asks
static const int RANDOM_WORDS = 31;    // the random generator's words, its longer lag
static const int RANDOM_LAG = 3;       // its shorter lag
static const int RANDOM_WARM_UP = 310; // steps run after seeding, before the first number

// A picture file some scene loaded, kept so the next scene asking for it gets the same texture.
struct SharedPicture {
    char path[256];
    Texture texture;
};

static Sync* text_shake_sync = nullptr;  // paces the jitter (period 0.05 s)
static Sync* text_writer_sync = nullptr; // paces the typewriter (period 0.4 s)
static float leaders_pos_x = 0.0f;       // shaking line position (fractions of the screen)
static float leaders_pos_y = 0.0f;
static int write_sync = 0;             // typewriter ticks seen; the lowest bit blinks the cursor
static unsigned current_character = 0; // characters typed so far
static SharedPicture sharedPictures[SHARED_PICTURES]; // pictures loaded so far in this context
static int sharedPictureCount = 0;
static uint32_t randomState[RANDOM_WORDS];  // the random generator's words
static int randomFront = 0, randomRear = 0; // indices of the two words its next step adds
static bool randomSeeded = false;

void sceneGlobalsInit(PlayerScene* scene) {
    text_shake_sync = addSync(scene, "0:00", "3:00");
    setTriggerSync(text_shake_sync, "0:00.05");
    text_writer_sync = addSync(scene, "0:00", "3:00");
    setTriggerSync(text_writer_sync, "0:00.4");
}

// Draws nothing: the player updates the two triggers before this runs, and the show's scenes read
// them later in the same frame.
void sceneGlobalsRun(PlayerScene* scene) {
    (void)scene;
}

void sceneGlobalsDeinit(PlayerScene* scene) {
    (void)scene;
}

void globalGetShakePosition(float* x, float* y) {
    *x = leaders_pos_x;
    *y = leaders_pos_y;
}

// ---- Random numbers
// An additive lagged-Fibonacci generator over 31 words (lags 31 and 3), seeded from 1 with the
// minimal-standard congruential generator and run 310 steps in before its first number: the
// algorithm and start of glibc's rand(), which the scenes were first written against.

static uint32_t randomStep(void) {
    randomState[randomFront] += randomState[randomRear];
    uint32_t result = randomState[randomFront] >> 1;
    randomFront = (randomFront + 1) % RANDOM_WORDS;
    randomRear = (randomRear + 1) % RANDOM_WORDS;
    return result;
}

void sceneRandomSeed(unsigned seed) {
    if (seed == 0)
        seed = 1;
    randomState[0] = seed;
    // A 32-bit signed word, as glibc keeps it: seeds from 2^31 up start from a negative word.
    int32_t word = (int32_t)seed;
    for (int i = 1; i < RANDOM_WORDS; i++) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
        int32_t high = word / 127773, low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0)
            word += 2147483647;
        randomState[i] = (uint32_t)word;
    }
    randomFront = RANDOM_LAG;
    randomRear = 0;
    for (int i = 0; i < RANDOM_WARM_UP; i++)
        randomStep();
    randomSeeded = true;
}

int sceneRandom(void) {
    if (!randomSeeded)
        sceneRandomSeed(1);
    return (int)randomStep();
}

// Moves the shaking line when its sync is due: x first, then y, each from one random number.
static void jitterTick(void) {
    if (!isSync(text_shake_sync))
        return;
    leaders_pos_x = (float)((sceneRandom() % 200) / 10000.0 - 0.01 + 0.36);
    leaders_pos_y = (float)((sceneRandom() % 200) / 10000.0 - 0.01 + 0.9);
}

// Text at a position given as fractions of the screen.
static void drawTextAt(float x, float y, const char* text) {
    drawText2d(x * (float)getScreenWidth(), y * (float)getScreenHeight(), text);
}

void globalDrawShakeText2d(PlayerScene* scene, const char* text) {
    float elapsed = scene->time - scene->sceneStart;
    float remaining = scene->sceneEnd - scene->time;
    float fade = 1.0f;
    if (elapsed < TEXT_FADE_SECONDS)
        fade = elapsed * 0.5f;
    else if (remaining < TEXT_FADE_SECONDS)
        fade = remaining * 0.5f;
    jitterTick();
    drawColor4f(0, 0, 0, 1);
    drawTextAt(LABEL_X, LABEL_Y, "We control");
    drawColor4f(0, 0, 0, fade);
    drawTextAt(leaders_pos_x, leaders_pos_y, text);
    drawColor3f(1, 1, 1);
}

void globalTypedText(const char* text, unsigned typed, int ticks, char out[512]) {
    size_t length = strlen(text);
    // The cursor and the terminator need two bytes: a longer text shows its first 510 characters.
    const size_t room = WRITER_BUFFER_SIZE - 2;
    memset(out, 0, WRITER_BUFFER_SIZE);
    memcpy(out, text, length < room ? length : room);
    size_t cursor = typed < room ? typed : room;
    // A steady '_' while typing; once the whole text shows, it blinks with every writer tick.
    out[cursor] = ((ticks & 1) && typed >= length) ? ' ' : '_';
    out[cursor + 1] = '\0';
}

void globalTextWriter(PlayerScene* scene, const char* text) {
    (void)scene;
    jitterTick();
    drawColor4f(0, 0, 0, 1);
    size_t length = strlen(text);
    if (isSync(text_writer_sync)) {
        write_sync++;
        current_character++;
        if (current_character > length)
            current_character = (unsigned)length;
    }
    char buffer[WRITER_BUFFER_SIZE];
    globalTypedText(text, current_character, write_sync, buffer);
    drawTextAt(LABEL_X, LABEL_Y, buffer);
    drawColor3f(1, 1, 1);
}

// Whether the current alpha test drops every fragment of alpha a. A margin of one 8-bit step
// keeps alphas the driver may round up past the reference on the drawing side.
static bool alphaTestDropsAll(float a) {
    if (!drawIsEnabled(DRAW_ALPHA_TEST))
        return false;
    DrawCompare func = DRAW_ALWAYS;
    float ref = 0;
    drawGetAlphaFunc(&func, &ref);
    if (func == DRAW_NEVER)
        return true;
    if (func == DRAW_GREATER)
        return a <= 0 ? ref >= 0 : a + 1.0f / 255 < ref;
    if (func == DRAW_GEQUAL)
        return a + 1.0f / 255 < ref;
    return false;
}

void drawWhiteScreen(PlayerScene* scene, float startFade, float endFade) {
    float elapsed = scene->time - scene->sceneStart;
    float remaining = scene->sceneEnd - scene->time;
    float cover = 0.0f;
    if (startFade > 0 && elapsed < startFade)
        cover = 1.0f - elapsed / startFade;
    else if (endFade > 0 && remaining < endFade)
        cover = 1.0f - remaining / endFade;
    if (cover > 1.0f)
        cover = 1.0f;
    // Its own blending: each scene starts from the set-up's state, which does not blend by alpha.
    drawApplyPipeline(&PIPELINE_ALPHA);
    drawColor4f(1, 0, 0, cover);
    drawBindTexture(0);
    if (alphaTestDropsAll(cover)) {
        // Most frames: the cover is clear and the alpha test would drop the whole screen's
        // fragments one by one. Leave the state the drawn quad would leave, without the quad.
        drawEnable(DRAW_DEPTH_TEST);
        viewReset();
        return;
    }
    float w = (float)getScreenWidth(), h = (float)getScreenHeight();
    perspective2dBegin((int)w, (int)h);
    drawBegin(DRAW_QUADS);
    drawVertex2f(w, h);
    drawVertex2f(0, h);
    drawVertex2f(0, 0);
    drawVertex2f(w, 0);
    drawEnd();
    perspective2dEnd();
}

// ---- Pictures shared by scenes

Texture sceneLoadPicture(const char* path) {
    if (sharedPictureCount > 0 && !drawTextureAlive(sharedPictures[0].texture.textureId))
        sharedPictureCount = 0; // the drawing layer started again: the textures went with its last start
    if (!path || strlen(path) >= sizeof sharedPictures[0].path)
        return imageLoadImage(path);
    for (int i = 0; i < sharedPictureCount; i++)
        if (strcmp(sharedPictures[i].path, path) == 0)
            return sharedPictures[i].texture;
    Texture t = imageLoadImage(path);
    // A failed load is not kept, so a later scene tries the file again.
    if (t.textureId != 0 && sharedPictureCount < SHARED_PICTURES) {
        SharedPicture& shared = sharedPictures[sharedPictureCount++];
        strcpy(shared.path, path);
        shared.texture = t;
    }
    return t;
}
