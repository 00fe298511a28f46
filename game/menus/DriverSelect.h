#pragma once
// Driver select before a city game: one of four taxi drivers (and, once unlocked, the bike)
// in a 3D scene, chosen with the steering, the pad or the touch screen; then the
// how-to-play pages unless they were switched off. Runs as race sub-states 4 and 5.
#include <cstdint>

// 0 choosing, 1 decided (the driver's reaction), 2 blending into the chosen pose, 3 the
// chosen motion, 4 how-to-play pages, 5 done.
extern int32_t CarSelectState;
// Set when the player backs out of driver select: the front end skips its greeting once.
extern int32_t DriverSelectVoiceFlag;

struct CarSelectWork {
    int32_t driver = 0; // 0-3 while choosing; 4-7 once the bike was chosen
    int32_t bikeShown = 0;
    int32_t bikeChosen = 0;
    int32_t variant = 0;
    int32_t expert[2] = {};
    int32_t repeatCounter = 0;
    int32_t repeatDirection = 0;
    float lastSteer = 0.0f;
    float entrySteer = 0.0f;
    int32_t pedalsReleased = 0;
    int32_t motionFrames[4] = {};
    int32_t poseCounter = 0;
    int32_t blendFrames = 0;
    int32_t carRowSlide = 0;
    // The hidden shoulder sequence: how far it has got.
    int32_t sequenceStep = 0;
};
extern CarSelectWork g_CarSelect;

// Per driver (index mod 4): text colour, frames of the reaction before the pose blend and
// frames of the blend.
extern const uint32_t kDriverColors[4];
extern const int32_t kDriverReactionWait[4];
extern const int32_t kDriverBlendFrames[4];
// Frames the chosen motion holds its last frame before the pages.
constexpr int kChosenMotionHold = 19;
// Steering repeat: the first move at once, the next after 70 frames, then every 35.
constexpr int kSteerRepeatFirst = 70;
constexpr int kSteerRepeatNext = 35;

void CarSelectInit();
void CarSelectFrame(int driverIndex);
// The choosing state's decision on this frame's pad: the bike offered or taken back once
// unlocked, and the choice confirmed by A, the hidden shoulder sequence or a pedal.
void CarSelectDecide();
void HowToPlayPagesFrame();
void SetDriverColor();
// How far the layout's car-row anchor ("carselect|Car") stands from the middle of the design
// screen: the row of cars is drawn that far across, as its slide moves it; 0 without one.
float CarRowLayoutOffset();
// The widget links: a face or car touched, the back button, the bike toggle.
void ChooseDriver(int driver);
void LeaveDriverSelect();
void ToggleDriverBike();
