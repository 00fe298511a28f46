#pragma once
// The licence agreement and privacy policy: HTML pages of the bundle shown full-screen in
// a web view with a navigation bar ("<", ">", "Close"). The game is paused (the age-gate
// pause reason) from the moment the page is on screen until it is closed.
#include <memory>
#include <string>

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewController.h"
#include "platform/webkit/WebView.h"

namespace WyxExtension {
class App;
}

class WebViewController : public zvp::ViewController, public zvp::WebNavigationDelegate {
public:
    WebViewController() = default;
    ~WebViewController() override;

    std::shared_ptr<zvp::WebView> webView;
    std::shared_ptr<zvp::BarButtonItem> closeButton;
    std::shared_ptr<zvp::BarButtonItem> backButton;
    std::shared_ptr<zvp::BarButtonItem> forwardButton;
    std::string htmlFileName; // without extension

    void ViewDidLoad() override;
    void closeButtonTapped();
    void backButtonTapped();
    void forwardButtonTapped();
    void updateButtonStates();
    unsigned long SupportedInterfaceOrientations() const override { return zvp::kOrientationMaskLandscape; }
    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override { return true; }

    // Navigation policy: pages of the bundle's html folder load in the view; any other
    // address leaves through the framework's URL opener and is not loaded here.
    bool DecidePolicyForNavigation(zvp::WebView& view, const std::string& url) override;
    void DidFinishNavigation(zvp::WebView& view) override;

    // Whether this controller holds the pause reason (shown and not yet closed).
    bool HoldsPause() const { return holdsPause_; }

private:
    friend void ShowWebPage(const std::string& pageName);
    void OnPresented();
    bool holdsPause_ = false;
};

// Document 0 the licence agreement, 1 the privacy policy, French pages for the game
// language French; any other document number does nothing.
void OpenLegalDocument(WyxExtension::App* app, int document);
void ShowWebPage(const std::string& pageName);
// The controller shown last (kept until the next page replaces it), or null.
std::shared_ptr<WebViewController> GetCurrentWebViewController();
