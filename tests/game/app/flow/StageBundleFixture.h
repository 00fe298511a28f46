#pragma once
// The staged loaders on the fixed-step clock over a bundle folder of the test's own: the
// library fresh, no partitions, no read errors, and the game in a race of the Arcade city.
// The tear-down drops the stage tables and the partitions and gives the bundle back.
#include <gtest/gtest.h>

#include <string>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/storage/Adxf.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"

namespace flowtest {

class StageBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        saved_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        tlInitLibraryHX();
        ADXF_FreeAllPartitions();
        read_error_count = 0;
        game_mode = GAME_MODE_IN_GAME;
        course_kind = 0;
        play_mode = 0;
        mini_game_number = 0;
    }
    void TearDown() override {
        clear_stage_tables();
        ADXF_FreeAllPartitions();
        zvp::Paths::SetBundleResourceDir(saved_);
        ResetResourcePathCache();
        zvtest::EndFixedStepHost();
    }
    zvtest::TempDir dir_;
    std::string saved_;
};

} // namespace flowtest
