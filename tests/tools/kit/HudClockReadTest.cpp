// The race HUD read as a player reads it: the whole program on the kit, an Arcade race with
// its clock running, one frame read back, and the clock's digits found in the frame's top
// left and matched against the kit's own clock glyphs (the pictures of the common sprite
// bank). The number read must be the game clock's seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/app/flow/RaceMode.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/pad/TlPad.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/world/RaceWork.h"
#include "platform/app/Application.h"
#include "platform/gl/ScreenCapture.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitHudArt.h"
#include "tests/support/Sanitizers.h"

// A namespace of its own: the folder's tests build as one unit.
namespace hudclockread {

using kittest::PressPad;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 360;
constexpr int kClockDigitSlot = 5; // the clock's digit 0; 1..9 follow
constexpr int kGrid = 16;          // ink masks are compared on a 16 x 16 grid

using Mask = std::array<uint8_t, kGrid * kGrid>;

// A glyph's or a drawn digit's ink on the grid, from its ink's bounding box, and the box's
// aspect (width / height), which tells a "1" from the rest.
struct Ink {
    Mask mask{};
    float aspect = 0.0f;
};

template <typename InkAt>
Ink InkOf(int left, int top, int right, int bottom, InkAt inkAt) {
    Ink ink;
    const int w = right - left + 1, h = bottom - top + 1;
    ink.aspect = float(w) / float(h);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const int x = left + (2 * i + 1) * w / (2 * kGrid), y = top + (2 * j + 1) * h / (2 * kGrid);
            ink.mask[size_t(j * kGrid + i)] = inkAt(x, y) ? 1 : 0;
        }
    return ink;
}

// The ten clock glyphs as the kit stores them: ARGB4444 rectangles listed at the common
// bank's start; the glyph's ink is its light fill inside the dark outline.
std::vector<Ink> KitClockGlyphs() {
    const std::string bank =
        zvtest::ReadFile(kittest::SharedKit() + "/data/" + zvkit::catalogue::kConsoleImageFolder + "sprcomm.bin");
    auto u16 = [&](size_t at) {
        return at + 2 <= bank.size() ? uint32_t(uint8_t(bank[at]) | uint8_t(bank[at + 1]) << 8) : 0u;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<Ink> glyphs;
    for (int digit = 0; digit < 10; ++digit) {
        const size_t d = size_t(kClockDigitSlot + digit) * 16;
        const int w = int(u16(d)), h = int(u16(d + 2));
        const uint32_t format = u32(d + 4), at = u32(d + 8) - zvkit::catalogue::kStageImageAddress;
        EXPECT_EQ(format & 0xFF, 2u) << "ARGB4444";
        auto texel = [&](int x, int y) { return u16(at + size_t(y * w + x) * 2); };
        auto ink = [&](int x, int y) {
            const uint32_t t = texel(x, y);
            return (t >> 12) >= 8 && ((t >> 8) & 0xF) >= 12;
        };
        int left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GE(right, left) << "glyph " << digit << " has no ink";
        glyphs.push_back(InkOf(left, top, right, bottom, ink));
    }
    return glyphs;
}

// The clock is tinted yellow: its fill reads as (1, 1, 0) times the white glyph.
bool ClockInk(uint32_t rgba) { return (rgba >> 24) > 170 && ((rgba >> 16) & 0xFF) > 170 && ((rgba >> 8) & 0xFF) < 110; }

// Reads the clock from the frame's top-left quarter: columns with yellow ink, grouped
// into digits, each matched to the nearest glyph. -1 when nothing reads as digits.
int ReadClock(const zvp::RgbaImage& frame, const std::vector<Ink>& glyphs, std::string* trace) {
    const int x1 = frame.width / 2, y1 = frame.height / 3;
    std::vector<int> columns(size_t(x1), 0);
    for (int x = 0; x < x1; ++x)
        for (int y = 0; y < y1; ++y) columns[size_t(x)] += ClockInk(frame.At(x, y)) ? 1 : 0;
    int value = -1;
    for (int x = 0; x < x1;) {
        // A digit: a run of columns with ink at least a few pixels tall (the frame's rule
        // under the digits is thinner).
        if (columns[size_t(x)] < 3) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < x1 && columns[size_t(x)] >= 3) ++x;
        const int right = x - 1;
        int top = y1, bottom = -1;
        for (int yy = 0; yy < y1; ++yy)
            for (int xx = left; xx <= right; ++xx)
                if (ClockInk(frame.At(xx, yy))) top = std::min(top, yy), bottom = std::max(bottom, yy);
        if (bottom - top < 8) continue;
        const Ink drawn = InkOf(left, top, right, bottom, [&](int px, int py) { return ClockInk(frame.At(px, py)); });
        int best = -1, bestScore = kGrid * kGrid + 1;
        for (int digit = 0; digit < 10; ++digit) {
            const Ink& g = glyphs[size_t(digit)];
            if (std::abs(g.aspect - drawn.aspect) > 0.25f) continue;
            int score = 0;
            for (size_t i = 0; i < drawn.mask.size(); ++i) score += drawn.mask[i] != g.mask[i];
            if (score < bestScore) best = digit, bestScore = score;
        }
        *trace += "digit at x " + std::to_string(left) + ".." + std::to_string(right) + " reads " +
                  std::to_string(best) + " (" + std::to_string(bestScore) + " cells differ)\n";
        if (best < 0 || bestScore > kGrid * kGrid / 5) return -1;
        value = (value < 0 ? 0 : value * 10) + best;
    }
    return value;
}

bool NoOverlay() { return OverlayRoot == nullptr; }

class HudClockReadTest : public kittest::KitRunTest {
protected:
    HudClockReadTest() : KitRunTest(kScreenWidth, kScreenHeight) {}
};

// The program from its boot into an Arcade race on the kit, as the main menu launches it,
// with the countdown cut short. `onLaunch` runs as the race is launched (a rule to choose);
// once the clock has run for a while, `shoot` is asked every race frame with the frames since
// it started: true takes the next picture, with the clock it drew, and ends the run.
struct RaceShot {
    bool launched = false;
    int captureAt = -1;
    int32_t clockDrawn = -1;
    zvp::RgbaImage frame;
};

RaceShot ShootRace(const std::function<void()>& onLaunch, const std::function<bool(int sinceRunning)>& shoot) {
    FrontEndStarted = 0;
    RaceShot shot;
    bool countdownShortened = false;
    int clockRunningAt = -1;
    zvp::ApplicationRunOptions run;
    run.frameLimit = 1400;
    run.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (shot.captureAt >= 0 && t == shot.captureAt + 1 && zvp::ScreenCapture::HasFrame()) {
            shot.frame = zvp::ScreenCapture::LastFrame();
            // The clock the frame drew: the last step's value.
            shot.clockDrawn = g_RaceWork.gameClock;
            app.Quit(0);
            return;
        }
        const bool frontEnd = game_mode == GAME_MODE_FRONT_END;
        if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && t % 20 == 0) PressPad(kPadBitStart);
        if (!shot.launched && frontEnd && !NoOverlay() && (MenuPaths[kOverlayPath].flags & MENU_READY) && t % 10 == 0)
            PressPad(kPadBitB);
        if (frontEnd && NoOverlay() && ShutdownNoticePending && t % 30 == 0) PressPad(kPadBitA);
        if (!shot.launched && frontEnd && NoOverlay() && !ShutdownNoticePending && g_MenuType == 1 &&
            BackupState != 2) {
            if (onLaunch) onLaunch();
            course_kind = COURSE_ARCADE;
            play_mode = 0;
            mini_game_number = 0;
            replay_flag = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            game_sub_state = INGAME_INIT_RACE;
            shot.launched = true;
        }
        if (game_mode != GAME_MODE_IN_GAME || game_sub_state != INGAME_RACE) return;
        if (!countdownShortened && g_RaceWork.clockPhase == 0 && g_RaceWork.countdown > 61) {
            g_RaceWork.countdown = 61;
            countdownShortened = true;
        }
        if (clockRunningAt < 0 && g_RaceWork.clockPhase == 1) clockRunningAt = t;
        if (clockRunningAt >= 0 && shot.captureAt < 0 && shoot(t - clockRunningAt)) {
            shot.captureAt = t;
            zvp::ScreenCapture::SetMode(zvp::ScreenCapture::Mode::NextPresent);
        }
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), run), 0);
    testing::internal::GetCapturedStderr();
    return shot;
}

TEST_F(HudClockReadTest, TheClockDrawnInARaceReadsAsTheGameClocksSeconds) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    const std::vector<Ink> glyphs = KitClockGlyphs();
    ASSERT_EQ(glyphs.size(), 10u);
    // Past the clock panel's intro, away from a second's turn and from the last ten seconds'
    // blinking.
    const RaceShot shot = ShootRace(nullptr, [](int sinceRunning) {
        const int32_t c = g_RaceWork.gameClock;
        return sinceRunning > 40 && c > 11 * 60 && c % 60 >= 15 && c % 60 <= 45;
    });
    ASSERT_TRUE(shot.launched);
    ASSERT_GE(shot.captureAt, 0) << "the race's clock never ran";
    ASSERT_TRUE(shot.frame.Valid());
    std::string trace;
    const int read = ReadClock(shot.frame, glyphs, &trace);
    EXPECT_EQ(read, shot.clockDrawn / 60) << trace << "game clock " << shot.clockDrawn << " frames";
    EXPECT_GE(read, 10) << "two digits on screen";
}

// The minute clock of the fixed-time rules, as a player reads it: a 10-minute race on the
// kit with 9'57"93 on its clock. The minute mark must stand between the minutes and the
// seconds at the digits' height, not above them over the sky (which read as 957"93).
TEST_F(HudClockReadTest, TheMinuteMarkStandsBetweenTheMinutesAndTheSecondsAtTheDigitsHeight) {
    ZV_RELEASE_ONLY("a run into the race takes minutes under the sanitizers");
    constexpr int32_t kShown = 9 * 3600 + 57 * 60 + 56; // 9'57"93
    const RaceShot shot = ShootRace(
        [] {
            // WORK FOR 10 MINUTES, as the rule list leaves the path.
            MenuPaths[kFrontEndPath].index[1] = 0;
            MenuPaths[kFrontEndPath].index[2] = 3;
        },
        [](int sinceRunning) {
            // Past the clock panel's intro.
            if (sinceRunning <= 80) return false;
            g_RaceWork.gameClock = kShown;
            return true;
        });
    ASSERT_TRUE(shot.launched);
    ASSERT_GE(shot.captureAt, 0) << "the race's clock never ran";
    ASSERT_TRUE(shot.frame.Valid());
    const zvp::RgbaImage& frame = shot.frame;

    // The digits: runs of columns with the clock's yellow ink in the frame's top-left
    // quarter; the first is the minutes, the second the tens of seconds.
    const int x1 = frame.width / 2, y1 = frame.height / 3;
    struct Run {
        int left, right, top, bottom;
    };
    std::vector<Run> digits;
    for (int x = 0; x < x1;) {
        int ink = 0;
        for (int y = 0; y < y1; ++y) ink += ClockInk(frame.At(x, y)) ? 1 : 0;
        if (ink < 3) {
            ++x;
            continue;
        }
        Run r{x, x, y1, -1};
        for (; x < x1; ++x) {
            int column = 0;
            for (int y = 0; y < y1; ++y)
                if (ClockInk(frame.At(x, y))) ++column, r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
            if (column < 3) break;
            r.right = x;
        }
        if (r.bottom - r.top >= 8) digits.push_back(r);
    }
    ASSERT_GE(digits.size(), 3u) << "the minutes and two seconds digits";
    const Run &minutes = digits[0], &tens = digits[1];
    // The mark is the kit's white stroke: white ink over the minutes and the tens of seconds
    // and between them, at the digits' height or anywhere above or below them.
    auto white = [](uint32_t c) { return (c >> 24) > 215 && ((c >> 16) & 0xFF) > 215 && ((c >> 8) & 0xFF) > 215; };
    int level = 0, astray = 0, between = 0;
    for (int x = minutes.left; x <= tens.right; ++x)
        for (int y = 0; y < y1; ++y) {
            if (!white(frame.At(x, y))) continue;
            const bool atDigits = y >= minutes.top && y <= minutes.bottom;
            (atDigits ? level : astray) += 1;
            if (atDigits && x > minutes.right && x < tens.left) ++between;
        }
    EXPECT_GE(level, 6) << "no minute mark at the digits' height";
    EXPECT_GE(between, 3) << "the mark does not stand between the minutes and the seconds";
    EXPECT_EQ(astray, 0) << "the mark stands above or below the digits (rows " << minutes.top << " to "
                         << minutes.bottom << ")";
}

} // namespace hudclockread
