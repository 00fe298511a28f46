// Zorky Box mini-games on the sample kit, played as a player plays them, each in a fresh
// process of this program (the game keeps process-wide state) and each twice: touches take
// the title, the first start's save question and notice to the main menu, where the Zorky
// Box menu's path to the mini-game's row and its launch (as its decide does) start the
// arena game; a small driver in the test holds a controller's buttons
// from the taxi's state, toward the mini-game's goal or not at all; every logic frame the
// game's own records (race, taxi, mini-game run) are hashed into a trace. The mini-game's
// success and failure rules are checked from the game's state, and the two runs of each
// mini-game must be identical frame by frame. The driver steers to the game's targets, picks
// customers up and sets them down in their zones. One run starts from a save with a
// registered name and every other mini-game cleared: it taps the game's row in the Zorky Box
// list, plays it, answers the save question, and the unlock is read back from the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/app/host/Host.h"
#include "game/app/host/HostOptions.h"
#include "game/app/host/ScriptedInput.h"
#include "game/app/shell/GameZV.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/app/flow/TitleSequence.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/Records.h"
#include "game/world/CarWork.h"
#include "game/world/CustomerWork.h"
#include "game/world/RaceWork.h"
#include "game/core/RoadPaths.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/Tips.h"
#include "game/world/rides/Customers.h"
#include "game/world/minigames/BoxGames.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/Sanitizers.h"

namespace {

constexpr const char* kRunDirVariable = "ZV_ARENA_RUN_DIR";
constexpr const char* kRunGameVariable = "ZV_ARENA_RUN_GAME";
// The backup file in the Documents folder, as the game names it there.
constexpr const char* kListSaveFile = "zipvane_sys";

// What a run of one mini-game is out to do. ListWin: a player with a registered name, whose
// save has every other mini-game cleared, taps the mini-game's row in the Zorky Box list and
// plays it to success. Fail: drives to fail by the game's own rule (a jump too short).
// Water: drives down into the water below the game's water line. OffCourse: drives off the
// road past the course's limit.
enum class Aim { Win, Idle, ListWin, Fail, Water, OffCourse };

struct Plan {
    int game;
    Aim aim;
    const char* what;
    // The speed held up to the jump's take-off line (mini-game 0), 0 for full throttle.
    float takeOffSpeed = 0.0f;
    // After a failure the player taps No on the retry question.
    bool answerNo = false;
};

// Take-off speeds (taxi units a frame) held down the ramp of mini-game 0 that land a little
// beyond and a little short of 150 m on the kit.
constexpr float kJustLongEnough = 3.9f;
constexpr float kJustTooShort = 3.6f;
// Race frames from a failure to the retry menu over the race.
constexpr int kRetryAfterFrames = 179;

// The mini-games this test plays: to success, and to a failure by standing still until the
// clock runs out or by the game's own rule.
const Plan kPlans[] = {
    {1, Aim::Idle, "time up before the target falls"},
    {4, Aim::Idle, "time up with no combo"},
    {13, Aim::Idle, "time up with no delivery"},
    {1, Aim::Win, "knock down the target at the beacon"},
    {0, Aim::Win, "the jump: full throttle off the ramp, landing beyond 150 m"},
    {0, Aim::Win, "the jump: a take-off speed that lands just beyond 150 m", kJustLongEnough},
    {0, Aim::Fail, "the jump: a take-off speed that lands just short of 150 m", kJustTooShort},
    {6, Aim::Water, "down the slope into the water, below the line at 20"},
    {14, Aim::OffCourse, "off the road into the ditch past z 4000, below -10"},
    {2, Aim::Win, "knock down all twenty targets"},
    {5, Aim::Win, "one customer delivered"},
    {6, Aim::Win, "one customer delivered"},
    {7, Aim::Win, "one customer delivered"},
    {9, Aim::Win, "three customers delivered"},
    {13, Aim::Win, "one customer delivered onto the deck above"},
    {8, Aim::Win, "five special customers delivered"},
    {14, Aim::Win, "seven customers aboard, delivered at the beacon"},
    {3, Aim::Win, "all seventy targets of the course down"},
    {3, Aim::Idle, "time up with the targets standing"},
    {1, Aim::ListWin, "tapped in the Zorky Box list, the last game to clear"},
    {4, Aim::Win, "a combo of ten drifts with a customer aboard"},
    {10, Aim::Win, "eight customers delivered, one at each goal in turn"},
    {11, Aim::Win, "seven customers delivered, one at each goal in turn, stopped at the last"},
    {12, Aim::Win, "a combo of twenty near misses with the traffic, a customer aboard"},
    {15, Aim::Win, "the city's seven checkpoints along the ring road, stopped in the goal"},
    {1, Aim::Idle, "time up, then No to the retry: back in the Zorky Box menu", 0.0f, true},
};

// The targets of mini-game 2 and the beacon of mini-game 1, as the rules place them.
struct P2 {
    float x, z;
};

// ---- one run, inside a child process

struct RunResult {
    int launchedAt = -1, raceStartedAt = -1, releasedAtRaceFrame = -1;
    int finishedAtRaceFrame = -1, frontEndAtTick = -1;
    int success = 0, failure = 0, reason = -1, result = 0;
    int carHeldAtEnd = -1;
    int clockAtEnd = -1;
    float lowestY = 1e9f;
    float jumpDistance = 0;
    int raceFrames = 0;
    uint64_t logicFrames = 0;
    // The game's own counts when the run ended: customers delivered, targets standing (game 2
    // and game 3), the highest combo, the goal index.
    int delivered = -1, targetsLeft = -1, courseTargetsLeft = -1, maxCombo = -1, goalIndex = -1;
    int stoppedAtEnd = -1;
    // Near misses awarded (the trick labels of type 0 shown).
    int nearMisses = 0;
    // Race frames after the release in which the clock stood (a drop-off holds it).
    int clockHeldFrames = 0;
    // The race frame on which the retry menu stood open over the race, -1 never.
    int retryShownAtRaceFrame = -1;
    // The taxi's height on the frame it was released, and the checkpoints passed (game 15).
    float yAtRelease = 0;
    int checkpoints = -1;
    // Where the taxi stood on the frame the run ended.
    float yAtEnd = 0, zAtEnd = 0;
    // The list run: the Zorky Box list's disabled rows while it stood, and the game the tap
    // started.
    int listMask = -1, listGame = -1;
    // After No to the retry: the front end's depth and widget screen once it takes input.
    int depthAfterNo = -1, menuAfterNo = -1;
};

class ArenaRun {
public:
    explicit ArenaRun(Plan plan) : plan_(plan) {}

    void BeforeTick(uint64_t tick, zv::host::InputScript& script) {
        tick_ = tick;
        const int screenNow = game_mode * 10000 + game_sub_state * 100 + g_MenuType + (OverlayRoot ? 5000000 : 0);
        if (screenNow != lastScreen_) {
            lastScreen_ = screenNow;
            driveLog_ += "tick " + std::to_string(tick) + ": mode " + std::to_string(game_mode) + " sub " +
                         std::to_string(game_sub_state) + " menu " + std::to_string(g_MenuType) + " overlay " +
                         std::to_string(OverlayRoot != nullptr) + "\n";
        }
        FrontEnd(script);
        AnswerRetry(script);
        // The player takes a controller for the mini-game.
        if (!controller_ && game_mode == GAME_MODE_IN_GAME && game_sub_state == 1) {
            Add(script, "controller connect");
            controller_ = true;
        }
        if (result_.launchedAt >= 0 && result_.frontEndAtTick < 0 && game_mode == GAME_MODE_FRONT_END &&
            result_.finishedAtRaceFrame >= 0)
            result_.frontEndAtTick = int(tick);
        Controls want{};
        // The player's hands go to the buttons once the taxi is theirs.
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && plan_.aim != Aim::Idle && g_BoxRun.finished == 0 &&
            g_CarWork.controlState == kCarControlDriving)
            want = Drive();
        Send(script, want);
    }

    void BeforeLogic() {}

    // By touch from the title to the main menu, as the first start asks (Yes to the save
    // question, OK to the notice); there the Zorky Box menu's path to the mini-game's row
    // and its launch, as its decide does.
    void FrontEnd(zv::host::InputScript& script) {
        // After the list run's game the front end asks whether to save: Yes.
        const bool afterGame = plan_.aim == Aim::ListWin && result_.frontEndAtTick >= 0;
        if (result_.launchedAt >= 0 && !afterGame) return;
        const bool frontEndReady =
            game_mode == GAME_MODE_FRONT_END && (MenuPaths[kFrontEndPath].flags & MENU_READY) != 0;
        const bool overlayReady = OverlayRoot != nullptr && (MenuPaths[kOverlayPath].flags & MENU_READY) != 0;
        int screen = -1;
        P2 at{};
        if (game_mode == GAME_MODE_TITLE && title_start_armed && game_sub_state == TITLE_RUN) {
            screen = 100;
            at = {568, 320};
        } else if (g_MenuType == 9 && overlayReady) {
            screen = 9;
            at = yes_;
            if (afterGame && savedAt_ < 0) savedAt_ = int(tick_);
        } else if (afterGame) {
            screen = -1;
        } else if (g_MenuType == 30 && game_mode == GAME_MODE_FRONT_END) {
            screen = 30;
            at = {770, 430};
        } else if (plan_.aim == Aim::ListWin && g_MenuType == 1 && frontEndReady && OverlayRoot == nullptr) {
            screen = 1;
            at = layout_.playGame;
        } else if (plan_.aim == Aim::ListWin && g_MenuType == 2 && frontEndReady) {
            screen = 2;
            at = layout_.zorkyBox;
        } else if (plan_.aim == Aim::ListWin && g_MenuType == 13 && frontEndReady) {
            // The mini-game's row, then the enter button once the row is the selection.
            result_.listMask = int(GetLockedBoxMask());
            const bool chosen = ZorkyBoxSelection == plan_.game + 2;
            screen = chosen ? 14 : 13;
            at = chosen ? layout_.enter : layout_.Cell(plan_.game);
        } else if (plan_.aim == Aim::ListWin && game_mode == GAME_MODE_IN_GAME) {
            result_.launchedAt = int(tick_);
            result_.listGame = mini_game_number;
            return;
        } else if (g_MenuType == 1 && frontEndReady && OverlayRoot == nullptr) {
            MenuPath& p = MenuPaths[kFrontEndPath];
            p.index[1] = 2;
            p.index[2] = plan_.game + 2;
            ChangeScreen(GetGuiScreenManager(), -2, 0);
            LaunchGame();
            result_.launchedAt = int(tick_);
            return;
        }
        if (screen != screen_) {
            screen_ = screen;
            screenSince_ = tick_;
            nextTap_ = 0;
        }
        if (screen < 0 || tick_ < screenSince_ + 3 || tick_ < nextTap_) return;
        const std::string xy =
            std::to_string(int(at.x * 320.0f / 1136.0f)) + " " + std::to_string(int(at.z * 180.0f / 640.0f));
        Add(script, "touch down 0 " + xy);
        const std::string up = std::to_string(tick_ + 3) + " touch up 0 " + xy + "\n";
        std::string error;
        script.Add(up, "player", &error);
        input_ += up;
        nextTap_ = tick_ + 60;
    }
    // No on the retry question once it takes input, by a tap on its words; then where the
    // front end lands.
    void AnswerRetry(zv::host::InputScript& script) {
        if (!plan_.answerNo || result_.retryShownAtRaceFrame < 0) return;
        const bool asking =
            OverlayRoot != nullptr && (MenuPaths[kOverlayPath].flags & MENU_READY) != 0 && g_MenuType == 9;
        if (!asking) {
            askedSince_ = 0;
        } else if (askedSince_ == 0) {
            askedSince_ = tick_;
        } else if (tick_ >= askedSince_ + 3 && tick_ >= nextNoTap_) {
            // A finger on the words a few frames after the question took input, again a
            // second later while it still stands.
            const std::string xy = std::to_string(int(layout_.no.x * 320.0f / 1136.0f)) + " " +
                                   std::to_string(int(layout_.no.z * 180.0f / 640.0f));
            Add(script, "touch down 0 " + xy);
            const std::string up = std::to_string(tick_ + 3) + " touch up 0 " + xy + "\n";
            std::string error;
            script.Add(up, "player", &error);
            input_ += up;
            noTapped_ = true;
            nextNoTap_ = tick_ + 60;
        }
        if (noTapped_ && result_.depthAfterNo < 0 && game_mode == GAME_MODE_FRONT_END && OverlayRoot == nullptr &&
            (MenuPaths[kFrontEndPath].flags & MENU_READY) != 0) {
            result_.depthAfterNo = MenuPaths[kFrontEndPath].depth;
            frontReadyAt_ = tick_;
        }
        // The menu's widget screen, once it has asked for it.
        if (result_.depthAfterNo >= 0 && result_.menuAfterNo < 0 && tick_ >= frontReadyAt_ + 60)
            result_.menuAfterNo = g_MenuType;
    }
    // Where the screens' buttons stand (1136 x 640).
    struct Layout {
        P2 yes, no, playGame, zorkyBox, enter;
        P2 gridOrigin, gridStep, gridCell;
        // Mini-game k's row in the list's grid: its column is k / 4, its row k mod 4.
        P2 Cell(int k) const {
            return {gridOrigin.x + float(k / 4) * gridStep.x + gridCell.x / 2,
                    gridOrigin.z + float(k % 4) * gridStep.z + gridCell.z / 2};
        }
    };
    void SetLayout(const Layout& layout) {
        layout_ = layout;
        yes_ = layout.yes;
    }

    void AfterLogic() {
        ++result_.logicFrames;
        const bool racing = game_mode == GAME_MODE_IN_GAME && game_sub_state == 1;
        if (racing) {
            ++result_.raceFrames;
            if (result_.raceStartedAt < 0) result_.raceStartedAt = int(tick_);
            if (result_.releasedAtRaceFrame < 0 && g_CarWork.controlState == kCarControlDriving) {
                result_.releasedAtRaceFrame = result_.raceFrames;
                result_.yAtRelease = g_CarWork.position.y;
            }
            // The retry menu over the race: the overlay up and the race held under it.
            if (result_.finishedAtRaceFrame >= 0 && result_.retryShownAtRaceFrame < 0 && OverlayRoot != nullptr &&
                RacePausedFlag != 0 && g_BoxRun.retryOpened != 0)
                result_.retryShownAtRaceFrame = result_.raceFrames;
            result_.lowestY = std::min(result_.lowestY, g_CarWork.position.y);
            if (result_.raceFrames % 30 == 0) {
                char line[300];
                std::snprintf(line, sizeof line,
                              "race frame %d: car %.1f %.1f %.1f forward %.2f %.2f speed %.2f control %d clock %d "
                              "accel %.2f gear %d delivered %d targets %d combo %d near %d slip %d count %d spots",
                              result_.raceFrames, double(g_CarWork.position.x), double(g_CarWork.position.y),
                              double(g_CarWork.position.z), double(g_CarWork.basis.forward.x),
                              double(g_CarWork.basis.forward.z), double(g_CarWork.speed), int(g_CarWork.controlState),
                              int(g_RaceWork.gameClock), double(g_CarWork.accelerator), int(g_CarWork.gear),
                              int(deliveredCount), plan_.game == 3 ? getRemainingTargets() : int(g_BoxTargetsLeft),
                              int(g_HudState.maxCombo), result_.nearMisses,
                              int(int16_t(uint16_t(g_CarWork.yaw - g_CarWork.travelHeading))),
                              int(g_CarWork.countingFlag));
                driveLog_ += line;
                for (int i = 0; i < g_SpotCount && i < 10; ++i) driveLog_ += " " + std::to_string(g_Spots[i].state);
                std::snprintf(line, sizeof line, "\n");
                driveLog_ += line;
            }
            if (result_.releasedAtRaceFrame >= 0 && g_BoxRun.finished == 0 && g_RaceWork.gameClock == lastClock_)
                ++result_.clockHeldFrames;
            lastClock_ = g_RaceWork.gameClock;
            // A trick label on its first frame: in mini-game 12 only near misses show one.
            if (TrickTextShown != 0 && TrickTextEvent != nullptr && TrickTextEvent->frames == 1 &&
                TrickTextEvent->type == TRICK_THROUGH && g_BoxRun.finished == 0)
                ++result_.nearMisses;
            if (result_.finishedAtRaceFrame < 0 && g_BoxRun.finished != 0) {
                result_.finishedAtRaceFrame = result_.raceFrames;
                result_.success = g_BoxRun.success;
                result_.failure = g_BoxRun.failure;
                result_.reason = g_BoxRun.failReason;
                result_.clockAtEnd = g_RaceWork.gameClock;
                result_.jumpDistance = g_BoxRun.jumpDistance;
                result_.delivered = deliveredCount;
                result_.targetsLeft = g_BoxTargetsLeft;
                result_.courseTargetsLeft = plan_.game == 3 ? getRemainingTargets() : -1;
                result_.maxCombo = g_HudState.maxCombo;
                result_.goalIndex = g_BoxRun.goalIndex;
                result_.checkpoints = g_BoxRun.checkpoint;
                result_.yAtEnd = g_CarWork.position.y;
                result_.zAtEnd = g_CarWork.position.z;
                result_.stoppedAtEnd =
                    std::fabs(g_CarWork.speed) < 0.15f && std::abs(int(g_CarWork.yawRate)) < 16 ? 1 : 0;
            }
            if (g_BoxRun.finished != 0) {
                result_.carHeldAtEnd = g_CarWork.controlState == 0 ? 1 : 0;
                result_.result = g_BoxRun.resultValue;
            }
        }
        uint64_t h = XXH64(&g_RaceWork, sizeof g_RaceWork, 0);
        h = XXH64(&g_BoxRun, sizeof g_BoxRun, h);
        h = XXH64(&g_CarWork.position, sizeof g_CarWork.position, h);
        const int32_t words[2] = {game_mode, game_sub_state};
        h = XXH64(words, sizeof words, h);
        trace_.push_back(h);
    }

    const RunResult& Result() const { return result_; }
    const std::vector<uint64_t>& Trace() const { return trace_; }
    const std::string& Input() const { return input_; }
    const std::string& DriveLog() const { return driveLog_; }
    bool Done() const {
        // A success returns to the front end; a failure waits in the retry menu.
        // The list run waits for the save the return to the front end writes.
        if (result_.frontEndAtTick >= 0 && plan_.aim == Aim::ListWin)
            return savedAt_ >= 0 && OverlayRoot == nullptr && tick_ > uint64_t(savedAt_) + 60;
        if (plan_.answerNo) return result_.menuAfterNo >= 0;
        if (result_.frontEndAtTick >= 0) return tick_ > uint64_t(result_.frontEndAtTick) + 30;
        return result_.retryShownAtRaceFrame >= 0 && ++afterRetry_ > 30;
    }

private:
    struct Controls {
        bool accelerate = false, brake = false, left = false, right = false, drift = false, dash = false;
        bool operator==(const Controls&) const = default;
    };

    // Where the driver heads: a point to pass at speed, or one to stop at (within `within`).
    struct Goal {
        P2 at{};
        bool stop = false;
        float within = 60.0f;
        bool none = false;       // nothing to do: hands off
        bool turnSlow = false;   // slow down into sharp turns, to take them tight
        float speed = 0.0f;      // an even speed to hold, when not 0
        float brakeAbove = 1.0f; // how far above that speed the brake goes on
    };

    Goal GoalOf() {
        const float x = g_CarWork.position.x, z = g_CarWork.position.z;
        // Mini-game 6's water lies beyond the slope along the course's -z side; mini-game
        // 14's ditch runs on the road's +x side from z 4000: into it along its length.
        if (plan_.aim == Aim::Water) return {{-3800.0f, -3450.0f}};
        if (plan_.aim == Aim::OffCourse) return {{800.0f, std::max(z + 600.0f, 4400.0f)}};
        switch (plan_.game) {
        case 0: {
            Goal g{{0.0f, z + 1000.0f}};
            // An even speed down the ramp, then the taxi flies as it left the line.
            if (plan_.takeOffSpeed > 0.0f) {
                if (z >= 0.0f) g.none = true;
                g.speed = plan_.takeOffSpeed;
                g.brakeAbove = 0.02f;
            }
            return g;
        }
        case 15: return RingRoad(x, z);
        case 1: return {{0.0f, 900.0f}};
        case 2: return TargetTour();
        case 3: return TargetCourse(x, z);
        default: return Delivery(x, z);
        }
    }

    // Mini-game 2: the twenty targets in a fixed round, each passed through; a target counts
    // as down once the count falls while the taxi is at it, so a missed one is come back to.
    Goal TargetTour() {
        static const P2 kTargets[kBoxTargetCount] = {
            {-32, 488},   {427, -455}, {241, -378},  {-448, 159},  {375, -132},        {-269.7f, -273.5f}, {161, -7},
            {-309, -435}, {-29, -404}, {-288, -256}, {161, 17},    {143, -150},        {-477, 483},        {-334, -21},
            {-155, 282},  {415, 492},  {433, 121},   {-496, -227}, {-261.8f, -246.2f}, {183.9f, 8.7f},
        };
        const P2 car{g_CarWork.position.x, g_CarWork.position.z};
        if (g_BoxTargetsLeft < targetsLeft_) {
            // The nearest standing target is the one just hit.
            int best = -1;
            float bestD = 1e9f;
            for (int i = 0; i < kBoxTargetCount; ++i) {
                const float d = std::hypot(kTargets[i].x - car.x, kTargets[i].z - car.z);
                if (!down_[i] && d < bestD) best = i, bestD = d;
            }
            if (best >= 0) down_[best] = true;
            targetsLeft_ = g_BoxTargetsLeft;
        }
        // The nearest standing target ahead of the taxi counts double its distance behind.
        float fx = g_CarWork.basis.forward.x, fz = g_CarWork.basis.forward.z;
        const float fl = std::hypot(fx, fz);
        if (fl > 0) fx /= fl, fz /= fl;
        int best = -1;
        float bestCost = 1e9f;
        for (int i = 0; i < kBoxTargetCount; ++i) {
            if (down_[i]) continue;
            const float dx = kTargets[i].x - car.x, dz = kTargets[i].z - car.z, d = std::hypot(dx, dz);
            const float ahead = d > 0 ? (dx * fx + dz * fz) / d : 1.0f;
            const float cost = d * (2.0f - ahead);
            if (cost < bestCost) best = i, bestCost = cost;
        }
        if (best < 0) return {{car.x + fx * 100.0f, car.z + fz * 100.0f}};
        return {kTargets[best]};
    }

    // Mini-game 3: along the course through each group's file of targets: into the file from
    // behind it, on past the group point until the group counts.
    Goal TargetCourse(float x, float z) {
        static const P2 kPoints[7] = {{300.0f, -3000.0f},  {-400.0f, -1700.0f}, {-110.7f, -252.1f}, {-1293.3f, 536.2f},
                                      {-1015.0f, 1930.0f}, {-2408.7f, 2208.2f}, {-55.5f, 5658.1f}};
        if (waypoints_.empty()) {
            P2 from{0.0f, -4501.22f};
            for (const P2& p : kPoints) {
                float dx = p.x - from.x, dz = p.z - from.z;
                const float d = std::hypot(dx, dz);
                dx /= d, dz /= d;
                // Onto the file's line well before its first target, then straight through it.
                waypoints_.push_back({p.x - dx * 560.0f, p.z - dz * 560.0f, dx, dz});
                waypoints_.push_back({p.x + dx * 40.0f, p.z + dz * 40.0f, dx, dz});
                from = p;
            }
        }
        // A waypoint is done when reached or passed along its line.
        while (waypoint_ + 1 < waypoints_.size()) {
            const Waypoint& w = waypoints_[waypoint_];
            const bool passed = (x - w.x) * w.dx + (z - w.z) * w.dz > 0.0f;
            if (std::hypot(w.x - x, w.z - z) > 60.0f && !passed) break;
            ++waypoint_;
        }
        const Waypoint& w = waypoints_[waypoint_];
        Goal g{{w.x, w.z}};
        g.turnSlow = true;
        // Close to the file's line, follow the line itself: a point on it a little ahead of
        // the taxi, so the taxi comes onto the line and stays on it through the targets.
        const float along = (x - w.x) * w.dx + (z - w.z) * w.dz;
        const float across = std::fabs((x - w.x) * w.dz - (z - w.z) * w.dx);
        if (across < 400.0f && along > -700.0f) {
            const float t = std::min(along + 120.0f, 0.0f);
            g.at = {w.x + w.dx * t, w.z + w.dz * t};
            if (waypoint_ % 2 == 1) g.at = {w.x + w.dx * (along + 120.0f), w.z + w.dz * (along + 120.0f)};
        }
        return g;
    }

    // Mini-game 15: off the deck at a crawl (it stands high above the road), then along the
    // city's ring road (the guide path, node by node) through the checkpoints in turn, and to
    // a stop in the goal zone.
    Goal RingRoad(float x, float z) {
        Goal g;
        if (g_CarWork.position.y > 1000.0f) {
            g.at = {x + g_CarWork.basis.forward.x * 100.0f, z + g_CarWork.basis.forward.z * 100.0f};
            g.speed = 0.4f;
            g.brakeAbove = 0.1f;
            return g;
        }
        // From the road under the deck south to the crossing, west along it to the ring road.
        static const P2 kToRing[2] = {{-340.0f, 1110.0f}, {-1525.0f, 1010.0f}};
        while (ringStep_ < 2 && std::hypot(kToRing[ringStep_].x - x, kToRing[ringStep_].z - z) < 80.0f) ++ringStep_;
        if (ringStep_ < 2) {
            g.at = kToRing[ringStep_];
            g.turnSlow = true;
            return g;
        }
        const int cp = std::clamp(int(g_BoxRun.checkpoint), 0, 7);
        const DestZone& zone = g_RaceWork.destZones[cp + 1];
        if (cp == 7 && std::hypot(zone.centreX - x, zone.centreZ - z) < 500.0f)
            return {{zone.centreX, zone.centreZ}, true, 40.0f};
        if (g_RoadPaths == nullptr || g_RoadPathCount < 1 || g_RoadPaths[0].count == nullptr ||
            *g_RoadPaths[0].count < 3) {
            g.none = true;
            return g;
        }
        const float* p = g_RoadPaths[0].points;
        const int n = *g_RoadPaths[0].count;
        const int i = (std::clamp(int(g_CarWork.roadPathIndex), 0, n - 1) + 4) % n;
        g.at = {p[3 * i], p[3 * i + 2]};
        g.turnSlow = true;
        return g;
    }

    // The customers' games: to the waiting customer that comes next, stop beside them; once
    // they ride, to their destination zone, stop in it.
    Goal Delivery(float x, float z) {
        Goal g;
        int riding = -1, waiting = -1;
        float nearest = 1e9f;
        // Mini-games 10 and 11 carry several at once: the one whose goal is next rides to it.
        const bool inOrder = plan_.game == 10 || plan_.game == 11;
        for (int i = 0; i < g_SpotCount; ++i) {
            const CustomerSpot& s = g_Spots[i];
            if (s.state == kSpotBoardingRequested || s.state == kSpotBoarded) return {{}, false, 0, true};
            if (s.state == kSpotRiding && (!inOrder || s.destination[0] == g_BoxRun.goalIndex)) riding = i;
            const bool open = s.state == kSpotFree || s.state == kSpotPresent;
            const float d = std::hypot(s.x - x, s.z - z);
            if (open && d < nearest && Wanted(s)) waiting = i, nearest = d;
        }
        // Mini-game 14 takes all seven aboard before its one zone opens.
        if (plan_.game == 14 && waiting >= 0) riding = -1;
        if (riding >= 0) {
            const DestZone& zone = g_RaceWork.destZones[g_Spots[riding].destination[0] + 1];
            // Stopped on the goal point itself, the next customer waiting beside it gets in.
            return {{zone.centreX, zone.centreZ}, true, inOrder ? 40.0f : 80.0f};
        }
        if (waiting >= 0) {
            const CustomerSpot& s = g_Spots[waiting];
            // Beside the customer rather than onto them.
            return {{s.x - 40.0f, s.z}, true, 50.0f};
        }
        g.none = true;
        return g;
    }

    // The customer the game's rule takes next.
    bool Wanted(const CustomerSpot& s) const {
        switch (plan_.game) {
        case 8:
            return s.personType == 3 || s.personType == 9 || s.personType == 10 || s.personType == 15 ||
                   s.personType == 29;
        case 10:
        case 11: return s.destination[0] == g_BoxRun.goalIndex;
        default: return true;
        }
    }

    Controls Drive() {
        // Mini-game 4: with the customer seated, drift in circles; every drift step counts.
        if (plan_.game == 4 && g_CarWork.countingFlag == 1) {
            // Up to speed heading for the middle of the course, then into a hard right turn
            // with the drift held until the taxi has slowed; again.
            Controls c;
            const float speed = g_CarWork.speed;
            if (drifting_ && speed < 2.5f) drifting_ = false;
            if (!drifting_ && speed > 5.5f) drifting_ = true;
            if (drifting_) {
                // The slide held near 50 degrees: steer into the turn below, against it above.
                // (A right turn slides the heading to negative angles from the travel.)
                const int slide = -int16_t(uint16_t(g_CarWork.yaw - g_CarWork.travelHeading));
                c.accelerate = true;
                c.drift = true;
                c.right = slide < 8000;
                c.left = slide > 10500;
                return c;
            }
            Goal g{{0.0f, 0.0f}};
            if (std::hypot(g_CarWork.position.x, g_CarWork.position.z) < 600.0f)
                g.at = {g_CarWork.position.x + g_CarWork.basis.forward.x * 500.0f,
                        g_CarWork.position.z + g_CarWork.basis.forward.z * 500.0f};
            return Steer(g);
        }
        // Mini-game 12: with the customer seated, along the traffic's loop road a little
        // outside it, overtaking its cars one after another close by.
        if (plan_.game == 12 && g_CarWork.countingFlag == 1) return Steer(AlongTraffic());
        return Steer(GoalOf());
    }

    // A point on the line that runs kAside outside mini-game 12's loop road (the game's own
    // path 76), some way ahead of the taxi, at an even speed.
    Goal AlongTraffic() const {
        constexpr int kLoop = 76;
        // Outside the cars' line by more than a taxi's and a car's half widths together,
        // within the near-miss distance of their centres; fast enough past the slow traffic
        // for every frame of a pass to count.
        constexpr float kAside = 34.0f;
        constexpr int kAhead = 4;
        constexpr float kStraightSpeed = 6.0f, kCornerSpeed = 5.0f;
        Goal g;
        if (g_RoadPaths == nullptr || g_RoadPathCount <= kLoop || g_RoadPaths[kLoop].count == nullptr ||
            *g_RoadPaths[kLoop].count < 3) {
            g.none = true;
            return g;
        }
        const float* p = g_RoadPaths[kLoop].points;
        const int n = *g_RoadPaths[kLoop].count;
        const float x = g_CarWork.position.x, z = g_CarWork.position.z;
        int nearest = 0;
        float best = 1e18f;
        for (int i = 0; i < n; ++i) {
            const float d = (p[3 * i] - x) * (p[3 * i] - x) + (p[3 * i + 2] - z) * (p[3 * i + 2] - z);
            if (d < best) best = d, nearest = i;
        }
        // The road runs round with its outside on the right of its heading.
        auto heading = [&](int i) {
            const int a = (i + n - 1) % n, b = (i + 1) % n;
            return std::atan2(p[3 * b] - p[3 * a], p[3 * b + 2] - p[3 * a + 2]);
        };
        const int i = (nearest + kAhead) % n;
        const float h = heading(i);
        g.at = {p[3 * i] + std::cos(h) * kAside, p[3 * i + 2] - std::sin(h) * kAside};
        // Slower where the road bends ahead.
        float bend = std::fabs(heading((nearest + 10) % n) - heading(nearest));
        if (bend > 3.14159265f) bend = 2 * 3.14159265f - bend;
        g.speed = bend > 0.2f ? kCornerSpeed : kStraightSpeed;
        return g;
    }

    Controls Steer(const Goal& goal) {
        Controls c;
        if (goal.none) return c;
        const float x = g_CarWork.position.x, z = g_CarWork.position.z;
        float fx = g_CarWork.basis.forward.x, fz = g_CarWork.basis.forward.z;
        const float fl = std::hypot(fx, fz);
        if (fl > 0) fx /= fl, fz /= fl;
        const float ax = goal.at.x - x, az = goal.at.z - z;
        const float distance = std::hypot(ax, az);
        const float error = std::atan2(fx * az - fz * ax, fx * ax + fz * az);
        const float speed = g_CarWork.speed;
        if (goal.stop) {
            // The speed that still stops in time, braking at about 0.1 a frame.
            const float room = std::max(0.0f, distance - goal.within * 0.5f);
            float want = std::min(9.0f, std::sqrt(2.0f * 0.08f * room));
            if (std::fabs(error) > 1.0f) want = std::min(want, 2.5f);
            if (distance < goal.within) want = 0.0f;
            c.accelerate = speed < want - 0.2f && (std::fabs(error) < 1.2f || speed < 1.0f);
            c.brake = speed > want + 0.4f || (want == 0.0f && speed > 0.05f);
        } else if (goal.speed > 0.0f) {
            c.accelerate = speed < goal.speed;
            c.brake = speed > goal.speed + goal.brakeAbove;
        } else if (goal.turnSlow) {
            const float want = std::fabs(error) > 0.5f ? 3.5f : 12.0f;
            c.accelerate = speed < want;
            c.brake = speed > want + 1.0f;
        } else {
            c.accelerate = std::fabs(error) < 1.2f || g_CarWork.speed < 1.0f;
            c.brake = std::fabs(error) >= 1.2f && g_CarWork.speed > 3.0f;
        }
        if (goal.stop && distance < goal.within) return c;
        // A long straight way: a dash (the right trigger, tapped) gets there sooner.
        // Mini-games 10 and 11, from stop to stop against their clocks: a dash also to get
        // away from each stop (a dash keeps the gearbox below its top gear, so it slows a taxi
        // already near its top speed).
        const bool getAway = (plan_.game == 10 || plan_.game == 11) && distance > 400.0f && speed < 5.0f;
        c.dash =
            !held_.dash && c.accelerate && std::fabs(error) < 0.1f && ((distance > 1500.0f && speed > 3.0f) || getAway);
        // Steering held in proportion to the error, spread over frames.
        steer_ += std::clamp(std::fabs(error) * 2.0f, 0.0f, 1.0f);
        const bool turn = steer_ >= 1.0f && std::fabs(error) > 0.03f;
        if (turn) steer_ -= 1.0f;
        if (turn) (error > 0 ? c.right : c.left) = true;
        return c;
    }

    void Add(zv::host::InputScript& script, const std::string& event) {
        const std::string line = std::to_string(tick_) + " " + event + "\n";
        std::string error;
        script.Add(line, "player", &error);
        input_ += line;
    }

    void Send(zv::host::InputScript& script, const Controls& c) {
        auto edge = [&](bool now, bool was, const char* name) {
            if (now != was) Add(script, std::string("button ") + name + (now ? " down" : " up"));
        };
        edge(c.accelerate, held_.accelerate, "r1");
        edge(c.brake, held_.brake, "l1");
        edge(c.left, held_.left, "left");
        edge(c.right, held_.right, "right");
        edge(c.drift, held_.drift, "l2");
        edge(c.dash, held_.dash, "r2");
        held_ = c;
    }

    Plan plan_;
    uint64_t tick_ = 0;
    RunResult result_;
    std::vector<uint64_t> trace_;
    std::string input_;
    std::string driveLog_;
    Controls held_{};
    float steer_ = 0;
    bool down_[kBoxTargetCount] = {};
    struct Waypoint {
        float x, z, dx, dz;
    };
    std::vector<Waypoint> waypoints_;
    size_t waypoint_ = 0;
    bool drifting_ = false;
    int ringStep_ = 0;
    int targetsLeft_ = kBoxTargetCount;
    bool controller_ = false;
    int screen_ = -1;
    uint64_t screenSince_ = 0, nextTap_ = 0;
    P2 yes_{};
    Layout layout_{};
    mutable int afterRetry_ = 0;
    bool noTapped_ = false;
    uint64_t askedSince_ = 0, nextNoTap_ = 0, frontReadyAt_ = 0;
    int lastScreen_ = -1;
    int savedAt_ = -1;
    int lastClock_ = -1;
};

ArenaRun* g_run = nullptr;

void ObservedGameFrame() {
    g_run->BeforeLogic();
    run_game_frame();
    g_run->AfterLogic();
}

std::string KitDir() {
    const char* build = std::getenv("ZV_BUILD_DIR");
    return std::string(build != nullptr ? build : "build") + "/kit";
}

std::string Slurp(const std::string& path) { return zvtest::ReadFile(path); }

// Row `row` of a control's buttons in a layout file of the kit (1136 x 640): x, y, w, h.
bool LayoutRow(const std::string& kitDir, const char* file, const char* control, int row, float (&out)[4]) {
    const std::string xml = Slurp(kitDir + "/data/xml_ui/scr16to9/iphone/eng/" + file);
    const size_t at = xml.find(std::string("<") + control + ">");
    const size_t end = at == std::string::npos ? at : xml.find(std::string("</") + control + ">", at);
    size_t p = at == std::string::npos ? at : xml.find("<ButtonDatas>", at);
    for (int k = 0; k < row && p != std::string::npos; ++k) p = xml.find("<ButtonDatas>", p + 1);
    if (p == std::string::npos || p > end) return false;
    const char* tags[4] = {"x", "y", "w", "h"};
    for (int k = 0; k < 4; ++k) {
        const std::string open = std::string("<") + tags[k] + ">";
        const size_t q = xml.find(open, p);
        if (q == std::string::npos || q > end) return false;
        out[k] = std::stof(xml.substr(q + open.size()));
    }
    return true;
}

// The centre of the first button of a control.
bool LayoutCentre(const std::string& kitDir, const char* file, const char* control, P2* out) {
    float r[4];
    if (!LayoutRow(kitDir, file, control, 0, r) || r[2] <= 0 || r[3] <= 0) return false;
    *out = {r[0] + r[2] / 2, r[1] + r[3] / 2};
    return true;
}

// The list run's save: one registered name, "ARN", whose block has a record in every
// mini-game but `open` and the cleared bits that go with them; the backup file the game
// reads at its start, in the Documents folder.
void WriteListRunSave(const std::string& documents, int open) {
    init_save_data();
    g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
    uint8_t* block = g_SaveData.playerBlock(0);
    std::memcpy(block, "ARN", 4);
    uint32_t cleared = 0;
    for (int g = 0; g < kMiniGameCount; ++g) {
        if (g == open) continue;
        RecordRow row;
        row.value = kMiniGameReferenceRows[g][2];
        row.date = PackRecordDate(2026, 1, 2, 3, 4, 8);
        row.driver = 0;
        WriteRecordRow(MiniGameRows(block, g), row);
        cleared |= 1u << g;
    }
    save_write_s32(block + kPlayerBlockClearedOffset, int32_t(cleared));
    std::string file(kSaveFileSize, '\0');
    std::memcpy(file.data(), g_SaveData.bytes, kSaveDataSize);
    ::mkdir(documents.c_str(), 0755);
    std::ofstream(documents + "/" + kListSaveFile, std::ios::binary) << file;
}

// One mini-game to its end; the result and trace go into the run folder.
bool RunMiniGame(const Plan& plan, const std::string& dir, RunResult* out) {
    zv::host::HostOptions host = zv::host::DefaultHostOptions();
    host.dataDir = KitDir();
    host.documentsDir = dir + "/Documents";
    host.fixedStep = true;
    // Mini-game 15's clock is four minutes.
    host.frames = plan.game == 15 ? 18000 : 12000;
    host.width = 320;
    host.height = 180;
    auto run = std::make_shared<ArenaRun>(plan);
    ArenaRun::Layout layout{};
    float origin[4], step[4], cell[4], no[4];
    if (!LayoutCentre(host.dataDir, "readyset.xml", "ReadySetList", &layout.yes) ||
        !LayoutRow(host.dataDir, "readyset.xml", "ReadySetList", 1, no) ||
        !LayoutCentre(host.dataDir, "mainmenunogamecenter.xml", "PlayGame", &layout.playGame) ||
        !LayoutCentre(host.dataDir, "playgame.xml", "ZorkyBox", &layout.zorkyBox) ||
        !LayoutCentre(host.dataDir, "zorkybox.xml", "Enter", &layout.enter) ||
        !LayoutRow(host.dataDir, "zorkybox.xml", "SelectMiniGame", 0, origin) ||
        !LayoutRow(host.dataDir, "zorkybox.xml", "SelectMiniGame", 1, step) ||
        !LayoutRow(host.dataDir, "zorkybox.xml", "SelectMiniGame", 2, cell))
        return false;
    layout.no = {no[0] + no[2] / 2, no[1] + no[3] / 2};
    layout.gridOrigin = {origin[0], origin[1]};
    layout.gridStep = {step[0], step[1]};
    layout.gridCell = {cell[0], cell[1]};
    run->SetLayout(layout);
    if (plan.aim == Aim::ListWin) WriteListRunSave(host.documentsDir, plan.game);
    zv::host::RunHooks hooks;
    hooks.beforeTick = [run](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        run->BeforeTick(tick, script);
        if (run->Done()) app.Quit(0);
    };
    g_run = run.get();
    GetGameZVSteps().runGameFrame = ObservedGameFrame;
    const int status = zv::host::RunHost(
        host,
        [](const zv::host::HostOptions&) {
            return std::unique_ptr<zvp::ApplicationDelegate>(new ZipvaneAppDelegate());
        },
        hooks);
    ResetGameZVSteps();
    g_run = nullptr;
    *out = run->Result();
    std::ofstream trace(dir + "/trace.bin", std::ios::binary);
    trace.write(reinterpret_cast<const char*>(run->Trace().data()), std::streamsize(run->Trace().size() * 8));
    std::ofstream(dir + "/input.txt") << run->Input();
    std::ofstream(dir + "/drive.txt") << run->DriveLog();
    const RunResult& r = *out;
    std::ofstream(dir + "/result.txt") << r.launchedAt << " " << r.raceStartedAt << " " << r.releasedAtRaceFrame << " "
                                       << r.finishedAtRaceFrame << " " << r.frontEndAtTick << " " << r.success << " "
                                       << r.failure << " " << r.reason << " " << r.result << " " << r.carHeldAtEnd
                                       << " " << r.clockAtEnd << " " << r.lowestY << " " << r.jumpDistance << " "
                                       << r.raceFrames << " " << r.logicFrames << " " << r.delivered << " "
                                       << r.targetsLeft << " " << r.courseTargetsLeft << " " << r.maxCombo << " "
                                       << r.goalIndex << " " << r.stoppedAtEnd << " " << r.listMask << " " << r.listGame
                                       << " " << r.nearMisses << " " << r.clockHeldFrames << " "
                                       << r.retryShownAtRaceFrame << " " << r.yAtRelease << " " << r.checkpoints << " "
                                       << r.yAtEnd << " " << r.zAtEnd << " " << r.depthAfterNo << " " << r.menuAfterNo
                                       << "\n";
    return status == 0;
}

bool ReadResult(const std::string& dir, RunResult* r) {
    std::ifstream in(dir + "/result.txt");
    return bool(in >> r->launchedAt >> r->raceStartedAt >> r->releasedAtRaceFrame >> r->finishedAtRaceFrame >>
                r->frontEndAtTick >> r->success >> r->failure >> r->reason >> r->result >> r->carHeldAtEnd >>
                r->clockAtEnd >> r->lowestY >> r->jumpDistance >> r->raceFrames >> r->logicFrames >> r->delivered >>
                r->targetsLeft >> r->courseTargetsLeft >> r->maxCombo >> r->goalIndex >> r->stoppedAtEnd >>
                r->listMask >> r->listGame >> r->nearMisses >> r->clockHeldFrames >> r->retryShownAtRaceFrame >>
                r->yAtRelease >> r->checkpoints >> r->yAtEnd >> r->zAtEnd >> r->depthAfterNo >> r->menuAfterNo);
}

// This program again for one plan, with the run folder in its environment.
pid_t SpawnRun(size_t plan, const std::string& runDir) {
    return zvtest::SpawnSelfTest("ArenaRunChild.OneMiniGame", runDir,
                                 {{kRunDirVariable, runDir}, {kRunGameVariable, std::to_string(plan)}});
}

TEST(ArenaRunChild, OneMiniGame) {
    const char* dir = std::getenv(kRunDirVariable);
    const char* plan = std::getenv(kRunGameVariable);
    if (dir == nullptr || plan == nullptr) GTEST_SKIP() << "run by ArenaRuns.EachMiniGameTwiceToItsEnd";
    RunResult r;
    ASSERT_TRUE(RunMiniGame(kPlans[std::atoi(plan)], dir, &r));
}

TEST(ArenaRuns, EachMiniGameTwiceToItsEnd) {
    if (std::getenv(kRunDirVariable) != nullptr) GTEST_SKIP();
    // Long whole-game runs: the release build plays them, the sanitizer build would double
    // CI's time for no new code path.
    if (zvtest::kUnderSanitizers) GTEST_SKIP() << "release build only";
    const auto started = std::chrono::steady_clock::now();
    zvtest::TempDir root;
    const size_t plans = std::size(kPlans);
    std::vector<std::string> dirs;
    std::vector<pid_t> pids;
    // Two runs of every plan, eight processes at a time, the longest games first so that the
    // short ones fill in behind them.
    constexpr size_t kAtOnce = 8;
    std::vector<int> statuses(plans * 2, -1);
    for (size_t i = 0; i < plans * 2; ++i) {
        const std::string d = root.Path() + "/run" + std::to_string(i);
        ::mkdir(d.c_str(), 0755);
        dirs.push_back(d);
    }
    std::vector<size_t> order(plans * 2);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](size_t a, size_t b) {
        return kBoxStarts[kPlans[a / 2].game].seconds > kBoxStarts[kPlans[b / 2].game].seconds;
    });
    std::vector<std::pair<pid_t, size_t>> running;
    size_t next = 0;
    while (next < order.size() || !running.empty()) {
        while (next < order.size() && running.size() < kAtOnce) {
            const size_t i = order[next++];
            running.push_back({SpawnRun(i / 2, dirs[i]), i});
        }
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        if (done < 0) break;
        for (size_t k = 0; k < running.size(); ++k) {
            if (running[k].first != done) continue;
            statuses[running[k].second] =
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            running.erase(running.begin() + std::ptrdiff_t(k));
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("arena runs: %zu processes in %.1f s wall time\n", plans * 2, seconds);

    for (size_t p = 0; p < plans; ++p) {
        const Plan& plan = kPlans[p];
        SCOPED_TRACE(std::string("mini-game ") + std::to_string(plan.game) + ": " + plan.what);
        const std::string& a = dirs[2 * p];
        const std::string& b = dirs[2 * p + 1];
        ASSERT_EQ(statuses[2 * p], 0) << Slurp(a + "/stdout.txt") << Slurp(a + "/stderr.txt").substr(0, 3000);
        ASSERT_EQ(statuses[2 * p + 1], 0) << Slurp(b + "/stdout.txt") << Slurp(b + "/stderr.txt").substr(0, 3000);
        RunResult r, r2;
        ASSERT_TRUE(ReadResult(a, &r));
        ASSERT_TRUE(ReadResult(b, &r2));
        std::printf(
            "mini-game %d (%s): race from tick %d, released at race frame %d, finished at race frame %d, "
            "success %d failure %d reason %d result %d held %d clock %d lowest y %.1f jump %.1f combo %d near "
            "misses %d\n",
            plan.game, plan.what, r.raceStartedAt, r.releasedAtRaceFrame, r.finishedAtRaceFrame, r.success, r.failure,
            r.reason, r.result, r.carHeldAtEnd, r.clockAtEnd, double(r.lowestY), double(r.jumpDistance), r.maxCombo,
            r.nearMisses);
        // Determinism: the same frames, the same input.
        const std::string ta = Slurp(a + "/trace.bin"), tb = Slurp(b + "/trace.bin");
        ASSERT_FALSE(ta.empty());
        EXPECT_EQ(ta.size(), tb.size());
        size_t differ = 0;
        while (differ < std::min(ta.size(), tb.size()) && ta[differ] == tb[differ]) ++differ;
        EXPECT_EQ(differ, std::min(ta.size(), tb.size())) << "the runs part at logic frame " << differ / 8;
        EXPECT_EQ(Slurp(a + "/input.txt"), Slurp(b + "/input.txt"));

        // The arena holds the taxi up: it never fell through the ground.
        ASSERT_GE(r.raceStartedAt, 0);
        ASSERT_GE(r.finishedAtRaceFrame, 0) << "the mini-game never ended";
        // Mini-game 8's taxi starts just above its floor at 0; mini-game 15's on the deck of
        // the city, high above its roads at 0.
        const float ground = plan.game == 8 || plan.game == 15 ? 0.0f : kBoxStarts[plan.game].position.y;
        // The water's floor of mini-game 6 lies at -40, the ditch of mini-game 14 at -100.
        const float floor = plan.aim == Aim::Water ? -40.0f : plan.aim == Aim::OffCourse ? -100.0f : ground;
        EXPECT_GT(r.lowestY, (plan.game == 0 ? 100.0f : floor) - 5.0f);
        if (plan.game == 15) { EXPECT_GT(r.yAtRelease, kBoxStarts[15].position.y - 10.0f) << "stands on the deck"; }
        EXPECT_NE(r.success, r.failure) << "one end, success or failure";
        const int limit = kBoxStarts[plan.game].seconds * 60;
        if (plan.aim != Aim::Win && plan.aim != Aim::ListWin) {
            // A failure opens the retry menu over the held race from frame 179 of its banner.
            EXPECT_EQ(r.retryShownAtRaceFrame - r.finishedAtRaceFrame, kRetryAfterFrames) << "the retry menu";
            if (plan.answerNo) {
                // No gives up this challenge, not the Zorky Box: back in its menu.
                EXPECT_EQ(r.depthAfterNo, 2) << "the Zorky Box menu's depth";
                EXPECT_EQ(r.menuAfterNo, 13) << "the Zorky Box menu's widget screen";
            } else {
                EXPECT_LT(r.frontEndAtTick, 0) << "a failure waits in the retry menu";
            }
        }
        if (plan.aim == Aim::Fail) {
            // Mini-game 0 landed short of 150 m: failure with reason 0, the car left free, the
            // distance in hundredths recorded all the same.
            EXPECT_EQ(r.failure, 1);
            EXPECT_EQ(r.reason, 0);
            EXPECT_LT(r.jumpDistance, 150.0f);
            EXPECT_GT(r.jumpDistance, 140.0f) << "near the rule's boundary";
            EXPECT_EQ(r.result, int(r.jumpDistance * 100.0f));
            EXPECT_EQ(r.carHeldAtEnd, 0);
        } else if (plan.aim == Aim::Water || plan.aim == Aim::OffCourse) {
            // Into the water below mini-game 6's line at 20 (reason 2), off mini-game 14's road
            // below -10 past z 4000 (reason 3): failure with the clock still running, on the
            // frame the taxi crossed the line, and the taxi left free.
            EXPECT_EQ(r.failure, 1);
            EXPECT_EQ(r.reason, plan.aim == Aim::Water ? 2 : 3);
            EXPECT_GT(r.clockAtEnd, 0);
            EXPECT_EQ(r.carHeldAtEnd, 0);
            EXPECT_LE(r.yAtEnd, plan.aim == Aim::Water ? 20.0f : -10.0f);
            EXPECT_GT(r.yAtEnd, plan.aim == Aim::Water ? 10.0f : -20.0f) << "the first frame past the line";
            if (plan.aim == Aim::OffCourse) { EXPECT_GE(r.zAtEnd, 4000.0f); }
        } else if (plan.aim == Aim::Idle) {
            // Standing still, the clock runs out: time up fails with reason 1, except in the
            // combo games, where time up judges the combo (none: reason 0); the taxi is held.
            EXPECT_EQ(r.failure, 1);
            EXPECT_EQ(r.reason, plan.game == 4 || plan.game == 12 ? 0 : 1);
            EXPECT_EQ(r.clockAtEnd, 0);
            EXPECT_EQ(r.carHeldAtEnd, 1);
            // The clock of 60 x the limit runs from the frame the taxi is released.
            EXPECT_EQ(r.finishedAtRaceFrame, r.releasedAtRaceFrame + limit);
        } else {
            EXPECT_EQ(r.success, 1);
            // Within the clock (which stands while a customer gets out).
            EXPECT_LT(r.finishedAtRaceFrame - r.clockHeldFrames, limit + 260);
            EXPECT_GE(r.frontEndAtTick, 0) << "a success goes back to the front end";
            if (plan.game == 0) {
                EXPECT_GE(r.jumpDistance, 150.0f);
                if (plan.takeOffSpeed > 0.0f) { EXPECT_LT(r.jumpDistance, 160.0f) << "near the rule's boundary"; }
                EXPECT_EQ(r.result, int(r.jumpDistance * 100.0f)) << "the distance in hundredths";
            } else if (plan.game == 4 || plan.game == 12) {
                // The combo games are judged at time up: the highest combo is the result.
                EXPECT_EQ(r.clockAtEnd, 0);
                EXPECT_GE(r.maxCombo, plan.game == 4 ? 10 : 20);
                // Mini-game 12's combo is earned by passing the traffic close by.
                if (plan.game == 12) { EXPECT_GE(r.nearMisses, 20); }
                EXPECT_EQ(r.result, r.maxCombo);
                EXPECT_EQ(r.carHeldAtEnd, 1);
            } else {
                // The elapsed time (the clock's limit less what it showed at the end) as
                // minutes, seconds and hundredths: M SS CC. The time is taken on the frame that
                // ends the run, before or after that frame's tick of the clock.
                EXPECT_GT(r.clockAtEnd, 0);
                const int elapsed = limit - r.clockAtEnd;
                const int minutes = r.result / 10000, seconds = r.result / 100 % 100, hundredths = r.result % 100;
                EXPECT_LT(seconds, 60) << r.result;
                const int shown = minutes * 6000 + seconds * 100 + hundredths;
                EXPECT_TRUE(shown == (elapsed - 1) * 100 / 60 || shown == elapsed * 100 / 60)
                    << r.result << " for " << elapsed << " frames";
                EXPECT_EQ(r.carHeldAtEnd, plan.game >= 4 && plan.game != 15 ? 1 : 0);
            }
            if (plan.aim == Aim::ListWin) {
                // The tap on the list's row started that mini-game: with a registered name the
                // rows are enabled (none is, without one), the row tapped among them.
                EXPECT_EQ(r.listGame, plan.game);
                ASSERT_GE(r.listMask, 0) << "the Zorky Box list never stood";
                EXPECT_NE(r.listMask, 0x3FFFE);
                EXPECT_EQ(r.listMask & (1 << (plan.game + 2)), 0);
                // Clearing the last mini-game unlocks the bike, in the save file the game wrote.
                for (const std::string* d : {&a, &b}) {
                    const std::string save = Slurp(*d + "/Documents/" + kListSaveFile);
                    ASSERT_EQ(save.size(), kSaveFileSize);
                    const auto* bytes = reinterpret_cast<const uint8_t*>(save.data());
                    EXPECT_EQ(bytes[kSaveOptionsOffset + OPT_UNLOCK] & 0x1, 0x1) << "the all-cleared unlock bit";
                    const uint8_t* block = bytes + kSavePlayerBlocksOffset;
                    EXPECT_EQ(save_read_s32(block + kPlayerBlockClearedOffset) & 0xFFFF, 0xFFFF);
                    const RecordRow row = ReadRecordRow(block + kPlayerBlockMiniGameOffset +
                                                        size_t(plan.game) * kMiniGameRows * kRecordRowSize);
                    EXPECT_EQ(row.value, r.result) << "the run's time is the game's best record";
                }
            }
            // Each game's own goal, from the game's counts when it ended.
            switch (plan.game) {
            case 2: EXPECT_EQ(r.targetsLeft, 0) << "all twenty targets down"; break;
            case 3: EXPECT_EQ(r.courseTargetsLeft, 0) << "all seventy targets down"; break;
            case 5:
            case 6:
            case 7:
            case 13: EXPECT_GE(r.delivered, 1); break;
            case 8: EXPECT_EQ(r.delivered, 5) << "the fifth delivery ends the game"; break;
            case 9: EXPECT_EQ(r.delivered, 3); break;
            case 10: EXPECT_EQ(r.delivered, 8); break;
            case 11:
                EXPECT_GE(r.delivered, 7);
                EXPECT_EQ(r.goalIndex, 6);
                EXPECT_EQ(r.stoppedAtEnd, 1);
                break;
            case 14: EXPECT_EQ(r.delivered, 7); break;
            case 15:
                EXPECT_EQ(r.checkpoints, 7) << "every checkpoint passed, the goal last";
                EXPECT_EQ(r.stoppedAtEnd, 1) << "stopped in the goal";
                break;
            default: break;
            }
        }
    }
}

} // namespace
