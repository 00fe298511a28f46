#pragma once
// The player taxi's frame: input, the drive-state machine of the special moves, the tyre
// and suspension steps, integration of speed, heading and angles, the reaction to the
// previous collision pass, drawing, engine and tyre sounds, and the areas to stream ahead.
#include <cstdint>

// The drive and reverse buttons are the two shift buttons of port 0's record.
constexpr int kDriveButton = 1;   // shift button 2
constexpr int kReverseButton = 0; // shift button 1

constexpr int32_t kDashFrames = 90;
constexpr int32_t kDashCooldownFrames = 150;
constexpr int32_t kDriftFrames = 10;
constexpr int32_t kDashSound = 67753;
constexpr int32_t kDriftSound = 66217;
constexpr uint32_t kDashVibrationLevel = 0x100000;

// Words beside the record.
extern int32_t g_CollisionRetreatCounter;
extern uint8_t g_EngineSoundCounter;
extern uint8_t g_LooseSoundState; // 0 idle, 1 rising, 2 falling, 3 holding
extern float g_LooseSoundLevel;
extern int32_t g_LookAheadMode;

void updatePlayerCar();

// Pieces of the frame, also used by the tests.
int16_t steeringAngleFromInput(float steering);
float acceleratorPedal(float value);
float brakePedal(float value);
// The vertical and forward speed caps of the frame's start.
void capCarSpeeds();
// Puts the drive state into a dash (timer 90), with its sound and vibration pattern.
void startDash(int pattern);
