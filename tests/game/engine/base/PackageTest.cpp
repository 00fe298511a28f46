/*
 * Checks how File works with mounted packages: a path opened for reading is looked up in the
 * packages in the order they were mounted, then on disk. An open package file is held through a
 * PackageEntry, which goes back to its package on Close or when the File opens something else.
 * Mounted packages belong to the global mount list, so the fixture unmounts them after each test.
 */
#include <gtest/gtest.h>

#include "FakePackage.h"
#include "tests/support/FileReadAll.h"
#include "tests/support/TempDir.h"
#include "game/engine/base/File.h"
#include "game/engine/base/Package.h"

using namespace Quelm::Base;
using zvtest::FakePackage;
using zvtest::TempDir;
using Files = std::map<std::string, std::string>;

namespace {

class PackageTest : public testing::Test {
protected:
    void TearDown() override { UnmountAllPackages(); }
};

using zvtest::ReadAll;

} // namespace

TEST_F(PackageTest, NothingMountedMeansNoPackagesAndDiskReads) {
    EXPECT_FALSE(HasPackages());
    EXPECT_EQ(OpenPackageEntry("anything"), nullptr);
    // Looking for an entry must not itself add a package.
    EXPECT_FALSE(HasPackages());
    EXPECT_EQ(MountPackage(nullptr), 0);
    EXPECT_FALSE(HasPackages());
    EXPECT_EQ(UnmountAllPackages(), 1);
}

TEST_F(PackageTest, ReadModePrefersThePackageOverTheDisk) {
    TempDir dir;
    const std::string path = dir.Write("same.txt", "from disk");
    int destroyed = 0;
    // The entry is named by the full disk path, so both sources could answer and only the order of
    // lookup decides.
    auto* package = new FakePackage(Files{{path, "from package"}}, &destroyed);
    ASSERT_EQ(MountPackage(package), 1);
    EXPECT_TRUE(HasPackages());

    File file;
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    ASSERT_NE(file.GetEntry(), nullptr);
    EXPECT_EQ(file.GetSize(), 12);
    EXPECT_EQ(ReadAll(file), "from package");
    EXPECT_TRUE(file.IsEof());
    int written = 9;
    // An entry refuses the write with 0, unlike a disk file opened for reading, which returns 1
    // with a count of 0.
    EXPECT_EQ(file.Write("x", 1, &written), 0);
    EXPECT_EQ(written, 0);
    // Unknown whence counts as from the start, for entries too.
    EXPECT_EQ(file.Seek(5, 9), 1);
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(package->OpenCount(), 0u);

    // Other modes never ask the packages.
    ASSERT_EQ(file.Open(path, FILE_MODE_UPDATE), 1);
    EXPECT_EQ(file.GetEntry(), nullptr);
    EXPECT_EQ(ReadAll(file), "from disk");
    file.Close();

    // A name no package knows falls through to the same path on disk.
    const std::string other = dir.Write("other.txt", "disk only");
    ASSERT_EQ(file.Open(other, FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "disk only");
    file.Close();

    UnmountAllPackages();
    // The package's destructor counts this up, so 1 means it was deleted exactly once; the package
    // pointer is dead from here on.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(HasPackages());
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "from disk");
}

TEST_F(PackageTest, FirstMountedPackageWins) {
    MountPackage(new FakePackage(Files{{"x", "first"}}));
    MountPackage(new FakePackage(Files{{"x", "second"}, {"y", "only second"}}));
    File file;
    ASSERT_EQ(file.Open("x", FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "first");
    ASSERT_EQ(file.Open("y", FILE_MODE_READ), 1);
    EXPECT_EQ(ReadAll(file), "only second");
    EXPECT_EQ(FileExists("y"), 1);
}

TEST_F(PackageTest, ReopeningGivesTheEntryBack) {
    auto* package = new FakePackage(Files{{"a", "1"}, {"b", "2"}});
    MountPackage(package);
    File file;
    ASSERT_EQ(file.Open("a", FILE_MODE_READ), 1);
    ASSERT_EQ(file.Open("b", FILE_MODE_READ), 1);
    // Opening b gave a back, so one entry is left. The File goes out of scope before TearDown
    // deletes the package.
    EXPECT_EQ(package->OpenCount(), 1u);
}

TEST_F(PackageTest, EntryWithoutOwnerAnswersZero) {
    // With no owner to pass calls to, the entry gives fixed answers; Tell and GetSize say 0 here,
    // not the -1 of a closed File.
    PackageEntry entry;
    char b;
    uint32_t n = 0;
    EXPECT_EQ(entry.Read(&b, 1, &n), 0);
    EXPECT_EQ(entry.Seek(0, 0), 0);
    EXPECT_EQ(entry.Tell(), 0);
    EXPECT_TRUE(entry.IsEof());
    EXPECT_EQ(entry.GetSize(), 0);
    EXPECT_EQ(entry.Close(), 0);
}
