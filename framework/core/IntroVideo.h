#pragma once
// The maker's splash video: a full-screen controller presented on the game view controller
// before the first game frame, playing "Kavo_720" or "Kavo_1080" ("mp4") from the
// framework's bundle while the game is paused under the intro reason.
#include <memory>
#include <string>

#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/ViewController.h"

namespace zvp {
class Player;
class PlayerLayer;
} // namespace zvp

class iOS_IntroVideo : public zvp::ViewController {
public:
    std::shared_ptr<zvp::Player> avPlayer;
    std::shared_ptr<zvp::PlayerLayer> videoLayer;

    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override { return true; }
    unsigned long SupportedInterfaceOrientations() const override { return 24; } // both landscapes
    // Interface orientations 3 and 4 are the two landscapes.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }

    void ViewDidLoad() override;
    void audioHardwareRouteChanged(const zvp::Notification& note);
    void playKavoSplashScreen();
    void itemDidFinishPlaying(const zvp::Notification& note);
    void resume() {}

    // The resource chosen for the current screen: "Kavo_1080" when the screen's bounds are
    // at least 768 points high, else "Kavo_720".
    static std::string ResourceName();

private:
    zvp::NotificationCenter::Token endObserver_ = 0;
    zvp::NotificationCenter::Token failObserver_ = 0;
};

namespace WyxExtension {

extern std::shared_ptr<iOS_IntroVideo> __wyx_ios_intro_video;
// The two block observers that restart the video on a return to the foreground; 0 is none.
extern zvp::NotificationCenter::Token observer;
extern zvp::NotificationCenter::Token observerActive;

void IOS_playKavoLogo();
std::shared_ptr<iOS_IntroVideo> INTERNAL_IOS_getIntroVideo();

} // namespace WyxExtension
