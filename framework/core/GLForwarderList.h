#pragma once
// The framework's OpenGL ES forwarders, one row per GL entry point, in the order of the
// export table: OpenGL ES 1.1 common profile (144), OES (38), APPLE (3), EXT (9).
//
//   X(kind, result, name, (parameters), (arguments))
//
// kind says how the entry point is reached on this system: LINKED functions are exported by
// the system's OpenGL ES 1 library and called directly; LOOKED_UP ones are extension entry
// points, which the library does not export by name and EGL hands out. Every row is checked
// at compile time against the declaration in the system's OpenGL ES headers.
#include <GLES/gl.h>
#include <GLES/glext.h>

// clang-format off
#define ZV_GLES_FORWARDERS(X) \
    X(LINKED, void, glAlphaFunc, (GLenum func, GLfloat ref), (func, ref)) \
    X(LINKED, void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glClearDepthf, (GLfloat d), (d)) \
    X(LINKED, void, glClipPlanef, (GLenum p, const GLfloat *eqn), (p, eqn)) \
    X(LINKED, void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glDepthRangef, (GLfloat n, GLfloat f), (n, f)) \
    X(LINKED, void, glFogf, (GLenum pname, GLfloat param), (pname, param)) \
    X(LINKED, void, glFogfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(LINKED, void, glFrustumf, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f)) \
    X(LINKED, void, glGetClipPlanef, (GLenum plane, GLfloat *equation), (plane, equation)) \
    X(LINKED, void, glGetFloatv, (GLenum pname, GLfloat *data), (pname, data)) \
    X(LINKED, void, glGetLightfv, (GLenum light, GLenum pname, GLfloat *params), (light, pname, params)) \
    X(LINKED, void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat *params), (face, pname, params)) \
    X(LINKED, void, glGetTexEnvfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(LINKED, void, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat *params), (target, pname, params)) \
    X(LINKED, void, glLightModelf, (GLenum pname, GLfloat param), (pname, param)) \
    X(LINKED, void, glLightModelfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(LINKED, void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param)) \
    X(LINKED, void, glLightfv, (GLenum light, GLenum pname, const GLfloat *params), (light, pname, params)) \
    X(LINKED, void, glLineWidth, (GLfloat width), (width)) \
    X(LINKED, void, glLoadMatrixf, (const GLfloat *m), (m)) \
    X(LINKED, void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param)) \
    X(LINKED, void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat *params), (face, pname, params)) \
    X(LINKED, void, glMultMatrixf, (const GLfloat *m), (m)) \
    X(LINKED, void, glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q)) \
    X(LINKED, void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz)) \
    X(LINKED, void, glOrthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f)) \
    X(LINKED, void, glPointParameterf, (GLenum pname, GLfloat param), (pname, param)) \
    X(LINKED, void, glPointParameterfv, (GLenum pname, const GLfloat *params), (pname, params)) \
    X(LINKED, void, glPointSize, (GLfloat size), (size)) \
    X(LINKED, void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units)) \
    X(LINKED, void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z)) \
    X(LINKED, void, glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert)) \
    X(LINKED, void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(LINKED, void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(LINKED, void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(LINKED, void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(LINKED, void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat *params), (target, pname, params)) \
    X(LINKED, void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z)) \
    X(LINKED, void, glActiveTexture, (GLenum texture), (texture)) \
    X(LINKED, void, glAlphaFuncx, (GLenum func, GLfixed ref), (func, ref)) \
    X(LINKED, void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(LINKED, void, glBindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(LINKED, void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(LINKED, void, glBufferData, (GLenum target, GLsizeiptr size, const void *data, GLenum usage), (target, size, data, usage)) \
    X(LINKED, void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void *data), (target, offset, size, data)) \
    X(LINKED, void, glClear, (GLbitfield mask), (mask)) \
    X(LINKED, void, glClearColorx, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glClearDepthx, (GLfixed depth), (depth)) \
    X(LINKED, void, glClearStencil, (GLint s), (s)) \
    X(LINKED, void, glClientActiveTexture, (GLenum texture), (texture)) \
    X(LINKED, void, glClipPlanex, (GLenum plane, const GLfixed *equation), (plane, equation)) \
    X(LINKED, void, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glColor4x, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha)) \
    X(LINKED, void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(LINKED, void, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void *data), (target, level, internalformat, width, height, border, imageSize, data)) \
    X(LINKED, void, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void *data), (target, level, xoffset, yoffset, width, height, format, imageSize, data)) \
    X(LINKED, void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalformat, x, y, width, height, border)) \
    X(LINKED, void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height)) \
    X(LINKED, void, glCullFace, (GLenum mode), (mode)) \
    X(LINKED, void, glDeleteBuffers, (GLsizei n, const GLuint *buffers), (n, buffers)) \
    X(LINKED, void, glDeleteTextures, (GLsizei n, const GLuint *textures), (n, textures)) \
    X(LINKED, void, glDepthFunc, (GLenum func), (func)) \
    X(LINKED, void, glDepthMask, (GLboolean flag), (flag)) \
    X(LINKED, void, glDepthRangex, (GLfixed n, GLfixed f), (n, f)) \
    X(LINKED, void, glDisable, (GLenum cap), (cap)) \
    X(LINKED, void, glDisableClientState, (GLenum array), (array)) \
    X(LINKED, void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(LINKED, void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void *indices), (mode, count, type, indices)) \
    X(LINKED, void, glEnable, (GLenum cap), (cap)) \
    X(LINKED, void, glEnableClientState, (GLenum array), (array)) \
    X(LINKED, void, glFinish, (void), ()) \
    X(LINKED, void, glFlush, (void), ()) \
    X(LINKED, void, glFogx, (GLenum pname, GLfixed param), (pname, param)) \
    X(LINKED, void, glFogxv, (GLenum pname, const GLfixed *param), (pname, param)) \
    X(LINKED, void, glFrontFace, (GLenum mode), (mode)) \
    X(LINKED, void, glFrustumx, (GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f), (l, r, b, t, n, f)) \
    X(LINKED, void, glGenBuffers, (GLsizei n, GLuint *buffers), (n, buffers)) \
    X(LINKED, void, glGenTextures, (GLsizei n, GLuint *textures), (n, textures)) \
    X(LINKED, void, glGetBooleanv, (GLenum pname, GLboolean *data), (pname, data)) \
    X(LINKED, void, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(LINKED, void, glGetClipPlanex, (GLenum plane, GLfixed *equation), (plane, equation)) \
    X(LINKED, GLenum, glGetError, (void), ()) \
    X(LINKED, void, glGetFixedv, (GLenum pname, GLfixed *params), (pname, params)) \
    X(LINKED, void, glGetIntegerv, (GLenum pname, GLint *data), (pname, data)) \
    X(LINKED, void, glGetLightxv, (GLenum light, GLenum pname, GLfixed *params), (light, pname, params)) \
    X(LINKED, void, glGetMaterialxv, (GLenum face, GLenum pname, GLfixed *params), (face, pname, params)) \
    X(LINKED, void, glGetPointerv, (GLenum pname, void **params), (pname, params)) \
    X(LINKED, const GLubyte *, glGetString, (GLenum name), (name)) \
    X(LINKED, void, glGetTexEnviv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(LINKED, void, glGetTexEnvxv, (GLenum target, GLenum pname, GLfixed *params), (target, pname, params)) \
    X(LINKED, void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(LINKED, void, glGetTexParameterxv, (GLenum target, GLenum pname, GLfixed *params), (target, pname, params)) \
    X(LINKED, void, glHint, (GLenum target, GLenum mode), (target, mode)) \
    X(LINKED, GLboolean, glIsBuffer, (GLuint buffer), (buffer)) \
    X(LINKED, GLboolean, glIsEnabled, (GLenum cap), (cap)) \
    X(LINKED, GLboolean, glIsTexture, (GLuint texture), (texture)) \
    X(LINKED, void, glLightModelx, (GLenum pname, GLfixed param), (pname, param)) \
    X(LINKED, void, glLightModelxv, (GLenum pname, const GLfixed *param), (pname, param)) \
    X(LINKED, void, glLightx, (GLenum light, GLenum pname, GLfixed param), (light, pname, param)) \
    X(LINKED, void, glLightxv, (GLenum light, GLenum pname, const GLfixed *params), (light, pname, params)) \
    X(LINKED, void, glLineWidthx, (GLfixed width), (width)) \
    X(LINKED, void, glLoadIdentity, (void), ()) \
    X(LINKED, void, glLoadMatrixx, (const GLfixed *m), (m)) \
    X(LINKED, void, glLogicOp, (GLenum opcode), (opcode)) \
    X(LINKED, void, glMaterialx, (GLenum face, GLenum pname, GLfixed param), (face, pname, param)) \
    X(LINKED, void, glMaterialxv, (GLenum face, GLenum pname, const GLfixed *param), (face, pname, param)) \
    X(LINKED, void, glMatrixMode, (GLenum mode), (mode)) \
    X(LINKED, void, glMultMatrixx, (const GLfixed *m), (m)) \
    X(LINKED, void, glMultiTexCoord4x, (GLenum texture, GLfixed s, GLfixed t, GLfixed r, GLfixed q), (texture, s, t, r, q)) \
    X(LINKED, void, glNormal3x, (GLfixed nx, GLfixed ny, GLfixed nz), (nx, ny, nz)) \
    X(LINKED, void, glNormalPointer, (GLenum type, GLsizei stride, const void *pointer), (type, stride, pointer)) \
    X(LINKED, void, glOrthox, (GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f), (l, r, b, t, n, f)) \
    X(LINKED, void, glPixelStorei, (GLenum pname, GLint param), (pname, param)) \
    X(LINKED, void, glPointParameterx, (GLenum pname, GLfixed param), (pname, param)) \
    X(LINKED, void, glPointParameterxv, (GLenum pname, const GLfixed *params), (pname, params)) \
    X(LINKED, void, glPointSizex, (GLfixed size), (size)) \
    X(LINKED, void, glPolygonOffsetx, (GLfixed factor, GLfixed units), (factor, units)) \
    X(LINKED, void, glPopMatrix, (void), ()) \
    X(LINKED, void, glPushMatrix, (void), ()) \
    X(LINKED, void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels), (x, y, width, height, format, type, pixels)) \
    X(LINKED, void, glRotatex, (GLfixed angle, GLfixed x, GLfixed y, GLfixed z), (angle, x, y, z)) \
    X(LINKED, void, glSampleCoveragex, (GLclampx value, GLboolean invert), (value, invert)) \
    X(LINKED, void, glScalex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z)) \
    X(LINKED, void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(LINKED, void, glShadeModel, (GLenum mode), (mode)) \
    X(LINKED, void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(LINKED, void, glStencilMask, (GLuint mask), (mask)) \
    X(LINKED, void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass)) \
    X(LINKED, void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(LINKED, void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(LINKED, void, glTexEnvx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param)) \
    X(LINKED, void, glTexEnviv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(LINKED, void, glTexEnvxv, (GLenum target, GLenum pname, const GLfixed *params), (target, pname, params)) \
    X(LINKED, void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void *pixels), (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(LINKED, void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(LINKED, void, glTexParameterx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param)) \
    X(LINKED, void, glTexParameteriv, (GLenum target, GLenum pname, const GLint *params), (target, pname, params)) \
    X(LINKED, void, glTexParameterxv, (GLenum target, GLenum pname, const GLfixed *params), (target, pname, params)) \
    X(LINKED, void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void *pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(LINKED, void, glTranslatex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z)) \
    X(LINKED, void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(LINKED, void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(LOOKED_UP, void, glCurrentPaletteMatrixOES, (GLuint matrixpaletteindex), (matrixpaletteindex)) \
    X(LOOKED_UP, void, glLoadPaletteFromModelViewMatrixOES, (void), ()) \
    X(LOOKED_UP, void, glMatrixIndexPointerOES, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(LOOKED_UP, void, glWeightPointerOES, (GLint size, GLenum type, GLsizei stride, const void *pointer), (size, type, stride, pointer)) \
    X(LINKED, void, glPointSizePointerOES, (GLenum type, GLsizei stride, const void *pointer), (type, stride, pointer)) \
    X(LOOKED_UP, void, glDrawTexsOES, (GLshort x, GLshort y, GLshort z, GLshort width, GLshort height), (x, y, z, width, height)) \
    X(LOOKED_UP, void, glDrawTexiOES, (GLint x, GLint y, GLint z, GLint width, GLint height), (x, y, z, width, height)) \
    X(LOOKED_UP, void, glDrawTexxOES, (GLfixed x, GLfixed y, GLfixed z, GLfixed width, GLfixed height), (x, y, z, width, height)) \
    X(LOOKED_UP, void, glDrawTexsvOES, (const GLshort *coords), (coords)) \
    X(LOOKED_UP, void, glDrawTexivOES, (const GLint *coords), (coords)) \
    X(LOOKED_UP, void, glDrawTexxvOES, (const GLfixed *coords), (coords)) \
    X(LOOKED_UP, void, glDrawTexfOES, (GLfloat x, GLfloat y, GLfloat z, GLfloat width, GLfloat height), (x, y, z, width, height)) \
    X(LOOKED_UP, void, glDrawTexfvOES, (const GLfloat *coords), (coords)) \
    X(LOOKED_UP, void, glBlendEquationSeparateOES, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha)) \
    X(LOOKED_UP, void, glBlendFuncSeparateOES, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha), (srcRGB, dstRGB, srcAlpha, dstAlpha)) \
    X(LOOKED_UP, void, glBlendEquationOES, (GLenum mode), (mode)) \
    X(LOOKED_UP, GLboolean, glIsRenderbufferOES, (GLuint renderbuffer), (renderbuffer)) \
    X(LOOKED_UP, void, glBindRenderbufferOES, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(LOOKED_UP, void, glDeleteRenderbuffersOES, (GLsizei n, const GLuint *renderbuffers), (n, renderbuffers)) \
    X(LOOKED_UP, void, glGenRenderbuffersOES, (GLsizei n, GLuint *renderbuffers), (n, renderbuffers)) \
    X(LOOKED_UP, void, glRenderbufferStorageOES, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height)) \
    X(LOOKED_UP, void, glGetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint *params), (target, pname, params)) \
    X(LOOKED_UP, GLboolean, glIsFramebufferOES, (GLuint framebuffer), (framebuffer)) \
    X(LOOKED_UP, void, glBindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(LOOKED_UP, void, glDeleteFramebuffersOES, (GLsizei n, const GLuint *framebuffers), (n, framebuffers)) \
    X(LOOKED_UP, void, glGenFramebuffersOES, (GLsizei n, GLuint *framebuffers), (n, framebuffers)) \
    X(LOOKED_UP, GLenum, glCheckFramebufferStatusOES, (GLenum target), (target)) \
    X(LOOKED_UP, void, glFramebufferRenderbufferOES, (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), (target, attachment, renderbuffertarget, renderbuffer)) \
    X(LOOKED_UP, void, glFramebufferTexture2DOES, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), (target, attachment, textarget, texture, level)) \
    X(LOOKED_UP, void, glGetFramebufferAttachmentParameterivOES, (GLenum target, GLenum attachment, GLenum pname, GLint *params), (target, attachment, pname, params)) \
    X(LOOKED_UP, void, glGenerateMipmapOES, (GLenum target), (target)) \
    X(LOOKED_UP, void, glGetBufferPointervOES, (GLenum target, GLenum pname, void **params), (target, pname, params)) \
    X(LOOKED_UP, void *, glMapBufferOES, (GLenum target, GLenum access), (target, access)) \
    X(LOOKED_UP, GLboolean, glUnmapBufferOES, (GLenum target), (target)) \
    X(LOOKED_UP, void, glBindVertexArrayOES, (GLuint array), (array)) \
    X(LOOKED_UP, void, glDeleteVertexArraysOES, (GLsizei n, const GLuint *arrays), (n, arrays)) \
    X(LOOKED_UP, void, glGenVertexArraysOES, (GLsizei n, GLuint *arrays), (n, arrays)) \
    X(LOOKED_UP, GLboolean, glIsVertexArrayOES, (GLuint array), (array)) \
    X(LOOKED_UP, void, glCopyTextureLevelsAPPLE, (GLuint destinationTexture, GLuint sourceTexture, GLint sourceBaseLevel, GLsizei sourceLevelCount), (destinationTexture, sourceTexture, sourceBaseLevel, sourceLevelCount)) \
    X(LOOKED_UP, void, glRenderbufferStorageMultisampleAPPLE, (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), (target, samples, internalformat, width, height)) \
    X(LOOKED_UP, void, glResolveMultisampleFramebufferAPPLE, (void), ()) \
    X(LOOKED_UP, void, glLabelObjectEXT, (GLenum type, GLuint object, GLsizei length, const GLchar *label), (type, object, length, label)) \
    X(LOOKED_UP, void, glGetObjectLabelEXT, (GLenum type, GLuint object, GLsizei bufSize, GLsizei *length, GLchar *label), (type, object, bufSize, length, label)) \
    X(LOOKED_UP, void, glInsertEventMarkerEXT, (GLsizei length, const GLchar *marker), (length, marker)) \
    X(LOOKED_UP, void, glPushGroupMarkerEXT, (GLsizei length, const GLchar *marker), (length, marker)) \
    X(LOOKED_UP, void, glPopGroupMarkerEXT, (void), ()) \
    X(LOOKED_UP, void, glDiscardFramebufferEXT, (GLenum target, GLsizei numAttachments, const GLenum *attachments), (target, numAttachments, attachments)) \
    X(LOOKED_UP, void *, glMapBufferRangeEXT, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access), (target, offset, length, access)) \
    X(LOOKED_UP, void, glFlushMappedBufferRangeEXT, (GLenum target, GLintptr offset, GLsizeiptr length), (target, offset, length)) \
    X(LOOKED_UP, void, glTexStorage2DEXT, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height), (target, levels, internalformat, width, height))
// clang-format on
