#pragma once
// The base view controllers the framework exports. The game's root view controller derives
// from Wyx_iOS_Main_VC; the first such controller whose view loads becomes the framework's
// game view controller, on which the framework places its overlays.
#include "platform/uikit/GLKViewController.h"
#include "platform/uikit/ViewController.h"

class Wyx_iOS_Main_VC : public zvp::ViewController {
public:
    void ViewDidLoad() override;
    bool ShouldAutorotate() const override;
    unsigned long SupportedInterfaceOrientations() const override;
    bool PrefersStatusBarHidden() const override { return true; }
    bool PrefersHomeIndicatorAutoHidden() const override { return false; }
    // The bottom edge.
    unsigned PreferredScreenEdgesDeferringSystemGestures() const override { return 4; }
};

// The same answers on the platform's GL view controller; the game program does not use it.
class Wyx_iOS_Main_GLKVC : public zvp::GLKViewController {
public:
    void ViewDidLoad() override;
    bool ShouldAutorotate() const override;
    unsigned long SupportedInterfaceOrientations() const override;
    bool PrefersStatusBarHidden() const override { return true; }
    bool PrefersHomeIndicatorAutoHidden() const override { return false; }
    unsigned PreferredScreenEdgesDeferringSystemGestures() const override { return 4; }
};
