// The showcase time line: eight-second sections, each a picture from the show's scenes treated by
// one post-processing effect registered after it, and a caption naming the effect drawn last, over
// the effect, so it stays readable. It is also a worked example of registering effects.
#include "player/showcase.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/timer.h"
#include "core/window.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/postprocessText.h"
#include "menu/menu.h"
#include "player/player.h"
#include "player/playlist.h"
#include "render/font.h"
#include "render/graphics.h"
#include "splines/spline.h"
#include "scenes/amiga.h"
#include "scenes/background.h"
#include "scenes/money_globe.h"
#include "scenes/money_orvet.h"
#include "scenes/scene_globals.h"

static const char* const SHOWCASE_LENGTH = "1:04";
static const float ANGLE_SPEED = 45.0f;        // degrees per second the turning glow turns
static const float DISTORTION_STRENGTH = 0.8f; // strength reached at the end of its section
static const int SCATTER_WIDTH = 1024;         // units of the text scatter's fixed space
static const int SCATTER_HEIGHT = 768;
static const float TITLE_SCALE = 2.0f;
static const int CAPTION_X = 16; // screen pixels from the lower-left corner
static const int CAPTION_Y = 16;
static const int CAPTION_CHAR_WIDTH = 10;  // the bitmap font's advance
static const int CAPTION_CHAR_HEIGHT = 13; // the bitmap font's height, of which 2 below the baseline
static const int CAPTION_DESCENT = 2;
static const int CAPTION_PAD = 6; // pixels of dark backing around the caption

// One section: its window and its caption.
struct Section {
    const char* start; // time notation
    const char* end;   // absolute time notation
    const char* caption;
};
static const Section SECTIONS[] = {
    {"0:00", "#0:08", "glow"},
    {"0:08", "#0:16", "glow: filter, ANGLE turning"},
    {"0:16", "#0:24", "glow: RENDER_MAIN_SCREEN 0"},
    {"0:24", "#0:32", "noise overlay"},
    {"0:32", "#0:40", "distortion"},
    {"0:40", "#0:48", "blur"},
    {"0:48", "#0:56", "text scatter"},
    {"0:56", "#1:04", "background"},
};
static const int SECTION_COUNT = (int)(sizeof SECTIONS / sizeof SECTIONS[0]);

static float showcaseLength = 0.0f; // seconds

// The background scene draws "lines" into its second pass; the lines are fitted into the part of that
// pass its mask shows, in the pass's own pixels.
static const int LINES_PASS_WIDTH = 800, LINES_PASS_HEIGHT = 600;
static const int LINES_SHOWN_WIDTH = 700, LINES_SHOWN_HEIGHT = 400;
static PlayerScene* backgroundSection =
    nullptr; // the background section's scene, whose progress traces the lines
static SplineContainer* linesDrawing = nullptr;        // the embedded drawing, traced by the "lines" scene
static float linesCentreX = 0.0f, linesCentreY = 0.0f; // centre of the drawing's points (drawing units)

// The glow values a section chooses. glowInit binds the module's current values, which the section
// registered before may have changed, so every glow section sets all of these.
struct GlowChoice {
    int filterX, filterY, filterWidth, filterHeight; // screen pixels; -1 sizes mean the whole screen
    int renderMainScreen;
};

static void chooseGlow(PlayerScene* scene, const GlowChoice& c) {
    glowInit(scene);
    setVariable(scene, nullptr, "FILTER_POSITION_X", (float)c.filterX);
    setVariable(scene, nullptr, "FILTER_POSITION_Y", (float)c.filterY);
    setVariable(scene, nullptr, "FILTER_WIDTH", (float)c.filterWidth);
    setVariable(scene, nullptr, "FILTER_HEIGHT", (float)c.filterHeight);
    setVariable(scene, nullptr, "RENDER_MAIN_SCREEN", (float)c.renderMainScreen);
    setVariable(scene, nullptr, "ANGLE", 0.0f);
}

// Effects leave blending, colour, depth test and viewport as their last step needed them; the
// scenes of the next frame expect the player's state.
static void restoreState(void) {
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    resetViewport();
}

// Section scenes ---------------------------------------------------------------------------------

static void plainGlowInit(PlayerScene* scene) {
    chooseGlow(scene, {0, 0, -1, -1, 1});
}

static void turningGlowInit(PlayerScene* scene) {
    chooseGlow(scene, {320, 180, 640, 360, 1});
}

static void turningGlowRun(PlayerScene* scene) {
    setVariable(scene, nullptr, "ANGLE", ANGLE_SPEED * (scene->time - scene->sceneStart));
    glowRun(scene);
}

static void glowAloneInit(PlayerScene* scene) {
    chooseGlow(scene, {0, 0, -1, -1, 0});
}

static void glowSectionRun(PlayerScene* scene) {
    glowRun(scene);
    restoreState();
}

static void turningGlowSectionRun(PlayerScene* scene) {
    turningGlowRun(scene);
    restoreState();
}

static void noiseSectionRun(PlayerScene* scene) {
    noiseOverlayRun(scene);
    restoreState();
}

static void distortionInit(PlayerScene* scene) {
    copyScreenInit(scene);
}

// The frame so far is captured and drawn back through the rippling grid, calm at first.
static void distortionRun(PlayerScene* scene) {
    updateSceneVariables(scene);
    copyScreenRun(scene);
    drawScreenRun2(scene, DISTORTION_STRENGTH * scene->progress);
    restoreState();
}

static void blurSectionRun(PlayerScene* scene) {
    blurRun(scene);
    restoreState();
}

static void titleInit(PlayerScene* scene) {
    (void)scene;
    postprocessTextInit();
}

// The title is drawn into the effect's small corner and shown only through its scattered windows.
// It is laid out in the 1024 x 768 units the scatter spreads the corner over, so it comes back
// where it was drawn.
static void titleRun(PlayerScene* scene) {
    updateSceneVariables(scene);
    postprocessTextStartRun();
    glColor3f(1, 1, 1);
    perspective2dBegin(SCATTER_WIDTH, SCATTER_HEIGHT);
    // Twice the font's size, so the strokes are wide enough to show through the small windows.
    glScalef(TITLE_SCALE, TITLE_SCALE, 1);
    drawText2d(90, 200, "TRUMBLEX");
    drawText2d(120, 60, "PLOVNIK");
    perspective2dEnd();
    postprocessTextEndRun();
    restoreState();
}

static void titleDeinit(PlayerScene* scene) {
    (void)scene;
    postprocessTextDeinit();
}

// Lines traced inside the background, from nothing at the start of its section to the whole drawing
// at its end. This scene's own window lies after the time line, so the player never runs it and it
// draws only when the background plays it into its second pass.
static void linesInit(PlayerScene* scene) {
    (void)scene;
    if (linesDrawing)
        return;
    linesDrawing = loadSplineContainer(splineTestiData.data, splineTestiData.size);
    if (!linesDrawing)
        return;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (SplineLayer* l = linesDrawing->head; l; l = l->next)
        for (Spline* s = l->head; s; s = s->next)
            for (SplinePoint* q = s->head; q; q = q->next) {
                minX = any ? std::min(minX, q->x) : q->x;
                maxX = any ? std::max(maxX, q->x) : q->x;
                minY = any ? std::min(minY, q->y) : q->y;
                maxY = any ? std::max(maxY, q->y) : q->y;
                any = true;
            }
    linesCentreX = (minX + maxX) / 2;
    linesCentreY = (minY + maxY) / 2;
}

static void linesRun(PlayerScene* scene) {
    updateSceneVariables(scene);
    float to = backgroundSection ? std::min(std::max(backgroundSection->progress, 0.0f), 1.0f) : 1.0f;
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    perspective2dBegin(LINES_PASS_WIDTH, LINES_PASS_HEIGHT);
    glTranslatef(LINES_SHOWN_WIDTH / 2.0f - linesCentreX, LINES_SHOWN_HEIGHT / 2.0f - linesCentreY, 0);
    drawSplineContainer(linesDrawing, 0, to);
    perspective2dEnd();
    glLineWidth(1);
}

// The spline list is global and deleting a container frees every one after it, so the background,
// which loads its drawing first, may already have freed this one with its own.
static void linesDeinit(PlayerScene* scene) {
    (void)scene;
    for (SplineContainer* c = splineContainerListHead(); c; c = c->next)
        if (c == linesDrawing) {
            deleteSplineContainer(linesDrawing);
            break;
        }
    linesDrawing = nullptr;
}

static void backgroundSectionRun(PlayerScene* scene) {
    backgroundRun(scene);
    restoreState();
}

// Captions --------------------------------------------------------------------------------------

static void captionsInit(PlayerScene* scene) {
    (void)scene;
    gui_font_init(); // the bitmap font's lists belong to this window's context
}

// The current section's caption in the lower-left corner, white on a dark backing. The bitmap font
// has a fixed size in window pixels, so the caption is laid out in window pixels too.
static void captionsRun(PlayerScene* scene) {
    updateSceneVariables(scene);
    const char* caption = getShowcaseCaption(scene->time);
    if (!caption)
        return;
    int width = 0;
    while (caption[width])
        width++;
    width *= CAPTION_CHAR_WIDTH;
    glDisable(GL_TEXTURE_2D);
    perspective2dBegin(getWindowScreenAreaWidth(), getWindowScreenAreaHeight());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0.6f);
    glBegin(GL_QUADS);
    int bottom = CAPTION_Y - CAPTION_DESCENT - CAPTION_PAD;
    int top = CAPTION_Y - CAPTION_DESCENT + CAPTION_CHAR_HEIGHT + CAPTION_PAD;
    glVertex2i(CAPTION_X - CAPTION_PAD, bottom);
    glVertex2i(CAPTION_X + width + CAPTION_PAD, bottom);
    glVertex2i(CAPTION_X + width + CAPTION_PAD, top);
    glVertex2i(CAPTION_X - CAPTION_PAD, top);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glRasterPos2i(CAPTION_X, CAPTION_Y);
    print_string(caption);
    perspective2dEnd();
    restoreState();
}

// Time line ---------------------------------------------------------------------------------------

void showcaseInit(void) {
    showcaseLength = convertTimeToSeconds(SHOWCASE_LENGTH);
    timerAddTime(convertTimeToSeconds("0:00"));
    const Section* s = SECTIONS;
    // The show's scenes pace their text effects and red covers by the GLOBALS scene.
    addPlayerScene("GLOBALS", "0:00", "#999:00", sceneGlobalsInit, sceneGlobalsRun, sceneGlobalsDeinit);
    // A scene module's pictures are loaded once; later sections register only its run.
    addPlayerScene("GLOBE", s[0].start, s[0].end, moneyGlobeInit, moneyGlobeRun, moneyGlobeDeinit);
    addPlayerScene("GLOW", s[0].start, s[0].end, plainGlowInit, glowSectionRun, glowDeinit);
    addPlayerScene("GLOBE", s[1].start, s[1].end, nullptr, moneyGlobeRun, nullptr);
    addPlayerScene("GLOW", s[1].start, s[1].end, turningGlowInit, turningGlowSectionRun, glowDeinit);
    addPlayerScene("INTRO", s[2].start, s[2].end, amigaInit, amigaRun, amigaDeinit);
    addPlayerScene("GLOW", s[2].start, s[2].end, glowAloneInit, glowSectionRun, glowDeinit);
    addPlayerScene("CURRENCY", s[3].start, s[3].end, moneyOrvetInit, moneyOrvetRun, moneyOrvetDeinit);
    addPlayerScene("noiseOverlay", s[3].start, s[3].end, noiseOverlayInit, noiseSectionRun, nullptr);
    addPlayerScene("GLOBE", s[4].start, s[4].end, nullptr, moneyGlobeRun, nullptr);
    addPlayerScene("DISTORTION", s[4].start, s[4].end, distortionInit, distortionRun, nullptr);
    addPlayerScene("GLOBE", s[5].start, s[5].end, nullptr, moneyGlobeRun, nullptr);
    addPlayerScene("BLUR", s[5].start, s[5].end, blurInit, blurSectionRun, blurDeinit);
    addPlayerScene("TITLE", s[6].start, s[6].end, titleInit, titleRun, titleDeinit);
    // The background plays "lines" and the first "noiseOverlay" (the noise section's) into its second
    // pass; the lines scene's window starts where the time line ends.
    backgroundSection = addPlayerScene("BACKGROUND", s[7].start, s[7].end, backgroundInit,
                                       backgroundSectionRun, backgroundDeinit);
    addPlayerScene("lines", SHOWCASE_LENGTH, s[7].end, linesInit, linesRun, linesDeinit);
    addPlayerScene("CAPTIONS", "0:00", SHOWCASE_LENGTH, captionsInit, captionsRun, nullptr);
}

float getShowcaseLength(void) {
    return showcaseLength;
}

const char* getShowcaseMusic(void) {
    return getPlaylistMusic();
}

const char* getShowcaseCaption(float seconds) {
    for (int i = 0; i < SECTION_COUNT; i++) {
        float start = convertTimeToSeconds(SECTIONS[i].start);
        float end = convertTimeToSeconds(SECTIONS[i].end);
        if (seconds >= start && seconds < end)
            return SECTIONS[i].caption;
    }
    return nullptr;
}

const Timeline* getShowcaseTimeline(void) {
    static const Timeline showcase = {"Plovnik showcase", showcaseInit, getShowcaseLength, getShowcaseMusic};
    return &showcase;
}
