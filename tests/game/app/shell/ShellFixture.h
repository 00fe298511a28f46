#pragma once
// A program registers the game with the framework once per process. The shell's tests
// launch the program, or register by hand, many times in one process and in any order; each
// starts from the framework, its save file and the game's bridge as a fresh process has them.
#include "framework/core/SaveFile.h"
#include "framework/services/Notification.h"
#include "game/app/shell/GameZV.h"
#include "game/core/WyxBridge.h"
#include "platform/device/Device.h"
#include "platform/gamecontroller/GameController.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/uikit/View.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace zvtest {

inline void ForgetGameRegistration() {
    ResetFramework();
    // The save file is opened once per process, in the Documents folder of the moment.
    WyxExtension::full_path_name.clear();
    WyxExtension::_map_save_data.clear();
    ResetWyxBridgeForTests();
}

// What a launch of the program leaves behind: the game's own steps back in place, the
// windows, controllers and captures gone, the device and the host's clock as at start.
inline void ForgetLaunch() {
    ResetGameZVSteps();
    zvp::Window::RemoveAllWindows();
    zvp::GameController::RemoveAllForTests();
    zvp::ScreenCapture::Reset();
    zvp::Device::Reset();
}

// The notification service back to its start (the shipped library has no test switches:
// its exported values are set directly).
inline void ForgetNotifications() {
    using namespace WyxExtension::Notification;
    delete[] __wyx_notify_object;
    __wyx_notify_object = nullptr; // the records are made again, at the size then asked for
    __wyx_number_notification = 0;
    __wyx_use_notification = true;
    __wyx_ios_use_notification = true;
    __wyx_ios_notification_obj.reset();
}

} // namespace zvtest
