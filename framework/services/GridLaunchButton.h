#pragma once
// The cross-promotion grid's views: the grid button over the game's root view and the
// full-screen pager of promotion images that lead to the store.
#include <memory>
#include <string>
#include <vector>

#include "framework/services/KwqPromoDataParser.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension {

namespace Ads {
// Corner of the grid button: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
extern int __wyx_ios_pos_grid;
extern int __wyx_ios_grid_xsize;
extern int __wyx_ios_grid_ysize;
extern bool __wyx_ios_have_pending_show_grid;
} // namespace Ads

// A host view the grid button moves into when set; nothing in the framework sets it.
extern std::shared_ptr<zvp::View> viewShowGrid;
extern bool haveGridBtnImageView;
extern const char* const GridNotification_willShowGridInterstitial;
extern const char* const GridNotification_onCloseGridInterstitial;

// Places the view in the grid corner and scales it to the grid button size.
void alignGridButton(const std::shared_ptr<zvp::View>& view);
#ifdef WYX_FRAMEWORK_PRIVATE
// Only https links with a host reach the URL opener.
bool INTERNAL_WYX_isOpenableLink(const std::string& url);
#endif

class GridViewController : public zvp::ViewController {
public:
    static constexpr const char* kInterfaceFile = "GridView";

    bool initWithPromoAds(const std::shared_ptr<KwqPromoAd>& ad, const std::shared_ptr<KwqPromoMetaData>& metaData);
    bool visibleGridButtonFromView(const std::shared_ptr<zvp::View>& view, bool visible);
    bool onButtonAvailable(bool available);
    void onButtonClick();
    void dragOut(const std::shared_ptr<zvp::View>& sender, zvp::Point touchInView);

    std::shared_ptr<KwqPromoAd> promoAd;
    std::shared_ptr<KwqPromoMetaData> metaData;
    std::shared_ptr<zvp::Button> _gridButton;
    bool canClick() const { return _can_click; }

private:
    bool _can_click = false;
};

class GridInterstitialController : public zvp::ViewController, public zvp::ScrollViewDelegate {
public:
    // The interface file the pager is made from: the pad one on a tablet.
    static std::string interfaceFileName();
    GridInterstitialController();

    void initWithMetaData(const std::shared_ptr<KwqPromoMetaData>& metaData, int currentAds);
    void LoadView() override;
    void ViewDidLoad() override;
    void viewDidLayoutSubviews();

    void onBtnLeftClick();
    void onBtnRightClick();
    void onBtnCloseClick();
    void openCurrentAds();

    void setupInitialPages();
    void adjustScrollView();
    void loadPage(int index);
    void loadCurrentPages(int index);
    void removeAnySubView();
    void updateScrollView();
    void refreshUI();
    void gotoPage(int, bool) {}

    bool ShouldAutorotate() const override { return true; }
    unsigned long SupportedInterfaceOrientations() const override;
    bool PrefersStatusBarHidden() const override { return true; }

    void ScrollViewDidEndScrollingAnimation(zvp::ScrollView&) override { updateScrollView(); }
    void ScrollViewDidEndDecelerating(zvp::ScrollView&) override { updateScrollView(); }

    std::shared_ptr<KwqPromoMetaData> metaData;
    int currentAds = 0;
    bool haveLayoutSubView = false;
    int numPages = 0;
    // Null entries are placeholders.
    std::vector<std::shared_ptr<zvp::View>> pages;
    std::shared_ptr<zvp::ScrollView> scrollView;
    std::shared_ptr<zvp::Button> btnLeft, btnRight, blClose;

private:
    bool initialPagesDone_ = false;
};

class GridLaunchButton {
public:
    GridLaunchButton() { init(); }
    explicit GridLaunchButton(const std::shared_ptr<zvp::ViewController>& rootViewController);

    void init();
    bool showGridButton(const std::shared_ptr<KwqPromoMetaData>& metaData);
    bool hideGridButton();
    bool isGridShown() const { return isShown; }
    void setGridButtonVisible(bool visible);
    static bool havePendingGridShow() { return Ads::__wyx_ios_have_pending_show_grid; }
    static void setPendingGridShow(bool pending) { Ads::__wyx_ios_have_pending_show_grid = pending; }

    bool isShown = false;
    int currentAd = 0;
    std::shared_ptr<KwqPromoMetaData> metaData;
    std::weak_ptr<zvp::ViewController> mainViewController;
    std::shared_ptr<GridViewController> gridViewController;

private:
    // Queued view work holds this, so that it finds out when the button went away.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~GridLaunchButton() { *alive_ = false; }
};

} // namespace WyxExtension
