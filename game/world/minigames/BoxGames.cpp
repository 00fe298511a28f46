/*
 * Runs the rules of the timed challenge games that mini_game_number selects: it places the taxi,
 * judges the run step by step and plays out its ending. initBoxGame has to come first, because it
 * resets g_BoxRun, the state that the judges, banners and getters share. updateBoxGame then
 * judges, works out the elapsed time, steps the banners and draws, in that order. The judges end a
 * run through boxSucceed or boxFail, whose overlay bits start the matching banner in the same
 * update. A win leaves through game_sub_state, a loss through the retry menu.
 */
#include "game/world/minigames/BoxGames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/core/GameState.h"
#include "game/core/DeviceProfile.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuPending.h"
#include "game/menus/OverlayMenus.h"
#include "game/menus/Records.h"
#include "game/world/CarWork.h"
#include "game/world/RaceWork.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/HudMessages.h"
#include "game/world/hud/HudState.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/hud/Tips.h"
#include "game/world/minigames/ArenaTables.h"
#include "game/world/rides/Customers.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/world/taxi/CarEffects.h"

BoxRunState g_BoxRun{};

// Indexed by game number: start position, heading and clock in seconds. StepElapsed counts from
// the seconds at 60 frames each, so game 1's 25 stands for 1500 frames.
const BoxStart kBoxStarts[kBoxGameCount] = {
    {{0.0f, 5650.0f, -2900.0f}, 0x0000, 100},   {{0.0f, 0.0f, -1600.0f}, 0x8000, 25},
    {{0.0f, 0.0f, 0.0f}, 0x0000, 55},           {{0.0f, 0.0f, -4501.22f}, 0x0000, 55},
    {{0.0f, 0.0f, -1700.0f}, 0x0000, 30},       {{900.0f, 400.0f, -1650.0f}, 0xC000, 45},
    {{-4300.0f, 200.0f, -1500.0f}, 0x4000, 55}, {{0.0f, 50.0f, -2400.0f}, 0x0000, 40},
    {{36.1f, 32.0f, 816.2f}, 0x8000, 80},       {{5000.0f, 0.0f, -2600.0f}, 0x0000, 50},
    {{0.0f, 0.0f, 0.0f}, 0x1C00, 65},           {{0.0f, 50.0f, -2400.0f}, 0x0000, 50},
    {{20.0f, 0.0f, -5080.0f}, 0xC000, 90},      {{650.0f, -75.0f, 1000.0f}, 0x8000, 30},
    {{0.0f, 0.0f, 1000.0f}, 0x0000, 130},       {{-380.8f, 1500.0f, 1796.6f}, 0x3F4F, 240},
};

namespace {

constexpr int kVoiceEntries = 64;
// Voice id per entry; 0 where the entry has none.
const int32_t kVoiceIds[kVoiceEntries] = {
    607, 610, 600, 602, 612, 603, 614, 616, 618, 620, 622, 624, 626, 0,   0,   0,   0,   0,   0,   606, 639, 608,
    609, 611, 641, 643, 645, 648, 650, 651, 613, 652, 653, 654, 655, 656, 657, 615, 658, 617, 619, 621, 659, 623,
    625, 627, 660, 628, 661, 662, 663, 664, 665, 666, 630, 692, 667, 668, 669, 670, 671, 632, 690, 691,
};
// Shared by every playBoxVoice call, which rewrites both entries, so only one script can be held
// at a time.
VoiceScriptEntry g_VoiceScript[2] = {};

// Entries by goals left 0..8.
const int kGoalsLeftVoices[9] = {51, 47, 46, 63, 62, 43, 42, 41, 40};

constexpr int kGroupCount = 7;
// These points place the beacon and also anchor the gates in JudgeTargetCourse, so moving one
// shifts where its group gets judged.
const TlVector kGroupPoints[kGroupCount] = {
    {300.0f, 5.0f, -3000.0f},  {-400.0f, 5.0f, -1700.0f}, {-110.7f, 5.0f, -252.1f}, {-1293.3f, 5.0f, 536.2f},
    {-1015.0f, 5.0f, 1930.0f}, {-2408.7f, 5.0f, 2208.2f}, {-55.5f, 5.0f, 5658.1f},
};

const TlVector kGame10Goals[8] = {
    {1300.0f, 0.0f, 1300.0f}, {0.0f, 0.0f, 2600.0f},    {1360.0f, 0.0f, 3983.0f}, {-400.0f, 0.0f, 4700.0f},
    {-400.0f, 0.0f, 6600.0f}, {3200.0f, 0.0f, 6650.0f}, {1400.0f, 0.0f, 6800.0f}, {1400.0f, 0.0f, 8700.0f},
};
// The last index, 6, is written out in judgeBoxGame's win test for game 11, and the count 7 in its
// StepGoalBeacon call; a longer or shorter list needs both changed.
const TlVector kGame11Goals[7] = {
    {1.0f, 50.0f, -915.5f},    {-1688.0f, 50.0f, -979.2f}, {-1579.0f, 50.0f, 488.6f}, {523.7f, 50.0f, 577.0f},
    {-571.6f, 50.0f, 1781.1f}, {821.1f, 50.0f, 2077.4f},   {-217.5f, 50.0f, 2003.1f},
};
const TlVector kGame14Beacon = {-57.4f, 50.0f, 9342.7f};
const TlVector kGame1Beacon = {0.0f, 0.0f, 900.0f};

// Frames since the start, to match s.elapsed: 1920 is 32 seconds. Zone 7, the finish, has no
// target time, hence seven entries against eight zones.
const int32_t kCheckpointTargets[7] = {1920, 3180, 5040, 6960, 8700, 10800, 12600};

constexpr int kWaterSound = 69545;

int Game() { return mini_game_number; }
bool InGame(int n) { return mini_game_number == n; }

// Both limits must hold, so a car that turns on the spot does not count as stopped.
bool CarStopped() { return std::fabs(g_CarWork.speed) < 0.15f && std::abs(static_cast<int>(g_CarWork.yawRate)) < 16; }

bool TimeUp() { return g_RaceWork.gameClock <= 0; }

// initBoxGame's switch sets these counts again for the games listed here, and that later value
// wins, so change both places together.
int GoalCountFor(int game) {
    switch (game) {
    case 8: return 5;
    case 9: return 3;
    case 10: return 8;
    case 11: return 7;
    case 14: return 7;
    default: return 1;
    }
}

float Distance(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void HoldCar() { g_CarWork.controlState = kCarControlHeld; }

// The angle moves a quarter of its 0x10000 range per call and so repeats every four calls. The
// amplitude loses a tenth each time and snaps to zero below 0.1; from 0.5 that happens on the 16th
// call.
void StepPulse() {
    BoxRunState& s = g_BoxRun;
    s.pulseAngle = (s.pulseAngle + 0x4000) & 0xFFFF;
    s.pulseAmplitude *= 0.9f;
    if (s.pulseAmplitude < 0.1f) s.pulseAmplitude = 0.0f;
}

// A count outside 0..8 has no voice entry and leaves the current voice playing, since playBoxVoice
// is not reached.
void PlayGoalsLeft(int left) {
    if (left >= 0 && left < 9) playBoxVoice(kGoalsLeftVoices[left]);
}

void JudgeTimeUpFail() {
    if (TimeUp()) boxFail(kBoxFailTimeUp);
}

// Game 0: the take-off line is z = 0; the jump is judged once the car lands.
void JudgeJump() {
    BoxRunState& s = g_BoxRun;
    if (s.finished) return;
    const TlVector& p = g_CarWork.position;
    if (s.jumpState == 0 && p.z >= 0.0f) s.jumpState = 1;
    // Follows z up to and including the step on which state 1 ends, because the change to state 2
    // is tested after it; from then on the distance is fixed.
    if (s.jumpState <= 1) s.jumpDistance = p.z * 0.1f;
    if (s.jumpState == 1 && g_CarWork.wheels[0].surfaceAttribute == 0) s.jumpState = 2;
    if (s.jumpState == 2) {
        // Stored in hundredths: z = 1600 gives a distance of 160 and a result of 16000.
        // StepElapsed skips game 0, so no time value overwrites it.
        s.resultValue = int32_t(s.jumpDistance * 100.0f);
        s.jumpState = 3;
    }
    // Dropping to y = 0 or running out of time only counts while the jump is still being measured;
    // a jump that ended in this same step is judged on its distance instead.
    if (s.jumpState < 2) {
        if (p.y <= 0.0f) {
            boxFail(kBoxFailShort);
            return;
        }
        if (TimeUp()) {
            boxFail(kBoxFailTimeUp);
            return;
        }
    }
    if (s.jumpState == 3) {
        if (s.jumpDistance >= 150.0f)
            boxSucceed();
        else
            boxFail(kBoxFailShort);
    }
}

void JudgeKnockDown() {
    if (g_BoxRun.finished) return;
    // Tested ahead of the clock, so a knock-down on the last frame still wins.
    if (getKnockedFlag()) {
        boxSucceed();
        return;
    }
    JudgeTimeUpFail();
}

// Game 3: the group index only rises; each rise judges the ten targets just passed.
// A target knocked over after the target course's run ended no longer counts.
void FreezeTargets() {
    if (InGame(3)) RoadsideTargetFreeze = 1;
}

// Steps the course, its beacon and its banner counters, and goes on doing so after the run has
// finished; only the win and fail tests at the end stop then.
void JudgeTargetCourse() {
    BoxRunState& s = g_BoxRun;
    const TlVector& p = g_CarWork.position;
    const TlVector* P = kGroupPoints;
    int k = s.groupIndex;
    // The tests run as a chain, each starting from the group the one before may have reached, so a
    // single call can pass several gates. The first opens at z above -2850, which is -3000 + 150.
    if (k == 0 && p.z > P[0].z + 150.0f) k = 1;
    if (k == 1 && p.z > P[1].z + 150.0f) k = 2;
    if (k == 2 && p.z > P[2].z + 150.0f) k = 3;
    if (k == 3 && p.z > P[3].z + 150.0f) k = 4;
    if (k == 4 && p.x < P[4].x - 300.0f && p.z > P[4].z - 300.0f) k = 5;
    if (k == 5 && p.x < P[4].x + 450.0f && p.z > P[5].z + 100.0f) k = 6;
    if (k == 6 && p.z > P[6].z + 50.0f) k = 7;
    while (s.groupIndex < k) {
        ++s.groupIndex;
        const int g = s.groupIndex;
        int broken = 0;
        // Targets are numbered from 1, ten to a group: group 1 covers 1 to 10, group 3 covers 21
        // to 30.
        for (int t = 10 * g - 9; t <= 10 * g; ++t) broken += isTargetBroken(t) ? 1 : 0;
        s.groupShown = g;
        s.groupAllBroken = broken == 10 ? 1 : 0;
        if (broken == 10) {
            // Each outcome has its own counter to rotate its lines: 23 to 25 for a full group, 29
            // and 30 for none broken, 26 to 28 for some.
            playBoxVoice(23 + s.groupVoice[0]++ % 3);
            s.groupBanner[0] = 0;
        } else {
            if (broken == 0)
                playBoxVoice(29 + s.groupVoice[1]++ % 2);
            else if (getRemainingTargets() > 0)
                playBoxVoice(26 + s.groupVoice[2]++ % 3);
            s.groupBanner[1] = 0;
        }
        // After the seventh group there is no further point to lead to, so the index must be
        // checked before it is used.
        if (s.groupIndex < kGroupCount) startDestBeacon(&kGroupPoints[s.groupIndex]);
    }
    // The beacon stands on the group point the course leads to next.
    if (s.groupIndex < kGroupCount) drawDestBeacon(0, Distance(p, kGroupPoints[s.groupIndex]));
    // A banner counter restarts at 0 when its group is judged and rests at 120, the value
    // initBoxGame gives it.
    if (s.groupBanner[0] < 120) ++s.groupBanner[0];
    if (s.groupBanner[1] < 120) ++s.groupBanner[1];
    // The course ends with its clock as well as with its last target: whatever falls after
    // that no longer counts.
    if (TimeUp()) FreezeTargets();
    if (s.finished) return;
    if (getRemainingTargets() <= 0) {
        boxSucceed();
        return;
    }
    // Without this the course would never end once its clock ran out: the taxi would drive
    // on at 0 with no banner and no way back to the menu. Time up fails it as it fails the
    // other target game.
    JudgeTimeUpFail();
}

// Reaching the goal early does not end the run: the best combo is read once the clock is out, so
// the player can keep raising it. boxSucceed sets the success bit before StepElapsed runs, which
// keeps the combo in resultValue from being replaced by a time.
void JudgeCombo() {
    if (g_BoxRun.finished || !TimeUp()) return;
    const int goal = InGame(4) ? 10 : 20;
    if (g_HudState.maxCombo >= goal) {
        g_BoxRun.resultValue = g_HudState.maxCombo;
        boxSucceed();
    } else {
        boxFail(kBoxFailShort);
    }
}

// Call it only while the run is unfinished: boxFail ignores a second call, but the sound would be
// requested again on each step.
void FailInWater(float level) {
    if (g_CarWork.position.y <= level) {
        requestSE(kWaterSound, 0);
        boxFail(kBoxFailWater);
    }
}

// Games 10 and 11: each delivery moves the beacon on to the next goal point.
void StepGoalBeacon(const TlVector* goals, int count) {
    BoxRunState& s = g_BoxRun;
    // The last delivery takes the last goal left; the beacon then stays at the last point.
    if (deliveredCount > s.goalIndex && s.goalsLeft > 0) {
        --s.goalsLeft;
        // With eight goals the seventh delivery brings goalIndex to 7, where it stays. After the
        // eighth, deliveredCount remains above it, and only goalsLeft reaching 0 stops this block
        // from repeating.
        if (s.goalIndex < count - 1) {
            ++s.goalIndex;
            startDestBeacon(&goals[s.goalIndex]);
        }
        PlayGoalsLeft(s.goalsLeft);
    }
    const float d = Distance(g_CarWork.position, goals[std::clamp(s.goalIndex, 0, count - 1)]);
    tlSetColor(0.0f, 1.0f, 0.0f);
    drawDestBeacon(0, d);
    tlSetColor(1.0f, 1.0f, 1.0f);
}

// Games 8 and 9: the goal counter follows the deliveries.
void StepGoalProgress() {
    BoxRunState& s = g_BoxRun;
    // Takes one goal per call, so two deliveries arriving together are worked off over two
    // updates. The last goal is not announced, unlike in StepGoalBeacon.
    if (deliveredCount != s.goalIndex && s.goalsLeft > 0) {
        ++s.goalIndex;
        --s.goalsLeft;
        if (s.goalsLeft > 0) PlayGoalsLeft(s.goalsLeft);
    }
}

void JudgeDeliveries(int goal) {
    if (g_BoxRun.finished) return;
    if (deliveredCount >= goal) {
        boxSucceed();
        return;
    }
    if (TimeUp()) boxFail(kBoxFailShort);
}

// checkpointBanner is -1 when idle and otherwise counts from 0 to 239. It is stepped before the
// finished test, so a banner already showing runs to its end.
void JudgeCheckpoints() {
    BoxRunState& s = g_BoxRun;
    if (s.checkpointBanner >= 0) {
        if (s.checkpointBanner == 0 && s.checkpoint >= 1 && s.checkpoint <= 7) {
            // The checkpoint index was already raised when the zone was entered, hence the - 1.
            // Arriving at checkpoint 1 after 2100 frames is 180 over its 1920 and rates 2; under
            // the target rates 0, more than 300 over rates 1.
            const int32_t over = s.checkpointTimes[s.checkpoint - 1] - kCheckpointTargets[s.checkpoint - 1];
            s.checkpointRating = over < 0 ? 0 : over <= 300 ? 2 : 1;
        }
        if (s.checkpointBanner == 59) {
            static const int kPairs[3] = {54, 58, 56};
            // The rating picks a pair of voice entries and ratingVoice alternates within it:
            // rating 2 plays 56 or 57.
            playBoxVoice(kPairs[s.checkpointRating] + s.ratingVoice % 2);
            ++s.ratingVoice;
        }
        if (++s.checkpointBanner >= 240) s.checkpointBanner = -1;
    }
    if (s.finished) return;
    // Only the zone of the current checkpoint is tested, so the zones have to be reached in order
    // and a later one entered early is ignored.
    if (s.checkpoint < 7 && isInZoneOf(&g_CarWork.position, s.checkpoint)) {
        // Judging runs before StepElapsed, so this is the elapsed time as of the previous update.
        s.checkpointTimes[s.checkpoint] = s.elapsed;
        s.checkpointBanner = 0;
        playBoxVoice(53);
        ++s.checkpoint;
    } else if (s.checkpoint == 7 && isInZoneOf(&g_CarWork.position, 7) && CarStopped()) {
        s.checkpointTimes[7] = s.elapsed;
        // Has to come before the voice request, because boxSucceed stops the voice that is
        // playing.
        boxSucceed();
        playBoxVoice(61);
        return;
    }
    if (TimeUp()) boxFail(kBoxFailShort);
}

// A delivery is tested before the clock and the clock before the water, so when several apply in
// one step the earliest test decides.
void JudgeCommon() {
    if (g_BoxRun.finished) return;
    if (deliveredCount > 0) {
        boxSucceed();
        return;
    }
    if (TimeUp()) {
        boxFail(kBoxFailTimeUp);
        return;
    }
    if (InGame(6)) FailInWater(20.0f);
    if (InGame(5)) FailInWater(0.0f);
}

} // namespace

// Gives -1 both for an entry outside the table and for one without a voice, such as 13, so callers
// need a single test.
int32_t boxVoiceId(int entry) {
    if (entry < 0 || entry >= kVoiceEntries || kVoiceIds[entry] == 0) return -1;
    return kVoiceIds[entry];
}

// Stops the current voice even when the entry turns out to have none, so an empty entry results in
// silence.
void playBoxVoice(int entry) {
    stopVoice(0);
    const int32_t id = boxVoiceId(entry);
    if (id < 0) return;
    g_VoiceScript[0] = {id, 0, 600};
    g_VoiceScript[1] = {0, 0, 0};
    requestVoice(g_VoiceScript, 0, 127, 0);
}

// Turns frames into a number whose decimal digits read as minutes, seconds and hundredths. 4500
// frames are 75 seconds or 7500 hundredths; each full 6000 adds 4000, giving 11500, to be read as
// 1:15.00.
int32_t boxTimeValue(int32_t elapsedFrames) {
    const int32_t h = int32_t(float(elapsedFrames) / 60.0f * 100.0f);
    return h + (h / 6000) * 4000;
}

// The first ending stands: once finished is set, later calls here or to boxFail do nothing, which
// lets several judges run in one step.
void boxSucceed() {
    BoxRunState& s = g_BoxRun;
    if (s.finished) return;
    s.finished = 1;
    s.success = 1;
    s.overlay |= kBoxSuccessBanner;
    // Held only when time is left; StepElapsed stops counting while it is set.
    if (g_RaceWork.gameClock > 0) s.clockHold = 1;
    stopVoice(0);
    FreezeTargets();
    if (Game() >= 4 && Game() <= 14) HoldCar();
}

// Keeps the reason of the first failure; StepFailureBanner later turns it into a voice entry.
void boxFail(int reason) {
    BoxRunState& s = g_BoxRun;
    if (s.finished) return;
    s.finished = 1;
    s.failure = 1;
    s.failReason = reason;
    s.failFrames = 0;
    s.pulseAmplitude = 0.5f;
    s.overlay |= kBoxFailureBanner;
    if (g_RaceWork.gameClock > 0) s.clockHold = 1;
    stopVoice(0);
    FreezeTargets();
    // A time-up end holds the car whatever the reason it is judged under.
    if (TimeUp()) HoldCar();
}

void initBoxGame() {
    const DeviceProfile& device = GetDeviceProfile();
    // The cast to float keeps the fraction, and a screen size of zero falls back to 4:3 rather
    // than dividing by it.
    const float aspect = device.screenWidth > 0 && device.screenHeight > 0
                             ? float(device.screenWidth) / float(device.screenHeight)
                             : 4.0f / 3.0f;
    // On the projection stack: loaded onto the model stack it would stand in for the model
    // matrix of whatever is drawn next.
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(7464, aspect, 3.0f, 15000.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    loadArenaTables();
    resetMessageRecords();
    resetPanelFrames(6);

    // A game number outside the table uses the nearest row instead of reading past its end.
    const int game = std::clamp(Game(), 0, kBoxGameCount - 1);
    const BoxStart& start = kBoxStarts[game];
    g_CarWork.position = start.position;
    g_CarWork.startPosition = start.position;
    g_CarWork.body.position = start.position;
    g_CarWork.yaw = start.heading;
    g_CarWork.startYaw = start.heading;
    g_CarWork.lastSafePosition = start.position;

    BoxRunState& s = g_BoxRun;
    // Wipes the last run, so it must come before the fields set below, whose resting values are
    // not zero.
    s = BoxRunState{};
    s.goalsLeft = GoalCountFor(game);
    // 999 means no blinking; blinkNextGoal sets 180 and updateBoxGame counts that down and returns
    // it to 999.
    s.blinkFrames = 999;
    s.startOffsetA = -320.0f;
    s.startOffsetB = 320.0f;
    // Must be negative, as 0 would start the checkpoint banner at once.
    s.checkpointBanner = -1;
    s.rankingRow = -1;
    s.betweenGoalTimer = 0;

    // The roadside targets and the knocked flag outlive a race: a run that starts with the
    // last run's flag up or its targets down would be judged on them at once.
    resetTargets();
    clearKnockedFlag();

    switch (game) {
    case 0: s.overlay |= kBoxDistanceReadout; break;
    case 1: startDestBeacon(&kGame1Beacon); break;
    case 2: spawnBoxTargets(); break;
    case 3:
        s.groupBanner[0] = s.groupBanner[1] = 120;
        s.groupIndex = 0;
        s.groupShown = 0;
        startDestBeacon(&kGroupPoints[0]);
        break;
    case 8:
        s.goalsLeft = 5;
        s.markerMask[0] = s.markerMask[1] = 0;
        spawnBoxMarkers();
        break;
    case 9: s.goalsLeft = 3; break;
    case 10:
        s.goalsLeft = 8;
        startDestBeacon(&kGame10Goals[0]);
        break;
    case 11:
        s.goalsLeft = 7;
        startDestBeacon(&kGame11Goals[0]);
        break;
    case 14:
        s.goalsLeft = 7;
        s.deliveries = 0;
        startDestBeacon(&kGame14Beacon);
        break;
    default: break;
    }

    // The camera's start shots (the race set-up asks for two): a challenge opens on the taxi,
    // not on the city's high point.
    setCameraStartCounter(0);
    // JudgeCombo reads this at the end of the run, so a value left from an earlier run could win
    // the new one.
    g_HudState.maxCombo = 0;
    NoArrowsOption = 0;
    NoDestMarkOption = 0;
    g_PlayerLayoutVariant = 0;
}

// Most games have a judge of their own; some judges also move beacons and counters, so they are
// called after the end too and test finished themselves.
void judgeBoxGame() {
    BoxRunState& s = g_BoxRun;
    switch (Game()) {
    case 0: JudgeJump(); break;
    case 1: JudgeKnockDown(); break;
    case 2: drawBoxTargetHud(); break;
    case 3: JudgeTargetCourse(); break;
    case 4:
    case 12: JudgeCombo(); break;
    case 7:
    case 11:
        if (!s.finished) {
            if (InGame(7) && deliveredCount > 0) {
                boxSucceed();
            } else if (InGame(11) && deliveredCount >= 7 && CarStopped() && s.goalIndex == 6) {
                boxSucceed();
            } else if (TimeUp()) {
                boxFail(kBoxFailTimeUp);
            } else {
                FailInWater(0.0f);
            }
        }
        // Runs after the win test, so when both fall in one update the voice for no goals left is
        // requested after boxSucceed has stopped the old one.
        if (InGame(11)) StepGoalBeacon(kGame11Goals, 7);
        break;
    case 8:
        StepGoalProgress();
        if (!s.finished) {
            if (deliveredCount > 4)
                boxSucceed();
            else
                JudgeTimeUpFail();
        }
        break;
    case 9:
        StepGoalProgress();
        JudgeDeliveries(3);
        break;
    case 10:
        StepGoalBeacon(kGame10Goals, 8);
        JudgeDeliveries(8);
        break;
    case 14:
        // Climbs from the -120 set by countBoxDelivery to 0, at which point isBoxPhaseReady
        // reports 1 again.
        if (s.betweenGoalTimer < 0) ++s.betweenGoalTimer;
        // In this game goalIndex is the count kept by countBoxDelivery, so the drop below -10 only
        // fails the run until that count reaches seven.
        if (!s.finished && s.goalIndex < 7 && g_RaceWork.gameClock > 0 && g_CarWork.position.y < -10.0f &&
            g_CarWork.position.z >= 4000.0f)
            boxFail(kBoxFailLeftCourse);
        JudgeDeliveries(7);
        if (s.deliveries >= 7 && Distance(g_CarWork.position, kGame14Beacon) < 5000.0f) {
            tlSetColor(0.0f, 1.0f, 0.0f);
            drawDestBeacon(0, Distance(g_CarWork.position, kGame14Beacon));
            tlSetColor(1.0f, 1.0f, 1.0f);
        }
        break;
    case 15: JudgeCheckpoints(); break;
    default: break;
    }
    // For game 15 this follows JudgeCheckpoints, whose time-up reason stands because boxFail
    // accepts only the first.
    if (InGame(5) || InGame(6) || InGame(13) || InGame(15)) JudgeCommon();
    if (InGame(1) && Distance(g_CarWork.position, kGame1Beacon) < 2000.0f)
        drawDestBeacon(0, Distance(g_CarWork.position, kGame1Beacon));
}

namespace {

void StepElapsed() {
    BoxRunState& s = g_BoxRun;
    if (Game() == 0) return;
    if (s.overlay & (kBoxSuccessBanner | kBoxFailureBanner)) return;
    if (g_RaceWork.racePhase == kRacePhaseDriving && !s.clockHold) {
        const int game = std::clamp(Game(), 0, kBoxGameCount - 1);
        // Game 15 starts with 240 * 60 = 14400 frames, so a clock at 12480 means 1920 have passed.
        s.elapsed = kBoxStarts[game].seconds * 60 - g_RaceWork.gameClock;
        s.resultValue = boxTimeValue(s.elapsed);
    }
}

void StepFailureBanner() {
    BoxRunState& s = g_BoxRun;
    if (!(s.overlay & kBoxFailureBanner)) return;
    const int n = s.failFrames;
    // The clamp keeps the voice within entries 9 to 12 whatever the reason.
    if (n == 20) playBoxVoice(9 + std::clamp(s.failReason, 0, 3));
    if (n == 30 && (InGame(5) || InGame(6) || InGame(7) || InGame(11) || InGame(14))) setCameraMode(8);
    StepPulse();
    // A logic-only step of a slow device would open the menu unseen: wait for a drawn frame.
    if (n >= 179 && !s.retryOpened && !tlIsSuspended()) {
        // The frame test stays true from 179 on, so this flag is what limits the menu to one
        // opening.
        s.retryOpened = 1;
        OpenBoxRetryMenu();
    }
    ++s.failFrames;
}

void StepResultPanel() {
    BoxRunState& s = g_BoxRun;
    if (!(s.overlay & kBoxResultPanel)) return;
    const int n = s.panelFrames;
    if (n == 0) {
        // The order matters: the result has to be recorded and the rankings rebuilt before the
        // player's row can be looked up.
        InsertRecord(&s.resultValue);
        RebuildRankings();
        s.rankingRow = FindRankingRow(CurrentPlayer, 2 + Game(), 0);
        if (!InGame(15)) playBoxVoice(s.rankingRow == 0 ? 5 : 3);
    }
    // Row 0 is the top of the ranking and gets its own line. Game 15 is left out because
    // playBoxVoice would cut off the finish voice JudgeCheckpoints has just requested.
    if (n == 105 && !InGame(15)) playBoxVoice(s.rankingRow == 0 ? 7 : 8);
    // The slide starts at 640 and loses 32 per step, so it takes 20 steps, from frame 87 to frame
    // 106, to reach 0.
    if (n >= 87) s.panelSlide = std::max(0.0f, s.panelSlide - 32.0f);
    StepPulse();
    ++s.panelFrames;
}

void StepSuccessBanner() {
    BoxRunState& s = g_BoxRun;
    if (!(s.overlay & kBoxSuccessBanner)) return;
    // Prepares the panel before StepResultPanel is called below, so the panel's frame 0, which
    // records the result, falls in this same step.
    if (s.successFrames == 0) {
        s.overlay |= kBoxResultPanel;
        s.panelSlide = 640.0f;
        s.panelRow = 100;
        s.panelFrames = 0;
        s.pulseAmplitude = 0.5f;
    }
    StepResultPanel();
    // The banner lasts 210 steps; on the last one both bits are cleared and the game moves on.
    if (++s.successFrames > 209) {
        s.overlay &= ~(kBoxSuccessBanner | kBoxResultPanel);
        game_sub_state = 2;
    }
}

} // namespace

void updateBoxGame() {
    BoxRunState& s = g_BoxRun;
    judgeBoxGame();
    StepElapsed();
    if (s.blinkFrames < 999 && --s.blinkFrames <= 0) s.blinkFrames = 999;
    if (s.overlay & kBoxGoalFigure && s.figureFrame < 64) ++s.figureFrame;
    StepSuccessBanner();
    StepFailureBanner();
    if (s.overlay & kBoxDistanceReadout) drawBoxDistance();
    if (InGame(8) || InGame(9) || InGame(10) || InGame(11) || InGame(14)) drawBoxGoalPanel();
    if (InGame(4) || InGame(12)) drawMaxCombo();
    if (InGame(10)) drawBoxGoalFigures();
    drawBoxOverlays();
}

void updateBoxUnderwaterTint() {
    TlVector eye{};
    getCameraEye(&eye);
    bool on = false;
    if (InGame(5) || InGame(6) || InGame(7) || InGame(11)) on = eye.y < 0.0f;
    if (InGame(1)) on = eye.y < -9.8f;
    // Asked before setUnderwaterTint, so the trails are skipped only while the environment is not
    // yet marked as underwater.
    if (on && !isUnderwaterEnvironment()) skipSparkTrails();
    setUnderwaterTint(on ? 1 : 0);
}

// Gives -1 until the first group has been judged, then the number of the last judged group, from
// 1.
int getBoxGroupIndex() { return g_BoxRun.groupIndex > 0 ? g_BoxRun.groupIndex : -1; }

void setGoalFigure() {
    g_BoxRun.overlay |= kBoxGoalFigure;
    g_BoxRun.figureFrame = 0;
}

// A count of 0 is announced only in game 14.
void playGoalsLeftVoice() {
    if (g_BoxRun.goalsLeft > 0 || InGame(14)) PlayGoalsLeft(g_BoxRun.goalsLeft);
}

void blinkNextGoal() { g_BoxRun.blinkFrames = 180; }

// The third call leaves deliveries and goalIndex at 3 and goalsLeft at 4; past seven, goalsLeft
// stays at 0. It also makes isBoxPhaseReady report 0 for the next 120 updates.
int countBoxDelivery() {
    BoxRunState& s = g_BoxRun;
    ++s.deliveries;
    s.betweenGoalTimer = -120;
    s.goalIndex = s.deliveries;
    const int left = std::max(0, 7 - s.deliveries);
    if (left != s.goalsLeft) s.goalsLeft = left;
    return s.deliveries;
}

int getBoxDeliveries() { return g_BoxRun.deliveries; }

int getBoxTarget() {
    switch (Game()) {
    case 10:
    case 11: return g_BoxRun.goalIndex;
    // Mini-game 14's customers all ride to its one zone, at the beacon: it opens once the
    // seventh has boarded, as the beacon shows (a target that follows the boarding count would
    // name zones the game does not have, and no one could ever get out).
    case 14: return g_BoxRun.deliveries >= 7 ? 0 : -1;
    // Doubles as the number of the next zone to reach, 7 being the finish.
    case 15: return g_BoxRun.checkpoint;
    default: return -1;
    }
}

int isBoxPhaseReady() { return g_BoxRun.betweenGoalTimer >= 0 ? 1 : 0; }

void getBoxTargetPoint(TlVector* out) {
    // A null pointer is ignored. After the last group the index is 7, which the clamp brings back
    // to the final point.
    if (out == nullptr) return;
    *out = kGroupPoints[std::clamp(g_BoxRun.groupIndex, 0, kGroupCount - 1)];
}

void getBoxStartPoint(TlVector* out) {
    if (out == nullptr) return;
    *out = kBoxStarts[std::clamp(Game(), 0, kBoxGameCount - 1)].position;
}

uint32_t getBoxOverlayFlags() { return g_BoxRun.overlay; }

int getBoxClockHold() { return g_BoxRun.clockHold; }
