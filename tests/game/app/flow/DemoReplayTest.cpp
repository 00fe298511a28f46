// The replay recorder and its playback on a flat course, the highlight rules, the demo
// tables and their car records, the timelines, and damaged replay images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "game/app/flow/DemoReplay.h"
#include "game/app/flow/GameLinksSetup.h"
#include "game/world/WorldMath.h"
#include "game/world/citylife/Crowds.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/rides/Customers.h"
#include "game/world/traffic/Traffic.h"
#include "tests/game/world/taxi/TaxiFixture.h"
#include "game/emulation/pad/TlPad.h"
#include "platform/time/HostClock.h"
#include "tests/support/FixedStepHost.h"
#include "tools/kit/KitDemo.h"
#include "tools/kit/TableFileWriter.h"

namespace {

using taxitest::Pad;

uint8_t* Entry(int frame) {
    return static_cast<uint8_t*>(tlToHostAddress(uintptr_t(kReplayBufferAddress + kReplayEntryBytes * frame)));
}
uint8_t* Buffer() { return Entry(0); }

struct CarTrace {
    float x, y, z, speed;
    uint16_t yaw;
    int32_t random;
    bool operator==(const CarTrace& o) const {
        return x == o.x && y == o.y && z == o.z && speed == o.speed && yaw == o.yaw && random == o.random;
    }
};

class DemoReplayTest : public taxitest::TaxiTest {
protected:
    void SetUp() override {
        savedNoController_ = NoGameControllerFlag;
        TaxiTest::SetUp();
        // The taxi records and replays its drive through the flow's links.
        InstallGameLinks();
        clearDemoTables();
        replay_control(REPLAY_IDLE);
        g_CustomerAboardFlag = 0;
        set_replay_customer(-1);
        demo_time = 0;
        demo_start_variant = 0;
    }
    void TearDown() override {
        replay_control(REPLAY_IDLE);
        clearDemoTables();
        g_CustomerAboardFlag = 0;
        demo_time = 0;
        TaxiTest::TearDown();
        // The flow's other tests start from the boot's values.
        NoGameControllerFlag = savedNoController_;
    }
    uint8_t savedNoController_ = 1;
    // Starts recording (or playback) as the race start does, with the world seed of a race.
    void BeginReplay(int state) {
        setWorldSeed(12345);
        replay_control(REPLAY_RESET);
        replay_control(5);
        replay_control(state);
    }
    static Pad Drive(int frame) {
        Pad p;
        p.drive = true;
        p.accel = frame < 250 ? 1.0f : 0.3f;
        p.steer = frame > 120 ? 0.6f * std::sin(float(frame) * 0.05f) : 0.0f;
        p.brake = (frame / 70) % 4 == 3 ? 0.5f : 0.0f;
        return p;
    }
    CarTrace Trace() {
        const CarWork& c = g_CarWork;
        return {c.position.x, c.position.y, c.position.z, c.speed, c.yaw, worldRand()};
    }
};

TEST_F(DemoReplayTest, ARecordedDriveReplaysToTheSameCarTrace) {
    FlatRoad();
    game_mode = GAME_MODE_TITLE; // no highlight bookkeeping: an entry every frame
    StartRace();
    BeginReplay(REPLAY_RECORDING);
    SettleAndRelease();
    const TlVector start = g_CarWork.position;
    std::vector<CarTrace> recorded;
    for (int f = 0; f < 400; ++f) {
        Frame(Drive(f));
        recorded.push_back(Trace());
    }
    const int32_t frames = getReplayFrame();
    EXPECT_EQ(frames, 460);
    EXPECT_GT(std::fabs(g_CarWork.position.x - start.x) + std::fabs(g_CarWork.position.z - start.z), 200.0f);

    // Same course, same start, the pads left alone: only the entries drive the car.
    StartRace();
    BeginReplay(REPLAY_PLAYBACK);
    Frames(60, Pad{});
    g_CarWork.controlState = kCarControlReleaseRequested;
    std::vector<CarTrace> replayed;
    for (int f = 0; f < 400; ++f) {
        Frame(Pad{});
        replayed.push_back(Trace());
    }
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i) ASSERT_TRUE(replayed[i] == recorded[i]) << "frame " << i;
    EXPECT_EQ(getReplayFrame(), frames);
    EXPECT_EQ(replay_control(0), REPLAY_PLAYBACK);
}

TEST_F(DemoReplayTest, EntriesRoundTripAndDamagedOnesAreRefused) {
    const ReplayEntry good{-0.5f, 1.0f, 0.25f, kReplayShift1Held | kReplayShift2Pressed, 0x7FFF};
    uint8_t bytes[kReplayEntryBytes];
    encodeReplayEntry(good, bytes);
    EXPECT_EQ(bytes[12], 0x10);
    EXPECT_EQ(bytes[14], 0x20);
    ReplayEntry back{};
    ASSERT_TRUE(decodeReplayEntry(bytes, &back));
    EXPECT_EQ(back.steering, -0.5f);
    EXPECT_EQ(back.buttons, good.buttons);
    EXPECT_EQ(back.random, 0x7FFF);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ReplayEntry damaged[] = {
        {nan, 0, 0, 0, 0},  {1.5f, 0, 0, 0, 0},  {0, -0.1f, 0, 0, 0},
        {0, 0, 2.0f, 0, 0}, {0, 0, 0, 0x40u, 0}, {0, 0, 0, 0, 0x8000},
        {0, 0, 0, 0, -1},   {0, nan, 0, 0, 0},   {0, 0, std::numeric_limits<float>::infinity(), 0, 0},
    };
    for (const ReplayEntry& d : damaged) {
        encodeReplayEntry(d, bytes);
        ReplayEntry out = good;
        EXPECT_FALSE(decodeReplayEntry(bytes, &out));
        EXPECT_EQ(out.random, good.random); // untouched
    }
}

TEST_F(DemoReplayTest, PlaybackStopsCleanlyAtADamagedOrMissingEntry) {
    std::memset(Buffer(), 0, kReplayBufferBytes);
    uint8_t bytes[kReplayEntryBytes];
    encodeReplayEntry({0.3f, 0.7f, 0.0f, kReplayShift2Held, 5}, bytes);
    for (int f = 0; f < 50; ++f) std::memcpy(Entry(f), bytes, kReplayEntryBytes);
    std::memset(Entry(50), 0xFF, kReplayEntryBytes); // as a short image leaves the rest
    encodeReplayEntry({-0.9f, 1.0f, 0.0f, kReplayShift2Held, 5}, bytes);
    std::memcpy(Entry(51), bytes, kReplayEntryBytes); // a good entry after the damage
    BeginReplay(REPLAY_PLAYBACK);
    for (int f = 0; f < 50; ++f) replay_control(5);
    EXPECT_EQ(g_PadSteer, 0.3f);
    EXPECT_EQ(g_PadState[0].buttons[1], 1);
    // The damaged entry ends the playback: the input rests, and it stays a playback, so the
    // live pad (read afresh every frame) never reaches the car.
    for (int f = 0; f < 3; ++f) {
        g_PadSteer = -1.0f; // what read_pads leaves from a live pad held left
        g_PadAccel = 1.0f;
        g_PadState[0].buttons[1] = 1;
        EXPECT_EQ(replay_control(5), REPLAY_PLAYBACK);
        EXPECT_EQ(g_PadSteer, 0.0f);
        EXPECT_EQ(g_PadAccel, 0.0f);
        EXPECT_EQ(g_PadState[0].buttons[1], 0);
        EXPECT_EQ(isReplayPlayback(), 1);
        EXPECT_EQ(getReplayFrame(), 50) << "nothing past the damage is read";
    }

    // A replay image that is not there leaves nothing playable.
    std::memset(Buffer(), 0, kReplayBufferBytes);
    EXPECT_EQ(load_replay_image("recNoSuch.BIN"), 1);
    BeginReplay(REPLAY_PLAYBACK);
    g_PadSteer = 1.0f;
    EXPECT_EQ(replay_control(5), REPLAY_PLAYBACK);
    EXPECT_EQ(g_PadSteer, 0.0f);
    EXPECT_EQ(getReplayFrame(), 0);
}

// The shipped demo drives are corrected by hand at fixed frames of their playback; the
// recorded input passes unchanged everywhere else.
TEST_F(DemoReplayTest, DemoPlaybackTakesTheHandCorrectionsOfItsFrames) {
    uint8_t bytes[kReplayEntryBytes];
    encodeReplayEntry({0.3f, 0.7f, 0.0f, 0, 5}, bytes);
    for (int f = 0; f < kReplayMaxFrames; ++f) std::memcpy(Entry(f), bytes, kReplayEntryBytes);
    struct Case {
        int set;
        int frame;
        float steer;
        float accel;
    };
    const Case cases[] = {
        {kDemoKindArcade, 799, 0.3f, 0.7f},    {kDemoKindArcade, 800, 0.3f, 0.0f},
        {kDemoKindArcade, 831, 0.3f, 0.0f},    {kDemoKindArcade, 832, -0.67f, 0.0f},
        {kDemoKindArcade, 837, -0.67f, 0.0f},  {kDemoKindArcade, 838, 0.1f, 0.0f},
        {kDemoKindArcade, 850, 0.1f, 0.0f},    {kDemoKindArcade, 851, 0.3f, 0.0f},
        {kDemoKindArcade, 864, 0.3f, 0.0f},    {kDemoKindArcade, 865, 0.3f, 0.7f},
        {kDemoKindArcade, 875, 0.1f, 0.7f},    {kDemoKindArcade, 1300, -1.0f, 0.7f},
        {kDemoKindArcade, 4168, 0.0f, 0.7f},   {kDemoKindArcade, 4272, 0.15f, 0.7f},
        {kDemoKindArcade, 4468, -0.5f, 0.7f},  {kDemoKindArcade, 4608, 0.0f, 0.7f},
        {kDemoKindArcade, 4609, 0.3f, 0.7f},   {kDemoKindOriginal, 1671, 0.3f, 0.7f},
        {kDemoKindOriginal, 1672, 0.3f, 0.0f}, {kDemoKindOriginal, 1902, 0.3f, 0.0f},
        {kDemoKindOriginal, 1903, 0.3f, 0.7f}, {kDemoKindOriginal, 832, 0.3f, 0.7f},
    };
    for (const int set : {kDemoKindArcade, kDemoKindOriginal}) {
        course_kind = set == kDemoKindArcade ? COURSE_ARCADE : COURSE_ORIGINAL;
        select_demo_set(set);
        BeginReplay(REPLAY_PLAYBACK);
        std::vector<std::pair<float, float>> played;
        for (int f = 0; f < 4700; ++f) {
            replay_control(5);
            played.emplace_back(g_PadSteer, g_PadAccel);
        }
        for (const Case& c : cases) {
            if (c.set != set) continue;
            EXPECT_EQ(played[size_t(c.frame)].first, c.steer) << "set " << set << " frame " << c.frame;
            EXPECT_EQ(played[size_t(c.frame)].second, c.accel) << "set " << set << " frame " << c.frame;
        }
    }
    course_kind = COURSE_ARCADE;
}

TEST_F(DemoReplayTest, RandomReplayImagesNeverReadPastTheBuffer) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        uint8_t* b = Buffer();
        for (uint32_t i = 0; i < kReplayBufferBytes; ++i) b[i] = uint8_t(rng() & (round == 0 ? 0x00 : 0xFF));
        BeginReplay(REPLAY_PLAYBACK_CAR_ONLY);
        for (int f = 0; f < kReplayMaxFrames + 10; ++f) replay_control(5);
        EXPECT_LE(getReplayFrame(), kReplayMaxFrames);
        EXPECT_EQ(replay_control(0), REPLAY_PLAYBACK_CAR_ONLY);
        EXPECT_EQ(g_PadSteer, 0.0f);
    }
}

// The ending as the race mode runs it: the demo world with the replay flag set, one cut per
// highlight. A playback that ran out (a damaged entry here) holds the car's input at rest
// until the next cut, which plays its highlight's entries back again; the live pad, held
// hard left with the accelerator down all along, never drives the car.
TEST_F(DemoReplayTest, EachEndingCutPlaysBackAfterARunOutPlayback) {
    FlatRoad();
    StartRace();
    std::memset(Buffer(), 0, kReplayBufferBytes);
    BeginReplay(REPLAY_RECORDING);
    Pad recorded;
    recorded.steer = 0.25f;
    recorded.accel = 0.5f;
    recorded.drive = true;
    auto takeHighlightOf = [&](int customer) {
        const int32_t before = getHighlightCount();
        set_replay_customer(customer);
        g_CustomerAboardFlag = 1;
        for (int guard = 0; guard < 400 && getHighlightCount() == before; ++guard) Frame(recorded);
        g_CustomerAboardFlag = 0;
        ASSERT_EQ(getHighlightCount(), before + 1);
    };
    Frames(179, recorded);
    takeHighlightOf(5);
    Frames(299, recorded);
    takeHighlightOf(6);
    Frames(100, recorded);
    const std::vector<DemoStep> steps = getDemoTimeline(kDemoKindEnding);
    const int32_t first = steps[0].frame, second = steps[1].frame;
    ASSERT_GT(second, first + 100);
    const int32_t damaged = first + 40;
    std::memset(Entry(damaged), 0xFF, kReplayEntryBytes);

    replay_flag = 1;
    run_demo_timeline(-1);
    init_demo_race(0, 0);
    select_demo_set(kDemoKindEnding);
    Pad live;
    live.steer = -1.0f;
    live.accel = 1.0f;
    live.drive = true;
    int cuts = 0;
    for (int f = 0; f <= second + 30; ++f) {
        demo_time = f;
        if (run_demo_timeline(kDemoKindEnding) == 1) {
            ++cuts;
            continue;
        }
        const int32_t playing = getReplayFrame();
        Frame(live);
        ASSERT_EQ(isReplayPlayback(), 1) << "demo time " << f;
        if (cuts == 0) continue;
        const bool restingAfterDamage = cuts == 1 && playing >= damaged;
        ASSERT_EQ(g_PadSteer, restingAfterDamage ? 0.0f : 0.25f) << "demo time " << f << ", cut " << cuts;
        ASSERT_EQ(g_PadAccel, restingAfterDamage ? 0.0f : 0.5f) << "demo time " << f << ", cut " << cuts;
    }
    EXPECT_EQ(cuts, 2);
    EXPECT_GT(getReplayFrame(), second + 20) << "the second cut read its highlight's entries";
    replay_flag = 0;
}

// A group spawned in the race goes with the event heap at the demo start; the demo start
// frees its point and its pedestrians too, so groups spawn again in the ending and its cuts.
TEST_F(DemoReplayTest, ADemoStartFreesTheCrowdsTheRaceLeft) {
    FlatRoad();
    StartRace();
    CrowdTables t;
    t.arcade.assign(kArcadeCrowdPoints, CrowdPoint{{0.0f, 0.0f, 50000.0f}, 0, 10, 0, 0});
    t.arcade[5] = CrowdPoint{{0.0f, 0.0f, -1200.0f}, 0, 10, 6, 0};
    setCrowdTables(t);
    // The taxi stands at the origin travelling along -z with the point 1200 ahead.
    auto groupSpawns = [] {
        g_CarWork.position = {0.0f, 0.0f, 0.0f};
        g_CarWork.travelHeading = 0x8000;
        g_CarWork.areaIndex = 0;
        g_CarWork.roadPathIndex = 0;
        // The view the camera left looks the same way.
        tlSelectMatrixStack(TL_MATRIX_VIEW);
        tlLoadIdentity();
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        tlLoadIdentity();
        tlUpdateModelView();
        setFrustumFov(60.0f);
        updateCrowds();
        return isCrowdPointUsed(5) == 1;
    };
    initCrowds(70);
    replay_flag = 1;
    // The race leaves a group with its members placed and the budget spent; then the ending
    // starts, and the next demo start follows the ending's own groups the same way.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the ending after the race" : "the demo start after the ending");
        ASSERT_TRUE(groupSpawns());
        CrowdLive = 70;
        init_demo_race(0, 0);
        EXPECT_EQ(CrowdLive, 0);
        EXPECT_EQ(CrowdLimit, 70);
        EXPECT_EQ(isCrowdPointUsed(5), 0);
    }
    EXPECT_TRUE(groupSpawns());
    replay_flag = 0;
    setCrowdTables(CrowdTables{});
}

// Traffic spawns only once the recorder has been reset by a race or demo start; the same
// switch answers the world's replay query for bit 1 of its flags.
TEST_F(DemoReplayTest, TheRecorderResetTurnsTheTrafficSwitchOn) {
    TrafficSwitch = 0;
    EXPECT_EQ(0, replayFlagSet(2));
    start_replay(1);
    EXPECT_EQ(0, TrafficSwitch) << "a race frame's call leaves it";
    start_replay(0);
    EXPECT_EQ(1, TrafficSwitch);
    EXPECT_EQ(1, replayFlagSet(2));
    EXPECT_EQ(1, replayFlagSet(3));
    EXPECT_EQ(0, replayFlagSet(1)) << "bit 1 clear";
    EXPECT_EQ(0, replayFlagSet(0));
}

TEST_F(DemoReplayTest, RecordingStopsWritingAtFrame5400) {
    game_mode = GAME_MODE_TITLE;
    std::memset(Buffer(), 0xEE, kReplayBufferBytes);
    BeginReplay(REPLAY_RECORDING);
    g_PadSteer = -1.0f;
    for (int f = 0; f < kReplayMaxFrames + 20; ++f) replay_control(5);
    ReplayEntry e{};
    EXPECT_TRUE(decodeReplayEntry(Entry(kReplayMaxFrames - 1), &e));
    EXPECT_EQ(e.steering, -1.0f);
    EXPECT_EQ(Entry(kReplayMaxFrames)[0], 0xEE);

    // Played back with the same seed, every entry's random value is the one the world
    // generator gives at that frame.
    setWorldSeed(12345);
    for (int f = 0; f < 300; ++f) {
        ASSERT_TRUE(decodeReplayEntry(Entry(f), &e));
        ASSERT_EQ(e.random, worldRand()) << f;
    }
}

TEST_F(DemoReplayTest, HighlightsWaitForTheHoldAndARidingMarkedCustomer) {
    std::memset(Buffer(), 0, kReplayBufferBytes);
    g_CarWork.position = {10.0f, 2.0f, 30.0f};
    g_PlayerDriverIndex = 2;
    BeginReplay(REPLAY_RECORDING);
    replay_control(5); // frame 0: the first hold starts
    EXPECT_EQ(getHighlightHold(), 179);
    set_replay_customer(7);
    g_CustomerAboardFlag = 1;
    std::vector<int32_t> taken;
    for (int f = 0; f < 4000; ++f) {
        const int32_t before = getHighlightCount();
        replay_control(5);
        if (getHighlightCount() != before) {
            taken.push_back(getReplayFrame() - 1);
            set_replay_customer(7); // the next ride
        }
    }
    ASSERT_EQ(taken.size(), size_t(kHighlightMax));
    EXPECT_EQ(taken[0], 180);
    for (size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(taken[i] - taken[i - 1], 301) << i;
    const int32_t end = getReplayFrame();
    replay_control(5);
    EXPECT_EQ(getReplayFrame(), end); // after the eleventh nothing more is recorded

    course_kind = COURSE_ARCADE;
    const std::vector<DemoStep>& ending = getDemoTimeline(kDemoKindEnding);
    ASSERT_EQ(ending.size(), size_t(kEndingSteps));
    for (int n = -1; n < kHighlightMax - 1; ++n) {
        const DemoStep& s = ending[size_t(n + 1)];
        EXPECT_EQ(s.frame, taken[size_t(n + 1)]);
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.slot, 41 + n);
        EXPECT_EQ(s.cameraType, 4);
        EXPECT_EQ(s.personId, 24 + n);
        EXPECT_EQ(s.positionIndex, 7);
        EXPECT_GE(s.personA, 0);
        EXPECT_LE(s.personA, 2);
        EXPECT_EQ(s.personB, 12345);
        const DemoSnapshot* slot = getDemoSnapshotSlot(0, 41 + n);
        EXPECT_EQ(slot->valid, 1);
        EXPECT_EQ(slot->driverIndex, 2);
        EXPECT_EQ(slot->car.position.z, 30.0f);
    }
    EXPECT_EQ(ending[11].frame, kDemoStepNever);
}

TEST_F(DemoReplayTest, NoHighlightWithoutAMarkedCustomerAboard) {
    std::memset(Buffer(), 0, kReplayBufferBytes);
    BeginReplay(REPLAY_RECORDING);
    for (int f = 0; f < 180; ++f) replay_control(5);
    const int32_t frame = getReplayFrame();
    g_CustomerAboardFlag = 1; // aboard but not marked
    for (int f = 0; f < 10; ++f) replay_control(5);
    EXPECT_EQ(getReplayFrame(), frame);
    g_CustomerAboardFlag = 0;
    set_replay_customer(3); // marked but not aboard
    replay_control(5);
    EXPECT_EQ(getHighlightCount(), -1);
    g_CustomerAboardFlag = 1;
    replay_control(5);
    EXPECT_EQ(getHighlightCount(), 0);
    // The destination lands in the position table, 4 over the ground toward the car.
    FlatRoad();
    ASSERT_EQ(Load(), 1);
    g_CarWork.position = {500.0f, 0.0f, 0.0f};
    const TlVector dest{100.0f, 0.0f, 0.0f};
    add_replay_destination(24, 3, 1, 777u, &dest);
    select_demo_set(kDemoKindEnding);
    const TlVector& p = getDemoPositions()[3];
    EXPECT_FLOAT_EQ(p.x, 150.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    const DemoStep& s = getDemoTimeline(kDemoKindEnding)[0];
    EXPECT_EQ(s.personA, 1);
    EXPECT_EQ(s.personB, 777);
}

// A console record built word by word: driver 3, body at (1, 2, 3), handling tables of
// set 1, car at (4, 5, 6) heading 0x4000, closing word 0xABCD.
std::vector<uint8_t> HandBuiltRecord() {
    zvtools::TableFileWriter::Record r;
    std::vector<uint32_t> w(kCarSnapshotWords, 0);
    auto f = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    w[0] = 3;
    w[1] = f(1.0f), w[2] = f(2.0f), w[3] = f(3.0f);
    w[15] = f(1.0f);
    w[17] = f(1.0f);
    w[28] = kWheelMountTableAddress + 0x30, w[29] = kContactPointTableAddress + 0x30;
    w[30] = kModelListTableAddress + 0x38;
    w[31] = f(4.0f), w[32] = f(5.0f), w[33] = f(6.0f);
    w[34] = 0x40000000u; // pitch 0 (low half), yaw 0x4000 (high half)
    w[239] = 0xABCD;
    for (uint32_t v : w) r.U32(v);
    return r.bytes();
}

TEST_F(DemoReplayTest, SnapshotRecordsConvertBothWays) {
    const std::vector<uint8_t> record = HandBuiltRecord();
    DemoSnapshot s{};
    ASSERT_EQ(demoSnapshotFromBytes(record.data(), record.size(), &s), kCarSnapshotOk);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.driverIndex, 3);
    EXPECT_EQ(s.closingWord, 0xABCDu);
    EXPECT_EQ(s.car.body.position.y, 2.0f);
    EXPECT_EQ(s.car.position.z, 6.0f);
    EXPECT_EQ(s.car.yaw, 0x4000);
    EXPECT_EQ(s.car.basis.forward.z, 1.0f);
    EXPECT_EQ(s.car.wheelMounts, kWheelMountTable[1]);
    EXPECT_EQ(s.car.body.basis, &s.car.basis);
    uint8_t back[kCarSnapshotWords * 4];
    demoSnapshotToBytes(s, back);
    EXPECT_EQ(0, std::memcmp(back, record.data(), record.size()));

    DemoSnapshot untouched{};
    untouched.driverIndex = 9;
    EXPECT_EQ(demoSnapshotFromBytes(record.data(), record.size() - 4, &untouched), kCarSnapshotTooShort);
    std::vector<uint8_t> bad = record;
    bad[28 * 4] = 0x44; // a wheel table address that names nothing
    EXPECT_EQ(demoSnapshotFromBytes(bad.data(), bad.size(), &untouched), kCarSnapshotUnknownTable);
    EXPECT_EQ(untouched.driverIndex, 9);
}

// A demo table file from the kit's writer, with the given Arcade steps.
std::vector<uint8_t> DemoFile(const std::vector<DemoStep>& steps, bool withCars = true) {
    zvtools::TableFileWriter w;
    using R = zvtools::TableFileWriter::Record;
    for (const char* city : {"ARCADE", "HX"}) {
        const std::string c = city;
        w.Begin("DemoCars_" + c, kCarSnapshotWords * 4);
        std::vector<uint8_t> rec = HandBuiltRecord();
        for (int i = 0; i < (withCars ? kDemoSnapshots : kDemoSnapshots - 1); ++i) {
            const float x = float(100 * i);
            std::memcpy(&rec[31 * 4], &x, 4);
            w.Row(rec);
        }
        w.Begin("DemoSteps_" + c, 32);
        for (const DemoStep& s : steps)
            w.Row(R().I32(s.frame)
                      .I32(s.kind)
                      .I32(s.slot)
                      .I32(s.cameraType)
                      .I32(s.personId)
                      .I32(s.positionIndex)
                      .I32(s.personA)
                      .I32(s.personB));
        w.Begin("DemoPositions_" + c, 12);
        for (int i = 0; i < 4; ++i) w.Row(R().F32(float(i)).F32(7.0f).F32(0.0f));
        w.Begin("DemoPrefetch_" + c, 16);
    }
    return w.Build();
}

TEST_F(DemoReplayTest, DemoTablesSelectSnapshotsAndPositions) {
    const std::vector<DemoStep> steps = {
        {0, 0, 5, -1, 0, 0, 0, 0}, {60, 1, 0, 1, 0, 2, 0, 0}, {120, 0, 39, 0, 0, 3, 0, 0}};
    std::vector<std::string> errors;
    ASSERT_TRUE(setDemoTables(DemoFile(steps), &errors)) << (errors.empty() ? "" : errors[0]);
    course_kind = COURSE_ARCADE;
    select_demo_set(kDemoKindArcade);
    DemoSnapshotPoint point{};
    ASSERT_EQ(get_demo_snapshot(kDemoKindArcade, 0, &point), 1);
    EXPECT_EQ(point.position.x, 500.0f);
    EXPECT_EQ(point.closingWord, 0xABCDu);
    ASSERT_EQ(get_demo_snapshot(kDemoKindArcade, 2, &point), 1);
    EXPECT_EQ(point.position.x, 3900.0f);
    EXPECT_EQ(get_demo_snapshot(kDemoKindArcade, 3, &point), 0);  // past the timeline
    EXPECT_EQ(get_demo_snapshot(kDemoKindArcade, 41, &point), 0); // steps above 40
    ASSERT_NE(get_demo_start_position(), nullptr);
    EXPECT_EQ(get_demo_start_position()->y, 7.0f);

    // Broken files: a step naming a highlight slot or a missing position, too few cars,
    // a file cut short. None leaves a table behind.
    const std::vector<std::vector<uint8_t>> broken = {
        DemoFile({{0, 0, 45, 0, 0, 0, 0, 0}}), DemoFile({{0, 0, 1, 0, 0, 9, 0, 0}}), DemoFile(steps, false), [&] {
            std::vector<uint8_t> b = DemoFile(steps);
            b.resize(b.size() / 2);
            return b;
        }()};
    for (const std::vector<uint8_t>& b : broken) {
        EXPECT_FALSE(setDemoTables(b, &errors));
        EXPECT_FALSE(errors.empty());
        EXPECT_TRUE(getDemoTimeline(kDemoKindArcade).empty());
    }
    // The kit's own file reads whole.
    EXPECT_TRUE(setDemoTables(zvkit::BuildDemoTables(), &errors)) << (errors.empty() ? "" : errors[0]);
}

TEST_F(DemoReplayTest, CameraStepsFireOnTheDemoClock) {
    const std::vector<DemoStep> steps = {
        {10, 1, 0, 2, 0, 1, 0, 0}, {25, 1, 0, 0, 0, 2, 0, 0}, {40, 1, 0, 3, 0, 3, 0, 0}};
    std::vector<std::string> errors;
    ASSERT_TRUE(setDemoTables(DemoFile(steps), &errors));
    course_kind = COURSE_ARCADE;
    select_demo_set(kDemoKindArcade);
    g_PlayerDriverIndex = 2;
    run_demo_timeline(-2);
    g_PlayerDriverIndex = 0;
    run_demo_timeline(-1);
    EXPECT_EQ(g_PlayerDriverIndex, 2);
    EXPECT_EQ(demo_time, 0);
    BeginReplay(REPLAY_PLAYBACK);
    std::memset(Buffer(), 0, kReplayBufferBytes);
    struct Expect {
        int32_t time;
        int step;
    };
    const Expect table[] = {{0, 0}, {9, 0}, {10, 1}, {24, 1}, {25, 2}, {39, 2}, {40, 3}, {100, 3}};
    for (const Expect& e : table) {
        replay_control(5); // the replay frame leaves 0, so the clock is not rewound
        demo_time = e.time;
        EXPECT_EQ(run_demo_timeline(kDemoKindArcade), 0) << e.time;
        EXPECT_EQ(getDemoStepNumber(), e.step) << e.time;
    }
    run_demo_timeline(-1);
    EXPECT_EQ(getDemoStepNumber(), 0);
    EXPECT_EQ(getReplayFrame(), 0);
}

TEST_F(DemoReplayTest, TheEndingCutsToEachHighlight) {
    FlatRoad();
    StartRace();
    std::memset(Buffer(), 0, kReplayBufferBytes);
    BeginReplay(REPLAY_RECORDING);
    for (int f = 0; f < 181; ++f) replay_control(5);
    g_CarWork.position = {321.0f, 1.0f, -40.0f};
    g_CarWork.yaw = 0x1234;
    set_replay_customer(5);
    g_CustomerAboardFlag = 1;
    replay_control(5);
    ASSERT_EQ(getHighlightCount(), 0);
    g_CustomerAboardFlag = 0;
    for (int f = 0; f < 20; ++f) replay_control(5);

    // The ending: the race's car moved on; the cut puts it back where the highlight was.
    g_CarWork.position = {0.0f, 1.0f, 0.0f};
    g_PlayerDriverIndex = 1;
    run_demo_timeline(-2);
    replay_flag = 1;
    run_demo_timeline(-1);
    init_demo_race(0, 0);
    select_demo_set(kDemoKindEnding);
    EXPECT_EQ(replay_control(0), REPLAY_PLAYBACK);
    EXPECT_EQ(getReplayFrame(), 0);
    int cutAt = -1;
    for (int f = 0; f < 400 && cutAt < 0; ++f) {
        demo_time = f;
        if (run_demo_timeline(kDemoKindEnding) == 1) cutAt = f;
        replay_control(5);
    }
    EXPECT_EQ(cutAt, 180);
    EXPECT_EQ(getDemoStepNumber(), 1);
    EXPECT_EQ(g_CarWork.position.x, 321.0f);
    EXPECT_EQ(g_CarWork.yaw, 0x1234);
    EXPECT_EQ(g_CarWork.body.basis, &g_CarWork.basis);
    EXPECT_EQ(g_PlayerDriverIndex, 1); // the ending keeps the race's driver, not the slot's
    EXPECT_EQ(getReplayFrame(), 181);  // jumped to the step's frame, then one entry played
    run_demo_timeline(kDemoKindEnding);
    EXPECT_EQ(getHighlightFlag(), 1);
    replay_flag = 0;
}

// The demo clock is one float sum of 1.2 per frame on the fixed step and on the real
// clock alike, so a timeline step fires on the same frame either way. The sum drifts off
// the exact 6/5 of the frames (it truncates one short now and then), which is the count a
// step of the shipped timelines was timed against.
TEST(DemoClockTest, DemoTimeIsTheFloatSumOfSixFifthsOnEveryClock) {
    const int32_t savedKind = display_kind;
    for (const bool fixed : {true, false}) {
        if (fixed) zvtest::StartFixedStepHost();
        tlPadInit();
        display_kind = 2;
        demo_time = 0;
        float sum = 0.0f;
        int differs = 0;
        for (int64_t n = 1; n <= 2 * kReplayMaxFrames; ++n) {
            sync_system_state();
            if (fixed) zvp::HostClock::BeginFrame();
            sum = n == 1 ? 1.2f : sum + 1.2f;
            ASSERT_EQ(demo_time, int32_t(sum)) << (fixed ? "fixed step, frame " : "real time, frame ") << n;
            if (demo_time != int32_t(n * 6 / 5)) ++differs;
        }
        EXPECT_GT(differs, 0) << "the float sum never left 6/5 of the frames: the case shows nothing";
        demo_time = 0; // rewound by a timeline: counting starts over
        sync_system_state();
        EXPECT_EQ(demo_time, 1);
        demo_time = 0;
        tlPadFree();
        if (fixed) zvtest::EndFixedStepHost();
    }
    display_kind = savedKind;
}

} // namespace
