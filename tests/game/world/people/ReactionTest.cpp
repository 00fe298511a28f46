// The driver's reactions: the steering and look-back frames, the hurry call, the get-in
// motion chosen by sector and approach class, blends restarted by a new reaction, the race
// start's wait, the horn, the rider's set and its pedalling, and the voices they choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "game/app/flow/GameModes.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/people/Motion.h"
#include "game/world/people/PersonWork.h"
#include "game/world/people/Reactions.h"
#include "tests/game/world/people/PeopleFixture.h"

using namespace peopletest;

namespace {

constexpr int32_t kReactionCurveLength = 41;

class ReactionTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        game_mode = GAME_MODE_IN_GAME;
        replay_flag = 0;
        play_mode = 0;
        g_RaceWork = RaceWork{};
        g_CarWork = CarWork{};
        g_CarWork.bodyMatrix = TlMatrixIdentity();
        g_CarWork.gear = 1;
        g_PadState[0] = kPadStateDefault;
        initSERequests();
        initVoiceChannels();

        // Driver get-in rows carry their row number in the motion address.
        for (int row = 0; row < 32; ++row) {
            tables.SetDriver(kDriverSetGetInDriver, row, {0x0C800000u + 0x10u * row, 5, -1, -1});
            tables.SetDriver(kDriverSetGetInDriver3, row, {0x0C810000u + 0x10u * row, 5, -1, -1});
        }
        tables.scripts = {{0, 0, 0}, {101, 0, 30}, {0, 0, 0}, {102, 0, 30}, {0, 0, 0}};
        for (int k = 0; k < 4; ++k) tables.SetLine(kVoiceSetHurry, k, 1);
        for (int i = 0; i < 8; ++i) tables.SetLine(kVoiceSetWalk, i, 3);
        UseTables(tables);
        // Every named driver motion the tests play is a curve motion of 41 frames.
        for (uint32_t at : {kDriverSteerMotion, kDriverResetMotion, kDriverLookBackMotion, kDriverTalkMotionA,
                            kDriverTalkMotionB, kDriverHurryMarkerMotion, kDriverHurryMotion, kDriverStrongMotion,
                            kDriverCheerMotion, kDriverHornMotion, kDriverStartMotions[0]}) {
            Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kReactionCurveLength, {}, {})));
        }
        resetDriver();
    }
    void TearDown() override {
        game_mode = 0;
        PeopleTest::TearDown();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) stepDriver();
    }
    PeopleTableContent tables;
};

TEST(SteeringFrameTest, Table) {
    struct Case {
        int32_t steering;
        float rest, lookBack;
    } cases[] = {
        {0, 20.0f, 0.0f},      {-3434, 38.9f, 20.0f}, {3434, 0.1f, 40.0f},
        {-4352, 38.9f, 20.0f}, {4352, 0.1f, 40.0f},   {1717, 10.0f, 50.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(steeringFrame(c.steering), c.rest, 1e-4f) << c.steering;
        EXPECT_NEAR(lookBackFrame(c.steering), c.lookBack, 1e-4f) << c.steering;
    }
}

TEST_F(ReactionTest, ResetStartsTheRestReaction) {
    EXPECT_EQ(g_DriverWork.driverKind, 1);
    EXPECT_EQ(g_DriverWork.flags & ~kDriverBlending, 2u);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverSteerMotion);
    EXPECT_TRUE(g_DriverWork.flags & kDriverBlending);
}

// The rest reaction blends toward the steering frame of the moment it began; a wheel turned
// during the blend moves the hands only once the blend has landed.
TEST_F(ReactionTest, TheRestBlendKeepsTheFrameItBeganWith) {
    g_CarWork.steeringAngle = 0;
    startDriverReaction(kReactionRest, nullptr, 0);
    ASSERT_TRUE(g_DriverWork.flags & kDriverBlending);
    EXPECT_FLOAT_EQ(g_DriverWork.targetFrame, 20.0f);
    g_CarWork.steeringAngle = 3434; // full right: frame 0.1
    int steps = 0;
    while ((g_DriverWork.flags & kDriverBlending) && steps < 30) {
        EXPECT_FLOAT_EQ(g_DriverWork.targetFrame, 20.0f) << "step " << steps;
        Step();
        ++steps;
    }
    ASSERT_FALSE(g_DriverWork.flags & kDriverBlending);
    EXPECT_EQ(steps, 15);
    EXPECT_FLOAT_EQ(g_DriverWork.frame, 20.0f) << "the blend lands on its target";
    Step();
    EXPECT_NEAR(g_DriverWork.frame, 0.1f, 1e-4f) << "then the hands follow the wheel";
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
}

TEST_F(ReactionTest, HurryAtExactly600And300) {
    struct Case {
        int32_t clock;
        int playMode, courseKind;
        bool passenger;
        bool fires;
    } cases[] = {
        {600, 0, 0, false, true},  {300, 0, 0, false, true},  {601, 0, 0, false, false},
        {599, 0, 0, false, false}, {600, 2, 2, false, false}, // never in the arena
        {600, 2, 0, false, true},                             // Zorky Box 15 is in the Arcade city
        {300, 0, 0, true, false},                             // never while a passenger sits
    };
    for (const Case& c : cases) {
        resetDriver();
        initVoiceChannels();
        play_mode = c.playMode;
        course_kind = c.courseKind;
        if (c.passenger) g_DriverWork.flags |= kDriverPassengerAboard;
        g_RaceWork.gameClock = c.clock;
        updateDriverAndLandmarks();
        EXPECT_EQ(g_DriverWork.reaction == kReactionHurry, c.fires) << c.clock << " " << c.courseKind;
        EXPECT_EQ(g_VoiceChannels[1].script != nullptr, c.fires) << c.clock << " " << c.courseKind;
        if (c.fires) {
            EXPECT_EQ(g_DriverWork.passenger, &g_MarkerPassenger);
            EXPECT_EQ(g_DriverWork.targetMotion, kDriverHurryMarkerMotion);
            EXPECT_EQ(g_VoiceChannels[1].volume, 110);
        }
    }
    play_mode = 0;
    course_kind = 0;
    // The HUD's call from 601 frames on, without a passenger: the other motion.
    resetDriver();
    g_RaceWork.gameClock = 601;
    hurryFromHud();
    EXPECT_EQ(g_DriverWork.reaction, kReactionHurry);
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverHurryMotion);
    resetDriver();
    g_RaceWork.gameClock = 600;
    hurryFromHud();
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    // With the passenger sitting the voice is silent.
    initVoiceChannels();
    g_DriverWork.flags |= kDriverPassengerAboard;
    voiceHurry();
    EXPECT_EQ(g_VoiceChannels[1].script, nullptr);
}

TEST_F(ReactionTest, GetInMotionBySectorAndApproachClass) {
    g_CarWork.position = {0, 0, 0};
    const float d = 0.70710678f;
    struct Case {
        const char* name;
        TlVector at;
        bool cameUp;
        int cls, sector;
    } cases[] = {
        {"right, near", {30, 0, 0}, false, 0, 0},
        {"front right, middle", {60 * d, 0, 60 * d}, false, 1, 1},
        {"back right, far", {90 * d, 0, -90 * d}, false, 2, 7},
        {"ahead", {0, 0, 50}, false, 1, 2},
        {"behind", {0, 0, -50}, false, 1, 6},
        {"front left", {-30 * d, 0, 30 * d}, false, 0, 3},
        {"back left", {-30 * d, 0, -30 * d}, false, 0, 5},
        {"left, came up", {-120, 0, 0}, true, 3, 4},
    };
    for (const Case& c : cases) {
        resetDriver();
        PersonWork p;
        initPerson(&p, 30, 1);
        p.position = c.at;
        if (c.cameUp) p.flags |= kPersonCameUp;
        startDriverReaction(kReactionGetIn, &p, 0);
        EXPECT_EQ(g_DriverWork.targetMotion, 0x0C800000u + 0x10u * (c.cls * 8 + c.sector)) << c.name;
        EXPECT_EQ((g_DriverWork.flags & kDriverApproachMask) >> kDriverApproachShift, static_cast<uint32_t>(c.cls))
            << c.name;
        EXPECT_TRUE(g_DriverWork.flags & kDriverPassengerAboard) << c.name;
        EXPECT_TRUE(g_DriverWork.flags & kDriverBlending) << c.name;
        // No ground anywhere: the passenger's own side is not usable, so the other is taken.
        EXPECT_EQ((g_DriverWork.flags & kDriverDoorRight) != 0, c.at.x < 0) << c.name;
    }
    // Driver kind 3 has its own sets.
    resetDriver();
    g_DriverWork.driverKind = 3;
    PersonWork p;
    initPerson(&p, 30, 1);
    p.position = {30, 0, 0};
    startDriverReaction(kReactionGetIn, &p, 0);
    EXPECT_EQ(g_DriverWork.targetMotion, 0x0C810000u);
}

TEST_F(ReactionTest, GetInSequenceFollowsThePassenger) {
    constexpr uint32_t kSector = 0x0C820000u, kTurn = 0x0C821000u, kWait = 0x0C822000u;
    for (int row = 0; row < 32; ++row) tables.SetDriver(kDriverSetGetInDriver, row, {kSector, 12, -1, -1});
    tables.SetDriver(kDriverSetGetInTurn, 0, {kTurn, 0, -1, -1});
    tables.SetDriver(kDriverSetGetInTurn, 1, {kTurn, 0, -1, -1});
    tables.SetDriver(kDriverSetGetInWait, 0, {kWait, 0, -1, -1});
    tables.SetDriver(kDriverSetGetInWait, 1, {kWait, 0, -1, -1});
    UseTables(tables);
    for (uint32_t at : {kSector, kTurn, kWait, kDriverSeatedMotion}) {
        Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kReactionCurveLength, {}, {})));
    }
    resetDriver();
    Step(15);
    PersonWork p;
    initPerson(&p, 30, 1);
    p.position = {30, 0, 30};
    p.state = kPersonGetIn;
    startDriverReaction(kReactionGetIn, &p, 0);
    Step(15); // the blend
    EXPECT_EQ(g_DriverWork.motion, kSector);
    Step(11);
    EXPECT_EQ(g_DriverWork.subState, 0);
    EXPECT_EQ(g_DriverWork.frame, 11.0f);
    Step(2); // reaches the wait frame 12, then turns
    EXPECT_EQ(g_DriverWork.subState, 1);
    Step(1);
    // 45 degrees off the forward axis out of the 90 the turn motion covers: half of it.
    EXPECT_NEAR(g_DriverWork.frame, (kReactionCurveLength - 1) * 0.5f, 0.05f);
    p.subState = 2;
    Step(1);
    EXPECT_EQ(g_DriverWork.subState, 2);
    EXPECT_EQ(g_DriverWork.motion, kWait);
    Step(40);
    EXPECT_EQ(g_DriverWork.frame, static_cast<float>(kReactionCurveLength - 2)); // held
    p.state = kPersonRide;
    Step(1);
    EXPECT_EQ(g_DriverWork.subState, 3);
    EXPECT_EQ(g_DriverWork.motion, kDriverSeatedMotion);
    Step(kReactionCurveLength - 1);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
}

TEST_F(ReactionTest, DeliveryWaitsForThePassengerUnlessItLeapsOut) {
    constexpr uint32_t kFirst = 0x0C830000u, kSecond = 0x0C831000u, kSpecial = 0x0C832000u;
    for (int i = 0; i < 8; ++i) {
        tables.SetDriver(kDriverSetDeliveryFirst, i, {kFirst, 0, -1, -1});
        tables.SetDriver(kDriverSetDeliverySecond, i, {kSecond, 0, -1, -1});
    }
    tables.SetMotion(kMotionSetClimbSpecial, 3, kSpecial);
    UseTables(tables);
    for (uint32_t at : {kFirst, kSecond}) {
        Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kReactionCurveLength, {}, {})));
    }
    for (bool special : {false, true}) {
        resetDriver();
        g_DriverWork.flags |= kDriverPassengerAboard;
        PersonWork p;
        initPerson(&p, 30, 1);
        p.state = kPersonGetOut;
        p.subState = 0;
        p.motion = special ? kSpecial : 0x0C840000u;
        startDriverReaction(kReactionDelivery, &p, 0);
        EXPECT_FALSE(g_DriverWork.flags & kDriverPassengerAboard);
        Step(15 + kReactionCurveLength + 5);
        if (special) {
            EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
            continue;
        }
        EXPECT_EQ(g_DriverWork.subState, 0);
        EXPECT_EQ(g_DriverWork.frame, static_cast<float>(kReactionCurveLength - 2));
        p.subState = 1;
        Step(1);
        EXPECT_EQ(g_DriverWork.subState, 1);
        EXPECT_EQ(g_DriverWork.motion, kSecond);
        Step(kReactionCurveLength - 1);
        EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    }
}

TEST_F(ReactionTest, ANewReactionRestartsTheBlend) {
    g_DriverWork.flags |= kDriverPassengerAboard;
    PersonWork p;
    initPerson(&p, 30, 1);
    p.flags |= kPersonNearDest;
    startDriverReaction(kReactionTalk, &p, 0);
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverTalkMotionA);
    EXPECT_EQ(g_DriverWork.targetFrame, 20.0f);
    EXPECT_EQ(g_DriverWork.blendLength, 20.0f);
    Step(5);
    EXPECT_EQ(g_DriverWork.blendFrame, 5.0f);
    startDriverReaction(kReactionCheer, nullptr, 0);
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverCheerMotion);
    EXPECT_EQ(g_DriverWork.blendFrame, 0.0f);
    EXPECT_EQ(g_DriverWork.blendLength, 15.0f);
    EXPECT_TRUE(g_DriverWork.flags & kDriverBlending);
    // The blend runs its 15 steps, then the one-shot plays to length - 1 and rests.
    Step(15);
    EXPECT_FALSE(g_DriverWork.flags & kDriverBlending);
    EXPECT_EQ(g_DriverWork.motion, kDriverCheerMotion);
    Step(kReactionCurveLength - 2);
    EXPECT_EQ(g_DriverWork.reaction, kReactionCheer);
    Step(1);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
}

TEST_F(ReactionTest, RestLookBackAndHorn) {
    Step(20);
    EXPECT_EQ(g_DriverWork.motion, kDriverSteerMotion);
    g_CarWork.steeringAngle = 3434;
    Step(1);
    EXPECT_NEAR(g_DriverWork.frame, 0.1f, 1e-5f);
    // Reverse gear at a standstill: looking back.
    g_CarWork.gear = 0;
    Step(1);
    EXPECT_EQ(g_DriverWork.reaction, kReactionLookBack);
    g_CarWork.gear = 1;
    g_CarWork.speed = 0.0f;
    Step(1);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    // The horn: frame 14 on, the sound at frame 22 by driver kind.
    g_PadState[0].pressEdges[PAD_BUTTON_Y] = 1;
    Step(1);
    g_PadState[0].pressEdges[PAD_BUTTON_Y] = 0;
    ASSERT_EQ(g_DriverWork.reaction, kReactionHorn);
    EXPECT_EQ(g_DriverWork.targetFrame, 14.0f);
    Step(2 + 8); // two frames of blend, then 14 -> 22
    EXPECT_EQ(g_SEQueues[0].count, 1);
    EXPECT_EQ(g_SEQueues[0].ids[0], 328105);
    Step(kReactionCurveLength);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
}

TEST_F(ReactionTest, RaceStartWaitsForItsCount) {
    startDriverReaction(kReactionRaceStart, nullptr, 300);
    const uint32_t wait = g_DriverWork.flags >> kDriverWaitShift;
    EXPECT_EQ(wait, static_cast<uint32_t>(kReactionCurveLength + 120));
    int frames = 0;
    while (g_DriverWork.subState == 0 && frames < 400) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(frames, 300 - static_cast<int>(wait));
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverStartMotions[0]);
    Step(15 + kReactionCurveLength - 1);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
}

TEST_F(ReactionTest, InitRaceWorldStartsTheRace) {
    g_RaceWork.countdown = 240;
    g_DoorActionFlags = 3;
    initRaceWorld();
    EXPECT_EQ(g_DriverWork.reaction, kReactionRaceStart);
    EXPECT_EQ(g_DriverWork.argument, 240);
    // The reset's rest blend toward the steering pose runs on under the race start's wait.
    EXPECT_TRUE(g_DriverWork.flags & kDriverBlending);
    EXPECT_EQ(g_DriverWork.blendLength, 15.0f);
    EXPECT_EQ(g_DriverWork.targetMotion, kDriverSteerMotion);
    Step(15);
    EXPECT_FALSE(g_DriverWork.flags & kDriverBlending);
    EXPECT_EQ(g_DriverWork.motion, kDriverSteerMotion);
    EXPECT_EQ(g_DriverWork.reaction, kReactionRaceStart);
    EXPECT_EQ(g_DoorActionFlags, 0);
    EXPECT_EQ(g_PeopleFrameCounter, 0);
    for (const PersonSlot& s : g_PersonSlots) EXPECT_EQ(s.person, nullptr);
    // The arena's challenges start at rest; Zorky Box 15, in the Arcade city, as a city race.
    play_mode = 2;
    course_kind = 2;
    initRaceWorld();
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    course_kind = 0;
    mini_game_number = 15;
    initRaceWorld();
    EXPECT_EQ(g_DriverWork.reaction, kReactionRaceStart);
    play_mode = 0;
    mini_game_number = 0;
    // Outside a real game the people's generator starts from 12345.
    game_mode = 0;
    initRaceWorld();
    EXPECT_EQ(getPersonSeed(), 12345u);
}

// A seated driver's motion holds his body pitched a quarter turn (the thighs along the taxi)
// and his chest back upright. In a still taxi his sway settles on that pose and he is drawn
// as his motion has him; a push along the taxi rocks the pitch, which comes back to rest.
TEST_F(ReactionTest, StillTaxisDriverKeepsHisMotionsSeat) {
    constexpr uint32_t kPelvisModel = 0x0C3C0000u, kChestModel = 0x0C3C0100u;
    tables.parts[1].models[kNodePelvis] = kPelvisModel;
    tables.parts[1].models[kNodeChest] = kChestModel;
    UseTables(tables);
    std::array<std::array<int32_t, 3>, 12> seated{};
    seated[kAngleBody] = {16384, 0, 0};
    seated[kAngleChest] = {0, 0, -16384};
    for (uint32_t at : {kDriverSteerMotion, kDriverResetMotion})
        Place(at, zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(kReactionCurveLength, {}, seated)));
    resetDriver();
    g_CarWork.steeringAngle = 0;
    auto drawnOf = [](uint32_t model) {
        for (const DrawnModel& d : Drawn())
            if (d.model == model) return d.matrix;
        ADD_FAILURE() << "not drawn";
        return TlMatrixIdentity();
    };
    // The pose as the motion has it, drawn where the driver sits.
    MotionPose plain{};
    startMotion(kDriverSteerMotion, &plain, 20.0f);
    Drawn().clear();
    tlPushIdentity();
    const TlMatrix frame = taxiBodyFrame();
    tlMultMatrix(&frame);
    drawPersonFromPose(&plain, 1);
    tlPopMatrix(1);
    const TlMatrix pelvis = drawnOf(kPelvisModel), chest = drawnOf(kChestModel);
    // The largest difference of two matrices, or of their turns alone.
    auto near = [](const TlMatrix& a, const TlMatrix& b, bool turnOnly = false) {
        float worst = 0.0f;
        for (int i = 0; i < 16; ++i)
            if (!turnOnly || (i < 11 && i % 4 != 3)) worst = std::max(worst, std::fabs(a.m[i] - b.m[i]));
        return worst;
    };
    Step(15); // the rest blend, drawn from the plain pose
    ASSERT_FALSE(g_DriverWork.flags & kDriverBlending);
    for (int i = 0; i < 60; ++i) {
        Drawn().clear();
        Step();
    }
    EXPECT_LT(near(drawnOf(kPelvisModel), pelvis), 1e-3f) << "the still taxi's driver sits as his motion";
    EXPECT_LT(near(drawnOf(kChestModel), chest), 1e-3f);
    // A push along the taxi (it speeds up, then rolls on steadily) rocks him and he settles.
    float z = 0.0f, speed = 0.0f;
    float rocked = 0.0f;
    for (int i = 0; i < 240; ++i) {
        if (i < 10) speed += 1.0f;
        z += speed;
        g_CarWork.position = {0.0f, 0.0f, z};
        Drawn().clear();
        Step();
        rocked = std::max(rocked, near(drawnOf(kPelvisModel), pelvis, true));
    }
    EXPECT_GT(rocked, 0.05f) << "the push moves him";
    EXPECT_LT(near(drawnOf(kPelvisModel), pelvis, true), 1e-3f) << "and he comes back to his seat";
}

TEST_F(ReactionTest, RiderSetAndPedalling) {
    // The rider's motions are program data: one curve motion for all six.
    tables.rider = zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(61, {}, {}));
    UseTables(tables);
    resetDriver();
    g_DriverWork.flags |= kDriverRider;
    startDriverReaction(kReactionRest, nullptr, 0);
    EXPECT_EQ(g_DriverWork.targetMotion, riderMotion(kRiderRide0));
    ASSERT_NE(riderMotion(kRiderRide0), 0u);
    Step(15);
    // Speed (the taxi's movement in the last frame) drives the pedals and the riding
    // sub-state; the step reads the movement measured the frame before, so each speed is
    // held for two frames.
    struct Case {
        float speed;
        int sub;
    } cases[] = {{1.0f, 1}, {1.5f, 1}, {3.0f, 0}, {6.5f, 2}, {0.05f, 0}};
    float z = 0.0f;
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) {
            z += c.speed;
            g_CarWork.position = {0, 0, z};
            Step(1);
        }
        EXPECT_EQ(g_DriverWork.subState, c.sub) << c.speed;
    }
    // The horn is a sound only.
    g_PadState[0].pressEdges[PAD_BUTTON_Y] = 1;
    Step(1);
    g_PadState[0].pressEdges[PAD_BUTTON_Y] = 0;
    EXPECT_EQ(g_DriverWork.reaction, kReactionRest);
    EXPECT_EQ(g_SEQueues[0].ids[0], 198825);
    // The crank and both pedals are drawn with the rider.
    Drawn().clear();
    Step(1);
    int crank = 0, pedals = 0;
    for (const DrawnModel& d : Drawn()) {
        crank += d.model == kCrankModel;
        pedals += d.model == kPedalModelA || d.model == kPedalModelB;
    }
    EXPECT_EQ(crank, 1);
    EXPECT_EQ(pedals, 2);
    // The rider has no horn reaction.
    startDriverReaction(kReactionHorn, nullptr, 0);
    Step(3);
}

TEST_F(ReactionTest, DestinationVoiceByCity) {
    // Every destination line and the driver's reply exist; which ones play is the rule.
    for (int i = 0; i < voiceLineSetCount(kVoiceSetDestArcade); ++i) tables.SetLine(kVoiceSetDestArcade, i, 1);
    for (int i = 0; i < voiceLineSetCount(kVoiceSetDestOriginal); ++i) tables.SetLine(kVoiceSetDestOriginal, i, 1);
    for (int i = 0; i < voiceLineSetCount(kVoiceSetDestReply); ++i) tables.SetLine(kVoiceSetDestReply, i, 3);
    UseTables(tables);
    PersonWork p;
    initPerson(&p, 30, 1);
    // The city's lines follow the course: Zorky Box 15 (play mode 2, Arcade city) names its
    // destinations with the Arcade city's lines; the arena's lines (none in these tables) only
    // in the arena.
    struct Case {
        int playMode, courseKind, id;
        bool passenger;
    } cases[] = {{0, 0, 0, true},  {0, 0, 8, false}, {0, 0, 11, false}, {0, 0, 14, false}, {0, 0, 15, true},
                 {0, 0, 32, true}, {1, 1, 0, true},  {1, 1, 1, false},  {1, 1, 5, false},  {1, 1, 6, true},
                 {1, 1, 27, true}, {2, 0, 0, true},  {2, 0, 8, false},  {2, 2, 0, false}};
    for (const Case& c : cases) {
        initVoiceChannels();
        play_mode = c.playMode;
        course_kind = c.courseKind;
        voiceDestination(&p, c.id);
        EXPECT_NE(g_VoiceChannels[1].script, nullptr) << c.playMode << " " << c.id; // the driver's reply
        EXPECT_EQ(g_VoiceChannels[2].script != nullptr, c.passenger)
            << c.playMode << " " << c.courseKind << " " << c.id;
    }
    play_mode = 0;
    course_kind = 0;
}

TEST_F(ReactionTest, StreetVoicesByVoiceType) {
    PersonWork p;
    initPerson(&p, 30, 1);
    struct Case {
        uint64_t voiceType;
        bool left;
        int volume, pan;
    } cases[] = {{0, false, 100, 15}, {1, true, 100, -15}, {2, false, 80, 15}, {6, true, 80, -15}};
    for (const Case& c : cases) {
        initVoiceChannels();
        p.flags = (p.flags & ~(kPersonVoiceTypeMask | kPersonLeftHalf)) | c.voiceType | (c.left ? kPersonLeftHalf : 0);
        voiceWalk(&p);
        ASSERT_NE(g_VoiceChannels[3].script, nullptr) << c.voiceType;
        EXPECT_EQ(g_VoiceChannels[3].script->voice, 102);
        EXPECT_EQ(g_VoiceChannels[3].volume, c.volume) << c.voiceType;
        EXPECT_EQ(g_VoiceChannels[3].user, c.pan) << c.voiceType;
    }
    // Silent while a passenger sits.
    initVoiceChannels();
    g_DriverWork.flags |= kDriverPassengerAboard;
    voiceWalk(&p);
    EXPECT_EQ(g_VoiceChannels[3].script, nullptr);
}

// A taxi body frame: yawed by `yaw` and rolled by `roll` (radians) about its position.
TlMatrix BodyFrame(float yaw, float roll) {
    const float cy = std::cos(yaw), sy = std::sin(yaw), cr = std::cos(roll), sr = std::sin(roll);
    TlMatrix m = TlMatrixIdentity();
    // rows: side, up, forward
    m.m[0] = cy * cr;
    m.m[1] = sr;
    m.m[2] = -sy * cr;
    m.m[4] = -cy * sr;
    m.m[5] = cr;
    m.m[6] = sy * sr;
    m.m[8] = sy;
    m.m[9] = 0.0f;
    m.m[10] = cy;
    return m;
}

bool SameBits(const TlVector& a, const TlVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class TaxiOutlineTest : public ReactionTest {
protected:
    void SetUp() override {
        ReactionTest::SetUp();
        // A long, uneven outline; one point without finite coordinates.
        for (int i = 0; i < kTaxiOutlinePoints; ++i)
            tables.outline[size_t(i)] = {-8.0f + 0.5f * float(i), 1.5f * float(i % 3), 22.0f - 1.3f * float(i)};
        tables.outline[5] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
        UseTables(tables);
        resetDriver();
    }
    struct Pose {
        TlVector at;
        float yaw, roll;
    };
    void StepTo(const Pose& p) {
        g_CarWork.position = p.at;
        g_CarWork.bodyMatrix = BodyFrame(p.yaw, p.roll);
        Step();
    }
};

TEST_F(TaxiOutlineTest, PointsAndMovesAreThoseOfEachStepWhicheverStepsReadThem) {
    const TaxiOutline& rest = taxiOutline();
    for (int i = 0; i < kTaxiOutlinePoints; ++i) {
        EXPECT_TRUE(SameBits(rest.points[i], {0, 0, 0}) && SameBits(rest.moves[i], {0, 0, 0})) << i;
    }
    const Pose poses[] = {{{100, 2, -300}, 0.0f, 0.0f},     {{103, 2, -299}, 0.1f, 0.0f},
                          {{107, 2.5f, -297}, 0.3f, 0.05f}, {{112, 3, -294}, 0.6f, 0.1f},
                          {{118, 3, -290}, 1.2f, 0.0f},     {{118, 3, -290}, 1.2f, 0.0f},
                          {{9000, -40, 7000}, 3.0f, -0.2f}, {{9004, -40, 7001}, 3.1f, -0.2f}};
    // Read on some steps only, twice on one: a step not read must still give the next its
    // moves.
    const bool read[] = {true, false, true, true, false, true, false, true};
    TlVector before[kTaxiOutlinePoints] = {};
    for (size_t k = 0; k < std::size(poses); ++k) {
        StepTo(poses[k]);
        TlVector now[kTaxiOutlinePoints];
        for (int i = 0; i < kTaxiOutlinePoints; ++i)
            now[i] = TlTransformCoord(tables.outline[size_t(i)], taxiBodyFrame());
        for (int pass = 0; read[k] && pass < (k == 2 ? 2 : 1); ++pass) {
            const TaxiOutline& o = taxiOutline();
            for (int i = 0; i < kTaxiOutlinePoints; ++i) {
                const TlVector move{now[i].x - before[i].x, now[i].y - before[i].y, now[i].z - before[i].z};
                EXPECT_TRUE(SameBits(o.points[i], now[i])) << "step " << k << " point " << i;
                EXPECT_TRUE(SameBits(o.moves[i], move)) << "step " << k << " point " << i;
            }
        }
        std::copy(std::begin(now), std::end(now), std::begin(before));
    }
}

TEST_F(TaxiOutlineTest, NoPositionAnOutlinePointReachesIsLeftOut) {
    // Yawed a quarter turn the outline's length lies along x; rolled, its height leans.
    const Pose poses[] = {{{0, 0, 0}, 0.0f, 0.0f},
                          {{-250, 10, 40}, 1.5707964f, 0.0f},
                          {{12000, -300, 8000}, 2.4f, 0.3f},
                          {{-31000, 5, -27000}, -0.7f, -0.4f}};
    constexpr float kReach = 15.0f;
    for (const Pose& pose : poses) {
        StepTo(pose);
        const TaxiOutline& o = taxiOutline();
        int reached = 0;
        for (int i = 0; i < kTaxiOutlinePoints; ++i) {
            if (i == 5) continue;
            // Positions just inside the reach of the point, in 26 directions.
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        if (dx == 0 && dy == 0 && dz == 0) continue;
                        const float len = std::sqrt(float(dx * dx + dy * dy + dz * dz));
                        const float r = 14.99f / len;
                        const TlVector p{o.points[i].x + r * dx, o.points[i].y + r * dy, o.points[i].z + r * dz};
                        const TlVector d{p.x - o.points[i].x, p.y - o.points[i].y, p.z - o.points[i].z};
                        if (!(d.x * d.x + d.y * d.y + d.z * d.z < kReach * kReach)) continue;
                        ++reached;
                        EXPECT_TRUE(mayReachTaxiOutline(p, kReach))
                            << "point " << i << " at " << p.x << ", " << p.y << ", " << p.z;
                    }
                }
            }
        }
        EXPECT_GT(reached, 30 * 20);
        // Well away from the taxi nothing is reached, and a position without a value reaches nothing.
        const TlVector c = pose.at;
        for (const TlVector& far :
             {TlVector{c.x + 80, c.y, c.z}, TlVector{c.x, c.y - 60, c.z}, TlVector{c.x, c.y, c.z - 90}})
            EXPECT_FALSE(mayReachTaxiOutline(far, kReach));
        EXPECT_FALSE(mayReachTaxiOutline({std::numeric_limits<float>::quiet_NaN(), c.y, c.z}, kReach));
    }
}

} // namespace
