#include "tools/kit/KitArenaCourse.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace zvkit {

const uint32_t kArenaPolygonCellTables[kArenaGames] = {
    0x0CBB5E0C, 0x0CC88260, 0x0CBDFA0C, 0x0CBD9E40, 0x0CC82854, 0x0CBC2C60, 0x0CB85168, 0x0CB47D38,
    0x0CBECDCC, 0x0CB6BB3C, 0x0CBA91AC, 0x0CB47D38, 0x0CC760B0, 0x0CC7A004, 0x0CC20E94,
};
const uint32_t kArenaWallCellTables[kArenaGames] = {
    0x0CCBB454, 0x0CCFC0D4, 0x0CCCDB1C, 0x0CCC8E1C, 0x0CCFA4FC, 0x0CCC2FA4, 0x0CCABC94, 0x0CC8A8C8,
    0x0CCCF13C, 0x0CC9F8C4, 0x0CCB38B4, 0x0CC8A8C8, 0x0CCEE450, 0x0CCF9294, 0x0CCD8FF0,
};
const int kArenaPolygonHeaderOf[kArenaGames] = {4, 13, 7, 6, 12, 5, 2, 0, 8, 1, 3, 0, 10, 11, 9};
const int kArenaWallHeaderOf[kArenaGames] = {18, 27, 21, 20, 26, 19, 16, 14, 22, 15, 17, 14, 24, 25, 23};

// Named, not anonymous: the kit's sources are built in unity batches.

namespace arenacourse {

constexpr float kCell = 200.0f;
constexpr float kTile = kArenaTile;
// Records and cells follow the last cell table (wall header 27, mini-game 1).
constexpr uint32_t kRecordsAddress = 0x0CD00000u;
constexpr uint32_t kPolygonBytes = 76, kSegmentBytes = 32;
constexpr int32_t kRoad = 0, kWall = 2;

// The headers the game's data gives as examples; the courses of their mini-games fit in.
constexpr ArenaGridHeader kGivenHeaders[3] = {
    {-20, -20, 20, 19, 41, 40, 1640, 200.0f},
    {-40, -15, 40, 15, 81, 31, 2511, 200.0f},
    {-38, -33, 37, 32, 76, 66, 5016, 200.0f},
};

using Strip = ArenaStrip;
using Course = ArenaCourse;

Strip Flat(float x0, float x1, float z0, float z1, float y) { return {x0, x1, z0, z1, y, y}; }

} // namespace arenacourse

using namespace arenacourse;

// Each course holds the mini-game's start (its heading room to get going), its goal points,
// targets and stand points, with a margin.
ArenaCourse ArenaCourseOf(int game) {
    switch (game) {
    case 0: // a run-up sloping down to the take-off line at z = 0, the landing road far below
        return {-1000,
                1000,
                -3200,
                8000,
                -200,
                6000,
                {Flat(-1000, 1000, -3200, -2600, 5650),
                 {-1000, 1000, -2600, 0, 5650, 5000},
                 Flat(-1000, 1000, 0, 8000, 100)}};
    case 1: return {-1000, 1000, -2400, 1600, -200, 400, {Flat(-1000, 1000, -2400, 1600, 0)}};
    case 2: return {-1000, 1000, -1000, 1000, -200, 400, {Flat(-1000, 1000, -1000, 1000, 0)}};
    case 3: return {-3000, 1000, -5000, 6200, -200, 400, {Flat(-3000, 1000, -5000, 6200, 0)}};
    case 4: return {-2000, 2000, -2400, 2400, -200, 400, {Flat(-2000, 2000, -2400, 2400, 0)}};
    case 5: return {-1000, 2800, -3000, 1000, 200, 800, {Flat(-1000, 2800, -3000, 1000, 400)}};
    case 6: // the road at 200; along its far -z side a slope down into the water, below y 20
        return {-6400,
                -1400,
                -3500,
                500,
                -200,
                600,
                {Flat(-6400, -1400, -3500, -3400, -40),
                 {-6400, -1400, -3400, -2600, -40, 200},
                 Flat(-6400, -1400, -2600, 500, 200)}};
    case 7:
    case 11: return {-2400, 1600, -3000, 2800, -150, 450, {Flat(-2400, 1600, -3000, 2800, 50)}};
    case 8: return {-2000, 2000, -2000, 2000, -200, 400, {Flat(-2000, 2000, -2000, 2000, 0)}};
    case 9: return {3000, 7000, -2900, 3000, -200, 400, {Flat(3000, 7000, -2900, 3000, 0)}};
    case 10: return {-1200, 3800, -800, 9400, -200, 400, {Flat(-1200, 3800, -800, 9400, 0)}};
    case 12: return {-3000, 1000, -5600, -1600, -200, 400, {Flat(-3000, 1000, -5600, -1600, 0)}};
    case 13: // the low floor of the start, a ramp up and the deck above y 130 the ride ends on
        return {-1000,
                2000,
                -2400,
                2000,
                -275,
                450,
                {Flat(-1000, 2000, -200, 2000, -75),
                 {-1000, 2000, -1400, -200, 160, -75},
                 Flat(-1000, 2000, -2400, -1400, 160)}};
    default: // mini-game 14: the road at 0; on its +x side past z 4000 a ditch off the road,
             // below y -10, and up again
        return {-1000,
                1000,
                0,
                9800,
                -200,
                400,
                {Flat(-1000, 600, 0, 9800, 0),
                 Flat(600, 1000, 0, 4000, 0),
                 {600, 1000, 4000, 4800, 0, -100},
                 Flat(600, 1000, 4800, 5600, -100),
                 {600, 1000, 5600, 6400, -100, 0},
                 Flat(600, 1000, 6400, 9800, 0)}};
    }
}

namespace arenacourse {

using Zone = std::array<float, 3>;

// Mini-games 10 and 11 ride to the goal points their rules name, in order.
const Zone kGame10Goals[8] = {{1300, 0, 1300}, {0, 0, 2600},    {1360, 0, 3983}, {-400, 0, 4700},
                              {-400, 0, 6600}, {3200, 0, 6650}, {1400, 0, 6800}, {1400, 0, 8700}};
const Zone kGame11Goals[7] = {{1, 50, -915.5f},       {-1688, 50, -979.2f},  {-1579, 50, 488.6f},   {523.7f, 50, 577},
                              {-571.6f, 50, 1781.1f}, {821.1f, 50, 2077.4f}, {-217.5f, 50, 2003.1f}};

// Where a customer waits at goal `from` for the ride to goal `to`: beside the goal point, on
// its side toward `to`, close enough to a taxi stopped on the point to get in.
std::array<float, 3> WaitingAt(const Zone& from, const Zone& to) {
    const float dx = to[0] - from[0], dz = to[2] - from[2], d = std::hypot(dx, dz);
    return {from[0] + kArenaWaitAside * dx / d, from[1], from[2] + kArenaWaitAside * dz / d};
}

ArenaGridHeader HeaderAround(const Course& c) {
    ArenaGridHeader h{};
    h.minX = int32_t(std::floor(c.x0 / kCell)) - 1;
    h.maxX = int32_t(std::floor(c.x1 / kCell)) + 1;
    h.minZ = int32_t(std::floor(c.z0 / kCell)) - 1;
    h.maxZ = int32_t(std::floor(c.z1 / kCell)) + 1;
    h.width = h.maxX - h.minX + 1;
    h.height = h.maxZ - h.minZ + 1;
    h.count = h.width * h.height;
    h.cellSize = kCell;
    return h;
}

// The first mini-game that selects a header (games 7 and 11 share theirs).
int GameOfHeader(int header) {
    for (int g = 0; g < kArenaGames; ++g)
        if (kArenaPolygonHeaderOf[g] == header || kArenaWallHeaderOf[g] == header) return g;
    return -1;
}

uint32_t TableOfHeader(int header) {
    for (int g = 0; g < kArenaGames; ++g) {
        if (kArenaPolygonHeaderOf[g] == header) return kArenaPolygonCellTables[g];
        if (kArenaWallHeaderOf[g] == header) return kArenaWallCellTables[g];
    }
    return 0;
}

struct Image {
    Bytes b;
    uint32_t Reserve(uint32_t size) {
        const uint32_t at = kArenaCollisionAddress + uint32_t(b.size());
        b.resize(b.size() + size, 0);
        return at;
    }
    void Put32(uint32_t address, uint32_t v) {
        const size_t o = address - kArenaCollisionAddress;
        if (b.size() < o + 4) b.resize(o + 4, 0);
        for (int i = 0; i < 4; ++i) b[o + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void Put16(uint32_t address, uint16_t v) {
        const size_t o = address - kArenaCollisionAddress;
        b[o] = uint8_t(v), b[o + 1] = uint8_t(v >> 8);
    }
    void PutF(uint32_t address, float v) { Put32(address, std::bit_cast<uint32_t>(v)); }
};

struct V3 {
    float x, y, z;
};

// The cells of a header that a rectangle (XZ) touches.
template <class F>
void ForCells(const ArenaGridHeader& h, float x0, float z0, float x1, float z1, F f) {
    const int32_t cx0 = std::max(h.minX, int32_t(std::floor(x0 / h.cellSize)));
    const int32_t cx1 = std::min(h.maxX, int32_t(std::floor(x1 / h.cellSize)));
    const int32_t cz0 = std::max(h.minZ, int32_t(std::floor(z0 / h.cellSize)));
    const int32_t cz1 = std::min(h.maxZ, int32_t(std::floor(z1 / h.cellSize)));
    for (int32_t z = cz0; z <= cz1; ++z)
        for (int32_t x = cx0; x <= cx1; ++x) f(size_t((x - h.minX) + h.width * (z - h.minZ)));
}

struct PolygonCell {
    std::vector<uint32_t> ground, walls;
};
struct WallCell {
    std::vector<uint32_t> segments;
};

// A four-vertex polygon: normal (v1 - v0) x (v2 - v0), plane offset -normal . v0, the radius
// around vertex 0.
uint32_t AddQuad(Image& img, const V3 (&v)[4], int32_t attribute) {
    const V3 e1{v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const V3 e2{v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / nl, n.y / nl, n.z / nl};
    float radius = 0;
    for (const V3& p : v)
        radius = std::max(radius, std::sqrt((p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y) +
                                            (p.z - v[0].z) * (p.z - v[0].z)));
    const uint32_t at = img.Reserve(kPolygonBytes);
    img.PutF(at + 0, n.x), img.PutF(at + 4, n.y), img.PutF(at + 8, n.z);
    img.PutF(at + 12, -(n.x * v[0].x + n.y * v[0].y + n.z * v[0].z));
    img.PutF(at + 16, radius);
    for (uint32_t i = 0; i < 4; ++i) {
        img.PutF(at + 20 + 12 * i, v[i].x);
        img.PutF(at + 24 + 12 * i, v[i].y);
        img.PutF(at + 28 + 12 * i, v[i].z);
    }
    img.Put32(at + 68, uint32_t(attribute));
    img.Put32(at + 72, 4);
    return at;
}

// Segment a -> b faces (t.z, -t.x); the course's walls run so that it faces inward.
uint32_t AddSegment(Image& img, float ax, float az, float bx, float bz, float bottom, float top) {
    const float len = std::hypot(bx - ax, bz - az);
    const float nx = (bz - az) / len, nz = -(bx - ax) / len;
    const uint32_t at = img.Reserve(kSegmentBytes);
    img.PutF(at + 0, nx), img.PutF(at + 4, nz);
    img.PutF(at + 8, ax), img.PutF(at + 12, az);
    img.PutF(at + 16, -(nx * ax + nz * az));
    img.Put32(at + 20, std::bit_cast<uint32_t>(top) & ~1u);
    img.Put32(at + 24, std::bit_cast<uint32_t>(bottom) & ~1u);
    img.PutF(at + 28, len);
    return at;
}

} // namespace arenacourse

using namespace arenacourse;

ArenaRides ArenaRidesOf(int game) {
    ArenaRides r;
    auto spot = [&r](int32_t type, float x, float y, float z, int dest) {
        r.spots.push_back({type, x, y, z, int8_t(dest)});
    };
    switch (game) {
    case 3: // no customers run here; the table still has its row
        spot(0, 0, 0, -4000, 0);
        r.zones = {{0, 0, -3000}};
        break;
    case 4: // a ride across the course keeps a customer seated while the taxi drifts
        spot(0, 0, 0, -1300, 0);
        r.zones = {{-1700, 0, 2100}};
        break;
    case 5: // ahead of the start (facing -x), the zone beyond
        spot(0, 500, 400, -1650, 0);
        r.zones = {{-600, 400, -1650}};
        break;
    case 6: // facing +x
        spot(0, -3900, 200, -1500, 0);
        r.zones = {{-2800, 200, -1500}};
        break;
    case 7: // the first of seven zones straight ahead; the others stand at mini-game 11's goals
        spot(0, 0, 50, -2000, 0);
        r.zones = {{0, 50, -900}};
        for (int k = 1; k < 7; ++k) r.zones.push_back(kGame11Goals[k]);
        break;
    case 8: { // the five special customers (types 3, 9, 10, 15, 29) one after another down the
              // course from the start, each riding a short way on; the others wait aside
        const int32_t special[5] = {3, 9, 10, 15, 29};
        for (int k = 0; k < 4; ++k) {
            spot(special[k], 36, 0, 500.0f - 650.0f * float(k), k);
            r.zones.push_back({36, 0, 150.0f - 650.0f * float(k)});
        }
        spot(special[4], 700, 0, -1700, 4);
        r.zones.push_back({700, 0, -1050});
        for (int k = 0; k < 5; ++k) spot(k, -1800.0f + 300.0f * float(k), 0, 1800, k);
        break;
    }
    case 9: // three rides in a row up the course
        spot(0, 5000, 0, -2200, 0);
        spot(1, 5000, 0, -700, 1);
        spot(2, 5000, 0, 800, 2);
        r.zones = {{5000, 0, -1100}, {5000, 0, 400}, {5000, 0, 2000}};
        break;
    case 10: // the first customer waits beside the taxi's start and gets in before the off;
             // each next one waits at the goal before their own, on its side toward theirs,
             // and gets in while the one before gets out
        spot(0, 50, 0, -40, 0);
        for (int k = 1; k < 8; ++k) {
            const std::array<float, 3> at = WaitingAt(kGame10Goals[k - 1], kGame10Goals[k]);
            spot(k % 36, at[0], 0, at[2], k);
        }
        for (const Zone& z : kGame10Goals) r.zones.push_back(z);
        break;
    case 11: // as mini-game 10: the first customer beside the start, each next one at the goal
             // before their own
        spot(0, 60, 50, -2400, 0);
        for (int k = 1; k < 7; ++k) {
            const std::array<float, 3> at = WaitingAt(kGame11Goals[k - 1], kGame11Goals[k]);
            spot(k, at[0], 50, at[2], k);
        }
        for (const Zone& z : kGame11Goals) r.zones.push_back(z);
        break;
    case 12: // facing -x
        spot(0, -400, 0, -5080, 0);
        r.zones = {{-2500, 0, -2000}};
        break;
    case 13: // on the low floor; the ride ends on the deck above
        spot(0, 650, -75, 600, 0);
        r.zones = {{650, 160, -1900}};
        break;
    case 14: // customers along the road, the ride's end at the beacon
        for (int k = 0; k < 7; ++k) spot(k, k % 2 == 0 ? 250.0f : -250.0f, 0, 1800.0f + 1100.0f * float(k), 0);
        r.zones = {{-57.4f, 0, 9342.7f}};
        break;
    default: break;
    }
    return r;
}

std::vector<ArenaGridHeader> ArenaGridHeaders() {
    std::vector<ArenaGridHeader> headers(kArenaHeaderCount);
    for (int h = 0; h < kArenaHeaderCount; ++h) {
        const int game = GameOfHeader(h);
        headers[size_t(h)] = h < 3 ? kGivenHeaders[h] : HeaderAround(ArenaCourseOf(game));
    }
    return headers;
}

Bytes BuildArenaCollision() {
    const std::vector<ArenaGridHeader> headers = ArenaGridHeaders();
    // Every cell table must end before the next one begins and before the records.
    std::vector<std::pair<uint32_t, int>> tables;
    for (int h = 0; h < kArenaHeaderCount; ++h) tables.push_back({TableOfHeader(h), h});
    std::sort(tables.begin(), tables.end());
    for (size_t i = 0; i < tables.size(); ++i) {
        const uint32_t end = tables[i].first + 4 * uint32_t(headers[size_t(tables[i].second)].count);
        const uint32_t next = i + 1 < tables.size() ? tables[i + 1].first : kRecordsAddress;
        if (end > next) throw std::logic_error("arena cell table " + std::to_string(tables[i].second) + " too large");
    }

    Image img;
    img.b.assign(kRecordsAddress - kArenaCollisionAddress, 0);
    std::set<int> built;
    for (int game = 0; game < kArenaGames; ++game) {
        const int ph = kArenaPolygonHeaderOf[game], wh = kArenaWallHeaderOf[game];
        if (!built.insert(ph).second) continue; // mini-game 11 drives mini-game 7's course
        const Course c = ArenaCourseOf(game);
        const ArenaGridHeader& P = headers[size_t(ph)];
        const ArenaGridHeader& W = headers[size_t(wh)];
        std::vector<PolygonCell> pcells(size_t(P.count));
        std::vector<WallCell> wcells(size_t(W.count));

        for (const Strip& s : c.ground) {
            for (float z = s.z0; z < s.z1; z += kTile) {
                const float za = z, zb = std::min(s.z1, z + kTile);
                auto y = [&](float at) { return s.y0 + (s.y1 - s.y0) * (at - s.z0) / (s.z1 - s.z0); };
                for (float x = s.x0; x < s.x1; x += kTile) {
                    const float xa = x, xb = std::min(s.x1, x + kTile);
                    const V3 v[4] = {{xa, y(za), za}, {xa, y(zb), zb}, {xb, y(zb), zb}, {xb, y(za), za}};
                    const uint32_t at = AddQuad(img, v, kRoad);
                    ForCells(P, xa, za, xb, zb, [&](size_t i) { pcells[i].ground.push_back(at); });
                }
            }
        }
        // The walls, inward: x0 side, z1 side, x1 side, z0 side.
        const float corners[5][2] = {{c.x0, c.z0}, {c.x0, c.z1}, {c.x1, c.z1}, {c.x1, c.z0}, {c.x0, c.z0}};
        for (int e = 0; e < 4; ++e) {
            const float ax = corners[e][0], az = corners[e][1], bx = corners[e + 1][0], bz = corners[e + 1][1];
            const float step = kTile;
            const float len = std::hypot(bx - ax, bz - az);
            for (float d = 0; d < len; d += step) {
                const float d1 = std::min(len, d + step);
                const float px = ax + (bx - ax) * d / len, pz = az + (bz - az) * d / len;
                const float qx = ax + (bx - ax) * d1 / len, qz = az + (bz - az) * d1 / len;
                const V3 v[4] = {
                    {px, c.wallBottom, pz}, {px, c.wallTop, pz}, {qx, c.wallTop, qz}, {qx, c.wallBottom, qz}};
                const uint32_t poly = AddQuad(img, v, kWall);
                ForCells(P, std::min(px, qx) - 1, std::min(pz, qz) - 1, std::max(px, qx) + 1, std::max(pz, qz) + 1,
                         [&](size_t i) { pcells[i].walls.push_back(poly); });
                const uint32_t seg = AddSegment(img, px, pz, qx, qz, c.wallBottom, c.wallTop);
                constexpr float kReach = 20.0f; // a car's radius beside the wall still meets it
                ForCells(W, std::min(px, qx) - kReach, std::min(pz, qz) - kReach, std::max(px, qx) + kReach,
                         std::max(pz, qz) + kReach, [&](size_t i) { wcells[i].segments.push_back(seg); });
            }
        }
        for (size_t i = 0; i < pcells.size(); ++i) {
            const PolygonCell& cell = pcells[i];
            const uint32_t total = uint32_t(cell.ground.size() + cell.walls.size());
            if (total == 0) continue;
            const uint32_t at = img.Reserve(12 + 4 * total);
            img.Put16(at + 8, uint16_t(total));
            img.Put16(at + 10, uint16_t(cell.ground.size()));
            uint32_t k = 0;
            for (uint32_t a : cell.ground) img.Put32(at + 12 + 4 * k++, a);
            for (uint32_t a : cell.walls) img.Put32(at + 12 + 4 * k++, a);
            img.Put32(TableOfHeader(ph) + 4 * uint32_t(i), at);
        }
        for (size_t i = 0; i < wcells.size(); ++i) {
            const WallCell& cell = wcells[i];
            if (cell.segments.empty()) continue;
            const uint32_t at = img.Reserve(4 + 4 * uint32_t(cell.segments.size()));
            img.Put16(at + 0, uint16_t(cell.segments.size()));
            img.Put16(at + 2, 0);
            uint32_t k = 0;
            for (uint32_t a : cell.segments) img.Put32(at + 4 + 4 * k++, a);
            img.Put32(TableOfHeader(wh) + 4 * uint32_t(i), at);
        }
    }
    return std::move(img.b);
}

namespace arenacourse {

uint32_t ColLe32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
int16_t ColLe16(const Bytes& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }
float ColLeF(const Bytes& b, size_t at) { return std::bit_cast<float>(ColLe32(b, at)); }

} // namespace arenacourse

void ValidateArenaCollision(const Bytes& image, const std::vector<ArenaGridHeader>& headers,
                            std::vector<std::string>* problems) {
    const std::string name = kArenaCollisionPath;
    if (headers.size() != size_t(kArenaHeaderCount)) {
        problems->push_back(name + ": not " + std::to_string(kArenaHeaderCount) + " grid headers");
        return;
    }
    // The offset of a record of `size` bytes at a console address, or npos when any of it
    // lies outside the image.
    auto inside = [&](uint32_t address, uint64_t size) -> size_t {
        if (address < kArenaCollisionAddress || uint64_t(address - kArenaCollisionAddress) + size > image.size())
            return std::string::npos;
        return address - kArenaCollisionAddress;
    };
    for (int h = 0; h < kArenaHeaderCount; ++h) {
        const ArenaGridHeader& g = headers[size_t(h)];
        const std::string what = name + ": header " + std::to_string(h);
        if (g.width != g.maxX - g.minX + 1 || g.height != g.maxZ - g.minZ + 1 || g.width <= 0 || g.height <= 0 ||
            int64_t(g.count) != int64_t(g.width) * g.height || !(g.cellSize > 0.0f)) {
            problems->push_back(what + " is not a grid");
            continue;
        }
        const bool polygons = h < kArenaHeaderCount / 2;
        const size_t table = inside(TableOfHeader(h), 4 * uint64_t(g.count));
        if (table == std::string::npos) {
            problems->push_back(what + ": its cell table lies outside the image");
            continue;
        }
        int groundCells = 0;
        bool bad = false;
        for (int32_t c = 0; c < g.count && !bad; ++c) {
            const uint32_t cell = ColLe32(image, table + 4 * size_t(c));
            if (cell == 0) continue;
            if (polygons) {
                const size_t o = inside(cell, 12);
                const int total = o == std::string::npos ? -1 : ColLe16(image, o + 8);
                const int ground = o == std::string::npos ? -1 : ColLe16(image, o + 10);
                if (total < 0 || ground < 0 || ground > total ||
                    inside(cell, 12 + 4 * uint64_t(total)) == std::string::npos) {
                    problems->push_back(what + ": cell " + std::to_string(c) +
                                        " lies outside the image or is malformed");
                    bad = true;
                    break;
                }
                groundCells += ground > 0;
                for (int k = 0; k < total && !bad; ++k) {
                    const size_t p = inside(ColLe32(image, o + 12 + 4 * size_t(k)), kPolygonBytes);
                    const int32_t attribute = p == std::string::npos ? -1 : int32_t(ColLe32(image, p + 68));
                    const int32_t vertices = p == std::string::npos ? 0 : int32_t(ColLe32(image, p + 72));
                    if (p == std::string::npos || attribute < 0 || attribute > 21 || (vertices != 3 && vertices != 4) ||
                        !std::isfinite(ColLeF(image, p + 4)) || !(ColLeF(image, p + 16) >= 0.0f)) {
                        problems->push_back(what + ": cell " + std::to_string(c) + " names a damaged polygon");
                        bad = true;
                    }
                }
            } else {
                const size_t o = inside(cell, 4);
                const int segments = o == std::string::npos ? -1 : ColLe16(image, o);
                const int posts = o == std::string::npos ? -1 : ColLe16(image, o + 2);
                if (segments < 0 || posts < 0 ||
                    inside(cell, 4 + 4 * uint64_t(segments + posts)) == std::string::npos) {
                    problems->push_back(what + ": cell " + std::to_string(c) +
                                        " lies outside the image or is malformed");
                    bad = true;
                    break;
                }
                for (int k = 0; k < segments + posts && !bad; ++k) {
                    const size_t s = inside(ColLe32(image, o + 4 + 4 * size_t(k)), k < segments ? kSegmentBytes : 28);
                    if (s == std::string::npos || (k < segments && !(ColLeF(image, s + 28) > 0.0f))) {
                        problems->push_back(what + ": cell " + std::to_string(c) + " names a damaged wall");
                        bad = true;
                    }
                }
            }
        }
        if (!bad && polygons && groundCells == 0) problems->push_back(what + ": the course has no ground");
    }
}

} // namespace zvkit
