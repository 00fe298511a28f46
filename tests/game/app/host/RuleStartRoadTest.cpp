// The mini-game's advice in the Zorky Box, as a player opens it on the kit: the first game
// chosen by a tap on its cell, then the advice asked for by a tap on the RULE caption of the
// side panel (where the game's rule stands), or by Start: Space on the keyboard, the
// controller's pause (Start) button. Each way opens it, and it is left by a tap on it, by
// Return or by the controller's A, back to the Zorky Box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace rulestartroad {

struct AdviceWay {
    const char* name;
    const char* open;  // "rule": a tap on the RULE caption; else script lines ("%d" the frame)
    const char* leave; // "tap": a tap on the notice; else script lines
};

constexpr AdviceWay kWays[] = {
    {"a tap on RULE, left by a tap", "rule", "tap"},
    {"Space, left by Return", "%d key space down\n%d key space up\n", "%d key return down\n%d key return up\n"},
    {"the controller's Start, left by A", "%d controller connect\n%d pause\n", "%d button a down\n%d button a up\n"},
};

// The button each screen of the road to the Zorky Box is left by.
const std::map<int, const char*> kBoxRoad = {
    {0, "TitleStart"}, {9, "Yes"}, {30, "OK"}, {1, "Play Game"}, {2, "Zorky Box"},
};

constexpr int kZorkyBox = 13;

bool AdviceOpen() { return OverlayRoot != nullptr && OverlayRoot == OverlayTreeRoot(15); }

std::string Lines(const char* pattern, uint64_t tick) {
    std::string out;
    for (const char* p = pattern; *p != '\0';) {
        const char* end = std::strchr(p, '\n');
        std::string line(p, end != nullptr ? size_t(end - p) : std::strlen(p));
        const size_t at = line.find("%d");
        if (at != std::string::npos) line.replace(at, 2, std::to_string(tick));
        out += line + "\n";
        p = end != nullptr ? end + 1 : p + line.size();
        tick += 3;
    }
    return out;
}

// One run from the title to the Zorky Box, its advice opened and left the given way; what
// went wrong, or "".
std::string OpenAndLeaveTheAdvice(const AdviceWay& way) {
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    enum class Step { Road, Cell, Open, Opened, Leave, Done } step = Step::Road;
    int lastScreen = -2;
    uint64_t since = 0, actedAt = 0;
    bool opened = false, closed = false;
    std::string failure;
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        const std::vector<TlProbeText> texts = tlProbeFrame().texts;
        tlProbeClear();
        GuiScreenManager* m = GetGuiScreenManager();
        const int screen = m != nullptr && m->pendingId == -1 ? g_MenuType : -2;
        if (screen != lastScreen) {
            lastScreen = screen;
            since = tick;
        }
        std::string error;
        auto tapAt = [&](float x, float y, const char* what) {
            script.Add(sweep::TapLines(tick, x, y, 4), what, &error);
            actedAt = tick;
        };
        switch (step) {
        case Step::Road: {
            // A name registered, as the name register leaves it, so that the games can be chosen.
            if (screen == 1 && RegisteredNameCount() == 0) {
                std::memcpy(PlayerRecordBlock(0), "ZIP", 4);
                g_SaveData.bytes[kSaveOptionsOffset + OPT_NAME_COUNT] = 1;
                RebuildRankings();
            }
            if (screen == kZorkyBox && sweep::ScreenReady(screen, 0) && tick > since + 10) {
                step = Step::Cell;
                break;
            }
            const auto leave = kBoxRoad.find(screen);
            if (leave == kBoxRoad.end() || !sweep::ScreenReady(screen, 0) || tick < since + 10 || tick < actedAt + 30)
                break;
            float x = 0, y = 0;
            if (sweep::WidgetCentre(leave->second, &x, &y)) tapAt(x, y, leave->second);
            break;
        }
        case Step::Cell: {
            float x = 0, y = 0;
            if (tick < actedAt + 30) break;
            if (MenuPaths[kFrontEndPath].index[2] == 2) {
                step = Step::Open;
                actedAt = tick;
            } else if (sweep::WidgetCentre("1-1", &x, &y)) {
                tapAt(x, y, "1-1");
            }
            break;
        }
        case Step::Open: {
            // The side panel has grown round the game's rule.
            const TlProbeText* rule = nullptr;
            for (const TlProbeText& t : texts)
                if (t.text == L"RULE" && !t.box.Empty()) rule = &t;
            if (rule == nullptr || tick < actedAt + 30) break;
            if (std::string(way.open) == "rule") {
                tapAt((rule->box.x0 + rule->box.x1) / 2.0f, (rule->box.y0 + rule->box.y1) / 2.0f, "RULE");
            } else {
                script.Add(Lines(way.open, tick), "start", &error);
                actedAt = tick;
            }
            step = Step::Opened;
            break;
        }
        case Step::Opened:
            if (AdviceOpen() && (MenuPaths[kOverlayPath].flags & MENU_READY) && tick > actedAt + 30) {
                opened = true;
                if (std::string(way.leave) == "tap") {
                    tapAt(float(kitscreen::kWidth) / 2.0f, float(kitscreen::kHeight) / 2.0f, "the notice");
                } else {
                    script.Add(Lines(way.leave, tick), "leave", &error);
                    actedAt = tick;
                }
                step = Step::Leave;
            } else if (tick > actedAt + 240) {
                failure = "the advice did not open";
                step = Step::Done;
            }
            break;
        case Step::Leave:
            if (!AdviceOpen() && screen == kZorkyBox && tick > actedAt + 30) {
                closed = true;
                step = Step::Done;
            } else if (tick > actedAt + 240) {
                failure = "the advice was not left";
                step = Step::Done;
            }
            break;
        case Step::Done: app.Quit(0); break;
        }
        if (!error.empty()) failure += error;
        tlProbeEnable(true);
    };
    FrontEndStarted = 0;
    std::string log;
    const int status = kitscreen::RunGameLogged(kitscreen::ScriptedRunOptions(dir.Path(), 4000), hooks, &log);
    tlProbeEnable(false);
    if (status != 0) return "the run ended with status " + std::to_string(status) + "\n" + log;
    if (!failure.empty()) return failure;
    if (step != Step::Done) return "the road stopped before the Zorky Box's advice";
    if (!opened) return "the advice did not open";
    if (!closed) return "the advice was not left for the Zorky Box";
    return "";
}

} // namespace rulestartroad

TEST(RuleStartRoadTest, EachWayOpensTheAdviceOfTheChosenGameAndLeavesItBackToTheBox) {
    ZV_RELEASE_ONLY("runs to the Zorky Box take minutes under the sanitizers");
    using namespace rulestartroad;
    for (const AdviceWay& way : kWays) EXPECT_EQ(OpenAndLeaveTheAdvice(way), "") << way.name;
}
