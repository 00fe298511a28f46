// The host's checks of its two folders, where the program's own runs cannot go: the
// default kit missing from the build tree, and a lock taken twice in one process.
#include "game/app/host/Folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using zv::host::CheckDataKit;

TEST(HostFoldersTest, TheDefaultKitMissingSaysHowTheBuildMakesIt) {
    zvtest::TempDir temp;
    const std::vector<std::string> needed = {"data/a.xml", "data/b.tbl"};
    const std::string kit = temp.Path() + "/build/kit";
    struct Case {
        const char* name;
        bool isDefault;
        std::string says;
    };
    const Case cases[] = {
        {"default, missing", true,
         "no data kit at " + kit + ": the build generates it (`make run`, or `cmake --build " + temp.Path() +
             "/build --target zv_kit`)"},
        {"given, missing", false, "no such data folder: " + kit},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(CheckDataKit(kit, needed, c.isDefault, &why)) << c.name;
        EXPECT_EQ(why, c.says) << c.name;
    }
    // Half built: the first file is there, the second not.
    zvtest::WriteFile(kit + "/data/a.xml", "<a/>");
    std::string why;
    EXPECT_FALSE(CheckDataKit(kit, needed, true, &why));
    EXPECT_EQ(why, "the data folder " + kit +
                       " is not a data kit: it has no data/b.tbl; the build generates it "
                       "(`make run`, or `cmake --build " +
                       temp.Path() + "/build --target zv_kit`)");
    zvtest::WriteFile(kit + "/data/b.tbl", "");
    EXPECT_TRUE(CheckDataKit(kit, needed, true, &why)) << why;
}

// flock locks belong to the open file: a second open of the lock file, even in the same
// process, is a second run.
TEST(HostFoldersTest, TheDocumentsLockIsHeldUntilItsOwnerGoes) {
    zvtest::TempDir temp;
    std::string why;
    {
        zv::host::DocumentsLock first;
        ASSERT_TRUE(first.Take(temp.Path(), &why)) << why;
        zv::host::DocumentsLock second;
        EXPECT_FALSE(second.Take(temp.Path(), &why));
        EXPECT_NE(why.find("another Zipvane (process " + std::to_string(::getpid()) + ") is running"),
                  std::string::npos)
            << why;
    }
    zv::host::DocumentsLock again;
    EXPECT_TRUE(again.Take(temp.Path(), &why)) << why;
    // A lock file that is a symlink is not followed (it could point anywhere).
    zvtest::TempDir other;
    ASSERT_EQ(
        ::symlink((other.Path() + "/elsewhere").c_str(), (other.Path() + "/" + zv::host::kDocumentsLockName).c_str()),
        0);
    zv::host::DocumentsLock linked;
    EXPECT_FALSE(linked.Take(other.Path(), &why));
    EXPECT_NE(why.find("cannot make the lock file"), std::string::npos) << why;
}

} // namespace
