// The places of the city that the world's rules act on: customer spots and destination
// zones, parking lots, junction lights, crowd spawn points and roadside camera points; each
// table the game reads at its fixed row count, the rows the city does not use far away.
#include <algorithm>
#include <cmath>

#include "tools/kit/city/CityGeometry.h"

namespace zvkit::city {

namespace {

constexpr float kPlacesPi = 3.14159265358979f;

struct Frame {
    Vec3 at;
    float hx, hz; // unit heading in XZ
};

// A guide node with its heading; left of the heading is the city's inside.
Frame GuideFrame(const CityGeometry& g, int node) {
    const std::vector<Vec3>& p = g.paths[kGuidePath].points;
    const int n = int(p.size());
    const Vec3& a = p[size_t(node % n)];
    const Vec3& b = p[size_t((node + 1) % n)];
    const float len = std::hypot(b.x - a.x, b.z - a.z);
    return {a, (b.x - a.x) / len, (b.z - a.z) / len};
}

// The point `side` units to the left of a guide node (negative: to the right).
Vec3 Beside(const Frame& f, float side) { return {f.at.x - f.hz * side, f.at.y, f.at.z + f.hx * side}; }

uint16_t HeadingOf(const Frame& f) {
    // 16-bit angle of the heading, measured from +z toward +x.
    const float a = std::atan2(f.hx, f.hz);
    return uint16_t(int32_t(std::lround(a / (2 * kPlacesPi) * 65536.0f)) & 0xFFFF);
}

// The nearest point of the strip between the ring road and the wall (its middle line): on
// the straight sides the point beside the guide node, at the corners the nearest side.
Vec3 OnOuterStrip(const CityGeometry& g, const Vec3& p) {
    const float inset = g.d.wallGap / 2;
    const float x0 = g.minX + inset, x1 = g.maxX - inset, z0 = g.minZ + inset, z1 = g.maxZ - inset;
    const float dx[4] = {p.x - x0, x1 - p.x, p.z - z0, z1 - p.z};
    const int side = int(std::min_element(dx, dx + 4) - dx);
    Vec3 out = p;
    out.x = std::clamp(p.x, x0, x1), out.z = std::clamp(p.z, z0, z1);
    if (side == 0) out.x = x0;
    if (side == 1) out.x = x1;
    if (side == 2) out.z = z0;
    if (side == 3) out.z = z1;
    return out;
}

Vec3 Far(const CityGeometry& g, float dx = 0) { return {g.d.padX + dx, g.d.groundY, g.d.padZ}; }

// Whether (x, z) lies in an area quad, its corners taken in the order the game's test takes
// them (the inside on the left of each edge).
bool InAreaQuad(const std::array<float, 8>& q, float x, float z) {
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float ux = q[size_t(2 * i)] - x, uz = q[size_t(2 * i + 1)] - z;
        const float vx = q[size_t(2 * j)] - x, vz = q[size_t(2 * j + 1)] - z;
        if (uz * vx - ux * vz < 0.0f) return false;
    }
    return true;
}

constexpr int kCrowdSectorStarts[33] = {9,   25,  40,  58,  69,  84,  99,  112, 126, 137, 147,
                                        157, 169, 183, 193, 229, 232, 241, 248, 254, 261, 268,
                                        275, 280, 288, 301, 313, 324, 335, 346, 357, 372, 385};
constexpr int kCrowdSectorLast[33] = {17,  51,  112, 150, 182, 191, 204, 226, 239, 264, 268,
                                      268, 270, 272, 278, 278, 278, 278, 280, 299, 327, 353,
                                      373, 387, 429, 434, 447, 453, 459, 498, 531, 550, 571};

} // namespace

int NearestGuideNode(const CityGeometry& g, const Vec3& p) {
    const std::vector<Vec3>& pts = g.paths[kGuidePath].points;
    int best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < pts.size(); ++i) {
        const float d = std::sqrt((pts[i].x - p.x) * (pts[i].x - p.x) + (pts[i].y - p.y) * (pts[i].y - p.y) +
                                  (pts[i].z - p.z) * (pts[i].z - p.z));
        if (d < bestD) bestD = d, best = int(i);
    }
    return best;
}

Vec3 ZoneCentre(const Zone& z) {
    Vec3 c;
    for (const Vec3& v : z.corners) c.x += v.x / 4, c.y += v.y / 4, c.z += v.z / 4;
    return c;
}

float ZoneRadius(const Zone& z) {
    const Vec3 c = ZoneCentre(z);
    float r = 0;
    for (const Vec3& v : z.corners)
        r = std::max(r, std::sqrt((v.x - c.x) * (v.x - c.x) + (v.y - c.y) * (v.y - c.y) + (v.z - c.z) * (v.z - c.z)));
    return 1.2f * r;
}

float RouteDistance(const CityGeometry& g, const Vec3& spot, const Zone& zone) {
    const std::vector<Vec3>& pts = g.paths[kGuidePath].points;
    const int n = int(pts.size());
    const Vec3 c = ZoneCentre(zone);
    const int a = NearestGuideNode(g, spot), b = NearestGuideNode(g, c);
    int d = b - a;
    if (d > n / 2) d -= n;
    if (d < -n / 2) d += n;
    auto dist = [](const Vec3& p, const Vec3& q) {
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };
    return 300.0f * float(std::abs(d)) + dist(pts[size_t(b)], c) + dist(pts[size_t(a)], spot);
}

void BuildPlaces(CityGeometry* gp, const std::vector<float>& rx, const std::vector<float>& rz) {
    CityGeometry& g = *gp;
    const int nodes = int(g.paths[kGuidePath].points.size());
    const float half = g.d.roadWidth / 2;
    // Across the guide lane: its inside road edge, the block sidewalk beyond it, and the
    // strip between the ring road and the wall on the outside.
    const float insideWalk = g.d.roadWidth / 2 - g.d.laneOffset + g.d.sidewalkWidth / 2;

    // Zones: twelve stretches of the guide lane in front of the blocks, clear of the corners
    // and of the crossings; the other rows are small quads far away. Spots wait on the block
    // sidewalk a few nodes on from each zone (the alternate table three nodes further).
    const std::vector<int> zoneNodes = {28, 62, 92, 126, 160, 190, 222, 258, 286, 320, 355, 382};
    const std::vector<int> spotNodes = {36, 70, 102, 133, 168, 200, 230, 266, 296, 328, 363, 6};
    for (int k = 0; k < g.d.zoneRows; ++k) {
        Zone z;
        if (k < int(zoneNodes.size())) {
            const Frame f = GuideFrame(g, zoneNodes[size_t(k)]);
            const float along = 90.0f, across = g.d.laneOffset;
            auto at = [&](float s, float t) {
                return Vec3{f.at.x + f.hx * s - f.hz * t, f.at.y, f.at.z + f.hz * s + f.hx * t};
            };
            // Corners in the order the containment test walks them.
            z.corners = {at(-along, -across), at(-along, across), at(along, across), at(along, -across)};
            z.real = true;
        } else {
            const float x = g.d.padX - g.d.padSize / 2 + 20.0f * float(k - 12) + 5.0f;
            const float zz = g.d.padZ + g.d.padSize / 4;
            z.corners = {Vec3{x, g.d.groundY, zz}, Vec3{x, g.d.groundY, zz + 10}, Vec3{x + 10, g.d.groundY, zz + 10},
                         Vec3{x + 10, g.d.groundY, zz}};
        }
        g.zones.push_back(z);
    }
    for (int k = 0; k < kMiniGame15Zones; ++k) g.miniGameZones.push_back(k);

    // Each spot sends its customers to zones elsewhere on the loop.
    const int realZones = int(zoneNodes.size());
    for (int t = 0; t < 2; ++t) {
        const int rows = t == 0 ? kSpotRows : g.d.spotRowsAlternate;
        for (int i = 0; i < rows; ++i) {
            Spot s;
            const int node = i < int(spotNodes.size()) ? (spotNodes[size_t(i)] + 3 * t) % nodes : 0;
            if (i < realZones) {
                s.personType = (i * 5 + t) % 36;
                s.position = Beside(GuideFrame(g, node), insideWalk);
                for (int k = 0; k < 3; ++k) s.dest[k] = int8_t((i + 3 + 4 * k + t) % realZones);
                if (s.dest[0] == 11) s.dest[0] = 10; // the game swaps zone 11 for 10 anyway
            } else {
                s.position = Far(g);
            }
            g.spots[t].push_back(s);
        }
    }
    // Mini-game 15 has its own eight zones (the first eight of the city's).
    g.miniGameSpot = g.spots[0][0];
    for (int k = 0; k < 3; ++k) g.miniGameSpot.dest[k] = int8_t(2 + 2 * k);

    // Parking lots: four along the outer strip, six places each facing the way of the road;
    // the other rows never activate.
    const int lotRows = g.d.original ? kOriginalParkingLots : kParkingLots;
    for (int l = 0; l < lotRows; ++l) {
        ParkingLot lot;
        if (l < 4) {
            const int first = 50 + 100 * l;
            lot.centre = OnOuterStrip(g, GuideFrame(g, first + 3).at);
            lot.radius = 1500.0f;
            lot.fillRule = 1 + l;
            for (int p = 0; p < 6; ++p) {
                const Frame f = GuideFrame(g, first + p);
                lot.places.push_back({OnOuterStrip(g, f.at), int32_t(HeadingOf(f))});
            }
        } else {
            lot.centre = Far(g);
        }
        g.lots.push_back(lot);
    }

    // Junction lights at every crossing of the grid: the lanes running along x that end
    // there get the first six entries, those along z the next six.
    for (size_t j = 0; j < rz.size(); ++j) {
        for (size_t i = 0; i < rx.size(); ++i) {
            Junction jn;
            jn.centre = {rx[i], g.d.groundY, rz[j]};
            int alongX = 0, alongZ = 6;
            for (int r = 1; r <= g.lanePaths; ++r) {
                const std::vector<Vec3>& p = g.paths[size_t(r)].points;
                const Vec3& e = p.back();
                if (std::fabs(e.x - rx[i]) > half || std::fabs(e.z - rz[j]) > half) continue;
                const bool xLane = std::fabs(e.x - p[p.size() - 2].x) > std::fabs(e.z - p[p.size() - 2].z);
                int& slot = xLane ? alongX : alongZ;
                if (slot < (xLane ? 6 : 12)) jn.entries[slot++] = r;
            }
            g.junctions.push_back(jn);
        }
    }
    while (g.junctions.size() < size_t(g.d.original ? kOriginalJunctionRows : kJunctionRows)) {
        Junction jn;
        jn.centre = Far(g);
        g.junctions.push_back(jn);
    }

    // Crowd spawn points: each run of the crowd's guide sectors spread over its nodes, on
    // the strip outside the ring road. The Original city's go by the area quad they stand
    // in: a point beside every second guide node, the runs in sector order, and the rows the
    // city does not use off the ground beside the pad.
    if (g.d.original) {
        std::vector<std::vector<CrowdPoint>> bySector(static_cast<size_t>(kOriginalCrowdSectors));
        for (int node = 0; node < nodes; node += 2) {
            const Frame f = GuideFrame(g, node);
            CrowdPoint c;
            c.position = OnOuterStrip(g, f.at);
            c.heading = HeadingOf(f);
            for (int k = 0; k < g.cityQuads && k < kOriginalCrowdSectors; ++k)
                if (InAreaQuad(g.areaQuads[size_t(k)], c.position.x, c.position.z)) {
                    bySector[size_t(k)].push_back(c);
                    break;
                }
        }
        // The spare rows stand off the ground in the first small quad beside the pad.
        const int spare = g.cityQuads + 1;
        std::vector<int32_t> inCity;
        for (int k = 0; k < kOriginalCrowdSectors; ++k) {
            if (k == spare) {
                CrowdPoint far;
                far.position = {g.d.padX + g.d.padSize + 25.0f, g.d.groundY, g.d.padZ + 25.0f};
                while (g.crowd.size() < size_t(kOriginalCrowdPoints)) g.crowd.push_back(far);
            } else {
                g.crowd.insert(g.crowd.end(), bySector[size_t(k)].begin(), bySector[size_t(k)].end());
            }
            if (k < g.cityQuads && !bySector[size_t(k)].empty()) inCity.push_back(k);
            g.crowdLast.push_back(int32_t(g.crowd.size()) - 1);
        }
        for (int k = 0; k < kOriginalCrowdSectors; ++k) {
            std::vector<int32_t> list = k < g.cityQuads ? inCity : std::vector<int32_t>{};
            list.resize(std::min(list.size(), size_t(kOriginalCrowdListLength - 1)));
            list.push_back(-1);
            g.crowdSectors.push_back(std::move(list));
        }
    }
    for (int k = 0; k < 33 && !g.d.original; ++k) {
        const int first = k == 0 ? 0 : kCrowdSectorLast[k - 1] + 1, last = kCrowdSectorLast[k];
        const int from = kCrowdSectorStarts[k], to = k + 1 < 33 ? kCrowdSectorStarts[k + 1] : nodes;
        for (int i = first; i <= last; ++i) {
            const int node = std::min(nodes - 1, from + (i - first) * std::max(1, to - from) / (last - first + 1));
            const Frame f = GuideFrame(g, node);
            CrowdPoint c;
            c.position = OnOuterStrip(g, f.at);
            c.heading = HeadingOf(f);
            g.crowd.push_back(c);
        }
    }

    // Camera points: on the outer strip, spread round the loop, a little above the ground.
    for (int c = 0; c < kCameraPoints; ++c) {
        Vec3 p = OnOuterStrip(g, GuideFrame(g, 10 + c * nodes / kCameraPoints).at);
        p.y += 40.0f;
        g.cameraPoints.push_back(p);
    }
}

} // namespace zvkit::city
