#pragma once
// The exported OpenGL ES forwarders: __wyx_c_gles_func_<name> for every row of
// GLForwarderList.h, each with exactly the parameters and result of the GL function and a
// body that calls it. On the game's render thread with the device's context current, the
// device first hands over what it keeps back from OpenGL (platform/gl/ForeignGL.h); on any
// other thread or context a forwarder touches nothing but the caller's own context. They let
// a host that binds to the framework by plain symbol name reach the GL entry points through
// it; they need the caller's GL context current.
#include <cstddef>

#include "framework/core/GLForwarderList.h"

extern "C" {
#define ZV_GLES_DECLARE_FORWARDER(kind, result, name, params, args) result __wyx_c_gles_func_##name params;
ZV_GLES_FORWARDERS(ZV_GLES_DECLARE_FORWARDER)
#undef ZV_GLES_DECLARE_FORWARDER
}

namespace WyxExtension {

// One entry of the export table, for hosts and tests that walk it.
struct GLForwarderEntry {
    const char* glName;   // "glAlphaFunc"
    const char* exported; // "__wyx_c_gles_func_glAlphaFunc"
    void* function;
    bool linked; // false: an extension entry point looked up through EGL
};

extern const GLForwarderEntry kGLForwarderTable[];
extern const size_t kGLForwarderCount;

} // namespace WyxExtension
