// The kit's mini-game files checked from their bytes: the arena table's models are whole
// models of the common model image, and the objects image holds the seventy numbered
// targets once each and the knocked-flag object; damage of each kind is named.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/city/CommonImages.h"

namespace {

using zvkit::Bytes;

std::map<std::string, Bytes> ArenaKitFiles(std::vector<uint32_t>* appended) {
    Bytes models, motions;
    std::vector<uint32_t> list;
    std::string error;
    EXPECT_TRUE(zvkit::city::BuildCommonImages(&models, &motions, &list, &error, {zvkit::ArenaAppend(appended)}))
        << error;
    return {{"data/data_little/polhx0.bin", models},
            {"data/tables/arena.tbl", zvkit::BuildArenaTables(*appended)},
            {zvkit::kArenaObjectsPath, zvkit::BuildArenaObjects()}};
}

void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& p : v) s += p + "\n";
    return s;
}

TEST(ArenaKitTest, TheKitsArenaFilesPassAndDamageIsNamed) {
    std::vector<uint32_t> appended;
    const std::map<std::string, Bytes> good = ArenaKitFiles(&appended);
    ASSERT_EQ(appended.size(), size_t(zvkit::kArenaModelCount));
    std::vector<std::string> problems;
    zvkit::ValidateArenaFiles(good, &problems);
    EXPECT_TRUE(problems.empty()) << Joined(problems);

    const struct {
        const char* what;
        void (*harm)(std::map<std::string, Bytes>&, const std::vector<uint32_t>&);
        const char* problem;
    } cases[] = {
        {"a target model before the image",
         [](auto& f, const auto& a) {
             std::vector<uint32_t> rows = a;
             rows[0] = 0x0C380000u;
             f["data/tables/arena.tbl"] = zvkit::BuildArenaTables(rows);
         },
         "BoxTargetModels row 0 names no whole model"},
        {"a figure model past the image",
         [](auto& f, const auto& a) {
             std::vector<uint32_t> rows = a;
             rows[4] = 0x0C5DFF00u;
             f["data/tables/arena.tbl"] = zvkit::BuildArenaTables(rows);
         },
         "BoxFigures row 2 names no whole model"},
        {"no arena table", [](auto& f, const auto&) { f.erase("data/tables/arena.tbl"); }, "arena.tbl: missing"},
        {"an arena table cut short", [](auto& f, const auto&) { f["data/tables/arena.tbl"].resize(100); },
         "directory outside the file"},
        {"no objects image", [](auto& f, const auto&) { f.erase(zvkit::kArenaObjectsPath); }, "objhx3.bin: missing"},
        {"an objects image cut short", [](auto& f, const auto&) { f[zvkit::kArenaObjectsPath].resize(0x1000); },
         "objhx3.bin: not 32768 bytes"},
        {"two targets of one number",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaObjectsPath];
             b[0x800 + 24 + 18] = 1; // the second record takes the first one's number
         },
         "numbered 1 to 70 once each"},
        {"a list leaving the image",
         [](auto& f, const auto&) { Put32(&f[zvkit::kArenaObjectsPath], 0x800 + 20, 0x0CEA0000u); },
         "group 0 lists an object outside the image"},
        {"a list ending early", [](auto& f, const auto&) { Put32(&f[zvkit::kArenaObjectsPath], 0x800 + 20, 0); },
         "group 0 list does not end with its count"},
        {"no knocked-flag object",
         [](auto& f, const auto&) {
             Bytes& b = f[zvkit::kArenaObjectsPath];
             b[32 + 16] = 0; // group 1's count
         },
         "group 1 is not the one knocked-flag object"},
    };
    for (const auto& c : cases) {
        auto files = good;
        c.harm(files, appended);
        std::vector<std::string> found;
        zvkit::ValidateArenaFiles(files, &found);
        EXPECT_NE(Joined(found).find(c.problem), std::string::npos) << c.what << ":\n" << Joined(found);
    }
}

} // namespace
