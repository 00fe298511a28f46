#pragma once
// Course drawing: the sky, which streamed course areas are drawn each frame (the Arcade
// city by sectors of its guide path with per-node visibility lists and per-area draw
// distances, the Original city by camera sectors with ordered area lists, the arena by a
// fixed range per mini-game), the animated scenery and signs, and the player taxi's shadow
// volume.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

constexpr int kGuideSectorCount = 20;
extern const int32_t kGuideSectorStarts[kGuideSectorCount];
extern const int32_t kSectorBoundaries[2][kGuideSectorCount];
constexpr int32_t kArcadeAreaCounts[2] = {255, 240};
constexpr int kVisibilityListLength = 34;
constexpr int kOriginalSectorCount = 96;
constexpr int kOriginalSectorListBytes = 128;
constexpr int kSignCount = 14;

struct ArenaAreaRange {
    int32_t first;
    int32_t count;
    float distance;
};
extern const ArenaAreaRange kArenaAreaRanges[16];

// One row of the Arcade city's draw-range exceptions for guide nodes 160 to 354: the first
// row matching the node, list (-1 any), area and condition decides.
enum DrawRangeCondition : int16_t {
    DRAW_RANGE_ALWAYS = 0,
    DRAW_RANGE_CAR_NODE = 1,   // the player car's guide node within [a, b]
    DRAW_RANGE_CAR_BELOW = 2,  // the player car below height a
    DRAW_RANGE_CAR_SECTOR = 3, // the car's course sector (looked up once a frame) within [a, b]
};
struct DrawRangeRule {
    int16_t nodeFirst, nodeLast;
    int16_t list;
    int16_t areaFirst, areaLast;
    int16_t condition; // DrawRangeCondition
    float acceptBelow; // accepted outright below this (0: none)
    float limit;       // else compared with this (0: the default 3000)
    float a, b;        // the condition's values
};

struct SceneSign {
    TlVector position;
    float tilt; // degrees
    float turn;
};

// Course data handed over by the scene tables (null / 0 clears).
void setVisibilityLists(int list, const int32_t* rows, int32_t rowCount);
void setOriginalSectorLists(const uint8_t* rows, int32_t rowCount);
void setDrawRangeRules(const DrawRangeRule* rules, int32_t count);
void setSceneSigns(const SceneSign* signs, int32_t count);

extern float ViewConeFactor;
extern int32_t CameraGuideNode;
extern int32_t CourseSceneryKind;
extern int32_t OriginalSector;

void initCourseScenery(int courseKind);
void resetSceneryAnimation();
void drawCourse();
void animateScenery();
void blinkSigns();
void drawSectorDecorations();
int isAreaInDrawRange(int area, int cameraNode, int list, float distance, float viewX, float radius);
// False only when no area of the run can pass the view test under the current model-view
// and view cone, rounding included; true whenever it cannot tell.
struct AreaRun;
bool areaRunMayBeInView(const AreaRun& run);
int findGuideSector(const int32_t* starts, int count, int node);
void registerSceneModels();
// What the last registerSceneModels handed on: its copy of the light direction and the count
// of each registration call.
struct SceneModelRegistration {
    TlVector light{};
    int32_t objects = 0;     // scenery models of both lists
    int32_t fixedModels = 0; // the course drawing's own named models
    int32_t commits = 0;
};
const SceneModelRegistration& sceneModelRegistration();

// ---- landmark figures (Arcade city)
// The landmark and the second point its two figures stand by (x, y, z each).
struct LandmarkSpot {
    TlVector position[2];
    int32_t heading[2];
};
void setLandmarkPoints(const TlVector* points, int count);       // 2
void setLandmarkSpots(const LandmarkSpot* spots, int count);     // 2
void setLandmarkMotionPairs(const uint32_t* motions, int pairs); // 4 pairs
void drawLandmarkFigures();
void drawDancingFigure(const TlVector& position, int32_t heading, uint32_t motion, int type, float frame);
void updateBalconyFigure();
int isBalconyFigureActive();

// Sign state, for the HUD-free checks of blinking.
struct SignState {
    int32_t counter;
    int32_t lit;
};
const SignState& getSignState(int sign);

// ---- the player's shadow volume
// A shadow mesh of a vehicle: triangles of {face normal, three vertex indices, three edge
// ids}.
struct ShadowTriangle {
    TlVector normal;
    uint16_t vertex[3];
    uint16_t edge[3];
};
struct ShadowMesh {
    const TlVector* vertices;
    int32_t vertexCount;
    const ShadowTriangle* triangles;
    int32_t triangleCount;
};
// The meshes of a driver's vehicle (0..3 drivers, 4 the bike), a list ended by null.
void setVehicleShadowMeshes(int vehicle, const ShadowMesh* const* meshes);
void drawPlayerShadow(int driverIndex);
void freeShadowBuffers();
// One buffer per shadow mesh of a vehicle, each a console shadow model of this size.
constexpr int kShadowBufferCount = 30;
constexpr int kShadowBufferBytes = 40000;
// Triangles one buffer holds after its header, material and list head and the end word.
int shadowBufferTriangleCapacity();
// The buffer a mesh was last written to (null before the first shadow), for checks.
const uint8_t* getShadowBuffer(int index);
int32_t getShadowDropCount();
