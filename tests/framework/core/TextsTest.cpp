// Texts and localisation: the generated tables read back, the lookup rules per language
// with their fallbacks, the device language applied once, the support mask, the callbacks
// and the 16-bit and case getters.
#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "framework/core/Exports.h"
#include "framework/core/TextTables.h"
#include "framework/core/TextUtils.h"
#include "framework/core/Texts.h"
#include "framework/core/Utilities.h"
#include "framework/core/WyxLog.h"
#include "platform/device/Device.h"

namespace {

using namespace WyxExtension::String;

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset() {
        current_lang = 0;
        __wyx_c_language_support = 0x1f;
        WyxExtension::__wyx_is_set_language = false;
        WyxExtension::NSLocaleLanguage::__wyx_ios_current_lang_code.clear();
        WyxExtension::NSLocaleLanguage::__wyx_ios_current_region_code.clear();
        WyxExtension::String::__wyx_func_get_str_id_lang = nullptr;
        WyxExtension::String::__wyx_set_id_fu = nullptr;
        WyxExtension::INTERNAL_WYX_setLogObserver(nullptr);
        zvp::Locale::Reset();
    }

    static void DeviceLanguage(const std::string& tag) {
        zvp::LocaleSettings s;
        s.preferredLanguages = {tag};
        zvp::Locale::Set(s);
    }

    // The game's one-time set-up: en, fr, it, de, es, ru, pt.
    static void GameLanguages() { addSupportLanguageInGame(1 | 2 | 4 | 8 | 16 | 32 | 64); }
};

TEST_F(TextsTest, GeneratedTablesHaveTheirRowsAndIds) {
    EXPECT_EQ(kTextRowsACount, 91);
    EXPECT_EQ(kTextIdsACount, 97);
    EXPECT_EQ(kTextRowsBCount, 404);
    EXPECT_EQ(kTextIdsBCount, 423);
    for (int i = 1; i < kTextIdsACount; ++i) ASSERT_LT(kTextIdsA[i - 1].id, kTextIdsA[i].id);
    for (int i = 1; i < kTextIdsBCount; ++i) ASSERT_LT(kTextIdsB[i - 1].id, kTextIdsB[i].id);

    int tips = 0;
    for (int id = 430; id <= 570; ++id) {
        const TextRowB* row = FindRowB(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->languages, 0x9F) << id; // en fr it de es ru
        ++tips;
    }
    EXPECT_EQ(tips, 141);
    EXPECT_EQ(FindRowB(35)->languages, 0xDF); // all but ja
    EXPECT_EQ(FindRowB(664)->languages, 0xFF);
    EXPECT_EQ(FindRowB(666)->languages, 0xBF); // no pt
    EXPECT_EQ(FindRowB(668)->languages, 0x9F); // no ja, no pt
    EXPECT_EQ(FindRowB(670)->languages, 0xDF);
    EXPECT_EQ(FindRowB(669), nullptr);
    EXPECT_EQ(FindRowB(100), nullptr);
    EXPECT_EQ(FindRowA(21), nullptr);

    // Shared rows are one row.
    EXPECT_EQ(FindRowB(56), FindRowB(333));
    EXPECT_EQ(FindRowB(149), FindRowB(194));
    EXPECT_EQ(FindRowA(34), FindRowA(100015));
    EXPECT_EQ(FindRowA(101016), FindRowA(101105));
}

// The languages the game runs in (en, fr, it, de, es, pt, ru) each read their own texts: every
// worded row of the general table has a text per language, and each loading tip is a tip of
// its own in each of the six languages its row has.
TEST_F(TextsTest, TheGamesLanguagesHaveTheirOwnTexts) {
    const int languages[] = {WYX_LANG_FR, WYX_LANG_IT, WYX_LANG_DE, WYX_LANG_ES, WYX_LANG_PT, WYX_LANG_RU};
    for (int r = 0; r < kTextRowsACount; ++r) {
        const TextRowA& row = kTextRowsA[r];
        const std::string en = row.text[0] != nullptr ? row.text[0] : "";
        // One literal for every language, and the rows whose columns are empty on purpose.
        bool literal = true;
        for (int l = 1; l < kTableALanguages; ++l) literal = literal && row.text[l] != nullptr && en == row.text[l];
        if (literal || en.empty()) continue;
        for (int l : languages) {
            if (row.text[l] != nullptr && row.text[l][0] == 0) continue; // the row lacks the language
            EXPECT_NE(row.text[l], nullptr) << en << " / " << l;
        }
    }
    std::set<std::string> tips;
    for (int id = 430; id <= 570; ++id) {
        const TextRowB* row = FindRowB(id);
        ASSERT_NE(row, nullptr) << id;
        for (int l : {WYX_LANG_EN, WYX_LANG_FR, WYX_LANG_IT, WYX_LANG_DE, WYX_LANG_ES, WYX_LANG_RU}) {
            const std::string text = Wyx_GetString(id, l);
            EXPECT_EQ(text.find("Loading tip"), std::string::npos) << id;
            EXPECT_GT(text.size(), 10u) << id << " / " << l;
            EXPECT_TRUE(tips.insert(text).second) << "a tip twice: " << text;
        }
    }
    EXPECT_EQ(tips.size(), 141u * 6u);
    // The extended table's words of the dialogs this build shows; a language its row lacks
    // still reads as the English text.
    EXPECT_STREQ(Wyx_GetString(46, WYX_LANG_FR), "CONTINUER");
    EXPECT_STREQ(Wyx_GetString(216, WYX_LANG_DE), "AKTUALISIEREN");
    EXPECT_STREQ(Wyx_GetString(149, WYX_LANG_IT), "INDIETRO");
    EXPECT_STREQ(Wyx_GetString(214, WYX_LANG_ES), "NUEVA VERSI\xC3\x93N DISPONIBLE");
    EXPECT_STREQ(Wyx_GetString(672, WYX_LANG_PT), "LEGAL");
}

TEST_F(TextsTest, CommittedTablesMatchTheGenerator) {
    const char* source = std::getenv("ZV_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "ZV_SOURCE_DIR is not set";
    char out[] = "/tmp/zv_texts_XXXXXX";
    const int fd = mkstemp(out);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string cmd =
        std::string("/usr/bin/python3 ") + source + "/tools/texts/gen_text_tables.py --out " + out + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const std::string fresh = read(out);
    unlink(out);
    EXPECT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == read(std::string(source) + "/framework/core/TextTableData.cpp"))
        << "framework/core/TextTableData.cpp is out of date: run tools/texts/gen_text_tables.py";
}

TEST_F(TextsTest, RowsReadBack) {
    struct Case {
        int id;
        int lang;
        const char* text;
    };
    const Case general[] = {
        {0, 0, "Error"},
        {36, 4, "ACEPTAR"},
        {36, 0, "OK"},
        {17, 0, "Go to Store"},
        {17, 1, ""},
        {17, 9, ""},
        {30, 7, "YES"},
        {32, 10, "Are you sure to want to quit ?"},
        {100002, 8, "NOT NOW"},
        {101027, 0, ""},
        {101102, 3, ""},
        {35, 0, "MORE INFO"},
        {0, -2, ""},
        {29, 5, "Watch an ad for %d extra lives?"},
        {101103, 0, "* Please limit to 100 characters and do not use special characters (e.g. @,$,%)"},
        {100014, 2, "Revoca il consenso"},
        {100014, 0, "Withdraw Consent"},
        {100014, 5, "Withdraw Consent"}, // the Japanese column repeats the English text
        // Ids without a general row go on to the extended table.
        {40, 0, "ALLOW"},
        {358, 0, "Hey, let\xE2\x80\x99s play some {0} together! "},
        {279, 0, "Customize controller?\xE2\x80\x8B"},
        {400, 0, ""},
    };
    for (const auto& c : general) EXPECT_STREQ(GetString(c.id, c.lang), c.text) << c.id << "/" << c.lang;

    const Case extended[] = {
        {35, 0, "Load error: please blow in cart and try again"},
        {36, 0, "YES"},
        {40, 5, "ALLOW"},
        {672, 6, "LEGAL"},
        {400, 0, ""},
        {34, 0, ""},
        {673, 0, ""},
        {121, 7, "<<"},
        {53, 9, "You must be at least {0} years old to play this game"},
        {174, 3, "OK"},
        {430, 2, "Premi due volte l'acceleratore da fermo per uno ZORKY DASH."},
        {430, 6, "Tap the gas twice from a stop to pull off a ZORKY DASH."}, // the row has no pt
        {570, 7,
         "\xD0\x98\xD0\xB7\xD1\x83\xD1\x87\xD0\xB8\xD1\x82\xD0\xB5 \xD0\xBE\xD0\xB4\xD0\xB8\xD0\xBD "
         "\xD1\x80\xD0\xB0\xD0\xB9\xD0\xBE\xD0\xBD, \xD0\xBF\xD1\x80\xD0\xB5\xD0\xB6\xD0\xB4\xD0\xB5 "
         "\xD1\x87\xD0\xB5\xD0\xBC \xD0\xB8\xD1\x81\xD1\x81\xD0\xBB\xD0\xB5\xD0\xB4\xD0\xBE\xD0\xB2\xD0\xB0"
         "\xD1\x82\xD1\x8C \xD1\x81\xD0\xBB\xD0\xB5\xD0\xB4\xD1\x83\xD1\x8E\xD1\x89\xD0\xB8\xD0\xB9."},
        {664, 10, "Support"},
        {664, -5, "Support"},
    };
    for (const auto& c : extended) EXPECT_STREQ(Wyx_GetString(c.id, c.lang), c.text) << c.id << "/" << c.lang;
}

TEST_F(TextsTest, OutOfRangeLanguageUsesTheDeviceLanguageOnce) {
    GameLanguages();
    DeviceLanguage("es-MX");
    EXPECT_FALSE(WyxExtension::__wyx_is_set_language);
    EXPECT_STREQ(GetString(36, 11), "ACEPTAR");
    EXPECT_TRUE(WyxExtension::__wyx_is_set_language);
    EXPECT_EQ(current_lang, WYX_LANG_ES);
    EXPECT_STREQ(GetString(36, -1), "ACEPTAR");
    // An explicit language in range does not consult the device.
    EXPECT_STREQ(GetString(36, 0), "OK");
}

TEST_F(TextsTest, DeviceLanguageChoice) {
    struct Case {
        const char* device;
        int bitsBeyondGame;
        int expected;
    };
    const Case cases[] = {
        {"fr-FR", 0, WYX_LANG_FR},
        {"en-GB", 0, WYX_LANG_EN},
        {"pt-BR", 0, WYX_LANG_PT},
        {"ru", 0, WYX_LANG_RU},
        {"ja-JP", 0, WYX_LANG_EN},
        {"ko-KR", 0, WYX_LANG_EN},
        {"zh-Hans-CN", 256 | 512, WYX_LANG_EN}, // only two letters reach cSetLang
        {"ja-JP", 1024, WYX_LANG_JA},
        {"xx", 0, WYX_LANG_EN},
    };
    for (const auto& c : cases) {
        Reset();
        GameLanguages();
        addSupportLanguageInGame(c.bitsBeyondGame);
        DeviceLanguage(c.device);
        EXPECT_EQ(getCurrentLang(), c.expected) << c.device;
    }

    // Applied once: later changes of the device or the mask do not bring it back.
    Reset();
    DeviceLanguage("ru-RU");
    EXPECT_EQ(getCurrentLang(), WYX_LANG_EN); // ru not yet supported
    GameLanguages();
    EXPECT_EQ(getCurrentLang(), WYX_LANG_EN);
    cSetLang("ru");
    EXPECT_EQ(getCurrentLang(), WYX_LANG_RU);
}

TEST_F(TextsTest, CodesAndTheSupportMask) {
    addSupportLanguageInGame(256 | 512);
    cSetLang("zh-Hant");
    EXPECT_EQ(current_lang, WYX_LANG_ZH_HANT);
    WyxExtension::setLanguage("zh-Hans-SG");
    EXPECT_EQ(current_lang, WYX_LANG_ZH_HANS);
    cSetLang("zh");
    EXPECT_EQ(current_lang, WYX_LANG_ZH_HANS);
    cSetLang("ru"); // not supported
    EXPECT_EQ(current_lang, WYX_LANG_ZH_HANS);
    cSetLang(nullptr);
    cSetLang("de-AT");
    EXPECT_EQ(current_lang, WYX_LANG_DE);

    EXPECT_TRUE(haveSupportLanguageInGame(1 | 16));
    EXPECT_FALSE(haveSupportLanguageInGame(1 | 32));
    const int before = __wyx_c_language_support;
    removeSupportLanguage(32);
    EXPECT_EQ(__wyx_c_language_support, before);
    removeSupportLanguage(1 | 32);
    EXPECT_EQ(__wyx_c_language_support, before);
    addSupportLanguageInGame(32);
    removeSupportLanguage(32);
    EXPECT_EQ(__wyx_c_language_support, before);

    EXPECT_STREQ(WyxLanguageCode(9), "zh-Hant");
    EXPECT_EQ(WyxLanguageBitOf(5), 1024);
    EXPECT_EQ(WyxLanguageBitOf(7), 32);
    EXPECT_EQ(WyxLanguageCode(11), nullptr);
}

TEST_F(TextsTest, DefaultLanguageRefusesIndicesOutsideTheTable) {
    setDefaultLanguageInGame(6);
    EXPECT_EQ(current_lang, 6);
    for (int bad : {-1, 11, 1000, -1000}) {
        setDefaultLanguageInGame(bad);
        EXPECT_EQ(current_lang, 6) << bad;
    }
    // Unsupported is fine here: the index is taken as it is.
    setDefaultLanguageInGame(10);
    EXPECT_EQ(current_lang, 10);
}

TEST_F(TextsTest, NotificationTextsComeFromTheGame) {
    EXPECT_STREQ(GetString(21, 0), "");
    EXPECT_EQ(INTERNAL_WYX_callbackGetStringID(21, 0), nullptr);
    std::vector<std::pair<int, int>> asked;
    setCallBackString([&](int id, int lang) -> const char* {
        asked.emplace_back(id, lang);
        return id == 27 ? nullptr : "Your taxi is waiting";
    });
    EXPECT_STREQ(GetString(21, 3), "Your taxi is waiting");
    EXPECT_STREQ(GetString(27, 3), "");
    EXPECT_STREQ(GetString(28, 1), "Modifier l'\xC3\xA2ge"); // not the game's
    EXPECT_STREQ(__INTERNAL_WYX_getStringNotification(24, 1), "Your taxi is waiting");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{21, 3}, {27, 3}, {24, 1}}));
}

TEST_F(TextsTest, IdStringsComeFromTheGame) {
    std::vector<std::string> lines;
    WyxExtension::INTERNAL_WYX_setLogObserver([&](const std::string& l) { lines.push_back(l); });
    EXPECT_STREQ(WYX_GET_ID(static_cast<WyxExtension::ADS_ID>(36)), "");
    setCallbackGetID([](int n) -> const char* { return n == 36 ? "id123456789" : (n == 5 ? nullptr : ""); });
    EXPECT_STREQ(WYX_GET_ID(static_cast<WyxExtension::ADS_ID>(36)), "id123456789");
    EXPECT_STREQ(WYX_GET_ID(static_cast<WyxExtension::ADS_ID>(5)), "");
    EXPECT_STREQ(WYX_GET_ID(static_cast<WyxExtension::ADS_ID>(7)), "");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "WyxExtension ERROR :  WARNING : the id string of ads id number 5 is zero \n");
}

TEST_F(TextsTest, SixteenBitAndCaseGetters) {
    const unsigned short* first = GetString16(28);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first)), u"Edit Age");
    GetString16(4);
    // One buffer: the first pointer now shows the second text.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first)), u"Please wait");
    EXPECT_STREQ(GetStringUTF8(358), "Hey, let\xE2\x80\x99s play some {0} together! ");

    EXPECT_STREQ(GetString8Upper(28), "EDIT AGE");
    EXPECT_STREQ(GetString8Lower(28), "edit age");
    EXPECT_STREQ(GetString8(28), "Edit Age"); // the constant text is never written
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(GetString16Lower(0))), u"error");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(GetString16Upper(358))),
              u"HEY, LET\u2019S PLAY SOME {0} TOGETHER! ");
    EXPECT_STREQ(GetStringUTF8Upper(4), "PLEASE WAIT");
    EXPECT_STREQ(GetStringUTF8Lower(279), "customize controller?\xE2\x80\x8B");

    // A game text that is not UTF-8 leaves the 16-bit buffer with its previous text.
    setCallBackString([](int, int) -> const char* { return "bad \xC0\x80"; });
    GetString16(0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(GetString16(21))), u"Error");
}

TEST_F(TextsTest, StartupTextGetterReachesTheTables) {
    EXPECT_STREQ(__c_ios_get_str_id(100019), "Privacy Policy");
    EXPECT_STREQ(__c_ios_get_str_id(400), "");
}

} // namespace
