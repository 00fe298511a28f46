// Region, date and codec utilities: region and language codes from the host's locale, the
// region numbers, date normalisation, the web date parser against coreutils' date under
// several time zones, Base64 against coreutils' base64, the decimal codec, splitting,
// bounded random numbers and the cached device facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/core/Utilities.h"
#include "platform/device/Device.h"
#include "platform/time/HostClock.h"

namespace {

using namespace WyxExtension;

// Runs a command and returns its standard output without trailing line ends. A pipe that cannot be
// opened gives an empty string, just like a command that prints nothing, so callers check the
// result before relying on it.
std::string Shell(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The functions under test cache their answers in globals, so the fixture resets them on both
// sides of each test. It also restores the time zone, which one test changes for the whole
// process.
class UtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        // An unset TZ differs from an empty one, so it is removed again rather than set to empty
        // text.
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library may keep using the zone it read last, so it has to be told to look at TZ
        // again.
        tzset();
    }
    // Clears the cached answers and puts the simulated device, locale and clock back to their
    // defaults. Two of the globals return to "US" and "en", not to empty. Tests also call this
    // midway, whenever they need a second uncached answer.
    static void Reset() {
        NSLocaleLanguage::__wyx_ios_current_lang_code.clear();
        NSLocaleLanguage::__wyx_ios_current_region_code.clear();
        __wyx_region_code = "US";
        __wyx_language_code = "en";
        __wyx_device_id.clear();
        __wyx_device_user_ads_id.clear();
        __wyx_device_name.clear();
        __wyx_device_os_version.clear();
        __wyx_fu_backkey_handle_result = nullptr;
        zvp::Locale::Reset();
        zvp::Device::Reset();
        zvp::HostClock::Reset();
    }
    // Changes what the device reports but not what has been cached, so without a Reset() first the
    // old answer may still be returned.
    static void SetLocale(std::vector<std::string> languages, const std::string& region) {
        zvp::LocaleSettings s;
        s.preferredLanguages = std::move(languages);
        s.regionCode = region;
        zvp::Locale::Set(s);
    }

    // Initialised while the fixture is being constructed, before any test code can change TZ. The
    // text is copied because a later setenv may invalidate the pointer that getenv returned.
    std::optional<std::string> savedTz_ = getenv("TZ") ? std::optional<std::string>(getenv("TZ")) : std::nullopt;
};

TEST_F(UtilitiesTest, RegionCodeFromTheLocale) {
    struct Case {
        std::vector<std::string> languages;
        const char* region;
        const char* code;
    };
    const Case cases[] = {
        {{"en-GB"}, "GB", "GB"},
        {{"fr-CA"}, "US", "US"},     // the region setting, not the language tag
        {{"zh-Hans"}, "CN", "Hans"}, // the script stands where the region would
        {{"en-GB"}, "", "GB"},       // no region: the five-character tag gives it
        {{"fr"}, "", ""},            // neither: the locale's own (empty) country
    };
    for (const auto& c : cases) {
        // Without this, the first row's "GB" would be cached and returned for the rows after it.
        Reset();
        SetLocale(c.languages, c.region);
        testing::internal::CaptureStderr();
        EXPECT_EQ(getRegionCode(), c.code) << c.languages[0] << "/" << c.region;
        const std::string systemLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(__wyx_region_code, c.code);
        // Only the locale with neither answer writes its three lines to the system log.
        const std::string fallback = std::string(c.code).empty() ? "countryCode  (null) system (null)\n"
                                                                   "currency code (null) system (null)\n"
                                                                   "ISO AD\n"
                                                                 : "";
        EXPECT_EQ(systemLog, fallback) << c.languages[0] << "/" << c.region;
    }

    // Cached after the first non-empty answer: a later change of the device is not seen.
    Reset();
    SetLocale({"de-DE"}, "DE");
    // This call fills the cache with "DE", which is why the Japanese locale set next goes
    // unnoticed.
    EXPECT_EQ(getRegion(), REGION_DE);
    SetLocale({"ja-JP"}, "JP");
    EXPECT_EQ(getRegionCode(), "DE");
}

TEST_F(UtilitiesTest, LanguageCodeIsTheFirstTwoLetters) {
    SetLocale({"pt-BR", "en-US"}, "BR");
    EXPECT_EQ(getLanguageCode(), "pt");
    EXPECT_EQ(__wyx_language_code, "pt");
    SetLocale({"ru"}, "RU");
    EXPECT_EQ(getLanguageCode(), "pt"); // cached
    Reset();
    SetLocale({"zh-Hant-TW"}, "TW");
    // The script and region in "zh-Hant-TW" are ignored, and only the first preferred language
    // counts, as "pt-BR" ahead of "en-US" shows above.
    EXPECT_EQ(IOS_getLanguageCode(), "zh");
}

TEST_F(UtilitiesTest, RegionNumbers) {
    struct Case {
        const char* code;
        int region;
    };
    // Codes outside the table share number 1 with "US", among them "KR", the lower-case "gb" and a
    // lone "G". "UK" is accepted beside "GB", and "PT" and "BR" share 9.
    const Case cases[] = {{"GB", 0},  {"UK", 0},  {"US", 1},  {"AU", 2}, {"ES", 3},  {"FR", 4},  {"DE", 5}, {"IT", 6},
                          {"NL", 7},  {"CA", 8},  {"PT", 9},  {"BR", 9}, {"JP", 10}, {"KO", 11}, {"KR", 1}, {"CN", 12},
                          {"VN", 13}, {"RU", 14}, {"USA", 1}, {"gb", 1}, {"", 1},    {"G", 1}};
    for (const auto& c : cases) EXPECT_EQ(getRegion(c.code), c.region) << c.code;
    // Null takes the same fallback as an unknown code.
    EXPECT_EQ(getRegion(nullptr), 1);
}

TEST_F(UtilitiesTest, DateNormalisation) {
    struct Case {
        const char* name;
        // The six fields run from year to second: year, month, day, hour, minute, second.
        int in[6];
        int out[6];
    };
    // Overflow moves up one field at a time. 23:59:60 makes minute 60, then hour 24, then 32
    // December, then 1 January of the next year. Day 95 of November loses 30, 31 and 31 days in
    // turn and ends as 3 February. Negative fields are not borrowed from the field above.
    const Case cases[] = {
        {"midnight rolls the year", {2023, 12, 31, 24, 0, 0}, {2024, 1, 1, 0, 0, 0}},
        {"valid date unchanged", {2023, 1, 31, 10, 0, 0}, {2023, 1, 31, 10, 0, 0}},
        {"leap day kept", {2024, 2, 29, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}},
        {"2100 is common", {2100, 2, 29, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}},
        {"2000 counts as common", {2000, 2, 29, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}},
        {"day 40 of January", {2023, 1, 40, 0, 0, 0}, {2023, 2, 9, 0, 0, 0}},
        {"125 seconds", {2023, 5, 5, 10, 10, 125}, {2023, 5, 5, 10, 12, 5}},
        {"carry through every field", {2023, 12, 31, 23, 59, 60}, {2024, 1, 1, 0, 0, 0}},
        {"negatives left alone", {2023, 3, 1, -1, -5, -9}, {2023, 3, 1, -1, -5, -9}},
        {"ninety days", {2023, 11, 95, 0, 0, 0}, {2024, 2, 3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int d[6];
        std::memcpy(d, c.in, sizeof d);
        // The array is normalised in place, so the row is copied first and stays intact for the
        // comparison.
        check_valid_date(d);
        EXPECT_EQ(std::vector<int>(d, d + 6), std::vector<int>(c.out, c.out + 6)) << c.name;
    }
    // Passing null must simply return; there is no result to check.
    check_valid_date(nullptr);
    EXPECT_EQ(INTERNAL_get_max_day(4, 2023), 30);
    EXPECT_EQ(INTERNAL_get_max_day(2, 2024), 29);
    // A month number outside the calendar is given 31 days, which lets the day loop keep making
    // progress.
    EXPECT_EQ(INTERNAL_get_max_day(13, 2024), 31);
    // A month outside 1..12 still ends.
    int odd[6] = {2023, 15, 100, 0, 0, 0};
    check_valid_date(odd);
    // Only the day is checked, since the point is that the loop stops with a day that fits a
    // month.
    EXPECT_LE(odd[2], 31);
}

TEST_F(UtilitiesTest, WebDatesAreUtcWhateverTheZone) {
    // The texts take in a leap day and a date late in 2038, whose count of seconds no longer fits
    // in a signed 32-bit integer.
    const char* texts[] = {
        "Wed, 14 Jun 2017 07:00:00 GMT",
        "Sun, 29 Feb 2032 23:59:59 GMT",
        "Mon, 01 Jan 1990 00:00:01 GMT",
        "Fri, 31 Dec 2038 12:30:00 GMT",
    };
    // The zones lie on both sides of UTC, and Lord Howe moves its clocks by half an hour, so a
    // correction made in whole hours would show.
    const char* zones[] = {"UTC", "America/New_York", "Asia/Tokyo", "Australia/Lord_Howe", "Europe/London"};
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // Setting the variable alone may not reach the C library's time functions; tzset makes the
        // new zone take effect.
        tzset();
        for (const char* text : texts) {
            // Adding 5 skips the weekday, its comma and the space, as in "Wed, ", and leaves the
            // date itself for the shell command.
            const std::string want = Shell(std::string("date -u -d '") + (text + 5) + "' +%s");
            // Without this check, a failed command would turn into 0 in atol and be compared as if
            // it were a date.
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(convertDateFormatJS(text), std::atol(want.c_str())) << zone << ": " << text;
        }
    }
}

TEST_F(UtilitiesTest, WebDateFieldsMissingKeepTheCurrentDate) {
    // The parser fills missing fields from the current time, so the clock is fixed to make those
    // fields predictable.
    zvp::HostClock::SetFixedStep(true);
    zvp::HostClock::SetDateOrigin(1700000000.0); // 2023-11-14 22:13:20 UTC
    // Null gives 0, while text without any fields gives the current time; the two cases must stay
    // apart.
    EXPECT_EQ(convertDateFormatJS(nullptr), 0);
    EXPECT_EQ(convertDateFormatJS(""), 1700000000);
    EXPECT_EQ(convertDateFormatJS("Tue,"), 1700000000);
    // Day and month only: year and time stay today's.
    EXPECT_EQ(convertDateFormatJS("Tue, 03 Mar"), std::atol(Shell("date -u -d '2023-03-03 22:13:20' +%s").c_str()));
    // An unknown month name keeps the current month; the day is still read.
    EXPECT_EQ(convertDateFormatJS("Tue, 02 jun 2020 01:02:03 GMT"),
              std::atol(Shell("date -u -d '2020-11-02 01:02:03' +%s").c_str()));
    // Over-long fields are cut by their widths, never overrun.
    const std::string longZone = "Tue, 14 Jun 2017 07:00:00 " + std::string(5000, 'Z');
    // The 5000 letters stand where the zone name goes; the result is still 14 June 2017, 07:00:00
    // UTC.
    EXPECT_EQ(convertDateFormatJS(longZone.c_str()), 1497423600);
}

TEST_F(UtilitiesTest, SplitString) {
    struct Case {
        const char* text;
        const char* sep;
        std::vector<std::string> fields;
    };
    // Separators at either end produce an empty field, as do two in a row. Matching runs from the
    // left without overlap, so "aaa" split at "aa" gives an empty field and "a". Empty text or an
    // empty separator gives no fields at all.
    const Case cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"a,b", "", {}},
        {"", ",", {}},
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"aaa", "aa", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitString(c.text, c.sep), c.fields) << c.text << " / " << c.sep;
}

TEST_F(UtilitiesTest, Base64AgainstCoreutils) {
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("abc"), 3), "YWJj");
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("ab"), 2), "YWI=");
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("a"), 1), "YQ==");
    EXPECT_EQ(base64_encode(nullptr, 0), "");
    // Decoding ends at the first character outside the alphabet, here the space, so the second
    // group is never reached.
    EXPECT_EQ(base64_decode("YWJj ZGVm"), "abc");
    EXPECT_EQ(base64_decode("YWI="), "ab");
    // Padding is optional: two characters carry 12 bits, enough for one byte. The single character
    // below carries only 6 and yields nothing.
    EXPECT_EQ(base64_decode("YQ"), "a");
    EXPECT_EQ(base64_decode("Y"), "");
    EXPECT_EQ(base64_decode("YW*Jj"), "a"); // what came before the stop

    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/zv_b64_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The lengths cover every remainder modulo 3, and so every amount of padding. 57 bytes encode
    // to 76 characters, the width at which coreutils wraps by default, and 58 go just beyond it.
    for (unsigned len : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 58u, 1000u}) {
        std::string data(len, '\0');
        // 131 is odd, so any 256 consecutive positions produce all 256 byte values; the 1000-byte
        // row therefore covers the whole range.
        for (unsigned i = 0; i < len; ++i) data[i] = static_cast<char>((i * 131 + len * 7) & 0xFF);
        ASSERT_EQ(ftruncate(fd, 0), 0);
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        // -w0 turns line wrapping off, because the encoder under test returns one unbroken line.
        const std::string want = Shell(std::string("base64 -w0 ") + path);
        const std::string got = base64_encode(reinterpret_cast<const unsigned char*>(data.data()), len);
        EXPECT_EQ(got, want) << len;
        EXPECT_EQ(base64_decode(got), data) << len;
    }
    close(fd);
    unlink(path);
}

TEST_F(UtilitiesTest, DecimalByteCodec) {
    // The leading zero byte shows that the given length counts, not a terminator.
    const char bytes[] = {0x00, 0x41, static_cast<char>(0xFF)};
    const std::string text = convert_normal_string(bytes, 3);
    // Each byte becomes exactly three digits: 0 is 000, 0x41 is 065 and 0xFF is 255.
    EXPECT_EQ(text, "000065255");
    unsigned count = 99;
    char* back = convert_normal_byte(text, count);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    std::free(back);

    // Two digits do not make up a group, so the result is null and count is overwritten with 0.
    EXPECT_EQ(convert_normal_byte("12", count), nullptr);
    EXPECT_EQ(count, 0u);
    char* partial = convert_normal_byte("0651x3999", count); // groups 065, 1x3, 999
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(static_cast<unsigned char>(partial[0]), 65);
    // Reading a group stops at its first non-digit, so "1x3" counts as 1.
    EXPECT_EQ(static_cast<unsigned char>(partial[1]), 1);
    // Values above 255 keep their low eight bits: 999 - 3 * 256 = 231.
    EXPECT_EQ(static_cast<unsigned char>(partial[2]), 999 & 0xFF);
    // Like the first result, this buffer was handed over to the caller and is released with free.
    std::free(partial);
    EXPECT_EQ(convert_table[7], "007");
    EXPECT_EQ(convert_table[255], "255");
}

TEST_F(UtilitiesTest, RandomWithinBoundsAvoidingTheExcluded) {
    bool seen[6] = {};
    for (int i = 0; i < 500; ++i) {
        // The arguments are the upper bound, the lower bound and the value to avoid. Both bounds
        // can be drawn, which the seen flags confirm below.
        const int v = getRandom(5, 1, 3);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        ASSERT_NE(v, 3);
        seen[v] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[4] && seen[5]);
    // With a single possible value that is also excluded, the call still has to return, and it
    // gives that value.
    EXPECT_EQ(getRandom(4, 4, 4), 4);
    bool sawExcludeMarker = false;
    // Here the smaller bound comes first, unlike in the draws above, and 1 still has to turn up
    // within 200 tries.
    for (int i = 0; i < 200 && !sawExcludeMarker; ++i) sawExcludeMarker = getRandom(0, 1, kRandomNoExclude) == 1;
    EXPECT_TRUE(sawExcludeMarker);
}

TEST_F(UtilitiesTest, DeviceFactsAndForwarders) {
    std::string machineId = Shell("cat /etc/machine-id 2>/dev/null");
    // The identity checks need a machine id of 32 hex digits; on a host without one they are
    // skipped and the rest of the test still runs.
    if (machineId.size() == 32) {
        // The derivation computed independently (Python's hmac): systemd's app-specific id of
        // the machine for the framework's own id, never the machine id itself.
        const std::string uuid = Shell(
            "/usr/bin/python3 -c \"import hmac,hashlib,uuid;"
            "m=bytes.fromhex(open('/etc/machine-id').read().strip());"
            "a=bytes.fromhex('0e4ee70bc406422ba5fea95a90f03197');"
            "h=bytearray(hmac.new(m,a,hashlib.sha256).digest()[:16]);"
            "h[6]=h[6]&15|64;h[8]=h[8]&63|128;"
            "print(str(uuid.UUID(bytes=bytes(h))).upper())\"");
        // 32 hex digits and 4 hyphens make 36 characters; any other length means that the Python
        // command failed.
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(getDeviceID(), uuid);
        EXPECT_EQ(__wyx_device_id, uuid);
        std::string plain = getDeviceID();
        // Hyphens and capitals are removed so that the text has the machine id's own form;
        // otherwise the inequality below would hold trivially.
        plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
        for (char& c : plain) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(plain, machineId);
        // Where systemd's own tool is installed, it gives the same identity.
        const std::string systemd = Shell(
            "systemd-id128 machine-id --app-specific=0e4ee70bc406422ba5fea95a90f03197 "
            "2>/dev/null");
        // Without the tool the command prints nothing, and the comparison is left out.
        if (systemd.size() == 32) { EXPECT_EQ(plain, systemd); }
    }
    EXPECT_EQ(getUserAdsID(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(getDeviceName(), "iPhone10,4");
    EXPECT_EQ(getOSVersion(), "iOS 16.7");
    zvp::DeviceSettings d = zvp::Device::Settings();
    d.model = "iPad13,4";
    d.systemVersion = "17.1";
    zvp::Device::Set(d);
    EXPECT_EQ(getDeviceName(), "iPhone10,4"); // cached
    EXPECT_EQ(getOSVersion(), "iOS 16.7");
    // This variant bypasses the cached version and sees the new setting at once, while
    // getOSVersion just above still gives the old one.
    EXPECT_EQ(IOS_getOSVersion(), "iOS 17.1");
    EXPECT_TRUE(isTablet());
    EXPECT_EQ(__c_ios_is_ipad(), 1);

    EXPECT_EQ(getMacAddress(), "");
    EXPECT_FALSE(isGoogleSignIn());
    // With no handler registered, every key counts as not handled.
    EXPECT_EQ(backKeyHandleResult(4), BACKKEY_RESULT_NONE);
    // The handler is kept in a global, which Reset() clears so that later tests start without one.
    setBackKeyHandleCallBack([](int key) { return key == 4 ? BACKKEY_RESULT_HANDLED : BACKKEY_RESULT_NONE; });
    EXPECT_EQ(backKeyHandleResult(4), BACKKEY_RESULT_HANDLED);
    EXPECT_EQ(backKeyHandleResult(5), BACKKEY_RESULT_NONE);
}

} // namespace
