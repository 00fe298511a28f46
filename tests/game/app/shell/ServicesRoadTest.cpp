// The player services on the program's own road: the application stand-in launches the
// game's delegate, whose start-up registers the game with the framework; the system's
// life-cycle transitions then reach the framework core's observers, which call the
// notification service, which asks the game's own callback for each reminder. The game's
// frame steps are no-ops here: only the launch and the life cycle are under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/services/Notification.h"
#include "framework/services/WebLinks.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/core/WyxBridge.h"
#include "platform/app/Application.h"
#include "platform/device/Device.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/usernotifications/UserNotificationCenter.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/PendingNotifications.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kMonday0630 = 1797229800.0; // 2026-12-14 06:30:00 UTC

using zvtest::Centre;
using zvtest::Ids;

class ServicesRoad : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        zvp::HostClock::SetDateOrigin(kMonday0630);
        zvtest::ForgetGameRegistration();
        zvtest::ForgetNotifications();
        contactDefault_ = WyxExtension::__wyx_kavo_websites_default[WyxExtension::KAVO_WEBSITES_CONTACT];
        Centre().reset();
        const char* source = std::getenv("ZV_SOURCE_DIR");
        zvp::Paths::SetBundleResourceDir(std::string(source ? source : ".") + "/bundle");
        ResetResourcePathCache();
        zvp::Paths::SetDocumentsDir(documents_.Path());
        zvp::Device::Reset();
        zvp::DeviceSettings device = zvp::Device::Settings();
        device.screenWidth = 160;
        device.screenHeight = 90;
        zvp::Device::Set(device);
        zvp::Screen::SetMain({device.screenWidth, device.screenHeight}, device.scale);
        zvp::LocaleSettings locale = zvp::Locale::Settings();
        locale.regionCode = "FR";
        locale.timeZone = "UTC";
        zvp::Locale::Set(locale);
        zvp::Locale::ApplyTimeZone();
        WyxExtension::App::setNeedPlayKavoLogo(false);
        GameZVSteps& steps = GetGameZVSteps();
        steps.initSaveData = [] {};
        steps.bootGame = [] {};
        steps.runGameFrame = [] {};
        steps.syncSystemState = [] {};
    }

    void TearDown() override {
        zvtest::ForgetLaunch();
        zvp::Locale::Reset();
        zvp::Locale::ApplyTimeZone();
        Centre().reset();
        zvtest::ForgetNotifications();
        WyxExtension::__wyx_kavo_websites_default[WyxExtension::KAVO_WEBSITES_CONTACT] = contactDefault_;
        zvtest::ForgetGameRegistration();
        zvtest::EndFixedStepHost();
    }

    int Run(uint64_t ticks, std::function<void(zvp::Application&, uint64_t)> hook) {
        zvp::ApplicationRunOptions options;
        options.frameLimit = ticks;
        options.beforeTick = std::move(hook);
        return zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options);
    }

    zvtest::TempDir documents_;
    std::string contactDefault_;
};

// A stay in the background: resigning removes everything, entering the background adds the
// game's seven reminders (dated and worded by the game), coming back removes them again.
TEST_F(ServicesRoad, TheGamesRemindersLiveOnlyWhileTheGameIsInTheBackground) {
    std::vector<zvp::UNNotificationRequest> inBackground;
    std::vector<zvp::UNNotificationRequest> afterReturn = {zvp::UNNotificationRequest{}};
    size_t afterResign = 99;
    ASSERT_EQ(Run(12,
                  [&](zvp::Application& app, uint64_t tick) {
                      if (tick == 1) {
                          // The player allowed notifications in an earlier run; one left
                          // over from then is pending.
                          Centre().requestAuthorization(7, nullptr);
                          zvp::UNNotificationRequest old;
                          old.identifier = "left over";
                          old.trigger.dateComponents = {2026, 12, 20, 8, 0, 0};
                          Centre().addNotificationRequest(old, nullptr);
                      }
                      if (tick == 2) { EXPECT_TRUE(app.ResignActive()); }
                      if (tick == 4) {
                          afterResign = Centre().pendingRequests().size();
                          EXPECT_TRUE(app.EnterBackground());
                      }
                      if (tick == 6) {
                          inBackground = Centre().pendingRequests();
                          EXPECT_TRUE(app.BecomeActive());
                      }
                      if (tick == 8) afterReturn = Centre().pendingRequests();
                  }),
              0);

    EXPECT_EQ(afterResign, 0u) << "resigning active removes every pending request";
    ASSERT_EQ(Ids(inBackground),
              (std::vector<std::string>{"DUVLocalNotification0", "DUVLocalNotification1", "DUVLocalNotification2",
                                        "DUVLocalNotification3", "DUVLocalNotification4", "DUVLocalNotification5",
                                        "DUVLocalNotification6"}));
    for (size_t i = 0; i < inBackground.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inBackground[i].content.title, "Zipvane");
        EXPECT_EQ(inBackground[i].content.body, GetNotificationText(21 + static_cast<int>(i), 0));
        EXPECT_FALSE(inBackground[i].trigger.repeats);
    }
    // The game's dates: the first reminder an hour on, the last 44 days on at 19:21,
    // across the year's end.
    EXPECT_EQ(inBackground[0].trigger.dateComponents, (zvp::UNDateComponents{2026, 12, 14, 7, 30, 0}));
    EXPECT_EQ(inBackground[6].trigger.dateComponents, (zvp::UNDateComponents{2027, 1, 27, 19, 21, 10}));
    EXPECT_TRUE(afterReturn.empty()) << "entering the foreground removes them";
}

// The launch asks for the legal pages once, with the device's region: the request itself
// is refused (the maker's host), but the contact form's link takes the region's language.
TEST_F(ServicesRoad, LaunchLocalisesTheContactLinkByRegion) {
    ASSERT_EQ(Run(2, [](zvp::Application&, uint64_t) {}), 0);
    const std::string contact = WyxExtension::getKavoWebsite(WyxExtension::KAVO_WEBSITES_CONTACT);
    EXPECT_NE(contact.find("/hc/fr/requests/new"), std::string::npos) << contact;
    EXPECT_EQ(contact.find("en-us"), std::string::npos) << contact;
}

} // namespace
