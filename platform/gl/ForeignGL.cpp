#include "platform/gl/ForeignGL.h"

namespace zvp {
namespace {

ForeignGLHook g_hook = nullptr;
void* g_owner = nullptr;

} // namespace

void SetForeignGLHook(ForeignGLHook hook, void* owner) {
    g_hook = hook;
    g_owner = hook != nullptr ? owner : nullptr;
}

void ClearForeignGLHook(void* owner) {
    if (g_owner != owner) return;
    g_hook = nullptr;
    g_owner = nullptr;
}

void BeforeForeignGL() {
    if (g_hook != nullptr) g_hook(g_owner);
}

} // namespace zvp
