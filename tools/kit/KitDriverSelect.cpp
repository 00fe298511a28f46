#include "tools/kit/KitDriverSelect.h"

#include <cmath>
#include <cstring>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityValidator.h"

namespace zvkit {

namespace {

using Record = zvtools::TableFileWriter::Record;
constexpr float kDriverPi = 3.14159265f;

// The crowd's person types, whose parts the kit has: one per driver.
constexpr int32_t kDriverPersonTypes[4] = {5, 6, 7, 8};
// The taxi bodies of the four car sets and the bike's, as the game names them.
constexpr uint32_t kTaxiBodies[4] = {0x0C3938E8u, 0x0C3C0CE8u, 0x0C3FF3C0u, 0x0C3E1568u};
constexpr uint32_t kBikeBody = 0x0C3B7C10u;

// The scene in the select camera's space (eye at the origin looking along +z, y up): the
// driver stands in front of the row of cars on one floor.
constexpr float kFloorY = -8.0f;
constexpr float kDriverZ = 45.0f;
// The people's motions carry the hips 8.5 up, 4.5 above where the kit's legs end.
constexpr float kDriverY = kFloorY - 4.5f;
constexpr float kRowZ = 160.0f;
// Car bodies are boxes 4.5 above and below their middle, drawn 2.3 below the car's place.
constexpr float kRowY = kFloorY + 6.8f;
constexpr float kRowStep = 36.0f;
// The row slides by design units of the 1136-wide screen; at the row's depth one is this
// many scene units.
constexpr float kSlideScale = 0.19f;

// Pair indices of a baked record by node: arms 2-7, legs 9-14 (pair k = vectors 2k + 1 and
// 2k + 2), the first limb of each side against the second.
float Swing(int pair, float phase, float amplitude) {
    const bool arm = pair >= 2 && pair <= 7, leg = pair >= 9 && pair <= 14;
    if (!arm && !leg) return 0.0f;
    const bool second = arm ? pair >= 5 : pair >= 12;
    return (arm ? -amplitude : amplitude) * (second ? -1.0f : 1.0f) * std::sin(phase);
}

// A baked motion of people: header, then per frame the root and sixteen node axis pairs.
// `pose` gives the root and, per node, a swing about the body's side axis (x) and a raise
// about its forward axis (z), applied in that order.
template <typename Pose>
Bytes DriverBaked(uint32_t address, int32_t frames, Pose pose) {
    ByteWriter w;
    w.I32(frames);
    w.I32(15);
    w.U32(address + 12);
    for (int32_t f = 0; f < frames; ++f) {
        float root[3], swing[16] = {}, raise[16] = {};
        pose(f, root, swing, raise);
        w.F32(root[0]), w.F32(root[1]), w.F32(root[2]);
        for (int n = 0; n < 16; ++n) {
            const float c = std::cos(swing[n]), s = std::sin(swing[n]);
            const float cb = std::cos(raise[n]), sb = std::sin(raise[n]);
            // (0, s, c) and (0, c, -s), then turned about z.
            w.F32(-s * sb), w.F32(s * cb), w.F32(c);
            w.F32(-c * sb), w.F32(c * cb), w.F32(-s);
        }
    }
    return w.Take();
}

// Arm nodes by side: pairs 2-4 and 5-7; the raise takes the arm out from the body.
void RaiseArm(float* raise, int side, float amount) {
    for (int n = 0; n < 3; ++n) raise[2 + 3 * side + n] = side == 0 ? amount : -amount;
}

// Choosing: a loop of waiting, swaying a little and waving one arm, each driver at a pace
// and with an arm of their own.
Bytes ChoosingMotion(uint32_t address, int driver) {
    const int32_t frames = kKitChoosingRecords[driver];
    const int wave = driver % 2;
    return DriverBaked(address, frames, [&](int32_t f, float* root, float* swing, float* raise) {
        const float phase = 2.0f * kDriverPi * float(f) / float(frames - 1);
        root[0] = 0, root[1] = 8.5f + 0.2f * std::sin(phase), root[2] = 0;
        for (int n = 0; n < 16; ++n) swing[n] = Swing(n, phase, 0.15f);
        RaiseArm(raise, wave, 1.3f + 0.3f * std::sin(2.0f * phase));
        RaiseArm(raise, 1 - wave, 0.15f);
    });
}

// Chosen: a jump with both arms going up, landing in the first half and holding the cheer.
Bytes ChosenMotion(uint32_t address, int driver) {
    const int32_t frames = kKitChosenRecords[driver];
    const float height = 3.0f + float(driver);
    return DriverBaked(address, frames, [&](int32_t f, float* root, float* swing, float* raise) {
        const float t = f == 0 ? 0.0f : float(f - 1) / float(frames - 2);
        root[0] = 0, root[1] = 8.5f + (t < 0.5f ? height * std::sin(2.0f * kDriverPi * t) : 0.0f), root[2] = 0;
        for (int n = 0; n < 16; ++n) swing[n] = Swing(n, 6.0f * kDriverPi * t, 0.3f);
        const float up = 0.3f + 1.1f * std::fmin(1.0f, 3.0f * t);
        RaiseArm(raise, 0, up);
        RaiseArm(raise, 1, up);
    });
}

Bytes FloorModel() {
    ModelWriter m;
    m.AddQuad({-150, 0, 260}, {150, 0, 260}, {150, 0, 20}, {-150, 0, 20}, 0x384058u);
    return m.Build();
}

} // namespace

city::CommonAppend DriverSelectAppend(DriverSelectKit* at) {
    return {"driver select", false, [at](city::CommonAppender& to, std::string*) {
                *at = DriverSelectKit{};
                for (int d = 0; d < 4; ++d) {
                    const std::string who = "driver " + std::to_string(d);
                    at->choosing[d] = to.Motion(who + " choosing", ChoosingMotion(to.NextMotion(), d));
                    if (at->choosing[d] == 0) return false;
                    at->chosen[d] = to.Motion(who + " chosen", ChosenMotion(to.NextMotion(), d));
                    if (at->chosen[d] == 0) return false;
                }
                at->floor = to.Model("driver select floor", FloorModel());
                return at->floor != 0;
            }};
}

Bytes BuildDriverSelectTables(const DriverSelectKit& at) {
    zvtools::TableFileWriter w;
    w.Begin("DriverSelect", kDriverSelectRowBytes);
    for (int d = 0; d < 4; ++d) {
        w.Row(Record()
                  .I32(kDriverPersonTypes[d])
                  .U32(at.choosing[d])
                  .U32(at.chosen[d])
                  .U32(kTaxiBodies[d])
                  .F32(0)
                  .F32(kDriverY)
                  .F32(kDriverZ)
                  .I32(0x8000) // facing the camera
                  .F32((float(d) - 1.5f) * kRowStep));
    }
    w.Begin("DriverSelectScene", kDriverSelectSceneBytes);
    w.Row(Record()
              .U32(kBikeBody)
              .U32(at.floor)
              .F32(0)
              .F32(kFloorY)
              .F32(0)
              .F32(kRowY)
              .F32(kRowZ)
              .I32(0x4000) // broadside
              .F32(kSlideScale));
    return w.Build();
}

void ValidateDriverSelectTables(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    const std::string path = std::string(catalogue::kDataFolder) + kDriverSelectTablePath;
    auto file = files.find(path);
    auto models = files.find(std::string(catalogue::kDataFolder) + "data_little/polhx0.bin");
    auto motions = files.find(std::string(catalogue::kDataFolder) + "data_little/mothx.bin");
    if (file == files.end()) {
        problems->push_back(path + ": missing");
        return;
    }
    if (models == files.end() || motions == files.end()) return; // the city's check names them
    const Bytes& b = file->second;
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || 16 + uint64_t(Le32(b, 8)) * 48 > b.size()) {
        problems->push_back(path + ": not a table file");
        return;
    }
    size_t drivers = 0, scene = 0;
    for (uint32_t i = 0; i < Le32(b, 8); ++i) {
        const size_t e = 16 + size_t(i) * 48;
        const std::string tag(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32));
        const uint32_t rows = Le32(b, e + 32), size = Le32(b, e + 36), offset = Le32(b, e + 40);
        if (uint64_t(offset) + uint64_t(rows) * size > b.size()) {
            problems->push_back(path + ": table \"" + tag + "\" leaves the file");
            return;
        }
        if (tag == "DriverSelect" && rows == 4 && size == kDriverSelectRowBytes) drivers = offset;
        if (tag == "DriverSelectScene" && rows == 1 && size == kDriverSelectSceneBytes) scene = offset;
    }
    if (drivers == 0 || scene == 0) {
        problems->push_back(path +
                            ": \"DriverSelect\" (4 rows of 36 bytes) or \"DriverSelectScene\" (1 of 36) missing");
        return;
    }
    auto model = [&](uint32_t a, const std::string& what) {
        if (a != 0 && city::ModelExtentIn(models->second, city::kCommonModelAddress, a) == 0)
            problems->push_back(path + ": " + what + " names " + HexAddress(a) + ", no whole model of polhx0.bin");
    };
    auto motion = [&](uint32_t a, const std::string& what) {
        const Bytes& m = motions->second;
        const uint64_t at = uint64_t(a) - city::kMotionAddress;
        bool ok = a >= city::kMotionAddress && (a & 3u) == 0 && at + 12 <= m.size();
        if (ok) {
            const uint32_t frames = Le32(m, size_t(at)), nodes = Le32(m, size_t(at) + 4),
                           data = Le32(m, size_t(at) + 8);
            ok = frames >= 1 && nodes == uint32_t(city::kBakedNodes) && data >= city::kMotionAddress &&
                 uint64_t(data - city::kMotionAddress) + uint64_t(frames) * city::kBakedRecordBytes <= m.size();
        }
        if (!ok) problems->push_back(path + ": " + what + " names " + HexAddress(a) + ", no baked motion of mothx.bin");
    };
    for (int d = 0; d < 4; ++d) {
        const size_t row = drivers + size_t(d) * kDriverSelectRowBytes;
        const std::string who = "driver " + std::to_string(d);
        const int32_t type = int32_t(Le32(b, row));
        if (type < 0 || type > 58) problems->push_back(path + ": " + who + " has person type " + std::to_string(type));
        motion(Le32(b, row + 4), who + "'s choosing motion");
        motion(Le32(b, row + 8), who + "'s chosen motion");
        model(Le32(b, row + 12), who + "'s taxi");
    }
    model(Le32(b, scene), "the bike");
    model(Le32(b, scene + 4), "the floor");
}

} // namespace zvkit
