#pragma once
// The world's atmosphere: the scene light (direction, ambient intensity, base and offset
// colours with the blue under-water tint) and the fog, which blends between four fog
// environments (open air, two tunnel darknesses, under water) chosen by where the camera
// and the taxi are. Also the camera's surface class, derived once per frame.
#include <cstdint>

#include "game/world/CourseCollision.h"

struct FogEnvironment {
    float far;
    float r, g, b; // 0..255
    float rate;
};
constexpr int kFogEnvironmentCount = 4;
extern const FogEnvironment kFogEnvironments[kFogEnvironmentCount];

enum FogEnvironmentId : int32_t {
    FOG_OPEN_AIR = 0,
    FOG_TUNNEL_SECOND_PATH = 1,
    FOG_TUNNEL_FIRST_PATH = 2,
    FOG_UNDER_WATER = 3,
};

struct FogState {
    float far;
    float colour[3];
    int32_t target;
    int32_t previous;
    int32_t blendState; // 0 blending, 1 one of distance and colour done, 2 done
    int32_t blendMode;  // 0 by rate, 1 stepped
    int32_t exponent;
    float colourSteps[3];
    uint8_t distanceDone;
    uint8_t colourDone;
    float fogDistanceWord;
    uint32_t fogColourWord; // 0xRRGGBB
};
extern FogState g_FogState;

// 0 open, else the player car's surface class, held while the camera is over surfaces of
// attribute 17 and above.
extern int32_t CameraSurfaceClass;
// 0 outside, 3 inside; 1 just left, 2 just entered.
extern int32_t TunnelState;
extern uint8_t TrainSwitch;

// ---- light
void setLightDirection(int a, int b);
void setAmbientLight(float value);
void restoreLight();
// The light mode the race start, the title, the demo and driver select name; no rule says
// what a mode changes.
void setLightMode(int mode);
void setBaseLightColor(float r, float g, float b);
void setOffsetLightColor(float r, float g, float b);
void applySceneColors();
void tintSceneColor(float r, float g, float b);
void setUnderwaterTint(int on);
const TlVector& getSceneLightDirection();

// ---- fog
void initFog();
// The published fog distance word, as a scene that keeps its own fog sets it.
void setFogDistance(float distance);
void switchEnvironment(int environment);
// The camera's ground of this frame (a copy, valid until the next call).
const GroundInfo* updateFog();
void updateWaterEnvironment();
int isUnderwaterEnvironment();
void updateTunnelEnvironment(int flag, const TlVector* position);
uint32_t getEnvFogColor();
float getEnvFogDensity();

// The Original city's course sectors where trains run (256 bits), from the course tables;
// null: no sector.
void setTrainSectorBits(const uint8_t* bits32);
