// The kit's models through the game's own model parser: every drawn piece of the city and
// every named common model becomes the meshes its shape stands for, and the effect sprites
// carry their material record right after the header.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/game/emulation/graphics/ModelTestUtil.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"
#include "tools/kit/city/CommonImages.h"

// A named namespace keeps the kit's city names to this file in a batched build, where
// the game's own names of the same things follow.
namespace citymodelstest {

using namespace zvkit::city;

class CityModelsTest : public gfxtest::ModelTest {};

int Triangles(const TevraModel* model) {
    int n = 0;
    for (const auto& list : model->lists)
        for (const TevraMesh* mesh : list) n += mesh->indexCount / 3;
    return n;
}

using zvkit::Le32;

TEST_F(CityModelsTest, EveryPieceAndNamedModelParsesToItsShape) {
    const CityGeometry city = BuildCity(kArcadeCity);
    zvkit::KitFiles kit;
    CityStageRows rows;
    std::string error;
    ASSERT_TRUE(AddArcadeCity(city, &kit, &rows, &error)) << error;

    // Each piece: its ground rectangles and decks (two triangles each) and buildings (ten
    // each) and outer-wall faces, all in one model of the archive.
    const zvkit::Bytes& archive = kit.Files().at("data/binc1.afs");
    TlConsoleAddress at = 0x0C600000;
    for (size_t p = 0; p < city.pieces.size(); ++p) {
        const int entry = city.pieces[p].area0Rows.front();
        const uint32_t offset = Le32(archive, 8 + 8 * size_t(entry)), size = Le32(archive, 12 + 8 * size_t(entry));
        const std::vector<uint8_t> model(archive.begin() + offset, archive.begin() + offset + size);
        int expected = 0;
        for (const GroundRect& r : city.ground) expected += r.tile == int(p) ? 2 : 0;
        for (const Deck& k : city.decks) expected += k.tile == int(p) ? 2 : 0;
        for (const Building& b : city.buildings) expected += b.tile == int(p) ? 10 : 0;
        for (const WallFace& f : city.walls)
            expected += f.tile == int(p) && f.top - f.bottom <= city.d.wallHeight + 0.5f ? 2 : 0;
        const TevraModel* parsed = Parse(at, model);
        ASSERT_NE(parsed, nullptr) << "piece " << p;
        EXPECT_EQ(Triangles(parsed), expected) << "piece " << p;
        EXPECT_NE(parsed->vertexBuffer, nullptr) << "piece " << p;
        at += 0x10000;
    }

    zvkit::Bytes common, motions;
    std::vector<uint32_t> list;
    ASSERT_TRUE(BuildCommonImages(&common, &motions, &list, &error, {zvkit::CityLifeAppend()})) << error;
    gfxtest::ModelImage::Place(zvkit::city::kCommonModelAddress, common);
    const std::map<ModelShape, int> triangles = {{ModelShape::Empty, 0},
                                                 {ModelShape::Box, 10},
                                                 {ModelShape::Card, 2},
                                                 {ModelShape::Chip, 1},
                                                 {ModelShape::Arrow, 20}};
    for (const PinnedCommonModel& m : PinnedCommonModels()) {
        SCOPED_TRACE(m.user);
        const TevraModel* parsed = mgr->ParseModel(m.address, 1);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(Triangles(parsed), triangles.at(m.shape));
        if (m.shape == ModelShape::Chip) {
            EXPECT_LT(int32_t(Le32(common, m.address - zvkit::city::kCommonModelAddress + 24)), 0);
        }
    }
    // The rest of the common list: the city life's appended models, which draw, then empty
    // models that parse to nothing.
    const zvkit::CityLifeAddresses& life = zvkit::CityLifeKitAddresses();
    std::set<uint32_t> appended(life.kindModels.begin(), life.kindModels.end());
    for (const auto* more : {&life.partModels, &life.fishModels, &life.personNodes, &life.swimmerNodes})
        appended.insert(more->begin(), more->end());
    for (size_t i = PinnedCommonModels().size(); i < list.size(); i += i < 200 ? 1 : 97) {
        const TevraModel* parsed = mgr->ParseModel(list[i], 1);
        ASSERT_NE(parsed, nullptr) << i;
        if (appended.count(list[i]) != 0) {
            EXPECT_GE(Triangles(parsed), 2) << i;
        } else {
            EXPECT_EQ(Triangles(parsed), 0) << i;
        }
    }
}

} // namespace citymodelstest
