// What one press, a held press and a tap do, as a player sees it, by the mouse (a finger on
// the screen) alone and by the keyboard alone: a letter of the name editor steps by one per
// press and runs on only while held; the page arrows of the how-to-play pages turn one page
// where they are drawn; each arrow of the settings changes its own row's value; the link of
// the privacy page answers a click on its text. Each run goes through the whole program on
// the kit, on the fixed-step clock, from the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/NameRegister.h"
#include "tests/game/app/host/ButtonSweep.h"
#include "tests/game/app/host/ScriptedGameRun.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

// A road of steps, one after the other; a step answers true when it is done. A step that
// waits too long fails the road.
class Road {
public:
    using Step = std::function<bool(uint64_t tick, zv::host::InputScript& script)>;
    void Add(const char* what, Step s) { steps_.push_back({what, std::move(s)}); }

    void Tick(zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        if (at_ >= steps_.size()) {
            if (tick > doneAt_ + 10) app.Quit(0);
            return;
        }
        if (tick < busyUntil_) return;
        if (since_ == 0) since_ = tick;
        if (steps_[at_].second(tick, script)) {
            ++at_;
            since_ = 0;
            doneAt_ = tick;
            return;
        }
        if (tick > since_ + 900) {
            failures.push_back(std::string("stuck at: ") + steps_[at_].first + " (screen " +
                               std::to_string(g_MenuType) + ", focus '" + JoyNavGetFocusName(&g_JoyNavigator) + "')");
            at_ = steps_.size();
        }
    }
    void Busy(uint64_t until) { busyUntil_ = until; }
    bool Done() const { return at_ >= steps_.size(); }
    std::vector<std::string> failures;

private:
    std::vector<std::pair<const char*, Step>> steps_;
    size_t at_ = 0;
    uint64_t since_ = 0, busyUntil_ = 0, doneAt_ = 0;
};

void AddLines(zv::host::InputScript& script, const std::string& lines) {
    std::string error;
    script.Add(lines, "road", &error);
}

std::string KeyLines(uint64_t tick, const char* key, int hold) {
    return std::to_string(tick) + " key " + key + " down\n" + std::to_string(tick + uint64_t(hold)) + " key " + key +
           " up\n";
}

// The steps a player takes.
struct Hands {
    Road& road;
    bool keys; // the keyboard alone, else the mouse alone

    // The screen stands and takes input.
    void Screen(int screen) {
        auto since = std::make_shared<uint64_t>(0);
        road.Add("screen", [screen, since](uint64_t tick, zv::host::InputScript&) {
            if (!sweep::ScreenReady(screen, 0)) {
                *since = 0;
                return false;
            }
            if (*since == 0) *since = tick;
            return tick >= *since + 20;
        });
    }
    // A tap on a button (mouse) or the focus moved onto it and Return (keys).
    void Choose(int screen, const char* button, const char* move = "down") {
        Screen(screen);
        Focus(button, move, "return");
    }
    // Keys: the focus moved with `move` onto the button, then `press` (mouse: a tap on it).
    void Focus(const char* button, const char* move, const char* press, int hold = 4) {
        road.Add(button, [this, button, move, press, hold](uint64_t tick, zv::host::InputScript& script) {
            if (!keys) {
                float x = 0, y = 0;
                if (!sweep::WidgetCentre(button, &x, &y)) return false;
                AddLines(script, sweep::TapLines(tick, x, y, std::max(hold, 6)));
                road.Busy(tick + uint64_t(std::max(hold, 6)) + 40);
                return true;
            }
            if (!JoyNavIsCursorShown(&g_JoyNavigator) || JoyNavGetFocusName(&g_JoyNavigator) != button) {
                AddLines(script, KeyLines(tick, move, 4));
                road.Busy(tick + 14);
                return false;
            }
            AddLines(script, KeyLines(tick, press, hold));
            road.Busy(tick + uint64_t(hold) + 40);
            return true;
        });
    }
    // From the title to the main menu: the title, the save question's Yes, the notice's OK.
    void ToMainMenu() {
        if (keys) {
            road.Add("title", [this](uint64_t tick, zv::host::InputScript& script) {
                if (game_mode != GAME_MODE_TITLE || tick < 560) return false;
                AddLines(script, KeyLines(tick, "escape", 4));
                road.Busy(tick + 60);
                return true;
            });
        } else {
            Choose(0, "TitleStart");
        }
        Choose(9, "Yes");
        Choose(30, "OK");
        Screen(1);
    }
    // A key pressed (held for `hold` frames) or a point of the screen clicked.
    void Key(const char* key, int hold, int after = 40) {
        road.Add(key, [this, key, hold, after](uint64_t tick, zv::host::InputScript& script) {
            AddLines(script, KeyLines(tick, key, hold));
            road.Busy(tick + uint64_t(hold + after));
            return true;
        });
    }
    void ClickAt(std::function<bool(float*, float*)> where, int hold, int after = 40) {
        road.Add("click", [this, where, hold, after](uint64_t tick, zv::host::InputScript& script) {
            float x = 0, y = 0;
            if (!where(&x, &y)) return false;
            AddLines(script, sweep::TapLines(tick, x, y, hold));
            road.Busy(tick + uint64_t(hold + after));
            return true;
        });
    }
    void ClickButton(const char* button, int hold, int after = 40) {
        ClickAt([button](float* x, float* y) { return sweep::WidgetCentre(button, x, y); }, hold, after);
    }
    void Check(std::function<void(uint64_t)> check) {
        road.Add("check", [check](uint64_t tick, zv::host::InputScript&) {
            check(tick);
            return true;
        });
    }
};

// Runs a road from the title on a 1334 x 750 screen (keys: the keyboard connects at its
// first key); true when it ran to its end. Each step reads what the frame before drew.
bool RunRoad(Road& road) {
    // What each frame draws, for the steps that find a drawn arrow, letter or link.
    tlProbeEnable(true);
    zvtest::TempDir dir;
    zvtest::WriteFile(dir.Path() + "/road.txt", "");
    zv::host::HostOptions options = kitscreen::ScriptedRunOptions(dir.Path(), 12000);
    zv::host::RunHooks hooks;
    hooks.beforeTick = [&](zvp::Application& app, uint64_t tick, zv::host::InputScript& script) {
        road.Tick(app, tick, script);
        tlProbeClear();
    };
    std::string log;
    const int status = kitscreen::RunGameLogged(options, hooks, &log);
    EXPECT_EQ(status, 0) << log;
    tlProbeEnable(false);
    for (const std::string& f : road.failures) ADD_FAILURE() << f;
    return road.Done() && road.failures.empty();
}

// ---- what the screen draws

// The texts of the last frame drawn (screen pixels).
std::vector<TlProbeText> DrawnTexts() { return tlProbeFrame().texts; }

bool Centre(const TlProbeText& t, float* x, float* y) {
    if (t.box.Empty()) return false;
    *x = (t.box.x0 + t.box.x1) / 2.0f;
    *y = (t.box.y0 + t.box.y1) / 2.0f;
    return true;
}

// ---- the name editor

// The three letters of the name as drawn (screen pixels), left to right: three texts of
// one letter each, side by side, that spell the name.
bool DrawnLetters(TlProbeBox boxes[3]) {
    const std::vector<TlProbeText> texts = DrawnTexts();
    for (const TlProbeText& first : texts) {
        std::vector<const TlProbeText*> row;
        for (const TlProbeText& t : texts)
            if (t.text.size() == 1 && !t.box.Empty() && std::fabs(t.box.y0 - first.box.y0) < 4) row.push_back(&t);
        if (row.size() != 3) continue;
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->box.x0 < b->box.x0; });
        bool spelt = true;
        for (int i = 0; i < 3; ++i) spelt = spelt && row[size_t(i)]->text[0] == wchar_t(uint8_t(EditName[i]));
        if (!spelt) continue;
        for (int i = 0; i < 3; ++i) boxes[i] = row[size_t(i)]->box;
        return true;
    }
    return false;
}

// Each letter's zones as a finger finds them: its middle on the letter, its up zone right
// above it and its down zone right below it.
void CheckLetterZones(std::vector<std::string>* seen) {
    TlProbeBox letters[3];
    if (!DrawnLetters(letters)) {
        seen->push_back("the three letters of the name are not drawn");
        return;
    }
    static const char* const kNames[3][3] = {{"left up", "Left Middle", "left down"},
                                             {"center up", "Center Middle", "center down"},
                                             {"right up", "Right Middle", "right down"}};
    const std::vector<sweep::Button> buttons = sweep::ScreenButtons();
    auto find = [&](const char* name) -> const sweep::Button* {
        for (const sweep::Button& b : buttons)
            if (b.name == name) return &b;
        return nullptr;
    };
    for (int c = 0; c < 3; ++c) {
        const TlProbeBox& l = letters[c];
        const float cx = (l.x0 + l.x1) / 2, cy = (l.y0 + l.y1) / 2, h = l.y1 - l.y0;
        const sweep::Button* up = find(kNames[c][0]);
        const sweep::Button* mid = find(kNames[c][1]);
        const sweep::Button* down = find(kNames[c][2]);
        auto over = [&](const sweep::Button* b, float y) {
            return b != nullptr && b->left <= cx && cx <= b->right && b->top <= y && y <= b->bottom;
        };
        if (!over(mid, cy)) seen->push_back(std::string(kNames[c][1]) + " is not on its letter");
        // Two letters' heights off the letter: past its frame, well short of the heading
        // above and the buttons below.
        if (!over(up, l.y0 - 2 * h)) seen->push_back(std::string(kNames[c][0]) + " is not right above its letter");
        if (!over(down, l.y1 + 2 * h)) seen->push_back(std::string(kNames[c][2]) + " is not right below its letter");
    }
}

const char* Mode(bool keys) { return keys ? "keys" : "mouse"; }

class HandsTest : public testing::TestWithParam<bool> {};

// NAME REGISTER, slot 1, the editor on "AAA": one press of up steps the first letter to B
// and it stays there; one press of down steps it back; a press held for a second runs the
// letter on, and it stops where the press ends.
TEST_P(HandsTest, ANameLetterStepsOncePerPressAndRunsOnlyWhileHeld) {
    ZV_RELEASE_ONLY("a run to the name editor takes minutes under the sanitizers");
    const bool keys = GetParam();
    Road road;
    Hands h{road, keys};
    h.ToMainMenu();
    h.Choose(1, "Play Game");
    h.Choose(2, "Name Register");
    h.Choose(6, "1 Name");
    h.Screen(8);
    std::vector<std::string> seen;
    auto expect = [&](char want, const char* after) {
        // Read at once and again a second later: a letter that runs on shows here.
        h.Check([&, want, after](uint64_t) {
            if (EditName[0] != want) seen.push_back(std::string(after) + ": '" + EditName[0] + "', not '" + want + "'");
        });
        h.road.Add("settle", [&road](uint64_t tick, zv::host::InputScript&) {
            road.Busy(tick + 60);
            return true;
        });
        h.Check([&, want, after](uint64_t) {
            if (EditName[0] != want)
                seen.push_back(std::string(after) + ", a second later: '" + EditName[0] + "', not '" + want + "'");
        });
    };
    auto arrow = [&](bool up, int hold) {
        if (keys) {
            h.Key(up ? "up" : "down", hold);
        } else {
            h.ClickAt(
                [up](float* x, float* y) {
                    TlProbeBox letters[3];
                    if (!DrawnLetters(letters)) return false;
                    const float height = letters[0].y1 - letters[0].y0;
                    *x = (letters[0].x0 + letters[0].x1) / 2;
                    *y = up ? letters[0].y0 - 2 * height : letters[0].y1 + 2 * height;
                    return true;
                },
                hold);
        }
    };
    h.Check([&](uint64_t) {
        if (std::string(EditName) != "AAA") seen.push_back("the editor opened on '" + std::string(EditName) + "'");
        CheckLetterZones(&seen);
    });
    arrow(true, 6);
    expect('B', "one press of up");
    arrow(true, 6);
    expect('C', "a second press of up");
    arrow(false, 6);
    expect('B', "one press of down");
    char beforeHold = 0;
    h.Check([&](uint64_t) { beforeHold = EditName[0]; });
    arrow(true, 60);
    h.Check([&](uint64_t) {
        const int steps = int(EditName[0]) - int(beforeHold);
        if (steps < 3) seen.push_back("a press held a second stepped " + std::to_string(steps) + " letters");
    });
    char afterHold = 0;
    h.Check([&](uint64_t) { afterHold = EditName[0]; });
    h.road.Add("settle", [&road](uint64_t tick, zv::host::InputScript&) {
        road.Busy(tick + 60);
        return true;
    });
    h.Check([&](uint64_t) {
        if (EditName[0] != afterHold)
            seen.push_back(std::string("the letter ran on after the held press: '") + afterHold + "' then '" +
                           EditName[0] + "'");
    });
    // A click on the letter itself chooses its column and steps nothing.
    char before = 0;
    if (!keys) {
        h.Check([&](uint64_t) { before = EditName[1]; });
        h.ClickAt(
            [](float* x, float* y) {
                TlProbeBox letters[3];
                if (!DrawnLetters(letters)) return false;
                *x = (letters[1].x0 + letters[1].x1) / 2;
                *y = (letters[1].y0 + letters[1].y1) / 2;
                return true;
            },
            6);
        h.Check([&](uint64_t) {
            if (NameCursor != 1) seen.push_back("a click on the middle letter did not choose it");
            if (EditName[1] != before) seen.push_back("a click on the middle letter stepped it");
        });
    }
    ASSERT_TRUE(RunRoad(road)) << Mode(keys);
    for (const std::string& s : seen) ADD_FAILURE() << Mode(keys) << ": " << s;
}

// The drawn glyph `glyph` nearest to the row of the text `row` (any row when empty).
bool DrawnAt(const wchar_t* glyph, const wchar_t* row, float* x, float* y) {
    const std::vector<TlProbeText> texts = DrawnTexts();
    float rowY = -1;
    if (row != nullptr) {
        for (const TlProbeText& t : texts) {
            float cx = 0, cy = 0;
            if (t.text == row && Centre(t, &cx, &cy)) rowY = cy;
        }
        if (rowY < 0) return false;
    }
    bool found = false;
    float best = 1e9f;
    for (const TlProbeText& t : texts) {
        float cx = 0, cy = 0;
        if (t.text != glyph || !Centre(t, &cx, &cy)) continue;
        const float d = row != nullptr ? std::fabs(cy - rowY) : 0.0f;
        if (row != nullptr && d > 20.0f) continue;
        if (!found || d < best) {
            best = d;
            *x = cx;
            *y = cy;
            found = true;
        }
    }
    return found;
}

// ---- the how-to-play pages

// HELP & OPTIONS, HOW TO PLAY: a click on the drawn ">" turns one page on and one on "<"
// turns one back, whether the button is held 3, 12 or 24 frames (50 to 400 ms); by keys,
// right (or left) puts the cursor on the arrow that points that way and Return on it turns
// one page, however long it is held.
TEST_P(HandsTest, TheHowToPlayArrowsTurnOnePageWhereTheyAreDrawn) {
    ZV_RELEASE_ONLY("a run to the pages takes minutes under the sanitizers");
    const bool keys = GetParam();
    Road road;
    Hands h{road, keys};
    h.ToMainMenu();
    h.Choose(1, "Help And Options");
    h.Choose(3, "Controls");
    h.Screen(23);
    std::vector<std::string> seen;
    auto turn = [&](bool forwards, int hold) {
        auto before = std::make_shared<int>(-1);
        h.Check([before](uint64_t) { *before = HowToPlayPage; });
        if (keys) {
            // The arrow key that points the way, then Return.
            h.Key(forwards ? "right" : "left", 4, 20);
            h.Key("return", hold);
        } else {
            h.ClickAt([forwards](float* x, float* y) { return DrawnAt(forwards ? L">" : L"<", nullptr, x, y); }, hold);
        }
        h.Check([&seen, before, forwards, hold](uint64_t) {
            const int want = *before + (forwards ? 1 : -1);
            if (HowToPlayPage != want)
                seen.push_back(std::string(forwards ? ">" : "<") + " held " + std::to_string(hold) + " frames: page " +
                               std::to_string(HowToPlayPage) + ", not " + std::to_string(want));
        });
    };
    for (int hold : {3, 12, 24}) turn(true, hold);
    for (int hold : {3, 12}) turn(false, hold);
    ASSERT_TRUE(RunRoad(road)) << Mode(keys);
    for (const std::string& s : seen) ADD_FAILURE() << Mode(keys) << ": " << s;
}

// Before a race, the pages after driver select: by keys, right (or left) puts the cursor
// on the arrow that points that way and Return on it turns one page; by mouse, a click on
// an arrow turns one page.
TEST_P(HandsTest, ThePagesBeforeARaceTurnOnePagePerPress) {
    ZV_RELEASE_ONLY("a run into driver select takes minutes under the sanitizers");
    const bool keys = GetParam();
    Road road;
    Hands h{road, keys};
    h.ToMainMenu();
    h.Choose(1, "Play Game");
    h.Choose(2, "Arcade");
    h.Choose(4, "Arcade Rule");
    if (keys) {
        h.Choose(15, "ORVY");
    } else {
        h.Screen(15);
        h.ClickButton("slider", 5);
    }
    h.Screen(25);
    std::vector<std::string> seen;
    auto expectPage = [&](int want, const char* after) {
        h.Check([&, want, after](uint64_t) {
            if (LoadingHowToPlayPage != want)
                seen.push_back(std::string(after) + ": page " + std::to_string(LoadingHowToPlayPage) + ", not " +
                               std::to_string(want));
        });
    };
    expectPage(0, "the pages open");
    if (keys) {
        h.Key("return", 4);
        expectPage(1, "Return on the cursor's first arrow");
        const char* const kTurns[][3] = {{"right", "2", "right, then Return"},
                                         {"right", "3", "right again, then Return"},
                                         {"left", "2", "left, then Return"},
                                         {"left", "1", "left again, then Return"}};
        for (const auto& turn : kTurns) {
            h.Key(turn[0], 4, 20);
            h.Key("return", 4);
            expectPage(std::atoi(turn[1]), turn[2]);
        }
    } else {
        h.ClickButton("Right", 6);
        expectPage(1, "a click on the right arrow");
        h.ClickButton("Right", 24);
        expectPage(2, "a click held 400 ms on the right arrow");
        h.ClickButton("Left", 6);
        expectPage(1, "a click on the left arrow");
    }
    ASSERT_TRUE(RunRoad(road)) << Mode(keys);
    for (const std::string& s : seen) ADD_FAILURE() << Mode(keys) << ": " << s;
}

// ---- settings

// The rows' values as the settings screen shows them.
struct SettingsValues {
    int32_t music = 0, se = 0, control = 0;
    static SettingsValues Now() {
        return {GetMusicState() >= 1 ? 1 : 0, int32_t(g_SaveData.option(OPT_SE_VOLUME)), GetControlType()};
    }
};

// SETTINGS: every "<" or ">" drawn on a row changes that row's own value and nothing else;
// a click on a value changes it. By keys: Return on BGM's value turns the music off and on,
// Return on the volume's arrows steps the volume.
TEST_P(HandsTest, EachSettingsArrowChangesItsOwnRow) {
    ZV_RELEASE_ONLY("a run to the settings takes minutes under the sanitizers");
    const bool keys = GetParam();
    Road road;
    Hands h{road, keys};
    h.ToMainMenu();
    h.Choose(1, "Help And Options");
    h.Choose(3, "Settings");
    h.Screen(10);
    std::vector<std::string> seen;
    struct Row {
        const wchar_t* label;
        const char* name;
        int32_t SettingsValues::*value;
        const char* button;
    };
    static const Row kRows[] = {{L"BGM", "BGM", &SettingsValues::music, "Mute"},
                                {L"SE VOLUME", "SE VOLUME", &SettingsValues::se, nullptr},
                                {L"CONTROLS", "CONTROLS", &SettingsValues::control, "Controls"}};
    auto changed = [](const SettingsValues& a, const SettingsValues& b, const Row& row) {
        bool own = a.*(row.value) != b.*(row.value);
        bool other = false;
        for (const Row& r : kRows)
            if (&r != &row && a.*(r.value) != b.*(r.value)) other = true;
        return own && !other;
    };
    if (!keys) {
        for (const Row& row : kRows) {
            for (const wchar_t* glyph : {L"<", L">", L"<"}) {
                auto before = std::make_shared<SettingsValues>();
                auto drawn = std::make_shared<bool>(false);
                h.Check([before, drawn, &row, glyph](uint64_t) {
                    *before = SettingsValues::Now();
                    float x = 0, y = 0;
                    *drawn = DrawnAt(glyph, row.label, &x, &y);
                });
                h.ClickAt(
                    [drawn, &row, glyph](float* x, float* y) {
                        // No arrow on the row: a click on no button, which must change nothing.
                        if (!*drawn) return sweep::EmptyPoint(x, y);
                        return DrawnAt(glyph, row.label, x, y);
                    },
                    6);
                h.Check([&, before, drawn, glyph](uint64_t) {
                    const SettingsValues now = SettingsValues::Now();
                    // The volume's arrows stop at its ends.
                    const bool atEnd = row.button == nullptr &&
                                       ((glyph[0] == L'<' && before->se == 0) || (glyph[0] == L'>' && before->se == 2));
                    if (!*drawn) {
                        if (now.music != before->music || now.se != before->se || now.control != before->control)
                            seen.push_back("a click on no button changed a value");
                        return;
                    }
                    if (atEnd) return;
                    if (!changed(*before, now, row))
                        seen.push_back(std::string("the drawn ") + char(glyph[0]) + " of " + row.name +
                                       " did not change its value");
                });
            }
            if (row.button != nullptr) {
                auto before = std::make_shared<SettingsValues>();
                h.Check([before](uint64_t) { *before = SettingsValues::Now(); });
                h.ClickButton(row.button, 6);
                h.Check([&, before](uint64_t) {
                    if (!changed(*before, SettingsValues::Now(), row))
                        seen.push_back(std::string("a click on the value of ") + row.name + " did not change it");
                });
            }
        }
    } else {
        auto before = std::make_shared<SettingsValues>();
        h.Choose(10, "Mute");
        h.Check([before](uint64_t) { *before = SettingsValues::Now(); });
        h.Key("return", 4);
        h.Check([&, before](uint64_t) {
            if (!changed(*before, SettingsValues::Now(), kRows[0]))
                seen.push_back("Return on BGM did not change the music");
            *before = SettingsValues::Now();
        });
        h.Key("return", 4);
        h.Check([&, before](uint64_t) {
            if (!changed(*before, SettingsValues::Now(), kRows[0]))
                seen.push_back("a second Return on BGM did not change the music back");
        });
        h.Key("down", 4, 20); // from BGM's value to the volume's left arrow
        for (const char* arrow : {"SEVolume Left", "SEVolume Right", "SEVolume Right", "SEVolume Left"}) {
            h.Check([before](uint64_t) { *before = SettingsValues::Now(); });
            h.Focus(arrow, std::string(arrow) == "SEVolume Left" ? "left" : "right", "return");
            h.Check([&, before, arrow](uint64_t) {
                const SettingsValues now = SettingsValues::Now();
                const int want = std::clamp(before->se + (std::string(arrow) == "SEVolume Left" ? -1 : 1), 0, 2);
                if (now.se != want || now.music != before->music || now.control != before->control)
                    seen.push_back(std::string("Return on ") + arrow + ": volume " + std::to_string(now.se) + ", not " +
                                   std::to_string(want));
            });
        }
    }
    ASSERT_TRUE(RunRoad(road)) << Mode(keys);
    for (const std::string& s : seen) ADD_FAILURE() << Mode(keys) << ": " << s;
}

// ---- the privacy page

// HELP & OPTIONS, PRIVACY POLICY: the page lists its link; a click on the link's drawn
// text, at its top, middle or bottom, follows it (the licence agreement shows), and a click
// on the plain text above it does nothing.
TEST(ButtonSweepTest, APrivacyPageLinkAnswersAClickOnItsText) {
    ZV_RELEASE_ONLY("a run to the page takes minutes under the sanitizers");
    Road road;
    Hands h{road, false};
    h.ToMainMenu();
    h.Choose(1, "Help And Options");
    h.Choose(3, "PrivacyPolicy");
    std::vector<std::string> seen;
    auto shown = [] {
        std::shared_ptr<WebViewController> vc = GetCurrentWebViewController();
        return vc && vc->HoldsPause() && vc->webView ? vc->webView->URL() : std::string();
    };
    road.Add("page", [&](uint64_t tick, zv::host::InputScript&) {
        road.Busy(tick + 20);
        return !shown().empty();
    });
    auto link = [](float* x, float* y, float dy) {
        for (const TlProbeText& t : DrawnTexts()) {
            if (t.text.rfind(L"> ", 0) == 0 && Centre(t, x, y)) {
                // The letters' own rows: the top and the bottom of the drawn text.
                *y = dy < 0 ? t.box.y0 + 2.0f : dy > 0 ? t.box.y1 - 2.0f : *y;
                return true;
            }
        }
        return false;
    };
    std::string before;
    h.Check([&](uint64_t) { before = shown(); });
    h.ClickAt([&](float* x, float* y) { return link(x, y, -1) && (*y -= 40.0f, true); }, 5, 20);
    h.Check([&](uint64_t) {
        if (shown() != before) seen.push_back("a click above the link followed it");
    });
    for (float dy : {-1.0f, 0.0f, 1.0f}) {
        h.ClickAt([&, dy](float* x, float* y) { return link(x, y, dy); }, 5, 20);
        h.Check([&, dy](uint64_t) {
            if (shown().find("license-agreement") == std::string::npos)
                seen.push_back(std::string("a click on the ") +
                               (dy < 0   ? "top"
                                : dy > 0 ? "bottom"
                                         : "middle") +
                               " of the link's text did not follow it (" + shown() + ")");
        });
        // The bar's "<" goes back to the privacy page.
        h.ClickAt([](float* x, float* y) { return DrawnAt(L"<", nullptr, x, y); }, 5, 20);
        h.Check([&](uint64_t) {
            if (shown() != before) seen.push_back("the bar's < did not go back to the privacy page");
        });
    }
    // The bar's Close ends the page and the game goes on.
    h.ClickAt([](float* x, float* y) { return DrawnAt(L"Close", nullptr, x, y); }, 5, 30);
    h.Check([&](uint64_t) {
        if (!shown().empty()) seen.push_back("the bar's Close left the page on the screen");
    });
    ASSERT_TRUE(RunRoad(road));
    for (const std::string& s : seen) ADD_FAILURE() << s;
}

INSTANTIATE_TEST_SUITE_P(ButtonSweepTest, HandsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "keys" : "mouse");
                         });

} // namespace
