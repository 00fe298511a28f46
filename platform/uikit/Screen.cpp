/*
 * Maps the main screen onto the device settings; SetMain edits a copy of them, so fields other
 * than size and scale survive.
 */
#include "platform/uikit/Screen.h"

#include "platform/device/Device.h"

namespace zvp {

Rect Screen::MainBounds() { return Rect(0, 0, Device::ScreenWidth(), Device::ScreenHeight()); }

double Screen::MainScale() { return Device::Scale(); }

void Screen::SetMain(Size points, double scale) {
    DeviceSettings s = Device::Settings();
    s.screenWidth = points.width;
    s.screenHeight = points.height;
    s.scale = scale;
    Device::Set(s);
}

} // namespace zvp
