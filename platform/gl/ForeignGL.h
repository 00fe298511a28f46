#pragma once
// The one GL user that keeps work back from OpenGL (the game's render device defers a
// depth/stencil clear, and gives OpenGL only the depth test that can change a pixel) names
// a hook here; GL code outside it (the framework's exported GL forwarders) calls
// BeforeForeignGL first, so that OpenGL holds what the device was asked for before anyone
// else reads or draws on the device's context.
//
// What the device keeps back belongs to its context and its thread. A forwarder called on
// another thread, or with another context current (a host's own render thread), meets only
// its own context: the hook runs only on the thread that set it, with the context that was
// current there when it was set.
namespace zvp {

using ForeignGLHook = void (*)(void* owner);

// One hook at a time; a null hook removes it. ClearForeignGLHook removes it only when owner
// still holds it. Both are called on the owner's GL thread, with its context current.
void SetForeignGLHook(ForeignGLHook hook, void* owner);
void ClearForeignGLHook(void* owner);

// Runs the hook, when one is set, the caller is on its thread and its context is current;
// otherwise does nothing. Any thread may call it.
void BeforeForeignGL();

} // namespace zvp
