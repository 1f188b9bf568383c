// OpenGL extension entry points: tests the extension string against a fixed list, keeps one
// capability flag per group (shaders, buffer objects, point sprites) and looks the functions up
// through the drawing layer's loader. Depends on the drawing layer and the OpenGL headers (types).
#include "render/gl.h"

#include <string.h>

#include "render/draw.h"

// Extensions tested, in order; the empty entry ends the table.
static const char* const EXTENSIONS[] = {
    "GL_ARB_fragment_shader",     "GL_ARB_fragment_program",    "GL_ARB_shading_language_100",
    "GL_ARB_vertex_shader",       "GL_ARB_shader_objects",      "GL_ARB_multitexture",
    "GL_EXT_texture_env_combine", "GL_ARB_texture_compression", "GL_ARB_texture_cube_map",
    "GL_ARB_texture_env_add",     "GL_ARB_vertex_program",      "GL_ARB_vertex_buffer_object",
    "GL_ARB_point_sprite",        "GL_ARB_point_parameters",    "",
};

// Members of each group; a missing member clears the group's flag.
static const char* const SHADER_GROUP[] = {"GL_ARB_fragment_shader",      "GL_ARB_fragment_program",
                                           "GL_ARB_shading_language_100", "GL_ARB_vertex_shader",
                                           "GL_ARB_shader_objects",       NULL};
static const char* const VBO_GROUP[] = {"GL_ARB_vertex_buffer_object", NULL};
static const char* const POINT_SPRITE_GROUP[] = {"GL_ARB_point_sprite", "GL_ARB_point_parameters", NULL};

// Capability flags: 1 until a member of the group is found missing.
static int hasShaderExtension = 1;
static int hasVboExtension = 1;
static int hasPointSpriteExtension = 1;

// ---- Entry points (null until fetched)

PFNGLACTIVETEXTUREARBPROC glActiveTextureARB_ptr = NULL;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB_ptr = NULL;

PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = NULL;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = NULL;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = NULL;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB = NULL;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB = NULL;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = NULL;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = NULL;
PFNGLGETINFOLOGARBPROC glGetInfoLogARB = NULL;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB = NULL;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = NULL;
PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = NULL;
PFNGLUNIFORM1FARBPROC glUniform1fARB = NULL;
PFNGLUNIFORM1IARBPROC glUniform1iARB = NULL;

PFNGLGENBUFFERSARBPROC glGenBuffersARB = NULL;
PFNGLBINDBUFFERARBPROC glBindBufferARB = NULL;
PFNGLBUFFERDATAARBPROC glBufferDataARB = NULL;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = NULL;

PFNGLPOINTPARAMETERFARBPROC glPointParameterfARB = NULL;
PFNGLPOINTPARAMETERFVARBPROC glPointParameterfvARB = NULL;

// ---- Helpers

static bool inGroup(const char* const* group, const char* name) {
    for (; *group; group++) {
        if (strcmp(*group, name) == 0)
            return true;
    }
    return false;
}

// Looks one function up by name; the loader hands back an untyped address (null while the
// drawing layer is not ready).
template <typename T> static void fetch(T* variable, const char* name) {
    *variable = (T)drawGetProcAddress(name);
}

// Empties every entry point and sets every flag, so each test of a string starts afresh.
static void resetEntryPoints(void) {
    hasShaderExtension = 1;
    hasVboExtension = 1;
    hasPointSpriteExtension = 1;
    glActiveTextureARB_ptr = NULL;
    glMultiTexCoord2fARB_ptr = NULL;
    glCreateProgramObjectARB = NULL;
    glDeleteObjectARB = NULL;
    glCreateShaderObjectARB = NULL;
    glShaderSourceARB = NULL;
    glCompileShaderARB = NULL;
    glGetObjectParameterivARB = NULL;
    glAttachObjectARB = NULL;
    glGetInfoLogARB = NULL;
    glLinkProgramARB = NULL;
    glUseProgramObjectARB = NULL;
    glGetUniformLocationARB = NULL;
    glUniform1fARB = NULL;
    glUniform1iARB = NULL;
    glGenBuffersARB = NULL;
    glBindBufferARB = NULL;
    glBufferDataARB = NULL;
    glDeleteBuffersARB = NULL;
    glPointParameterfARB = NULL;
    glPointParameterfvARB = NULL;
}

// ---- Public functions

int openGlExtensionsInitWithString(const char* extensions) {
    resetEntryPoints();
    if (!extensions)
        extensions = "";
    // A plain substring test: a name that is the start of a longer advertised name counts as present.
    for (int i = 0; EXTENSIONS[i][0] != '\0'; i++) {
        const char* name = EXTENSIONS[i];
        if (strstr(extensions, name))
            continue;
        if (inGroup(SHADER_GROUP, name))
            hasShaderExtension = 0;
        if (inGroup(VBO_GROUP, name))
            hasVboExtension = 0;
        if (inGroup(POINT_SPRITE_GROUP, name))
            hasPointSpriteExtension = 0;
    }

    if (hasShaderExtension) {
        fetch(&glCreateProgramObjectARB, "glCreateProgramObjectARB");
        fetch(&glDeleteObjectARB, "glDeleteObjectARB");
        fetch(&glCreateShaderObjectARB, "glCreateShaderObjectARB");
        fetch(&glShaderSourceARB, "glShaderSourceARB");
        fetch(&glCompileShaderARB, "glCompileShaderARB");
        fetch(&glGetObjectParameterivARB, "glGetObjectParameterivARB");
        fetch(&glAttachObjectARB, "glAttachObjectARB");
        fetch(&glGetInfoLogARB, "glGetInfoLogARB");
        fetch(&glLinkProgramARB, "glLinkProgramARB");
        fetch(&glUseProgramObjectARB, "glUseProgramObjectARB");
        fetch(&glGetUniformLocationARB, "glGetUniformLocationARB");
        fetch(&glUniform1fARB, "glUniform1fARB");
        fetch(&glUniform1iARB, "glUniform1iARB");
    }
    if (hasVboExtension) {
        fetch(&glGenBuffersARB, "glGenBuffersARB");
        fetch(&glBindBufferARB, "glBindBufferARB");
        fetch(&glBufferDataARB, "glBufferDataARB");
        fetch(&glDeleteBuffersARB, "glDeleteBuffersARB");
    }
    if (hasPointSpriteExtension) {
        fetch(&glPointParameterfARB, "glPointParameterfARB");
        fetch(&glPointParameterfvARB, "glPointParameterfvARB");
    }
    // The show's multitexturing needs these two whatever the string says.
    fetch(&glActiveTextureARB_ptr, "glActiveTextureARB");
    fetch(&glMultiTexCoord2fARB_ptr, "glMultiTexCoord2fARB");

    return hasShaderExtension && hasVboExtension && hasPointSpriteExtension;
}

int openGlExtensionsInit(void) {
    // Null when no context is current; that counts as a driver with no extensions.
    return openGlExtensionsInitWithString(drawGetExtensions());
}

int openGlHasShaderExtension(void) {
    return hasShaderExtension;
}

int openGlHasVboExtension(void) {
    return hasVboExtension;
}

int openGlHasPointSpriteExtension(void) {
    return hasPointSpriteExtension;
}
