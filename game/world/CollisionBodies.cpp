// Collision bodies: the pool, the category pairs and the per-frame pass.
#include "game/world/CollisionBodies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "game/core/EventList.h"
#include "game/menus/MenuEngine.h"
#include "game/world/taxi/CarEffects.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/world/CourseCollision.h"

CollisionBody CollisionBodyPool[kCollisionSlots];
CollisionCategoryList CollisionLists[kCollisionLists];
int32_t CollisionBodyTotal = 0;
CollisionBox CollisionBoxes[kBoxCategories];
BodyWallOutline BodyWallOutlines[kBoxCategories];
TlVector LastScrapePoint = {0, 0, 0};

const int32_t* RowEntries = nullptr;
const int32_t* RowStarts = nullptr;
const int32_t* RowCounts = nullptr;
int32_t RowCount = 0;
const void* BuiltinModelTextureList = nullptr;
uintptr_t BuiltinModels[4] = {};

// Near radius, bounding radius (boxes: from the box), mass, restitution, inverse mass
// (boxes: 1 / mass once the box is built), friction, mask, no-self.
CollisionCategory CollisionCategories[kCollisionCategories] = {
    {45, 0, 2500, 1.0f, 1, 0.7f, 0x3, 0},       {80, 0, 1500, 0.8f, 1, 0.333333f, 0x3, 0},
    {80, 0, 1600, 0.8f, 1, 0.333333f, 0x3, 0},  {80, 0, 1600, 0.8f, 1, 0.333333f, 0x3, 0},
    {90, 0, 1600, 0.8f, 1, 0.333333f, 0x3, 0},  {85, 0, 1700, 0.8f, 1, 0.333333f, 0x3, 0},
    {85, 0, 2400, 0.8f, 1, 0.333333f, 0x3, 0},  {80, 0, 1600, 0.8f, 1, 0.333333f, 0x3, 0},
    {85, 0, 2500, 0.8f, 1, 0.333333f, 0x3, 0},  {90, 0, 4000, 0.8f, 1, 0.333333f, 0x3, 0},
    {100, 0, 8000, 0.8f, 1, 0.333333f, 0x2, 0}, {80, 0, 8000, 0.8f, 1, 0.333333f, 0x1, 0},
    {120, 0, 8000, 0.8f, 1, 0.333333f, 0x3, 0}, {100, 0, 8000, 0.8f, 1, 0.333333f, 0x3, 0},
    {160, 0, 8000, 0.8f, 1, 0.333333f, 0x3, 1}, {0, 0.4f, 60, 0.8f, 1, 0.333333f, 0x3, 0},
    {0, 6, 30, 0.8f, 1, 0.333333f, 0x3, 0},     {0, 12, 60, 0.8f, 1, 0.333333f, 0x3, 0},
    {0, 9, 1000, 0.8f, 1, 0.333333f, 0x3, 0},   {0, 21, 3000, 0.8f, 1, 0.333333f, 0x3, 0},
    {0, 4, 30, 0.8f, 1, 0.333333f, 0x3, 0},
};

const BoxShape kTrafficBoxShapes[kBoxCategories] = {
    {10, 11, 23.5f, -30},
    {8, 14, 19.7f, -20.3f},
    {9.05f, 14.21f, 23.97f, -26.45f},
    {9.4f, 15.1f, 24.65f, -29.35f},
    {9.4f, 15.1f, 30.65f, -35.35f},
    {9.3f, 15, 22.5f, -24.5f},
    {9.4f, 19, 23, -27},
    {9.02f, 14.96f, 23.1f, -25.08f},
    {9.4f, 18.87f, 21.47f, -24.57f},
    {11.55f, 28, 30.3f, -34.7f},
    {16, 45, 43, -44.2f},
    {16, 44, 112.3f, -24.7f},
    {12.53f, 32.96f, 55.17f, -70.93f},
    {13, 35, 42, -42},
    {12.5f, 36, 80, -80},
};

const BoxShape kPlayerBoxShapes[kPlayerShapes] = {
    {10, 11, 23.5f, -30},      {9.5f, 10.5f, 23.5f, -29.5f}, {9.3f, 10.5f, 22.5f, -27.4f},
    {9.5f, 11.7f, 22.6f, -28}, {9, 8.5f, 20, -21},
};

namespace {

struct PairParams {
    float contact;
    float nearA;
    float nearB;
    float test;
    float q; // mass(b) / (mass(a) + mass(b))
};
bool builtOnce = false;

const TlVector kZero = {0, 0, 0};

TlVector add(const TlVector& a, const TlVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TlVector sub(const TlVector& a, const TlVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TlVector scale(const TlVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const TlVector& a, const TlVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TlVector cross(const TlVector& a, const TlVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const TlVector& a) { return std::sqrt(dot(a, a)); }

// An object's frame: right = up x forward, up, forward (a body without a basis faces +z).
struct Frame {
    TlVector right, up, forward, origin;
    TlVector toWorld(const TlVector& l) const {
        return add(origin, add(add(scale(right, l.x), scale(up, l.y)), scale(forward, l.z)));
    }
    TlVector dirToWorld(const TlVector& l) const {
        return add(add(scale(right, l.x), scale(up, l.y)), scale(forward, l.z));
    }
    TlVector toLocal(const TlVector& w) const {
        const TlVector d = sub(w, origin);
        return {dot(d, right), dot(d, up), dot(d, forward)};
    }
};
Frame frameOf(const CollisionObject* o) {
    Frame f;
    f.origin = o->position;
    if (o->basis != nullptr) {
        f.forward = o->basis->forward;
        f.up = o->basis->up;
    } else {
        f.forward = {0, 0, 1};
        f.up = {0, 1, 0};
    }
    f.right = cross(f.up, f.forward);
    return f;
}

BodyBasis* bodyBasis(CollisionObject* o, int32_t category) {
    return category != 0 && o->basis != nullptr ? static_cast<BodyBasis*>(o->basis) : nullptr;
}

uint32_t bit(int32_t category) { return 1u << category; }

void buildBox(int32_t category, const BoxShape& s, float y) {
    CollisionBox& box = CollisionBoxes[category];
    const float halfLength = (s.frontZ - s.rearZ) / 2.0f;
    box.offset = {0.0f, y, (s.frontZ + s.rearZ) / 2.0f};
    box.half = {s.halfWidth, s.height, halfLength};
    static const TlVector unit[8] = {{1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1},
                                     {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}};
    const TlVector extent = {s.halfWidth - 2.0f, s.height, halfLength - 2.0f};
    float radius = 0.0f;
    for (int i = 0; i < 8; ++i) {
        box.corners[i] = add({extent.x * unit[i].x, extent.y * unit[i].y, extent.z * unit[i].z}, box.offset);
        const float r = length(box.corners[i]);
        if (r > radius) radius = r;
    }
    CollisionCategories[category].boundingRadius = radius;
    CollisionCategories[category].inverseMass = 1.0f / CollisionCategories[category].mass;
}

PairParams paramsOf(int32_t a, int32_t b) {
    const CollisionCategory& A = CollisionCategories[a];
    const CollisionCategory& B = CollisionCategories[b];
    PairParams k;
    k.contact = A.boundingRadius + B.boundingRadius;
    k.nearA = B.boundingRadius + A.nearRadius;
    k.nearB = B.nearRadius + A.boundingRadius;
    k.test = k.contact;
    if (k.nearA > k.test) k.test = k.nearA;
    if (k.nearB > k.test) k.test = k.nearB;
    k.q = B.mass / (A.mass + B.mass);
    return k;
}

// A category against itself: the two bodies are alike, so the shares are equal.
PairParams selfParamsOf(int32_t c) {
    PairParams k = paramsOf(c, c);
    k.contact = 2.0f * CollisionCategories[c].boundingRadius;
    k.nearA = k.nearB = CollisionCategories[c].nearRadius + CollisionCategories[c].boundingRadius;
    k.test = k.contact > k.nearA ? k.contact : k.nearA;
    k.q = 0.5f;
    return k;
}

// The listed bodies, category by category in list order, as the pass takes them, and the
// pairs of categories it tests them by. Bodies join and leave a few times a race (never
// during the pass) while the pass reads them every frame: it reads these short arrays, made
// again after the lists or the boxes change, rather than the lists, the pool's scattered
// slots and the category records.
CollisionObject* listedOwners[kCollisionSlots];
int16_t listedFrom[kCollisionLists + 1]; // category c: listedOwners[listedFrom[c]] up to listedFrom[c + 1]
struct CategoryPair {
    uint8_t a, b;
    float test; // how near two of their bodies are handled
};
// The player's category with each other one that holds bodies, then every two of these in
// category order, then each of these with itself where it holds two bodies or more: the
// order the pass takes them in. The rest of a pair's parameters lies apart, read only for
// the few pairs of bodies that come near enough to be handled.
constexpr int kCategoryPairs = kCollisionCategories * (kCollisionCategories + 1) / 2;
CategoryPair categoryPairs[kCategoryPairs];
PairParams categoryPairParams[kCategoryPairs];
int32_t playerPairsEnd = 0, otherPairsEnd = 0, selfPairsEnd = 0;
bool indexStale = true;

bool pairTested(int32_t a, int32_t b) {
    const CollisionCategory& A = CollisionCategories[a];
    return a == b ? A.noSelf == 0 : (A.mask & CollisionCategories[b].mask) != 0;
}

void indexListedBodies() {
    int32_t n = 0;
    for (int32_t c = 0; c < kCollisionLists; ++c) {
        listedFrom[c] = static_cast<int16_t>(n);
        for (CollisionBody* s = CollisionLists[c].head; s != nullptr && n < kCollisionSlots; s = s->next)
            listedOwners[n++] = s->owner;
    }
    listedFrom[kCollisionLists] = static_cast<int16_t>(n);

    int32_t live[kCollisionCategories];
    int32_t liveCount = 0;
    for (int32_t i = 1; i < kCollisionCategories; ++i)
        if (listedFrom[i + 1] > listedFrom[i]) live[liveCount++] = i;
    int32_t k = 0;
    auto put = [&](int32_t a, int32_t b) {
        if (!pairTested(a, b)) return;
        categoryPairParams[k] = a == b ? selfParamsOf(a) : paramsOf(a, b);
        categoryPairs[k] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), categoryPairParams[k].test};
        ++k;
    };
    for (int32_t n1 = 0; n1 < liveCount; ++n1) put(0, live[n1]);
    playerPairsEnd = k;
    for (int32_t n1 = 0; n1 < liveCount; ++n1)
        for (int32_t n2 = n1 + 1; n2 < liveCount; ++n2) put(live[n1], live[n2]);
    otherPairsEnd = k;
    for (int32_t n1 = 0; n1 < liveCount; ++n1)
        if (listedFrom[live[n1] + 1] - listedFrom[live[n1]] >= 2) put(live[n1], live[n1]);
    selfPairsEnd = k;
    indexStale = false;
}

// A's near bit for b when B lies ahead of A (within about 20 degrees of its forward axis).
void aheadTest(CollisionObject* a, const CollisionObject* b, int32_t cb) {
    TlVector to = sub(b->position, a->position);
    const float l = length(to);
    if (l == 0.0f || a->basis == nullptr) return;
    to = scale(to, 1.0f / l);
    if (dot(to, a->basis->forward) > 0.939f) a->nearMask |= bit(cb);
}

void circleCircle(CollisionObject* a, int32_t ca, CollisionObject* b, int32_t cb, float d, const PairParams& k) {
    const CollisionCategory& A = CollisionCategories[ca];
    const CollisionCategory& B = CollisionCategories[cb];
    if (d == 0.0f) {
        a->position.x += B.boundingRadius;
        b->position.x -= A.boundingRadius;
        return;
    }
    if (d < k.contact) {
        const TlVector n = scale(sub(b->position, a->position), 1.0f / d);
        a->position = add(a->position, scale(n, -k.q * (k.contact - d)));
        b->position = add(b->position, scale(n, (1.0f - k.q) * (k.contact - d)));
        const float g = dot(n, a->velocity);
        const float h = dot(n, b->velocity);
        if (g - h > 0.0f) {
            const float j = (g - h) * (A.restitution + B.restitution);
            a->velocity = sub(a->velocity, scale(n, j * k.q));
            b->velocity = add(b->velocity, scale(n, j * (1.0f - k.q)));
        }
        a->contactMask |= bit(cb);
        b->contactMask |= bit(ca);
        return;
    }
    if (d < k.nearA) a->nearMask |= bit(cb);
    if (d < k.nearB) b->nearMask |= bit(ca);
}

void boxCircle(CollisionObject* a, int32_t ca, CollisionObject* b, int32_t cb, float d, const PairParams& k) {
    const CollisionCategory& A = CollisionCategories[ca];
    const CollisionCategory& B = CollisionCategories[cb];
    const CollisionBox& box = CollisionBoxes[ca];
    const float c = B.boundingRadius;
    const float w = box.half.x, h = box.half.y, l = box.half.z;
    const Frame f = frameOf(a);
    const TlVector p = f.toLocal(b->position);
    const bool inside = -(c + w) < p.x && p.x < c + w && 0.0f < p.y && p.y < c + h && -(c + l) < p.z && p.z < c + l;
    if (!inside) {
        if (d < k.nearA) aheadTest(a, b, cb);
        if (d < k.nearB) b->nearMask |= bit(ca);
        return;
    }
    TlVector push = {0, 0, 0};
    float depth = 2.0f * c;
    bool face = false;
    if (p.x > 0.0f) {
        if (c + w - p.x < 2.0f * c) depth = c + w - p.x, push = {depth, 0, 0}, face = true;
    } else if (c + w + p.x < 2.0f * c) {
        depth = c + w + p.x, push = {-depth, 0, 0}, face = true;
    }
    if (p.z > 0.0f) {
        if (c + l - p.z < 2.0f * c) push = {0, 0, c + l - p.z}, face = true;
    } else if (c + l + p.z < depth) {
        push = {0, 0, -(c + l + p.z)}, face = true;
    }
    if (!face) push = {0, c + h - p.y, 0};
    const TlVector worldPush = f.dirToWorld(push);
    b->position = add(b->position, worldPush);
    const float pl = length(worldPush);
    const TlVector n = pl > 0.0f ? scale(worldPush, 1.0f / pl) : kZero;
    float u = dot(n, a->velocity) - dot(n, b->velocity);
    if (u > 0.0f) {
        u *= A.restitution + B.restitution;
        a->velocity = sub(a->velocity, scale(n, u * k.q));
        b->velocity = add(b->velocity, scale(n, u * (1.0f - k.q)));
        if (ca == 0) b->impactImpulse = u * k.q;
    }
    a->contactMask |= bit(cb);
    b->contactMask |= bit(ca);
}

struct CornerResult {
    int kind = 0; // 0 no contact, 1 overlap without data, 2 contact
    bool hasFace = false;
    TlVector point{};
    TlVector normal{};
    float depth = 0.0f;
};

// The other box's corners in this box: where they reach in, the contact point and the face
// the push goes through. The frames are the two bodies' own, made once for both directions
// of the pair.
CornerResult cornerTest(const Frame& fs, int32_t cs, const Frame& fo, int32_t co) {
    CornerResult r;
    const CollisionBox& box = CollisionBoxes[cs];
    const CollisionBox& ob = CollisionBoxes[co];
    auto toBox = [&](const TlVector& localOther) { return sub(fs.toLocal(fo.toWorld(localOther)), box.offset); };
    TlVector pts[8];
    // The bounds are only compared, so std::min and std::max serve as well as fmin and fmax
    // (a NaN corner leaves a bound as it was) and cost no library call per corner.
    TlVector lo = {3.4e37f, 3.4e37f, 3.4e37f}, hi = {-3.4e37f, -3.4e37f, -3.4e37f};
    for (int i = 0; i < 8; ++i) {
        pts[i] = toBox(ob.corners[i]);
        lo = {std::min(lo.x, pts[i].x), std::min(lo.y, pts[i].y), std::min(lo.z, pts[i].z)};
        hi = {std::max(hi.x, pts[i].x), std::max(hi.y, pts[i].y), std::max(hi.z, pts[i].z)};
    }
    const float w = box.half.x, h = box.half.y, l = box.half.z;
    if (hi.x < -w || lo.x > w || hi.y < 0.0f || lo.y > h || hi.z < -l || lo.z > l) return r;
    TlVector sum = {0, 0, 0};
    int inside = 0;
    for (const TlVector& p : pts) {
        if (p.x < -w || p.x > w || p.z < -l || p.z > l) continue;
        // The height clamped into the box, a NaN to the floor, as fmax then fmin would.
        const float y = p.y > 0.0f ? std::min(p.y, h) : 0.0f;
        sum = add(sum, {p.x, y, p.z});
        ++inside;
    }
    if (inside == 0) {
        r.kind = 1;
        return r;
    }
    const TlVector c = scale(sum, 1.0f / static_cast<float>(inside));
    const TlVector e = toBox(ob.offset);
    const TlVector dv = sub(c, e);
    TlVector normal = {0, 0, 0};
    float s = -3.4e37f;
    if (dv.x > 0.0f)
        s = (-w - e.x) / dv.x, normal = {-1, 0, 0};
    else if (dv.x < 0.0f)
        s = (w - e.x) / dv.x, normal = {1, 0, 0};
    if (dv.z != 0.0f) {
        const float sz = dv.z > 0.0f ? (-l - e.z) / dv.z : (l - e.z) / dv.z;
        if (dv.x == 0.0f || sz > s) s = sz, normal = {0, 0, dv.z > 0.0f ? -1.0f : 1.0f};
    }
    r.kind = 2;
    r.hasFace = dv.x != 0.0f || dv.z != 0.0f;
    r.depth = r.hasFace ? dot(normal, dv) * (1.0f - s) : 0.0f;
    r.point = fs.toWorld(add(c, box.offset));
    r.normal = fs.dirToWorld(normal);
    return r;
}

// The corner tests of a pair of boxes depend on nothing but the two frames and categories
// (and the boxes, built before a race), and a pair that stands still, as a queue at a light
// does, asks the same of them frame after frame: a pair's last answers are kept and given
// again while both frames are bit for bit what they were.
struct CornerPair {
    const CollisionObject* a = nullptr;
    const CollisionObject* b = nullptr;
    int32_t ca = -1, cb = -1;
    Frame fa{}, fb{};
    CornerResult first, second; // second: only where first found the boxes' bounds overlap
};
// A pass meets few pairs close enough for the corner tests: each keeps its place, found by
// its two slots, until more pairs than places have come and the oldest place is taken.
constexpr int kCornerPairs = 32;
CornerPair cornerPairs[kCornerPairs];
uint32_t cornerPairSlots[kCornerPairs]; // 1 + slot of a * the pool's size + slot of b; 0: free
int cornerPairNext = 0;

void forgetCornerPairs() {
    for (auto& pair : cornerPairs) pair = {};
    for (auto& slots : cornerPairSlots) slots = 0;
    cornerPairNext = 0;
}

bool sameFrame(const Frame& x, const Frame& y) { return std::memcmp(&x, &y, sizeof(Frame)) == 0; }

const CornerPair& cornerTests(const CollisionObject* a, int32_t ca, const CollisionObject* b, int32_t cb) {
    const Frame fa = frameOf(a), fb = frameOf(b);
    const auto slots =
        static_cast<uint32_t>(1 + (a->slot - CollisionBodyPool) * kCollisionSlots + (b->slot - CollisionBodyPool));
    int place = 0;
    while (place < kCornerPairs && cornerPairSlots[place] != slots) ++place;
    if (place == kCornerPairs) {
        place = cornerPairNext;
        cornerPairNext = (cornerPairNext + 1) % kCornerPairs;
        cornerPairSlots[place] = slots;
    }
    CornerPair& e = cornerPairs[place];
    if (e.a == a && e.b == b && e.ca == ca && e.cb == cb && sameFrame(e.fa, fa) && sameFrame(e.fb, fb)) return e;
    e = {a, b, ca, cb, fa, fb, cornerTest(fa, ca, fb, cb), {}};
    if (e.first.kind != 0) e.second = cornerTest(fb, cb, fa, ca);
    return e;
}

float spinShare(const TlVector& r, const TlVector& n, int32_t category) {
    const CollisionCategory& C = CollisionCategories[category];
    const float nr = dot(n, r);
    const float s = dot(r, r) - nr * nr;
    return std::sqrt(s > 0.0f ? s : 0.0f) * C.friction / C.boundingRadius;
}

void boxBox(CollisionObject* a, int32_t ca, CollisionObject* b, int32_t cb, float d, const PairParams& k) {
    const CollisionCategory& A = CollisionCategories[ca];
    const CollisionCategory& B = CollisionCategories[cb];
    BodyBasis* bb = bodyBasis(b, cb);
    const float speedA = length(a->velocity);
    if (ca == 0 && bb != nullptr) {
        if (d < 45.0f) {
            bb->nearPlayer = 1;
            bb->closingSpeed = speedA - (speedA > 0.0f ? dot(scale(a->velocity, 1.0f / speedA), b->velocity) : 0.0f);
        } else {
            bb->nearPlayer = 0;
        }
    }
    CornerResult first, second;
    if (d < k.contact) {
        const CornerPair& tests = cornerTests(a, ca, b, cb);
        first = tests.first;
        second = tests.second;
    }
    if (first.kind == 0 || second.kind == 0) {
        if (d < k.nearA) aheadTest(a, b, cb);
        if (d < k.nearB) aheadTest(b, a, ca);
        return;
    }
    TlVector n = sub(first.normal, second.normal);
    TlVector push = sub(scale(first.normal, first.depth), scale(second.normal, second.depth));
    if (first.hasFace && second.hasFace) {
        push = scale(push, 0.5f);
        const float nl = length(n);
        if (nl > 0.0f) n = scale(n, 1.0f / nl);
    }
    TlVector point;
    if (first.kind == 2 && second.kind == 2)
        point = scale(add(first.point, second.point), 0.5f);
    else
        point = first.kind == 2 ? first.point : (second.kind == 2 ? second.point : a->position);
    const TlVector rA = sub(point, a->position);
    const TlVector rB = sub(point, b->position);
    const float u = dot(n, a->velocity) - dot(n, b->velocity);
    if (u > 0.0f) {
        const float j = u * (A.restitution + B.restitution);
        const TlVector g = scale(n, j);
        if (ca == 0) {
            b->impactImpulse = j * k.q;
            const float cosine = speedA > 0.0f ? dot(scale(a->velocity, 1.0f / speedA), n) : 0.0f;
            if (bb != nullptr) bb->impactCosine = cosine;
            const Frame fa = frameOf(a);
            TlVector local = fa.toLocal(point);
            local.y = 5.0f;
            const TlVector sparkAt = fa.toWorld(local);
            int count = static_cast<int>(std::fabs(2.0f * b->impactImpulse));
            if (cosine < 0.1f) count += static_cast<int>(std::fabs(20.0f * cosine)) + 2;
            spawnSparks(&sparkAt, &a->velocity, count);
        }
        const float sA = spinShare(rA, n, ca);
        const float sB = spinShare(rB, n, cb);
        const TlVector gA = scale(g, k.q);
        const TlVector gB = scale(g, 1.0f - k.q);
        a->velocity = sub(a->velocity, scale(gA, 1.0f - sA));
        b->velocity = add(b->velocity, scale(gB, 1.0f - sB));
        if (a->basis != nullptr) {
            a->basis->angularVelocity = sub(a->basis->angularVelocity, scale(cross(rA, gA), sA * A.inverseMass));
        }
        if (b->basis != nullptr) {
            b->basis->angularVelocity = add(b->basis->angularVelocity, scale(cross(rB, gB), sB * B.inverseMass));
        }
    }
    a->position = add(a->position, scale(push, k.q));
    b->position = sub(b->position, scale(push, 1.0f - k.q));
    a->contactMask |= bit(cb);
    b->contactMask |= bit(ca);
}

void buildTrafficBoxesOnce() {
    if (builtOnce) return;
    for (int i = 1; i < kBoxCategories; ++i) buildBox(i, kTrafficBoxShapes[i], 0.0f);
    builtOnce = true;
}

// A pair near enough to be handled goes to the handler of its two shapes (a box against a
// circle has the box first, as the pass takes categories in order). Kept out of the pair
// loops, which most pairs leave without getting here.
[[gnu::noinline]] void handlePair(CollisionObject* a, int32_t ca, CollisionObject* b, int32_t cb, float d,
                                  const PairParams& k) {
    const bool boxA = ca < kBoxCategories, boxB = cb < kBoxCategories;
    if (boxA && boxB)
        boxBox(a, ca, b, cb, d, k);
    else if (boxA || boxB)
        boxCircle(a, ca, b, cb, d, k);
    else
        circleCircle(a, ca, b, cb, d, k);
}

void unlink(CollisionBody* s) {
    indexStale = true;
    CollisionCategoryList& list = CollisionLists[s->category];
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        list.head = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    else
        list.tail = s->prev;
    --list.count;
    s->prev = s->next = nullptr;
}

void linkTail(CollisionBody* s, int32_t category) {
    indexStale = true;
    CollisionCategoryList& list = CollisionLists[category];
    s->category = category;
    s->prev = list.tail;
    s->next = nullptr;
    if (list.tail != nullptr)
        list.tail->next = s;
    else
        list.head = s;
    list.tail = s;
    ++list.count;
}

void clearOwner(CollisionObject* owner) {
    owner->slot = nullptr;
    owner->playerDistance = kUnregisteredDistance;
    owner->contactMask = 0;
    owner->nearMask = 0;
}

// A pair as far apart along x as its test distance is never handled: the distance, the
// root of a rounded sum of squares that holds dx * dx, is no smaller than |dx| (rounding to
// nearest, sqrt(dx * dx) is |dx| again and adding squares never lowers the sum). So the far
// pairs, most of them, cost one difference, and every other pair is measured as before.
bool farAlongX(float ax, float bx, float test) { return std::fabs(ax - bx) >= test; }

// The bodies of the index's pair `pair`, of categories ca and cb.
void runPair(CollisionObject* a, int32_t ca, CollisionObject* b, int32_t cb, float test, int32_t pair) {
    const float d = length(sub(a->position, b->position));
    if (d < test) handlePair(a, ca, b, cb, d, categoryPairParams[pair]);
}

// Every event ended at once (a race's end, the heap made again): the bodies whose owners
// lived in event blocks go with them. Their owners' memory is free now, so only the slots
// are touched; the player's car and any owner outside the heap stay listed.
void dropBodiesOfEndedEvents() {
    for (CollisionBody& slot : CollisionBodyPool) {
        if (slot.category < 0 || !event_heap_owns(slot.owner)) continue;
        unlink(&slot);
        slot.owner = nullptr;
        slot.category = -1;
        --CollisionBodyTotal;
    }
}

} // namespace

void deriveBodyWallOutlines() {
    for (int c = 0; c < kBoxCategories; ++c) {
        const BoxShape& s = kTrafficBoxShapes[c];
        const float halfLength = (s.frontZ - s.rearZ) / 2.0f;
        const TlVector offset = {0.0f, c == 0 ? -3.0f : 0.0f, (s.frontZ + s.rearZ) / 2.0f};
        const float x = s.halfWidth - 2.0f, y = s.height / 2.0f, z = halfLength - 2.0f;
        BodyWallOutline& o = BodyWallOutlines[c];
        o.corners[0] = add({x, y, z}, offset);
        o.corners[1] = add({-x, y, z}, offset);
        o.corners[2] = add({-x, y, -z}, offset);
        o.corners[3] = add({x, y, -z}, offset);
        o.axleFront = add({0.0f, y, z - s.halfWidth}, offset);
        o.axleRear = add({0.0f, y, -z + s.halfWidth}, offset);
        o.radius = s.halfWidth;
    }
}

void initCollisionBodies(int driverIndex) {
    buildTrafficBoxesOnce();
    set_all_events_killed_listener(dropBodiesOfEndedEvents);
    const int shape = driverIndex < 0 ? 0 : (driverIndex >= kPlayerShapes ? kPlayerShapes - 1 : driverIndex);
    buildBox(0, kPlayerBoxShapes[shape], -3.0f);
    forgetCornerPairs(); // the player's box may have changed
    for (auto& list : CollisionLists) list = {nullptr, nullptr, 0};
    for (auto& slot : CollisionBodyPool) slot = {nullptr, -1, nullptr, nullptr};
    CollisionBodyTotal = 0;
    indexStale = true;
}

int registerCollisionBody(CollisionObject* owner, int32_t category) {
    if (owner == nullptr) return 0;
    if (category < 0 || category >= kCollisionLists) {
        clearOwner(owner);
        return 0;
    }
    // Registering twice would leave the first slot pointing at the owner for good.
    if (owner->slot != nullptr && owner->slot->owner == owner) {
        setCollisionCategory(owner, category);
        return 1;
    }
    for (auto& slot : CollisionBodyPool) {
        if (slot.category != -1) continue;
        slot.owner = owner;
        linkTail(&slot, category);
        ++CollisionBodyTotal;
        owner->slot = &slot;
        owner->contactMask = 0;
        owner->nearMask = 0;
        return 1;
    }
    clearOwner(owner);
    return 0;
}

void unregisterCollisionBody(CollisionObject* owner) {
    if (owner == nullptr) return;
    CollisionBody* s = owner->slot;
    if (s != nullptr && s->owner == owner && s->category >= 0) {
        unlink(s);
        s->owner = nullptr;
        s->category = -1;
        --CollisionBodyTotal;
    }
    clearOwner(owner);
}

void setCollisionCategory(CollisionObject* owner, int32_t category) {
    if (owner == nullptr || owner->slot == nullptr || category < 0 || category >= kCollisionLists) return;
    CollisionBody* s = owner->slot;
    if (s->category == category) return;
    unlink(s);
    linkTail(s, category);
    owner->contactMask = 0;
    owner->nearMask = 0;
}

void checkCollisions() {
    if (indexStale) indexListedBodies();
    auto bodiesOf = [](int32_t c) { return std::span(listedOwners + listedFrom[c], listedOwners + listedFrom[c + 1]); };
    for (CollisionObject* o : std::span(listedOwners, listedOwners + listedFrom[kCollisionLists])) {
        o->contactMask = 0;
        o->nearMask = 0;
    }
    if (listedFrom[1] > listedFrom[0]) {
        CollisionObject* player = listedOwners[listedFrom[0]];
        for (int32_t k = 0; k < playerPairsEnd; ++k) {
            const int32_t i = categoryPairs[k].b;
            const float test = categoryPairs[k].test;
            for (CollisionObject* o : bodiesOf(i)) {
                const float d = length(sub(player->position, o->position));
                if (d < test) handlePair(player, 0, o, i, d, categoryPairParams[k]);
                o->playerDistance = d;
            }
        }
        for (CollisionObject* o : bodiesOf(kShapelessCategory))
            o->playerDistance = length(sub(player->position, o->position));
    }
    // The pair loops read each body's x from an array beside the listed owners: the far test,
    // most of the pass, touches no owner. A handled pair may move its two bodies, whose x is
    // then read again, so every test sees the positions the bodies have at that moment.
    float xs[kCollisionSlots];
    for (int32_t p = listedFrom[1]; p < listedFrom[kShapelessCategory]; ++p) xs[p] = listedOwners[p]->position.x;
    auto testPair = [&](int32_t p, int32_t i, int32_t q, int32_t j, float test, int32_t pair) {
        if (farAlongX(xs[p], xs[q], test)) return;
        CollisionObject* a = listedOwners[p];
        CollisionObject* b = listedOwners[q];
        runPair(a, i, b, j, test, pair);
        xs[p] = a->position.x;
        xs[q] = b->position.x;
    };
    for (int32_t k = playerPairsEnd; k < otherPairsEnd; ++k) {
        const int32_t i = categoryPairs[k].a, j = categoryPairs[k].b;
        const float test = categoryPairs[k].test;
        for (int32_t p = listedFrom[i]; p < listedFrom[i + 1]; ++p)
            for (int32_t q = listedFrom[j]; q < listedFrom[j + 1]; ++q) testPair(p, i, q, j, test, k);
    }
    for (int32_t k = otherPairsEnd; k < selfPairsEnd; ++k) {
        const int32_t i = categoryPairs[k].a;
        const float test = categoryPairs[k].test;
        for (int32_t p = listedFrom[i]; p < listedFrom[i + 1]; ++p)
            for (int32_t q = p + 1; q < listedFrom[i + 1]; ++q) testPair(p, i, q, i, test, k);
    }
    for (int32_t i = 0; i < kBoxCategories; ++i) {
        for (CollisionObject* o : bodiesOf(i)) {
            if (collideBodyWalls(o, i)) o->contactMask |= kWallContactBit;
        }
    }
}

// ---------------------------------------------------------------- walls

int testWallSegment(const WallSegment* s, const TlVector* p, float r, float* g) {
    *g = s->offset + s->nx * p->x + s->nz * p->z;
    if (s->top < p->y || p->y < s->bottom - r) return 0;
    if (!(*g > -r && *g < r)) return 0;
    const float e = (s->startX - p->x) * s->nz - (s->startZ - p->z) * s->nx;
    if (e < 0.0f && e > -r) {
        const float dx = p->x - s->startX, dz = p->z - s->startZ;
        return dx * dx + dz * dz < r * r ? 1 : 0;
    }
    return e >= 0.0f && e < s->length ? 1 : 0;
}

void wallBounce(CollisionObject* body, const TlVector* r, const TlVector* n, int32_t category) {
    const CollisionCategory& C = CollisionCategories[category];
    const TlVector v = {body->velocity.x, 0.0f, body->velocity.z};
    const float vn = dot(v, *n);
    if (vn >= 0.0f) return;
    const TlVector impulse = scale(*n, vn * (-1.0f - 0.2f * C.restitution));
    TlVector f =
        body->basis != nullptr ? TlVector{body->basis->forward.x, 0.0f, body->basis->forward.z} : TlVector{0, 0, 1};
    const float fl = length(f);
    TlVector along, q;
    if (fl == 0.0f) {
        f = *n;
        along = impulse;
        q = {0, 0, 0};
    } else {
        f = scale(f, 1.0f / fl);
        along = scale(f, dot(impulse, f));
        q = sub(impulse, along);
    }
    const float rf = dot(*r, f);
    const float s = dot(*r, *r) - rf * rf;
    const float share = std::sqrt(s > 0.0f ? s : 0.0f) * C.friction / C.boundingRadius;
    if (body->basis != nullptr) body->basis->angularVelocity.y += share * (r->z * q.x - r->x * q.z) * C.inverseMass;
    body->velocity.x += q.x * (1.0f - share) + along.x;
    body->velocity.z += q.z * (1.0f - share) + along.z;
}

namespace {
void scrape(CollisionObject* body, int32_t category, const TlVector& contact, int soft, float threshold) {
    if (category != 0) return;
    const TlVector moved = sub(body->position, LastScrapePoint);
    if (!(std::fabs(moved.x) > threshold || std::fabs(moved.y) > threshold || std::fabs(moved.z) > threshold)) return;
    const Frame f = frameOf(body);
    TlVector local = f.toLocal(contact);
    local.y = 5.0f;
    const TlVector at = f.toWorld(local);
    wallScrape(&at, &body->velocity, soft);
    LastScrapePoint = body->position;
}
} // namespace

// The body's circle picks the wall segments it reaches (as `pushOutOfWalls` does for a
// point); the axle line meets the posts; the box's corners are then pushed out of the
// kept segments.
int collideBodyWalls(CollisionObject* body, int32_t category) {
    int32_t segments = 0, posts = 0;
    if (!wallCellAt(body->position.x, body->position.z, &segments, &posts)) return 0;
    const CollisionCategory& C = CollisionCategories[category];
    constexpr int kKeptSegments = 16;
    WallSegment kept[kKeptSegments];
    int keptCount = 0;
    bool frontHeld = false;
    for (int32_t i = 0; i < segments && keptCount < kKeptSegments; ++i) {
        WallSegment s;
        if (!readWallSegment(body->position.x, body->position.z, i, &s)) continue;
        float g = 0.0f;
        if (!testWallSegment(&s, &body->position, C.boundingRadius, &g)) continue;
        if (g >= 0.0f) {
            if (!frontHeld) {
                keptCount = 0;
                frontHeld = true;
            }
            kept[keptCount++] = s;
        } else if (!s.ignoreFromBehind && !frontHeld) {
            kept[keptCount++] = s;
        }
    }

    int pushed = 0;
    const BodyWallOutline& outline = BodyWallOutlines[category];
    // Most bodies stand in cells with no post and reach no segment: the axle line and the
    // corners are placed only for a cell that has something to meet them.
    TlVector front{}, rear{};
    if (posts > 0) {
        const Frame f = frameOf(body);
        front = f.toWorld(outline.axleFront);
        rear = f.toWorld(outline.axleRear);
    }
    for (int32_t i = 0; i < posts; ++i) {
        WallPost post;
        if (!readWallPost(body->position.x, body->position.z, i, &post)) continue;
        const float lx = rear.x - front.x, lz = rear.z - front.z;
        const float ll = lx * lx + lz * lz;
        float t = ll > 0.0f ? ((post.x - front.x) * lx + (post.z - front.z) * lz) / ll : 0.0f;
        t = std::fmin(std::fmax(t, 0.0f), 1.0f);
        const TlVector nearest = {front.x + lx * t, body->position.y, front.z + lz * t};
        const float dx = nearest.x - post.x, dz = nearest.z - post.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        const float reach = post.radius + outline.radius;
        if (!(dist < reach)) continue;
        const TlVector n = dist > 0.0f ? TlVector{dx / dist, 0.0f, dz / dist} : TlVector{1, 0, 0};
        const float depth = reach - dist;
        body->position.x += n.x * depth;
        body->position.z += n.z * depth;
        const TlVector contact = {post.x + n.x * post.radius, body->position.y, post.z + n.z * post.radius};
        const TlVector arm = sub(contact, body->position);
        wallBounce(body, &arm, &n, category);
        scrape(body, category, contact, 0, 0.1f);
        pushed = 1;
        break;
    }

    float worst = 0.0f;
    int worstSegment = -1;
    TlVector worstPoint{};
    if (keptCount == 0) return pushed;
    const Frame moved = frameOf(body);
    for (const TlVector& corner : outline.corners) {
        const TlVector p = moved.toWorld(corner);
        for (int k = 0; k < keptCount; ++k) {
            const WallSegment& s = kept[k];
            if (p.y < s.bottom - C.boundingRadius || p.y > s.top) continue;
            const float e = (s.startX - p.x) * s.nz - (s.startZ - p.z) * s.nx;
            if (e < 0.0f || e >= s.length) continue;
            const float g = s.offset + s.nx * p.x + s.nz * p.z;
            if (g < worst) {
                worst = g;
                worstSegment = k;
                worstPoint = p;
            }
        }
    }
    if (worstSegment >= 0) {
        const WallSegment& s = kept[worstSegment];
        const TlVector n = {s.nx, 0.0f, s.nz};
        body->position.x -= n.x * worst;
        body->position.z -= n.z * worst;
        const TlVector arm = sub(worstPoint, body->position);
        wallBounce(body, &arm, &n, category);
        scrape(body, category, worstPoint, s.soft ? 1 : 0, 0.05f);
        pushed = 1;
    }
    return pushed;
}

// ---------------------------------------------------------------- small table helpers

void forEachInRow(int32_t row, RowCallback callback) {
    if (callback == nullptr || RowEntries == nullptr || RowStarts == nullptr || RowCounts == nullptr) return;
    if (row < 0 || row >= RowCount) return;
    for (int32_t i = 0; i < RowCounts[row]; ++i) callback(RowEntries[RowStarts[row] + i]);
}

const void* passThrough(const void* value) { return value; }

void bindBuiltinModelTextures() {
    if (BuiltinModelTextureList == nullptr) return;
    for (uintptr_t model : BuiltinModels) {
        if (model != 0) tlLoadModelTextures(reinterpret_cast<const void*>(model), BuiltinModelTextureList, 1);
    }
}
