// The kit's city life file against the images it names: the generated file passes the
// validator's check, and a table of damaged files (an address outside its image, a motion
// that is not a baked motion, a cut image or file) is reported, reading nothing past the
// bytes it has.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/city/CommonImages.h"

namespace {

using zvkit::Bytes;

constexpr const char* kModels = "data/data_little/polhx0.bin";
constexpr const char* kMotions = "data/data_little/mothx.bin";
constexpr const char* kTables = "data/tables/citylife.tbl";

using zvkit::Le32;
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The offset of a row of a table of the file.
size_t Row(const Bytes& file, const char* tag, uint32_t row) {
    for (uint32_t i = 0; i < Le32(file, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (std::string(reinterpret_cast<const char*>(&file[e])) == tag)
            return Le32(file, e + 40) + size_t(row) * Le32(file, e + 36);
    }
    ADD_FAILURE() << tag << " missing";
    return 0;
}

TEST(CityLifeKitTest, FileAgreesWithItsImagesAndDamageIsReported) {
    std::map<std::string, Bytes> good;
    std::vector<uint32_t> list;
    std::string error;
    ASSERT_TRUE(
        zvkit::city::BuildCommonImages(&good[kModels], &good[kMotions], &list, &error, {zvkit::CityLifeAppend()}))
        << error;
    good[kTables] = zvkit::BuildCityLifeTables(&error);
    ASSERT_FALSE(good[kTables].empty()) << error;
    EXPECT_EQ(zvkit::CheckCityLifeTableFile(good[kTables], good), "");

    const zvkit::CityLifeAddresses& kit = zvkit::CityLifeKitAddresses();
    struct Case {
        const char* name;
        const char* wanted; // part of the report
        std::function<void(std::map<std::string, Bytes>&)> damage;
    };
    const Case cases[] = {
        {"a file cut short", "", [](auto& f) { f[kTables].resize(100); }},
        {"a model past the common image", "RoadsideModels row 2",
         [](auto& f) { Put32(f[kTables], Row(f[kTables], "RoadsideModels", 2) + 8, 0x0C5E0000u); }},
        {"a fish model off its word boundary", "FishModels row 0",
         [&](auto& f) { Put32(f[kTables], Row(f[kTables], "FishModels", 0), kit.fishModels[0] + 1); }},
        {"a walking motion that is a curve motion", "CrowdWalkMotions row 0",
         [](auto& f) { Put32(f[kTables], Row(f[kTables], "CrowdWalkMotions", 0), 0x0C880000u); }},
        {"the motion image cut before the last fling", "CrowdFlingMotions row 3",
         [&](auto& f) { f[kMotions].resize(kit.flingMotions[3] - 0x0C880000u + 100); }},
        {"a part of no shape", "RoadsideParts row 4",
         [](auto& f) { Put32(f[kTables], Row(f[kTables], "RoadsideParts", 4) + 12, 4000); }},
        {"a creature face past the mesh", "CreatureFaces row 3",
         [](auto& f) { Put32(f[kTables], Row(f[kTables], "CreatureFaces", 3), 86); }},
        {"no motion image", "motion image is missing", [](auto& f) { f.erase(kMotions); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto files = good;
        c.damage(files);
        const std::string report = zvkit::CheckCityLifeTableFile(files[kTables], files);
        EXPECT_NE(report, "");
        EXPECT_NE(report.find(c.wanted), std::string::npos) << report;
    }
}

} // namespace
