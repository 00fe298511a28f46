// The support e-mail (composer over the paused game, or the mail link), the location prompt
// and the URL filter's claim test.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/core/MainViewController.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/SupportServices.h"
#include "framework/core/Utilities.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/UrlLoading.h"
#include "platform/uikit/AlertController.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/framework/netlib/NetTestSupport.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using WyxExtension::App;

// Exercises the mail, location and filter entry points through a game controller that the fixture
// puts on a fresh window. A test sets the simulated platform up first (mail account, authorization
// status, probe), makes its call, drains the main queue where the effect is queued, and then reads
// what the controller presents, which URLs were opened and what was logged. These settings are
// process-wide, so the fixture resets them on both sides of a test. The two probe functions are
// the filter's inputs: on 0 it holds tracking requests back, on 1 it opens and stays open until
// the reset.
int TrackFirstNo() { return 0; }
int TrackFirstYes() { return 1; }

class SupportServicesTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // One test leaves the URL filter open, and a later one needs it closed again; without this
        // reset the outcome would depend on the order of the tests.
        WyxExtension::INTERNAL_resetSupportServices();
        zvp::MailComposeViewController::Reset();
        zvp::LocationManager::Reset();
        // The game name is a global that outlives the test, so it is kept here and put back in
        // TearDown. The fixed name makes the subject predictable: "Zipvane Support".
        savedName = WyxExtension::__wyx_ios_game_name;
        WyxExtension::__wyx_ios_game_name = "Zipvane";
        window = zvp::Window::Create(zvp::Rect(0, 0, 667, 375));
        game = std::make_shared<Wyx_iOS_Main_VC>();
        // Composer and alerts are presented over this root controller, which is why the tests can
        // read both through game->PresentedViewController().
        window->SetRootViewController(game);
        window->MakeKeyAndVisible();
    }
    void TearDown() override {
        WyxExtension::__wyx_ios_game_name = savedName;
        WyxExtension::INTERNAL_resetSupportServices();
        zvp::MailComposeViewController::Reset();
        zvp::LocationManager::Reset();
        FrameworkTest::TearDown();
    }
    // Null has two meanings here: nothing is presented, or what is presented is not an alert.
    std::shared_ptr<zvp::AlertController> ShownAlert() const {
        return std::dynamic_pointer_cast<zvp::AlertController>(game->PresentedViewController());
    }

    std::string savedName;
    std::shared_ptr<zvp::Window> window;
    std::shared_ptr<Wyx_iOS_Main_VC> game;
};

TEST_F(SupportServicesTest, BodyHasTheFieldsInOrderAndTheCategory) {
    // The device values come from the same getters the body is expected to agree with, so the test
    // pins down the labels, their order, the tabs and the line breaks, not the values of one
    // machine.
    const std::string expected =
        "The information below will help us support your query. You can delete any fields before sending the mail, "
        "but without this information we may not be able to resolve your issue.\n\n"
        "\tDevice model - " +
        WyxExtension::getDeviceName() +
        "\n"
        "\tOS version - " +
        WyxExtension::getOSVersion() +
        "\n"
        "\tGame version - " +
        WyxExtension::getVersionName() +
        "\n"
        "\tAdvertising ID - " +
        WyxExtension::getUserAdsID() +
        "\n"
        "\tCategory - skejdux3\n\n"
        "Please provide details below on the problem you are experiencing:\n";
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_supportEmailBody(), expected); // this system's player is of age
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_supportEmailBody(true), expected);
    std::string underAge = expected;
    // The 8 is the length of the category being replaced. Only the category may differ between the
    // two bodies; any other change for a player under age fails the comparison.
    underAge.replace(underAge.find("skejdux3"), 8, "jkc2ui32");
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_supportEmailBody(false), underAge);
}

TEST_F(SupportServicesTest, ComposerShowsTheMessageAndPausesUntilItGoes) {
    // This has to come before the call, because the account decides the route: without one the
    // mail link is used instead of the composer.
    zvp::MailComposeViewController::SetCanSendMail(true);
    EXPECT_EQ(WyxExtension::openSupportEmail(), 0);
    // The composer is there as soon as the call returns; no drain of the main queue is needed to
    // see it.
    auto composer = std::dynamic_pointer_cast<UIViewController_iOS_eMail>(game->PresentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->Message().toRecipients, std::vector<std::string>{WyxExtension::kSupportEmailAddress});
    EXPECT_EQ(composer->Message().subject, "Zipvane Support");
    EXPECT_EQ(composer->Message().body, WyxExtension::INTERNAL_iOS_supportEmailBody());
    EXPECT_FALSE(composer->Message().bodyIsHTML);
    // The pause reasons are bits of one value. Masking a single bit keeps the check independent of
    // any other reason the game may be paused for.
    EXPECT_NE(App::__wyx_g_flag_pause_reason & App::PAUSE_RATE_APP, 0);

    // A failed send must release the game just like a successful one: the composer goes and the
    // pause bit is cleared, while the error text only reaches the log.
    EXPECT_TRUE(composer->Finish(zvp::MailComposeResult::Failed, "no network"));
    EXPECT_EQ(game->PresentedViewController(), nullptr);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason & App::PAUSE_RATE_APP, 0);
    EXPECT_TRUE(Logged("iOS_eMail : mailComposeController:didFinishWithResult and error no network"));
    EXPECT_EQ(zvp::MailComposeViewController::FinishedMessages().size(), 1u);
}

TEST_F(SupportServicesTest, AnAutomaticAnswerEndsTheComposerOnTheMainQueue) {
    zvp::MailComposeViewController::SetCanSendMail(true);
    // The answer is prepared before the composer opens but delivered through the main queue. So
    // the pause bit is still set right after the call and is cleared only by the drain.
    zvp::MailComposeViewController::SetAutomaticResult(zvp::MailComposeResult::Sent);
    EXPECT_EQ(WyxExtension::IOS_openEmailWithParams("a@b.c&Subj&Body & more"), 0);
    EXPECT_NE(App::__wyx_g_flag_pause_reason & App::PAUSE_RATE_APP, 0);
    zvp::MainQueue::Drain();
    EXPECT_EQ(game->PresentedViewController(), nullptr);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason & App::PAUSE_RATE_APP, 0);
    auto records = zvp::MailComposeViewController::FinishedMessages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, zvp::MailComposeResult::Sent);
    EXPECT_EQ(records[0].message.body, "Body & more"); // a stray '&' keeps the rest of the body
}

TEST_F(SupportServicesTest, WithoutAnAccountTheMailLinkIsOpenedOrTheResultIs2) {
    // No account is set up here, so the call falls back to the mail link. Opening the link counts
    // as success and returns 0; 2 is returned when no application takes the link either.
    EXPECT_EQ(WyxExtension::IOS_openEmailWithParams("help@x.y&My Game Support&Line 1\n\tLine 2"), 0);
    EXPECT_TRUE(Logged("IOS_openEmailWithParams : Mail services are not available."));
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(),
              std::vector<std::string>{"mailto:help@x.y?subject=My%20Game%20Support&body=Line%201%0A%09Line%202"});
    EXPECT_EQ(game->PresentedViewController(), nullptr);

    // The link opened above must be forgotten first, or the check for an empty list below would
    // fail because of the earlier call.
    zvp::UIApplicationShared::ClearOpenedURLs();
    zvp::MailLinkHandler::SetInstalled(false);
    EXPECT_EQ(WyxExtension::openSupportEmail(), 2);
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
}

TEST_F(SupportServicesTest, PercentEncodingKeepsOnlyTheQuerySet) {
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_percentEncodeQuery("aZ09-._~!$&'()*+,;=:@/?"), "aZ09-._~!$&'()*+,;=:@/?");
    // Encoding works on bytes, not characters: é is two bytes in UTF-8, C3 and A9, and so gives
    // two escapes. The percent sign is escaped too, since it would otherwise read as the start of
    // an escape.
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_percentEncodeQuery(" \n\t%#\"<>é"), "%20%0A%09%25%23%22%3C%3E%C3%A9");
    // Missing fields are not an error: without any '&' the whole text is the recipient, and
    // subject and body stay empty.
    EXPECT_EQ(WyxExtension::getURLEmailOpenner("only-recipient"), "mailto:only-recipient?subject=&body=");
}

TEST_F(SupportServicesTest, AnAmpersandInTheGameNameStaysInTheSubject) {
    // '&' separates the fields of the mail parameters, so one inside the name could end the
    // subject early and push the rest into the body. The name is therefore expected with "and",
    // and the body check shows that nothing spilled over.
    WyxExtension::__wyx_ios_game_name = "Cabs & Co";
    zvp::MailComposeViewController::SetCanSendMail(true);
    WyxExtension::openSupportEmail();
    auto composer = std::dynamic_pointer_cast<UIViewController_iOS_eMail>(game->PresentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->Message().subject, "Cabs and Co Support");
    EXPECT_EQ(composer->Message().body, WyxExtension::INTERNAL_iOS_supportEmailBody());
}

TEST_F(SupportServicesTest, LocationPromptByServicesStatusAndFlag) {
    using S = zvp::AuthorizationStatus;
    // The rule behind the rows: with services on and a status other than denied or restricted, the
    // manager is started whatever the flag says. Otherwise the flag alone decides whether the
    // settings dialog appears. Services being off outweighs a granted status, as the seventh row
    // shows.
    struct Case {
        const char* name;
        bool servicesOn;
        S status;
        bool ask;
        bool dialog;
        bool request;
    } cases[] = {
        {"not determined asks the system", true, S::NotDetermined, true, false, true},
        {"always: manager started", true, S::AuthorizedAlways, true, false, true},
        {"when in use: manager started", true, S::AuthorizedWhenInUse, false, false, true},
        {"denied without ask shows nothing", true, S::Denied, false, false, false},
        {"denied with ask offers settings", true, S::Denied, true, true, false},
        {"restricted with ask offers settings", true, S::Restricted, true, true, false},
        {"services off with ask offers settings", false, S::AuthorizedAlways, true, true, false},
        {"services off without ask shows nothing", false, S::NotDetermined, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from nothing, because the request count is compared with exactly 0 or 1
        // and would otherwise add up over the rows.
        WyxExtension::INTERNAL_resetSupportServices();
        zvp::LocationManager::Reset();
        zvp::LocationManager::SetLocationServicesEnabled(c.servicesOn);
        zvp::LocationManager::SetAuthorizationStatus(c.status);
        // Whatever the set-up calls queued is delivered now, so that the second drain shows the
        // effect of the permission check.
        zvp::MainQueue::Drain();
        WyxExtension::IOS_checkLocationServicePermission(c.ask);
        zvp::MainQueue::Drain();
        auto alert = ShownAlert();
        EXPECT_EQ(alert != nullptr, c.dialog);
        EXPECT_EQ(zvp::LocationManager::WhenInUseRequestCount(), c.request ? 1 : 0);
        // The service object exists after each check, even when nothing is shown; its manager is
        // created only for the rows that make a request. That is why the next lines test the
        // pointer before using the manager.
        ASSERT_TRUE(WyxExtension::__wyx_ios_location_service);
        EXPECT_EQ(WyxExtension::__wyx_ios_location_service->locationManager != nullptr, c.request);
        if (c.request) { EXPECT_TRUE(WyxExtension::__wyx_ios_location_service->locationManager->IsUpdatingLocation()); }
        if (alert) {
            EXPECT_EQ(alert->Title(), "");
            EXPECT_EQ(alert->Message(), WyxExtension::kLocationDialogMessage);
            ASSERT_EQ(alert->Actions().size(), 2u);
            EXPECT_EQ(alert->Actions()[0]->Title(), "Open Setting");
            EXPECT_EQ(alert->Actions()[1]->Title(), "No");
            // The tap opens the settings and also takes the alert away. The last row depends on
            // that: it expects no alert right after a row that showed one.
            EXPECT_TRUE(alert->TapAction(0));
            zvp::MainQueue::Drain();
        }
        // Comparing the whole list proves that the settings were opened exactly once for a dialog
        // row and nothing was opened for the others.
        EXPECT_EQ(
            zvp::UIApplicationShared::OpenedURLs(),
            c.dialog ? std::vector<std::string>{WyxExtension::kOpenSettingsURLString} : std::vector<std::string>{});
        zvp::UIApplicationShared::ClearOpenedURLs();
    }
}

TEST_F(SupportServicesTest, NoOnTheLocationDialogDoesNothing) {
    zvp::LocationManager::SetAuthorizationStatus(zvp::AuthorizationStatus::Denied);
    WyxExtension::IOS_checkLocationServicePermission(true);
    zvp::MainQueue::Drain();
    ASSERT_TRUE(ShownAlert());
    // Action 1 is "No". The alert closes without leading to the settings.
    EXPECT_TRUE(ShownAlert()->TapAction(1));
    zvp::MainQueue::Drain();
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
}

TEST_F(SupportServicesTest, TheAnswerToTheRequestIsLogged) {
    zvp::LocationManager::SetRequestAnswer(zvp::AuthorizationStatus::AuthorizedWhenInUse);
    // False does not hold back the system's own request; it only suppresses the settings dialog.
    // The prepared answer arrives with the drain and becomes the new status.
    WyxExtension::IOS_checkLocationServicePermission(false);
    zvp::MainQueue::Drain();
    EXPECT_EQ(zvp::LocationManager::GetAuthorizationStatus(), zvp::AuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(Logged("allowed"));
    // A status change made later, without a new request, is reported through the same path and
    // logged as well.
    zvp::LocationManager::SetAuthorizationStatus(zvp::AuthorizationStatus::Denied);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(Logged("denied"));
}

TEST_F(SupportServicesTest, UrlFilterClaimsTrackingHostsOnlyWhileTrackingMustWait) {
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstNo);
    // Subdomains such as t.appsflyer.com count as well. The match is not tied to the host: the
    // loading test further down is claimed for a word in the query.
    const std::pair<const char*, bool> cases[] = {
        {"https://app-measurement.com/a", true}, {"https://t.appsflyer.com/x", true},
        {"https://ads.mopub.com/m", true},       {"https://z.moatads.com/", true},
        {"https://graph.facebook.com/v1", true}, {"https://example.invalid/page", false},
    };
    for (const auto& [url, claimed] : cases) EXPECT_EQ(iOS_URLProtocol::canInitWithRequest(url), claimed) << url;
    // While the probe answers 0 the flag stays unset, so later requests keep asking.
    EXPECT_FALSE(WyxExtension::fast_condition_track.load());
    EXPECT_EQ(iOS_URLProtocol::canonicalRequestForRequest("https://a/b"), "https://a/b");

    // The next claim test sees the 1, sets the flag and lets the same Facebook address through
    // that was claimed a moment ago.
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstYes);
    EXPECT_FALSE(iOS_URLProtocol::canInitWithRequest("https://graph.facebook.com/v1"));
    EXPECT_TRUE(WyxExtension::fast_condition_track.load());
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstNo);
    EXPECT_FALSE(iOS_URLProtocol::canInitWithRequest("https://app-measurement.com/a")); // open for good
}

TEST_F(SupportServicesTest, UrlFilterOpensOnTheFirstRequestInThisSystemFromAnyThread) {
    // No probe is installed here, so the filter's default answer is what counts. Four threads make
    // 400 claim tests at once, and none may be claimed, not even while the flag is just being set.
    // The counter is atomic because the threads share it.
    std::vector<std::thread> loaders;
    std::atomic<int> claimed{0};
    for (int i = 0; i < 4; ++i)
        loaders.emplace_back([&] {
            for (int j = 0; j < 100; ++j)
                claimed += iOS_URLProtocol::canInitWithRequest("https://graph.facebook.com/x");
        });
    for (auto& t : loaders) t.join();
    EXPECT_EQ(claimed.load(), 0);
    EXPECT_TRUE(WyxExtension::fast_condition_track.load());
}

TEST_F(SupportServicesTest, TheFilterIsRegisteredOnce) {
    // Loading the framework registered it already.
    EXPECT_TRUE(WyxExtension::__wyx_ios_is_init_url_protocol);
    WyxExtension::IOS_InitURLProtocol();
    WyxExtension::IOS_InitURLProtocol();
    EXPECT_EQ(WyxExtension::INTERNAL_iOS_URLProtocolRegistrations(), 1);
    EXPECT_EQ(netlib::network::registeredUrlProtocolClasses(), std::vector<std::string>{"iOS_URLProtocol"});
}

// Requests of the URL-loading layer (downloads, connections) ask the filter before they go
// out. A held-back request never reaches its server; the filter does not answer it, so it
// ends by the requester's time-out.
TEST_F(SupportServicesTest, UrlLoadingAsksTheFilterBeforeARequestGoesOut) {
    zvtest::LoopbackPeer peer;
    ASSERT_TRUE(peer.start("download_peer.py", {}));
    // Keeps one entry per event, so a callback that came twice would show as a second element.
    // Completion without an error is stored as 0.
    struct Listener : netlib::network::UrlTransferListener {
        std::vector<long> statuses;
        std::vector<int64_t> completions;
        void transferDidReceiveResponse(const netlib::network::UrlResponse& r) override {
            statuses.push_back(r.statusCode);
        }
        void transferDidReceiveData(std::vector<uint8_t>&&) override {}
        void transferDidWriteData(int64_t, int64_t, int64_t) override {}
        void transferDidResumeAtOffset(int64_t, int64_t) override {}
        void transferDidComplete(const netlib::network::UrlError* e) override {
            completions.push_back(e ? e->code : 0);
        }
    };
    auto load = [&](const std::string& path, bool expectClaimed) {
        SCOPED_TRACE(path);
        // Declared before the transfer, which holds a pointer to it: locals are destroyed in
        // reverse order, so the listener outlives the transfer.
        Listener listener;
        netlib::network::UrlRequest request;
        // The host is the local peer for each request, so only the text in the path can make the
        // filter claim it.
        request.url = "http://127.0.0.1:" + std::to_string(peer.port()) + path;
        request.timeoutSeconds = 2;
        netlib::network::UrlTransfer transfer(request, &listener);
        EXPECT_TRUE(transfer.start());
        EXPECT_EQ(transfer.claimed(), expectClaimed);
        if (expectClaimed) {
            // 180 steps of 1/60 s are 3 s of loop time, one second more than the request's
            // time-out of 2 s.
            for (int frame = 0; frame < 3 * 60; ++frame) netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
            EXPECT_EQ(listener.completions, std::vector<int64_t>{netlib::network::kUrlErrorTimedOut});
            EXPECT_TRUE(listener.statuses.empty());
        } else {
            // An answer from the peer takes an unknown number of ticks, so this branch waits for
            // the completion instead of running a fixed count.
            EXPECT_TRUE(nettest::tickUntil([&] { return !listener.completions.empty(); }));
            EXPECT_EQ(listener.completions, std::vector<int64_t>{0});
            EXPECT_EQ(listener.statuses, std::vector<long>{200});
        }
    };

    // Tracking must wait: the five services are held back, everything else goes out.
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstNo);
    load("/file/4?app=app-measurement", true);
    load("/file/4?ref=facebook", true);
    load("/file/4?plain", false);
    // The peer logs a request on its own thread, possibly after the answer has arrived.
    EXPECT_TRUE(peer.waitForLine([](const std::string& l) { return l.rfind("REQ /file/4?plain", 0) == 0; }));
    // One line for three requests: the two held-back ones never reached the peer.
    EXPECT_EQ(peer.countLines("REQ"), 1u);

    // As in this system: the first request opens the filter for good.
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstYes);
    load("/file/4?ref=facebook", false);
    WyxExtension::INTERNAL_iOS_setNeedToTrackFirstProbe(TrackFirstNo);
    // The probe says wait again, but the opened filter no longer listens to it, so the path
    // claimed at the start now goes out.
    load("/file/4?app=app-measurement", false);
    EXPECT_TRUE(
        peer.waitForLine([](const std::string& l) { return l.rfind("REQ /file/4?app=app-measurement", 0) == 0; }));
    // The earlier plain request and the two let through since make 1 + 2 = 3.
    EXPECT_EQ(peer.countLines("REQ"), 3u);
}

} // namespace
