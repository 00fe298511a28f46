#pragma once
// The licence agreement and privacy policy: HTML pages of the bundle shown full-screen in
// a web view with a navigation bar ("<", ">", "Close"). The game is paused (the age-gate
// pause reason) from the moment the page is on screen until it is closed.
//
// The platform's web view draws nothing here, so the game's own GL screen draws the page it
// holds (its text, then its links listed) with the bar, and takes the page's input: a tap on
// the bar's buttons or on a listed link, B (Escape, Backspace) to close, up and down or a
// drag to scroll. With the host's desktop opener on, the page opens in the desktop's
// browser instead and the game goes on; when it cannot, the page shows here and says why.
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

    // The page screen's scroll position, in design units from the top of the text.
    float scrollY = 0.0f;

    // Lines the page screen shows above the page's text: why a link was not opened. A
    // controller with no page file (an empty htmlFileName) shows them alone, under `title`.
    std::vector<std::string> note;
    std::string title;

    // The presentation completed: the view takes touches and the game's pause reason is held.
    void OnPresented();

private:
    bool holdsPause_ = false;
};

// What the page screen shows of a page: its title, its text as paragraphs (tags dropped,
// character references decoded, white space collapsed) and its links (text and address,
// in page order).
struct HtmlPageText {
    std::string title;
    std::vector<std::string> paragraphs;
    std::vector<std::pair<std::string, std::string>> links;
};
HtmlPageText ReadHtmlPageText(const std::string& html);

// A controller's (or the keyboard's) button while a page is shown: B closes the page on its
// release, up and down scroll it while held; the page takes the button, and the answer is
// true, so that the game beneath never sees it. The release of a button the game saw
// pressed before the page came goes on to the game (false), as does every button with no
// page shown.
bool HtmlPageScreenButton(int code, bool pressed);
// One frame of the page screen while a page is shown: input, then the page drawn and
// presented. False, doing nothing, when no page is shown.
bool HtmlPageScreenFrame();
// A tap at a point of the page's navigation view (points, origin top left) of size width x
// height: the bar's buttons, a listed link. Answers whether it hit something.
bool HtmlPageScreenTap(double x, double y, double width, double height);

// Document 0 the licence agreement, 1 the privacy policy, French pages for the game
// language French; any other document number does nothing.
void OpenLegalDocument(WyxExtension::App* app, int document);
void ShowWebPage(const std::string& pageName);
// A link the desktop did not open (kept closed, no opener, the opener failed): logged as a
// warning with the reason, and said on the page screen, over the shown page's text or on a
// page of its own that Close (or B) takes away.
void ShowLinkNotOpened(const std::string& url, const std::string& why);
// The controller shown last (kept until the next page replaces it), or null.
std::shared_ptr<WebViewController> GetCurrentWebViewController();
