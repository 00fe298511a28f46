#pragma once
// The device profile: from the device's model string, the frame-rate type (60, 30 or 20
// frames per second), shadows, vibration and low memory; from the game host, the screen
// class (aspect) and the screen size. Process-wide values, set at start-up and read by
// the whole game.
#include <cstdint>
#include <string>

#include "game/hostlink/DeviceMemory.h" // IsLowMemory belongs to the profile too

// Screen classes by aspect ratio.
enum ScreenClass : int {
    SCREEN_CLASS_4TO3 = 0,
    SCREEN_CLASS_3TO2 = 1,
    SCREEN_CLASS_5TO3 = 2,
    SCREEN_CLASS_16TO9 = 3,
};

// One entry of the device table ("devicedata.xml").
struct DeviceRecord {
    std::string name;
    int32_t fps = 0;
    bool shadow = false;
    bool vibrate = false;
};

struct DeviceProfile {
    std::string model;
    int frameRateType = 30; // 60, 30 or 20
    int shadow = 1;
    int vibrate = 1;
    int screenClass = SCREEN_CLASS_4TO3;
    int screenWidth = 0; // pixels
    int screenHeight = 0;
};

// Builds the profile from the model string: mounts the packages, reads the device table,
// takes the entry whose name equals the model exactly, else falls back by the kind of
// device; logs the result, then checks the memory. Called when the GL view is created.
void InitDeviceProfile(const std::string& model);
// The profile as built so far.
const DeviceProfile& GetDeviceProfile();

bool IsDeviceIPad();
bool IsDeviceIPhone();
bool IsDeviceIPod();
bool IsDeviceIPod4();
bool IsFrameRate30();
bool IsFrameRate20();
bool HasShadows();
bool CanVibrate();
bool IsScreen4to3();
bool IsScreen3to2();
bool IsScreen5to3();
bool IsScreen16to9();

// Written by the game host once it knows the screen: the class (0..3) and the size in
// pixels; the size is also published to the emulation layer's screen words.
void SetScreenClass(int screenClass);
void SetScreenSize(int width, int height);
