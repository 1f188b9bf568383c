// The log's line formats and the OpenGL error watch.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "app/debugOpenGl.h"
#include "core/debugPrint.h"
#include "support/testbench.h"

TEST(DebugPrint, LineFormatsByStyle) {
    struct Case {
        int style;
        const char* expected;
    };
    const Case cases[] = {
        {0, "3 items\n"}, {1, "ERROR: 3 items\n"}, {2, "WARNING: 3 items\n"}, {3, "NOTE: 3 items\n"}, {7, ""},
        {-1, ""}};
    for (const Case& c : cases) {
        setDebugStyle(c.style);
        testing::internal::CaptureStdout();
        debugPrintf("%d items", 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "style " << c.style;
    }
    // A message far longer than the first buffer is written whole.
    setDebugStyle(3);
    std::string longMessage(1000, 'x');
    testing::internal::CaptureStdout();
    debugPrintf("%s", longMessage.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOTE: " + longMessage + "\n");
    setDebugStyle(0);
}

TEST(DebugPrint, TimeString) {
    const std::pair<float, const char*> cases[] = {
        {83.5f, "1:23.500"}, {12.3456f, "0:12.346"}, {0.0f, "0:00.000"}};
    for (auto& c : cases) {
        debugSetTime(c.first); // as the frame loop hands it in
        char text[32];
        debugTimeString(text);
        EXPECT_STREQ(text, c.second);
    }
}

TEST(DebugOpenGl, NewRepeatedAndStackErrors) {
    ASSERT_TRUE(benchOpenWindow(320, 200));
    printOpenGlErrors();
    glEnable(GL_RGBA); // not a capability: invalid enumerant
    EXPECT_EQ(isOpenGlError(), 2);
    EXPECT_EQ(getOpenGlError(), (GLenum)GL_INVALID_ENUM);
    printOpenGlErrors();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glEnable(GL_RGBA);
    EXPECT_EQ(isOpenGlError(), 1); // the same error as the last one drained
    printOpenGlErrors();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix(); // stack underflow counts as no error
    EXPECT_EQ(isOpenGlError(), 0);
    EXPECT_EQ(getOpenGlError(), (GLenum)GL_STACK_UNDERFLOW);
    EXPECT_EQ(isOpenGlError(), 0);
    benchCloseWindow();
}

TEST(DebugOpenGl, EachKindIsToldOncePerScene) {
    ASSERT_TRUE(benchOpenWindow(320, 200));
    printOpenGlErrors();
    debugSetProgramName("plovnik-test");
    testing::internal::CaptureStderr();
    glEnable(GL_RGBA); // invalid enumerant
    reportOpenGlErrors("INTRO");
    glEnable(GL_RGBA);
    reportOpenGlErrors("INTRO"); // the same kind in the same scene: drained, not told again
    glEnable(GL_RGBA);
    reportOpenGlErrors("GLOW"); // another scene
    glViewport(0, 0, -1, -1); // invalid value
    reportOpenGlErrors("INTRO");
    reportOpenGlErrors("INTRO"); // nothing pending
    glViewport(0, 0, -1, -1);
    reportOpenGlErrors(nullptr); // outside every scene
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "plovnik-test: graphics error 0x0500 (invalid enum) in INTRO; told once for it\n"
              "plovnik-test: graphics error 0x0500 (invalid enum) in GLOW; told once for it\n"
              "plovnik-test: graphics error 0x0501 (invalid value) in INTRO; told once for it\n"
              "plovnik-test: graphics error 0x0501 (invalid value) in the set-up; told once for it\n");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    debugSetProgramName("plovnik");
    benchCloseWindow();
}

