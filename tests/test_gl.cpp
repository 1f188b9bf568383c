// OpenGL extension entry points: capability flags and fetched functions for given extension
// strings, and the driver's own string with working multitexture entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gl.h"
#include "support/testbench.h"

namespace {

// Builds extension strings with chosen names left out, feeds them to the initialiser, and compares
// the capability flags with the number of non-null entry points in each group. The pointer helpers
// read the current pointers when called, so they belong after the initialisation being checked.
// The second test initialises from the driver's own string and proves the multitexture pointers by
// calling them and reading the GL state back. Both tests share one window.
const std::vector<std::string> ALL = {
    "GL_ARB_fragment_shader",     "GL_ARB_fragment_program",    "GL_ARB_shading_language_100",
    "GL_ARB_vertex_shader",       "GL_ARB_shader_objects",      "GL_ARB_multitexture",
    "GL_EXT_texture_env_combine", "GL_ARB_texture_compression", "GL_ARB_texture_cube_map",
    "GL_ARB_texture_env_add",     "GL_ARB_vertex_program",      "GL_ARB_vertex_buffer_object",
    "GL_ARB_point_sprite",        "GL_ARB_point_parameters"};

// The full list with some names left out (and some extra text), space separated as drivers do.
std::string without(const std::vector<std::string>& missing, const std::string& extra = "") {
    // The extra text goes in front of the list unchanged, so it must bring its own trailing space
    // or it would run into the first name.
    std::string s = extra;
    for (const std::string& name : ALL) {
        bool skip = false;
        for (const std::string& m : missing)
            skip = skip || m == name;
        if (!skip)
            s += name + " ";
    }
    return s;
}

// The number of entries must match the 13 expected in the test below.
std::vector<void*> shaderPointers() {
    return {(void*)glCreateProgramObjectARB,
            (void*)glDeleteObjectARB,
            (void*)glCreateShaderObjectARB,
            (void*)glShaderSourceARB,
            (void*)glCompileShaderARB,
            (void*)glGetObjectParameterivARB,
            (void*)glAttachObjectARB,
            (void*)glGetInfoLogARB,
            (void*)glLinkProgramARB,
            (void*)glUseProgramObjectARB,
            (void*)glGetUniformLocationARB,
            (void*)glUniform1fARB,
            (void*)glUniform1iARB};
}
std::vector<void*> vboPointers() {
    return {(void*)glGenBuffersARB, (void*)glBindBufferARB, (void*)glBufferDataARB,
            (void*)glDeleteBuffersARB};
}
std::vector<void*> pointPointers() {
    return {(void*)glPointParameterfARB, (void*)glPointParameterfvARB};
}

// Number of non-null entries.
int fetched(const std::vector<void*>& pointers) {
    int n = 0;
    for (void* p : pointers)
        n += p != nullptr;
    return n;
}

class GlExtensionsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(benchOpenWindow(320, 200)); }
    static void TearDownTestSuite() { benchCloseWindow(); }
};

TEST_F(GlExtensionsTest, FlagsAndEntryPointsFollowTheExtensionString) {
    struct {
        const char* name;
        std::string extensions;
        // In these rows the result is 1 exactly when the three flags are all 1: without the cube
        // map it stays 1, without point parameters it drops to 0.
        int result, shader, vbo, pointSprite;
    } cases[] = {
        {"all present", without({}), 1, 1, 1, 1},
        {"no point parameters", without({"GL_ARB_point_parameters"}), 0, 1, 1, 0},
        {"no cube map only", without({"GL_ARB_texture_cube_map"}), 1, 1, 1, 1},
        {"no vertex shader", without({"GL_ARB_vertex_shader"}), 0, 0, 1, 1},
        {"no buffer objects", without({"GL_ARB_vertex_buffer_object"}), 0, 1, 0, 1},
        // A substring test: a longer name that starts with the one sought counts.
        {"prefix of a longer name", without({"GL_ARB_point_sprite"}, "GL_ARB_point_sprite_xyz "), 1, 1, 1, 1},
        {"empty", "", 0, 0, 0, 0},
    };
    // The order matters: the first row fills every group, so a later 0 also shows that
    // initialising again clears pointers fetched before.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openGlExtensionsInitWithString(c.extensions.c_str()), c.result);
        EXPECT_EQ(openGlHasShaderExtension(), c.shader);
        EXPECT_EQ(openGlHasVboExtension(), c.vbo);
        EXPECT_EQ(openGlHasPointSpriteExtension(), c.pointSprite);
        // All or nothing: a group fetched only in part, say 12 of 13, fails as well.
        EXPECT_EQ(fetched(shaderPointers()), c.shader ? 13 : 0);
        EXPECT_EQ(fetched(vboPointers()), c.vbo ? 4 : 0);
        EXPECT_EQ(fetched(pointPointers()), c.pointSprite ? 2 : 0);
        // Multitexturing is fetched whatever the string says.
        EXPECT_NE(glActiveTextureARB_ptr, nullptr);
        EXPECT_NE(glMultiTexCoord2fARB_ptr, nullptr);
    }
    EXPECT_EQ(openGlExtensionsInitWithString(nullptr), 0);
    EXPECT_EQ(openGlHasShaderExtension(), 0);
}

TEST_F(GlExtensionsTest, DriverStringGivesWorkingMultitexturing) {
    // Needed even after the other test, which ends with the flags cleared by a null string.
    openGlExtensionsInit();
    // Fatal checks, since the lines below call through these pointers.
    ASSERT_NE(glActiveTextureARB_ptr, nullptr);
    ASSERT_NE(glMultiTexCoord2fARB_ptr, nullptr);
    glActiveTextureARB_ptr(GL_TEXTURE1_ARB);
    // Starts at a value other than GL_TEXTURE1_ARB, so a query that wrote nothing would fail the
    // comparison.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    glMultiTexCoord2fARB_ptr(GL_TEXTURE1_ARB, 0.25f, 0.75f);
    GLfloat coords[4] = {};
    // This query answers for the active unit, so unit 1 must still be selected here. 0.25 and 0.75
    // are exact in binary, which allows plain equality.
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(coords[0], 0.25f);
    EXPECT_EQ(coords[1], 0.75f);
    glActiveTextureARB_ptr(GL_TEXTURE0_ARB);
    // The flags agree with what the driver advertises.
    std::string extensions = (const char*)glGetString(GL_EXTENSIONS);
    EXPECT_EQ(openGlHasVboExtension(), extensions.find("GL_ARB_vertex_buffer_object") != std::string::npos);
    // GL keeps an error until it is read, so this also covers the calls above.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace
