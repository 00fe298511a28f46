#pragma once
// Driver select's 3D scene, from the data kit's "tables/carselect.tbl": the chosen driver
// standing in front of the row of the four taxis (the bike in the fourth place while it is
// shown), posed by their choosing motion, blended into their chosen motion and playing it.
// The file is taken whole or not at all: a malformed row (a person type, model or motion
// outside its range, a place that is not finite) refuses it, and the scene draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

inline constexpr const char* kDriverSelectTableFile = "tables/carselect.tbl";

struct DriverSelectDriver {
    int32_t personType;
    uint32_t choosingMotion; // baked motions of people, in the motion image
    uint32_t chosenMotion;
    uint32_t taxiModel; // the body of the driver's taxi in the row (0 none)
    TlVector place;     // where the driver stands, in the select camera's space
    int32_t heading;
    float carX; // the place of the driver's taxi along the row
};

struct DriverSelectTables {
    DriverSelectDriver drivers[4];
    uint32_t bikeModel;
    uint32_t floorModel;
    TlVector floorPlace;
    float rowY, rowZ;
    int32_t carHeading;
    float slideScale; // scene units per unit of the row's slide
};

bool setDriverSelectTables(std::vector<uint8_t> bytes, std::vector<std::string>* errors = nullptr);
// Reads the file once per process (a missing or refused file is logged).
bool loadDriverSelectTables();
// Null until a file was taken.
const DriverSelectTables* driverSelectTables();
void clearDriverSelectTables();

// Loads the tables and lights the scene.
void initDriverSelectScene();
// One frame of the scene for a driver (0-3) in select state 0-3: the choosing motion at its
// frame (states 0 and 1; held through the blend), the blend over blendFrames by poseFrame
// (state 2), the chosen motion at poseFrame, held on its last frame (state 3); the car row
// slid by its offset.
void drawDriverSelectScene(int driver, int selectState, float choosingFrame, int poseFrame, int blendFrames,
                           int bikeShown, float carRowOffset);
// Frames a driver's choosing (0) or chosen (1) motion plays; 0 without a motion.
int getDriverMotionFrames(int driver, int chosen);

// The unlock notice's bike in front of its own camera: turned by yaw about its up axis and
// tipped by swing (16-bit angles), pushed back by offset scene units from where it settles.
inline constexpr int32_t kUnlockBikeFov = 7464;
inline constexpr float kUnlockBikeDistance = 18.0f;
void drawUnlockNoticeBike(int32_t yaw, int32_t swing, float offset);
