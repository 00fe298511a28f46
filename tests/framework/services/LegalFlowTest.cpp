// Rule files and their addresses: the address table by URL kind and region, the country
// index, links and texts-list handlers on good, odd and hostile files, the region and
// embedded-index checks, and the three files fetched from a loopback peer and read.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/UserData.h"
#include "framework/netlib/NetworkMgr.h"
#include "tests/framework/services/LegalTestSupport.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Legal;
using zvtest::LegalTest;

// Passes true for the first argument, which makes the handler report under state 6 and mark
// STATE_LEGAL_COUNTRY_IDX. With false, as in the test of bad files below, it reports under state 7
// and marks the OTHER slot. The second argument is the tag that appears in brackets in the log.
void Feed(const std::string& text) { INTERNAL_countryJsonHandler(true, "T", text.data(), text.size()); }

TEST_F(LegalTest, AddressesFollowTheUrlKindAndTheRegionWord) {
    __wyx_legal_use_of_gdpr_type = 1;
    const struct {
        const char* region;
        // The word is not simply the region in lower case: GB gives uk, JP gives ja and BR gives
        // pt. CN and the unknown XX both end up with us.
        const char* word;
    } regions[] = {{"GB", "uk"}, {"US", "us"}, {"CN", "us"}, {"NL", "nl"}, {"JP", "ja"}, {"BR", "pt"}, {"XX", "us"}};
    for (const auto& r : regions) {
        SCOPED_TRACE(r.region);
        SetRegion(r.region);
        EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_LEGALS),
                  std::string("https://kavo-service.example.com/wp-admin/admin-ajax.php?action=legals&t=") + r.word +
                      "&game=zipvane-test");
    }
    // The country index address carries no region word, so it holds whichever region the loop
    // above left set.
    EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_COUNTRY_IDX),
              "https://kavo-service.example.com/wp-admin/admin-ajax.php?action=agegate&game=zipvane-test");

    // Kind 2 points at a plain file instead of a query and, like the index address, carries no
    // region word.
    __wyx_legal_use_of_gdpr_type = 2;
    EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_LEGALS2), "https://legal-files.example.com/test/gdpr/update_legals.json");

    __wyx_legal_use_of_gdpr_type = -2; // resolved on first use to the platform's answer, 0
    setUrlGDPR(URL_GDPR_VERSION, "https://game.test/version.json");
    setUrlGDPR(URL_GDPR_VERSION, "");
    // URL_GDPR_COUNT is the number of columns, one past the last valid one, so this address must
    // be ignored and not stored.
    setUrlGDPR(URL_GDPR_COUNT, "https://game.test/ignored.json");
    EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_VERSION), "https://game.test/version.json");
    EXPECT_EQ(INTERNAL_getUseGDPR(), 0);
    // Kind 0 knows only the addresses that the game has set, and none was set for this column.
    EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_LEGALS), "");

    __wyx_legal_use_of_gdpr_type = -1;
    // An address was set for this very column a few lines above, but kind -1 hides it: the kind is
    // looked at before any stored address.
    EXPECT_EQ(INTERNAL_getURLByType(URL_GDPR_VERSION), "");
}

TEST_F(LegalTest, CountryIndexSetsTheRuleAndBoundsOfTheMatchingRegion) {
    const struct {
        const char* name;
        const char* region;
        std::string file;
        int type;
        int lower;
        int upper;
        // State 8 speaks twice for each file. First comes how the type compares with the saved
        // one, 4 here because none was saved, then 11 plus the type number: 11 for type 0, 12 for
        // type 1, 13 for type 2. States 9 and 10 follow for the lower and upper age, with 5 when a
        // bound changed.
        std::vector<Report> heard; // state-8/9/10 reports, in order
    } cases[] = {
        {"first element's id is a prefix",
         "US",
         R"({"countries":[{"id":"u","type":"ccpa","age":14,"overAge":18}]})",
         1,
         14,
         18,
         {{8, 4}, {8, 12}, {9, 5}, {10, 5}}},
        {"an empty id matches every region",
         "DE",
         R"({"countries":[{"id":""},{"id":"de","type":"consent"}]})",
         2,
         13,
         16,
         {{8, 4}, {8, 13}}},
        {"type is case-sensitive", "US", R"({"countries":[{"id":"us","type":"CCPA"}]})", 2, 13, 16, {{8, 4}, {8, 13}}},
        {"region not in the index",
         "FR",
         R"({"countries":[{"id":"us","type":"ccpa","age":10}]})",
         2,
         13,
         16,
         {{8, 4}, {8, 13}, {9, 6}}},
        {"elements of the wrong type are skipped",
         "FR",
         R"({"countries":[7,"fr",{"id":5},{"id":"fr","type":"consent","age":"16","overAge":17}]})",
         0,
         13,
         17,
         {{8, 4}, {8, 11}, {10, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLegal();
        // The saved type and both bounds are removed so that every row starts as a first run.
        // Otherwise the type stored by the row before would turn the first report from 4 into 5 or
        // 6.
        zvp::UserDefaults::RemoveObject(kSaveRegionTypeKey);
        zvp::UserDefaults::RemoveObject("WYX_SAVE_COPPA_AGE");
        zvp::UserDefaults::RemoveObject("WYX_SAVE_END_MIDDLE_AGE");
        // Keeps only states 8 to 10, as the handler reports other states as well and the rows list
        // exact sequences.
        setCallBackLegalAge([this](TYPE_STATE_LEGAL s, TYPE_STATE_RESULT_LEGAL r) {
            if (s >= 8 && s <= 10) reports.push_back({s, r});
            return 0;
        });
        // Clears the list after the callback is set and before the file is fed, so that only
        // reports caused by the file are compared.
        reports.clear();
        SetRegion(c.region);
        Feed(c.file);
        EXPECT_EQ(INTERNAL_getSaveRegionType(), c.type);
        EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND), c.lower);
        EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_UPPER_BOUND), c.upper);
        EXPECT_EQ(reports, c.heard);
        EXPECT_TRUE(INTERNAL_IS_FINISH_STATE(STATE_LEGAL_COUNTRY_IDX));
        EXPECT_EQ(__wyx_legal_internal_State[STATE_LEGAL_COUNTRY_IDX], 0);
        EXPECT_TRUE(INTERNAL_haveMask(0x10));
    }
}

TEST_F(LegalTest, AMatchWithoutBoundsChangesOnlyTheRuleType) {
    StoreRegionType(TYPE_REGION_COPPA);
    Age::INTERNAL_setAgeTypeRange(Age::AGE_LOWER_BOUND, 15);
    Feed(R"({"countries":[{"id":"us","type":"consent"}]})");
    EXPECT_EQ(INTERNAL_getSaveRegionType(), TYPE_REGION_CONSENT);
    // The record names no ages, so the 15 set above must survive. Falling back to the usual 13
    // here would undo a bound that an earlier file had set.
    EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND), 15);
    // Result 5 stands for a type that differs from the saved one. Feeding the same file again
    // gives 6, for no change.
    EXPECT_TRUE(Heard(8, 5));
    // The same file again: nothing changed, nothing reset.
    reports.clear();
    // Set after the first file on purpose: a change of rules may clear it, and the check below
    // shows that an unchanged file leaves the user's completed consent alone.
    setUserDataInt(kLegalCompleteAllStateKey, 1);
    Feed(R"({"countries":[{"id":"us","type":"consent"}]})");
    EXPECT_TRUE(Heard(8, 6));
    EXPECT_TRUE(INTERNAL_WYX_haveUserConsent());
}

// A long file, or one nested deep where the rules do not look, is read as any other.
TEST_F(LegalTest, LongAndDeeplyNestedCountryIndexFilesAreRead) {
    // Far more levels than a parser calling itself for each bracket could be expected to fit on
    // the stack, so the file must be read without one call per level.
    const int depth = 200000;
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"long", R"({"countries":[{"id":"us","type":"consent"}],"pad":")" + std::string(2u << 20, 'x') + "\"}"},
        {"deep", R"({"countries":[{"id":"us","type":"consent"}],"x":)" + std::string(depth, '[') +
                     std::string(depth, ']') + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back in every pass. Without it the second file would find the consent type already
        // stored by the first and could pass without being read.
        StoreRegionType(TYPE_REGION_CCPA);
        SetRegion("US");
        Feed(c.file);
        EXPECT_EQ(INTERNAL_getSaveRegionType(), TYPE_REGION_CONSENT);
    }
}

TEST_F(LegalTest, BadCountryIndexFilesAreRefusedWholeAndChangeNothing) {
    const struct {
        const char* name;
        std::string file;
        bool nullData;
        int outcome;
    } cases[] = {
        {"no bytes", "", false, 27},
        {"null bytes", "x", true, 27},
        {"not JSON", "{\"countries\":[", false, 28},
        {"root is an array", R"([{"id":"us","type":"consent"}])", false, 29},
        {"countries is an object", R"({"countries":{"id":"us","type":"consent"}})", false, 29},
        {"trailing garbage", R"({"countries":[{"id":"us","type":"consent"}]} x)", false, 28},
    };
    // Stored once, before the loop, with values that no file here contains. A write by any row
    // would show in that row's checks.
    StoreRegionType(TYPE_REGION_CCPA);
    Age::INTERNAL_setAgeTypeRange(Age::AGE_LOWER_BOUND, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Both records are emptied in each pass, so every file has to produce its own report and
        // its own log line.
        log.clear();
        INTERNAL_countryJsonHandler(false, "BAD", c.nullData ? nullptr : c.file.data(),
                                    static_cast<unsigned>(c.file.size()));
        EXPECT_EQ(reports, (std::vector<Report>{{7, c.outcome}}));
        EXPECT_EQ(__wyx_legal_internal_State[STATE_LEGAL_COUNTRY_IDX_OTHER], 1);
        EXPECT_EQ(INTERNAL_getSaveRegionType(), TYPE_REGION_CCPA);
        EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND), 12);
        EXPECT_TRUE(Logged("WyxExtension ERROR : [BAD] [COUNTRY_JS] : ERROR : could not"));
    }
}

TEST_F(LegalTest, LinksFileSetsTermsAndPrivacyOnlyAsSecureWebLinks) {
    const std::string kTerm = getKavoWebsite(KAVO_WEBSITES_TERM);
    const struct {
        const char* name;
        std::string file;
        int outcome;
        // The term is what the file should leave stored, and kTerm stands for nothing stored. The
        // mask column is bit 0x80, which in this table is raised only by the file that gives both
        // links.
        std::string term;
        bool mask;
    } cases[] = {
        {"two https links", R"({"TOU":"https://legal.test/t","PP":"https://legal.test/p"})", 0, "https://legal.test/t",
         true},
        {"an empty terms link is still set", R"({"TOU":""})", 0, "", false},
        {"plain http", R"({"TOU":"http://legal.test/t"})", 28, kTerm, false},
        {"no host", R"({"TOU":"https:///etc/passwd"})", 28, kTerm, false},
        {"a command", R"({"TOU":"https://legal.test/t","PP":"open -a Calculator"})", 28, kTerm, false},
        {"a script", R"({"PP":"javascript:void 0"})", 28, kTerm, false},
        {"not an object", R"(["https://legal.test/t"])", 28, kTerm, false},
        {"members of the wrong type are missing", R"({"TOU":7,"PP":null})", 0, kTerm, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the links in memory and, on the next line, the saved terms link too, so that a
        // link accepted in one row cannot be what a later row reads back.
        INTERNAL_WYX_resetKavoWebsites();
        zvp::UserDefaults::RemoveObject(kKavoWebsiteSaveKeys[0]);
        __wyx_legal_mask_usage = 0;
        reports.clear();
        INTERNAL_legalURLJsonHandler("L", c.file.data(), static_cast<unsigned>(c.file.size()));
        EXPECT_EQ(reports, (std::vector<Report>{{13, c.outcome}}));
        // The getter falls back to the built-in address when nothing is stored, so the raw slot is
        // checked as well on the next line to tell the two situations apart.
        EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_TERM), c.term.empty() ? kTerm : c.term);
        EXPECT_EQ(__wyx_kavo_websites[0], c.term == kTerm ? "" : c.term);
        EXPECT_EQ(INTERNAL_haveMask(0x80), c.mask);
    }
    INTERNAL_WYX_resetKavoWebsites();
}

TEST_F(LegalTest, TextsListKeepsTheFirstListAndFindsEntriesByTitle) {
    EXPECT_EQ(INTERNAL_parseJSON("{}", 2), -1);
    EXPECT_EQ(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_TERM), nullptr);
    const std::string list =
        R"([{"title":"Terms of Use","link":"https://legal.test/terms","published":"Wed, 14 Jun 2017 07:00:00 GMT"},)"
        R"({"title":"Privacy Policy","link":"file:///etc/passwd"},{"title":"Terms of Use","link":"https://dup"},)"
        R"({"link":"https://untitled"},3,{"title":"FAQ","published":5}])";
    EXPECT_EQ(INTERNAL_parseJSON(list.data(), static_cast<unsigned>(list.size())), 0);
    // Six elements give three entries: the second "Terms of Use", the record without a title and
    // the bare number are left out. The duplicate's link is never used, as the first entry of a
    // title wins.
    ASSERT_EQ(__wyx_legal_list_legal_jses.size(), 3u);
    const LEGAL_JS* terms = INTERNAL_getURLFromValueMap(KAVO_WEBSITES_TERM);
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->link, "https://legal.test/terms");
    // 14 June 2017 at 07:00 GMT in seconds since 1970, which shows that the text date is read as
    // GMT and not as local time.
    EXPECT_EQ(terms->published, 1497423600);
    const LEGAL_JS* privacy = INTERNAL_getURLFromValueMap(KAVO_WEBSITES_PRIVACY);
    ASSERT_NE(privacy, nullptr);
    // Only the link is lost: the entry itself stays in the list and can still be found by its
    // title.
    EXPECT_EQ(privacy->link, "") << "a link the opener may not take is dropped";
    // The date is a number where a text is expected, so it becomes 0 and the entry is kept.
    EXPECT_EQ(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_FAQ)->published, 0);
    EXPECT_EQ(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_CONTACT), nullptr);
    const std::string other = R"([{"title":"CONTACT us"}])";
    // The second list is accepted with 0 but not taken over, so a result of 0 does not mean that
    // the entries in use came from this call.
    EXPECT_EQ(INTERNAL_parseJSON(other.data(), static_cast<unsigned>(other.size())), 0);
    EXPECT_EQ(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_CONTACT), nullptr) << "the first list stays";
}

TEST_F(LegalTest, RegionCheckResetsTheRulesWhenTheRegionIsNewOrChanged) {
    const struct {
        const char* saved;
        const char* device;
        std::vector<Report> heard;
        uint32_t mask;
        bool changedFlag;
    } cases[] = {
        {"", "US", {{1, 4}, {11, 4}, {12, 4}}, 0x4, false},
        {"US", "us", {{1, 5}, {11, 4}, {12, 4}}, 0x6, true},
        {"FR", "FR", {}, 0x100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        ResetLegal();
        setCallBackLegalAge([this](TYPE_STATE_LEGAL s, TYPE_STATE_RESULT_LEGAL r) {
            reports.push_back({s, r});
            return 0;
        });
        reports.clear();
        setUserDataString(kSaveRegionKey, c.saved);
        // Gives the reset something to wipe. After a new or changed region the type reads -1, and
        // with the same region it keeps the 0 stored here.
        StoreRegionType(TYPE_REGION_CONSENT);
        SetRegion(c.device);
        INTERNAL_changeRegionHandler("R");
        EXPECT_EQ(reports, c.heard);
        EXPECT_EQ(__wyx_legal_mask_usage, c.mask);
        EXPECT_EQ(__is_region_changed, c.changedFlag);
        EXPECT_EQ(getUserDataString(kSaveRegionKey, ""), c.device);
        EXPECT_EQ(INTERNAL_getSaveRegionType(), c.heard.empty() ? 0 : -1);
        EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND), 13);
    }
}

TEST_F(LegalTest, EmbeddedCountryIndexIsUsedOnceForEachNewVersion) {
    AgeLegal::INTERNAL_checkUseEmbeddedCountryIdxFile();
    EXPECT_EQ(__wyx_legal_mask_usage, 0x200003u);
    EXPECT_EQ(getUserDataInt(kSaveIdxCountryKey, -1), 2);
    // The mask only gathers bits, so it is cleared before each call to show what that call alone
    // sets.
    __wyx_legal_mask_usage = 0;
    AgeLegal::INTERNAL_checkUseEmbeddedCountryIdxFile();
    EXPECT_EQ(__wyx_legal_mask_usage, 0x600u);
    // Raising the version from the saved 2 to 3 is enough to have the embedded index used again,
    // with the same bits as the first time.
    setVersionTagCountryVersionEmbedded(3);
    __wyx_legal_mask_usage = 0;
    AgeLegal::INTERNAL_checkUseEmbeddedCountryIdxFile();
    EXPECT_EQ(__wyx_legal_mask_usage, 0x200003u);
}

// ---- Over the network -------------------------------------------------------------------

class LegalFilesPeerTest : public LegalTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(zvtest::startSuitePeer(peer, "../../framework/services/legal_rules_peer.py"));
    }
    static void TearDownTestSuite() { zvtest::stopSuitePeer(peer); }
    // The port is known only once the peer runs, so addresses are put together on demand and not
    // kept as constants.
    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(peer->port()) + path;
    }

    // The runtime's tick until the file arrived, within a real-time bound (the network is real).
    static std::string Fetch(const std::string& url) {
        std::string body;
        bool done = false;
        loadURLWithCallBack(
            url, [&](char* data, uint32_t size) { body.assign(data ? data : "", data ? size : 0); },
            [&](int32_t) { done = true; });
        // Measured on the steady clock rather than the host clock, which tests can pin to a chosen
        // date. The transfer is real and needs real time to pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        netlib::NetworkMgr::getInstance()->mainLoop(1.0f / 60.0f);
        EXPECT_TRUE(done) << url;
        return body;
    }

    static zvtest::LoopbackPeer* peer;
};

zvtest::LoopbackPeer* LegalFilesPeerTest::peer = nullptr;

TEST_F(LegalFilesPeerTest, TheThreeRuleFilesAreFetchedByTheirAddressesAndRead) {
    for (int column = 0; column < URL_GDPR_COUNT; ++column) {
        // The names follow the order of the URL kinds, as the column number indexes both. A new
        // kind needs its file name at the same place in this list.
        const char* names[] = {"update_version", "update_country_index", "update_legals", "legals_url"};
        setUrlGDPR(static_cast<TYPE_URL_GDPR>(column), Url(std::string("/test/gdpr/") + names[column] + ".json"));
    }
    SetRegion("US");

    const std::string index = Fetch(INTERNAL_getURLByType(URL_GDPR_COUNTRY_IDX));
    INTERNAL_countryJsonHandler(true, "NET", index.data(), static_cast<unsigned>(index.size()));
    EXPECT_EQ(INTERNAL_getSaveRegionType(), TYPE_REGION_CCPA);
    EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_UPPER_BOUND), 16);
    EXPECT_TRUE(Heard(6, 0));

    const std::string links = Fetch(INTERNAL_getURLByType(URL_GDPR_LEGALS));
    INTERNAL_legalURLJsonHandler("NET", links.data(), static_cast<unsigned>(links.size()));
    // This address comes from the links file. The texts list fetched below has its own privacy
    // entry, whose link is dropped, and that must not disturb the one set here.
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_PRIVACY), "https://legal.test/privacy");
    EXPECT_TRUE(Heard(13, 0));

    const std::string list = Fetch(INTERNAL_getURLByType(URL_GDPR_LEGALS2));
    EXPECT_EQ(INTERNAL_parseJSON(list.data(), static_cast<unsigned>(list.size())), 0);
    ASSERT_NE(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_TERM), nullptr);
    EXPECT_EQ(INTERNAL_getURLFromValueMap(KAVO_WEBSITES_PRIVACY)->link, "");

    // A deeply nested file from the same peer is read as any other: its one element is no
    // country record. A links file that is no object changes nothing.
    const std::string deep = Fetch(Url("/deep/country.json"));
    // The first index already reported state 6 with 0, so without this the check below would pass
    // on the old report.
    reports.clear();
    INTERNAL_countryJsonHandler(true, "NET", deep.data(), static_cast<unsigned>(deep.size()));
    EXPECT_TRUE(Heard(6, 0));
    const std::string shell = Fetch(Url("/shell/links.json"));
    INTERNAL_legalURLJsonHandler("NET", shell.data(), static_cast<unsigned>(shell.size()));
    EXPECT_EQ(getKavoWebsite(KAVO_WEBSITES_PRIVACY), "https://legal.test/privacy");
    // An unchanged link alone would prove little, as a download that never took place gives the
    // same result. The peer's own record shows that the file was really asked for.
    EXPECT_TRUE(peer->waitForLine([](const std::string& l) { return l == "REQ /shell/links.json"; }));
    // The links are kept in global state and would otherwise carry the peer's addresses into later
    // tests.
    INTERNAL_WYX_resetKavoWebsites();
}

} // namespace
