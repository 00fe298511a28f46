#pragma once
// The kit's city life data as the generator writes it: the common model image and the
// motion image (with the appended models and motions) and "tables/citylife.tbl", built once
// per test program; plus a patcher that finds a table's row in the file's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/emulation/memory/MainMemory.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/city/CommonImages.h"

namespace lifetest {

struct KitData {
    std::vector<uint8_t> models, motions, tables;
    std::string error;
};

inline const KitData& Kit() {
    static const KitData kit = [] {
        KitData k;
        std::vector<uint32_t> list;
        if (zvkit::city::BuildCommonImages(&k.models, &k.motions, &list, &k.error, {zvkit::CityLifeAppend()}))
            k.tables = zvkit::BuildCityLifeTables(&k.error);
        return k;
    }();
    return kit;
}

// Copies both images to their console addresses.
inline void PlaceImages() {
    const KitData& k = Kit();
    std::memcpy(tlToHostAddress(zvkit::city::kCommonModelAddress), k.models.data(), k.models.size());
    std::memcpy(tlToHostAddress(zvkit::city::kMotionAddress), k.motions.data(), k.motions.size());
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The byte offset of a row of a table (and the table's directory entry), or 0 when absent.
inline size_t RowAt(const std::vector<uint8_t>& file, const std::string& tag, uint32_t row, size_t* entry = nullptr) {
    const uint32_t count = Le32(file, 8);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (std::strncmp(reinterpret_cast<const char*>(&file[e]), tag.c_str(), 32) != 0) continue;
        if (entry) *entry = e;
        return Le32(file, e + 40) + size_t(row) * Le32(file, e + 36);
    }
    return 0;
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace lifetest
