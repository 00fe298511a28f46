#include "tools/kit/KitArena.h"

#include <cstring>

#include "tools/kit/KitCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityValidator.h"

namespace zvkit {

namespace {

using Record = zvtools::TableFileWriter::Record;

// Targets are white so that the colour each one is tinted with shows as it is; the hit
// model, drawn at twice the standing model's scale, lies as a low slab.
Bytes Box(float hx, float hy, float hz, uint32_t colour) {
    ModelWriter m;
    m.AddBox(-hx, 0.0f, -hz, hx, 2.0f * hy, hz, colour);
    return m.Build();
}

// A figure of a person's height: body and head.
Bytes Figure(uint32_t body, uint32_t head) {
    ModelWriter m;
    m.AddBox(-2.0f, 0.0f, -1.2f, 2.0f, 12.0f, 1.2f, body);
    m.AddBox(-1.2f, 12.0f, -1.2f, 1.2f, 15.0f, 1.2f, head);
    return m.Build();
}

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

std::vector<city::AppendedModel> ArenaModels() {
    constexpr uint32_t kWhite = 0xFFFFFFu, kSkin = 0xE0B090u;
    return {
        {"mini-game target standing", Box(2.0f, 2.5f, 2.0f, kWhite)},
        {"mini-game target hit", Box(2.0f, 0.5f, 2.0f, kWhite)},
        {"mini-game figure of the first set", Figure(0x30C030u, kSkin)},
        {"mini-game figure of the second set", Figure(0x3060E0u, kSkin)},
        {"goal figure 1", Figure(0xE08020u, kSkin)},
        {"goal figure 2", Figure(0xE0E020u, kSkin)},
        {"goal figure raised", Figure(0xE02080u, kSkin)},
    };
}

std::vector<uint8_t> BuildArenaTables(const std::vector<uint32_t>& at) {
    zvtools::TableFileWriter w;
    auto model = [&](size_t i) { return i < at.size() ? at[i] : 0u; };
    w.Begin("BoxTargetModels", 4);
    for (int i = 0; i < kArenaTargetModels; ++i) w.Row(Record().U32(model(size_t(i))));
    w.Begin("BoxFigures", 16);
    for (int i = 0; i < kArenaFigureRows; ++i)
        w.Row(Record().I32(-1).U32(model(size_t(kArenaTargetModels + i))).U32(0).U32(0));
    return w.Build();
}

bool AddArenaTables(const std::vector<uint32_t>& modelAddresses, KitFiles* kit, std::string* error) {
    if (modelAddresses.size() != size_t(kArenaModelCount)) {
        *error = std::string(kArenaTablePath) + ": the arena's models were not all placed";
        return false;
    }
    return kit->Add(std::string(catalogue::kDataFolder) + kArenaTablePath, BuildArenaTables(modelAddresses), error);
}

void ValidateArenaTables(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    const std::string path = std::string(catalogue::kDataFolder) + kArenaTablePath;
    auto table = files.find(path);
    auto image = files.find("data/data_little/polhx0.bin");
    if (table == files.end() || image == files.end()) {
        problems->push_back(path + ": missing, or the common model image is");
        return;
    }
    const Bytes& b = table->second;
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0) {
        problems->push_back(path + ": not a table file");
        return;
    }
    const uint32_t n = Le32(b, 8);
    if (uint64_t(16) + uint64_t(n) * 48 > b.size()) {
        problems->push_back(path + ": directory outside the file");
        return;
    }
    struct Want {
        const char* tag;
        uint32_t rows, size, modelAt;
    } const wants[] = {{"BoxTargetModels", kArenaTargetModels, 4, 0}, {"BoxFigures", kArenaFigureRows, 16, 4}};
    for (const Want& want : wants) {
        bool found = false;
        for (uint32_t i = 0; i < n && !found; ++i) {
            const size_t e = 16 + size_t(i) * 48;
            if (strncmp(reinterpret_cast<const char*>(&b[e]), want.tag, 32) != 0) continue;
            found = true;
            const uint32_t rows = Le32(b, e + 32), size = Le32(b, e + 36), offset = Le32(b, e + 40);
            if (rows != want.rows || size != want.size || uint64_t(offset) + uint64_t(rows) * size > b.size()) {
                problems->push_back(path + ": " + want.tag + " has the wrong shape");
                break;
            }
            for (uint32_t r = 0; r < rows; ++r) {
                const uint32_t address = Le32(b, offset + size_t(r) * size + want.modelAt);
                if (address != 0 && city::CommonModelExtent(image->second, address) == 0)
                    problems->push_back(path + ": " + want.tag + " row " + std::to_string(r) +
                                        " names no whole model of the common model image");
            }
        }
        if (!found) problems->push_back(path + ": no table " + want.tag);
    }
}

} // namespace zvkit
