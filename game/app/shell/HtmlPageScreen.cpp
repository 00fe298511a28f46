#include "game/app/shell/HtmlPageScreen.h"

#include "framework/core/Utilities.h"
#include "game/core/WyxBridge.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/hostlink/GameGlobals.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/View.h"

namespace {

// Index of the game's pause reason for this screen (the age-gate bit).
constexpr int kHtmlPagePauseIndex = 1;
constexpr unsigned kFlexibleWidthAndHeight = 18;
constexpr double kBarButtonWidth = 70;

// Never destroyed: a page still on screen when the process ends must not call back into
// the framework and the view controller while their statics are being torn down.
std::shared_ptr<WebViewController>& CurrentSlot() {
    static auto* slot = new std::shared_ptr<WebViewController>();
    return *slot;
}

// The bundle's page folder; pages are stored under lower-case names like all game data.
std::string HtmlFolder() { return zvp::Paths::BundleResourceDir() + "/data/html"; }

std::string PagePath(const std::string& name) { return HtmlFolder() + "/" + Quelm::Base::ToLower(name) + ".html"; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

WebViewController::~WebViewController() {
    if (webView) webView->SetNavigationDelegate(nullptr);
    // A controller that goes away while on screen gives its pause reason back, so the game
    // cannot stay paused for a page nobody can close.
    if (holdsPause_) {
        holdsPause_ = false;
        AppActiveGame(GetAppInstance(), true, kHtmlPagePauseIndex);
    }
}

void WebViewController::ViewDidLoad() {
    webView = std::make_shared<zvp::WebView>(GetView()->Bounds());
    webView->SetNavigationDelegate(this);
    webView->SetAutoresizingMask(kFlexibleWidthAndHeight);
    GetView()->AddSubview(webView);

    const std::string path = PagePath(htmlFileName);
    if (!webView->LoadFileURL(zvp::WebView::FileURLOf(path), HtmlFolder())) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Page %s not shown.", path.c_str());
    }

    std::weak_ptr<WebViewController> self = SharedAs<WebViewController>();
    closeButton = std::make_shared<zvp::BarButtonItem>("Close", [self] {
        if (auto vc = self.lock()) vc->closeButtonTapped();
    });
    backButton = std::make_shared<zvp::BarButtonItem>("<", [self] {
        if (auto vc = self.lock()) vc->backButtonTapped();
    });
    forwardButton = std::make_shared<zvp::BarButtonItem>(">", [self] {
        if (auto vc = self.lock()) vc->forwardButtonTapped();
    });
    for (auto* button : {&closeButton, &backButton, &forwardButton}) (*button)->SetWidth(kBarButtonWidth);
    if (auto navigation = zvp::NavigationControllerOf(*this)) {
        navigation->TopItem().rightItem = closeButton;
        navigation->TopItem().leftItems = {backButton, forwardButton};
    }
    updateButtonStates();
}

void WebViewController::OnPresented() {
    GetView()->SetUserInteractionEnabled(true);
    if (holdsPause_) return;
    holdsPause_ = true;
    AppActiveGame(GetAppInstance(), false, kHtmlPagePauseIndex);
}

void WebViewController::closeButtonTapped() {
    std::weak_ptr<WebViewController> self = SharedAs<WebViewController>();
    // The page sits in a navigation controller: that is what was presented.
    std::shared_ptr<zvp::ViewController> presented = zvp::NavigationControllerOf(*this);
    if (!presented) presented = SharedAs<zvp::ViewController>();
    presented->DismissViewController(true, [self] {
        auto vc = self.lock();
        if (!vc || !vc->holdsPause_) return;
        vc->holdsPause_ = false;
        AppActiveGame(GetAppInstance(), true, kHtmlPagePauseIndex);
    });
}

void WebViewController::backButtonTapped() {
    if (webView && webView->CanGoBack()) webView->GoBack();
}

void WebViewController::forwardButtonTapped() {
    if (webView && webView->CanGoForward()) webView->GoForward();
}

void WebViewController::updateButtonStates() {}

bool WebViewController::DecidePolicyForNavigation(zvp::WebView& view, const std::string& url) {
    (void)view;
    const std::string path = zvp::WebView::FilePathOf(url);
    if (!path.empty()) return true; // the view itself keeps file reads inside the page folder
    if (StartsWith(url, "https://") || StartsWith(url, "http://")) {
        // Pages of the web leave the game through the host's URL opener (which the host
        // may keep closed); they are never loaded inside the game's view.
        WyxExtension::showURL(url.c_str());
    } else {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Link %s not followed.", url.c_str());
    }
    return false;
}

void WebViewController::DidFinishNavigation(zvp::WebView& view) {
    (void)view;
    updateButtonStates();
}

void OpenLegalDocument(WyxExtension::App* app, int document) {
    (void)app;
    const bool french = GameLanguageIndex == GAME_LANGUAGE_FRE;
    if (document == 0) {
        ShowWebPage(french ? "LICENSE-AGREEMENT-FRE" : "LICENSE-AGREEMENT-EN");
    } else if (document == 1) {
        ShowWebPage(french ? "Privacy-Policy-FRE" : "Privacy-Policy-EN");
    }
}

void ShowWebPage(const std::string& pageName) {
    auto controller = std::make_shared<WebViewController>();
    controller->htmlFileName = pageName;
    CurrentSlot() = controller;
    auto navigation = std::make_shared<zvp::NavigationController>(controller);
    navigation->SetModalPresentationStyle(0);

    std::shared_ptr<zvp::Window> window = zvp::Window::KeyWindow();
    std::shared_ptr<zvp::ViewController> root = window ? window->RootViewController() : nullptr;
    if (!root) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "No window to show %s on.", pageName.c_str());
        return;
    }
    std::weak_ptr<WebViewController> weak = controller;
    if (!root->PresentViewController(navigation, true, [weak] {
            if (auto vc = weak.lock()) vc->OnPresented();
        })) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Page %s not presented.", pageName.c_str());
    }
}

std::shared_ptr<WebViewController> GetCurrentWebViewController() { return CurrentSlot(); }
