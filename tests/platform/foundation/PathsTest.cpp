#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

namespace {

TEST(PathsTest, DefaultDocumentsFolderFollowsTheUsersDataFolder) {
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"the data folder named", "/data", "/home/u", "/data/app/Documents"},
        {"a trailing slash dropped", "/data/", "/home/u", "/data/app/Documents"},
        {"a relative data folder ignored", "data", "/home/u", "/home/u/.local/share/app/Documents"},
        {"an empty data folder ignored", "", "/home/u", "/home/u/.local/share/app/Documents"},
        {"no data folder", nullptr, "/home/u", "/home/u/.local/share/app/Documents"},
        {"neither usable", nullptr, "home", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zvp::Paths::DefaultDocumentsDir(c.xdg, c.home, "app"), c.expected) << c.name;
}

// A fresh process: the folder is chosen once, and this program's other tests set their own.
[[noreturn]] void DefaultFolderIsTheProgramsOwn(const std::string& data) {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string expected = data + "/test_platform/Documents";
    const std::string docs = zvp::Paths::DocumentsDir();
    const bool made = std::filesystem::is_directory(expected);
    const bool caches = zvp::Paths::CachesDir() == data + "/test_platform/Library/Caches";
    std::_Exit(docs == expected && made && caches ? 0 : 1);
}

TEST(PathsTest, ADocumentsFolderNobodySetIsMadeInTheUsersDataFolder) {
    zvtest::TempDir dir;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DefaultFolderIsTheProgramsOwn(dir.Path()), ::testing::ExitedWithCode(0), "");
}

// A folder the host chose is made on first use as the default one is, with its parents; one
// that cannot be made (a file in its place) is tried again on the next use.
TEST(PathsTest, AChosenDocumentsFolderIsMadeOnFirstUse) {
    zvtest::TempDir dir;
    const std::string chosen = dir.Path() + "/a/b/Documents";
    zvp::Paths::SetDocumentsDir(chosen + "/");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a")); // not before it is used
    EXPECT_EQ(zvp::Paths::DocumentsDir(), chosen);
    EXPECT_TRUE(std::filesystem::is_directory(chosen));

    const std::string blocked = dir.Path() + "/file/Documents";
    std::FILE* file = std::fopen((dir.Path() + "/file").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    zvp::Paths::SetDocumentsDir(blocked);
    EXPECT_EQ(zvp::Paths::DocumentsDir(), blocked);
    EXPECT_FALSE(std::filesystem::exists(blocked));
    std::filesystem::remove(dir.Path() + "/file");
    EXPECT_EQ(zvp::Paths::DocumentsDir(), blocked);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    zvp::Paths::SetDocumentsDir(""); // unset again, as the program started
}

} // namespace
