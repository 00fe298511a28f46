// Figures whose table row names a person type: drawn as that person's node models posed by
// the row's motion (curve or baked) at the figure's place; the single model only far away or
// when the motion does not draw.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/minigames/BoxGames.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/world/people/PeopleFixture.h"

namespace {

using peopletest::Drawn;
using peopletest::Place;

constexpr int kType = 5;
constexpr uint32_t kCurve = 0x0C900000u;
constexpr uint32_t kBaked = 0x0C910000u;
// Stands in for a motion that can't be played, so a row naming it falls back to its single model.
constexpr uint32_t kNotAMotion = 0x0C920000u; // zeros
constexpr uint32_t kFigureModel = 0x0C400000u;
// Node models start here, 0x40 apart, so node 3 is at 0x0C4100C0. kFigureModel lies below this
// range, which lets PartsDrawn tell a person from the single model by address alone.
constexpr uint32_t kPartsAt = 0x0C410000u;

class BoxFigurePersonTest : public peopletest::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        peopletest::PeopleTableContent content;
        for (int n = 0; n < kPersonNodes; ++n) content.parts[kType].models[n] = kPartsAt + 0x40u * uint32_t(n);
        UseTables(content);
        Place(kCurve, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(70, {}, {})));
        Place(kBaked, zvtools::WriteStandingBakedMotion(kBaked, 8));
        reset_event_heap();
        initCollisionBodies(0);
        g_CarWork = CarWork{};
        play_mode = 2;
        course_kind = COURSE_ARENA;
        g_BoxRun = BoxRunState{};
    }
    // Events go first, while the heap that holds them is still intact, and the base fixture is
    // torn down last.
    void TearDown() override {
        kill_all_events();
        reset_event_heap();
        clearArenaTables();
        play_mode = 0;
        course_kind = COURSE_ARCADE;
        mini_game_number = 0;
        PeopleTest::TearDown();
    }
    // Builds a whole table and installs it, so a second call within a test replaces the first.
    // Rows 0 and 1 serve the walking sets, which always walk with kBaked; rows 2 to 4 serve the
    // goal figures, of which the middle one always keeps kBaked. The two arguments therefore
    // change only the standing motion and the first and third goal figures.
    void UseFigures(uint32_t standMotion, uint32_t goalMotion) {
        zvtools::TableFileWriter w;
        using Record = zvtools::TableFileWriter::Record;
        // No test here spawns targets, so their models can stay zero.
        w.Words("BoxTargetModels", {0, 0});
        w.Begin("BoxFigures", 16);
        w.Row(Record().I32(kType).U32(kFigureModel).U32(kBaked).U32(standMotion));
        w.Row(Record().I32(kType).U32(kFigureModel).U32(kBaked).U32(standMotion));
        w.Row(Record().I32(kType).U32(kFigureModel).U32(goalMotion).U32(0));
        w.Row(Record().I32(kType).U32(kFigureModel).U32(kBaked).U32(0));
        w.Row(Record().I32(kType).U32(kFigureModel).U32(goalMotion).U32(0));
        std::vector<std::string> errors;
        ASSERT_TRUE(setArenaTables(w.Build(), &errors)) << (errors.empty() ? "" : errors[0]);
    }
    // Node models drawn since the last clear, and where the first of them stood.
    static int PartsDrawn(TlVector* first = nullptr) {
        int n = 0;
        for (const peopletest::DrawnModel& d : Drawn()) {
            if (d.model < kPartsAt || d.model >= kPartsAt + 0x40u * kPersonNodes) continue;
            // n counts every node model, but only the first one's translation (matrix words 12 to
            // 14) is kept.
            if (n++ == 0 && first != nullptr) *first = {d.matrix.m[12], d.matrix.m[13], d.matrix.m[14]};
        }
        return n;
    }
};

TEST_F(BoxFigurePersonTest, GoalFiguresArePeoplePosedByTheirMotions) {
    UseFigures(kCurve, kCurve);
    mini_game_number = 10;
    g_CarWork.position = {1320.0f, 0.0f, 8500.0f};
    drawBoxGoalFigures();
    TlVector first{};
    const int two = PartsDrawn(&first);
    EXPECT_GT(two, 0) << "the curve motion's and the baked motion's person";
    // The first node need not sit exactly on the figure's place, hence the 12 units of slack.
    EXPECT_LT(std::hypot(first.x - 1323.8f, first.z - 8716.2f), 12.0f) << first.x << " " << first.z;
    Drawn().clear();
    setGoalFigure();
    g_BoxRun.figureFrame = 64; // its motion played to its end
    // Drops whatever was recorded so far, so the count below covers one draw with the third figure
    // up.
    Drawn().clear();
    drawBoxGoalFigures();
    EXPECT_GT(PartsDrawn(), two) << "and the raised goal figure";
}

TEST_F(BoxFigurePersonTest, AMotionThatDoesNotDrawLeavesTheModel) {
    UseFigures(kNotAMotion, kNotAMotion);
    mini_game_number = 10;
    g_CarWork.position = {1320.0f, 0.0f, 8500.0f};
    drawBoxGoalFigures();
    // Only the second figure's baked motion draws a person; the first is its model.
    const int one = PartsDrawn();
    UseFigures(kCurve, kCurve);
    Drawn().clear();
    drawBoxGoalFigures();
    EXPECT_GT(one, 0);
    // All rows share kType, so each person draws the same number of nodes: with both motions
    // valid, two people give exactly twice the count of one.
    EXPECT_EQ(PartsDrawn(), 2 * one);
}

TEST_F(BoxFigurePersonTest, AWalkerNearTheTaxiIsAPersonFarItIsNot) {
    UseFigures(kCurve, kCurve);
    mini_game_number = 8;
    spawnBoxMarkers();
    const TlVector at = {1000.0f, 0.0f, -400.0f};
    placeBoxMarker(1, 1, &at);
    g_CarWork.position = {at.x, 0.0f, at.z - 100.0f};
    exec_events();
    TlVector first{};
    EXPECT_GT(PartsDrawn(&first), 0) << "near: posed by its walking motion";
    // A single exec_events has run, so the walker is still close to where it was placed.
    EXPECT_LT(std::hypot(first.x - at.x, first.z - at.z), 12.0f);
    Drawn().clear();
    // Only the taxi moves, from 100 to 800 units away, so distance alone accounts for the change.
    g_CarWork.position = {at.x, 0.0f, at.z - 800.0f};
    exec_events();
    EXPECT_EQ(PartsDrawn(), 0) << "far: the single model";
}

} // namespace
