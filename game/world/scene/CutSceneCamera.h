#pragma once
// The cut-scene cameras of a customer getting into the taxi (camera mode 10) or out of it
// (mode 11): the camera's state is saved, a shot is chosen from the situation and run frame
// by frame through the camera's script setters, and the saved camera comes back the frame
// the people code clears the cut-scene's door-action bit.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

struct PersonWork;

struct CutSceneCamera {
    int32_t savedMode;
    TlVector savedEye;
    TlVector savedTarget;
    int16_t savedAngles[3]; // pitch, yaw, roll
    PersonWork* person;
    int32_t frame;
    int32_t shot; // 0 choose, 1..4
    int32_t stage;
};
extern CutSceneCamera g_CutSceneCamera;

// The get-out shots 1 to 3 stand on four waypoint pairs each (eye, target in the taxi's
// body frame), twelve rows of six floats, from the course tables.
constexpr int kCutSceneWaypointPairs = 12;
void setCutSceneWaypoints(const float* rows, int count);

// What the shots read of the customer and the driver code. By default the people module's
// accessors; a test (or a demo without people) may hand in its own (null restores them).
struct CutScenePeopleLinks {
    const TlVector* (*position)(const PersonWork*);
    int (*state)(const PersonWork*);
    int (*subState)(const PersonWork*);
    uint32_t (*flags)(const PersonWork*);
    uint32_t (*motion)(const PersonWork*);
    uint32_t (*doorFlags)();
    const TlVector* (*sideVector)();
    const TlVector* (*upVector)();
};
void setCutScenePeopleLinks(const CutScenePeopleLinks* links);

void startCutSceneCamera(PersonWork* person, int gettingOut);
void stepCutSceneCamera(int gettingOut);
void restoreCamera();
