#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/app/shell/HtmlPageScreen.h"
#include "tests/support/FakeDesktopOpener.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/hostlink/GameGlobals.h"
#include "platform/uikit/Application.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/TempFolders.h"

namespace {

using WyxExtension::App;

int g_musicPauses = 0;
int g_musicResumes = 0;
void RecordMusic(bool resume, int) { ++(resume ? g_musicResumes : g_musicPauses); }

const char* const kPages[] = {"license-agreement-en", "license-agreement-fre", "privacy-policy-en",
                              "privacy-policy-fre"};

class HtmlPageScreenTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        zvtest::FrameworkTest::SetUp();
        g_musicPauses = g_musicResumes = 0;
        SetMusicPauseResumeBridge(&RecordMusic);
        App::setActiveGameFunc(&OnActiveGame);
        for (const char* page : kPages)
            zvtest::WriteFile(
                folders_.Data(std::string("html/") + page + ".html"),
                std::string("<html><body>") + page + " <a href=\"privacy-policy-en.html\">privacy</a></body></html>");
        zvtest::WriteFile(folders_.Data("secret.txt"), "not a page");
        window_ = zvp::Window::Create(zvp::Rect(0, 0, 667, 375));
        root_ = std::make_shared<zvp::ViewController>();
        window_->SetRootViewController(root_);
        window_->MakeKeyAndVisible();
    }
    void TearDown() override {
        GameLanguageIndex = GAME_LANGUAGE_ENG;
        SetMusicPauseResumeBridge(nullptr);
        root_.reset();
        window_.reset();
        zvtest::FrameworkTest::TearDown();
    }
    static uint32_t Mask() { return App::__wyx_g_flag_pause_reason; }
    static std::string Page() {
        auto vc = GetCurrentWebViewController();
        return vc && vc->webView ? vc->webView->URL() : std::string();
    }
    static bool Shows(const char* page) {
        const std::string url = Page();
        const std::string tail = std::string("/data/html/") + page + ".html";
        return url.size() >= tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0;
    }

    zvtest::TempFolders folders_;
    std::shared_ptr<zvp::Window> window_;
    std::shared_ptr<zvp::ViewController> root_;
};

TEST_F(HtmlPageScreenTest, FrenchPagesOnlyForFrench) {
    for (int language = 0; language < kGameLanguageCount; ++language) {
        SCOPED_TRACE(language);
        GameLanguageIndex = static_cast<GameLanguage>(language);
        const bool french = language == GAME_LANGUAGE_FRE;
        for (int document : {0, 1}) {
            OpenLegalDocument(GetAppInstance(), document);
            auto vc = GetCurrentWebViewController();
            ASSERT_NE(vc, nullptr);
            EXPECT_EQ(vc->htmlFileName, document == 0 ? (french ? "LICENSE-AGREEMENT-FRE" : "LICENSE-AGREEMENT-EN")
                                                      : (french ? "Privacy-Policy-FRE" : "Privacy-Policy-EN"));
            EXPECT_TRUE(Shows(kPages[document * 2 + (french ? 1 : 0)])) << Page();
            EXPECT_NE(vc->webView->Content().find(kPages[document * 2 + (french ? 1 : 0)]), std::string::npos);
            vc->closeButton->Tap();
            EXPECT_EQ(Mask(), 0u);
        }
    }
    // Other document numbers show nothing.
    auto last = GetCurrentWebViewController();
    for (int document : {2, -1, 11}) OpenLegalDocument(GetAppInstance(), document);
    EXPECT_EQ(GetCurrentWebViewController(), last);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
}

TEST_F(HtmlPageScreenTest, ThePagePausesTheGameUntilClosed) {
    OpenLegalDocument(GetAppInstance(), 0);
    auto vc = GetCurrentWebViewController();
    ASSERT_NE(vc, nullptr);
    auto navigation = std::dynamic_pointer_cast<zvp::NavigationController>(root_->PresentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->TopViewController(), vc);
    EXPECT_EQ(navigation->ModalPresentationStyle(), 5); // over the full screen: the GL view stays beneath
    EXPECT_EQ(navigation->TopItem().rightItem, vc->closeButton);
    ASSERT_EQ(navigation->TopItem().leftItems.size(), 2u);
    EXPECT_EQ(navigation->TopItem().leftItems[0]->Title(), "<");
    EXPECT_EQ(navigation->TopItem().leftItems[1]->Title(), ">");
    EXPECT_EQ(vc->closeButton->Title(), "Close");
    EXPECT_EQ(vc->closeButton->Width(), 70);
    EXPECT_EQ(vc->webView->AutoresizingMask(), 18u);
    EXPECT_EQ(vc->SupportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(vc->PrefersStatusBarHidden());

    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE));
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(IsTouchDisabled());
    EXPECT_EQ(g_musicPauses, 1);

    EXPECT_TRUE(vc->closeButton->Tap());
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
    EXPECT_EQ(Mask(), 0u);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(IsTouchDisabled());
    EXPECT_EQ(g_musicResumes, 1);

    // A second close (a late tap) takes nothing away twice.
    vc->closeButtonTapped();
    EXPECT_EQ(g_musicResumes, 1);
    EXPECT_EQ(Mask(), 0u);
    EXPECT_FALSE(App::isGamePause());
}

TEST_F(HtmlPageScreenTest, PauseReasonsStayInPairs) {
    // A second page while one is shown is not presented and adds no reason.
    OpenLegalDocument(GetAppInstance(), 0);
    auto first = GetCurrentWebViewController();
    OpenLegalDocument(GetAppInstance(), 1);
    auto second = GetCurrentWebViewController();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->HoldsPause());
    EXPECT_FALSE(second->HoldsPause());
    EXPECT_EQ(g_musicPauses, 1);
    first->closeButton->Tap();
    EXPECT_EQ(Mask(), 0u);

    // The game's music picker and the page overlap: the page takes only its own reason away.
    AppActiveGame(GetAppInstance(), false, 0);
    OpenLegalDocument(GetAppInstance(), 1);
    GetCurrentWebViewController()->closeButton->Tap();
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_MUSIC_PICKER));
    AppActiveGame(GetAppInstance(), true, 0);
    EXPECT_EQ(Mask(), 0u);

    // A page that goes away while shown (its window gone, the slot taken by the next page)
    // gives its reason back.
    OpenLegalDocument(GetAppInstance(), 0);
    std::weak_ptr<WebViewController> shown = GetCurrentWebViewController();
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE));
    root_.reset();
    window_.reset();
    zvp::Window::RemoveAllWindows();
    ShowWebPage("Privacy-Policy-EN"); // no window: not shown, but it takes the slot
    EXPECT_TRUE(shown.expired());
    EXPECT_EQ(Mask(), 0u);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_EQ(g_musicPauses, g_musicResumes);
}

TEST_F(HtmlPageScreenTest, LinksBackForwardAndTheWayOut) {
    zvp::UIApplicationShared::ClearOpenedURLs();
    OpenLegalDocument(GetAppInstance(), 0);
    auto vc = GetCurrentWebViewController();
    ASSERT_TRUE(Shows("license-agreement-en"));
    EXPECT_FALSE(vc->webView->CanGoBack());

    EXPECT_TRUE(vc->webView->FollowLink("privacy-policy-en.html"));
    EXPECT_TRUE(Shows("privacy-policy-en"));
    EXPECT_TRUE(vc->backButton->Tap());
    EXPECT_TRUE(Shows("license-agreement-en"));
    EXPECT_TRUE(vc->forwardButton->Tap());
    EXPECT_TRUE(Shows("privacy-policy-en"));
    vc->forwardButton->Tap(); // nothing further
    EXPECT_TRUE(Shows("privacy-policy-en"));

    // Web addresses leave through the host's opener and are not loaded in the view.
    EXPECT_FALSE(vc->webView->FollowLink("https://example.org/terms"));
    EXPECT_TRUE(Shows("privacy-policy-en"));
    ASSERT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs()[0], "https://example.org/terms");
    // Files beside the page folder and other schemes are not reached.
    for (const char* href : {"../secret.txt", "/etc/passwd", "file:///etc/passwd", "javascript:alert(1)",
                             "mailto:someone@example.org", "../html/../secret.txt"}) {
        EXPECT_FALSE(vc->webView->FollowLink(href)) << href;
        EXPECT_TRUE(Shows("privacy-policy-en")) << href;
    }
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);

    vc->closeButton->Tap();
    EXPECT_EQ(Mask(), 0u);
}

TEST_F(HtmlPageScreenTest, AMissingPageStillClosesAndResumes) {
    ShowWebPage("No-Such-Page");
    auto vc = GetCurrentWebViewController();
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(vc->webView->URL(), "");
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE));
    vc->closeButton->Tap();
    EXPECT_EQ(Mask(), 0u);
}

} // namespace

// What the game's own screen shows of a page: the title, the text as paragraphs, the links
// listed; whatever the page holds, the reader neither fails nor reads past its end.
TEST(HtmlPageTextTest, TextParagraphsAndLinksOfAPage) {
    struct Case {
        const char* name;
        const char* html;
        const char* title;
        std::vector<std::string> paragraphs;
        std::vector<std::pair<std::string, std::string>> links;
    };
    const Case cases[] = {
        {"a kit page",
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Privacy Policy</title>"
         "<style>p { color: red }</style><script>var a = '<p>no</p>';</script></head>\n"
         "<body><h1>Privacy\n  Policy</h1>\n<p>We keep   your <b>records</b> on this device.</p>"
         "<!-- <p>hidden</p> --><p>See <a href=\"license-agreement-en.html\">the licence</a> or "
         "<A HREF='https://example.org/x?a=1&amp;b=2'>our site</A>.</p></body></html>",
         "Privacy Policy",
         {"Privacy Policy", "We keep your records on this device.", "See the licence or our site."},
         {{"the licence", "license-agreement-en.html"}, {"our site", "https://example.org/x?a=1&b=2"}}},
        {"character references",
         "<p>Fish &amp; chips &lt;3 &#65;&#x42; &eacute;&nbsp;x</p>",
         "",
         {"Fish & chips <3 AB &eacute; x"},
         {}},
        {"line breaks and lists", "a<br>b<ul><li>one</li><li>two</li></ul>", "", {"a", "b", "one", "two"}, {}},
        {"a link without an address is text", "<p><a name=\"top\">Top</a></p>", "", {"Top"}, {}},
        {"an unterminated tag ends the text", "<p>kept</p><p>lost <a href=\"x", "", {"kept", "lost"}, {}},
        {"an unterminated comment", "<p>kept</p><!-- never closed <p>lost</p>", "", {"kept"}, {}},
        {"empty", "", "", {}, {}},
        {"bad UTF-8 and references stay bytes",
         "<p>\xFF\xFE &#0; &#99999999; &#xZZ;</p>",
         "",
         {"\xFF\xFE &#0; &#99999999; &#xZZ;"},
         {}},
    };
    for (const Case& c : cases) {
        const HtmlPageText page = ReadHtmlPageText(c.html);
        EXPECT_EQ(page.title, c.title) << c.name;
        EXPECT_EQ(page.paragraphs, c.paragraphs) << c.name;
        EXPECT_EQ(page.links, c.links) << c.name;
    }
}

// With the desktop opener allowed (--open-urls) the page opens in the desktop's browser, as
// the file's URL alone given to xdg-open, and the game goes on: nothing is presented over
// it and it is not paused.
TEST_F(HtmlPageScreenTest, OnTheDesktopThePageOpensInTheBrowserAndTheGameGoesOn) {
    zvtest::FakeDesktopOpener opener(folders_.Root() + "/opener");
    zvp::UIApplicationShared::ClearOpenedURLs();
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(true);

    OpenLegalDocument(GetAppInstance(), 1);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
    EXPECT_EQ(Mask(), 0u);
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(HtmlPageScreenFrame()) << "no page screen: the game's own frame runs";
    // A page the kit lacks is shown in the game instead, where it says so and closes.
    ShowWebPage("No-Such-Page");
    EXPECT_NE(root_->PresentedViewController(), nullptr);
    GetCurrentWebViewController()->closeButton->Tap();
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);

    const std::string calls = opener.WaitForCalls();
    const std::string url = zvp::WebView::FileURLOf(folders_.Data("html/privacy-policy-en.html"));
    EXPECT_EQ(calls, "1|" + url + "\n");
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(), std::vector<std::string>{url});
}

// A link that did not open is said on the page screen: over the page it was pressed on, or
// on a page of its own that pauses the game and closes as a page does; a page the desktop
// could not open shows here and says why.
TEST_F(HtmlPageScreenTest, ALinkNotOpenedIsSaidOnThePageScreen) {
    auto says = [](const std::shared_ptr<WebViewController>& vc, const std::string& text) {
        for (const std::string& line : vc->note)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    ShowLinkNotOpened("https://www.example.com/", "links are kept closed in this run");
    auto own = GetCurrentWebViewController();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(root_->PresentedViewController(), nullptr);
    EXPECT_TRUE(own->htmlFileName.empty());
    EXPECT_TRUE(says(own, "https://www.example.com/"));
    EXPECT_TRUE(says(own, "links are kept closed in this run"));
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE));
    EXPECT_TRUE(HtmlPageScreenFrame()) << "drawn as a page is";
    own->closeButton->Tap();
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);

    // Pressed on a shown page: that page stays and says it above its text.
    OpenLegalDocument(GetAppInstance(), 1);
    auto page = GetCurrentWebViewController();
    ShowLinkNotOpened("https://example.org/more", "the desktop has no xdg-open to open links with");
    EXPECT_EQ(GetCurrentWebViewController(), page);
    EXPECT_TRUE(Shows("privacy-policy-en"));
    EXPECT_TRUE(says(page, "https://example.org/more"));
    page->closeButton->Tap();

    // The desktop asked to open the page but with no opener there: shown here, saying why.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", folders_.Root().c_str(), 1);
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(true);
    OpenLegalDocument(GetAppInstance(), 0);
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    ::setenv("PATH", savedPath.c_str(), 1);
    auto shown = GetCurrentWebViewController();
    EXPECT_TRUE(Shows("license-agreement-en"));
    EXPECT_TRUE(says(shown, "no xdg-open")) << (shown->note.empty() ? "" : shown->note[0]);
    shown->closeButton->Tap();
}

// Only a percent-encoded file URL reaches the opener, and only when the host allows it.
TEST(DesktopFileOpenerTest, OnlyPlainFileURLsWhenAllowed) {
    zvp::UIApplicationShared::ClearOpenedURLs();
    EXPECT_FALSE(zvp::UIApplicationShared::OpenFileURLOnDesktop("file:///tmp/a.html")) << "not allowed";
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(true);
    for (const std::string& url :
         {std::string("https://example.org/"), std::string("file://host/a.html"), std::string("file:///"),
          std::string("file:///a b.html"), std::string("file:///a;rm -rf.html"), std::string("file:///a$(id).html"),
          std::string("file:///a\0b.html", 16)})
        EXPECT_FALSE(zvp::UIApplicationShared::OpenFileURLOnDesktop(url)) << url;
    zvp::UIApplicationShared::SetDesktopURLOpeningEnabled(false);
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
}

// The page screen's bar: "Close" at the right closes, "<" and ">" at the left step through
// the page's history; a tap between them does nothing.
TEST_F(HtmlPageScreenTest, TheBarsButtonsAnswerTaps) {
    OpenLegalDocument(GetAppInstance(), 0);
    auto vc = GetCurrentWebViewController();
    ASSERT_TRUE(vc->webView->FollowLink("privacy-policy-en.html"));
    const double w = 667, h = 375;
    EXPECT_FALSE(HtmlPageScreenTap(300, 20, w, h));
    EXPECT_TRUE(HtmlPageScreenTap(30, 20, w, h));
    EXPECT_TRUE(Shows("license-agreement-en"));
    EXPECT_TRUE(HtmlPageScreenTap(100, 20, w, h));
    EXPECT_TRUE(Shows("privacy-policy-en"));
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE));
    EXPECT_TRUE(HtmlPageScreenTap(w - 10, 20, w, h));
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
    EXPECT_FALSE(HtmlPageScreenTap(w - 10, 20, w, h)) << "no page, nothing to tap";
}

// A controller's or the keyboard's buttons over the page: B closes it on its release, and
// neither the press nor the release reaches the game beneath; a button the game saw pressed
// before the page came still has its release reach the game.
TEST_F(HtmlPageScreenTest, ButtonsCloseThePageAndNeverReachTheGameBeneath) {
    tlPadMenuReset();
    EXPECT_FALSE(HtmlPageScreenButton(kJoyB, true)) << "no page: the game's";
    EXPECT_FALSE(HtmlPageScreenButton(kJoyB, false));
    tlPadMenuButton(kJoyA, true); // held as the page opens
    OpenLegalDocument(GetAppInstance(), 1);
    EXPECT_TRUE(HtmlPageScreenButton(kJoyDown, true));
    EXPECT_TRUE(HtmlPageScreenButton(kJoyDown, false));
    EXPECT_FALSE(HtmlPageScreenButton(kJoyA, false)) << "the game's own press ends in the game";
    EXPECT_TRUE(HtmlPageScreenButton(kJoyB, true));
    EXPECT_EQ(Mask(), static_cast<uint32_t>(App::PAUSE_AGE_GATE)) << "the press alone does not close";
    EXPECT_TRUE(HtmlPageScreenButton(kJoyB, false));
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
    EXPECT_EQ(g_PadMenuButtonMask & (uint64_t{1} << kJoyB), 0u) << "the game never saw B";
    EXPECT_FALSE(HtmlPageScreenButton(kJoyB, true)) << "closed: the game's again";
    tlPadMenuReset();
}

// A finger on the page's screen: a tap on the listed link opens the linked page, a drag
// scrolls and presses nothing, a tap on Close closes.
TEST_F(HtmlPageScreenTest, AFingerFollowsTheListedLinkAndClosesThePage) {
    OpenLegalDocument(GetAppInstance(), 0);
    auto vc = GetCurrentWebViewController();
    ASSERT_TRUE(Shows("license-agreement-en"));
    auto tap = [&](int finger, double x, double y) {
        window_->SendTouch(finger, zvp::TouchPhase::Began, zvp::Point{x, y});
        window_->SendTouch(finger, zvp::TouchPhase::Ended, zvp::Point{x, y});
    };
    // Without fonts the page's text is one row per paragraph and link: the fixture's page is
    // one paragraph, a blank row, "Links:" and the link, rows 29 design units apart from
    // 20 units under the bar, each row's letters centred on its y.
    const double bar = zvp::NavigationController::kBarHeight;
    const double row = 29.0 * 375.0 / 480.0, top = bar + 20.0 * 375.0 / 480.0;
    window_->SendTouch(1, zvp::TouchPhase::Began, zvp::Point{300, top + row * 3});
    window_->SendTouch(1, zvp::TouchPhase::Moved, zvp::Point{300, top + row * 3 - 40});
    window_->SendTouch(1, zvp::TouchPhase::Ended, zvp::Point{300, top + row * 3 - 40});
    EXPECT_TRUE(Shows("license-agreement-en")) << "a drag presses nothing";
    tap(2, 300, top + row * 3 - row * 0.4); // the top of the link's letters
    EXPECT_TRUE(Shows("privacy-policy-en"));
    vc->backButtonTapped();
    ASSERT_TRUE(Shows("license-agreement-en"));
    tap(2, 300, top + row * 3 + row * 0.4); // their bottom
    EXPECT_TRUE(Shows("privacy-policy-en"));
    EXPECT_EQ(vc->scrollY, 0.0f);
    tap(3, 667 - 10, 20);
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(root_->PresentedViewController(), nullptr);
}
