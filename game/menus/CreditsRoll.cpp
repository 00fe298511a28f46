/*
 * Runs the staff roll as a small state machine advanced once per frame: load a course, start its
 * demo, scroll the text over it, then hold for a closing phase. CreateCreditsRoll sets up the one
 * global roll, and CreditsRollFrame draws the current state before stepping it, returning false
 * once the roll is finished. Phases are timed by counting frames. The demo runs on the game's
 * global mode words, which are lent to it for each call and then put back. DeleteCreditsRoll
 * undoes the roll's changes to background colours and music.
 */
#include "game/menus/CreditsRoll.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/GameLinks.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/sound/Sound.h"
#include "game/engine/base/Timer.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"

CreditsRoll* g_CreditsRoll = nullptr;

namespace {

// One frame at 60 per second, so the rolling phase is about 3600 frames and the closing one about
// 360; a slower frame rate stretches both.
constexpr double kFrameMs = 16.666666666666668;
constexpr double kRollingMs = 60000.0;
constexpr double kClosingMs = 6000.0;
constexpr TlColor kBlackBackground = 0xFF000000u;
// The end picture's replacement-texture slots and the rows they are loaded from.
constexpr int kEndPictureSlot = 225;
constexpr int kEndPictureSlotJapanese = 25;
constexpr int kEndPictureRow = 1212;
constexpr int kEndPictureRowJapanese = 269;

// Runs a call into the demo machinery as the title's attract drive of the roll's city, and
// gives the front end its own mode words back afterwards.
template <typename F>
void WithDemoModeWords(const CreditsRoll* roll, F call) {
    // game_sub_state is saved although it is not set below, because the call may change it. A
    // return inside the callable leaves only the callable, so the restore still runs.
    const int32_t mode = game_mode;
    const int32_t sub = game_sub_state;
    const int32_t kind = course_kind;
    const int32_t play = play_mode;
    const int32_t mini = mini_game_number;
    game_mode = 0;
    course_kind = roll->demoCity;
    play_mode = roll->demoCity;
    mini_game_number = 0;
    call();
    game_mode = mode;
    game_sub_state = sub;
    course_kind = kind;
    play_mode = play;
    mini_game_number = mini;
}

// Every change of state goes through here so that PhaseMs counts from zero; writing state directly
// would carry over the previous phase's time.
void SetState(CreditsRoll* roll, int state) {
    roll->state = state;
    roll->phaseStart = roll->frameCount;
}

double PhaseMs(const CreditsRoll* roll) { return double(roll->frameCount - roll->phaseStart) * kFrameMs; }

// Clearing the pointer keeps CreditsRollRelease from deleting the same loader again. It is also
// reached with no loader held, and the link then receives null.
void DeleteLoader(CreditsRoll* roll) {
    g_GameLinks.deleteGameLoader(roll->loader);
    roll->loader = nullptr;
}

std::wstring Multibyte(const wchar_t* text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

void DrawEndPicture(const CreditsRoll* roll) {
    DrawSlotPicture(GetTextLanguage() != 0 ? kEndPictureSlot : kEndPictureSlotJapanese, 410.0f, roll->endPictureY, 5.0f,
                    1.2f);
}

} // namespace

float CreditsScrollStep(int screenHeight) {
    const float h = screenHeight > 0 ? float(screenHeight) : 480.0f;
    // The speed grows far more slowly than the height: 480 gives a factor of 1.0 and 1.8667 per
    // frame, 960 gives 1.1 and about 2.05.
    return 1.8666667f * (h / 480.0f / 10.0f + 1.0f - 0.1f);
}

void CreditsRollInit(CreditsRoll* roll, const TlColor savedColours[3]) {
    roll->state = 0;
    roll->timer = new Quelm::Base::Timer();
    roll->frameCount = 0;
    roll->phaseStart = 0;
    const int h = ProfileScreenHeight > 0 ? ProfileScreenHeight : 480;
    // Starts just above the bottom edge: 470 for a height of 480. With a height of 1080 it starts
    // at 1070, and no line is drawn until the position has fallen to 480.
    roll->scroll = float(h - 10);
    for (int i = 0; i < 3; ++i) roll->savedColours[i] = savedColours != nullptr ? savedColours[i] : kBlackBackground;
    roll->demoCity = 0;
    roll->endFlag = 0;
    roll->endPictureShown = 0;
    roll->scrolling = 0;
    roll->loader = nullptr;
}

void CreditsRollStep(CreditsRoll* roll) {
    roll->frameCount += 1;
    switch (roll->state) {
    case 0:
        tlsndPauseMusic();
        DeleteLoader(roll);
        roll->loader = g_GameLinks.newGameLoader(0);
        SetState(roll, 1);
        break;
    case 1: {
        bool done = false;
        WithDemoModeWords(roll, [&] {
            // Without a loader there is nothing to wait for, so loading counts as done and the
            // roll does not stay in this state for good.
            if (roll->loader == nullptr) {
                done = true;
                return;
            }
            done = g_GameLinks.stepGameLoader(roll->loader) != 0;
        });
        if (!done) break;
        DeleteLoader(roll);
        ChangeScreen(GetGuiScreenManager(), 22, 0);
        SetMenuBranch(21);
        SetState(roll, 2);
        // Starts the demo once, after loading has finished; CreditsRollFrame carries it on in
        // states 4 and 5. The black set here is what CreditsRollRelease later replaces with the
        // saved colours.
        WithDemoModeWords(roll, [] {
            tlSetBackColor(kBlackBackground, kBlackBackground, kBlackBackground);
            g_GameLinks.run_demo_timeline(-1);
            g_GameLinks.init_demo_race(0, 0);
            g_GameLinks.select_demo_set(1);
            g_GameLinks.run_demo_timeline(1);
            g_GameLinks.run_demo_race_frame(0);
        });
        break;
    }
    case 2: SetState(roll, 3); break;
    case 3: SetState(roll, 4); break;
    case 4:
        // Only time ends this phase, not endFlag, so a longer staff table does not extend it.
        // Scrolling goes on through state 5.
        if (PhaseMs(roll) > kRollingMs) SetState(roll, 5);
        break;
    case 5:
        if (PhaseMs(roll) > kClosingMs) SetState(roll, 6);
        break;
    default: break;
    }
}

namespace {

// One staff line as the roll draws it this frame.
struct RollLine {
    uint32_t flags;
    std::wstring text;
    float y, size;
};

// The roll runs over a moving street, the sky and the yellow taxi: its lines stand on a dark
// band as wide as the roll's widest line, from above the first line drawn to below the last,
// so that its yellow headings and white names read over all of them.
constexpr TlColor kRollBand = 0xA8101018u;
constexpr float kRollBandMargin = 16.0f;

void DrawRollBand(const CreditsRoll* roll, const std::vector<RollLine>& shown) {
    if (shown.empty()) return;
    float widest = 0.0f;
    // Measures the whole table, not just the lines shown, so the band keeps one width while lines
    // come and go.
    for (int i = 0; i < roll->lineCount; ++i) {
        const CreditsLine& line = roll->lines[i];
        if (line.text == nullptr || line.text[0] == 0) continue;
        // Sizes and fonts go by kind as in CreditsRollDrawText, before its kMenuTextFullSize
        // factor, so change both together. Size 0 leaves a kind out of the measurement.
        const float size = line.kind == CREDITS_TITLE      ? 0.8f
                           : line.kind == CREDITS_SUBTITLE ? 0.6f
                           : line.kind == CREDITS_NAME     ? 0.75f
                                                           : 0.0f;
        const int font = line.kind == CREDITS_TITLE ? 1 : line.kind == CREDITS_SUBTITLE ? 2 : 0;
        if (size > 0.0f) widest = std::max(widest, float(tlMeasureString(line.text, font, size)));
    }
    const float half = widest / 2.0f + kRollBandMargin;
    // A line's letters stand within its glyph cells, from its y down by the cell's height.
    const float top = std::max(0.0f, shown.front().y - kRollBandMargin);
    const float bottom = std::min(480.0f, shown.back().y + shown.back().size * 2.0f + kRollBandMargin);
    // Centred on 320: a widest line of 400 gives a half width of 216, so the band spans 104 to
    // 536.
    DrawShade(320.0f - half, top, 320.0f + half, bottom, kRollBand);
}

} // namespace

void CreditsRollDrawText(CreditsRoll* roll) {
    float y = roll->scroll;
    roll->endPictureShown = 0;
    std::vector<RollLine> shown;
    for (int i = 0; i < roll->lineCount && roll->lines != nullptr; ++i) {
        const CreditsLine& line = roll->lines[i];
        // y never decreases along the table, so every later line would be below the screen too.
        if (y > 480.0f) break;
        // Lines too far above are not drawn but still add their height to y; otherwise the rest
        // would jump up as each one left.
        const bool visible = y >= -60.0f;
        switch (line.kind) {
        case CREDITS_TITLE:
        case CREDITS_SUBTITLE: {
            if (visible) {
                const std::wstring text = Multibyte(line.text);
                if (line.kind == CREDITS_TITLE) {
                    shown.push_back({69, text, y + 20.0f, 0.8f * kMenuTextFullSize});
                } else {
                    shown.push_back({70, text, y + 20.0f, 0.6f * kMenuTextFullSize});
                }
            }
            // A title at y 100 is drawn at 120 and puts the next line at 135; names and spacers
            // advance by 20.
            y += 35.0f;
            break;
        }
        case CREDITS_NAME:
        case CREDITS_SPACER:
            if (visible && line.kind == CREDITS_NAME)
                shown.push_back({36, Multibyte(line.text), y + 10.0f, 0.75f * kMenuTextFullSize});
            y += 20.0f;
            break;
        case CREDITS_END:
            // The flag latches: once set, drawing never clears it, and the picture stays at 20
            // however far the scroll position falls.
            if (y <= 20.0f) roll->endFlag = 1;
            if (!roll->endFlag) {
                roll->endPictureY = y;
                roll->endPictureShown = 1;
            }
            break;
        default: break;
        }
    }
    // The band must come before the text it lies behind, which is why the lines are collected
    // first.
    DrawRollBand(roll, shown);
    for (const RollLine& line : shown) DrawMenuText(line.flags, line.text.c_str(), 320.0f, line.y, line.size);
    if (roll->endFlag) {
        roll->endPictureY = 20.0f;
        roll->endPictureShown = 1;
    }
    if (roll->endPictureShown) DrawEndPicture(roll);
}

bool CreditsRollFrame(CreditsRoll* roll) {
    if (roll == nullptr) return false;
    if (roll->state == 4 || roll->state == 5) {
        WithDemoModeWords(roll, [] {
            // A race frame runs only when the timeline call returns 0.
            if (g_GameLinks.run_demo_timeline(1) == 0) g_GameLinks.run_demo_race_frame(0);
        });
        // The first rolling frame is drawn at the starting position, since scrolling is set only
        // after this test.
        if (roll->scrolling) roll->scroll -= CreditsScrollStep(ProfileScreenHeight);
        roll->scrolling = 1;
        CreditsRollDrawText(roll);
    }
    CreditsRollStep(roll);
    return roll->state != 6;
}

// Frees what the roll owns but not the roll itself; the lines belong to the static table.
void CreditsRollRelease(CreditsRoll* roll) {
    if (roll == nullptr) return;
    DeleteLoader(roll);
    tlSetBackColor(roll->savedColours[0], roll->savedColours[1], roll->savedColours[2]);
    tlClearSprites(0, 0);
    tlResetLines(0, 0);
    tlReleaseModels();
    tlsndResumeMusic();
    delete roll->timer;
    roll->timer = nullptr;
}

bool CreditsRollExists() { return g_CreditsRoll != nullptr; }

void CreateCreditsRoll() {
    // The old roll must go first: its release puts the menu colours back before they are read
    // below, or the new roll could save the demo's black as theirs.
    DeleteCreditsRoll();
    PreloadNewTexture(kEndPictureSlot, kEndPictureRow, 0);
    PreloadNewTexture(kEndPictureSlotJapanese, kEndPictureRowJapanese, 0);
    g_CreditsRoll = new CreditsRoll();
    // The menus' own ground comes back when the roll goes: the roll's demo paints it black.
    TlColor colours[3];
    tlGetBackColor(colours);
    CreditsRollInit(g_CreditsRoll, colours);
    // CreditsRollInit leaves the table and its count alone, so they are set here before the first
    // frame.
    g_CreditsRoll->lines = kCreditsStaffLines;
    g_CreditsRoll->lineCount = kCreditsStaffLineCount;
}

void DeleteCreditsRoll() {
    if (g_CreditsRoll == nullptr) return;
    CreditsRollRelease(g_CreditsRoll);
    delete g_CreditsRoll;
    g_CreditsRoll = nullptr;
}
