#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/ProgramTables.h"
#include "game/core/StageTables.h"
#include "game/core/GameFiles.h"
#include "game/core/TableBytes.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/world/CarWork.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/traffic/Traffic.h"
#include "game/world/traffic/TrafficModels.h"

namespace {

struct ModelTables {
    bool loaded = false;
    std::vector<TrafficKindModels> kinds;
    std::vector<TrafficPaint> paints;
};
ModelTables g_models;

using namespace TableBytes;

struct ImageExtent {
    uint32_t begin, end;
    bool Holds(uint32_t a) const { return a >= begin && a < end; }
};

// Where a kind's models may lie: the common model image as loaded, and for the vehicles on
// tracks (cable cars, trains) the course model image as well.
bool addressAllowed(int kind, uint32_t address) {
    if (address == 0) return true;
    if ((address & 3) != 0) return false;
    const ImageExtent common{kCommonModelAddress, kCommonModelAddress + GetLoadedGameFileBytes(kCommonModelAddress)};
    const ImageExtent course{kCourseModelAddress, kCourseModelAddress + GetLoadedGameFileBytes(kCourseModelAddress)};
    return common.Holds(address) || (kind >= 15 && course.Holds(address));
}

void drawModel(uint32_t address) {
    if (address != 0) tlDrawModel(uintptr_t(address), 1);
}

int levelOf(int level) { return std::clamp(level, 0, kTrafficLevels - 1); }

// ---- matrices kept between frames

// A matrix the draw makes from a few values (and, for a part, from the vehicle's matrix under
// it), kept with the bits of everything it was made from. A parked or stopped vehicle asks for
// the same matrices frame after frame: while those bits are unchanged the kept matrix is pushed
// instead of being made again. Everything it is made from is in the key, so a kept matrix is
// right for whichever vehicle asks with the same key.
constexpr int kMatrixKeyWords = 16 + 6; // the matrix under it, then up to six values
using MatrixKey = std::array<uint32_t, kMatrixKeyWords>;

struct KeptMatrix {
    bool valid = false;
    MatrixKey key{};
    TlMatrix matrix{};
};

// A placement's key: its values alone (it is made from the identity, not on the top).
MatrixKey placementKey(const TlVector& at, TlAngle yaw, TlAngle pitch, TlAngle roll) {
    MatrixKey k{};
    k[16] = std::bit_cast<uint32_t>(at.x);
    k[17] = std::bit_cast<uint32_t>(at.y);
    k[18] = std::bit_cast<uint32_t>(at.z);
    k[19] = uint32_t(yaw);
    k[20] = uint32_t(pitch);
    k[21] = uint32_t(roll);
    return k;
}

// A part's key: the top it is made on, then its values.
MatrixKey partKey(std::initializer_list<uint32_t> values) {
    MatrixKey k{};
    if (const TlMatrix* top = tlGetMatrix(nullptr)) std::memcpy(k.data(), top->m, sizeof top->m);
    size_t i = 16;
    for (uint32_t v : values) k[i++] = v;
    return k;
}

// Pushes the kept matrix when its key is this one; otherwise `make` pushes and builds it (and
// returns whether the push was made), and what it built is kept. A full stack keeps nothing
// and leaves `make` to do what it always did.
template <typename Make>
void pushKept(KeptMatrix& kept, const MatrixKey& key, Make make) {
    if (kept.valid && kept.key == key && tlPushMatrix(&kept.matrix) != 0) return;
    const bool pushed = make() != 0;
    const TlMatrix* top = tlGetMatrix(nullptr);
    kept.valid = pushed && top != nullptr;
    if (!kept.valid) return;
    kept.key = key;
    kept.matrix = *top;
}

// The kept matrices of one vehicle: its placement, its shadow's and its body's. An axle is
// one move (and a turn when it steers or spins): keeping it would cost more than making it.
struct KeptVehicle {
    KeptMatrix placement, shadow, body;
};
// One slot per car number, taken on the first draw; two cars on one slot only make their
// matrices again.
constexpr uint32_t kKeptVehicles = 128;
std::vector<KeptVehicle> g_keptVehicles;

KeptVehicle& keptFor(const TrafficCar* car) {
    if (g_keptVehicles.empty()) g_keptVehicles.resize(kKeptVehicles);
    return g_keptVehicles[uint32_t(car->id) % kKeptVehicles];
}

// The shadow at the ground point under the vehicle, turned by the ground's attitude.
void drawShadow(const TrafficCar* car, uint32_t model) {
    if (model == 0) return;
    const TlVector at{car->position.x, car->groundHeight, car->position.z};
    pushKept(keptFor(car).shadow, placementKey(at, car->groundYaw, car->groundPitch, car->groundRoll), [&] {
        const int pushed = tlPushTranslation(at.x, at.y, at.z);
        tlRotateY(car->groundYaw);
        tlRotateX(car->groundPitch);
        tlRotateZ(car->groundRoll);
        return pushed;
    });
    drawModel(model);
    tlPopMatrix(1);
}

// Pushes the body's matrix: lifted by suspension and roll-over, pitched and rolled by the
// body angles. The caller pops it.
void pushBody(const TrafficCar* car) {
    const float lift = car->suspensionLift + car->rollLift;
    const MatrixKey key =
        partKey({std::bit_cast<uint32_t>(lift), uint32_t(int32_t(car->bodyPitch)), uint32_t(int32_t(car->bodyRoll))});
    pushKept(keptFor(car).body, key, [&] {
        const int pushed = tlPushMatrix(nullptr);
        tlTranslate(0.0f, lift, 0.0f);
        tlRotateX(car->bodyPitch);
        tlRotateZ(car->bodyRoll);
        return pushed;
    });
}

void drawAxle(const TrafficWheel& w, TlAngle steer, float spin) {
    if (w.model == 0) return;
    tlPushMatrix(nullptr);
    tlTranslate(w.axle.x, w.axle.y, w.axle.z);
    if (steer != 0) tlRotateY(steer);
    if (spin != 0.0f) tlRotateXRad(spin);
    drawModel(w.model);
    tlPopMatrix(1);
}

// The lamp of one side for the signal and brake state: signal, brake, or both.
int lampIndex(bool signal, bool brake) {
    if (signal) return brake ? 2 : 0;
    return brake ? 1 : -1;
}

void drawFlares(const TrafficKindModels& m) {
    if (m.flares[0] == 0 && m.flares[1] == 0) return;
    // The cosine between the vehicle's forward axis and the way to the camera, seen from
    // the flare point moved onto the centre line: full glare head-on, none from behind.
    const TlVector centre{0.0f, m.flarePoint.y, m.flarePoint.z}, ahead{0.0f, 0.0f, 1.0f};
    TlVector at{}, forward{}, eye{};
    tlTransformPoint(&centre, &at);
    tlTransformVector(&ahead, &forward);
    getCameraEye(&eye);
    TlVector to{eye.x - at.x, eye.y - at.y, eye.z - at.z};
    const float toLength = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float forwardLength = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    float g = 0.0f;
    if (toLength > 0.0f && forwardLength > 0.0f)
        g = (to.x * forward.x + to.y * forward.y + to.z * forward.z) / (toLength * forwardLength);
    float h = g > 0.0f ? 2.0f * g * g : 0.0f;
    const TlAngle turn = TlAngle(2.0f * g * g * 32768.0f);
    float alpha = 1.0f;
    if ((tlRand() & 7) == 0) {
        const float u = tlRandFloat();
        h *= 0.8f + 0.2f * u;
        alpha = 0.5f + 0.5f * u;
    }
    if (h <= 0.0f) return;
    const bool pair = m.flares[1] != 0;
    for (int i = 0; i < (pair ? 2 : 1); ++i) {
        const uint32_t model = pair ? m.flares[i] : (m.flares[0] != 0 ? m.flares[0] : m.flares[1]);
        const float scale = pair ? h : 1.5f * h;
        tlPushMatrix(nullptr);
        tlTranslate(i == 1 ? -m.flarePoint.x : m.flarePoint.x, m.flarePoint.y, m.flarePoint.z);
        tlRotateZ(turn);
        tlScale(scale, scale, scale);
        tlDrawModelAlpha(uintptr_t(model), alpha);
        tlPopMatrix(1);
    }
}

} // namespace

// ---- the table

bool set_traffic_models(std::vector<uint8_t> bytes, std::vector<std::string>* errors) {
    clear_traffic_models();
    const ProgramTableSpec specs[] = {{"TrafficModels", kTrafficKinds, kTrafficModelRowBytes, 0},
                                      {"TrafficPaints", kAnyRowCount, kTrafficPaintBytes, 1}};
    ProgramTableFile file;
    std::vector<std::string> faults;
    if (!file.Parse(std::move(bytes), specs, 2, errors)) return false;
    ModelTables t;
    const ProgramTable& paints = *file.Find("TrafficPaints");
    for (uint32_t r = 0; r < paints.rows; ++r) {
        const uint8_t* p = paints.Row(r);
        const TrafficPaint paint{F32(p), F32(p + 4), F32(p + 8)};
        if (!(std::isfinite(paint.r) && std::isfinite(paint.g) && std::isfinite(paint.b)) || paint.r < 0.0f ||
            paint.g < 0.0f || paint.b < 0.0f)
            faults.push_back("TrafficPaints row " + std::to_string(r) + ": not a colour");
        t.paints.push_back(paint);
    }
    const ProgramTable& rows = *file.Find("TrafficModels");
    for (uint32_t r = 0; r < rows.rows; ++r) {
        const uint8_t* p = rows.Row(r);
        const int kind = int(r);
        TrafficKindModels m{};
        std::vector<uint32_t*> addresses;
        for (int l = 0; l < kTrafficLevels; ++l) {
            m.body[l] = U32(p + 4 * l);
            m.shadow[l] = U32(p + 8 + 4 * l);
            m.part[l] = U32(p + 16 + 4 * l);
            addresses.insert(addresses.end(), {&m.body[l], &m.shadow[l], &m.part[l]});
        }
        for (int side = 0; side < 2; ++side)
            for (int l = 0; l < kTrafficLevels; ++l)
                for (int k = 0; k < kTrafficLampModels; ++k) {
                    m.lamps[side][l][k] = U32(p + 24 + 24 * side + 12 * l + 4 * k);
                    addresses.push_back(&m.lamps[side][l][k]);
                }
        for (int w = 0; w < kTrafficWheelModels; ++w) {
            const uint8_t* q = p + 72 + 16 * w;
            m.wheels[w] = {U32(q), {F32(q + 4), F32(q + 8), F32(q + 12)}};
            addresses.push_back(&m.wheels[w].model);
            if (!(std::isfinite(m.wheels[w].axle.x) && std::isfinite(m.wheels[w].axle.y) &&
                  std::isfinite(m.wheels[w].axle.z)))
                faults.push_back("TrafficModels row " + std::to_string(r) + ": axle " + std::to_string(w) +
                                 " not a number");
        }
        m.flares[0] = U32(p + 120);
        m.flares[1] = U32(p + 124);
        addresses.insert(addresses.end(), {&m.flares[0], &m.flares[1]});
        m.flarePoint = {F32(p + 128), F32(p + 132), F32(p + 136)};
        if (!(std::isfinite(m.flarePoint.x) && std::isfinite(m.flarePoint.y) && std::isfinite(m.flarePoint.z)))
            faults.push_back("TrafficModels row " + std::to_string(r) + ": flare point not a number");
        std::memcpy(m.colours, p + 140, kTrafficColours);
        if (kTrafficKindTable[kind].colours) {
            for (int c = 0; c < kTrafficColours; ++c)
                if (m.colours[c] >= t.paints.size()) {
                    faults.push_back("TrafficModels row " + std::to_string(r) + ": colour " + std::to_string(c) +
                                     " names paint " + std::to_string(m.colours[c]) + " of " +
                                     std::to_string(t.paints.size()));
                    break;
                }
        }
        for (int a = 0; a < kTrafficAdverts; ++a) {
            m.adverts[a] = U32(p + 172 + 4 * a);
            addresses.push_back(&m.adverts[a]);
        }
        for (uint32_t* a : addresses) {
            if (addressAllowed(kind, *a)) continue;
            char text[120];
            std::snprintf(text, sizeof text, "TrafficModels row %u (%s): model 0x%08X outside the loaded model image",
                          r, kTrafficKindTable[kind].name, *a);
            faults.emplace_back(text);
        }
        t.kinds.push_back(m);
    }
    if (!faults.empty()) {
        if (errors) *errors = faults;
        return false;
    }
    t.loaded = true;
    g_models = std::move(t);
    return true;
}

void clear_traffic_models() { g_models = ModelTables{}; }

const TrafficKindModels* trafficKindModels(int kind) {
    if (!g_models.loaded || kind < 0 || size_t(kind) >= g_models.kinds.size()) return nullptr;
    return &g_models.kinds[size_t(kind)];
}

const TrafficPaint* trafficPaint(int colour) {
    if (colour < 0 || size_t(colour) >= g_models.paints.size()) return nullptr;
    return &g_models.paints[size_t(colour)];
}

// ---- drawing (under the vehicle's matrix: position, yaw, pitch, roll)

void pushVehicleMatrix(const TrafficCar* car) {
    pushKept(keptFor(car).placement, placementKey(car->position, car->yaw, car->pitch, car->roll), [&] {
        const int pushed = tlPushTranslation(car->position.x, car->position.y, car->position.z);
        tlRotateY(car->yaw);
        tlRotateX(car->pitch);
        tlRotateZ(car->roll);
        return pushed;
    });
}

void drawTrafficCar(TrafficCar* car, int level) {
    car->wheelSpin += car->speed * 0.2f;
    const TrafficKindModels* m = trafficKindModels(car->kind);
    if (m == nullptr) return;
    const int l = levelOf(level);
    drawShadow(car, m->shadow[l]);
    pushBody(car);
    const TrafficPaint* paint = trafficPaint(car->colour);
    if (paint != nullptr) tintSceneColor(paint->r, paint->g, paint->b);
    drawModel(m->body[l]);
    if (paint != nullptr) applySceneColors();
    drawModel(m->part[l]);
    drawModel(car->extraModel);
    const bool blink = ((frame_count >> 4) & 1) != 0;
    const bool brake = car->brake > 0.01f;
    const int side1 = lampIndex(blink && (car->flags & (kTcSignal1 | kTcLane1)) != 0, brake);
    const int side2 = lampIndex(blink && (car->flags & (kTcSignal2 | kTcLane2)) != 0, brake);
    if (side1 >= 0) drawModel(m->lamps[0][l][side1]);
    if (side2 >= 0) drawModel(m->lamps[1][l][side2]);
    tlPopMatrix(1);
    if (l != 0) return;
    for (int w = 0; w < kTrafficWheelModels; ++w) drawAxle(m->wheels[w], w == 0 ? car->steering : 0, car->wheelSpin);
}

void drawRailVehicle(TrafficCar* car, int level) {
    if (car->kind == 19 && CameraSurfaceClass == 0) return;
    // Where the track runs through the hidden stretch the car's sector looks into.
    if ((g_CarWork.areaIndex == 56 || g_CarWork.areaIndex == 65) &&
        ((car->path == 315 && car->node >= 251 && car->node <= 399) ||
         (car->path == 316 && car->node >= 451 && car->node <= 599)))
        return;
    car->wheelSpin += car->speed * 0.2f;
    const TrafficKindModels* m = trafficKindModels(car->kind);
    if (m == nullptr) return;
    const int l = levelOf(level);
    drawShadow(car, m->shadow[l]);
    pushBody(car);
    drawModel(m->body[l]);
    drawModel(m->part[l]);
    drawFlares(*m);
    tlPopMatrix(1);
    drawAxle(m->wheels[0], TlAngle(int16_t(car->steering)), 0.0f);
    drawAxle(m->wheels[1], TlAngle(int16_t(car->rearSteer)), 0.0f);
}

void drawTurntable(const TlVector& centre, uint16_t angle) {
    // A course without its model image has nothing at that address.
    if (GetLoadedGameFileBytes(kCourseModelAddress) <= kTurntableModel - kCourseModelAddress) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushTranslation(centre.x, centre.y, centre.z);
    tlRotateY(angle);
    drawModel(kTurntableModel);
    tlPopMatrix(1);
}
