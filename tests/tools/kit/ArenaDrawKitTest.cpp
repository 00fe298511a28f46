// The arena's drawing files as the generator wrote them pass the kit's check; a damaged copy
// of each kind is named: the archive and its models, the areas' spheres, what a mini-game
// draws against its collision course, its area range, the scenery, the texture list and the
// path rows, and mini-game 12's traffic road: its nodes on its ground, its links within its
// rows, and the road there at all.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tools/kit/KitBytes.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitArenaCourse.h"
#include "tools/kit/KitArenaDraw.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/city/CityFiles.h"

namespace arenadrawkit {

using zvkit::Bytes;

using kittest::F32;
using kittest::Le32;
using kittest::PutF32;
using kittest::PutLe32;

// The offset of a table's records in a table file.
size_t TableAt(const Bytes& b, const char* tag) {
    for (uint32_t i = 0; i < Le32(b, 8); ++i)
        if (std::strncmp(reinterpret_cast<const char*>(&b[16 + 48 * i]), tag, 32) == 0)
            return Le32(b, 16 + 48 * i + 40);
    return 0;
}

// The offset of an archive entry's bytes.
size_t EntryAt(const Bytes& afs, uint32_t entry) { return Le32(afs, 8 + 8 * size_t(entry)); }

// Where the nodes of mini-game 12's traffic loop (path row 76) start in the spline image.
size_t LoopPoints(const std::map<std::string, Bytes>& files) {
    const Bytes& stage = files.at("data/tables/stage.tbl");
    return Le32(stage, TableAt(stage, "CourseTable_BOX") + 20 * 76) - zvkit::city::kSplineAddress;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& p : v) s += p + "\n";
    return s;
}

TEST(ArenaDrawKitTest, TheKitsArenaDrawingPassesAndDamageIsNamed) {
    const std::string& root = kittest::SharedKit();
    const char* paths[] = {zvkit::kArenaArchivePath,        zvkit::kArenaCourseModelsPath,
                           zvkit::kArenaCourseTexturesPath, zvkit::kArenaSplinesPath,
                           "data/tables/stage.tbl",         "data/tables/arena.tbl",
                           zvkit::kArenaCollisionPath,      "data/landhx2.afs"};
    std::map<std::string, Bytes> good;
    for (const char* p : paths) ASSERT_TRUE(zvkit::ReadFileBytes(root + "/" + p, &good[p])) << p;
    std::vector<std::string> clean;
    zvkit::ValidateArenaDrawing(good, &clean);
    EXPECT_TRUE(clean.empty()) << Joined(clean);

    // Each area of the range is the ground and walls of its stretch of the course: every
    // mini-game's areas hold geometry.
    const Bytes& stage = good.at("data/tables/stage.tbl");
    for (int g = 0; g < zvkit::kArenaGames; ++g)
        for (int a = zvkit::kArenaDrawRanges[g].first;
             a < zvkit::kArenaDrawRanges[g].first + zvkit::kArenaDrawRanges[g].count; ++a)
            EXPECT_GT(F32(stage, TableAt(stage, "AreaList_BOX_0") + 24 * size_t(a)), 0.0f) << "area " << a;

    const std::string stagePath = "data/tables/stage.tbl";
    struct Case {
        const char* name;
        std::function<void(std::map<std::string, Bytes>&)> harm;
        const char* problem;
    };
    const Case cases[] = {
        {"no archive", [](auto& f) { f.erase(zvkit::kArenaArchivePath); }, "binc3.afs: missing"},
        {"the archive garbled", [](auto& f) { f[zvkit::kArenaArchivePath].resize(4); }, "binc3.afs: not an archive"},
        {"an area's model whose strip runs past its entry",
         [](auto& f) {
             Bytes& afs = f[zvkit::kArenaArchivePath];
             PutLe32(&afs, EntryAt(afs, 0) + 24 + 80 + 4, 1000); // the first strip's triangle count
         },
         "area 0: archive entry 0 is not a whole model"},
        {"an area's sphere too small for its model",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             PutF32(&s, TableAt(s, "AreaList_BOX_0") + 24 * 21, 100.0f);
         },
         "area 21: its model reaches outside its sphere"},
        {"a drawn square lifted off the ground",
         [](auto& f) {
             Bytes& afs = f[zvkit::kArenaArchivePath];
             const size_t y = EntryAt(afs, 20) + 24 + 80 + 8 + 4; // mini-game 1's area: first vertex's y
             PutF32(&afs, y, F32(afs, y) + 100.0f);
         },
         "mini-game 1: a drawn triangle at"},
        {"an area row naming another course's model",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             PutLe32(&s, TableAt(s, "AreaList_BOX_0") + 24 * 124 + 20, 20); // mini-game 13 draws mini-game 1's
             PutF32(&s, TableAt(s, "AreaList_BOX_0") + 24 * 124, 1e5f);
         },
         "mini-game 13: "},
        {"an area row past the archive",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             PutLe32(&s, TableAt(s, "AreaList_BOX_0") + 24 * 7 + 20, 900);
         },
         "area 7: no archive entry 900"},
        {"a mini-game's range moved",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             PutLe32(&s, TableAt(s, "BoxAreaRange") + 8 * 5, 39);
         },
         "BoxAreaRange row 5: not the areas mini-game 5 draws"},
        {"the spline image cut", [](auto& f) { f[zvkit::kArenaSplinesPath].resize(2); },
         "CourseTable_BOX row 0: attribute list outside"},
        {"a traffic node moved off mini-game 12's ground",
         [](auto& f) {
             Bytes& spl = f[zvkit::kArenaSplinesPath];
             PutF32(&spl, LoopPoints(f) + 12 * 40, -5000.0f); // x: beyond the course's west wall
         },
         "CourseTable_BOX row 76: node 40 is off mini-game 12's ground"},
        {"two traffic nodes far apart",
         [](auto& f) {
             Bytes& spl = f[zvkit::kArenaSplinesPath];
             const size_t x = LoopPoints(f) + 12 * 41;
             PutF32(&spl, x, F32(spl, x) + 200.0f);
         },
         "CourseTable_BOX row 76: nodes 40 and 41 lie too far apart"},
        {"the traffic loop leading out of its mini-game's rows",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             const size_t row = TableAt(s, "CourseTable_BOX") + 20 * 76;
             s[row + 12] = 16, s[row + 13] = 0; // into mini-game 9's rows
         },
         "CourseTable_BOX row 76: links to row 16, not a road of mini-game 12's traffic"},
        {"road on a row no traffic runs on",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             const size_t base = TableAt(s, "CourseTable_BOX");
             std::memcpy(&s[base + 20 * 3], &s[base + 20 * 76], 8); // row 3 takes the loop's points
         },
         "CourseTable_BOX row 3: has road but no mini-game's traffic runs on it"},
        {"mini-game 12 without traffic",
         [&](auto& f) {
             Bytes& s = f[stagePath];
             const size_t base = TableAt(s, "CourseTable_BOX");
             std::memcpy(&s[base + 20 * 76], &s[base + 20 * 77], 20); // the loop's row emptied
         },
         "CourseTable_BOX: mini-game 12 has no traffic road"},
        {"the course model image cut", [](auto& f) { f[zvkit::kArenaCourseModelsPath].resize(150); },
         "polhx3.bin: scenery model 5 is not a whole model"},
        {"the texture list without its end", [](auto& f) { PutLe32(&f[zvkit::kArenaCourseTexturesPath], 8, 0); },
         "texhx3.bin: its texture list does not end"},
        {"no land pictures", [](auto& f) { f.erase("data/landhx2.afs"); }, "landhx2.afs: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto files = good;
        c.harm(files);
        std::vector<std::string> problems;
        zvkit::ValidateArenaDrawing(files, &problems);
        EXPECT_NE(Joined(problems).find(c.problem), std::string::npos) << Joined(problems);
    }
}

} // namespace arenadrawkit
