#pragma once
// The accelerometer stand-in: one shared accelerometer with a delegate and an update
// interval. This machine has no sensor: a sample reaches the delegate only when the host
// (scripted tilt) or a test delivers one, so tilt stays neutral otherwise. Main thread only.
#include <functional>

namespace zvp {

struct Acceleration {
    double x = 0.0, y = 0.0, z = 0.0;
};

class Accelerometer {
public:
    using Delegate = std::function<void(const Acceleration&)>;

    static Accelerometer& Shared();

    void SetDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
    bool HasDelegate() const { return static_cast<bool>(delegate_); }
    double UpdateInterval() const { return interval_; }
    void SetUpdateInterval(double seconds) { interval_ = seconds; }

    // Host side: one sample for the delegate (nothing without one).
    void Deliver(const Acceleration& sample);

private:
    Delegate delegate_;
    double interval_ = 0.0;
};

} // namespace zvp
