/*
 * Checks that IniWriter gathers values in memory and writes them as one INI file when it is
 * destroyed, and that the directory functions give their fixed answers on this platform. Entries
 * keep the order in which they were first set. A header is written where the section differs from
 * that of the entry before, so a section can appear twice.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "game/engine/base/DirectoryListing.h"
#include "game/engine/base/IniWriter.h"

using namespace Quelm::Base;
using zvtest::TempDir;

TEST(IniWriter, FlushesSectionsInOrderAtDestruction) {
    TempDir dir;
    const std::string path = dir / "settings.ini";
    {
        IniWriter writer;
        writer.SetPath(path);
        writer.SetValue("Video", "Width", "1136");
        writer.SetValue("Video", "Height", "640");
        // Blanks around section and key are trimmed, so this becomes Volume under [Audio].
        writer.SetValue(" Audio ", " Volume ", "7");
        writer.SetValue("Video", "Width", "960"); // replaced in place
        writer.SetValue("Video", "Fps", "60");    // a new section header after Audio
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(TempDir::Read(path), "[Video]\nWidth=960\nHeight=640\n[Audio]\nVolume=7\n[Video]\nFps=60\n");
}

TEST(IniWriter, WritesNothingWithoutTargetOrValues) {
    TempDir dir;
    {
        IniWriter noValues;
        noValues.SetPath(dir / "a.ini");
    }
    {
        IniWriter noPath;
        noPath.SetValue("S", "k", "v");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a.ini"));
    EXPECT_TRUE(GetIniWriter().GetEntries().empty());
}

TEST(DirectoryListing, ThisPlatformListsNothing) {
    TempDir dir;
    dir.Write("f.txt", "x");
    DirectoryListing listing;
    DirectoryListing::Read(dir.Path(), &listing);
    EXPECT_TRUE(listing.files.empty());
    EXPECT_TRUE(listing.subdirectories.empty());
    EXPECT_EQ(GetFileAttributes(dir / "f.txt"), 0xFFFFFFFFu);
    // All bits set includes the hidden bit, so testing that bit alone reports hidden.
    EXPECT_NE(GetFileAttributes("x") & FILE_ATTRIBUTE_HIDDEN, 0u);
}
