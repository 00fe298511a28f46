#include "tools/kit/city/CityGeometry.h"

#include <algorithm>
#include <cmath>

namespace zvkit::city {

namespace {

constexpr float kPi = 3.14159265358979f;

bool Near(float v, float centre, float half) { return v > centre - half && v < centre + half; }

// Straight lane from a to b with evenly spaced points, the last one at b.
std::vector<Vec3> Line(Vec3 a, Vec3 b, float spacing) {
    const float len = std::hypot(b.x - a.x, b.z - a.z);
    const int steps = std::max(1, int(std::lround(len / spacing)));
    std::vector<Vec3> out;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        out.push_back({a.x + (b.x - a.x) * t, a.y, a.z + (b.z - a.z) * t});
    }
    return out;
}

// A point at arc length s along a rectangle with rounded corners, walked +x along its
// south side, +z along its east side, -x along the north and -z along the west; s = 0 is
// the middle of the west side.
Vec3 RoundedLoopPoint(float x0, float z0, float x1, float z1, float r, float y, float s) {
    const float w = x1 - x0 - 2 * r, h = z1 - z0 - 2 * r, arc = kPi * r / 2;
    struct Leg {
        float length;
        int kind; // 0 straight, 1 arc
    };
    // West half side (down), SW arc, south, SE arc, east, NE arc, north, NW arc, west half.
    const float legs[9] = {h / 2, arc, w, arc, h, arc, w, arc, h / 2};
    const float total = h * 2 + w * 2 + 4 * arc;
    s = std::fmod(std::fmod(s, total) + total, total);
    int leg = 0;
    while (leg < 8 && s > legs[leg]) s -= legs[leg++];
    const float cx[4] = {x0 + r, x1 - r, x1 - r, x0 + r}; // SW, SE, NE, NW arc centres
    const float cz[4] = {z0 + r, z0 + r, z1 - r, z1 - r};
    switch (leg) {
    case 0: return {x0, y, z0 + r + h / 2 - s};
    case 2: return {x0 + r + s, y, z0};
    case 4: return {x1, y, z0 + r + s};
    case 6: return {x1 - r - s, y, z1};
    case 8: return {x0, y, z1 - r - s};
    default: {
        const int c = (leg - 1) / 2; // 0 SW, 1 SE, 2 NE, 3 NW
        // Angle measured from +x toward +z; each arc turns by a quarter.
        const float start[4] = {kPi, 1.5f * kPi, 0.0f, 0.5f * kPi};
        const float a = start[c] + s / r;
        return {cx[c] + r * std::cos(a), y, cz[c] + r * std::sin(a)};
    }
    }
}

float LoopLength(float x0, float z0, float x1, float z1, float r) {
    return 2 * (x1 - x0 - 2 * r) + 2 * (z1 - z0 - 2 * r) + 2 * kPi * r;
}

} // namespace

int CityGeometry::TileOf(float x, float z) const {
    int tx = 0, tz = 0;
    while (tx + 1 < tilesX && x >= cutX[tx + 1]) ++tx;
    while (tz + 1 < tilesX && z >= cutZ[tz + 1]) ++tz;
    return tx + tilesX * tz;
}

CityGeometry BuildCity(const CityDescription& d) {
    CityGeometry g;
    g.d = d;
    const int n = d.roads;
    const float half = d.roadWidth / 2;
    std::vector<float> rx, rz;
    for (int i = 0; i < n; ++i) rx.push_back(d.firstRoadX + d.roadPitch * float(i));
    for (int i = 0; i < n; ++i) rz.push_back(d.firstRoadZ + d.roadPitch * float(i));
    g.minX = rx.front() - half - d.wallGap;
    g.maxX = rx.back() + half + d.wallGap;
    g.minZ = rz.front() - half - d.wallGap;
    g.maxZ = rz.back() + half + d.wallGap;

    // Tiles: one per block, cut along the inner roads' centre lines.
    g.tilesX = n - 1;
    g.cutX.push_back(g.minX);
    g.cutZ.push_back(g.minZ);
    for (int i = 1; i + 1 < n; ++i) g.cutX.push_back(rx[i]), g.cutZ.push_back(rz[i]);
    g.cutX.push_back(g.maxX);
    g.cutZ.push_back(g.maxZ);

    // Ground: the rectangles between every road edge and tile cut, each road or sidewalk by
    // what lies at its centre, so no two overlap and each belongs to one tile.
    std::vector<float> lx = {g.minX, g.maxX}, lz = {g.minZ, g.maxZ};
    for (int i = 0; i < n; ++i) {
        lx.push_back(rx[i] - half), lx.push_back(rx[i] + half);
        lz.push_back(rz[i] - half), lz.push_back(rz[i] + half);
    }
    lx.insert(lx.end(), g.cutX.begin(), g.cutX.end());
    lz.insert(lz.end(), g.cutZ.begin(), g.cutZ.end());
    for (auto* v : {&lx, &lz}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const float roadMinX = rx.front() - half, roadMaxX = rx.back() + half;
    const float roadMinZ = rz.front() - half, roadMaxZ = rz.back() + half;
    for (size_t j = 0; j + 1 < lz.size(); ++j) {
        for (size_t i = 0; i + 1 < lx.size(); ++i) {
            const float cx = (lx[i] + lx[i + 1]) / 2, cz = (lz[j] + lz[j + 1]) / 2;
            const bool inside = cx > roadMinX && cx < roadMaxX && cz > roadMinZ && cz < roadMaxZ;
            bool road = false;
            for (float r : rx) road |= Near(cx, r, half) && inside;
            for (float r : rz) road |= Near(cz, r, half) && inside;
            g.ground.push_back({lx[i], lz[j], lx[i + 1], lz[j + 1], road ? kRoad : kSidewalk, g.TileOf(cx, cz)});
        }
    }

    // One building per block, its faces pushing outward; the outer wall pushes inward.
    for (int bz = 0; bz + 1 < n; ++bz) {
        for (int bx = 0; bx + 1 < n; ++bx) {
            Building b{rx[bx] + half + d.buildingInset,     rz[bz] + half + d.buildingInset,
                       rx[bx + 1] - half - d.buildingInset, rz[bz + 1] - half - d.buildingInset,
                       d.buildingHeight[(bx + 2 * bz) % 3], 0};
            b.tile = g.TileOf((b.x0 + b.x1) / 2, (b.z0 + b.z1) / 2);
            g.buildings.push_back(b);
            const float y = d.groundY;
            g.walls.push_back({b.x0, b.z0, b.x1, b.z0, y, y + b.height, b.tile});
            g.walls.push_back({b.x1, b.z0, b.x1, b.z1, y, y + b.height, b.tile});
            g.walls.push_back({b.x1, b.z1, b.x0, b.z1, y, y + b.height, b.tile});
            g.walls.push_back({b.x0, b.z1, b.x0, b.z0, y, y + b.height, b.tile});
        }
    }
    // The outer wall in one face per tile edge, so each tile draws its own part.
    const float y0 = d.groundY, y1 = d.groundY + d.wallHeight;
    for (int t = 0; t < g.tilesX; ++t) {
        const float xa = g.cutX[t], xb = g.cutX[t + 1], za = g.cutZ[t], zb = g.cutZ[t + 1];
        g.walls.push_back({xb, g.minZ, xa, g.minZ, y0, y1, g.TileOf((xa + xb) / 2, g.minZ)});
        g.walls.push_back({xa, g.maxZ, xb, g.maxZ, y0, y1, g.TileOf((xa + xb) / 2, g.maxZ - 1)});
        g.walls.push_back({g.minX, za, g.minX, zb, y0, y1, g.TileOf(g.minX, (za + zb) / 2)});
        g.walls.push_back({g.maxX, zb, g.maxX, za, y0, y1, g.TileOf(g.maxX - 1, (za + zb) / 2)});
    }

    // ---- road paths
    g.paths.assign(size_t(d.pathRows), {});
    // The guide path: the inner lane of the ring road, once round, from the middle of the
    // west side; node 100 lies on the south side heading +x.
    {
        const float x0 = rx.front() + d.laneOffset, x1 = rx.back() - d.laneOffset;
        const float z0 = rz.front() + d.laneOffset, z1 = rz.back() - d.laneOffset;
        const float r = 200.0f;
        const float total = LoopLength(x0, z0, x1, z1, r);
        const int count = int(total / d.pointSpacing);
        const float step = total / float(count);
        RoadPathRow& guide = g.paths[kGuidePath];
        for (int i = 0; i < count; ++i)
            guide.points.push_back(RoundedLoopPoint(x0, z0, x1, z1, r, d.groundY, step * float(i)));
        // A loop: its successor and predecessor are itself (link 0 = none stops a walk).
        guide.flags = 1;
    }
    // Lanes: every road segment between two junctions, once each way; a lane runs from
    // junction centre to junction centre on the left of its heading.
    struct LaneKey {
        int axis, road, seg, dir; // axis 0 along x, 1 along z; dir +1 / -1
    };
    std::vector<LaneKey> lanes;
    for (int axis = 0; axis < 2; ++axis)
        for (int road = 0; road < n; ++road)
            for (int seg = 0; seg + 1 < n; ++seg)
                for (int dir : {1, -1}) lanes.push_back({axis, road, seg, dir});
    auto laneIndex = [&](int axis, int road, int seg, int dir) -> int {
        if (seg < 0 || seg + 1 >= n) return -1;
        for (size_t i = 0; i < lanes.size(); ++i) {
            const LaneKey& k = lanes[i];
            if (k.axis == axis && k.road == road && k.seg == seg && k.dir == dir) return int(i) + 1;
        }
        return -1;
    };
    // Junction (i, j) = crossing of z-road... x index i, z index j.
    auto laneEnds = [&](const LaneKey& k, int* ei, int* ej, int* si, int* sj) {
        const int from = k.dir > 0 ? k.seg : k.seg + 1, to = k.dir > 0 ? k.seg + 1 : k.seg;
        if (k.axis == 0)
            *si = from, *sj = k.road, *ei = to, *ej = k.road;
        else
            *si = k.road, *sj = from, *ei = k.road, *ej = to;
    };
    g.lanePaths = int(lanes.size());
    for (size_t li = 0; li < lanes.size(); ++li) {
        const LaneKey& k = lanes[li];
        int si, sj, ei, ej;
        laneEnds(k, &ei, &ej, &si, &sj);
        const float hx = k.axis == 0 ? float(k.dir) : 0.0f, hz = k.axis == 1 ? float(k.dir) : 0.0f;
        const float ox = -hz * d.laneOffset, oz = hx * d.laneOffset;
        RoadPathRow& row = g.paths[li + 1];
        row.points = Line({rx[si] + ox, d.groundY, rz[sj] + oz}, {rx[ei] + ox, d.groundY, rz[ej] + oz}, d.pointSpacing);
        // Out of the end junction: straight on, else a turn; the second column turns.
        std::vector<int> out;
        const int straight = laneIndex(k.axis, k.road, k.dir > 0 ? k.seg + 1 : k.seg - 1, k.dir);
        if (straight > 0) out.push_back(straight);
        const int crossAxis = 1 - k.axis;
        const int crossRoad = k.axis == 0 ? ei : ej;
        const int at = k.axis == 0 ? ej : ei; // position of the junction along the cross road
        for (int dir : {1, -1}) {
            const int t = laneIndex(crossAxis, crossRoad, dir > 0 ? at : at - 1, dir);
            if (t > 0) out.push_back(t);
        }
        row.next[0] = uint16_t(out[0]);
        row.next[1] = uint16_t(out.size() > 1 ? out[1] : out[0]);
        const int before = laneIndex(k.axis, k.road, k.dir > 0 ? k.seg - 1 : k.seg + 1, k.dir);
        row.previous = uint16_t(before > 0 ? before : int(li) + 1);
        row.neighbour = uint16_t(laneIndex(k.axis, k.road, k.seg, -k.dir));
    }
    // Rows the city does not use: two points on the far pad, each its own successor and
    // predecessor so that no walk leaves it, all sharing one point list.
    const int firstDummy = g.lanePaths + 1;
    for (int i = firstDummy; i < d.pathRows; ++i) {
        if (d.original && i >= kRecoveryPaths) break;
        RoadPathRow& row = g.paths[i];
        row.dummy = true;
        row.points = {{d.padX - d.padSize / 4, d.groundY, d.padZ}, {d.padX + d.padSize / 4, d.groundY, d.padZ}};
        row.next[0] = row.next[1] = row.previous = uint16_t(i);
        row.neighbour = 0;
        row.sharesPointsWith = i == firstDummy ? -1 : firstDummy;
    }
    g.ground.push_back(
        {d.padX - d.padSize / 2, d.padZ - d.padSize / 2, d.padX + d.padSize / 2, d.padZ + d.padSize / 2, kRoad, -1});
    if (d.original) {
        // The recovery paths, on which the city's trains (315, 316) and cable cars (317, 318)
        // also run: two rings on the pad, each once round each way.
        for (int k = 0; k < 4; ++k) {
            RoadPathRow& row = g.paths[size_t(kRecoveryPaths + k)];
            const float radius = k < 2 ? 400.0f : 200.0f;
            const int count = int(2 * kPi * radius / d.pointSpacing);
            for (int i = 0; i < count; ++i) {
                const float a = 2 * kPi * float(k % 2 == 0 ? i : count - i) / float(count);
                row.points.push_back({d.padX + radius * std::cos(a), d.groundY, d.padZ + radius * std::sin(a)});
            }
            row.flags = 1;
            row.next[0] = row.next[1] = row.previous = uint16_t(kRecoveryPaths + k);
        }
        // The route finder's special paths: runs of every second guide node in the guide's
        // order, one after the other round the loop, at the point counts the finder counts.
        const std::vector<Vec3>& guide = g.paths[kGuidePath].points;
        size_t node = 0;
        for (int k = 0; k < kSpecialPathCount; ++k) {
            RoadPathRow& row = g.paths[size_t(kFirstSpecialPath + k)];
            for (int i = 0; i < kSpecialPathPoints[k]; ++i, node += 2) row.points.push_back(guide[node % guide.size()]);
            row.next[0] = row.next[1] = row.previous = uint16_t(kFirstSpecialPath + k);
        }
    }

    // ---- pieces and area rows
    for (int t = 0; t < g.tilesX * g.tilesX; ++t) {
        const int tx = t % g.tilesX, tz = t / g.tilesX;
        Piece p;
        p.centre = {(g.cutX[tx] + g.cutX[tx + 1]) / 2, d.groundY, (g.cutZ[tz] + g.cutZ[tz + 1]) / 2};
        const float hx = (g.cutX[tx + 1] - g.cutX[tx]) / 2, hz = (g.cutZ[tz + 1] - g.cutZ[tz]) / 2;
        float tallest = 0;
        for (const Building& b : g.buildings)
            if (b.tile == t) tallest = std::max(tallest, b.height);
        p.radius = std::sqrt(hx * hx + hz * hz + tallest * tallest / 4);
        g.pieces.push_back(p);
    }
    // Copies of each piece in list 0 at rows chosen so that every sector range the drawing
    // uses holds exactly one of them (see VisibilityRules): seven pieces at {42, 71, 243} +
    // p, the rest at {19, 49, 91, 250} + q.
    // The Original city draws the areas its camera sector lists name: one row per piece.
    for (size_t p = 0; p < g.pieces.size(); ++p) {
        const int q = int(p) - 7;
        g.pieces[p].area0Rows = d.original ? std::vector<int>{int(p)}
                                : p < 7    ? std::vector<int>{42 + int(p), 71 + int(p), 243 + int(p)}
                                           : std::vector<int>{19 + q, 49 + q, 91 + q, 250 + q};
    }
    for (int l = 0; l < 2; ++l) {
        AreaRow dummy;
        dummy.centre = {d.padX, d.groundY, d.padZ};
        g.areas[l].assign(size_t(d.areaRows[l]), dummy);
    }
    for (size_t p = 0; p < g.pieces.size(); ++p) {
        for (int row : g.pieces[p].area0Rows) {
            AreaRow& a = g.areas[0][size_t(row)];
            a.piece = int(p);
            a.centre = g.pieces[p].centre;
            a.radius = g.pieces[p].radius;
        }
    }

    // ---- area quads: one per tile, corners in the order the containment test takes,
    // then the pad, then small quads beside it that nothing stands on.
    auto quad = [](float x0, float z0, float x1, float z1) {
        return std::array<float, 8>{x0, z0, x0, z1, x1, z1, x1, z0};
    };
    for (int t = 0; t < g.tilesX * g.tilesX; ++t) {
        const int tx = t % g.tilesX, tz = t / g.tilesX;
        g.areaQuads.push_back(quad(g.cutX[tx], g.cutZ[tz], g.cutX[tx + 1], g.cutZ[tz + 1]));
    }
    g.cityQuads = int(g.areaQuads.size());
    g.areaQuads.push_back(
        quad(d.padX - d.padSize / 2, d.padZ - d.padSize / 2, d.padX + d.padSize / 2, d.padZ + d.padSize / 2));
    for (int i = 0; g.areaQuads.size() < size_t(d.areaQuads); ++i) {
        const float x = d.padX + d.padSize + 100.0f * float(i);
        g.areaQuads.push_back(quad(x, d.padZ, x + 50.0f, d.padZ + 50.0f));
    }
    // Mini-game 15 starts the taxi high above the Arcade city's west-middle road, at
    // (-380.8, 1500, 1796.6) facing +x, as the game's table places it: a deck of road under
    // that start, its east edge on the road's centre line, so that a taxi rolling off it at a
    // crawl lands on the road below.
    if (!d.original) {
        const float x1 = rx[1], x0 = x1 - 180.0f, z0 = 1696.6f, z1 = 1896.6f;
        g.decks.push_back({x0, z0, x1, z1, 1500.0f, g.TileOf((x0 + x1) / 2, (z0 + z1) / 2)});
    }
    BuildPlaces(&g, rx, rz);
    return g;
}

// ---- visibility

namespace {
constexpr int kSectorStarts[20] = {18,  37,  57,  76,  95,  115, 134, 153, 165, 180,
                                   210, 230, 254, 268, 288, 307, 326, 346, 366, 386};
constexpr int kBoundary[2][20] = {
    {8, 18, 41, 48, 57, 70, 90, 107, 122, 136, 150, 161, 165, 174, 191, 202, 218, 230, 242, 254},
    {5, 20, 41, 51, 61, 77, 92, 108, 109, 120, 122, 123, 136, 165, 194, 204, 208, 217, 228, 241}};

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }
} // namespace

bool VisibilityRules::UsesList(int list, int node) {
    if (list == 0) return node < 51 || In(node, 58, 78) || In(node, 117, 122) || In(node, 138, 379);
    return node < 53 || In(node, 150, 155) || In(node, 159, 171) || In(node, 205, 300) || In(node, 332, 354);
}

std::vector<int> VisibilityRules::RangeRows(int list, int node) {
    int c = 0;
    while (c < 20 && kSectorStarts[c] < node) ++c;
    const int count = list == 0 ? kAreaRows0 : kAreaRows1;
    // Boundaries past the list's end wrap like the indices (list 1 names 241 of 240).
    const int from = (kBoundary[list][(c + 18) % 20] + 1) % count, to = kBoundary[list][(c + 1) % 20] % count;
    std::vector<int> rows;
    for (int i = from, n = 0; n < count; i = (i + 1) % count, ++n) {
        bool skip = false;
        if (list == 0)
            skip = In(node, 127, 134) && i >= 94;
        else
            skip = (In(node, 62, 76) && i < 40) || (In(node, 143, 149) && i < 107) || (In(node, 307, 316) && i >= 206);
        if (!skip) rows.push_back(i);
        if (i == to) break;
    }
    return rows;
}

std::vector<std::vector<int32_t>> BuildVisibilityLists(const CityGeometry& g, int list) {
    std::vector<std::vector<int32_t>> out;
    for (size_t node = 0; node < g.paths[kGuidePath].points.size(); ++node) {
        std::vector<int32_t> rows;
        if (list == 0)
            for (const Piece& p : g.pieces) rows.push_back(p.area0Rows.front());
        rows.push_back(-1);
        out.push_back(std::move(rows));
    }
    return out;
}

} // namespace zvkit::city
