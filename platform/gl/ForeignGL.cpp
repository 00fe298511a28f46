#include "platform/gl/ForeignGL.h"

#include <EGL/egl.h>

#include <atomic>
#include <thread>

namespace zvp {
namespace {

// Written on the owner's thread only; read from any thread. The hook is published last, so a
// thread that sees it sees its thread and context too.
std::atomic<ForeignGLHook> g_hook{nullptr};
std::atomic<void*> g_owner{nullptr};
std::atomic<std::thread::id> g_thread{};
std::atomic<EGLContext> g_context{EGL_NO_CONTEXT};

} // namespace

void SetForeignGLHook(ForeignGLHook hook, void* owner) {
    g_hook.store(nullptr, std::memory_order_release);
    if (hook == nullptr) {
        g_owner.store(nullptr);
        return;
    }
    g_owner.store(owner);
    g_thread.store(std::this_thread::get_id());
    g_context.store(eglGetCurrentContext());
    g_hook.store(hook, std::memory_order_release);
}

void ClearForeignGLHook(void* owner) {
    if (g_owner.load() != owner) return;
    g_hook.store(nullptr, std::memory_order_release);
    g_owner.store(nullptr);
}

void BeforeForeignGL() {
    const ForeignGLHook hook = g_hook.load(std::memory_order_acquire);
    if (hook == nullptr) return;
    // Another thread is never the owner's, so nothing below races with a set or a clear.
    if (g_thread.load() != std::this_thread::get_id()) return;
    if (eglGetCurrentContext() != g_context.load()) return;
    hook(g_owner.load());
}

} // namespace zvp
