#pragma once
// The video feed: a full-screen web view of the video service's feed page over the game,
// which pauses the game and the banners while shown and hands the service's deep links to
// the system, and a floating default button that opens it. In this edition nothing opens
// the view and the default button stays away (its position is negative, the age rule met).
#include <functional>
#include <memory>
#include <string>

#include "framework/services/Ads.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/Bar.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ViewController.h"
#include "platform/webkit/WebView.h"

// The view is fully on screen (between did-appear and did-disappear).
extern bool __wyx_is_vuzavu_view_visible;

namespace WyxExtension {

class VuzAvuViewController : public zvp::ViewController,
                             public zvp::WebNavigationDelegate,
                             public zvp::WebUIDelegate,
                             public zvp::WebScriptMessageHandler,
                             public zvp::BarPositioningDelegate {
public:
    // The interface file by device: the pad one, the notched one or the one without notch.
    static std::string interfaceFileName();
    // The layout an interface file holds, in points: the bars' heights and the status strip's
    // (0: the file has none).
    struct Layout {
        const char* file;
        double navigationBarHeight;
        double toolBarHeight;
        double statusHeight;
    };
    static const Layout* layoutOf(const std::string& file);

    int openVuzAvuView();
    int closeVuzAvuView();
    int visibleVuzAvueWebView(bool visible);
    void openURL(const std::string& url);
    void openLocalHTML(const std::string& text, bool isHTTPURL);
    void setupWebView();
    // Pins the view to this controller's view edges (the stand-in has no layout
    // constraints, so the frame takes the bounds).
    void setupWKWebViewConstain(const std::shared_ptr<zvp::View>& view);
    void triggerJS(const std::string& script, zvp::WebView& webView);
    void showActivityIndicator(bool show);
    void onBtnBackClick();
    void setURL(const std::string& url);
    void setHTMLLocal(const std::string& text, bool isHTTPUrl);

    void LoadView() override;
    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    bool PrefersStatusBarHidden() const override { return true; }
    unsigned long SupportedInterfaceOrientations() const override { return 1ul << 1; }
    bool ShouldAutorotate() const override;
    // Where a bar sits, as the platform numbers it (0 any, 3 top attached): the navigation
    // bar runs under the status area, every other bar keeps its place.
    static constexpr int kBarPositionAny = 0;
    static constexpr int kBarPositionTopAttached = 3;
    int positionForBar(const zvp::View* bar) const;
    int PositionForBar(const zvp::Bar& bar) override { return positionForBar(&bar); }

    // Navigation decisions and reports of the web view.
    bool DecidePolicyForNavigation(zvp::WebView& view, const std::string& url) override;
    void DidStartNavigation(zvp::WebView& view) override;
    void DidFinishNavigation(zvp::WebView& view) override;
    void DidFailNavigation(zvp::WebView& view, const std::string& url, const std::string& error) override;
    void DidFailProvisionalNavigation(zvp::WebView& view, const std::string& url, long code,
                                      const std::string& error) override;
    // A request for a new window loads in the same web view.
    void createWebViewForNavigation(const std::string& url, bool targetIsMainFrame);
    // The web view's UI delegate and script-message handler.
    zvp::WebView* CreateWebView(zvp::WebView& view, const std::string& url, bool targetIsMainFrame) override;
    void RunJavaScriptAlertPanel(zvp::WebView&, const std::string& message, std::function<void()> done) override;
    void RunJavaScriptConfirmPanel(zvp::WebView&, const std::string& message, std::function<void(bool)> done) override;
    void RunJavaScriptTextInputPanel(zvp::WebView&, const std::string& prompt, const std::string& defaultText,
                                     std::function<void(const std::string*)> done) override;
    void ContextMenuConfigurationForElement(zvp::WebView&, const std::string& element,
                                            std::function<void(bool)> done) override;
    void ContextMenuWillPresentForElement(zvp::WebView&, const std::string& element) override;
    void ContextMenuForElementWillCommit(zvp::WebView&, const std::string& element,
                                         const std::string& animator) override;
    void ContextMenuDidEndForElement(zvp::WebView&, const std::string& element) override;
    bool ShouldPreviewElement(zvp::WebView&, const std::string& element) override;
    std::shared_ptr<zvp::View> PreviewingViewControllerForElement(zvp::WebView&, const std::string& element) override;
    void CommitPreviewingViewController(zvp::WebView&, const std::shared_ptr<zvp::View>& preview) override;
    void DidReceiveScriptMessage(zvp::WebView&, const std::string& name, const std::string& body) override;
    // The web view's configuration: an empty user script at document end and the
    // "callbackHandler" script-message handler.
    zvp::WebViewConfiguration setJS();
    // The page's script bridge ("callbackHandler") and panels: logged, no panel shown.
    void didReceiveScriptMessage(const std::string& name, const std::string& body);
    void runJavaScriptAlertPanel(const std::string& message, const std::function<void()>& completion);
    void runJavaScriptConfirmPanel(const std::string& message, const std::function<void(bool)>& completion);
    void runJavaScriptTextInputPanel(const std::string& prompt, const std::string& defaultText,
                                     const std::function<void(const std::string*)>& completion);

    std::shared_ptr<zvp::View> viewWebView, statusView;
    std::shared_ptr<zvp::Bar> navigationBar, toolBar;
    // The interface file the view was made from.
    std::string interfaceFile;
    std::shared_ptr<zvp::Button> _backButton;
    std::shared_ptr<zvp::ImageView> _vuzAvuLogo;
    std::shared_ptr<zvp::WebView> wkWebView;
    std::shared_ptr<zvp::View> _loadingIndicator;
    bool loadingIndicatorAnimating = false;
    bool _have_press_back = false;
    bool _have_hidden_toolBar = false;
};

class iOS_VuzAvu : public zvp::ViewController {
public:
    iOS_VuzAvu();
    void initDetailView();
    int setVisibleVuzAvuDefaultBtn(bool visible);
    // The button's part of the call past the age rule. The rule always holds in this
    // system, so this is the only way to reach (and test) the placement under the game's
    // root view. Without a root view (no game view controller registered yet) it answers 2,
    // as for a showing that is not possible, instead of adding the button nowhere.
    int placeVuzAvuDefaultBtn(bool visible);
    bool isVuzAvuDefaultBtnVisible();
    void showVuzAvuView();

    std::shared_ptr<zvp::Button> _btn_VuzAvu;
};

#ifdef WYX_FRAMEWORK_PRIVATE
// Whether the address is one of the service's deep links: https, the service's SDK host
// and the deep-link path (the address is parsed; the text appearing elsewhere does not count).
bool INTERNAL_WYX_isVuzAvuDeepLink(const std::string& url);
#endif

namespace Ads {

extern const char* const kVuzAvuFeedHost;
extern const char* const kVuzAvuSdkHost;

extern std::function<void(CALLBACK_VUZAVU_STATE)> __wyx_callback_vuzavu;
extern unsigned char __wyx_disable_vuzavu;
extern int __wyx_rule_banner_vuzavu;
extern std::string __wyx_vuzavu_video_feed_id;
extern std::string __wyx_vuzavu_video_fead_url;
extern int __wyx_ios_pos_btn_pop_jam;
extern int __wyx_ios_vuzavu_load_state;
extern bool __wyx_ios_is_vuzavu_view_visible;
extern std::shared_ptr<VuzAvuViewController> __wyx_ios_pop_jam_view_controller;
extern std::shared_ptr<iOS_VuzAvu> __wyx_ios_pop_jam_controller;
extern bool __wyx_ios_have_init_vuzavu;

void setDisableVuzAvu(int disable);
unsigned char isDisableVuzAvu();
int setVisibleVuzavu(bool visible);
int setVisibleVuzAvuButton(bool visible);
bool isVuzAvuButtonVisible();
void INTERNAL_WYX_callbackVuzAvu(CALLBACK_VUZAVU_STATE state);
void setCallBackVuzAvu(const std::function<void(CALLBACK_VUZAVU_STATE)>& callback);
void setPosVuzAvuButton(VUZAVUE_DEFALT_BTN_POS position);
int openVuzAvuView();
int closeVuzAvuView();
void setRuleBannerVuzAvu(RULE_VUZAVU_BANNER rule);
void setVuzAvuVideoFeedId(const std::string& id);
std::string INTERNAL_WYX_getVuzAvuVideoFeedURL();
void refeshVuzAvuViewWhenChangeNetWork(bool connected);

std::shared_ptr<VuzAvuViewController> get_IOS_VuzAvuViewController();
std::shared_ptr<iOS_VuzAvu> getIOS_VuzAvuController();
int IOS_initVuzAvu();
int IOS_openVuzAvuView();
int IOS_closeVuzAvuView();
int IOS_setVisibleVuzAvu(bool visible);
int IOS_setVisibleVuzAvuButton(bool visible);
bool IOS_isVuzAvuButtonVisible();
void IOS_setVuzAvuButtonPos(VUZAVUE_DEFALT_BTN_POS position);
bool IOS_isVuzAvuViewFullyVisible();
int INTERNAL_IOS_currentOrientationVuzAvu();

#ifdef WYX_FRAMEWORK_PRIVATE
// Tests: the feed back to its state at start-up.
void INTERNAL_WYX_resetVuzAvu();
#endif

} // namespace Ads
} // namespace WyxExtension
