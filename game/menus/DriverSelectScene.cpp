#include "game/menus/DriverSelectScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/core/ProgramTables.h"
#include "game/core/TableBytes.h"
#include "game/hostlink/GameHostWords.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/people/Motion.h"
#include "game/world/people/PeopleTables.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/taxi/PlayerCar.h"

namespace {

std::unique_ptr<DriverSelectTables> g_selectTables;
bool g_selectTried = false;

// Where the rows' addresses may point: models into the common or the course model image,
// motions into the motion image.
constexpr uint32_t kModelFirst = 0x0C390000u, kModelEnd = 0x0C870000u;
constexpr uint32_t kMotionFirst = 0x0C880000u, kMotionEnd = 0x0CB40000u;

// The plain light of the scene: from above the eye's left shoulder, bright enough that the
// coloured boxes keep their colours.
constexpr int kLightTilt = 0x2200, kLightTurn = 0x2900;
constexpr float kSceneAmbient = 0.6f;

constexpr uint32_t kDriverRowBytes = 36;
constexpr uint32_t kSceneRowBytes = 36;
const ProgramTableSpec kSelectSpecs[] = {
    {"DriverSelect", 4, kDriverRowBytes, 0},
    {"DriverSelectScene", 1, kSceneRowBytes, 0},
};

using namespace TableBytes;

struct SelectChecker {
    std::vector<std::string> errors;
    void Fail(const char* tag, int row, const std::string& why) {
        errors.push_back(std::string(tag) + " row " + std::to_string(row) + ": " + why);
    }
    void Address(const char* tag, int row, uint32_t a, uint32_t first, uint32_t end, bool mayBeNone, const char* what) {
        if (a == 0 && mayBeNone) return;
        if (a < first || a >= end || (a & 3u) != 0) Fail(tag, row, std::string(what) + " " + Hex(a) + " out of range");
    }
};

// A whole model at an address (models that do not draw are skipped by the model layer).
void DrawModel(uint32_t model, const TlVector& at, int32_t heading) {
    if (model == 0) return;
    tlPushIdentity();
    tlTranslate(at.x, at.y, at.z);
    tlRotateY(TlAngle(heading));
    tlDrawModel(uintptr_t(model), 1);
    tlPopMatrix(1);
    tlUpdateModelView();
}

// A car of the row as the race draws it standing: the body lowered on its springs, the
// wheels of its handling set at their mounts, each at the set's rest length (the bike's
// two wheels on its centre line).
void DrawCar(uint32_t body, int set, const TlVector& at, int32_t heading, bool onCurrentMatrix = false) {
    const bool bike = set == kBikeHandlingSet;
    const float bodyDrop = bike ? -1.2f : -2.3f;
    const float wheelY = bike ? 3.6f - 2.3f - 0.7f : 2.87f - 3.5f - 0.7f;
    if (onCurrentMatrix) {
        tlPushMatrix(nullptr);
    } else {
        tlPushIdentity();
    }
    tlTranslate(at.x, at.y, at.z);
    tlRotateY(TlAngle(heading));
    if (body != 0) {
        tlPushMatrix(nullptr);
        tlTranslate(0.0f, bodyDrop, 0.0f);
        tlDrawModel(uintptr_t(body), 1);
        tlPopMatrix(1);
    }
    for (int w = 0; w < kCarWheels; ++w) {
        if (bike && (w == 1 || w == 2)) continue;
        const uint32_t wheel = kModelListTable[set][w];
        if (wheel == 0) continue;
        const float* mount = &kWheelMountTable[set][w * 3];
        tlPushMatrix(nullptr);
        tlTranslate(bike ? 0.0f : mount[0], wheelY, mount[2]);
        tlDrawModel(uintptr_t(wheel), 1);
        tlPopMatrix(1);
    }
    tlPopMatrix(1);
    tlUpdateModelView();
}

int PlayedFrames(uint32_t motion) {
    const int32_t records = bakedMotionLength(motion);
    // The first record is never played, except by a motion of one record.
    return records > 1 ? records - 1 : records;
}

} // namespace

bool setDriverSelectTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors) {
    g_selectTried = true;
    ProgramTableFile file;
    if (!file.Parse(std::move(bytes), kSelectSpecs, std::size(kSelectSpecs))) {
        if (errors) *errors = file.Errors();
        return false;
    }
    auto t = std::make_unique<DriverSelectTables>();
    SelectChecker c;
    const ProgramTable& drivers = *file.Find("DriverSelect");
    for (int d = 0; d < 4; ++d) {
        const uint8_t* p = drivers.Row(uint32_t(d));
        DriverSelectDriver& r = t->drivers[d];
        r = {I32(p), U32(p + 4), U32(p + 8), U32(p + 12), Vec(p + 16), I32(p + 28), F32(p + 32)};
        if (r.personType < 0 || r.personType >= kPersonKindCount)
            c.Fail("DriverSelect", d, "person type " + std::to_string(r.personType));
        c.Address("DriverSelect", d, r.choosingMotion, kMotionFirst, kMotionEnd, false, "choosing motion");
        c.Address("DriverSelect", d, r.chosenMotion, kMotionFirst, kMotionEnd, false, "chosen motion");
        c.Address("DriverSelect", d, r.taxiModel, kModelFirst, kModelEnd, true, "taxi model");
        if (!Finite(r.place) || !std::isfinite(r.carX)) c.Fail("DriverSelect", d, "place not finite");
    }
    const uint8_t* p = file.Find("DriverSelectScene")->Row(0);
    t->bikeModel = U32(p);
    t->floorModel = U32(p + 4);
    t->floorPlace = Vec(p + 8);
    t->rowY = F32(p + 20);
    t->rowZ = F32(p + 24);
    t->carHeading = I32(p + 28);
    t->slideScale = F32(p + 32);
    c.Address("DriverSelectScene", 0, t->bikeModel, kModelFirst, kModelEnd, true, "bike model");
    c.Address("DriverSelectScene", 0, t->floorModel, kModelFirst, kModelEnd, true, "floor model");
    if (!Finite(t->floorPlace) || !std::isfinite(t->rowY) || !std::isfinite(t->rowZ) || !std::isfinite(t->slideScale))
        c.Fail("DriverSelectScene", 0, "place not finite");
    if (!c.errors.empty()) {
        if (errors) *errors = c.errors;
        return false;
    }
    g_selectTables = std::move(t);
    return true;
}

bool loadDriverSelectTables() {
    return LoadTablesOnce(g_selectTables != nullptr, g_selectTried, kDriverSelectTableFile, setDriverSelectTables);
}

const DriverSelectTables* driverSelectTables() { return g_selectTables.get(); }

void clearDriverSelectTables() {
    g_selectTables.reset();
    g_selectTried = false;
}

void initDriverSelectScene() {
    loadDriverSelectTables();
    // The drivers are people: their parts come with the people's tables.
    loadPeopleTables();
    // No part of the game says what the select scene's own light mode changes: the scene
    // is lit plainly.
    setLightDirection(kLightTilt, kLightTurn);
    setAmbientLight(kSceneAmbient);
}

void drawDriverSelectScene(int driver, int selectState, float choosingFrame, int poseFrame, int blendFrames,
                           int bikeShown, float carRowOffset) {
    const DriverSelectTables* t = g_selectTables.get();
    if (t == nullptr || driver < 0 || driver > 3) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    DrawModel(t->floorModel, t->floorPlace, 0);
    const float slide = carRowOffset * t->slideScale;
    for (int i = 0; i < 4; ++i) {
        const TlVector at = {t->drivers[i].carX + slide, t->rowY, t->rowZ};
        if (i == 3 && bikeShown)
            DrawCar(t->bikeModel, kBikeHandlingSet, at, t->carHeading);
        else
            DrawCar(t->drivers[i].taxiModel, i, at, t->carHeading);
    }

    const DriverSelectDriver& d = t->drivers[driver];
    tlPushIdentity();
    tlTranslate(d.place.x, d.place.y, d.place.z);
    tlRotateY(TlAngle(d.heading));
    // The driver is the scene's figure: the screen checks see what of the menu stands on it.
    tlProbeBeginFigure();
    if (selectState <= 1) {
        drawPersonPose(d.choosingMotion, d.personType, choosingFrame, 1);
    } else if (selectState == 2) {
        const float w = blendFrames > 0 ? std::clamp(float(poseFrame) / float(blendFrames), 0.0f, 1.0f) : 1.0f;
        drawPersonPoseBlend(d.choosingMotion, choosingFrame, d.chosenMotion, 0.0f, d.personType, 1, w);
    } else {
        const int last = std::max(0, PlayedFrames(d.chosenMotion) - 1);
        drawPersonPose(d.chosenMotion, d.personType, float(std::min(poseFrame, last)), 1);
    }
    tlProbeEndFigure();
    tlPopMatrix(1);
    tlUpdateModelView();
}

void drawUnlockNoticeBike(int32_t yaw, int32_t swing, float offset) {
    loadDriverSelectTables();
    const DriverSelectTables* t = g_selectTables.get();
    if (t == nullptr || t->bikeModel == 0) return;
    const bool sized = ProfileScreenWidth > 0 && ProfileScreenHeight > 0;
    const float aspect = sized ? float(ProfileScreenWidth) / float(ProfileScreenHeight) : 4.0f / 3.0f;
    // The notice's own camera, as driver select's: at the origin looking along +z (the
    // front end keeps no camera for models).
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(kUnlockBikeFov, aspect, 3.0f, 15000.0f);
    tlSelectMatrixStack(TL_MATRIX_VIEW);
    TlVector eye{0.0f, 0.0f, 0.0f};
    const TlVector target{0.0f, 0.0f, 10.0f}, up{0.0f, 1.0f, 0.0f};
    tlLookAtUp(&eye, &target, &up);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlUpdateModelView();
    // In front of the camera at the car row's height, farther while it is still spinning.
    const TlVector at = {0.0f, -1.2f, kUnlockBikeDistance + offset};
    tlPushIdentity();
    tlTranslate(at.x, at.y, at.z);
    tlRotateX(TlAngle(swing));
    // Settled it stands broadside, as the cars of driver select's row.
    DrawCar(t->bikeModel, kBikeHandlingSet, {0.0f, 0.0f, 0.0f}, t->carHeading + yaw, true);
    tlPopMatrix(1);
    tlUpdateModelView();
}

int getDriverMotionFrames(int driver, int chosen) {
    const DriverSelectTables* t = g_selectTables.get();
    if (t == nullptr || driver < 0 || driver > 3) return 0;
    const DriverSelectDriver& d = t->drivers[driver];
    return PlayedFrames(chosen ? d.chosenMotion : d.choosingMotion);
}
