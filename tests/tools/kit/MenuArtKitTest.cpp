// The menus' art table of the kit against its validator: the kit's own file passes, and
// each kind of damage the game would show wrongly is named.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/kit/KitBytes.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitMenuArt.h"
#include "tools/kit/KitMenuCatalogue.h"

namespace {

namespace cat = zvkit::catalogue;
using zvkit::Bytes;

// Keys are paths relative to the kit folder, the form the validator is given. Taking &files[p]
// creates the entry before the read, so a file that can't be read fails the expectation but keeps
// its key in the map.
std::map<std::string, Bytes> MenuArtFiles() {
    std::vector<std::string> paths = {std::string(cat::kDataFolder) + cat::kMenuTablePath,
                                      std::string(cat::kDataFolder) + cat::kMenuArtTablePath};
    for (const cat::StageBankEntry& b : cat::kStageSpriteBanks)
        paths.push_back(std::string(cat::kDataFolder) + cat::kConsoleImageFolder + b.file);
    std::map<std::string, Bytes> files;
    for (const std::string& p : paths) EXPECT_TRUE(zvkit::ReadFileBytes(kittest::SharedKit() + "/" + p, &files[p]));
    return files;
}

// A table's first record and row count in a table file.
size_t ArtKitRecords(const Bytes& b, const std::string& tag, uint32_t* rows = nullptr) {
    // The count of tables is at byte 8 and the 48-byte directory entries start at byte 16, so
    // entry 2 is at 16 + 2 * 48 = 112. An entry opens with its NUL-terminated tag and holds the
    // row count at +32 and the first record's file offset at +40.
    for (uint32_t i = 0; i < kittest::Le32(b, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (tag != reinterpret_cast<const char*>(&b[e])) continue;
        if (rows != nullptr) *rows = kittest::Le32(b, e + 32);
        return kittest::Le32(b, e + 40);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

TEST(MenuArtKitTest, TheKitsArtValidatesAndEachDamageIsNamed) {
    const std::string path = std::string(cat::kDataFolder) + cat::kMenuArtTablePath;
    const std::map<std::string, Bytes> files = MenuArtFiles();
    std::vector<std::string> problems;
    // The undamaged files must give no problem, or a message found in a case below might not come
    // from its damage.
    zvkit::ValidateMenuArt(files, &problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);

    struct Case {
        const char* name;
        std::function<void(Bytes*)> damage;
        const char* problem;
    };
    // Offsets count from a table's first record: in NoticeLayout, 12 * 3 + 4 = 40 is byte 4 of the
    // fourth 12-byte row.
    const Case cases[] = {
        {"the footer's list runs off the table",
         [](Bytes* b) {
             uint32_t rows = 0;
             const size_t lists = ArtKitRecords(*b, "MenuSpriteLists", &rows);
             // The footer's list is the last: its end row becomes a further tile.
             std::memcpy(&(*b)[lists + size_t(rows - 1) * 8], &(*b)[lists + size_t(rows - 2) * 8], 8);
         },
         "does not end"},
        {"the footer's tile has no width",
         [](Bytes* b) { kittest::PutLe32(b, ArtKitRecords(*b, "SpriteWidthRanges") + 2, 0); }, "which has no width"},
        {"a big letter wider than its cell",
         [](Bytes* b) { kittest::PutF32(b, ArtKitRecords(*b, "BigNameGlyphs") + 4, 60.0f); }, "wider than its cell"},
        {"a notice label below the screen",
         [](Bytes* b) { kittest::PutF32(b, ArtKitRecords(*b, "NoticeLayout") + 12 * 3 + 4, 600.0f); },
         "off its screen"},
        {"a list naming a sprite without a record",
         [](Bytes* b) {
             // Low byte first, the list's first two bytes become 0x1234.
             const size_t lists = ArtKitRecords(*b, "MenuSpriteLists");
             (*b)[lists] = 0x34;
             (*b)[lists + 1] = 0x12;
         },
         "which has no record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's damage out of the next.
        std::map<std::string, Bytes> damaged = files;
        c.damage(&damaged[path]);
        std::vector<std::string> found;
        zvkit::ValidateMenuArt(damaged, &found);
        // This ends the whole test, while a wrong message below fails only its own case and lets
        // the loop go on.
        ASSERT_FALSE(found.empty());
        bool named = false;
        // One damage may raise several problems, so a single message containing the expected words
        // is enough.
        for (const std::string& p : found) named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << ::testing::PrintToString(found);
    }
}

} // namespace
