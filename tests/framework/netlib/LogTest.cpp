/*
 * Captures standard output around calls to the log function and compares the exact text: the added
 * newline, the cut of long lines, and the dropping of a line that cannot be formatted.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "framework/netlib/Log.h"

TEST(NetlibLog, LineGetsANewlineAndGoesToStandardOutput)
{
    testing::internal::CaptureStdout();
    netlib::log("%s=%d %.2f %c", "value", 42, 1.5, 'x');
    netlib::NLLog("second");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value=42 1.50 x\nsecond\n");
}

TEST(NetlibLog, LongLinesAreCutAt16380Characters)
{
    const std::string huge(20000, 'q');
    testing::internal::CaptureStdout();
    netlib::log("%s", huge.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // 16380 characters of text and the newline, which is added after the cut and so is never lost.
    ASSERT_EQ(out.size(), 16381u);
    EXPECT_EQ(out.substr(0, 16380), huge.substr(0, 16380));
    EXPECT_EQ(out.back(), '\n');

    testing::internal::CaptureStdout();
    // A text exactly at the limit keeps all its characters.
    netlib::log("%s", huge.substr(0, 16380).c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 16381u);
}

TEST(NetlibLog, AnEncodingErrorDropsTheLineAtOnce)
{
    // In the C locale a wide character beyond ASCII cannot be encoded.
    std::setlocale(LC_CTYPE, "C");
    testing::internal::CaptureStdout();
    netlib::log("before %ls after", L"\u00e9t\u00e9");
    netlib::log("next line");
    // Even the text before the bad character is dropped.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "next line\n");
}
