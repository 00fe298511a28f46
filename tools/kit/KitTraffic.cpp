#include "tools/kit/KitTraffic.h"

#include <cstring>

#include "tools/kit/ConsoleImage.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityValidator.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

namespace {

// Body boxes: half width, bottom, top, rear z, front z (the cars' rears all at -20, where
// their shared lamps sit). The wheels' axle models sit under
// them at the axle positions of the kinds (cars about 14 either way, the bus 36.7, the
// truck 30 / -23 / -37, trailers 7.7, rail vehicles 45).
struct Body {
    float hw, y0, y1, z0, z1;
};
struct KindLook {
    int body;       // row of kBodies
    int shadow;     // 0 car, 1 large
    int axle;       // 0 car, 1 large
    float axles[3]; // axle z (0 none after the first two)
    int axleCount;
    float axleY;
    bool lamps; // the car lamp set
    int flares; // 0 none, 1 one, 2 a pair
    float flareZ;
};

constexpr uint32_t kWhite = 0xF0F0F0u, kTyre = 0x202020u, kShadow = 0x181818u, kAmber = 0xFFA000u, kRed = 0xFF2020u,
                   kFlare = 0xFFFFC0u;

struct BodyModel {
    Body box;
    uint32_t colour;
};
// One body per look: the painted cars share the white one.
const BodyModel kBodies[] = {
    {{8, 3, 13, -20, 20}, kWhite},     // 0 painted cars (kinds 1-8)
    {{8, 3, 13, -20, 20}, 0xF08000u},  // 1 rival taxi
    {{9, 3, 18, -20, 24}, 0xB0D8FFu},  // 2 ice box van
    {{12, 5, 30, -50, 50}, 0x30A050u}, // 3 bus
    {{12, 5, 28, -45, 40}, 0xC03030u}, // 4 truck
    {{12, 6, 30, -45, 45}, 0x909098u}, // 5 trailers
    {{7, 3, 11, -20, 14}, 0x8040C0u},  // 6 the small special car
    {{14, 8, 40, -40, 40}, 0xE07020u}, // 7 Arcade cable car
    {{14, 6, 36, -60, 60}, 0x2040A0u}, // 8 train engine
    {{14, 6, 34, -55, 55}, 0x805030u}, // 9 wagons
    {{14, 6, 36, -55, 55}, 0x20A0A0u}, // 10 Original cable cars
};

KindLook Look(int kind) {
    if (kind >= 1 && kind <= 8) return {0, 0, 0, {14, -14, 0}, 2, 3.5f, true, 0, 0};
    switch (kind) {
    case 0: return {1, 0, 0, {14, -14, 0}, 2, 3.5f, true, 0, 0};
    case 9: return {2, 0, 0, {16, -16, 0}, 2, 3.5f, true, 0, 0};
    case 10: return {3, 1, 1, {36.7f, -36.7f, 0}, 2, 5.7f, false, 0, 0};
    case 11: return {4, 1, 1, {30, -23, -37}, 3, 6.3f, false, 0, 0};
    case 12:
    case 13: return {5, 1, 1, {7.7f, -7.7f, 0}, 2, 6.3f, false, 0, 0};
    case 14: return {6, 0, 0, {13.5f, -13.5f, 0}, 2, 3.5f, true, 0, 0};
    case 15: return {7, 1, 1, {28.5f, -28.5f, 0}, 2, 5.0f, false, 0, 0}; // drawn as a road vehicle: no flares
    case 16: return {8, 1, 1, {45, -45, 0}, 2, 5.0f, false, 2, 60.5f};
    case 17:
    case 18: return {9, 1, 1, {45, -45, 0}, 2, 5.0f, false, 0, 0};
    default: return {10, 1, 1, {45, -45, 0}, 2, 5.0f, false, kind == 19 ? 1 : 0, 55.5f}; // one flare, drawn larger
    }
}

bool Painted(int kind) { return kind >= 1 && kind <= 8; }

// The paints of the random body colours, as colour multipliers.
const float kPaints[][3] = {{1.0f, 1.0f, 1.0f},   {0.9f, 0.2f, 0.2f}, {0.2f, 0.4f, 0.9f},   {0.2f, 0.7f, 0.3f},
                            {0.95f, 0.85f, 0.3f}, {0.3f, 0.3f, 0.3f}, {0.75f, 0.75f, 0.8f}, {0.6f, 0.3f, 0.15f}};
constexpr int kPaintCount = int(sizeof kPaints / sizeof kPaints[0]);

Bytes BoxModel(const Body& b, uint32_t colour) {
    ModelWriter m;
    m.AddBox(-b.hw, b.y0, b.z0, b.hw, b.y1, b.z1, colour);
    return m.Build();
}

// A flat quad just above the ground, facing up.
Bytes ShadowModel(float hw, float hl) {
    ModelWriter m;
    const float y = 0.3f;
    m.AddQuad({-hw, y, -hl}, {-hw, y, hl}, {hw, y, hl}, {hw, y, -hl}, kShadow);
    return m.Build();
}

// A card facing backwards (-z) at the car's rear, x from x0 to x1.
void RearCard(ModelWriter* m, float x0, float x1, float y0, float y1, float z, uint32_t colour) {
    m->AddQuad({x1, y0, z}, {x0, y0, z}, {x0, y1, z}, {x1, y1, z}, colour);
}

// The lamps of one side of the car set: signal, brake, both. Side 1 is -x.
Bytes LampModel(int side, int which) {
    const float s = side == 0 ? -1.0f : 1.0f;
    constexpr float kZ = -20.1f;
    ModelWriter m;
    if (which != 1) RearCard(&m, std::min(s * 8.0f, s * 6.0f), std::max(s * 8.0f, s * 6.0f), 8, 11, kZ, kAmber);
    if (which != 0) RearCard(&m, std::min(s * 6.0f, s * 3.5f), std::max(s * 6.0f, s * 3.5f), 8, 11, kZ, kRed);
    return m.Build();
}

// An advertisement board on both sides of the bus.
Bytes AdvertModel(uint32_t colour) {
    ModelWriter m;
    const float x = 12.1f, y0 = 12, y1 = 24, z0 = -30, z1 = 30;
    m.AddQuad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, colour);
    m.AddQuad({-x, y0, z1}, {-x, y0, z0}, {-x, y1, z0}, {-x, y1, z1}, colour);
    return m.Build();
}

// A headlight flare: a card facing forward (+z), drawn scaled and turned by the game.
Bytes FlareModel() {
    ModelWriter m;
    m.AddQuad({-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}, kFlare);
    return m.Build();
}

} // namespace

uint32_t TrafficBodyColour(int kind) {
    if (kind < 0 || kind >= kTrafficKindCount) return 0;
    return kBodies[Look(kind).body].colour;
}

namespace {

bool AppendTrafficModels(city::CommonAppender& to, Bytes* table, std::string* error) {
    bool ok = true;
    auto add = [&](const std::string& user, Bytes bytes) -> uint32_t {
        if (!ok) return 0;
        const uint32_t at = to.Model("traffic " + user, std::move(bytes));
        if (at == 0) ok = false;
        return at;
    };
    uint32_t bodies[sizeof kBodies / sizeof kBodies[0]];
    for (size_t i = 0; i < std::size(kBodies); ++i)
        bodies[i] = add("body " + std::to_string(i), BoxModel(kBodies[i].box, kBodies[i].colour));
    const uint32_t shadows[2] = {add("car shadow", ShadowModel(9, 21)), add("large shadow", ShadowModel(14, 58))};
    const uint32_t axles[2] = {add("car axle", BoxModel({9.5f, -3.5f, 3.5f, -3.5f, 3.5f}, kTyre)),
                               add("large axle", BoxModel({13.0f, -5.0f, 5.0f, -5.0f, 5.0f}, kTyre))};
    uint32_t lamps[2][3];
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 3; ++k)
            lamps[side][k] = add("lamp " + std::to_string(side + 1) + "." + std::to_string(k), LampModel(side, k));
    const uint32_t adverts[4] = {add("advert 0", AdvertModel(0xFF40A0u)), add("advert 1", AdvertModel(0x40C0FFu)),
                                 add("advert 2", AdvertModel(0xFFE040u)), add("advert 3", AdvertModel(0xA0FF40u))};
    const uint32_t flare = add("flare", FlareModel());
    if (!ok) return false;

    using W = zvtools::TableFileWriter;
    W t;
    t.Begin("TrafficModels", kTrafficModelBytes);
    for (int kind = 0; kind < kTrafficKindCount; ++kind) {
        const KindLook look = Look(kind);
        const Body& b = kBodies[look.body].box;
        W::Record r;
        // Both levels of detail share one model: the kit's boxes have no finer form.
        for (int pass = 0; pass < 2; ++pass) r.U32(bodies[look.body]);
        for (int pass = 0; pass < 2; ++pass) r.U32(shadows[look.shadow]);
        r.U32(0).U32(0); // no further parts
        for (int side = 0; side < 2; ++side)
            for (int level = 0; level < 2; ++level)
                for (int k = 0; k < 3; ++k) r.U32(look.lamps ? lamps[side][k] : 0);
        for (int w = 0; w < 3; ++w) {
            const bool has = w < look.axleCount;
            r.U32(has ? axles[look.axle] : 0).F32(0).F32(has ? look.axleY : 0).F32(has ? look.axles[w] : 0);
        }
        r.U32(look.flares >= 1 ? flare : 0).U32(look.flares == 2 ? flare : 0);
        r.F32(look.flares == 2 ? b.hw - 5 : 0).F32(b.y0 + 0.6f * (b.y1 - b.y0)).F32(look.flares ? look.flareZ : 0);
        for (int c = 0; c < 32; ++c) r.U8(Painted(kind) ? uint8_t((kind + c) % kPaintCount) : 0);
        for (int a = 0; a < 4; ++a) r.U32(kind == 10 ? adverts[a] : 0);
        t.Row(r);
    }
    t.Begin("TrafficPaints", kTrafficPaintBytes);
    for (const auto& p : kPaints) t.Row(W::Record().F32(p[0]).F32(p[1]).F32(p[2]));
    if (!t.Ok()) {
        *error = std::string(kTrafficTablePath) + ": a row of the wrong size";
        return false;
    }
    *table = t.Build();
    return true;
}

} // namespace

city::CommonAppend TrafficAppend(Bytes* table) {
    return {"traffic", false,
            [table](city::CommonAppender& to, std::string* error) { return AppendTrafficModels(to, table, error); }};
}

void ValidateTrafficModels(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    const std::string path = std::string(catalogue::kDataFolder) + kTrafficTablePath;
    const std::string imagePath = std::string(catalogue::kDataFolder) + "data_little/polhx0.bin";
    auto file = files.find(path);
    auto image = files.find(imagePath);
    if (file == files.end()) {
        problems->push_back(path + ": missing");
        return;
    }
    if (image == files.end()) return; // the city's check names the missing image
    const Bytes& b = file->second;
    auto le32 = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    struct Found {
        uint32_t rows = 0, size = 0;
        size_t offset = 0;
        bool there = false;
    };
    Found models, paints;
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || 16 + uint64_t(le32(8)) * 48 > b.size()) {
        problems->push_back(path + ": not a table file");
        return;
    }
    for (uint32_t i = 0; i < le32(8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        const std::string tag(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32));
        Found f{le32(e + 32), le32(e + 36), le32(e + 40), true};
        if (f.offset + uint64_t(f.rows) * f.size > b.size()) {
            problems->push_back(path + ": table \"" + tag + "\" leaves the file");
            return;
        }
        if (tag == "TrafficModels") models = f;
        if (tag == "TrafficPaints") paints = f;
    }
    if (!models.there || models.rows != uint32_t(kTrafficKindCount) || models.size != kTrafficModelBytes) {
        problems->push_back(path + ": \"TrafficModels\" is not 22 rows of 188 bytes");
        return;
    }
    if (!paints.there || paints.rows == 0 || paints.size != kTrafficPaintBytes) {
        problems->push_back(path + ": \"TrafficPaints\" is not rows of 12 bytes");
        return;
    }
    // Every model field of a row: body, shadow and part (near, far), twelve lamps, three
    // axles (every 16 bytes from 72), two flares, four adverts.
    std::vector<uint32_t> fields = {0, 4, 8, 12, 16, 20};
    for (uint32_t f = 24; f < 72; f += 4) fields.push_back(f);
    for (uint32_t f = 72; f < 120; f += 16) fields.push_back(f);
    fields.insert(fields.end(), {120, 124, 172, 176, 180, 184});
    for (uint32_t kind = 0; kind < models.rows; ++kind) {
        const size_t row = models.offset + size_t(kind) * models.size;
        for (uint32_t f : fields) {
            const uint32_t address = le32(row + f);
            if (address == 0) continue;
            if (city::ModelExtentIn(image->second, city::kCommonModelAddress, address) == 0) {
                problems->push_back(path + ": kind " + std::to_string(kind) + " names " + HexAddress(address) +
                                    ", no whole model of polhx0.bin");
                return;
            }
        }
        if (!Painted(int(kind))) continue;
        for (int c = 0; c < 32; ++c)
            if (b[row + 140 + size_t(c)] >= paints.rows) {
                problems->push_back(path + ": kind " + std::to_string(kind) + " colour " + std::to_string(c) +
                                    " names no paint");
                return;
            }
    }
}

} // namespace zvkit
