// The default banner controller and its banners: initialisation and errors, the shipped rule
// refusing every show, and, with the rule opened by a test's stand-in, a banner shown and
// hidden end to end through the hook table by a provider stand-in registered under the
// adapter's class name; the banner's refresh check and its timer on the host clock.
#include "framework/services/AdsProvider.h"
#include "framework/services/BannerController.h"
#include "platform/app/Application.h"
#include "tests/framework/services/AdsTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Ads;
using zvtest::AdsTest;

// An adapter's banner controller: ad unit ids for the 320x50 and 300x250 slots.
class StandInBanners : public iOS_Banner {
public:
    std::string getAdsID(int index) const override { return index == 2 ? "" : "banner-" + std::to_string(index); }
};

class BannerControllerTest : public AdsTest {
protected:
    void TearDown() override {
        App::INTERNAL_IOS_pushViewController(top, false);
        __wyx_ios_banner_controller.reset();
        zvp::ClassRegistry::Unregister("iOS_Mopub_Banner");
        AdsTest::TearDown();
    }

    // The adapter wired to the banner hooks, as an ad-network adapter would at start-up.
    std::shared_ptr<iOS_Banner> WireStandIn() {
        zvp::ClassRegistry::Register<StandInBanners>("iOS_Mopub_Banner");
        auto banner = std::dynamic_pointer_cast<iOS_Banner>(IOS_getBannerHandler());
        __set_ios_callfunc_getBannerViewController([banner] { return banner; });
        __set_ios_callfunc_initBannerAds([banner] { return banner->initBanner(); });
        __set_ios_callfunc_showBanner(
            [banner](int type, TYPE_BANNER_SIZE size, zvp::Rect frame) { return banner->show(type, size, frame); });
        __set_ios_callfunc_hideBanner([banner](int type) { return banner->hide(type, false); });
        __set_ios_callfunc_haveBannerDisplay([banner] { return banner->haveDisplay(); });
        __set_ios_callfunc_isDisplayBanner([banner](int type) { return banner->isDisplay(type); });
        App::INTERNAL_IOS_pushViewController(top, true);
        return banner;
    }

    std::shared_ptr<zvp::ViewController> top = std::make_shared<zvp::ViewController>();
};

TEST_F(BannerControllerTest, InitialisationAndErrorsOfTheDefaultController) {
    // The framework's own controllers are known by the names the provider table gives them.
    const ProviderClassNames own = INTERNAL_WYX_providerClassNames(0);
    EXPECT_TRUE(std::dynamic_pointer_cast<iOS_Banner>(zvp::ClassRegistry::Create(own.banner)));
    EXPECT_TRUE(std::dynamic_pointer_cast<iOS_Interstitial>(zvp::ClassRegistry::Create(own.interstitial)));
    EXPECT_TRUE(std::dynamic_pointer_cast<iOS_RewardedVideo>(zvp::ClassRegistry::Create(own.rewardedVideo)));
    EXPECT_EQ(IOS_getBannerHandler(), nullptr); // provider 1's adapter is not part of this edition

    auto plain = std::make_shared<iOS_Banner>();
    EXPECT_EQ(plain->canShow(0), RESULT_NOT_READY);
    EXPECT_EQ(plain->hide(0, false), RESULT_NOT_AVAILABLE);
    EXPECT_TRUE(Logged("iOS_Banner : [ERROR] can show banner with type 0 "));
    EXPECT_TRUE(Logged("iOS_Banner : [ERROR] hide banner with type 0 "));
    EXPECT_EQ(plain->cache(), RESULT_NOT_POSSIBLE); // runs initBanner: no ad unit ids here
    EXPECT_TRUE(Logged("iOS_Banner : [ERROR] cache banner failed , so re-init ads "));
    EXPECT_TRUE(plain->isInited());
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(plain->bannerAt(slot), nullptr);
    EXPECT_EQ(plain->initBanner(), RESULT_ALREADY_INITED);
    EXPECT_TRUE(Logged("iOS_Banner : [ERROR] Banner Ads already inited"));
    EXPECT_EQ(plain->getBannerCount(), 3);
    EXPECT_FALSE(plain->useSingleBanner());
    EXPECT_FALSE(plain->pause());
    EXPECT_FALSE(plain->resume());
    EXPECT_EQ(plain->getAdsID(2), ""); // old enough: no video-feed banner
    EXPECT_EQ(iOS_Banner::getNameSize(1), "TYPE_BANNER_SIZE::TYPE_300x250");
    EXPECT_EQ(iOS_Banner::getTypeSize({728, 90}), 0);

    // The shipped rule refuses every placement before anything else.
    for (int type : {0, 1, 2, 3, 99})
        for (auto size : {TYPE_320x50, TYPE_300x250, TYPE_VUZAVU})
            EXPECT_EQ(plain->show(type, size, zvp::Rect(0, 0, 320, 50)), RESULT_OBJECT_MISSING);

    // With the rule opened, an uninitialised controller refuses and tells the game.
    std::vector<int> states;
    setBannerCallBack(nullptr, [&](int type, TYPE_BANNER_SIZE, BANNER_STATE s) { states.push_back(type * 10 + s); });
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    auto fresh = std::make_shared<iOS_Banner>();
    EXPECT_EQ(fresh->show(3, TYPE_320x50, zvp::Rect()), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(states, std::vector<int>{29});                                   // (3, -1)
    EXPECT_EQ(plain->show(3, TYPE_320x50, zvp::Rect()), RESULT_NOT_AVAILABLE); // inited, no banner
}

TEST_F(BannerControllerTest, QueuedShowAndHideEndToEndThroughTheHooks) {
    INTERNAL_WYX_setBannerRuleForTests(&zvtest::AdmitBelowTen);
    auto banner = WireStandIn();
    EXPECT_FALSE(banner->GetView()->IsUserInteractionEnabled());
    EXPECT_TRUE(banner->GetView()->IsMultipleTouchEnabled());
    std::vector<std::string> reports;
    setBannerCallBack(
        [](int) {
            return new int[5]{0, 1, 40, 60, 100};
        },
        [&](int type, TYPE_BANNER_SIZE size, BANNER_STATE state) {
            reports.push_back(std::to_string(type) + "/" + std::to_string(size) + "/" + std::to_string(state));
        });
    EXPECT_EQ(INTERNAL_IOS_initBanner(), RESULT_SUCCESS);
    EXPECT_EQ(events, (std::vector<std::string>{R"(ad_request {"Type":"Banner"})", R"(ad_request {"Type":"Banner"})"}));
    EXPECT_EQ(banner->canShow(1), RESULT_SUCCESS); // the 300x250 banner's type is its size kind
    EXPECT_EQ(banner->canShow(2), RESULT_NOT_AVAILABLE);

    EXPECT_EQ(showBanner(3, false, false), 1);
    EXPECT_EQ(hideBanner(3, false, false, false), 1);
    INTERNAL_WYX_upateAdsBanner(1.0f / 60); // show; its report runs the queued hide
    EXPECT_EQ(reports, (std::vector<std::string>{"3/1/4", "3/1/5"}));
    EXPECT_TRUE(__wyx_banner_list_behavious.empty());
    EXPECT_EQ(getCurrentBannerCount(), 0);
    EXPECT_EQ(banner->GetView()->Superview(), nullptr);

    // Shown and left on screen: the banner view sits in the top view, laid out.
    EXPECT_EQ(showBanner(3, true, true), RESULT_SUCCESS);
    EXPECT_EQ(banner->GetView()->Superview(), top->GetView());
    EXPECT_TRUE(banner->GetView()->IsUserInteractionEnabled());
    EXPECT_EQ(banner->currentBanner(), banner->bannerAt(1));
    EXPECT_EQ(banner->currentBanner()->getType(), 3);
    EXPECT_EQ(getCurrentBannerState(), 1);
    EXPECT_TRUE(banner->isDisplay(3));
    EXPECT_FALSE(banner->isDisplay(4));
    EXPECT_EQ(banner->canHide(3), RESULT_SUCCESS);
    EXPECT_EQ(banner->canHide(4), RESULT_NOT_POSSIBLE);
    EXPECT_TRUE(Logged("iOS_Banner : [ERROR] canHide banner with type 4 failed due the current banner type is 3"));

    // The temporary hide hides the current placement through the event queue.
    EXPECT_EQ(INTERNAL_pauseBanner_temp(), RESULT_SUCCESS);
    App::INTERNAL_WYX_updateEvent(1.0f / 60);
    EXPECT_EQ(reports.back(), "3/1/5");
    EXPECT_FALSE(banner->haveDisplay());
    EXPECT_EQ(getCurrentBannerState(), 2);
    EXPECT_EQ(banner->canHide(3), RESULT_NOT_AVAILABLE);
    EXPECT_EQ(banner->GetView()->Superview(), nullptr);

    // -1 hides every banner of the controller.
    EXPECT_EQ(showBanner(0, true, true), RESULT_SUCCESS);
    EXPECT_EQ(hideBanner(-1, true, true, false), RESULT_SUCCESS);
    EXPECT_EQ(reports.back(), "0/1/5");
    EXPECT_EQ(getCurrentBannerShow(), -1);

    // Destroying drops every banner later, on the main queue.
    EXPECT_TRUE(banner->destroy());
    EXPECT_NE(banner->bannerAt(0), nullptr);
    zvp::MainQueue::Drain();
    EXPECT_EQ(banner->bannerAt(0), nullptr);
    EXPECT_EQ(banner->bannerAt(1), nullptr);
}

TEST_F(BannerControllerTest, BannerObjects) {
    Wyx_Banner banner("unit", TYPE_300x250);
    EXPECT_EQ(banner.getType(), 1);
    EXPECT_TRUE(banner.onPause());
    EXPECT_FALSE(banner.onPause());
    EXPECT_FALSE(banner.onLoad());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(banner.onResume());
    EXPECT_FALSE(banner.onResume());
    EXPECT_TRUE(banner.onLoad());
    EXPECT_EQ(events.size(), 1u);

    std::vector<int> states;
    setBannerCallBack(nullptr, [&](int, TYPE_BANNER_SIZE, BANNER_STATE s) { states.push_back(s); });
    EXPECT_FALSE(banner.onHide()); // no parent view: nothing reported
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(Logged("Wyx_Banner : onHide with type : 1 & size TYPE_BANNER_SIZE::TYPE_300x250"));
    EXPECT_FALSE(banner.refreshIfNeeded()); // no running application
    EXPECT_TRUE(banner.onDestroy());
    EXPECT_EQ(banner.getType(), -1);
}

TEST_F(BannerControllerTest, RefreshCheckThirtySecondsAfterAShowWhileActive) {
    std::shared_ptr<Wyx_Banner> withId, withoutId, dropped;
    bool activeAnswer = false, inactiveAnswer = true;
    zvp::ApplicationRunOptions options;
    options.frameLimit = 30 * 60 + 10;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        if (tick == 0) {
            withId = std::make_shared<Wyx_Banner>("unit", TYPE_320x50);
            withoutId = std::make_shared<Wyx_Banner>("", TYPE_320x50);
            dropped = std::make_shared<Wyx_Banner>("unit2", TYPE_300x250);
            auto view = std::make_shared<zvp::View>();
            withId->onShow(5, view, zvp::Rect());
            withoutId->onShow(6, view, zvp::Rect());
            dropped->onShow(7, view, zvp::Rect());
            dropped.reset(); // its check must not reach a freed banner
            activeAnswer = withId->refreshIfNeeded();
        }
        if (tick == 30 * 60 + 5) {
            app.ResignActive();
            inactiveAnswer = withId->refreshIfNeeded();
        }
    };
    zvp::ApplicationMain(std::make_unique<zvp::ApplicationDelegate>(), options);
    EXPECT_TRUE(activeAnswer);
    EXPECT_FALSE(inactiveAnswer);
    EXPECT_TRUE(Logged("Wyx_Banner : refresh banner with type : 5 & size TYPE_BANNER_SIZE::TYPE_320x50"));
    EXPECT_FALSE(Logged("Wyx_Banner : refresh banner with type : 6 & size TYPE_BANNER_SIZE::TYPE_320x50"));
    EXPECT_FALSE(Logged("Wyx_Banner : refresh banner with type : 7 & size TYPE_BANNER_SIZE::TYPE_300x250"));
}

} // namespace
