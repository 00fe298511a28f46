/*
 * Shows a web video feed full screen over the game, and a floating corner button that opens it.
 * The entry points at the end lead to visibleVuzAvueWebView, which announces the opening through
 * INTERNAL_WYX_callbackVuzAvu (this pauses game and banner), presents the controller and loads the
 * feed once it is up; navigation callbacks then drive the loading indicator. Closing resumes the
 * game at once, but the banner only after the view has disappeared. Both controllers are created
 * on first use and kept in globals, with the load state and visibility flags. The button's
 * position must be set before its controller is created.
 */
#include "framework/services/VuzAvu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Exports.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/Texts.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/core/WyxUIKit.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/Banner.h"
#include "framework/services/GridLaunchButton.h"
#include "framework/services/PromoImageCache.h"
#include "framework/services/Tracking.h"
#include "framework/services/WebLinks.h"
#include "platform/device/Device.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"

// True between ViewDidAppear and ViewDidDisappear, so it follows what is really on screen. The
// flags of the same kind in Ads change earlier, as soon as an open or close is accepted.
bool __wyx_is_vuzavu_view_visible = false;

namespace WyxExtension {

// The feed and deep-link hosts belong to the deployment; these are placeholders.
namespace Ads {
const char* const kVuzAvuFeedHost = "feed.example.com";
const char* const kVuzAvuSdkHost = "sdk.example.com";

// The host's observer, possibly empty. INTERNAL_WYX_callbackVuzAvu calls it after the framework's
// own handling of a state.
std::function<void(CALLBACK_VUZAVU_STATE)> __wyx_callback_vuzavu;
unsigned char __wyx_disable_vuzavu = 0;
int __wyx_rule_banner_vuzavu = 1;
std::string __wyx_vuzavu_video_feed_id;
// Cached feed address derived from the id above. setVuzAvuVideoFeedId rewrites both together; code
// that changes the id alone would leave a stale address here.
std::string __wyx_vuzavu_video_fead_url;
// Corner of the floating button: 0 top left, 1 top right, 2 bottom left, anything higher bottom
// right. A negative value means that no button is wanted, and none is built.
int __wyx_ios_pos_btn_pop_jam = -2;
// Progress of the page: -1 before the first open, 0 opened but not yet loading, 1 navigation
// running, 2 navigation ended, whether it succeeded or failed.
int __wyx_ios_vuzavu_load_state = -1;
// Set when an open is accepted, before the presentation starts, and cleared when a close is
// accepted. It refuses a second open or close while the first is still animating.
bool __wyx_ios_is_vuzavu_view_visible = false;
// Kept after a close, so the next open reuses the same controller and its web view.
std::shared_ptr<VuzAvuViewController> __wyx_ios_pop_jam_view_controller;
std::shared_ptr<iOS_VuzAvu> __wyx_ios_pop_jam_controller;
bool __wyx_ios_have_init_vuzavu = false;
} // namespace Ads

namespace {

void Log(const std::string& line) { WyxLog(line.c_str()); }

// Whether the controller's view sits in a view hierarchy (presented or added somewhere).
bool InHierarchy(zvp::ViewController& vc) {
    // The loaded test comes first so that GetView is reached only for a controller that already
    // has its view.
    return vc.IsViewLoaded() && (vc.GetView()->Superview() != nullptr || vc.PresentingViewController() != nullptr);
}

// buttonText is an index for GetString8, not the text itself; the callers pass 36 when an open is
// refused and 149 when the connection drops.
void NoInternetDialog(int buttonText, const std::function<void(int)>& callback) {
    showSystemDialog(GetString8(0), GetString8(7), GetString8(buttonText), "", callback, 0, 0);
}

// A picture of the framework's bundle, null when it is missing or unreadable.
std::shared_ptr<const zvp::Image> BundleImage(const std::string& name) {
    std::ifstream in(IOS_getFullPathFileBundle(name), std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes;
    char buffer[65536];
    // The last read normally comes up short and fails, yet gcount still holds its bytes. A file of
    // 100000 bytes arrives as 65536 and then 34464; the next read gives 0 and ends the loop.
    // Testing the read alone would lose the tail.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being read whole.
        if (bytes.size() > PromoImageCache::kMaxEncodedBytes) return nullptr;
    }
    return PromoDecodeImage(bytes.data(), bytes.size());
}

// The button's host covers the whole screen over the game: clear, and taking a touch only
// where the button is, so that every other touch still reaches the game below.
std::shared_ptr<zvp::View> PassThroughHostView() {
    auto view = std::make_shared<WyxView>(zvp::Screen::MainBounds());
    view->SetBackgroundColor({0, 0, 0, 0});
    view->SetUserInteractionEnabled(true);
    view->SetMultipleTouchEnabled(true);
    return view;
}

} // namespace

bool INTERNAL_WYX_isVuzAvuDeepLink(const std::string& url) {
    return url.find(std::string("https://") + Ads::kVuzAvuSdkHost + "/deeplink") != std::string::npos;
}

// ---- VuzAvuViewController

std::string VuzAvuViewController::interfaceFileName() {
    // The tablet test has to come first, since the bottom safe area only tells phones with a home
    // indicator from those without. Each name returned here needs an entry in layoutOf.
    if (isTablet()) return "VuzAvuView~ipad";
    return getScreenSafeSize(SAFE_AREA_BOTTOM) != 0 ? "VuzAvuView" : "VuzAvuView-noNotch";
}

// The framework's three interface files: the pad's taller bars, the notched phone's status
// strip over the home indicator, and the phone without a notch, which has no strip.
const VuzAvuViewController::Layout* VuzAvuViewController::layoutOf(const std::string& file) {
    // Static, so the pointer handed out stays valid after the call. An unknown name gives null.
    static const Layout kLayouts[] = {
        {"VuzAvuView~ipad", 50, 66, 0},
        {"VuzAvuView", 44, 50, 34},
        {"VuzAvuView-noNotch", 44, 50, 0},
    };
    for (const Layout& layout : kLayouts)
        if (file == layout.file) return &layout;
    return nullptr;
}

// What the interface file holds: a navigation bar at the top with the back button and the
// logo, the web view's container below it, a tool bar for the banner and, where the file has
// one, a status strip at the bottom.
void VuzAvuViewController::LoadView() {
    interfaceFile = interfaceFileName();
    // Dereferenced without a test: this holds as long as interfaceFileName returns only names that
    // layoutOf knows. Add new names to both.
    const Layout& layout = *layoutOf(interfaceFile);
    const zvp::Rect b = zvp::Screen::MainBounds();
    // The shorter side is taken as the width, so the feed is laid out in portrait even if the game
    // runs in landscape: bounds of 844 x 390 give w = 390 and h = 844.
    const double w = std::min(b.size.width, b.size.height), h = std::max(b.size.width, b.size.height);
    // The web container gets what the bars leave. On a notched phone 844 high, 44 + 50 + 34 = 128
    // goes to the bars and 716 to the container, and the strip starts at 844 - 34 = 810.
    const double nav = layout.navigationBarHeight, bar = layout.toolBarHeight, strip = layout.statusHeight;
    auto view = std::make_shared<zvp::View>(zvp::Rect(0, 0, w, h));
    navigationBar = std::make_shared<zvp::Bar>(zvp::Rect(0, 0, w, nav));
    viewWebView = std::make_shared<zvp::View>(zvp::Rect(0, nav, w, h - nav - bar - strip));
    toolBar = std::make_shared<zvp::Bar>(zvp::Rect(0, h - bar - strip, w, bar));
    statusView = strip > 0 ? std::make_shared<zvp::View>(zvp::Rect(0, h - strip, w, strip)) : nullptr;
    _backButton = std::make_shared<zvp::Button>(zvp::Rect(0, 0, 40, 40));
    _vuzAvuLogo = std::make_shared<zvp::ImageView>();
    _vuzAvuLogo->SetFrame(zvp::Rect(0, 0, 120, 40));
    // The button belongs to this controller, so a strong pointer in its action would form a cycle
    // and neither would ever be freed.
    std::weak_ptr<VuzAvuViewController> self = std::static_pointer_cast<VuzAvuViewController>(shared_from_this());
    _backButton->AddAction(zvp::kControlEventTouchUpInside, [self] {
        if (auto s = self.lock()) s->onBtnBackClick();
    });
    view->AddSubview(navigationBar);
    view->AddSubview(viewWebView);
    view->AddSubview(toolBar);
    if (statusView) view->AddSubview(statusView);
    SetView(view);
}

void VuzAvuViewController::ViewDidLoad() {
    zvp::ViewController::ViewDidLoad();
    navigationBar->SetDelegate(this);
    toolBar->SetDelegate(this);
    _have_press_back = false;
    _have_hidden_toolBar = false;
    const unsigned provider = Ads::INTERNAL_WYX_getAdsProvider(0);
    // The tool bar exists for the banner, so it is hidden when the banner type is negative or no
    // banner id is configured for the provider. The flag tells setupWebView to give the freed
    // space to the page.
    if (Ads::INTERNAL_WYX_getBannerTypeVuzAvu() < 0 ||
        Ads::IOS_getAdsID(static_cast<Ads::TYPE_ADS_PROVIDER>(provider), Ads::TYPE_ADS_BANNER, 2).empty()) {
        toolBar->SetHidden(true);
        _have_hidden_toolBar = true;
    }
    if (statusView && (isTablet() || getScreenSafeSize(SAFE_AREA_BOTTOM) == 0)) statusView->SetHidden(true);
    Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_VIEW_LOADED);
}

void VuzAvuViewController::ViewWillAppear(bool animated) {
    zvp::ViewController::ViewWillAppear(animated);
    const double n = navigationBar->Frame().size.height;
    const double screenW = zvp::Screen::MainBounds().size.width;
    // A missing superview marks the first appearance. The scaling is multiplied onto the current
    // transform, so running this block on each appearance would shrink or grow the button again
    // and again.
    if (!_backButton->Superview()) {
        // Makes the button 70% as high as the bar. With a bar of 44 and a button of 40, s is 44 /
        // 40 * 0.7 = 0.77, and the button is drawn 30.8 high.
        const double s = n / _backButton->Bounds().size.height * static_cast<double>(0.7f);
        if (s != 1) _backButton->SetTransform(_backButton->Transform().Concat(zvp::AffineTransform::MakeScale(s, s)));
        int longer = 0, shorter = 0;
        getScreenSize(&longer, &shorter);
        // Screens whose longer side is at most 1400 get the button 5 points higher. A longer side
        // still at its initial 0 counts as unknown and shifts nothing.
        const double dy = (longer >= 1 && longer <= 1400) ? 5 : 0;
        // Bounds ignore the transform, hence the factor s. Half the drawn width plus 5 leaves a
        // gap of 5 at the left edge: at s = 0.77 the centre is at 15.4 + 5 = 20.4.
        _backButton->SetCenter({_backButton->Bounds().size.width * s * 0.5 + 5, n * 0.5 - dy});
        navigationBar->AddSubview(_backButton);
    }
    if (!_vuzAvuLogo->Superview()) {
        // Same scheme as the back button, at 90% of the bar and measured from the right. With a
        // bar of 44, s is 0.99, the logo is 118.8 wide, and on a screen 390 wide its centre is at
        // 390 - 59.4 - 5 = 325.6.
        const double s = n / _vuzAvuLogo->Bounds().size.height * static_cast<double>(0.9f);
        if (s != 1) _vuzAvuLogo->SetTransform(_vuzAvuLogo->Transform().Concat(zvp::AffineTransform::MakeScale(s, s)));
        _vuzAvuLogo->SetCenter({screenW - _vuzAvuLogo->Bounds().size.width * s * 0.5 - 5, n * 0.5});
        navigationBar->AddSubview(_vuzAvuLogo);
    }
    // Created once and added after the subviews from LoadView, so it lies above the web container.
    if (!_loadingIndicator) {
        _loadingIndicator = std::make_shared<zvp::View>(zvp::Rect(0, 0, 20, 20));
        _loadingIndicator->SetHidden(true);
        GetView()->AddSubview(_loadingIndicator);
    }
    // An accepted open has just set the state to 0, so the indicator shows and the page left from
    // an earlier visit stays hidden. showActivityIndicator(false) reveals the web view again.
    if (Ads::__wyx_ios_vuzavu_load_state != 2) {
        _loadingIndicator->SetHidden(false);
        if (wkWebView) wkWebView->SetHidden(true);
    }
    _have_press_back = false;
}

void VuzAvuViewController::ViewDidAppear(bool animated) {
    zvp::ViewController::ViewDidAppear(animated);
    ::__wyx_is_vuzavu_view_visible = true;
    Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_DID_APPEAR);
    // A negative banner type means the feed carries no banner; closing makes the same test before
    // hiding it.
    if (Ads::INTERNAL_WYX_getBannerTypeVuzAvu() >= 0) Ads::IOS_showBanner(Ads::INTERNAL_WYX_getBannerTypeVuzAvu());
}

void VuzAvuViewController::ViewDidDisappear(bool animated) {
    zvp::ViewController::ViewDidDisappear(animated);
    ::__wyx_is_vuzavu_view_visible = false;
    Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_DID_DISAPPEAR);
}

// Rotation is allowed only while the feed is open and the system is older than 13. strtod stops at
// the second dot, so "12.4.1" is read as 12.4 and allows it, while "13.0" does not.
bool VuzAvuViewController::ShouldAutorotate() const {
    if (!Ads::__wyx_ios_is_vuzavu_view_visible) return false;
    return std::strtod(getOSVersion().c_str(), nullptr) < 13.0;
}

int VuzAvuViewController::openVuzAvuView() { return visibleVuzAvueWebView(true); }
int VuzAvuViewController::closeVuzAvuView() { return visibleVuzAvueWebView(false); }

// Opens or closes the feed and answers 0 when the change was started, 2 when it was refused:
// already in the asked state, still in transition, or without a view controller to present from.
int VuzAvuViewController::visibleVuzAvueWebView(bool visible) {
    if (visible) {
        // Both tests are needed: the hierarchy still holds the view while a dismissal runs, when
        // the flag is already false, and the flag is already true before a presentation has
        // attached the view.
        if (InHierarchy(*this)) return 2;
        if (Ads::__wyx_ios_is_vuzavu_view_visible) return 2;
        auto* root = static_cast<zvp::ViewController*>(__wyx_c_ios_get_root_vc());
        // Without the game's view controller nothing can present the feed; pausing then
        // would hold the game with nothing on screen to release it.
        if (root == nullptr) {
            INTERNAL_WYX_logError("VuzAvu : no game view controller to present the feed from");
            return 2;
        }
        // State, flag and callback come before the presentation, because ViewWillAppear reads the
        // load state to decide on the indicator and ShouldAutorotate reads the flag.
        Ads::__wyx_ios_vuzavu_load_state = 0;
        Ads::__wyx_ios_is_vuzavu_view_visible = true;
        Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_OPENED);
        SetModalPresentationStyle(0); // full screen, not a sheet
        auto self = std::static_pointer_cast<VuzAvuViewController>(shared_from_this());
        // The page is requested only when the presentation has finished. The completion holds a
        // shared pointer, so the controller outlives the animation; the true argument marks the
        // text as a web address rather than a bundle page.
        root->PresentViewController(self, true,
                                    [self] { self->openLocalHTML(Ads::INTERNAL_WYX_getVuzAvuVideoFeedURL(), true); });
        return 0;
    }
    if (!InHierarchy(*this)) return 2;
    if (!Ads::__wyx_ios_is_vuzavu_view_visible) return 2;
    // Cleared before the dismissal begins, so a second close during the animation answers 2 and
    // does not report CLOSED twice.
    Ads::__wyx_ios_is_vuzavu_view_visible = false;
    Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_CLOSED);
    if (Ads::INTERNAL_WYX_getBannerTypeVuzAvu() >= 0) Ads::IOS_hideBanner(Ads::INTERNAL_WYX_getBannerTypeVuzAvu(), 0);
    auto self = std::static_pointer_cast<VuzAvuViewController>(shared_from_this());
    // The web view is kept but hidden once the feed is gone, so the next open does not flash the
    // old page before the new one loads.
    DismissViewController(true, [self] {
        if (self->wkWebView) self->wkWebView->SetHidden(true);
    });
    return 0;
}

void VuzAvuViewController::setupWebView() {
    // Runs before every load, but builds the web view only once; later loads reuse it.
    if (wkWebView) return;
    zvp::Rect frame = viewWebView->Frame();
    // Without the tool bar the page takes over its height and the bottom inset. On a notched phone
    // 844 high, the container's 716 plus the tool bar plus 34 reaches the bottom edge of the
    // screen.
    if (_have_hidden_toolBar) {
        const double inset = getScreenSafeSize(SAFE_AREA_BOTTOM);
        frame.size.height += toolBar->Frame().size.height + inset;
        if (inset == 0) frame.origin.y = navigationBar->Frame().size.height;
        viewWebView->SetFrame(frame);
    }
    // The origin is 0, 0 because the frame is relative to viewWebView. The configuration goes in
    // at construction, so the message handler is in place before the first page loads.
    wkWebView = std::make_shared<zvp::WebView>(zvp::Rect(0, 0, frame.size.width, frame.size.height), setJS());
    wkWebView->SetUIDelegate(this);
    wkWebView->SetNavigationDelegate(this);
    wkWebView->SetAllowsBackForwardNavigationGestures(true);
    viewWebView->AddSubview(wkWebView);
}

void VuzAvuViewController::setupWKWebViewConstain(const std::shared_ptr<zvp::View>& view) {
    if (view) view->SetFrame(GetView()->Bounds());
}

// The null test matters before LoadView: navigationBar is then null too, and a null bar would
// otherwise match it.
int VuzAvuViewController::positionForBar(const zvp::View* bar) const {
    return bar != nullptr && bar == navigationBar.get() ? kBarPositionTopAttached : kBarPositionAny;
}

void VuzAvuViewController::openURL(const std::string& url) {
    setupWebView();
    setURL(url);
}

// setupWebView has to come first, since setHTMLLocal returns without loading when there is no web
// view.
void VuzAvuViewController::openLocalHTML(const std::string& text, bool isHTTPURL) {
    setupWebView();
    setHTMLLocal(text, isHTTPURL);
}

zvp::WebViewConfiguration VuzAvuViewController::setJS() {
    zvp::WebViewConfiguration configuration;
    configuration.userScripts.push_back(zvp::WebUserScript{"", true, true});
    // Pages reach this handler as webkit.messageHandlers.callbackHandler. The name must stay equal
    // to the one tested in didReceiveScriptMessage, or messages are dropped.
    configuration.scriptMessageHandlers["callbackHandler"] = this;
    return configuration;
}

void VuzAvuViewController::setURL(const std::string& url) {
    if (wkWebView) wkWebView->LoadRequest(url, 5.0);
}

void VuzAvuViewController::setHTMLLocal(const std::string& text, bool isHTTPUrl) {
    if (!wkWebView) return;
    if (isHTTPUrl) {
        wkWebView->LoadURL(text);
        return;
    }
    // A page of the framework's bundle, by the name the framework itself passes.
    const std::string path = IOS_getFullPathFileBundle(text + ".html");
    if (path.empty()) return; // the bundle has no such page: there is no URL to load
    const std::string url = zvp::WebView::FileURLOf(path);
    // The page may read itself and nothing else of the bundle; the request follows.
    wkWebView->LoadFileURL(url, path);
    wkWebView->LoadURL(url);
}

void VuzAvuViewController::triggerJS(const std::string& script, zvp::WebView& webView) {
    webView.EvaluateJavaScript(script, nullptr);
}

// Moves the load state along with the indicator: true means a navigation is running (1), false
// that it has ended (2). The indicator may still be null, as ViewWillAppear creates it.
void VuzAvuViewController::showActivityIndicator(bool show) {
    if (show) {
        Ads::__wyx_ios_vuzavu_load_state = 1;
        if (_loadingIndicator) {
            _loadingIndicator->SetCenter({GetView()->Bounds().size.width / 2, GetView()->Bounds().size.height / 2});
            _loadingIndicator->SetHidden(false);
        }
        loadingIndicatorAnimating = true;
        return;
    }
    // Failed navigations come here too, so 2 does not mean that a page was loaded. The web view is
    // shown in either case; otherwise a failure would leave it hidden.
    Ads::__wyx_ios_vuzavu_load_state = 2;
    loadingIndicatorAnimating = false;
    if (_loadingIndicator) _loadingIndicator->SetHidden(true);
    if (wkWebView) wkWebView->SetHidden(false);
}

// The mark stays set until the next ViewWillAppear clears it, so it can be read while the view is
// going away.
void VuzAvuViewController::onBtnBackClick() {
    _have_press_back = true;
    visibleVuzAvueWebView(false);
}

bool VuzAvuViewController::DecidePolicyForNavigation(zvp::WebView&, const std::string& url) {
    Log("webView:decidePolicyForNavigationAction\xEF\xBC\x9A" + url);
    // A deep link is never loaded in the web view: returning false cancels the navigation whether
    // or not the link could be handed to the system. Other addresses load normally.
    if (INTERNAL_WYX_isVuzAvuDeepLink(url)) {
        if (INTERNAL_WYX_isOpenableLink(url)) zvp::UIApplicationShared::OpenURL(url, nullptr);
        return false;
    }
    return true;
}

void VuzAvuViewController::DidStartNavigation(zvp::WebView&) {
    Log("\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE9\x96\x8B\xE5\xA7\x8B"); // 読み込み開始
    // Also runs for links followed inside the feed. The current page stays visible under the
    // indicator, because hiding the web view is left to ViewWillAppear.
    showActivityIndicator(true);
}

void VuzAvuViewController::DidFinishNavigation(zvp::WebView& view) {
    Log("\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE5\xAE\x8C\xE4\xBA\x86"); // 読み込み完了
    showActivityIndicator(false);
    // The script's answer arrives later, possibly after the controller is gone; the weak pointer
    // lets the callback stop without keeping the controller alive.
    std::weak_ptr<zvp::Object> alive = weak_from_this();
    view.EvaluateJavaScript("document.body.innerHTML", [alive](const std::string& result, const std::string& error) {
        if (alive.expired()) return;
        if (error.empty())
            Log("\xE5\x87\xBA\xE5\x8A\x9B\xE7\xB5\x90\xE6\x9E\x9C\xEF\xBC\x9A" + result); // 出力結果：
        else
            Log("JS\xE5\xAE\x9F\xE8\xA1\x8C\xE6\x99\x82\xE3\x81\xAE\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xEF\xBC\x9A" +
                error);
        // Sent whether or not the script succeeded, since the page itself has finished loading.
        // Failed navigations do not reach this, so the host gets no PAGE_LOADED for them.
        Ads::INTERNAL_WYX_callbackVuzAvu(Ads::CALLBACK_VUZAVU_PAGE_LOADED);
    });
}

void VuzAvuViewController::DidFailNavigation(zvp::WebView&, const std::string&, const std::string&) {
    Log("\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE5\xA4\xB1\xE6\x95\x97"); // 読み込み失敗
    showActivityIndicator(false);
}

// In WebKit this is the failure before any content arrives, such as an unreachable host, while
// DidFailNavigation covers a failure later on. Both must end the loading state, or the indicator
// would stay up.
void VuzAvuViewController::DidFailProvisionalNavigation(zvp::WebView&, const std::string&, long code,
                                                        const std::string&) {
    Log("\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89\xEF\xBC\x9A" +
        std::to_string(code)); // エラーコード：
    showActivityIndicator(false);
}

void VuzAvuViewController::createWebViewForNavigation(const std::string& url, bool targetIsMainFrame) {
    // A link that asks for a new window has no main frame as its target. It is loaded into the
    // existing web view here, because CreateWebView returns null and the link would otherwise do
    // nothing.
    if (!targetIsMainFrame && wkWebView) wkWebView->LoadURL(url);
}

void VuzAvuViewController::didReceiveScriptMessage(const std::string& name, const std::string& body) {
    if (name == "callbackHandler") Log(body);
}

zvp::WebView* VuzAvuViewController::CreateWebView(zvp::WebView&, const std::string& url, bool targetIsMainFrame) {
    createWebViewForNavigation(url, targetIsMainFrame);
    return nullptr; // never a second web view
}

void VuzAvuViewController::RunJavaScriptAlertPanel(zvp::WebView&, const std::string& message,
                                                   std::function<void()> done) {
    runJavaScriptAlertPanel(message, done);
}

void VuzAvuViewController::RunJavaScriptConfirmPanel(zvp::WebView&, const std::string& message,
                                                     std::function<void(bool)> done) {
    runJavaScriptConfirmPanel(message, done);
}

void VuzAvuViewController::RunJavaScriptTextInputPanel(zvp::WebView&, const std::string& prompt,
                                                       const std::string& defaultText,
                                                       std::function<void(const std::string*)> done) {
    runJavaScriptTextInputPanel(prompt, defaultText, done);
}

void VuzAvuViewController::ContextMenuConfigurationForElement(zvp::WebView&, const std::string& element,
                                                              std::function<void(bool)> done) {
    Log("iOS_VuzAvu : webView : contextMenuConfigurationForElement : " + element +
        " completionHandler:completionHandler");
    if (done) done(false); // no menu
}

void VuzAvuViewController::ContextMenuWillPresentForElement(zvp::WebView&, const std::string& element) {
    Log("iOS_VuzAvu : webView : contextMenuWillPresentForElement : " + element);
}

void VuzAvuViewController::ContextMenuForElementWillCommit(zvp::WebView&, const std::string& element,
                                                           const std::string& animator) {
    Log("iOS_VuzAvu : webView : contextMenuForElement : " + element + " willCommitWithAnimator:" + animator);
}

void VuzAvuViewController::ContextMenuDidEndForElement(zvp::WebView&, const std::string& element) {
    Log("iOS_VuzAvu : webView : contextMenuDidEndForElement : " + element);
}

bool VuzAvuViewController::ShouldPreviewElement(zvp::WebView&, const std::string&) {
    Log("webView:shouldPreviewElement");
    return true;
}

std::shared_ptr<zvp::View> VuzAvuViewController::PreviewingViewControllerForElement(zvp::WebView&, const std::string&) {
    Log("(UIViewController*)webView:previewingViewControllerForElement:defaultActions");
    return nullptr;
}

void VuzAvuViewController::CommitPreviewingViewController(zvp::WebView&, const std::shared_ptr<zvp::View>&) {
    Log("webView:commitPreviewingViewController");
}

void VuzAvuViewController::DidReceiveScriptMessage(zvp::WebView&, const std::string& name, const std::string& body) {
    didReceiveScriptMessage(name, body);
}

// No dialog is shown. The completion must still be called, because the page's script waits in
// alert() until it is.
void VuzAvuViewController::runJavaScriptAlertPanel(const std::string&, const std::function<void()>& completion) {
    Log("webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler");
    if (completion) completion();
}

void VuzAvuViewController::runJavaScriptConfirmPanel(const std::string&, const std::function<void(bool)>& completion) {
    Log("webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler");
    // Answers as if the user had pressed Cancel, so confirm() gives the page false.
    if (completion) completion(false);
}

void VuzAvuViewController::runJavaScriptTextInputPanel(const std::string&, const std::string&,
                                                       const std::function<void(const std::string*)>& completion) {
    Log("webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:completionHandler");
    // Null stands for a cancelled prompt, which the page can tell from an empty answer.
    if (completion) completion(nullptr);
}

// ---- iOS_VuzAvu

iOS_VuzAvu::iOS_VuzAvu() = default;

// Builds the button once, for the position set at that moment; with a negative position it builds
// nothing.
void iOS_VuzAvu::initDetailView() {
    if (_btn_VuzAvu || Ads::__wyx_ios_pos_btn_pop_jam < 0) return;
    // getIOS_VuzAvuController has already set the host view; this covers a direct call on a fresh
    // object.
    if (!IsViewLoaded()) SetView(PassThroughHostView());
    int longer = 0, shorter = 0;
    getScreenSize(&longer, &shorter);
    double s = 1.0;
    // 1336 has to be tested first, as it also lies in the range below. A longer side of 1336 gives
    // 0.8, 1136 gives 0.6, and 1792 or an unknown 0 keeps full size.
    if (longer == 1336)
        s = static_cast<double>(0.8f);
    else if (longer >= 1 && longer <= 1400)
        s = static_cast<double>(0.6f);
    _btn_VuzAvu = std::make_shared<zvp::Button>(zvp::Rect(0, 0, 100, 100));
    _btn_VuzAvu->SetBackgroundImage(BundleImage("icon_vuzavu.png"));
    _btn_VuzAvu->AddAction(zvp::kControlEventTouchUpInside, [] { Ads::IOS_openVuzAvuView(); });
    _btn_VuzAvu->SetTransform(_btn_VuzAvu->Transform().Concat(zvp::AffineTransform::MakeScale(s, s)));
    // Half the drawn side of the 100-point button, so that each corner keeps a margin of 10. At s
    // = 0.8, h is 40 and the top left centre is at 50, 50.
    const double h = 50 * s;
    const zvp::Size screen = zvp::Screen::MainBounds().size;
    switch (Ads::__wyx_ios_pos_btn_pop_jam) {
    case 0: _btn_VuzAvu->SetCenter({h + 10, h + 10}); break;
    case 1: _btn_VuzAvu->SetCenter({screen.width - h - 10, h + 10}); break;
    case 2: _btn_VuzAvu->SetCenter({h + 10, screen.height - h - 10}); break;
    default: _btn_VuzAvu->SetCenter({screen.width - h - 10, screen.height - h - 10}); break;
    }
    GetView()->AddSubview(_btn_VuzAvu);
}

int iOS_VuzAvu::setVisibleVuzAvuDefaultBtn(bool visible) {
    // Answers 2 without touching the button while isEnoughtAge() is true; placeVuzAvuDefaultBtn
    // makes no such test.
    if (isEnoughtAge()) return 2;
    return placeVuzAvuDefaultBtn(visible);
}

// Adds or removes the whole host view, and the button goes with it. Answers 0 when done, 8 when no
// button was built, 16 when it is already in the asked state, and 2 without a root view.
int iOS_VuzAvu::placeVuzAvuDefaultBtn(bool visible) {
    if (!_btn_VuzAvu) return 8;
    if (visible) {
        if (GetView()->Superview()) return 16;
        auto* root = static_cast<zvp::View*>(__wyx_c_ios_get_root_view());
        if (root == nullptr) return 2;
        root->AddSubview(GetView());
        return 0;
    }
    if (!GetView()->Superview()) return 16;
    GetView()->RemoveFromSuperview();
    return 0;
}

bool iOS_VuzAvu::isVuzAvuDefaultBtnVisible() {
    return IsViewLoaded() && GetView()->Superview() && _btn_VuzAvu && !_btn_VuzAvu->IsHidden();
}

void iOS_VuzAvu::showVuzAvuView() { Ads::IOS_openVuzAvuView(); }

// ---- Entry points

namespace Ads {

void setDisableVuzAvu(int disable) { __wyx_disable_vuzavu = static_cast<unsigned char>(disable); }
unsigned char isDisableVuzAvu() { return __wyx_disable_vuzavu; }
int setVisibleVuzavu(bool) { return 0; }
int setVisibleVuzAvuButton(bool) { return 0; }
bool isVuzAvuButtonVisible() { return IOS_isVuzAvuButtonVisible(); }

// Every state of the feed and its button passes through here. The framework's own reaction comes
// first and the host's observer last, so the host already finds the game paused or resumed.
void INTERNAL_WYX_callbackVuzAvu(CALLBACK_VUZAVU_STATE state) {
    switch (state) {
    case CALLBACK_VUZAVU_CLOSED:
        Ads::__wyx_is_vuzavu_view_visible = false;
        // Uses the same pause reason as OPENED; the two have to stay a pair.
        App::activeGame(true, App::PAUSE_VUZAVU);
        break;
    case CALLBACK_VUZAVU_OPENED:
        Ads::__wyx_is_vuzavu_view_visible = true;
        pauseBanner(App::PAUSE_VUZAVU);
        App::activeGame(false, App::PAUSE_VUZAVU);
        break;
    // The banner paused at OPENED resumes only here, when the view is off the screen, not already
    // at CLOSED.
    case CALLBACK_VUZAVU_DID_DISAPPEAR: resumeBanner(App::PAUSE_VUZAVU); break;
    case CALLBACK_VUZAVU_OPEN_ASKED:
        Tracking::track_event_arg("vuzavu_btn_click", {}, Tracking::OBJECT_TRACKING_PRIMARY);
        break;
    case CALLBACK_VUZAVU_BUTTON_SHOW:
        Tracking::track_event_arg("vuzavu_btn_view", {}, Tracking::OBJECT_TRACKING_PRIMARY);
        break;
    // The remaining states need nothing from the framework and are only passed on to the host.
    default: break;
    }
    if (__wyx_callback_vuzavu) __wyx_callback_vuzavu(state);
}

void setCallBackVuzAvu(const std::function<void(CALLBACK_VUZAVU_STATE)>& callback) { __wyx_callback_vuzavu = callback; }
void setPosVuzAvuButton(VUZAVUE_DEFALT_BTN_POS position) { IOS_setVuzAvuButtonPos(position); }

// Offline, it shows a dialog and answers 5 before anything is reported or tracked. Otherwise the
// answer is that of visibleVuzAvueWebView: 0 or 2.
int openVuzAvuView() {
    if (getInternetState() != 0) return IOS_openVuzAvuView();
    NoInternetDialog(36, [](int) {});
    return 5;
}

int closeVuzAvuView() { return IOS_closeVuzAvuView(); }
void setRuleBannerVuzAvu(RULE_VUZAVU_BANNER rule) { __wyx_rule_banner_vuzavu = rule; }

namespace {
// The id is a query value: everything but the unreserved characters is percent-encoded, so
// an id cannot add parameters or end the query.
std::string EncodeQueryValue(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type is required: a negative char would be undefined for isalnum and would
    // index kHex out of range.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first, then the low half: '&' is 0x26 and becomes
            // %26. Characters beyond ASCII are encoded byte by byte, so é in UTF-8 becomes %C3%A9.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BuildFeedURL() {
    return std::string("https://") + kVuzAvuFeedHost + "/?feedId=" + EncodeQueryValue(__wyx_vuzavu_video_feed_id) +
           "&allowFollowing=true";
}
} // namespace

void setVuzAvuVideoFeedId(const std::string& id) {
    __wyx_vuzavu_video_feed_id = id;
    // Rebuilt at once so that the getter cannot return the address of an earlier id. A feed
    // already open is not reloaded; the new id counts from the next open.
    __wyx_vuzavu_video_fead_url = BuildFeedURL();
}

std::string INTERNAL_WYX_getVuzAvuVideoFeedURL() {
    // Covers an open before any id was set: the address then carries an empty feedId.
    if (__wyx_vuzavu_video_fead_url.empty()) __wyx_vuzavu_video_fead_url = BuildFeedURL();
    return __wyx_vuzavu_video_fead_url;
}

void refeshVuzAvuViewWhenChangeNetWork(bool connected) {
    // Only a lost connection while the feed is open matters. The feed stays up behind the dialog
    // and closes when the dialog's callback runs.
    if (connected || !Ads::__wyx_is_vuzavu_view_visible) return;
    NoInternetDialog(149, [](int) { IOS_closeVuzAvuView(); });
}

// Creates the one controller on first use. No lock guards this, so it belongs on the main thread
// with the other interface work.
std::shared_ptr<VuzAvuViewController> get_IOS_VuzAvuViewController() {
    if (!__wyx_ios_pop_jam_view_controller)
        __wyx_ios_pop_jam_view_controller = std::make_shared<VuzAvuViewController>();
    return __wyx_ios_pop_jam_view_controller;
}

std::shared_ptr<zvp::ViewController> INTERNAL_WYX_iOS_getVuzAvuViewController() {
    return get_IOS_VuzAvuViewController();
}

std::shared_ptr<iOS_VuzAvu> getIOS_VuzAvuController() {
    if (!__wyx_ios_pop_jam_controller) {
        // The global is filled before the callback below runs, so a host that asks for the button
        // from its observer gets this object instead of starting a second creation.
        __wyx_ios_pop_jam_controller = std::make_shared<iOS_VuzAvu>();
        __wyx_ios_pop_jam_controller->SetView(PassThroughHostView());
        __wyx_ios_pop_jam_controller->initDetailView();
        INTERNAL_WYX_callbackVuzAvu(CALLBACK_VUZAVU_BUTTON_CREATED);
    }
    return __wyx_ios_pop_jam_controller;
}

int IOS_initVuzAvu() {
    // Later calls answer 4 until INTERNAL_WYX_resetVuzAvu clears the flag.
    if (__wyx_ios_have_init_vuzavu) return 4;
    __wyx_ios_have_init_vuzavu = true;
    return 0;
}

int IOS_openVuzAvuView() {
    // Reported before the attempt, so the click is tracked even if the open is then refused with
    // 2.
    INTERNAL_WYX_callbackVuzAvu(CALLBACK_VUZAVU_OPEN_ASKED);
    return get_IOS_VuzAvuViewController()->visibleVuzAvueWebView(true);
}

int IOS_closeVuzAvuView() { return get_IOS_VuzAvuViewController()->closeVuzAvuView(); }
int IOS_setVisibleVuzAvu(bool) { return get_IOS_VuzAvuViewController()->visibleVuzAvueWebView(false); }

int IOS_setVisibleVuzAvuButton(bool visible) {
    // Tested before getIOS_VuzAvuController, so the controller is not created while no position is
    // set, which would leave it without a button.
    if (isEnoughtAge() || __wyx_ios_pos_btn_pop_jam < 0) return 2;
    INTERNAL_WYX_callbackVuzAvu(visible ? CALLBACK_VUZAVU_BUTTON_SHOW : CALLBACK_VUZAVU_BUTTON_HIDE);
    return getIOS_VuzAvuController()->setVisibleVuzAvuDefaultBtn(visible);
}

bool IOS_isVuzAvuButtonVisible() {
    if (isEnoughtAge() || __wyx_ios_pos_btn_pop_jam < 0) return false;
    // With a position set, the first query creates the controller and so reports BUTTON_CREATED,
    // but it does not put the button on screen.
    return getIOS_VuzAvuController()->isVuzAvuDefaultBtnVisible();
}

// Counts only until the button is built; initDetailView does not move an existing one.
void IOS_setVuzAvuButtonPos(VUZAVUE_DEFALT_BTN_POS position) { __wyx_ios_pos_btn_pop_jam = position; }
bool IOS_isVuzAvuViewFullyVisible() { return ::__wyx_is_vuzavu_view_visible; }
int INTERNAL_IOS_currentOrientationVuzAvu() { return 2; }

// Returns this state to its starting values and drops both controllers. It dismisses nothing and
// reports no CLOSED, so close the feed first if the game has to be resumed.
void INTERNAL_WYX_resetVuzAvu() {
    __wyx_callback_vuzavu = nullptr;
    __wyx_disable_vuzavu = 0;
    __wyx_rule_banner_vuzavu = 1;
    __wyx_vuzavu_video_feed_id.clear();
    __wyx_vuzavu_video_fead_url.clear();
    __wyx_ios_pos_btn_pop_jam = -2;
    __wyx_ios_vuzavu_load_state = -1;
    __wyx_ios_is_vuzavu_view_visible = false;
    __wyx_ios_pop_jam_view_controller.reset();
    __wyx_ios_pop_jam_controller.reset();
    __wyx_ios_have_init_vuzavu = false;
    Ads::__wyx_is_vuzavu_view_visible = false;
    ::__wyx_is_vuzavu_view_visible = false;
}

} // namespace Ads
} // namespace WyxExtension
