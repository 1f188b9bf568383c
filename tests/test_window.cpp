// Window and screen geometry: the logical screen, the viewport rectangle centred in the window,
// the window mode and the caption limits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "core/window.h"
#include "platform/platform.h"

// The viewport rectangle can be fixed only once per process, so the cases run in order in one test.
TEST(Window, GeometryCases) {
    struct Case {
        int fixW, fixH;       // 0: the area is not fixed
        int w, h, fullscreen; // windowInit arguments
        int areaW, areaH, posX, posY;
    };
    const Case cases[] = {
        {0, 0, 800, 600, 0, 800, 600, 0, 0},
        {0, 0, 1280, 720, 1, 1280, 720, 0, 0},
        {1280, 720, 1920, 1080, 0, 1280, 720, 320, 180},
        {1281, 720, 1920, 1081, 0, 1281, 720, 319, 180}, // both halves truncate
        {1281, 720, 1000, 700, 0, 1281, 720, -140, -10}, // area larger than the window
    };
    for (const Case& c : cases) {
        if (c.fixW)
            setWindowScreenAreaDimensions(c.fixW, c.fixH);
        windowInit(c.w, c.h, c.fullscreen);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(getScreenWidth(), 1280);
        EXPECT_EQ(getScreenHeight(), 720);
        EXPECT_FLOAT_EQ(getAspectRatio(), 1280.0f / 720.0f);
        EXPECT_EQ(getWindowWidth(), c.w);
        EXPECT_EQ(getWindowHeight(), c.h);
        EXPECT_EQ(getWindowScreenAreaWidth(), c.areaW);
        EXPECT_EQ(getWindowScreenAreaHeight(), c.areaH);
        EXPECT_EQ(getScreenPositionX(), c.posX);
        EXPECT_EQ(getScreenPositionY(), c.posY);
        EXPECT_EQ(getScreenPowerOfTwoSize(), 2048);
        EXPECT_EQ(windowIsFullscreen(), c.fullscreen);
    }
    windowDeinit();
}

TEST(Window, CaptionsAreCutNeverOverrun) {
    windowInit(320, 200, 0);
    ASSERT_TRUE(windowShow());
    std::string longText(300, 'a');
    windowSetTitle(longText.c_str());
    EXPECT_EQ(std::string(windowGetTitle()), std::string(255, 'a'));
    char* caption = nullptr;
    SDL_WM_GetCaption(&caption, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(strlen(caption), 255u);

    // The timer caption adds a space and the text, and the whole is cut at 291 characters.
    windowSetTitleTimer(longText.c_str());
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_EQ(strlen(caption), 291u);
    EXPECT_EQ(caption[255], ' ');
    EXPECT_EQ(std::string(windowGetTitle()), std::string(255, 'a'));

    windowSetTitle("Plovnik");
    windowSetTitleTimer("0:01.000");
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_STREQ(caption, "Plovnik 0:01.000");
    windowDeinit();
}

// Showing the window makes a new OpenGL context (a new generation, entry points found) in a window
// of the mode asked for; deinit ends it, and a second deinit is harmless.
TEST(Window, ShowMakesAContextAndDeinitEndsIt) {
    windowInit(320, 200, 0);
    unsigned before = windowGetContextGeneration();
    ASSERT_TRUE(windowShow());
    unsigned opened = windowGetContextGeneration();
    EXPECT_NE(opened, before);
    EXPECT_EQ(platformWindowIsOpen(), 1);
    const SDL_Surface* screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->flags & SDL_OPENGL);
    EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 200);
    EXPECT_NE(windowGetProcAddress("glClear"), nullptr);
    windowDeinit();
    EXPECT_NE(windowGetContextGeneration(), opened);
    EXPECT_EQ(platformWindowIsOpen(), 0);
    windowDeinit();
}
