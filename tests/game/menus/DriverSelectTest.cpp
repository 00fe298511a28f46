// Driver select on the fixed-step clock: the steering's auto-repeat inside the four drivers,
// the bike row, the state table from the decision to the race (per driver), the hidden
// shoulder sequences and leaving back to the front end.
#include "tests/game/menus/MenuEngineKit.h"

#include <functional>

#include "game/menus/DriverSelect.h"
#include "game/menus/DriverSelectScene.h"
#include "game/menus/HelpOptions.h"
#include "game/world/CarWork.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/RaceHud.h"

using menutest::MenuEngineFixture;

namespace {

// Opens driver select in SetUp and then advances it by hand: Tick feeds one frame of made-up pad
// state straight to CarSelectFrame, while the pedal test goes through the inherited Frame so that
// the real pad read is part of the run.
class DriverSelectTest : public MenuEngineFixture {
protected:
    // Several tests call SetUp and TearDown again inside their loops, on top of the calls gtest
    // makes. SetUp then runs twice before the first TearDown, and TearDown runs once more after
    // the last, so both must bear being repeated.
    void SetUp() override {
        MenuEngineFixture::SetUp();
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = 5;
        SpecialValues[0] = 0;
        SpecialValues[1] = 1;
        SpecialValues[2] = 1;
        SpecialValues[3] = 0;
        g_PadSteer = g_PadAccel = g_PadBrake = 0.0f;
        // Must come after the switches and the pedals above: CarSelectInit works out expert and
        // variant from SpecialValues and the held buttons, and with these values they start at 0.
        CarSelectInit();
    }
    // One select frame with this frame's pad: held and newly pressed bits, the steering.
    static void Tick(uint32_t held = 0, uint32_t pressed = 0, float steer = 0.0f) {
        // A newly pressed button counts as held in the same frame, so a test passes it in pressed
        // alone.
        g_PadState[0].held = held | pressed;
        g_PadState[0].pressed = pressed;
        g_PadSteer = steer;
        CarSelectFrame(0);
    }
    // Frames until the select state changes; the count, or -1 past the limit.
    static int FramesToNextState(int limit = 400) {
        // Ticks with nothing held or pressed, so the state moves by its own timers. The frame on
        // which the change happens is counted: a state that ends on the first Tick gives 1.
        const int from = CarSelectState;
        for (int i = 1; i <= limit; ++i) {
            Tick();
            if (CarSelectState != from) return i;
        }
        // No wait is negative, so a state that never ends fails the caller's comparison instead of
        // hanging the test.
        return -1;
    }
};

TEST_F(DriverSelectTest, HeldSteeringRepeatsInsideTheFourDrivers) {
    EXPECT_EQ(g_CarSelect.driver, 0);
    Tick(0, 0, -1.0f);
    EXPECT_EQ(g_CarSelect.driver, 0) << "left of the first driver stays";
    int movedAt[3] = {};
    int moves = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const int before = g_CarSelect.driver;
        Tick(0, 0, 1.0f);
        ASSERT_LE(g_CarSelect.driver, 3);
        // The moves < 3 check guards the array, which has room for the three steps from driver 0
        // to driver 3.
        if (g_CarSelect.driver != before && moves < 3) movedAt[moves++] = frame;
    }
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(movedAt[0], 0) << "the first move is at once";
    EXPECT_EQ(movedAt[1], kSteerRepeatFirst);
    EXPECT_EQ(movedAt[2], kSteerRepeatFirst + kSteerRepeatNext);
    EXPECT_EQ(g_CarSelect.driver, 3);
    // The steering is back at 0 in these two frames, so the pad's own direction bits are tested:
    // right stops at the last driver just as held steering does.
    Tick(0, kPadBitRight);
    EXPECT_EQ(g_CarSelect.driver, 3);
    Tick(0, kPadBitLeft);
    EXPECT_EQ(g_CarSelect.driver, 2) << "a new press moves at once";
}

TEST_F(DriverSelectTest, TheBikeRowNeedsTheUnlock) {
    Tick(0, kPadBitUp);
    EXPECT_EQ(g_CarSelect.bikeShown, 0);
    g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x1;
    Tick(0, kPadBitUp);
    EXPECT_EQ(g_CarSelect.bikeShown, 1);
    EXPECT_GT(g_CarSelect.carRowSlide, 0);
    Tick(0, 0, 1.0f);
    EXPECT_EQ(g_CarSelect.driver, 0) << "no move while the car row slides";
    // Lets the slide run out before the next press, since the row takes no toggle while it is
    // moving.
    for (int i = 0; i < 20; ++i) Tick();
    Tick(0, kPadBitDown);
    EXPECT_EQ(g_CarSelect.bikeShown, 0);
}

TEST_F(DriverSelectTest, TheBikeButtonSlidesTheRowAsThePadDoes) {
    g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x1;
    // Each way the row takes, by the pad and by the touch button: the row starts the same
    // slide and runs it down to rest in as many frames.
    struct Case {
        const char* name;
        std::function<void()> show, hide;
    } const kCases[] = {
        {"pad", [] { Tick(0, kPadBitUp); }, [] { Tick(0, kPadBitDown); }},
        {"button",
         [] {
             // The pad changes the row inside a select frame and the button outside one. The Tick
             // after it gives both ways one frame run before counting starts, which the comparison
             // of framesToRest relies on.
             ToggleDriverBike();
             Tick();
         },
         [] {
             ToggleDriverBike();
             Tick();
         }},
    };
    int framesToRest[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kCases[i].name);
        SetUp();
        g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x1;
        kCases[i].show();
        EXPECT_EQ(g_CarSelect.bikeShown, 1);
        EXPECT_GT(g_CarSelect.carRowSlide, 0) << "the bike row comes in from the side";
        // A second press while the row is on its way changes nothing.
        ToggleDriverBike();
        EXPECT_EQ(g_CarSelect.bikeShown, 1);
        // The limit of 100 ends the loop if the row never comes to rest.
        while (g_CarSelect.carRowSlide != 0 && framesToRest[i] < 100) {
            Tick();
            ++framesToRest[i];
        }
        kCases[i].hide();
        EXPECT_EQ(g_CarSelect.bikeShown, 0);
        EXPECT_LT(g_CarSelect.carRowSlide, 0) << "the taxis come back from the other side";
    }
    EXPECT_EQ(framesToRest[0], framesToRest[1]);
    EXPECT_GT(framesToRest[0], 5);
}

TEST_F(DriverSelectTest, StatesFromTheDecisionToTheRaceFollowEachDriver) {
    for (int driver = 0; driver < 4; ++driver) {
        SetUp();
        ChooseDriver(driver);
        Tick(0, kPadBitA);
        ASSERT_EQ(CarSelectState, 1) << driver;
        // Each count starts on the frame right after the previous change. A further Tick between
        // these checks would make the next count one short.
        EXPECT_EQ(FramesToNextState(), kDriverReactionWait[driver]) << driver;
        ASSERT_EQ(CarSelectState, 2);
        EXPECT_EQ(g_CarSelect.blendFrames, kDriverBlendFrames[driver]);
        EXPECT_EQ(FramesToNextState(), kDriverBlendFrames[driver]) << driver;
        ASSERT_EQ(CarSelectState, 3);
        // The chosen motion plays its frames (none without the scene's table, as here) and
        // holds its end for 19.
        EXPECT_EQ(FramesToNextState(), getDriverMotionFrames(driver, 1) + kChosenMotionHold) << driver;
        EXPECT_EQ(CarSelectState, 4) << "the how-to-play pages follow";
        EXPECT_EQ(LoadingHowToPlayPage, 0);
        EXPECT_EQ(LoadingHowToPlayPageCount, kHowToPlayLastPage + 1);
        EXPECT_EQ(g_CarSelect.driver, driver);
        EXPECT_EQ(g_PlayerDriverIndex, driver) << "the race sets up the chosen driver's taxi";
        TearDown();
    }
}

TEST_F(DriverSelectTest, PagesSwitchedOffLeadStraightToTheRace) {
    set_option_bits(OPTF_HOWTO_OFF, 1);
    Tick(0, kPadBitA);
    // Stops at state 4 as well as 5, so if the pages do open the check below sees 4 and fails.
    for (int i = 0; i < 300 && CarSelectState != 5 && CarSelectState != 4; ++i) Tick();
    EXPECT_EQ(CarSelectState, 5);
}

TEST_F(DriverSelectTest, TheChosenBikeAddsFour) {
    g_SaveData.bytes[kSaveOptionsOffset + OPT_UNLOCK] = 0x1;
    ChooseDriver(2);
    Tick(0, kPadBitUp);
    // Pressed on the frame right after the bike row was called in, so the decision is taken while
    // the row may still be sliding.
    Tick(0, kPadBitA);
    EXPECT_EQ(g_CarSelect.bikeChosen, 1);
    for (int i = 0; i < 300 && CarSelectState < 4; ++i) Tick();
    // The taxi drivers are 0 to 3 and the same drivers on the bike 4 to 7: driver 2 becomes 2 + 4
    // = 6.
    EXPECT_EQ(g_CarSelect.driver, 6);
    EXPECT_EQ(g_PlayerDriverIndex, 6);
}

TEST_F(DriverSelectTest, HiddenSequences) {
    struct Case {
        const char* name;
        // One pair per frame, in the order Tick takes them. The {0, 0} pairs are frames with
        // everything let go, which separate one shoulder press from the next.
        std::vector<std::pair<uint32_t, uint32_t>> frames; // held, pressed
        int state;
        int variant;
    } cases[] = {
        {"first then second shoulder confirms",
         {{0, kPadBitLeftShoulder}, {0, 0}, {0, kPadBitRightShoulder}, {0, 0}},
         1,
         0},
        {"the other order does not", {{0, kPadBitRightShoulder}, {0, 0}, {0, kPadBitLeftShoulder}, {0, 0}}, 0, 0},
        {"the second pressed while the first is held does not",
         {{0, kPadBitLeftShoulder}, {kPadBitLeftShoulder, kPadBitRightShoulder}, {0, 0}},
         0,
         0},
        {"the first shoulder held with A marks the variant", {{kPadBitLeftShoulder, kPadBitA}}, 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const auto& f : c.frames) Tick(f.first, f.second);
        EXPECT_EQ(CarSelectState, c.state) << c.name;
        EXPECT_EQ(g_CarSelect.variant, c.variant) << c.name;
        TearDown();
    }
}

TEST_F(DriverSelectTest, SpecialSwitchesAndHeldButtonsSetTheFlags) {
    EXPECT_EQ(g_CarSelect.expert[0], 0);
    EXPECT_EQ(g_CarSelect.expert[1], 0);
    SpecialValues[1] = 0; // the arrow switched off
    SpecialValues[3] = 1; // another day
    // The switches are read when the scene opens, so it is opened again to take the new values.
    CarSelectInit();
    EXPECT_EQ(g_CarSelect.expert[0], 1);
    EXPECT_EQ(g_CarSelect.expert[1], 0);
    EXPECT_EQ(g_CarSelect.variant, 1);
    // The race reads them as the HUD's options: no arrows, destination mark shown.
    EXPECT_EQ(NoArrowsOption, 1);
    EXPECT_EQ(NoDestMarkOption, 0);
    // With the arrow switched back on, expert[0] falls to 0, and expert[1] can then come from the
    // buttons held while the scene opens.
    SpecialValues[1] = 1;
    g_PadState[0].held = kPadBitStart | kPadBitLeftShoulder;
    CarSelectInit();
    EXPECT_EQ(g_CarSelect.expert[0], 0);
    EXPECT_EQ(g_CarSelect.expert[1], 1);
    EXPECT_EQ(NoArrowsOption, 0);
    EXPECT_EQ(NoDestMarkOption, 1);
}

// The pedals as the pad read gives them: the controller's trigger bytes through read_pads.
TEST_F(DriverSelectTest, APedalDecidesOnlyOnceBothWereLetGo) {
    const struct {
        const char* name;
        size_t trigger;
    } cases[] = {{"accelerator", kTlPadTriggerAOffset}, {"brake", kTlPadTriggerBOffset}};
    for (const auto& c : cases) {
        SetUp();
        TlPadPort* port = tlPadGetPort(0);
        auto pedal = [&](uint8_t value) {
            port->bytes[c.trigger] = value;
            port->bytes[c.trigger + 1] = 0;
        };
        // Held down from before the scene opened: it decides nothing, however long.
        pedal(255);
        for (int i = 0; i < 30; ++i) Frame([] { CarSelectFrame(0); });
        EXPECT_EQ(CarSelectState, 0) << c.name;
        pedal(0);
        // The select frame has to see the pedal up once. Going from 0 to 255 without this frame in
        // between would look like the same long hold.
        Frame([] { CarSelectFrame(0); });
        EXPECT_EQ(CarSelectState, 0) << c.name;
        pedal(255);
        Frame([] { CarSelectFrame(0); });
        EXPECT_EQ(CarSelectState, 1) << c.name << " pressed after the release decides";
        // Both pedals must be up before one decides, so an accelerator left at 255 would hold back
        // the brake's case.
        pedal(0);
        TearDown();
    }
}

TEST_F(DriverSelectTest, TheNameTakesTheChosenDriversColourThroughThePrinter) {
    for (int driver = 0; driver < 4; ++driver) {
        ChooseDriver(driver);
        // The colour reaches the printer when a select frame runs, not when the driver is chosen.
        Tick();
        EXPECT_EQ(getPrintBackColor(), kDriverColors[driver]) << driver;
    }
    // The loop ends on driver 3, so this pins the last entry of kDriverColors to a fixed value,
    // where the loop compares against the table itself.
    EXPECT_EQ(getPrintBackColor(), 0xFFF3A028u);
}

TEST_F(DriverSelectTest, LeavingReturnsToTheFrontEndAtDepthTwo) {
    // Depth and voice flag start at values other than the expected ones, so the checks below show
    // that leaving sets them.
    MenuPaths[kFrontEndPath].depth = 3;
    DriverSelectVoiceFlag = 0;
    EXPECT_NE(g_HudState.flags & HUD_DRIVER_SELECT, 0u) << "the HUD marks driver select while it runs";
    LeaveDriverSelect();
    EXPECT_EQ(game_mode, GAME_MODE_FRONT_END);
    EXPECT_EQ(game_sub_state, 0);
    EXPECT_EQ(MenuPaths[kFrontEndPath].depth, 2);
    EXPECT_EQ(DriverSelectVoiceFlag, 1);
    EXPECT_EQ(g_HudState.flags & HUD_DRIVER_SELECT, 0u);
}

} // namespace
