// The forwarder bodies. LINKED rows call straight into the system's OpenGL ES 1 library. LOOKED_UP rows ask EGL for the entry point on every call rather than keeping
// it: a forwarder holds no state, and EGL's answer is the same dispatch stub each time,
// which reaches whatever context is current on the calling thread.
#define GL_GLEXT_PROTOTYPES 1
#include "framework/core/GLForwarders.h"

#include <EGL/egl.h>

#include <type_traits>

#include "platform/gl/ForeignGL.h"

// The debug-label pair is declared only in the OpenGL ES 2 extension header, which cannot
// share a translation unit with the ES 1 headers; these declarations are copied from it so
// that the rows below are checked like all others. They are never called by name.
extern "C" {
GL_API void GL_APIENTRY glLabelObjectEXT(GLenum type, GLuint object, GLsizei length, const GLchar* label);
GL_API void GL_APIENTRY glGetObjectLabelEXT(GLenum type, GLuint object, GLsizei bufSize, GLsizei* length,
                                            GLchar* label);
}

namespace {
// What a forwarder answers when EGL has no entry point at all (no GL implementation is
// installed): nothing, rather than a call through a null pointer.
template <class R>
R NoEntryPoint() {
    if constexpr (!std::is_void_v<R>) return R{};
}
} // namespace

#define ZV_GLES_CALL_LINKED(result, name, args) return ::name args;
#define ZV_GLES_CALL_LOOKED_UP(result, name, args)                \
    using Fn = decltype(&::name);                                 \
    const Fn fn = reinterpret_cast<Fn>(eglGetProcAddress(#name)); \
    if (!fn) return NoEntryPoint<result>();                       \
    return fn args;

// Each forwarder first lets the game's render device hand over what it keeps back from
// OpenGL (a deferred clear, a depth test not given), so the caller meets OpenGL as the
// device was asked to leave it. That happens only on the device's thread with its context
// current: a host's own render thread and context are no business of the device's, and the
// device's state is its thread's alone.
extern "C" {
#define ZV_GLES_DEFINE_FORWARDER(kind, result, name, params, args)                      \
    result __wyx_c_gles_func_##name params {                                            \
        zvp::BeforeForeignGL();                                                         \
        ZV_GLES_CALL_##kind(result, name, args)                                         \
    }                                                                                   \
    static_assert(std::is_same_v<decltype(__wyx_c_gles_func_##name), decltype(::name)>, \
                  "__wyx_c_gles_func_" #name " differs from the header's " #name);
ZV_GLES_FORWARDERS(ZV_GLES_DEFINE_FORWARDER)
#undef ZV_GLES_DEFINE_FORWARDER
}

namespace WyxExtension {

#define ZV_GLES_TABLE_ROW(kind, result, name, params, args) \
    {#name, "__wyx_c_gles_func_" #name, reinterpret_cast<void*>(&__wyx_c_gles_func_##name), ZV_GLES_IS_##kind},
#define ZV_GLES_IS_LINKED true
#define ZV_GLES_IS_LOOKED_UP false
const GLForwarderEntry kGLForwarderTable[] = {ZV_GLES_FORWARDERS(ZV_GLES_TABLE_ROW)};
#undef ZV_GLES_TABLE_ROW
const size_t kGLForwarderCount = sizeof kGLForwarderTable / sizeof kGLForwarderTable[0];

} // namespace WyxExtension
