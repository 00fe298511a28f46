/*
 * Holds one shared record of the running device and answers questions about it. InitDeviceProfile
 * rebuilds the model-dependent part from a model string, taking an exact row of the device table
 * first and the device family otherwise. The screen fields arrive separately through the two
 * setters and survive a rebuild. The query functions read the live record, so their answers change
 * with the next rebuild or setter call.
 */
#include "game/core/DeviceProfile.h"

#include <vector>

#include "game/engine/base/Log.h"
#include "game/hostlink/GameHostWords.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/core/GameLinks.h"

namespace {

DeviceProfile g_deviceProfile;

bool ModelContains(const char* word) { return g_deviceProfile.model.find(word) != std::string::npos; }

} // namespace

// The record is cleared before the model is copied in, so the argument must not refer to the
// record's own model string.
void InitDeviceProfile(const std::string& model) {
    // The screen belongs to the game host; everything read from the model starts afresh.
    const DeviceProfile screen = g_deviceProfile;
    g_deviceProfile = DeviceProfile();
    g_deviceProfile.screenClass = screen.screenClass;
    g_deviceProfile.screenWidth = screen.screenWidth;
    g_deviceProfile.screenHeight = screen.screenHeight;
    g_deviceProfile.model = model;
    MountPackages();

    std::vector<DeviceRecord> devices;
    g_GameLinks.readDeviceTable(&devices);

    // Points into the local vector, so it is valid only inside this function and while the vector
    // is not resized. With duplicate names the first row wins.
    const DeviceRecord* match = nullptr;
    for (const DeviceRecord& device : devices) {
        if (device.name == model) {
            match = &device;
            break;
        }
    }
    // A table row overrides the family rules: "iPod4,1" with a row takes the row's fps, without
    // one it gets 30. A model matching neither keeps the DeviceProfile defaults.
    if (match != nullptr) {
        g_deviceProfile.frameRateType = match->fps;
        g_deviceProfile.shadow = match->shadow ? 1 : 0;
        g_deviceProfile.vibrate = match->vibrate ? 1 : 0;
    } else if (ModelContains("iPad")) {
        g_deviceProfile.frameRateType = 60;
        g_deviceProfile.shadow = 1;
        g_deviceProfile.vibrate = 0;
    } else if (ModelContains("iPhone")) {
        g_deviceProfile.frameRateType = 60;
        g_deviceProfile.shadow = 1;
        g_deviceProfile.vibrate = 1;
    } else if (ModelContains("iPod")) {
        g_deviceProfile.frameRateType = 30;
        g_deviceProfile.shadow = 1;
        g_deviceProfile.vibrate = 0;
    }
    Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "FPS Type: %d, Vibrate: %d", g_deviceProfile.frameRateType,
                     g_deviceProfile.vibrate);
    CheckDeviceMemory();
}

// Returns a reference to the live record; copy it to keep a snapshot.
const DeviceProfile& GetDeviceProfile() { return g_deviceProfile; }

bool IsDeviceIPad() { return ModelContains("iPad"); }
bool IsDeviceIPhone() { return ModelContains("iPhone"); }
bool IsDeviceIPod() { return ModelContains("iPod"); }
bool IsDeviceIPod4() { return g_deviceProfile.model == "iPod4,1"; }
// Exact comparison, so a 60 fps device is neither this nor IsFrameRate20.
bool IsFrameRate30() { return g_deviceProfile.frameRateType == 30; }
bool IsFrameRate20() { return g_deviceProfile.frameRateType == 20; }
bool HasShadows() { return g_deviceProfile.shadow != 0; }
bool CanVibrate() { return g_deviceProfile.vibrate != 0; }
bool IsScreen4to3() { return g_deviceProfile.screenClass == SCREEN_CLASS_4TO3; }
bool IsScreen3to2() { return g_deviceProfile.screenClass == SCREEN_CLASS_3TO2; }
bool IsScreen5to3() { return g_deviceProfile.screenClass == SCREEN_CLASS_5TO3; }
bool IsScreen16to9() { return g_deviceProfile.screenClass == SCREEN_CLASS_16TO9; }

void SetScreenClass(int screenClass) { g_deviceProfile.screenClass = screenClass; }

// Writes the size to both places so they agree; the screen class is not derived from it and needs
// SetScreenClass.
void SetScreenSize(int width, int height) {
    g_deviceProfile.screenWidth = width;
    g_deviceProfile.screenHeight = height;
    ProfileScreenWidth = width;
    ProfileScreenHeight = height;
}
