// The Arcade city of the kit: the validator on the city and on cities with one fault each,
// and the city's ground and walls through the game's course collision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/core/ProgramTables.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CourseCollision.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/ConsoleImage.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"
#include "tools/kit/city/CityValidator.h"
#include "tools/kit/city/CommonImages.h"

// A named namespace keeps the kit's city names to this file in a batched build, where
// the game's own names of the same things follow.
namespace citykittest {

using namespace zvkit::city;
using zvkit::Bytes;

// The city's files, the common images and a stage table file holding only the city's rows.
std::map<std::string, Bytes> CityFiles(const CityGeometry& g, std::string* error) {
    // Either builder's failure returns an empty map with the reason left to *error, so callers
    // look at the error text before they use the files.
    zvkit::KitFiles kit;
    CityStageRows rows;
    if (!AddArcadeCity(g, &kit, &rows, error)) return {};
    std::map<std::string, Bytes> files = kit.Files();
    std::vector<uint32_t> common;
    // operator[] creates the two image entries in the map, so the builder writes straight into the
    // files that are returned. The words it collects in common go into the stage table further
    // down, which is why the images come before the table file.
    if (!BuildCommonImages(&files["data/data_little/polhx0.bin"], &files["data/data_little/mothx.bin"], &common, error,
                           {zvkit::CityLifeAppend()}))
        return {};
    zvtools::TableFileWriter t;
    // A path row is 20 bytes wide. The Original city's test steps through CourseTable_HX with the
    // same width.
    t.Begin("CourseTable_ARCADE", 20);
    for (const Bytes& r : rows.paths) t.Row(r);
    for (int l = 0; l < 2; ++l) {
        // The list number is part of the tag, giving AreaList_ARCADE_0 and AreaList_ARCADE_1, each
        // followed by the scenery words of the same number.
        t.Begin("AreaList_ARCADE_" + std::to_string(l), 24);
        for (const Bytes& r : rows.areas[l]) t.Row(r);
        t.Words("Scenery_ARCADE_" + std::to_string(l), rows.scenery[l]);
    }
    t.Words("CommonModels", common);
    files["data/tables/stage.tbl"] = t.Build();
    return files;
}

// The offset of a table's records in a table file.
size_t WorldTableAt(const Bytes& b, const char* tag) {
    // Reads a little-endian word byte by byte, so the offset needs no alignment. The top byte is
    // widened to uint32_t first, because shifting an int by 24 could run into its sign bit.
    auto word = [&](size_t at) {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    // The table count is at byte 8 and the 48-byte directory entries start at 16, each with its
    // tag first and its records' offset 40 bytes in. For entry 1 the tag is at 64 and the offset
    // word at 104. The comparison ends at a terminator or after 32 characters, so a longer tag
    // with the same beginning does not match. The bytes must be a whole table file.
    for (uint32_t i = 0; i < word(8); ++i)
        if (std::strncmp(reinterpret_cast<const char*>(&b[16 + 48 * i]), tag, 32) == 0) return word(16 + 48 * i + 40);
    // ADD_FAILURE marks the test failed without leaving the function, which an ASSERT could not do
    // here because the function returns a value.
    ADD_FAILURE() << "no table " << tag;
    return 0;
}
// memcpy lets the offset be unaligned. The value goes in with the host's byte order, which has to
// be the files' little-endian one, and the four bytes must already exist in the image.
void SetI(Bytes* b, size_t at, int32_t v) { std::memcpy(&(*b)[at], &v, 4); }
void SetF(Bytes* b, size_t at, float v) { std::memcpy(&(*b)[at], &v, 4); }

// One string lets a single find look through all the problems at once, and it doubles as the
// failure message.
std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The damage is done to the geometry and the files are then built from it, so each fault reaches
// the validator as consistent files that describe a wrong city.
TEST(CityKitTest, TheValidatorPassesTheCityAndFindsEachFault) {
    const CityGeometry city = BuildCity(kArcadeCity);
    // A copy of the guide path's node 100. Several cases capture it by reference to put a wall, a
    // spot or a crowd point on the road, and the last case takes the road from under it.
    const Vec3 start = city.paths[kGuidePath].points[100];
    struct Case {
        const char* name;
        std::function<void(CityGeometry&)> harm;
        const char* problem; // empty: none expected
    };
    const Case cases[] = {
        {"the city as generated", [](CityGeometry&) {}, ""},
        {"a lane point on the sidewalk",
         [](CityGeometry& g) { g.paths[5].points[3].x += 200.0f, g.paths[5].points[3].z += 200.0f; },
         "path 5 point 3: ground attribute 10, not road"},
        {"a wall across a lane",
         [&](CityGeometry& g) {
             // Both ends share one x, 300 beyond the start, and lie 100 to either side of it in z,
             // so the segment is 200 long and stands across the way.
             g.walls.push_back(
                 {start.x + 300.0f, start.z - 100.0f, start.x + 300.0f, start.z + 100.0f, 0.0f, 50.0f, 1});
         },
         "crosses the wall"},
        {"a path point outside every area quad", [](CityGeometry& g) { g.areaQuads[0] = {0, 0, 0, 1, 1, 1, 1, 0}; },
         "in no area quad"},
        {"a piece twice among a node's candidates", [](CityGeometry& g) { g.areas[0][30] = g.areas[0][42]; },
         "a piece is among its candidates 2 times"},
        {"a customer spot on the road", [&](CityGeometry& g) { g.spots[0][2].position = start; },
         "Spots_ARCADE 2: not on the sidewalk"},
        {"a destination zone on the sidewalk",
         [](CityGeometry& g) {
             // All corners move by the same amount, so the zone keeps its shape and only its place
             // is wrong.
             for (Vec3& v : g.zones[3].corners) v.z += 300.0f;
         },
         "Zones_ARCADE 3: its centre is not on road"},
        {"a junction light over a lane that ends elsewhere", [](CityGeometry& g) { g.junctions[5].entries[0] = 1; },
         "Junctions_ARCADE 5 entry 0: its lane ends elsewhere"},
        {"a crowd point on the road", [&](CityGeometry& g) { g.crowd[10].position = start; },
         "CrowdPoints_ARCADE 10: not on the sidewalk"},
        {"no road under the start",
         [&](CityGeometry& g) {
             // Each rectangle with the start strictly inside it is turned, not just the first, so
             // that no overlapping rectangle leaves road there.
             for (GroundRect& r : g.ground)
                 if (start.x > r.x0 && start.x < r.x1 && start.z > r.z0 && start.z < r.z1) r.attribute = kSidewalk;
         },
         "start at node 100: no road under it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case harms its own copy, so faults do not add up from one case to the next.
        CityGeometry g = city;
        c.harm(g);
        std::string error;
        const auto files = CityFiles(g, &error);
        // The builder has to accept the harmed city: finding the fault is the validator's part,
        // and a build error here would leave it no files to judge.
        ASSERT_EQ(error, "");
        std::vector<std::string> problems;
        ValidateCity(files, &problems);
        // The unharmed city must give no problem at all. For a harmed one it is enough that the
        // expected text is among the problems, since one fault may bring others with it.
        if (*c.problem == 0) {
            EXPECT_TRUE(problems.empty()) << JoinedLines(problems);
        } else {
            EXPECT_NE(JoinedLines(problems).find(c.problem), std::string::npos) << JoinedLines(problems);
        }
    }
}

TEST(CityKitTest, AFileMissingOrOutOfItsRoomIsNamed) {
    std::string error;
    // Here the geometry is sound and the finished files are damaged, one file in each case.
    const auto good = CityFiles(BuildCity(kArcadeCity), &error);
    ASSERT_EQ(error, "");
    struct Case {
        const char* path;
        size_t size; // 0: removed
        const char* problem;
    };
    // Sizes are written in hex and reported in decimal: 0x7FFF is 32767, one byte under 0x8000,
    // and 0x1C004 is 114692, one word over 0x1C000.
    const Case cases[] = {
        {"data/binc1.afs", 0, "data/binc1.afs: missing"},
        {"data/data_little/objhx1.bin", 0x7FFF, "data/data_little/objhx1.bin: 32767 bytes"},
        {"data/data_little/recendac.bin", 0x1C004, "data/data_little/recendac.bin: 114692 bytes"},
        {"data/landhx1.afs", 16, "data/landhx1.afs: not an archive of 41 entries"},
        {"data/data_little/splhx1.bin", 8, "path 0: attribute list outside the spline image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto files = good;
        if (c.size == 0)
            files.erase(c.path);
        else
            files[c.path].resize(c.size);
        std::vector<std::string> problems;
        ValidateCity(files, &problems);
        EXPECT_NE(JoinedLines(problems).find(c.problem), std::string::npos) << JoinedLines(problems);
    }
}

// Writes a word at a console address: the image begins at base, so address - base is the index of
// its first byte. The bytes go in low first whatever the host's order is; 0x10000 is stored as 00
// 00 01 00. The address must lie inside the image, as nothing here makes it grow.
void PutWord(Bytes* b, uint32_t base, uint32_t address, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[address - base + uint32_t(i)] = uint8_t(v >> (8 * i));
}

// Each case changes one word of a sound image at a fixed console address, or cuts the image short.
// The addresses are tied to where the kit places its models and motions, so moving one of those
// means changing its case here too.
TEST(CityKitTest, ModelsAndMotionsKeepTheirRoomsAndLengths) {
    std::string error;
    const auto good = CityFiles(BuildCity(kArcadeCity), &error);
    ASSERT_EQ(error, "");
    const std::string models = "data/data_little/polhx0.bin", motions = "data/data_little/mothx.bin";
    struct Case {
        const char* name;
        std::function<void(std::map<std::string, Bytes>&)> harm;
        const char* problem;
    };
    // The first case writes a length of 70, under the 75 frames its problem text asks for. The
    // last one keeps only the bytes below 0x0C3A0000, so the model at 0x0C3A15F0, which lies
    // 0x15F0 (5616) bytes past the cut, is gone.
    const Case cases[] = {
        {"a look-back motion too short for frame 73",
         [&](auto& f) { PutWord(&f[motions], kMotionAddress, 0x0C979F64, 70); }, "shorter than 75 frames"},
        {"a steering motion whose curve stops early",
         [&](auto& f) { PutWord(&f[motions], kMotionAddress, 0x0C8E4D64, 41); }, "ends before the motion"},
        {"a curve pointing past its room",
         [&](auto& f) { PutWord(&f[motions], kMotionAddress, 0x0C9726F4 + 4, 0x10000); }, "leaves its room"},
        {"a baked motion of another node count",
         [&](auto& f) { PutWord(&f[motions], kMotionAddress, 0x0CADB018 + 4, 16); }, "frames leave its room"},
        {"a driver card whose strip claims more than its material holds",
         [&](auto& f) { PutWord(&f[models], zvkit::city::kCommonModelAddress, 0x0C3DE328 + 24 + 80 + 4, 10); },
         "model 0x0C3DE328: not a well-formed model"},
        {"a model image cut short", [&](auto& f) { f[models].resize(0x0C3A0000 - zvkit::city::kCommonModelAddress); },
         "model 0x0C3A15F0: not a well-formed model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sound files are const and shared by the cases; the harm goes into a copy.
        auto files = good;
        c.harm(files);
        std::vector<std::string> problems;
        ValidateCity(files, &problems);
        EXPECT_NE(JoinedLines(problems).find(c.problem), std::string::npos) << JoinedLines(problems);
    }
}

TEST(CityKitTest, AModelTooBigForItsRoomNamesBothUsers) {
    // The two driver cards of the second taxi lie 0x180 bytes apart: a box there would run
    // into the next one, and the image refuses it instead of moving either.
    zvkit::ConsoleImage image("polhx0.bin", zvkit::city::kCommonModelAddress, kCommonModelRoom);
    // The gap of 0x180 is 384 bytes, and the box's model has to be larger than that for the second
    // pin to be refused.
    zvkit::ModelWriter box;
    box.AddBox(-1, -1, -1, 1, 1, 1, 0xFFFFFF);
    // The card at the higher address is pinned first, so the box pinned below it afterwards is the
    // one that runs into a taken place. This pin must succeed, or the refusal that follows would
    // prove nothing.
    ASSERT_TRUE(image.Pin("taxi 1 driver", 0x0C3DE4A8, zvkit::ModelWriter::Empty()));
    EXPECT_FALSE(image.Pin("taxi 1 driver riding", 0x0C3DE328, box.Build()));
    EXPECT_NE(image.Error().find("'taxi 1 driver riding'"), std::string::npos) << image.Error();
    // The closing quote matters: without it this search would also be met by 'taxi 1 driver
    // riding', and the test could not tell that both users are named.
    EXPECT_NE(image.Error().find("'taxi 1 driver'"), std::string::npos) << image.Error();
}

TEST(CityKitTest, DamagedFilesAreReportedWithoutReadingPastThem) {
    // Every file of the city cut short, and its counts and addresses overwritten with
    // nonsense: the validator names problems and reads nothing outside the bytes it has
    // (the sanitizer build watches the reads).
    std::string error;
    const auto good = CityFiles(BuildCity(kArcadeCity), &error);
    ASSERT_EQ(error, "");
    // Files whose contents the validator reads record by record (the others it checks by
    // size, or the manifest by checksum).
    const std::set<std::string> structured = {"data/tables/stage.tbl",
                                              "data/tables/world.tbl",
                                              kCityPlacesPath,
                                              "data/data_little/splhx1.bin",
                                              "data/data_little/colhx1.bin",
                                              "data/binc1.afs",
                                              "data/landhx1.afs",
                                              "data/data_little/polhx0.bin",
                                              "data/data_little/mothx.bin",
                                              "data/data_little/polhx1.bin"};
    // Each file is damaged alone, in two ways: first cut to several lengths, then kept at full
    // length with its beginning overwritten.
    for (const auto& [path, bytes] : good) {
        SCOPED_TRACE(path);
        // Nothing reads the taxi's sound bank, and the manifest is text for tests.
        if (path == kCityManifestPath || path == "data/data_little/sndhx3.bin") continue;
        // Images end with data; archives and table files may end with padding.
        const bool endsWithData = path.find("data_little/") != std::string::npos;
        for (size_t size : {size_t(0), size_t(5), size_t(16), size_t(100), bytes.size() / 2, bytes.size() - 1}) {
            // Lengths that would not shorten the file are skipped, as resize would pad it instead.
            // A 100-byte image is cut to 0, 5, 16, 50 and 99 bytes, and the cut to 100 is left
            // out. For an empty file size() - 1 wraps to the largest size_t, which the first
            // condition skips as well.
            if (size >= bytes.size() || (size == bytes.size() - 1 && !endsWithData)) continue;
            auto files = good;
            files[path].resize(size);
            std::vector<std::string> problems;
            ValidateCity(files, &problems);
            EXPECT_FALSE(problems.empty()) << size;
        }
        // Every 4-byte word of the first 4 KB set to a huge value, one file at a time (the
        // common model image's first named model lies further in, and material records of
        // any value still form a model with nothing to draw).
        auto files = good;
        Bytes& b = files[path];
        // The bytes F0 F1 F2 F3 read as the little-endian word 0xF3F2F1F0, which is negative when
        // taken as signed, so counts and offsets are tried with both meanings. Only whole words
        // are written: of a 10-byte file the last two bytes stay.
        for (size_t at = 0; at + 4 <= std::min<size_t>(b.size(), 4096); at += 4)
            for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(0xF0 + i);
        std::vector<std::string> problems;
        ValidateCity(files, &problems);
        // The validator has already run on every file that gets here, so the reads are exercised
        // for all of them. A problem is demanded only of the structured files, less the two model
        // images whose paths contain data_little/pol.
        if (structured.count(path) != 0 && path.find("data_little/pol") == std::string::npos) {
            EXPECT_FALSE(problems.empty());
        }
    }
}

TEST(CityKitTest, EveryGuideNodeFindsEachPieceOnceUnderTheDrawingsRanges) {
    // The sector ranges the course drawing falls back to, restated: a node past the last
    // sector start wraps, and list 1's last boundary (241) wraps to 1.
    EXPECT_FALSE(VisibilityRules::UsesList(0, 51));
    EXPECT_TRUE(VisibilityRules::UsesList(0, 58));
    // The first row being larger than the last is what shows the wrap: the range starts at 243 and
    // finishes at 18.
    const std::vector<int> past = VisibilityRules::RangeRows(0, 390);
    ASSERT_FALSE(past.empty());
    EXPECT_EQ(past.front(), 243);
    EXPECT_EQ(past.back(), 18);
    const std::vector<int> wrap = VisibilityRules::RangeRows(1, 366); // sector 18
    EXPECT_EQ(wrap.front(), 209);
    EXPECT_EQ(wrap.back(), 1);
    const std::vector<int> skipped = VisibilityRules::RangeRows(0, 130); // areas 94 and above left out
    EXPECT_EQ(skipped.back(), 93);

    const CityGeometry g = BuildCity(kArcadeCity);
    for (int node = 0; node < int(g.paths[kGuidePath].points.size()); ++node) {
        // Takes the node's rows from its visibility list where the rules use one and from the
        // sector range otherwise, so both sources are held to the same demand over the whole guide
        // path.
        const std::vector<int> rows = VisibilityRules::UsesList(0, node) ? BuildVisibilityLists(g, 0)[size_t(node)]
                                                                         : VisibilityRules::RangeRows(0, node);
        std::map<int, int> seen;
        // Negative rows and areas without a piece are passed over; neither stands for anything to
        // count.
        for (int r : rows)
            if (r >= 0 && g.areas[0][size_t(r)].piece >= 0) ++seen[g.areas[0][size_t(r)].piece];
        // operator[] gives 0 for a piece that was never met, so a missing piece fails as 0 and a
        // repeated one as 2 or more.
        for (int p = 0; p < int(g.pieces.size()); ++p) EXPECT_EQ(seen[p], 1) << "node " << node << " piece " << p;
    }
}

// Puts the generated city's collision image into the console's memory and points the game's
// globals at it, so the tests can ask the game's own collision functions. These globals outlive a
// test, so TearDown has to put them back.
class CityCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever the library prints while it starts is captured and dropped, which keeps it out
        // of the test log.
        testing::internal::CaptureStdout();
        tlInitLibraryHX();
        testing::internal::GetCapturedStdout();
        std::string error;
        Bytes image;
        ASSERT_TRUE(BuildCollisionImage(city, &image, &error)) << error;
        // The library must be up before its memory can be written. The image, its size and the
        // course kind are all set before initCourseCollision is called, and a zero from that call
        // stops the test.
        std::memcpy(tlToHostAddress(kCollisionImageAddress), image.data(), image.size());
        CollisionImageBytes = uint32_t(image.size());
        course_kind = COURSE_ARCADE;
        ASSERT_NE(0, initCourseCollision());
        // The quads are flattened into one run of floats. The pointer is taken only after the last
        // insert, because a growing vector moves its storage.
        for (const auto& q : city.areaQuads) quads.insert(quads.end(), q.begin(), q.end());
        AreaQuadsArcade = quads.data();
    }
    void TearDown() override {
        // The pointer leads into this fixture's vector, so it is cleared before the vector goes.
        // Collision is then set up again under course kind -1, its result ignored, while the
        // library's memory still exists. GoogleTest calls TearDown even when an ASSERT in SetUp
        // has failed, so this runs after a half-done set-up too.
        AreaQuadsArcade = nullptr;
        course_kind = -1;
        initCourseCollision();
        course_kind = 0;
        CollisionImageBytes = 0;
        tlShutdownLibrary();
    }
    // GoogleTest makes a new fixture for each test, so each one builds its own city.
    const CityGeometry city = BuildCity(kArcadeCity);
    std::vector<float> quads;
};

TEST_F(CityCollisionTest, TheStartAndTheGuidePathStandOnRoadClearOfWalls) {
    const std::vector<Vec3>& guide = city.paths[kGuidePath].points;
    // The taxi's three starts in the city: node 100 raised by 20, beside node 2 and beside
    // the last node.
    const TlVector starts[] = {{guide[100].x, guide[100].y + 20.0f, guide[100].z},
                               {guide[2].x, guide[2].y + 0.2f, guide[2].z - 140.0f},
                               {guide.back().x, guide.back().y + 0.2f, guide.back().z + 135.0f}};
    // The starts hang at different heights above their nodes, yet the height reported has to be
    // the ground's own, not one taken from the query point.
    for (const TlVector& s : starts) {
        const GroundInfo* g = getGroundInfo(&s, 20.0f);
        EXPECT_EQ(g->attribute, 0) << s.x << ", " << s.z;
        EXPECT_FLOAT_EQ(g->height, city.d.groundY);
    }
    // The area found for one point is handed to the search for the next. It begins at -1, before
    // any area is known, and is kept from path to path.
    int32_t area = -1;
    // The bound is inclusive: the path with index lanePaths is walked as well.
    for (size_t r = 0; r <= size_t(city.lanePaths); ++r) {
        for (size_t i = 0; i < city.paths[r].points.size(); ++i) {
            const Vec3& p = city.paths[r].points[i];
            TlVector at{p.x, p.y + 5.0f, p.z};
            ASSERT_EQ(getGroundInfo(&at, 20.0f)->attribute, 0) << "path " << r << " point " << i;
            // A taxi-sized body on a lane touches no wall.
            TlVector moved = at;
            // pushOutOfWalls may move the point it is given, so it gets a copy and the area search
            // below still uses the lane point itself. A result of 0 means no wall was touched.
            EXPECT_EQ(pushOutOfWalls(&moved, 20.0f), 0) << "path " << r << " point " << i;
            area = findAreaArcade(&at, area);
            EXPECT_GE(area, 0) << "path " << r << " point " << i;
            // With the check above this keeps the index within 0 to cityQuads - 1; an area quad
            // beyond the city's own would fail here.
            EXPECT_LT(area, city.cityQuads);
        }
    }
}

// Read at each cell's middle, every wall cell holds the segments and posts its entry in the
// console's table lists, and the empty cells between them hold none.
TEST_F(CityCollisionTest, EveryWallCellHoldsWhatItsTableEntryLists) {
    // The leading :: picks the game's global name. Without it the using directive would also offer
    // the kit's city names, and a name found in both would be ambiguous.
    const CollisionGridHeader& h = ::kArcadeWallGrid;
    const auto* table = static_cast<const uint8_t*>(tlToHostAddress(::kArcadeWallCells));
    int listed = 0, segmentsSeen = 0;
    // The table holds one little-endian console address for each cell, and 0 marks a cell with no
    // list. Such a cell keeps its counts of 0 and is checked like the others.
    for (int32_t c = 0; c < h.count; ++c) {
        const uint32_t address = zv::emu::LoadLE32(table + 4 * c);
        int32_t segments = 0, posts = 0;
        if (address != 0) {
            const auto* cell = static_cast<const uint8_t*>(tlToHostAddress(address));
            // A cell's list opens with two signed 16-bit counts, the segments and then the posts.
            segments = int16_t(zv::emu::LoadLE16(cell));
            posts = int16_t(zv::emu::LoadLE16(cell + 2));
            listed += 1;
            segmentsSeen += segments;
        }
        // Cells are numbered row by row, and minX and minZ are counted in cells. With a width of
        // 10, a minX of -5 and a cell size of 100, cell 23 is column 3 of row 2, and its middle is
        // at x = (3 - 5 + 0.5) * 100 = -150.
        const float x = (float(c % h.width + h.minX) + 0.5f) * h.cellSize;
        const float z = (float(c / h.width + h.minZ) + 0.5f) * h.cellSize;
        // Starting at -1 keeps outputs that were never written from passing for the zeros of an
        // empty cell.
        int32_t s = -1, p = -1;
        ASSERT_EQ(wallCellAt(x, z, &s, &p), 1) << "cell " << c;
        ASSERT_EQ(s, segments) << "cell " << c;
        ASSERT_EQ(p, posts) << "cell " << c;
    }
    // If the whole table were empty, each cell would agree with it and the loop would prove
    // nothing. These two checks rule that out.
    EXPECT_GT(listed, 0);
    EXPECT_GT(segmentsSeen, 0);
}

// The same over the polygon grid: ground is found at a cell's middle only where its entry in
// the console's table lists ground polygons, and the city's road and sidewalk cells find it.
TEST_F(CityCollisionTest, GroundIsFoundOnlyInCellsWhoseTableEntryListsGround) {
    const CollisionGridHeader& h = ::kArcadePolygonGrid;
    const auto* table = static_cast<const uint8_t*>(tlToHostAddress(::kArcadePolygonCells));
    int withGround = 0, groundFound = 0;
    for (int32_t c = 0; c < h.count; ++c) {
        const uint32_t address = zv::emu::LoadLE32(table + 4 * c);
        int32_t ground = 0;
        // The count of ground polygons is a signed 16-bit value 10 bytes into the cell's list.
        if (address != 0)
            ground = int16_t(zv::emu::LoadLE16(static_cast<const uint8_t*>(tlToHostAddress(address)) + 10));
        withGround += ground > 0 ? 1 : 0;
        const TlVector middle{(float(c % h.width + h.minX) + 0.5f) * h.cellSize, city.d.groundY + 5.0f,
                              (float(c / h.width + h.minZ) + 0.5f) * h.cellSize};
        // A negative attribute means no ground was found. The rule is checked in one direction
        // only: ground found must be listed, while a cell that lists ground may still have a bare
        // middle.
        if (getGroundInfo(&middle, 20.0f)->attribute < 0) continue;
        groundFound += 1;
        ASSERT_GT(ground, 0) << "cell " << c;
    }
    EXPECT_GT(withGround, 0);
    // Ground polygons cover most of the middles of the cells that list them.
    EXPECT_GT(groundFound, withGround / 2);
}

TEST_F(CityCollisionTest, BuildingsAndTheOuterWallPushBack) {
    const Building& b = city.buildings[4];
    // Just outside each face of the middle building, and just inside the outer wall.
    const TlVector near[] = {{b.x0 - 5.0f, 10.0f, (b.z0 + b.z1) / 2}, {b.x1 + 5.0f, 10.0f, (b.z0 + b.z1) / 2},
                             {(b.x0 + b.x1) / 2, 10.0f, b.z0 - 5.0f}, {(b.x0 + b.x1) / 2, 10.0f, b.z1 + 5.0f},
                             {city.minX + 5.0f, 10.0f, 1000.0f},      {city.maxX - 5.0f, 10.0f, 1000.0f}};
    for (const TlVector& p : near) {
        TlVector moved = p;
        EXPECT_EQ(pushOutOfWalls(&moved, 20.0f), 1) << p.x << ", " << p.z;
        // Pushed away from the wall, not through it.
        EXPECT_GT(std::hypot(moved.x - p.x, moved.z - p.z), 10.0f);
        // A point pushed through a face would end up inside the building, so a long enough move is
        // not sufficient by itself. The checks on x below do the same for the outer walls.
        const bool inside = moved.x > b.x0 && moved.x < b.x1 && moved.z > b.z0 && moved.z < b.z1;
        EXPECT_FALSE(inside);
        EXPECT_GT(moved.x, city.minX);
        EXPECT_LT(moved.x, city.maxX);
    }
    // A sidewalk beside the building and nothing beyond the wall.
    const TlVector walk{b.x0 - 60.0f, 5.0f, (b.z0 + b.z1) / 2};
    EXPECT_EQ(getGroundInfo(&walk, 20.0f)->attribute, 10);
    const TlVector outside{city.minX - 200.0f, 5.0f, 1000.0f};
    EXPECT_EQ(getGroundInfo(&outside, 20.0f)->attribute, -1);
}

// The world's table file through the game's table reader, at the counts the world's rules
// loop over, and the manifest's spots and start against the bytes the game reads.
TEST(CityKitTest, TheWorldTablesReadAtTheirCountsAndTheManifestAgrees) {
    std::string error;
    const CityGeometry g = BuildCity(kArcadeCity);
    // The map is not const because operator[] is used on it below.
    auto files = CityFiles(g, &error);
    ASSERT_EQ(error, "");
    const ProgramTableSpec specs[] = {
        {"AreaQuads_ARCADE", kAreaQuads, 32, 0},
        {"Visibility_ARCADE_0", kAnyRowCount, 4 * kVisibilityEntries, 1},
        {"Visibility_ARCADE_1", kAnyRowCount, 4 * kVisibilityEntries, 1},
        {"ParkingLots_ARCADE", kParkingLots, kParkingLotBytes, 0},
        {"Junctions_ARCADE", kJunctionRows, kJunctionBytes, 0},
        {"CrowdPoints_ARCADE", kCrowdPoints, kCrowdPointBytes, 0},
        {"CameraPoints_ARCADE", kCameraPoints, 12, 0},
    };
    ProgramTableFile world;
    // The table's path constant is relative to the data directory, so the prefix is added to match
    // the key in the map.
    ASSERT_TRUE(world.Parse(files[std::string("data/") + kWorldTablePath], specs, std::size(specs)))
        << (world.Errors().empty() ? "" : world.Errors()[0]);
    // The message after << is evaluated only when the check fails, that is when there is at least
    // one notice, so taking [0] is in range.
    EXPECT_TRUE(world.Notices().empty()) << world.Notices()[0];
    // The city's spots and zones lie beside the manifest, out of the game's data.
    const ProgramTableSpec placeSpecs[] = {
        {"Spots_ARCADE", kSpotRows, kSpotBytes, 0},
        {"SpotsAlt_ARCADE", kSpotRowsAlternate, kSpotBytes, 0},
        {"Spots_ARCADE_15", 1, kSpotBytes, 0},
        {"Zones_ARCADE", kZoneRows, kZoneBytes, 0},
        {"Zones_ARCADE_15", kMiniGame15Zones, kZoneBytes, 0},
    };
    ProgramTableFile table;
    ASSERT_TRUE(table.Parse(files[kCityPlacesPath], placeSpecs, std::size(placeSpecs)))
        << (table.Errors().empty() ? "" : table.Errors()[0]);
    EXPECT_TRUE(table.Notices().empty()) << table.Notices()[0];

    // The manifest is read back as text, a line at a time, and its first word decides how the line
    // is taken. Lines with other first words are passed over.
    const Bytes& m = files[kCityManifestPath];
    std::istringstream text(std::string(m.begin(), m.end()));
    // The pointer leads into table, which has to outlive the loops that use it.
    const ProgramTable* spots = table.Find("Spots_ARCADE");
    ASSERT_NE(spots, nullptr);
    int spotLines = 0;
    bool sawStart = false;
    for (std::string line; std::getline(text, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "start") {
            float x, y, z;
            in >> x >> y >> z;
            const Vec3& n = g.paths[kGuidePath].points[100];
            EXPECT_NEAR(x, n.x, 0.001f);
            // The manifest gives the start raised by 20 above its node, the same lift the first
            // start of the collision test has.
            EXPECT_NEAR(y, n.y + 20.0f, 0.001f);
            EXPECT_NEAR(z, n.z, 0.001f);
            sawStart = true;
        } else if (word == "spot") {
            int index;
            // Two words between the index and the coordinates are read into word and dropped, and
            // at takes a third, only so that the stream reaches x.
            std::string at;
            float x, y, z;
            in >> index >> word >> word >> at >> x >> y >> z;
            // Cast to unsigned, a negative index becomes a huge one and fails too. The check has
            // to stop the test, since the row is read right after it.
            ASSERT_LT(uint32_t(index), spots->rows);
            float stored[3];
            // The position begins 8 bytes into a spot's row, after the type at byte 4. Only its x
            // and z are compared below, not y.
            std::memcpy(stored, spots->Row(uint32_t(index)) + 8, sizeof stored);
            EXPECT_NEAR(stored[0], x, 0.001f);
            EXPECT_NEAR(stored[2], z, 0.001f);
            ++spotLines;
        }
    }
    EXPECT_TRUE(sawStart);
    // A row with a negative type is no real spot. The manifest must have one line for each of the
    // others, and the check that there are any keeps 0 lines against 0 rows from passing.
    int real = 0;
    for (uint32_t i = 0; i < spots->rows; ++i) {
        int32_t type;
        std::memcpy(&type, spots->Row(i) + 4, 4);
        real += type >= 0 ? 1 : 0;
    }
    EXPECT_EQ(spotLines, real);
    EXPECT_GT(real, 0);
}

// The Original city's files as the generator wrote them pass; a damaged copy of each kind is
// named.
TEST(CityKitTest, TheOriginalCitysDamagedFilesAreNamed) {
    // These files come from the shared kit on disk, whereas the Arcade tests build theirs in
    // memory.
    const std::string& root = kittest::SharedKit();
    const char* paths[] = {"data/tables/stage.tbl",
                           "data/tables/world.tbl",
                           "data/tables/rides.tbl",
                           "data/data_little/splhx2.bin",
                           "data/data_little/colhx2.bin",
                           "data/binc2.afs",
                           "data/landhx2.afs",
                           "data/data_little/polhx2.bin",
                           "data/data_little/objhx2.bin",
                           "data/data_little/recendhx.bin",
                           "data/data_little/recadvhx.bin",
                           "data/data_little/texhx2.bin"};
    std::map<std::string, Bytes> good;
    for (const char* p : paths) ASSERT_TRUE(zvkit::ReadFileBytes(root + "/" + p, &good[p])) << p;
    std::vector<std::string> clean;
    // The undamaged files are judged first, so a problem found in a case below can be put down to
    // the harm done there.
    ValidateOriginalCity(good, &clean);
    EXPECT_TRUE(clean.empty()) << JoinedLines(clean);

    // This city is not written to any file; one case takes the middle of a block from it.
    const CityGeometry city = BuildCity(kOriginalCity);
    struct Case {
        const char* name;
        std::function<void(std::map<std::string, Bytes>&)> harm;
        const char* problem;
    };
    // The replay cases reach into entries of 20 bytes: entry 100 starts at byte 2000, and the
    // field 12 bytes into entry 5399 is at 107980 + 12 = 107992.
    const Case cases[] = {
        {"the collision image gone", [](auto& f) { f.erase("data/data_little/colhx2.bin"); }, "colhx2.bin: missing"},
        {"the collision image cut before its cell tables",
         [](auto& f) { f["data/data_little/colhx2.bin"].resize(0x1000); }, "its cell tables do not fit"},
        {"the spline image cut short", [](auto& f) { f["data/data_little/splhx2.bin"].resize(8); },
         "Original path 0: attribute list outside the spline image"},
        {"the objects image short", [](auto& f) { f["data/data_little/objhx2.bin"].resize(0x7FFF); },
         "objhx2.bin: 32767 bytes"},
        {"the ending replay too long", [](auto& f) { f["data/data_little/recendhx.bin"].resize(0x1C004); },
         "recendhx.bin: 114692 bytes"},
        {"the land archive garbled", [](auto& f) { f["data/landhx2.afs"].resize(16); },
         "landhx2.afs: not an archive of 41 entries"},
        {"the course archive garbled", [](auto& f) { f["data/binc2.afs"].resize(4); }, "binc2.afs: not an archive"},
        {"a special path of another length",
         [&](auto& f) {
             // The point count of special path 320 (10 points) in its attribute word.
             Bytes& stage = f["data/tables/stage.tbl"];
             // Collects each table's offset by tag, from the same directory layout that
             // WorldTableAt walks.
             std::map<std::string, uint32_t> at;
             const uint32_t n = uint32_t(stage[8] | stage[9] << 8 | stage[10] << 16 | uint32_t(stage[11]) << 24);
             for (uint32_t i = 0; i < n; ++i) {
                 const size_t e = 16 + size_t(i) * 48;
                 const std::string tag(reinterpret_cast<const char*>(&stage[e]));
                 at[tag] =
                     uint32_t(stage[e + 40] | stage[e + 41] << 8 | stage[e + 42] << 16 | uint32_t(stage[e + 43]) << 24);
             }
             // Path 320's row begins 320 * 20 = 6400 bytes into the table, and its attribute word
             // is 4 bytes further on, at 6404.
             const size_t row = at["CourseTable_HX"] + 320 * 20 + 4;
             const uint32_t attrs =
                 uint32_t(stage[row] | stage[row + 1] << 8 | stage[row + 2] << 16 | uint32_t(stage[row + 3]) << 24);
             // That word is a console address, so taking away the spline image's base turns it
             // into an index. Only the low byte of the count there is replaced, which turns 10
             // into 11.
             f["data/data_little/splhx2.bin"][attrs - zvkit::city::kSplineAddress] = 11;
         },
         "Original path 320: 11 points, the route finder counts 10"},
        {"a path off the road",
         [&](auto& f) {
             // The guide path's first point (the first bytes of the spline image) moved into
             // a block.
             Bytes& spl = f["data/data_little/splhx2.bin"];
             // Only the point's x is changed; its y and z stay as they were.
             const float x = (city.buildings[0].x0 + city.buildings[0].x1) / 2;
             uint32_t u;
             std::memcpy(&u, &x, 4);
             for (int i = 0; i < 4; ++i) spl[size_t(i)] = uint8_t(u >> (8 * i));
         },
         "Original path 0 point 0: not on road"},
        {"the area quads gone",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             // The string is made from both ends of the bytes, so zeros inside the file do not end
             // it and the tag is found wherever it lies. Changing its first letter hides the table
             // by name and leaves its records alone.
             const size_t at = std::string(w.begin(), w.end()).find("AreaQuads_HX");
             if (at != std::string::npos) w[at] = 'X';
         },
         "AreaQuads_HX: missing"},
        {"the ending replay steering past full lock",
         [](auto& f) { SetF(&f["data/data_little/recendhx.bin"], 20 * 100, 1.5f); },
         "recendhx.bin: entry 100 is no pad input"},
        {"the ending replay with a button no pad has",
         [](auto& f) { SetI(&f["data/data_little/recendhx.bin"], 20 * 5399 + 12, 0x40); },
         "recendhx.bin: entry 5399 is no pad input"},
        {"the ending replay's random value past 15 bits",
         [](auto& f) { SetI(&f["data/data_little/recendhx.bin"], 16, 0x8000); },
         "recendhx.bin: entry 0 is no pad input"},
        {"the demo replay's brake not a number",
         [](auto& f) { SetI(&f["data/data_little/recadvhx.bin"], 20 * 7 + 8, 0x7FC00000); },
         "recadvhx.bin: entry 7 is no pad input"},
        {"the crowd points gone",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             w[std::string(w.begin(), w.end()).find("CrowdPoints_HX")] = 'X';
         },
         "CrowdPoints_HX: missing"},
        {"a crowd point on the road",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             // The three floats replace the position of the first crowd point, which opens the
             // table's records.
             const size_t at = WorldTableAt(w, "CrowdPoints_HX");
             SetF(&w, at, 288.46f), SetF(&w, at + 4, 2284.12f), SetF(&w, at + 8, 4535.49f);
         },
         "CrowdPoints_HX 0: not on the sidewalk"},
        {"a sector's run taking the next sector's points",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             // The first word is the last point of sector 0's run, so a larger value stretches
             // that run over points that belong to the next sector.
             SetI(&w, WorldTableAt(w, "CrowdLast_HX"), 40);
         },
         "outside the area quad of its sector 0"},
        {"the runs stopping short",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             // Only the end of run 95 changes, in the word 4 * 95 = 380 bytes in. Its beginning
             // stays at 846, so the run now ends at 800, before it starts.
             SetI(&w, WorldTableAt(w, "CrowdLast_HX") + 4 * 95, 800);
         },
         "CrowdLast_HX 95: run 846 to 800"},
        {"a candidate list without its end",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             // The whole length of the first list is zeroed, so no end mark is left anywhere in
             // it.
             for (int e = 0; e < kOriginalCrowdListLength; ++e)
                 SetI(&w, WorldTableAt(w, "CrowdSectors_HX") + 4 * size_t(e), 0);
         },
         "CrowdSectors_HX 0: the list does not end"},
        {"a junction's lane ending at another junction",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             const size_t at = WorldTableAt(w, "Junctions_HX");
             // Junction 0's first lane is replaced by junction 1's, which is a real path. The
             // fault is therefore where the lane ends, not a path number out of range as in the
             // next case.
             std::memcpy(&w[at + 12], &w[at + kJunctionBytes + 12], 4);
         },
         "Junctions_HX 0 entry 0: its lane ends elsewhere"},
        {"a junction naming no path",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             SetI(&w, WorldTableAt(w, "Junctions_HX") + 12, 400);
         },
         "Junctions_HX 0 entry 0: names path 400"},
        {"a parked car off the ground",
         [](auto& f) {
             Bytes& w = f["data/tables/world.tbl"];
             SetF(&w, WorldTableAt(w, "ParkingLots_HX") + 32, 50000.0f);
         },
         "ParkingLots_HX 0 place 0: no ground"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As in the Arcade cases, the harm is done to a copy, and the expected text needs only to
        // be among the problems.
        auto files = good;
        c.harm(files);
        std::vector<std::string> problems;
        ValidateOriginalCity(files, &problems);
        EXPECT_NE(JoinedLines(problems).find(c.problem), std::string::npos) << JoinedLines(problems);
    }
}

} // namespace citykittest
