/*
 * Checks log output byte for byte: the prefix with time, module and level, the cut of long
 * messages, and the filter that can drop a line. The fixture puts the host clock on fixed steps at
 * a known date, so the time in the prefix can be predicted. Log writes to stdout, which the tests
 * capture, while FormatLogPrefix is called directly where the prefix alone matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "game/engine/base/Log.h"
#include "platform/time/HostClock.h"

using namespace Quelm::Base;

namespace {

// The host clock on fixed steps from a date's midnight in UTC, so that the prefix's time of
// day is known.
class LogClock : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // Fixed steps come first: the next line subtracts the clock's current reading, which must
        // not run on with real time.
        zvp::HostClock::SetFixedStep(true);
        zvp::HostClock::SetDateOrigin(1767225600.0 - zvp::HostClock::Now()); // 2026-01-01 00:00:00 UTC
    }
    // The clock's state is shared by the whole process, so it is reset for the tests that follow.
    void TearDown() override { zvp::HostClock::Reset(); }
};

} // namespace

TEST_F(LogClock, LinesAreByteExactForEveryLevel) {
    struct Case {
        int level;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[00:00:00][ZV.IOS][Trace]value 7\n"},     {1, "[00:00:00][ZV.IOS][Warning_1]value 7\n"},
        {2, "[00:00:00][ZV.IOS][Warning_2]value 7\n"}, {3, "[00:00:00][ZV.IOS][Warning_3]value 7\n"},
        {4, "[00:00:00][ZV.IOS][Warning_4]value 7\n"}, {5, "[00:00:00][ZV.IOS][Error]value 7\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        Log("ZV", c.level, "value %d", 7);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "level " << c.level;
    }
}

// The time of day is the host clock's, in the device's time zone.
TEST_F(LogClock, TheTimeIsTheHostClocksTimeOfDay) {
    struct Case {
        double after;
        const char* zone;
        const char* expected;
    };
    // The 9.5 seconds show that fractions are cut, not rounded. Berlin is one hour ahead of UTC in
    // January, hence 14:45:09. 86461 seconds are one day and 61 seconds, of which the prefix shows
    // 00:01:01.
    const Case cases[] = {
        {0.0, "UTC", "[00:00:00][ZV.IOS][Error]"},
        {13 * 3600 + 45 * 60 + 9.5, "UTC", "[13:45:09][ZV.IOS][Error]"},
        {13 * 3600 + 45 * 60 + 9.5, "Europe/Berlin", "[14:45:09][ZV.IOS][Error]"},
        {86400 + 61, "UTC", "[00:01:01][ZV.IOS][Error]"},
    };
    for (const Case& c : cases) {
        // Without the reset the advances would add up from row to row.
        zvp::HostClock::Reset();
        zvp::HostClock::SetFixedStep(true);
        zvp::HostClock::SetDateOrigin(1767225600.0 - zvp::HostClock::Now());
        zvp::HostClock::Advance(c.after);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        char buffer[1024];
        FormatLogPrefix(buffer, "ZV", 5);
        EXPECT_STREQ(buffer, c.expected) << c.after << " s in " << c.zone;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST_F(LogClock, PrefixReportsItsLengthAndCarriesTheModule) {
    char buffer[1024];
    const int n = FormatLogPrefix(buffer, "Zipvane", 5);
    EXPECT_STREQ(buffer, "[00:00:00][Zipvane.IOS][Error]");
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
}

TEST_F(LogClock, OverlongMessageIsCutNotOverrun) {
    const std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    Log("ZV", 0, "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // 1023 characters and a terminating zero make 1024. The prefix does not count towards that
    // limit, and the newline is still added after the cut.
    EXPECT_EQ(out, "[00:00:00][ZV.IOS][Trace]" + std::string(1023, 'x') + "\n");
}

// The host's filter sees each line's module, level and format text before it is formatted,
// and inside a fact scope (however nested) the line is marked as a normal run's report.
TEST_F(LogClock, TheFilterDecidesOnModuleLevelAndFormat) {
    struct Seen {
        std::string module, format;
        int level = -1;
        bool fact = false;
    };
    // Static, so that the lambda can use it without a capture.
    static Seen seen;
    SetLogFilter([](const char* module, LogLevel level, const char* format) {
        seen = {module, format, level, InLogFactScope()};
        return std::string(format) != "drop %d";
    });
    testing::internal::CaptureStdout();
    Log("ZV", LOG_ERROR, "drop %d", 1);
    {
        LogFactScope outer;
        { LogFactScope inner; }
        // The inner scope has already ended here, yet the line must still be marked: leaving a
        // nested scope may not clear the outer one.
        Log("RD", LOG_WARNING_1, "keep %d", 2);
    }
    EXPECT_TRUE(seen.fact);
    EXPECT_EQ(seen.module, "RD");
    EXPECT_EQ(seen.level, LOG_WARNING_1);
    EXPECT_EQ(seen.format, "keep %d");
    Log("ZV", LOG_TRACE, "after");
    EXPECT_FALSE(seen.fact);
    // The filter outlives the test unless it is removed. With it gone, the format that was dropped
    // before is printed.
    SetLogFilter(nullptr);
    Log("ZV", LOG_ERROR, "drop %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[00:00:00][RD.IOS][Warning_1]keep 2\n[00:00:00][ZV.IOS][Trace]after\n[00:00:00][ZV.IOS][Error]drop 3\n");
}
