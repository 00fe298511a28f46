#include "tests/e2e/Autopilot.h"

#include <algorithm>
#include <cmath>

namespace e2e {
namespace {

constexpr float kCruiseSpeed = 9.0f;   // units per frame on the open road
constexpr float kDeceleration = 0.12f; // what the brakes are trusted to give, units per frame^2
constexpr int kBlendNodes = 8;         // nodes over which the line moves toward a stop beside the road
constexpr float kBendSpeed = 5.0f;     // through the ring's corners
constexpr float kTurnSpeed = 3.0f;     // while far off the heading (turning round)
constexpr int kTurnRoundNodes = 60;    // a stop at most this far behind is reached by turning round

float Length(float x, float z) { return std::sqrt(x * x + z * z); }

} // namespace

Autopilot::Autopilot(std::vector<Point2> guide) : guide_(std::move(guide)) {}

int Autopilot::Wrap(int i) const {
    const int n = int(guide_.size());
    return ((i % n) + n) % n;
}

int Autopilot::NearestNode(Point2 p) const {
    int best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < guide_.size(); ++i) {
        const float d = Length(guide_[i].x - p.x, guide_[i].z - p.z);
        if (d < bestD) bestD = d, best = int(i);
    }
    return best;
}

void Autopilot::StopAt(Point2 point, float within) {
    mode_ = Mode::Stop;
    stopNode_ = NearestNode(point);
    const Point2& n = guide_[size_t(stopNode_)];
    const float dx = point.x - n.x, dz = point.z - n.z, d = Length(dx, dz);
    // Beside the road: as far toward the point as needed to be `within` of it, no farther.
    const float k = d > within ? (d - within) / d : 0.0f;
    offset_ = {dx * k, dz * k};
    stop_ = {n.x + offset_.x, n.z + offset_.z};
}

void Autopilot::Cruise() { mode_ = Mode::Cruise; }

void Autopilot::Park() { mode_ = Mode::Park; }

bool Autopilot::Arrived(const CarView& car, float still) const {
    if (mode_ != Mode::Stop) return false;
    return std::fabs(car.speed) < still && Length(stop_.x - car.x, stop_.z - car.z) < 12.0f;
}

Controls Autopilot::Step(const CarView& car) {
    const int n = int(guide_.size());
    // The nearest node, searched near the last one (the loop passes close to itself nowhere).
    int near = 0;
    if (lastNode_ < 0) {
        near = NearestNode({car.x, car.z});
    } else {
        float bestD = 1e30f;
        for (int k = -12; k <= 12; ++k) {
            const int i = Wrap(lastNode_ + k);
            const float d = Length(guide_[size_t(i)].x - car.x, guide_[size_t(i)].z - car.z);
            if (d < bestD) bestD = d, near = i;
        }
    }
    // Knocked off the road (a crash): find the path again from anywhere.
    if (Length(guide_[size_t(near)].x - car.x, guide_[size_t(near)].z - car.z) > 150.0f)
        near = NearestNode({car.x, car.z});
    lastNode_ = near;

    // The line: the guide path, moved toward the stop point over the nodes before it.
    auto linePoint = [&](int i) {
        Point2 p = guide_[size_t(Wrap(i))];
        if (mode_ != Mode::Stop) return p;
        const int before = Wrap(stopNode_ - Wrap(i)); // nodes from i on to the stop node
        float f = 0.0f;
        if (before <= kBlendNodes) f = 1.0f - float(before) / float(kBlendNodes);
        if (Wrap(Wrap(i) - stopNode_) <= 2) f = 1.0f; // just past it
        p.x += offset_.x * f;
        p.z += offset_.z * f;
        return p;
    };

    const float fl = std::max(1e-6f, Length(car.fx, car.fz));
    const float fx = car.fx / fl, fz = car.fz / fl;

    // Distance left to the stop, along the path while far, straight when near. A stop a
    // little behind is reached by turning round on the road; one far behind, the long way.
    float left = 1e9f;
    Point2 aim{};
    const float lookahead = 60.0f + 8.0f * std::fabs(car.speed);
    const int aheadNodes = std::max(2, int(lookahead / 37.5f + 0.5f));
    if (mode_ == Mode::Stop) {
        const int nodesLeft = Wrap(stopNode_ - near);
        const float sx = stop_.x - car.x, sz = stop_.z - car.z;
        if (nodesLeft > 3 && nodesLeft < n - kTurnRoundNodes) {
            left = float(nodesLeft) * 37.5f;
            aim = nodesLeft > aheadNodes ? linePoint(near + aheadNodes) : stop_;
        } else if (nodesLeft >= n - kTurnRoundNodes) {
            left = Length(sx, sz);
            aim = stop_;
        } else {
            left = sx * fx + sz * fz; // negative once passed
            aim = stop_;
        }
        // Too close to steer at the stop point itself: hold the line's heading.
        if (Length(sx, sz) < 25.0f) aim = linePoint(stopNode_ + 3);
    } else {
        aim = linePoint(near + aheadNodes);
    }
    const float ax = aim.x - car.x, az = aim.z - car.z;
    const float error = std::atan2(fx * az - fz * ax, fx * ax + fz * az);

    // Bends ahead: the turn of the path over the next nodes slows the car.
    auto direction = [&](int i) {
        const Point2 a = guide_[size_t(Wrap(i))], b = guide_[size_t(Wrap(i + 3))];
        return std::atan2(b.z - a.z, b.x - a.x);
    };
    const float turn = 2.0f * float(M_PI);
    const float bend = std::max(std::fabs(std::remainder(direction(near + 8) - direction(near), turn)),
                                std::fabs(std::remainder(direction(near + 14) - direction(near + 4), turn)));

    Controls c;
    // Speed: cruise, slower in bends and while turning toward the aim, or what still stops
    // in the distance left.
    float target = kCruiseSpeed;
    if (bend > 0.35f) target = kBendSpeed;
    if (std::fabs(error) > 0.8f) target = std::min(target, kTurnSpeed);
    if (mode_ == Mode::Park) target = 0.0f;
    if (mode_ == Mode::Stop)
        target = left <= 4.0f ? 0.0f : std::min(target, std::sqrt(2.0f * kDeceleration * (left - 4.0f)));
    if (target > 0.0f && car.speed < target - 0.2f) c.accelerate = true;
    if (car.speed > target + 0.3f || (target == 0.0f && car.speed > 0.05f)) c.brake = true;

    // Steering: the heading error to the aim point, as a share of full lock, spread over the
    // frames by error diffusion (the pad's steering follows the buttons smoothly).
    float share = std::clamp(error * 2.0f, -1.0f, 1.0f);
    if (std::fabs(car.speed) < 0.05f && !c.accelerate) share = 0.0f;
    steerAcc_ += share;
    if (steerAcc_ > 0.5f) {
        (rightPositive_ ? c.right : c.left) = true;
        steerAcc_ -= 1.0f;
    } else if (steerAcc_ < -0.5f) {
        (rightPositive_ ? c.left : c.right) = true;
        steerAcc_ += 1.0f;
    }
    return c;
}

} // namespace e2e
