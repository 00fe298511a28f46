/*
 * Steps and draws the race HUD, one frame for each call of drawHud. The race binds its clock,
 * money, gear and ride timer by pointer through bindClockHud and bindRideHud, and the state shared
 * by the panels lives in g_HudState, whose flag word decides which elements run. During a ride,
 * fares, tips and time bonuses are summed into the ride panel; when the panel has dropped away,
 * its total passes through rideEarnings to the money counter, which may in turn raise the live
 * rank. initHud has to run before any binding or drawing, since it points every bound value at a
 * dummy.
 */
#include "game/world/hud/RaceHud.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/core/GameLinks.h"
#include "game/world/CollisionBodies.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/minigames/BoxGames.h"
#include "game/menus/Records.h"
#include "game/core/GameState.h"
#include "game/core/SaveData.h"
#include "game/core/FontHelper.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/menus/MenuEngine.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/HudDraw.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/Tips.h"

HudState g_HudState = {};
int32_t g_PublishedRank = kNoRank;
int32_t NoArrowsOption = 0;
int32_t NoDestMarkOption = 0;

void setExpertFlags(int noArrows, int noDestMark) {
    NoArrowsOption = noArrows;
    NoDestMarkOption = noDestMark;
}

namespace {

int32_t g_dummy = 0;

constexpr int32_t kSeRollStart = 394409;
constexpr int32_t kSeRollEnd = 459945;
constexpr int32_t kSeDigitSettle = 132521;
constexpr int32_t kSePanelIn = 460201;
constexpr int32_t kSePanelDrop = 591273;
constexpr int32_t kSeTimerTick = 1193;
constexpr int32_t kSeClockBlink = 329129;
constexpr int32_t kSeGearClick = 2985;
// Marks that no gear has been seen since binding, so drawHud stores the first gear without
// comparing it.
constexpr int32_t kGearNotSeen = INT32_MIN;
constexpr int32_t kSeSparkle = 1449;

// Digits 0 to 9 lie in ten consecutive texture slots, so digit d is drawn from slot 5 + d. The
// other digit bases below work the same way: cent 7 of the money counter is slot 434 + 7 = 441.
constexpr int kClockDigit0 = 5;
constexpr int kMoneyDollar0 = 421;
constexpr int kMoneyCent0 = 434;
// The colour the banks paint the counter's digits and signs in.
constexpr TlColor kMoneyInk = 0xFFFFF4B0u;
// The backgrounds of the money counter and of the ride panel come after their digits, yet
// lie behind them: the digits stand on the box, not under its glass.
constexpr float kHudBoxDepth = 1.5f;
constexpr int kMoneyBlank = 444;
constexpr int kRideDollar0 = 259;
constexpr int kRideCent0 = 272;
constexpr int kRideBlank = 253;
constexpr int kRankDigit0 = 328;

const VoiceScriptEntry kTenSecondsVoice[] = {{171, 0, 600}, {0, 0, 0}};

// Indexed like the digit arrays, lowest digit first, so x falls as the index rises. The wider
// steps from 560 to 536 and from 504 to 480 leave room for the signs DrawRidePanel puts at 548 and
// 492.
const float kRideDigitX[kRideMoneyDigits] = {576, 560, 536, 520, 504, 480, 464};
const float kMoneyDigitX[kMoneyDigits] = {584, 568, 544, 528, 504, 480, 472, 464};

// Rating colours of the ride timer and the rating mark, for ratings -1..2.
const float kHudRatingColour[4][3] = {
    {0.686f, 0.098f, 0.561f}, {0.988f, 0.0f, 0.0f}, {1.0f, 0.902f, 0.0f}, {0.0f, 1.0f, 0.0f}};

void Se(int32_t id) { requestSE(id, 0); }

// An unbound value reads and writes the shared g_dummy, which lets the drawing code follow its
// pointers without null checks. All unbound values are therefore the same integer.
int32_t* Bound(int32_t* p) { return p != nullptr ? p : &g_dummy; }

// The clock on the left subtracts this margin and the panels on the right add it, which keeps both
// near the edges of a wide screen. At 1280 x 720 it is (853 - 640) / 2 = 106.
float HudMargin() { return float(getSideMargin()); }

bool Arcade() { return GetMenuPathIndex(2) == 0; }

// Starts a roll of digits toward the digits of value: each digit the steps that bring it
// forward to its new value (at least minSteps[i] when given, in whole turns).
void StartRoll(HudDigit* digits, int count, int32_t value, const int* minSteps) {
    int32_t target[kMoneyDigits];
    // splitDigits puts the highest digit first while HudDigit arrays start with the lowest, hence
    // the reversed index below.
    splitDigits(target, value, count); // most significant first
    for (int i = 0; i < count; ++i) {
        HudDigit& d = digits[i];
        const int32_t want = target[count - 1 - i];
        const int32_t from = d.shown > 9 ? 0 : d.shown;
        // Drums only turn forward, so going from 7 to 2 takes (2 - 7 + 10) % 10 = 5 steps. With a
        // minimum of 11 that becomes 15, which still ends on 2 because only whole turns are added.
        int steps = (want - from + 10) % 10;
        if (minSteps != nullptr)
            while (steps < minSteps[i]) steps += 10;
        if (d.shown > 9 && steps == 0 && want != 0) steps = 10;
        d.steps = steps;
        d.settled = steps == 0 ? 1 : 0;
        // A blank digit starts rolling from 0, since 10 is no drum position.
        if (d.shown > 9) d.shown = 0;
    }
}

// Index of the highest non-zero digit (units of cents first), at least the lowest shown.
int HighestDigit(int32_t value, int lowest) {
    // For 12050 the result is 4. For 5 it is still lowest, so with lowest 2 an amount under one
    // dollar keeps a zero before its cents.
    int highest = lowest;
    for (int i = 0; value != 0; ++i, value /= 10)
        if (value % 10 != 0) highest = std::max(highest, i);
    return highest;
}

bool AllSettled(const HudDigit* digits, int count) {
    for (int i = 0; i < count; ++i)
        if (!digits[i].settled) return false;
    return true;
}

// One frame of a drum roll: the phase cycles 0..3 while a digit is unsettled; on phase 0
// each digit with steps left moves on one, and one that runs out settles with its click.
// True on the frame the last digit settles.
bool StepRoll(HudDigit* digits, int count, int32_t* phase) {
    if (AllSettled(digits, count)) return false;
    // Digits move on every fourth frame, so one with n steps left settles on frame 4n - 3 of the
    // roll: five steps end on frame 17.
    if (*phase == 0) {
        for (int i = 0; i < count; ++i) {
            HudDigit& d = digits[i];
            if (d.settled) continue;
            d.shown = (d.shown + 1) % 10;
            if (--d.steps <= 0) {
                d.steps = 0;
                d.settled = 1;
                Se(kSeDigitSettle);
            }
        }
    }
    *phase = (*phase + 1) & 3;
    // The phase goes back to 0 so that the next roll moves its digits on its very first frame.
    if (AllSettled(digits, count)) {
        *phase = 0;
        return true;
    }
    return false;
}

// A digit in its 32-high box: settled it hangs from bottomY upward; rolling it shows the
// top 1 - p/4 of its image against the box's bottom and the bottom p/4 of the next digit
// at the top. hangDown: the box hangs from topY instead (the slides).
void DrawDrumDigit(int slot, int nextSlot, float x, float topY, float bottomY, const HudDigit& d, int phase,
                   bool hangDown, float alpha, float shade) {
    // A settled digit ignores the phase, so it stands still while its neighbours go on rolling.
    const float p = d.settled ? 0.0f : float(phase) / 4.0f;
    TlSprite s = makeHudSprite(slot, x, hangDown ? topY + 32.0f * (1.0f - p) : bottomY);
    s.flags = 14; // centred in x, bottom edge at y
    s.alpha = alpha;
    const TevraTextureSlot* tex = isHudSlot(slot) && g_tevraTextureSlots ? &g_tevraTextureSlots[slot] : nullptr;
    // Falls back to the 32 units of the box when the slot has no known height, which also avoids a
    // division by zero below.
    const float height = tex != nullptr && tex->height > 0 ? float(tex->height) : 32.0f;
    // The sprite is squeezed to the visible part of the box and its v range cut to match, so the
    // image is cropped rather than flattened. At phase 1, p is 0.25 and 24 units remain.
    s.scaleY = 32.0f * (1.0f - p) / height;
    s.v1 = p;
    if (hangDown) s.y = topY + 32.0f;
    if (shade < 1.0f) {
        drawTintedSprite(s, shade, shade, shade);
    } else {
        tlDrawSprite(&s);
    }
    if (p > 0.0f) {
        // The next digit's bottom edge sits where the current one's top ends: at p = 0.25 it is 24
        // units above the box's bottom, and the sprite is 8 units high.
        TlSprite n = makeHudSprite(nextSlot, x, (hangDown ? topY + 32.0f : bottomY) - 32.0f * (1.0f - p));
        n.flags = 14;
        n.alpha = alpha;
        const TevraTextureSlot* nt =
            isHudSlot(nextSlot) && g_tevraTextureSlots ? &g_tevraTextureSlots[nextSlot] : nullptr;
        const float nh = nt != nullptr && nt->height > 0 ? float(nt->height) : 32.0f;
        n.scaleY = 32.0f * p / nh;
        n.v0 = p;
        n.v1 = 0.0f;
        if (shade < 1.0f)
            drawTintedSprite(n, shade, shade, shade);
        else
            tlDrawSprite(&n);
    }
}

void DrawPlain(int slot, float x, float y, int flags, float alpha = 1.0f, uint16_t angle = 0) {
    TlSprite s = makeHudSprite(slot, x, y);
    s.flags = uint32_t(flags);
    s.alpha = alpha;
    s.angle = angle;
    if (isHudSlot(slot)) tlDrawSprite(&s);
}

void DrawShaded(int slot, float x, float y, float shade, float alpha, float depth = 1.0f) {
    TlSprite s = makeHudSprite(slot, x, y);
    s.alpha = alpha;
    s.depth = depth;
    if (shade < 1.0f)
        drawTintedSprite(s, shade, shade, shade);
    else if (isHudSlot(slot))
        tlDrawSprite(&s);
}

// ---- ride panel

void SumRideMoney() {
    HudState& h = g_HudState;
    // New amounts wait in the race's totals until the running roll has settled, so a roll is never
    // redirected halfway.
    if (!AllSettled(h.rideDigits, kRideMoneyDigits)) return;
    // Added in 64 bits, so that large totals cannot overflow before the clamp to the seven digits
    // of the panel.
    const int64_t add = int64_t(*h.rideTimeBonus) + *h.fareTotal + *h.tipTotal;
    // Each amount is tested on its own, so amounts that cancel out to zero are still taken over
    // and cleared.
    if (*h.rideTimeBonus == 0 && *h.fareTotal == 0 && *h.tipTotal == 0) return;
    h.rideMoney = int32_t(std::clamp<int64_t>(int64_t(h.rideMoney) + add, 0, kMaxRideMoney));
    *h.rideTimeBonus = 0;
    *h.fareTotal = 0;
    *h.tipTotal = 0;
    Se(kSeRollStart);
    h.rideHighestDigit = HighestDigit(h.rideMoney, 2);
    StartRoll(h.rideDigits, kRideMoneyDigits, h.rideMoney, nullptr);
    h.ridePhase = 0;
}

// Sends 0 to 3 sparkles from the ride timer towards a random point with x from 450 to 577 on the
// line y = 120. tallySparkleEvent ends a sparkle once it is above that same line, so the two
// numbers belong together.
void SpawnSparkles() {
    HudState& h = g_HudState;
    const int count = worldRand() & 3;
    for (int i = 0; i < count; ++i) {
        auto* s = reinterpret_cast<TallySparkle*>(set_event(sizeof(TallySparkle), tallySparkleEvent));
        // Without an event the remaining sparkles are simply left out; they are decoration and
        // carry no money.
        if (s == nullptr) return;
        s->x = h.rideTimerX;
        s->y = h.rideTimerY;
        const float tx = 450.0f + float(worldRand() % 128);
        const float dx = tx - s->x, dy = 120.0f - s->y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The direction is scaled to 20 units a frame. A timer standing exactly on the target
        // would give length 0, so that sparkle goes straight up instead.
        s->vx = length > 0.0f ? dx / length * 20.0f : 0.0f;
        s->vy = length > 0.0f ? dy / length * 20.0f : -20.0f;
        s->angle = 0;
        s->spin = uint16_t((worldRand() & 3) * 1024);
    }
}

// Draws a frame count as whole seconds without leading zeros, 60 frames to the second, capped at
// 999. For 7530 frames that is 125 seconds: the hundreds digit is 1 and the remaining 25 gives 2
// and 5.
void DrawRideTimer(int32_t shown, int rating) {
    HudState& h = g_HudState;
    int32_t seconds = shown >= 60000 ? 999 : shown / 60;
    const bool hundreds = shown >= 6000;
    if (hundreds) seconds %= 100;
    const float sx = std::min(h.rideTimerScaleX, 0.8f), sy = std::min(h.rideTimerScaleY, 0.8f);
    // Ratings start at -1, so the index is shifted by one; anything out of range takes the nearest
    // colour.
    const float* c = kHudRatingColour[std::clamp(rating, -1, 2) + 1];
    const float x = h.rideTimerX, y = h.rideTimerY;
    const int digitHundreds = (shown >= 60000 ? 999 : shown / 60) / 100 % 10;
    auto draw = [&](int digit, float at, float depth) {
        TlSprite s = makeHudSprite(kClockDigit0 + digit, at, y);
        s.scaleX = sx;
        s.scaleY = sy;
        // The digits get different depths, so their order stays fixed where they overlap.
        s.depth = depth;
        drawTintedSprite(s, c[0], c[1], c[2]);
    };
    if (hundreds) {
        draw(digitHundreds, x, 0.15f);
        draw(seconds / 10, x + 40.0f * sx, 0.225f);
        draw(seconds % 10, x + 80.0f * sx, 0.2f);
    } else if (seconds >= 10) {
        draw(seconds / 10, x, 0.225f);
        draw(seconds % 10, x + 40.0f * sx, 0.2f);
    } else {
        draw(seconds, x, 0.2f);
    }
}

// Draws the ride timer and moves the panel on when the time is used up. It runs before
// StepRidePanel, which therefore acts on a new state 4 or 6 in the same frame.
void RunRideTimer() {
    HudState& h = g_HudState;
    // During the tally and after it the panel's own copy counts, so the race's timer no longer
    // affects what is shown.
    const bool frozen = h.rideTally != 0 || h.rideState > 3;
    const int32_t shown = frozen ? h.rideFrozenTimer : *h.rideTimer;
    // At zero nothing is drawn. A ride that timed out sends the panel away through state 6; a
    // tally also waits until the money has finished rolling before state 4 lets the panel drop.
    if (shown < 1) {
        if (h.rideState == 2 && h.rideTimedOut != 0) {
            h.rideState = 6;
        } else if (h.rideState == 3 && AllSettled(h.rideDigits, kRideMoneyDigits)) {
            h.rideState = 4;
            h.rideWait = 0;
            h.rideSteps = 0;
        }
        return;
    }
    int rating;
    if (h.rideTally != 0) {
        rating = h.rideRating;
    } else {
        rating = getRideRating();
        // Ticks once on each whole second from the slow limit down.
        if (shown <= g_RaceWork.slowLimit && shown % 60 == 0) Se(kSeTimerTick);
    }
    if (h.rideState == 3) {
        // rideWait is 0 only on the first frame of the tally, so the time bonus message is started
        // once.
        if (h.rideWait == 0) {
            h.flags |= HUD_TIME_BONUS;
            h.timeBonusFrames = 0;
        }
        if (h.rideWait % 3 == 0) SpawnSparkles();
        ++h.rideWait;
        // Takes about half a second off per frame. startRideTally leaves the timer on the last
        // frame of a second, so the first step is 31: 659 goes to 628, 598, 568 and on to -2,
        // which uses up the time in 22 frames.
        h.rideFrozenTimer -= 30 + (h.rideFrozenTimer % 60 == 59 ? 1 : 0);
    }
    DrawRideTimer(shown, rating);
}

// State 1 slides the panel in, 2 is the ride, 3 the tally, 4 the drop with the money, 8 the bounce
// of the money counter, 6 the retreat without pay and 9 the end. State 3 has no case here because
// RunRideTimer drives it.
void StepRidePanel() {
    HudState& h = g_HudState;
    switch (h.rideState) {
    case 1:
        // bindRideHud starts the offset at 36, so the slide takes nine frames.
        h.rideOffset -= 4;
        if (h.rideOffset <= 0) {
            h.rideOffset = 0;
            Se(kSePanelIn);
            h.rideState = 2;
            h.rideFlashFrame = 0;
            // This zero dims the money counter during the ride, see the dim test in MoneyCounter.
            h.moneyFlash = 0;
        }
        break;
    case 2:
        if (h.rideFlashFrame < 48) h.rideFlash = flashValue(h.rideFlashFrame++);
        break;
    case 4:
        if (h.rideWait < 8) {
            ++h.rideWait;
            break;
        }
        ++h.rideSteps;
        // The drop speeds up with the square of the step: 2, 8, 18, 32 and then 50, which is cut
        // to 36.
        h.rideOffset = 2 * h.rideSteps * h.rideSteps;
        if (h.rideOffset >= 36) {
            h.rideOffset = 36;
            // The ride's total is handed to rideEarnings here, but MoneyTransfer leaves it there
            // until state 9, after the bounce.
            Se(kSePanelDrop);
            *h.rideEarnings = h.rideMoney;
            h.rideState = 8;
            // MoneyCounter squares this value for its y offset: 36 on this frame, then 25, 16, 9,
            // 4, 1, 0 and back up to 25 before state 8 puts it to rest.
            h.moneyBounce = -6;
        }
        break;
    case 6:
        h.rideOffset += 4;
        if (h.rideOffset >= 36) {
            h.rideOffset = 36;
            h.rideState = 9;
            h.rideSettledCount = 0;
        }
        break;
    case 8:
        if (++h.moneyBounce > 5) {
            h.moneyBounce = 0;
            Se(kSePanelDrop);
            h.rideState = 9;
            h.rideSettledCount = 0;
            // Restarting the flash lights the counter again just before MoneyTransfer runs in the
            // same frame.
            h.moneyFlashFrame = 0;
        }
        break;
    case 9:
        // rideSettledCount serves as a latch here, so the end sound comes once although state 9
        // lasts until the next ride is bound.
        if (h.rideSettledCount == 0) {
            Se(kSeRollEnd);
            h.rideSettledCount = 1;
        }
        h.rideTally = 0;
        break;
    default: break;
    }
    // From state 8 on nothing more is added, because after a drop the total has already been
    // handed over; later amounts stay in the race's totals.
    if (h.rideState < 8) {
        SumRideMoney();
        StepRoll(h.rideDigits, kRideMoneyDigits, &h.ridePhase);
    }
}

void DrawRidePanel() {
    HudState& h = g_HudState;
    const float m = HudMargin();
    const float off = float(h.rideOffset);
    const bool hangDown = h.rideState == 1 || h.rideState == 6;
    auto blankDigit = [&h](int i) {
        // Leading zeros are blank, but only once settled: a digit that rolls through 0 has to stay
        // visible. For 12050 the highest digit is 4, so digits 5 and 6 are blank.
        const HudDigit& d = h.rideDigits[i];
        return d.shown > 9 || (i > h.rideHighestDigit && d.settled && d.shown == 0);
    };
    for (int i = 0; i < kRideMoneyDigits; ++i) {
        const HudDigit& d = h.rideDigits[i];
        const bool cents = i < 2;
        const int base = cents ? kRideCent0 : kRideDollar0;
        const int slot = blankDigit(i) ? kRideBlank : base + d.shown;
        DrawDrumDigit(slot, base + (d.shown + 1) % 10, m + kRideDigitX[i], 79.0f - off, 111.0f - off, d, h.ridePhase,
                      hangDown, 1.0f, 1.0f);
    }
    // The frame: background twice, end caps, separators and the lamp rail.
    TlSprite bg = makeHudSprite(296, m + 512.0f, 96.0f);
    bg.scaleX = 9.0f;
    bg.scaleY = 2.0f;
    bg.alpha = 0.7f;
    bg.angle = 0x8000;
    bg.depth = kHudBoxDepth;
    if (isHudSlot(296)) tlDrawSprite(&bg);
    // The turned copy drawn first stays at y 96, while this one follows the panel's offset.
    bg.angle = 0;
    bg.y = 96.0f - off;
    if (isHudSlot(296)) tlDrawSprite(&bg);
    // The separator stands beside the thousands digit: blank with it, shown with it.
    const bool thousandsBlank = blankDigit(5);
    DrawPlain(258, m + 438.0f, 79.0f - off, 6);
    DrawPlain(258, m + 586.0f, 79.0f - off, 6, 1.0f, 0x8000);
    DrawPlain(270, m + 448.0f, 79.0f - off, 6);
    DrawPlain(thousandsBlank ? 254 : 269, m + 492.0f, 79.0f - off, 6);
    DrawPlain(271, m + 548.0f, 79.0f - off, 6);
    DrawPlain(418, m + 512.0f, 111.0f - off, 6);
}

// ---- clocks

void StepIntro() {
    // Waits ten frames, fades in and then flashes. introScale climbs from -2 to 1 by 0.1, and
    // IntroAlpha clamps it, so roughly the first 20 of those 30 frames still show nothing.
    HudState& h = g_HudState;
    if (h.introState == 0) {
        if (++h.introCounter >= 10) h.introState = 1;
    } else if (h.introState == 1) {
        h.introScale += 0.1f;
        if (h.introScale >= 1.0f) {
            h.introScale = 1.0f;
            Se(kSePanelIn);
            h.introState = 2;
            h.flashCounter = 0;
        }
    } else if (h.flashCounter < 48) {
        h.flash = flashValue(h.flashCounter++);
    }
}

float IntroAlpha() { return std::clamp(g_HudState.introScale, 0.0f, 1.0f); }

void DrawClockDigit(int digit, float x, float y, float scale, bool red) {
    TlSprite s = makeHudSprite(kClockDigit0 + digit, x, y);
    s.scaleX = s.scaleY = scale;
    s.alpha = IntroAlpha();
    // With blue at 0, green alone decides between red and yellow.
    drawTintedSprite(s, 1.0f, red ? 0.0f : 1.0f, 0.0f);
}

void DrawClockFrame() {
    TlSprite s = makeHudSprite(15, 188.0f - HudMargin(), 106.0f);
    s.alpha = IntroAlpha();
    if (isHudSlot(15)) tlDrawSprite(&s);
}

void SecondsClock() {
    HudState& h = g_HudState;
    // At most 60 frames, one second, of the bonus flow into the clock per frame, so a bonus of 600
    // is seen counting up over ten frames. What leaves the bonus enters the clock, and a negative
    // bonus is not moved.
    const int32_t move = std::clamp(*h.pendingBonus, 0, 60);
    *h.clock += move;
    *h.pendingBonus -= move;
    const int32_t clock = *h.clock;
    // 659 is the first frame of a falling clock that reads 10. Comparing with the last value seen
    // keeps a clock that stands still from asking for the voice again.
    if (clock == 659 && h.clockVoiceDone != clock) {
        stopVoice(0);
        requestVoice(kTenSecondsVoice, 0, 127, 0);
    }
    h.clockVoiceDone = clock;
    const int32_t seconds = clock > 59999 ? 999 : clock / 60;
    const bool tally = h.rideTally != 0;
    const bool red = seconds <= 10 && !tally;
    bool visible = true;
    if (seconds >= 1 && seconds <= 10 && !tally) {
        // The counter runs from 0 to period inclusive, so the digits show for 10 of 21 frames down
        // to 7 seconds, 7 of 16 down to 4, and 5 of 11 below. At 0 seconds they stand still.
        const int on = seconds >= 7 ? 10 : seconds >= 4 ? 7 : 5;
        const int period = seconds >= 7 ? 20 : seconds >= 4 ? 15 : 10;
        visible = h.blinkCounter < on;
        if (++h.blinkCounter > period) {
            Se(kSeClockBlink);
            h.blinkCounter = 0;
        }
    }
    const float m = HudMargin();
    if (visible && clock >= 0) {
        if (clock >= 6000) DrawClockDigit(seconds / 100 % 10, 62.0f - m, 94.0f, 1.0f, red);
        // Only the hundreds wait for 100 seconds: the last nine read 09 .. 01.
        DrawClockDigit(seconds / 10 % 10, 104.0f - m, 94.0f, 1.0f, red);
        DrawClockDigit(seconds % 10, 146.0f - m, 94.0f, 1.0f, red);
    }
    DrawClockFrame();
}

// The seconds mark stands between the seconds and the tenths at the clock's depth: over the
// frame, which is drawn first (the printer's own depth, left by whoever printed last, is
// usually far behind the HUD), and under the digits after it. The printer keeps its depth.
void PrintSecondsMark(float x) {
    // The stored value is saved as it is, because setPrintDepth keeps the reciprocal of its
    // argument. Font 2 and scale 1 stay set for whoever prints next.
    const float depth = g_PrinterState.glyphDepth;
    setFont(2);
    setFontScale(1.0f, 1.0f);
    setPrintDepth(1.0f);
    printTextAt(x, 78.0f, "\"");
    g_PrinterState.glyphDepth = depth;
}

// Shows minutes, seconds and hundredths. For 4547 frames that is 1 minute, 15 seconds and part 47,
// which gives 7 tenths and 47 * 100 / 60 = 78, so 8 hundredths.
void MinuteClock() {
    HudState& h = g_HudState;
    int32_t d = *h.clock;
    if (play_mode == 2 && getBoxClockHold() != 0) ++d;
    // The upper bound is the last frame before 100 minutes, the most the two minute digits can
    // show.
    d = std::clamp(d, 0, 359999);
    if (d == 600 && h.clockVoiceDone != d) {
        stopVoice(0);
        requestVoice(kTenSecondsVoice, 0, 127, 0);
    }
    // Sounds on each whole second from 10 down to 1. clockVoiceDone still holds the previous
    // frame's value here, so it must be updated after this test.
    if (d % 60 == 0 && d >= 60 && d <= 600 && h.clockVoiceDone != d && h.rideTally == 0) Se(kSeClockBlink);
    h.clockVoiceDone = d;
    const bool red = d <= 600;
    const int32_t minutes = d / 3600;
    const int32_t secs = d / 60 % 60;
    const int32_t part = d % 60;
    const int tenths = part / 6;
    const int hundredths = part * 100 / 60 % 10;
    const float m = HudMargin();
    // A tens digit for the minutes pushes the digits after it 36 units to the right.
    const float shift = minutes >= 10 ? 36.0f : 0.0f;
    DrawClockFrame();
    PrintSecondsMark((minutes > 0 ? 160.0f + shift : 130.0f) - m);
    if (minutes > 0) {
        if (minutes >= 10) DrawClockDigit(minutes / 10 % 10, 62.0f - m, 94.0f, 1.0f, red);
        DrawClockDigit(minutes % 10, 68.0f + shift - m, 94.0f, 1.0f, red);
        DrawClockDigit(secs / 10, 110.0f + shift - m, 94.0f, 1.0f, red);
        DrawClockDigit(secs % 10, 146.0f + shift - m, 94.0f, 1.0f, red);
        DrawClockDigit(tenths, 180.0f + shift - m, 94.0f, 0.5f, red);
        DrawClockDigit(hundredths, 206.0f + shift - m, 94.0f, 0.5f, red);
        // The minute mark moves 32 units with a tens-of-minutes digit, not the digits' 36.
        TlSprite mark = makeHudSprite(16, (minutes >= 10 ? 126.0f : 94.0f) - m, 44.0f);
        mark.alpha = IntroAlpha();
        if (isHudSlot(16)) tlDrawSprite(&mark);
    } else {
        DrawClockDigit(secs / 10, 74.0f - m, 94.0f, 1.0f, red);
        DrawClockDigit(secs % 10, 116.0f - m, 94.0f, 1.0f, red);
        DrawClockDigit(tenths, 150.0f - m, 94.0f, 0.5f, red);
        DrawClockDigit(hundredths, 176.0f - m, 94.0f, 0.5f, red);
    }
}

// ---- money counter

void MoneyTransfer() {
    HudState& h = g_HudState;
    // State 9 lasts until the next ride is bound, so it is clearing the earnings that makes each
    // transfer happen once.
    if (h.rideState != 9 || *h.rideEarnings == 0) return;
    *h.money = int32_t(std::clamp<int64_t>(int64_t(*h.money) + *h.rideEarnings, 0, kMaxMoney));
    *h.rideEarnings = 0;
    Se(kSeRollStart);
    // updateLiveRank reads the money, so it has to come after the new sum is stored.
    if (h.rankingOn != 0) updateLiveRank();
    // Minimum steps per digit, lowest first: even an unchanged digit turns, and higher digits tend
    // to settle later. A digit that stays the same needs 0 steps, which the minimum of 11 raises
    // to 20.
    static const int kMinSteps[kMoneyDigits] = {11, 12, 13, 14, 15, 16, 17, 18};
    h.moneyHighestDigit = HighestDigit(*h.money, 2);
    StartRoll(h.moneyDigits, kMoneyDigits, *h.money, kMinSteps);
    h.moneyPhase = 0;
    h.moneyRolling = 1;
}

void MoneyCounter() {
    HudState& h = g_HudState;
    if (h.introState == 2 && h.moneyFlashFrame < 48) h.moneyFlash = flashValue(h.moneyFlashFrame++);
    // StepRoll has to come first in this test, because the call itself moves the digits on every
    // frame.
    if (StepRoll(h.moneyDigits, kMoneyDigits, &h.moneyPhase) && h.moneyRolling != 0) {
        Se(kSeRollEnd);
        h.moneyRolling = 0;
    }
    const float m = HudMargin();
    const float alpha = IntroAlpha();
    // Dimmed from the start of a ride until the money transfer lights it again.
    const bool dim = h.moneyFlashFrame >= 48 && h.moneyFlash == 0 && h.rideFlashFrame > 1;
    // A finished flash leaves moneyFlash at 2, so only the zero set by StepRidePanel when the ride
    // panel arrives can dim the counter.
    const float shade = dim ? 0.55f : 1.0f;
    const float y = 27.0f + float(h.moneyBounce * h.moneyBounce);
    // The digits and signs are pictures: the screen checks read them as one text of the
    // counter's colour.
    tlProbeBeginText(kMoneyInk);
    // The comma follows the digits shown, not the money: while they still roll up to a new
    // sum (or before the first transfer shows it) a comma stood between blanks.
    bool thousandsShown = false;
    for (int i = 0; i < kMoneyDigits; ++i) {
        const HudDigit& d = h.moneyDigits[i];
        const int base = i < 2 ? kMoneyCent0 : kMoneyDollar0;
        const bool blank = d.shown > 9 || (i > h.moneyHighestDigit && d.settled && d.shown == 0);
        // Digit 5 is the thousands digit, as the two lowest are cents.
        if (i >= 5 && !blank) thousandsShown = true;
        DrawDrumDigit(blank ? kMoneyBlank : base + d.shown, base + (d.shown + 1) % 10, m + kMoneyDigitX[i], y - 16.0f,
                      y + 16.0f, d, h.moneyPhase, false, alpha, shade);
    }
    DrawShaded(432, m + 440.0f, 27.0f, shade, alpha);
    DrawShaded(thousandsShown ? 431 : 445, m + 500.0f, 27.0f, shade, alpha);
    DrawShaded(433, m + 556.0f, 27.0f, shade, alpha);
    tlProbeEndText(L"money");
    DrawShaded(258, m + 430.0f, 27.0f, shade, alpha);
    DrawShaded(258, m + 594.0f, 27.0f, shade, alpha);
    DrawShaded(296, m + 512.0f, 27.0f, shade, alpha, kHudBoxDepth);
    DrawShaded(415 + std::clamp(h.moneyFlash, 0, 2), m + 512.0f, 27.0f, shade, alpha, kHudBoxDepth);
    DrawShaded(255 + std::clamp(h.rideFlash, 0, 2), m + 512.0f, 27.0f, shade, alpha);
}

// ---- rank display

int RankSuffix(int rank) {
    // Tested before the last digit, so 12 gets slot 342 like 4, while 2 and 22 get 339.
    if (rank % 100 >= 11 && rank % 100 <= 19) return 342;
    switch (rank % 10) {
    case 1: return 341;
    case 2: return 339;
    case 3: return 340;
    default: return 342;
    }
}

// Grows in, slides left while fading in, holds for 60 frames, rolls from the old rank to the new
// one, holds for 120 and leaves the same way. updateLiveRank sets the digits and restarts the
// sequence at state 0, even if one is still running.
void RankDisplay() {
    HudState& h = g_HudState;
    float scale = 1.0f;
    switch (h.rankState) {
    case 0:
        scale = float(++h.rankCounter) / 10.0f;
        if (h.rankCounter >= 10) h.rankState = 1, h.rankCounter = 0;
        break;
    case 1:
        h.rankFade = std::min(2.0f, h.rankFade + 0.2f);
        if (h.rankFade >= 2.0f) h.rankState = 2, h.rankCounter = 0;
        break;
    case 2:
        if (++h.rankCounter >= 60) {
            // Rank 99 can only be reached from no rank, which is also shown as 99, so there is
            // nothing to roll.
            if (h.rank != 99) Se(kSeRollStart);
            h.rankState = 3;
            h.rankCounter = 0;
        }
        break;
    case 3:
        if (h.rankCounter++ % 4 == 0) {
            for (int i = 0; i < 2; ++i) {
                if (h.rankSettled[i]) continue;
                // Digits are stored as 9 - digit, so a forward step makes the displayed number
                // count down, as a rising rank should.
                h.rankDigits[i] = (h.rankDigits[i] + 1) % 10;
                if (--h.rankSteps[i] <= 0) {
                    h.rankSteps[i] = 0;
                    h.rankSettled[i] = 1;
                    Se(kSeDigitSettle);
                }
            }
        }
        if (h.rankSettled[0] && h.rankSettled[1]) {
            if (h.rankRollSounded == 0) Se(kSeRollEnd);
            h.rankRollSounded = 1;
            h.rankState = 4;
            h.rankCounter = 0;
        }
        break;
    case 4:
        if (++h.rankCounter >= 120) h.rankState = 5;
        break;
    case 5:
        h.rankFade = std::max(0.0f, h.rankFade - 0.2f);
        if (h.rankFade <= 0.0f) h.rankState = 6, h.rankCounter = 10;
        break;
    case 6:
        scale = float(--h.rankCounter) / 10.0f;
        if (h.rankCounter <= 0) {
            // Clearing the flag ends the display, and the return avoids a last draw at scale 0.
            h.flags &= ~uint32_t(HUD_RANK);
            return;
        }
        break;
    default: break;
    }
    const float m = HudMargin();
    const float alpha = std::clamp(h.rankFade / 2.0f, 0.0f, 1.0f);
    const float slide = (2.0f - std::clamp(h.rankFade, 0.0f, 2.0f)) * 32.0f;
    const int tens = 9 - h.rankDigits[0], units = 9 - h.rankDigits[1];
    auto draw = [&](int slot, float x, float y) {
        TlSprite s = makeHudSprite(slot, m + x + slide, y);
        s.scaleX = s.scaleY = scale;
        // rankFade is 0 in states 0 and 6, so its alpha would hide the growing and shrinking
        // digits.
        s.alpha = h.rankState == 0 || h.rankState == 6 ? 1.0f : alpha;
        if (isHudSlot(slot)) tlDrawSprite(&s);
    };
    draw(kRankDigit0 + tens, 532.0f, 264.0f);
    draw(kRankDigit0 + units, 564.0f, 264.0f);
    draw(RankSuffix(tens * 10 + units), 596.0f, 264.0f);
    // The label alternates between two slots: 50 frames of one, then 11 of the other.
    draw(h.rankLabelFrames++ % 61 >= 50 ? 344 : 343, 548.0f, 232.0f);
}

// ---- pause checks

void PauseChecks() {
    HudState& h = g_HudState;
    // The latch stops the voice once per pause; running frames release it for the next one.
    if (RacePausedFlag != 0) {
        if (h.pausedVoiceLatch == 0) stopVoice(0);
        h.pausedVoiceLatch = 1;
    } else {
        h.pausedVoiceLatch = 0;
    }
}

// A roll element asks for its end sound once while the race is paused.
void PausedRollSound(int which) {
    // Each element has its own latch: 0 for the ride panel, 1 for the money counter, 2 for the
    // rank display. drawHud calls this only for elements it runs, so the latch of a hidden one
    // keeps its value.
    HudState& h = g_HudState;
    if (RacePausedFlag != 0) {
        if (h.pausedLatch[which] == 0) Se(kSeRollEnd);
        h.pausedLatch[which] = 1;
    } else {
        h.pausedLatch[which] = 0;
    }
}

void DriverSelectLabels() {
    const TlColor white = 0xFFFFFFFFu;
    if (g_PlayerLayoutVariant != 0) FontHelper::DrawText(6, 382, L"another day", 0, 1, 0xFF75FF45u, 1.0f, 0.65f);
    if (NoArrowsOption != 0 && NoDestMarkOption != 0)
        FontHelper::DrawText(6, 365, L"EXPERT", 0, 1, white, 1.0f, 0.65f);
    else if (NoArrowsOption != 0)
        FontHelper::DrawText(6, 365, L"no arrows", 0, 1, 0xFFFAF578u, 1.0f, 0.65f);
    else if (NoDestMarkOption != 0)
        FontHelper::DrawText(6, 365, L"no destination mark", 0, 1, 0xFFF94C4Cu, 1.0f, 0.65f);
}

} // namespace

// Brightness step 0 to 2 for frame n of a flash: two pulses, a dark stretch from 20 to 46, then 2.
// Callers stop after frame 47, so a finished flash stays at 2.
int flashValue(int n) {
    if (n < 0) return 1;
    if (n <= 2) return 1;
    if (n <= 4) return 2;
    if (n <= 7) return 1;
    if (n <= 11) return 0;
    if (n <= 14) return 1;
    if (n <= 16) return 2;
    if (n <= 19) return 1;
    if (n <= 46) return 0;
    return 2;
}

// Picks the short row with the smallest value at offset 4; the first one wins a tie. Full rows are
// never left out.
int rankListExcludedRow(const uint8_t* table) {
    int excluded = kSaveRankingFullRows;
    int32_t smallest = INT32_MAX;
    for (int row = kSaveRankingFullRows; row < kSaveRankingRows; ++row) {
        // The table holds all full rows first and the short rows, of a different size, after them.
        const uint8_t* r = table + kSaveRankingFullRows * kSaveRankingFullRowSize +
                           (row - kSaveRankingFullRows) * kSaveRankingShortRowSize;
        const int32_t date = save_read_s32(r + 4);
        if (date < smallest) {
            smallest = date;
            excluded = row;
        }
    }
    return excluded;
}

// Copies the first value of every row but the excluded one, keeping the table's order. out needs
// room for kSaveRankingRows - 1 entries.
int buildRankList(const uint8_t* table, int32_t* out) {
    const int excluded = rankListExcludedRow(table);
    int n = 0;
    for (int row = 0; row < kSaveRankingRows; ++row) {
        if (row == excluded) continue;
        const uint8_t* r = row < kSaveRankingFullRows ? table + row * kSaveRankingFullRowSize
                                                      : table + kSaveRankingFullRows * kSaveRankingFullRowSize +
                                                            (row - kSaveRankingFullRows) * kSaveRankingShortRowSize;
        out[n++] = save_read_s32(r);
    }
    return n;
}

void resetHudPanels() { resetMessageRecords(); }

void resetHudState() {
    HudState& h = g_HudState;
    h.flags = 0;
    resetStartCountdown();
    resetTrickText();
    h.maxCombo = 0;
    h.currentCombo = 0;
    h.rankListCount = 0;
    if (play_mode == 2) {
        // Here the ranking is on but its list stays empty, so updateLiveRank finds no rank.
        h.rankingOn = 1;
    } else {
        h.rankingOn = Arcade() ? 1 : 0;
        if (h.rankingOn != 0 && (play_mode == 0 || play_mode == 1))
            h.rankListCount = buildRankList(g_SaveData.ranking(play_mode), h.rankList);
    }
    // Without a ranking the published rank keeps its last value.
    if (h.rankingOn != 0) {
        h.rank = kNoRank;
        g_PublishedRank = kNoRank;
    }
}

void initHud() {
    HudState& h = g_HudState;
    // This also nulls the bound pointers, so the dummies have to be set before anything is drawn.
    h = HudState{};
    g_dummy = 0;
    h.clock = h.pendingBonus = h.money = h.rideEarnings = h.gear = &g_dummy;
    h.rideTimer = h.rideTimeBonus = h.fareTotal = h.tipTotal = &g_dummy;
    h.introScale = -2.0f;
    h.rank = kNoRank;
    h.rideRating = 0;
    // Ride digits start in the blank state 10 and the money digits at 0; all count as settled, so
    // nothing rolls.
    for (HudDigit& d : h.rideDigits) d = {10, 0, 1};
    for (HudDigit& d : h.moneyDigits) d = {0, 0, 1};
    h.moneyHighestDigit = 2;
    h.rideHighestDigit = 2;
    h.clockVoiceDone = -1;
    resetMessageRecords();
    resetHudState();
}

void bindClockHud(int32_t* clock, int32_t* pendingBonus, int32_t* money, int32_t* rideEarnings, int32_t* gear) {
    HudState& h = g_HudState;
    h.clock = Bound(clock);
    h.pendingBonus = Bound(pendingBonus);
    h.money = Bound(money);
    h.rideEarnings = Bound(rideEarnings);
    h.gear = Bound(gear);
    // The race binds the gear before the car set-up puts it in first: the first frame only
    // takes the gear, so a race never starts with a click.
    h.lastGear = kGearNotSeen;
    h.flags |= HUD_CLOCK;
    h.introState = 0;
    h.introCounter = 0;
    h.introScale = -2.0f;
    h.flashCounter = 0;
    h.flash = 0;
    h.moneyFlashFrame = 0;
    h.moneyHighestDigit = HighestDigit(*h.money, 2);
    // The money already earned appears at once, without a roll, and the digit order is reversed
    // for the lowest-first array.
    int32_t digits[kMoneyDigits];
    splitDigits(digits, *h.money, kMoneyDigits);
    for (int i = 0; i < kMoneyDigits; ++i) h.moneyDigits[i] = {digits[kMoneyDigits - 1 - i], 0, 1};
    // drawHud does not run StepIntro in this mode, so the intro is set to finished here; otherwise
    // the clock's alpha would stay 0.
    if (play_mode == 2) {
        h.introState = 2;
        h.introScale = 1.0f;
    }
}

void bindRideHud(int32_t* rideTimer) {
    HudState& h = g_HudState;
    h.rideTimer = Bound(rideTimer);
    h.rideTimeBonus = &g_RaceWork.rideTimeBonus;
    h.fareTotal = &g_RaceWork.fareTotal;
    h.tipTotal = &g_RaceWork.tipTotal;
    h.flags |= HUD_RIDE_PANEL;
    // Starts the slide in from offset 36 with blank digits. The race's fare, tip and bonus totals
    // are not cleared, so whatever they hold is counted for this ride.
    h.rideState = 1;
    h.rideOffset = 36;
    h.rideTally = 0;
    h.rideTimedOut = 0;
    h.rideMoney = 0;
    h.rideHighestDigit = 2;
    h.ridePhase = 0;
    h.rideFlashFrame = 0;
    h.rideFlash = 0;
    for (HudDigit& d : h.rideDigits) d = {10, 0, 1};
}

void setRideTimerPos(float x, float y) {
    g_HudState.rideTimerX = x;
    g_HudState.rideTimerY = y;
}

void setRideTimerScale(float x, float y) {
    g_HudState.rideTimerScaleX = x;
    g_HudState.rideTimerScaleY = y;
}

void startRideTally() {
    HudState& h = g_HudState;
    h.rideState = 3;
    h.rideTally = 1;
    h.rideWait = 0;
    int32_t t = *h.rideTimer;
    // Rounds up to the last frame of the second: 605 becomes 659, and 659 stays. The limit keeps
    // the sum from overflowing. The race's own timer gets the rounded value too, so both agree.
    if (t % 60 != 59 && t < INT32_MAX - 60) t = (t / 60 + 1) * 60 - 1;
    *h.rideTimer = t;
    h.rideFrozenTimer = t;
}

// Only marks the ride; RunRideTimer acts on it in state 2 once the timer is below 1.
void setRideTimedOut() { g_HudState.rideTimedOut = 1; }

void updateLiveRank() {
    HudState& h = g_HudState;
    const int32_t r = std::clamp(h.rank, 1, int32_t(kNoRank));
    // Only places better than the present one are searched, so the rank never falls. The index is
    // read as a rank, which relies on the list running from the highest sum to the lowest.
    const int limit = std::min<int>(r - 1, h.rankListCount);
    int found = -1;
    for (int i = 0; i < limit; ++i) {
        // Strictly less: equal money does not take the place.
        if (h.rankList[i] < *h.money) {
            found = i;
            break;
        }
    }
    if (found < 0 || found >= kRankListSize) return;
    const int32_t newRank = found + 1;
    if (newRank == r) return;
    // Two digits cannot show 100, so a first entry rolls from 99.
    const int32_t old = r >= kNoRank ? 99 : r;
    h.rank = newRank;
    g_PublishedRank = newRank;
    h.flags |= HUD_RANK;
    const int oldDigits[2] = {old / 10, old % 10};
    const int newDigits[2] = {newRank / 10, newRank % 10};
    for (int i = 0; i < 2; ++i) {
        h.rankDigits[i] = 9 - oldDigits[i];
        // From 99 to 42 the stored digits go from 0 and 0 to 5 and 7, which takes 5 and 7 steps.
        h.rankSteps[i] = ((9 - newDigits[i]) - h.rankDigits[i] + 10) % 10;
        h.rankSettled[i] = h.rankSteps[i] == 0 ? 1 : 0;
    }
    h.rankState = 0;
    h.rankCounter = 0;
    h.rankFade = 0.0f;
    h.rankRollSounded = 0;
}

void setHudFlag0(int argument) {
    if (argument == 0) g_HudState.flags |= HUD_DRIVER_SELECT;
}

void clearHudFlag0(int argument) {
    if (argument == 0) g_HudState.flags &= ~uint32_t(HUD_DRIVER_SELECT);
}

void tallySparkleEvent(EventNode* node, void*) {
    // The node is the start of the TallySparkle that SpawnSparkles requested, so the event header
    // must stay at the front of that struct.
    auto* s = reinterpret_cast<TallySparkle*>(node);
    tlSetColor(1.0f, 1.0f, 0.0f);
    g_GameLinks.draw_model_on_screen(s->x, s->y, uint64_t(s->angle) << 16,
                                     reinterpret_cast<const void*>(BuiltinModels[kSparkleModel]), 1.2f);
    // The yellow set above would otherwise colour what is drawn next.
    restoreSceneColors();
    s->x += s->vx;
    s->y += s->vy;
    s->angle = uint16_t(s->angle + s->spin);
    if (s->y < 120.0f) {
        Se(kSeSparkle);
        kill_event(node);
    }
}

void drawHud() {
    HudState& h = g_HudState;
    const bool arena = course_kind == COURSE_ARENA;
    // While time up is shown the ride panel neither moves nor draws.
    if ((h.flags & HUD_RIDE_PANEL) != 0 && (h.flags & HUD_TIME_UP) == 0 && !arena) {
        RunRideTimer();
        StepRidePanel();
        DrawRidePanel();
        PausedRollSound(0);
    }
    if ((h.flags & HUD_TIME_BONUS) != 0) drawTimeBonus();
    if (!arena) {
        if ((h.flags & HUD_RATING) != 0) drawRatingMark();
        if ((h.flags & HUD_RANK) != 0) {
            RankDisplay();
            PausedRollSound(2);
        }
    }
    // This block follows the ride panel, so money handed over by a panel that reaches state 9 is
    // transferred in the same frame.
    if ((h.flags & HUD_CLOCK) != 0) {
        if (play_mode != 2) StepIntro();
        if (play_mode == 2) {
            if (!(arena && mini_game_number == 0)) MinuteClock();
        } else if (!Arcade()) {
            MinuteClock();
        } else {
            SecondsClock();
        }
        if (play_mode != 2) {
            MoneyTransfer();
            MoneyCounter();
            PausedRollSound(1);
        }
        const int32_t gear = *h.gear;
        // Clicks only when the gear changes between zero and non-zero, not between two non-zero
        // gears.
        if (h.lastGear != kGearNotSeen && (gear == 0) != (h.lastGear == 0)) Se(kSeGearClick);
        h.lastGear = gear;
    }
    drawHintsAndTimeUp();
    if (game_mode == GAME_MODE_IN_GAME && game_sub_state == 5) DriverSelectLabels();
    PauseChecks();
}
