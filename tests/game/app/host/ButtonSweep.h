#pragma once
// A player's hands on the menus, in this process on the kit: a driver that reads the
// current widget screen every frame and answers with input for the run's script, the way a
// person would give it. A tap is a finger held for several frames and lifted; a slide-off
// is a finger that leaves its button before it lifts. Each tap is judged by what a player
// could notice: another screen, a changed value, or a sound.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/app/host/ScriptedInput.h"
#include "game/emulation/graphics/TlFrameProbe.h"

namespace sweep {

// One visible, enabled push button of the current screen.
struct Button {
    std::string name;
    float x = 0, y = 0;          // its drawn centre, in screen pixels
    float left = 0, top = 0;     // its drawn rectangle, in screen pixels
    float right = 0, bottom = 0; //
};

// The running race, as a leg's screen: no widget screen stands while it runs.
constexpr int kRaceScreen = -100;

// The centre (screen pixels) of a widget of the current screen by name ("slider": its
// slider), or of a touch-pad
// button by index.
bool WidgetCentre(const char* name, float* x, float* y);
bool PadButtonCentre(int button, float* x, float* y);

// The buttons of the current widget screen that a finger can reach.
std::vector<Button> ScreenButtons();

// The words a dialog draws for one of its buttons ("" for a button it names no words for).
std::wstring DialogWords(int screen, const std::string& button);
// Where those words stood in the frame the 2D layer queued last (screen pixels): the middle
// of the text that reads them, the dialog's own before the menu's under it. False when no
// such text was drawn.
bool WordsCentre(const std::vector<TlProbeText>& texts, int screen, const std::string& button, float* x, float* y);
// A point of the screen (pixels) on no push button of the current screen, or false.
bool EmptyPoint(float* x, float* y);

// What a player can notice, read at one frame.
struct Look {
    int32_t screen = -1;  // g_MenuType
    int32_t pending = -1; // a screen asked for and not yet built
    int32_t mode = -1, subState = -1;
    uint64_t values = 0; // a hash of the settings, records view, pages, driver and save record
    uint32_t sounds = 0; // effect requests so far
    // What some buttons are for, read one by one.
    int32_t letters[3] = {}; // the name editor's letters (their indices)
    int32_t page = 0, loadingPage = 0;
    int32_t seVolume = 0, music = 0, control = 0;
};
// What a button must do, seen between the look before its tap and the look after it: an
// empty answer when it did it, else what was seen.
using Expectation = std::function<std::string(const Look& before, const Look& after)>;
Look LookNow();

// The screen takes input: it has been built, stood still for a few frames and its menu
// has slid in.
bool ScreenReady(int screen, int stableFrames);

// One leg of a walk: on `screen`, the driver first taps every other button of the screen
// (each once for the whole walk, skipping those named in `leaves` of any leg for that
// screen), then does `leave`, which must bring another screen.
struct Leg {
    int screen;
    std::string leave;                                              // a button name, or "" when `act` leaves
    std::function<void(uint64_t tick, zv::host::InputScript&)> act; // an input of its own
    int waitFrames = 0;                                             // frames the screen stands before input
    std::vector<std::string> order = {};                            // buttons to tap first, in this order
    bool slideOff = true; // false: `leave` acts at touch-down, so a finger sliding off it still leaves
};

// From the title, through a first start's questions, to "AAA" registered in the first slot
// of the name register (the register menu left standing).
inline std::vector<Leg> RegisterFirstNameLegs() {
    return {
        {0, "TitleStart", nullptr, 0}, {9, "Yes", nullptr, 0},           {30, "OK", nullptr, 0},
        {1, "Play Game", nullptr, 0},  {2, "Name Register", nullptr, 0}, {6, "1 Name", nullptr, 0, {}, false},
        {8, "Enter", nullptr, 0},      {9, "Yes", nullptr, 0}, // "Register as AAA?"
    };
}

struct Result {
    std::vector<std::string> failures;
    std::map<std::string, std::string> tapped; // "screen/button" -> the effect seen
    std::set<std::string> seen;                // every "screen/button" met
    int legsDone = 0;
    uint64_t endTick = 0;
};

// Walks the legs by touch; `allowed` names "screen/button" pairs that may show no effect.
class TouchWalker {
public:
    // `untried` names buttons the walk does not tap (each leaves a screen the walk cannot
    // come back to).
    TouchWalker(std::vector<Leg> legs, std::set<std::string> allowed, std::set<std::string> untried, bool slideOffs);
    // A dialog's buttons are tapped where their words are drawn, as a player aims: the walker
    // reads each frame's texts, so the probe of the 2D layer is on while it lives.
    ~TouchWalker();
    TouchWalker(const TouchWalker&) = delete;
    TouchWalker& operator=(const TouchWalker&) = delete;
    // The run's beforeTick.
    void Step(uint64_t tick, zv::host::InputScript& script);
    // The effect a tap on "screen/button" must show (checked after the finger lifted and
    // the screen had time to show it), on top of showing some effect.
    void Expect(const std::string& key, Expectation e) { expectations_[key] = std::move(e); }
    bool Done() const { return leg_ >= legs_.size(); }
    // Taps only the buttons that leave and those a leg names first (a road through the
    // screens, not a sweep of them).
    void LeavesOnly() { leavesOnly_ = true; }
    const Result& Get() const { return result_; }

private:
    void Tap(uint64_t tick, zv::host::InputScript& script, const Button& b, bool slideOff);
    // The button as a finger aims at it: on a dialog, at the middle of its words, which must
    // lie in its own zone.
    Button Aim(int screen, const Button& b);
    void Fail(const std::string& what);
    std::vector<Leg> legs_;
    std::set<std::string> allowed_;
    std::set<std::string> untried_;
    std::set<std::string> leaveNames_; // "screen/button"
    bool slideOffs_;
    bool leavesOnly_ = false;
    size_t leg_ = 0;
    enum class Phase { Wait, Judging, Leaving } phase_ = Phase::Wait;
    Button current_;
    bool currentSlide_ = false;
    Look before_;
    uint64_t upAt_ = 0, waitFrom_ = 0;
    int hold_ = 3;
    std::set<int> slidOn_; // screens whose slide-off was tried
    int32_t lastScreen_ = -99;
    uint64_t screenSince_ = 0;
    Result result_;
    std::map<std::string, Expectation> expectations_;
    std::vector<TlProbeText> texts_; // the last frame's
    std::set<std::string> misaimed_; // "screen/button" whose words lie outside its zone
};

std::string Key(int screen, const std::string& name);
// "touch down|up 0 X Y" lines of a tap at tick with a hold.
std::string TapLines(uint64_t tick, float x, float y, int hold);

} // namespace sweep
