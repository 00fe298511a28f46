#pragma once
// Screen and view-controller utilities for games: screen sizes, the tablet test behind
// WyxExtension::isTablet, view-controller creation and containment, scaling a view drawn
// for another screen height, a full-screen countdown overlay and a one-at-a-time alert.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runloop/RunLoop.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

class UIHelperDelegate {
public:
    virtual ~UIHelperDelegate() = default;
    virtual void onTimerWillStart() = 0;
    virtual void onTimerEnding() = 0;
};

// A text label as the countdown shows it.
class UIHelperLabel : public zvp::View {
public:
    explicit UIHelperLabel(const zvp::Rect& frame) : zvp::View(frame) {}
    std::string text;
    zvp::Color textColor{0, 0, 0, 1};
    std::string fontName;
    double fontSize = 17;
    bool boldFont = false;
    int textAlignment = 0; // 0 left, 1 centre, 2 right
};

class UIHelper {
public:
    static UIHelper* sharedManager();

    void setDelegate(std::shared_ptr<UIHelperDelegate> d) { delegate = std::move(d); }

    // Storyboards: this host has no compiled interface files, so a controller is made from
    // the class registered under the identifier; an unknown identifier gives none.
    std::shared_ptr<zvp::ViewController> createViewControllerFrom(const std::string& storyboard,
                                                                  const std::string& identifier);
    std::shared_ptr<zvp::ViewController> createViewController(const std::string& identifier);
    void addViewController(const std::shared_ptr<zvp::ViewController>& child,
                           const std::shared_ptr<zvp::ViewController>& parent);
    void destroyViewController(const std::shared_ptr<zvp::ViewController>& controller);

    unsigned getScreenHeight() const;
    unsigned getScreenWidth() const;
    zvp::Size getRealScreenResolution() const;
    bool isIpad() const;
    std::shared_ptr<zvp::ViewController> getTopMostViewController() const;
    void zoomViewBasedOnScreen(const std::shared_ptr<zvp::View>& view, unsigned designHeight);

    void addBlackOverlayCountdown(const std::shared_ptr<zvp::ViewController>& controller, long length);
    void timerFired();
    bool isShowingCountdown() const;

    std::shared_ptr<UIHelperDelegate> delegate;
};

// The countdown's and the alert's process-wide state.
namespace WyxUIHelper {
extern std::shared_ptr<zvp::View> overlay_1;
extern std::shared_ptr<UIHelperLabel> countdownLabel;
extern std::shared_ptr<zvp::Timer> timer;
extern int64_t secondsLeft;
extern bool isShowingCountdown;
extern std::shared_ptr<zvp::AlertController> alert;
} // namespace WyxUIHelper

namespace Helpers {
void iOS_UIHelper_showUIAlertView(const char* message);
void iOS_UIHelper_lockRotation();
void iOS_UIHelper_setRotationLandscape();
} // namespace Helpers

extern "C" {
int UIHelper_IsTablet();
int UIHelper_IsCountdown();
void UIHelper_removeCountdownOverlay();
}
