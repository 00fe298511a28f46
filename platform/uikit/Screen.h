#pragma once
// The main screen as the UIKit stand-in reports it: bounds in points and the scale.
#include "platform/uikit/Geometry.h"

namespace zvp {

class Screen {
public:
    // Bounds in points, origin (0, 0).
    static Rect MainBounds();
    static double MainScale();
    // The host sets the screen from its device settings before the first window exists.
    static void SetMain(Size points, double scale);
};

} // namespace zvp
