/*
 * Runs the visible and audible side effects of the player's taxi: wheel puffs and bubbles, sparks,
 * stunt tips, hit and water sounds, and a flyer that follows the car. updateCarSurfaceEffects
 * reads the wheels and spawns puffs and bubbles as events, which then draw, move and end
 * themselves. wallScrape merely counts hits in g_Stunts; the next updateCarSurfaceEffects turns
 * the counts into sounds. Sparks live in a fixed ring that spawnSparks fills and updateSparks
 * moves and draws. updateFlyerEvent creates the flyer and sets its target, and flyerEvent steers
 * towards it.
 */
#include "game/world/taxi/CarEffects.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/core/EventList.h"
#include "game/world/citylife/Crowds.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/rides/Customers.h"
#include "game/world/rides/GameClock.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/menus/DriverSelect.h"
#include "game/world/hud/Vibration.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/hud/Tips.h"
#include "game/world/WorldSound.h"

// A ring: the live sparks are the g_SparkCount slots from g_SparkOldest on, wrapping at
// kSparkCount. g_SparkNext is always the slot just past them, so the three must change together.
Spark g_Sparks[kSparkCount];
// Shares its index with g_Sparks. The two ends are view-space points, written in turn.
SparkLine g_SparkLines[kSparkCount];
int32_t g_SparkOldest = 0;
int32_t g_SparkCount = 0;
int32_t g_SparkNext = 0;
// Its low bit picks the line end that updateSparks writes; the other end keeps the position of the
// update before, which gives the streak.
int32_t g_SparkToggle = 0;
int32_t g_SparkTrailsSuppressed = 0;

// Indexed by the life a spark has left, so a spark runs through the table from the end towards the
// start.
const uint32_t kSparkColours[kSparkLife] = {
    0xF0800000, 0xF0801000, 0xF0802000, 0xF0A03000, 0xF0C04000, 0xF0E05000, 0xF0E06000, 0xF0E07000,
    0xF0E08008, 0xF0E09010, 0xF0E0A018, 0xF0E0B020, 0xF0E0C028, 0xF0E0C030, 0xF0E0C038, 0xF0E0C040,
    0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040,
    0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040, 0xF0E0C040,
};

const uint32_t kPuffModels[4] = {0x0C462698u, 0x0C462790u, 0x0C462888u, 0x0C462980u};

StuntState g_Stunts;
// Counts the frames in which a wheel earns a puff. It is set to 100 to make the next check pass at
// once, since the largest threshold is 6.
int32_t g_WheelEffectCounter[kCarWheels];
int32_t g_WheelLastAttribute[kCarWheels];

// Null when no flyer is out. The node itself belongs to the event list, so flyerEvent clears this
// when it kills the node.
FlyerNode* g_Flyer = nullptr;
// Becomes 1 when the player leaves the flyer's area and stays so until resetFlyerEvent, which
// keeps a second flyer from appearing.
int32_t g_FlyerDepartures = 0;
TlVector g_FlyerTarget = {0.0f, 0.0f, 0.0f};
TlVector g_FlyerPlayerPoint = {0.0f, 0.0f, 0.0f};

// The event header must stay the first member: puffEvent receives a pointer to it and casts that
// to the whole node. BubbleNode and FlyerNode depend on the same layout.
struct PuffNode {
    EventNode node;
    TlVector position;
    TlVector velocity;
    float size;
    int32_t life;
    int32_t variant;
    int32_t kind;
};

struct BubbleNode {
    EventNode node;
    TlVector position;
    TlVector velocity;
    float size;
    int32_t life;
};

struct FlyerNode {
    EventNode node;
    TlVector position;
    TlVector velocity;
    WorldBasis basis;
    float lift;
    int32_t spin;
    int32_t heading;
};

namespace {

constexpr uint32_t kJumpBlockingContacts = 0x80007FFEu;
constexpr int32_t kHardHitSound = 169;
constexpr int32_t kSoftHitSound = 917673;
constexpr uint32_t kScrapeVibrationLevel = 0x1000000;
// Equal to the fall flyerEvent applies per frame, so an upright flyer with this lift neither gains
// nor loses vertical speed.
constexpr float kFlyerLift = 0.1666666f;
constexpr TlVector kFlyerStart = {8860.0f, -200.0f, -3487.0f};

float effectLength(const TlVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool inArena() { return course_kind == COURSE_ARENA; }

bool miniGameIn(std::initializer_list<int32_t> games) {
    for (int32_t g : games)
        if (mini_game_number == g) return true;
    return false;
}

// Draws the sprite at the origin of the current model matrix.
void billboardAt(const TlVector& position, uint32_t model, float width, float height, float nearDistance, float alpha) {
    tlPushIdentity();
    tlTranslate(position.x, position.y, position.z);
    drawBillboard(model, width, height, nearDistance, alpha);
    tlPopMatrix(1);
    // The billboard found its point through a model-view taken under its own translation;
    // the view tests after the events (the course's areas above all) read the model-view as
    // the view alone, so it is handed back.
    tlUpdateModelView();
}

// Draws the puff and then moves it, so it first appears exactly where it was spawned. A life of 30
// gives 30 drawings, and the node must not be touched after kill_event.
void puffEvent(EventNode* node, void*) {
    PuffNode* p = reinterpret_cast<PuffNode*>(node);
    if (p->kind == kPuffSplash) {
        tlSetColor(1.0f, 1.0f, 1.0f);
        // A splash starts with life 20, so this alpha runs from 2.0 down and falls below one only
        // in the last nine drawings.
        billboardAt(p->position, kSplashModel, p->size, p->size, 4.0f, float(p->life) / 10.0f);
        p->position = {p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z};
        p->velocity = {p->velocity.x * 0.95f, p->velocity.y * 0.95f, p->velocity.z * 0.95f};
        // The fall is added after the damping: an upward speed of 1 becomes 0.95, then about 0.78.
        p->velocity.y -= 0.166666f;
        p->size += 0.08f;
    } else {
        float height = 0.6f * p->size;
        if (p->kind == kPuffGreySmoke) {
            tlSetColor(0.7f, 0.7f, 0.7f);
            height = 0.7f * p->size;
        } else if (p->kind == kPuffDust) {
            tintSceneColor(0.8f, 0.6f, 0.3f);
            height = 0.7f * p->size;
        }
        billboardAt(p->position, kPuffModels[p->variant & 3], p->size, height, 4.0f, float(p->life) / 30.0f);
        // The grey smoke's colour is taken back like the dust's: left in force, it greyed every
        // model queued after the puff (the street, the sky and the taxi darkened by nearly a
        // third while the wheels smoked).
        if (p->kind == kPuffDust || p->kind == kPuffGreySmoke) applySceneColors();
        p->position = {p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z};
        p->velocity = {p->velocity.x * 0.95f, p->velocity.y * 0.95f, p->velocity.z * 0.95f};
        // The rise is added to the position, not the velocity, so the damping does not wear it
        // down; over 30 frames it adds 1.5.
        p->position.y += 0.05f;
        p->size += p->kind == kPuffSmoke ? 0.08f : 0.09f;
    }
    if (--p->life <= 0) kill_event(node);
}

// Unlike a puff, a bubble does not count its life down: reaching the water level is what ends it.
// One spawned above that level is drawn once and removed.
void bubbleEvent(EventNode* node, void*) {
    BubbleNode* b = reinterpret_cast<BubbleNode*>(node);
    tlSetColor(1.0f, 1.0f, 1.0f);
    billboardAt(b->position, kBubbleModel, b->size, b->size, 4.0f, float(b->life) / 10.0f);
    b->position = {b->position.x + b->velocity.x, b->position.y + b->velocity.y, b->position.z + b->velocity.z};
    if (b->position.y >= getWaterEffectLevel()) {
        kill_event(node);
        return;
    }
    // Damping by 0.9 with a gain of 0.05 makes the climb settle towards 0.5 per frame, while the
    // random pushes let the bubble wander sideways.
    b->velocity = {b->velocity.x * 0.9f, b->velocity.y * 0.9f, b->velocity.z * 0.9f};
    b->velocity.x += (tlRandFloat() - 0.5f) * 0.1f;
    b->velocity.z += (tlRandFloat() - 0.5f) * 0.1f;
    b->velocity.y += 0.05f;
    b->size += 0.01f;
}

void flyerEvent(EventNode* node, void*);

// The hard hit's variant is drawn only when it sounds: the generator is shared with the
// rest of the world, and a draw every frame would move everything that follows it.
void requestHit(int32_t& cooldown, int32_t pending, int32_t sound, bool mayPlay, bool variant) {
    // The cooldown falls only in frames without a new hit, so a continuous scrape sounds once and
    // six quiet frames must pass before the next sound.
    if (cooldown > 0) {
        if (pending == 0) --cooldown;
        return;
    }
    if (pending > 0 && mayPlay) {
        cooldown = 6;
        // The variant goes into the bits above the sound number: 169 with variant 2 requests
        // 131241.
        requestSE(variant ? sound + 0x10000 * (tlRand() & 7) : sound, 0);
    }
}

} // namespace

void initCarEffects() {
    g_Stunts = StuntState{};
    g_Stunts.jumpTimer = 30;
    g_Stunts.jumpLevel = 1;
    g_Stunts.driftTimer = 30;
    g_Stunts.driftLevel = 1;
    for (int i = 0; i < kCarWheels; ++i) {
        g_WheelEffectCounter[i] = 0;
        // No ground has attribute -1, so the first dusty or wet surface counts as a change and
        // puffs at once.
        g_WheelLastAttribute[i] = -1;
    }
}

// Draws a sprite that faces the camera at the current matrix's origin. That origin is taken to
// view space and a matrix without rotation is built there, so the sprite cannot turn with the
// model. It is also pulled nearDistance towards the camera and shrunk to match, which keeps its
// apparent size.
void drawBillboard(uint32_t model, float width, float height, float nearDistance, float alpha) {
    tlUpdateModelView();
    const TlVector origin = {0.0f, 0.0f, 0.0f};
    TlVector at = origin;
    tlTransformToViewSpace(&origin, &at);
    // Leaves out sprites behind the camera or within nearDistance, where the scale would be zero
    // or of the wrong sign. The negated test also turns away a NaN depth.
    if (!(at.z < -nearDistance)) return;
    // A depth of -20 with nearDistance 4 gives 0.8: the sprite is drawn at depth -16 and 0.8 times
    // the size.
    const float scale = (at.z + nearDistance) / at.z;
    TlMatrix m = TlMatrixIdentity();
    m.m[0] = width * scale;
    m.m[5] = height * scale;
    m.m[10] = scale;
    m.m[12] = at.x * scale;
    m.m[13] = at.y * scale;
    m.m[14] = at.z * scale;
    tlPushMatrix(&m);
    tlDrawModelNoViewAlpha(model, alpha);
    tlPopMatrix(1);
}

void spawnWheelPuff(const TlVector* point, const TlVector* velocity, int32_t kind) {
    PuffNode* p = reinterpret_cast<PuffNode*>(set_event(sizeof(PuffNode), puffEvent));
    // Without a node the puff is simply dropped; nothing waits for it.
    if (p == nullptr) return;
    p->position = {point->x, point->y - 2.0f, point->z};
    p->velocity = *velocity;
    p->size = 0.2f + 0.2f * tlRandFloat();
    p->life = 30;
    p->variant = tlRand() & 3;
    p->kind = kind;
    if (kind == kPuffSplash) {
        p->velocity.x += tlRandFloat() - 0.5f;
        p->velocity.z += tlRandFloat() - 0.5f;
        // At speed 1 this adds between 0.36 and 1.36 upwards. The speed is that of the velocity
        // passed in, before the random sideways push.
        p->velocity.y += (effectLength(*velocity) - 0.4f) * 0.1f + 0.3f + tlRandFloat();
        p->life = 20;
    } else if (kind == kPuffDust) {
        p->size *= 2.0f;
    } else if (kind == kPuffGreySmoke) {
        p->size *= 1.5f;
    }
}

void spawnBubble(const TlVector* point, const TlVector* velocity) {
    BubbleNode* b = reinterpret_cast<BubbleNode*>(set_event(sizeof(BubbleNode), bubbleEvent));
    if (b == nullptr) return;
    b->position = *point;
    b->velocity = *velocity;
    b->size = 0.2f + 0.2f * tlRandFloat();
    // Its alpha is life / 10: a bubble shows whole until it reaches the surface.
    b->life = kBubbleLife;
}

// Per frame: decides from the car's angles and speed whether it drifts or slides, spawns wheel
// effects, counts jump and drift time towards tips, and requests the water and hit sounds. The
// drift tests use the airborne count of the wheel loop, so that loop must run first.
void updateCarSurfaceEffects(CarWheel* wheels, const TlVector* velocity) {
    const CarWork& car = g_CarWork;
    const float s = effectLength(*velocity);
    const uint16_t turn = uint16_t(car.yaw - car.travelHeading);
    // In mini games 4 and 12 the car counts as still only when its roll lies outside
    // -0x7FF..0x7FF; in the other listed ones it always does.
    const bool still =
        inArena() && (miniGameIn({5, 6, 7, 11}) || (miniGameIn({4, 12}) && uint16_t(car.roll + 0x7FF) > 0xFFE));
    // Subtracting before the unsigned compare tests both sides at once: it holds for turns 0x1801
    // to 0xE7FF, more than 0x1800 (33.75 degrees) either way. The sliding test works alike with
    // 0x1000, or 22.5 degrees.
    const bool drifting = !still && uint16_t(turn - 0x1801) <= 0xCFFE && s > 2.0f;
    const bool sliding = !still && s > 1.0f && uint16_t(turn - 0x1001) < 0xDFFF;
    // In these mini games airborne stays zero, so the jump branch below is never taken.
    const bool airborneCounts = !(inArena() && miniGameIn({4, 5, 6, 7, 11, 12, 14}));

    int airborne = 0, inWater = 0;
    for (int i = 0; i < kCarWheels; ++i) {
        const int32_t a = wheels[i].surfaceAttribute;
        int32_t& c = g_WheelEffectCounter[i];
        int32_t& last = g_WheelLastAttribute[i];
        if (a < 0) {
            // A wheel off the ground is primed to puff as soon as it touches down. Its last
            // attribute is kept.
            c = 100;
            if (airborneCounts) ++airborne;
            continue;
        }
        int32_t kind;
        if (a == 3 || a == 8 || a == 9 || a == 14) {
            kind = kPuffDust;
            if (a != last) c = 100;
        } else if (a == 5) {
            kind = kPuffSplash;
            ++inWater;
            if (a != last) c = 100;
        } else {
            kind = sliding ? kPuffGreySmoke : kPuffSmoke;
        }
        // The first two wheels use the front slip and its higher threshold, the others the rear
        // slip.
        const float slip = i < 2 ? car.frontSlip - 0.6f : car.rearSlip - 0.4f;
        // The comparisons rely on the numeric order of the puff kinds, with kPuffGreySmoke passing
        // both.
        if ((sliding && kind <= kPuffGreySmoke) || slip > 0.0f || (s > 1.0f && kind >= kPuffGreySmoke)) ++c;
        // A splash can come every frame above speed 0.4, while the other kinds wait for six
        // counted frames.
        if (kind == kPuffSplash) {
            if (c >= 1 && s > 0.4f) {
                c = 0;
                spawnWheelPuff(&wheels[i].contactPoint, velocity, kind);
            }
        } else if (c >= 6) {
            c = 0;
            spawnWheelPuff(&wheels[i].contactPoint, velocity, kind);
            if (a == 14) spawnBubble(&wheels[i].contactPoint, velocity);
        }
        last = a;
    }

    StuntState& st = g_Stunts;
    if (car.countingFlag == 1) {
        if (airborne == kCarWheels) {
            // One blocking contact spoils the whole jump; the flag holds until a wheel is back on
            // the ground.
            if (car.body.contactMask & kJumpBlockingContacts) st.jumpBlocked = 1;
            // The first tip comes after 30 airborne frames, further ones every 20, each a level
            // higher. A blocked jump runs the timer past zero, and the exact test then never
            // matches again before the landing resets it.
            if (--st.jumpTimer == 0 && !st.jumpBlocked) {
                awardTip(1, st.jumpLevel);
                st.jumpTimer = 20;
                ++st.jumpLevel;
            }
        } else {
            st.jumpTimer = 30;
            st.jumpBlocked = 0;
            st.jumpLevel = 1;
            if (drifting) {
                // From normal driving the first drift tip takes 20 frames, later ones 15; right
                // after a reset it takes 30. While the car is airborne this timer stands still.
                if (--st.driftTimer <= 0) {
                    awardTip(2, st.driftLevel);
                    st.driftTimer = 15;
                    ++st.driftLevel;
                }
            } else {
                st.driftTimer = 20;
                st.driftLevel = 1;
            }
        }
    } else {
        st.jumpTimer = st.driftTimer = 30;
        st.jumpLevel = st.driftLevel = 1;
        st.jumpBlocked = 0;
    }

    // Compares with the last frame's wheel count to catch entering and leaving the water. In
    // between, splashPlaying remembers which sound was last requested, so crossing speed 0.4
    // requests a change once instead of every frame.
    if (st.waterWheels == 0 && inWater != 0) {
        requestSE(134313, 0);
        requestSE(3241, 1);
        st.splashPlaying = 1;
    } else if (st.waterWheels != 0 && inWater == 0) {
        requestSE(199849, 0);
        requestSE(68777, 1);
        st.splashPlaying = 0;
    } else if (inWater != 0) {
        if (st.splashPlaying && s < 0.4f) {
            requestSE(199849, 0);
            requestSE(265385, 0);
            st.splashPlaying = 0;
        } else if (!st.splashPlaying && s > 0.4f) {
            requestSE(134313, 0);
            st.splashPlaying = 1;
        }
    }
    st.waterWheels = inWater;

    // The hard hit goes first because the soft one may play only while the hard cooldown is zero:
    // a hard hit sounding now mutes a soft one of the same frame.
    requestHit(st.hardCooldown, st.hardPending, kHardHitSound, true, true);
    requestHit(st.softCooldown, st.softPending, kSoftHitSound, st.hardCooldown == 0, false);
    // Cleared after both requests, so hits reported by wallScrape since the last update count for
    // this one alone.
    st.hardPending = st.softPending = 0;
}

// May be called several times between updates: the hits add up and lead to at most one sound of
// each sort. A soft scrape makes no sparks and no vibration.
void wallScrape(const TlVector* point, const TlVector* velocity, int soft) {
    if (soft) {
        ++g_Stunts.softPending;
        return;
    }
    spawnSparks(point, velocity, 4);
    requestVibration(g_PadState[0].controllerType, kScrapeVibrationLevel, 0);
    ++g_Stunts.hardPending;
}

// ---------------------------------------------------------------- sparks

void initSparks() {
    for (int i = 0; i < kSparkCount; ++i) {
        g_Sparks[i] = Spark{};
        g_SparkLines[i] = SparkLine{};
        g_SparkLines[i].colour = 0xFFFFFFFFu;
    }
    g_SparkOldest = g_SparkCount = g_SparkNext = 0;
    g_SparkToggle = 0;
    g_SparkTrailsSuppressed = 0;
    tlSetLineBlend(1, 4);
    tlSetLineWidth(2.0f);
    tlSetLineAuxValue(128.0f);
}

// Adds up to n sparks scattered around v; below speed 0.4 there are none. The count is capped at
// the ring size first, so the overwriting below never passes a full turn.
void spawnSparks(const TlVector* point, const TlVector* v, int n) {
    if (point == nullptr || v == nullptr || n <= 0) return;
    const float speed = effectLength(*v);
    if (speed * 0.5f < 0.2f) return;
    if (n > kSparkCount) n = kSparkCount;
    const int32_t free = kSparkCount - g_SparkCount;
    // A nearly full ring gets half the sparks, rounded up, and gives up its oldest ones if even
    // those do not fit. With n = 4 and one free slot, two are spawned and one old spark is lost;
    // with three free, two fit.
    if (free < n) {
        n = (n + 1) / 2;
        if (n > free) {
            g_SparkOldest = (g_SparkOldest + (n - free)) % kSparkCount;
            g_SparkCount = kSparkCount;
        } else {
            g_SparkCount += n;
        }
    } else {
        g_SparkCount += n;
    }
    tlUpdateModelView();
    TlVector view = *point;
    tlTransformToViewSpace(point, &view);
    for (int k = 0; k < n; ++k) {
        const int32_t i = g_SparkNext;
        Spark& sp = g_Sparks[i];
        sp.position = *point;
        // Each component varies by up to a quarter of the speed either way.
        sp.velocity.x = v->x + (tlRandFloat() - 0.5f) * speed * 0.5f;
        sp.velocity.y = v->y + (tlRandFloat() - 0.5f) * speed * 0.5f;
        sp.velocity.z = v->z + (tlRandFloat() - 0.5f) * speed * 0.5f;
        sp.life = kSparkLife;
        g_SparkLines[i].colour = 1;
        // Both ends start at the same point, so the line has no length until updateSparks moves
        // one of them.
        g_SparkLines[i].ends[0] = g_SparkLines[i].ends[1] = view;
        g_SparkNext = (g_SparkNext + 1) % kSparkCount;
    }
}

namespace {

// One line list of a run of the ring: {n = 1, colour, two points} per spark, then n = 0.
void drawSparkRun(int32_t first, int32_t count) {
    // Takes a run without a wrap, since it indexes straight from first; updateSparks splits the
    // ring for it.
    if (count <= 0) return;
    // The line layer copies the list as it queues it, so one list serves every frame.
    // Its size is known up front, so each spark's eight words are written in place.
    static std::vector<uint32_t> list;
    constexpr size_t kWordsPerSpark = 8;
    static_assert(2 + sizeof(SparkLine::ends) / 4 == kWordsPerSpark, "n, colour and two points");
    // Four sparks take 33 words, the last being the closing zero.
    list.resize(size_t(count) * kWordsPerSpark + 1);
    uint32_t* at = list.data();
    for (int32_t k = 0; k < count; ++k) {
        const SparkLine& line = g_SparkLines[first + k];
        at[0] = 1;
        at[1] = line.colour;
        std::memcpy(at + 2, line.ends, sizeof line.ends);
        at += kWordsPerSpark;
    }
    *at = 0;
    tlDrawLineStripsNoView(list.data());
}

} // namespace

// Ages, moves and draws the sparks. The start and count are taken beforehand because expiring
// sparks change both during the loop.
void updateSparks() {
    const int32_t total = g_SparkCount;
    const int32_t start = g_SparkOldest;
    tlUpdateModelView();
    for (int32_t k = 0; k < total; ++k) {
        const int32_t i = (start + k) % kSparkCount;
        Spark& sp = g_Sparks[i];
        if (--sp.life <= 0) {
            sp.life = 0;
            // Every spark starts with the same life, so those that expire are at the old end of
            // the ring, and moving that end by one drops exactly this slot.
            g_SparkOldest = (g_SparkOldest + 1) % kSparkCount;
            --g_SparkCount;
            continue;
        }
        const SegmentHit* hit = intersectGround(&sp.position, &sp.velocity, 0.0f);
        if (hit->attribute >= 0) {
            sp.position = hit->point;
            const TlVector& n = hit->normal;
            // Turns the speed along the normal around and keeps 0.8 of it: -1 into the ground
            // gains 1.8 and leaves at 0.8. The speed along the surface is unchanged.
            const float along = (sp.velocity.x * n.x + sp.velocity.y * n.y + sp.velocity.z * n.z) * -1.8f;
            sp.velocity = {sp.velocity.x + n.x * along, sp.velocity.y + n.y * along, sp.velocity.z + n.z * along};
        } else {
            sp.position = {sp.position.x + sp.velocity.x, sp.position.y + sp.velocity.y, sp.position.z + sp.velocity.z};
        }
        tlTransformToViewSpace(&sp.position, &g_SparkLines[i].ends[g_SparkToggle & 1]);
        sp.velocity.y -= 0.1366666f;
        sp.velocity = {sp.velocity.x * 0.95f, sp.velocity.y * 0.95f, sp.velocity.z * 0.95f};
        g_SparkLines[i].colour = kSparkColours[sp.life < kSparkLife ? sp.life : kSparkLife - 1];
    }
    if (g_SparkCount > 0 && !g_SparkTrailsSuppressed) {
        tlSetLineBlend(1, 4);
        tlSetLineWidth(2.0f);
        tlSetLineAuxValue(128.0f);
        const int32_t first = g_SparkOldest;
        // The live sparks may wrap past the end of the ring. In a ring of 100 with the oldest at
        // 98 and five alive, the runs would be 98 to 99 and 0 to 2; without a wrap the second run
        // is empty.
        const int32_t run = first + g_SparkCount <= kSparkCount ? g_SparkCount : kSparkCount - first;
        drawSparkRun(first, run);
        drawSparkRun(0, g_SparkCount - run);
    }
    g_SparkToggle ^= 1;
    // Suppression lasts for one update, so skipSparkTrails has to be called again for each frame
    // without trails. The sparks still move and age meanwhile.
    g_SparkTrailsSuppressed = 0;
}

void skipSparkTrails() { g_SparkTrailsSuppressed = 1; }

// ---------------------------------------------------------------- the flyer

void resetFlyerEvent() {
    g_Flyer = nullptr;
    g_FlyerDepartures = 0;
}

// Spawns the flyer when the player is in its area and keeps the target 1000 units ahead of the car
// and 200 above. On leaving the area the target becomes a fixed point and is not updated again.
void updateFlyerEvent() {
    const CarWork& car = g_CarWork;
    g_FlyerPlayerPoint = car.position;
    if (g_Flyer == nullptr && g_FlyerDepartures == 0 && car.areaIndex == kFlyerArea) {
        FlyerNode* f = reinterpret_cast<FlyerNode*>(set_event(sizeof(FlyerNode), flyerEvent));
        if (f == nullptr) return;
        f->position = kFlyerStart;
        f->velocity = {0.0f, 0.0f, 0.0f};
        f->basis = WorldBasis{{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        f->lift = kFlyerLift;
        f->spin = 0;
        f->heading = 0;
        g_Flyer = f;
        requestSE(266665, 0);
    }
    if (g_Flyer != nullptr && g_FlyerDepartures == 0) {
        const TlVector& fw = car.basis.forward;
        g_FlyerTarget = {car.position.x + fw.x * 1000.0f, car.position.y + fw.y * 1000.0f + 200.0f,
                         car.position.z + fw.z * 1000.0f};
        if (car.areaIndex != kFlyerArea) {
            g_FlyerDepartures = 1;
            g_FlyerTarget = {0.0f, 2000.0f, 0.0f};
        }
    }
}

namespace {

// One frame of flight: adjust the lift, lean towards the target, draw, turn towards the player,
// then move and keep clear of the ground. Drawing comes before the move, so the body appears at
// the last frame's position while the shadow uses the new one.
void flyerEvent(EventNode* node, void*) {
    FlyerNode* f = reinterpret_cast<FlyerNode*>(node);
    WorldBasis& b = f->basis;
    // Steers from where the present velocity would carry it in 120 frames, so it begins to brake
    // before it reaches the target.
    TlVector steer = {g_FlyerTarget.x - (f->position.x + f->velocity.x * 120.0f), 0.0f,
                      g_FlyerTarget.z - (f->position.z + f->velocity.z * 120.0f)};
    if (g_FlyerTarget.y > f->position.y)
        f->lift += 0.005f;
    else if (g_FlyerTarget.y < f->position.y - 50.0f)
        f->lift -= 0.005f;
    // Pulls the lift a tenth of the way back to hovering, so a steady climb levels off about 0.045
    // above kFlyerLift.
    f->lift += (kFlyerLift - f->lift) * 0.1f;
    if (f->lift < 0.0f) f->lift = 0.0f;
    float distance = effectLength(steer);
    TlVector dir = {0.0f, 0.0f, 0.0f};
    if (distance > 0.0f) dir = {steer.x / distance, 0.0f, steer.z / distance};
    if (distance > 500.0f) {
        // Far from the target it thrusts forward only when facing it to within about 45 degrees.
        if (dir.x * b.forward.x + dir.y * b.forward.y + dir.z * b.forward.z > 0.7f) {
            f->velocity = {f->velocity.x + b.forward.x, f->velocity.y + b.forward.y, f->velocity.z + b.forward.z};
            f->lift += 0.005f;
        }
        distance = 500.0f;
    }
    const TlVector w = {dir.x * distance * 0.002f - b.up.x, dir.y * distance * 0.002f + 1.0f - b.up.y,
                        dir.z * distance * 0.002f - b.up.z};
    TlVector axis{};
    tlVecCross(&b.up, &w, &axis);
    // From upright, a target 500 or more away gives a lean of 50 angle units per frame. At
    // distance 5 the result is 0.5, cut to 0, which also skips rotating about an axis of almost no
    // length.
    const int32_t lean = int32_t(effectLength(axis) * 50.0f);

    // Lean the body about the world axis up x w, then draw it with its heading and the rotor
    // with its spin.
    if (lean != 0) {
        TlMatrix frame = TlMatrixIdentity();
        const TlVector* rows[2] = {&b.up, &b.forward};
        for (int r = 0; r < 2; ++r) {
            frame.m[(r + 1) * 4 + 0] = rows[r]->x;
            frame.m[(r + 1) * 4 + 1] = rows[r]->y;
            frame.m[(r + 1) * 4 + 2] = rows[r]->z;
        }
        frame = TlMatrixProduct(frame, TlRotationAxis(axis, TlAngleToRadians(lean)));
        b.up = {frame.m[4], frame.m[5], frame.m[6]};
        b.forward = {frame.m[8], frame.m[9], frame.m[10]};
    }
    tlPushIdentity();
    loadBasisMatrix(&b, &f->position);
    tlRotateY(f->heading);
    tlDrawModel(kFlyerBodyModel, 1);
    // The spin is added to the heading already on the matrix, so the rotor turns and leans with
    // the body.
    tlRotateY(f->spin);
    tlDrawModel(kFlyerRotorModel, 1);
    tlPopMatrix(1);

    // The player in the flyer's body frame.
    const TlVector rel = {g_FlyerPlayerPoint.x - f->position.x, g_FlyerPlayerPoint.y - f->position.y,
                          g_FlyerPlayerPoint.z - f->position.z};
    TlVector right{};
    tlVecCross(&b.up, &b.forward, &right);
    const float bx = rel.x * right.x + rel.y * right.y + rel.z * right.z;
    const float bz = rel.x * b.forward.x + rel.y * b.forward.y + rel.z * b.forward.z;
    const int16_t a = int16_t(tlAtan2(-bx, bz));
    // Limits the turn to -4..4: an angle of 2048 gives 2, and anything past 4096 gives 4.
    const int32_t s = a > 4096 ? 4 : ((a < -4096 ? -4096 : a) >> 10);
    f->heading = int32_t(float(f->heading - s) * 0.98f);

    // Drag and fall come first, then the lift along the leaning up vector; its sideways part is
    // what moves the flyer across the ground.
    f->velocity = {f->velocity.x * 0.98f, f->velocity.y * 0.98f - 0.1666666f, f->velocity.z * 0.98f};
    f->velocity = {f->velocity.x + b.up.x * f->lift, f->velocity.y + b.up.y * f->lift,
                   f->velocity.z + b.up.z * f->lift};
    f->position = {f->position.x + f->velocity.x, f->position.y + f->velocity.y, f->position.z + f->velocity.z};

    const GroundInfo* g = getGroundInfo(&f->position, 40.0f);
    if (g->attribute >= 0) {
        if (f->position.y < g->height + 100.0f) f->lift += 0.01f;
        // Holds the flyer 15 above the ground and bounces it: a fall of -2 becomes 1.2, then 1.08
        // after the slowing.
        if (f->position.y < g->height + 15.0f) {
            f->position.y = g->height + 15.0f;
            if (f->velocity.y < 0.0f) f->velocity.y = -0.6f * f->velocity.y;
            f->velocity = {f->velocity.x * 0.9f, f->velocity.y * 0.9f, f->velocity.z * 0.9f};
        }
        tlPushIdentity();
        tlTranslate(f->position.x, g->height, f->position.z);
        const TlVector up = {0.0f, 1.0f, 0.0f};
        tlRotateVecToVec(&up, &g->normal);
        tlScale(20.0f, 20.0f, 20.0f);
        tlDrawModel(kFlyerShadowModel, 1);
        tlPopMatrix(1);
    }
    // The rotor speeds up with the lift; at hovering lift it gains 8391 units a frame.
    f->spin += int32_t(f->lift * 1000.0f + 8225.0f);

    if (g_FlyerDepartures != 0) {
        const float away = tlVecDistance(&f->position, &g_FlyerPlayerPoint);
        if (away > 2000.0f) requestSE(332201, 0);
        // The flyer ends once it is over 4000 from the player. The pointer is cleared with it,
        // while g_FlyerDepartures stays set.
        if (away > 4000.0f) {
            kill_event(node);
            g_Flyer = nullptr;
        }
    }
}

} // namespace
