// Pad port 0 filled frame by frame from a scripted joystick behind the input facade:
// records, masks and edges, analogue values, repeat pulses, special moves, the camera
// rule, vibration and the calendar.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "game/engine/input/NullDevices.h"
#include "platform/device/Device.h"
#include "platform/time/HostTime.h"
#include "tests/game/emulation/pad/PadFakes.h"

using zvtest::PadFixture;

namespace {

// Kept at file scope, like the words below, because the link lambdas capture nothing. The pad code
// writes into these and the tests read them back.
std::vector<std::string> g_moves;
int32_t g_viewRequest = 0;
int32_t g_viewChanged = 0;
int32_t g_optionFlag = 0;

// Clears the logs before handing out their addresses, so each test starts from zero. PadFixture's
// TearDown installs empty links again.
void InstallWorld() {
    g_moves.clear();
    g_viewRequest = g_viewChanged = g_optionFlag = 0;
    TlPadWorldLinks links;
    links.zorkyDash = [] { g_moves.push_back("zorky"); };
    links.superDrift = [] { g_moves.push_back("drift"); };
    links.ultraDash = [] { g_moves.push_back("ultra"); };
    links.cameraViewRequest = &g_viewRequest;
    links.cameraViewChanged = &g_viewChanged;
    links.worldOptionFlag = &g_optionFlag;
    tlPadSetWorldLinks(links);
}

class PadPort : public PadFixture {
protected:
    void SetUp() override {
        PadFixture::SetUp();
        InstallWorld();
    }
};

TEST_F(PadPort, RecordsAsCreated) {
    // Each port answers to six ids in a row, so 0, 6, 12 and 18 are the first ids of the four
    // ports.
    const TlPadPort* ports[4] = {tlPadGetPort(0), tlPadGetPort(6), tlPadGetPort(12), tlPadGetPort(18)};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(ports[i], nullptr);
        for (int j = 0; j < i; ++j) EXPECT_NE(ports[i], ports[j]);
        EXPECT_EQ(sizeof(TlPadPort), 72u);
        const char* name = static_cast<const char*>(TlPadReadPointer(ports[i], kTlPadProductNameOffset));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "?????????????????????????????");
        EXPECT_EQ(std::strlen(name), 29u);
        // The loop stops at the name pointer, which is the one part checked here that is filled in
        // at creation.
        for (size_t b = 0; b < kTlPadProductNameOffset; ++b)
            EXPECT_EQ(ports[i]->bytes[b], 0) << "port " << i << " byte " << b;
    }
    // Ids 5 and 23 are the last of the first and fourth blocks. 24 would begin a fifth block, so
    // it gives null, as a negative id does.
    EXPECT_EQ(tlPadGetPort(5), ports[0]);
    EXPECT_EQ(tlPadGetPort(23), ports[3]);
    EXPECT_EQ(tlPadGetPort(24), nullptr);
    EXPECT_EQ(tlPadGetPort(-1), nullptr);
}

// The record holds a pointer to the word, not the value. Asking for id 18 makes it 64, and asking
// for 13 then makes it 1, also for the port fetched earlier. Read it before the next tlPadGetPort
// call.
TEST_F(PadPort, DeviceTypeWordFollowsThePortId) {
    TlPadPort* p3 = tlPadGetPort(18);
    ASSERT_EQ(p3, tlPadGetPort(18));
    const int32_t* word = static_cast<const int32_t*>(TlPadReadPointer(p3, kTlPadDeviceTypeOffset));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word, 64);
    TlPadPort* p2 = tlPadGetPort(12);
    EXPECT_EQ(p2, tlPadGetPort(13));
    EXPECT_EQ(static_cast<const int32_t*>(TlPadReadPointer(p2, kTlPadDeviceTypeOffset)), word);
    EXPECT_EQ(*word, 1); // one shared word, rewritten by every call
}

TEST_F(PadPort, PortsGoneAfterFree) {
    tlPadFree();
    EXPECT_EQ(tlPadGetPort(0), nullptr);
    Frame({{kJoyA, 1}}); // nothing to write into
    // The input facade is still updated when there are no ports. Only the writing into the records
    // is skipped.
    EXPECT_EQ(impl->updates, 1);
    tlPadInit();
    EXPECT_NE(tlPadGetPort(0), nullptr);
}

TEST_F(PadPort, StatusAndEmptyMasksWithoutAController) {
    struct Case {
        const char* name;
        int32_t selected;
        bool connected;
    };
    const Case cases[] = {
        {"no joystick selected before the title start", -1, true},
        {"selected joystick the facade does not have", 1, true},
        {"disconnected joystick", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_PadSelectedJoystick = c.selected;
        impl->joystick.connected = c.connected;
        // The scripted buttons are down in all three cases, so the empty masks come from the
        // missing controller and not from missing input.
        Frame({{kJoyA, 1}, {kJoyUp, 1}, {kJoyRightShoulder, 1}, {kJoyRightTrigger, 1}});
        // The status word becomes 1 although no controller was read. Port 6, which the update does
        // not touch, keeps its 0 from creation.
        EXPECT_EQ(TlPadReadU32(Port0(), kTlPadStatusOffset), 1u);
        EXPECT_EQ(Held(), 0u);
        EXPECT_EQ(Pressed(), 0u);
        EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerAOffset), 0);
        EXPECT_TRUE(g_moves.empty());
        EXPECT_EQ(TlPadReadU32(tlPadGetPort(6), kTlPadStatusOffset), 0u); // only port 0 is refreshed
    }
}

TEST_F(PadPort, NothingWithoutAnInputObject) {
    Quelm::INPUT::Input* input = GameInput;
    GameInput = nullptr;
    Frame({{kJoyA, 1}});
    // Still 0 as created: without the input object the update ends before it writes the status,
    // unlike the cases with no controller.
    EXPECT_EQ(TlPadReadU32(Port0(), kTlPadStatusOffset), 0u);
    EXPECT_EQ(impl->updates, 0);
    // Put back so that TearDown can delete the facade, which owns impl.
    GameInput = input;
}

TEST_F(PadPort, SelectedJoystickStartsUnselected) {
    // The process-wide word as the program starts: nothing selected until the title start.
    g_PadSelectedJoystick = -1;
    Frame({{kJoyA, 1}});
    EXPECT_EQ(Held(), 0u);
    g_PadSelectedJoystick = 0; // the title screen's start press
    Frame({{kJoyA, 1}});
    EXPECT_EQ(Held(), kPadBitA);
    // New to the port: the marker was never set while nothing was selected.
    EXPECT_EQ(Pressed(), kPadBitA);
}

TEST_F(PadPort, MarkedButtonsReportTheirFirstFrameOnly) {
    struct Case {
        int code;
        uint32_t bit;
        int key; // the button-code word holding its marker
    };
    // The last column is the button's default key code, used directly as an index into
    // g_PadButtonTable.
    const Case cases[] = {
        {kJoyPause, kPadBitStart, 27}, {kJoyB, kPadBitB, 30}, {kJoyA, kPadBitA, 29},
        {kJoyX, kPadBitX, 44},         {kJoyY, kPadBitY, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The marker is what separates new from held. It is 0 when the first frame is examined, so
        // the press is reported, and the 1 it then holds silences the frames that follow.
        for (int frame = 0; frame < 3; ++frame) {
            Frame({{c.code, 1}});
            EXPECT_EQ(Held(), c.bit) << "frame " << frame;
            EXPECT_EQ(Pressed(), frame == 0 ? c.bit : 0u) << "frame " << frame;
            EXPECT_EQ(g_PadButtonTable[c.key], 1);
        }
        // One frame without the button clears the marker, which lets the next press count as new.
        Frame();
        EXPECT_EQ(Held(), 0u);
        EXPECT_EQ(Pressed(), 0u);
        EXPECT_EQ(g_PadButtonTable[c.key], 0);
        Frame({{c.code, 1}}); // pressed again after the release
        EXPECT_EQ(Pressed(), c.bit);
        // Releases the button, so the next case starts with an empty marker.
        Frame();
    }
}

TEST_F(PadPort, MarkersFollowTheStoredButtonCodes) {
    // 200 lies inside the 264 words of the table, so the marker moves there and word 29, the
    // default, stays 0.
    g_PadKeyCodes[kPadKeyDecide] = 200;
    Frame({{kJoyA, 1}});
    EXPECT_EQ(g_PadButtonTable[200], 1);
    EXPECT_EQ(g_PadButtonTable[29], 0);
    // A code outside the table has no marker: the button is held but never reported new.
    g_PadKeyCodes[kPadKeyDecide] = 300;
    // Lets go of A first, so the press that follows would be a new one if its code had a marker.
    Frame();
    Frame({{kJoyA, 1}});
    EXPECT_EQ(Held(), kPadBitA);
    EXPECT_EQ(Pressed(), 0u);
}

TEST_F(PadPort, DirectionsFromButtonsAndStick) {
    struct Case {
        const char* name;
        int code;
        float value;
        uint32_t held;
        uint32_t pressed;
        int pulseWord;
    };
    // A direction sets two bits in the held mask but only the lower one in the pressed mask: up is
    // 0x1010 held and 0x10 pressed. Positive kJoyStickY is up.
    const Case cases[] = {
        {"up button", kJoyUp, 1, 0x1010, 0x10, kPadTablePulseUp},
        {"stick up", kJoyStickY, 0.6f, 0x1010, 0x10, kPadTablePulseUp},
        {"down button", kJoyDown, 1, 0x2020, 0x20, kPadTablePulseDown},
        {"stick down", kJoyStickY, -0.6f, 0x2020, 0x20, kPadTablePulseDown},
        {"left button", kJoyLeft, 1, 0x4040, 0x40, kPadTablePulseLeft},
        {"right button", kJoyRight, 1, 0x8080, 0x80, kPadTablePulseRight},
        // Sideways stick moves give a stick value and pulses, never mask bits.
        {"stick far left", kJoyStickX, -0.6f, 0, 0, kPadTablePulseLeft},
        {"stick far right", kJoyStickX, 0.6f, 0, 0, kPadTablePulseRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame({{c.code, c.value}});
        EXPECT_EQ(Held(), c.held);
        EXPECT_EQ(Pressed(), c.pressed);
        // The loop relies on the four pulse words lying next to each other, from up to right.
        for (int w = kPadTablePulseUp; w <= kPadTablePulseRight; ++w) {
            EXPECT_EQ(g_PadButtonTable[w], w == c.pulseWord ? 1 : 0) << "pulse word " << w;
        }
        Frame();
        // A released direction clears its pulse and its key word in one frame, so no case leaves a
        // repeat time for the next.
        for (int w = kPadTablePulseUp; w <= kPadTablePulseRight; ++w) EXPECT_EQ(g_PadButtonTable[w], 0);
        for (int key = kPadKeyUp; key <= kPadKeyRight; ++key) EXPECT_EQ(g_PadButtonTable[g_PadKeyCodes[key]], 0);
    }
}

TEST_F(PadPort, StickValues) {
    struct Case {
        float axis;
        int16_t stickX;
        int leftPulse;
        int rightPulse;
    };
    // Full deflection is 127, so 0.3 gives 38.1 and is stored as 38, and 0.6 gives 76. The value
    // follows the stick at small readings too, but a pulse needs more: 0.3 gives none, 0.6 does.
    // 1e30 has to be limited while still a float, because converting it to an integer first is
    // undefined.
    const Case cases[] = {
        {-0.3f, -38, 0, 0},
        {-0.6f, -76, 1, 0},
        {0.3f, 38, 0, 0},
        {0.6f, 76, 0, 1},
        {-1.0f, -127, 1, 0},
        {1.0f, 127, 0, 1},
        {0.0f, 0, 0, 0},
        // A reading beyond full deflection stays inside the stick's range.
        {-3.0f, -127, 1, 0},
        {1e30f, 127, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Frame({{kJoyStickX, c.axis}});
        EXPECT_EQ(StickX(), c.stickX);
        EXPECT_EQ(g_PadButtonTable[kPadTablePulseLeft], c.leftPulse);
        EXPECT_EQ(g_PadButtonTable[kPadTablePulseRight], c.rightPulse);
        Frame({{kJoyStickX, 0.0f}}); // centred: the pulses end and their times clear
    }
}

TEST_F(PadPort, StickValueOutlivesTheStickWhileADirectionButtonIsHeld) {
    Frame({{kJoyStickX, -0.6f}});
    ASSERT_EQ(StickX(), -76);
    // A held left button leaves the stick's last value alone, and the byte after it
    // (the stick's y) is cleared each update.
    Port0()->bytes[30] = 0x55;
    // On its own, -0.2 would read about -25. The held button keeps the value from being written,
    // so -76 remains.
    Frame({{kJoyLeft, 1}, {kJoyStickX, -0.2f}});
    EXPECT_EQ(StickX(), -76);
    EXPECT_EQ(Port0()->bytes[30], 0);
    // With neither button nor deflection the value is written again and returns to 0.
    Frame();
    EXPECT_EQ(StickX(), 0);
}

TEST_F(PadPort, HeldDirectionRepeatsEvery250Ms) {
    std::vector<int> pulses;
    // At 60 frames a second, 250 ms is 15 frames, so pulses fall on frames 0, 15 and 30, and the
    // next would be frame 45. Exactly 250 ms is enough here, while the camera rule needs more than
    // that.
    for (int frame = 0; frame < 36; ++frame) { // 600 ms
        Frame({{kJoyUp, 1}});
        EXPECT_EQ(Held(), 0x1010u);
        // Directions stay in the pressed mask for as long as they are held, unlike the marked
        // buttons. The repeat shows only in the pulse word.
        EXPECT_EQ(Pressed(), 0x10u);
        if (g_PadButtonTable[kPadTablePulseUp] == 1) pulses.push_back(frame);
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 15, 30}));
    // 120 is the default key code of up, so for directions the key word holds a time and not a 0
    // or 1 marker.
    EXPECT_NE(g_PadButtonTable[120], 0); // the time of the last pulse
    Frame();
    EXPECT_EQ(g_PadButtonTable[120], 0);
    EXPECT_EQ(g_PadButtonTable[kPadTablePulseUp], 0);
}

TEST_F(PadPort, StickAloneRepeatsOnlyPastHalfway) {
    std::vector<int> pulses;
    for (int frame = 0; frame < 20; ++frame) {
        // Ten frames at -0.4 give no pulse. The first frame at -0.9 pulses at once, and the next
        // pulse would be due at frame 25, after the loop has ended.
        Frame({{kJoyStickX, frame < 10 ? -0.4f : -0.9f}});
        if (g_PadButtonTable[kPadTablePulseLeft] == 1) pulses.push_back(frame);
    }
    EXPECT_EQ(pulses, (std::vector<int>{10}));
}

TEST_F(PadPort, ShouldersAndTriggers) {
    struct Step {
        std::initializer_list<std::pair<const int, float>> values;
        uint32_t held;
        uint32_t pressed;
        uint16_t triggerA;
        uint16_t triggerB;
    };
    // Each row continues from the one before. In the second row the right shoulder is already
    // down, so only 0x20000 is new. In the last row the right trigger is already down, so neither
    // mask shows its 0x40000.
    const Step steps[] = {
        {{{kJoyRightShoulder, 1}}, 0x10000, 0x10000, 255, 0},
        {{{kJoyRightShoulder, 1}, {kJoyLeftShoulder, 1}}, 0x30000, 0x20000, 255, 255},
        {{{kJoyLeftShoulder, 1}}, 0x20000, 0, 0, 255},
        {{}, 0, 0, 0, 0},
        // Triggers show in both masks on their first frame only.
        {{{kJoyRightTrigger, 1}}, 0x40000, 0x40000, 0, 0},
        {{{kJoyRightTrigger, 1}}, 0, 0, 0, 0},
        {{{kJoyRightTrigger, 1}, {kJoyLeftTrigger, 1}}, 0x80000, 0x80000, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        impl->next = s.values;
        tlPadUpdate();
        zvp::HostClock::BeginFrame();
        EXPECT_EQ(Held(), s.held);
        EXPECT_EQ(Pressed(), s.pressed);
        EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerAOffset), s.triggerA);
        EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerBOffset), s.triggerB);
        // The analogue values are kept twice, in the port record and in the button table, and both
        // copies must agree.
        EXPECT_EQ(g_PadButtonTable[kPadTableTriggerA], s.triggerA);
        EXPECT_EQ(g_PadButtonTable[kPadTableTriggerB], s.triggerB);
    }
}

// The larger of the shoulder's value and the reserve word wins: 255 against 100 gives 255, and 0
// against 300 gives 300. The result is not cut down to 255.
TEST_F(PadPort, ReservedTriggerWordsRaiseTheTriggers) {
    g_PadButtonTable[kPadTableTriggerAReserve] = 100;
    g_PadButtonTable[kPadTableTriggerBReserve] = 300;
    Frame({{kJoyRightShoulder, 1}});
    EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerAOffset), 255);
    EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerBOffset), 300);
}

TEST_F(PadPort, AcceleratorDoesNotOutliveItsController) {
    Frame({{kJoyRightShoulder, 1}});
    ASSERT_EQ(TlPadReadS16(Port0(), kTlPadTriggerAOffset), 255);
    impl->joystick.connected = false;
    // The shoulder is still scripted as down, so the 0 can only come from the lost connection.
    // Both the record and the table word have to drop the old 255.
    Frame({{kJoyRightShoulder, 1}});
    EXPECT_EQ(TlPadReadS16(Port0(), kTlPadTriggerAOffset), 0);
    EXPECT_EQ(g_PadButtonTable[kPadTableTriggerA], 0);
}

// The right trigger gives "zorky" on its first frame if the left one was not pressed in that same
// frame. The left alone gives "drift" on each frame it is down, and both together give "ultra" on
// each frame.
TEST_F(PadPort, SpecialMovesOfTheTriggers) {
    testing::internal::CaptureStdout();
    Frame({{kJoyRightTrigger, 1}}); // right pressed alone
    Frame({{kJoyRightTrigger, 1}}); // right held: nothing new
    Frame();
    Frame({{kJoyLeftTrigger, 1}}); // left down alone, three frames
    Frame({{kJoyLeftTrigger, 1}});
    Frame({{kJoyLeftTrigger, 1}});
    Frame({{kJoyLeftTrigger, 1}, {kJoyRightTrigger, 1}}); // right pressed, left held: dash and boost
    Frame({{kJoyLeftTrigger, 1}, {kJoyRightTrigger, 1}}); // both held
    // Both triggers have to come up here, so that the next frame sees the two pressed together.
    Frame();
    Frame({{kJoyLeftTrigger, 1}, {kJoyRightTrigger, 1}}); // both pressed at once: no dash
    const std::string out = testing::internal::GetCapturedStdout();
    // In order: one dash, three drifts, then dash and boost in the frame where right joins left,
    // one boost while both are held, and one for the joint press.
    EXPECT_EQ(g_moves,
              (std::vector<std::string>{"zorky", "drift", "drift", "drift", "zorky", "ultra", "ultra", "ultra"}));
    EXPECT_NE(out.find("zorkyDash() called.\n"), std::string::npos);
    EXPECT_NE(out.find("superDrift() called.\n"), std::string::npos);
    EXPECT_NE(out.find("ultraDash() called.\n"), std::string::npos);
}

TEST_F(PadPort, LeftTriggerPressedAloneGivesItsBitsOnce) {
    testing::internal::CaptureStdout();
    Frame({{kJoyLeftTrigger, 1}});
    EXPECT_EQ(Held(), 0x80000u);
    EXPECT_EQ(Pressed(), 0x80000u);
    Frame({{kJoyLeftTrigger, 1}});
    EXPECT_EQ(Held(), 0u);
    EXPECT_EQ(Pressed(), 0u);
    testing::internal::GetCapturedStdout();
    // The bits appear once but the move runs in both frames, so the callback follows the held
    // trigger and not the pressed mask.
    EXPECT_EQ(g_moves, (std::vector<std::string>{"drift", "drift"}));
}

class CameraRule : public PadPort {
protected:
    void SetUp() override {
        PadPort::SetUp();
        // Set after the base SetUp, which puts both words to 0 and would undo them.
        GameMode = 1;
        InGameState = 1;
        testing::internal::CaptureStdout(); // the trigger moves talk
        Frame();                            // the rule's clock starts here
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        PadPort::TearDown();
    }
    // One frame with both triggers down and the second stick at the given position. Both triggers
    // are needed for the rule to act.
    void Triggers(float x2, float y2) {
        Frame({{kJoyLeftTrigger, 1}, {kJoyRightTrigger, 1}, {kJoyStick2X, x2}, {kJoyStick2Y, y2}});
    }
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }
};

TEST_F(CameraRule, ViewsFromTheSecondStick) {
    struct Case {
        float x2, y2;
        int32_t view;
        int32_t option;
    };
    // Sideways is examined before up: -0.6 with 0.6 gives view 1, not 3. Pulling down selects no
    // view and flips the option flag instead.
    const Case cases[] = {
        {-0.6f, 0, 1, 0}, {0.6f, 0, 2, 0}, {0, 0.6f, 3, 0}, {-0.6f, 0.6f, 1, 0}, {0, -0.6f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x2 << ", " << c.y2);
        // 9 is no view the rule can choose, so a leftover 9 would show that the word was not
        // written. Pulling down writes 0 to both words.
        g_viewRequest = 9;
        g_viewChanged = 9;
        g_optionFlag = 0;
        Idle(16); // past 250 ms since the last change
        Triggers(c.x2, c.y2);
        EXPECT_EQ(g_viewRequest, c.view);
        EXPECT_EQ(g_viewChanged, c.view != 0 ? 1 : 0);
        EXPECT_EQ(g_optionFlag, c.option);
    }
}

TEST_F(CameraRule, WaitsAQuarterSecondBetweenChanges) {
    // 16 frames are about 267 ms, enough to be past the wait that SetUp's first frame started.
    Idle(16);
    Triggers(0, -0.6f);
    EXPECT_EQ(g_optionFlag, 1);
    std::vector<int> toggles;
    for (int frame = 1; frame <= 32; ++frame) {
        // The flag flips between 0 and 1, so a change is found by comparing with the value before
        // the frame. The triggers stay down throughout, so a repeat needs no new press.
        const int32_t before = g_optionFlag;
        Triggers(0, -0.6f);
        if (g_optionFlag != before) toggles.push_back(frame);
    }
    // "More than 250 ms": the 15th frame is exactly 250 ms on.
    EXPECT_EQ(toggles, (std::vector<int>{16, 32}));
}

TEST_F(CameraRule, FirstExaminationStartsTheClock) {
    // Entering a race starts the clock: triggers at once change nothing.
    Triggers(-0.6f, 0);
    // Only one frame, about 17 ms, separates this from the frame in SetUp that started the clock.
    EXPECT_EQ(g_viewChanged, 0);
    EXPECT_EQ(g_viewRequest, 0);
}

TEST_F(CameraRule, OnlyInARaceOutsideState5WithBothTriggers) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t state;
        bool both;
    };
    const Case cases[] = {
        {"front end", 3, 1, true},
        {"race state 5", 1, 5, true},
        {"one trigger", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMode = c.mode;
        InGameState = c.state;
        // The 7s must survive. Where the rule applies, the same input would write view 1 and
        // changed 1.
        g_viewRequest = 7;
        g_viewChanged = 7;
        // Waits out the quarter second, so that the mode, the state or the missing trigger is what
        // stops the rule.
        Idle(16);
        if (c.both) {
            Triggers(-0.6f, 0);
        } else {
            Frame({{kJoyLeftTrigger, 1}, {kJoyStick2X, -0.6f}});
        }
        EXPECT_EQ(g_viewRequest, 7);
        EXPECT_EQ(g_viewChanged, 7);
    }
}

TEST_F(CameraRule, HeldTriggersWithoutAStickClearTheRequest) {
    Idle(16);
    g_viewRequest = 2;
    g_viewChanged = 1;
    // With the stick centred the rule still writes: an open request 2 and its changed mark both go
    // back to 0, while the option flag is left alone.
    Triggers(0, 0);
    EXPECT_EQ(g_viewRequest, 0);
    EXPECT_EQ(g_viewChanged, 0);
    EXPECT_EQ(g_optionFlag, 0);
}

class Vibration : public PadFixture {
protected:
    // A request record: strength byte at offset 2, source code at offset 8.
    static std::vector<uint8_t> Request(int8_t strength, uint32_t source) {
        // The filler makes a read from a wrong offset give a value other than the expected one.
        std::vector<uint8_t> r(12, 0xEE);
        r[2] = static_cast<uint8_t>(strength);
        // The source code is stored low byte first: 0x100000 becomes 00 00 10 00.
        for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<uint8_t>(source >> (8 * i));
        return r;
    }
};

TEST_F(Vibration, MotorValuesBySource) {
    tlPadSetVibrationEnabled(1);
    struct Case {
        int8_t strength;
        uint32_t source;
        int a, b;
    };
    // Strength is multiplied by 4680: 14 gives 65520, 3 gives 14040, and 127 gives 594360 with no
    // upper limit. Negative strengths count as 0. The source decides which of the two arguments
    // gets the value; the other is then -1, and sources without a case of their own, such as 0x200
    // and 7, fill both.
    const Case cases[] = {
        {14, 0x100000, -1, 65520}, {14, 16, -1, 65520},        {14, 4096, -1, 65520},    {14, 0x10000, -1, 65520},
        {3, 0x1000000, 14040, -1}, {3, 0x10000000, 14040, -1}, {3, 0x200, 14040, 14040}, {-1, 0x100000, -1, 0},
        {-128, 7, 0, 0},           {127, 7, 594360, 594360},
    };
    for (const Case& c : cases) {
        impl->joystick.vibrations.clear();
        const std::vector<uint8_t> r = Request(c.strength, c.source);
        EXPECT_EQ(tlPadVibrate(2, r.data(), 1), 0);
        ASSERT_EQ(impl->joystick.vibrations.size(), 1u) << c.source;
        EXPECT_EQ(impl->joystick.vibrations[0], std::make_pair(c.a, c.b)) << int(c.strength) << " " << c.source;
    }
}

// The call returns 0 whether or not it vibrates, so the joystick's log is the only evidence. Each
// step breaks one condition and leaves the others met, apart from the first, which uses the
// default setting.
TEST_F(Vibration, NothingWhenDisabledOrWithoutAJoystick) {
    const std::vector<uint8_t> r = Request(14, 0x100000);
    EXPECT_EQ(tlPadVibrate(0, r.data(), 1), 0); // disabled by default
    tlPadSetVibrationEnabled(1);
    g_PadSelectedJoystick = -1;
    EXPECT_EQ(tlPadVibrate(0, r.data(), 1), 0);
    g_PadSelectedJoystick = 3; // the facade has no such joystick
    EXPECT_EQ(tlPadVibrate(0, r.data(), 1), 0);
    g_PadSelectedJoystick = 0;
    EXPECT_EQ(tlPadVibrate(0, nullptr, 1), 0);
    Quelm::INPUT::Input* input = GameInput;
    GameInput = nullptr;
    EXPECT_EQ(tlPadVibrate(0, r.data(), 1), 0);
    // TearDown deletes the object through this pointer, so it has to be restored.
    GameInput = input;
    EXPECT_TRUE(impl->joystick.vibrations.empty());
    tlPadSetVibrationEnabled(0);
    EXPECT_EQ(tlPadVibrate(0, r.data(), 1), 0);
    EXPECT_TRUE(impl->joystick.vibrations.empty());
}

TEST(PadCalendar, FieldsOfTheDeviceCalendar) {
    zvp::HostClock::Reset();
    zvp::HostClock::SetFixedStep(true);
    zvp::HostClock::SetDateOrigin(1767225600.0 + 86400.0 * 31 + 3600 * 13 + 60 * 5 + 9); // 2026-02-01 13:05:09 UTC
    zvp::LocaleSettings locale;
    // Tokyo is nine hours ahead of UTC, so 13:05:09 becomes 22:05:09 on the same day.
    locale.timeZone = "Asia/Tokyo";
    zvp::Locale::Set(locale);
    // Setting the locale is followed by this separate step, which puts the zone into effect for
    // the calendar call.
    zvp::Locale::ApplyTimeZone();

    TlCalendarTime t;
    // The fill makes an unwritten byte visible, above all the last one, which is expected to be 0.
    std::memset(t.bytes, 0xAA, sizeof t.bytes);
    EXPECT_EQ(tlGetCalendarTime(&t), 1);
    // The year takes two bytes, low byte first: 0x07EA is 2026. Month, day, hour, minute, second
    // and weekday follow with one byte each.
    const uint8_t expected[9] = {0xEA, 0x07, 2, 1, 22, 5, 9, 1 /* a Sunday */, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(tlGetCalendarTime(nullptr), 0);

    // This test has no fixture, so it undoes the zone and the clock itself. The zone has to be
    // applied again after the reset.
    zvp::Locale::Reset();
    zvp::Locale::ApplyTimeZone();
    zvp::HostClock::Reset();
}

TEST(PadTables, ButtonCodeWordsAndTableLayout) {
    EXPECT_EQ(kPadKeyCount, 11);
    // 120 and 125 each appear twice, so entries 0 and 9 share one word of the button table, and so
    // do entries 1 and 10.
    const int32_t expected[11] = {120, 125, 122, 123, 27, 30, 29, 44, 20, 120, 125};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(kPadDefaultKeyCodes[i], expected[i]) << i;
    EXPECT_EQ(sizeof(g_PadButtonTable) / sizeof(g_PadButtonTable[0]), 264u);
    EXPECT_EQ(kPadTableTriggerA, 258);
    // The last index of the 264 words, so the pulse words end exactly at the end of the table.
    EXPECT_EQ(kPadTablePulseRight, 263);
}

TEST(PadTables, InitClearsTheWholeTable) {
    // A value other than 0 in each word shows that tlPadInit clears the table and does not rely on
    // it being empty.
    for (int32_t& w : g_PadButtonTable) w = 7;
    tlPadInit();
    for (int i = 0; i < kPadButtonTableWords; ++i) EXPECT_EQ(g_PadButtonTable[i], 0) << i;
    tlPadFree();
}

} // namespace
