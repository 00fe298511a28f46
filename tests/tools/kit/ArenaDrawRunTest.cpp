// The whole program on the kit, on the fixed-step clock: mini-games launched as the front end
// launches them load the arena's drawing files without a warning, stream their range of
// areas and draw the ground and walls of their course. With ZV_ARENA_FRAMES set to a folder
// the frames are written there as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/App.h"
#include "game/core/CourseTables.h"
#include "game/app/flow/GameModes.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "platform/app/Application.h"
#include "platform/gl/ScreenCapture.h"
#include "platform/image/PngWriter.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tools/kit/KitArenaDraw.h"

namespace arenadrawrun {

class ArenaDrawRunTest : public kittest::KitRunTest {
protected:
    ArenaDrawRunTest() : KitRunTest(320, 180) {}
};

struct ArenaFrame {
    bool loaded = false;
    int resident = 0;
    zvp::RgbaImage frame;
    std::string log;
};

struct Rgb {
    int r, g, b;
};
Rgb At(const zvp::RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

// Runs the program until a frame well into the mini-game and reads what it shows.
ArenaFrame RunMiniGame(int game) {
    ArenaFrame out;
    int startedAt = -1, inGameAt = -1;
    constexpr int kShotAfter = 90;
    zvp::ApplicationRunOptions options;
    options.frameLimit = 900;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            // What the front end's launch does for a Zorky Box game.
            SetGameMode(GAME_MODE_START_LOADING, 1);
            game_sub_state = 0;
            play_mode = 2;
            mini_game_number = game;
            course_kind = COURSE_ARENA;
            replay_flag = 0;
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME) inGameAt = t;
        if (inGameAt < 0) return;
        if (t == inGameAt + kShotAfter - 1) zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        if (t == inGameAt + kShotAfter + 1) {
            out.loaded = true;
            out.frame = zvp::ScreenCapture::LastFrame();
            const zvkit::ArenaDrawRange r = zvkit::kArenaDrawRanges[game];
            // The kit numbers the arena's archive entries by area.
            for (int a = r.first; a < r.first + r.count; ++a)
                for (int b = 0; b < kStreamBlockCount; ++b)
                    if (stream_blocks[b].key == a && stream_blocks[b].data != nullptr) {
                        ++out.resident;
                        break;
                    }
            app.Quit();
        }
    };
    testing::internal::CaptureStdout();
    zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options);
    out.log = testing::internal::GetCapturedStdout();
    return out;
}

TEST_F(ArenaDrawRunTest, EachCourseIsDrawnFromTheKitsArenaFiles) {
    const char* dir = std::getenv("ZV_ARENA_FRAMES");
    // A range drawn by distance and view (0, the run-up and the landing road), a range drawn
    // whole (9) and a single area (13).
    for (int game : {0, 9, 13}) {
        SCOPED_TRACE("mini-game " + std::to_string(game));
        const ArenaFrame f = RunMiniGame(game);
        ASSERT_TRUE(f.loaded) << "the course load never ended";
        if (dir != nullptr) zvp::WritePng(std::string(dir) + "/arena-" + std::to_string(game) + ".png", f.frame);
        EXPECT_EQ(f.resident, zvkit::kArenaDrawRanges[game].count) << "the range's areas did not all stream in";
        ASSERT_TRUE(f.frame.Valid());
        // The ground beside the taxi (grey-blue, lit) and the brick-red walls ahead: nothing
        // else on the screen is either.
        const int w = int(f.frame.width), h = int(f.frame.height);
        for (int x : {w / 20, w - w / 20}) {
            const Rgb p = At(f.frame, x, h - h / 20);
            EXPECT_TRUE(p.b >= p.r && p.b > 40)
                << "no ground at the bottom, x " << x << ": " << p.r << " " << p.g << " " << p.b;
        }
        int wall = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb p = At(f.frame, x, y);
                wall += p.r > p.g + 40 && p.r > p.b + 40;
            }
        EXPECT_GT(wall, w * h / 50) << "no wall in view";
        for (const char* name : {"binc3", "BINC3", "polHX3", "texHX3", "splHX3", "LandHX2", "recEndHX"})
            EXPECT_EQ(f.log.find(name), std::string::npos) << "the log names " << name << ":\n" << f.log;
    }
}

} // namespace arenadrawrun
