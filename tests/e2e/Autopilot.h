#pragma once
// A small driver for the end-to-end run: it reads the taxi's position, heading and speed and
// answers with the buttons a player would hold on a controller (accelerate, brake, left,
// right), following the city's guide path and stopping at a given point beside it. It never
// moves the car itself.
#include <cstdint>
#include <vector>

namespace e2e {

struct Point2 {
    float x = 0, z = 0;
};

struct CarView {
    float x = 0, z = 0;   // position
    float fx = 0, fz = 1; // forward direction (horizontal, not necessarily unit)
    float speed = 0;      // signed forward speed, units per frame
};

struct Controls {
    bool accelerate = false, brake = false, left = false, right = false;
    bool operator==(const Controls&) const = default;
};

class Autopilot {
public:
    // The guide path's points, a loop driven in the order of its points.
    explicit Autopilot(std::vector<Point2> guide);

    // Drives along the path and stops with the car's centre within `within` of the point
    // (a point beside the road is reached from the road's side nearest to it).
    void StopAt(Point2 point, float within);
    // Drives on along the path.
    void Cruise();
    // Stops where the car is and stays.
    void Park();

    Controls Step(const CarView& car);

    // Whether the car stands within the stop's reach (speed below `still`).
    bool Arrived(const CarView& car, float still) const;
    int NearestNode(Point2 p) const;
    int NodeCount() const { return int(guide_.size()); }
    const Point2& Node(int i) const { return guide_[size_t(Wrap(i))]; }

    // Which button turns the car toward a target on the positive side of forward x target
    // (cross product, y up); found by the run's first turn.
    void SetRightTurnsPositive(bool yes) { rightPositive_ = yes; }

private:
    int Wrap(int i) const;
    std::vector<Point2> guide_;
    enum class Mode { Cruise, Stop, Park } mode_ = Mode::Cruise;
    Point2 stop_{};      // the point on the road to stop at
    int stopNode_ = 0;   // its nearest guide node
    Point2 offset_{};    // from that node to the stop point
    int lastNode_ = -1;  // nearest node of the last step
    float steerAcc_ = 0; // error diffusion of the steering buttons
    bool rightPositive_ = true;
};

} // namespace e2e
