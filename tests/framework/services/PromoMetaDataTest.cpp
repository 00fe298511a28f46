// The grid's metadata: the version router, the document's records, the image choice by
// screen, and the fetch and image loads against a loopback peer.
#include <filesystem>

#include "framework/services/AdServerCommunicator.h"
#include "platform/app/Application.h"
#include "platform/image/PngWriter.h"
#include "platform/uikit/Application.h"
#include "platform/webkit/WebView.h"
#include "tests/support/TempDir.h"

#include <rapidjson/document.h>
#include "framework/core/Utilities.h"
#include "tests/framework/services/PromoTestSupport.h"

namespace {

using namespace WyxExtension;

// The parser takes a pointer because null is a valid "no text" input. The text dies when this
// returns, so the metadata handed back must own its strings.
std::shared_ptr<KwqPromoMetaData> Parse(const std::string& json) {
    const std::string text = json;
    return KwqPromoDataParser().parseMetaData(&text);
}

// One ad record with a single main image of the given size.
std::string Ad(const std::string& name, int w = 1920, int h = 1080, const std::string& extra = "") {
    // Yields a bare member, "A":{...}, with no comma or outer braces, for the caller to splice
    // into a document. Whatever is passed as extra lands after the image list and has to start
    // with its own comma.
    return "\"" + name + "\":{\"enabled\":false,\"storelink\":\"https://store.test/" + name +
           "\",\"iconimage\":{\"width\":64,\"height\":64,\"url\":\"http://img.test/" + name +
           "-icon.png\"},\"mainimages\":[{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) +
           ",\"url\":\"http://img.test/" + name + "-main.png\"}]" + extra + "}";
}

// Parser tests need no peer: they feed text in and read back metadata and log lines. The version
// 1.12 set here is above the "1.0" router key used by most documents, so that key is chosen unless
// a test sets another version.
class PromoParserTest : public zvtest::PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        KwqPromoConfig::setRouterPropertyName("router");
        KwqPromoConfig::setAppVersion("1.12");
    }
};

// Keys are compared part by part as numbers, so 1.10 ranks above 1.9 although it sorts lower as
// text. App 1.12 therefore takes "1.10", 1.9.5 takes "1.9", 3 falls back to "2.0", and 1.0 is
// below every key and gets nothing.
TEST_F(PromoParserTest, VersionRouterPicksEqualOrGreatestSmallerKey) {
    const std::string doc =
        "{\"router\":{\"1.9\":\"a\",\"1.10\":\"b\",\"2.0\":\"c\"},"
        "\"a\":{\"Ads\":[\"A\"]},\"b\":{\"Ads\":[\"B\"]},\"c\":{\"Ads\":[\"C\"]}," +
        Ad("A") + "," + Ad("B") + "," + Ad("C") + "}";
    const struct {
        const char* app;
        const char* ad; // "" when the parse fails
    } cases[] = {{"1.12", "B"}, {"2.0", "C"}, {"1.9.5", "A"}, {"3", "C"}, {"1.0", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        KwqPromoConfig::setAppVersion(c.app);
        log.clear();
        auto meta = Parse(doc);
        if (*c.ad == 0) {
            EXPECT_EQ(meta, nullptr);
            EXPECT_TRUE(Logged("KwqPromoDataParser:parseMetaData: missing metaRoot specified from router"));
        } else {
            ASSERT_NE(meta, nullptr);
            ASSERT_EQ(meta->allAds.size(), 1u);
            EXPECT_EQ(meta->allAds[0]->adName, c.ad);
        }
    }
    EXPECT_LT(KwqPromoCompareVersions("1.9", "1.10"), 0);
    // Leading zeros do not count, so 010 equals 10, while a trailing letter ranks a part above the
    // same number without it.
    EXPECT_EQ(KwqPromoCompareVersions("1.010", "1.10"), 0);
    EXPECT_GT(KwqPromoCompareVersions("1.10a", "1.10"), 0);
}

// One unusable ad must not cost the others. Of the six names listed, four fail for different
// reasons and are dropped, and A and B survive in the order of the "Ads" list.
TEST_F(PromoParserTest, DocumentRecordsAndSkippedAds) {
    const std::string doc =
        "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[\"A\",\"Gone\",\"NoLink\",\"NoIcon\",\"NoMain\",\"B\"],"
        "\"SystemEnabled\":false,\"FirstAd\":\"B\"},"
        "\"PressToPlayString\":{\"default\":\"PLAY\",\"xx\":\"other\"}," +
        Ad("A") + "," + Ad("B") +
        ",\"NoLink\":{\"enabled\":1,\"storelink\":\"\",\"iconimage\":{},\"mainimages\":[]},"
        "\"NoIcon\":{\"enabled\":1,\"storelink\":\"https://s.test\",\"mainimages\":[]},"
        "\"NoMain\":{\"enabled\":1,\"storelink\":\"https://s.test\",\"iconimage\":{\"url\":\"x\"},\"mainimages\":[]}}";
    auto meta = Parse(doc);
    ASSERT_NE(meta, nullptr);
    // The document holds SystemEnabled as false, and the flag is still expected to be true. The
    // last document of this test has no such member and no ads, and gives false.
    EXPECT_TRUE(meta->isSystemEnabled);
    EXPECT_EQ(meta->firstAd, "B");
    EXPECT_EQ(meta->pressToPlayString, "PLAY");
    ASSERT_EQ(meta->allAds.size(), 2u);
    EXPECT_EQ(meta->allAds[0]->adName, "A");
    EXPECT_EQ(meta->allAds[1]->adName, "B");
    // Both surviving ads carry "enabled": false, so that member does not decide whether an ad is
    // listed.
    EXPECT_EQ(meta->allAds[1]->storeURL, "https://store.test/B");
    ASSERT_NE(meta->allAds[0]->iconTexture, nullptr);
    EXPECT_EQ(meta->allAds[0]->iconTexture->URL, "http://img.test/A-icon.png");
    // The local file name is the cache key of the URL. The image cache uses the same function to
    // name its files, so the two have to agree for a downloaded picture to be found again.
    EXPECT_EQ(meta->allAds[0]->iconTexture->localFileName, KwqPromoCacheKey("http://img.test/A-icon.png"));
    EXPECT_TRUE(Logged("KwqPromoDataParser:parseMetaData: missing ad Gone"));
    EXPECT_TRUE(Logged("KwqPromoDataParser:parseAdData: missing store link in ad: NoLink"));
    EXPECT_TRUE(Logged("KwqPromoDataParser:parseAdData: no iconimage in ad: NoIcon"));
    // The unusable icon of NoMain is logged, the empty main list is not.
    EXPECT_TRUE(Logged("KwqPromoDataParser:parseTexture: ad is missing width and heigh information"));

    // Names that are not texts are missing ads: logged and skipped, the rest kept.
    log.clear();
    const std::string oddNames =
        "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[7,\"A\",null,{\"x\":1},[\"B\"],\"B\"],\"FirstAd\":5}," + Ad("A") +
        "," + Ad("B") + "}";
    auto odd = Parse(oddNames);
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->allAds.size(), 2u);
    EXPECT_EQ(odd->allAds[0]->adName, "A");
    EXPECT_EQ(odd->allAds[1]->adName, "B");
    // A FirstAd that is not text is treated like a bad list entry: logged as a missing ad and left
    // empty, without failing the document.
    EXPECT_EQ(odd->firstAd, "");
    // Entries that are not text appear in the log as compact JSON, so the expected lines hold no
    // spaces and keep the quotes of inner strings.
    for (const char* line :
         {"missing ad 7", "missing ad null", "missing ad {\"x\":1}", "missing ad [\"B\"]", "missing ad 5"}) {
        EXPECT_TRUE(Logged(std::string("KwqPromoDataParser:parseMetaData: ") + line)) << line;
    }

    // An empty list is a valid document. It gives metadata without ads, where a missing "Ads"
    // member gives null.
    auto empty = Parse("{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[]}}");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->allAds.empty());
    EXPECT_FALSE(empty->isSystemEnabled);
    EXPECT_EQ(empty->pressToPlayString, "");
}

// These faults reach the document's structure and cost the whole parse, unlike an ad that can be
// skipped. A width of the wrong type belongs here, whereas an absent width, as in the previous
// test, costs one image and a log line.
TEST_F(PromoParserTest, BadDocumentsGiveNothingAndALine) {
    const struct {
        const char* name;
        std::string doc;
        // Matched as a part of a logged line, so the rows ending in "Exception " leave the wording
        // after it free. In the "no Ads" row the line names the chosen router key, 1.0, and not
        // the root m.
        const char* line; // "" when no line is expected
    } cases[] = {
        {"not json", "{\"router\":", ""},
        {"no router", "{}", "KwqPromoDataParser:parseMetaData: missing router"},
        {"root is a list", "[1,2]", "KwqPromoDataParser:parseMetaData: Exception "},
        {"router is a list", "{\"router\":[1]}", "KwqPromoDataParser:parseMetaData: Exception "},
        {"missing meta root", "{\"router\":{\"1.0\":\"m\"}}", "KwqPromoDataParser:parseMetaData: missing metaRoot m"},
        {"no Ads", "{\"router\":{\"1.0\":\"m\"},\"m\":{}}",
         "KwqPromoDataParser:parseMetaData: missing Ads array in metaRoot 1.0"},
        {"Ads is text", "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":\"A\"}}",
         "KwqPromoDataParser:parseMetaData: Exception "},
        {"ad is a list", "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[\"A\"]},\"A\":[]}",
         "KwqPromoDataParser:parseMetaData: Exception "},
        {"width is an object",
         "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[\"A\"]},\"A\":{\"enabled\":1,\"storelink\":\"s\",\"iconimage\":"
         "{\"width\":{},\"height\":1,\"url\":\"u\"},\"mainimages\":[]}}",
         "KwqPromoDataParser:parseMetaData: Exception "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(Parse(c.doc), nullptr);
        if (*c.line == 0) {
            // Text that is not JSON at all fails silently, so the log must be completely empty and
            // not merely lack a certain line.
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_TRUE(LoggedContaining(c.line));
        }
    }
    EXPECT_EQ(KwqPromoDataParser().parseMetaData(nullptr), nullptr);
}

// Odd answers of the grid server: deep nesting, a long body, keys holding a NUL.
TEST_F(PromoParserTest, DeepLongAndNulKeyedDocumentsAreReadByWholeKey) {
    // 140,000 nested brackets: the parse keeps them off the call stack.
    const std::string deep = "{\"router\":" + std::string(140000, '[') + std::string(140000, ']') + "}";
    // The router is well-formed JSON here but an array, so parsing succeeds and the type check
    // refuses it. The next line fails earlier, in the parse itself, after 200,000 opening
    // brackets.
    EXPECT_EQ(Parse(deep), nullptr);                     // no version router
    EXPECT_EQ(Parse(std::string(200000, '[')), nullptr); // unterminated as well

    // A long document is read as a short one with the same members.
    const std::string small = "{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[]}";
    // The short text lacks its final brace, so a member can be appended before closing it. The
    // padding alone is as long as the download limit, which puts the whole document above it.
    const std::string big = small + ",\"pad\":\"" + std::string(kPromoMaxDocumentBytes, 'x') + "\"}";
    const auto shortMeta = Parse(small + "}");
    const auto longMeta = Parse(big);
    // Compares the two outcomes with each other instead of demanding success: what matters is that
    // length alone changes nothing.
    EXPECT_EQ(shortMeta == nullptr, longMeta == nullptr);
    if (shortMeta && longMeta) { EXPECT_EQ(shortMeta->allAds.size(), longMeta->allAds.size()); }

    // A router key with a NUL inside: the chosen key is looked up whole, so neither the
    // text before the NUL nor a null member is used.
    KwqPromoConfig::setAppVersion("2");
    EXPECT_EQ(Parse("{\"router\":{\"1\\u0000\":0}}"), nullptr);
    // Version 2 admits both keys, and "1" followed by NUL and x is expected to win over plain "1".
    // A lookup cut at the NUL would end at "m" or "wrong", whose ad lists are empty, so finding
    // one ad proves that whole names were used.
    auto meta = Parse(
        "{\"router\":{\"1\\u0000x\":\"m\\u0000n\",\"1\":\"wrong\"},"
        "\"m\\u0000n\":{\"Ads\":[\"A\"]},\"m\":{\"Ads\":[]},\"wrong\":{\"Ads\":[]}," +
        Ad("A") + "}");
    ASSERT_NE(meta, nullptr);
    ASSERT_EQ(meta->allAds.size(), 1u);
    EXPECT_EQ(meta->allAds[0]->adName, "A");
    // The same document nested within the bound still reads.
    const std::string nested =
        "{\"router\":{\"1\":\"m\"},\"m\":{\"Ads\":[],\"x\":" + std::string(20, '[') + std::string(20, ']') + "}}";
    EXPECT_NE(Parse(nested), nullptr);
}

// Once a fuzzing find: a router 140,000 arrays deep (280 KB), refused under every application
// version without its depth reaching the call stack. Kept here rather than in the fuzzers'
// corpus, where every run would parse it whole before exploring anything.
TEST_F(PromoParserTest, ARouterNestedFarDeeperThanAnyStackIsRefusedUnderEveryVersion) {
    const std::string deep = "{\"router\":" + std::string(140000, '[') + std::string(140000, ']') + "}";
    // Ten characters open the document, 280,000 brackets follow and one brace closes it, which
    // makes 280,011. The check guards against a slip in building the text, which would quietly
    // test something else.
    ASSERT_EQ(deep.size(), 280011u);
    // The result must not depend on the version, not even on an empty one, because the router's
    // type is checked before any key is compared.
    for (const char* version : {"1.0", "0", "2.10", "1", "9.9.9", ""}) {
        SCOPED_TRACE(version);
        KwqPromoConfig::setAppVersion(version);
        log.clear();
        EXPECT_EQ(Parse(deep), nullptr);
        EXPECT_TRUE(Logged("KwqPromoDataParser:parseMetaData: Exception the version router is not an object"));
    }
    // The same depth below a document that is otherwise whole: read past, the ads still come.
    KwqPromoConfig::setAppVersion("1.0");
    // The deep value sits beside "Ads" under a name the parser does not use. It has to be parsed
    // and released without recursion, but its contents affect nothing.
    const auto meta = Parse("{\"router\":{\"1.0\":\"m\"},\"m\":{\"Ads\":[\"A\"],\"x\":" + std::string(140000, '[') +
                            std::string(140000, ']') + "}," + Ad("A") + "}");
    ASSERT_NE(meta, nullptr);
    ASSERT_EQ(meta->allAds.size(), 1u);
    EXPECT_EQ(meta->allAds[0]->adName, "A");

    // The same depth as an entry of "Ads" and as "FirstAd": each is a missing ad, whose line
    // carries the entry whole, and the ads that follow still come.
    const std::string list = std::string(140000, '[') + "{\"k\":[1,\"t\",null,true]}" + std::string(140000, ']');
    // Logging a bad entry means writing it out again as JSON, so here the writer has to cope with
    // the depth as well as the reader.
    const struct {
        const char* name;
        std::string meta;
    } nestedAds[] = {
        {"an ad entry", "{\"Ads\":[" + list + ",\"A\"]}"},
        {"FirstAd", "{\"FirstAd\":" + list + ",\"Ads\":[\"A\"]}"},
    };
    for (const auto& c : nestedAds) {
        SCOPED_TRACE(c.name);
        log.clear();
        const auto ads = Parse("{\"router\":{\"1.0\":\"m\"},\"m\":" + c.meta + "," + Ad("A") + "}");
        ASSERT_NE(ads, nullptr);
        ASSERT_EQ(ads->allAds.size(), 1u);
        EXPECT_EQ(ads->allAds[0]->adName, "A");
        // The list was written compactly, with no spaces, so that the re-serialised entry can
        // equal it character for character.
        EXPECT_TRUE(Logged("KwqPromoDataParser:parseMetaData: missing ad " + list));
    }
}

// The search goes from the given language to "default" to an empty string. A text in some other
// language is never borrowed: with only "xx" present, "zz" gets nothing.
TEST_F(PromoParserTest, PressToPlayFallsBackToDefaultThenEmpty) {
    const std::string lang = NSLocaleLanguage::currentLanguageCode();
    rapidjson::Document d;
    d.Parse(("{\"PressToPlayString\":{\"" + lang + "\":\"mine\",\"default\":\"def\"}}").c_str());
    KwqPromoDataParser p;
    EXPECT_EQ(p.findPressToPlayString(&d, lang), "mine");
    EXPECT_EQ(p.findPressToPlayString(&d, "zz"), "def");
    d.Parse("{\"PressToPlayString\":{\"xx\":\"other\"}}");
    EXPECT_EQ(p.findPressToPlayString(&d, "zz"), "");
    d.Parse("{}");
    EXPECT_EQ(p.findPressToPlayString(&d, "zz"), "");
}

// Ratios are height over width in whole hundredths. 1920 x 1080 gives 56 and matches the screen
// exactly; 2048 x 1536 gives 75 and a square 100, so 4x3 wins by 19 against 44. On equal ratios
// the height nearer to 1242 wins, so 1200 beats 750.
TEST_F(PromoParserTest, MainImageChoiceByScreen) {
    // 736 x 414 points at 3x: 2208 x 1242 pixels, target ratio 56.
    EXPECT_EQ(GRID_MPScreenResolution().width, 2208);
    EXPECT_EQ(GRID_MPScreenResolution().height, 1242);
    auto choose = [](const std::string& list) -> std::string {
        rapidjson::Document d;
        d.Parse(list.c_str());
        auto t = KwqPromoDataParser::parseMainImage(&d);
        // The URL is copied out before the JSON document goes away, and "none" stands for a null
        // result, which lets the table hold plain strings.
        return t ? t->URL : std::string("none");
    };
    // Some rows guard the arithmetic. The image of -5 by -3 has a positive ratio, so each side
    // needs its own sign check. The one 134,217,728 high has a ratio of over 13 thousand million
    // hundredths, too large for 32 bits. Sizes given as text count like numbers.
    const struct {
        const char* name;
        const char* list;
        const char* url;
    } cases[] = {
        {"exact ratio first", R"([{"width":1920,"height":1080,"url":"hd"},{"width":2048,"height":1536,"url":"4x3"}])",
         "hd"},
        {"exact ratio last", R"([{"width":2048,"height":1536,"url":"4x3"},{"width":1920,"height":1080,"url":"hd"}])",
         "hd"},
        {"closest ratio", R"([{"width":1000,"height":1000,"url":"sq"},{"width":2048,"height":1536,"url":"4x3"}])",
         "4x3"},
        {"same ratio, closer height",
         R"([{"width":1000,"height":750,"url":"small"},{"width":1600,"height":1200,"url":"big"}])", "big"},
        {"same ratio, same distance keeps the earlier",
         R"([{"width":100,"height":75,"url":"first"},{"width":"100","height":"75","url":"second"}])", "first"},
        {"zero and negative sizes refused",
         R"([{"width":0,"height":1080,"url":"zero"},{"width":1920,"height":0,"url":"flat"},{"width":-5,"height":-3,"url":"neg"}])",
         "none"},
        {"a tall narrow image is still a candidate", R"([{"width":1,"height":134217728,"url":"tall"}])", "tall"},
        {"a tall narrow image loses to a closer ratio",
         R"([{"width":1,"height":2147483647,"url":"tall"},{"width":2048,"height":1536,"url":"4x3"}])", "4x3"},
        {"unusable entries skipped", R"([{"url":"nosize"},{"width":1,"height":1},{"width":40,"height":30,"url":"ok"}])",
         "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose(c.list), c.url);
    }
}

// The sides are swapped so that the longer one becomes the width, 667 x 375, and at scale 2 the
// resolution is 1334 x 750.
TEST_F(PromoParserTest, ScreenMetricsAreLandscapeAndKeptOnceComputed) {
    SetScreen(375, 667, 2.0); // reported portrait: the grid's interface is landscape
    EXPECT_EQ(GRID_MPInterfaceOrientation(), 3);
    EXPECT_EQ(GRID_MPScreenBounds().width, 667);
    EXPECT_EQ(GRID_MPScreenBounds().height, 375);
    EXPECT_EQ(GRID_MPDeviceScaleFactor(), 2.0);
    // The bounds and the scale have been read by now, but the resolution has not. That it still
    // gives 1334 and not 1024 shows that it is built from the kept values.
    zvp::Screen::SetMain(zvp::Size{1024, 768}, 1.0); // a later change does not reach the caches
    EXPECT_EQ(GRID_MPScreenResolution().width, 1334);
    EXPECT_EQ(GRID_MPScreenResolution().height, 750);
}

// The status bar's value counts only while a scene is active in the foreground. Otherwise the
// answer is the fixed 3, whatever the status bar says.
TEST_F(PromoParserTest, InterfaceOrientationIsTheActiveScenesElseLandscapeRight) {
    const int saved = zvp::UIApplicationShared::StatusBarOrientation();
    zvp::UIApplicationShared::SetStatusBarOrientation(4);
    EXPECT_EQ(GRID_MPInterfaceOrientation(), 3) << "no application runs: no foreground-active scene";
    int active4 = 0, active3 = 0, resigned = 0;
    zvp::ApplicationRunOptions options;
    // One frame is enough, since every sample is taken in the hook before the first tick, and the
    // limit makes ApplicationMain return.
    options.frameLimit = 1;
    options.beforeTick = [&](zvp::Application& app, uint64_t) {
        active4 = GRID_MPInterfaceOrientation();
        zvp::UIApplicationShared::SetStatusBarOrientation(3);
        active3 = GRID_MPInterfaceOrientation();
        // Set back to 4 before resigning, so that the 3 read afterwards can only be the fallback
        // and not the status bar's own value.
        zvp::UIApplicationShared::SetStatusBarOrientation(4);
        app.ResignActive();
        resigned = GRID_MPInterfaceOrientation();
    };
    zvp::ApplicationMain(std::make_unique<zvp::ApplicationDelegate>(), options);
    // The orientation is shared by the whole process, so it is restored before the checks that
    // follow.
    zvp::UIApplicationShared::SetStatusBarOrientation(saved);
    EXPECT_EQ(active4, 4);
    EXPECT_EQ(active3, 3);
    EXPECT_EQ(resigned, 3);
}

// ---- Over the network -------------------------------------------------------------------

class Recorder : public AdServerCommunicatorDelegate {
public:
    // A null response means that the body arrived but was not readable text. It is recorded under
    // a marker, so that it cannot be confused with an empty body.
    void communicatorDidReceiveAdResponse(const std::string* response) override {
        ++responses;
        text = response ? *response : std::string("<no text>");
    }
    void communicatorDidFailWithError(const PromoError& e) override {
        ++failures;
        error = e;
    }
    // Counters instead of flags, so a callback delivered twice or both outcomes for one request
    // would show. Tests also wait on their sum, which lets an unexpected failure end the wait at
    // once.
    int responses = 0;
    int failures = 0;
    std::string text;
    PromoError error;
};

// Runs a script as a local HTTP server over a folder inside the test's temporary directory.
// Requests go through the real network code, and the peer's log shows what was sent.
class PromoPeerTest : public zvtest::PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        root = dir + "/www";
        std::filesystem::create_directories(root);
        zvtest::WriteFile(root + "/info", "{\"doc\":1}");
        // A lone 0xe9 byte at the end is not valid UTF-8, so this body cannot become a string. It
        // exercises the path where the delegate receives null.
        zvtest::WriteFile(root + "/latin1", std::string("caf\xe9"));
        WritePicture(root + "/a.png", 4, 3, 0xff);
        WritePicture(root + "/b c.png", 2, 2, 0x20);
        // The signature is right and the rest is not, so recognising the file type is not enough:
        // the failure has to come from decoding.
        zvtest::WriteFile(root + "/broken.png", "\x89PNG\r\n\x1a\n not really");
        ASSERT_TRUE(peer.start("../../framework/services/promo_peer.py", {"--root", root}));
    }
    // Returns void because gtest's ASSERT macros need it. A failure here leaves this helper only,
    // and SetUp carries on. Red is the channel that tells the two pictures apart, and alpha is
    // opaque throughout.
    static void WritePicture(const std::string& path, int w, int h, uint8_t red) {
        zvp::RgbaImage image;
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<size_t>(w * h * 4), 0);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = red;
            image.pixels[i + 3] = 0xff;
        }
        ASSERT_TRUE(zvp::WritePng(path, image));
    }
    // The port is known only after the peer has started. The path must begin with a slash and be
    // escaped already, as in /b%20c.png for the file "b c.png".
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(peer.port()) + path; }

    std::string root;
    zvtest::LoopbackPeer peer;
};

TEST_F(PromoPeerTest, FetchSendsTheUserAgentAndReportsTheText) {
    // The recorder is declared before the communicator that holds its address, so it is destroyed
    // after it. The other network tests keep the same order.
    Recorder rec;
    AdServerCommunicator comm(&rec);
    comm.loadURL(Url("/info"));
    ASSERT_TRUE(TickUntil([&] { return rec.responses + rec.failures > 0; }));
    EXPECT_EQ(rec.responses, 1);
    EXPECT_EQ(rec.text, "{\"doc\":1}");
    EXPECT_FALSE(comm.loading);
    EXPECT_TRUE(Logged(std::string("GRID WKWebView Result ") + zvp::WebView::DefaultUserAgent()));
    // The log proves that the user agent was read, and the peer's line proves that it was sent.
    // The peer writes its line in another process, hence the wait.
    EXPECT_TRUE(peer.waitForLine(
        [](const std::string& l) { return l == std::string("REQ /info UA=") + zvp::WebView::DefaultUserAgent(); }));

    // The user agent is read once per communicator.
    log.clear();
    comm.loadURL(Url("/latin1"));
    ASSERT_TRUE(TickUntil([&] { return rec.responses == 2; }));
    // Text that cannot be decoded is still a response and not a failure, so the response counter
    // rises and the error stays unset.
    EXPECT_EQ(rec.text, "<no text>");
    EXPECT_FALSE(LoggedContaining("GRID WKWebView"));
}

TEST_F(PromoPeerTest, CookiesSetByTheServerComeBackWithTheNextRequest) {
    Recorder rec;
    AdServerCommunicator comm(&rec);
    comm.loadURL(Url("/set-cookie"));
    // The second request must wait for the first answer, because the cookie arrives with it.
    // Started together, both requests would go out without one.
    ASSERT_TRUE(TickUntil([&] { return rec.responses > 0; }));
    comm.loadURL(Url("/info"));
    ASSERT_TRUE(TickUntil([&] { return rec.responses > 1; }));
    EXPECT_TRUE(peer.waitForLine([](const std::string& l) { return l == "HDR /set-cookie cookie=- cache=-"; }));
    EXPECT_TRUE(peer.waitForLine([](const std::string& l) { return l == "HDR /info cookie=zv_grid=42 cache=-"; }));
}

// An HTTP error completes normally on the wire and is turned into a failure by the communicator,
// under its own error domain with the status as the code. A refused connection keeps the domain of
// the network layer, so callers can tell the two apart.
TEST_F(PromoPeerTest, StatusOf400OrMoreIsAnErrorAndTransportErrorsPassThrough) {
    Recorder rec;
    AdServerCommunicator comm(&rec);
    comm.loadURL(Url("/missing"));
    ASSERT_TRUE(TickUntil([&] { return rec.responses + rec.failures > 0; }));
    EXPECT_EQ(rec.failures, 1);
    EXPECT_EQ(rec.responses, 0);
    EXPECT_EQ(rec.error.code, 404);
    EXPECT_EQ(rec.error.localizedDescription, "Status code 404.");
    EXPECT_EQ(rec.error.domain, kAdServerCommunicatorErrorDomain);

    // Nothing listens on this port, so the connection itself fails and no status code exists.
    comm.loadURL("http://127.0.0.1:" + std::to_string(zvtest::unusedLoopbackPort()) + "/info");
    ASSERT_TRUE(TickUntil([&] { return rec.failures == 2; }));
    EXPECT_EQ(rec.error.domain, netlib::network::kUrlErrorDomain);
}

TEST_F(PromoPeerTest, CancelDeliversNothing) {
    Recorder rec;
    AdServerCommunicator comm(&rec);
    comm.loadURL(Url("/info"));
    // Without this tick the cancel would hit only the wait for the user agent. With it, a request
    // is really under way.
    Tick(); // the user agent arrives and the request starts
    comm.cancel();
    EXPECT_FALSE(comm.loading);
    // Silence can be shown only by waiting: a late answer gets 300 ms of running loop in which to
    // arrive wrongly.
    TickFor(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.responses + rec.failures, 0);
}

TEST_F(PromoPeerTest, ImagesDownloadDecodeAndComeFromTheCacheTheSecondTime) {
    struct Result {
        int calls = 0;
        PromoImage image;
        bool failed = false;
        PromoImageCacheType type = PromoImageCacheType::None;
    };
    // The callback keeps a raw pointer to a Result on the test's stack, so each load has to be
    // waited for before that Result goes out of scope.
    auto load = [&](const std::string& path, Result* r) {
        PromoImageLoader::sharedLoader().loadImageWithURL(
            Url(path),
            [r](const PromoImage& image, const std::vector<uint8_t>&, const PromoError* e, PromoImageCacheType t) {
                ++r->calls;
                r->image = image;
                r->failed = e != nullptr;
                r->type = t;
            });
    };
    Result a, b, missing, broken;
    load("/a.png", &a);
    load("/b%20c.png", &b);
    load("/nothere.png", &missing);
    load("/broken.png", &broken);
    // All four loads run side by side and may finish in any order, so the wait is for every
    // callback, including those that fail.
    ASSERT_TRUE(TickUntil([&] { return a.calls && b.calls && missing.calls && broken.calls; }));
    ASSERT_NE(a.image, nullptr);
    EXPECT_EQ(a.image->pixelWidth, 4);
    EXPECT_EQ(a.image->pixelHeight, 3);
    EXPECT_EQ(a.image->rgba[0], 0xff);
    EXPECT_EQ(a.type, PromoImageCacheType::None);
    ASSERT_NE(b.image, nullptr);
    EXPECT_EQ(b.image->rgba[0], 0x20);
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.image, nullptr);
    EXPECT_TRUE(broken.failed);
    // Finished loads, failed ones too, have to leave the loader's running set.
    EXPECT_EQ(PromoImageLoader::sharedLoader().runningCount(), 0u);
    EXPECT_TRUE(
        std::filesystem::exists(PromoImageCache::sharedImageCache().diskPathForKey(KwqPromoCacheKey(Url("/a.png")))));

    // Second load: the pictures come from memory, then (memory dropped) from disk; the
    // missing one is asked for again. The peer may log a request after its answer has
    // arrived: the first round's lines are all in before the second round is counted.
    for (const char* first : {"REQ /a.png", "REQ /b%20c.png", "REQ /nothere.png", "REQ /broken.png"})
        ASSERT_TRUE(peer.waitForLine([first](const std::string& l) { return l.rfind(first, 0) == 0; })) << first;
    // Marks where the second round begins in the peer's log. Lines counted from here on belong to
    // repeated requests.
    const size_t before = peer.lines().size();
    Result a2, missing2;
    load("/a.png", &a2);
    load("/nothere.png", &missing2);
    ASSERT_TRUE(TickUntil([&] { return a2.calls && missing2.calls; }));
    EXPECT_EQ(a2.type, PromoImageCacheType::Memory);
    // A failure is not remembered, so the same URL goes to the network again, while the picture
    // that worked does not.
    EXPECT_TRUE(missing2.failed);
    // Dropping memory leaves the files in place, so the next load must come from disk and decode
    // the stored bytes again, which the width check confirms.
    PromoImageCache::sharedImageCache().clearMemory();
    Result a3;
    load("/a.png", &a3);
    ASSERT_TRUE(TickUntil([&] { return a3.calls > 0; }));
    EXPECT_EQ(a3.type, PromoImageCacheType::Disk);
    ASSERT_NE(a3.image, nullptr);
    EXPECT_EQ(a3.image->pixelWidth, 4);
    ASSERT_TRUE(peer.waitForLine([](const std::string& l) { return l.rfind("REQ /nothere.png", 0) == 0; }));
    // Leaves time for a wrongly repeated request for /a.png to show up in the log before its
    // absence is counted.
    TickFor(std::chrono::milliseconds(100));
    const auto lines = peer.lines();
    size_t aAgain = 0, missingAgain = 0;
    for (size_t i = before; i < lines.size(); ++i) {
        aAgain += lines[i].rfind("REQ /a.png", 0) == 0;
        missingAgain += lines[i].rfind("REQ /nothere.png", 0) == 0;
    }
    EXPECT_EQ(aAgain, 0u);
    EXPECT_EQ(missingAgain, 1u);
}

// Bodies beyond the bounds end as errors, whether the server announces their length or not.
TEST_F(PromoPeerTest, OversizedBodiesAreRefusedByLengthAndByBytesReceived) {
    // One byte over the limit, served as a file of known length. The /stream/ paths send the given
    // number of bytes without announcing a length, so there the limit can be noticed only while
    // receiving.
    zvtest::WriteFile(root + "/big-doc", std::string(kPromoMaxDocumentBytes + 1, ' '));
    zvtest::WriteFile(root + "/big.png", std::string(PromoImageCache::kMaxEncodedBytes + 1, 'p'));
    Recorder rec;
    AdServerCommunicator comm(&rec);
    for (const std::string& path :
         {std::string("/big-doc"), "/stream/" + std::to_string(kPromoMaxDocumentBytes + 4096)}) {
        SCOPED_TRACE(path);
        // One communicator serves both rounds, so failures are counted from the value at the start
        // of the round. This also shows that a refused body does not block the next request.
        const int before = rec.failures;
        comm.loadURL(Url(path));
        ASSERT_TRUE(TickUntil([&] { return rec.responses + rec.failures > before; }));
        EXPECT_EQ(rec.failures, before + 1);
        EXPECT_EQ(rec.error.code, netlib::network::kUrlErrorDataLengthExceedsMaximum);
        EXPECT_FALSE(comm.loading);
    }
    EXPECT_EQ(rec.responses, 0);
    comm.loadURL(Url("/stream/100")); // within the bound, no length: read to the close
    ASSERT_TRUE(TickUntil([&] { return rec.responses > 0; }));
    EXPECT_EQ(rec.text, std::string(100, 'x'));

    for (const std::string& path :
         {std::string("/big.png"), "/stream/" + std::to_string(PromoImageCache::kMaxEncodedBytes + 4096)}) {
        SCOPED_TRACE(path);
        // These locals are captured by reference and live for one round only, so the wait below
        // also ensures that the callback has finished with them.
        int calls = 0;
        int64_t code = 0;
        PromoImageLoader::sharedLoader().loadImageWithURL(
            Url(path),
            [&](const PromoImage& image, const std::vector<uint8_t>&, const PromoError* e, PromoImageCacheType) {
                ++calls;
                EXPECT_EQ(image, nullptr);
                code = e ? e->code : 0;
            });
        ASSERT_TRUE(TickUntil([&] { return calls > 0; }));
        EXPECT_EQ(code, netlib::network::kUrlErrorDataLengthExceedsMaximum);
    }
}

using PromoImageCacheBounds = zvtest::PromoTest;

// Memory is limited by picture count and by bytes, the disk by file count. Memory drops what was
// used longest ago, and the disk drops its oldest files.
TEST_F(PromoImageCacheBounds, LeastRecentlyUsedPicturesLeaveMemoryAndOldestFilesLeaveDisk) {
    auto& cache = PromoImageCache::sharedImageCache();
    // The cache is shared by the whole process. Pictures or files left by another test would spoil
    // the exact counts below.
    cache.clearMemory();
    cache.clearDisk();
    auto image = std::make_shared<zvp::Image>();
    image->pixelWidth = image->pixelHeight = 1;
    image->rgba.assign(4, 0);
    // Sixteen arbitrary bytes, not a picture: storing keeps the encoded bytes as given and does
    // not decode them.
    const std::vector<uint8_t> encoded(16, 1);
    // Ten more than the larger limit, so both memory and disk must evict whichever limit is
    // higher.
    const size_t n = std::max(PromoImageCache::kMaxMemoryImages, PromoImageCache::kMaxDiskImages) + 10;
    for (size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(cache.storeImage(image, encoded, "k" + std::to_string(i)));
        // Each lookup makes k0 the most recently used again. It therefore survives although it was
        // stored first, and k1, never touched again, goes before it.
        if (i > 0) { EXPECT_NE(cache.imageFromMemoryCacheForKey("k0"), nullptr) << i; } // kept in use
    }
    EXPECT_EQ(cache.memoryCount(), PromoImageCache::kMaxMemoryImages);
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("k1"), nullptr);
    EXPECT_NE(cache.imageFromMemoryCacheForKey("k" + std::to_string(n - 1)), nullptr);
    size_t files = 0;
    // Files are counted in the folder that holds k0's path, so the exact count relies on that
    // folder containing nothing but cached pictures.
    for (auto it = std::filesystem::directory_iterator(std::filesystem::path(cache.diskPathForKey("k0")).parent_path());
         it != std::filesystem::directory_iterator(); ++it)
        ++files;
    EXPECT_EQ(files, PromoImageCache::kMaxDiskImages);
    EXPECT_TRUE(std::filesystem::exists(cache.diskPathForKey("k" + std::to_string(n - 1))));

    // A big picture pushes out others by bytes.
    auto big = std::make_shared<zvp::Image>();
    big->pixelWidth = 2048;
    big->pixelHeight = 2048;
    // One such picture takes 2048 x 2048 x 4 = 16,777,216 bytes, and eight take 128 MiB. They are
    // far too few to reach the picture count, so what removes big0 is the byte limit.
    big->rgba.assign(size_t(2048) * 2048 * 4, 0);
    // The encoded bytes may be empty: the picture is still accepted, and memory is what the
    // following checks look at.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(cache.storeImage(big, {}, "big" + std::to_string(i)));
    EXPECT_LE(cache.memoryBytes(), PromoImageCache::kMaxMemoryBytes);
    EXPECT_NE(cache.imageFromMemoryCacheForKey("big7"), nullptr);
    EXPECT_EQ(cache.imageFromMemoryCacheForKey("big0"), nullptr);
    cache.clearMemory();
    cache.clearDisk();

    // A picture of many pixels is refused from its header alone, below the side bound.
    const uint8_t wide[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                            0,    0x10, 0,   0,   0,    0x10, 0,    8,    6, 0, 0, 0,  0,   0,   0,   0};
    EXPECT_EQ(PromoDecodeImage(wide, sizeof wide), nullptr);
}

// Needs no peer, screen or log, so it runs without the fixture. Decoding reports bad input by
// returning null.
TEST(PromoImageDecode, BadBytesAndUnsafeKeysAreRefused) {
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(PromoDecodeImage(junk, sizeof junk), nullptr);
    EXPECT_EQ(PromoDecodeImage(nullptr, 0), nullptr);
    // A PNG header that claims a picture far larger than any promotion image.
    const uint8_t huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                            1,    0,   0,   0,   1,    0,    0,    8,    6, 0, 0, 0,  0,   0,   0,   0};
    EXPECT_EQ(PromoDecodeImage(huge, sizeof huge), nullptr);
    auto image = std::make_shared<zvp::Image>();
    image->pixelWidth = image->pixelHeight = 1;
    image->rgba.assign(4, 0);
    auto& cache = PromoImageCache::sharedImageCache();
    // A key becomes a file name, so one holding a path step would reach outside the cache folder,
    // and an empty one names no file. Storing refuses both, and the lookup refuses the path step
    // as well.
    EXPECT_FALSE(cache.storeImage(image, {}, "../escape"));
    EXPECT_FALSE(cache.storeImage(image, {}, ""));
    EXPECT_EQ(cache.imageFromCacheForKey("../escape"), nullptr);
}

} // namespace
