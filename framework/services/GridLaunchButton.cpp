/*
 * Puts the cross-promotion button over the game's root view and, when it is tapped, presents a
 * full-screen pager of promotion images whose taps lead to the store. GridLaunchButton keeps the
 * shown state and queues the view work for the main thread. GridViewController owns the button and
 * takes its icon from the image cache, and a tap there hands the same metadata to a new
 * GridInterstitialController. The pager needs that metadata before its view loads, because the
 * content size and the page slots come from the ad count.
 */
#include "framework/services/GridLaunchButton.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/core/Exports.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/WyxLog.h"
#include "framework/netlib/Uri.h"
#include "framework/services/PromoImageCache.h"
#include "platform/device/Device.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/NotificationCenter.h"
#include "platform/uikit/Screen.h"

namespace WyxExtension {

namespace Ads {
int __wyx_ios_pos_grid = 0;
int __wyx_ios_grid_xsize = 64;
int __wyx_ios_grid_ysize = 64;
// Set by showGridButton while there is no ad to show. It is a global and not a member, so it
// outlasts any one GridLaunchButton.
bool __wyx_ios_have_pending_show_grid = false;
} // namespace Ads

std::shared_ptr<zvp::View> viewShowGrid;
// True only after initWithPromoAds found an icon in the cache; onButtonClick ignores taps while it
// is false.
bool haveGridBtnImageView = false;
const char* const GridNotification_willShowGridInterstitial = "willShowGridInterstitial";
const char* const GridNotification_onCloseGridInterstitial = "onCloseGridInterstitial";

namespace {

void GridLog(const char* line) { WyxLog(line); }

constexpr unsigned long kLandscapeMask = (1ul << 3) | (1ul << 4);

} // namespace

bool INTERNAL_WYX_isOpenableLink(const std::string& url) {
    netlib::network::Uri uri = netlib::network::Uri::parse(url);
    if (!uri.isValid() || !uri.hasAuthority() || uri.getHostName().empty()) return false;
    std::string scheme = uri.getScheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https";
}

// Moves the view to the chosen corner using its current frame, then multiplies a scale onto the
// transform it already has. A corner value outside 0 to 3 leaves the origin as it was.
void alignGridButton(const std::shared_ptr<zvp::View>& view) {
    if (!view) return;
    zvp::Rect frame = view->Frame();
    const double w = frame.size.width, h = frame.size.height;
    const zvp::Size screen = zvp::Screen::MainBounds().size;
    switch (Ads::__wyx_ios_pos_grid) {
    case 0: frame.origin = {0, 0}; break;
    case 1: frame.origin = {screen.width - w, 0}; break;
    case 2: frame.origin = {0, screen.height - h}; break;
    case 3: frame.origin = {screen.width - w, screen.height - h}; break;
    default: break;
    }
    view->SetFrame(frame);
    // The size is refused as a divisor when it is 0: the button then keeps its scale.
    if (w <= 0 || h <= 0) return;
    // The scale is the wanted size over the current one: a 100 point button with the default size
    // of 64 gets 0.64 on each axis.
    const float sx = static_cast<float>(Ads::__wyx_ios_grid_xsize / w);
    const float sy = static_cast<float>(Ads::__wyx_ios_grid_ysize / h);
    view->SetTransform(view->Transform().Concat(zvp::AffineTransform::MakeScale(sx, sy)));
}

// ---- GridViewController

bool GridViewController::initWithPromoAds(const std::shared_ptr<KwqPromoAd>& ad,
                                          const std::shared_ptr<KwqPromoMetaData>& meta) {
    // Can be called again for another ad: the button is created once and reused, and a previous
    // onButtonAvailable(false) is undone here.
    promoAd = ad;
    metaData = meta;
    _can_click = true;
    PromoImage icon;
    if (ad && ad->iconTexture)
        icon = PromoImageCache::sharedImageCache().imageFromCacheForKey(ad->iconTexture->localFileName);
    if (!_gridButton) {
        _gridButton = std::make_shared<zvp::Button>(zvp::Rect(0, 0, 100, 100));
        // The controller owns the button and the button owns this action, so a strong capture
        // would keep both alive for good.
        std::weak_ptr<GridViewController> self = std::static_pointer_cast<GridViewController>(shared_from_this());
        _gridButton->AddAction(zvp::kControlEventTouchUpInside, [self] {
            if (auto s = self.lock()) s->onButtonClick();
        });
    }
    if (icon) {
        haveGridBtnImageView = true;
        _gridButton->SetImage(icon);
        _gridButton->SetHidden(false);
        alignGridButton(_gridButton);
        GetView()->AddSubview(_gridButton);
        return true;
    }
    // Without a cached icon the button stays hidden and the shared flag drops, so no tap can open
    // the pager. The false result only changes what showGridButton logs.
    _gridButton->SetHidden(true);
    haveGridBtnImageView = false;
    return false;
}

// Moves the button into the given host view or takes it out. It is detached first in both cases,
// so showing it twice leaves it once in the host, at the front.
bool GridViewController::visibleGridButtonFromView(const std::shared_ptr<zvp::View>& view, bool visible) {
    if (!view || !_gridButton) return false;
    _gridButton->RemoveFromSuperview();
    if (visible) {
        view->AddSubview(_gridButton);
        view->BringSubviewToFront(_gridButton);
    }
    return true;
}

// Returns false when nothing changes. The flag changes at once, but the button follows on the main
// thread and reads the flag only then, so after several quick changes the last one decides.
bool GridViewController::onButtonAvailable(bool available) {
    if (available == _can_click) return false;
    _can_click = available;
    std::weak_ptr<GridViewController> self = std::static_pointer_cast<GridViewController>(shared_from_this());
    WyxExtension::INTERNAL_WYX_runOnMain([self] {
        auto s = self.lock();
        if (!s || !s->_gridButton) return;
        s->_gridButton->SetHidden(!s->_can_click);
    });
    return true;
}

void GridViewController::onButtonClick() {
    if (!haveGridBtnImageView || !_can_click) return;
    auto pager = std::make_shared<GridInterstitialController>();
    // Full screen, not a sheet.
    pager->SetModalPresentationStyle(0);
    // Must come before the first GetView below: ViewDidLoad computes the content size from
    // numPages, which is set here.
    pager->initWithMetaData(metaData, 0);
    if (auto* rootView = static_cast<zvp::View*>(__wyx_c_ios_get_root_view()))
        pager->GetView()->SetFrame(rootView->Frame());
    auto* root = static_cast<zvp::ViewController*>(__wyx_c_ios_get_root_vc());
    if (root == nullptr) return;
    // The completion runs the first layout, which is what creates the pages. Its strong capture
    // keeps the pager alive until then.
    root->PresentViewController(pager, true, [pager] { pager->viewDidLayoutSubviews(); });
}

void GridViewController::dragOut(const std::shared_ptr<zvp::View>& sender, zvp::Point touchInView) {
    if (sender) sender->SetCenter(touchInView);
}

// ---- GridInterstitialController

std::string GridInterstitialController::interfaceFileName() {
    return zvp::Device::IsPad() ? "GridInterstitial~ipad" : "GridInterstitial";
}

GridInterstitialController::GridInterstitialController() = default;

unsigned long GridInterstitialController::SupportedInterfaceOrientations() const { return kLandscapeMask; }

// Sets one empty slot per ad and allows the first layout to run again. Null metadata gives zero
// pages, and loadPage then refuses every index.
void GridInterstitialController::initWithMetaData(const std::shared_ptr<KwqPromoMetaData>& meta, int start) {
    haveLayoutSubView = false;
    metaData = meta;
    currentAds = start;
    numPages = meta ? static_cast<int>(meta->allAds.size()) : 0;
    pages.assign(static_cast<size_t>(numPages), nullptr);
}

// What the interface file holds: the pager fills the screen, the arrows sit at the sides
// and the close button at the top right; the pager is the scroll view's delegate and the
// scroll view snaps to whole pages.
void GridInterstitialController::LoadView() {
    const zvp::Rect b = zvp::Screen::MainBounds();
    // The pager is landscape only, so the longer side is the width even if the screen still
    // reports portrait: bounds of 390 by 844 give a view of 844 by 390, with the right arrow at x
    // 774.
    const double w = std::max(b.size.width, b.size.height), h = std::min(b.size.width, b.size.height);
    auto view = std::make_shared<zvp::View>(zvp::Rect(0, 0, w, h));
    scrollView = std::make_shared<zvp::ScrollView>(zvp::Rect(0, 0, w, h));
    scrollView->SetPagingEnabled(true);
    view->AddSubview(scrollView);
    btnLeft = std::make_shared<zvp::Button>(zvp::Rect(10, h / 2 - 30, 60, 60));
    btnRight = std::make_shared<zvp::Button>(zvp::Rect(w - 70, h / 2 - 30, 60, 60));
    blClose = std::make_shared<zvp::Button>(zvp::Rect(w - 60, 10, 50, 50));
    // The buttons belong to this controller, so their actions hold it weakly to avoid an ownership
    // cycle.
    std::weak_ptr<GridInterstitialController> self =
        std::static_pointer_cast<GridInterstitialController>(shared_from_this());
    btnLeft->AddAction(zvp::kControlEventTouchUpInside, [self] {
        if (auto s = self.lock()) s->onBtnLeftClick();
    });
    btnRight->AddAction(zvp::kControlEventTouchUpInside, [self] {
        if (auto s = self.lock()) s->onBtnRightClick();
    });
    blClose->AddAction(zvp::kControlEventTouchUpInside, [self] {
        if (auto s = self.lock()) s->onBtnCloseClick();
    });
    view->AddSubview(btnLeft);
    view->AddSubview(btnRight);
    view->AddSubview(blClose);
    scrollView->SetDelegate(std::static_pointer_cast<zvp::ScrollViewDelegate>(self.lock()));
    SetView(view);
}

void GridInterstitialController::ViewDidLoad() {
    zvp::ViewController::ViewDidLoad();
    initialPagesDone_ = false;
    const zvp::Size size = GetView()->Frame().size;
    // Pages lie side by side: three ads on a view 844 wide make a content width of 2532.
    scrollView->SetContentSize({size.width * numPages, size.height});
    scrollView->SetBounces(true);
    std::weak_ptr<GridInterstitialController> self =
        std::static_pointer_cast<GridInterstitialController>(shared_from_this());
    scrollView->AddGestureRecognizer(std::make_shared<zvp::TapGestureRecognizer>([self] {
        if (auto s = self.lock()) s->openCurrentAds();
    }));
    scrollView->SetContentInsetAdjustmentBehavior(2);
    refreshUI();
    zvp::NotificationCenter::Default().Post(GridNotification_willShowGridInterstitial);
}

// Does its work once per initWithMetaData, guarded by haveLayoutSubView. The content size is
// computed again because the view's frame may have changed since ViewDidLoad.
void GridInterstitialController::viewDidLayoutSubviews() {
    if (haveLayoutSubView) return;
    haveLayoutSubView = true;
    if (!initialPagesDone_) {
        initialPagesDone_ = true;
        setupInitialPages();
    }
    scrollView->SetContentOffset({scrollView->ContentOffset().x, 0}, false);
    const zvp::Size size = GetView()->Frame().size;
    scrollView->SetContentSize({size.width * numPages, size.height});
}

// Scrolls to the first page, which matches the start index of 0 that onButtonClick passes, and
// loads the current page with its neighbours.
void GridInterstitialController::setupInitialPages() {
    adjustScrollView();
    loadPage(currentAds - 1);
    loadPage(currentAds);
    loadPage(currentAds + 1);
}

void GridInterstitialController::adjustScrollView() { scrollView->SetContentOffset({0, 0}, false); }

// Callers pass index - 1 and index + 1 without checking, so indexes off either end are ignored
// here, as is a page that is already loaded. A missing texture leaves an empty page.
void GridInterstitialController::loadPage(int index) {
    if (index < 0 || index >= numPages || pages[static_cast<size_t>(index)]) return;
    const zvp::Size size = GetView()->Frame().size;
    auto container = std::make_shared<zvp::View>(zvp::Rect(size.width * index, 0, size.width, size.height));
    auto imageView = std::make_shared<zvp::ImageView>();
    const auto& ad = metaData->allAds[static_cast<size_t>(index)];
    if (ad && ad->fullscreenTexture)
        imageView->SetImage(
            PromoImageCache::sharedImageCache().imageFromCacheForKey(ad->fullscreenTexture->localFileName));
    // Pinned to the container's edges, stretched to fill.
    imageView->SetFrame(zvp::Rect(0, 0, size.width, size.height));
    container->AddSubview(imageView);
    scrollView->AddSubview(container);
    pages[static_cast<size_t>(index)] = container;
}

// Rebuilds the pages around the index, so at most three containers are held however many ads there
// are. An index out of range returns before anything is removed.
void GridInterstitialController::loadCurrentPages(int index) {
    if (index < 0 || index >= numPages) return;
    removeAnySubView();
    loadPage(index - 1);
    loadPage(index);
    loadPage(index + 1);
}

void GridInterstitialController::removeAnySubView() {
    for (auto& page : pages)
        if (page) page->RemoveFromSuperview();
    pages.assign(static_cast<size_t>(numPages), nullptr);
}

// Runs when a scroll comes to rest and derives the page from the offset, so swipes and arrow taps
// end in the same state.
void GridInterstitialController::updateScrollView() {
    const int pageWidth = static_cast<int>(scrollView->Frame().size.width);
    if (pageWidth <= 0) return;
    // Rounds to the nearest page, with the halfway point going to the next one. For a width of
    // 844, offset 800 gives floor(0.45) + 1 = 1 and offset 0 gives floor(-0.5) + 1 = 0.
    const int page = static_cast<int>(std::floor((scrollView->ContentOffset().x - pageWidth * 0.5) / pageWidth)) + 1;
    currentAds = page;
    loadCurrentPages(page);
    refreshUI();
}

void GridInterstitialController::onBtnLeftClick() {
    currentAds = std::max(0, currentAds - 1);
    // The animated scroll ends in updateScrollView, which loads the pages around the new position;
    // only the index and the arrows change here.
    scrollView->SetContentOffset({scrollView->Frame().size.width * currentAds, 0}, true);
    refreshUI();
}

void GridInterstitialController::onBtnRightClick() {
    if (currentAds + 1 != numPages) ++currentAds;
    scrollView->SetContentOffset({scrollView->Frame().size.width * currentAds, 0}, true);
    refreshUI();
}

void GridInterstitialController::refreshUI() {
    if (numPages <= 1) {
        btnLeft->SetHidden(true);
        btnRight->SetHidden(true);
        return;
    }
    btnLeft->SetHidden(currentAds <= 0);
    btnRight->SetHidden(currentAds >= numPages - 1);
}

// Opens the store link of the page on view. The link comes from the metadata, so it has to pass
// INTERNAL_WYX_isOpenableLink first; a refused link is logged and the pager stays open.
void GridInterstitialController::openCurrentAds() {
    if (!metaData || currentAds < 0 || currentAds >= static_cast<int>(metaData->allAds.size())) return;
    const std::string link = metaData->allAds[static_cast<size_t>(currentAds)]->storeURL;
    if (!INTERNAL_WYX_isOpenableLink(link)) {
        GridLog(("[WYX GRID] : store link refused: " + link).c_str());
        return;
    }
    zvp::UIApplicationShared::OpenURL(link, nullptr);
}

void GridInterstitialController::onBtnCloseClick() {
    zvp::NotificationCenter::Default().Post(GridNotification_onCloseGridInterstitial);
    // Holds a reference to the end of the method, since dismissing may release the last other
    // owner while RemoveFromParentViewController still has to run on this object.
    auto self = shared_from_this();
    DismissViewController(true, nullptr);
    RemoveFromParentViewController();
}

// ---- GridLaunchButton

GridLaunchButton::GridLaunchButton(const std::shared_ptr<zvp::ViewController>& root) {
    mainViewController = root;
    gridViewController = std::make_shared<GridViewController>();
    // The queued block tests this weak pointer, which expires with the button object. It captures
    // the grid controller itself, so it never needs this object's members.
    std::weak_ptr<bool> alive = alive_;
    auto grid = gridViewController;
    std::weak_ptr<zvp::ViewController> weakRoot = root;
    WyxExtension::INTERNAL_WYX_runOnMain([alive, grid, weakRoot] {
        if (alive.expired()) return;
        auto r = weakRoot.lock();
        if (!r) return;
        grid->GetView()->SetFrame(r->GetView()->Frame());
        r->GetView()->AddSubview(grid->GetView());
        // The grid's view is attached hidden; showGridButton's queued block reveals it.
        grid->GetView()->SetHidden(true);
    });
    init();
}

void GridLaunchButton::init() {
    isShown = false;
    currentAd = 0;
}

// Returns true once a show has been accepted, before any view has changed. A grid already shown
// returns false with the metadata and the pending flag untouched.
bool GridLaunchButton::showGridButton(const std::shared_ptr<KwqPromoMetaData>& meta) {
    if (isShown) {
        GridLog("[WYX GRID] : showGridButton failed");
        return false;
    }
    metaData = meta;
    // Raised before the metadata check, so that a show without ads stays on record as pending; it
    // is cleared below once there is an ad to show.
    setPendingGridShow(true);
    if (!meta || meta->allAds.empty()) {
        GridLog("[WYX GRID] : showGridButton failed");
        return false;
    }
    setPendingGridShow(false);
    currentAd = 0;
    // Picks the ad named by firstAd. With duplicate names the last one wins, and with no match the
    // first ad is used.
    for (size_t i = 0; i < meta->allAds.size(); ++i)
        if (meta->allAds[i]->adName == meta->firstAd) currentAd = static_cast<int>(i);
    GridLog("[WYX GRID] : showGridButton succeed");
    isShown = true;
    std::weak_ptr<bool> alive = alive_;
    auto ad = meta->allAds[static_cast<size_t>(currentAd)];
    WyxExtension::INTERNAL_WYX_runOnMain([this, alive, ad, meta] {
        // The raw this may be used only after this test.
        if (alive.expired() || !gridViewController) return;
        GridLog(gridViewController->initWithPromoAds(ad, meta)
                    ? "[WYX GRID] : showGridButton : grid button init succeed"
                    : "[WYX GRID] : showGridButton : grid button init failed");
        // A hide may have come between the call and this block, so the state is read again before
        // the button is revealed.
        if (isShown) {
            if (viewShowGrid)
                gridViewController->visibleGridButtonFromView(viewShowGrid, true);
            else
                gridViewController->GetView()->SetHidden(false);
        } else {
            GridLog("[WYX GRID] : showGridButton : grid button show failed due the _isShow==FALSE");
        }
    });
    return true;
}

bool GridLaunchButton::hideGridButton() {
    if (!isShown) {
        GridLog("[WYX GRID] : hideGridButton failed");
        return false;
    }
    // Also drops a pending show, so that a grid just hidden is not brought back by it.
    setPendingGridShow(false);
    isShown = false;
    GridLog("[WYX GRID] : hideGridButton succeed");
    std::weak_ptr<bool> alive = alive_;
    WyxExtension::INTERNAL_WYX_runOnMain([this, alive] {
        if (alive.expired() || !gridViewController) return;
        if (viewShowGrid)
            gridViewController->visibleGridButtonFromView(viewShowGrid, false);
        else
            gridViewController->GetView()->SetHidden(true);
    });
    return true;
}

void GridLaunchButton::setGridButtonVisible(bool visible) {
    if (gridViewController) gridViewController->onButtonAvailable(visible);
}

} // namespace WyxExtension
