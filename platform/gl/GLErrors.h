#pragma once
// Names for GL error and framebuffer status codes, for messages and test failures.
#include <string>

namespace zvp {

// "GL_INVALID_ENUM" etc.; unknown codes as "0x%04x".
std::string GLErrorName(unsigned int error);

// "GL_FRAMEBUFFER_COMPLETE", "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT" etc.
std::string GLFramebufferStatusName(unsigned int status);

// Drains the current context's error flags; empty when there were none, else the names
// joined by ", ". Needs a current context.
std::string TakeGLErrors();

} // namespace zvp
