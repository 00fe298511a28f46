/*
 * Drives the menus with scripted touches and judges what each touch did. The free functions read
 * the live GUI: they turn widget rectangles into screen pixels, list the reachable push buttons
 * and take a Look of the state. TouchWalker::Step, called before each tick, is a state machine:
 * Wait holds until the leg's screen is ready and sends one tap, Judging compares a fresh Look with
 * the one kept in before_, and Leaving watches for the way out to work before the next leg starts.
 * Failures gather in result_, and one that breaks the route moves leg_ past the last leg, which
 * ends the walk.
 */
#include "tests/game/app/host/ButtonSweep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "game/app/shell/GuiInput.h"
#include "game/app/shell/ZVButton.h"
#include "game/core/GameState.h"
#include "game/world/RaceWork.h"
#include "game/core/SaveData.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MPushButton.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameEntry.h"
#include "game/menus/NameRegister.h"

namespace sweep {
namespace {

using Quelm::MGui::MPushButton;

// Frames a judged tap may take to show its effect after the finger lifts, and the frames
// a tap that shows nothing is watched for a screen that comes late.
constexpr uint64_t kJudgeFrames = 20;
constexpr uint64_t kLeaveJudgeFrames = 90;
// A screen change may run a slide-out, a load and a slide-in.
constexpr uint64_t kLeaveFrames = 900;

// Folds bytes into *h by FNV-1a (xor, then multiply). It continues from the value already in *h,
// so several calls chain into one hash and their order matters.
void Hash(uint64_t* h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) *h = (*h ^ p[i]) * 1099511628211ull;
}

// Hashes the object's raw bytes, so T must be a type without padding or pointers for equal values
// to give equal hashes.
template <class T>
void HashValue(uint64_t* h, const T& v) {
    Hash(h, &v, sizeof v);
}

// Scales a GUI coordinate and then adds the offset: with scale 2 and offset 10, x = 100 becomes
// 210. Without a manager the point comes back unchanged.
Quelm::MGui::MVec2F Pixels(float x, float y) {
    const Quelm::MGui::MManager* m = GetGuiManager();
    if (m == nullptr) return {x, y};
    return {x * m->GetScale().x + m->GetOffset().x, y * m->GetScale().y + m->GetOffset().y};
}

// What each dialog's buttons say, in the game's English texts. The records entry's
// registered names are read from the save record (DialogWords).
struct WordsOfButton {
    int screen;
    const char* button;
    const wchar_t* words;
};
// Screen and button must both match, since names repeat: "Exit" stands under 8 and under 19. A
// button with no row here is aimed at by the centre of its rectangle instead of by its words.
constexpr WordsOfButton kDialogWords[] = {
    {8, "Enter", L"ENTER"},
    {8, "Exit", L"EXIT"},
    {9, "Yes", L"Yes"},
    {9, "No", L"No"},
    {16, "EnterNewName", L"Register a new name."},
    {16, "NO Enter Name", L"Don't register."},
    {18, "Resume", L"RESUME GAME"},
    {18, "Help And Option", L"HELP & OPTIONS"},
    {18, "Main Menu", L"MAIN MENU"},
    {18, "Retry", L"RETRY"},
    {19, "Controls", L"HOW TO PLAY"},
    {19, "Settings", L"SETTINGS"},
    {19, "PrivacyPolicy", L"PRIVACY POLICY"},
    {19, "TermsOfUse", L"TERMS OF USE"},
    {19, "Exit", L"EXIT"},
    {30, "More Info", L"MORE INFO"},
    {30, "OK", L"OK"},
};

} // namespace

std::wstring DialogWords(int screen, const std::string& button) {
    static const std::string kRegistered = "RecordsEnterName ";
    if (screen == 16 && button.rfind(kRegistered, 0) == 0) {
        // The number in the button's name counts from 1 and the slot from 0: "RecordsEnterName 2"
        // reads slot 1.
        const int slot = std::atoi(button.c_str() + kRegistered.size()) - 1;
        return L"Register to " + std::wstring(PlayerNameText(slot)) + L".";
    }
    for (const WordsOfButton& w : kDialogWords)
        if (w.screen == screen && button == w.button) return w.words;
    return {};
}

// A text counts when it equals the button's words as a whole, case included, and has a box that is
// not empty. On false, *x and *y are left as they were.
bool WordsCentre(const std::vector<TlProbeText>& texts, int screen, const std::string& button, float* x, float* y) {
    const std::wstring words = DialogWords(screen, button);
    if (words.empty()) return false;
    // The dialog's own words first: the menu under it may say the same (an EXIT).
    const TlProbeText* found = nullptr;
    for (const TlProbeText& t : texts) {
        if (t.text != words || t.box.Empty()) continue;
        // The first match stands unless a later one is on the dialog layer and the one held is
        // not. Between two matches on the same layer the earlier wins.
        if (found == nullptr || (t.layer == TL_PROBE_DIALOG && found->layer != TL_PROBE_DIALOG)) found = &t;
    }
    if (found == nullptr) return false;
    *x = (found->box.x0 + found->box.x1) / 2.0f;
    *y = (found->box.y0 + found->box.y1) / 2.0f;
    return true;
}

// Key(9, "Yes") gives "9/Yes". The allowed and untried sets and the keys given to Expect must be
// spelt this way to match.
std::string Key(int screen, const std::string& name) { return std::to_string(screen) + "/" + name; }

// The position is cut to whole pixels. Tick 100, hold 5 at (320.7, 200.2) gives a down at 100 and
// an up at 105, both at 320 200.
std::string TapLines(uint64_t tick, float x, float y, int hold) {
    std::ostringstream s;
    s << tick << " touch down 0 " << int(x) << " " << int(y) << "\n";
    s << tick + uint64_t(hold) << " touch up 0 " << int(x) << " " << int(y) << "\n";
    return s.str();
}

bool WidgetCentre(const char* name, float* x, float* y) {
    GuiScreenManager* m = GetGuiScreenManager();
    Quelm::MGui::MWidget* w = FindScreenButton(m, name);
    // The slider is also looked for by type when no widget is found under that name. The loop
    // keeps the first GuiSlider among the panel's children.
    if (w == nullptr && m != nullptr && m->panel != nullptr && std::strcmp(name, "slider") == 0) {
        std::vector<Quelm::MGui::MObject*> found;
        m->panel->FindChildren("MWidget", &found);
        for (Quelm::MGui::MObject* o : found)
            if (w == nullptr) w = dynamic_cast<GuiSlider*>(o);
    }
    if (w == nullptr) return false;
    const Quelm::MGui::MRectF& r = w->GetRect();
    const Quelm::MGui::MVec2F c = Pixels(r.x + r.w / 2, r.y + r.h / 2);
    *x = c.x;
    *y = c.y;
    return true;
}

bool PadButtonCentre(int button, float* x, float* y) {
    if (!GuiInput::Exists() || button < 0 || button >= GuiInput::kButtonCount) return false;
    const ZVButton* b = GuiInput::Instance()->m_buttons[button];
    if (b == nullptr || !b->IsVisible()) return false;
    // Null outputs turn the call into a plain question whether the button is shown, which is how
    // ScreenReady asks about the pause button.
    if (x == nullptr || y == nullptr) return true;
    const Quelm::MGui::MRectF& r = b->GetRect();
    const Quelm::MGui::MVec2F c = Pixels(r.x + r.w / 2, r.y + r.h / 2);
    *x = c.x;
    *y = c.y;
    return true;
}

std::vector<Button> ScreenButtons() {
    std::vector<Button> out;
    GuiScreenManager* m = GetGuiScreenManager();
    if (m == nullptr || m->panel == nullptr) return out;
    std::vector<Quelm::MGui::MObject*> found;
    m->panel->FindChildren("MPushButton", &found);
    for (Quelm::MGui::MObject* o : found) {
        auto* b = dynamic_cast<MPushButton*>(o);
        if (b == nullptr || !b->IsVisible() || !b->IsEnabled() || b->GetState() == Quelm::MGui::MBUTTON_DISABLED)
            continue;
        const Quelm::MGui::MRectF& r = b->GetRect();
        // A rectangle without area cannot be hit by a finger, so it is no target.
        if (r.w <= 0 || r.h <= 0) continue;
        const Quelm::MGui::MVec2F a = Pixels(r.x, r.y), c = Pixels(r.x + r.w, r.y + r.h);
        // The values follow the order of Button's fields: name, centre, left and top, right and
        // bottom. A change of that order in the struct must be made here too.
        out.push_back({b->GetName(), (a.x + c.x) / 2, (a.y + c.y) / 2, a.x, a.y, c.x, c.y});
    }
    return out;
}

// Tries nine points, row by row from the top, and takes the first that lies inside no reachable
// push button. With the far corner at (1000, 500) the first one tried is (20, 10). Other kinds of
// widget are not considered.
bool EmptyPoint(float* x, float* y) {
    const Quelm::MGui::MManager* m = GetGuiManager();
    if (m == nullptr) return false;
    const Quelm::MGui::MVec2F far = Pixels(m->GetRect().w, m->GetRect().h);
    const std::vector<Button> buttons = ScreenButtons();
    for (float fy : {0.02f, 0.5f, 0.98f}) {
        for (float fx : {0.02f, 0.98f, 0.5f}) {
            const float px = far.x * fx, py = far.y * fy;
            bool on = false;
            for (const Button& b : buttons) on = on || (px > b.left && px < b.right && py > b.top && py < b.bottom);
            if (!on) {
                *x = px;
                *y = py;
                return true;
            }
        }
    }
    return false;
}

Look LookNow() {
    Look l;
    l.screen = g_MenuType;
    GuiScreenManager* m = GetGuiScreenManager();
    l.pending = m != nullptr ? m->pendingId : -1;
    l.mode = game_mode;
    l.subState = game_sub_state;
    uint64_t h = 14695981039346656037ull;
    // The hash tells that something changed but not what, so some of these values are also copied
    // into fields of their own below, for the expectations. Anything left out of the hash cannot
    // count as a changed value when a tap is judged.
    for (int32_t v :
         {g_ControlType, g_Vibration, g_MusicState, RecordTab, RecordPage, HowToPlayPage, LoadingHowToPlayPage,
          BoxBikeOn, NameCursor, g_CarSelect.driver, g_CarSelect.bikeShown, m != nullptr ? m->carSelectDriver : 0})
        HashValue(&h, v);
    Hash(&h, SpecialValues, sizeof SpecialValues);
    Hash(&h, EditName, sizeof EditName);
    Hash(&h, g_SaveData.bytes, sizeof g_SaveData.bytes);
    l.values = h;
    // Kept out of the hash so that Step can tell a tap that only made a sound from one that
    // changed a value.
    l.sounds = tlsndSERequestCount();
    for (int i = 0; i < 3; ++i) l.letters[i] = NameCharIndexOf(uint8_t(EditName[i]));
    l.page = HowToPlayPage;
    l.loadingPage = LoadingHowToPlayPage;
    l.seVolume = g_SaveData.option(OPT_SE_VOLUME);
    l.music = g_MusicState;
    l.control = g_ControlType;
    return l;
}

bool ScreenReady(int screen, int stableFrames) {
    (void)stableFrames;
    // The race is recognised by game state and not by g_MenuType: it must be running, not paused,
    // in the driving phase and showing its pause button.
    if (screen == kRaceScreen) {
        return game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && RacePausedFlag == 0 &&
               g_RaceWork.racePhase == kRacePhaseDriving && PadButtonCentre(GuiInput::kPause, nullptr, nullptr);
    }
    GuiScreenManager* m = GetGuiScreenManager();
    if (g_MenuType != screen || m == nullptr || m->pendingId != -1 || m->panel == nullptr) return false;
    // The slide-in flags are asked for in the front end only. In other modes a screen is ready
    // once its panel stands and no other screen is pending.
    if (game_mode != GAME_MODE_FRONT_END) return true;
    return ((MenuPaths[kFrontEndPath].flags | MenuPaths[kOverlayPath].flags) & MENU_READY) != 0;
}

TouchWalker::TouchWalker(std::vector<Leg> legs, std::set<std::string> allowed, std::set<std::string> untried,
                         bool slideOffs)
    : legs_(std::move(legs)), allowed_(std::move(allowed)), untried_(std::move(untried)), slideOffs_(slideOffs) {
    // Reads legs_, since the parameter has been moved from by now. A leave button of any leg is
    // held back for the whole walk, because tapping it early on another visit to the screen would
    // break the route. Legs that leave by `act` have no such button.
    for (const Leg& l : legs_)
        if (!l.act) leaveNames_.insert(Key(l.screen, l.leave));
    tlProbeEnable(true);
}

TouchWalker::~TouchWalker() { tlProbeEnable(false); }

// Buttons without known words keep the centre of their rectangle. For the others the words' centre
// is used even when it lies outside the zone, so the tap lands where a player would put it.
// misaimed_ lets each button report one aiming failure for the walk.
Button TouchWalker::Aim(int screen, const Button& b) {
    Button aimed = b;
    float x = 0, y = 0;
    if (DialogWords(screen, b.name).empty()) return aimed;
    const std::string k = Key(screen, b.name);
    if (!WordsCentre(texts_, screen, b.name, &x, &y)) {
        if (misaimed_.insert(k).second) Fail(k + ": the dialog did not draw its words");
        return aimed;
    }
    aimed.x = x;
    aimed.y = y;
    if (!(x > b.left && x < b.right && y > b.top && y < b.bottom) && misaimed_.insert(k).second) {
        std::ostringstream s;
        s << k << ": its words are drawn at (" << int(x) << ", " << int(y) << "), outside its zone (" << int(b.left)
          << ", " << int(b.top) << ")-(" << int(b.right) << ", " << int(b.bottom) << ")";
        for (const Button& other : ScreenButtons())
            if (other.name != b.name && x > other.left && x < other.right && y > other.top && y < other.bottom)
                s << ", in the zone of \"" << other.name << "\"";
        Fail(s.str());
    }
    return aimed;
}

// Only records the failure. A caller that cannot go on must also set leg_ to legs_.size().
void TouchWalker::Fail(const std::string& what) { result_.failures.push_back(what); }

// Sends the whole gesture at once, as script lines for this tick and later ones, and remembers the
// button, the kind of gesture and the tick of the lift for Judging. hold_ is advanced before use,
// so the first tap is held 4 frames and the one after a hold of 10 is held 3.
void TouchWalker::Tap(uint64_t tick, zv::host::InputScript& script, const Button& b, bool slideOff) {
    std::string error;
    // Holds of 3 to 10 frames, in turn, as fingers hold them.
    hold_ = hold_ >= 10 ? 3 : hold_ + 1;
    if (slideOff) {
        float ex = 0, ey = 0;
        if (!EmptyPoint(&ex, &ey)) return;
        // At tick 100 with a hold of 4 the finger goes down at 100, is halfway at 102, reaches the
        // empty point at 103 and lifts at 107.
        std::ostringstream s;
        s << tick << " touch down 0 " << int(b.x) << " " << int(b.y) << "\n";
        s << tick + 2 << " touch move 0 " << int((b.x + ex) / 2) << " " << int((b.y + ey) / 2) << "\n";
        s << tick + 3 << " touch move 0 " << int(ex) << " " << int(ey) << "\n";
        s << tick + uint64_t(hold_) + 3 << " touch up 0 " << int(ex) << " " << int(ey) << "\n";
        script.Add(s.str(), "slide-off", &error);
        upAt_ = tick + uint64_t(hold_) + 3;
    } else {
        script.Add(TapLines(tick, b.x, b.y, hold_), "tap", &error);
        upAt_ = tick + uint64_t(hold_);
    }
    current_ = b;
    currentSlide_ = slideOff;
}

void TouchWalker::Step(uint64_t tick, zv::host::InputScript& script) {
    // What the last frame drew; the probe then gathers this frame's.
    texts_ = tlProbeFrame().texts;
    // Cleared after the copy and before the Done check, so the probe does not pile up texts once
    // the walk is over.
    tlProbeClear();
    if (Done()) return;
    const Leg& leg = legs_[leg_];
    const Look now = LookNow();
    // While a screen is pending the count restarts every frame, so the standing time runs from the
    // last frame that had one pending.
    if (now.screen != lastScreen_ || now.pending != -1) {
        lastScreen_ = now.screen;
        screenSince_ = tick;
    }
    const std::string where = "screen " + std::to_string(leg.screen) + " (leg " + std::to_string(leg_) + ")";

    switch (phase_) {
    case Phase::Wait: {
        // At least 8 frames, whatever the leg asks: waitFrames 0 gives 8 and 30 gives 30.
        const uint64_t stable = uint64_t(std::max(leg.waitFrames, 8));
        if (!ScreenReady(leg.screen, 0) || tick < screenSince_ + stable) {
            // Zero means that no wait has begun. After a leave, waitFrom_ still holds the tick of
            // the leaving input, so the limit then covers the change of screen and the wait for
            // the next one together.
            if (waitFrom_ == 0) waitFrom_ = tick;
            if (tick > waitFrom_ + kLeaveFrames) {
                Fail(where + ": never stood ready (g_MenuType " + std::to_string(now.screen) + ")");
                leg_ = legs_.size();
            }
            return;
        }
        waitFrom_ = 0;
        std::vector<Button> buttons = leg.screen == kRaceScreen ? std::vector<Button>{} : ScreenButtons();
        for (const Button& b : buttons) result_.seen.insert(Key(leg.screen, b.name));
        // A button's rank is its place in leg.order, or the list's length when it is not named
        // there. With order B, A the buttons A, C, B rank 1, 2, 0 and are tapped as B, A, C; the
        // stable sort keeps unnamed ones as found.
        auto rank = [&](const Button& b) {
            const auto at = std::find(leg.order.begin(), leg.order.end(), b.name);
            return at - leg.order.begin();
        };
        std::stable_sort(buttons.begin(), buttons.end(),
                         [&](const Button& a, const Button& b) { return rank(a) < rank(b); });
        // One tap is sent per pass, and the list is read afresh after it is judged, since the tap
        // may have changed which buttons can be reached. The entry made in result_.tapped is what
        // moves the walk on to the next button.
        for (const Button& b : buttons) {
            const std::string k = Key(leg.screen, b.name);
            if (leavesOnly_ && std::find(leg.order.begin(), leg.order.end(), b.name) == leg.order.end()) continue;
            if (leaveNames_.count(k) != 0 || result_.tapped.count(k) != 0 || untried_.count(k) != 0) continue;
            before_ = now;
            Tap(tick, script, Aim(leg.screen, b), false);
            phase_ = Phase::Judging;
            return;
        }
        const Button* leaveButton = nullptr;
        for (const Button& b : buttons)
            if (b.name == leg.leave) leaveButton = &b;
        if (slideOffs_ && leg.slideOff && leaveButton != nullptr && slidOn_.count(leg.screen) == 0) {
            // Marked before the empty point is looked for, so a screen without one is not tried
            // again.
            slidOn_.insert(leg.screen);
            float ex = 0, ey = 0;
            if (EmptyPoint(&ex, &ey)) {
                before_ = now;
                Tap(tick, script, Aim(leg.screen, *leaveButton), true);
                phase_ = Phase::Judging;
                return;
            }
        }
        // Reached when no button is left to tap. The look must be taken before the input, as
        // Leaving compares the game mode with it.
        before_ = now;
        if (leg.act) {
            leg.act(tick, script);
        } else if (leaveButton != nullptr) {
            Tap(tick, script, Aim(leg.screen, *leaveButton), false);
        } else {
            Fail(where + ": no enabled button \"" + leg.leave + "\" to leave by");
            leg_ = legs_.size();
            return;
        }
        waitFrom_ = tick;
        phase_ = Phase::Leaving;
        return;
    }
    case Phase::Judging: {
        const std::string k = Key(leg.screen, current_.name);
        // A pending screen already counts as leaving, before g_MenuType changes.
        const bool left = now.screen != before_.screen || now.pending != -1 || now.mode != before_.mode;
        if (currentSlide_) {
            if (left) {
                Fail(k + ": a finger that slid off before lifting left the screen");
                leg_ = legs_.size();
                return;
            }
            // Leaving is checked on each frame up to here, a changed value once at the end of the
            // watch. Sounds are not judged for a slide-off.
            if (tick < upAt_ + kJudgeFrames) return;
            if (now.values != before_.values) Fail(k + ": a finger that slid off before lifting changed a value");
            phase_ = Phase::Wait;
            return;
        }
        std::string effect;
        if (left) effect = "left the screen";
        if (effect.empty() && now.values != before_.values) effect = "changed a value";
        if (effect.empty() && now.sounds != before_.sounds) effect = "asked for a sound";
        if (left) {
            Fail(k + ": left the screen but is not a leg of the walk");
            leg_ = legs_.size();
            return;
        }
        // Watched a while either way: a screen that slides out first shows its change later.
        if (tick < upAt_ + kJudgeFrames) return;
        // For a lift at tick 200, a tap that has shown something is judged at 220. One that has
        // not is watched on, and judged at the first effect or at 290.
        if (effect.empty() && tick < upAt_ + kLeaveJudgeFrames) return;
        if (effect.empty()) {
            if (allowed_.count(k) != 0) {
                effect = "nothing (allowed)";
            } else {
                Fail(k + ": a tap held " + std::to_string(hold_) + " frames showed no effect (screen, value or sound)");
                effect = "nothing";
            }
        }
        const auto expected = expectations_.find(k);
        if (expected != expectations_.end()) {
            const std::string seen = expected->second(before_, now);
            if (!seen.empty()) Fail(k + ": a tap held " + std::to_string(hold_) + " frames: " + seen);
        }
        // Entered even when the tap failed, so a button is tapped once and the walk carries on.
        result_.tapped[k] = effect;
        phase_ = Phase::Wait;
        return;
    }
    case Phase::Leaving: {
        // No widget screen stands for a race, so it counts as left when its running state ends,
        // which a pause is enough to do.
        const bool left = leg.screen == kRaceScreen
                              ? !(game_mode == GAME_MODE_IN_GAME && game_sub_state == 1 && RacePausedFlag == 0)
                              : now.screen != leg.screen || now.mode != before_.mode;
        // Waits until the new screen is built, so the recorded number is that of the screen
        // arrived at.
        if (left && now.pending == -1) {
            result_.tapped[Key(leg.screen, leg.leave)] = "left for screen " + std::to_string(now.screen);
            ++leg_;
            ++result_.legsDone;
            result_.endTick = tick;
            phase_ = Phase::Wait;
            return;
        }
        if (tick > waitFrom_ + kLeaveFrames) {
            Fail(where + ": \"" + leg.leave + "\" did not leave the screen");
            leg_ = legs_.size();
        }
        return;
    }
    }
}

} // namespace sweep
