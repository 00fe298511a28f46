/*
 * Runs the web view against real files in a temporary folder and expects remote loads to fail. The
 * fixture is both test case and navigation delegate: it writes the pages, hands itself to the view
 * and records the questions, starts, finishes and failures reported back, so a test can compare
 * what it asked for with what the delegate heard. Links resolve against the page now shown, so a
 * page is loaded before links are followed. Script answers arrive only when the main queue is
 * drained.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/webkit/WebView.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// An empty path means the URL names no local file: another host, another scheme, a relative name
// or an encoded NUL. Query and fragment are dropped, escapes decoded and dot segments folded, so
// /a/x/../b.html gives /a/b.html, while the cut-off escape %2 stays as it stands.
TEST(WebViewTest, FileUrlsAndPaths) {
    const struct {
        const char* url;
        const char* path;
    } kCases[] = {
        {"file:///a/b.html", "/a/b.html"},
        {"file:///a%20b/c.html#top", "/a b/c.html"},
        {"file:///a/b.html?x=1", "/a/b.html"},
        {"file://localhost/a/b.html", "/a/b.html"},
        {"file:///a/x/../b.html", "/a/b.html"},
        {"/a/b.html", "/a/b.html"},
        {"file://otherhost/a.html", ""},
        {"file:///a%00b.html", ""},
        {"https://example.org/a.html", ""},
        {"relative.html", ""},
        {"", ""},
        {"file:///a%2", "/a%2"},
    };
    for (const auto& c : kCases) EXPECT_EQ(zvp::WebView::FilePathOf(c.url), c.path) << c.url;
    // Spaces, non-ASCII letters and a bare percent sign must survive the trip to a URL and back.
    for (const char* path : {"/tmp/a b/ü.html", "/x/100%.html", "/plain/page.html"})
        EXPECT_EQ(zvp::WebView::FilePathOf(zvp::WebView::FileURLOf(path)), path);
}

class WebViewFolderTest : public testing::Test, public zvp::WebNavigationDelegate {
protected:
    // The pages lie one level below the root, so outside.html is a real file that only the folder
    // limit keeps out of reach.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        root_ = dir_.Path();
        pages_ = root_ + "/html";
        for (const char* name : {"a", "b", "c", "d"})
            zvtest::WriteFile(pages_ + "/" + name + ".html", std::string("page ") + name);
        zvtest::WriteFile(root_ + "/outside.html", "outside");
        view_.SetNavigationDelegate(this);
    }
    bool DecidePolicyForNavigation(zvp::WebView&, const std::string& url) override {
        // Noted before the verdict, so asked_ counts refused navigations too.
        asked_.push_back(url);
        return url.find("forbidden") == std::string::npos;
    }
    void DidStartNavigation(zvp::WebView&) override { ++started_; }
    void DidFinishNavigation(zvp::WebView&) override { ++finished_; }
    void DidFailNavigation(zvp::WebView&, const std::string&, const std::string& error) override {
        failures_.push_back(error);
    }
    // The second argument is the folder the view may read from: pages_, not root_.
    bool Load(const char* name) { return view_.LoadFileURL(zvp::WebView::FileURLOf(pages_ + "/" + name), pages_); }
    std::string Shown() const { return view_.Content(); }

    zvtest::TempDir dir_;
    std::string root_, pages_;
    zvp::WebView view_;
    std::vector<std::string> asked_;
    std::vector<std::string> failures_;
    int finished_ = 0;
    int started_ = 0;
};

TEST_F(WebViewFolderTest, StartsOnlyAllowedLoadsAndAnswersScriptsOnTheMainQueue) {
    zvp::MainQueue::Reset();
    zvp::MainQueue::BindMainThread();
    ASSERT_TRUE(Load("a.html"));
    EXPECT_EQ(started_, 1);
    EXPECT_FALSE(view_.LoadURL("https://forbidden.test/")); // refused: never started
    EXPECT_EQ(started_, 1);
    EXPECT_FALSE(view_.LoadURL("https://allowed.test/")); // started, then fails offline
    EXPECT_EQ(started_, 2);
    EXPECT_EQ(failures_.size(), 1u);

    std::vector<std::string> answers;
    auto keep = [&](const std::string& result, const std::string& error) { answers.push_back(result + "|" + error); };
    // The test plants the answer to this one expression; the user agent and the page's body come
    // from the view itself.
    view_.SetScriptResult("window.answer", "42");
    view_.EvaluateJavaScript("navigator.userAgent", keep);
    view_.EvaluateJavaScript("document.body.innerHTML", keep);
    view_.EvaluateJavaScript("window.answer", keep);
    view_.EvaluateJavaScript("unknown()", keep);
    EXPECT_TRUE(answers.empty()); // asynchronous, as the engine is
    zvp::MainQueue::Drain();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], std::string(zvp::WebView::DefaultUserAgent()) + "|");
    // Still page a: neither the refused load nor the failed one replaced the content.
    EXPECT_EQ(answers[1], "page a|");
    EXPECT_EQ(answers[2], "42|");
    EXPECT_NE(answers[3].find("|JavaScript"), std::string::npos);
    zvp::MainQueue::Reset();
}

TEST_F(WebViewFolderTest, HistoryGoesBackAndForwardAndANewLinkDropsTheForwardPart) {
    ASSERT_TRUE(Load("a.html"));
    EXPECT_EQ(Shown(), "page a");
    EXPECT_TRUE(view_.FollowLink("b.html"));
    // No folder named sub exists, so the dots must be folded before the file is opened.
    EXPECT_TRUE(view_.FollowLink("./sub/../c.html#part"));
    EXPECT_EQ(Shown(), "page c");
    EXPECT_TRUE(view_.GoBack());
    EXPECT_TRUE(view_.GoBack());
    EXPECT_EQ(Shown(), "page a");
    EXPECT_FALSE(view_.GoBack());
    EXPECT_TRUE(view_.CanGoForward());
    EXPECT_TRUE(view_.GoForward());
    EXPECT_EQ(Shown(), "page b");
    EXPECT_TRUE(view_.FollowLink("d.html"));
    EXPECT_FALSE(view_.CanGoForward());
    EXPECT_EQ(view_.History().size(), 3u);
    // Seven loads finished: a, b, c, back to b, back to a, forward to b, then d. A step through
    // the history loads its page again.
    EXPECT_EQ(finished_, 7);
    // A fragment stays on the page and loads nothing.
    EXPECT_FALSE(view_.FollowLink("#top"));
    EXPECT_EQ(Shown(), "page d");
    EXPECT_EQ(view_.NavigationLog().back().substr(view_.NavigationLog().back().size() - 10), "d.html#top");
    EXPECT_EQ(finished_, 7);
}

TEST_F(WebViewFolderTest, ReadsStayInsideThePageFolder) {
    ASSERT_TRUE(Load("a.html"));
    std::error_code ec;
    // The link's own path lies inside the folder, so comparing names is not enough: its target
    // must be resolved.
    fs::create_symlink(root_ + "/outside.html", pages_ + "/link.html", ec);
    ASSERT_FALSE(ec);
    fs::create_directories(pages_ + "/folder.html", ec);
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(pages_ + "/d.html", zvp::WebView::kMaxPageBytes + 1, ec);
    ASSERT_FALSE(ec);
    for (const char* href : {"../outside.html", "link.html", "folder.html", "d.html", "missing.html", "/etc/passwd",
                             "https://example.org/", "forbidden.html"}) {
        EXPECT_FALSE(view_.FollowLink(href)) << href;
        EXPECT_EQ(Shown(), "page a") << href;
    }
    EXPECT_EQ(view_.History().size(), 1u);
    // The delegate refused one of them; the view failed the others, saying why.
    EXPECT_EQ(failures_.size(), 7u);
    // The first load and the eight links were each put to the delegate, and each is logged
    // whatever became of it.
    EXPECT_EQ(asked_.size(), 9u);
    EXPECT_EQ(view_.NavigationLog().size(), 9u);
    // Without a page nothing relative can be followed.
    zvp::WebView fresh;
    EXPECT_FALSE(fresh.FollowLink("a.html"));
    EXPECT_FALSE(fresh.GoBack());
    EXPECT_EQ(fresh.URL(), "");
}

} // namespace
