#include "platform/gl/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gl/ScreenCapture.h"
#include "platform/gl/ScreenOutput.h"

namespace zvp {
namespace {

std::string EglErrorText(EGLint e) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "EGL error 0x%04x", static_cast<unsigned>(e));
    return buf;
}

// One EGL display for the process, never terminated: contexts may outlive any owner we
// could name, and the driver's own teardown runs at exit.
struct Display {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool surfaceless = false; // else every context makes current with a 1x1 pbuffer
    std::string error;
    // Fences in the GL command stream; without them a present waits for its own frame.
    PFNEGLCREATESYNCKHRPROC createSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync = nullptr;
};

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

Display OpenDisplay() {
    Display d;
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) d.dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (d.dpy != EGL_NO_DISPLAY) {
        if (!eglInitialize(d.dpy, nullptr, nullptr)) d.dpy = EGL_NO_DISPLAY;
    }
    if (d.dpy == EGL_NO_DISPLAY) {
        d.dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d.dpy == EGL_NO_DISPLAY || !eglInitialize(d.dpy, nullptr, nullptr)) {
            d.error = "no EGL display (" + EglErrorText(eglGetError()) + ")";
            d.dpy = EGL_NO_DISPLAY;
            return d;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        d.error = "EGL has no OpenGL ES (" + EglErrorText(eglGetError()) + ")";
        return d;
    }
    const char* displayExt = eglQueryString(d.dpy, EGL_EXTENSIONS);
    d.surfaceless = HasExtension(displayExt, "EGL_KHR_surfaceless_context");
    if (HasExtension(displayExt, "EGL_KHR_fence_sync")) {
        d.createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        d.clientWaitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        d.destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        if (!d.createSync || !d.clientWaitSync || !d.destroySync) d.createSync = nullptr;
    }
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_ES2_BIT,
                            EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(d.dpy, attrs, &d.config, 1, &n) || n < 1) {
        d.error = "no EGL config for OpenGL ES 2 (" + EglErrorText(eglGetError()) + ")";
        d.config = nullptr;
    }
    return d;
}

Display& TheDisplay() {
    static Display* d = new Display(OpenDisplay());
    return *d;
}

std::mutex& ErrorLock() {
    static std::mutex* m = new std::mutex();
    return *m;
}
std::string& LastCreationError() {
    static std::string* s = new std::string();
    return *s;
}
void SetCreationError(const std::string& e) {
    std::lock_guard<std::mutex> g(ErrorLock());
    LastCreationError() = e;
}

// The calling thread's current context. Released at thread exit together with the
// driver's per-thread state, so short-lived test threads leave nothing behind.
struct ThreadCurrent {
    std::shared_ptr<EAGLContext> context;
    bool usedEgl = false;
    ~ThreadCurrent() {
        if (!usedEgl) return;
        Display& d = TheDisplay();
        if (d.dpy != EGL_NO_DISPLAY) eglMakeCurrent(d.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        context.reset();
        eglReleaseThread();
    }
};
thread_local ThreadCurrent tCurrent;

// NV_pack_subimage's row length (the name of desktop GL's GL_PACK_ROW_LENGTH).
constexpr GLenum kPackRowLength = 0x0D02;

ScreenOutput*& TheScreenOutput() {
    static ScreenOutput* output = nullptr;
    return output;
}

struct GLBindingsGuard {
    GLint framebuffer = 0;
    GLint renderbuffer = 0;
    GLint packAlignment = 4;
    GLBindingsGuard() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    }
    ~GLBindingsGuard() {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
};

// Pixel-pack extensions of the driver, read once per context: rows written top first, and
// rows placed `pitch` apart.
struct PackExtensions {
    bool known = false;
    bool reverseRows = false;
    bool rowLength = false;
    void Learn() {
        if (known) return;
        known = true;
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        reverseRows = HasExtension(list, "GL_ANGLE_pack_reverse_row_order");
        rowLength = HasExtension(list, "GL_NV_pack_subimage");
    }
};

// Red and blue trade places in each 32-bit pixel of v (one pixel, or a vector of them).
template <typename Pixels>
Pixels RedAndBlueSwapped(Pixels v) {
    if constexpr (std::endian::native == std::endian::little)
        return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    else
        return (v & 0x00FF00FFu) | ((v >> 16) & 0xFF00u) | ((v & 0xFF00u) << 16);
}

// The desktop wants BGRA. Mesa's software driver converts to BGRA pixel by pixel at about
// twice the cost of an RGBA read and this pass together, which takes four pixels at a time.
void SwapRedAndBlue(uint8_t* row, size_t pixels) {
    typedef uint32_t FourPixels __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        FourPixels v;
        std::memcpy(&v, row + i * 4u, sizeof v);
        v = RedAndBlueSwapped(v);
        std::memcpy(row + i * 4u, &v, sizeof v);
    }
    for (; i < pixels; ++i) {
        uint32_t v;
        std::memcpy(&v, row + i * 4u, sizeof v);
        v = RedAndBlueSwapped(v);
        std::memcpy(row + i * 4u, &v, sizeof v);
    }
}

void SwapRows(uint8_t* pixels, size_t rowBytes, size_t pitch, int height) {
    uint8_t row[4096];
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + pitch * static_cast<size_t>(top);
        uint8_t* b = pixels + pitch * static_cast<size_t>(bottom);
        for (size_t done = 0; done < rowBytes; done += sizeof row) {
            const size_t n = std::min(sizeof row, rowBytes - done);
            std::memcpy(row, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, row, n);
        }
    }
}

GLint StorageFormat(const EAGLLayer& layer) {
    return layer.GetDrawableProperties().colorFormat == EAGLLayer::ColorFormat::RGB565 ? GL_RGB8_OES : GL_RGBA8_OES;
}

} // namespace

struct EAGLContext::Impl {
    EGLContext ctx = EGL_NO_CONTEXT;
    EGLSurface pbuffer = EGL_NO_SURFACE;

    // Renderbuffers that took their storage from a layer, with the size they got: a name
    // deleted and reused for ordinary storage no longer matches and stops presenting.
    struct DrawableStorage {
        std::weak_ptr<EAGLLayer> layer;
        GLint width = 0;
        GLint height = 0;
        GLint format = GL_RGBA8_OES;
    };
    std::map<GLuint, DrawableStorage> drawables;
    // The fence after the last frame presented without a capture, until it is waited for.
    EGLSyncKHR frameInFlight = EGL_NO_SYNC_KHR;

    // Queues the frame made since the last present and waits for the one before it: the
    // driver draws one frame while the caller makes the next, and no more pile up (the
    // driver would take every frame the caller can make, holding memory for each).
    void QueueFrame() {
        Display& d = TheDisplay();
        EGLSyncKHR fence = d.createSync ? d.createSync(d.dpy, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
        if (fence == EGL_NO_SYNC_KHR) {
            glFinish();
            ForgetFrameInFlight();
            return;
        }
        glFlush();
        WaitForFrameInFlight();
        frameInFlight = fence;
    }

    void WaitForFrameInFlight() {
        if (frameInFlight == EGL_NO_SYNC_KHR) return;
        Display& d = TheDisplay();
        d.clientWaitSync(d.dpy, frameInFlight, 0, EGL_FOREVER_KHR);
        ForgetFrameInFlight();
    }

    // Once every frame is known to be drawn (read back, or the context goes).
    void ForgetFrameInFlight() {
        if (frameInFlight == EGL_NO_SYNC_KHR) return;
        Display& d = TheDisplay();
        d.destroySync(d.dpy, frameInFlight);
        frameInFlight = EGL_NO_SYNC_KHR;
    }

    bool MakeCurrent() {
        Display& d = TheDisplay();
        return eglMakeCurrent(d.dpy, pbuffer, pbuffer, ctx) == EGL_TRUE;
    }

    // A framebuffer of our own that reads go through, so whatever the application has bound
    // (and its pack state) is left alone.
    GLuint readFramebuffer = 0;
    PackExtensions pack;

    // Reads a renderbuffer into memory, rows top first (as image files and screens want
    // them; GL reads bottom-up), `pitch` bytes apart.
    bool ReadInto(GLuint renderbuffer, GLint width, GLint height, uint8_t* pixels, size_t pitch, PixelOrder order) {
        if (width <= 0 || height <= 0 || pitch < static_cast<size_t>(width) * 4u || pitch % 4u != 0) return false;
        pack.Learn();
        GLBindingsGuard keep;
        if (readFramebuffer == 0) glGenFramebuffers(1, &readFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            const size_t rowBytes = static_cast<size_t>(width) * 4u;
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            if (pitch != rowBytes && !pack.rowLength) {
                for (GLint y = 0; y < height; ++y)
                    glReadPixels(0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                 pixels + pitch * static_cast<size_t>(y));
            } else {
                if (pitch != rowBytes) glPixelStorei(kPackRowLength, static_cast<GLint>(pitch / 4u));
                if (pack.reverseRows) glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, 1);
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
                if (pack.reverseRows)
                    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, 0);
                else
                    SwapRows(pixels, rowBytes, pitch, height);
                if (pitch != rowBytes) glPixelStorei(kPackRowLength, 0);
            }
            if (order == PixelOrder::BGRA) {
                for (GLint y = 0; y < height; ++y)
                    SwapRedAndBlue(pixels + pitch * static_cast<size_t>(y), static_cast<size_t>(width));
            }
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        return ok;
    }

    bool ReadBack(GLuint renderbuffer, GLint width, GLint height, RgbaImage* out) {
        out->width = width;
        out->height = height;
        out->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
        return ReadInto(renderbuffer, width, height, out->pixels.data(), static_cast<size_t>(width) * 4u,
                        PixelOrder::RGBA);
    }
};

EAGLContext::EAGLContext(EAGLRenderingAPI api) : api_(api), impl_(std::make_unique<Impl>()) {}

std::shared_ptr<EAGLContext> EAGLContext::Create(EAGLRenderingAPI api) {
    if (api != EAGLRenderingAPI::OpenGLES2) {
        SetCreationError("only OpenGL ES 2 contexts are offered");
        return nullptr;
    }
    Display& d = TheDisplay();
    if (d.dpy == EGL_NO_DISPLAY || d.config == nullptr) {
        SetCreationError(d.error);
        return nullptr;
    }
    std::shared_ptr<EAGLContext> c(new EAGLContext(api));
    const EGLint ctxAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    c->impl_->ctx = eglCreateContext(d.dpy, d.config, EGL_NO_CONTEXT, ctxAttrs);
    if (c->impl_->ctx == EGL_NO_CONTEXT) {
        SetCreationError("eglCreateContext failed (" + EglErrorText(eglGetError()) + ")");
        return nullptr;
    }
    if (!d.surfaceless) {
        const EGLint pbAttrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        c->impl_->pbuffer = eglCreatePbufferSurface(d.dpy, d.config, pbAttrs);
        if (c->impl_->pbuffer == EGL_NO_SURFACE) {
            SetCreationError("eglCreatePbufferSurface failed (" + EglErrorText(eglGetError()) + ")");
            return nullptr;
        }
    }
    return c;
}

std::string EAGLContext::CreationError() {
    std::lock_guard<std::mutex> g(ErrorLock());
    return LastCreationError();
}

EAGLContext::~EAGLContext() {
    Display& d = TheDisplay();
    if (d.dpy == EGL_NO_DISPLAY) return;
    // Only reachable while current on this thread during the thread's own exit.
    if (impl_->ctx != EGL_NO_CONTEXT && eglGetCurrentContext() == impl_->ctx) {
        eglMakeCurrent(d.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    impl_->ForgetFrameInFlight();
    if (impl_->pbuffer != EGL_NO_SURFACE) eglDestroySurface(d.dpy, impl_->pbuffer);
    if (impl_->ctx != EGL_NO_CONTEXT) eglDestroyContext(d.dpy, impl_->ctx);
}

bool EAGLContext::SetCurrentContext(const std::shared_ptr<EAGLContext>& context) {
    if (tCurrent.context == context) { return true; }
    Display& d = TheDisplay();
    if (!context) {
        if (d.dpy != EGL_NO_DISPLAY && tCurrent.usedEgl) {
            if (!eglMakeCurrent(d.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) return false;
        }
        tCurrent.context.reset();
        return true;
    }
    tCurrent.usedEgl = true;
    if (!context->impl_->MakeCurrent()) return false;
    tCurrent.context = context;
    return true;
}

std::shared_ptr<EAGLContext> EAGLContext::CurrentContext() { return tCurrent.context; }

void ScreenOutput::Set(ScreenOutput* output) { TheScreenOutput() = output; }

ScreenOutput* ScreenOutput::Get() { return TheScreenOutput(); }

bool EAGLContext::IsCurrent() const { return tCurrent.context.get() == this; }

bool EAGLContext::RenderbufferStorage(unsigned int target, const std::shared_ptr<EAGLLayer>& drawable) {
    if (target != GL_RENDERBUFFER || !drawable || !IsCurrent()) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0) return false;
    const int w = drawable->PixelWidth();
    const int h = drawable->PixelHeight();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) return false;

    // A format without alpha where the layer asks for none: the software rasteriser then
    // writes whole pixels under the game's red-green-blue colour mask instead of reading and
    // merging every one to keep an alpha nobody sees.
    const GLint format = StorageFormat(*drawable);
    glRenderbufferStorage(GL_RENDERBUFFER, GLenum(format), w, h);
    // Success is read back from the renderbuffer itself rather than from glGetError, which
    // would swallow an error the application has not looked at yet.
    GLint gotW = 0, gotH = 0, gotFormat = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &gotW);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &gotH);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &gotFormat);
    if (gotW != w || gotH != h || gotFormat != format) {
        impl_->drawables.erase(static_cast<GLuint>(bound));
        return false;
    }
    impl_->drawables[static_cast<GLuint>(bound)] = Impl::DrawableStorage{drawable, w, h, format};
    return true;
}

bool EAGLContext::PresentRenderbuffer(unsigned int target) {
    if (target != GL_RENDERBUFFER || !IsCurrent()) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    auto it = impl_->drawables.find(static_cast<GLuint>(bound));
    if (bound == 0 || it == impl_->drawables.end()) return false;
    const GLuint rb = static_cast<GLuint>(bound);
    GLint w = 0, h = 0, format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    if (w != it->second.width || h != it->second.height || format != it->second.format) {
        impl_->drawables.erase(it);
        return false;
    }
    std::shared_ptr<EAGLLayer> layer = it->second.layer.lock();
    // Reading the pixels waits for this frame and every one before it.
    bool drawn = false;
    if (ScreenOutput* screen = TheScreenOutput()) {
        struct Frame : PresentedFrame {
            Impl* impl;
            GLuint rb;
            GLint w, h;
            Frame(Impl* i, GLuint r, GLint fw, GLint fh) : impl(i), rb(r), w(fw), h(fh) {}
            int Width() const override { return w; }
            int Height() const override { return h; }
            bool ReadInto(uint8_t* pixels, int pitch, PixelOrder order) const override {
                return pitch > 0 && impl->ReadInto(rb, w, h, pixels, static_cast<size_t>(pitch), order);
            }
        };
        screen->ShowFrame(Frame(impl_.get(), rb, w, h));
        drawn = true;
    }
    if (ScreenCapture::Wanted()) {
        RgbaImage frame;
        if (impl_->ReadBack(rb, w, h, &frame)) {
            // An opaque layer shows its colours only, whatever the alpha channel holds (the
            // game writes no alpha at all).
            if (layer && layer->IsOpaque())
                for (size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 0xFF;
            ScreenCapture::Store(std::move(frame));
        }
        drawn = true;
    }
    if (drawn) {
        impl_->WaitForFrameInFlight();
    } else {
        // Nothing reads this frame's pixels: waiting here for it to be drawn would keep the
        // driver's threads and the caller from ever working at once.
        impl_->QueueFrame();
    }
    if (layer) layer->CountPresent();
    return true;
}

} // namespace zvp
