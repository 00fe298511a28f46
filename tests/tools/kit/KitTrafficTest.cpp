// The kit's traffic models and their table: every kind's models are whole models of the
// grown common image, and the validator names a table that points elsewhere.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/kit/KitTraffic.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/city/CityValidator.h"
#include "tools/kit/city/CommonImages.h"

namespace {

using zvkit::Bytes;

// Assembles the word byte by byte, low byte first, so neither the alignment of `at` nor the host's
// byte order matters. Nothing is bounds-checked: at + 3 has to lie inside the vector.
uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The inverse of Le32, overwriting four bytes in place without growing the vector: 0x0C700000 is
// stored as 00 00 70 0C.
void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

class KitTrafficTest : public ::testing::Test {
protected:
    // The table comes out of the same build as the image: TrafficAppend is handed a pointer to it,
    // so its addresses belong to this image and the two must be used together.
    void SetUp() override {
        Bytes motions;
        std::vector<uint32_t> list;
        std::string error;
        ASSERT_TRUE(zvkit::city::BuildCommonImages(&image, &motions, &list, &error, {zvkit::TrafficAppend(&table)}))
            << error;
        // The first directory entry is the model table.
        ASSERT_STREQ(reinterpret_cast<const char*>(&table[16]), "TrafficModels");
        // The entry starts at byte 16 with its name; the word 40 bytes into it, at byte 56, is the
        // offset in the table where the model rows begin.
        rows = Le32(table, 16 + 40);
    }
    // The image handed over is the fixture's own, so a changed table is the sole difference
    // between one call and the next.
    std::vector<std::string> Validate(const Bytes& t) const {
        std::map<std::string, Bytes> files = {{"data/tables/traffic.tbl", t}, {"data/data_little/polhx0.bin", image}};
        std::vector<std::string> problems;
        zvkit::ValidateTrafficModels(files, &problems);
        return problems;
    }
    Bytes image, table;
    size_t rows = 0;
};

TEST_F(KitTrafficTest, EveryKindHasWholeModelsInTheGrownImage) {
    EXPECT_TRUE(Validate(table).empty());
    for (int kind = 0; kind < zvkit::kTrafficKindCount; ++kind) {
        const size_t row = rows + size_t(kind) * zvkit::kTrafficModelBytes;
        const uint32_t body = Le32(table, row);
        EXPECT_GT(zvkit::city::ModelExtentIn(image, zvkit::city::kCommonModelAddress, body), 28u) << kind;
        EXPECT_NE(Le32(table, row + 72), 0u) << "kind " << kind << " has wheels";
    }
    // The image stays inside its room, with the models after the pieces already there.
    EXPECT_LE(image.size(), zvkit::city::kCommonModelRoom);
    // Strictly greater: a first body at the base address itself would mean nothing lies before the
    // traffic models.
    EXPECT_GT(Le32(table, rows), zvkit::city::kCommonModelAddress);
}

TEST_F(KitTrafficTest, ValidatorNamesAddressesOutsideTheImageAndMissingPaints) {
    // One past the last byte of the image, so the first case tests the exact boundary.
    const uint32_t end = zvkit::city::kCommonModelAddress + uint32_t(image.size());
    struct Case {
        const char* what;
        size_t field;
        uint32_t value;
    };
    for (const Case& c :
         {Case{"past the end", 0, end}, Case{"before the image", 8, zvkit::city::kCommonModelAddress - 4},
          Case{"an advert elsewhere", 172, 0x0C700000u}}) {
        SCOPED_TRACE(c.what);
        Bytes bad = table;
        // Only one field of kind 3's row changes, so exactly one problem may come back and it has
        // to name that kind.
        Put32(&bad, rows + 3 * zvkit::kTrafficModelBytes + c.field, c.value);
        const std::vector<std::string> problems = Validate(bad);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("kind 3"), std::string::npos) << problems[0];
    }
    Bytes paint = table;
    paint[rows + 2 * zvkit::kTrafficModelBytes + 140] = 99;
    ASSERT_EQ(Validate(paint).size(), 1u);
    EXPECT_NE(Validate(paint)[0].find("names no paint"), std::string::npos);

    // With the table left out altogether, the validator has to report it instead of passing for
    // lack of rows to check.
    std::map<std::string, Bytes> none = {{"data/data_little/polhx0.bin", image}};
    std::vector<std::string> problems;
    zvkit::ValidateTrafficModels(none, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("missing"), std::string::npos);
}

} // namespace
