// The cross-promotion grid: the button's placement and show rules, the pager, and the entry
// points driving a whole load against a loopback peer.
#include <filesystem>

#include "framework/core/App.h"
#include "framework/core/PlatformUtils.h"
#include "framework/services/GridButton.h"
#include "framework/core/Utilities.h"
#include "framework/services/Ads.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "platform/image/PngWriter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NotificationCenter.h"
#include "tests/framework/services/PromoTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace WyxExtension;

std::shared_ptr<KwqPromoAd> MakeAd(const std::string& name, const std::string& store = "") {
    return std::make_shared<KwqPromoAd>(
        name, std::make_shared<KwqPromoTexture>("http://img.test/" + name + "-icon.png", GridSize{64, 64}),
        std::make_shared<KwqPromoTexture>("http://img.test/" + name + "-main.png", GridSize{1920, 1080}),
        store.empty() ? "https://store.test/" + name : store);
}

// Keeps the ads in the order of the names, so a name's place in the list is also the index the
// tests expect in currentAd. With "A", "B", "C" and first "B" that index is 1.
std::shared_ptr<KwqPromoMetaData> MakeMeta(std::initializer_list<std::string> names, const std::string& first = "") {
    auto meta = std::make_shared<KwqPromoMetaData>();
    for (const auto& n : names) meta->allAds.push_back(MakeAd(n));
    meta->firstAd = first;
    return meta;
}

// The smallest usable picture: one pixel, hence four bytes, all 0xff for opaque white. The byte
// count must stay in step with the width and height.
PromoImage Pixel() {
    auto image = std::make_shared<zvp::Image>();
    image->pixelWidth = image->pixelHeight = 1;
    image->rgba.assign(4, 0xff);
    return image;
}

class GridTest : public zvtest::PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The grid keeps its state in statics, so it is cleared here and again in TearDown; a
        // button or pending show left by one test would otherwise change the rules seen by the
        // next.
        Ads::INTERNAL_WYX_resetGrid();
        zvp::UIApplicationShared::ClearOpenedURLs();
        root = std::make_shared<zvp::ViewController>();
        // The width of 736 is also the width of one pager page, which the scroll offsets in the
        // pager test are computed from.
        root->GetView()->SetFrame(zvp::Rect(0, 0, 736, 414));
        savedRoot = App::__wyx_ios_game_view_controller;
        App::__wyx_ios_game_view_controller = root;
        // Tracking events are recorded as "name json" in place of being sent. The lambda holds
        // this fixture's address, so it must be unregistered before the fixture goes away.
        Tracking::__set_ios_callfunc_logTrackingEvent3(
            [this](Tracking::OBJECT_TRACKING, const std::string& name, const std::string& json) {
                events.push_back(name + " " + json);
                return RESULT_SUCCESS;
            });
    }
    void TearDown() override {
        // Comes first, so that nothing done during the rest of the teardown can report into the
        // events list.
        Tracking::__set_ios_callfunc_logTrackingEvent3(nullptr);
        Ads::INTERNAL_WYX_resetGrid();
        App::__wyx_ios_game_view_controller = savedRoot;
        zvp::UIApplicationShared::ClearOpenedURLs();
        PromoTest::TearDown();
    }
    // Puts an icon for each ad in the memory cache.
    static void CacheIcons(const KwqPromoMetaData& meta) {
        // The key is the texture's local file name, not its URL; an icon stored under another key
        // would count as missing. The main images are left out, since the button needs just the
        // icon.
        for (const auto& ad : meta.allAds)
            PromoImageCache::sharedImageCache().storeImage(Pixel(), {}, ad->iconTexture->localFileName);
    }

    std::shared_ptr<zvp::ViewController> root, savedRoot;
    std::vector<std::string> events;
};

// On a 320 by 568 screen a button of 100 by 100 has its far corners at 320 - 100 = 220 and 568 -
// 100 = 468. Positions 0 to 3 run top left, top right, bottom left, bottom right. A position
// outside them, here 7, leaves the frame at the 5, 6 it was created with.
TEST_F(GridTest, ButtonPlacementByCornerAndScale) {
    SetScreen(320, 568, 2.0);
    const struct {
        int pos;
        double x, y;
    } cases[] = {{0, 0, 0}, {1, 220, 0}, {2, 0, 468}, {3, 220, 468}, {7, 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        Ads::__wyx_ios_pos_grid = c.pos;
        auto button = std::make_shared<zvp::View>(zvp::Rect(5, 6, 100, 100));
        alignGridButton(button);
        // The frame was placed before the scale, which acts about the centre.
        EXPECT_EQ(button->Center().x, c.x + 50);
        EXPECT_EQ(button->Center().y, c.y + 50);
        // Scaling 100 by 0.64 gives 64, and the 36 points lost are shared by both sides, so the
        // origin moves in by 18. For position 1 that is 220 + 18 = 238. The tolerance covers 0.64
        // being held as a float.
        EXPECT_NEAR(button->Frame().size.width, 64, 1e-5);
        EXPECT_NEAR(button->Frame().origin.x, c.x + 18, 1e-5);
        EXPECT_FLOAT_EQ(button->Transform().a, 0.64f);
        EXPECT_FLOAT_EQ(button->Transform().d, 0.64f);
    }
}

TEST_F(GridTest, ShowAndHideRules) {
    GridLaunchButton grid(root);
    Tick(); // the grid view joins the root view, hidden
    ASSERT_EQ(grid.gridViewController->GetView()->Superview(), root->GetView());
    EXPECT_TRUE(grid.gridViewController->GetView()->IsHidden());

    // Nothing to show: the show stays pending.
    EXPECT_FALSE(grid.showGridButton(nullptr));
    // The pending mark is read through the class, not through this button, and a show with
    // metadata is what clears it below.
    EXPECT_TRUE(GridLaunchButton::havePendingGridShow());
    EXPECT_FALSE(grid.showGridButton(std::make_shared<KwqPromoMetaData>()));

    auto meta = MakeMeta({"A", "B", "C"}, "B");
    CacheIcons(*meta);
    // The result tells that the show was accepted, not that the button is on screen: the view
    // stays as it is until Tick runs the queued part. The index is already set at this point.
    EXPECT_TRUE(grid.showGridButton(meta));
    EXPECT_FALSE(GridLaunchButton::havePendingGridShow());
    EXPECT_EQ(grid.currentAd, 1);
    EXPECT_FALSE(grid.showGridButton(meta)); // a second show changes nothing
    Tick();
    EXPECT_TRUE(Logged("[WYX GRID] : showGridButton : grid button init succeed"));
    EXPECT_FALSE(grid.gridViewController->GetView()->IsHidden());
    EXPECT_TRUE(haveGridBtnImageView);
    EXPECT_EQ(grid.gridViewController->promoAd->adName, "B");

    EXPECT_TRUE(grid.hideGridButton());
    // The first hide has turned the shown state off, so a second one has nothing to do and reports
    // that with false.
    EXPECT_FALSE(grid.hideGridButton());
    Tick();
    EXPECT_TRUE(grid.gridViewController->GetView()->IsHidden());

    // A hide that overtakes the queued show leaves the button hidden.
    EXPECT_TRUE(grid.showGridButton(meta));
    // The show's work is still queued when the hide clears the shown state. When Tick runs that
    // work it has to look at the state again, and it gives up with the logged line.
    EXPECT_TRUE(grid.hideGridButton());
    Tick();
    EXPECT_TRUE(Logged("[WYX GRID] : showGridButton : grid button show failed due the _isShow==FALSE"));
    EXPECT_TRUE(grid.gridViewController->GetView()->IsHidden());
}

// Guards against the scale piling up. If each show scaled the frame left by the one before, the
// width would go from 64 to about 41 on the second show and about 26 on the third.
TEST_F(GridTest, ButtonKeepsItsSizeOnEveryShow) {
    SetScreen(320, 568, 2.0);
    Ads::__wyx_ios_pos_grid = 3;
    GridLaunchButton grid(root);
    auto meta = MakeMeta({"A"});
    CacheIcons(*meta);
    for (int show = 1; show <= 3; ++show) {
        SCOPED_TRACE(show);
        ASSERT_TRUE(grid.showGridButton(meta));
        Tick();
        const std::shared_ptr<zvp::Button> button = grid.gridViewController->_gridButton;
        ASSERT_NE(button, nullptr);
        EXPECT_NEAR(button->Frame().size.width, 64, 1e-5);
        EXPECT_NEAR(button->Frame().size.height, 64, 1e-5);
        // The transform changes the frame and leaves the bounds alone, so the unscaled 100 must
        // survive every round.
        EXPECT_NEAR(button->Bounds().size.width, 100, 1e-4);
        // Still in its corner of the screen.
        EXPECT_LE(button->Frame().MaxX(), 320 + 1e-4);
        // The scaled button lies between 238 and 302 across and between 486 and 550 down. The
        // checks allow anything from that near edge to the edge of the screen.
        EXPECT_GE(button->Frame().MinX(), 320 - 100 + 18 - 1e-4);
        EXPECT_LE(button->Frame().MaxY(), 568 + 1e-4);
        EXPECT_GE(button->Frame().MinY(), 568 - 100 + 18 - 1e-4);
        // Each round needs this hide, because a show on a button already shown returns false and
        // would stop the assertion at the top of the loop.
        ASSERT_TRUE(grid.hideGridButton());
        Tick();
    }
}

TEST_F(GridTest, MissingIconKeepsTheButtonHiddenAndTapsIgnored) {
    GridLaunchButton grid(root);
    auto meta = MakeMeta({"A"});
    // Accepted although the icon is missing: the ad list is not empty, and the icon is looked up
    // only when the queued part runs.
    EXPECT_TRUE(grid.showGridButton(meta));
    Tick();
    EXPECT_TRUE(Logged("[WYX GRID] : showGridButton : grid button init failed"));
    EXPECT_FALSE(haveGridBtnImageView);
    EXPECT_TRUE(grid.gridViewController->_gridButton->IsHidden());
    // Called directly to get past the hidden button, so the handler itself has to refuse when
    // there is no icon. No pager may be presented.
    grid.gridViewController->onButtonClick();
    EXPECT_EQ(root->PresentedViewController(), nullptr);
}

TEST_F(GridTest, PagerArrowsPagesAndStoreLinks) {
    GridLaunchButton grid(root);
    auto meta = MakeMeta({"A", "B", "C"});
    CacheIcons(*meta);
    int shown = 0, closed = 0;
    // Both observers use the posting queue, so the counters are up to date as soon as the action
    // returns, without a Tick. They capture local variables by reference and must therefore be
    // removed before the test ends.
    auto& centre = zvp::NotificationCenter::Default();
    auto t1 = centre.AddObserver(GridNotification_willShowGridInterstitial, nullptr, zvp::DeliveryQueue::Posting,
                                 [&](const zvp::Notification&) { ++shown; });
    auto t2 = centre.AddObserver(GridNotification_onCloseGridInterstitial, nullptr, zvp::DeliveryQueue::Posting,
                                 [&](const zvp::Notification&) { ++closed; });
    ASSERT_TRUE(grid.showGridButton(meta));
    Tick();
    // Goes through the control's own event and not the handler, so the link between button and
    // handler is covered too.
    grid.gridViewController->_gridButton->SendActions(zvp::kControlEventTouchUpInside);
    auto pager = std::dynamic_pointer_cast<GridInterstitialController>(root->PresentedViewController());
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pager->numPages, 3);
    // Bits 3 and 4 are UIKit's two landscape masks; together they make 24 and leave portrait out.
    EXPECT_EQ(pager->SupportedInterfaceOrientations(), (1ul << 3) | (1ul << 4));
    // Only the current page and its neighbour are built. On page 0 that means 0 and 1, and page 2
    // stays null until the pager comes closer.
    EXPECT_NE(pager->pages[0], nullptr);
    EXPECT_NE(pager->pages[1], nullptr);
    EXPECT_EQ(pager->pages[2], nullptr);
    EXPECT_TRUE(pager->btnLeft->IsHidden());
    EXPECT_FALSE(pager->btnRight->IsHidden());

    // The second click arrives while the first scroll is still running and must count as well,
    // taking the index from 0 to 2.
    pager->onBtnRightClick();
    pager->onBtnRightClick();
    Tick(); // the scroll animations end
    EXPECT_EQ(pager->currentAds, 2);
    EXPECT_TRUE(pager->btnRight->IsHidden());
    // The window of built pages has moved along: on page 2 the far page 0 is released while page 2
    // exists. Code that reads the pages must expect null entries.
    EXPECT_EQ(pager->pages[0], nullptr);
    EXPECT_NE(pager->pages[2], nullptr);
    pager->onBtnRightClick(); // on the last page: stays
    Tick();
    EXPECT_EQ(pager->currentAds, 2);
    // Two pages of 736 points give 1472; the refused click must not have scrolled past it.
    EXPECT_EQ(pager->scrollView->ContentOffset().x, 736 * 2);

    // The drag ends at 588.8 points, which is 0.8 of a page and so nearest to page 1. The index
    // has to follow the scroll position, not just the arrows.
    pager->scrollView->DragTo({736 * 0.8, 0}); // a swipe that snaps to page 1
    EXPECT_EQ(pager->currentAds, 1);
    // The cast is unchecked, so the tap recognizer has to remain the first one attached to the
    // scroll view. The link opened is that of page 1, which is ad B.
    std::static_pointer_cast<zvp::TapGestureRecognizer>(pager->scrollView->GestureRecognizers()[0])->Fire();
    ASSERT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs()[0], "https://store.test/B");

    pager->blClose->SendActions(zvp::kControlEventTouchUpInside);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    centre.RemoveObserver(t1);
    centre.RemoveObserver(t2);
}

TEST_F(GridTest, OnePageHasNoArrowsAndOnlyHttpsLinksWithAHostOpen) {
    const struct {
        const char* link;
        bool opens;
    } cases[] = {{"https://store.test/app?id=1", true},
                 {"HTTPS://store.test/x", true},
                 {"http://store.test/app", false},
                 {"https:///no-host", false},
                 {"itms-apps://store.test/x", false},
                 {"javascript:alert(1)", false},
                 {"not a url", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        zvp::UIApplicationShared::ClearOpenedURLs();
        auto meta = std::make_shared<KwqPromoMetaData>();
        meta->allAds.push_back(MakeAd("A", c.link));
        // The pager is driven without being presented, in the order a presentation would use:
        // metadata first, then the view, then its layout. The arrows checked below exist only once
        // that is done.
        auto pager = std::make_shared<GridInterstitialController>();
        pager->initWithMetaData(meta, 0);
        pager->GetView();
        pager->viewDidLayoutSubviews();
        EXPECT_TRUE(pager->btnLeft->IsHidden());
        EXPECT_TRUE(pager->btnRight->IsHidden());
        pager->openCurrentAds();
        EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), c.opens ? 1u : 0u);
    }
}

TEST_F(GridTest, ServerUrlIsBuiltOnceAndSizesAreStored) {
    const std::string url = Ads::IOS_getURLGridServer();
    // The address carries the country in lower case, while the region code may come in upper case.
    std::string country = getRegionCode();
    // The cast to unsigned char matters: tolower has undefined behaviour for a negative char
    // value.
    for (auto& ch : country) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(url, std::string(Ads::kGridServerURL) + "/info?title=zipvane&version=" + IOS_getVersionName() +
                       "&country=" + country);
    // A router set after the address has been built must not alter it, so "other" does not appear
    // in the title.
    Ads::IOS_setGridButtonRouter("other_router", "other");
    EXPECT_EQ(Ads::IOS_getURLGridServer(), url);

    // Holds because SetUp has reset the grid. The size set next must reach both the getters and
    // the static that the iOS side reads.
    EXPECT_EQ(Ads::getGridButtonWidth(), 0);
    Ads::setSizeGridButton(80, 40);
    EXPECT_EQ(Ads::getGridButtonWidth(), 80);
    EXPECT_EQ(Ads::getGridButtonHeight(), 40);
    EXPECT_EQ(Ads::__wyx_ios_grid_xsize, 80);
    Ads::setPosGridButton(Ads::GRID_POSITION_BOTTOM_RIGHT);
    EXPECT_EQ(Ads::__wyx_ios_pos_grid, 3);
    // The start-up call alone starts nothing.
    Ads::setRouterGridButton("game_router", "game");
    EXPECT_FALSE(Ads::isGridButtonVisible());
    // The state of a grid that has not loaded anything. The tests below meet the others: 0 after a
    // good load, 1 after a failed request and -2 after an unusable document.
    EXPECT_EQ(Ads::getGridController()->getStateGridAdsLoaded(), -1);
    EXPECT_EQ(__wyx_ios_promo_x, nullptr);
}

// ---- A whole load against the peer

class GridPeerTest : public GridTest {
protected:
    // The peer serves the files in www, so a test steers a load by writing them. The peer has to
    // be running before any address is built, because its port is part of each one. Replacing the
    // grid's link last sends the load to the peer and not to the real server.
    void SetUp() override {
        GridTest::SetUp();
        www = dir + "/www";
        std::filesystem::create_directories(www);
        for (const char* name : {"a-icon", "a-main", "b-icon", "b-main"}) WritePicture(www + "/" + name + ".png");
        ASSERT_TRUE(peer.start("../../framework/services/promo_peer.py", {"--root", www}));
        Ads::__wyx_ios_link_url_grid = Url("/info");
        Ads::IOS_setGridButtonRouter("zv_router", "zipvane");
    }
    // Two by two pixels of four bytes make the 16 bytes assigned. The function returns void
    // because the fatal assertion cannot be used in one that returns a value.
    static void WritePicture(const std::string& path) {
        zvp::RgbaImage image;
        image.width = image.height = 2;
        image.pixels.assign(16, 0x80);
        ASSERT_TRUE(zvp::WritePng(path, image));
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(peer.port()) + path; }
    std::string Image(const std::string& name) const {
        return "{\"width\":1920,\"height\":1080,\"url\":\"" + Url("/" + name + ".png") + "\"}";
    }
    // A document with ads A and B; B's main image is named by the argument.
    void WriteDocument(const std::string& bMain = "b-main") {
        // The loader's way through the document: the router name leads to a map of versions, the
        // version to "m", and "m" to the ad names and the first ad, each ad having its own entry.
        // Two ads with one icon and one main image each make four images. A name without a file,
        // such as "b-missing", gives one that fails.
        zvtest::WriteFile(www + "/info",
                          "{\"zv_router\":{\"0.0\":\"m\"},\"m\":{\"Ads\":[\"A\",\"B\"],\"FirstAd\":\"A\"},"
                          "\"A\":{\"enabled\":1,\"storelink\":\"https://store.test/a\",\"iconimage\":" +
                              Image("a-icon") + ",\"mainimages\":[" + Image("a-main") +
                              "]},"
                              "\"B\":{\"enabled\":1,\"storelink\":\"https://store.test/b\",\"iconimage\":" +
                              Image("b-icon") + ",\"mainimages\":[" + Image(bMain) + "]}}");
    }
    // Counts by prefix in the peer's own log, so it also tells when a picture was not asked for
    // again. The peer writes that log on its own thread, so a fresh request may appear a little
    // late.
    size_t Requests(const std::string& prefix) { return peer.countLines("REQ " + prefix); }

    std::string www;
    zvtest::LoopbackPeer peer;
};

TEST_F(GridPeerTest, PendingShowWaitsForEveryImageOfTheLoadEvenAMissingOne) {
    WriteDocument("b-missing");
    // There is no promo object yet, so the wish to show is kept in a flag and carried out at the
    // end of the load.
    Ads::IOS_showGridAds(); // before the start: pending
    EXPECT_TRUE(Logged("[WYX GRID] : __wyx_ios_promo_x showGrid failed due not init, so pending show"));
    EXPECT_TRUE(Ads::__wyx_ios_have_pending_show_grid);
    Ads::INTERNAL_IOS_initGridPromoteApp();
    // A second start must not begin another load, which the single tracking event below confirms.
    Ads::INTERNAL_IOS_initGridPromoteApp(); // once only
    KwqPromoConfig::setAppVersion("1.0");   // the test program has no bundle version
    EXPECT_TRUE(Logged("[WYX GRID] : __wyx_ios_promo_x loadAd succeed"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("ad_request"), std::string::npos);
    EXPECT_NE(events[0].find("Cross-promotion"), std::string::npos);
    // Refused while the first load is under way; otherwise two loads would share one set of
    // counters.
    EXPECT_FALSE(__wyx_ios_promo_x->loadAd()); // a load is running
    EXPECT_EQ(KwqPromoConfig::routerPropertyName(), "zv_router");

    // The button may appear only when every image has finished, so the counters read after this
    // wait are final. On a timeout the log is printed to show how far the load came.
    ASSERT_TRUE(TickUntil([] { return Ads::isGridButtonVisible(); })) << ::testing::PrintToString(log);
    KwqPromo& promo = *__wyx_ios_promo_x;
    EXPECT_EQ(promo.getGridAdsLoadedState(), 0);
    // Three images stored, one missing; the show came after all four had finished.
    EXPECT_EQ(promo.imagesExpected, 4);
    // A failed image counts as finished but not as loaded, hence 4 and 3. Were failures left out,
    // the count would stop at 3 and the pending show would wait for ever.
    EXPECT_EQ(promo.imagesFinished, 4);
    EXPECT_EQ(promo.numberImgLoaded, 3);
    EXPECT_TRUE(Logged("[WYX GRID] : showGrid from pending show succeed"));
    EXPECT_FALSE(Ads::__wyx_ios_have_pending_show_grid);
    Tick();
    EXPECT_TRUE(haveGridBtnImageView);
    // Looks up a main image by its local file name, the same key the cache helper uses for icons,
    // so the load has stored more than the button's icon.
    EXPECT_NE(PromoImageCache::sharedImageCache().imageFromCacheForKey(
                  promo.metaData->allAds[0]->fullscreenTexture->localFileName),
              nullptr);
}

TEST_F(GridPeerTest, ReloadUsesTheCacheAndRestartsThePendingCount) {
    WriteDocument("b-missing");
    Ads::INTERNAL_IOS_initGridPromoteApp();
    KwqPromoConfig::setAppVersion("1.0");
    ASSERT_TRUE(TickUntil([] { return __wyx_ios_promo_x->imagesFinished == 4; }));
    // The count reached 4 in this process, but the peer may not have logged its last request yet.
    // Waiting for that line keeps the request counts below exact.
    ASSERT_TRUE(peer.waitForLine([](const std::string& l) { return l.rfind("REQ /b-missing.png", 0) == 0; }));
    EXPECT_EQ(Requests("/a-icon.png"), 1u);

    // Second load: the stored pictures come from the cache, the missing one is asked again.
    __wyx_ios_promo_x->AdsLoadedState = 1; // as after a network failure
    Ads::IOS_showGridAds();                // shows the button at once: the document is there
    Tick();
    // The button must be hidden first, or the wait for a visible button further down would succeed
    // at once without proving anything about the second load.
    Ads::IOS_hideGridAds();
    Ads::__wyx_ios_have_pending_show_grid = true;
    // Coming back online retries the load because the state was set to 1. The counter is read
    // before any Tick, so no image can have been counted again yet.
    Ads::refreshGridButtonWhenChangeNetwork(true);
    EXPECT_EQ(__wyx_ios_promo_x->imagesFinished, 0); // the count starts over
    ASSERT_TRUE(TickUntil([] { return Ads::isGridButtonVisible(); }));
    EXPECT_EQ(__wyx_ios_promo_x->imagesFinished, 4);
    // Only the picture that failed is fetched twice. The stored icon stays at one request, and the
    // document itself is asked for on each load, giving two.
    ASSERT_TRUE(TickUntil([this] { return Requests("/b-missing.png") == 2; }));
    EXPECT_EQ(Requests("/a-icon.png"), 1u);
    EXPECT_EQ(Requests("/b-main.png"), 0u);
    EXPECT_EQ(Requests("/info"), 2u);
    EXPECT_EQ(events.size(), 2u); // start and reload each report a request
}

TEST_F(GridPeerTest, FailedAndUnusableLoadsEndInStates) {
    Ads::INTERNAL_IOS_initGridPromoteApp(); // no document yet: 404
    // A 404 ends in state 1, the state that may be retried.
    ASSERT_TRUE(TickUntil([] { return Ads::getGridController()->getStateGridAdsLoaded() == 1; }));
    EXPECT_TRUE(Logged("[WYX GRID] : ERROR GRID_ADS_LOAD_FAILED communicatorDidFailWithError : Status code 404."));

    // Offline: the button is not tappable; back online a failed load is retried.
    Ads::refreshGridButtonWhenChangeNetwork(false);
    EXPECT_EQ(Ads::getGridController()->getStateGridAdsLoaded(), 1);
    // Proper JSON that cannot be used: the router points to "m", which has no entry. The extra
    // "body-marker" makes the text easy to recognise in the log line.
    const std::string unusable = "{\"zv_router\":{\"9.9.9.9.9\":\"m\"},\"body-marker\":1}";
    zvtest::WriteFile(www + "/info", unusable);
    Ads::refreshGridButtonWhenChangeNetwork(true);
    ASSERT_TRUE(TickUntil([] { return Ads::getGridController()->getStateGridAdsLoaded() == -2; }));
    // The line carries the document the parser refused.
    EXPECT_TRUE(Logged("[WYX GRID] : ERROR GRID_ADS_LOAD_RESPOND_FAILED [parser parseMetaData:content] : " + unusable));
    // An unusable document is not retried. The peer logs a request line on its own thread,
    // so the second request must be seen before the absence of a third can be told.
    ASSERT_TRUE(TickUntil([this] { return Requests("/info") == 2; }));
    Ads::refreshGridButtonWhenChangeNetwork(true);
    // Time for a third request to show up, if one were sent; without the pause the count would be
    // read too early to reveal it.
    TickFor(std::chrono::milliseconds(200));
    EXPECT_EQ(Requests("/info"), 2u);

    zvtest::WriteFile(www + "/info", "");
    // State -2 is not retried, so the state is set back to 1 by hand. This also keeps the wait
    // below honest, as it could otherwise pass on the old -2.
    __wyx_ios_promo_x->AdsLoadedState = 1;
    Ads::IOS_refreshGridButtonState();
    // An empty body arrives without a network error, yet it ends as an unusable document with its
    // own message and not as a failed request.
    ASSERT_TRUE(TickUntil([] { return Ads::getGridController()->getStateGridAdsLoaded() == -2; }));
    EXPECT_TRUE(Logged("[WYX GRID] : ERROR GRID_ADS_LOAD_RESPOND_FAILED response is nil"));
}

} // namespace
