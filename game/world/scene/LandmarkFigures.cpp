// Figures at the Arcade city's landmarks: the two by the first landmark (drawn with the
// animated scenery), the dancing pairs at two spots, and the balcony figure that shows up
// for one destination's passenger.
#include <cmath>

#include "game/world/rides/SeatedPassenger.h"
#include "game/world/people/PersonLinks.h"
#include "game/world/people/Reactions.h"
#include "game/world/people/Motion.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/world/WorldMath.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/GameCamera.h"

namespace {

constexpr int kPersonDancer = 16;
constexpr int kPersonBalcony = 22;
constexpr uint32_t kBalconyMotion = 0x0CADBCA8u;
constexpr TlVector kBalconyPoint = {11052.74f, -971.86f, 246.17f};
constexpr int32_t kBalconyHeading = 54912;
constexpr uint32_t kBehaviourBalcony = 1u << 6;
constexpr int kBalconyDestination = 15;

bool haveSpots = false;
LandmarkSpot spots[2] = {};
bool haveMotions = false;
uint32_t motionPairs[4][2] = {};
int32_t pairIndex = 0;
int32_t pairTimer = 0;
// Latch for the balcony figure: updateBalconyFigure sets it when the passenger's conditions are
// met, and after that only distance or the passenger's state clears it.
int32_t balconyActive = 0;

float distance(const TlVector& a, const TlVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Copies the first two entries, so the caller's list need not outlive the call. A null or shorter
// list clears both spots and stops the dancers.
void setLandmarkSpots(const LandmarkSpot* list, int count) {
    haveSpots = list != nullptr && count >= 2;
    for (int i = 0; i < 2; ++i) spots[i] = haveSpots ? list[i] : LandmarkSpot{};
}

// The list is flat, two motions to a pair: the second motion of pair 2 is read from index 2 * 2 +
// 1 = 5. A null list or fewer than four pairs stops the dancers.
void setLandmarkMotionPairs(const uint32_t* motions, int pairs) {
    haveMotions = motions != nullptr && pairs >= 4;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) motionPairs[i][k] = haveMotions ? motions[2 * i + k] : 0;
}

// The translation is pushed before the turn, so the figure turns about its own position, and the
// pop takes the pushed matrix off again.
void drawDancingFigure(const TlVector& position, int32_t heading, uint32_t motion, int type, float frame) {
    if (motion == 0) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushTranslation(position.x, position.y, position.z);
    tlRotateY(heading);
    drawPersonFromCurves(uintptr_t(motion), type, frame);
    tlPopMatrix(1);
}

void drawLandmarkFigures() {
    // The timer runs 0 to 59 and is also the motion frame, so a new pair starts at frame 0. It
    // advances before the early return and keeps time even with nothing to draw.
    if (++pairTimer >= 60) {
        pairTimer = 0;
        pairIndex = (pairIndex + 1) % 4;
    }
    if (!haveSpots || !haveMotions) return;
    const TlVector eye = g_CameraWork.outEye;
    for (const LandmarkSpot& s : spots) {
        // The first dancer's position decides for both, so the two dancers of a spot have to stand
        // close together.
        if (!(distance(s.position[0], eye) < 750.0f) || inFrustumWorld(&s.position[0], 200.0f) == 0) continue;
        for (int k = 0; k < 2; ++k)
            drawDancingFigure(s.position[k], s.heading[k], motionPairs[pairIndex][k], kPersonDancer, float(pairTimer));
    }
}

void updateBalconyFigure() {
    const TlVector eye = g_CameraWork.outEye;
    const bool near = distance(eye, kBalconyPoint) <= 350.0f;
    if (balconyActive == 0) {
        if ((getPassengerBehaviourFlags() & kBehaviourBalcony) != 0 && near &&
            getPassengerDestinationId() == kBalconyDestination)
            balconyActive = 1;
    }
    if (balconyActive == 0) return;
    const PersonWork* passenger = getCurrentPassenger();
    // The behaviour flag and destination are not asked again here: once shown, the figure stays
    // until the eye is over 350 away or the passenger reaches state 4, substate 3.
    if (!near || (passenger != nullptr && getPersonState(passenger) == 4 && getPersonSubState(passenger) == 3)) {
        balconyActive = 0;
        return;
    }
    if (inFrustumWorld(&kBalconyPoint, 10.0f) != 0)
        drawDancingFigure(kBalconyPoint, kBalconyHeading, kBalconyMotion, kPersonBalcony, 0.0f);
}

int isBalconyFigureActive() { return balconyActive; }
