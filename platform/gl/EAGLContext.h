#pragma once
// The EAGL-style GL context over EGL: OpenGL ES 2 on Mesa, headless. There is no window
// system; the screen is the drawable of an EAGLLayer, offscreen RGBA8 storage that a
// colour renderbuffer takes over with RenderbufferStorage, so the shell's framebuffer is a
// real framebuffer object, as on the device.
//
// Each thread has at most one current context, as on the platform. Making a context
// current retains it until another one (or none) is made current on that thread.
#include <map>
#include <memory>
#include <string>

#include "platform/gl/EAGLLayer.h"

namespace zvp {

enum class EAGLRenderingAPI { OpenGLES1 = 1, OpenGLES2 = 2, OpenGLES3 = 3 };

class EAGLContext {
public:
    // Null when no context of that API can be made (the platform's initWithAPI: answers
    // nil); CreationError then says why. Only OpenGL ES 2 is offered.
    static std::shared_ptr<EAGLContext> Create(EAGLRenderingAPI api);
    static std::string CreationError();

    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    EAGLRenderingAPI API() const { return api_; }

    // Null clears the calling thread's current context. False when EGL refuses.
    static bool SetCurrentContext(const std::shared_ptr<EAGLContext>& context);
    static std::shared_ptr<EAGLContext> CurrentContext();
    bool IsCurrent() const;

    // Gives the renderbuffer bound to target (GL_RENDERBUFFER) RGBA8 storage of the
    // layer's pixel size; the renderbuffer then presents to that layer. Needs this context
    // current on the calling thread, a bound renderbuffer and a non-empty layer that fits
    // the implementation's limits; false otherwise.
    bool RenderbufferStorage(unsigned int target, const std::shared_ptr<EAGLLayer>& drawable);

    // Presents the renderbuffer bound to target: when a screen capture is asked for, waits
    // for the frame and reads its pixels back (ScreenCapture); otherwise hands the frame to
    // the driver and returns once the frame before it is drawn, as a swap chain of two
    // buffers would, so that one frame is drawn while the next is made. False when this
    // context is not current or the bound renderbuffer has no drawable storage. Leaves
    // bindings and the GL error state as it found them.
    bool PresentRenderbuffer(unsigned int target);

private:
    struct Impl;
    explicit EAGLContext(EAGLRenderingAPI api);

    EAGLRenderingAPI api_;
    std::unique_ptr<Impl> impl_;
};

} // namespace zvp
