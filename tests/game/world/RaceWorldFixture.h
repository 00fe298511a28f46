#pragma once
// The race's world around a collision image: the matrix stack of a graphics manager without
// a renderer, the game in a race of the Arcade city (no replay, no mini-game), a fresh event
// heap and sound requests. Each fixture adds its course and its frame; the road paths it
// installs are dropped after the test.
#include "game/core/EventList.h"
#include "game/app/flow/GameModes.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/core/RoadPaths.h"
#include "game/world/WorldSound.h"
#include "tests/game/world/CollisionFixture.h"

namespace worldtest {

class RaceWorldTest : public CollisionImageTest {
protected:
    void SetUp() override {
        CollisionImageTest::SetUp();
        manager = new TevraManager(nullptr);
        g_tevraManager = manager;
        tlInitMatrix(nullptr, 0);
        game_mode = GAME_MODE_IN_GAME;
        game_sub_state = 1;
        replay_flag = 0;
        play_mode = 0;
        mini_game_number = 0;
        course_kind = COURSE_ARCADE;
        reset_event_heap();
        initSERequests();
    }
    void TearDown() override {
        kill_all_events();
        g_RoadPaths = nullptr;
        g_RoadPathCount = 0;
        game_mode = 0;
        game_sub_state = 0;
        delete manager;
        g_tevraManager = nullptr;
        CollisionImageTest::TearDown();
    }

    TevraManager* manager = nullptr;
};

} // namespace worldtest
