#pragma once
// Puts the framework's process-wide state and the stand-ins it uses back to load time, on a
// fixed-step clock with the test's thread as the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/GLBackground.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Ads.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "tests/support/FixedStepHost.h"

namespace zvtest {

inline void ResetFramework() {
    using WyxExtension::App;
    App::__wyx_active_game_fu = nullptr;
    App::__wyx_func_play_sound = nullptr;
    App::__wyx_app_state_fu = nullptr;
    App::__wyx_kavo_wyx_callback = nullptr;
    App::__wyx_func_supported_orientation = nullptr;
    App::__wyx_func_can_rotate_device = nullptr;
    App::__wyx_g_flag_pause_reason = 0;
    App::__wyx_g_have_pause_update = false;
    App::__wyx_g_have_pause_interstial = false;
    App::__wyx_g_is_show_interstial_error = false;
    App::__wyx_g_have_draw_frame = false;
    App::__wyx_have_no_internet_event = false;
    App::__wyx_time_show_popup_no_internet = 0.5f;

    for (int i = 0; i < App::kEventQueueCapacity; ++i) {
        App::__wyx_ev_queue[i] = {};
        App::__wyx_ev_queue_seq[i] = {};
        App::__wyx_ev_queue_gl_native[i] = {};
    }
    App::__wyx_number_event = App::__wyx_number_event_seq = App::__wyx_number_event_gl_native = 0;
    App::__wyx_ios_use_thread_trigger_gl_queue = false;
    WyxExtension::list_updates.clear();

    for (auto* r : App::__wyx_internal_list_system_dialog_visible) delete r;
    for (auto* r : App::__wyx_ios_temp_ls_dialog_visible) delete r;
    App::__wyx_internal_list_system_dialog_visible.clear();
    App::__wyx_ios_temp_ls_dialog_visible.clear();
    for (auto* r : App::__wyx_internal_list_trash_dialog) delete r;
    App::__wyx_internal_list_trash_dialog.clear();

    App::__wyx_ios_game_view_controller.reset();
    App::__wyx_ios_gl_view.reset();
    App::__wyx_ios_wyx_view_controller.reset();
    App::__wyx_ios_view_stack_controller.clear();
    App::__wyx_ios_current_av_player_controller.reset();
    App::__wyx_have_play_intro = false;
#ifdef WYX_FRAMEWORK_PRIVATE
    // Only the framework's own tests replace the probe; the game's see the library as shipped.
    App::INTERNAL_setMemoryProbe(nullptr);
#endif

    WyxExtension::__wyx_ios_render_buffer_id = 0;
    WyxExtension::__wyx_flag_type_pause_gl_view_img = 1;
    WyxExtension::__wyx_is_gl_background_visible = false;
    WyxExtension::__wyx_ios_is_visible_gl_background = false;
    WyxExtension::__wyx_ios_gl_img.reset();
    WyxExtension::Ads::__wyx_is_vuzavu_view_visible = false;
    WyxExtension::Ads::__wyx_is_grid_promote_visible = false;
    WyxExtension::Ads::__wyx_callback_grid = nullptr;
#ifdef WYX_FRAMEWORK_PRIVATE
    WyxExtension::INTERNAL_WYX_setLogObserver(nullptr);
#endif

    zvp::NotificationCenter::Default().RemoveAllObservers();
    zvp::MainQueue::Reset();
    zvp::RunLoop::Main().RemoveAllTimers();
    zvp::Window::RemoveAllWindows();
    zvp::AudioSession::Shared().Reset();
    zvp::UIApplicationShared::ClearOpenedURLs();
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    zvp::MainQueue::BindMainThread();
}

// Fresh framework state around every test, with the log lines collected where the framework
// shows its log to the test (its own tests, linked with its archives; the shipped library's
// log goes nowhere, so the game's tests see none).
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFramework();
#ifdef WYX_FRAMEWORK_PRIVATE
        WyxExtension::INTERNAL_WYX_setLogObserver([this](const std::string& line) { log.push_back(line); });
#endif
    }
    void TearDown() override {
        ResetFramework();
        zvtest::EndFixedStepHost();
    }

    bool Logged(const std::string& fragment) const {
        for (const auto& line : log)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> log;
};

} // namespace zvtest
