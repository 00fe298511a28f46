/*
 * Turns GL codes into text for messages: two switches map known codes to their constants' names
 * and pass the rest to a shared hex formatter, while the draining loop names each error it takes
 * from the current context.
 */
#include "platform/gl/GLErrors.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace zvp {
namespace {

// Pads to at least four digits, so 0x503 gives "0x0503"; a full 32-bit value needs ten characters
// and the terminator, which fits the buffer.
std::string Hex(unsigned int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", v);
    return buf;
}

} // namespace

std::string GLErrorName(unsigned int error) {
    switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return Hex(error);
    }
}

// A status of 0, which glCheckFramebufferStatus returns when the call itself fails, comes out as
// "0x0000".
std::string GLFramebufferStatusName(unsigned int status) {
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE: return "GL_FRAMEBUFFER_COMPLETE";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    default: return Hex(status);
    }
}

std::string TakeGLErrors() {
    std::string out;
    // A lost context can report errors forever; a handful is all anyone reads.
    for (int i = 0; i < 16; ++i) {
        // Each call returns one recorded error and clears it, so reading on reaches the next.
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (!out.empty()) out += ", ";
        out += GLErrorName(e);
    }
    return out;
}

} // namespace zvp
