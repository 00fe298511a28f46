#include <gtest/gtest.h>

#include <string>

#include "game/engine/base/Log.h"

using namespace Quelm::Base;

TEST(Log, LinesAreByteExactForEveryLevel) {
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

TEST(Log, PrefixReportsItsLengthAndCarriesTheModule) {
    char buffer[1024];
    const int n = FormatLogPrefix(buffer, "Zipvane", 5);
    EXPECT_STREQ(buffer, "[00:00:00][Zipvane.IOS][Error]");
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
}

TEST(Log, OverlongMessageIsCutNotOverrun) {
    const std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    Log("ZV", 0, "%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[00:00:00][ZV.IOS][Trace]" + std::string(1023, 'x') + "\n");
}
