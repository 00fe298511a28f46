#pragma once
// The cross-promotion grid's entry points: the portable functions the game calls, their
// iOS half, the grid controller, and the promotion object that loads the metadata, fills
// the image cache and shows and hides the grid button. In this edition the game's start-up
// call leaves the grid dormant.
#include <memory>
#include <string>

#include "framework/services/AdServerCommunicator.h"
#include "framework/services/AdsTypes.h"
#include "framework/services/GridLaunchButton.h"
#include "framework/services/PromoImageCache.h"

namespace WyxExtension {

class KwqPromo : public AdServerCommunicatorDelegate {
public:
    explicit KwqPromo(const std::shared_ptr<zvp::ViewController>& rootViewController);
    ~KwqPromo() override;
    KwqPromo(const KwqPromo&) = delete;
    KwqPromo& operator=(const KwqPromo&) = delete;

    bool loadAd();
    bool showGrid();
    bool hideGrid();
    bool isVisibleGrid() const;
    void setGridButtonAvailable(bool available);
    int getGridAdsLoadedState() const { return AdsLoadedState; }
    // One more image is in the cache.
    void onCheckLoadAllImg();
    void cancel() {}
    void cacheAds() {}
    static void debugLog(const std::string& text);

    void communicatorDidReceiveAdResponse(const std::string* response) override;
    void communicatorDidFailWithError(const PromoError& error) override;

    // -1 nothing loaded yet, 2 loading, 0 loaded, 1 the request failed, -2 unusable response.
    int AdsLoadedState = -1;
    // Images stored since the object was created.
    int numberImgLoaded = 0;
    // The images the current load asked for, and how many of them have finished either way;
    // a pending show waits for all of them.
    int imagesExpected = 0;
    int imagesFinished = 0;
    std::weak_ptr<zvp::ViewController> mainViewController;
    std::shared_ptr<KwqPromoMetaData> metaData;
    std::unique_ptr<GridLaunchButton> gridLaunchButton;
    std::unique_ptr<AdServerCommunicator> communicator;

private:
    void imageFinished(unsigned generation, const std::shared_ptr<KwqPromoTexture>& texture, const PromoImage& image,
                       const std::vector<uint8_t>& encoded);
    void showIfPending();
    unsigned generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class iOS_GridController {
public:
    void initController();
    void showGridAds();
    void hideGridAds();
    bool isGridAdsVisible() const;
    void setGridButtonAvailable(bool available);
    int getStateGridAdsLoaded() const;
    void reloadAds();
};

// A class of the promotion library that nothing instantiates.
class KavoGridAds {
public:
    explicit KavoGridAds(const std::shared_ptr<zvp::ViewController>& vc) : mainViewController(vc) {}
    std::weak_ptr<zvp::ViewController> mainViewController;
};

namespace GridSample {
// The promotion library's sample screen: it loads the development server's document and
// shows or hides the grid with its two buttons.
class ViewController : public zvp::ViewController {
public:
    static constexpr const char* kDevelopmentMetaDataURL = "http://grid-dev.zipvane.test:8080/info";
    void ViewDidLoad() override;
    void onBtnShowGridClick();
    void onBtnHideGridClick();
    bool PrefersStatusBarHidden() const override { return true; }
};
} // namespace GridSample

#ifdef WYX_FRAMEWORK_PRIVATE
// The query text with every character outside those allowed in a URL query percent-encoded.
std::string INTERNAL_WYX_percentEncodeQuery(const std::string& text);
#endif

extern std::unique_ptr<iOS_GridController> __wyx_ios_grid_controller;
extern std::unique_ptr<KwqPromo> __wyx_ios_promo_x;

namespace Ads {

extern int __wyx_gridButtonWidth;
extern int __wyx_gridButtonHeight;
extern std::string __wyx_ios_name_router_grid;
extern std::string __wyx_ios_name_grid;
extern std::string __wyx_ios_link_url_grid;
extern bool __wyx_have_init_grid_ios;
extern const char* const kGridServerURL;

void showGridButton();
void hideGridButton();
int pauseGridButton();
int resumeGridButton();
bool isGridButtonVisible();
void refreshGridButtonWhenChangeNetwork(bool connected);
bool isGridPromoteVisible();
void setPosGridButton(GRID_POSITION position);
void setSizeGridButton(int w, int h);
int getGridButtonWidth();
int getGridButtonHeight();

std::string IOS_getURLGridServer();
iOS_GridController* getGridController();
void INTERNAL_IOS_initGridPromoteApp();
void IOS_showGridAds();
void IOS_hideGridAds();
bool IOS_isGridVisible();
void IOS_setGridButtonPos(GRID_POSITION position);
void IOS_setGridButtonRouter(const std::string& router, const std::string& name);
void IOS_setGridButtonSize(int w, int h);
void IOS_setGridButtonAvailable(bool available);
void IOS_refreshGridButtonState();

#ifdef WYX_FRAMEWORK_PRIVATE
// Tests: the grid back to its state at start-up.
void INTERNAL_WYX_resetGrid();
#endif

} // namespace Ads
} // namespace WyxExtension
