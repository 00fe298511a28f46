#pragma once
// The application delegate: sets up the window, starts the services framework, and stops
// and restarts the frame timer and the music on the life-cycle events.
#include <memory>

#include "platform/app/Application.h"
#include "platform/uikit/View.h"

class ZipvaneAppDelegate : public zvp::ApplicationDelegate {
public:
    ZipvaneAppDelegate() = default;
    // The end of the process: the game is torn down and the window released.
    ~ZipvaneAppDelegate() override;

    bool DidFinishLaunching(zvp::Application& application) override;
    void WillResignActive(zvp::Application& application) override;
    void DidEnterBackground(zvp::Application& application) override;
    void WillEnterForeground(zvp::Application& application) override;
    void DidBecomeActive(zvp::Application& application) override;
    void WillTerminate(zvp::Application& application) override;
    // All four orientations while the music picker is up, else landscape left and right.
    unsigned long supportedInterfaceOrientationsForWindow(const zvp::Window* window) const;

    std::shared_ptr<zvp::Window> window;
};
