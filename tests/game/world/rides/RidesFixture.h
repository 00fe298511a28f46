#pragma once
// The mode words and records the rules and customers read, set to a known game for each
// test, and helpers that step the clock frame by frame.
#include <gtest/gtest.h>

#include <cstring>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/rides/GameClock.h"

namespace ridestest {

struct GameSetting {
    int32_t mode = GAME_MODE_IN_GAME;
    int32_t playMode = 0;
    int32_t miniGame = 0;
    int32_t course = COURSE_ARCADE;
    int32_t rule = 0;
};

inline void UseGame(const GameSetting& g) {
    game_mode = g.mode;
    game_sub_state = INGAME_RACE;
    play_mode = g.playMode;
    mini_game_number = g.miniGame;
    course_kind = g.course;
    replay_flag = 0;
    MenuPaths[kFrontEndPath].index[2] = static_cast<uint8_t>(g.rule);
}

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_RaceWork, 0, sizeof g_RaceWork);
        std::memset(&g_CarWork, 0, sizeof g_CarWork);
        initSERequests();
        // The race set-up readies the HUD before the clock binds to it.
        initHud();
        UseGame({});
    }
    // Runs the clock until the start countdown is over (racePhase 1, clock running).
    void PassCountdown() {
        for (int i = 0; i < 1000 && g_RaceWork.clockPhase == kClockPhaseCountdown; ++i) updateGameClock();
        ASSERT_EQ(g_RaceWork.clockPhase, kClockPhaseRunning);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) updateGameClock();
    }
};

} // namespace ridestest
