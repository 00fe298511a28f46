// Vibration arbitration frame by frame: what each frame sends for a sequence of requests,
// mode changes and pause-menu frames, as a table of steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/menus/MenuEngine.h"
#include "game/world/hud/Vibration.h"

namespace {

std::vector<std::string> g_sent;

int Record(uint8_t type, const uint8_t* record) {
    EXPECT_EQ(type, 7) << "the controller type byte goes through unchanged";
    if (std::memcmp(record, kVibrationWallRecord, 16) == 0)
        g_sent.push_back("wall");
    else if (std::memcmp(record, kVibrationDashRecord, 16) == 0)
        g_sent.push_back("dash");
    else if (std::memcmp(record, kVibrationGetInRecord, 16) == 0)
        g_sent.push_back("getin");
    else if (std::memcmp(record, kVibrationIdleRecord, 16) == 0)
        g_sent.push_back("idle");
    else {
        uint8_t stop[16] = {1};
        g_sent.push_back(std::memcmp(record, stop, 16) == 0 ? "stop" : "?");
    }
    return 0;
}

// One frame: the mode, the pause flag, the requests made during it, then the send.
struct Frame {
    int mode, sub, paused;
    std::vector<uint32_t> requests;
    const char* sent; // "" nothing
};

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setVibrationSender(Record);
        initVibration();
        g_sent.clear();
        RacePausedFlag = 0;
    }
    void TearDown() override {
        setVibrationSender(nullptr);
        RacePausedFlag = 0;
        game_mode = 0;
        game_sub_state = 0;
    }
    // Runs the frames; each frame's single command (or none) is checked.
    void Run(const std::vector<Frame>& frames) {
        int n = 0;
        for (const Frame& f : frames) {
            game_mode = f.mode;
            game_sub_state = f.sub;
            RacePausedFlag = f.paused;
            for (uint32_t level : f.requests) requestVibration(7, level, 0);
            g_sent.clear();
            sendVibration(7);
            ASSERT_LE(g_sent.size(), 1u) << "frame " << n;
            EXPECT_EQ(g_sent.empty() ? std::string() : g_sent[0], f.sent) << "frame " << n;
            ++n;
        }
    }
    static std::vector<Frame> Repeat(Frame f, int count) { return std::vector<Frame>(size_t(count), f); }
    static void Append(std::vector<Frame>* to, const std::vector<Frame>& more) {
        to->insert(to->end(), more.begin(), more.end());
    }
};

const Frame kRace{1, 1, 0, {}, ""};

TEST_F(VibrationTest, IdleInARaceAndStopsInTheFrontEnd) {
    std::vector<Frame> f;
    for (int cycle = 0; cycle < 2; ++cycle) {
        f.push_back({1, 1, 0, {}, "idle"});
        Append(&f, Repeat(kRace, 8));
        f.push_back({1, 1, 0, {}, "stop"});
    }
    Append(&f, Repeat({3, 1, 0, {}, "stop"}, 3));
    Run(f);
}

TEST_F(VibrationTest, TwoDashesTwentyFramesApart) {
    std::vector<Frame> f{{1, 1, 0, {kVibrationDash}, "dash"}};
    Append(&f, Repeat(kRace, 19));
    f.push_back({1, 1, 0, {kVibrationDash}, "stop"});
    f.push_back({1, 1, 0, {}, "dash"});
    Append(&f, Repeat(kRace, 38));
    f.push_back({1, 1, 0, {}, "stop"}); // the 40th frame of the second dash ends it
    f.push_back({1, 1, 0, {}, "idle"});
    Run(f);
}

TEST_F(VibrationTest, HigherLevelsInterruptLowerOnesAreAbsorbed) {
    std::vector<Frame> f{{1, 1, 0, {kVibrationDash}, "dash"}};
    Append(&f, Repeat(kRace, 4));
    f.push_back({1, 1, 0, {kVibrationWallScrape}, "stop"});
    f.push_back({1, 1, 0, {}, "wall"});
    Append(&f, Repeat(kRace, 10));
    // A dash during the wall scrape sends nothing, makes the dash level the active one and
    // restarts the hold: 39 quiet frames, then the stop.
    f.push_back({1, 1, 0, {kVibrationDash, kVibrationGetIn}, ""});
    Append(&f, Repeat(kRace, 38));
    f.push_back({1, 1, 0, {}, "stop"});
    Run(f);
    EXPECT_EQ(g_VibrationState.pending, 0u) << "the lower get-in request went with it";
}

TEST_F(VibrationTest, ThePauseMenuStopsDiscardsAndRefuses) {
    std::vector<Frame> f{{1, 1, 0, {kVibrationWallScrape}, "wall"}};
    Append(&f, Repeat({1, 1, 1, {kVibrationDash}, "stop"}, 9));
    // After nine paused frames the stop goes out only while the hold is 0.
    Append(&f, Repeat({1, 1, 1, {kVibrationDash}, "stop"}, 3));
    f.push_back({1, 1, 0, {}, "idle"});
    Run(f);
}

TEST_F(VibrationTest, LeavingForAnotherModeStopsOnce) {
    std::vector<Frame> f{{1, 1, 0, {kVibrationDash}, "dash"}};
    f.push_back({0, 0, 0, {kVibrationDash}, "stop"});
    Append(&f, Repeat({5, 0, 0, {kVibrationDash}, ""}, 5));
    Append(&f, Repeat({1, 2, 0, {}, ""}, 2)); // in-game but not racing is not an active mode
    f.push_back({1, 1, 0, {}, "idle"});
    Run(f);
    EXPECT_EQ(g_VibrationState.modeLatch, 1);
}

TEST(VibrationRecords, BytesOfTheFixedCommands) {
    const uint8_t wall[16] = {1, 0x80, 0x0A, 0x3B, 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint8_t idle[16] = {1, 0x80, 0xFF, 0x1E, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(kVibrationWallRecord, wall, 16), 0);
    EXPECT_EQ(std::memcmp(kVibrationIdleRecord, idle, 16), 0);
    EXPECT_EQ(kVibrationDashRecord[2], 0x05);
    EXPECT_EQ(kVibrationDashRecord[10], 0x10);
    EXPECT_EQ(kVibrationGetInRecord[3], 0x07);
    EXPECT_EQ(kVibrationGetInRecord[9], 0x10);
}

} // namespace
