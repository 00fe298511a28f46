#pragma once
// The one GL user that keeps work back from OpenGL (the game's render device defers a
// depth/stencil clear, and gives OpenGL only the depth test that can change a pixel) names
// a hook here; GL code outside it (the framework's exported GL forwarders) calls
// BeforeForeignGL first, so that OpenGL holds what the device was asked for before anyone
// else reads or draws. Main thread only, like all GL work.
namespace zvp {

using ForeignGLHook = void (*)(void* owner);

// One hook at a time; a null hook removes it. ClearForeignGLHook removes it only when owner
// still holds it.
void SetForeignGLHook(ForeignGLHook hook, void* owner);
void ClearForeignGLHook(void* owner);

// Runs the hook, when one is set.
void BeforeForeignGL();

} // namespace zvp
