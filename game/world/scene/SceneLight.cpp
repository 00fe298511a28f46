/*
 * Keeps the scene's light and colours and blends the fog between environments. The light setters
 * store what they pass on, so that restoreLight can send it again, while the base and offset
 * colours wait for applySceneColors. For the fog, switchEnvironment only picks a target and a way
 * of blending; updateFog then moves distance and colour towards it on each call until both are
 * done. The water and tunnel updates choose the target from the camera, the car and the course
 * paths. They share g_FogState, and the water update also reads the CameraSurfaceClass that
 * updateFog sets. initFog loads the fog table and puts the state at rest in open air.
 */
#include "game/world/scene/SceneLight.h"

#include <cmath>
#include <cstring>

#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/taxi/CarEffects.h"
#include "game/world/traffic/Traffic.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/world/CarWork.h"
#include "game/world/scene/GameCamera.h"

const FogEnvironment kFogEnvironments[kFogEnvironmentCount] = {
    {850000.0f, 255.0f, 255.0f, 255.0f, 0.2f},
    {2000.0f, 0.0f, 0.0f, 3.0f, 0.01f},
    {2000.0f, 0.0f, 0.0f, 16.0f, 0.01f},
    {3000.0f, 29.0f, 142.0f, 160.0f, 1.0f},
};

FogState g_FogState;
int32_t CameraSurfaceClass = 0;
// 0 outside, 2 on the update that enters a tunnel, 3 while inside, 1 on the update that leaves it.
int32_t TunnelState = 0;
uint8_t TrainSwitch = 0;

namespace {

TlVector lightDirection = {0.0f, -1.0f, 0.0f};
float ambient = 1.0f;
float baseColour[3] = {1.0f, 1.0f, 1.0f};
float offsetColour[3] = {1.0f, 1.0f, 1.0f};

// Outlives a single update: when the ground lookup gives no usable answer, updateFog publishes the
// last class again.
int32_t surfaceMemory = 0;
GroundInfo cameraGround = {0.0f, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}, 0.0f, -1};

float fogTable[128];
constexpr int kFogMode = 0x807F;

uint8_t trainSectors[32] = {};

struct NodeRange {
    int32_t first, last;
};
// Stretches of path nodes that count as tunnel, both ends included.
constexpr NodeRange kFirstPathRanges[] = {{47, 222}, {279, 478}, {518, 589}, {783, 829}};
constexpr NodeRange kSecondPathRanges[] = {{0, 166}, {195, 274}, {305, 420}, {461, 545}, {644, 802}};
constexpr int32_t kFirstTunnelPath = 316;
constexpr int32_t kSecondTunnelPath = 318;
constexpr int32_t kWaterAttribute = 14;

// Packs red into bits 16 to 23, green into 8 to 15 and blue into the low byte, dropping fractions:
// 29, 142, 160 gives 0x1D8EA0. Components must stay within 0 to 255, as nothing masks them.
void publishColour() {
    const FogState& f = g_FogState;
    g_FogState.fogColourWord =
        uint32_t(int(f.colour[2])) | uint32_t(int(f.colour[1])) << 8 | uint32_t(int(f.colour[0])) << 16;
}

template <size_t N>
bool inRanges(int32_t node, const NodeRange (&ranges)[N]) {
    for (const NodeRange& r : ranges)
        if (node >= r.first && node <= r.last) return true;
    return false;
}

// A gap below 100 snaps to the target and counts one half of the blend as done. An instant change
// therefore takes two calls when the gap is larger: one to jump, one to find no gap and finish.
void blendDistance(const FogEnvironment& t, bool instant) {
    FogState& f = g_FogState;
    if (f.distanceDone != 0) return;
    if (std::fabs(f.far - t.far) >= 100.0f) {
        if (instant) {
            f.far = t.far;
        } else if (f.blendMode == 1) {
            // The step doubles on each call: 1, 2, 4 and so on. From 2000 to 850000 the twentieth
            // step, 524288, would overshoot and is clamped to the target.
            const float step = std::ldexp(1.0f, f.exponent);
            if (f.exponent < 30) ++f.exponent;
            if (f.far < t.far) {
                f.far = std::fmin(f.far + step, t.far);
            } else {
                f.far = std::fmax(f.far - step, t.far);
            }
        } else {
            // Covers a fixed share of the remaining gap: from 1000 to 2000 at rate 0.01 the first
            // step is 10, the next 9.9.
            f.far += (t.far - f.far) * t.rate;
        }
    } else {
        f.far = t.far;
        f.distanceDone = 1;
        ++f.blendState;
    }
    // Written only while the blend runs, so a distance given to setFogDistance holds once it has
    // finished, until the next switch.
    f.fogDistanceWord = f.far;
}

void blendColour(const FogEnvironment& t, bool instant) {
    FogState& f = g_FogState;
    if (f.colourDone != 0) return;
    const float target[3] = {t.r, t.g, t.b};
    bool far = false;
    // One component that is 2 or more away keeps all three moving, so the colour finishes as a
    // whole.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(f.colour[i] - target[i]) >= 2.0f) far = true;
    if (far) {
        for (int i = 0; i < 3; ++i) {
            if (instant) {
                f.colour[i] = target[i];
            } else if (f.blendMode == 1) {
                f.colour[i] += f.colourSteps[i];
            } else {
                f.colour[i] += (target[i] - f.colour[i]) * t.rate;
            }
        }
    } else {
        for (int i = 0; i < 3; ++i) f.colour[i] = target[i];
        f.colourDone = 1;
        ++f.blendState;
    }
    publishColour();
}

} // namespace

// ---- light

void setLightDirection(int a, int b) {
    float sa = 0.0f, ca = 0.0f, sb = 0.0f, cb = 0.0f;
    tlSinCos(a, &sa, &ca);
    tlSinCos(b, &sb, &cb);
    // A unit vector: a lifts it along y and b turns it about y. Both angles at 0 give (0, 0, 1).
    lightDirection = {ca * sb, sa, ca * cb};
    tlSetLightDirection(&lightDirection);
}

void setAmbientLight(float value) {
    ambient = value;
    tlSetLightIntensity(value);
}

void restoreLight() {
    tlSetLightDirection(&lightDirection);
    tlSetLightIntensity(ambient);
}

const TlVector& getSceneLightDirection() { return lightDirection; }

void setBaseLightColor(float r, float g, float b) {
    baseColour[0] = r;
    baseColour[1] = g;
    baseColour[2] = b;
}

void setOffsetLightColor(float r, float g, float b) {
    offsetColour[0] = r;
    offsetColour[1] = g;
    offsetColour[2] = b;
}

void applySceneColors() {
    tlSetColorRGB(baseColour[0], baseColour[1], baseColour[2]);
    tlSetColorOffset(offsetColour[0], offsetColour[1], offsetColour[2]);
}

// Scales the stored base colour without changing it, so tints do not build up and applySceneColors
// brings the plain colour back. The offset colour is left as it is.
void tintSceneColor(float r, float g, float b) {
    tlSetColorRGB(baseColour[0] * r, baseColour[1] * g, baseColour[2] * b);
}

void setUnderwaterTint(int on) {
    if (on != 0) {
        setBaseLightColor(0.5f, 0.6f, 1.0f);
        setOffsetLightColor(0.3f, 0.4f, 0.5f);
    } else {
        setBaseLightColor(1.0f, 1.0f, 1.0f);
        setOffsetLightColor(1.0f, 1.0f, 1.0f);
    }
    applySceneColors();
}

// ---- fog

void setFogDistance(float distance) { g_FogState.fogDistanceWord = distance; }

void initFog() {
    // Falls evenly from 1 at entry 0 to 0 at entry 127.
    for (int i = 0; i < 128; ++i) fogTable[i] = 1.0f - float(i) / 127.0f;
    tlLoadFogTable(fogTable);
    tlSetFogMode(kFogMode);
    FogState& f = g_FogState;
    f = FogState{};
    f.fogColourWord = 0xFFFFFF;
    f.fogDistanceWord = 850000.0f;
    const FogEnvironment& e = kFogEnvironments[FOG_OPEN_AIR];
    f.far = e.far;
    f.colour[0] = e.r;
    f.colour[1] = e.g;
    f.colour[2] = e.b;
    f.target = FOG_OPEN_AIR;
    f.previous = FOG_OPEN_AIR;
    // Both halves count as done, so updateFog has nothing to blend until switchEnvironment sets
    // this back to 0.
    f.blendState = 2;
    f.blendMode = 0;
    f.exponent = 0;
    f.distanceDone = 1;
    f.colourDone = 1;
    surfaceMemory = 0;
}

void switchEnvironment(int e) {
    FogState& f = g_FogState;
    // The previous environment is the target as of the last updateFog, so asking for the same one
    // on every frame does not restart its blend.
    if (e < 0 || e >= kFogEnvironmentCount || e == f.previous) return;
    float steps = 1.0f;
    switch (e) {
    case FOG_OPEN_AIR:
        // Chosen by the environment being left, so it must be read before the target is
        // overwritten below.
        steps = f.target == FOG_TUNNEL_SECOND_PATH ? 24.0f : f.target == FOG_TUNNEL_FIRST_PATH ? 45.0f : 1.0f;
        f.blendMode = 1;
        f.exponent = 0;
        break;
    case FOG_TUNNEL_SECOND_PATH:
    case FOG_TUNNEL_FIRST_PATH:
        // A tunnel is entered only from open air; from any other target the request is dropped and
        // the running blend goes on.
        if (f.target != FOG_OPEN_AIR) return;
        f.blendMode = 0;
        // Jumps to black fog at 1000 first, then eases from there to the tunnel's own values.
        f.colour[0] = f.colour[1] = f.colour[2] = 0.0f;
        f.far = 1000.0f;
        steps = e == FOG_TUNNEL_SECOND_PATH ? 8.0f : 15.0f;
        break;
    default:
        if (f.target != FOG_OPEN_AIR) return;
        f.blendMode = 0;
        steps = 1.0f;
        break;
    }
    const FogEnvironment& t = kFogEnvironments[e];
    const float target[3] = {t.r, t.g, t.b};
    // An even share per update: from black to white in 45 steps each component gains about 5.67.
    for (int i = 0; i < 3; ++i) f.colourSteps[i] = (target[i] - f.colour[i]) / steps;
    f.target = e;
    f.blendState = 0;
    f.distanceDone = 0;
    f.colourDone = 0;
}

const GroundInfo* updateFog() {
    FogState& f = g_FogState;
    const TlVector eye = g_CameraWork.outEye;
    cameraGround = *getGroundInfo(&eye, 5.0f);
    if (cameraGround.attribute >= 0) {
        // Attributes from 17 up take the car's surface class. Lower ones clear the memory only
        // when the ground lies below the eye; otherwise the old class stays.
        if (cameraGround.attribute >= 17) {
            surfaceMemory = getCarSurfaceClass();
        } else if (cameraGround.height < eye.y && surfaceMemory != 0) {
            surfaceMemory = 0;
        }
    }
    CameraSurfaceClass = surfaceMemory;

    if (f.blendState <= 1 && f.target >= 0 && f.target < kFogEnvironmentCount) {
        const FogEnvironment& t = kFogEnvironments[f.target];
        // Going into or out of the water cuts instead of blending.
        const bool instant = f.target == FOG_UNDER_WATER || f.previous == FOG_UNDER_WATER;
        blendDistance(t, instant);
        blendColour(t, instant);
    }
    // Must follow the blend: on the first update after leaving the water, the old value is what
    // still asks for the cut.
    f.previous = f.target;
    return &cameraGround;
}

void updateWaterEnvironment() {
    const FogState& f = g_FogState;
    if (g_CameraWork.outEye.y <= -30.0f && CameraSurfaceClass == 0) {
        skipSparkTrails();
        if (f.target != FOG_UNDER_WATER) {
            for (const CarWheel& w : g_CarWork.wheels) {
                // Going under needs a wheel on the water attribute as well as a low eye, while
                // coming back up depends on the eye and surface class alone.
                if (w.surfaceAttribute == kWaterAttribute) {
                    switchEnvironment(FOG_UNDER_WATER);
                    break;
                }
            }
        }
    } else if (f.target == FOG_UNDER_WATER) {
        switchEnvironment(FOG_OPEN_AIR);
    }
}

int isUnderwaterEnvironment() { return g_FogState.target == FOG_UNDER_WATER ? 1 : 0; }

void updateTunnelEnvironment(int flag, const TlVector* position) {
    if (flag == 0) {
        TunnelState = 0;
        TrainSwitch = 0;
        resetRailDwellCredits();
        return;
    }
    if (course_kind != COURSE_ORIGINAL || position == nullptr) return;
    // Moves the one-update states on before the new test: entering gives 2, then 3 while inside;
    // leaving gives 1, then 0.
    if (TunnelState == 1) TunnelState = 0;
    if (TunnelState == 2) TunnelState = 3;

    int32_t insidePath = 0;
    int32_t node = 0;
    if (nearestPathPointOfPathIndexed(kFirstTunnelPath, &node, position) < 100.0f && inRanges(node, kFirstPathRanges)) {
        insidePath = kFirstTunnelPath;
    }
    node = 0;
    if (nearestPathPointOfPathIndexed(kSecondTunnelPath, &node, position) < 100.0f &&
        inRanges(node, kSecondPathRanges)) {
        // Tested last, so the second path wins when the position is near both.
        insidePath = kSecondTunnelPath;
    }
    if (insidePath != 0 && TunnelState != 3) {
        TunnelState = 2;
        switchEnvironment(insidePath == kFirstTunnelPath ? FOG_TUNNEL_FIRST_PATH : FOG_TUNNEL_SECOND_PATH);
    } else if (insidePath == 0 && TunnelState != 0) {
        TunnelState = 1;
        switchEnvironment(FOG_OPEN_AIR);
    }

    const int32_t sector = g_CarWork.areaIndex;
    // One bit per sector, lowest bit first: sector 77 is bit 5 of byte 9. The range check keeps
    // the index within the 32 bytes.
    const bool sectorBit = sector >= 0 && sector < 256 && (trainSectors[sector >> 3] >> (sector & 7) & 1) != 0;
    TrainSwitch = sectorBit && g_CarWork.position.y < 2000.0f ? 1 : 0;
}

// Copies exactly 32 bytes, so the caller must supply that many; null clears every sector.
void setTrainSectorBits(const uint8_t* bits32) {
    if (bits32 != nullptr) {
        std::memcpy(trainSectors, bits32, sizeof trainSectors);
    } else {
        std::memset(trainSectors, 0, sizeof trainSectors);
    }
}

uint32_t getEnvFogColor() { return g_FogState.fogColourWord; }
float getEnvFogDensity() { return g_FogState.fogDistanceWord; }

// The callers name their light modes, but no rule of the scene light says what a mode
// changes: the light stays as the direction and ambient calls set it.
void setLightMode(int) {}
