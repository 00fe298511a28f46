// The backup screens a player meets with a damaged save on the kit, the whole program on the
// fixed-step clock: a 0-byte save file makes the front end's load fail (its error screen),
// the answer moves the file aside and asks whether to save a fresh record, No shows the
// skip notice; then the card's two other errors (no free space, no access) are raised as
// the save would raise them. On each screen every line of words (a message row with what
// is appended to it, or a line of the menus' font) stands inside the screen's panel and in
// its middle, as the rows are drawn centred there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/shell/GameZV.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/storage/BackupMemory.h"
#include "game/menus/BackupScreens.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/MenuEngine.h"
#include "game/app/host/ScriptedInput.h"
#include "game/menus/OverlayMenus.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/TempDir.h"

namespace backuproad {

constexpr int kRoadWidth = 667, kRoadHeight = 375;

int OverlayType() {
    if (OverlayRoot == nullptr) return 0;
    for (int t = 1; t <= 16; ++t)
        if (OverlayRoot == OverlayTreeRoot(t)) return t;
    return -1;
}

// The dialog's panel: the widest frame queued, 560 of the 640 menu units wide.
bool FindPanel(const TlProbeFrame& frame, TlProbeBox* panel) {
    const float want = 560.0f * float(kRoadHeight) / 480.0f;
    bool found = false;
    for (const TlProbeContainer& c : frame.containers) {
        if (std::fabs((c.box.x1 - c.box.x0) - want) > 4.0f) continue;
        *panel = c.box;
        found = true;
    }
    return found;
}

// What is wrong with the words of one screen: each line (the dialog's texts whose middles
// stand within a few pixels of one another, a row and what is appended to it) inside the
// panel and centred on it.
std::string CheckLines(const std::string& screen, const TlProbeFrame& frame) {
    TlProbeBox panel;
    if (!FindPanel(frame, &panel)) return screen + ": no panel behind its words";
    std::vector<TlProbeBox> lines;
    for (const TlProbeText& t : frame.texts) {
        if (t.layer != TL_PROBE_DIALOG || t.box.Empty()) continue;
        const float cy = (t.box.y0 + t.box.y1) / 2.0f;
        auto same = std::find_if(lines.begin(), lines.end(),
                                 [&](const TlProbeBox& l) { return std::fabs((l.y0 + l.y1) / 2.0f - cy) < 8.0f; });
        if (same == lines.end()) {
            lines.push_back(t.box);
        } else {
            same->x0 = std::min(same->x0, t.box.x0);
            same->x1 = std::max(same->x1, t.box.x1);
        }
    }
    if (lines.empty()) return screen + ": no words";
    std::ostringstream out;
    const float middle = (panel.x0 + panel.x1) / 2.0f;
    for (const TlProbeBox& l : lines) {
        const float centre = (l.x0 + l.x1) / 2.0f;
        if (l.x0 < panel.x0 || l.x1 > panel.x1 || l.y0 < panel.y0 || l.y1 > panel.y1)
            out << screen << ": the line (" << int(l.x0) << ", " << int(l.y0) << ")-(" << int(l.x1) << ", " << int(l.y1)
                << ") leaves the panel (" << int(panel.x0) << ", " << int(panel.y0) << ")-(" << int(panel.x1) << ", "
                << int(panel.y1) << ")\n";
        // A few units of the menus' 480: the appended names are measured, not known.
        if (std::fabs(centre - middle) > 8.0f)
            out << screen << ": the line at y " << int(l.y0) << " has its middle at x " << int(centre)
                << ", the panel's is " << int(middle) << "\n";
    }
    return out.str();
}

// A scripted run of the program that starts with an empty save file (so the load says the
// game data could not be loaded), on the road's screen, with the screens' words recorded.
zv::host::HostOptions EmptySaveRun(const zvtest::TempDir& dir, int frames) {
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zvtest::WriteFile(dir.Path() + "/docs/zipvane_sys", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), frames);
    options.width = kRoadWidth;
    options.height = kRoadHeight;
    // A new process would start the front end afresh (its first visit reads the backup file).
    FrontEndStarted = 0;
    tlProbeEnable(true);
    return options;
}

} // namespace backuproad

TEST(BackupScreensRoadTest, EachScreenOfADamagedSaveStandsItsWordsInTheMiddleOfItsPanel) {
    using namespace backuproad;
    zvtest::TempDir dir;
    zv::host::HostOptions options = EmptySaveRun(dir, 3000);
    // The screens in the order they come; each is judged once it has stood ready a while.
    struct Stop {
        const char* name;
        int type;
        uint32_t answer; // the pad button that answers it
        int raise = 0;   // the card error raised to open it (0: it comes by itself)
        bool judged = false;
    };
    std::vector<Stop> stops = {
        {"the load's error", 6, kPadBitA},
        {"the save question", 5, kPadBitB},
        {"the skip notice", 9, 0},
        {"no free space", 7, kPadBitA, TL_BACKUP_ERR_NO_SPACE},
        {"no access", 8, kPadBitA, TL_BACKUP_ERR_ACCESS},
    };
    size_t at = 0;
    int since = -1;
    std::string failures;
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript&) {
        const int t = int(tick);
        const TlProbeFrame frame = tlProbeFrame();
        tlProbeClear();
        if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && t % 20 == 0)
            kitscreen::PressPad(kPadBitStart);
        if (at >= stops.size()) {
            app.Quit(0);
            return;
        }
        Stop& s = stops[at];
        if (s.raise != 0 && OverlayType() == 0 && game_mode == GAME_MODE_FRONT_END && t % 30 == 0) {
            OpenBackupErrorMenu(s.raise);
            return;
        }
        if (OverlayType() != s.type) {
            since = -1;
            return;
        }
        // The skip notice is never ready for input: it shows while it slides in.
        const bool ready = s.type == 9 || (MenuPaths[kOverlayPath].flags & MENU_READY) != 0;
        if (!ready) return;
        if (since < 0) since = t;
        if (t == since + 20) {
            failures += CheckLines(s.name, frame);
            s.judged = true;
            if (s.answer != 0) kitscreen::PressPad(s.answer);
            ++at;
            since = -1;
        }
    };
    std::string log;
    const int status = kitscreen::RunGameLogged(options, hooks, &log);
    tlProbeEnable(false);
    ASSERT_EQ(status, 0) << log;
    for (const Stop& s : stops) EXPECT_TRUE(s.judged) << s.name << " never came";
    EXPECT_EQ(failures, "");
}

// The load's error screen of an empty save, answered while it slides in (it is drawn from
// its first frame): the answer is kept and acted on once the screen takes input, as a key
// pressed while a menu slides in is; it was lost with no sign. By a tap on the screen, and
// by Return on a keyboard that started the title. And the screen's two lines of how to go
// on are one letter: both drawn by the menus' font at one size, where the first was the
// message row's picture and the second the font's wider letters.
TEST(BackupScreensRoadTest, TheLoadErrorTakesATapOrAReturnMadeWhileItSlidesIn) {
    using namespace backuproad;
    struct Case {
        const char* what;
        bool key; // the answer: Return on the keyboard that started the title (else a tap)
    };
    const Case cases[] = {{"a tap", false}, {"Return", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zvtest::TempDir dir;
        zv::host::HostOptions options = EmptySaveRun(dir, 1500);
        int shownAt = -1, answeredAt = -1, questionAt = -1;
        std::vector<TlProbeText> drawn; // the screen as it stood when the answer was made
        zv::host::RunHooks hooks;
        hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
            const int t = int(tick);
            const TlProbeFrame frame = tlProbeFrame();
            tlProbeClear();
            const bool slidingIn = (MenuPaths[kOverlayPath].flags & MENU_SLIDE_IN) != 0;
            if (game_mode == GAME_MODE_TITLE && g_GameZV.m_bootLoader == nullptr && t % 20 == 0) {
                // By the keyboard, its Escape starts the title (and connects it); else the pad's
                // Start.
                std::string error;
                if (c.key)
                    script.Add(std::to_string(t) + " key escape down\n" + std::to_string(t + 3) + " key escape up\n",
                               "escape", &error);
                else
                    kitscreen::PressPad(kPadBitStart);
            }
            if (game_mode == GAME_MODE_FRONT_END && OverlayType() == 6 && shownAt < 0) shownAt = t;
            if (OverlayType() == 6 && answeredAt < 0 && slidingIn && t >= shownAt + 3) {
                answeredAt = t;
                for (const TlProbeText& text : frame.texts)
                    if (text.layer == TL_PROBE_DIALOG && !text.box.Empty()) drawn.push_back(text);
                std::string error;
                const std::string at = std::to_string(t), up = std::to_string(t + 4);
                script.Add(c.key ? at + " key return down\n" + up + " key return up\n"
                                 : at + " touch down 0 333 187\n" + up + " touch up 0 333 187\n",
                           "answer", &error);
            }
            // (The run before this one may have ended on the question.)
            if (answeredAt >= 0 && OverlayType() == 5 && questionAt < 0) questionAt = t;
            if (questionAt >= 0 || (answeredAt >= 0 && t > answeredAt + 300)) app.Quit(0);
        };
        std::string log;
        const int status = kitscreen::RunGameLogged(options, hooks, &log);
        tlProbeEnable(false);
        ASSERT_EQ(status, 0) << log;
        ASSERT_GE(answeredAt, 0) << "the load's error never slid in";
        EXPECT_GE(questionAt, 0) << "the answer made while the screen slid in (frame " << answeredAt
                                 << ") was lost: the save question never came";
        // The two lines of how to go on: the dialog's texts between the heading and the slot.
        std::vector<TlProbeText> advice;
        for (const TlProbeText& text : drawn)
            if (text.text.find(L"LOADED") == std::wstring::npos && text.text.find(L"SLOT") == std::wstring::npos &&
                text.text.find(L"row 19") == std::wstring::npos && text.text.find(L"row 7") == std::wstring::npos &&
                text.text.size() > 3) // not the slot's name, drawn letter by letter
                advice.push_back(text);
        std::wstring names;
        for (const TlProbeText& a : advice) names += L"[" + a.text + L"] ";
        ASSERT_EQ(advice.size(), 2u) << "the screen's lines of how to go on: " << testing::PrintToString(names);
        EXPECT_EQ(advice[0].text.find(L"message row"), std::wstring::npos)
            << "the first line is a row's picture: its letters are not the second line's";
        EXPECT_NEAR(advice[0].box.y1 - advice[0].box.y0, advice[1].box.y1 - advice[1].box.y0, 1.0f)
            << "the two lines are not of one letter height";
    }
}
