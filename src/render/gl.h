// OpenGL extension entry points: which ARB extension groups the driver offers, and the addresses of
// their functions, looked up once after the context exists.
#pragma once

#include <GL/gl.h> // also brings the extension function types of <GL/glext.h>

// The shader, buffer and point-parameter variables below carry the names of the ARB functions they
// hold. libGL exports functions of those very names, so each variable gets its own link name; the
// real prototypes (GL_GLEXT_PROTOTYPES) cannot be declared alongside them.
#ifdef GL_GLEXT_PROTOTYPES
#error "render/gl.h holds the extension entry points as variables; do not define GL_GLEXT_PROTOTYPES"
#endif

// Multitexturing, fetched whatever the driver advertises (null when the lookup fails).
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB_ptr;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB_ptr;

// Shader objects, fetched when the shader extensions are all present.
extern PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB __asm__("plovnik_glCreateProgramObjectARB");
extern PFNGLDELETEOBJECTARBPROC glDeleteObjectARB __asm__("plovnik_glDeleteObjectARB");
extern PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB __asm__("plovnik_glCreateShaderObjectARB");
extern PFNGLSHADERSOURCEARBPROC glShaderSourceARB __asm__("plovnik_glShaderSourceARB");
extern PFNGLCOMPILESHADERARBPROC glCompileShaderARB __asm__("plovnik_glCompileShaderARB");
extern PFNGLGETOBJECTPARAMETERIVARBPROC
    glGetObjectParameterivARB __asm__("plovnik_glGetObjectParameterivARB");
extern PFNGLATTACHOBJECTARBPROC glAttachObjectARB __asm__("plovnik_glAttachObjectARB");
extern PFNGLGETINFOLOGARBPROC glGetInfoLogARB __asm__("plovnik_glGetInfoLogARB");
extern PFNGLLINKPROGRAMARBPROC glLinkProgramARB __asm__("plovnik_glLinkProgramARB");
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB __asm__("plovnik_glUseProgramObjectARB");
extern PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB __asm__("plovnik_glGetUniformLocationARB");
extern PFNGLUNIFORM1FARBPROC glUniform1fARB __asm__("plovnik_glUniform1fARB");
extern PFNGLUNIFORM1IARBPROC glUniform1iARB __asm__("plovnik_glUniform1iARB");

// Buffer objects, fetched when GL_ARB_vertex_buffer_object is present.
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB __asm__("plovnik_glGenBuffersARB");
extern PFNGLBINDBUFFERARBPROC glBindBufferARB __asm__("plovnik_glBindBufferARB");
extern PFNGLBUFFERDATAARBPROC glBufferDataARB __asm__("plovnik_glBufferDataARB");
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB __asm__("plovnik_glDeleteBuffersARB");

// Point parameters, fetched when the point sprite and point parameter extensions are present.
extern PFNGLPOINTPARAMETERFARBPROC glPointParameterfARB __asm__("plovnik_glPointParameterfARB");
extern PFNGLPOINTPARAMETERFVARBPROC glPointParameterfvARB __asm__("plovnik_glPointParameterfvARB");

// Tests the current context's extension string and fetches the entry points; 1 when all groups are present.
int openGlExtensionsInit(void);
// Same, with the given extension string in place of the driver's (null counts as empty).
int openGlExtensionsInitWithString(const char* extensions);
// 1 when the shader object extensions are all present.
int openGlHasShaderExtension(void);
// 1 when the vertex buffer object extension is present.
int openGlHasVboExtension(void);
// 1 when the point sprite and point parameter extensions are present.
int openGlHasPointSpriteExtension(void);
