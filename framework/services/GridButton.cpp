/*
 * Loads the cross-promotion grid's data, waits for its images and shows or hides the grid button.
 * The entry points in Ads go through one iOS_GridController, which works on the global KwqPromo;
 * that object has its communicator fetch the metadata, parses the response and gives the shared
 * loader one request per texture. A show asked for before the promo exists is kept as a flag in
 * GridLaunchButton and carried out once every image has been answered. initController has to run
 * before show, hide or reload can reach a promo. A small sample screen runs the same machinery
 * with a promo of its own.
 */
#include "framework/services/GridButton.h"

#include <algorithm>
#include <cctype>

#include "framework/core/Exports.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Ads.h"
#include "framework/services/PromoImageCache.h"
#include "framework/services/Tracking.h"
#include "platform/dispatch/MainQueue.h"

namespace WyxExtension {

std::unique_ptr<iOS_GridController> __wyx_ios_grid_controller;
std::unique_ptr<KwqPromo> __wyx_ios_promo_x;

namespace Ads {
int __wyx_gridButtonWidth = 0;
int __wyx_gridButtonHeight = 0;
std::string __wyx_ios_name_router_grid = "zipvane_grid_router";
std::string __wyx_ios_name_grid = "zipvane";
// Empty means not built yet; IOS_getURLGridServer fills it on first use.
std::string __wyx_ios_link_url_grid;
bool __wyx_have_init_grid_ios = false;
const char* const kGridServerURL = "https://grid.example.com";
} // namespace Ads

namespace {

void GridLog(const std::string& line) { WyxLog(line.c_str()); }

std::shared_ptr<zvp::ViewController> RootViewController() {
    auto* root = static_cast<zvp::ViewController*>(__wyx_c_ios_get_root_vc());
    if (root == nullptr) return nullptr;
    // The root arrives as a bare pointer. shared_from_this needs the controller to be held by a
    // shared_ptr already, otherwise it throws.
    return std::static_pointer_cast<zvp::ViewController>(root->shared_from_this());
}

void TrackGridRequest() {
    Tracking::track_event(Tracking::EVENT_AD_REQUEST, {{"Type", "Cross-promotion"}}, Tracking::OBJECT_TRACKING_PRIMARY);
}

} // namespace

// The percent sign is not in the allowed set, so text that is already encoded is encoded again:
// %20 becomes %2520. Pass raw text only.
std::string INTERNAL_WYX_percentEncodeQuery(const std::string& text) {
    static const std::string kAllowed = "-._~!$&'()*+,;=:@/?";
    std::string out;
    // Unsigned, because std::isalnum must not be given a negative value and the shift below has to
    // yield an index from 0 to 15. UTF-8 characters are encoded byte by byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            static const char* kHex = "0123456789ABCDEF";
            out += '%';
            // High half first: a space is 32, so 32 >> 4 is 2 and 32 & 15 is 0, which gives %20.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---- KwqPromo

KwqPromo::KwqPromo(const std::shared_ptr<zvp::ViewController>& root) {
    // The load states used here: -1 not started, 2 loading, 0 loaded, 1 the request failed, -2 the
    // response was empty or could not be parsed.
    AdsLoadedState = -1;
    mainViewController = root;
    gridLaunchButton = std::make_unique<GridLaunchButton>(root);
    communicator = std::make_unique<AdServerCommunicator>(this);
}

KwqPromo::~KwqPromo() {
    *alive_ = false;
    // The communicator was given a bare pointer to this object, so the request is cancelled and
    // the delegate cleared before the members are destroyed.
    communicator->cancel();
    communicator->delegate = nullptr;
}

void KwqPromo::debugLog(const std::string& text) { KwqPromoDebugLog(text); }

bool KwqPromo::loadAd() {
    // A load under way is not restarted. True from this method means that a request went out, not
    // that data has arrived.
    if (AdsLoadedState == 2) return false;
    AdsLoadedState = 2;
    // A reload starts the image count of the pending show over; images of the earlier load
    // that arrive later are not counted for this one.
    ++generation_;
    imagesExpected = 0;
    imagesFinished = 0;
    communicator->loadURL(KwqPromoConfig::metaDataURL());
    return true;
}

bool KwqPromo::showGrid() { return gridLaunchButton->showGridButton(metaData); }
bool KwqPromo::hideGrid() { return gridLaunchButton->hideGridButton(); }
bool KwqPromo::isVisibleGrid() const { return gridLaunchButton->isGridShown(); }
void KwqPromo::setGridButtonAvailable(bool available) { gridLaunchButton->setGridButtonVisible(available); }

void KwqPromo::communicatorDidReceiveAdResponse(const std::string* response) {
    if (response == nullptr || response->empty()) {
        AdsLoadedState = -2;
        GridLog("[WYX GRID] : ERROR GRID_ADS_LOAD_RESPOND_FAILED response is nil");
        return;
    }
    metaData = KwqPromoDataParser().parseMetaData(response);
    // The failed parse has already replaced any earlier metaData with null, so showIfPending holds
    // back until a later load succeeds.
    if (!metaData) {
        AdsLoadedState = -2;
        GridLog("[WYX GRID] : ERROR GRID_ADS_LOAD_RESPOND_FAILED [parser parseMetaData:content] : " + *response);
        return;
    }
    AdsLoadedState = 0;
    GridLog("[WYX GRID] : GRID_ADS_LOAD_SUCCEED");
    const unsigned generation = generation_;
    std::vector<std::pair<std::shared_ptr<KwqPromoTexture>, std::string>> loads;
    for (const auto& ad : metaData->allAds) {
        if (ad->iconTexture) loads.emplace_back(ad->iconTexture, ad->iconTexture->URL);
        if (ad->fullscreenTexture)
            loads.emplace_back(ad->fullscreenTexture, INTERNAL_WYX_percentEncodeQuery(ad->fullscreenTexture->URL));
    }
    // The total has to be known before the first load starts, because a loader that answers at
    // once would otherwise meet an incomplete count. With three images, counting along the way
    // would make the first one look like 1 of 1 and release the show too early.
    imagesExpected = static_cast<int>(loads.size());
    imagesFinished = 0;
    // The image callback holds a bare this. Once the promo is gone the weak pointer has expired
    // and the callback returns before using it. The promo must be destroyed on the thread that
    // runs the callbacks, or it could go between the test and the use.
    std::weak_ptr<bool> alive = alive_;
    for (auto& [texture, url] : loads) {
        // Before C++20 a lambda cannot capture a structured binding, hence the named copy; it also
        // keeps the texture alive until the callback has run.
        auto tex = texture;
        PromoImageLoader::sharedLoader().loadImageWithURL(
            url, [this, alive, generation, tex](const PromoImage& image, const std::vector<uint8_t>& encoded,
                                                const PromoError*, PromoImageCacheType) {
                if (alive.expired()) return;
                imageFinished(generation, tex, image, encoded);
            });
    }
    // A document without images has nothing to wait for.
    if (imagesExpected == 0) showIfPending();
}

void KwqPromo::imageFinished(unsigned generation, const std::shared_ptr<KwqPromoTexture>& texture,
                             const PromoImage& image, const std::vector<uint8_t>& encoded) {
    // If a load starts as generation 1 and a reload makes it 2, an image still carrying 1 ends
    // here and changes neither the counts nor the cache.
    if (generation != generation_) return;
    ++imagesFinished;
    if (image) {
        // A failed disk write is only logged; the image counts as loaded all the same.
        if (!PromoImageCache::sharedImageCache().storeImage(image, encoded, texture->localFileName))
            GridLog("KwqPromoDataParser:parseMetaData: Exception the image could not be written to the disk cache");
        onCheckLoadAllImg();
    } else {
        // A failed download is not stored, but it is done: the pending show does not wait
        // for it for ever.
        showIfPending();
    }
}

void KwqPromo::onCheckLoadAllImg() {
    // Counts successful images only and is not reset by loadAd; the decision to show rests on
    // imagesFinished instead.
    ++numberImgLoaded;
    showIfPending();
}

void KwqPromo::showIfPending() {
    // Needs parsed data, an answer for every image and a waiting show. With no images the middle
    // test is 0 < 0, which is false and lets the show through.
    if (!metaData || imagesFinished < imagesExpected || !GridLaunchButton::havePendingGridShow()) return;
    // The request is used up before the attempt, whether or not showGrid succeeds.
    GridLaunchButton::setPendingGridShow(false);
    GridLog(showGrid() ? "[WYX GRID] : showGrid from pending show succeed"
                       : "[WYX GRID] : showGrid from pending show failed");
}

void KwqPromo::communicatorDidFailWithError(const PromoError& error) {
    AdsLoadedState = 1;
    GridLog("[WYX GRID] : ERROR GRID_ADS_LOAD_FAILED communicatorDidFailWithError : " + error.localizedDescription);
}

// ---- iOS_GridController

void iOS_GridController::initController() {
    // The configuration comes before the promo is built, because loadAd takes its address from
    // metaDataURL.
    KwqPromoConfig::setMetaDataURL(Ads::IOS_getURLGridServer());
    KwqPromoConfig::setAppVersion(IOS_getVersionName());
    KwqPromoConfig::setLanguageId(IOS_getRegionCode());
    // A router name already present in the configuration wins over the one held here.
    if (KwqPromoConfig::routerPropertyName().empty())
        KwqPromoConfig::setRouterPropertyName(Ads::__wyx_ios_name_router_grid);
    __wyx_ios_promo_x = std::make_unique<KwqPromo>(RootViewController());
    GridLog(__wyx_ios_promo_x->loadAd() ? "[WYX GRID] : __wyx_ios_promo_x loadAd succeed"
                                        : "[WYX GRID] : __wyx_ios_promo_x loadAd failed");
    TrackGridRequest();
}

void iOS_GridController::showGridAds() {
    if (__wyx_ios_promo_x) {
        GridLog("[WYX GRID] : __wyx_ios_promo_x showGrid succeed");
        __wyx_ios_promo_x->showGrid();
    } else {
        GridLog("[WYX GRID] : __wyx_ios_promo_x showGrid failed due not init, so pending show");
        GridLaunchButton::setPendingGridShow(true);
    }
}

void iOS_GridController::hideGridAds() {
    if (__wyx_ios_promo_x) {
        GridLog("[WYX GRID] : __wyx_ios_promo_x hideGrid succeed");
        __wyx_ios_promo_x->hideGrid();
    } else {
        GridLog("[WYX GRID] : __wyx_ios_promo_x hideGrid failed due not init, so pending hide");
        // Withdraws a show that is still waiting, so the grid does not appear after the game has
        // asked to hide it.
        GridLaunchButton::setPendingGridShow(false);
    }
}

bool iOS_GridController::isGridAdsVisible() const { return __wyx_ios_promo_x && __wyx_ios_promo_x->isVisibleGrid(); }

void iOS_GridController::setGridButtonAvailable(bool available) {
    if (__wyx_ios_promo_x) __wyx_ios_promo_x->setGridButtonAvailable(available);
}

int iOS_GridController::getStateGridAdsLoaded() const {
    // -1 therefore covers both a missing promo and one whose load has not started.
    return __wyx_ios_promo_x ? __wyx_ios_promo_x->getGridAdsLoadedState() : -1;
}

void iOS_GridController::reloadAds() {
    if (!__wyx_ios_promo_x) return;
    __wyx_ios_promo_x->loadAd();
    TrackGridRequest();
}

// ---- Sample screen

namespace {
std::unique_ptr<KwqPromo> g_samplePromo;
}

void GridSample::ViewController::ViewDidLoad() {
    zvp::ViewController::ViewDidLoad();
    // KwqPromoConfig is shared by all promos, so opening this screen replaces the settings that
    // initController made for the framework's own grid.
    KwqPromoConfig::setMetaDataURL(kDevelopmentMetaDataURL);
    KwqPromoConfig::setAppVersion("1.0.0");
    KwqPromoConfig::setLanguageId("default");
    KwqPromoConfig::setRouterPropertyName("sample_router");
    g_samplePromo = std::make_unique<KwqPromo>(std::static_pointer_cast<zvp::ViewController>(shared_from_this()));
    g_samplePromo->loadAd();
}

void GridSample::ViewController::onBtnShowGridClick() {
    if (g_samplePromo) g_samplePromo->showGrid();
}

void GridSample::ViewController::onBtnHideGridClick() {
    if (g_samplePromo) g_samplePromo->hideGrid();
}

// ---- Entry points

namespace Ads {

// These four do nothing; IOS_showGridAds and IOS_hideGridAds are the calls that reach the
// controller.
void showGridButton() {}
void hideGridButton() {}
int pauseGridButton() { return 0; }
int resumeGridButton() { return 0; }
bool isGridButtonVisible() { return IOS_isGridVisible(); }

void refreshGridButtonWhenChangeNetwork(bool connected) {
    IOS_setGridButtonAvailable(connected);
    // Losing the connection only changes the button's availability; a reload is considered when
    // the connection is back.
    if (connected) IOS_refreshGridButtonState();
}

bool isGridPromoteVisible() { return __wyx_is_grid_promote_visible; }
void setPosGridButton(GRID_POSITION position) { IOS_setGridButtonPos(position); }

void setSizeGridButton(int w, int h) {
    // The size is held in two pairs of globals: the iOS pair set by this call and the pair below,
    // which the getters answer from. After a reset they differ, 64 against 0, until a size is set.
    IOS_setGridButtonSize(w, h);
    __wyx_gridButtonWidth = w;
    __wyx_gridButtonHeight = h;
}

int getGridButtonWidth() { return __wyx_gridButtonWidth; }
int getGridButtonHeight() { return __wyx_gridButtonHeight; }

std::string IOS_getURLGridServer() {
    // Built once and then kept, so a name given to IOS_setGridButtonRouter after the first call no
    // longer changes the address.
    if (__wyx_ios_link_url_grid.empty()) {
        std::string country = getRegionCode();
        std::transform(country.begin(), country.end(), country.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        __wyx_ios_link_url_grid = std::string(kGridServerURL) + "/info?title=" + __wyx_ios_name_grid +
                                  "&version=" + IOS_getVersionName() + "&country=" + country;
    }
    return __wyx_ios_link_url_grid;
}

// The global keeps ownership; the pointer is valid until INTERNAL_WYX_resetGrid.
iOS_GridController* getGridController() {
    if (!__wyx_ios_grid_controller) __wyx_ios_grid_controller = std::make_unique<iOS_GridController>();
    return __wyx_ios_grid_controller.get();
}

void INTERNAL_IOS_initGridPromoteApp() {
    if (__wyx_have_init_grid_ios) return;
    WyxExtension::INTERNAL_WYX_runOnMain([] { GRID_MPScreenResolution(); });
    getGridController()->initController();
    // Set whatever became of the load, so calling this again does not retry it; after a failed
    // request IOS_refreshGridButtonState does.
    __wyx_have_init_grid_ios = true;
}

void IOS_showGridAds() { getGridController()->showGridAds(); }
void IOS_hideGridAds() { getGridController()->hideGridAds(); }
bool IOS_isGridVisible() { return getGridController()->isGridAdsVisible(); }
void IOS_setGridButtonPos(GRID_POSITION position) { __wyx_ios_pos_grid = position; }

void IOS_setGridButtonRouter(const std::string& router, const std::string& name) {
    __wyx_ios_name_router_grid = router;
    __wyx_ios_name_grid = name;
}

void IOS_setGridButtonSize(int w, int h) {
    __wyx_ios_grid_xsize = w;
    __wyx_ios_grid_ysize = h;
}

void IOS_setGridButtonAvailable(bool available) { getGridController()->setGridButtonAvailable(available); }

void IOS_refreshGridButtonState() {
    // Only a failed request (1) is repeated. A loaded grid (0), a load under way (2) and an
    // unusable response (-2) are left alone.
    if (getGridController()->getStateGridAdsLoaded() == 1) getGridController()->reloadAds();
}

// Puts the grid's globals back to their start values. KwqPromoConfig is not touched, so a router
// name stored there survives and the next initController keeps it.
void INTERNAL_WYX_resetGrid() {
    __wyx_ios_promo_x.reset();
    __wyx_ios_grid_controller.reset();
    __wyx_gridButtonWidth = 0;
    __wyx_gridButtonHeight = 0;
    __wyx_ios_name_router_grid = "zipvane_grid_router";
    __wyx_ios_name_grid = "zipvane";
    __wyx_ios_link_url_grid.clear();
    __wyx_have_init_grid_ios = false;
    __wyx_ios_pos_grid = 0;
    __wyx_ios_grid_xsize = 64;
    __wyx_ios_grid_ysize = 64;
    __wyx_ios_have_pending_show_grid = false;
    __wyx_is_grid_promote_visible = false;
    viewShowGrid.reset();
    haveGridBtnImageView = false;
}

} // namespace Ads
} // namespace WyxExtension
