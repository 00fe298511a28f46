// People on foot, frame by frame: waiting and waving, walking up, the approach, getting
// in and out, the dodge, the character slots and the demo passenger, watched through the
// recording draw layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/CustomerWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Vibration.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "tests/game/world/people/PeopleFixture.h"

using namespace peopletest;

namespace {

// Baked motions of people at their own addresses (16 KB apart: a motion of 31 frames takes
// 12 KB), so the drawing and the states can tell which motion plays; curve motions for the
// door actions.
constexpr uint32_t kIdleA = 0x0C900000u;
constexpr uint32_t kWaveLowA = 0x0C904000u;
constexpr uint32_t kWaveHighA = 0x0C908000u;
constexpr uint32_t kApproachA = 0x0C90C000u;
constexpr uint32_t kWalkA = 0x0C910000u;
constexpr uint32_t kDoorA = 0x0C914000u;
constexpr uint32_t kDodgeA = 0x0C918000u;
constexpr uint32_t kGetInA = 0x0C920000u;
constexpr uint32_t kClimbA = 0x0C924000u;
constexpr uint32_t kStepAwayA = 0x0C928000u;
constexpr uint32_t kClimbSpecialA = 0x0C92C000u;
constexpr int32_t kBakedFrames = 31; // plays frames 0..29
constexpr int32_t kCurveLength = 61; // plays frames 0..59
constexpr int32_t kKind = 30;        // a customer kind with the plain idle set
constexpr int32_t kHeadModel = 0x0C4A0000;

// A baked motion whose root walks forward (z) by `step` per record.
std::vector<uint8_t> WalkingMotion(uint32_t at, int32_t frames, float step) {
    std::vector<std::vector<zvtools::BakedVector>> records;
    for (int32_t f = 0; f < frames; ++f) {
        std::vector<zvtools::BakedVector> r;
        r.push_back({0.0f, 0.0f, step * static_cast<float>(f)});
        for (int i = 0; i < 16; ++i) {
            r.push_back({1, 0, 0});
            r.push_back({0, 1, 0});
        }
        records.push_back(r);
    }
    return zvtools::WriteBakedMotion(at, 15, records);
}

class PersonStateTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        play_mode = 0;
        mini_game_number = 0;
        g_RaceWork = RaceWork{};
        g_CarWork = CarWork{};
        g_CarWork.bodyMatrix = TlMatrixIdentity();
        g_CarWork.position = {0, 0, -200};
        g_CarWork.gear = 1;
        setPersonSeed(12345);
        initSERequests();
        reset_event_heap();

        PeopleTableContent& t = tables;
        for (int n = 0; n < kPersonPartSlots; ++n) t.parts[kKind].models[n] = kHeadModel + 0x10 * n;
        for (int i = 0; i < 10; ++i) t.SetMotion(kMotionSetIdleAlt, i, kIdleA);
        for (int i = 0; i < 6; ++i) t.SetMotion(kMotionSetIdlePlain, i, kIdleA);
        for (int i = 0; i < 7; ++i) t.SetMotion(kMotionSetWaveLow, i, kWaveLowA);
        for (int i = 0; i < 5; ++i) t.SetMotion(kMotionSetWaveHigh, i, kWaveHighA);
        for (int i = 0; i < 3; ++i) t.SetMotion(kMotionSetApproach, i, kApproachA);
        for (int i = 0; i < 2; ++i) t.SetMotion(kMotionSetDoorNear, i, kDoorA);
        for (int i = 0; i < 8; ++i) t.SetMotion(kMotionSetDoorFar, i, kDoorA);
        for (int i = 0; i < 8; ++i) t.SetMotion(kMotionSetGetIn, i, kGetInA);
        for (int i = 0; i < 6; ++i) t.SetMotion(kMotionSetClimbOrdinary, i, kClimbA);
        for (int i = 0; i < 16; ++i) t.SetMotion(kMotionSetClimbSpecial, i, kClimbSpecialA);
        for (int i = 0; i < 64; ++i) t.SetMotion(kMotionSetStepAway, i, kStepAwayA);
        for (int i = 0; i < 2; ++i) t.SetMotion(kMotionSetDodgeNear, i, kDodgeA);
        for (int i = 0; i < 8; ++i) t.SetMotion(kMotionSetDodgeFar, i, kDodgeA);
        for (PersonKindRecord& k : t.kinds) k.walkMotion = kWalkA;
        t.kinds[kKind].initialFlags = 0x400605; // voice type 5
        t.calls[5] = 4242;
        UseTables(t);
        for (uint32_t at : {kIdleA, kWaveLowA, kWaveHighA, kWalkA}) {
            Place(at, zvtools::WriteStandingBakedMotion(at, kBakedFrames));
        }
        // The two named idle motions lie 1,908 bytes apart: four frames each.
        for (uint32_t at : {kIdleMotion, kAltIdleMotion}) Place(at, zvtools::WriteStandingBakedMotion(at, 4));
        Place(kApproachA, WalkingMotion(kApproachA, kBakedFrames, 0.5f));
        Place(kDoorA, WalkingMotion(kDoorA, kBakedFrames, 0.5f));
        Place(kDodgeA, WalkingMotion(kDodgeA, kBakedFrames, 1.0f));
        for (uint32_t at : {kGetInA, kClimbA, kStepAwayA, kClimbSpecialA}) {
            Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kCurveLength, {}, {})));
        }
        resetPersonSlots();
        resetDriver();
        g_DoorActionFlags = 0;
        g_CurrentPassenger = nullptr;
        g_GetInCutSceneFlags = 0;

        spot = CustomerSpot{};
        spot.state = kSpotPresent;
        spot.personType = kKind - 23;
        spot.x = 0;
        spot.z = -100;
        zone = DestZone{4, 0, 0, -400, 0, 50};
        customer = CustomerEvent{};
        customer.spot = &spot;
        customer.destination = &zone;
        customer.markerHeight = 35;
        customer.markerVelocity = 0.7f;
        initPerson(&customer.person, kKind, 3);
        customer.state = 0;
        Frame(1000);
        customer.state = 1;
    }
    void TearDown() override {
        game_mode = 0;
        PeopleTest::TearDown();
    }

    // One frame of the customer with the taxi at its distance from the spot.
    void Frame(float distance) {
        Drawn().clear();
        const TlVector taxi = g_CarWork.position;
        updateCustomerPerson(&customer, &taxi, distance);
    }
    bool DrewGroundModel() const {
        return std::any_of(Drawn().begin(), Drawn().end(),
                           [](const DrawnModel& d) { return d.model == kPersonGroundModel; });
    }
    size_t PartsDrawn() const {
        return std::count_if(Drawn().begin(), Drawn().end(), [](const DrawnModel& d) {
            return d.model >= static_cast<uint32_t>(kHeadModel) && d.model < static_cast<uint32_t>(kHeadModel) + 0x200;
        });
    }
    PersonWork& P() { return customer.person; }
    // One driver step with the taxi at `at`: the step the outline's points and moves come from.
    void DriverStep(TlVector at) {
        g_CarWork.position = at;
        stepDriver();
        Drawn().clear();
    }
    bool Blending() { return (P().flags & kPersonBlending) != 0; }

    CustomerSpot spot{};
    DestZone zone{};
    CustomerEvent customer{};
    PeopleTableContent tables;
};

TEST_F(PersonStateTest, InitialisationByKind) {
    struct Case {
        int kind;
        uint64_t flags;
        uint32_t idle;
    } cases[] = {
        {kKind, 0x400605, kIdleMotion},                 // from its table row
        {1, 0x400600 | kPersonAltIdle, kAltIdleMotion}, // in the alternative idle set
        {57, 0x400600 | kPersonAltIdle, kAltIdleMotion},
        {58, 0x400600, kIdleMotion}, // outside the tables: the defaults
        {-4, 0x400600, kIdleMotion},
    };
    for (const Case& c : cases) {
        PersonWork p;
        initPerson(&p, c.kind, 2);
        EXPECT_EQ(p.flags, c.flags) << c.kind;
        EXPECT_EQ(p.motion, c.idle) << c.kind;
        EXPECT_EQ(p.state, kPersonWait) << c.kind;
        EXPECT_EQ(p.walkRate, 0.5f);
        EXPECT_EQ(p.groundTilt.x, 1.0f);
    }
    EXPECT_TRUE(isSpecialCustomer(26, 0));
    EXPECT_TRUE(isSpecialCustomer(29, 1));
    EXPECT_FALSE(isSpecialCustomer(29, 0));
    EXPECT_FALSE(isSpecialCustomer(27, 0));
}

TEST_F(PersonStateTest, WavingFollowsTheDistanceAndRestartsOnlyOnAChange) {
    ASSERT_EQ(P().state, kPersonWait);
    EXPECT_EQ(P().subState, 0);
    struct Step {
        float distance;
        int level;
        uint32_t motion;
        bool restarted;
    } steps[] = {
        {1200, 0, kIdleA, false},                                 // beyond the first distance the level stays
        {900, 0, kIdleA, false},                                  // inside the first: level 0, unchanged
        {700, 1, kWaveLowA, true},                                // inside the second
        {700, 1, kWaveLowA, false},                               // same level: the wave runs on
        {650, 1, kWaveLowA, false},   {400, 2, kWaveHighA, true}, // inside the third, with the call
        {150, 2, kWaveHighA, false},                              // exactly 150: still waving
        {1500, 2, kWaveHighA, false},
    };
    for (const Step& s : steps) {
        const float before = P().motionFrame;
        Frame(s.distance);
        EXPECT_EQ(P().state, kPersonWait) << s.distance;
        EXPECT_EQ(P().subState, s.level) << s.distance;
        EXPECT_EQ(P().motion, s.motion) << s.distance;
        EXPECT_EQ(P().motionFrame, s.restarted ? 1.0f : before + 1.0f) << s.distance;
        EXPECT_TRUE(DrewGroundModel()) << s.distance;
        EXPECT_EQ(PartsDrawn(), 17u) << s.distance;
    }
    // The level-2 call went out once, on the people's effect queue.
    EXPECT_EQ(g_SEQueues[1].count, 1);
    EXPECT_EQ(g_SEQueues[1].ids[0], 4242);
    // Within 150 the customer walks up (the taxi still moving).
    g_CarWork.speed = 5;
    Frame(149);
    EXPECT_EQ(P().state, kPersonWalkUp);
    EXPECT_EQ(P().subState, 0);
}

TEST_F(PersonStateTest, WalkingUpAndBackHome) {
    g_CarWork.speed = 5; // moving: the customer only walks up and waves
    g_CarWork.position = {0, 0, -180};
    Frame(80);
    ASSERT_EQ(P().state, kPersonWalkUp);
    for (int i = 0; i < 20; ++i) Frame(80);
    EXPECT_EQ(P().subState, 0);
    EXPECT_EQ(P().motion, kApproachA);
    // The taxi drives off: the person goes back to its spot at walking pace.
    P().position = {30, 0, -100};
    g_CarWork.position = {0, 0, 400};
    Frame(500);
    ASSERT_EQ(P().subState, 1);
    EXPECT_EQ(P().nextMotion, kWalkA); // blended in over 15 frames
    int frames = 0;
    while (P().state == kPersonWalkUp && frames < 200) {
        const float x = P().position.x;
        Frame(500);
        if (P().state == kPersonWalkUp) { EXPECT_NEAR(x - P().position.x, 0.8f, 1e-4f); }
        ++frames;
    }
    EXPECT_EQ(P().state, kPersonWait);
    EXPECT_LT(P().position.x, 3.0f);
    EXPECT_EQ(frames, 35); // 27 units at 0.8, then within 3
}

TEST_F(PersonStateTest, ApproachToTheDoorEndsInWaiting) {
    g_CarWork.speed = 0; // stopped by the customer
    g_CarWork.position = {40, 0, -100};
    Frame(40);
    ASSERT_EQ(P().state, kPersonWalkUp);
    Frame(40);
    ASSERT_EQ(P().subState, 2);
    EXPECT_EQ(P().motion, kIdleA); // the door motion blends in over 10 frames
    EXPECT_EQ(P().nextMotion, kDoorA);
    EXPECT_TRUE(P().flags & kPersonCameUp);
    EXPECT_FALSE(P().flags & kPersonDoorRight); // the person stands on the taxi's -x side
    // Each frame the person moves by the motion's root step (0.5 forward) turned to its
    // heading and scaled by 1.4, less half a unit toward the taxi.
    int frames = 0;
    while (P().state == kPersonWalkUp && frames < 100) {
        const TlVector before = P().position;
        const TlVector step = Apply(TlRotationY(TlAngleToRadians(P().heading)), {0, 0, 0.5f});
        const float dx = 40 - before.x, dz = -100 - before.z, len = std::sqrt(dx * dx + dz * dz);
        Frame(40);
        ++frames;
        if (P().state != kPersonWalkUp) break;
        EXPECT_NEAR(P().position.x, before.x + 1.4f * step.x - 0.5f * dx / len, 1e-4f) << frames;
        EXPECT_NEAR(P().position.z, before.z + 1.4f * step.z - 0.5f * dz / len, 1e-4f) << frames;
    }
    EXPECT_EQ(P().state, kPersonWait);
    // The door motion started in the first frame (walked up and found the taxi stopped).
    EXPECT_EQ(frames, kBakedFrames - 2);
}

TEST_F(PersonStateTest, GettingInStepByStep) {
    spot.state = kSpotRiding;
    g_CarWork.position = {20, 0, -100};
    Frame(20);
    ASSERT_EQ(P().state, kPersonGetIn);
    EXPECT_EQ(g_DoorActionFlags & kDoorActionGetIn, kDoorActionGetIn);
    EXPECT_EQ(g_DriverWork.reaction, kReactionGetIn);
    EXPECT_EQ(g_CurrentPassenger, &P());
    EXPECT_TRUE(P().flags & kPersonAnnounced);
    EXPECT_EQ(g_AnnouncedDestination, 3);
    // Ten frames of looking (the first was the one that started it), then the walk.
    for (int i = 0; i < 8; ++i) Frame(20);
    EXPECT_EQ(P().subState, 0);
    Frame(20);
    ASSERT_EQ(P().subState, 1);
    // No ground anywhere: the side the person stands on (-x of the taxi).
    EXPECT_FALSE(P().flags & kPersonDoorRight);
    EXPECT_NEAR(P().doorPoint.x, 20 - kTaxiDoorX, 1e-4f);
    int frames = 0;
    while (P().subState == 1 && frames < 700) {
        Frame(20);
        ++frames;
    }
    ASSERT_EQ(P().subState, 2);
    ASSERT_NE(P().slotPose, nullptr);
    EXPECT_FALSE(P().flags & kPersonBakedMotion);
    // The curve motion is drawn in the taxi's frame: no ground model, all parts.
    for (int f = 0; f < 47; ++f) Frame(20);
    EXPECT_FALSE(DrewGroundModel());
    EXPECT_EQ(PartsDrawn(), 17u);
    EXPECT_EQ(P().flags & kPersonDoorStepMask, 0u);
    Frame(20); // frame 48
    EXPECT_EQ(P().flags & kPersonDoorStepMask, kPersonDoorStepDone);
    EXPECT_EQ(g_DoorActionFlags & kDoorActionGetIn, 0);
    EXPECT_FALSE(P().flags & kPersonReady);
    for (int f = 48; f < kCurveLength - 2; ++f) Frame(20);
    EXPECT_FALSE(P().flags & kPersonReady);
    Frame(20);
    EXPECT_TRUE(P().flags & kPersonReady);
    EXPECT_EQ(g_TaxiDoorIndex, 0);
}

// The customer of kind 32 rocks the taxi getting in and ends it with the get-in vibration,
// at the level the vibration sender serves.
TEST_F(PersonStateTest, KindThirtyTwoEndsItsGetInWithTheGetInVibration) {
    const int32_t subState = game_sub_state;
    game_sub_state = 1;
    initVibration();
    initPerson(&customer.person, 32, 3);
    spot.personType = 32 - 23;
    customer.state = 0;
    Frame(1000);
    customer.state = 1;
    spot.state = kSpotRiding;
    g_CarWork.position = {20, 0, -100};
    int frames = 0;
    while (!(P().flags & kPersonReady) && frames < 2000) {
        Frame(20);
        ++frames;
    }
    ASSERT_TRUE(P().flags & kPersonReady);
    EXPECT_EQ(g_VibrationState.pending, kVibrationGetIn);
    sendVibration(g_PadState[0].controllerType);
    EXPECT_EQ(g_VibrationState.activeLevel, int32_t(kVibrationGetIn)) << "the sender serves it";
    initVibration();
    game_sub_state = subState;
}

TEST_F(PersonStateTest, WithoutAFreeSlotAPersonStaysOnItsIdle) {
    PersonWork others[kPersonSlots];
    for (PersonWork& o : others) takePersonSlot(&o);
    spot.state = kSpotRiding;
    g_CarWork.position = {20, 0, -100};
    Frame(20);
    for (int i = 0; i < 700 && P().subState < 2; ++i) Frame(20);
    ASSERT_EQ(P().subState, 2);
    EXPECT_EQ(P().slotPose, nullptr);
    EXPECT_TRUE(P().flags & kPersonBakedMotion);
    EXPECT_EQ(Blending() ? P().nextMotion : P().motion, kIdleMotion);
    Frame(20);
    EXPECT_TRUE(DrewGroundModel());
    // A slot freed later is taken by the next curve motion.
    releasePersonSlot(&others[4]);
    takePersonSlot(&P());
    EXPECT_EQ(P().slotPose, &g_PersonSlots[4].pose);
    takePersonSlot(&P()); // a person keeps its slot
    EXPECT_EQ(P().slotPose, &g_PersonSlots[4].pose);
}

TEST_F(PersonStateTest, GettingOutAfterAnOrdinaryRide) {
    P().flags = (P().flags & ~kPersonDeliveryMask) | (1ull << kPersonDeliveryShift); // normal
    setPersonState(&P(), kPersonRide, nullptr, nullptr);
    customer.state = 4;
    g_CarWork.position = {0, 0, -100};
    Frame(0);
    ASSERT_EQ(P().state, kPersonGetOut);
    EXPECT_EQ(g_DriverWork.reaction, kReactionDelivery);
    EXPECT_EQ(P().motion, kClimbA);
    EXPECT_EQ(g_DoorActionFlags & kDoorActionGetOut, kDoorActionGetOut);
    int frames = 1;
    while (P().subState == 0 && frames < 200) {
        Frame(0);
        ++frames;
    }
    ASSERT_EQ(P().subState, 1);
    EXPECT_EQ(frames, kCurveLength - 1);
    EXPECT_EQ(P().motion, kStepAwayA);
    EXPECT_EQ(P().flags & kPersonDoorStepMask, 0u);
    // The exit steps come at 115 frames of the get-out counter.
    while ((P().flags & kPersonDoorStepMask) == 0 && frames < 300) {
        Frame(0);
        ++frames;
    }
    EXPECT_EQ(g_GetOutCounter, 115);
    EXPECT_EQ(g_DoorActionFlags & kDoorActionGetOut, 0);
    while (P().subState == 1 && frames < 400) {
        Frame(0);
        ++frames;
    }
    ASSERT_EQ(P().subState, 2);
    EXPECT_EQ(P().slotPose, nullptr);
    EXPECT_EQ(P().motion, kWalkA);
    while (P().subState == 2 && frames < 2000) {
        Frame(0);
        ++frames;
    }
    ASSERT_EQ(P().subState, 3);
    EXPECT_NEAR(P().position.z, -400, 3.0f);
    Frame(0);
    EXPECT_TRUE(P().flags & kPersonReady);
    EXPECT_EQ(PartsDrawn(), 0u);
}

TEST_F(PersonStateTest, SpecialDoorMotionAfterAFastRide) {
    P().flags &= ~kPersonDeliveryMask; // fast
    setPersonState(&P(), kPersonRide, nullptr, nullptr);
    customer.state = 4;
    g_CarWork.position = {0, 0, -100};
    Frame(0);
    EXPECT_EQ(P().motion, kClimbSpecialA);
    int frames = 1;
    while (P().subState == 0 && frames < 200) {
        Frame(0);
        ++frames;
    }
    // Straight on to the walk, the exit steps taken at the motion's end.
    EXPECT_EQ(P().subState, 2);
    EXPECT_EQ(P().flags & kPersonDoorStepMask, kPersonDoorStepDone);
}

TEST_F(PersonStateTest, DodgingTheTaxi) {
    // The driver's motions, so that the driver steps that move the outline can play them.
    for (uint32_t at : {kDriverSteerMotion, kDriverResetMotion, kDriverLookBackMotion, kDriverHornMotion})
        Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kCurveLength, {}, {})));
    // The taxi's outline (a line along its length) sweeps across the person standing at
    // (0, 0, -100): two driver steps with the taxi 10 apart.
    for (int i = 0; i < kTaxiOutlinePoints; ++i) tables.outline[size_t(i)] = {0.0f, 0.0f, 0.1f * float(i)};
    UseTables(tables);
    resetDriver();
    P().position = {0, 0, -100};
    DriverStep({-15, 0, -100});
    DriverStep({-5, 0, -100});
    Frame(30);
    ASSERT_EQ(P().state, kPersonDodge);
    EXPECT_EQ(P().dodgeCounter, 0);
    EXPECT_TRUE(P().flags & kPersonCameUp);
    DriverStep({-5, 0, -100}); // the taxi stands
    const float x0 = P().position.x;
    int frames = 0;
    while (P().state == kPersonDodge && frames < 100) {
        const TlVector before = P().position;
        Frame(30);
        const float dx = P().position.x - before.x, dz = P().position.z - before.z;
        EXPECT_LE(dx * dx + dz * dz, 2.75f * 2.75f + 1e-3f);
        ++frames;
    }
    EXPECT_EQ(P().state, kPersonWait);
    EXPECT_GT(P().position.x, x0); // away from the taxi
    // A sweep of the last point alone (the others far off) builds up less than the threshold.
    for (int i = 0; i < kTaxiOutlinePoints - 1; ++i) tables.outline[size_t(i)] = {0.0f, 0.0f, 1000.0f + float(i)};
    tables.outline[kTaxiOutlinePoints - 1] = {0.0f, 0.0f, 0.0f};
    UseTables(tables);
    DriverStep({P().position.x - 35.0f, 0.0f, P().position.z});
    DriverStep({P().position.x - 5.0f, 0.0f, P().position.z});
    Frame(300);
    EXPECT_EQ(P().state, kPersonWait);
    EXPECT_EQ(P().dodgeCounter, 2);
}

TEST_F(PersonStateTest, AMotionOfTheOtherFormatIsNeverDrawn) {
    P().motion = kGetInA; // a curve motion while the flags say baked
    P().flags |= kPersonBakedMotion;
    Frame(2000);
    EXPECT_TRUE(DrewGroundModel());
    EXPECT_EQ(PartsDrawn(), 0u);
    // And a baked motion flagged as a curve one.
    takePersonSlot(&P());
    P().motion = kIdleA;
    P().flags &= ~(kPersonBakedMotion | kPersonBlending);
    Drawn().clear();
    drawPersonOnFoot(&P());
    EXPECT_FALSE(DrewGroundModel());
}

TEST_F(PersonStateTest, FarPeopleAreTheirFarModel) {
    PeopleTableContent t;
    t.parts[kKind].farModel = 0x0C4B0000u;
    t.parts[kKind].models[kNodeHead] = kHeadModel;
    UseTables(t);
    struct Case {
        int courseKind;
        float z;
        bool far;
    } cases[] = {{0, -499, false}, {0, -501, true}, {1, -299, false}, {1, -301, true}};
    for (const Case& c : cases) {
        drawPeopleDistances(c.courseKind);
        P().position = {0, 0, c.z};
        Drawn().clear();
        drawPersonOnFoot(&P());
        const bool drewFar =
            std::any_of(Drawn().begin(), Drawn().end(), [](const DrawnModel& d) { return d.model == 0x0C4B0000u; });
        EXPECT_EQ(drewFar, c.far) << c.courseKind << " " << c.z;
        EXPECT_EQ(DrewGroundModel(), !c.far) << c.courseKind << " " << c.z;
    }
    drawPeopleDistances(0);
    EXPECT_EQ(g_PersonWaveDistance[0], 1000.0f);
    drawPeopleDistances(1);
    EXPECT_EQ(g_PersonWaveDistance[2], 250.0f);
    drawPeopleDistances(0);
}

TEST_F(PersonStateTest, CustomerMarkerHops) {
    g_CarWork.position = {0, 0, 600};
    float top = 0;
    int period = 0;
    for (int f = 1; f <= 120; ++f) {
        Frame(2000);
        top = std::max(top, customer.markerHeight);
        if (customer.markerHeight == 35.0f && f > 1 && period == 0) period = f;
    }
    EXPECT_NEAR(top, 45.15f, 0.05f);
    EXPECT_EQ(period, 56);
    EXPECT_EQ(customer.markerSpin, static_cast<uint16_t>(256 * 121));
}

TEST_F(PersonStateTest, DemoPassengerLeavesAfter600Frames) {
    EventNode* node = spawnDemoPerson(kKind, 2, 1, 99);
    ASSERT_NE(node, nullptr);
    DemoPersonEventWork* w = demoPersonWork(node);
    EXPECT_EQ(w->person.state, kPersonRide);
    EXPECT_NE(w->person.slotPose, nullptr);
    for (int i = 0; i < 599; ++i) exec_events();
    EXPECT_EQ(event_head, node);
    exec_events();
    EXPECT_EQ(event_head, nullptr);
    EXPECT_EQ(g_PersonSlots[0].person, nullptr);
}

} // namespace
