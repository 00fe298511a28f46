#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/shell/HtmlPageScreen.h"
#include "game/core/WyxBridge.h"
#include "game/hostlink/GameGlobals.h"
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
    EXPECT_EQ(navigation->ModalPresentationStyle(), 0);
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
    EXPECT_FALSE(Logged("ERROR"));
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
