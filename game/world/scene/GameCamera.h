#pragma once
// The game camera: an eye spring and a target spring that chase goal points set each frame
// by the camera mode (chase, in-car views, roadside points, scripts, cut-scenes), an angle
// spring, and a style that forms the view from them. After the mode step the camera sets
// the projection and loads the view into the graphics layer's matrix stacks. One instance;
// other modules move it only through the script setters and read its outputs.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"
#include "game/world/WorldMath.h"

struct CarWork;

enum CameraMode : int32_t {
    CAMERA_CHASE = 0,
    CAMERA_IN_CAR = 1,
    CAMERA_IN_CAR_BACK = 2,
    CAMERA_ROADSIDE = 7,
    CAMERA_SCRIPTED = 8,
    CAMERA_CUT_IN = 10,
    CAMERA_CUT_OUT = 11,
};

enum CameraStyle : int32_t {
    CAMERA_STYLE_ANGLES = 0, // look along the angles from the eye
    CAMERA_STYLE_LOOK_AT = 1,
    CAMERA_STYLE_ORBIT = 2, // orbit the target at the camera distance
};

// Spring angles: angle[0] pitch (x), angle[1] yaw (y), angle2 roll (z).
struct CameraWork {
    int32_t mode;
    float fov = 60.0f;         // degrees
    int32_t viewLatch;         // on for good once a view request has been posted
    uint8_t cutFlag;           // snap instead of chase in this update
    CarWork* car;              // followed car
    const uint16_t* carAngles; // its pitch, yaw, roll
    Spring eye;
    Spring target;
    AngleSpring angles;
    int32_t style;
    float distance = 60.0f;
    float aspectBase = 1.3333334f; // the 4:3 screen the fields of view were tuned on
    // chase state
    int16_t smoothPitch, smoothYaw, lookYaw;
    float driftBlend; // 0..0.15
    int32_t reverseView;
    int32_t backwardLook;
    float speedLag;
    float lagVelocity;
    float fall;
    int32_t cutRamp;
    int32_t startShotCounter;
    // outputs of the last update
    TlVector outEye;
    TlVector outTarget;
    int16_t outAngles[3];
};
extern CameraWork g_CameraWork;

// Written by the pad emulation (1 chase, 2 roadside, 3 toggle the in-car views) with the
// posted flag. The camera's update clears the request every frame and the posted flag
// whenever it finds it set.
extern int32_t CameraViewRequest;
extern int32_t CameraViewRequestPosted;
// A word of the game world that the pad emulation's camera rule toggles between 0 and 1
// (through the links the boot gives it); no rule of the world reads it.
extern int32_t WorldOptionFlag;

void initGameCamera(int carIndex);
void resetGameCamera(int carIndex);
void setCameraMode(int mode);
void updateGameCamera(int carIndex);
// The start-shot counter (race initialisation sets 2).
void setCameraStartCounter(int count);
float getCameraHeight();
// The mode and the view angles of the last update.
int getCameraMode();
void getCameraAngles(int16_t* pitch, int16_t* yaw, int16_t* roll);

// ---- script setters. how: 0 snap, 1 zero the velocity and set the goal, else goal only.
void setCameraAngles(int32_t x, int32_t y, int32_t z, int how);
void setCameraTarget(const TlVector* point, int how);
void setCameraEye(const TlVector* point, int how);
void setCameraStyle(int style);
void setEyeFactors(float rate, float damping);
void setTargetFactors(float rate, float damping);
void setAngleFactors(float rate, float damping);
void setCameraDistance(float distance);
float getCameraDistance();
void setEyeVelocity(const TlVector* velocity);
void setAngleVelocity(int32_t x, int32_t y, int32_t z);
void setCameraFov(float fov);

// ---- scripted camera (types 1 circling, 2 side chase, 3 wandering, 4 fixed point; above
// 4 read as 3)
void enableScriptedCamera();
void setScriptedCamera(const TlVector* point, int type);
// The eye the renderer was last given (people measure their draw distance from it).
void getCameraEye(TlVector* out);
void updateScriptedCamera();

// ---- the fly-in at race start
void initStartCamera();
void updateStartCamera();

// ---- roadside camera points of the course tables (x, y, z each)
enum CameraPointSet : int {
    CAMERA_POINTS_ARCADE = 0,     // 11
    CAMERA_POINTS_HX_LOW_AREAS,   // 11, areas below 17
    CAMERA_POINTS_HX_UNDERGROUND, // 28, areas below 17 with the car below y -40
    CAMERA_POINTS_HX_HIGH_AREAS,  // 10, areas 17 and up
    CAMERA_POINTS_BOX3,           // 9, mini-game 3
    kCameraPointSetCount,
};
extern const int kCameraPointCounts[kCameraPointSetCount];
// points: count x 3 floats, or null to clear the set.
void setCameraPoints(int set, const float* points, int count);

// The car's frame: local point -> world, turned by pitch (about x) then yaw (about y),
// optionally rolled first, and moved to the position.
TlVector carFramePoint(const TlVector& position, int32_t pitch, int32_t yaw, int32_t roll, const TlVector& local);
