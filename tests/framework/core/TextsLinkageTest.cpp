// The start-up code's text getter (declared there with C++ linkage) reaches the exported
// texts. This file must not see Texts.h, whose C declaration of the same name would clash.
#include <gtest/gtest.h>

#include "framework/core/Exports.h"

const char* GetString8(int id);

extern int current_lang;

namespace {

TEST(TextsLinkageTest, StartupTextGetterReachesTheTables) {
    current_lang = 0;
    ASSERT_NE(&GetString8, nullptr);
    EXPECT_STREQ(GetString8(100019), "Privacy Policy");
    EXPECT_EQ(__c_ios_get_str_id(100019), "Privacy Policy");
    EXPECT_EQ(__c_ios_get_str_id(400), "");
}

} // namespace
