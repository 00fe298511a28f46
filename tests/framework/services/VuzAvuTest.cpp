// The video feed: deep links, the view's open and close states, the web view's navigation
// decisions and reports, and the default button.
#include <algorithm>

#include "framework/core/App.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "framework/services/VuzAvu.h"
#include "framework/core/PlatformUtils.h"
#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/image/PngWriter.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Application.h"
#include "tests/framework/services/PromoTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace WyxExtension;

// A deep link is any URL whose text holds the service's deep-link prefix; only an https
// link with a host is then handed to the system.
TEST(VuzAvuDeepLink, RecognisedByThePrefixInItsText) {
    const struct {
        const char* url;
        bool deepLink;
    } cases[] = {
        {"https://sdk.example.com/deeplink", true},
        {"https://sdk.example.com/deeplink/video/42?x=1", true},
        {"https://sdk.example.com/deeplinks", true},
        {"https://feed.example.com/?next=https://sdk.example.com/deeplink", true},
        {"HTTPS://SDK.EXAMPLE.COM/deeplink?to=app", false}, // the text, as it stands
        {"https://sdk.example.com/feed", false},
        {"http://sdk.example.com/deeplink", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(INTERNAL_WYX_isVuzAvuDeepLink(c.url), c.deepLink);
    }
}

// The log lines of a load's start and of its two kinds of failure.
const std::string kStartLine = "\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE9\x96\x8B\xE5\xA7\x8B";
const std::string kFailedLine = "\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE5\xA4\xB1\xE6\x95\x97";
const std::string kErrorCodeLine =
    "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89\xEF\xBC\x9A";

class VuzAvuTest : public zvtest::PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        SetScreen(375, 667, 2.0);
        Ads::INTERNAL_WYX_resetVuzAvu();
        zvp::UIApplicationShared::ClearOpenedURLs();
        App::setActiveGameFunc(nullptr);
        App::__wyx_g_flag_pause_reason = 0;
        root = std::make_shared<zvp::ViewController>();
        root->GetView()->SetFrame(zvp::Rect(0, 0, 375, 667));
        savedRoot = App::__wyx_ios_game_view_controller;
        App::__wyx_ios_game_view_controller = root;
        Ads::setCallBackVuzAvu([this](Ads::CALLBACK_VUZAVU_STATE s) { states.push_back(s); });
        Tracking::__set_ios_callfunc_logTrackingEvent3(
            [this](Tracking::OBJECT_TRACKING, const std::string& name, const std::string&) {
                events.push_back(name);
                return RESULT_SUCCESS;
            });
    }
    void TearDown() override {
        Tracking::__set_ios_callfunc_logTrackingEvent3(nullptr);
        Ads::INTERNAL_WYX_resetVuzAvu();
        App::__wyx_ios_game_view_controller = savedRoot;
        App::__wyx_g_flag_pause_reason = 0;
        App::__wyx_g_have_pause_update = false;
        zvp::UIApplicationShared::ClearOpenedURLs();
        PromoTest::TearDown();
    }

    std::shared_ptr<zvp::ViewController> root, savedRoot;
    std::vector<int> states;
    std::vector<std::string> events;
};

TEST_F(VuzAvuTest, OpenAndCloseReportTheirStatesAndPauseTheGame) {
    EXPECT_EQ(Ads::openVuzAvuView(), 0);
    auto vc = Ads::get_IOS_VuzAvuViewController();
    EXPECT_EQ(root->PresentedViewController(), vc);
    EXPECT_EQ(Ads::INTERNAL_WYX_iOS_getVuzAvuViewController(), vc);
    // Opening asked, opened, view loaded, appeared; the feed page then fails (no network here).
    EXPECT_EQ(states, (std::vector<int>{9, 1, 4, 2}));
    EXPECT_EQ(events, (std::vector<std::string>{"vuzavu_btn_click"}));
    EXPECT_TRUE(Ads::isVuzAvuViewVisible());
    EXPECT_TRUE(Ads::IOS_isVuzAvuViewFullyVisible());
    EXPECT_NE(App::__wyx_g_flag_pause_reason & App::PAUSE_VUZAVU, 0u);
    ASSERT_NE(vc->wkWebView, nullptr);
    EXPECT_EQ(vc->wkWebView->NavigationLog().back(), Ads::INTERNAL_WYX_getVuzAvuVideoFeedURL());
    EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 2);
    EXPECT_FALSE(vc->wkWebView->IsHidden());
    EXPECT_TRUE(vc->toolBar->IsHidden()); // no banner placement for the feed
    // A phone without a notch: the interface file without the status strip. The controller
    // is the bars' delegate, and the navigation bar sits top-attached, under the status area.
    EXPECT_EQ(vc->interfaceFile, "VuzAvuView-noNotch");
    EXPECT_EQ(vc->statusView, nullptr);
    EXPECT_EQ(vc->navigationBar->Delegate(), vc.get());
    EXPECT_EQ(vc->toolBar->Delegate(), vc.get());
    EXPECT_EQ(vc->navigationBar->BarPosition(), zvp::Bar::kPositionTopAttached);
    EXPECT_EQ(vc->toolBar->BarPosition(), zvp::Bar::kPositionAny);

    states.clear();
    EXPECT_EQ(Ads::openVuzAvuView(), 2); // already open
    EXPECT_EQ(states, (std::vector<int>{9}));

    states.clear();
    vc->_backButton->SendActions(zvp::kControlEventTouchUpInside);
    EXPECT_TRUE(vc->_have_press_back);
    EXPECT_EQ(states, (std::vector<int>{0, 3}));
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    EXPECT_FALSE(Ads::isVuzAvuViewVisible());
    EXPECT_EQ(App::__wyx_g_flag_pause_reason & App::PAUSE_VUZAVU, 0u);
    EXPECT_EQ(Ads::closeVuzAvuView(), 2);
}

TEST_F(VuzAvuTest, NavigationDecisionsKeepTheFeedAndHandDeepLinksOut) {
    const std::string pages = dir + "/pages";
    zvtest::WriteFile(pages + "/feed.html", "<html><body>secret-feed-body</body></html>");
    ASSERT_EQ(Ads::openVuzAvuView(), 0);
    auto vc = Ads::get_IOS_VuzAvuViewController();
    zvp::WebView& web = *vc->wkWebView;
    ASSERT_TRUE(web.LoadFileURL(zvp::WebView::FileURLOf(pages + "/feed.html"), pages));
    EXPECT_FALSE(vc->loadingIndicatorAnimating);
    states.clear();
    Tick(); // the page's text arrives
    EXPECT_EQ(states, (std::vector<int>{6}));
    // The page's body, as the script answers it, goes to the log.
    EXPECT_TRUE(Logged("\xE5\x87\xBA\xE5\x8A\x9B\xE7\xB5\x90\xE6\x9E\x9C\xEF\xBC\x9A" + web.Content()));
    EXPECT_TRUE(LoggedContaining("secret-feed-body"));

    const struct {
        const char* url;
        bool opened; // handed to the system instead of loaded
    } cases[] = {
        {"https://sdk.example.com/deeplink/video/7", true},
        // The deep-link prefix anywhere in the text hands the link out.
        {"https://feed.example.com/?next=https://sdk.example.com/deeplink", true},
        {"https://other.test/https://sdk.example.com/deeplink", true},
        {"https://feed.example.com/video/7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        zvp::UIApplicationShared::ClearOpenedURLs();
        const std::string before = web.URL();
        web.LoadURL(c.url);
        EXPECT_TRUE(Logged(std::string("webView:decidePolicyForNavigationAction\xEF\xBC\x9A") + c.url));
        EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), c.opened ? 1u : 0u);
        EXPECT_EQ(web.URL(), before); // a deep link leaves the page; the others fail offline
        EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 2);
    }
    // A link for a new window loads in the same view.
    vc->createWebViewForNavigation("https://sdk.example.com/deeplink", false);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);

    // Panels are answered without showing anything.
    bool confirmed = true;
    vc->runJavaScriptConfirmPanel("sure?", [&](bool ok) { confirmed = ok; });
    EXPECT_FALSE(confirmed);
    vc->didReceiveScriptMessage("callbackHandler", "hello");
    EXPECT_TRUE(Logged("hello"));
}

TEST_F(VuzAvuTest, WebViewHandlersAndTheLoadTimeOut) {
    ASSERT_EQ(Ads::openVuzAvuView(), 0);
    auto vc = Ads::get_IOS_VuzAvuViewController();
    ASSERT_NE(vc->wkWebView, nullptr);
    zvp::WebView& web = *vc->wkWebView;
    EXPECT_EQ(web.UIDelegate(), vc.get());
    EXPECT_EQ(web.NavigationDelegate(), vc.get());
    EXPECT_TRUE(web.AllowsBackForwardNavigationGestures());
    ASSERT_EQ(web.Configuration().userScripts.size(), 1u);
    EXPECT_EQ(web.Configuration().userScripts[0].source, "");
    EXPECT_TRUE(web.Configuration().userScripts[0].atDocumentEnd);
    EXPECT_TRUE(web.Configuration().userScripts[0].forMainFrameOnly);

    // The page's messages to "callbackHandler" reach the log; other names have no handler.
    EXPECT_TRUE(web.PostScriptMessage("callbackHandler", "from-the-page"));
    EXPECT_TRUE(Logged("from-the-page"));
    EXPECT_FALSE(web.PostScriptMessage("other", "x"));

    // No context menu and no preview; every event leaves its line.
    EXPECT_FALSE(web.LongPressElement("https://feed.example.com/v/1"));
    EXPECT_TRUE(
        Logged("iOS_VuzAvu : webView : contextMenuConfigurationForElement : https://feed.example.com/v/1 "
               "completionHandler:completionHandler"));
    EXPECT_FALSE(web.PeekElement("https://feed.example.com/v/1"));
    EXPECT_TRUE(Logged("webView:shouldPreviewElement"));
    EXPECT_TRUE(Logged("(UIViewController*)webView:previewingViewControllerForElement:defaultActions"));
    vc->ContextMenuDidEndForElement(web, "e");
    EXPECT_TRUE(Logged("iOS_VuzAvu : webView : contextMenuDidEndForElement : e"));

    // Panels through the UI delegate: answered at once, nothing shown.
    bool alerted = false, confirmed = true;
    web.RequestAlert("hi", [&] { alerted = true; });
    web.RequestConfirm("sure?", [&](bool ok) { confirmed = ok; });
    EXPECT_TRUE(alerted);
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(Logged("webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler"));

    // A new window for another frame loads in the same view.
    const std::string pages = dir + "/pages";
    zvtest::WriteFile(pages + "/a.html", "<html><body>a</body></html>");
    ASSERT_TRUE(web.LoadFileURL(zvp::WebView::FileURLOf(pages + "/a.html"), pages));
    zvtest::WriteFile(pages + "/b.html", "<html><body>b</body></html>");
    EXPECT_TRUE(web.RequestNewWindow(zvp::WebView::FileURLOf(pages + "/b.html"), false));
    EXPECT_EQ(web.URL(), zvp::WebView::FileURLOf(pages + "/b.html"));

    // A page that never answers ends after 5 seconds on the host clock.
    zvp::WebView::SetUnansweredHost("stall.example.com");
    log.clear();
    vc->openURL("https://stall.example.com/feed");
    EXPECT_EQ(web.LastRequestTimeout(), 5.0);
    EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 1);
    EXPECT_TRUE(vc->loadingIndicatorAnimating);
    zvp::HostClock::Advance(4.9);
    zvp::MainQueue::Drain();
    EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 1);
    zvp::HostClock::Advance(0.2);
    zvp::MainQueue::Drain();
    zvp::WebView::SetUnansweredHost("");
    EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 2);
    EXPECT_FALSE(vc->loadingIndicatorAnimating);
    // A load that never began to arrive logs its error code, once.
    EXPECT_EQ(std::count(log.begin(), log.end(), kErrorCodeLine + std::to_string(zvp::WebView::kErrorTimedOut)), 1);
    EXPECT_FALSE(Logged(kFailedLine));
}

// A page of the framework's bundle may read itself and nothing beside it: its file URL is
// loaded with read access to that one URL, then requested. Each failure leaves one line, by
// its kind: a load that never began to arrive its error code.
TEST_F(VuzAvuTest, LocalPagesReadOnlyThemselvesAndEachFailureLogsItsLine) {
    const std::string bundle = dir + "/bundle";
    const std::string saved = zvp::Paths::BundleResourceDir();
    zvp::Paths::SetBundleResourceDir(bundle);
    const std::string folder = bundle + "/" + kFrameworkBundleDir;
    zvtest::WriteFile(folder + "/page.html", "<html><body><a href=\"other.html\">o</a></body></html>");
    zvtest::WriteFile(folder + "/other.html", "<html><body>other</body></html>");
    auto vc = Ads::get_IOS_VuzAvuViewController();
    vc->GetView();
    log.clear();
    vc->openLocalHTML("page", false);
    ASSERT_NE(vc->wkWebView, nullptr);
    zvp::WebView& web = *vc->wkWebView;
    const std::string page = zvp::WebView::FileURLOf(folder + "/page.html");
    EXPECT_EQ(web.NavigationLog(), (std::vector<std::string>{page, page})) << "access, then the request";
    EXPECT_EQ(web.URL(), page);
    EXPECT_NE(web.Content().find("other.html"), std::string::npos);

    // The page beside it in the bundle is out of reach.
    log.clear();
    EXPECT_FALSE(web.FollowLink("other.html"));
    EXPECT_EQ(web.URL(), page);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "webView:decidePolicyForNavigationAction\xEF\xBC\x9A" +
                           zvp::WebView::FileURLOf(folder + "/other.html"),
                       kStartLine, kErrorCodeLine + std::to_string(zvp::WebView::kErrorNoPermissionsToReadFile)}));
    EXPECT_EQ(Ads::__wyx_ios_vuzavu_load_state, 2);

    EXPECT_FALSE(Logged(kFailedLine));
    // A page the bundle does not have: no URL, nothing loaded.
    const size_t asked = web.NavigationLog().size();
    vc->openLocalHTML("missing", false);
    EXPECT_EQ(web.NavigationLog().size(), asked);
    EXPECT_EQ(web.URL(), page);
    // A name with a folder names the page in that folder of the bundle.
    zvtest::WriteFile(folder + "/sub/inner.html", "<html><body>inner</body></html>");
    vc->openLocalHTML("sub/inner", false);
    EXPECT_EQ(web.URL(), zvp::WebView::FileURLOf(folder + "/sub/inner.html"));
    zvp::Paths::SetBundleResourceDir(saved);
}

TEST_F(VuzAvuTest, FeedUrlAndDefaultButton) {
    EXPECT_EQ(Ads::INTERNAL_WYX_getVuzAvuVideoFeedURL(), "https://feed.example.com/?feedId=&allowFollowing=true");
    Ads::setVuzAvuVideoFeedId("abc");
    EXPECT_EQ(Ads::INTERNAL_WYX_getVuzAvuVideoFeedURL(), "https://feed.example.com/?feedId=abc&allowFollowing=true");
    // The id is one query value, whatever it holds.
    Ads::setVuzAvuVideoFeedId("a b&allowFollowing=false#x/\xC3\xA9");
    EXPECT_EQ(Ads::INTERNAL_WYX_getVuzAvuVideoFeedURL(),
              "https://feed.example.com/?feedId=a%20b%26allowFollowing%3Dfalse%23x%2F%C3%A9&allowFollowing=true");

    // The default button's picture comes from the framework's bundle.
    const std::string bundle = dir + "/bundle";
    const std::string saved = zvp::Paths::BundleResourceDir();
    zvp::Paths::SetBundleResourceDir(bundle);
    std::filesystem::create_directories(bundle + "/" + kFrameworkBundleDir);
    zvp::RgbaImage icon;
    icon.width = 3;
    icon.height = 2;
    icon.pixels.assign(24, 0x7f);
    ASSERT_TRUE(zvp::WritePng(bundle + "/" + kFrameworkBundleDir + "/icon_vuzavu.png", icon));

    // Default position -2 and a player of age: no button, nothing reported.
    EXPECT_EQ(Ads::IOS_setVisibleVuzAvuButton(true), 2);
    EXPECT_FALSE(Ads::isVuzAvuButtonVisible());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(Ads::IOS_initVuzAvu(), 0);
    EXPECT_EQ(Ads::IOS_initVuzAvu(), 4);

    Ads::setPosVuzAvuButton(Ads::VUZAVUE_DEFALT_BTN_POS_TOP_RIGHT);
    auto button = Ads::getIOS_VuzAvuController();
    EXPECT_EQ(states, (std::vector<int>{5}));
    ASSERT_NE(button->_btn_VuzAvu, nullptr);
    EXPECT_NEAR(button->_btn_VuzAvu->Center().x, 335, 1e-4);
    EXPECT_NEAR(button->_btn_VuzAvu->Center().y, 40, 1e-4);
    EXPECT_EQ(button->setVisibleVuzAvuDefaultBtn(true), 2); // the age rule keeps it away
    // Its host covers the screen over the game, clear, and takes a touch only on the button.
    const std::shared_ptr<zvp::View> host = button->GetView();
    EXPECT_EQ(host->Frame().size.width, 375);
    EXPECT_EQ(host->Frame().size.height, 667);
    EXPECT_EQ(host->BackgroundColor().a, 0);
    EXPECT_TRUE(host->IsUserInteractionEnabled());
    EXPECT_TRUE(host->IsMultipleTouchEnabled());
    EXPECT_EQ(host->HitTest({335, 40}), button->_btn_VuzAvu);
    EXPECT_EQ(host->HitTest({187, 400}), nullptr) << "a touch beside the button reaches the game";
    EXPECT_EQ(host->HitTest({20, 40}), nullptr);
    ASSERT_NE(button->_btn_VuzAvu->BackgroundImage(), nullptr);
    EXPECT_EQ(button->_btn_VuzAvu->BackgroundImage()->pixelWidth, 3);
    EXPECT_EQ(button->_btn_VuzAvu->BackgroundImage()->pixelHeight, 2);
    zvp::Paths::SetBundleResourceDir(saved);
}

// Past the age rule: the button joins the game's root view once and leaves it once; with no
// root view yet it answers 2 and stays out of every view.
TEST_F(VuzAvuTest, DefaultButtonNeedsTheGamesRootView) {
    EXPECT_EQ(Ads::getIOS_VuzAvuController()->placeVuzAvuDefaultBtn(true), 8) << "no position, no button";
    Ads::INTERNAL_WYX_resetVuzAvu();
    Ads::setPosVuzAvuButton(Ads::VUZAVUE_DEFALT_BTN_POS_BOTTOM_LEFT);
    auto button = Ads::getIOS_VuzAvuController();
    ASSERT_NE(button->_btn_VuzAvu, nullptr);

    App::__wyx_ios_game_view_controller = nullptr;
    EXPECT_EQ(button->placeVuzAvuDefaultBtn(true), 2);
    EXPECT_EQ(button->GetView()->Superview(), nullptr);

    App::__wyx_ios_game_view_controller = root;
    const struct {
        bool visible;
        int result;
        bool shown;
    } steps[] = {{true, 0, true}, {true, 16, true}, {false, 0, false}, {false, 16, false}};
    for (const auto& step : steps) {
        EXPECT_EQ(button->placeVuzAvuDefaultBtn(step.visible), step.result) << step.visible;
        EXPECT_EQ(button->GetView()->Superview().get() == root->GetView().get(), step.shown) << step.visible;
    }
    // The game's own call stops at the age rule, which holds here.
    EXPECT_EQ(Ads::IOS_setVisibleVuzAvuButton(true), 2);
    EXPECT_EQ(button->GetView()->Superview(), nullptr);
}

// The interface file by device, each one of the framework's three layouts.
TEST_F(VuzAvuTest, InterfaceFileFollowsTheDevice) {
    zvp::DeviceSettings pad = zvp::Device::Settings();
    pad.model = "iPad8,1";
    zvp::Device::Set(pad);
    EXPECT_EQ(VuzAvuViewController::interfaceFileName(), "VuzAvuView~ipad");
    auto vc = Ads::get_IOS_VuzAvuViewController();
    vc->GetView();
    EXPECT_EQ(vc->interfaceFile, "VuzAvuView~ipad");
    EXPECT_EQ(vc->navigationBar->Frame().size.height, 50);
    EXPECT_EQ(vc->statusView, nullptr);
    zvp::Device::Reset();
    EXPECT_EQ(VuzAvuViewController::interfaceFileName(), "VuzAvuView-noNotch");
    for (const char* file : {"VuzAvuView~ipad", "VuzAvuView", "VuzAvuView-noNotch"})
        EXPECT_NE(VuzAvuViewController::layoutOf(file), nullptr) << file;
    ASSERT_NE(VuzAvuViewController::layoutOf("VuzAvuView"), nullptr);
    EXPECT_GT(VuzAvuViewController::layoutOf("VuzAvuView")->statusHeight, 0) << "the notched phone's strip";
}

TEST_F(VuzAvuTest, WithoutTheGameViewControllerTheFeedNeitherOpensNorPauses) {
    App::__wyx_ios_game_view_controller = nullptr;
    EXPECT_EQ(Ads::openVuzAvuView(), 2);
    EXPECT_EQ(states, (std::vector<int>{9})); // asked, never opened
    EXPECT_FALSE(Ads::isVuzAvuViewVisible());
    EXPECT_EQ(App::__wyx_g_flag_pause_reason & App::PAUSE_VUZAVU, 0u);
    App::__wyx_ios_game_view_controller = root; // with it the same call opens
    EXPECT_EQ(Ads::openVuzAvuView(), 0);
    EXPECT_NE(App::__wyx_g_flag_pause_reason & App::PAUSE_VUZAVU, 0u);
    EXPECT_EQ(Ads::closeVuzAvuView(), 0);
}

TEST_F(VuzAvuTest, NavigationBarIsTopAttachedAndAPinnedViewFillsTheController) {
    auto controller = Ads::get_IOS_VuzAvuViewController();
    const std::shared_ptr<zvp::View> root = controller->GetView();
    const struct {
        const char* name;
        const zvp::View* bar;
        int position;
    } cases[] = {
        {"navigation bar", controller->navigationBar.get(), VuzAvuViewController::kBarPositionTopAttached},
        {"tool bar", controller->toolBar.get(), VuzAvuViewController::kBarPositionAny},
        {"no bar", nullptr, VuzAvuViewController::kBarPositionAny},
    };
    for (const auto& c : cases) EXPECT_EQ(controller->positionForBar(c.bar), c.position) << c.name;

    auto pinned = std::make_shared<zvp::View>(zvp::Rect(12, 34, 5, 6));
    controller->setupWKWebViewConstain(pinned);
    EXPECT_EQ(pinned->Frame().origin.x, 0);
    EXPECT_EQ(pinned->Frame().origin.y, 0);
    EXPECT_EQ(pinned->Frame().size.width, root->Bounds().size.width);
    EXPECT_EQ(pinned->Frame().size.height, root->Bounds().size.height);
    controller->setupWKWebViewConstain(nullptr); // nothing to pin
}

} // namespace
