#pragma once
// The staff roll of the help-and-options menu: the staff lines scroll over a demo drive
// through the Arcade city, loaded with the roll's own course loader while the menu music
// is paused, and end on a picture that comes to rest at the top.
#include <cstdint>

#include "game/emulation/graphics/TlTypes.h"

namespace Quelm::Base {
class Timer;
}
class GameLoadWrapper;

// Kinds of staff lines.
enum CreditsLineKind : int32_t {
    CREDITS_TITLE = 0,
    CREDITS_SKIPPED = 1,
    CREDITS_SUBTITLE = 2,
    CREDITS_NAME = 3,
    CREDITS_END = 4,
    CREDITS_SPACER = 5,
};

struct CreditsLine {
    const wchar_t* text;
    int32_t kind;
};

constexpr int kCreditsStaffLineCount = 234;
extern const CreditsLine kCreditsStaffLines[kCreditsStaffLineCount];

struct CreditsRoll {
    int32_t state = 0; // 0 start, 1 loading, 2 and 3 settling, 4 rolling, 5 closing, 6 done
    Quelm::Base::Timer* timer = nullptr;
    int32_t frameCount = 0;
    int32_t phaseStart = 0;
    float scroll = 0.0f;
    const CreditsLine* lines = nullptr;
    int32_t lineCount = 0;
    TlColor savedColours[3] = {};
    int32_t savedModes[5] = {};
    int32_t demoCity = 0;
    int32_t endFlag = 0;
    float endPictureY = 0.0f;
    int32_t endPictureShown = 0;
    int32_t scrolling = 0;
    GameLoadWrapper* loader = nullptr;
};

// The roll the front end runs; null when none.
extern CreditsRoll* g_CreditsRoll;

void CreditsRollInit(CreditsRoll* roll, const TlColor savedColours[3]);
void CreditsRollStep(CreditsRoll* roll);
bool CreditsRollFrame(CreditsRoll* roll);
void CreditsRollRelease(CreditsRoll* roll);
// Draws the lines from the roll's scroll position and places the end picture (sets the
// end flag once the end marker reaches the top).
void CreditsRollDrawText(CreditsRoll* roll);
// The fall of the scroll position per frame for a screen height in pixels.
float CreditsScrollStep(int screenHeight);

bool CreditsRollExists();
// Creates the front end's roll (over the staff lines), releases and deletes it.
void CreateCreditsRoll();
void DeleteCreditsRoll();
