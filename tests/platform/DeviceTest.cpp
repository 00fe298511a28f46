/*
 * Checks the host state that the platform layer reports: time, device model and screen, locale,
 * time zone and layer pixel sizes. The clock, device and locale are static and shared by the whole
 * process, so a test that changes one resets it before it ends. Changing the time zone takes two
 * steps, since the C library follows the setting through ApplyTimeZone.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/device/Device.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/time/HostClock.h"
#include "platform/time/HostTime.h"

namespace {

using zvp::Device;
using zvp::HostClock;
using zvp::Locale;

TEST(HostTimeTest, AllTimeSourcesFollowTheFixedStepClock) {
    HostClock::Reset();
    HostClock::SetFixedStep(true);
    HostClock::SetDateOrigin(1767225600.0); // 2026-01-01
    const zvp::TimebaseInfo tb = zvp::AbsoluteTimebase();
    ASSERT_NE(tb.denom, 0u);

    // 90 frames coming to 1.5 s means that one fixed step is 1/60 s, whatever the real time spent
    // in the loop.
    for (int i = 0; i < 90; ++i) HostClock::BeginFrame();
    const uint64_t ticks = zvp::AbsoluteTime();
    EXPECT_EQ(ticks * tb.numer / tb.denom, 1500000000ull) << "90 frames are 1.5 s in ticks through the time base";
    EXPECT_DOUBLE_EQ(zvp::SystemUptime(), 1.5);
    EXPECT_DOUBLE_EQ(zvp::CurrentDate(), 1767225601.5);
    EXPECT_DOUBLE_EQ(zvp::TimeIntervalSinceReferenceDate(), 1767225601.5 - 978307200.0);

    // The frame driver's dt: ticks to nanoseconds, whole microseconds, then seconds.
    const uint64_t before = zvp::AbsoluteTime();
    HostClock::BeginFrame();
    const uint64_t ns = (zvp::AbsoluteTime() - before) * tb.numer / tb.denom;
    // One step is about 16,666,667 ns, and the integer division by 1000 drops the rest, leaving
    // 16666 rather than a rounded 16667.
    EXPECT_EQ(static_cast<uint32_t>(ns / 1000), 16666u);
    HostClock::Reset();
}

TEST(DeviceTest, DefaultsAreALandscapePhoneAndSettingsValidate) {
    Device::Reset();
    EXPECT_EQ(Device::Model(), "iPhone10,4");
    EXPECT_FALSE(Device::IsPad());
    EXPECT_GT(Device::ScreenWidth(), Device::ScreenHeight());
    EXPECT_EQ(Device::ScreenWidth() * Device::Scale(), 1334.0);
    EXPECT_EQ(Device::ScreenHeight() * Device::Scale(), 750.0);

    // Starts from the current settings so that only the edited fields differ. Bad values are
    // dropped field by field: the width stays 667 and the scale 2, while the height in the same
    // call still changes.
    zvp::DeviceSettings s = Device::Settings();
    s.model = "iPad7,5";
    s.screenWidth = -3; // ignored
    s.scale = 0;        // ignored
    s.screenHeight = 384.0;
    Device::Set(s);
    EXPECT_TRUE(Device::IsPad());
    EXPECT_EQ(Device::ScreenWidth(), 667.0);
    EXPECT_EQ(Device::ScreenHeight(), 384.0);
    EXPECT_EQ(Device::Scale(), 2.0);
    Device::Reset();
}

TEST(DeviceTest, LocaleIdentifierComesFromTheFirstLanguageAndTheRegion) {
    struct Case {
        const char* language;
        const char* region;
        const char* identifier;
    };
    // The separate region setting wins over the one inside the language tag, so en-GB with US
    // gives en_US. A script such as Hans is kept, and an empty region adds no underscore.
    const Case cases[] = {
        {"en-US", "US", "en_US"},
        {"en-GB", "US", "en_US"},
        {"ja", "JP", "ja_JP"},
        {"zh-Hans", "CN", "zh_Hans_CN"},
        {"zh-Hans-CN", "CN", "zh_Hans_CN"},
        {"es-419", "MX", "es_MX"},
        {"fr", "", "fr"},
    };
    for (const Case& c : cases) {
        Locale::Set({{c.language, "de"}, c.region, "UTC"});
        EXPECT_EQ(Locale::CurrentIdentifier(), c.identifier) << c.language;
        EXPECT_EQ(Locale::PreferredLanguages().front(), c.language);
    }
    // The last case in the loop left "fr" first, so that is the language an empty list must keep.
    Locale::Set({{}, "US", "UTC"});
    EXPECT_EQ(Locale::PreferredLanguages().front(), "fr") << "an empty list keeps the languages";
    Locale::Reset();
    EXPECT_EQ(Locale::PreferredLanguages(), std::vector<std::string>{"en-US"});
    EXPECT_EQ(Locale::RegionCode(), "US");
}

TEST(DeviceTest, TheTimeZoneDrivesTheCLibrarysLocalTime) {
    zvp::LocaleSettings l = Locale::Settings();
    l.timeZone = "Asia/Tokyo";
    Locale::Set(l);
    Locale::ApplyTimeZone();
    // Time 0 is midnight UTC, which is 9 in the morning in Tokyo.
    std::time_t t = 0;
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour, 9);
    Locale::Reset();
    Locale::ApplyTimeZone();
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour, 0);
}

TEST(DeviceTest, LayerPixelSizeIsBoundsTimesScaleTruncated) {
    struct Case {
        double w, h, scale;
        int pw, ph;
    };
    // A negative bound gives 0 on its own axis only, while a negative scale gives 0 on both.
    const Case cases[] = {
        {667, 375, 2, 1334, 750},  {1334.0 / 3.0, 750.0 / 3.0, 3, 1334, 750}, // no pixel lost to rounding
        {100.7, 50.2, 1, 100, 50}, {-5, 10, 2, 0, 20},
        {10, 10, -1, 0, 0},
    };
    for (const Case& c : cases) {
        zvp::EAGLLayer layer(c.w, c.h, c.scale);
        EXPECT_EQ(layer.PixelWidth(), c.pw) << c.w << "x" << c.h << "@" << c.scale;
        EXPECT_EQ(layer.PixelHeight(), c.ph) << c.w << "x" << c.h << "@" << c.scale;
    }
}

} // namespace
