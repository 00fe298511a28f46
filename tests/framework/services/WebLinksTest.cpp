// Web links: the four stored links and their three sources, the regional privacy pages,
// the maker-host filter of the request function, and the legal-pages answer, parsed from
// the bytes and fetched from a loopback peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/services/WebLinks.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/uikit/Application.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using namespace WyxExtension;

// The expected links are spelled out here instead of being read from the table under test, so an
// accidental change to a shipped default shows up as a failure.
const std::string kTermDefault = "https://www.kavo.example.com/legals/english-us-terms-of-use/";
const std::string kPrivacyDefault = "https://www.kavo.example.com/legals/english-us-privacy-policy/";
const std::string kContactDefault = "https://support.example.com/hc/en-us/requests/new";
const std::string kFaqDefault = "https://www.kavo.example.com/legals/english-us-faq/";

// Writes a global that outlives the test. The fixture puts "US" in before each test and clears it
// afterwards, so a region set inside one test does not reach the next.
void SetRegion(const std::string& code) { NSLocaleLanguage::__wyx_ios_current_region_code = code; }

// Gives each test an empty defaults store in a directory of its own, the shipped links, the US
// region and a record of the log lines. The links, the region and the store are process-wide, so
// SetUp and TearDown both put them back.
class WebLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("ZV_BUILD_DIR");
        // Building a std::string from a null pointer is undefined, so the assertion has to leave
        // SetUp before the next line.
        ASSERT_NE(build, nullptr);
        dir_ = std::string(build) + "/test-tmp/weblinks-defaults";
        // A run that was cut off before TearDown leaves its saved links on disk. They would be
        // taken for links saved by this test, so the directory is emptied first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        zvp::UserDefaults::SetSettingsDir(dir_);
        zvp::UserDefaults::Reload();
        INTERNAL_WYX_resetKavoWebsites();
        SetRegion("US");
        // Attached last, so that lines logged by the set-up itself stay out of log_.
        INTERNAL_WYX_setLogObserver([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture. It must be detached before the fixture is
        // destroyed, or a later log line would be pushed into a dead vector.
        INTERNAL_WYX_setLogObserver(nullptr);
        INTERNAL_WYX_resetKavoWebsites();
        SetRegion("");
        zvp::UserDefaults::SetSettingsDir("");
        zvp::UserDefaults::Reload();
        // Removed only once the store has been pointed away from the directory and read again.
        std::filesystem::remove_all(dir_);
    }

    // A new launch: the run-time links are gone, the defaults store is read again.
    static void Restart() {
        INTERNAL_WYX_resetKavoWebsites();
        zvp::UserDefaults::Reload();
    }

    // Looks for the text anywhere inside a line, over all lines gathered since SetUp or since the
    // test last cleared log_.
    bool Logged(const std::string& part) const {
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::string dir_;
    std::vector<std::string> log_;
};

// Walks each kind down its sources: the shipped default while nothing is set, then a saved link,
// then a run-time link over the saved one, and after a restart the saved link again.
TEST_F(WebLinksTest, EachStoredLinkComesFromRunTimeThenSavedThenDefault) {
    const struct {
        KAVO_WEBSITES kind;
        const char* key;
        std::string defaultLink;
    } kinds[] = {{KAVO_WEBSITES_TERM, "SAVE_URL_TERM", kTermDefault},
                 {KAVO_WEBSITES_PRIVACY, "SAVE_URL_PRIVACY", kPrivacyDefault},
                 {KAVO_WEBSITES_CONTACT, "SAVE_URL_CONTACT", kContactDefault},
                 {KAVO_WEBSITES_FAQ, "SAVE_URL_FAQ", kFaqDefault}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(getKavoWebsite(k.kind), k.defaultLink);

        // The key is part of the link, so two kinds that shared one storage slot by mistake would
        // be caught by the comparison.
        const std::string saved = std::string("https://saved.test/") + k.key;
        setKavoWebsite(k.kind, saved, true);
        EXPECT_EQ(getKavoWebsite(k.kind), saved);
        EXPECT_EQ(zvp::UserDefaults::StringForKey(k.key).value_or(""), saved);

        // Not saved: it holds for this run only.
        setKavoWebsite(k.kind, "https://run.test/only", false);
        // The run-time link wins on reading while the store keeps the older saved one, which is
        // what the restart below relies on.
        EXPECT_EQ(getKavoWebsite(k.kind), "https://run.test/only");
        EXPECT_EQ(zvp::UserDefaults::StringForKey(k.key).value_or(""), saved);

        Restart();
        EXPECT_EQ(getKavoWebsite(k.kind), saved) << "the saved link outlives the launch";
        EXPECT_EQ(__wyx_kavo_websites[k.kind], saved) << "and becomes the run-time link";
    }
}

TEST_F(WebLinksTest, KindsOutsideTheTableGiveNothingAndStoreNothing) {
    // -1 tests the lower bound, 6 and 100 the upper one. If a new kind ever takes the value 6,
    // this list has to move with it.
    for (int kind : {-1, 6, 100}) {
        SCOPED_TRACE(kind);
        // Asks for saving on purpose: a kind that slipped past the range check could then leave a
        // key behind, and the check after the loop would find it.
        setKavoWebsite(static_cast<KAVO_WEBSITES>(kind), "https://nowhere.test/", true);
        EXPECT_EQ(getKavoWebsite(static_cast<KAVO_WEBSITES>(kind)), "");
        EXPECT_EQ(getNewLegalLink(static_cast<KAVO_WEBSITES>(kind)), "");
    }
    EXPECT_TRUE(zvp::UserDefaults::Keys().empty());
    // The regional pages are built, never stored.
    setKavoWebsite(KAVO_WEBSITES_PRIVACY_CHOICES, "https://nowhere.test/", true);
    // The link just set is ignored. The page is put together from the region, here "US", which
    // gives the "en" folder.
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_PRIVACY_CHOICES), "https://privacy.example.com/en/your-privacy-choices");
    EXPECT_TRUE(zvp::UserDefaults::Keys().empty());
}

TEST_F(WebLinksTest, RegionalPrivacyPagesTakeTheLanguageOfTheRegion) {
    const struct {
        const char* region;
        const char* language;
    } cases[] = {{"ES", "es"}, {"FR", "fr"}, {"DE", "de"}, {"IT", "it"}, {"PT", "pt-br"}, {"BR", "pt-br"},
                 {"GB", "en"}, {"UK", "en"}, {"US", "en"}, {"JP", "en"}, {"NL", "en"},    {"ZZ", "en"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        // Only the region changes between cases, with no reset, so a page remembered from the
        // previous region would fail the next case.
        SetRegion(c.region);
        const std::string base = std::string("https://privacy.example.com/") + c.language;
        EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_PRIVACY_CHOICES), base + "/your-privacy-choices");
        EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_CALIFORNIA_PRIVACY),
                  base + "/kavo-of-america-inc-privacy-policy#9-california-privacy-notice");
    }
}

// For FR, ES and DE the "en-us" part of the contact link becomes "fr", "es" or "de"; the other
// regions keep the default. "FRA" shows that the whole code must match, not just its first two
// letters.
TEST_F(WebLinksTest, LoadingTheLegalPagesLocalisesTheContactForm) {
    const struct {
        const char* region;
        std::string contact;
    } cases[] = {{"FR", "https://support.example.com/hc/fr/requests/new"},
                 {"ES", "https://support.example.com/hc/es/requests/new"},
                 {"DE", "https://support.example.com/hc/de/requests/new"},
                 {"US", kContactDefault},
                 {"IT", kContactDefault},
                 {"FRA", kContactDefault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        // The previous case may have rewritten the contact link. Without the reset, ES would start
        // from the French address, which has no "en-us" left to replace.
        INTERNAL_WYX_resetKavoWebsites();
        SetRegion(c.region);
        loadKavoPagesForGame("", nullptr);
        EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_CONTACT), c.contact);
        loadKavoPagesForGame("", nullptr); // nothing left to replace the second time
        EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_CONTACT), c.contact);
    }
}

// Region and game go into the address exactly as given: the game "a b&c" keeps its blank and its
// ampersand.
TEST_F(WebLinksTest, TheListAddressCarriesTheRegionAndGameUnescapedOnTheMakersHost) {
    EXPECT_EQ(INTERNAL_WYX_getKavoPagesURL("US", ""),
              "https://www.kavo.example.com/wp-admin/admin-ajax.php?action=legals&t=US&game=");
    EXPECT_EQ(INTERNAL_WYX_getKavoPagesURL("FR", "a b&c"),
              "https://www.kavo.example.com/wp-admin/admin-ajax.php?action=legals&t=FR&game=a b&c");
    // Hence the filter refuses it: the list request never leaves the device.
    EXPECT_NE(INTERNAL_WYX_getKavoPagesURL("US", "").find("kavo"), std::string::npos);
}

// An empty ending matches any text, even an empty one. An ending longer than the text, such as
// "abc" against "bc", must answer false and not compare from before the text's start.
TEST_F(WebLinksTest, HasEnding) {
    const struct {
        const char* text;
        const char* ending;
        bool result;
    } cases[] = {{"abc%", "%", true}, {"abc", "%", false}, {"", "", true},       {"abc", "", true},
                 {"%", "%", true},    {"", "%", false},    {"bc", "abc", false}, {"xabc", "abc", true}};
    for (const auto& c : cases) EXPECT_EQ(hasEnding(c.text, c.ending), c.result) << c.text << " / " << c.ending;
}

TEST_F(WebLinksTest, InternetStateIsThePlatformsAnswer) { EXPECT_EQ(getInternetState(), 2); }

// The terms link comes from the defaults and the privacy link from the run-time table, so both
// sources are seen to reach the system, in the order of the calls.
TEST_F(WebLinksTest, TheGameOpensTheTermsAndPrivacyPagesThroughTheSystem) {
    // The list of opened addresses is shared by the whole process, so it is cleared before use and
    // again at the end.
    zvp::UIApplicationShared::ClearOpenedURLs();
    setKavoWebsite(KAVO_WEBSITES_PRIVACY, "https://privacy.test/set-by-the-legal-flow", false);
    showURL(getKavoWebsite(KAVO_WEBSITES_TERM).c_str());
    showURL(getKavoWebsite(KAVO_WEBSITES_PRIVACY).c_str());
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(),
              (std::vector<std::string>{kTermDefault, "https://privacy.test/set-by-the-legal-flow"}));
    zvp::UIApplicationShared::ClearOpenedURLs();
}

// ---- The legal-pages answer -------------------------------------------------------------

struct Links {
    std::string term, privacy, faq;
    // Compares all three links, so a case also fails when the answer changes a link it did not
    // name.
    bool operator==(const Links&) const = default;
};
// GoogleTest prints values through this operator when a comparison fails. It has to stay in the
// namespace of Links to be found.
std::ostream& operator<<(std::ostream& os, const Links& l) {
    return os << "{term " << l.term << ", privacy " << l.privacy << ", faq " << l.faq << "}";
}
// Reads the default table itself and not getKavoWebsite, where a run-time or saved link would hide
// what the answer wrote.
Links Defaults() {
    return {__wyx_kavo_websites_default[KAVO_WEBSITES_TERM], __wyx_kavo_websites_default[KAVO_WEBSITES_PRIVACY],
            __wyx_kavo_websites_default[KAVO_WEBSITES_FAQ]};
}
// Hands a body to the data callback the way a finished download would. An empty body becomes a
// null pointer with size 0, so that case is covered too. The copy dies on return, so the callback
// may use the bytes only during the call.
void Answer(const std::string& body) {
    std::string copy = body; // the network library hands out a writable buffer
    INTERNAL_WYX_onKavoPagesLoaded(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()));
}

// Nested(2) is "[[]]". At a depth of 100000 a parser that calls itself once per level could run
// out of stack.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Puts the only matching record last, so it is found only if the whole list is walked. Each filler
// record is 29 bytes, which makes 20000 of them 580,000 bytes. The comma after the last filler is
// valid because the FAQ record follows it.
std::string ManyRecordsThenFaq(size_t count) {
    std::string body = "[";
    for (size_t i = 0; i < count; ++i) body += R"({"title":"Other","link":"x"},)";
    return body + R"({"title":"FAQ","link":"L-last"}])";
}

// Two rules are told apart here. A body that is not well-formed JSON changes nothing, even when a
// complete record comes first, as in "cut short". In a well-formed list the records are applied in
// order up to the first unusable one, and what earlier records set stays: FAQ becomes L1, the
// record without a title ends the walk, and the terms link after it is not taken.
TEST_F(WebLinksTest, LegalPagesAnswerSetsOnlyTheDefaultsItNames) {
    const Links d{kTermDefault, kPrivacyDefault, kFaqDefault};
    // One body needs the raw-string delimiter j, because its title ends in (EU) followed by a
    // quote, and that pair would close a plain raw string.
    const struct {
        const char* name;
        std::string body;
        Links expected;
    } cases[] = {
        {"FAQ then privacy policy",
         R"([{"title":"FAQ","link":"L1"},{"title":"Privacy Policy","link":"L2"}])",
         {d.term, "L2", "L1"}},
        {"the same followed by %",
         R"([{"title":"FAQ","link":"L1"},{"title":"Privacy Policy","link":"L2"}]%)",
         {d.term, "L2", "L1"}},
        {"a second record without a title stops there",
         R"([{"title":"FAQ","link":"L1"},{"link":"L2"},{"title":"Terms of Use","link":"L3"}])",
         {d.term, d.privacy, "L1"}},
        {"a title that is not a text stops", R"([{"title":5,"link":"L1"},{"title":"FAQ","link":"L2"}])", d},
        {"a record that is not an object stops", R"(["FAQ",{"title":"FAQ","link":"L1"}])", d},
        {"a matching record whose link is not a text stops",
         R"([{"title":"Terms of Use","link":"T"},{"title":"FAQ","link":7},{"title":"Privacy Policy","link":"P"}])",
         {"T", d.privacy, d.faq}},
        {"a matching record without a link stops", R"([{"title":"FAQ"},{"title":"Terms of Use","link":"T"}])", d},
        {"one title naming all three",
         R"([{"title":"FAQ, Terms of Use, Privacy Policy","link":"ALL"}])",
         {"ALL", "ALL", "ALL"}},
        {"titles are matched case-sensitively, anywhere in the title",
         R"j([{"title":"faq","link":"x"},{"title":"terms of use","link":"x"},{"title":"Our Privacy Policy (EU)","link":"P"}])j",
         {d.term, "P", d.faq}},
        {"other members are ignored",
         R"([{"id":3,"title":"Terms of Use","link":"T","extra":{"a":[1,2]}}])",
         {"T", d.privacy, d.faq}},
        {"an empty list", "[]", d},
        {"an empty object", "{}", d},
        {"an object with a title", R"({"title":"FAQ","link":"L1"})", d},
        {"a bare number", "42", d},
        {"a text", R"("FAQ")", d},
        {"null", "null", d},
        {"true", "true", d},
        {"nothing at all", "", d},
        {"only the percent sign", "%", d},
        {"two percent signs: only one is taken off", R"([{"title":"FAQ","link":"L1"}]%%)", d},
        {"cut short", R"([{"title":"FAQ","link":"L1"},{"title":"Privacy)", d},
        {"trailing bytes", R"([{"title":"FAQ","link":"L1"}] x)", d},
        {"an HTML error page", "<html><body>502 Bad Gateway</body></html>", d},
        {"not UTF-8", "[{\"title\":\"FAQ\",\"link\":\"\xff\xfe\"}]", d},
        {"nested far too deep", Nested(100000), d},
        {"nested far too deep inside a record",
         R"([{"title":"FAQ","link":"L1","x":)" + Nested(100000) + "}]",
         {d.term, d.privacy, "L1"}},
        {"a long list is walked to its end", ManyRecordsThenFaq(20000), {d.term, d.privacy, "L-last"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers write into the default table, so the reset has to restore it. Otherwise the L1
        // of the first case would still be there in the cases that expect no change.
        INTERNAL_WYX_resetKavoWebsites();
        Answer(c.body);
        EXPECT_EQ(Defaults(), c.expected);
    }
}

TEST_F(WebLinksTest, ALongOrDeepAnswerIsReadAndAMalformedOneLogged) {
    // 50000 fillers of 29 bytes make 1,450,000 bytes.
    Answer(ManyRecordsThenFaq(50000)); // over a megabyte
    EXPECT_EQ(Defaults().faq, "L-last");
    log_.clear();
    Answer(Nested(100000));
    // Depth alone is no reason to refuse an answer. This one is well formed and merely sets
    // nothing, since its only element is a list and not an object.
    EXPECT_TRUE(log_.empty());
    Answer("[{");
    // The message checks for an empty log first, because back() on an empty vector is undefined.
    EXPECT_TRUE(Logged("answer refused")) << (log_.empty() ? "" : log_.back());
}

// The answer replaces only the lowest of the three sources. FAQ has a run-time link and privacy a
// saved one, so both hide L1 and L2; terms has neither and shows L3.
TEST_F(WebLinksTest, ARunTimeOrSavedLinkStillWinsOverAnAnsweredDefault) {
    setKavoWebsite(KAVO_WEBSITES_FAQ, "https://run.test/faq", false);
    setKavoWebsite(KAVO_WEBSITES_PRIVACY, "https://saved.test/privacy", true);
    Restart();
    // Set a second time because the restart dropped the unsaved link.
    setKavoWebsite(KAVO_WEBSITES_FAQ, "https://run.test/faq", false);
    Answer(
        R"([{"title":"FAQ","link":"L1"},{"title":"Privacy Policy","link":"L2"},{"title":"Terms of Use","link":"L3"}])");
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_FAQ), "https://run.test/faq");
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_PRIVACY), "https://saved.test/privacy");
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_TERM), "L3");
}

// ---- Over the network -------------------------------------------------------------------

class LegalPagesPeerTest : public WebLinksTest {
protected:
    // One peer serves the whole suite. The tests therefore share its record of requests and must
    // compare counts or wait for particular lines, not expect an empty record.
    static void SetUpTestSuite() {
        // The peer lives beside this test, not among the shared peers.
        ASSERT_TRUE(zvtest::startSuitePeer(peer, "../../framework/services/legal_pages_peer.py"));
    }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }

    static std::string Url(const std::string& pathAndQuery) {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + pathAndQuery;
    }
    // The list address of this edition with the maker's host swapped for the peer.
    static std::string ListUrlOnPeer(const std::string& region, const std::string& game) {
        const std::string url = INTERNAL_WYX_getKavoPagesURL(region, game);
        // Cuts by length, so the constant must be exactly the start of the address, scheme
        // included and without a closing slash. For FR and "two" what remains is
        // /wp-admin/admin-ajax.php?action=legals&t=FR&game=two, which no longer holds the filtered
        // word and so can be sent.
        return Url(url.substr(std::string(kKavoWebServiceHost).size()));
    }

    // The runtime's tick, as the framework's per-frame update would run it, until the
    // condition holds or a real-time bound passes (the network is real).
    static bool TickUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        // The bound is measured on the steady clock and not by counting ticks: each tick is told
        // that 1/60 s has passed, while the real pause is about a millisecond.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
            // Tested after the tick and before the deadline, so at least one tick runs and a
            // result arriving in the last one still counts.
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static zvtest::LoopbackPeer* peer;
};

zvtest::LoopbackPeer* LegalPagesPeerTest::peer = nullptr;

// The filter looks for the lower-case word anywhere in the address, path and query included. The
// peer's host is a bare number, so the path alone decides each case: "/a-kavo-b" is held back,
// "/KAVO" goes out.
TEST_F(LegalPagesPeerTest, TheMakerWordInTheAddressKeepsTheRequestOnTheDevice) {
    const struct {
        const char* path;
        bool sent;
    } cases[] = {{"/kavo", false},     {"/x?site=www.kavo.example.com", false},
                 {"/a-kavo-b", false}, {"/KAVO", true},
                 {"/Kavo", true},      {"/kav-o", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Earlier cases have already left REQ lines at the peer, so a refused request is shown by
        // an unchanged count.
        const size_t before = peer->countLines("REQ ");
        std::vector<std::string> calls;
        loadURLWithCallBack(
            Url(c.path), [&](char*, uint32_t size) { calls.push_back("data " + std::to_string(size)); },
            [&](int32_t status) { calls.push_back("status " + std::to_string(status)); });
        if (c.sent) {
            // A successful load makes two calls, first the status and then the data, so the wait
            // is for both.
            ASSERT_TRUE(TickUntil([&] { return calls.size() == 2; }));
            EXPECT_EQ(calls, (std::vector<std::string>{"status 0", "data 4"}));
            EXPECT_TRUE(peer->waitForLine([&](const std::string& l) { return l == std::string("REQ ") + c.path; }));
        } else {
            // Long enough for a request to have reached the peer and come back.
            TickUntil([] { return false; }, std::chrono::milliseconds(300));
            // A refusal is silent: neither callback runs. A caller cannot tell it from a slow
            // answer by the status, unlike a failed request, which reports -1.
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(peer->countLines("REQ "), before);
        }
    }
}

// The game name selects the peer's answer. "broken" and "object" still report status 0, because
// the status speaks for the transfer and not for the content; they simply leave the defaults
// alone.
TEST_F(LegalPagesPeerTest, TheListFetchedFromThePeerSetsTheDefaults) {
    const struct {
        const char* game;
        Links expected;
    } cases[] = {{"two", {kTermDefault, "https://privacy.test/L2", "https://faq.test/L1"}},
                 {"percent", {kTermDefault, "https://privacy.test/L2", "https://faq.test/L1"}},
                 {"broken", {kTermDefault, kPrivacyDefault, kFaqDefault}},
                 {"object", {kTermDefault, kPrivacyDefault, kFaqDefault}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        INTERNAL_WYX_resetKavoWebsites();
        std::vector<int32_t> statuses;
        // The real handler is passed as the data callback, so the path from the received bytes to
        // the default table runs as a whole.
        loadURLWithCallBack(ListUrlOnPeer("FR", c.game), INTERNAL_WYX_onKavoPagesLoaded,
                            [&](int32_t status) { statuses.push_back(status); });
        // The data callback runs in the same tick, right after the status.
        ASSERT_TRUE(TickUntil([&] { return !statuses.empty(); }));
        EXPECT_EQ(statuses, std::vector<int32_t>{0});
        EXPECT_EQ(Defaults(), c.expected);
        // The peer reports the query it received, which shows that region and game survived the
        // trip.
        const std::string query = std::string("QUERY action=legals t=FR game=") + c.game;
        EXPECT_TRUE(peer->waitForLine([&](const std::string& l) { return l == query; }));
    }
}

// Covers two kinds of failure, a page the peer does not have and a port where nothing listens.
// Both report -1 exactly once and leave the defaults unchanged.
TEST_F(LegalPagesPeerTest, AFailedRequestLeavesTheLinksAsTheyWere) {
    std::vector<int32_t> statuses;
    loadURLWithCallBack(Url("/missing"), INTERNAL_WYX_onKavoPagesLoaded,
                        [&](int32_t status) { statuses.push_back(status); });
    ASSERT_TRUE(TickUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<int32_t>{-1});
    EXPECT_EQ(Defaults(), (Links{kTermDefault, kPrivacyDefault, kFaqDefault}));

    // Nobody listening: the same.
    statuses.clear();
    loadURLWithCallBack("http://127.0.0.1:" + std::to_string(zvtest::unusedLoopbackPort()) + "/",
                        INTERNAL_WYX_onKavoPagesLoaded, [&](int32_t status) { statuses.push_back(status); });
    // This waits for the second request only because the list was emptied above. With the earlier
    // -1 still in it, the condition would hold at the first tick.
    ASSERT_TRUE(TickUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, std::vector<int32_t>{-1});
    EXPECT_EQ(Defaults(), (Links{kTermDefault, kPrivacyDefault, kFaqDefault}));
}

} // namespace
