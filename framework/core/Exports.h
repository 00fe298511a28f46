#pragma once
// The framework's plain-function entry points, for hosts that bind by plain symbol name.
// View and controller arguments and results are zvp::View* and zvp::ViewController*
// (zvp::Window* for the window), passed as void*; results are owned by the framework.
#include <cstdint>

extern "C" {

// Start-up: the first call into the framework, from the application's launch handler.
void __wyx_c_ios_init(void* window, void* rootViewController);

void* __wyx_c_ios_get_root_vc();
void* __wyx_c_ios_get_root_view();
void __wyx_c_ios_set_gl_view(void* view);
void* __wyx_c_ios_get_gl_view();
void* __wyx_c_ios_get_top_vc();
void __wyx_c_ios_push_top_vc(void* viewController, bool push);
void* __wyx_c_ios_get_wyx_vc();
void* __wyx_c_ios_get_wyx_view();
void __wyx_c_ios_visible_wyx_view(int visible);

int __wyx_ios_c_use_wyx_view_controller();
int __wyx_c_isNeedToTrackFirst();
unsigned long __wyx_c_supported_app_orientaion();
int __wyx_c_need_to_release_resource_mem_warning();
void __c_wyx_ios_on_vc_state_callback(void* viewController, int state);
// The framework text of an id (GetString8's), "" for an id no table holds: zero-terminated
// UTF-8 owned by the framework, valid until the current autorelease pool drains (at the end
// of the platform run loop's turn, or in the framework's tick) whatever is asked meanwhile.
const char* __c_ios_get_str_id(int id);

// The game's frame boundary: runs at most one event of the GL-native queue.
void __c_wyx_ios_sync_gl_thread(float timeStep);
// The game's colour render buffer, for the paused-game snapshot.
void __c_wyx_ios_set_render_buffer_id(unsigned id);

} // extern "C"

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

// Wraps one appearance call of every controller that is a kind of the named class: after
// the base implementation has run, the handler is called with each name of the list, in
// order, of which the controller is a kind. The list and the handler live for the process.
using VcStateHandler = std::function<void(const std::string& className, zvp::ViewController& controller)>;
void __c_wyx_ios_on_vc_swizzle_method(const std::string& className, const std::vector<std::string>& classNames,
                                      zvp::Appearance method, const VcStateHandler& handler);
