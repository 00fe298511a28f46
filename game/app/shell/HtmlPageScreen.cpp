/*
 * Shows bundled HTML pages over the paused game, drawn with the game's own text and polygon calls.
 * PresentPage stores a controller in a shared slot and presents it. OnPresented then takes the
 * pause reason, and while it is held ShownPage returns the controller, which is what lets frames,
 * buttons and taps act on it. ReadHtmlPageText reduces the markup to paragraphs and links, and
 * LayoutFor wraps them into rows kept in one cache that drawing, scrolling and tapping share.
 * Touches come in view points but rows live in design units, so each entry point first builds a
 * DesignFrame to convert.
 */
#include "game/app/shell/HtmlPageScreen.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "framework/core/Utilities.h"
#include "game/app/shell/GameZV.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/hostlink/GameGlobals.h"
#include "game/menus/MenuEngine.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace {

// Index of the game's pause reason for this screen (the age-gate bit).
constexpr int kHtmlPagePauseIndex = 1;
// Flexible width (2) plus flexible height (16), so the web view follows its parent's size.
constexpr unsigned kFlexibleWidthAndHeight = 18;
// In view points. DrawPage and HtmlPageScreenTap use the same 70 as literals, so the three must
// change together or the drawn buttons and their touch areas drift apart.
constexpr double kBarButtonWidth = 70;

// Never destroyed: a page still on screen when the process ends must not call back into
// the framework and the view controller while their statics are being torn down.
std::shared_ptr<WebViewController>& CurrentSlot() {
    static auto* slot = new std::shared_ptr<WebViewController>();
    return *slot;
}

// The bundle's page folder; pages are stored under lower-case names like all game data.
std::string HtmlFolder() { return zvp::Paths::BundleResourceDir() + "/data/html"; }

// Only the page name is lowered, not the folder: "Privacy-Policy-EN" gives
// ".../data/html/privacy-policy-en.html".
std::string PagePath(const std::string& name) { return HtmlFolder() + "/" + Quelm::Base::ToLower(name) + ".html"; }

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The platform's "over full screen" presentation: the presenter stays on screen beneath.
constexpr int kOverFullScreen = 5;

// Design units of the page screen (the menus' 640 x 480 space, its width stretched to the
// screen's shape).
constexpr float kDesignHeight = 480.0f;
constexpr float kMargin = 24.0f;
// Drawing, the scroll limit and the tap test all step by this height; a row's index times it is
// the row's offset from the top of the text.
constexpr float kLineHeight = 29.0f;
constexpr float kTextScale = 0.9f;
constexpr float kTitleScale = 0.85f;
constexpr float kScrollPerFrame = 8.0f;
constexpr int kFont = 1;
// The background lies deepest, the bar in front of it and the text in front of both.
constexpr float kBackDepth = 100.0f;
constexpr float kBarDepth = 90.0f;
constexpr float kTextDepth = 1.0f;

struct PageRow {
    std::wstring text;
    TlColor colour;
    // A link wrapped over several rows has the same index on each, so a tap on any of them follows
    // it.
    int link; // index in the page's links, -1 for text
};

// The shown page's rows, laid out for one page address and screen width.
struct PageLayout {
    // The url, the width and the note together are the key LayoutFor compares to decide whether
    // the rows can be reused.
    std::string url;
    float width = 0.0f;
    std::vector<std::string> note;
    std::string title;
    std::vector<PageRow> rows;
    std::vector<std::pair<std::string, std::string>> links;
};

// The one cached layout. LayoutFor hands out references to it, so a later call with another key
// rewrites what an earlier reference shows.
PageLayout& Layout() {
    static auto* layout = new PageLayout();
    return *layout;
}

// Both measures of one screen: the design-space left edge, width and bar height, and the view's
// size in points, kept for converting touches.
struct DesignFrame {
    float left, width, barHeight;
    double viewWidth, viewHeight;
};

// The shown page's controller and its navigation view, or null when no page is on screen.
std::shared_ptr<WebViewController> ShownPage() {
    // The slot keeps a controller after its page is closed, so a non-null slot is not enough;
    // holding the pause reason is what marks the page as on screen.
    std::shared_ptr<WebViewController> vc = CurrentSlot();
    if (!vc || !vc->HoldsPause()) return nullptr;
    return vc;
}

// The design space stays centred on the 640-wide menu area: a design width of 852 gives left =
// -106 and a right edge of 746. View sizes of zero or less become 1 so that the divisions here and
// in the callers stay defined.
DesignFrame FrameOf(double viewWidth, double viewHeight) {
    DesignFrame f{};
    f.width = float(std::max(640, int(MenuDesignWidth())));
    f.left = -(f.width - 640.0f) / 2.0f;
    f.viewWidth = viewWidth > 0 ? viewWidth : 1.0;
    f.viewHeight = viewHeight > 0 ? viewHeight : 1.0;
    f.barHeight = float(zvp::NavigationController::kBarHeight / f.viewHeight) * kDesignHeight;
    return f;
}

// Converts a horizontal length by the width ratio: 70 points on a view 800 points wide with a
// design width of 640 are 56 units. Heights use viewHeight and kDesignHeight instead.
float PointsToDesign(const DesignFrame& f, double points) { return float(points / f.viewWidth) * f.width; }

// Decodes UTF-8 by hand and puts '?' for bytes that do not form a sequence, so damaged text still
// yields a row. For the bytes C3 A9, the lead gives extra = 1 and the bits 3, and the second byte
// makes it 3 << 6 | 0x29 = 0xE9.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start
        // a sequence, such as a stray continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Refuses a sequence that would run past the end of the text, before the loop below reads
        // its bytes. The added 1 keeps this test from refusing a plain one-byte character.
        if (extra < 0 || i + size_t(extra) >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out += L'?';
            ++i;
            continue;
        }
        // The mask narrows with the length: 0x1F, 0x0F and 0x07 for one, two and three following
        // bytes.
        uint32_t code = extra == 0 ? c : c & (0x3Fu >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) good = false;
            code = code << 6 | (next & 0x3Fu);
        }
        out += good ? wchar_t(code) : L'?';
        // After a bad sequence only the lead byte is skipped, so a good character starting right
        // behind it is still read.
        i += good ? size_t(extra) + 1 : 1;
    }
    return out;
}

// Measures in the same font that Text draws with; wrapping and centring rely on the two agreeing.
int MeasureWide(const std::wstring& text, float scale) { return tlMeasureString(text.c_str(), kFont, scale); }

// Splits a paragraph into rows no wider than the width; a word longer than a row is cut.
void WrapInto(const std::wstring& paragraph, float width, TlColor colour, int link, std::vector<PageRow>* rows) {
    // Fills a row word by word and pushes it when the next word no longer fits. An empty paragraph
    // adds no row, which is why LayoutFor pushes its blank rows itself.
    std::wstring line;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t end = paragraph.find(L' ', i);
        if (end == std::wstring::npos) end = paragraph.size();
        std::wstring word = paragraph.substr(i, end - i);
        i = end + 1;
        std::wstring trial = line.empty() ? word : line + L' ' + word;
        // The first word of a row is taken whatever its width; the loop below cuts it if it is too
        // wide.
        if (line.empty() || float(MeasureWide(trial, kTextScale)) <= width) {
            line = trial;
        } else {
            rows->push_back({line, colour, link});
            line = word;
        }
        // Cuts an overlong word into pieces that fit, with at least one character in each, so the
        // loop ends even when a single character is wider than the row. The rest stays in the line
        // and the next word may join it.
        while (line.size() > 1 && float(MeasureWide(line, kTextScale)) > width) {
            // The whole line is already known to be too wide, so the search starts one character
            // shorter.
            size_t cut = line.size() - 1;
            while (cut > 1 && float(MeasureWide(line.substr(0, cut), kTextScale)) > width) --cut;
            rows->push_back({line.substr(0, cut), colour, link});
            line = line.substr(cut);
        }
    }
    if (!line.empty()) rows->push_back({line, colour, link});
}

// Returns the rows for the page as it stands, building them again only when the address, the width
// or the note has changed. It is called several times a frame and on touches, so the reuse saves
// parsing and measuring the page each time.
const PageLayout& LayoutFor(const WebViewController& vc, const DesignFrame& f) {
    PageLayout& layout = Layout();
    const std::string url = vc.webView ? vc.webView->URL() : std::string();
    // A layout without rows is not taken as cached: the initial one is empty and could otherwise
    // match a page with no address.
    if (layout.url == url && layout.width == f.width && layout.note == vc.note && !layout.rows.empty()) return layout;
    layout = PageLayout{};
    layout.url = url;
    layout.note = vc.note;
    layout.width = f.width;
    const float textWidth = f.width - 2.0f * kMargin;
    const TlColor ink = tlMakeColor(0.1f, 0.1f, 0.12f, 1.0f);
    const TlColor linkInk = tlMakeColor(0.05f, 0.2f, 0.6f, 1.0f);
    const TlColor noteInk = tlMakeColor(0.6f, 0.08f, 0.04f, 1.0f);
    // The note comes first, so with the scroll at 0 it is the first thing read.
    for (const std::string& line : vc.note) WrapInto(Wide(line), textWidth, noteInk, -1, &layout.rows);
    if (!vc.note.empty()) layout.rows.push_back({L"", ink, -1});
    // A page without a file is only its note, under the controller's own title.
    if (vc.htmlFileName.empty()) {
        layout.title = vc.title;
        return layout;
    }
    // An empty address stands for a page that did not load. Past this point the address is not
    // empty, so webView is set and can be asked for its content.
    if (url.empty()) {
        layout.title = vc.htmlFileName;
        WrapInto(L"This page is missing from the game's data.", textWidth, ink, -1, &layout.rows);
        return layout;
    }
    const HtmlPageText page = ReadHtmlPageText(vc.webView->Content());
    layout.title = page.title.empty() ? vc.htmlFileName : page.title;
    layout.links = page.links;
    for (const std::string& paragraph : page.paragraphs) {
        WrapInto(Wide(paragraph), textWidth, ink, -1, &layout.rows);
        // A blank row keeps paragraphs apart; it takes a full line height in scrolling and tapping
        // too.
        layout.rows.push_back({L"", ink, -1});
    }
    if (!page.links.empty()) {
        layout.rows.push_back({L"Links:", ink, -1});
        for (size_t k = 0; k < page.links.size(); ++k) {
            const auto& [text, href] = page.links[k];
            // A link named "Terms" to terms.html is listed as "> Terms - terms.html"; one without
            // text shows its address alone.
            const std::string row = (text.empty() ? href : text + " - " + href);
            WrapInto(Wide("> " + row), textWidth, linkInk, int(k), &layout.rows);
        }
    }
    return layout;
}

// The y of row 0 when not scrolled. Rows are anchored at the middle of their letters, so the gap
// also keeps the upper half of the first row clear of the bar.
float TextTop(const DesignFrame& f) { return f.barHeight + 20.0f; }
float VisibleHeight(const DesignFrame& f) { return kDesignHeight - TextTop(f) - 8.0f; }

// With a bar 40 units high the text starts at 60 and 412 units are visible: 30 rows take 870 units
// and scroll by up to 458, while 10 rows take 290 and do not scroll.
float MaxScroll(const PageLayout& layout, const DesignFrame& f) {
    return std::max(0.0f, float(layout.rows.size()) * kLineHeight - VisibleHeight(f));
}

// Callers move scrollY freely and clamp afterwards. The limit depends on the current layout, so
// this may lay the page out again first.
void ClampScroll(WebViewController& vc, const DesignFrame& f) {
    vc.scrollY = std::clamp(vc.scrollY, 0.0f, MaxScroll(LayoutFor(vc, f), f));
}

void Quad(float x0, float y0, float x1, float y1, float depth, TlColor colour) {
    // Corners go left top, left bottom, right top, right bottom: a zigzag, not a walk around the
    // edge.
    const TlPolygon2DVertex quad[4] = {
        {x0, y0, depth, colour}, {x0, y1, depth, colour}, {x1, y0, depth, colour}, {x1, y1, depth, colour}};
    tlDrawPolygon2D(4, quad);
}

void Text(const std::wstring& text, float x, float y, TlColor colour, float scale) {
    // Blank spacer rows reach this with empty text and are not drawn.
    if (!text.empty()) tlDrawString(int(x), int(y), text.c_str(), 0, kFont, colour, kTextDepth, scale);
}

void DrawPage(WebViewController& vc, const DesignFrame& f) {
    // Clamping comes before the rows are placed, because the button scrolling in
    // HtmlPageScreenFrame is unchecked and a new note or address can change the page's length.
    ClampScroll(vc, f);
    const PageLayout& layout = LayoutFor(vc, f);
    const float right = f.left + f.width;
    // A little past both edges: the design width is rounded down from the screen's.
    Quad(f.left - 4.0f, 0.0f, right + 4.0f, kDesignHeight, kBackDepth, tlMakeColor(0.96f, 0.95f, 0.9f, 1.0f));
    // The rows under the bar, clipped to whole rows between the bar and the bottom.
    const float top = TextTop(f);
    for (size_t i = 0; i < layout.rows.size(); ++i) {
        const float y = top + float(i) * kLineHeight - vc.scrollY;
        // Draws whole rows only. With the text top at 60 and a scroll of 30, row 0 at y = 30 is
        // skipped, row 1 at 59 passes thanks to the one unit of tolerance, row 14 at 436 is the
        // last drawn, and row 15 at 465 would end at 494, past the bottom.
        if (y < top - 1.0f || y + kLineHeight > kDesignHeight) continue;
        Text(layout.rows[i].text, f.left + kMargin, y, layout.rows[i].colour, kTextScale);
    }
    // The bar: "<" and ">" at the left, the page's title, "Close" at the right.
    const TlColor bar = tlMakeColor(0.16f, 0.2f, 0.3f, 1.0f);
    const TlColor white = tlMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    const TlColor grey = tlMakeColor(0.55f, 0.58f, 0.65f, 1.0f);
    const TlColor gold = tlMakeColor(1.0f, 0.85f, 0.3f, 1.0f);
    Quad(f.left - 4.0f, 0.0f, right + 4.0f, f.barHeight, kBarDepth, bar);
    // The same 70 points that HtmlPageScreenTap tests, turned into design units so that the labels
    // stand over their touch areas.
    const float button = PointsToDesign(f, 70.0);
    const float textY = (f.barHeight - 22.0f * kTitleScale) / 2.0f;
    auto centred = [&](const std::wstring& text, float centre, TlColor colour, float scale) {
        Text(text, centre - float(MeasureWide(text, scale)) / 2.0f, textY, colour, scale);
    };
    // Asked anew each frame, so the arrows turn white or grey as soon as the view's history
    // changes.
    const bool back = vc.webView && vc.webView->CanGoBack();
    const bool forward = vc.webView && vc.webView->CanGoForward();
    centred(L"<", f.left + button / 2.0f, back ? white : grey, kTitleScale);
    centred(L">", f.left + button * 1.5f, forward ? white : grey, kTitleScale);
    centred(L"Close", right - button / 2.0f, gold, kTitleScale);
    std::wstring title = Wide(layout.title);
    // The title is centred, so the two buttons' width on the left is kept free on the right as
    // well: 640 units with 56-unit buttons leave 416. A longer title loses characters from its end
    // until it fits.
    const float room = f.width - 4.0f * button;
    while (title.size() > 1 && float(MeasureWide(title, kTitleScale)) > room) title.pop_back();
    centred(title, f.left + f.width / 2.0f, white, kTitleScale);
}

// The size in points of the view the page is touched through. It falls back to 1 x 1 when there is
// no navigation controller or its view is not loaded yet.
std::pair<double, double> NavigationViewSize(const WebViewController& vc) {
    std::shared_ptr<zvp::NavigationController> navigation = zvp::NavigationControllerOf(vc);
    if (navigation && navigation->IsViewLoaded()) {
        const zvp::Rect bounds = navigation->GetView()->Bounds();
        return {bounds.size.width, bounds.size.height};
    }
    return {1.0, 1.0};
}

// The page's navigation controller: its view is what a finger touches over the page.
class PageNavigationController : public zvp::NavigationController {
public:
    using zvp::NavigationController::NavigationController;
    // Began and moved touches share one path; Track tells them apart by each touch's phase.
    void TouchesBegan(const zvp::TouchSet& touches) override { Track(touches, false); }
    void TouchesMoved(const zvp::TouchSet& touches) override { Track(touches, false); }
    void TouchesEnded(const zvp::TouchSet& touches) override { Track(touches, true); }
    void TouchesCancelled(const zvp::TouchSet& touches) override {
        (void)touches;
        // A cancelled touch lets go of the finger without a tap; the scrolling it already did
        // stays.
        finger_ = -1;
    }

private:
    // One finger at a time: a drag scrolls the page, a tap that hardly moved presses.
    void Track(const zvp::TouchSet& touches, bool ends) {
        for (const std::shared_ptr<zvp::Touch>& touch : touches) {
            if (!touch) continue;
            const zvp::Point p = touch->LocationInView(GetView().get());
            if (touch->Phase() == zvp::TouchPhase::Began) {
                // While one finger is followed, others that come down are ignored until it lifts
                // or is cancelled.
                if (finger_ >= 0) continue;
                finger_ = touch->FingerId();
                start_ = last_ = p;
                continue;
            }
            if (touch->FingerId() != finger_) continue;
            auto vc = std::dynamic_pointer_cast<WebViewController>(TopViewController());
            const zvp::Rect bounds = GetView()->Bounds();
            const DesignFrame f = FrameOf(bounds.size.width, bounds.size.height);
            if (vc) {
                // The content follows the finger: moving down lowers scrollY, towards the page's
                // top. On a view 320 points high, 10 points down take 15 units off.
                vc->scrollY -= float((p.y - last_.y) / f.viewHeight) * kDesignHeight;
                ClampScroll(*vc, f);
            }
            last_ = p;
            if (!ends) continue;
            // Let go before the tap is handled, because the tap may close this page or lead to
            // another.
            finger_ = -1;
            // Compares the end with the start only, in points, so a drag that comes back to within
            // 12 points of where it began also counts as a tap.
            if (std::abs(p.x - start_.x) < 12 && std::abs(p.y - start_.y) < 12)
                HtmlPageScreenTap(p.x, p.y, bounds.size.width, bounds.size.height);
        }
    }
    // The id of the finger being followed, or -1 for none.
    int finger_ = -1;
    // start_ decides at the end whether the touch was a tap; last_ gives each step of a drag. Both
    // are points of the navigation view.
    zvp::Point start_{}, last_{};
};

} // namespace

WebViewController::~WebViewController() {
    // The view holds a plain pointer to this controller and is itself shared, so it could outlive
    // it and call a destroyed delegate.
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
    // The address then stays without a file, and LayoutFor shows the note alone.
    if (htmlFileName.empty()) {
        // A page of the screen's own (a link not opened): nothing to load.
    } else if (!webView->LoadFileURL(zvp::WebView::FileURLOf(path), HtmlFolder())) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Page %s not shown.", path.c_str());
    }

    // The controller owns the buttons and the buttons own these callbacks; a strong pointer in
    // them would form a cycle and the controller would never be destroyed.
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
    // The bar items are set only when a navigation controller holds this page. The drawn bar does
    // not depend on it, since HtmlPageScreenTap presses the member buttons directly.
    if (auto navigation = zvp::NavigationControllerOf(*this)) {
        navigation->TopItem().rightItem = closeButton;
        navigation->TopItem().leftItems = {backButton, forwardButton};
    }
    updateButtonStates();
}

void WebViewController::OnPresented() {
    GetView()->SetUserInteractionEnabled(true);
    // Repeated calls take the pause reason once, to match the single release on closing.
    if (holdsPause_) return;
    // From here ShownPage answers with this controller, so the page starts to be drawn and to take
    // input.
    holdsPause_ = true;
    AppActiveGame(GetAppInstance(), false, kHtmlPagePauseIndex);
}

void WebViewController::closeButtonTapped() {
    std::weak_ptr<WebViewController> self = SharedAs<WebViewController>();
    // The page sits in a navigation controller: that is what was presented.
    std::shared_ptr<zvp::ViewController> presented = zvp::NavigationControllerOf(*this);
    if (!presented) presented = SharedAs<zvp::ViewController>();
    // The pause reason goes back only when the dismissal completes, so the page is still drawn and
    // still takes input until then. If Close is pressed twice, the second completion finds
    // holdsPause_ already false and does nothing.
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

// Nothing to keep up to date here: DrawPage reads the back and forward state from the view itself.
void WebViewController::updateButtonStates() {}

// True lets the view load the address. Web addresses go to the host and others are only logged,
// and both answer false, so the view stays on its current page.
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
    // Every other game language gets the English page.
    const bool french = GameLanguageIndex == GAME_LANGUAGE_FRE;
    if (document == 0) {
        ShowWebPage(french ? "LICENSE-AGREEMENT-FRE" : "LICENSE-AGREEMENT-EN");
    } else if (document == 1) {
        ShowWebPage(french ? "Privacy-Policy-FRE" : "Privacy-Policy-EN");
    }
}

namespace {

void PresentPage(const std::shared_ptr<WebViewController>& controller, const std::string& name) {
    // Replaces the previous page's entry; if that was its last owner, its destructor gives back
    // any pause it still held. When presenting fails below, the new controller stays in the slot
    // but holds no pause, so ShownPage treats it as not shown.
    CurrentSlot() = controller;
    auto navigation = std::make_shared<PageNavigationController>(controller);
    // Over the full screen, so that the game's GL view stays on screen beneath and draws
    // the page: a presentation that took it off screen would stop the only drawing there is.
    navigation->SetModalPresentationStyle(kOverFullScreen);

    std::shared_ptr<zvp::Window> window = zvp::Window::KeyWindow();
    std::shared_ptr<zvp::ViewController> root = window ? window->RootViewController() : nullptr;
    if (!root) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "No window to show %s on.", name.c_str());
        return;
    }
    std::weak_ptr<WebViewController> weak = controller;
    // The completion calls OnPresented, so the game is paused once the page is up and not when it
    // is asked for.
    if (!root->PresentViewController(navigation, true, [weak] {
            if (auto vc = weak.lock()) vc->OnPresented();
        })) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Page %s not presented.", name.c_str());
    }
}

} // namespace

void ShowWebPage(const std::string& pageName) {
    // Made before the desktop is tried, so that a refusal can leave its reason in the note. If the
    // browser opens, this controller is simply dropped and the game is not paused.
    auto controller = std::make_shared<WebViewController>();
    controller->htmlFileName = pageName;
    if (zvp::UIApplicationShared::IsDesktopURLOpeningEnabled()) {
        // The desktop's browser shows the page beside the game, which goes on at once.
        const std::string path = PagePath(pageName);
        // With an error code the file test does not throw; a failed lookup counts as a missing
        // page.
        std::error_code ec;
        const char* reason = "the page is missing from the game's data";
        if (std::filesystem::is_regular_file(path, ec)) {
            zvp::UIApplicationShared::URLRefusal why = zvp::UIApplicationShared::URLRefusal::None;
            if (zvp::UIApplicationShared::OpenFileURLOnDesktop(zvp::WebView::FileURLOf(path), &why)) {
                Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "Page %s opened in the desktop's browser.",
                                 pageName.c_str());
                return;
            }
            reason = zvp::UIApplicationShared::DescribeURLRefusal(why);
        }
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1,
                         "Page %s could not be opened on the desktop (%s); shown here.", pageName.c_str(), reason);
        controller->note = {std::string("Not opened in the desktop's browser: ") + reason + "."};
    }
    PresentPage(controller, pageName);
}

void ShowLinkNotOpened(const std::string& url, const std::string& why) {
    Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "Link %s not opened: %s.", url.c_str(), why.c_str());
    std::vector<std::string> note = {"Link not opened: " + url, "Why: " + why + "."};
    // Changing the note also changes the layout's key, so the next frame wraps the page again with
    // the message on top; the scroll goes to 0 to bring it into view.
    if (std::shared_ptr<WebViewController> shown = ShownPage()) {
        // Said on the page the link was pressed on, above its text.
        shown->note = std::move(note);
        shown->scrollY = 0.0f;
        return;
    }
    // With no page shown, a controller without a file name carries the message: ViewDidLoad loads
    // nothing and LayoutFor shows the note under the title.
    auto controller = std::make_shared<WebViewController>();
    controller->title = "Not opened";
    controller->note = std::move(note);
    controller->note.push_back("Close returns to the game.");
    PresentPage(controller, "the link's notice");
}

// May return a page already closed; HoldsPause tells whether it is still on screen.
std::shared_ptr<WebViewController> GetCurrentWebViewController() { return CurrentSlot(); }

// ---- the page's text

namespace {

std::string LowerAscii(std::string s) {
    // The cast matters: passing a negative char to tolower is undefined, and bytes of UTF-8 text
    // can be negative.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void AppendUtf8(uint32_t code, std::string* out) {
    // Zero, surrogates and values past the Unicode range have no valid encoding and become '?'. As
    // an example of the rest, 0x20AC takes three bytes: E2 82 AC.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = '?';
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xC0 | (code >> 6));
        *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += char(0xE0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    } else {
        *out += char(0xF0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3F));
        *out += char(0x80 | ((code >> 6) & 0x3F));
        *out += char(0x80 | (code & 0x3F));
    }
}

// Text with its character references decoded and its white space collapsed to single spaces.
std::string DecodeText(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            const size_t semi = raw.find(';', i);
            // A reference may have at most nine characters between '&' and ';'. A lone ampersand,
            // as in "AT&T", fails this or the lookups below and is copied as it stands.
            if (semi != std::string::npos && semi - i <= 10) {
                const std::string name = raw.substr(i + 1, semi - i - 1);
                static const std::pair<const char*, uint32_t> kNames[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                                                          {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
                // Zero means not recognised. A non-breaking space becomes a plain one but skips
                // the collapsing below, so two in a row give two spaces.
                uint32_t code = 0;
                for (const auto& [n, v] : kNames)
                    if (name == n) code = v;
                // Numeric references: "#233" is read as decimal and "#xE9" as hexadecimal, and
                // both give the same letter.
                if (code == 0 && name.size() > 1 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    const std::string digits = name.substr(hex ? 2 : 1);
                    char* end = nullptr;
                    const unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                    // The whole of the digits must be used up, so "#12z" is refused and stays in
                    // the text as written.
                    if (end != nullptr && *end == 0 && v <= 0x10FFFF) code = uint32_t(v);
                }
                if (code != 0) {
                    AppendUtf8(code, &out);
                    // Leaves i on the semicolon; the loop's own step moves past it.
                    i = semi;
                    continue;
                }
            }
        }
        if (c == '\n' || c == '\r' || c == '\t' || c == '\f') c = ' ';
        // Drops a space at the start or after another one, so "a \n  b" becomes "a b". One space
        // can remain at the end, which Trimmed removes.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    return out;
}

std::string Trimmed(const std::string& s) {
    // Looks for spaces only, as DecodeText has already turned literal tabs and line breaks into
    // them.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The value of an attribute of a tag's inside ("a href=\"x\" ..."), or "".
std::string AttributeOf(const std::string& tag, const char* name) {
    // The name is searched in a lowered copy while values are cut from the original, so addresses
    // keep their case; both have the same length, so positions match. The name passed in must be
    // lower case.
    const std::string lower = LowerAscii(tag);
    const std::string key = name;
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // The name must follow white space, so "data-href" does not count as "href".
        if (at == 0 || !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
        size_t i = at + key.size();
        while (i < tag.size() && tag[i] == ' ') ++i;
        // A longer name with the same start is passed over: in a hreflang="en" href="x", the first
        // hit is followed by "lang", and the search goes on to the second.
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size()) return std::string();
        if (tag[i] == '"' || tag[i] == '\'') {
            const size_t end = tag.find(tag[i], i + 1);
            // Without a closing quote the value runs to the end of the tag.
            return DecodeText(tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
        }
        size_t end = i;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
        return DecodeText(tag.substr(i, end - i));
    }
    return std::string();
}

} // namespace

HtmlPageText ReadHtmlPageText(const std::string& html) {
    // Tags that break the text into paragraphs, whether they open or close. Other tags are dropped
    // and the text around them runs on, so "<b>a</b>b" reads "ab".
    static const char* const kBlocks[] = {"p",  "br",         "div", "h1",     "h2",     "h3",    "h4",      "h5",
                                          "h6", "li",         "tr",  "ul",     "ol",     "table", "section", "article",
                                          "hr", "blockquote", "pre", "header", "footer", "body",  "dt",      "dd"};
    HtmlPageText page;
    std::string raw;     // text of the paragraph being read, undecoded
    std::string linkRaw; // text of the open link
    std::string linkHref;
    bool inLink = false;
    std::string skipUntil; // inside <script>, <style> or <title>: their end tag
    std::string titleRaw;
    auto endParagraph = [&] {
        // Decoding waits until the paragraph is complete, so white space collapses across dropped
        // tags. Nested block tags produce empty paragraphs, which are left out.
        const std::string text = Trimmed(DecodeText(raw));
        if (!text.empty()) page.paragraphs.push_back(text);
        raw.clear();
    };
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const size_t next = html.find('<', i);
            const std::string chunk = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
            if (skipUntil == "title") {
                titleRaw += chunk;
            } else if (skipUntil.empty()) {
                raw += chunk;
                // A link's text goes both into the paragraph and into the list: <p>See <a
                // href="x.html">this</a></p> gives the paragraph "See this" and the link "this" to
                // x.html.
                if (inLink) linkRaw += chunk;
            }
            if (next == std::string::npos) break;
            i = next;
            continue;
        }
        // Comments are tested before tags because they may contain '>'. One that is not closed
        // swallows the rest of the page.
        if (html.compare(i, 4, "<!--") == 0) {
            const size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string::npos) break;
        std::string inside = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool ending = !inside.empty() && inside[0] == '/';
        // The name ends at the first character that is not a letter or digit, so "br/" is read as
        // "br"; a doctype gives an empty name and matches nothing.
        size_t nameEnd = ending ? 1 : 0;
        while (nameEnd < inside.size() && std::isalnum(static_cast<unsigned char>(inside[nameEnd]))) ++nameEnd;
        const std::string name = LowerAscii(inside.substr(ending ? 1 : 0, nameEnd - (ending ? 1 : 0)));
        // Inside a skipped element only its own end tag counts, so markup in a script adds no
        // paragraphs or links.
        if (!skipUntil.empty()) {
            if (ending && name == skipUntil) skipUntil.clear();
            continue;
        }
        if (!ending && (name == "script" || name == "style" || name == "title")) {
            skipUntil = name;
            continue;
        }
        if (name == "a") {
            if (!ending) {
                inLink = true;
                linkRaw.clear();
                linkHref = AttributeOf(inside, "href");
            } else if (inLink) {
                inLink = false;
                // An anchor without an address is a target, not a link, and is not listed.
                if (!linkHref.empty()) page.links.emplace_back(Trimmed(DecodeText(linkRaw)), linkHref);
            }
            continue;
        }
        for (const char* block : kBlocks) {
            if (name == block) {
                endParagraph();
                break;
            }
        }
    }
    // Text after the last block tag still forms a paragraph.
    endParagraph();
    page.title = Trimmed(DecodeText(titleRaw));
    return page;
}

// ---- the page screen

bool HtmlPageScreenTap(double x, double y, double width, double height) {
    std::shared_ptr<WebViewController> vc = ShownPage();
    if (!vc) return false;
    const DesignFrame f = FrameOf(width, height);
    const double bar = zvp::NavigationController::kBarHeight;
    // The bar is tested in points, as its height and buttons are given in points; the rows below
    // it are tested in design units.
    if (y < bar) {
        if (x >= width - 70.0) return vc->closeButton && vc->closeButton->Tap();
        if (x < 70.0) return vc->backButton && vc->backButton->Tap();
        if (x < 140.0) return vc->forwardButton && vc->forwardButton->Tap();
        return false;
    }
    const PageLayout& layout = LayoutFor(*vc, f);
    const float dy = float(y / f.viewHeight) * kDesignHeight;
    // A row's letters stand centred on its y (the font's glyphs are anchored at their middle),
    // so its band runs half a line either side of it.
    const float row = std::floor((dy - TextTop(f) + vc->scrollY) / kLineHeight + 0.5f);
    // The sign is tested before the conversion to size_t, which a negative row would not survive.
    if (row < 0.0f || size_t(row) >= layout.rows.size()) return false;
    const int link = layout.rows[size_t(row)].link;
    if (link < 0 || size_t(link) >= layout.links.size() || !vc->webView) return false;
    // A copy, so the address does not depend on the shared layout while the link is followed.
    const std::string href = layout.links[size_t(link)].second;
    // A newly followed page starts at its top; otherwise the reader's place is kept. Either way
    // the tap did hit a link, so the answer is true.
    if (vc->webView->FollowLink(href)) vc->scrollY = 0.0f;
    return true;
}

namespace {
// The buttons the page holds down (bits by button code).
uint64_t g_pageButtons = 0;
} // namespace

bool HtmlPageScreenButton(int code, bool pressed) {
    std::shared_ptr<WebViewController> vc = ShownPage();
    if (!vc || code < 0 || code >= 64) {
        // Forgets held buttons when no page is shown, so the next page does not start out
        // scrolling. A code outside 0 to 63 has no bit in the mask and is passed on too.
        g_pageButtons = 0;
        return false;
    }
    const uint64_t bit = uint64_t{1} << code;
    // The game saw this press and the page did not, so the release belongs to the game; kept here,
    // the button would stay held in the game's mask.
    if (!pressed && (g_PadMenuButtonMask & bit) && !(g_pageButtons & bit)) return false;
    // A release counts only after a press on the page, so a B already held when the page came does
    // not close it.
    const bool released = !pressed && (g_pageButtons & bit);
    g_pageButtons = pressed ? g_pageButtons | bit : g_pageButtons & ~bit;
    if (released && code == kJoyB && vc->closeButton) {
        // Cleared before closing, so a direction still held does not carry over to a later page.
        g_pageButtons = 0;
        vc->closeButton->Tap();
    }
    return true;
}

bool HtmlPageScreenFrame() {
    std::shared_ptr<WebViewController> vc = ShownPage();
    if (!vc) return false;
    const auto [w, h] = NavigationViewSize(*vc);
    const DesignFrame f = FrameOf(w, h);
    // Moves without limits; DrawPage clamps before it draws. Up and down held together cancel out.
    if (g_pageButtons & (uint64_t{1} << kJoyUp)) vc->scrollY -= kScrollPerFrame;
    if (g_pageButtons & (uint64_t{1} << kJoyDown)) vc->scrollY += kScrollPerFrame;
    DrawPage(*vc, f);
    // Comes after DrawPage, once the whole page has been drawn.
    DrawScreenFrame();
    return true;
}
