// The name dialogs as a player meets them on the kit, by taps alone: a name registered,
// changed, entered again as it stands (it exists) and deleted on the name register menu,
// then registered from the Zorky Box. Every question and message of the way (the
// register, change and delete questions, the register, change and delete messages, the
// name-exists notice) stands on a panel of its own: each of its words inside the panel,
// over the menu the dialog opened on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/GameState.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameRegister.h"
#include "game/menus/OverlayMenus.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace namedialogs {

using sweep::Leg;

constexpr int kRoadWidth = 667, kRoadHeight = 375;

// clang-format off
std::vector<Leg> Walk() {
    std::vector<Leg> walk = sweep::RegisterFirstNameLegs();
    walk.insert(walk.end(), {
        {6, "Modify Name", nullptr, 0},
        {8, "Enter", nullptr, 0, {"Center Middle", "center up"}},
        {9, "Yes", nullptr, 0},           // "Change from AAA to ABA?"
        {6, "Modify Name", nullptr, 0},
        {8, "Enter", nullptr, 0},         // "ABA" as it stands: it exists
        {14, "Name Warning", nullptr, 0}, // back to the name entry
        {8, "Exit", nullptr, 0},
        {6, "Delete Name", nullptr, 0},
        {9, "Yes", nullptr, 0},           // "Progress registered to ABA will be deleted."
        {6, "Exit", nullptr, 0},
        {9, "Yes", nullptr, 0},           // save the names
        {2, "Zorky Box", nullptr, 0},
        {13, "Name", nullptr, 0},
        {8, "Enter", nullptr, 0},
        {9, "Yes", nullptr, 0},           // "Register as AAA?" over the Zorky Box
    });
    return walk;
}
// clang-format on

struct Dialog {
    void (*node)();
    const char* name;
};
// The register and change dialogs say which they are by the old name ("---" for a new one).
const Dialog kDialogs[] = {
    {ConfirmNameDialog, "the %s question"},       {RegisterNameStep, "the %s message"},
    {DeleteNameDialog, "the delete question"},    {DeleteNameStep, "the delete message"},
    {NameExistsNotice, "the name-exists notice"},
};

// The dialog's panel: a frame at least 560 of the 640 menu units wide (wider for a long
// line), not the whole screen.
std::vector<TlProbeBox> Panels(const TlProbeFrame& frame) {
    const float unit = float(kRoadHeight) / 480.0f;
    std::vector<TlProbeBox> out;
    for (const TlProbeContainer& c : frame.containers) {
        const float w = c.box.x1 - c.box.x0;
        if (w >= 560.0f * unit - 4.0f && w <= 700.0f * unit) out.push_back(c.box);
    }
    return out;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What is wrong with one dialog's frame: each of its texts inside its panel.
std::string Check(const std::string& what, const TlProbeFrame& frame) {
    const std::vector<TlProbeBox> panels = Panels(frame);
    std::ostringstream out;
    int texts = 0;
    for (const TlProbeText& t : frame.texts) {
        if (t.layer != TL_PROBE_DIALOG || t.box.Empty()) continue;
        ++texts;
        bool inside = false;
        for (const TlProbeBox& p : panels)
            inside = inside || (t.box.x0 >= p.x0 && t.box.x1 <= p.x1 && t.box.y0 >= p.y0 && t.box.y1 <= p.y1);
        if (!inside)
            out << what << ": \"" << Narrow(t.text) << "\" at (" << int(t.box.x0) << ", " << int(t.box.y0) << ")-("
                << int(t.box.x1) << ", " << int(t.box.y1) << ") stands on no panel of its own\n";
    }
    if (texts == 0) out << what << ": no words\n";
    return out.str();
}

} // namespace namedialogs

TEST(NameDialogsRoadTest, EachQuestionAndMessageOfANameStandsOnItsOwnPanel) {
    ZV_RELEASE_ONLY("a walk through the name menus takes minutes under the sanitizers");
    using namespace namedialogs;
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    sweep::TouchWalker walker(Walk(), {}, {}, false);
    walker.LeavesOnly();
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 6000);
    options.width = kRoadWidth;
    options.height = kRoadHeight;
    zv::host::RunHooks hooks;
    std::set<std::string> judged;
    std::string failures;
    void (*shown)() = nullptr;
    std::wstring changeMessage;
    int frames = 0;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        walker.Step(tick, script);
        // The last message shows after the walk's last tap.
        if (walker.Done() && tick > walker.Get().endTick + 120) app.Quit(0);
    };
    hooks.afterTick = [&](zvp::Application&, uint64_t) {
        const MenuPath& p = MenuPaths[kOverlayPath];
        void (*node)() = OverlayRoot != nullptr && p.current != nullptr ? p.current->callback : nullptr;
        frames = node == shown ? frames + 1 : 0;
        shown = node;
        // Once it has stood a while (a message slides in for 60 frames, showing all along).
        if (frames != 25) return;
        for (const Dialog& d : kDialogs) {
            if (d.node != node) continue;
            std::string key = d.name;
            const size_t at = key.find("%s");
            if (at != std::string::npos) key.replace(at, 2, OldName[0] == '-' ? "register" : "change");
            if (GetMenuPathIndex(1) == 2) key += " over the Zorky Box";
            if (!judged.insert(key).second) continue;
            failures += Check(key, tlProbeFrame());
            // A change's message names the old name from its first frame.
            if (key == "the change message")
                for (const TlProbeText& t : tlProbeFrame().texts)
                    if (t.layer == TL_PROBE_DIALOG) changeMessage = t.text;
        }
    };
    std::string log;
    ASSERT_EQ(kitscreen::RunGameLogged(options, hooks, &log), 0) << log;
    const sweep::Result& r = walker.Get();
    for (const std::string& f : r.failures) ADD_FAILURE() << f;
    EXPECT_EQ(r.legsDone, int(Walk().size()));
    EXPECT_EQ(failures, "");
    EXPECT_EQ(namedialogs::Narrow(changeMessage), "The name has been changed from AAA to ABA.");
    const std::set<std::string> expected = {"the register question",
                                            "the register message",
                                            "the change question",
                                            "the change message",
                                            "the delete question",
                                            "the delete message",
                                            "the register question over the Zorky Box",
                                            "the register message over the Zorky Box",
                                            "the name-exists notice"};
    EXPECT_EQ(judged, expected);
}
