// The currency scene (23 to 47 s). Ten rings of twelve pentagrams and fifty currency sprites move
// towards the camera in steps of 12 ms of show time (the frame the show paces to) and fade in as
// they come; until 80 % of the scene whatever reaches the camera starts again at the back. A
// sprite's colour is red times its symbol picture times a banknote picture on a second texture
// unit, whose coordinates follow the eye-space position so the note slides across the symbol as it
// turns.
#include "scenes/money_orvet.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "player/player.h"
#include "render/draw.h"
#include "render/graphics.h"
#include "render/image.h"
#include "scenes/scene_globals.h"

static const int RING_COUNT = 10;
static const int STARS_PER_RING = 12;
static const int SPRITE_COUNT = 50;
static const float RING_STEP = 0.06f;  // depth units per motion step
static const float SPRITE_STEP = 0.1f; // depth units per motion step
// Seconds of show time per motion step: the 12 ms frame the show paces to, so that at that pace
// every frame takes exactly one step, and at any other frame rate the same show time finds the
// same state.
static const double STEP_SECONDS = 0.012;
// Share of a step by which a frame may come early and still count it: absorbs the rounding of
// show times such as 23 + k * 0.012 to float.
static const double STEP_SLACK = 0.01;
static const float FAR_DEPTH = -10.0f;   // where objects start again
static const float RESTART_UNTIL = 0.8f; // share of the scene after which nothing starts again
static const double PI = 3.14159265358979323846;

static PlayerScene* self = nullptr; // the scene's record
static float time_ = 0.0f;          // the scene's progress at the last run
static Texture star_texture;        // the pentagram
static Texture money_texture[3];    // currency symbols: dollar, euro, pound
static Texture dollar_bill_texture[2];
static Texture euro_bill_texture[2];
static Texture pound_bill_texture[2];
static MoneyParticle particle[RING_COUNT];            // the rings (only z is used)
static MoneyParticle particle_currency[SPRITE_COUNT]; // the sprites
// The placement init made, to start again from when the show time goes back (tests, replays).
static MoneyParticle placed[RING_COUNT];
static MoneyParticle placed_currency[SPRITE_COUNT];
static long stepsTaken = 0; // motion steps applied since the placement

void moneyOrvetInit(PlayerScene* scene) {
    self = scene;
    star_texture = sceneLoadPicture("data/gfx/pentagram.png");
    money_texture[0] = imageLoadImage("data/lut_dollar.png");
    money_texture[1] = imageLoadImage("data/lut_euro.png");
    money_texture[2] = imageLoadImage("data/lut_pound.png");
    euro_bill_texture[0] = imageLoadImage("data/100_euro.png");
    euro_bill_texture[1] = imageLoadImage("data/500_euro.png");
    dollar_bill_texture[0] = imageLoadImage("data/1_dollar.png");
    dollar_bill_texture[1] = imageLoadImage("data/5_dollar.png");
    pound_bill_texture[0] = imageLoadImage("data/5_pound.png");
    pound_bill_texture[1] = imageLoadImage("data/20_pound.png");
    for (int k = 0; k < RING_COUNT; k++)
        particle[k].z = (float)-k;
    // Six random numbers per sprite, in field order.
    for (int k = 0; k < SPRITE_COUNT; k++) {
        MoneyParticle& m = particle_currency[k];
        m.x = (float)(1 - (sceneRandom() % 200) / 100.0);
        m.y = (float)(1 - (sceneRandom() % 200) / 100.0);
        m.z = (float)(-(sceneRandom() % 100) / 10.0);
        m.spin = (float)(sceneRandom() % 3600 - 1800);
        m.currency = sceneRandom() % 3;
        m.note = sceneRandom() % 2;
    }
    memcpy(placed, particle, sizeof placed);
    memcpy(placed_currency, particle_currency, sizeof placed_currency);
    stepsTaken = 0;
}

const MoneyParticle* moneyOrvetParticle(bool sprite, int index) {
    if (sprite)
        return index >= 0 && index < SPRITE_COUNT ? &particle_currency[index] : nullptr;
    return index >= 0 && index < RING_COUNT ? &particle[index] : nullptr;
}

// A unit quad centred on the origin with texture coordinates 0 to 1 (on both units when multitexturing).
static void drawSpriteQuad(bool multitexture) {
    static const float corners[4][4] = {
        {1, 1, 0.5f, 0.5f}, {0, 1, -0.5f, 0.5f}, {0, 0, -0.5f, -0.5f}, {1, 0, 0.5f, -0.5f}};
    drawQuadCorners(corners, multitexture);
}

// One motion step of a ring, taken at progress p.
static void moveRing(MoneyParticle& ring, float p) {
    float z = (float)(ring.z + (double)RING_STEP); // one step a frame, at any frame rate
    if (z >= 0 && p < RESTART_UNTIL)
        z = FAR_DEPTH;
    ring.z = z;
}

static void drawRing(const MoneyParticle& ring, float p) {
    float z = ring.z;
    float a = fabsf(z);
    float theta = (a * p / 10) * 10;
    drawPushMatrix();
    drawColor4f(1, 1, 1, 1 - a / 10);
    drawTranslatef(0.5f * sinf(theta), 0.5f * cosf(theta) - 1, z);
    for (int j = 0; j < STARS_PER_RING; j++) {
        float phi = (float)(2 * j * PI / STARS_PER_RING);
        drawApplyPipeline(&PIPELINE_ALPHA);
        drawEnable(DRAW_TEXTURE_2D);
        drawBindTexture(star_texture.textureId);
        drawPushMatrix();
        drawTranslatef(-0.05f, 0.2f, 0);
        drawRotatef(900 * p, 0, 0, 1);
        drawTranslatef(2 * cosf(phi), 2 * sinf(phi), -3);
        drawRotatef(900 * p, 0, 0, -1); // turned back, so each pentagram stays upright
        drawScalef(0.4f, 0.4f, 0.4f);
        drawSpriteQuad(false);
        drawPopMatrix();
        drawDisable(DRAW_TEXTURE_2D);
    }
    drawPopMatrix();
}

static const Texture& banknoteFor(const MoneyParticle& m) {
    if (m.currency == 1)
        return euro_bill_texture[m.note % 2];
    if (m.currency == 2)
        return pound_bill_texture[m.note % 2];
    return dollar_bill_texture[m.note % 2];
}

// One motion step of a sprite, taken at progress p; one that starts again draws a fresh currency and note.
static void moveSprite(MoneyParticle& m, float p) {
    float z = (float)(m.z + (double)SPRITE_STEP); // one step a frame
    if (z >= 0 && p < RESTART_UNTIL) {
        z = FAR_DEPTH;
        m.currency = sceneRandom() % 3;
        m.note = sceneRandom() % 2;
    }
    m.z = z;
}

static void drawSprite(const MoneyParticle& m, float p) {
    float z = m.z;
    float a = fabsf(z);
    float theta = a * p;
    float g = a / 10;
    // Without the multitexture entry points the sprite shows its symbol alone.
    bool multitexture = drawGetTextureUnits() > 1;
    drawPushMatrix();
    drawTranslatef(0.5f * sinf(theta), 0.5f * cosf(theta) - 1, z);
    drawApplyPipeline(&PIPELINE_ALPHA);
    drawEnable(DRAW_TEXTURE_2D);
    if (multitexture)
        drawActiveTexture(0);
    drawEnable(DRAW_TEXTURE_2D);
    drawBindTexture(money_texture[m.currency].textureId);
    if (multitexture) {
        drawActiveTexture(1);
        drawEnable(DRAW_TEXTURE_2D);
        drawBindTexture(banknoteFor(m).textureId);
        // Unit 1 keeps its starting eye planes, so s and t are the eye-space x and y.
        drawEnable(DRAW_TEXTURE_GEN_S);
        drawEnable(DRAW_TEXTURE_GEN_T);
        drawEnable(DRAW_TEXTURE_GEN_R);
    }
    drawColor4f(1, 0, 0, 1 - g);
    drawPushMatrix();
    drawTranslatef(m.x, m.y + 0.5f, 0);
    drawRotatef((m.spin + 900) * p, 0, 1, 0);
    drawScalef(0.5f, 0.5f, 0.5f);
    drawSpriteQuad(multitexture);
    drawPopMatrix();
    if (multitexture) {
        drawDisable(DRAW_TEXTURE_GEN_S);
        drawDisable(DRAW_TEXTURE_GEN_T);
        drawDisable(DRAW_TEXTURE_GEN_R);
        drawDisable(DRAW_TEXTURE_2D);
        drawActiveTexture(0);
    }
    drawDisable(DRAW_TEXTURE_2D);
    drawPopMatrix();
}

// Brings the motion up to the show time: step n (counted from 0) is due at n * 12 ms into the scene,
// so the scene's first frame takes step 0 and each frame at the show's own pace takes one. Each
// step reads the progress of its own time, so when nothing starts again does not depend on how the
// steps fall into frames. A show time earlier than the steps taken starts again from the placement.
static void advanceMotion(const PlayerScene* scene) {
    double elapsed = (double)scene->time - (double)scene->sceneStart;
    double length = (double)scene->sceneEnd - (double)scene->sceneStart;
    // After its window the scene keeps the state of its end, which also bounds the work.
    double last = length > 0 ? floor(length / STEP_SECONDS) + 1 : 1;
    double wanted = elapsed < 0 ? 0 : floor(elapsed / STEP_SECONDS + STEP_SLACK) + 1;
    long due = (long)(wanted < last ? wanted : last);
    if (due < stepsTaken) {
        memcpy(particle, placed, sizeof particle);
        memcpy(particle_currency, placed_currency, sizeof particle_currency);
        stepsTaken = 0;
    }
    for (; stepsTaken < due; stepsTaken++) {
        float p = length > 0 ? (float)(stepsTaken * STEP_SECONDS / length) : 0.0f;
        for (int k = 0; k < RING_COUNT; k++)
            moveRing(particle[k], p);
        for (int k = 0; k < SPRITE_COUNT; k++)
            moveSprite(particle_currency[k], p);
    }
}

void moneyOrvetRun(PlayerScene* scene) {
    self = scene;
    time_ = scene->progress;
    float p = time_;
    advanceMotion(scene);
    for (int k = 0; k < RING_COUNT; k++)
        drawRing(particle[k], p);
    for (int k = 0; k < SPRITE_COUNT; k++)
        drawSprite(particle_currency[k], p);
    drawColor3f(1, 1, 1);
    drawWhiteScreen(self, 0.5f, 0);
}

void moneyOrvetDeinit(PlayerScene* scene) {
    (void)scene;
}
