/*
 * Checks how a passenger seated in the taxi reacts to talk cues, crashes, the driver, stunts and a
 * ride timer that runs out. SeatedTest builds one customer by hand and steps it directly, in the
 * order ridingStep, then updatePerson; tests that need to see a choice before the person's motion
 * moves on call just one of the two. The reaction shows in the person's subState, speech in voice
 * channel 2. Inputs arrive through shared globals such as g_RaceWork, g_CarWork, g_TaxiHistory and
 * g_DriverWork, so tests that change them often put them back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/world/people/PeopleFixture.h"
#include "tests/game/world/rides/CourseFixture.h"

namespace ridestest {
namespace {

// Among these limits just 300 and 180 lead to a fidget, each to its own one; 240, 60 and 0 lead to
// the look.
TEST(SeatedPassengerRules, WorriedFollowUpBySlowLimit) {
    struct Case {
        int32_t slowLimit;
        int next;
    };
    const Case cases[] = {{300, kRideFidgetA}, {0, kRideLook}, {180, kRideFidgetB}, {240, kRideLook}, {60, kRideLook}};
    for (const Case& c : cases) EXPECT_EQ(worriedFollowUp(c.slowLimit), c.next) << c.slowLimit;
}

TEST(SeatedPassengerRules, RideTimerScalePulse) {
    struct Case {
        const char* name;
        int32_t timer;
        float scale, result;
    };
    const Case cases[] = {
        {"growing part of the second", 240, 0.5f, 0.51f},
        {"easing back", 215, 0.7f, 0.698f},
        {"beat", 226, 0.9f, 0.56f},
        {"beat peak", 227, 0.9f, 0.62f},
        {"last 60-frame pattern frame", 180, 0.9f, 0.91f},
        {"30-frame pattern from 179", 179, 0.9f, 0.5f},
        {"30-frame peak", 172, 0.9f, 0.64f},
        {"zero", 0, 0.9f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(rideTimerPulse(c.timer, c.scale), c.result, 1e-5f) << c.name;
}

// The motion sets and the content table must agree on the row count, which the demo test below
// also uses to fill a whole table.
TEST(SeatedPassengerRules, RideMotionSetsCoverTheTable) { EXPECT_EQ(rideMotionRows(), kRideMotionRows); }

// A customer seated in the taxi, outside the event list.
class SeatedTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        UseContent(RideContent());
        // The customer member has no initializer, so its bytes are cleared here before any field
        // is set. The cast to void* marks the raw clear of a class object as intended.
        std::memset(static_cast<void*>(&customer), 0, sizeof customer);
        spot.state = kSpotRiding;
        zone = {1, 0.0f, 0.0f, 5000.0f, 50, 200.0f};
        // Spot and zone are members of the same fixture, so these pointers stay valid as long as
        // the customer does.
        customer.spot = &spot;
        customer.destination = &zone;
        customer.state = 2;
        // The person is initialized first, then linked to its customer, and only then put in the
        // ride state, so that the state change finds a complete person.
        initPerson(&customer.person, 30, 1);
        customer.person.owner = &customer;
        setPersonState(&customer.person, kPersonRide, nullptr, &g_PassengerRecord);
        g_RaceWork.slowLimit = 300;
        // Well above the slow limit, so a test starts with an unworried customer. Frame does not
        // call updateGameClock, so tests that need less time write the timer themselves.
        g_RaceWork.rideTimer = 1000;
        g_RaceWork.clockPhase = kClockPhaseRunning;
        game_mode = GAME_MODE_IN_GAME;
    }
    // The person gives up its slot while the course set up by the base fixture still exists.
    void TearDown() override {
        releasePersonSlot(&customer.person);
        CourseTest::TearDown();
    }
    // One frame of the seated customer: the riding step, then the person's own step.
    void Frame() {
        ridingStep(&customer);
        updatePerson(&customer.person);
    }
    int Reaction() const { return customer.person.subState; }
    CustomerSpot spot{};
    DestZone zone{};
    CustomerEvent customer;
};

// A ready customer with the first-talk flag speaks at once and loses the flag. After that the
// counter decides: from 418 one step brings it to 419 without a talk, and the next step, the
// 420th, starts one. Inside the destination zone the same count of 419 starts nothing.
TEST_F(SeatedTest, TalksWhenReadyOnTheFirstTalkAndEvery420Frames) {
    PersonWork& p = customer.person;
    p.flags |= kPersonFirstTalk;
    Frame(); // idle: ready
    ASSERT_TRUE(p.flags & kPersonReady);
    // The riding step runs alone here, so the reaction it picks is read before updatePerson can
    // advance it.
    ridingStep(&customer);
    EXPECT_EQ(Reaction(), kRideTalk);
    EXPECT_FALSE(p.flags & kPersonFirstTalk);
    startRideReaction(&p, kRideIdle);
    p.flags |= kPersonReady;
    p.talkCounter = 418;
    ridingStep(&customer);
    EXPECT_EQ(Reaction(), kRideIdle);
    ridingStep(&customer); // the counter reads 419
    EXPECT_EQ(Reaction(), kRideTalk);
    startRideReaction(&p, kRideIdle);
    p.talkCounter = 419;
    p.flags |= kPersonInZone;
    ridingStep(&customer);
    EXPECT_EQ(Reaction(), kRideIdle) << "no talk inside the destination zone";
}

// Button X asks for a talk outside the arena in a real game: mini-game 15 rides in the
// Arcade city, and the ending replay runs the in-game mode without being a real game.
TEST_F(SeatedTest, ButtonXTalksOutsideTheArenaInARealGame) {
    PersonWork& p = customer.person;
    const struct {
        const char* name;
        int32_t playMode, courseKind, miniGame, replay;
        bool talks;
    } cases[] = {
        {"Arcade city", 0, COURSE_ARCADE, 0, 0, true},
        {"Original city", 1, COURSE_ORIGINAL, 0, 0, true},
        {"mini-game 15 in the Arcade city", 2, COURSE_ARCADE, 15, 0, true},
        {"an arena mini-game", 2, COURSE_ARENA, 9, 0, false},
        {"the ending replay", 0, COURSE_ARCADE, 0, 1, false},
    };
    for (const auto& c : cases) {
        play_mode = c.playMode;
        course_kind = c.courseKind;
        mini_game_number = c.miniGame;
        replay_flag = c.replay;
        startRideReaction(&p, kRideIdle);
        // Ready, with the first talk used up and the counter far from 420, so the button is the
        // one thing left that can start a talk.
        p.flags = (p.flags | kPersonReady) & ~kPersonFirstTalk;
        p.talkCounter = 10;
        g_PadState[0].pressEdges[2] = 1;
        ridingStep(&customer);
        // The press is an edge that lasts one frame, and nothing in this test steps the pad, so it
        // is taken back by hand.
        g_PadState[0].pressEdges[2] = 0;
        EXPECT_EQ(Reaction() == kRideTalk, c.talks) << c.name;
    }
    // These mode words are plain globals and would carry the last case, a replay, into whatever
    // runs next.
    play_mode = 0;
    course_kind = COURSE_ARCADE;
    mini_game_number = 0;
    replay_flag = 0;
}

// The impact is the acceleration along the taxi's nose, negative when it is slowed. With a crash
// contact, -1 does nothing, -3 gives a voice but no motion, and -5 and -7 start the crash
// reaction. Contact 0x10000 is the bump kind and moves a customer even with no impact at all.
TEST_F(SeatedTest, CrashLevelsFromTheImpact) {
    struct Case {
        const char* name;
        uint32_t contacts;
        float impact;
        int reaction;
    };
    const Case cases[] = {
        {"a light knock", 0x2u, -1.0f, kRideIdle},
        {"level 0: a voice only", 0x2u, -3.0f, kRideIdle},
        {"level 1", 0x2u, -5.0f, kRideCrash},
        {"level 2", 0x80000000u, -7.0f, kRideCrash},
        {"a bump of the other kind", 0x10000u, 0.0f, kRideBump},
    };
    for (const Case& c : cases) {
        // Each case starts from idle, otherwise a reaction left by the one before could pass for a
        // new one.
        startRideReaction(&customer.person, kRideIdle);
        g_CarWork.body.contactMask = c.contacts;
        g_TaxiHistory.forward = {0.0f, 0.0f, 1.0f};
        g_TaxiHistory.acceleration = {0.0f, 0.0f, c.impact};
        ridingStep(&customer);
        EXPECT_EQ(Reaction(), c.reaction) << c.name;
    }
    g_CarWork.body.contactMask = 0;
}

// A later talk's words follow its pointing: the direction it points on the way, or that the
// destination is close.
TEST_F(SeatedTest, TalkLineFollowsThePointingMotion) {
    peopletest::PeopleTableContent people;
    // Line k of every voice type plays script 2k: a voice of id k + 1 followed by the end.
    people.scripts.clear();
    // Each pass adds two entries, a voice and its end mark, which is why line k starts at entry
    // 2k.
    for (int k = 0; k < 9; ++k) {
        people.scripts.push_back({k + 1, 0, 10});
        people.scripts.push_back({0, 0, 0});
    }
    for (int i = 0; i < voiceLineSetCount(kVoiceSetRideReaction); ++i)
        people.SetLine(kVoiceSetRideReaction, i, 2 * (i % 9));
    std::vector<std::string> errors;
    ASSERT_TRUE(setPeopleTables(people.Build(), &errors));
    struct Case {
        const char* name;
        uint16_t heading; // toward the routing target, the taxi facing 0
        bool nearDestination;
        int line;
    };
    const Case cases[] = {
        {"straight on", 0x0000, false, 0},       {"ahead, a little turned", 0x2000, false, 1},
        {"a quarter turn", 0x4000, false, 2},    {"behind, a quarter and more", 0x6000, false, 3},
        {"right behind", 0x8000, false, 4},      {"behind, the other side", 0xA000, false, 5},
        {"the other quarter", 0xC000, false, 6}, {"ahead, the other side", 0xE000, false, 7},
        {"just ahead, near", 0x0000, true, 8},   {"behind, near", 0x8000, true, 8},
    };
    PersonWork& p = customer.person;
    g_CarWork.yaw = 0;
    for (const Case& c : cases) {
        // Silences the previous case first, so that a script found on the channel must come from
        // this talk.
        stopVoice(2);
        g_PassengerRecord.heading = c.heading;
        p.flags &= ~(kPersonFirstTalk | kPersonNearDest);
        if (c.nearDestination) p.flags |= kPersonNearDest;
        startRideReaction(&p, kRideTalk);
        ASSERT_NE(g_VoiceChannels[2].script, nullptr) << c.name;
        EXPECT_EQ(g_VoiceChannels[2].script->voice, c.line + 1) << c.name;
    }
    stopVoice(2);
    clearPeopleTables();
}

// The demo timelines' passenger shows a riding customer's collision and look-back reactions,
// silently, and a collision only when it is hard; a customer in the same crash speaks.
TEST_F(SeatedTest, DemoPassengerReactsToHardCollisionsAndTheDriverLookingBackSilently) {
    // Ride motions that last, so that a reaction is still running after the frame's step,
    // and crash voices for every voice type.
    constexpr uint32_t kMotion = 0x0C979000u;
    // One constant motion is placed in emulated memory and every row of the ride table points to
    // it, so whichever reaction is chosen has a motion to play.
    const std::vector<uint8_t> motion = zvtools::WriteCurveMotion(zvtools::ConstantCurveMotion(61, {}, {}));
    std::memcpy(tlToHostAddress(uintptr_t(kMotion)), motion.data(), motion.size());
    RideContent content;
    content.rideMotions.assign(kRideMotionRows, kMotion);
    UseContent(content);
    peopletest::PeopleTableContent people;
    people.scripts = {{7, 0, 10}, {0, 0, 0}};
    // Every crash line plays the same script. With voices available for all types, an empty
    // channel in the demo cases means that nobody asked for one, not that there was nothing to
    // say.
    for (int i = 0; i < voiceLineSetCount(kVoiceSetCrash); ++i) people.SetLine(kVoiceSetCrash, i, 0);
    std::vector<std::string> errors;
    ASSERT_TRUE(setPeopleTables(people.Build(), &errors));

    struct Case {
        const char* name;
        uint32_t contacts;
        float impact;
        int32_t driverReaction;
        int reaction;
    };
    // The order matters: the last case needs the look-back reaction started by the case before it.
    // The soft bump shows the difference from a riding customer, who would react to it.
    const Case cases[] = {
        {"a hard crash", 0x2u, -5.0f, 0, kRideCrash},
        {"a harder crash", 0x80000000u, -7.0f, 0, kRideCrash},
        {"a level-0 knock", 0x2u, -3.0f, 0, kRideIdle},
        {"a hard bump", 0x10000u, -5.0f, 0, kRideBump},
        {"a soft bump", 0x10000u, 0.0f, 0, kRideIdle},
        {"the driver looks back", 0, 0.0f, kReactionLookBack, kRideLookBack},
        {"the driver looks ahead again", 0, 0.0f, 0, kRideLookForward},
    };
    g_CarWork.speed = 2.0f; // driving: the demo passenger stays aboard
    EventNode* node = spawnDemoPerson(30, 1, 0, 7);
    ASSERT_NE(node, nullptr);
    PersonWork* demo = &demoPersonWork(node)->person;
    g_TaxiHistory.forward = {0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        // Restarts from idle just when the case brings a contact or a driver reaction. The last
        // case has neither, so the passenger is still looking back and can be seen to turn
        // forward.
        if (c.contacts != 0 || c.driverReaction != 0) startRideReaction(demo, kRideIdle);
        stopVoice(2);
        g_CarWork.body.contactMask = c.contacts;
        g_TaxiHistory.acceleration = {0.0f, 0.0f, c.impact};
        g_DriverWork.reaction = c.driverReaction;
        // The demo passenger lives in the event list, so it is stepped by running the events and
        // not by ridingStep.
        exec_events();
        EXPECT_EQ(demo->subState, c.reaction) << c.name;
        EXPECT_EQ(g_VoiceChannels[2].script, nullptr) << c.name;
    }
    g_CarWork.body.contactMask = 0;
    g_DriverWork.reaction = 0;
    // The person is stored inside the event node, so its slot is released and the global pointer
    // cleared before the node is killed.
    releasePersonSlot(demo);
    g_CurrentPassenger = nullptr;
    kill_event(node);

    // The control case: the same contact and impact as the first demo case, now on a riding
    // customer, must start a voice. It also proves that the crash lines set up above can be heard.
    startRideReaction(&customer.person, kRideIdle);
    g_CarWork.body.contactMask = 0x2u;
    g_TaxiHistory.acceleration = {0.0f, 0.0f, -5.0f};
    ridingStep(&customer);
    EXPECT_EQ(Reaction(), kRideCrash);
    EXPECT_NE(g_VoiceChannels[2].script, nullptr) << "the customer's crash voice";
    g_CarWork.body.contactMask = 0;
    stopVoice(2);
    clearPeopleTables();
}

// The impact a passenger feels is the taxi's change of speed along its nose, as the driver's
// step keeps it frame by frame: a taxi that stops dead throws it about, one that drives on
// through the same contact does not.
TEST_F(SeatedTest, TheImpactComesFromTheTaxiHistoryTheDriverStepKeeps) {
    // No acceleration is written by hand here. Three driver steps at z = 0, 10 and 20 build up a
    // steady 10 per step, and the last one either stays at 20, a change of -10, or goes on to 30,
    // a change of 0. The contact is the same in both cases.
    struct Case {
        const char* name;
        float lastStep; // the taxi's last move along z, after steps of 10
        int reaction;
    };
    const Case cases[] = {{"stopped dead", 0.0f, kRideCrash}, {"driving on", 10.0f, kRideIdle}};
    for (const Case& c : cases) {
        // Both the driver and the taxi history are reset, or the jump back to z = 0 would count as
        // a violent move in the second case.
        resetDriver();
        g_TaxiHistory = TaxiHistory{};
        float z = 0.0f;
        for (int i = 0; i < 3; ++i, z += 10.0f) {
            g_CarWork.position = {0.0f, 0.0f, z};
            stepDriver();
        }
        // The loop has already advanced z to 30, so 10 is taken off to get back to the last
        // position before the final move is added.
        g_CarWork.position = {0.0f, 0.0f, z - 10.0f + c.lastStep};
        stepDriver();
        startRideReaction(&customer.person, kRideIdle);
        g_CarWork.body.contactMask = 0x2u;
        ridingStep(&customer);
        EXPECT_EQ(Reaction(), c.reaction) << c.name;
    }
    g_CarWork.body.contactMask = 0;
}

// The worried motion holds for 60 person steps and hands over on step 61 to the follow-up chosen
// by the slow limit. The riding step is left out so that it cannot start another reaction in
// between.
TEST_F(SeatedTest, WorriedPassengerByTheSlowLimit) {
    struct Case {
        int32_t slowLimit;
        int next;
    };
    for (const Case& c : {Case{300, kRideFidgetA}, Case{0, kRideLook}}) {
        g_RaceWork.slowLimit = c.slowLimit;
        // Puts the timer just under the limit, 299 for 300, and at 0 when there is no limit.
        g_RaceWork.rideTimer = c.slowLimit > 0 ? c.slowLimit - 1 : 0;
        customer.person.flags &= ~kPersonTimerOut;
        startRideReaction(&customer.person, kRideWorried);
        for (int i = 0; i < 60; ++i) updatePerson(&customer.person);
        EXPECT_EQ(Reaction(), kRideWorried) << c.slowLimit;
        updatePerson(&customer.person);
        EXPECT_EQ(Reaction(), c.next) << c.slowLimit;
    }
}

// With no time left, a frightened passenger goes on to leave by itself: it gets the timer-out and
// walking-off flags, is no longer the current passenger, and ends in the leave reaction.
TEST_F(SeatedTest, TimedOutPassengerLeavesAndFinishes) {
    g_RaceWork.rideTimer = 0;
    PlaceTaxi(0.0f, 0.0f); // far from the zone
    g_CurrentPassenger = &customer.person;
    startRideReaction(&customer.person, kRideScaredA);
    // Both steps are needed to get from the scare to the end. The limit of 400 frames makes a
    // passenger that never finishes fail the checks below instead of hanging the test.
    for (int i = 0; i < 400 && !(customer.person.flags & kPersonFinished); ++i) Frame();
    EXPECT_TRUE(customer.person.flags & kPersonTimerOut);
    EXPECT_TRUE(customer.person.flags & kPersonWalkingOff);
    EXPECT_EQ(g_CurrentPassenger, nullptr);
    EXPECT_EQ(Reaction(), kRideLeave);
    EXPECT_TRUE(customer.person.flags & kPersonFinished);
}

// cheerPassenger finds its target through g_CurrentPassenger and needs two conditions: the
// passenger is idle, and the driver's flag says one is aboard. The test breaks each in turn and
// checks the success between them, where the stunt level is stored too.
TEST_F(SeatedTest, CheerOnlyForAnIdleSeatedPassenger) {
    g_CurrentPassenger = &customer.person;
    g_DriverWork.flags |= kDriverPassengerAboard;
    startRideReaction(&customer.person, kRideTalk);
    cheerPassenger(2);
    EXPECT_EQ(Reaction(), kRideTalk);
    startRideReaction(&customer.person, kRideIdle);
    cheerPassenger(2);
    EXPECT_EQ(Reaction(), kRideCheer);
    EXPECT_EQ(g_StuntCheerLevel, 2);
    startRideReaction(&customer.person, kRideIdle);
    g_DriverWork.flags &= ~kDriverPassengerAboard;
    cheerPassenger(1);
    EXPECT_EQ(Reaction(), kRideIdle);
    // The customer belongs to this fixture and is gone after the test, so the global must not keep
    // pointing to it.
    g_CurrentPassenger = nullptr;
}

// The seated passenger, drawn by its own frame in the taxi wherever the taxi stands, leaves
// its chest and hips for the ride-timer panel there, the chest above the hips; both the
// straight drawing (worried) and the swayed one (idle).
TEST_F(SeatedTest, TheSeatedPassengerLeavesItsChestAndHipsInTheTaxi) {
    // An unrotated body leaves the taxi's position as the main offset, far enough from the origin
    // that points left in the taxi's own space would miss the 30-unit margin.
    g_CarWork.bodyMatrix = TlMatrixIdentity();
    g_CarWork.position = {3200.0f, 40.0f, -1800.0f};
    for (const int reaction : {int(kRideIdle), int(kRideWorried)}) {
        startRideReaction(&customer.person, reaction);
        for (int i = 0; i < 30; ++i) Frame();
        // Clears both points after 30 settling frames, so the values checked must have been
        // written by the single frame that follows.
        g_PersonPanelChest = g_PersonPanelHips = TlVector{};
        Frame();
        for (const TlVector& p : {g_PersonPanelChest, g_PersonPanelHips}) {
            EXPECT_NEAR(p.x, g_CarWork.position.x, 30.0f) << reaction;
            EXPECT_NEAR(p.z, g_CarWork.position.z, 30.0f) << reaction;
        }
        EXPECT_GT(g_PersonPanelChest.y, g_PersonPanelHips.y) << reaction;
    }
}

// The panel moves through its states in order, one step each from 0 to 2. State 2 is the flight
// and takes as long as it needs, with a bound of 5000 steps so that a panel that never arrives
// fails the check. After it, a step with 300 on the timer leads to state 4 and one with 0 to state
// 5.
TEST_F(SeatedTest, RideTimerPanelFliesToThePassengerAndPulses) {
    g_RideTimerPanel = {0, 420.0f, 250.0f, 0.0f, 0.0f, 15.0f, 0.5f};
    stepRideTimerPanel(&customer);
    EXPECT_EQ(g_RideTimerPanel.state, 1);
    stepRideTimerPanel(&customer);
    EXPECT_EQ(g_RideTimerPanel.state, 2);
    for (int i = 0; i < 5000 && g_RideTimerPanel.state == 2; ++i) stepRideTimerPanel(&customer);
    EXPECT_EQ(g_RideTimerPanel.state, 3);
    g_RaceWork.rideTimer = 300;
    stepRideTimerPanel(&customer);
    EXPECT_EQ(g_RideTimerPanel.state, 4);
    g_RaceWork.rideTimer = 0;
    stepRideTimerPanel(&customer);
    EXPECT_EQ(g_RideTimerPanel.state, 5);
}

} // namespace
} // namespace ridestest
