// World maths helpers: generators, angles, bases, frustum, springs and road-path searches.
#include "game/world/WorldMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "game/core/CellIndex.h"
#include "game/core/GameState.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/core/RoadPaths.h"
#include "game/world/traffic/Traffic.h"

float FrustumInvSin = 1.0f;
float FrustumInvTan = 1.0f;
SpecialPathLocation CarSpecialLocation = {kFirstSpecialPath, 0, {0.0f, 0.0f, 0.0f}};
SpecialPathLocation TargetSpecialLocation = {kFirstSpecialPath, 0, {0.0f, 0.0f, 0.0f}};

namespace {

uint32_t worldSeed = 12345;
uint32_t personSeed = 12345;

// Paths link to one another in loops; a walk that follows links never takes more hops
// than this, whatever the data says.
constexpr int kMaxPathHops = 64;

float distance3(const float* p, const TlVector* q) {
    const float dx = p[0] - q->x;
    const float dy = p[1] - q->y;
    const float dz = p[2] - q->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool validPath(int32_t path) {
    return g_RoadPaths != nullptr && path >= 0 && path < g_RoadPathCount && g_RoadPaths[path].points != nullptr &&
           g_RoadPaths[path].count != nullptr && g_RoadPaths[path].links != nullptr;
}

int32_t pathCount(int32_t path) {
    if (!validPath(path)) return 0;
    const int32_t n = *g_RoadPaths[path].count;
    return n > 0 ? n : 0;
}

int32_t predecessorOf(int32_t path) { return validPath(path) ? g_RoadPaths[path].links[4] : path; }

// The successor of the lane column. A column without one moves on to the next column; the
// column only ever names one of the two lanes (words 2 and 3): past 1 it wraps, so a walk
// never reads the predecessor word as a successor.
int32_t successorOf(int32_t path, int32_t* column) {
    if (!validPath(path)) return path;
    int32_t c = ((*column % 2) + 2) % 2;
    int32_t next = g_RoadPaths[path].links[2 + c];
    if (next == 0) {
        c = (c + 1) % 2;
        next = g_RoadPaths[path].links[2 + c];
    }
    *column = c;
    return next;
}

bool currentMatrix(TlMatrix* m) {
    const TlMatrix* top = tlGetMatrix(nullptr);
    if (top == nullptr) return false;
    *m = *top;
    return true;
}

int32_t wrapIndex(int32_t i, int32_t count) { return ((i % count) + count) % count; }

} // namespace

// ---------------------------------------------------------------- generators

void setWorldSeed(uint32_t seed) { worldSeed = seed; }

int32_t worldRand() {
    worldSeed = worldSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((worldSeed >> 16) & 0x7FFF);
}

void setPersonSeed(uint32_t seed) { personSeed = seed; }
uint32_t getPersonSeed() { return personSeed; }

int32_t personRand() {
    personSeed = personSeed * 1103515245u + 12345u;
    return static_cast<int32_t>(personSeed >> 16);
}

int replayFlagSet(int flags) { return ((flags & 2) != 0 && TrafficSwitch != 0) ? 1 : 0; }

// ---------------------------------------------------------------- angles

int32_t scaledAngleDiff(int32_t from, int32_t to, float factor) {
    int32_t d = to - from;
    if (std::abs(d) >= 0x8000) d += d > 0 ? -0x10000 : 0x10000;
    return static_cast<int32_t>(static_cast<float>(d) * factor);
}

int32_t clampedAngleStep(int32_t from, int32_t to, float factor, int32_t limit) {
    const int32_t d = scaledAngleDiff(from, to, factor);
    if (d > limit) return limit;
    if (d < -limit) return -limit;
    return d;
}

void turnAngleTowards(int32_t target, int16_t* angle, float fraction) {
    const auto diff = static_cast<int16_t>(target - *angle);
    *angle = static_cast<int16_t>(*angle + static_cast<int32_t>(static_cast<float>(diff) * fraction));
}

void turnIntTowards(int32_t target, int32_t* value, float fraction) {
    *value += static_cast<int32_t>(static_cast<float>(target - *value) * fraction);
}

void atan2ToAngle(int16_t* out, float a, float b) { *out = static_cast<int16_t>(tlAtan2(-a, b)); }

int32_t angleBetweenXZ(const TlVector* a, const TlVector* b) {
    if (a->x == 0.0f && a->z == 0.0f) return 0;
    return tlAtan2(a->x - b->x, a->z - b->z);
}

void approachValue(float* value, float rate, float target) { *value += (target - *value) * rate; }

// ---------------------------------------------------------------- bases

namespace {
// Yaw and pitch from the z row, then the roll from the x row once the yaw and pitch are
// turned back out of the matrix.
void anglesOf(const TlMatrix& m, int16_t* pitch, int16_t* yaw, int16_t* roll) {
    const float x = m.m[8];
    const float y = m.m[9];
    const float z = m.m[10];
    const TlAngle a = tlAtan2(x, z);
    const TlAngle p = -tlAtan2(y, tlSqrt(x * x + z * z));
    const TlMatrix back =
        TlMatrixProduct(TlMatrixProduct(m, TlRotationY(TlAngleToRadians(-a))), TlRotationX(TlAngleToRadians(-p)));
    *yaw = static_cast<int16_t>(a);
    *pitch = static_cast<int16_t>(p);
    *roll = static_cast<int16_t>(tlAtan2(back.m[1], back.m[0]));
}
} // namespace

void anglesFromMatrix(int16_t* pitch, int16_t* yaw, int16_t* roll) {
    TlMatrix m;
    if (!currentMatrix(&m)) return;
    anglesOf(m, pitch, yaw, roll);
}

void cameraAnglesFromMatrix(int16_t* out) { anglesFromMatrix(&out[0], &out[1], &out[2]); }

TlMatrix basisMatrix(const WorldBasis* basis, const TlVector* position) {
    TlVector right;
    tlVecCross(&basis->up, &basis->forward, &right);
    TlMatrix m = TlMatrixIdentity();
    const TlVector rows[3] = {right, basis->up, basis->forward};
    for (int r = 0; r < 3; ++r) {
        m.m[r * 4 + 0] = rows[r].x;
        m.m[r * 4 + 1] = rows[r].y;
        m.m[r * 4 + 2] = rows[r].z;
    }
    if (position != nullptr) {
        m.m[12] = position->x;
        m.m[13] = position->y;
        m.m[14] = position->z;
    }
    return m;
}

void loadBasisMatrix(const WorldBasis* basis, const TlVector* position) {
    const TlMatrix m = basisMatrix(basis, position);
    tlLoadMatrix(&m);
}

void pushPlacedMatrix(const TlVector* at) { tlPushTranslation(at->x, at->y, at->z); }

void pushPlacedMatrix(const TlVector* at, TlAngle yaw) {
    // The turn times the pushed move, without the product: for a finite place every term the
    // product adds is a zero, so the turn's entries come back as themselves (a zero sine as
    // +0) above the move's own row. The crowds push one for each person they draw.
    if (std::isfinite(at->x) && std::isfinite(at->y) && std::isfinite(at->z)) {
        TlMatrix m = TlRotationY(TlAngleToRadians(yaw));
        m.m[2] += 0.0f;
        m.m[8] += 0.0f;
        m.m[12] = at->x + 0.0f;
        m.m[13] = at->y + 0.0f;
        m.m[14] = at->z + 0.0f;
        if (tlPushMatrix(&m) != 0) return;
    }
    // Anything else (a full stack, a place that is not finite) as the stack's own calls do it.
    tlPushTranslation(at->x, at->y, at->z);
    tlRotateY(yaw);
}

void storeBasis(WorldBasis* out) {
    TlMatrix m;
    if (!currentMatrix(&m)) return;
    out->forward = {m.m[8], m.m[9], m.m[10]};
    out->up = {m.m[4], m.m[5], m.m[6]};
}

namespace {
// A basis depends on its three angles alone, and the traffic asks for the same few
// attitudes many times a frame: the recent ones are kept by their angles.
struct CachedBasis {
    bool valid = false;
    int32_t pitch = 0, yaw = 0, roll = 0;
    TlVector forward{}, up{};
};
constexpr int kCachedBases = 64;
CachedBasis g_cachedBases[kCachedBases];
} // namespace

void basisFromAngles(WorldBasis* out, int32_t pitch, int32_t yaw, int32_t roll) {
    // Without a matrix stack nothing is worked out, and nothing written.
    if (g_tevraMatrixMgr == nullptr || !g_tevraMatrixMgr->HasCurrent()) return;
    CachedBasis& c = g_cachedBases[uint32_t(yaw ^ (pitch * 7) ^ (roll * 13)) % kCachedBases];
    if (!c.valid || c.pitch != pitch || c.yaw != yaw || c.roll != roll) {
        // The stack's own steps (an identity pushed, then turned about y, x and z, each turn
        // multiplied in front) made on a matrix of its own: the same products, bit for bit,
        // without the push and the pop. A full stack, where the push would fail, still
        // writes nothing.
        if (!g_tevraMatrixMgr->CanPush()) return;
        TlMatrix m = TlMatrixProduct(TlRotationY(TlAngleToRadians(yaw)), TlMatrixIdentity());
        m = TlMatrixProduct(TlRotationX(TlAngleToRadians(pitch)), m);
        m = TlMatrixProduct(TlRotationZ(TlAngleToRadians(roll)), m);
        c = {true, pitch, yaw, roll, {m.m[8], m.m[9], m.m[10]}, {m.m[4], m.m[5], m.m[6]}};
    }
    out->forward = c.forward;
    out->up = c.up;
}

void downhillFromNormal(TlVector* out, const TlVector* n) {
    if (n->y > 0.999999f) {
        *out = {1.0f, 0.0f, 0.0f};
        return;
    }
    // A vertical face (ny = 0) has no in-plane slope to scale by 1 / ny: straight down.
    if (n->y == 0.0f) {
        *out = {0.0f, -1.0f, 0.0f};
        return;
    }
    const TlVector v = {n->x, -(n->x * n->x + n->z * n->z) / n->y, n->z};
    tlVecSetLength(out, &v, 1.0f / n->y);
}

float setSideAxis(const TlVector* v) {
    TlMatrix m;
    if (!currentMatrix(&m)) return tlVecLength(v);
    TlVector side = {-v->z, 0.0f, v->x};
    tlVecUnit(&side);
    m.m[0] = v->x;
    m.m[1] = v->y;
    m.m[2] = v->z;
    m.m[8] = side.x;
    m.m[9] = side.y;
    m.m[10] = side.z;
    tlLoadMatrix(&m);
    return tlVecLength(v);
}

// ---------------------------------------------------------------- springs

void stepSpring(Spring* s) {
    s->velocity.x = s->velocity.x * s->damping + (s->target.x - s->position.x) * s->rate;
    s->velocity.y = s->velocity.y * s->damping + (s->target.y - s->position.y) * s->rate;
    s->velocity.z = s->velocity.z * s->damping + (s->target.z - s->position.z) * s->rate;
    s->position.x += s->velocity.x;
    s->position.y += s->velocity.y;
    s->position.z += s->velocity.z;
}

namespace {
void stepAngleChannel(int16_t* angle, int32_t* velocity, int16_t target, float rate, float damping) {
    const auto diff = static_cast<int16_t>(target - *angle);
    *velocity = static_cast<int32_t>(static_cast<float>(diff) * rate + static_cast<float>(*velocity) * damping);
    *angle = static_cast<int16_t>((*angle + *velocity) & 0xFFFF);
}
} // namespace

void stepAngleSpring(AngleSpring* s) {
    for (int i = 0; i < 2; ++i) stepAngleChannel(&s->angle[i], &s->velocity[i], s->target[i], s->rate, s->damping);
    stepAngleChannel(&s->angle2, &s->velocity2, s->target2, s->rate, s->damping);
}

void initSpring(Spring* s, const Spring* source) {
    s->position = source->position;
    s->target = source->position;
    s->velocity = {0.0f, 0.0f, 0.0f};
    s->rate = 1.0f;
    s->damping = 0.0f;
}

// ---------------------------------------------------------------- frustum

void setFrustumFov(float fovDegrees) {
    const int32_t h = (static_cast<int32_t>(fovDegrees * 0.5f * 65536.0f / 360.0f + 0.5f) - 1) & 0xFFFF;
    float s = 0.0f;
    float c = 0.0f;
    tlSinCos(h, &s, &c);
    FrustumInvSin = 1.0f / s;
    FrustumInvTan = c / s;
}

int inFrustumView(const TlVector* p, float radius) {
    return radius * FrustumInvSin - p->z > std::fabs(p->x) * FrustumInvTan ? 1 : 0;
}

int inFrustumWorld(const TlVector* point, float radius) {
    TlVector v = *point;
    tlTransformToViewSpace(point, &v);
    return inFrustumView(&v, radius);
}

void bezier3(const TlVector* p, TlVector* out, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * t * u * u;
    const float c = 3.0f * t * t * u;
    const float d = t * t * t;
    out->x = a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x;
    out->y = a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y;
    out->z = a * p[0].z + b * p[1].z + c * p[2].z + d * p[3].z;
}

// ---------------------------------------------------------------- nearest point

float nearestPathPoint(int mode, const float* pts, int32_t count, int32_t* index, const TlVector* p) {
    if (pts == nullptr || count <= 0) return kNoPathDistance;
    int32_t start = *index;
    if (start < 0 || start >= count) start = 0;
    auto dist = [&](int32_t i) { return distance3(pts + 3 * i, p); };
    float best = kNoPathDistance;
    int32_t bestIndex = start;
    switch (mode) {
    case 0:
        for (int32_t i = 0; i < count; ++i) {
            const float d = dist(i);
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        break;
    case 1:
    case 2: {
        // A closed loop of equal distances cannot step forever: each step must be strictly
        // nearer, and no walk takes more steps than the path has points.
        auto walk = [&](int32_t step, int32_t* at) {
            float d = dist(*at);
            for (int32_t n = 0; n < count; ++n) {
                const int32_t next = wrapIndex(*at + step, count);
                const float dn = dist(next);
                if (!(dn < d)) break;
                d = dn;
                *at = next;
            }
            return d;
        };
        int32_t fwd = start;
        if (mode == 1) {
            best = walk(1, &fwd);
            bestIndex = fwd;
            break;
        }
        int32_t back = start;
        const float db = walk(-1, &back);
        const float df = walk(1, &fwd);
        if (df <= db) {
            best = df;
            bestIndex = fwd;
        } else {
            best = db;
            bestIndex = back;
        }
        break;
    }
    case 3:
    case 4: {
        auto scan = [&](int32_t step) {
            for (int32_t n = 0; n < 7; ++n) {
                const int32_t i = wrapIndex(start + step * n, count);
                const float d = dist(i);
                if (d < best) {
                    best = d;
                    bestIndex = i;
                }
            }
        };
        if (mode == 4) scan(-1);
        scan(1);
        break;
    }
    default: return kNoPathDistance;
    }
    *index = bestIndex;
    return best;
}

float nearestPathPointOfPath(int mode, int32_t path, int32_t* index, const TlVector* point) {
    if (!validPath(path)) return kNoPathDistance;
    return nearestPathPoint(mode, g_RoadPaths[path].points, pathCount(path), index, point);
}

namespace {

// The points of one path sorted into square cells in x and z, for mode 0's search without
// walking every point. Each cell's points are stored in it, place and path index side by
// side, so a search reads a few packed lines and not the path's records.
struct PathPointGrid {
    struct Point {
        float at[3];
        int32_t index;
    };
    double minX = 0.0, minZ = 0.0, cell = 1.0;
    double slack = 0.0;              // how far a cell edge or a point's cell can be off, by rounding
    int32_t width = 0, depth = 0;    // 0: no point with finite x and z, search by the scan
    std::vector<uint32_t> cellFirst; // width x depth + 1 offsets into `points`, row by row in z
    std::vector<Point> points;       // cell by cell
    // What it was built from. Points can be refilled in place (the same address and count do
    // not mean the same points): a caller's own points are kept and compared whole, a road
    // path is known again by its address, count and the paths' generation.
    std::vector<float> source;
    const float* builtFrom = nullptr;
    int32_t builtCount = -1;
    uint32_t generation = 0;
};
PathPointGrid pathGrid;

int32_t cellOf(double v, double min, double cell, int32_t cells) {
    return int32_t(std::clamp(std::floor((v - min) / cell), 0.0, double(cells - 1)));
}

void buildPathGrid(PathPointGrid* g, const float* pts, int32_t count) {
    g->builtFrom = pts;
    g->builtCount = count;
    g->width = g->depth = 0;
    g->cellFirst.clear();
    g->points.clear();
    // A point without a finite x and z is never nearer than the first distance the scan
    // starts from, so it needs no cell.
    auto placed = [pts](int32_t i) { return std::isfinite(pts[3 * i]) && std::isfinite(pts[3 * i + 2]); };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minX = kInf, maxX = -kInf, minZ = kInf, maxZ = -kInf;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!placed(i)) continue;
        minX = std::min(minX, double(pts[3 * i]));
        maxX = std::max(maxX, double(pts[3 * i]));
        minZ = std::min(minZ, double(pts[3 * i + 2]));
        maxZ = std::max(maxZ, double(pts[3 * i + 2]));
        ++n;
    }
    if (n == 0) return;
    // About two points a cell; a path along a line gets a row of cells, not a square.
    const double w = maxX - minX, h = maxZ - minZ, cells = std::max(1.0, double(n) / 2.0);
    double cell = std::max(std::sqrt(w * h / cells), std::max(w, h) / cells);
    if (!(cell > 0.0)) cell = 1.0;
    g->minX = minX;
    g->minZ = minZ;
    g->cell = cell;
    g->slack = 1e-3 + 1e-9 * std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minZ), std::fabs(maxZ)});
    g->width = int32_t(w / cell) + 1;
    g->depth = int32_t(h / cell) + 1;
    auto listPoint = [&](size_t i, auto&& put) {
        if (!placed(int32_t(i))) return;
        const float* q = pts + 3 * i;
        const int32_t x = cellOf(q[0], minX, cell, g->width);
        const int32_t z = cellOf(q[2], minZ, cell, g->depth);
        put(size_t(z) * size_t(g->width) + size_t(x), PathPointGrid::Point{{q[0], q[1], q[2]}, int32_t(i)});
    };
    buildCellIndex(size_t(g->width) * size_t(g->depth), size_t(count), listPoint, &g->cellFirst, &g->points);
}

// Each road path searched by its number keeps a grid of its own, built at its first search.
std::vector<PathPointGrid> roadPathGrids;

float searchGrid(const PathPointGrid& g, const float* pts, int32_t count, int32_t* index, const TlVector* p) {
    if (g.width == 0 || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
        return nearestPathPoint(0, pts, count, index, p);

    // The scan's choice: its distance expression, strictly nearer than its starting
    // distance, and among equals the first in path order.
    float best = kNoPathDistance;
    int32_t bestIndex = -1;
    auto visit = [&](int32_t x, int32_t z) {
        const size_t c = size_t(z) * size_t(g.width) + size_t(x);
        for (uint32_t e = g.cellFirst[c]; e < g.cellFirst[c + 1]; ++e) {
            const PathPointGrid::Point& q = g.points[e];
            const float d = distance3(q.at, p);
            if (d < best || (d == best && bestIndex >= 0 && q.index < bestIndex)) {
                best = d;
                bestIndex = q.index;
            }
        }
    };
    const double qx = p->x, qz = p->z;
    const int32_t cx = cellOf(qx, g.minX, g.cell, g.width), cz = cellOf(qz, g.minZ, g.cell, g.depth);
    for (int32_t r = 0;; ++r) {
        const int32_t x0 = cx - r, x1 = cx + r, z0 = cz - r, z1 = cz + r;
        for (int32_t z = std::max(z0, 0); z <= std::min(z1, g.depth - 1); ++z) {
            if (z == z0 || z == z1) {
                for (int32_t x = std::max(x0, 0); x <= std::min(x1, g.width - 1); ++x) visit(x, z);
            } else {
                if (x0 >= 0) visit(x0, z);
                if (x1 < g.width) visit(x1, z);
            }
        }
        // A point not yet seen lies beyond a side of the square that has cells beyond it,
        // so at least this far away in x or z. The margins cover the rounding of the
        // distances (a few parts in ten million) and of the cell edges.
        double reach = std::numeric_limits<double>::infinity();
        if (x0 > 0) reach = std::min(reach, qx - (g.minX + double(x0) * g.cell));
        if (x1 < g.width - 1) reach = std::min(reach, g.minX + double(x1 + 1) * g.cell - qx);
        if (z0 > 0) reach = std::min(reach, qz - (g.minZ + double(z0) * g.cell));
        if (z1 < g.depth - 1) reach = std::min(reach, g.minZ + double(z1 + 1) * g.cell - qz);
        if (reach > double(best) * (1.0 + 1e-5) + g.slack) break;
    }
    if (bestIndex < 0) {
        if (*index < 0 || *index >= count) *index = 0;
        return kNoPathDistance;
    }
    *index = bestIndex;
    return best;
}

} // namespace

float nearestPathPointIndexed(const float* pts, int32_t count, int32_t* index, const TlVector* p) {
    if (pts == nullptr || count <= 0) return kNoPathDistance;
    const size_t floats = 3 * size_t(count);
    PathPointGrid& g = pathGrid;
    if (g.source.size() != floats || std::memcmp(g.source.data(), pts, floats * sizeof(float)) != 0) {
        g.source.assign(pts, pts + floats);
        buildPathGrid(&g, pts, count);
    }
    return searchGrid(g, pts, count, index, p);
}

float nearestPathPointOfPathIndexed(int32_t path, int32_t* index, const TlVector* point) {
    if (!validPath(path)) return kNoPathDistance;
    const float* pts = g_RoadPaths[path].points;
    const int32_t count = pathCount(path);
    if (count <= 0) return kNoPathDistance;
    if (roadPathGrids.size() <= size_t(path)) roadPathGrids.resize(size_t(path) + 1);
    PathPointGrid& g = roadPathGrids[size_t(path)];
    if (g.builtFrom != pts || g.builtCount != count || g.generation != g_RoadPathGeneration) {
        buildPathGrid(&g, pts, count);
        g.generation = g_RoadPathGeneration;
    }
    return searchGrid(g, pts, count, index, point);
}

float walkPath(int mode, int32_t* column, int32_t* path, int32_t* index, const TlVector* point) {
    const int32_t startIndex = *index;
    int32_t idx = startIndex;
    float best = nearestPathPointOfPath(mode, *path, &idx, point);
    *index = idx;
    if (!validPath(*path)) return best;

    if (mode == 1 || mode == 2) {
        int32_t searched = *path;
        int32_t result = idx;
        if (mode == 2) {
            for (int hop = 0; hop < kMaxPathHops && result == 0; ++hop) {
                const int32_t pred = predecessorOf(searched);
                if (pred == searched || !validPath(pred)) break;
                int32_t pi = pathCount(pred) - 1;
                const float d = nearestPathPointOfPath(2, pred, &pi, point);
                searched = pred;
                result = pi;
                if (!(d < best)) break;
                best = d;
                *path = pred;
                *index = pi;
            }
        }
        for (int hop = 0; hop < kMaxPathHops && result == pathCount(searched) - 1; ++hop) {
            const int32_t next = successorOf(searched, column);
            if (next == searched || !validPath(next)) break;
            int32_t ni = 0;
            const float d = nearestPathPointOfPath(mode, next, &ni, point);
            searched = next;
            result = ni;
            if (!(d < best)) break;
            best = d;
            *path = next;
            *index = ni;
        }
        return best;
    }

    if (mode == 3 || mode == 4) {
        const int32_t first = *path;
        int32_t examined = first;
        if (mode == 4 && startIndex <= 6) {
            const int32_t pred = predecessorOf(first);
            if (pred == first) return best;
            if (validPath(pred)) {
                int32_t pi = pathCount(pred) - 1;
                const float d = nearestPathPointOfPath(4, pred, &pi, point);
                examined = pred;
                if (d < best) {
                    best = d;
                    *path = pred;
                    *index = pi;
                }
            }
        }
        if (startIndex > pathCount(first) - 8) {
            const int32_t next = successorOf(examined, column);
            if (validPath(next)) {
                int32_t ni = 0;
                const float d = nearestPathPointOfPath(mode, next, &ni, point);
                if (d < best) {
                    best = d;
                    *path = next;
                    *index = ni;
                }
            }
        }
    }
    return best;
}

void advanceOnPath(int32_t* path, int32_t* index, int32_t* column) {
    for (int hop = 0; hop < kMaxPathHops && *index < 0; ++hop) {
        const int32_t pred = predecessorOf(*path);
        if (pathCount(pred) == 0) return;
        *path = pred;
        *index += pathCount(pred);
    }
    for (int hop = 0; hop < kMaxPathHops; ++hop) {
        const int32_t n = pathCount(*path);
        if (n == 0 || *index < n) return;
        *index -= n;
        *path = successorOf(*path, column);
    }
}

void snapToRoad(TlVector* point) {
    RoadPathRange range = {0, 0};
    if (play_mode == 0 || play_mode == 1) {
        range = g_SnapRangeByPlayMode[play_mode];
    } else if (mini_game_number >= 0 && mini_game_number < kSnapMiniGames) {
        range = g_SnapRangeByMiniGame[mini_game_number];
    }
    float best = kNoPathDistance;
    const float* hit = nullptr;
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t path = range.first + k;
        if (!validPath(path)) continue;
        int32_t i = 0;
        const float d = nearestPathPointOfPathIndexed(path, &i, point);
        if (d < best) {
            best = d;
            hit = g_RoadPaths[path].points + 3 * i;
        }
    }
    if (hit != nullptr) *point = {hit[0], hit[1], hit[2]};
}

// ---------------------------------------------------------------- special paths

namespace {

// "a+"/"a-": special path a walked towards higher / lower point indices; "/" separates routes.
constexpr const char* kRouteText[kSpecialPathCount][kSpecialPathCount] = {
    {"", "0- 1+ / 0+ 2- 1-", "0+ 2- / 0- 1+ 2+", "0+ 3+ / 0- 1+ 2+ 3+ / 0- 1+ 8- 4- 3-",
     "0+ 3+ 4+ / 0- 1+ 8- 4- / 0+ 2- 8- 4-", "0+ 3+ 5+ / 0- 7- 5- / 0- 1+ 8- 4- 5+",
     "0- 6- / 0+ 2- 1- 6- / 0+ 3+ 5+ 6+", "0- 6- 7+ / 0- 1+ 8- 7- / 0+ 2- 8- 7-", "0- 1+ 8- / 0+ 2- 8-"},
    {"", "", "1+ 2+", "1+ 2+ 3+ / 1+ 8- 4- 3-", "1+ 8- 4- / 1+ 2+ 3+ 4+", "1+ 8- 4- 5+ / 1- 6- 5-", "1- 6-",
     "1- 6- 7+ / 1+ 8- 7-", "1+ 8-"},
    {"", "", "", "2+ 3+", "2+ 3+ 4+ / 2- 8- 4-", "2+ 3+ 5+ / 2- 8- 4- 5+ / 2- 8- 7- 5-", "2- 1- 6- / 2- 8- 7- 6+",
     "2- 8- 7- / 2- 1- 6- 7+", "2- 8-"},
    {"", "", "", "", "3+ 4+ / 3- 2- 8- 4-", "3+ 5+", "3+ 5+ 6+ / 3- 2- 1- 6- / 3+ 4+ 8+ 1- 6-",
     "3+ 5+ 7+ / 3+ 4+ 7- / 3- 2- 8- 7-", "3+ 4+ 8+ / 3- 2- 8-"},
    {"", "", "", "", "", "4- 5+ / 4+ 7- 5-", "4- 5+ 6+ / 4+ 7- 6+ / 4+ 8+ 1- 6-", "4+ 7- / 4- 5+ 7+", "4+ 8+"},
    {"", "", "", "", "", "", "5+ 6+ / 5- 4+ 8+ 1- 6-", "5+ 7+ / 5- 4+ 7-", "5- 4+ 8+ / 5+ 7+ 8+"},
    {"", "", "", "", "", "", "", "6- 7+ / 6+ 1+ 8- 7-", "6- 7+ 8+ / 6+ 1+ 8-"},
    {"", "", "", "", "", "", "", "", "7+ 8+ / 7- 6+ 1+ 8-"},
    {"", "", "", "", "", "", "", "", ""},
};

struct RouteTable {
    SpecialRoute routes[kSpecialPathCount][kSpecialPathCount][kRoutesPerPair];
    RouteTable() : routes{} {
        for (int a = 0; a < kSpecialPathCount; ++a) {
            for (int b = 0; b < kSpecialPathCount; ++b) {
                int r = 0;
                for (const char* s = kRouteText[a][b]; *s != '\0' && r < kRoutesPerPair; ++s) {
                    SpecialRoute& route = routes[a][b][r];
                    if (*s >= '0' && *s <= '8' && route.count < kRouteMaxPaths) {
                        route.path[route.count] = static_cast<int8_t>(*s - '0');
                        route.dir[route.count] = s[1] == '-' ? -1 : 1;
                        ++route.count;
                        ++s;
                    } else if (*s == '/') {
                        ++r;
                    }
                }
            }
        }
    }
};

const RouteTable& routeTable() {
    static const RouteTable table;
    return table;
}

// The nearest point over special paths first..first+n-1.
float nearestSpecial(const TlVector* p, int n, int32_t* pathOut, int32_t* indexOut) {
    float best = kNoPathDistance;
    for (int k = 0; k < n; ++k) {
        int32_t i = 0;
        const float d = nearestPathPointOfPathIndexed(kFirstSpecialPath + k, &i, p);
        if (d < best) {
            best = d;
            *pathOut = kFirstSpecialPath + k;
            *indexOut = i;
        }
    }
    return best;
}

// The route of the pair with the fewest points from (P, g) to (Q, o), walked in reverse
// when P > Q. Returns the point count (9999 when the pair has no route) and the route.
int32_t bestRoute(int p, int32_t g, int q, int32_t o, SpecialRoute* chosen) {
    const int a = p < q ? p : q;
    const int b = p < q ? q : p;
    const SpecialRoute* routes = specialRoutes(a, b);
    int32_t bestPoints = 9999;
    if (routes == nullptr) return bestPoints;
    for (int r = 0; r < kRoutesPerPair; ++r) {
        if (routes[r].count == 0) continue;
        SpecialRoute route = routes[r];
        if (p > q) {
            for (int i = 0; i < route.count; ++i) {
                route.path[i] = routes[r].path[route.count - 1 - i];
                route.dir[i] = static_cast<int8_t>(-routes[r].dir[route.count - 1 - i]);
            }
        }
        const int32_t countP = pathCount(kFirstSpecialPath + p);
        const int32_t countQ = pathCount(kFirstSpecialPath + q);
        int32_t points = route.dir[0] > 0 ? countP - g : g;
        for (int i = 1; i + 1 < route.count; ++i) points += pathCount(kFirstSpecialPath + route.path[i]);
        points += route.dir[route.count - 1] > 0 ? o : countQ - o;
        if (points < bestPoints) {
            bestPoints = points;
            *chosen = route;
        }
    }
    return bestPoints;
}

void copyPoint(TlVector* out, int32_t path, int32_t index) {
    const int32_t n = pathCount(path);
    if (n == 0) return;
    if (index < 0) index = 0;
    if (index >= n) index = n - 1;
    const float* q = g_RoadPaths[path].points + 3 * index;
    *out = {q[0], q[1], q[2]};
}

} // namespace

const SpecialRoute* specialRoutes(int a, int b) {
    if (a < 0 || b >= kSpecialPathCount || a >= b) return nullptr;
    return routeTable().routes[a][b];
}

void findNearestSpecialPath(const TlVector* point, int32_t area) {
    const int n = (area == 44 || area == 55) ? 7 : kSpecialPathCount;
    nearestSpecial(point, n, &CarSpecialLocation.path, &CarSpecialLocation.index);
}

void locateOnSpecialPaths(const TlVector* point, int32_t path) {
    TargetSpecialLocation.point = *point;
    if (path >= kFirstSpecialPath && path < kFirstSpecialPath + kSpecialPathCount) {
        int32_t i = 0;
        nearestPathPointOfPathIndexed(path, &i, point);
        TargetSpecialLocation.path = path;
        TargetSpecialLocation.index = i;
    } else {
        nearestSpecial(point, kSpecialPathCount, &TargetSpecialLocation.path, &TargetSpecialLocation.index);
    }
}

void guidePoint(TlVector* out) {
    const int32_t pathP = CarSpecialLocation.path;
    const int32_t g = CarSpecialLocation.index;
    const int32_t pathQ = TargetSpecialLocation.path;
    const int32_t o = TargetSpecialLocation.index;
    const TlVector target = TargetSpecialLocation.point;
    if (pathP == pathQ) {
        if (std::abs(g - o) < 9) {
            *out = target;
        } else {
            copyPoint(out, pathP, o > g ? g + 3 : g - 3);
        }
        return;
    }
    SpecialRoute route{};
    const int32_t points = bestRoute(pathP - kFirstSpecialPath, g, pathQ - kFirstSpecialPath, o, &route);
    if (points < 9 || route.count < 2) {
        *out = target;
        return;
    }
    const int32_t countP = pathCount(pathP);
    if (route.dir[0] > 0 && g + 3 < countP) {
        copyPoint(out, pathP, g + 3);
        return;
    }
    if (route.dir[0] < 0 && g >= 3) {
        copyPoint(out, pathP, g - 3);
        return;
    }
    const int32_t left = route.dir[0] > 0 ? countP - 1 - g : g;
    const int32_t k = 3 - left;
    const int32_t pathN = kFirstSpecialPath + route.path[1];
    copyPoint(out, pathN, route.dir[1] > 0 ? k - 1 : pathCount(pathN) - k);
}

// `pathOfB` names b's path by its number among the special paths (0-8, road path 319 + it), as the
// customer set-up passes 1 for the destination that lies off its nearest special path.
float routeDistance(const TlVector* a, const TlVector* b, int32_t pathOfB) {
    int32_t pathA = kFirstSpecialPath;
    int32_t ia = 0;
    const float da = nearestSpecial(a, kSpecialPathCount, &pathA, &ia);
    int32_t pathB = kFirstSpecialPath;
    int32_t ib = 0;
    float db;
    if (pathOfB >= 0 && pathOfB < kSpecialPathCount) {
        pathB = kFirstSpecialPath + pathOfB;
        db = nearestPathPointOfPathIndexed(pathB, &ib, b);
    } else {
        db = nearestSpecial(b, kSpecialPathCount, &pathB, &ib);
    }
    int32_t n;
    if (pathA == pathB) {
        n = std::abs(ia - ib);
    } else {
        SpecialRoute route{};
        n = bestRoute(pathA - kFirstSpecialPath, ia, pathB - kFirstSpecialPath, ib, &route);
    }
    return static_cast<float>(n) * 500.0f + da + db;
}
