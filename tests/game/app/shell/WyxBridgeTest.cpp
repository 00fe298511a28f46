/*
 * Checks the game's bridge to the WyxExtension framework in two halves. The first calls lookups
 * and text functions directly: configuration strings by index, reminder texts by id and language,
 * language switching and cached wide strings. The second uses a fixture that forgets earlier
 * registrations, installs recorders for music and touch resets, and then drives pauses, the ads
 * state and reminder dates through the framework. Both halves work on process-wide globals, so a
 * test sets the state it depends on, and the fixture clears the registration before and after each
 * case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Texts.h"
#include "framework/services/Notification.h"
#include "game/core/WyxBridge.h"
#include "game/hostlink/GameGlobals.h"
#include "game/hostlink/GameHostWords.h"
#include "platform/device/Device.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/game/app/shell/ShellFixture.h"
#include "tests/support/TempFolders.h"

namespace {

using WyxExtension::App;

// The predicates take unsigned char because the std::is... functions are undefined for negative
// values, which a plain char above 0x7f can be.
bool AllOf(const std::string& s, bool (*ok)(unsigned char)) { return std::all_of(s.begin(), s.end(), ok); }
bool IsLowerHex(unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }
bool IsDigit(unsigned char c) { return std::isdigit(c) != 0; }
bool IsAlnum(unsigned char c) { return std::isalnum(c) != 0; }
bool IsKeyChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }

// The configuration strings by role and form, every index 1..80 in exactly one row.
TEST(WyxBridgeConfigTest, EightyEntriesOfTheStatedForms) {
    // Registered with the framework before main.
    EXPECT_STREQ(WyxExtension::String::WYX_GET_ID(static_cast<WyxExtension::ADS_ID>(40)), "2.0");

    // Indices outside 1..80 give an empty string, not null, so callers can use the result without
    // a check.
    for (int index : {0, 81, -1, 1000}) EXPECT_STREQ(GetConfigId(index), "") << index;

    // Indices in one group share one 32-digit lower-case hex value, and the values differ between
    // groups, which is why the set below must end with six entries.
    const std::vector<std::vector<int>> adUnitGroups = {{1, 2, 3, 5, 6, 7}, {4, 8, 12, 16}, {9, 10, 11, 13, 14, 15},
                                                        {17, 20},           {18, 21},       {23, 24, 26, 27}};
    const struct {
        std::vector<int> indices;
        const char* text;
    } kFixed[] = {
        {{40}, "2.0"},
        {{50, 53}, "BAN"},
        {{56, 59}, "bannerads"},
        {{62}, "prestitial"},
        {{63, 64}, "interstitial"},
        {{66}, "tabletPrestitial"},
        {{67, 68}, "tabletInterstitial"},
        {{70, 71, 72, 74, 75, 76}, "video"},
        {{19, 22, 25, 28, 29, 30, 31, 32, 33, 37, 38, 41, 46, 47, 48,
          49, 51, 52, 54, 55, 57, 58, 60, 61, 65, 69, 73, 77, 78, 79},
         ""},
        {{39}, ""}, // no role
    };
    // Collects the indices the tables cover. The groups hold 24, the fixed rows 48 and the single
    // checks 8, so a size of 80 at the end means no index was listed twice or left out.
    std::set<int> seen;
    std::set<std::string> units;
    for (const auto& group : adUnitGroups) {
        const std::string value = GetConfigId(group[0]);
        EXPECT_EQ(value.size(), 32u);
        EXPECT_TRUE(AllOf(value, IsLowerHex)) << value;
        units.insert(value);
        for (int i : group) {
            EXPECT_EQ(GetConfigId(i), value) << i;
            seen.insert(i);
        }
    }
    EXPECT_EQ(units.size(), 6u);
    for (const auto& row : kFixed) {
        for (int i : row.indices) {
            EXPECT_STREQ(GetConfigId(i), row.text) << i;
            seen.insert(i);
        }
    }
    const std::string key = GetConfigId(34);
    EXPECT_EQ(key.size(), 22u);
    EXPECT_TRUE(AllOf(key, IsAlnum));
    const std::string uuid = GetConfigId(35);
    // Fatal, because the loop below looks for dashes at fixed positions of the 8-4-4-4-12 form.
    ASSERT_EQ(uuid.size(), 36u);
    for (size_t i = 0; i < uuid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(uuid[i], '-');
        } else {
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(uuid[i])));
        }
    }
    const std::string store = GetConfigId(36);
    EXPECT_EQ(store.size(), 9u);
    EXPECT_TRUE(AllOf(store, IsDigit));
    // The four entries form two pairs, 42 with 44 and 43 with 45. The texts are compared, not the
    // pointers.
    EXPECT_STREQ(GetConfigId(42), GetConfigId(44));
    EXPECT_STREQ(GetConfigId(43), GetConfigId(45));
    EXPECT_STRNE(GetConfigId(42), GetConfigId(43));
    for (int i : {42, 43}) {
        EXPECT_EQ(std::strlen(GetConfigId(i)), 7u);
        EXPECT_TRUE(AllOf(GetConfigId(i), IsDigit));
    }
    const std::string sdk = GetConfigId(80);
    EXPECT_EQ(sdk.size(), 86u);
    EXPECT_TRUE(AllOf(sdk, IsKeyChar));
    // These indices were checked one by one above, so they are added by hand before the count.
    seen.insert({34, 35, 36, 42, 43, 44, 45, 80});
    EXPECT_EQ(seen.size(), 80u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 80);
}

TEST(WyxBridgeTextTest, NotificationTextsBySlotAndLanguage) {
    EXPECT_STREQ(GetNotificationText(22, 0), "I can't believe it! Was that your best? I don't think so...");
    EXPECT_STREQ(GetNotificationText(24, 0), "Come on, add your name to the Hall of Fame!");
    EXPECT_STREQ(GetNotificationText(25, 0), "Whoa-ho-ho, come on and tear up the road!");
    EXPECT_STREQ(GetNotificationText(27, 0), "You better pick someone up or you're gonna run out of time!");
    // Compares the last bytes of the text. The size test comes first because the subtraction would
    // wrap on a text shorter than the tail.
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string taxi = "\U0001F695", dash = "\U0001F4A8", pizza = "\U0001F355";
    EXPECT_TRUE(endsWith(GetNotificationText(21, 0), taxi + dash + dash));
    EXPECT_TRUE(endsWith(GetNotificationText(23, 0), pizza));
    EXPECT_TRUE(endsWith(GetNotificationText(26, 0), taxi + dash));

    // Text ids are 21 plus the reminder's slot, so slots 0 to 6 use 21 to 27.
    for (int id = 21; id <= 27; ++id) {
        for (int language : {5, 8, 9, 10, 11, 12})
            EXPECT_STREQ(GetNotificationText(id, language), GetNotificationText(id, 0));
        // The languages with their own wording must give seven different texts; one that fell back
        // to English would shrink the set.
        std::set<std::string> translations;
        for (int language : {0, 1, 2, 3, 4, 6, 7}) translations.insert(GetNotificationText(id, language));
        EXPECT_EQ(translations.size(), 7u) << id;
    }
    // One step past each end of the ids and languages: language 12 still falls back to English
    // above, but 13 and -1 give an empty text.
    const int kOutside[][2] = {{21, 13}, {21, -1}, {20, 0}, {28, 0}, {0, 0}};
    for (const auto& c : kOutside) EXPECT_STREQ(GetNotificationText(c[0], c[1]), "") << c[0] << "," << c[1];
}

TEST(WyxBridgeTextTest, TextLanguageAndScales) {
    // Text languages 1, 8, 9 and 10 are stored as 0 and also switch the game language to English.
    // The others are stored as given and leave the game language alone.
    const struct {
        int text;
        int storedText;
        bool english;
    } kCases[] = {{0, 0, false}, {1, 0, true}, {2, 2, false}, {7, 7, false},
                  {8, 0, true},  {9, 0, true}, {10, 0, true}, {11, 11, false}};
    for (const auto& c : kCases) {
        // Starts from German in each round, so a switch to English shows and a language left alone
        // can be told from one that was set.
        GameLanguageIndex = GAME_LANGUAGE_GER;
        SetTextLanguage(c.text);
        EXPECT_EQ(GetTextLanguage(), c.storedText) << c.text;
        EXPECT_EQ(GameLanguageIndex, c.english ? GAME_LANGUAGE_ENG : GAME_LANGUAGE_GER) << c.text;
        EXPECT_EQ(DeriveGameLanguage(), 0);
        EXPECT_EQ(GetOriginalGameLanguage(), 1); // text language 1 is never stored
    }
    const float kScales[] = {1.0f, 1.0f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f};
    for (int language = 0; language < 12; ++language) {
        GameLanguageIndex = static_cast<GameLanguage>(language);
        // No language has a scale of -1, so a call that leaves the output untouched fails.
        float scale = -1;
        GetLanguageTextScale(&scale);
        EXPECT_EQ(scale, kScales[language]) << language;
    }
    // A null output must be accepted; the case passes by returning.
    GetLanguageTextScale(nullptr);
    GameLanguageIndex = GAME_LANGUAGE_ENG;
    SetTextLanguage(0);
    EXPECT_EQ(GetSettingsRowOffset(), 30);
}

TEST(WyxBridgeTextTest, WideTextsAreCachedForTheirFiveIdsOnly) {
    for (int id : {664, 100012, 100027, 101022, 101029}) {
        SCOPED_TRACE(id);
        // The text is copied unit by unit before the next lookup, because the buffer behind this
        // pointer is reused.
        const unsigned short* source = GetString16(id);
        std::wstring expected;
        for (const unsigned short* p = source; p && *p; ++p) expected.push_back(static_cast<wchar_t>(*p));
        const wchar_t* wide = GetWideText(id);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide), expected);
        GetString16(1); // the framework's buffer is reused; the cached text is not
        // The same pointer must come back, so callers may keep it across later lookups.
        EXPECT_EQ(GetWideText(id), wide);
        EXPECT_EQ(std::wstring(wide), expected);
    }
    // Other ids, even direct neighbours such as 665 and 100013, give a non-null empty string.
    for (int id : {0, 665, -1, 100013}) {
        const wchar_t* wide = GetWideText(id);
        ASSERT_NE(wide, nullptr) << id;
        EXPECT_EQ(wide[0], L'\0') << id;
    }
    // Each 16-bit unit becomes one wchar_t. The surrogate pair D83D DE95 stays two elements even
    // where wchar_t could hold the whole code point, so the result has four characters.
    const uint16_t units[] = {0x41, 0xD83D, 0xDE95, 0x42, 0};
    EXPECT_EQ(Utf16ToWString(units), (std::wstring{L'A', wchar_t(0xD83D), wchar_t(0xDE95), L'B'}));
    EXPECT_EQ(Utf16ToWString(nullptr), L"");
}

// ---- With the framework --------------------------------------------------------------------

struct MusicCall {
    // True when the music is to resume, false when it is to pause.
    bool resume;
    // The tests see 0 for a pause or resume of the game and 1 for an audio-session interruption.
    int kind;
    // Lets EXPECT_EQ compare whole call lists, order included.
    bool operator==(const MusicCall&) const = default;
};
// The recorders are plain functions with no object of their own, so they write to globals that
// SetUp has to clear.
std::vector<MusicCall> g_music;
int g_touchResets = 0;
void RecordBridgeMusic(bool resume, int kind) { g_music.push_back({resume, kind}); }
void RecordTouchReset() { ++g_touchResets; }

// Stands in for the notification controller and counts permission requests instead of making them.
// The counter belongs to the caller and must still exist whenever a request arrives.
class CountingNotifications : public WyxExtension::Notification::notificationController {
public:
    explicit CountingNotifications(int* asks) : asks_(asks) {}
    void askUserNotificationPermissionIfEligible() override { ++*asks_; }

private:
    int* asks_;
};

class WyxBridgeFrameworkTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        // A launch of the whole program in another test of this run registers the game
        // too; each test here starts from a process that has not.
        zvtest::ForgetGameRegistration();
        zvtest::FrameworkTest::SetUp();
        g_music.clear();
        g_touchResets = 0;
        SetMusicPauseResumeBridge(&RecordBridgeMusic);
        SetResetTouchBridge(&RecordTouchReset);
        // The game's callbacks are registered by hand, so the tests below reach them without
        // running the whole one-time set-up.
        App::setActiveGameFunc(&OnActiveGame);
        App::setFuncPlaySound(&OnPlaySound);
    }
    void TearDown() override {
        // Removed so that later tests in the same process don't write into this file's recorders.
        SetMusicPauseResumeBridge(nullptr);
        SetResetTouchBridge(nullptr);
        zvtest::ForgetNotifications();
        zvtest::ForgetGameRegistration();
        zvtest::FrameworkTest::TearDown();
    }
    zvtest::TempFolders folders_;
};

TEST_F(WyxBridgeFrameworkTest, SetUpRegistersWithTheFrameworkOnce) {
    // Cleared first, so finding the callbacks set further down proves that the set-up registered
    // them and not the fixture.
    App::__wyx_active_game_fu = nullptr;
    App::__wyx_func_play_sound = nullptr;
    zvtest::ForgetNotifications();
    // Bits 0 to 4 are already on. The set-up has to add 0x60 for the check of 0x7f below to hold.
    __wyx_c_language_support = 0x1f;
    WyxExtension::App* app = GetAppInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(GetAppInstance(), app);

    SetupWyxExtensionOnce(app);
    EXPECT_STREQ(WyxExtension::String::INTERNAL_WYX_callbackGetStringID(24, 0), GetNotificationText(24, 0));
    EXPECT_EQ(__wyx_c_language_support & 0x7f, 0x7f);
    EXPECT_EQ(WyxExtension::Notification::getNumberNotify(), 7);
    EXPECT_EQ(WyxExtension::Notification::INTERNAL_iOS_getNotification()->str_title, "Zipvane");
    EXPECT_TRUE(WyxExtension::Notification::INTERNAL_iOS_getNotification()->func_calculate_notify_date);
    EXPECT_TRUE(std::filesystem::exists(folders_.Documents("WyxSave.bin")));
    EXPECT_TRUE(App::__wyx_active_game_fu);
    EXPECT_TRUE(App::__wyx_func_play_sound);
    // The notice of the end of service shows once.
    EXPECT_TRUE(CheckShutdownNotice(app));
    EXPECT_FALSE(CheckShutdownNotice(app));

    // A second set-up registers nothing again.
    App::__wyx_active_game_fu = nullptr;
    // A value the set-up would not choose: a second registration would bring back 7 and the
    // callback cleared above.
    WyxExtension::Notification::setNumberNotify(2);
    SetupWyxExtensionOnce(app);
    EXPECT_FALSE(App::__wyx_active_game_fu);
    EXPECT_EQ(WyxExtension::Notification::getNumberNotify(), 2);
}

TEST_F(WyxBridgeFrameworkTest, PauseReasonsOfTheGameByIndex) {
    const struct {
        int index;
        uint32_t bit;
    } kReasons[] = {{0, 0x80000}, {1, 0x4000}, {2, 0x10000}, {3, 0x40000}, {4, 0x10000}, {-1, 0x10000}};
    // Indices outside the table, here 4 and -1, share the bit of index 2. Each round pauses and
    // resumes with the same index, so the mask is empty again for the next one.
    for (const auto& c : kReasons) {
        SCOPED_TRACE(c.index);
        AppActiveGame(GetAppInstance(), false, c.index);
        EXPECT_EQ(App::__wyx_g_flag_pause_reason, c.bit);
        EXPECT_TRUE(AppIsGamePause(GetAppInstance()));
        AppActiveGame(GetAppInstance(), true, c.index);
        EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
        EXPECT_FALSE(AppIsGamePause(GetAppInstance()));
    }
}

TEST_F(WyxBridgeFrameworkTest, OnlyTheMaskTurningPausesMusicAndTouches) {
    WyxExtension::App* app = GetAppInstance();
    // The mask goes 0x80000, then 0x84000, then 0x4000, then 0. Music and touches react to the
    // first and last steps, where it leaves or reaches zero.
    AppActiveGame(app, false, 0); // music picker
    EXPECT_EQ(g_music, (std::vector<MusicCall>{{false, 0}}));
    EXPECT_TRUE(IsTouchDisabled());
    EXPECT_TRUE(AppIsGamePause(app));

    AppActiveGame(app, false, 1); // and the page screen: the mask was not empty
    EXPECT_EQ(g_music.size(), 1u);
    AppActiveGame(app, true, 0);
    EXPECT_EQ(g_music.size(), 1u);
    EXPECT_TRUE(IsTouchDisabled());
    EXPECT_TRUE(AppIsGamePause(app));
    EXPECT_EQ(g_touchResets, 0);

    AppActiveGame(app, true, 1); // the last one out resumes
    EXPECT_EQ(g_music, (std::vector<MusicCall>{{false, 0}, {true, 0}}));
    EXPECT_FALSE(IsTouchDisabled());
    EXPECT_FALSE(AppIsGamePause(app));
    EXPECT_EQ(g_touchResets, 1);

    // The decision itself, without the framework.
    EXPECT_EQ(OnActiveGame(false, App::PAUSE_AGE_GATE, 0x4000, false), App::DECIDE_IGNORE);
    EXPECT_EQ(g_music.size(), 2u);

    // Audio-session interruptions reach the music with their kind.
    App::INTERNAL_WYX_runPlaySound(false, App::AUDIO_INTERRUPT_SESSION);
    App::INTERNAL_WYX_runPlaySound(true, App::AUDIO_INTERRUPT_SESSION);
    EXPECT_EQ(g_music, (std::vector<MusicCall>{{false, 0}, {true, 0}, {false, 1}, {true, 1}}));
}

TEST_F(WyxBridgeFrameworkTest, AdsStateStepsAskForNotificationsOnceOnThree) {
    int asks = 0;
    int refused = 0;
    // Replaces the controller, so a permission request adds to the counter.
    WyxExtension::Notification::__wyx_ios_notification_obj = std::make_shared<CountingNotifications>(&asks);
    App::setCallBackKavoState([&refused](App::KAVO_WYX_STATE s) {
        if (s == App::KAVO_WYX_STATE_NOTIFICATION_REFUSED) ++refused;
    });
    ASSERT_EQ(GetAdvState(), 12);
    // A state is stored, with result 1, when it differs from the current one. Repeating a state
    // gives 0, and 2 is refused from both 12 and 3, leaving the old value. The last step returns
    // to 3 from 4, which makes a second change to 3.
    const struct {
        int state;
        int result;
        int stored;
    } kSteps[] = {{12, 0, 12}, {2, 0, 12}, {0, 1, 0}, {1, 1, 1}, {3, 1, 3}, {3, 0, 3},
                  {2, 0, 3},   {5, 1, 5},  {4, 1, 4}, {4, 0, 4}, {3, 1, 3}};
    for (const auto& s : kSteps) {
        EXPECT_EQ(SetAdvState(s.state), s.result) << s.state;
        EXPECT_EQ(GetAdvState(), s.stored) << s.state;
    }
    // Asked at each change to 3: twice (a refusal report counts when the player is too young).
    EXPECT_EQ(asks + refused, 2);
}

TEST_F(WyxBridgeFrameworkTest, NotificationDatesFromTheLocalClock) {
    zvp::LocaleSettings locale;
    locale.timeZone = "UTC";
    zvp::Locale::Set(locale);
    zvp::Locale::ApplyTimeZone();
    App::__wyx_active_game_fu = nullptr;
    // Two of the things SetupWyxExtensionOnce registers, the text callback and the count of seven,
    // are set by hand here.
    WyxExtension::String::setCallBackString(&GetNotificationText);
    WyxExtension::Notification::setNumberNotify(7);

    // Builds a UTC time. The tm structure counts years from 1900 and months from 0, and timegm
    // ignores the local time zone.
    const auto at = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return static_cast<double>(timegm(&t));
    };
    // Slot 0 is one hour from now. The later slots shown fall on a fixed evening time, and from
    // 16:29 they move one day on: slot 1 on 10 March lands on the 12th at 16:28:59 but on the 13th
    // at 16:29:00. Slot 4 at 08:00 on 20 February is 15 days ahead, across the end of a 28-day
    // month.
    const struct {
        const char* what;
        double now;
        int slot;
        int date[6];
    } kCases[] = {
        {"slot 1 at 16:29 is one day later", at(2026, 3, 10, 16, 29, 0), 1, {2026, 3, 13, 19, 7, 10}},
        {"slot 1 at 16:28", at(2026, 3, 10, 16, 28, 59), 1, {2026, 3, 12, 19, 7, 10}},
        {"slot 0 is an hour from now", at(2026, 3, 10, 16, 28, 5), 0, {2026, 3, 10, 17, 28, 5}},
        {"slot 0 across midnight", at(2026, 12, 31, 23, 30, 0), 0, {2027, 1, 1, 0, 30, 0}},
        {"slot 6 across the year", at(2026, 12, 31, 17, 0, 0), 6, {2027, 2, 14, 19, 21, 10}},
        {"slot 4 in the morning", at(2026, 2, 20, 8, 0, 0), 4, {2026, 3, 7, 19, 17, 10}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        zvp::HostClock::Reset();
        // With a fixed step the clock does not run on by itself; otherwise 16:28:59 could slip
        // past the 16:29 boundary and the exact seconds of slot 0 would vary.
        zvp::HostClock::SetFixedStep(true);
        zvp::HostClock::SetDateOrigin(c.now);
        int date[6] = {};
        const char* text = MakeNotification(date, c.slot);
        EXPECT_STREQ(text, GetNotificationText(21 + c.slot, 0));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(date[i], c.date[i]) << i;
    }
    int date[6] = {};
    // Slots outside 0 to 6 and a null date array give an empty text rather than null or a write
    // through the pointer.
    EXPECT_STREQ(MakeNotification(date, 7), "");
    EXPECT_STREQ(MakeNotification(date, -1), "");
    EXPECT_STREQ(MakeNotification(nullptr, 1), "");
}

TEST_F(WyxBridgeFrameworkTest, SmallWrappers) {
    SetGameMode(5, 1);
    EXPECT_EQ(GameMode, 5);
    // Puts the global mode back to 0 for later tests.
    SetGameMode(0, 0);
    EXPECT_FALSE(AdsHaveInterstitialShown(GetAppInstance()));

    zvp::DeviceSettings device = zvp::Device::Settings();
    device.screenWidth = 1024;
    device.screenHeight = 768;
    zvp::Device::Set(device);
    // The aspect is width over height, 1.333 here, so it follows the device settings made above.
    EXPECT_FLOAT_EQ(GetScreenAspect(), 1024.0f / 768.0f);
    zvp::Device::Reset();

    EXPECT_STREQ(GetText8(24), GetString8(24));

    // The maker's site opens only through the host's opener; other page types do nothing.
    OpenWebPage(GetAppInstance(), 3);
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
    OpenWebPage(GetAppInstance(), 11);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(zvp::UIApplicationShared::OpenedURLs().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs()[0].rfind("https://", 0), 0u);
}

} // namespace
