// The maker's splash before the first game frame. The video plays through the media player
// stand-in (its length read from the movie file, run on the host clock); when the framework
// bundle has no such video, or the file cannot be played, the splash ends at once as if a
// video had played, since a splash that never ends would keep the game paused for good.
#include "framework/core/IntroVideo.h"

#include <cstdio>

#include "framework/core/App.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/WyxLog.h"
#include "platform/avfoundation/Player.h"
#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/AudioSession.h"
#include "platform/uikit/Screen.h"

using WyxExtension::App;

namespace WyxExtension {

bool App::__wyx_have_play_intro = false;
std::shared_ptr<iOS_IntroVideo> __wyx_ios_intro_video;
zvp::NotificationCenter::Token observer = 0;
zvp::NotificationCenter::Token observerActive = 0;

namespace {
bool SystemVersionAtLeast(int major, int minor) {
    int have[2] = {0, 0};
    std::sscanf(zvp::Device::SystemVersion().c_str(), "%d.%d", &have[0], &have[1]);
    return have[0] != major ? have[0] > major : have[1] >= minor;
}
} // namespace

bool App::playKavoLogo() {
    if (__wyx_have_play_intro) return false;
    INTERNAL_WYX_log("Play Kavo Logo");
    IOS_playKavoLogo();
    // The video already holds the reason, so this request is refused and only logged.
    activeGame(false, PAUSE_INTRO_VIDEO);
    __wyx_have_play_intro = true;
    return true;
}

void App::setNeedPlayKavoLogo(bool need) { __wyx_have_play_intro = !need; }

void App::IOS_setDefaultAVAudioSession() {
    // Keeps the category the game chose, defaulting to the speaker; a refusal is ignored.
    zvp::AudioSession& session = zvp::AudioSession::Shared();
    session.SetCategory(session.Category(), 8, nullptr);
}

void IOS_playKavoLogo() { INTERNAL_IOS_getIntroVideo()->playKavoSplashScreen(); }

std::shared_ptr<iOS_IntroVideo> INTERNAL_IOS_getIntroVideo() {
    if (__wyx_ios_intro_video) return __wyx_ios_intro_video;
    __wyx_ios_intro_video = std::make_shared<iOS_IntroVideo>();
    __wyx_ios_intro_video->GetView()->SetBackgroundColor({0, 0, 0, 1});
    if (SystemVersionAtLeast(13, 0)) __wyx_ios_intro_video->SetModalPresentationStyle(0); // full screen
    if (auto game = App::INTERNAL_IOS_getRootViewController())
        game->PresentViewController(__wyx_ios_intro_video, false, nullptr);
    return __wyx_ios_intro_video;
}

} // namespace WyxExtension

std::string iOS_IntroVideo::ResourceName() {
    return zvp::Screen::MainBounds().size.height >= 768 ? "Kavo_1080" : "Kavo_720";
}

void iOS_IntroVideo::ViewDidLoad() {
    zvp::ViewController::ViewDidLoad();
    App::IOS_setDefaultAVAudioSession();
    std::weak_ptr<iOS_IntroVideo> weak = SharedAs<iOS_IntroVideo>();
    WyxExtension::INTERNAL_WYX_addObserver(zvp::kAudioSessionRouteChangeNotification, nullptr, zvp::DeliveryQueue::Main,
                                           [weak](const zvp::Notification& note) {
                                               if (auto self = weak.lock()) self->audioHardwareRouteChanged(note);
                                           });
}

void iOS_IntroVideo::audioHardwareRouteChanged(const zvp::Notification& note) {
    long long reason = 0;
    note.IntegerValue(zvp::kAudioSessionRouteChangeReasonKey, reason);
    // The old output device went away (headphones pulled) and the system paused playback.
    if (reason == 2 && avPlayer) avPlayer->Play();
}

void iOS_IntroVideo::playKavoSplashScreen() {
    App::activeGame(false, App::PAUSE_INTRO_VIDEO);

    const std::string resource = ResourceName();
    const std::string path = WyxExtension::IOS_getFullPathFileBundle(resource + ".mp4");
    std::weak_ptr<iOS_IntroVideo> weak = SharedAs<iOS_IntroVideo>();
    if (path.empty()) {
        WyxExtension::INTERNAL_WYX_log("Kavo splash video %s.mp4 is not in the framework bundle", resource.c_str());
        WyxExtension::INTERNAL_WYX_runOnMain([weak] {
            auto self = weak.lock();
            if (!self) return;
            App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_PLAYING);
            self->itemDidFinishPlaying(zvp::Notification{});
        });
        return;
    }

    avPlayer = zvp::Player::Create(path);
    avPlayer->SetActionAtItemEnd(zvp::Player::ActionAtItemEndNone); // the last picture stays
    videoLayer = zvp::PlayerLayer::Create(avPlayer);

    WyxExtension::INTERNAL_WYX_runOnMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        const zvp::Rect bounds = zvp::Screen::MainBounds();
        const bool portrait = bounds.size.height > bounds.size.width;
        self->videoLayer->SetFrame(portrait ? zvp::Rect(0, 0, bounds.size.height, bounds.size.width) : bounds);
        self->videoLayer->SetVideoGravity(zvp::kLayerVideoGravityResizeAspectFill);
        self->videoLayer->AddToView(self->GetView());
        self->avPlayer->Play();
        App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_PLAYING);
        auto item = self->avPlayer->CurrentItem();
        if (item->GetStatus() == zvp::PlayerItem::Status::Failed) {
            WyxExtension::INTERNAL_WYX_log("Kavo splash video cannot be played: %s", item->Error().c_str());
            self->itemDidFinishPlaying(zvp::Notification{});
        }
    });

    endObserver_ = WyxExtension::INTERNAL_WYX_addObserver(zvp::kPlayerItemDidPlayToEndTimeNotification,
                                                          avPlayer->CurrentItem().get(), zvp::DeliveryQueue::Posting,
                                                          [weak](const zvp::Notification& note) {
                                                              if (auto self = weak.lock())
                                                                  self->itemDidFinishPlaying(note);
                                                          });
    // A movie that turns out unplayable only once it is read (damaged, too large, or not read
    // in time) ends the splash as one found unplayable at once does.
    failObserver_ = WyxExtension::INTERNAL_WYX_addObserver(
        zvp::kPlayerItemFailedToPlayToEndTimeNotification, avPlayer->CurrentItem().get(), zvp::DeliveryQueue::Posting,
        [weak](const zvp::Notification& note) {
            auto self = weak.lock();
            if (!self) return;
            WyxExtension::INTERNAL_WYX_log("Kavo splash video cannot be played: %s",
                                           self->avPlayer->CurrentItem()->Error().c_str());
            self->itemDidFinishPlaying(note);
        });
    auto playAgain = [weak](const zvp::Notification&) {
        if (auto self = weak.lock(); self && self->avPlayer) self->avPlayer->Play();
    };
    WyxExtension::observer = WyxExtension::INTERNAL_WYX_addObserver(zvp::kWillEnterForegroundNotification, nullptr,
                                                                    zvp::DeliveryQueue::Main, playAgain);
    WyxExtension::observerActive = WyxExtension::INTERNAL_WYX_addObserver(zvp::kDidBecomeActiveNotification, nullptr,
                                                                          zvp::DeliveryQueue::Main, playAgain);
}

void iOS_IntroVideo::itemDidFinishPlaying(const zvp::Notification&) {
    WyxExtension::INTERNAL_WYX_removeObserver(endObserver_);
    WyxExtension::INTERNAL_WYX_removeObserver(failObserver_);
    endObserver_ = failObserver_ = 0;
    WyxExtension::INTERNAL_WYX_removeObserver(WyxExtension::observer);
    WyxExtension::INTERNAL_WYX_removeObserver(WyxExtension::observerActive);
    WyxExtension::observer = WyxExtension::observerActive = 0;
    if (videoLayer) videoLayer->RemoveFromSuperlayer();
    App::activeGame(true, App::PAUSE_INTRO_VIDEO);
    DismissViewController(true, nullptr);
    RemoveFromParentViewController();
    // The hub sets the game-draw flag; its own resume of the intro reason is refused, the
    // reason being gone already.
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_ENDED);
}
