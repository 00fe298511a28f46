/*
 * Runs the breakable roadside objects of the course, from the groups packed in the objects image
 * to the pieces they leave when hit. initRoadsideObjects builds the kind records and picks the
 * range of groups, then activateRoadsideObjects gives a near group an event and a block of free
 * slots. roadsideGroupEvent fills those slots from the group's linked records, steps each live
 * object through Physics and its break behaviour, and ends the group once it is far and empty. A
 * break either swaps the object's kind and model in its slot or spawns pieces, which run as events
 * of their own and outlive the group. The live pointer, the waiting flag and the collision slot of
 * each body must change together, or a stale one is read in a later step.
 */
#include "game/world/citylife/Roadside.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "game/core/EventList.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TlVectorOps.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/world/CarWork.h"
#include "game/world/CourseCollision.h"
#include "game/world/WorldMath.h"
#include "game/world/WorldSound.h"
#include "game/world/citylife/CityLifeTables.h"
#include "game/world/taxi/CarEffects.h"

namespace {

// mass divides the spin an impact gives in Physics, so it must stay above zero; behaviour selects
// the case in UpdateObject.
struct KindRow {
    int32_t sound;
    float mass;
    int32_t behaviour;
};
// Sound, mass and break behaviour by kind.
constexpr KindRow kKindRows[kRoadsideKinds] = {
    {786601, 30, kBreakNone},          {786601, 20, kBreakNone},         {786601, 40, kBreakNone},
    {786601, 60, kBreakNone},          {721065, 60, kBreakNone},         {721065, 200, kBreakNone},
    {786601, 60, kBreakSplitInTwo},    {786601, 120, kBreakNone},        {786601, 480, kBreakShatterByVariant},
    {721065, 60, kBreakNone},          {786601, 160, kBreakTop},         {852137, 300, kBreakSide},
    {721065, 300, kBreakNone},         {721065, 100, kBreakNone},        {721065, 600, kBreakShatterByTable},
    {721065, 300, kBreakSplitOffPart}, {786601, 1000, kBreakBurst},      {786601, 30, kBreakTarget},
    {786601, 10, kBreakNone},          {786601, 400, kBreakKnockedFlag}, {786601, 30, kBreakNone},
    {786601, 50, kBreakNone},          {721065, 60, kBreakNone},         {852137, 300, kBreakNone},
    {852137, 300, kBreakNone},         {786601, 100, kBreakNone},        {721065, 200, kBreakNone},
    {786601, 50, kBreakNone},
};

// The kinds' collision shapes come from the city life's tables; without them every kind
// stands on a rounded foot below its centre.
constexpr RoadsideKindPoint kDefaultFoot = {{0.0f, -3.0f, 0.0f}, 3, 3.0f};

// Starts true so that the first initRoadsideObjects copies the groups; cleared there once the copy
// is done.
bool g_rebuild = true;

// The records of the kinds' pieces and broken forms, one per part row of the tables, and
// each kind without its break behaviour for a piece that has no row of its own.
std::vector<RoadsideKind> g_partKinds;
// While this equals the current generation BuildKinds leaves g_partKinds alone, because live
// pieces hold raw pointers into that vector.
uint32_t g_partKindsFrom = 0; // the tables' generation they were made from
RoadsideKind g_plainKinds[kRoadsideKinds];

// Derives the bounding radius from the contact points, so it must run again after any change to
// them. The default foot, 3 below the centre with a rounding of 3, gives a radius of 6 and an
// inverseRadius of 2.5 / 36, about 0.069.
void FinishKind(RoadsideKind& k) {
    float r = 0.0f;
    for (int i = 0; i < k.pointCount; ++i) {
        const TlVector& p = k.points[i].local;
        float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Negative roundings mark discs in Physics and add nothing here, so such a point counts by
        // its own distance alone.
        if (k.points[i].rounding > 0.0f) d += k.points[i].rounding;
        r = std::max(r, d);
    }
    k.radius = r;
    // Despite the name this is 2.5 over the radius squared, the inverse inertia of a solid sphere
    // without its mass; Physics divides by the mass itself. A kind with no extent gets 0 instead
    // of a division by zero.
    k.inverseRadius = r > 0.0f ? 2.5f / (r * r) : 0.0f;
}

void TakeShape(RoadsideKind& k, const RoadsideShape* shape) {
    if (shape == nullptr) {
        k.points[0] = kDefaultFoot;
        k.pointCount = 1;
    } else {
        std::copy(std::begin(shape->points), std::end(shape->points), std::begin(k.points));
        k.pointCount = shape->pointCount;
    }
    FinishKind(k);
}

// Kind records are rewritten in place at each start, so pointers to them stay valid; the part
// records are rebuilt below under a stricter rule.
void BuildKinds() {
    const CityLifeTables* t = cityLifeTables();
    for (int i = 0; i < kRoadsideKinds; ++i) {
        RoadsideKind& k = RoadsideKinds[i];
        k = RoadsideKind{};
        // Angles run 65536 to the turn, as in TurnPiece, so 16384 lays kind 5 over by a quarter
        // turn.
        k.pitch = i == 5 ? 16384 : 0;
        k.breakBehaviour = kKindRows[i].behaviour;
        k.sound = kKindRows[i].sound;
        k.mass = kKindRows[i].mass;
        TakeShape(k, t != nullptr ? &t->shapes[size_t(i)] : nullptr);
        // Copied after the shape is taken, so the plain record has the same points, radius and
        // mass and differs in its break behaviour alone.
        g_plainKinds[i] = k;
        g_plainKinds[i].breakBehaviour = kBreakNone;
    }
    // Pieces of an earlier start may still point at these records: they are made again only
    // for new tables.
    if (cityLifeTablesGeneration() == g_partKindsFrom) return;
    g_partKindsFrom = cityLifeTablesGeneration();
    g_partKinds.clear();
    if (t == nullptr) return;
    // A piece or broken form weighs and sounds as the kind it came from and never breaks.
    for (const RoadsidePartRow& p : t->parts) {
        // Starting from the plain kind is what keeps a part from breaking again. Records are
        // pushed in the order of the table's rows, since Part finds them by row number.
        RoadsideKind k = g_plainKinds[p.kind];
        TakeShape(k, &t->shapes[size_t(p.shape)]);
        g_partKinds.push_back(k);
    }
}

// The record and model a part of a breaking object takes: its row of the tables, or the
// object's own kind (without its break) and model when the tables name none.
struct PartLook {
    const RoadsideKind* kind;
    uint32_t model;
};
// The role is the piece's index for pieces, or one of the form roles when the object itself
// changes. Both fallbacks return a record without a break, so a missing row still ends the
// breaking.
PartLook Part(const RoadsideObject* o, int role) {
    const RoadsidePartRow* p = roadsidePart(o->kindIndex, o->variant, role);
    const CityLifeTables* t = cityLifeTables();
    if (p == nullptr || t == nullptr) return {&g_plainKinds[o->kindIndex], o->model};
    const size_t row = size_t(p - t->parts.data());
    if (row >= g_partKinds.size()) return {&g_plainKinds[o->kindIndex], o->model};
    return {&g_partKinds[row], p->model};
}

// Sits directly behind its EventNode in the same allocation, which is why roadsideGroupEvent
// reaches it as node + 1.
struct GroupEvent {
    EventNode* node;
    int32_t group;
};

// The behaviour is copied because UpdateObject switches on the object's copy; setting kind alone
// would leave the old break active.
void TakeKind(RoadsideObject* o, const RoadsideKind* kind) {
    o->kind = kind;
    o->breakBehaviour = kind->breakBehaviour;
}

using tlvec::Add, tlvec::Cross, tlvec::Dot, tlvec::Length, tlvec::Scale, tlvec::Sub;
float DistanceToPlayer(const TlVector& p) { return Length(Sub(p, g_CarWork.position)); }

// Rodrigues' turn of v about the unit axis k by angle a.
TlVector Turn(const TlVector& v, const TlVector& k, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Add(Add(Scale(v, c), Scale(Cross(k, v), s)), Scale(k, Dot(k, v) * (1.0f - c)));
}

// The size is subtracted from the end rather than added to the address, so an address near the top
// of the 32-bit range cannot wrap round and pass the test.
bool ImageRange(uint32_t address, uint32_t bytes) {
    return address >= kRoadsideImageAddress && address <= kRoadsideImageAddress + kRoadsideImageBytes - bytes;
}

// The decoded form of a record in the image; next is the image address of the following record of
// the same group.
struct ObjectRecord {
    TlVector position;
    int32_t yaw;
    int16_t kind;
    int16_t variant;
    uint32_t next;
};

// An object record of the image; false for an address outside it.
bool ReadObject(uint32_t address, ObjectRecord* out) {
    // A zero address ends a group's list, so callers can follow next until this returns false.
    if (address == 0 || !ImageRange(address, kRoadsideObjectFileBytes)) return false;
    const auto* p = static_cast<const uint8_t*>(tlToHostAddress(address));
    // Values are assembled byte by byte as little-endian and copied into the float, which avoids
    // unaligned reads and type punning through a pointer.
    auto f32 = [](const uint8_t* q) {
        const uint32_t b = zv::emu::LoadLE32(q);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    };
    out->position = {f32(p), f32(p + 4), f32(p + 8)};
    out->yaw = int32_t(zv::emu::LoadLE32(p + 12));
    out->kind = int16_t(p[16] | p[17] << 8);
    out->variant = int16_t(p[18] | p[19] << 8);
    out->next = zv::emu::LoadLE32(p + 20);
    return true;
}

// The groups' places again, packed: the activation walk measures every group each frame
// and reads a group's whole record only for one near enough to go live.
TlVector g_groupPlaces[kRoadsideGroups];
// Per group, whether it has objects and none of them live: the one thing the activation
// walk asks of a group's record besides its place, kept packed beside the places.
bool g_groupWaiting[kRoadsideGroups];

// Must be called after any change to a group's count or live pointer, since the activation walk
// trusts the packed flag and does not look at the record.
void MarkWaiting(int group) {
    const RoadsideGroup& g = RoadsideGroups[group];
    g_groupWaiting[group] = g.count > 0 && g.live == nullptr;
}

// Each group is reset first, so with no image at all every group ends up empty. Leaves the waiting
// flags stale; initRoadsideObjects refreshes them after its own changes.
void CopyGroups() {
    const auto* base = static_cast<const uint8_t*>(tlToHostAddress(kRoadsideImageAddress));
    for (int g = 0; g < kRoadsideGroups; ++g) {
        RoadsideGroup& out = RoadsideGroups[g];
        out = RoadsideGroup{};
        g_groupPlaces[g] = out.position;
        if (base == nullptr) continue;
        const uint8_t* p = base + size_t(g) * kRoadsideGroupFileBytes;
        float xyz[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t b = zv::emu::LoadLE32(p + 4 * k);
            std::memcpy(&xyz[k], &b, 4);
        }
        out.position = {xyz[0], xyz[1], xyz[2]};
        g_groupPlaces[g] = out.position;
        const int16_t count = int16_t(p[16] | p[17] << 8);
        const uint32_t first = zv::emu::LoadLE32(p + 20);
        // A group whose list starts outside the image is taken as empty.
        const bool usable = count > 0 && ImageRange(first, kRoadsideObjectFileBytes);
        // Caps the count at the number of records the whole image could hold, so a bad count
        // cannot ask for an outsized block. Zero and negative counts become 0.
        out.count = usable ? std::min<int>(count, int(kRoadsideImageBytes / kRoadsideObjectFileBytes)) : 0;
        out.firstObject = usable ? first : 0;
    }
}

RoadsideObject* Slot(RoadsideGroup& g, int i) { return g.live + i; }

// Also stops any spin, so a piece turned through here loses what it inherited from its object.
void Orient(RoadsideObject* o, int32_t pitch, int32_t yaw) {
    WorldBasis b{};
    basisFromAngles(&b, pitch, yaw, 0);
    o->basis.forward = b.forward;
    o->basis.up = b.up;
    o->basis.angularVelocity = {0.0f, 0.0f, 0.0f};
}

// The caller must have checked that the record's kind is in range, as it indexes the kind table
// directly.
void CreateObject(RoadsideObject* o, const ObjectRecord& r) {
    *o = RoadsideObject{};
    const RoadsideKind& kind = RoadsideKinds[r.kind];
    o->body.position = r.position;
    // The body points into the object itself, so an object copied elsewhere needs this pointer set
    // anew, as Piece does.
    o->body.basis = &o->basis;
    TakeKind(o, &kind);
    o->kindIndex = r.kind;
    o->variant = r.variant;
    o->model = roadsideModel(r.kind, r.variant);
    Orient(o, kind.pitch, r.yaw);
    const int k = r.kind;
    // These kinds start at rest and stay exactly where the record puts them until a contact sets
    // them moving; the others drop onto the ground from their first step.
    o->state = (k == 7 || k == 16 || k == 17 || k == 19 || k == 20) ? kRoadsideResting : kRoadsideMoving;
    registerCollisionBody(&o->body, roadsideCategory(k));
}

void Draw(const RoadsideObject* o) {
    if (o->model == 0) return;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    const WorldBasis b{o->basis.forward, o->basis.up, {}};
    const TlMatrix m = basisMatrix(&b, &o->body.position);
    tlPushMatrix(&m);
    tlDrawModelAt(o->model);
    tlPopMatrix(1);
    tlUpdateModelView();
}

// `distance`: the object's distance from the player, taken this frame before anything moved
// it (every test of the frame reads the same one).
void Physics(RoadsideObject* o, float distance) {
    // Angular velocity is a turn in radians per step about its own direction. The object is turned
    // and drawn before the resting test, so a resting one still shows, and a moving one is drawn
    // where it stood before this step's move.
    TlVector& w = o->basis.angularVelocity;
    const float spin = Length(w);
    if (spin > 0.001f) {
        const TlVector k = Scale(w, 1.0f / spin);
        o->basis.forward = Turn(o->basis.forward, k, spin);
        o->basis.up = Turn(o->basis.up, k, spin);
    }
    if (distance < 1000.0f) Draw(o);
    if (o->state == kRoadsideResting) return;
    TlVector& v = o->body.velocity;
    v = Scale(v, 0.98f);
    w = Scale(w, 0.96f);
    // Gravity against the 2 percent drag settles at a fall of about 8.33 per step, where 0.02
    // times the speed equals 1/6.
    v.y -= 1.0f / 6.0f;
    o->body.position = Add(o->body.position, v);
    pushOutOfWalls(&o->body.position, o->kind->radius);

    const TlVector up = o->basis.up;
    const TlVector down{0.0f, -1.0f, 0.0f};
    int weights = 0;
    float deepest = 0.0f;
    TlVector sum{0.0f, 0.0f, 0.0f};
    int hits = 0;
    TlVector normal{0.0f, 1.0f, 0.0f};
    // Taken after the turn above, so that the contact points use the same orientation as up and
    // forward.
    const TlVector right = Cross(o->basis.up, o->basis.forward);
    for (int i = 0; i < o->kind->pointCount; ++i) {
        const RoadsideKindPoint& kp = o->kind->points[i];
        TlVector p = Add(o->body.position, Add(Add(Scale(right, kp.local.x), Scale(up, kp.local.y)),
                                               Scale(o->basis.forward, kp.local.z)));
        // Non-negative rounding is a ball: its lowest point lies straight below. Points above the
        // object's centre are skipped, so a foot turned upwards cannot touch the ground.
        if (kp.rounding >= 0.0f) {
            p.y -= kp.rounding;
            if (p.y > o->body.position.y) continue;
        } else {
            // The lowest point of a disc about the up axis.
            TlVector across = Sub(down, Scale(up, Dot(down, up)));
            const float len = Length(across);
            if (len > 0.0f) p = Add(p, Scale(across, -kp.rounding / len));
        }
        const GroundInfo* g = getGroundInfo(&p, 10.0f);
        if (g == nullptr || g->attribute < 0 || p.y >= g->height) continue;
        weights += kp.weight;
        hits += 1;
        // Contact points are averaged for the lever arm, while the normal and the lift come from
        // the deepest one.
        sum = Add(sum, p);
        if (g->height - p.y > deepest) {
            deepest = g->height - p.y;
            normal = g->normal;
        }
    }
    if (hits == 0) return;
    // Lifts the object by the greatest depth so that no tested point stays under the height found
    // for it; the lever arm below is taken from the lifted centre.
    o->body.position.y += deepest;
    const TlVector r = Sub(Scale(sum, 1.0f / float(hits)), o->body.position);
    const TlVector n = normal;
    // The velocity of the contact itself: the body's motion plus what its spin adds at that lever
    // arm.
    const TlVector cv = Add(v, Cross(w, r));
    const float along = Dot(cv, n);
    if (along > 0.0f) {
        // Already leaving the ground, so the state goes back to moving and the count of bounces
        // starts over.
        o->state = kRoadsideMoving;
    } else if (o->state > 2) {
        // Past the bounces the contact's velocity is cancelled instead of reflected, which lets
        // the object roll over onto its feet.
        v = Sub(v, cv);
        w = Add(w, Scale(Cross(r, cv), -1.0f / 3.0f / o->kind->mass));
        // Settling needs a total contact weight above 2. The default foot weighs 3 and is enough
        // alone; lighter points must touch together.
        if (weights > 2) {
            w = Scale(w, 0.9f);
            o->state = kRoadsideSettling;
        }
    } else {
        // A factor of 1.6 returns 60 percent of the approach speed. For a centred hit at 5 into
        // the ground, along is -5 and j is 8, so the object leaves at 3.
        const float j = -1.6f * along;
        const TlVector rAcross = Sub(r, Scale(n, Dot(r, n)));
        const float s = Length(rAcross);
        // The farther the normal's line passes from the centre, the more of the impulse becomes
        // spin. With a radius of 6 and an offset of 3, s * k is about 0.21, leaving 79 percent for
        // the linear part.
        const float k = o->kind->inverseRadius;
        // One percent of the sliding velocity, taken off as friction and turned into spin by the
        // same lever arm.
        const TlVector t = Scale(Sub(cv, Scale(n, along)), 0.01f);
        v = Sub(Add(v, Scale(n, j * (1.0f - s * k))), t);
        w = Add(w, Cross(r, Sub(Scale(n, j * s * k / o->kind->mass), t)));
        // The state doubles as a bounce counter: each bounce raises it by one until the test above
        // 2 picks the settling branch.
        o->state += 1;
    }
}

// Measures a jump in velocity against the stored previousVelocity. Gravity adds at most 1/6 per
// step, so where that is refreshed each step, free fall stays far below the threshold of 2.
bool Hit(const RoadsideObject* o, float* difference = nullptr) {
    const float d = Length(Sub(o->body.velocity, o->previousVelocity));
    if (difference) *difference = d;
    return d > 2.0f;
}
// An up.y of 0.7 is a lean of about 45.6 degrees from upright.
bool Tilted(const RoadsideObject* o) { return o->basis.up.y < 0.7f; }
bool Touched(const RoadsideObject* o) { return o->body.contactMask != 0; }

// Call it after the pieces are made. The slot is left broken rather than free, so
// roadsideGroupEvent does not refill it while the group lives.
void Break(RoadsideObject* o) {
    unregisterCollisionBody(&o->body);
    o->state = kRoadsideBroken;
}

// A piece: a copy of the object as it was, offset along one of its axes, with the record
// and model of its part.
RoadsidePiece* Piece(const RoadsideObject* o, const TlVector& offset, EventCallback callback, int role) {
    // Returns null when no event is to be had; the break then goes on without that piece, so
    // callers must test the result before using it.
    EventNode* node = set_event(sizeof(EventNode) + sizeof(RoadsidePiece), callback);
    if (node == nullptr) return nullptr;
    auto* piece = new (node + 1) RoadsidePiece{};
    piece->node = node;
    piece->object = *o;
    RoadsideObject& p = piece->object;
    // The copy still holds the object's collision slot; clearing it before registering keeps the
    // two bodies from sharing one. Velocity and spin are kept, so the piece flies on as the object
    // did.
    p.body.slot = nullptr;
    p.body.basis = &p.basis;
    p.body.position = Add(o->body.position, offset);
    const PartLook look = Part(o, role);
    TakeKind(&p, look.kind);
    p.model = look.model;
    p.state = kRoadsideMoving;
    registerCollisionBody(&p.body, 16);
    return piece;
}

// Steps a piece in its own event, with no contact wake-up or break behaviour of the kind
// UpdateObject adds.
void PieceStep(EventNode* node, bool resting) {
    auto* piece = reinterpret_cast<RoadsidePiece*>(node + 1);
    RoadsideObject& o = piece->object;
    const float distance = DistanceToPlayer(o.body.position);
    if (distance > 1800.0f) {
        // The body lives inside the node's memory, so it has to leave the collision list before
        // the node is killed.
        unregisterCollisionBody(&o.body);
        kill_event(node);
        return;
    }
    Physics(&o, distance);
    if (o.state == kRoadsideSettling && Length(o.basis.angularVelocity) < 0.001f) {
        o.body.velocity = o.basis.angularVelocity = {0.0f, 0.0f, 0.0f};
        o.state = kRoadsideResting;
    }
    // Once a resting piece lies still it changes to the shapeless category; testing the current
    // category keeps the call from repeating every step.
    if (resting && o.state == kRoadsideResting && Length(o.basis.angularVelocity) < 0.02f && o.body.slot != nullptr &&
        o.body.slot->category != kShapelessCategory)
        setCollisionCategory(&o.body, kShapelessCategory);
}

// A place in the object's frame (across, up, along) as a world offset.
TlVector InFrame(const RoadsideObject* o, const TlVector& local) {
    const TlVector across = Cross(o->basis.up, o->basis.forward);
    return Add(Add(Scale(across, local.x), Scale(o->basis.up, local.y)), Scale(o->basis.forward, local.z));
}

// Turns a piece about its own up axis.
void TurnPiece(RoadsidePiece* p, int32_t yaw) {
    // The mask wraps negative angles: -16384 becomes 49152, three quarters of a turn. A null piece
    // is accepted so that Piece's result can be passed straight in.
    if (p == nullptr || (yaw & 0xFFFF) == 0) return;
    BodyBasis& b = p->object.basis;
    b.forward = Turn(b.forward, b.up, float(yaw & 0xFFFF) * 6.2831853f / 65536.0f);
}

// Pieces placed and turned from the per-variant place table (kinds 8 and 14); a piece the
// table has no place for starts at the object's centre.
void Pieces(RoadsideObject* o, int count) {
    for (int i = 0; i < count; ++i) {
        const RoadsidePlace* place = roadsidePiecePlace(o->variant, i);
        const TlVector offset = place != nullptr ? InFrame(o, place->offset) : TlVector{0.0f, 0.0f, 0.0f};
        TurnPiece(Piece(o, offset, restingPieceEvent, i), place != nullptr ? place->yaw : 0);
    }
}

// The object takes a broken form: another record and model, kept in its slot.
void TakeForm(RoadsideObject* o, int role) {
    // Replaces the break behaviour along with the kind, so the broken form does not break a second
    // time.
    const PartLook look = Part(o, role);
    TakeKind(o, look.kind);
    o->model = look.model;
}

// updateRoadsideObject with the distance the group's step has taken already.
void UpdateObject(RoadsideObject* o, float distance);

} // namespace

RoadsideKind RoadsideKinds[kRoadsideKinds];
RoadsideGroup RoadsideGroups[kRoadsideGroups];
float RoadsideActivation = 1800.0f;
// Larger than the activation distance, so an object near the edge is not dropped and created again
// on alternate steps.
float RoadsideDeactivation = 2000.0f;
int32_t RoadsideFirstGroup = 0;
// One past the last group of the course: the walk covers RoadsideFirstGroup up to but not
// including this.
int32_t RoadsideEndGroup = 0;
int32_t RoadsideTargetFlags[kRoadsideTargets] = {};
int32_t RoadsideTargetsLeft = kRoadsideTargets;
int32_t RoadsideKnockedFlag = 0;
int32_t RoadsideTargetFreeze = 0;

void requestRoadsideRebuild() { g_rebuild = true; }

int roadsideCategory(int kind) {
    switch (kind) {
    case 7:
    case 8:
    case 10:
    case 14: return 17;
    case 9:
    case 13:
    case 17:
    case 18: return 16;
    case 11:
    case 12:
    case 15:
    case 16: return 18;
    case 19: return 19;
    case 20: return 20;
    default: return 16;
    }
}

// The tables must be loaded before BuildKinds reads their shapes and parts, and the waiting flags
// are set last because they depend on counts and live pointers changed on the way.
void initRoadsideObjects() {
    loadCityLifeTables();
    BuildKinds();
    const bool arena = course_kind == COURSE_ARENA;
    const bool unlimited = arena && mini_game_number != 9;
    // A distance this large puts every group of the range in reach at once and keeps its objects
    // from being dropped; mini game 9 keeps the normal distances.
    RoadsideActivation = unlimited ? 3.4e37f : 1800.0f;
    RoadsideDeactivation = unlimited ? 3.4e37f : 2000.0f;
    // Copied again for every new objects image, not only once: a course change would
    // otherwise keep the first course's groups.
    if (g_rebuild) {
        CopyGroups();
        g_rebuild = false;
    }
    // Pointers are simply cleared, so group events of an earlier start must be gone by now:
    // roadsideGroupEvent reads its slots through live.
    for (RoadsideGroup& g : RoadsideGroups) {
        g.live = nullptr;
        g.event = nullptr;
    }
    if (course_kind == COURSE_ARCADE) {
        RoadsideFirstGroup = 0;
        RoadsideEndGroup = 58;
        // Empties the copied record, which stays empty until CopyGroups runs again.
        RoadsideGroups[24].count = 0;
        RoadsideGroups[24].firstObject = 0;
    } else if (course_kind == COURSE_ORIGINAL) {
        RoadsideFirstGroup = 0;
        RoadsideEndGroup = 63;
    } else {
        struct Range {
            int game, first, end;
        } const ranges[] = {{1, 1, 3}, {3, 0, 1}, {8, 3, 4}, {9, 4, 10}, {14, 10, 24}};
        RoadsideFirstGroup = 24;
        RoadsideEndGroup = 58;
        // Ends are exclusive: mini game 9 takes groups 4 to 9. A game not listed keeps 24 to 57.
        for (const Range& r : ranges)
            if (mini_game_number == r.game) {
                RoadsideFirstGroup = r.first;
                RoadsideEndGroup = r.end;
            }
    }
    for (int i = 0; i < kRoadsideGroups; ++i) MarkWaiting(i);
}

// Makes a group live with free slots but creates no objects; roadsideGroupEvent does that from its
// first step. If either allocation fails the group stays waiting and is tried again on the next
// call.
void activateRoadsideObjects() {
    if (course_kind == COURSE_ORIGINAL) {
        const bool enclosed = g_PlayerLowAreaFlag != 0;
        RoadsideActivation = enclosed ? 1000.0f : 1800.0f;
        RoadsideDeactivation = enclosed ? 1200.0f : 2000.0f;
    }
    for (int i = RoadsideFirstGroup; i < RoadsideEndGroup && i < kRoadsideGroups; ++i) {
        // Both tests only read, and both from packed arrays: whether the group waits first,
        // which spares the places of the groups that are live.
        if (!g_groupWaiting[i] || DistanceToPlayer(g_groupPlaces[i]) >= RoadsideActivation) continue;
        RoadsideGroup& g = RoadsideGroups[i];
        EventNode* node = set_event(sizeof(EventNode) + sizeof(GroupEvent), roadsideGroupEvent);
        if (node == nullptr) continue;
        // Eight zeroed bytes come first, then one slot per object; live points past them while the
        // node keeps the start of the block.
        void* block = event_heap_alloc(size_t(g.count) * sizeof(RoadsideObject) + 8);
        if (block == nullptr) {
            kill_event(node);
            continue;
        }
        std::memset(block, 0, 8);
        node->children = block;
        auto* e = new (node + 1) GroupEvent{node, i};
        (void)e;
        g.live = reinterpret_cast<RoadsideObject*>(static_cast<uint8_t*>(block) + 8);
        g.event = node;
        MarkWaiting(i);
        for (int s = 0; s < g.count; ++s) {
            RoadsideObject* o = new (Slot(g, s)) RoadsideObject{};
            o->state = kRoadsideFree;
        }
    }
}

// Steps the live objects first, then either fills free slots while the group is near or ends the
// group once it is far and has nothing active.
void roadsideGroupEvent(EventNode* node, void*) {
    auto* e = reinterpret_cast<GroupEvent*>(node + 1);
    RoadsideGroup& g = RoadsideGroups[e->group];
    int active = 0;
    for (int s = 0; s < g.count; ++s) {
        RoadsideObject* o = Slot(g, s);
        if (o->state < 0) continue;
        const float distance = DistanceToPlayer(o->body.position);
        if (distance > RoadsideDeactivation) {
            unregisterCollisionBody(&o->body);
            // A freed slot can be filled again from its record, so an object that had taken a
            // broken form comes back whole.
            o->state = kRoadsideFree;
            continue;
        }
        UpdateObject(o, distance);
        ++active;
    }
    const float d = DistanceToPlayer(g.position);
    if (d < RoadsideActivation && active < g.count) {
        const bool game = is_real_game();
        uint32_t address = g.firstObject;
        // Slots and records are walked in step, so slot s belongs to the s-th record of the list.
        // In the real game the walk stops at the first free slot: a new group of four fills over
        // four steps, which spreads the cost.
        for (int s = 0; s < g.count; ++s) {
            ObjectRecord r{};
            const bool has = ReadObject(address, &r);
            RoadsideObject* o = Slot(g, s);
            if (o->state == kRoadsideFree) {
                if (has && r.kind >= 0 && r.kind < kRoadsideKinds) CreateObject(o, r);
                if (game) break;
            }
            if (!has) break;
            address = r.next;
        }
    } else if (d >= RoadsideActivation && active == 0) {
        // Live is cleared before MarkWaiting so that the group can be activated again. It then
        // starts with every slot free, and objects broken earlier return.
        g.live = nullptr;
        g.event = nullptr;
        MarkWaiting(e->group);
        kill_event(node);
    }
}

void updateRoadsideObject(RoadsideObject* o) {
    // An object filled in by hand may have had its kind set directly.
    o->breakBehaviour = o->kind->breakBehaviour;
    UpdateObject(o, DistanceToPlayer(o->body.position));
}

namespace {

// A contact wakes the object before anything else, so even one resting far away is stepped. The
// break test comes after Physics and so sees this step's ground impact as well.
void UpdateObject(RoadsideObject* o, float distance) {
    if (o->body.contactMask != 0) {
        o->state = kRoadsideMoving;
        if ((o->body.contactMask & 1u) != 0 && o->model != kRoadsideQuietModel && o->body.impactImpulse > 0.01f)
            requestSE(o->kind->sound, 1);
    }
    if (o->state == kRoadsideSettling && Length(o->basis.angularVelocity) < 0.001f) {
        o->body.velocity = o->basis.angularVelocity = {0.0f, 0.0f, 0.0f};
        o->state = kRoadsideResting;
    }
    if (o->state == kRoadsideResting && distance > 1000.0f) return;
    Physics(o, distance);
    // A resting object neither moves nor breaks: a target knocked over after the run ended
    // and lying still would otherwise ask for its knock sound every frame.
    if (o->state == kRoadsideResting) return;
    switch (o->breakBehaviour) {
    case kBreakSplitInTwo: splitInTwo(o); break;
    case kBreakShatterByVariant: shatterByVariant(o); break;
    case kBreakTop: breakTop(o); break;
    case kBreakSide: breakSide(o); break;
    case kBreakShatterByTable: shatterByTable(o); break;
    case kBreakSplitOffPart: splitOffPart(o); break;
    case kBreakBurst: burstIntoPieces(o); break;
    case kBreakTarget: hitTarget(o); break;
    case kBreakKnockedFlag: raiseKnockedFlag(o); break;
    default: break;
    }
}

} // namespace

// The halves start 1.8 to either side of the centre along forward. Reversing forward with up
// unchanged turns the second half round by 180 degrees.
void splitInTwo(RoadsideObject* o) {
    if (Hit(o)) {
        const TlVector axis = o->basis.forward;
        Piece(o, Scale(axis, 1.8f), restingPieceEvent, 0);
        if (RoadsidePiece* p = Piece(o, Scale(axis, -1.8f), restingPieceEvent, 1))
            p->object.basis.forward = Scale(p->object.basis.forward, -1.0f);
        Break(o);
        return;
    }
    o->previousVelocity = o->body.velocity;
}

// Any contact is enough here, however gentle. Variants up to 2 give three pieces and the higher
// ones eight.
void shatterByVariant(RoadsideObject* o) {
    if (!Touched(o)) return;
    Pieces(o, o->variant <= 2 ? 3 : 8);
    Break(o);
}

void breakTop(RoadsideObject* o) {
    if (Hit(o) || Tilted(o)) {
        // The piece is the lower part and the slot keeps the top. It must be made first, because
        // Piece copies the position and looks up the kind and model before they change.
        Piece(o, Scale(o->basis.up, -8.0f), restingPieceEvent, 0);
        o->body.position = Add(o->body.position, Scale(o->basis.up, 11.0f));
        TakeForm(o, kRoadsideFormRole);
        o->previousVelocity = o->body.velocity;
        return;
    }
    o->previousVelocity = o->body.velocity;
}

void breakSide(RoadsideObject* o) {
    if (!Hit(o)) return;
    Piece(o, Scale(o->basis.up, 12.0f), restingPieceEvent, 0);
    const TlVector side = Cross(o->basis.up, o->basis.forward);
    // The velocity jump is compared with up cross forward. With up (0,1,0) and forward (0,0,1)
    // that is +x, so a jump of 3 along +x takes the first form and one along -x the second.
    const bool fromLeft = Dot(Sub(o->body.velocity, o->previousVelocity), side) > 0.0f;
    TakeForm(o, fromLeft ? kRoadsideFormRole : kRoadsideSecondFormRole);
    o->previousVelocity = o->body.velocity;
}

void shatterByTable(RoadsideObject* o) {
    if (!Touched(o)) return;
    Pieces(o, roadsideShatterCount(o->variant));
    Break(o);
}

// The reverse of breakTop: the piece leaves upwards and the slot keeps the lower part, moved down
// by 8.
void splitOffPart(RoadsideObject* o) {
    if (!Hit(o)) return;
    Piece(o, Scale(o->basis.up, 8.0f), restingPieceEvent, 0);
    o->body.position = Add(o->body.position, Scale(o->basis.up, -8.0f));
    TakeForm(o, kRoadsideFormRole);
    o->previousVelocity = o->body.velocity;
}

// Without tables every piece starts at the object's centre, and the random push on each axis alone
// drives them apart. They run under pieceEvent, so they keep their collision category when they
// come to rest.
void burstIntoPieces(RoadsideObject* o) {
    if (!Hit(o)) return;
    const CityLifeTables* t = cityLifeTables();
    for (int i = 0; i < kRoadsidePieceSlots; ++i) {
        const RoadsidePlace place = t != nullptr ? t->burst[i] : RoadsidePlace{};
        RoadsidePiece* p = Piece(o, InFrame(o, place.offset), pieceEvent, i);
        if (p == nullptr) continue;
        // From the fifth piece on the orientation is set afresh, which also drops the inherited
        // spin; the first four keep the object's own.
        if (i >= 4) Orient(&p->object, 57527, place.yaw);
        TlVector& v = p->object.body.velocity;
        v.x += float(worldRand()) / 32768.0f - 0.5f;
        v.y += float(worldRand()) / 32768.0f - 0.5f;
        v.z += float(worldRand()) / 32768.0f - 0.5f;
        if ((worldRand() & 3) != 0) spawnWheelPuff(&p->object.body.position, &v, 2);
    }
    Break(o);
}

// Targets are numbered from 1 by variant. The object stays whole; its flag makes later calls
// return early, so a target counts down once. While frozen neither flag nor count changes, though
// the sound is still requested.
void hitTarget(RoadsideObject* o) {
    const int target = o->variant;
    if (target < 1 || target > kRoadsideTargets || RoadsideTargetFlags[target - 1] != 0) return;
    float difference = 0.0f;
    if (Hit(o, &difference) || Tilted(o)) {
        if (RoadsideTargetFreeze == 0) {
            RoadsideTargetFlags[target - 1] = 1;
            --RoadsideTargetsLeft;
        }
        requestSE(difference > 5.0f ? 4009 : 200617, 0);
        return;
    }
    o->previousVelocity = o->body.velocity;
}

// The flag stays up until clearKnockedFlag, so a caller may poll it later than the step of the
// hit.
void raiseKnockedFlag(RoadsideObject* o) {
    if (Hit(o) || Tilted(o)) {
        RoadsideKnockedFlag = 1;
        return;
    }
    o->previousVelocity = o->body.velocity;
}

void restingPieceEvent(EventNode* node, void*) { PieceStep(node, true); }
void pieceEvent(EventNode* node, void*) { PieceStep(node, false); }

// Resets the counters and lifts the freeze but leaves the objects as they lie.
void resetTargets() {
    std::fill(std::begin(RoadsideTargetFlags), std::end(RoadsideTargetFlags), 0);
    RoadsideTargetsLeft = kRoadsideTargets;
    RoadsideTargetFreeze = 0;
}
int getRemainingTargets() { return RoadsideTargetsLeft; }
// Takes the same numbering from 1 as hitTarget; a number outside the range reads as not broken.
int isTargetBroken(int target) {
    return target >= 1 && target <= kRoadsideTargets ? RoadsideTargetFlags[target - 1] : 0;
}
void clearKnockedFlag() { RoadsideKnockedFlag = 0; }
int getKnockedFlag() { return RoadsideKnockedFlag; }
