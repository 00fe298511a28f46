/*
 * Holds the shared accelerometer and passes each delivered sample synchronously to its delegate,
 * if set.
 */
#include "platform/uikit/Accelerometer.h"

namespace zvp {

Accelerometer& Accelerometer::Shared() {
    static Accelerometer accelerometer;
    return accelerometer;
}

void Accelerometer::Deliver(const Acceleration& sample) {
    if (delegate_) delegate_(sample);
}

} // namespace zvp
