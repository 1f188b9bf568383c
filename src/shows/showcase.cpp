// The showcase time line: eight-second sections, each a picture from the show's scenes treated by
// one post-processing effect registered after it, and a caption naming the effect drawn last, over
// the effect, so it stays readable. It is also a worked example of registering effects.
// Depends on the player, the show's scenes, the effect modules, the drawing layer, the TrueType
// font for the title and the menu's bitmap font for the captions.
#include "shows/showcase.h"

#include <algorithm>

#include "core/window.h"
#include "effects/blur.h"
#include "effects/glow.h"
#include "effects/postprocessText.h"
#include "menu/menu.h" // the bitmap font: captions keep one size in window pixels
#include "player/player.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/graphics.h"
#include "scenes/amiga.h"
#include "scenes/background.h"
#include "scenes/money_globe.h"
#include "scenes/money_orvet.h"
#include "scenes/scene_globals.h"
#include "shows/playlist.h"
#include "splines/spline.h"

static const char* const SHOWCASE_LENGTH = "1:04";
static const float ANGLE_SPEED = 45.0f;        // degrees per second the turning glow turns
static const float DISTORTION_STRENGTH = 0.8f; // strength reached at the end of its section
// The globe and currency scenes fade a red cover over the first (and the globe the last) half
// second of their window; they are drawn as if their window reached this far further each way.
static const float COVER_MARGIN = 1.0f; // seconds

// Glow pass colours (grey levels). The defaults add up ten copies at 0.7 and ten at 0.5, which
// turns the globe's grey tombstone white; the softer pair keeps it grey and its lettering readable.
static const float GLOW_DEFAULT_PASS_1 = 0.7f, GLOW_DEFAULT_PASS_2 = 0.5f;
static const float GLOW_SOFT_PASS_1 = 0.5f, GLOW_SOFT_PASS_2 = 0.35f;

// The title the text scatter treats, laid out in the scatter's fixed space (units drawn one per
// window pixel from the lower-left corner) and centred on the 1280 x 720 screen, which lies inside it.
static const int SCATTER_WIDTH = 1024, SCATTER_HEIGHT = 768;
static const float TITLE_CENTRE_X = 640; // units
// As large as fits: centred on the screen, the wider line ends near the scatter's right edge.
static const float TITLE_SCALE = 1.65f; // of the font's 100-point size
// The scatter shows a few scattered windows of the title at a time, too few to read in a still;
// the title lies under them at this brightness, so the windows read as pieces of a word.
static const float TITLE_GHOST_LEVEL = 0.2f;

// One line of the title, with the box its lit pixels fill at the font's size, in font pixels from
// the point it is drawn at (measured; the font gives no extents).
struct TitleLine {
    const char* text;
    float litLeft, litBottom, litWidth, litHeight;
    float centreY; // units
};
static const TitleLine TITLE_LINES[] = {
    {"TRUMBLEX", -3, 20, 454, 76, 450},
    {"PLOVNIK", -3, 20, 364, 74, 270},
};

// Captions and labels: the bitmap font at its own size, white on a dark backing.
static const int CAPTION_X = 16; // window pixels from the lower-left corner
static const int CAPTION_Y = 16;
static const int CAPTION_CHAR_WIDTH = 10;  // the bitmap font's advance
static const int CAPTION_CHAR_HEIGHT = 13; // the bitmap font's height, of which 2 below the baseline
static const int CAPTION_DESCENT = 2;
static const int CAPTION_PAD = 6;                 // pixels of backing around the text
static const float CAPTION_BACKING_ALPHA = 0.75f; // dark enough for white text over the white mask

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

// The background scene's layout on the 1280 x 720 screen (screen units): the mask pass leaves its
// white rectangle in the lower-left corner, and the composite is a 480 x 360 picture at the centre
// whose lower-left 420 x 240 (the part under the mask) shows the second pass.
static const int MASK_HEIGHT = 400;
static const int COMPOSITE_LEFT = 400, COMPOSITE_BOTTOM = 180, COMPOSITE_WIDTH = 480, COMPOSITE_HEIGHT = 360;

// One label of the background section: where it stands (screen units, lower-left of its text).
struct Label {
    int x, y;
    const char* text;
};
static const Label BACKGROUND_LABELS[] = {
    {16, MASK_HEIGHT - 30, "mask: a white 700 x 400 rectangle,"},
    {16, MASK_HEIGHT - 52, "drawn to be captured, left on screen"},
    {COMPOSITE_LEFT, COMPOSITE_BOTTOM + COMPOSITE_HEIGHT + 36, "composite, 480 x 360 at the centre:"},
    {COMPOSITE_LEFT, COMPOSITE_BOTTOM + COMPOSITE_HEIGHT + 14, "lines + noise where the mask is white"},
};

// The background scene draws "lines" into its second pass; the lines are fitted into the part of that
// pass its mask shows, in the pass's own pixels.
static const int LINES_PASS_WIDTH = 800, LINES_PASS_HEIGHT = 600;
static const int LINES_SHOWN_WIDTH = 700, LINES_SHOWN_HEIGHT = 400;

// Module state ------------------------------------------------------------------------------------

// The background section's scene, whose progress traces the lines.
static PlayerScene* backgroundSection = nullptr;
static SplineContainer* linesDrawing = nullptr;        // the embedded drawing, traced by the "lines" scene
static float linesCentreX = 0.0f, linesCentreY = 0.0f; // centre of the drawing's points (drawing units)

// Helpers -----------------------------------------------------------------------------------------

// The glow values a section chooses. glowInit binds the module's current values, which the section
// registered before may have changed, so every glow section sets all of these.
struct GlowChoice {
    int filterX, filterY, filterWidth, filterHeight; // screen pixels; -1 sizes mean the whole screen
    int renderMainScreen;
    float pass1, pass2; // grey levels of the two passes' colours
};

static void chooseGlow(PlayerScene* scene, const GlowChoice& c) {
    glowInit(scene);
    setVariable(scene, nullptr, "FILTER_POSITION_X", (float)c.filterX);
    setVariable(scene, nullptr, "FILTER_POSITION_Y", (float)c.filterY);
    setVariable(scene, nullptr, "FILTER_WIDTH", (float)c.filterWidth);
    setVariable(scene, nullptr, "FILTER_HEIGHT", (float)c.filterHeight);
    setVariable(scene, nullptr, "RENDER_MAIN_SCREEN", (float)c.renderMainScreen);
    setVariable(scene, nullptr, "ANGLE", 0.0f);
    const char* const pass1[] = {"PASS_1_COLOR_RED", "PASS_1_COLOR_GREEN", "PASS_1_COLOR_BLUE"};
    const char* const pass2[] = {"PASS_2_COLOR_RED", "PASS_2_COLOR_GREEN", "PASS_2_COLOR_BLUE"};
    for (int i = 0; i < 3; i++) {
        setVariable(scene, nullptr, pass1[i], c.pass1);
        setVariable(scene, nullptr, pass2[i], c.pass2);
    }
}

// Text in the bitmap font at (x, y) window pixels (lower-left of its baseline), white on a dark
// backing. The caller has set up a projection in window pixels.
static void drawLabel(int x, int y, const char* text) {
    int width = 0;
    while (text[width])
        width++;
    width *= CAPTION_CHAR_WIDTH;
    drawDisable(DRAW_TEXTURE_2D);
    drawApplyPipeline(&PIPELINE_OVERLAY);
    drawColor4f(0, 0, 0, CAPTION_BACKING_ALPHA);
    int bottom = y - CAPTION_DESCENT - CAPTION_PAD;
    int top = y - CAPTION_DESCENT + CAPTION_CHAR_HEIGHT + CAPTION_PAD;
    drawRectf((float)(x - CAPTION_PAD), (float)bottom, (float)(x + width + CAPTION_PAD), (float)top);
    drawDisable(DRAW_BLEND);
    drawColor4f(1, 1, 1, 1);
    drawRasterPos2i(x, y);
    print_string(text);
}

// Section scenes ---------------------------------------------------------------------------------

// Runs a show scene as if its window reached COVER_MARGIN further each way, so the red cover it
// times from its window's edges never shows: in the show it bridges a cut between scenes, here it
// would only hide the effect. The progress the player set, which drives the pictures, stays as it
// is; the currency scene's flight, timed from the same edges, starts a second in.
static void runWithoutCover(PlayerScene* scene, PlayerSceneCallback run) {
    float start = scene->sceneStart, end = scene->sceneEnd;
    scene->sceneStart = start - COVER_MARGIN;
    scene->sceneEnd = end + COVER_MARGIN;
    run(scene);
    scene->sceneStart = start;
    scene->sceneEnd = end;
}

static void globeRun(PlayerScene* scene) {
    runWithoutCover(scene, moneyGlobeRun);
}

static void currencyRun(PlayerScene* scene) {
    runWithoutCover(scene, moneyOrvetRun);
}

static void softGlowInit(PlayerScene* scene) {
    chooseGlow(scene, {0, 0, -1, -1, 1, GLOW_SOFT_PASS_1, GLOW_SOFT_PASS_2});
}

static void turningGlowInit(PlayerScene* scene) {
    chooseGlow(scene, {320, 180, 640, 360, 1, GLOW_DEFAULT_PASS_1, GLOW_DEFAULT_PASS_2});
}

static void turningGlowRun(PlayerScene* scene) {
    setVariable(scene, nullptr, "ANGLE", ANGLE_SPEED * (scene->time - scene->sceneStart));
    glowRun(scene);
}

static void glowAloneInit(PlayerScene* scene) {
    chooseGlow(scene, {0, 0, -1, -1, 0, GLOW_DEFAULT_PASS_1, GLOW_DEFAULT_PASS_2});
}

static void distortionInit(PlayerScene* scene) {
    copyScreenInit(scene);
}

// The frame so far is captured and drawn back through the rippling grid, calm at first.
static void distortionRun(PlayerScene* scene) {
    copyScreenRun(scene);
    drawScreenRun2(scene, DISTORTION_STRENGTH * scene->progress);
}

// The title in white, in the scatter's space: the viewport the scatter shows its windows in and the
// projection it lays the capture over, so a title drawn here and one drawn into the capture meet.
static void drawTitle(void) {
    drawDisable(DRAW_TEXTURE_2D);
    drawColor3f(1, 1, 1);
    perspective2dBegin(SCATTER_WIDTH, SCATTER_HEIGHT);
    for (const TitleLine& line : TITLE_LINES) {
        drawPushMatrix();
        drawTranslatef(TITLE_CENTRE_X - TITLE_SCALE * (line.litLeft + line.litWidth / 2),
                       line.centreY - TITLE_SCALE * (line.litBottom + line.litHeight / 2), 0);
        // Larger than the font's size, so the strokes are wider than the capture's coarse pixels.
        drawScalef(TITLE_SCALE, TITLE_SCALE, 1);
        drawText2d(0, 0, line.text);
        drawPopMatrix();
    }
    perspective2dEnd();
}

static void titleInit(PlayerScene* scene) {
    (void)scene;
    postprocessTextInit();
}

// The title is drawn into the effect's small corner and shown only through its scattered windows.
static void titleRun(PlayerScene* scene) {
    (void)scene;
    postprocessTextStartRun();
    drawTitle();
    postprocessTextEndRun();
}

static void titleDeinit(PlayerScene* scene) {
    (void)scene;
    postprocessTextDeinit();
}

static void titleGhostInit(PlayerScene* scene) {
    copyScreenInit(scene);
}

// The faint title under the scatter's windows. The scatter clears the frame, so its windows are
// captured, the dim title is drawn on the cleared frame and the windows are added back over it.
static void titleGhostRun(PlayerScene* scene) {
    copyScreenRun(scene);
    clearScreenRun(scene);
    drawDisable(DRAW_DEPTH_TEST);
    drawViewport(0, 0, SCATTER_WIDTH, SCATTER_HEIGHT);
    drawTitle();
    resetViewport();
    // Nothing but the title is on the frame, so darkening the whole screen dims just the title.
    drawApplyPipeline(&PIPELINE_ALPHA);
    drawColor4f(0, 0, 0, 1 - TITLE_GHOST_LEVEL);
    perspective2dBegin(getScreenWidth(), getScreenHeight());
    drawRectf(0, 0, (float)getScreenWidth(), (float)getScreenHeight());
    perspective2dEnd();
    drawApplyPipeline(&PIPELINE_ADDITIVE);
    drawScreenRun(scene);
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
    (void)scene;
    float to = backgroundSection ? std::min(std::max(backgroundSection->progress, 0.0f), 1.0f) : 1.0f;
    drawDisable(DRAW_TEXTURE_2D);
    drawColor4f(1, 1, 1, 1);
    perspective2dBegin(LINES_PASS_WIDTH, LINES_PASS_HEIGHT);
    drawTranslatef(LINES_SHOWN_WIDTH / 2.0f - linesCentreX, LINES_SHOWN_HEIGHT / 2.0f - linesCentreY, 0);
    drawSplineContainer(linesDrawing, 0, to);
    perspective2dEnd();
    drawLineWidth(1);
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

// The background leaves its white mask rectangle on the screen and shows its picture in only a
// corner of the centred composite, which reads as a layout fault unless the parts are named: the
// composite's outline shows that it is centred, and labels say what each part is.
static void backgroundSectionRun(PlayerScene* scene) {
    backgroundRun(scene);
    // The background leaves blending, texturing and its passes' viewport as its last step needed
    // them; the outline is drawn plain over the whole screen area.
    drawDisable(DRAW_BLEND);
    drawDisable(DRAW_TEXTURE_2D);
    drawColor4f(1, 1, 1, 1);
    resetViewport();
    drawDisable(DRAW_DEPTH_TEST);
    int areaWidth = getWindowScreenAreaWidth(), areaHeight = getWindowScreenAreaHeight();
    float toWindowX = (float)areaWidth / (float)getScreenWidth();
    float toWindowY = (float)areaHeight / (float)getScreenHeight();
    perspective2dBegin(areaWidth, areaHeight);
    drawColor4f(0.6f, 0.6f, 0.6f, 1);
    float x0 = COMPOSITE_LEFT * toWindowX, y0 = COMPOSITE_BOTTOM * toWindowY;
    float x1 = (COMPOSITE_LEFT + COMPOSITE_WIDTH) * toWindowX;
    float y1 = (COMPOSITE_BOTTOM + COMPOSITE_HEIGHT) * toWindowY;
    drawBegin(DRAW_LINE_LOOP);
    drawVertex2f(x0 + 0.5f, y0 + 0.5f);
    drawVertex2f(x1 - 0.5f, y0 + 0.5f);
    drawVertex2f(x1 - 0.5f, y1 - 0.5f);
    drawVertex2f(x0 + 0.5f, y1 - 0.5f);
    drawEnd();
    for (const Label& l : BACKGROUND_LABELS)
        drawLabel((int)(l.x * toWindowX), (int)(l.y * toWindowY), l.text);
    perspective2dEnd();
}

// Captions --------------------------------------------------------------------------------------

static void captionsInit(PlayerScene* scene) {
    (void)scene;
    gui_font_init(); // the bitmap font's lists belong to this window's context
}

// The current section's caption in the lower-left corner, white on a dark backing. The bitmap font
// has a fixed size in window pixels, so the caption is laid out in window pixels too.
static void captionsRun(PlayerScene* scene) {
    const char* caption = getShowcaseCaption(scene->time);
    if (!caption)
        return;
    perspective2dBegin(getWindowScreenAreaWidth(), getWindowScreenAreaHeight());
    drawLabel(CAPTION_X, CAPTION_Y, caption);
    perspective2dEnd();
}

// Time line ---------------------------------------------------------------------------------------

void showcaseInit(void) {
    const Section* s = SECTIONS;
    // The show's scenes pace their text effects by the GLOBALS scene.
    addPlayerScene("GLOBALS", "0:00", "#999:00", sceneGlobalsInit, sceneGlobalsRun, sceneGlobalsDeinit);
    // A scene module's pictures are loaded once; later sections register only its run.
    addPlayerScene("GLOBE", s[0].start, s[0].end, moneyGlobeInit, globeRun, moneyGlobeDeinit);
    addPlayerScene("GLOW", s[0].start, s[0].end, softGlowInit, glowRun, glowDeinit);
    addPlayerScene("GLOBE", s[1].start, s[1].end, nullptr, globeRun, nullptr);
    addPlayerScene("GLOW", s[1].start, s[1].end, turningGlowInit, turningGlowRun, glowDeinit);
    addPlayerScene("INTRO", s[2].start, s[2].end, amigaInit, amigaRun, amigaDeinit);
    addPlayerScene("GLOW", s[2].start, s[2].end, glowAloneInit, glowRun, glowDeinit);
    addPlayerScene("CURRENCY", s[3].start, s[3].end, moneyOrvetInit, currencyRun, moneyOrvetDeinit);
    addPlayerScene("noiseOverlay", s[3].start, s[3].end, noiseOverlayInit, noiseOverlayRun, nullptr);
    addPlayerScene("GLOBE", s[4].start, s[4].end, nullptr, globeRun, nullptr);
    addPlayerScene("DISTORTION", s[4].start, s[4].end, distortionInit, distortionRun, nullptr);
    addPlayerScene("GLOBE", s[5].start, s[5].end, nullptr, globeRun, nullptr);
    addPlayerScene("BLUR", s[5].start, s[5].end, blurInit, blurRun, blurDeinit);
    addPlayerScene("TITLE", s[6].start, s[6].end, titleInit, titleRun, titleDeinit);
    addPlayerScene("TITLE GHOST", s[6].start, s[6].end, titleGhostInit, titleGhostRun, nullptr);
    // The background plays "lines" and the first "noiseOverlay" (the noise section's) into its second
    // pass; the lines scene's window starts where the time line ends.
    backgroundSection = addPlayerScene("BACKGROUND", s[7].start, s[7].end, backgroundInit,
                                       backgroundSectionRun, backgroundDeinit);
    addPlayerScene("lines", SHOWCASE_LENGTH, s[7].end, linesInit, linesRun, linesDeinit);
    addPlayerScene("CAPTIONS", "0:00", SHOWCASE_LENGTH, captionsInit, captionsRun, nullptr);
}

// Known before the scenes are registered, so a start past the end is refused before a window opens.
float getShowcaseLength(void) {
    return convertTimeToSeconds(SHOWCASE_LENGTH);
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
