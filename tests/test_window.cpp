// Window and screen geometry: the logical screen, the viewport rectangle centred in the window,
// SDL's flags and the caption limits.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "core/window.h"
#include "core/windowSdl.h"

// The viewport rectangle can be fixed only once per process, so the cases run in order in one test.
TEST(Window, GeometryCases) {
    struct Case {
        int fixW, fixH;       // 0: the area is not fixed
        int w, h, fullscreen; // windowInit arguments
        int areaW, areaH, posX, posY;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 0, 800, 600, 0, 800, 600, 0, 0, SDL_OPENGL},
        {0, 0, 1280, 720, 1, 1280, 720, 0, 0, SDL_OPENGL | SDL_FULLSCREEN},
        {1280, 720, 1920, 1080, 0, 1280, 720, 320, 180, SDL_OPENGL},
        {1281, 720, 1920, 1081, 0, 1281, 720, 319, 180, SDL_OPENGL}, // both halves truncate
        {1281, 720, 1000, 700, 0, 1281, 720, -140, -10, SDL_OPENGL}, // area larger than the window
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
        EXPECT_EQ(windowGetSdlOptions(), c.flags);
    }
    windowDeinit();
}

TEST(Window, CaptionsAreCutNeverOverrun) {
    windowInit(320, 200, 0);
    ASSERT_EQ(windowShow(), 1);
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
