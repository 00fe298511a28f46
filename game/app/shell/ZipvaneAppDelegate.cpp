#include "game/app/shell/ZipvaneAppDelegate.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "framework/core/Exports.h"
#include "game/app/shell/GameHost.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/gl/EAGLContext.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ViewController.h"

namespace {
void DelegateLog(const char* text) { zvp::SystemLog(text); }
} // namespace

ZipvaneAppDelegate::~ZipvaneAppDelegate() {
    // The framework holds the game's controller for the life of the process, so its end is
    // made explicit here instead of waiting for the last reference.
    if (g_CurrentViewController) g_CurrentViewController->dealloc();
    g_CurrentViewController.reset();
    if (window) window->SetRootViewController(nullptr);
    window.reset();
}

bool ZipvaneAppDelegate::DidFinishLaunching(zvp::Application& /*application*/) {
    window = zvp::Window::Create(zvp::Screen::MainBounds());
    window->SetExclusiveTouch(true);
    window->SetMultipleTouchEnabled(true);
    zvp::UIApplicationShared::SetIdleTimerDisabled(true);
    __wyx_c_ios_init(window.get(), nullptr);
    // What the interface file wires up: the game's view controller as the window's root;
    // loading its view starts the game host.
    window->SetRootViewController(std::make_shared<ZipvaneViewController>());
    window->MakeKeyAndVisible();
    return true;
}

void ZipvaneAppDelegate::WillResignActive(zvp::Application& /*application*/) {
    if (zvp::EAGLContext::CurrentContext()) glFinish();
    DelegateLog("applicationWillResignActive:application");
    if (g_CurrentViewController) {
        g_CurrentViewController->musicPause(0);
        g_CurrentViewController->stopTimer();
    }
    PauseRequestFlag = 1;
}

void ZipvaneAppDelegate::DidEnterBackground(zvp::Application& /*application*/) {
    if (g_CurrentViewController) g_CurrentViewController->stopTimer();
}

void ZipvaneAppDelegate::WillEnterForeground(zvp::Application& /*application*/) {
    if (g_CurrentViewController) g_CurrentViewController->startTimer();
}

void ZipvaneAppDelegate::DidBecomeActive(zvp::Application& /*application*/) {
    if (g_CurrentViewController) {
        g_CurrentViewController->startTimer();
        g_CurrentViewController->musicResume(0);
    }
    DelegateLog("applicationDidBecomeActive:application");
}

void ZipvaneAppDelegate::WillTerminate(zvp::Application& /*application*/) {}

unsigned long ZipvaneAppDelegate::supportedInterfaceOrientationsForWindow(const zvp::Window* /*window*/) const {
    return MusicPickerState != -1 ? zvp::kOrientationMaskAll : zvp::kOrientationMaskLandscape;
}
