#include "tests/e2e/GameRun.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "game/app/flow/DemoReplay.h"
#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/app/flow/TitleSequence.h"
#include "game/app/host/Host.h"
#include "game/app/host/HostOptions.h"
#include "game/app/host/ScriptedInput.h"
#include "game/app/shell/GameZV.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/pad/TlPad.h"
#include "game/app/shell/GuiInput.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameRegister.h"
#include "game/menus/OverlayMenus.h"
#include "game/world/CarWork.h"
#include "game/world/CustomerWork.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/Results.h"
#include "game/world/rides/Customers.h"
#include "tests/e2e/Autopilot.h"
#include "tests/e2e/CityManifest.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"

namespace e2e {
namespace {

// ---- the rules as the tests know them, independent of the game's tables

constexpr int32_t kRideBase[10] = {1800, 1620, 1380, 1380, 1200, 1200, 1020, 1020, 900, 840};
constexpr int32_t kFastLimit[10] = {1500, 1200, 900, 900, 840, 780, 660, 660, 600, 540};
constexpr float kAllowanceFactor[10] = {1.0f, 1.0f, 1.0f, 0.98f, 0.95f, 0.95f, 0.93f, 0.93f, 0.90f, 0.90f};
constexpr int kCountdownFrames = 383;
constexpr int kReleaseBeforeEnd = 60;
constexpr int kTimeUpPause = 150;
constexpr int kSlotFrames = 600;

int32_t RideBase(int32_t index) { return index >= 0 && index <= 9 ? kRideBase[index] : 840; }
int32_t FastLimit(int32_t index) { return index >= 0 && index <= 9 ? kFastLimit[index] : 540; }
float AllowanceFactor(int32_t framesPlayed) {
    const int32_t minute = framesPlayed / 3600;
    return minute < 10 ? kAllowanceFactor[minute] : 0.86f;
}
int32_t Allowance(float trip, int32_t framesPlayed) {
    const float product = float(double(trip) * 0.11);
    float a = (product + 240.0f) * AllowanceFactor(framesPlayed);
    if (a < 300.0f) a = 300.0f;
    return int32_t(a);
}

const uint8_t* ReplayBuffer() { return static_cast<const uint8_t*>(tlToHostAddress(uintptr_t(kReplayBufferAddress))); }

// ---- the road's buttons, from the kit's layouts (1136 x 640 layout units, z = y)

struct RoadLayout {
    Point2 title{568, 320}; // the whole screen is the title's button
    Point2 yes, ok{770, 430}, playGame, arcade, arcadeRule, face0, carRow, enter;
    // HELP & OPTIONS on the main menu, its SPECIAL and EXIT; the SPECIAL menu's first row
    // (the others lie a row step below each other) and its EXIT.
    Point2 helpOption, helpSpecial, helpExit, specialRow, specialExit;
    float specialStep = 0;
};

// A layout file of the kit's 16:9 phone screens in English; empty when it cannot be read.
std::string KitLayoutText(const std::string& kitDir, const char* file) {
    std::ifstream in(kitDir + "/data/xml_ui/scr16to9/iphone/eng/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The centre of row `row` of a control's buttons in a layout file of the kit.
bool LayoutCentre(const std::string& kitDir, const char* file, const char* control, size_t row, Point2* out,
                  std::string* error) {
    const std::string xml = KitLayoutText(kitDir, file);
    const size_t at = xml.find(std::string("<") + control + ">");
    const size_t end = at == std::string::npos ? at : xml.find(std::string("</") + control + ">", at);
    size_t p = at == std::string::npos ? at : xml.find("<ButtonDatas>", at);
    for (size_t k = 0; k < row && p != std::string::npos; ++k) p = xml.find("<ButtonDatas>", p + 1);
    auto value = [&](const char* tag) {
        const std::string open = std::string("<") + tag + ">";
        const size_t q = p == std::string::npos ? p : xml.find(open, p);
        return q == std::string::npos || q > end ? -1.0f : std::stof(xml.substr(q + open.size()));
    };
    const float x = value("x"), y = value("y"), w = value("w"), h = value("h");
    if (p == std::string::npos || p > end || w <= 0 || h <= 0) {
        *error = std::string(file) + ": no button " + std::to_string(row) + " of " + control;
        return false;
    }
    *out = {x + w / 2, y + h / 2};
    return true;
}

// The first value of a tag inside a control of a layout file of the kit.
bool LayoutValue(const std::string& kitDir, const char* file, const char* control, const char* tag, float* out,
                 std::string* error) {
    const std::string xml = KitLayoutText(kitDir, file);
    const size_t at = xml.find(std::string("<") + control + ">");
    const std::string open = std::string("<") + tag + ">";
    const size_t q = at == std::string::npos ? at : xml.find(open, at);
    if (q == std::string::npos) {
        *error = std::string(file) + ": no " + tag + " in " + control;
        return false;
    }
    *out = std::stof(xml.substr(q + open.size()));
    return true;
}

// ---- the run

class Run {
public:
    Run(const RunOptions& o, const CityManifest& m, std::vector<Point2> guide, const RoadLayout& layout, RunSummary* s)
        : options_(o), manifest_(m), pilot_(std::move(guide)), summary_(s), layout_(layout) {}

    void BeforeTick(uint64_t tick, zv::host::InputScript& script) {
        tick_ = tick;
        if (summary_->bootEndedAt < 0 && tick > 0 && g_GameZV.m_bootLoader == nullptr)
            summary_->bootEndedAt = int(tick);
        FrontEnd(script);
        RecordsEntry(script);
        Pause(script);
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && OverlayRoot == nullptr) {
            Drive(script);
        } else if (held_ != Controls{}) {
            Send(script, Controls{});
        }
        LogRoad();
    }

    // Around every logic step of the game (a displayed frame may run several).
    void BeforeLogic() {
        raceFrameNow_ = game_mode == GAME_MODE_IN_GAME && game_sub_state == 1;
        overlayBefore_ = OverlayRoot != nullptr;
        if (raceFrameNow_ && paused_) ++summary_->raceFramesWhilePaused;
        if (raceFrameNow_) {
            ++raceFrame_;
            if (summary_->raceStartedAt < 0) summary_->raceStartedAt = int(tick_);
            if (options_.topGrade && !topGradeGiven_ && g_RaceWork.clockPhase == kClockPhaseRunning) {
                g_RaceWork.money += kTopGradeGift;
                topGradeGiven_ = true;
            }
            before_ = g_RaceWork;
            if (raceFrame_ == 1) {
                // The race as its set-up left it, before its first step.
                summary_->speedometerFlag = g_SpeedometerFlag;
                summary_->layoutVariant = g_PlayerLayoutVariant;
                summary_->spotRows = g_SpotCount;
                summary_->arrowEnabled = g_ArrowEnabled;
                summary_->startAt[0] = g_CarWork.position.x;
                summary_->startAt[1] = g_CarWork.position.y;
                summary_->startAt[2] = g_CarWork.position.z;
                summary_->startYaw = g_CarWork.yaw;
            }
            if (g_SpeedometerFlag != 0) ++summary_->speedometerFrames;
        }
    }

    void AfterLogic() {
        Record();
        // The rules' frame-by-frame checks hold while the race runs; a frame that opened or
        // closed the pause menu is checked by the pause's own figures instead.
        if (raceFrameNow_ && !overlayBefore_ && OverlayRoot == nullptr) CheckRaceFrame();
        WatchSpots();
        const int mode = game_mode, sub = game_sub_state;
        if (mode == GAME_MODE_IN_GAME && sub == 9) ++summary_->resultsFrames;
        if (mode == GAME_MODE_IN_GAME && sub == 8 && summary_->resultsAtRaceFrame < 0) {
            summary_->resultsAtRaceFrame = raceFrame_;
            summary_->deliveredCount = deliveredCount;
            SaveReplayBuffer();
        }
        const int table = options_.original ? 1 : 0;
        if (mode == GAME_MODE_IN_GAME && sub == 9 && summary_->rankingAfterResults.empty())
            summary_->rankingAfterResults.assign(g_SaveData.ranking(table),
                                                 g_SaveData.ranking(table) + kSaveRankingSize);
        if (raceFrameNow_ && summary_->rankingBefore.empty())
            summary_->rankingBefore.assign(g_SaveData.ranking(table), g_SaveData.ranking(table) + kSaveRankingSize);
        if (mode == GAME_MODE_IN_GAME && sub == 9 && summary_->grade < 0) {
            summary_->money = g_ResultsState.total;
            summary_->grade = g_ResultsState.grade;
            summary_->rank = g_ResultsState.rank;
        }
        if (mode == GAME_MODE_IN_GAME && (sub == 2 || sub == 3)) ++summary_->gameOverFrames;
        if (mode == GAME_MODE_IN_GAME && (sub == 12 || sub == 13)) {
            if (summary_->endingAtTick < 0) summary_->endingAtTick = int(tick_);
            ++summary_->endingFrames;
            summary_->rollAtEnd = ending_roll_counter;
            if (sub == 13 && summary_->replayFlagInEnding < 0) summary_->replayFlagInEnding = replay_flag;
        }
        if (summary_->resultsAtRaceFrame >= 0 && mode == GAME_MODE_FRONT_END && summary_->frontEndAtTick < 0)
            summary_->frontEndAtTick = int(tick_);
        if (summary_->frontEndAtTick >= 0 && summary_->recordsEntryOverlay == 0 && OverlayRoot != nullptr)
            for (int t = 1; t <= 16; ++t)
                if (OverlayRoot == OverlayTreeRoot(t)) summary_->recordsEntryOverlay = t;
        if (mode == GAME_MODE_TITLE && summary_->titleAt >= 0 && summary_->frontEndEnteredAt < 0) {
            ++summary_->titleTicks;
            if (game_sub_state >= 0 && game_sub_state < 32) summary_->titleSubStates |= 1u << game_sub_state;
            summary_->titleReplayState = std::max(summary_->titleReplayState, replay_control(0));
            summary_->titleDemoTime = std::max(summary_->titleDemoTime, demo_time);
        }
        // The how-to-play pages' ENTER holds the controller off the touch pad for its next
        // updates; they count only while a controller is connected.
        if (CarSelectState == 4) pagesShown_ = true;
        if (pagesShown_ && CarSelectState == 5 && summary_->pagesEndedAtTick < 0) {
            summary_->pagesEndedAtTick = int(tick_);
            summary_->holdOffAtPagesEnd = GuiControllerHoldOff;
        }
        if (summary_->pagesEndedAtTick >= 0 && summary_->holdOffOutAtTick < 0 && GuiControllerHoldOff == 0)
            summary_->holdOffOutAtTick = int(tick_);
        ++logicFrames_;
    }

    void AfterTick(zvp::Application& app, uint64_t tick) {
        // A few frames of the front end after the records entry show it runs on; then the
        // run ends.
        if (options_.stopAtMainMenu && summary_->mainMenuAt >= 0 && tick >= uint64_t(summary_->mainMenuAt + 30)) {
            summary_->ticks = tick + 1;
            summary_->logicFrames = logicFrames_;
            app.Quit(0);
            return;
        }
        // "Another Day" records nothing: the front end comes back without the records entry.
        if (options_.anotherDay && summary_->frontEndAtTick >= 0 &&
            tick >= uint64_t(summary_->frontEndAtTick + options_.framesAfterGame + 60)) {
            summary_->ticks = tick + 1;
            summary_->logicFrames = logicFrames_;
            app.Quit(0);
            return;
        }
        const int left = summary_->recordsLeftAtTick;
        if (left >= 0 && tick >= uint64_t(left + options_.framesAfterGame)) app.Quit(0);
        if (left < 0 && summary_->frontEndAtTick >= 0 && tick >= uint64_t(summary_->frontEndAtTick + kRecordsTicks)) {
            Fail("the records entry did not end within " + std::to_string(kRecordsTicks) + " ticks");
            app.Quit(0);
        }
        summary_->ticks = tick + 1;
        summary_->logicFrames = logicFrames_;
        // A road that stops somewhere ends the run instead of running out the frame limit.
        if (summary_->raceStartedAt < 0 && tick >= 3000) {
            Fail("the road did not reach the race by tick 3000");
            app.Quit(0);
        }
    }

    const std::vector<TraceFrame>& Trace() const { return trace_; }
    const std::string& RecordedInput() const { return recorded_; }
    const std::string& DriveLog() const { return driveLog_; }
    const std::string& RoadLog() const { return roadLog_; }

private:
    void Fail(const std::string& what) {
        if (summary_->failures.size() < 50)
            summary_->failures.push_back("race frame " + std::to_string(raceFrame_) + " (tick " +
                                         std::to_string(tick_) + "): " + what);
    }

    void Add(zv::host::InputScript& script, const std::string& line) {
        const std::string text = std::to_string(tick_) + " " + line + "\n";
        std::string error;
        if (!script.Add(text, "autopilot", &error)) Fail("the input line was refused: " + error);
        recorded_ += text;
    }

    // A finger on a point of the 1136 x 640 layout, for three frames.
    void Tap(zv::host::InputScript& script, float lx, float ly) {
        const int x = int(lx * float(options_.width) / 1136.0f), y = int(ly * float(options_.height) / 640.0f);
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        Add(script, "touch down 0 " + at);
        std::string error;
        const std::string up = std::to_string(tick_ + 3) + " touch up 0 " + at + "\n";
        if (!script.Add(up, "player", &error)) Fail(error);
        recorded_ += up;
        nextTap_ = tick_ + 60;
    }

    // The road from the title into the race, by touch, as each screen asks: a screen is
    // tapped once it has stood (taking input) for a few frames; a tap that was not taken is
    // repeated after a while. Then the race, and after the game the front end again.
    void FrontEnd(zv::host::InputScript& script) {
        if (road_ == Road::Race) return;
        if (summary_->frontEndEnteredAt < 0 && game_mode == GAME_MODE_FRONT_END)
            summary_->frontEndEnteredAt = int(tick_);
        if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 1) {
            road_ = Road::Race;
            return;
        }
        const bool frontEndReady =
            game_mode == GAME_MODE_FRONT_END && (MenuPaths[kFrontEndPath].flags & MENU_READY) != 0;
        const bool overlayReady = OverlayRoot != nullptr && (MenuPaths[kOverlayPath].flags & MENU_READY) != 0;
        const bool driverSelect = game_mode == GAME_MODE_IN_GAME && game_sub_state == 5;
        int screen = -1; // a key for the screen that stands now
        const Point2* at = nullptr;
        if (game_mode == GAME_MODE_TITLE && title_start_armed && game_sub_state == TITLE_RUN) {
            screen = 100;
            at = &layout_.title;
        } else if (g_MenuType == 9 && overlayReady) {
            screen = 9;
            at = &layout_.yes;
        } else if (g_MenuType == 30 && game_mode == GAME_MODE_FRONT_END) {
            screen = 30;
            at = &layout_.ok;
        } else if (g_MenuType == 1 && frontEndReady && OverlayRoot == nullptr) {
            screen = 1;
            at = SpecialPending() ? &layout_.helpOption : &layout_.playGame;
        } else if (g_MenuType == 3 && frontEndReady) {
            screen = 3;
            at = SpecialPending() ? &layout_.helpSpecial : &layout_.helpExit;
        } else if (g_MenuType == 24 && frontEndReady) {
            // A row still to switch, then EXIT; each tap once the last one has shown.
            screen = 24;
            specialRowAt_ = layout_.specialRow;
            at = &layout_.specialExit;
            if (summary_->specialAt < 0) {
                summary_->specialAt = int(tick_);
                std::copy(SpecialValues, SpecialValues + kSpecialRowCount, specialBefore_);
            }
            if (specialTaps_ < int(options_.specialRows.size())) {
                specialRowAt_.z += layout_.specialStep * float(options_.specialRows[size_t(specialTaps_)]);
                at = &specialRowAt_;
            }
        } else if (g_MenuType == 2 && frontEndReady) {
            screen = 2;
            at = &layout_.arcade;
        } else if (g_MenuType == 4 && frontEndReady) {
            screen = 4;
            at = &layout_.arcadeRule;
        } else if (g_MenuType == 15 && driverSelect) {
            // Driver 0's face, then the car row that confirms it.
            screen = faceTapped_ ? 16 : 15;
            at = faceTapped_ ? &layout_.carRow : &layout_.face0;
        } else if (g_MenuType == 25 && driverSelect) {
            screen = 25;
            at = &layout_.enter;
        }
        if (screen != screen_) {
            screen_ = screen;
            screenSince_ = tick_;
            nextTap_ = 0;
        }
        if (at == nullptr || tick_ < screenSince_ + kSettleTicks || tick_ < nextTap_) return;
        if (summary_->titleAt < 0 && screen == 100) summary_->titleAt = int(tick_);
        if (screen == 100 && tick_ < uint64_t(summary_->titleAt + options_.titleWaitTicks)) return;
        if (screen == 9) summary_->savedAt = int(tick_);
        if (screen == 1 && summary_->mainMenuAt < 0) summary_->mainMenuAt = int(tick_);
        if (screen == 15) faceTapped_ = true;
        if (screen == 24) {
            if (specialTaps_ < int(options_.specialRows.size())) {
                ++specialTaps_;
            } else {
                specialDone_ = true;
                summary_->specialLeftAt = int(tick_);
                for (int r = 0; r < kSpecialRowCount; ++r) {
                    summary_->specialValues[r] = SpecialValues[r];
                    if (SpecialValues[r] != specialBefore_[r]) summary_->specialSwitched |= 1u << r;
                }
            }
        }
        Tap(script, at->x, at->z);
    }

    // The SPECIAL menu is still to visit.
    bool SpecialPending() const { return !options_.specialRows.empty() && !specialDone_; }

    // After the game: the records entry as a player with the controller in hand answers it.
    // On each screen, once it takes input with its button laid out, a press every few
    // frames: A shows the cursor where it is hidden, a direction moves it towards the
    // button the player wants, A presses it. The name stays the entry's first, "AAA"; the
    // result is registered to it and Yes saves it.
    void RecordsEntry(zv::host::InputScript& script) {
        if (summary_->frontEndAtTick < 0 || summary_->recordsLeftAtTick >= 0) return;
        const MenuPath& path = MenuPaths[kOverlayPath];
        if (OverlayRoot == nullptr) {
            if (recordsOpen_) summary_->recordsLeftAtTick = int(tick_);
            return;
        }
        recordsOpen_ = true;
        struct Want {
            MenuNodeCallback node;
            int screen;
            const char* button;
            const char* move; // towards the button
        };
        static const Want kWants[] = {
            {RecordsEntryMenu, 16, "EnterNewName", "down"},
            {NameEntryMenu, 8, "Enter", "right"},
            {ConfirmNameDialog, 9, "Yes", "right"},
            {BackupSaveScreen, 9, "Yes", "right"},
        };
        const MenuNodeCallback node = path.current != nullptr ? path.current->callback : nullptr;
        for (size_t k = 0; k < std::size(kWants); ++k) {
            const Want& w = kWants[k];
            if (w.node != node) continue;
            const bool ready = (path.flags & MENU_READY) != 0 && g_MenuType == w.screen &&
                               FindScreenButton(GetGuiScreenManager(), w.button) != nullptr;
            if (!ready || tick_ < nextPress_) return;
            summary_->recordsSteps |= 1 << k;
            if (!JoyNavIsCursorShown(&g_JoyNavigator)) {
                PressButton(script, "a");
            } else if (JoyNavGetFocusName(&g_JoyNavigator) != w.button) {
                PressButton(script, w.move);
            } else {
                PressButton(script, "a");
            }
            return;
        }
    }

    // The pause: the pause button at the chosen race frame; on the pause menu, once it takes
    // input with its buttons laid out, A shows the cursor, up moves it to RESUME GAME (the
    // first row, the button "Resume") and A chooses it.
    void Pause(zv::host::InputScript& script) {
        if (options_.pauseAtRaceFrame < 0 || summary_->resumedAtTick >= 0) return;
        const bool inRace = game_mode == GAME_MODE_IN_GAME && game_sub_state == 1;
        if (summary_->pausePressedAtTick < 0) {
            if (inRace && raceFrame_ >= options_.pauseAtRaceFrame) {
                if (held_ != Controls{}) Send(script, Controls{});
                Add(script, "pause");
                summary_->pausePressedAtTick = int(tick_);
            }
            return;
        }
        if (OverlayRoot == nullptr) {
            if (paused_ && inRace) {
                summary_->resumedAtTick = int(tick_);
                summary_->framesPlayedAtResume = g_RaceWork.framesPlayed;
                summary_->carAtResume[0] = g_CarWork.position.x;
                summary_->carAtResume[1] = g_CarWork.position.y;
                summary_->carAtResume[2] = g_CarWork.position.z;
                paused_ = false;
            }
            return;
        }
        const MenuPath& path = MenuPaths[kOverlayPath];
        const MenuNodeCallback node = path.current != nullptr ? path.current->callback : nullptr;
        if (!paused_ && OverlayRoot == OverlayTreeRoot(1)) {
            paused_ = true;
            summary_->framesPlayedAtPause = g_RaceWork.framesPlayed;
            summary_->carAtPause[0] = g_CarWork.position.x;
            summary_->carAtPause[1] = g_CarWork.position.y;
            summary_->carAtPause[2] = g_CarWork.position.z;
        }
        const char* resume = "Resume";
        const bool ready = node == PauseMenu && (path.flags & MENU_READY) != 0 &&
                           FindScreenButton(GetGuiScreenManager(), resume) != nullptr;
        if (!ready || tick_ < nextPress_) return;
        if (summary_->pauseMenuAtTick < 0) summary_->pauseMenuAtTick = int(tick_);
        ++summary_->pauseSteps;
        if (!JoyNavIsCursorShown(&g_JoyNavigator))
            PressButton(script, "a");
        else if (JoyNavGetFocusName(&g_JoyNavigator) != resume)
            PressButton(script, "up");
        else
            PressButton(script, "a");
    }

    // A controller button pressed for one frame.
    void PressButton(zv::host::InputScript& script, const std::string& name) {
        Add(script, "button " + name + " down");
        const std::string up = std::to_string(tick_ + 1) + " button " + name + " up\n";
        std::string error;
        if (!script.Add(up, "player", &error)) Fail(error);
        recorded_ += up;
        nextPress_ = tick_ + kPressTicks;
    }

    void LogRoad() {
        int overlay = 0;
        for (int t = 1; t <= 16 && OverlayRoot != nullptr; ++t)
            if (OverlayRoot == OverlayTreeRoot(t)) overlay = t;
        const int key = game_mode * 100000 + game_sub_state * 1000 + overlay * 10 + (ShutdownNoticePending ? 1 : 0);
        if (key == roadKey_) return;
        roadKey_ = key;
        char line[160];
        std::snprintf(line, sizeof line, "tick %llu mode %d sub %d overlay %d menu %d notice %d save %d\n",
                      (unsigned long long)tick_, int(game_mode), int(game_sub_state), overlay, int(g_MenuType),
                      int(ShutdownNoticePending), int(SaveConfirm));
        roadLog_ += line;
    }

    void Send(zv::host::InputScript& script, const Controls& c) {
        auto edge = [&](bool now, bool was, const char* name) {
            if (now != was) Add(script, std::string("button ") + name + (now ? " down" : " up"));
        };
        edge(c.accelerate, held_.accelerate, "r1");
        edge(c.brake, held_.brake, "l1");
        edge(c.left, held_.left, "left");
        edge(c.right, held_.right, "right");
        held_ = c;
    }

    CarView Car() const {
        CarView v;
        v.x = g_CarWork.position.x;
        v.z = g_CarWork.position.z;
        v.fx = g_CarWork.basis.forward.x;
        v.fz = g_CarWork.basis.forward.z;
        v.speed = g_CarWork.speed;
        return v;
    }

    // The trip colour c of a waiting customer: by the slot chosen when it showed up.
    float TripColour(int spot) const {
        const RideRecord* r = RideOf(spot);
        const ManifestSpot& s = manifest_.spots.at(spot);
        const int slot = r != nullptr ? r->slot : 0;
        // The Original city's trips are measured by its route finder when the spot is set
        // up: the game's own figure, as the player sees it in the customer's colour.
        const float route = options_.original && g_Spots != nullptr ? g_Spots[spot].routeDistance[slot] : s.route[slot];
        return std::clamp(float((double(route) - 2000.0) / 17000.0), 0.0f, 1.0f);
    }

    void Drive(zv::host::InputScript& script) {
        // The player takes a controller for the race.
        if (!controller_) {
            Add(script, "controller connect");
            controller_ = true;
        }
        const CarView car = Car();
        const int carNode = pilot_.NearestNode({car.x, car.z});
        const int n = pilot_.NodeCount();
        if (before_.customerAboard == 1 && current_ >= 0) {
            const RideRecord& ride = summary_->rides[size_t(current_)];
            if (target_ != -100 - ride.zone) {
                const ManifestZone& z = manifest_.zones.at(ride.zone);
                pilot_.StopAt({z.x, z.z}, 0.0f);
                target_ = -100 - ride.zone;
            }
        } else if (Delivered() >= options_.rides || (!setOut_ && (before_.customerFrame / kSlotFrames) % 3 != 2)) {
            // Done, or not yet out: the first customer is met while the destination slot is
            // the third, whose trips are the short ones, so the game's clock stays short.
            if (target_ != -1) {
                pilot_.Park();
                target_ = -1;
            }
            if (Delivered() < options_.rides) target_ = -3;
        } else {
            setOut_ = true;
            // The waiting customer we go for: kept once chosen while it waits.
            int chosen = target_ >= 0 && g_Spots != nullptr && g_Spots[target_].state >= kSpotPresent &&
                                 g_Spots[target_].state <= kSpotBoarded
                             ? target_
                             : -1;
            // A customer driven past (the stop missed) is left to wait for the next lap.
            if (chosen >= 0 && g_Spots[chosen].state == kSpotPresent) {
                const int past = ((carNode - manifest_.spots.at(chosen).node) % n + n) % n;
                if (past >= 3 && past < n / 2) chosen = -1;
            }
            if (chosen < 0 && g_Spots != nullptr) {
                int best = n;
                for (const auto& [row, s] : manifest_.spots) {
                    if (row >= g_SpotCount || g_Spots[row].state != kSpotPresent) continue;
                    const int ahead = ((s.node - carNode) % n + n) % n;
                    if (ahead >= 8 && ahead < n / 2 && ahead < best) best = ahead, chosen = row;
                }
            }
            if (chosen >= 0 && chosen != target_) {
                const ManifestSpot& s = manifest_.spots.at(chosen);
                const float reach = 130.0f - 60.0f * TripColour(chosen);
                pilot_.StopAt({s.x, s.z}, reach - 25.0f);
                target_ = chosen;
            } else if (chosen < 0 && target_ != -2) {
                pilot_.Cruise();
                target_ = -2;
            }
        }
        Controls c;
        // While the rules hold the taxi (start, boarding, drop-off) nothing is pressed.
        if (g_CarWork.controlState != kCarControlHeld && g_CarWork.controlState != kCarControlHeldAtStart)
            c = pilot_.Step(car);
        Send(script, c);
        if (raceFrame_ % 30 == 0) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "%d %llu pos %.1f %.1f fwd %.2f %.2f speed %.2f node %d control %d target %d keys %d%d%d%d\n",
                          raceFrame_, (unsigned long long)tick_, car.x, car.z, car.fx, car.fz, car.speed, carNode,
                          g_CarWork.controlState, target_, c.accelerate, c.brake, c.left, c.right);
            driveLog_ += line;
        }
    }

    int Delivered() const {
        int d = 0;
        for (const RideRecord& r : summary_->rides) d += r.droppedAt >= 0 ? 1 : 0;
        return d;
    }

    RideRecord* RideOf(int spot) {
        for (RideRecord& r : summary_->rides)
            if (r.spot == spot) return &r;
        return nullptr;
    }
    const RideRecord* RideOf(int spot) const {
        for (const RideRecord& r : summary_->rides)
            if (r.spot == spot) return &r;
        return nullptr;
    }

    // Spot states as they change; a spot that shows a customer starts a ride record (kept
    // only if the customer boards).
    void WatchSpots() {
        // The game's spots only: the ending's replay runs a world of its own after the results.
        if (g_Spots == nullptr || game_mode != GAME_MODE_IN_GAME || summary_->resultsAtRaceFrame >= 0) return;
        if (spotStates_.size() != size_t(g_SpotCount)) spotStates_.assign(size_t(g_SpotCount), kSpotFree);
        for (int i = 0; i < g_SpotCount; ++i) {
            const int32_t now = g_Spots[i].state, was = spotStates_[size_t(i)];
            if (now == was) continue;
            spotStates_[size_t(i)] = now;
            if (!manifest_.spots.count(i)) continue;
            RideRecord* r = RideOf(i);
            if (now == kSpotPresent && was == kSpotFree) {
                // A fresh customer: its slot is the one of the frame counter before the walk.
                if (r != nullptr && r->pickedUpAt < 0) {
                    *r = RideRecord{};
                } else if (r == nullptr) {
                    summary_->rides.push_back({});
                    r = &summary_->rides.back();
                }
                r->spot = i;
                r->spawnedAt = raceFrame_;
                r->slot = ((g_RaceWork.customerFrame - 1) / kSlotFrames) % 3;
                int zone = manifest_.spots.at(i).dest[r->slot];
                // The game sends a customer for zone 11 of the Arcade city to zone 10, for
                // zone 2 of the Original city to zone 3.
                if (!options_.original && zone == 11) zone = 10;
                if (options_.original && zone == 2) zone = 3;
                r->zone = zone;
                r->spotStates = {was};
            }
            if (r == nullptr) continue;
            r->spotStates.push_back(now);
            if (now == kSpotCounted) r->countedAt = raceFrame_;
        }
        // Customers that showed up and went again without boarding are not rides.
        std::erase_if(summary_->rides, [&](const RideRecord& r) {
            return r.pickedUpAt < 0 && r.spot >= 0 && size_t(r.spot) < spotStates_.size() &&
                   spotStates_[size_t(r.spot)] == kSpotFree;
        });
        current_ = -1;
        for (size_t k = 0; k < summary_->rides.size(); ++k)
            if (summary_->rides[k].pickedUpAt >= 0 && summary_->rides[k].droppedAt < 0) current_ = int(k);
    }

    // One race frame of the rules, from the record before and after it.
    void CheckRaceFrame() {
        const RaceWork& a = before_;
        const RaceWork& b = g_RaceWork;
        const int r = raceFrame_;
        // The start: the taxi is released 60 frames before the countdown ends, the clock
        // runs from the frame after it.
        if (a.racePhase == kRacePhaseCountdown && b.racePhase == kRacePhaseDriving) {
            summary_->releasedAtRaceFrame = r;
            if (g_CarWork.controlState != kCarControlReleaseRequested && g_CarWork.controlState != kCarControlDriving)
                Fail("the taxi is not released with the driving phase");
        }
        if (a.clockPhase == kClockPhaseCountdown && b.clockPhase == kClockPhaseRunning)
            summary_->clockStartedAtRaceFrame = r;
        if (a.framesPlayed == 0 && b.framesPlayed == 1) summary_->firstClockTickAtRaceFrame = r;
        if (b.clockPhase == kClockPhaseCountdown && b.countdown != kCountdownFrames - r)
            Fail("countdown " + std::to_string(b.countdown) + ", expected " + std::to_string(kCountdownFrames - r));

        // The game clock: it runs only while driving; a pick-up adds the allowance, a
        // drop-off the rating's bonus (under the Arcade rule), and the HUD moves bonus
        // frames onto the clock without changing their sum.
        const bool running = a.clockPhase == kClockPhaseRunning;
        const int tick = running && a.racePhase == kRacePhaseDriving && a.gameClock >= 1 ? 1 : 0;
        int32_t expectSum = a.gameClock + a.pendingBonus - tick;
        if (running != (b.framesPlayed == a.framesPlayed + 1) && a.clockPhase != kClockPhaseTimeUp)
            Fail("framesPlayed " + std::to_string(a.framesPlayed) + " -> " + std::to_string(b.framesPlayed));

        // The ride timer runs down while a customer rides.
        const int32_t timerMid = running && a.customerAboard == 1 && a.rideTimer >= 1 ? a.rideTimer - 1 : a.rideTimer;

        if (b.pickups == a.pickups + 1) {
            RideRecord* ride = nullptr;
            for (RideRecord& x : summary_->rides)
                if (x.pickedUpAt < 0 && x.spot >= 0 && g_Spots[x.spot].state == kSpotRiding) ride = &x;
            if (ride == nullptr) {
                Fail("a pick-up without a spot in the riding state");
            } else {
                ride->pickedUpAt = r;
                ride->fare = int32_t(double(b.tripDistance) * 2.5);
                ride->tripDistance = b.tripDistance;
                ride->rideTimerAtPickup = b.rideTimer;
                const ManifestSpot& s = manifest_.spots.at(ride->spot);
                // The Original city's route finder measures its trips; the manifest gives the
                // Arcade city's rule alone.
                if (!options_.original && std::fabs(b.tripDistance - s.route[ride->slot]) > 0.01f)
                    Fail("trip distance " + std::to_string(b.tripDistance) + ", the manifest's " +
                         std::to_string(s.route[ride->slot]) + " (spot " + std::to_string(ride->spot) + " slot " +
                         std::to_string(ride->slot) + ")");
                const int32_t allowance = Allowance(b.tripDistance, b.framesPlayed);
                const int32_t base = std::min(RideBase(b.thresholdIndex), expectSum);
                if (b.rideTimer != base + allowance)
                    Fail("ride timer " + std::to_string(b.rideTimer) + ", expected " +
                         std::to_string(base + allowance));
                if (b.fareTotal != a.fareTotal + int32_t(double(b.tripDistance) * 2.5))
                    Fail("fare total " + std::to_string(b.fareTotal) + " after " + std::to_string(a.fareTotal));
                if (b.fastLimit != FastLimit(b.thresholdIndex) || b.slowLimit != 300)
                    Fail("ride limits " + std::to_string(b.slowLimit) + "/" + std::to_string(b.fastLimit));
                if (b.customerAboard != 1) Fail("no customer aboard after the pick-up");
                expectSum += allowance;
            }
        } else if (b.customerAboard == 1 && a.customerAboard == 1 && b.rideTimer != timerMid) {
            Fail("ride timer " + std::to_string(a.rideTimer) + " -> " + std::to_string(b.rideTimer));
        }

        if (b.deliveries == a.deliveries + 1) {
            RideRecord* ride = current_ >= 0 ? &summary_->rides[size_t(current_)] : nullptr;
            const int32_t left = timerMid;
            const int rating = left <= a.slowLimit ? 0 : left >= a.fastLimit ? 2 : 1;
            // The time bonus (ride time x 10) goes with the fare into the HUD's tally, which may
            // take it in the same frame; the money at the end shows it arrived.
            if (b.customerAboard != 0 || b.racePhase != kRacePhaseDropOff) Fail("the drop-off leaves the ride open");
            expectSum += rating == 2 ? 300 : rating == 1 ? 120 : 0;
            if (ride == nullptr) {
                Fail("a drop-off without a ride");
            } else {
                ride->droppedAt = r;
                ride->rideTimeBonus = left * 10;
                ride->rating = rating;
                // The tally counts down the time that was left, rounded up to a whole
                // second less one frame; its first step is taken in the drop-off's frame.
                const int32_t from = left % 60 == 59 ? left : (left / 60 + 1) * 60 - 1;
                ride->tallyFrom = from;
                const HudState& h = g_HudState;
                if (h.rideState != 3 && left >= 60) Fail("no tally after the drop-off");
                if (h.rideFrozenTimer > from || h.rideFrozenTimer < from - 31)
                    Fail("tally at " + std::to_string(h.rideFrozenTimer) + ", expected it to start from " +
                         std::to_string(from));
                if (b.rideTimer != 0) Fail("ride timer " + std::to_string(b.rideTimer) + " after the drop-off");
                tallyRide_ = current_;
                tallyLast_ = h.rideFrozenTimer;
            }
        } else if (tallyRide_ >= 0) {
            // The tally runs down two seconds a frame until nothing is left.
            const HudState& h = g_HudState;
            RideRecord& ride = summary_->rides[size_t(tallyRide_)];
            ++ride.tallyFrames;
            if (h.rideFrozenTimer >= tallyLast_ && tallyLast_ >= 1)
                Fail("tally stands at " + std::to_string(h.rideFrozenTimer));
            tallyLast_ = h.rideFrozenTimer;
            if (tallyLast_ < 1 || h.rideState != 3) tallyRide_ = -1;
        }
        // The HUD reads the player car's gear word (its click follows reverse).
        if (g_HudState.gear == &g_CarWork.gear && g_HudState.lastGear == g_CarWork.gear) ++summary_->gearFollowedFrames;
        if (g_CarWork.gear == 0) ++summary_->reverseFrames;
        if (b.gameClock + b.pendingBonus != expectSum)
            Fail("clock " + std::to_string(a.gameClock) + "+" + std::to_string(a.pendingBonus) + " -> " +
                 std::to_string(b.gameClock) + "+" + std::to_string(b.pendingBonus) + ", expected the sum " +
                 std::to_string(expectSum));

        // The difficulty steps every 1200 of distance (a tenth of the units driven).
        const int step = running && a.distanceStep > 1200.0f ? 1 : 0;
        // A customer who gave up takes back the last step.
        const bool gaveUp = a.customerAboard == 1 && b.customerAboard == 0 && b.deliveries == a.deliveries;
        const int back = gaveUp && a.thresholdRaised != 0 && a.thresholdIndex + step > 0 ? 1 : 0;
        if (gaveUp) ++summary_->gaveUp;
        if (b.thresholdIndex != a.thresholdIndex + step - back && b.deliveries == a.deliveries)
            Fail("difficulty index " + std::to_string(a.thresholdIndex) + " -> " + std::to_string(b.thresholdIndex));

        // Time up: at a clock of 0, then the results 150 frames on.
        if (a.clockPhase == kClockPhaseRunning && b.clockPhase == kClockPhaseTimeUp) {
            summary_->timeUpAtRaceFrame = r;
            if (b.gameClock != 0 || b.countdown != kTimeUpPause || b.racePhase != kRacePhaseTimeUp)
                Fail("time up with clock " + std::to_string(b.gameClock) + " countdown " + std::to_string(b.countdown));
        }
        summary_->raceFrames = r;
    }

    void Record() {
        TraceFrame f;
        f.tick = tick_;
        f.logicFrame = logicFrames_;
        f.mode = game_mode;
        f.subState = game_sub_state;
        f.raceWork = g_RaceWork;
        f.raceWorkHash = XXH64(&g_RaceWork, sizeof g_RaceWork, 0);
        const uint8_t* replay = ReplayBuffer();
        f.replayHash = replay != nullptr ? XXH64(replay, kReplayBufferBytes, 0) : 0;
        trace_.push_back(f);
    }

    void SaveReplayBuffer() {
        const uint8_t* replay = ReplayBuffer();
        if (replay == nullptr) return Fail("no replay buffer");
        std::ofstream out(options_.outDir + "/replay.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(replay), kReplayBufferBytes);
        if (!out) Fail("the replay buffer was not written");
    }

    RunOptions options_;
    const CityManifest& manifest_;
    Autopilot pilot_;
    RunSummary* summary_;
    uint64_t tick_ = 0;
    uint64_t logicFrames_ = 0;
    int raceFrame_ = 0;
    bool raceFrameNow_ = false;
    RaceWork before_{};
    Controls held_{};
    int target_ = -3; // a spot, -100 - zone, -1 parked, -2 cruising, -3 none yet
    int current_ = -1;
    int tallyRide_ = -1; // the ride whose tally the HUD is counting down
    int32_t tallyLast_ = 0;
    std::vector<int32_t> spotStates_;
    std::vector<TraceFrame> trace_;
    std::string recorded_;
    std::string driveLog_;
    std::string roadLog_;
    int roadKey_ = -1;
    enum class Road { FrontEnd, Race } road_ = Road::FrontEnd;
    static constexpr uint64_t kSettleTicks = 3;
    int screen_ = -1;
    uint64_t screenSince_ = 0;
    bool faceTapped_ = false;
    uint64_t nextTap_ = 0;
    int specialTaps_ = 0;      // rows of the SPECIAL menu tapped
    bool specialDone_ = false; // its EXIT tapped
    Point2 specialRowAt_{};
    int32_t specialBefore_[kSpecialRowCount] = {};
    bool pagesShown_ = false;
    // The records entry: open since the game's end; the next press no sooner than this.
    bool recordsOpen_ = false;
    uint64_t nextPress_ = 0;
    static constexpr uint64_t kPressTicks = 8;
    // Time enough for the records entry's screens, their slides, the name's registration
    // and the save's transfer delay, with room for presses that miss.
    static constexpr int kRecordsTicks = 1200;
    static constexpr int32_t kTopGradeGift = 350000;
    bool paused_ = false;        // the pause menu is open
    bool overlayBefore_ = false; // an overlay menu was open before this logic step
    bool topGradeGiven_ = false;
    bool setOut_ = false;     // the autopilot has left the start
    bool controller_ = false; // the controller is connected
    RoadLayout layout_;       // where the road's buttons are
};

Run* g_run = nullptr;

void ObservedGameFrame() {
    g_run->BeforeLogic();
    run_game_frame();
    g_run->AfterLogic();
}

bool WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

} // namespace

bool RunWholeGame(const RunOptions& options, RunSummary* summary, std::string* error) {
    CityManifest manifest;
    const char* manifestPath = options.original ? zvkit::city::kOriginalManifestPath : zvkit::city::kCityManifestPath;
    if (!ReadCityManifest(options.kitDir + "/" + manifestPath, &manifest, error)) return false;
    const zvkit::city::CityGeometry city =
        zvkit::city::BuildCity(options.original ? zvkit::city::kOriginalCity : zvkit::city::kArcadeCity);
    std::vector<Point2> guide;
    for (const zvkit::city::Vec3& p : city.paths[zvkit::city::kGuidePath].points) guide.push_back({p.x, p.z});
    if (options.anotherDay) manifest.spots = manifest.spotsAlternate;
    if (int(guide.size()) != manifest.guidePoints) {
        *error = "the kit's guide path has " + std::to_string(manifest.guidePoints) + " points, the geometry " +
                 std::to_string(guide.size());
        return false;
    }

    zv::host::HostOptions host = zv::host::DefaultHostOptions();
    host.dataDir = options.kitDir;
    host.documentsDir = options.documentsDir;
    host.fixedStep = true;
    host.frames = options.frameLimit;
    host.width = options.width;
    host.height = options.height;

    RoadLayout layout;
    const std::string& kit = options.kitDir;
    if (!LayoutCentre(kit, "readyset.xml", "ReadySetList", 0, &layout.yes, error) ||
        !LayoutCentre(kit, "mainmenunogamecenter.xml", "PlayGame", 0, &layout.playGame, error) ||
        !LayoutCentre(kit, "playgame.xml", options.original ? "Original" : "Arcade", 0, &layout.arcade, error) ||
        !LayoutCentre(kit, "arcade.xml", "ArcadeList", 0, &layout.arcadeRule, error) ||
        !LayoutCentre(kit, "carselect.xml", "Face", 0, &layout.face0, error) ||
        !LayoutCentre(kit, "carselect.xml", "Slider", 0, &layout.carRow, error) ||
        !LayoutCentre(kit, "loadinghowtoplay.xml", "LoadingHowToPlayList", 0, &layout.enter, error) ||
        !LayoutCentre(kit, "mainmenunogamecenter.xml", "HelpOption", 0, &layout.helpOption, error) ||
        !LayoutCentre(kit, "helpandoption.xml", "Special", 0, &layout.helpSpecial, error) ||
        !LayoutCentre(kit, "helpandoption.xml", "Exit", 0, &layout.helpExit, error) ||
        !LayoutCentre(kit, "special.xml", "SpecialList", 0, &layout.specialRow, error) ||
        !LayoutCentre(kit, "special.xml", "Exit", 0, &layout.specialExit, error))
        return false;
    // The SPECIAL rows lie the y of the "Offset" control's first (empty) button below each
    // other.
    if (!LayoutValue(kit, "special.xml", "Offset", "y", &layout.specialStep, error)) return false;
    auto run = std::make_shared<Run>(options, manifest, guide, layout, summary);
    zv::host::RunHooks hooks;
    hooks.beforeTick = [run](zvp::Application&, uint64_t tick, zv::host::InputScript& script) {
        run->BeforeTick(tick, script);
    };
    hooks.afterTick = [run](zvp::Application& app, uint64_t tick) { run->AfterTick(app, tick); };
    // The game's logic steps are observed, not changed: each runs as the game runs it.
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
    bool ok = WriteTrace(options.outDir + "/trace.bin", run->Trace());
    ok = WriteAll(options.outDir + "/input.txt", run->RecordedInput()) && ok;
    ok = WriteAll(options.outDir + "/drive.txt", run->DriveLog()) && ok;
    ok = WriteAll(options.outDir + "/road.txt", run->RoadLog()) && ok;
    if (status != 0) {
        *error = "the host ended with status " + std::to_string(status);
        return false;
    }
    if (!ok) *error = "the trace or the recorded input could not be written";
    return ok;
}

bool WriteTrace(const std::string& path, const std::vector<TraceFrame>& trace) {
    std::ofstream out(path, std::ios::binary);
    for (const TraceFrame& f : trace) out.write(reinterpret_cast<const char*>(&f), sizeof f);
    return bool(out);
}

bool ReadTrace(const std::string& path, std::vector<TraceFrame>* trace) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    trace->clear();
    TraceFrame f;
    while (in.read(reinterpret_cast<char*>(&f), sizeof f)) trace->push_back(f);
    return in.eof();
}

std::string RaceWorkFieldAt(size_t offset) {
    static const char* const kNames[] = {
        "racePhase",       "customerAboard", "framesPlayed",  "gameClock",    "pendingBonus",
        "deliveries",      "tripDistance",   "money",         "rideEarnings", "rideTimeBonus",
        "fareTotal",       "tipTotal",       "distanceTotal", "distanceStep", "thresholdIndex",
        "thresholdRaised", "rideTimer",      "slowLimit",     "fastLimit",    "pickups",
        "hintInterval",    "clockPhase",     "countdown",     "hintCounter",  "customerFrame"};
    const size_t zones = offsetof(RaceWork, destZones);
    if (offset < zones) return kNames[offset / 4];
    static const char* const kZoneFields[] = {"id", "centreX", "centreY", "centreZ", "pathPoint", "radius"};
    const size_t k = (offset - zones) / sizeof(DestZone), field = (offset - zones) % sizeof(DestZone) / 4;
    return "destZones[" + std::to_string(k) + "]." + kZoneFields[field];
}

std::string CompareTraces(const std::vector<TraceFrame>& a, const std::vector<TraceFrame>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const TraceFrame& x = a[i];
        const TraceFrame& y = b[i];
        std::ostringstream why;
        if (x.tick != y.tick || x.logicFrame != y.logicFrame || x.mode != y.mode || x.subState != y.subState) {
            why << "frame " << i << ": tick/mode/sub-state " << x.tick << "/" << x.mode << "/" << x.subState << " vs "
                << y.tick << "/" << y.mode << "/" << y.subState;
            return why.str();
        }
        if (x.raceWorkHash != y.raceWorkHash) {
            const auto* p = reinterpret_cast<const uint8_t*>(&x.raceWork);
            const auto* q = reinterpret_cast<const uint8_t*>(&y.raceWork);
            size_t at = 0;
            while (at < sizeof(RaceWork) && p[at] == q[at]) ++at;
            why << "frame " << i << " (tick " << x.tick << "): RaceWork differs first in "
                << (at < sizeof(RaceWork) ? RaceWorkFieldAt(at) : std::string("no field (the hash alone)"));
            return why.str();
        }
        if (x.replayHash != y.replayHash) {
            why << "frame " << i << " (tick " << x.tick << "): the replay buffer differs";
            return why.str();
        }
    }
    if (a.size() != b.size())
        return "the runs have " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " frames";
    return "";
}

} // namespace e2e
