// The pad emulation reaches the world through the links the boot gives it: a controller's
// camera gesture in a race becomes the game camera's view.
#include <gtest/gtest.h>

#include "game/app/flow/GameModes.h"
#include "game/core/EventList.h"
#include "game/core/SaveData.h"
#include "game/world/scene/GameCamera.h"
#include "tests/game/emulation/pad/PadFakes.h"

namespace {

class PadWorldLinksTest : public zvtest::PadFixture {
protected:
    void SetUp() override {
        PadFixture::SetUp();
        init_save_data();
        reset_event_heap();
        boot_game();
        GameMode = GAME_MODE_IN_GAME;
        InGameState = 1;
        replay_flag = 0;
        testing::internal::CaptureStdout();   // the trigger moves talk
        for (int i = 0; i < 16; ++i) Frame(); // past the rule's quarter second
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        CameraViewRequest = CameraViewRequestPosted = 0;
        game_mode = 0;
        PadFixture::TearDown();
    }
};

TEST_F(PadWorldLinksTest, TheCameraGestureOfAControllerReachesTheGameCamera) {
    Frame({{kJoyLeftTrigger, 1}, {kJoyRightTrigger, 1}, {kJoyStick2X, 0.6f}, {kJoyStick2Y, 0.0f}});
    EXPECT_EQ(CameraViewRequest, 2);
    EXPECT_EQ(CameraViewRequestPosted, 1);
    updateGameCamera(0);
    EXPECT_EQ(g_CameraWork.mode, CAMERA_ROADSIDE);
    EXPECT_EQ(CameraViewRequest, 0);
}

} // namespace
