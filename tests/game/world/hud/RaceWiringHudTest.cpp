// The HUD as the race wires it: the clock set-up the race runs binds the panels to the
// race's record and the player car, and a delivery through the ride rules hands the HUD's
// tally the time that was left. No binding here is the test's own.
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/rides/GameClock.h"
#include "tests/game/world/hud/HudFixture.h"

namespace {

using namespace hudtest;

constexpr int32_t kGearClick = 2985;

class RaceWiringHudTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        StartRealRace();
        MenuPaths[kFrontEndPath].index[2] = 0; // the arcade rule
        g_RaceWork = RaceWork{};
        g_CarWork = CarWork{};
        // The race set-up's order: the HUD, then the clock, then the car.
        initHud();
        initGameClock();
        g_CarWork.gear = 1;
        TakeEffects();
    }
    void TearDown() override {
        reset_event_heap();
        game_mode = 0;
        HudFixture::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ClearSprites();
            drawHud();
            exec_events();
        }
    }
};

TEST_F(RaceWiringHudTest, TheClockSetUpBindsTheRaceRecordAndTheCarsGear) {
    const HudState& h = g_HudState;
    EXPECT_EQ(h.clock, &g_RaceWork.gameClock);
    EXPECT_EQ(h.pendingBonus, &g_RaceWork.pendingBonus);
    EXPECT_EQ(h.money, &g_RaceWork.money);
    EXPECT_EQ(h.rideEarnings, &g_RaceWork.rideEarnings);
    EXPECT_EQ(h.gear, &g_CarWork.gear);
    EXPECT_NE(h.flags & HUD_CLOCK, 0u);
}

TEST_F(RaceWiringHudTest, TheGearClicksWhenTheCarGoesInAndOutOfReverse) {
    struct Step {
        const char* what;
        int32_t gear;
        int clicks;
    };
    const Step steps[] = {
        {"the car set-up's first gear: no click at the start", 1, 0},
        {"up through the forward gears: no click", 3, 0},
        {"into reverse", 0, 1},
        {"held in reverse", 0, 0},
        {"out of reverse", 1, 1},
    };
    for (const Step& s : steps) {
        g_CarWork.gear = s.gear;
        Frames(2);
        EXPECT_EQ(CountOf(TakeEffects(), kGearClick), s.clicks) << s.what;
    }
}

TEST_F(RaceWiringHudTest, TheTallyCountsDownTheSecondsLeftAtTheDropOff) {
    RaceWork& r = g_RaceWork;
    r.gameClock = 6000;
    r.customerAboard = 1;
    r.slowLimit = 300;
    r.fastLimit = 900;
    r.rideTimer = 1234; // 20.6 seconds left
    bindRideHud(&r.rideTimer);
    Frames(12); // the panel slides in
    ASSERT_EQ(g_HudState.rideState, 2);

    EXPECT_EQ(finishRide(nullptr), 2);
    EXPECT_EQ(r.rideTimeBonus, 12340);
    EXPECT_EQ(r.rideTimer, 0) << "the ride is over";
    EXPECT_EQ(g_HudState.rideState, 3);
    EXPECT_EQ(g_HudState.rideFrozenTimer, 1259) << "the time left, up to the next whole second";

    // It counts down, two seconds a frame, from 20 s to nothing.
    int frames = 0;
    int32_t last = g_HudState.rideFrozenTimer;
    bool fell = true;
    while (g_HudState.rideFrozenTimer >= 1 && frames < 100) {
        Frames(1);
        fell = fell && g_HudState.rideFrozenTimer < last;
        last = g_HudState.rideFrozenTimer;
        ++frames;
    }
    EXPECT_TRUE(fell);
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 43);
    EXPECT_EQ(r.rideTimer, 0) << "the tally never writes the seconds back into the ride timer";
}

} // namespace
