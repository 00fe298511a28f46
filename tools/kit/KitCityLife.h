#pragma once
// The city life's drawing data of the kit: the roadside kinds' models, shapes, pieces and
// broken forms; the small fish; the body-part models of the crowd's and the swimmers'
// person types; the crowd's walking and fling motions; the sea creature's mesh and key
// curves. The models and motions are appended to the common model image and the motion
// image after the pinned ones (their addresses are whatever the appends gave), and the
// table file "tables/citylife.tbl" names them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/ConsoleImage.h"
#include "tools/kit/city/CommonImages.h"
#include "tools/kit/Manifest.h"

namespace zvkit {

inline constexpr const char* kCityLifeTablePath = "tables/citylife.tbl";

// Roadside kinds as the kit draws them: a box of these half extents (x across, y up, z
// along) and colour, standing on its bottom face.
struct RoadsideLook {
    const char* name;
    float hx, hy, hz;
    uint32_t colour;
};
inline constexpr int kRoadsideKindCount = 28;
extern const RoadsideLook kRoadsideLooks[kRoadsideKindCount];

// Sound effect ids the city life plays, with the samples the kit gives them.
inline constexpr uint32_t kScreamHigh = 0x000E00A9u;
inline constexpr uint32_t kScreamLow = 0x000F00A9u;

// What the appends placed, for the tables written after them.
struct CityLifeAddresses {
    bool modelsPlaced = false;
    bool motionsPlaced = false;
    std::vector<uint32_t> kindModels;  // per kind
    std::vector<uint32_t> partModels;  // per row of the parts list (CityLifeParts())
    std::vector<uint32_t> fishModels;  // seven
    std::vector<uint32_t> personNodes; // 16 node models, then the far figure (crowds)
    std::vector<uint32_t> swimmerNodes;
    std::vector<uint32_t> walkMotions;  // distinct walking motions
    std::vector<uint32_t> flingMotions; // four
};
const CityLifeAddresses& CityLifeKitAddresses();

// The step that appends the models (listed: each joins the common model list) and the
// motions; CityLifeKitAddresses() then holds what they got.
city::CommonAppend CityLifeAppend();

// The node models of a person type in the people's part table (0 where the kit has none).
uint32_t CityLifePersonPart(int personType, int slot);

// Writes "tables/citylife.tbl"; the appends must have run.
bool AddCityLifeTables(KitFiles* kit, std::string* error);
Bytes BuildCityLifeTables(std::string* error);
// The validator's check of the file against the images it names (every model address
// inside the common model image, every motion a baked motion of the motion image).
std::string CheckCityLifeTableFile(const Bytes& bytes, const std::map<std::string, Bytes>& all);

} // namespace zvkit
