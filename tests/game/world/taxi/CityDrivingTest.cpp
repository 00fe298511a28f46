// The taxi in the kit's Arcade city: its collision image and its guide path as road path 0,
// as a race in the city holds them. The car dropped at the city's start lands on road and
// needs no recovery, and a pad that steers for the guide path a few nodes ahead drives it
// round the city's blocks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/world/CourseCollision.h"
#include "tests/game/world/taxi/TaxiFixture.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"

namespace {

using namespace taxitest;
namespace kc = zvkit::city;

class CityTaxiTest : public TaxiTest {
protected:
    void SetUp() override {
        TaxiTest::SetUp();
        std::string error;
        zvkit::Bytes image;
        ASSERT_TRUE(kc::BuildCollisionImage(city, &image, &error)) << error;
        std::memcpy(tlToHostAddress(kCollisionImageAddress), image.data(), image.size());
        CollisionImageBytes = uint32_t(image.size());
        course_kind = COURSE_ARCADE;
        ASSERT_NE(0, initCourseCollision());
        path.clear();
        for (const kc::Vec3& p : guide()) path.insert(path.end(), {p.x, p.y, p.z});
        pathCount = int32_t(guide().size());
        road = {path.data(), &pathCount, links};
        for (const auto& q : city.areaQuads) quads.insert(quads.end(), q.begin(), q.end());
        AreaQuadsArcade = quads.data();
        initCollisionBodies(0);
        initPlayerCar();
    }
    void TearDown() override {
        AreaQuadsArcade = nullptr;
        TaxiTest::TearDown();
    }
    const std::vector<kc::Vec3>& guide() const { return city.paths[kc::kGuidePath].points; }
    // The guide node nearest the car (in XZ).
    int NearestNode() const {
        int best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < guide().size(); ++i) {
            const float dx = guide()[i].x - g_CarWork.position.x, dz = guide()[i].z - g_CarWork.position.z;
            if (dx * dx + dz * dz < bestD) bestD = dx * dx + dz * dz, best = int(i);
        }
        return best;
    }
    const kc::CityGeometry city = kc::BuildCity(kc::kArcadeCity);
    std::vector<float> quads;
    // A positive steer turns toward the side a positive cross product names.
    float steerSign = 1.0f;
};

TEST_F(CityTaxiTest, LandsOnRoadAtTheStartAndDrivesAlongTheGuidePath) {
    CarWork& car = g_CarWork;
    const kc::Vec3 start = guide()[100];
    EXPECT_FLOAT_EQ(car.position.x, start.x);
    EXPECT_FLOAT_EQ(car.position.z, start.z);
    float lowest = car.position.y;
    for (int i = 0; i < 200; ++i) {
        Frame(Pad{});
        lowest = std::fmin(lowest, car.position.y);
    }
    EXPECT_GT(lowest, start.y) << "fell through the road";
    car.controlState = kCarControlReleaseRequested;
    Frames(100, Pad{});
    EXPECT_EQ(car.controlState, kCarControlDriving);
    EXPECT_EQ(g_PlayerGroundAttribute, 0);
    for (const CarWheel& w : car.wheels) EXPECT_EQ(w.surfaceAttribute, 0);
    EXPECT_GE(car.areaIndex, 0);

    // The autopilot: steer for the node four ahead of the nearest one, by the side the
    // target lies on relative to the way the car travels.
    const int n = int(guide().size());
    int node = NearestNode(), advanced = 0, worstOff = 0;
    float previousX = car.position.x, previousZ = car.position.z;
    for (int i = 0; i < 1800; ++i) {
        const kc::Vec3& target = guide()[size_t((node + 4) % n)];
        const float hx = car.position.x - previousX, hz = car.position.z - previousZ;
        const float tx = target.x - car.position.x, tz = target.z - car.position.z;
        const float cross = hx * tz - hz * tx;
        const float moving = std::sqrt(hx * hx + hz * hz);
        Pad pad;
        pad.accel = car.speed > 2.0f ? 0.3f : 1.0f;
        pad.steer = moving > 0.05f ? std::fmax(-1.0f, std::fmin(1.0f, steerSign * cross / (moving * 40.0f))) : 0.0f;
        previousX = car.position.x;
        previousZ = car.position.z;
        const float beforeY = car.position.y;
        Frame(pad);
        ASSERT_LT(car.position.y, beforeY + 15.0f) << "put back on the road at frame " << i;
        const int now = NearestNode();
        int step = now - node;
        if (step > n / 2) step -= n;
        if (step < -n / 2) step += n;
        advanced += step;
        node = now;
        const kc::Vec3& g = guide()[size_t(node)];
        const int off = int(std::hypot(g.x - car.position.x, g.z - car.position.z));
        worstOff = std::max(worstOff, off);
        ASSERT_EQ(g_PlayerGroundAttribute, 0) << "frame " << i;
    }
    EXPECT_GT(advanced, 60) << "the car did not follow the guide path";
    EXPECT_LT(worstOff, 200) << "the car left the road";
    EXPECT_GE(car.areaIndex, 0);
    EXPECT_LT(car.areaIndex, city.cityQuads);
}

} // namespace
