/*
 * Builds the arena's drawn world and checks it against the collision course. AddArenaDrawing takes
 * each mini-game's ArenaCourse, cuts it into coloured quads, groups them into areas with bounding
 * spheres, and writes the area archive, the scenery and spline images and the matching rows of the
 * stage tables. ValidateArenaDrawing reads those files back as plain bytes, so it tests what was
 * written rather than the structures it came from. It gathers problems in a list and carries on
 * where the remaining data can still be read. The range tables at the top serve both halves: they
 * decide which areas and path rows belong to which mini-game, so writer and checker change
 * together.
 */
#include "tools/kit/KitArenaDraw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "tools/afs/AfsWriter.h"
#include "tools/kit/ByteWriter.h"
#include "tools/kit/ConsoleImage.h"
#include "tools/kit/ConsoleTextures.h"
#include "tools/kit/KitArenaCourse.h"
#include "tools/kit/ModelWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityValidator.h"

namespace zvkit {

// Each row is the first area and the number of areas of one mini-game. The first fifteen rows run
// on without a gap from area 0 to 129, except that row 11 repeats row 7 because both mini-games
// use one course. GameOfArea looks at those fifteen rows only; the sixteenth is just copied to the
// range table and compared there. A changed count moves every later first area with it.
const ArenaDrawRange kArenaDrawRanges[kArenaChallenges] = {
    {0, 20}, {20, 1},  {21, 5}, {26, 7}, {33, 5},  {38, 17}, {55, 1},  {56, 6},
    {62, 5}, {67, 17}, {84, 9}, {56, 6}, {93, 31}, {124, 1}, {125, 5}, {253, 1},
};

// Each row is a mini-game and the first and last path row its traffic may use, both ends included.
// The checks rely on the ranges not overlapping, since TrafficRangeOf returns the first match.
const ArenaTrafficRange kArenaTrafficRanges[3] = {{9, 16, 75}, {12, 76, 79}, {13, 80, 94}};

// Returns one closed loop for path row 76. Nodes are placed by distance travelled along the
// outline, so straights and corners get the same spacing along the path.
std::vector<ArenaTrafficPath> ArenaTrafficPaths() {
    // A rounded rectangle round the middle of mini-game 12's course, clear of its start,
    // its customer and its drop-off zone, driven along its south side toward +x, then north
    // up its east side; its nodes about 37.5 apart as in the cities, its end leading into
    // its own start.
    constexpr float x0 = -2400, x1 = 400, z0 = -4700, z1 = -2700, r = 300, kPi = 3.14159265f;
    // The corners take r off both ends of each side, which leaves 2200 of straight in x and 1400
    // in z. With the four quarter circles, one full circle of radius 300, the loop is about 9085
    // long.
    const float straightX = (x1 - x0) - 2 * r, straightZ = (z1 - z0) - 2 * r;
    const float total = 2 * straightX + 2 * straightZ + 2 * kPi * r;
    // Truncation gives 242 nodes for 9085 / 37.5, and dividing the whole length by that count
    // stretches the step to about 37.54. The gap from the last node back to the first is therefore
    // a normal step too, not a short remainder.
    const int count = int(total / 37.5f);
    ArenaTrafficPath loop;
    loop.row = 76;
    // Speed class 2 (slow traffic, for a taxi to pass close by), kind mix 1 (cars and vans
    // only), spacing class 5.
    loop.flags = 2 | 1 << 4 | 5 << 8;
    // All three links name row 76 itself, which closes the loop. A neighbour of 0 means no link,
    // as the checker also reads it.
    loop.next[0] = loop.next[1] = loop.previous = 76;
    loop.neighbour = 0;
    for (int i = 0; i < count; ++i) {
        // The index stops before count, so the starting point is not emitted a second time at the
        // end.
        float d = total * float(i) / float(count);
        // From the middle of the south side (z0) eastward: south, east corner, east side ...
        auto arc = [&](float cx, float cz, float from, float t) {
            // An arc length t on radius r turns through t / r radians. The first corner, round
            // (100, -4400) from -pi/2, runs from (100, -4700) to (400, -4400), exactly where the
            // two straights end.
            const float a = from + t / r;
            return std::array<float, 3>{cx + r * std::cos(a), 0.0f, cz + r * std::sin(a)};
        };
        // The south side is split in half: the first branch covers its eastern half from x =
        // -1000, and the final else covers its western half back to the same point.
        const float half = straightX / 2;
        std::array<float, 3> p{};
        if (d < half) {
            // Each condition below first takes the previous piece's length off d, so in every
            // branch d is the distance into that piece alone. The tests therefore depend on their
            // order, and a new piece must go where the path reaches it.
            p = {x0 + r + half + d, 0, z0};
        } else if ((d -= half) < kPi / 2 * r) {
            p = arc(x1 - r, z0 + r, -kPi / 2, d);
        } else if ((d -= kPi / 2 * r) < straightZ) {
            p = {x1, 0, z0 + r + d};
        } else if ((d -= straightZ) < kPi / 2 * r) {
            p = arc(x1 - r, z1 - r, 0, d);
        } else if ((d -= kPi / 2 * r) < straightX) {
            p = {x1 - r - d, 0, z1};
        } else if ((d -= straightX) < kPi / 2 * r) {
            p = arc(x0 + r, z1 - r, kPi / 2, d);
        } else if ((d -= kPi / 2 * r) < straightZ) {
            p = {x0, 0, z1 - r - d};
        } else if ((d -= straightZ) < kPi / 2 * r) {
            p = arc(x0 + r, z0 + r, kPi, d);
        } else {
            // No condition follows the last corner, so its length has to be taken off here by
            // hand.
            d -= kPi / 2 * r;
            p = {x0 + r + d, 0, z0};
        }
        loop.points.push_back(p);
    }
    return {loop};
}

// Named, not anonymous: the kit's sources are built in unity batches.
namespace arenadraw {

// Grey-blue ground in a checker, so that speed shows, a brown run-up and brick-red walls.
constexpr uint32_t kGroundColour[2] = {0x4C5464u, 0x7C8494u};
// The two shades of each pair are picked by a quad's parity, 0 or 1.
constexpr uint32_t kSlopeColour[2] = {0x6A5238u, 0x8A7258u};
constexpr uint32_t kWallColour[2] = {0xB04A38u, 0x8C3A2Cu};
constexpr uint32_t kStreamBlockBytes = 2048;

// One drawn panel before it is given a colour. The corners run in the same order as the collision
// polygons, which makes the normal point up on ground and into the course on walls.
struct Quad {
    ModelVertex v[4];
    bool wall;
    int parity;
    bool sloped;
};

// The course's ground and wall panels: the walls cut as the collision image cuts them, the
// ground finer.
std::vector<Quad> CourseQuads(const ArenaCourse& c) {
    std::vector<Quad> out;
    for (const ArenaStrip& s : c.ground) {
        auto y = [&](float at) { return s.y0 + (s.y1 - s.y0) * (at - s.z0) / (s.z1 - s.z0); };
        // Each collision tile is drawn as four squares of a checker half its side.
        const float half = kArenaTile / 2;
        // Steps start at the strip's own edge and the last one is cut short at z1. The 100 deep
        // strip of mini-game 6 thus gives one row of squares 100 deep instead of reaching over its
        // neighbour.
        for (float z = s.z0; z < s.z1; z += half) {
            const float za = z, zb = std::min(s.z1, z + half);
            for (float x = s.x0; x < s.x1; x += half) {
                const float xa = x, xb = std::min(s.x1, x + half);
                // floor keeps the checker alternating through zero, where truncation would give
                // the squares on both sides the same number. For xa = -1000 and za = -3200 the sum
                // is -5 - 16 = -21, which is odd, so parity is 1. Using world positions rather
                // than loop counters also carries the pattern across strips.
                const int parity = int(std::floor(xa / half) + std::floor(za / half)) & 1;
                out.push_back({{{xa, y(za), za}, {xa, y(zb), zb}, {xb, y(zb), zb}, {xb, y(za), za}},
                               false,
                               parity,
                               s.y0 != s.y1});
            }
        }
    }
    // The first corner is repeated at the end so that edge e always runs from corner e to e + 1.
    // Going round in this order is what turns the walls inward.
    const float corners[5][2] = {{c.x0, c.z0}, {c.x0, c.z1}, {c.x1, c.z1}, {c.x1, c.z0}, {c.x0, c.z0}};
    for (int e = 0; e < 4; ++e) {
        const float ax = corners[e][0], az = corners[e][1], bx = corners[e + 1][0], bz = corners[e + 1][1];
        const float len = std::hypot(bx - ax, bz - az);
        int panel = 0;
        // Panels are measured from the start of each edge, so the last may be shorter than a tile,
        // and the alternating shade starts afresh on every wall.
        for (float d = 0; d < len; d += kArenaTile, ++panel) {
            const float d1 = std::min(len, d + kArenaTile);
            const float px = ax + (bx - ax) * d / len, pz = az + (bz - az) * d / len;
            const float qx = ax + (bx - ax) * d1 / len, qz = az + (bz - az) * d1 / len;
            out.push_back({{{px, c.wallBottom, pz}, {px, c.wallTop, pz}, {qx, c.wallTop, qz}, {qx, c.wallBottom, qz}},
                           true,
                           panel & 1,
                           false});
        }
    }
    return out;
}

// The finished model of one area with the sphere that goes into its table row.
struct Area {
    Bytes model;
    float centre[3] = {0, 0, 0};
    float radius = 0;
};

// The course cut into `count` runs along its longer side: the quads ordered by their
// middles along it (then across), and cut into runs of as equal a number of quads as can be,
// so that no area is empty. Each run's sphere holds every vertex of its quads.
std::vector<Area> CourseAreas(int game, int count) {
    // The longer side is the one cut; a square course is cut along z.
    const ArenaCourse c = ArenaCourseOf(game);
    const bool alongZ = c.z1 - c.z0 >= c.x1 - c.x0;
    std::vector<Quad> quads = CourseQuads(c);
    auto middle = [&](const Quad& q, bool along) {
        float m = 0;
        // The flag `along` asks for the middle on the cutting axis, and false asks for the other
        // axis. Comparing it with alongZ picks z when both agree and x when they differ, so one
        // function serves both axes.
        for (const ModelVertex& v : q.v) m += (along == alongZ ? v.z : v.x) / 4;
        return m;
    };
    // Quads level with each other are ordered across the course, and full ties keep the order
    // CourseQuads made them in. The same course therefore gives the same archive on each build.
    std::stable_sort(quads.begin(), quads.end(), [&](const Quad& a, const Quad& b) {
        const float ma = middle(a, true), mb = middle(b, true);
        return ma != mb ? ma < mb : middle(a, false) < middle(b, false);
    });
    std::vector<ModelWriter> writers(static_cast<size_t>(count));
    std::vector<std::vector<ModelVertex>> points(static_cast<size_t>(count));
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad& q = quads[i];
        // Integer scaling spreads the quads evenly and stays below count because i is below
        // quads.size(). Mini-game 2 has 100 ground squares and 20 wall panels for 5 areas, so
        // quads 0 to 23 go to slice 0 and quad 24 starts slice 1. No slice stays empty as long as
        // there are at least as many quads as areas.
        const int slice = int(i * size_t(count) / quads.size());
        const uint32_t colour = q.wall     ? kWallColour[q.parity]
                                : q.sloped ? kSlopeColour[q.parity]
                                           : kGroundColour[q.parity];
        writers[size_t(slice)].AddQuad(q.v[0], q.v[1], q.v[2], q.v[3], colour);
        points[size_t(slice)].insert(points[size_t(slice)].end(), q.v, q.v + 4);
    }
    std::vector<Area> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Area& a = out[size_t(i)];
        a.model = writers[size_t(i)].Build();
        const std::vector<ModelVertex>& p = points[size_t(i)];
        if (p.empty()) continue;
        // The sphere is centred on the middle of the bounding box, and its radius is then measured
        // to the farthest vertex. The limits start inverted so that the first vertex sets all of
        // them.
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const ModelVertex& v : p) {
            const float xyz[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], xyz[k]), hi[k] = std::max(hi[k], xyz[k]);
        }
        for (int k = 0; k < 3; ++k) a.centre[k] = (lo[k] + hi[k]) / 2;
        for (const ModelVertex& v : p)
            a.radius = std::max(a.radius, std::sqrt((v.x - a.centre[0]) * (v.x - a.centre[0]) +
                                                    (v.y - a.centre[1]) * (v.y - a.centre[1]) +
                                                    (v.z - a.centre[2]) * (v.z - a.centre[2])));
        // The extra unit absorbs rounding, because the checker works out the distances again and
        // reports a vertex that lies even slightly outside.
        a.radius += 1.0f;
    }
    return out;
}

// The mini-game whose course an area of the arena draws (the first one that names it).
int GameOfArea(int area) {
    for (int g = 0; g < kArenaGames; ++g)
        if (area >= kArenaDrawRanges[g].first && area < kArenaDrawRanges[g].first + kArenaDrawRanges[g].count) return g;
    return -1;
}

} // namespace arenadraw

// Fills the rows and adds four files to the kit. Rows are cleared list by list before being
// filled, and a failure part way leaves those already written; files are added only at the very
// end, one after another until one fails.
bool AddArenaDrawing(KitFiles* kit, ArenaStageRows* rows, std::string* error) {
    using namespace arenadraw;
    using Record = zvtools::TableFileWriter::Record;
    // The archive: one entry per area, in area order.
    std::vector<Area> areas(static_cast<size_t>(kArenaAreaRows));
    // A whole range is cut in one go when its first area is met, and the flags keep its other
    // areas from cutting the same course again.
    std::vector<bool> made(size_t(kArenaAreaRows), false);
    for (int area = 0; area < kArenaAreaRows; ++area) {
        if (made[size_t(area)]) continue;
        const int g = GameOfArea(area);
        if (g < 0) {
            *error = std::string(kArenaArchivePath) + ": area " + std::to_string(area) + " belongs to no mini-game";
            return false;
        }
        const ArenaDrawRange r = kArenaDrawRanges[g];
        const std::vector<Area> cut = CourseAreas(g, r.count);
        for (int i = 0; i < r.count; ++i) {
            areas[size_t(r.first + i)] = cut[size_t(i)];
            made[size_t(r.first + i)] = true;
        }
    }
    zvtools::AfsWriter afs;
    rows->areas.clear();
    for (int area = 0; area < kArenaAreaRows; ++area) {
        const Area& a = areas[size_t(area)];
        afs.Add(a.model);
        // The size is rounded up to whole 2048-byte blocks: 4096 bytes take 2 blocks and 4097 take
        // 3.
        const int32_t blocks = int32_t((a.model.size() + kStreamBlockBytes - 1) / kStreamBlockBytes);
        // The area number doubles as the archive entry number, which holds because the models are
        // added to the archive in this same loop. The checker reads the 24 bytes in this order:
        // radius, centre, blocks, entry.
        rows->areas.push_back(
            Record().F32(a.radius).F32(a.centre[0]).F32(a.centre[1]).F32(a.centre[2]).I32(blocks).I32(area).bytes());
    }
    rows->ranges.clear();
    for (const ArenaDrawRange& r : kArenaDrawRanges) rows->ranges.push_back(Record().I32(r.first).I32(r.count).bytes());

    // The course model image: the scenery list's models, nothing to draw (the arena has no
    // animated scenery).
    ConsoleImage models("polhx3.bin", city::kCourseModelAddress, city::kCourseModelRoom);
    rows->scenery.clear();
    for (int i = 0; i < kArenaSceneryRows; ++i) {
        // Every scenery row gets an empty model of its own, and the row stores the console address
        // that Append returns. An address of 0 signals failure.
        const uint32_t at = models.Append("scenery " + std::to_string(i), ModelWriter::Empty());
        if (at == 0) {
            *error = models.Error();
            return false;
        }
        rows->scenery.push_back(at);
    }

    // The spline image: the arena has no road but mini-game 12's traffic loop, so every
    // other path row names the one empty attribute list (no points) of the image.
    ByteWriter splines;
    // The image opens with a point count of 0 followed by one unused point. That point is there
    // because the checker wants room for at least one point even where the count is 0. These 16
    // bytes come first, so the two addresses below are fixed.
    splines.I32(0);
    splines.F32(0), splines.F32(0), splines.F32(0);
    const uint32_t attributes = city::kSplineAddress, points = city::kSplineAddress + 4;
    rows->paths.clear();
    for (int i = 0; i < kArenaPathRows; ++i)
        rows->paths.push_back(Record().U32(points).U32(attributes).U32(0).U16(0).U16(0).U16(0).U16(0).bytes());
    for (const ArenaTrafficPath& path : ArenaTrafficPaths()) {
        // Addresses are taken from the image size just before each write, so these lines must keep
        // their order. The loop's points start at offset 16 and, at 242 nodes of 12 bytes, its
        // count word lands at offset 2920.
        const uint32_t at = city::kSplineAddress + uint32_t(splines.Size());
        for (const auto& p : path.points) splines.F32(p[0]), splines.F32(p[1]), splines.F32(p[2]);
        // Despite its name this is the address of the count word; the number of points is written
        // there by the next line.
        const uint32_t count = city::kSplineAddress + uint32_t(splines.Size());
        splines.I32(int32_t(path.points.size()));
        // Replaces the empty row laid down above, so this loop has to run after the rows are
        // filled. The layout is three 32-bit words and four 16-bit links, 20 bytes in all.
        rows->paths[size_t(path.row)] = Record()
                                            .U32(at)
                                            .U32(count)
                                            .U32(path.flags)
                                            .U16(path.next[0])
                                            .U16(path.next[1])
                                            .U16(path.previous)
                                            .U16(path.neighbour)
                                            .bytes();
    }

    // The areas are coloured, so the course texture list is its end entry alone.
    return kit->Add(kArenaArchivePath, afs.Build(), error) && kit->Add(kArenaCourseModelsPath, models.Build(), error) &&
           kit->Add(kArenaCourseTexturesPath, EncodeTextureDesc({0, 0, 0, kTextureListEnd}), error) &&
           kit->Add(kArenaSplinesPath, splines.Take(), error);
}

// ---- checks

namespace arenadraw {

// Reads little-endian at any alignment and checks no bounds, as do the two readers below; callers
// must have shown that the bytes exist.
uint32_t Rd32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float RdF(const Bytes& b, size_t at) { return std::bit_cast<float>(Rd32(b, at)); }
uint16_t Rd16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Sizes and place of one table as its directory states them. Only `found` says whether they may be
// used, since the other fields are filled even when the records would run past the file.
struct TableAt {
    uint32_t rows = 0, size = 0;
    size_t offset = 0;
    bool found = false;
};
// A table of a table file: found only when its records lie inside the file.
TableAt FindTable(const Bytes& b, const char* tag) {
    TableAt t;
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0) return t;
    const uint32_t n = Rd32(b, 8);
    if (uint64_t(16) + uint64_t(n) * 48 > b.size()) return t;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = 16 + size_t(i) * 48;
        if (std::strncmp(reinterpret_cast<const char*>(&b[e]), tag, 32) != 0) continue;
        t.rows = Rd32(b, e + 32), t.size = Rd32(b, e + 36), t.offset = Rd32(b, e + 40);
        t.found = uint64_t(t.offset) + uint64_t(t.rows) * t.size <= b.size();
        return t;
    }
    return t;
}

struct V {
    float x, y, z;
};
struct Tri {
    V a, b, c;
};

// The triangles of a whole model lying at the start of bytes (triangle lists and strips),
// or false when a record leaves the bytes.
bool ModelTriangles(const Bytes& b, std::vector<Tri>* out) {
    if (b.size() < 28) return false;
    // A first word of -1 marks a model with nothing to draw, which is valid and yields no
    // triangles.
    if (int32_t(Rd32(b, 0)) == -1) return true;
    size_t p = 24;
    for (int records = 0; records < 100000; ++records) {
        if (p + 4 > b.size()) return false;
        const int32_t w0 = int32_t(Rd32(b, p));
        if (w0 == 0) return true;
        if (w0 < 0) {
            if (p + 80 > b.size()) return false;
            p += 80;
            continue;
        }
        if (p + 8 > b.size()) return false;
        const uint32_t count = Rd32(b, p + 4);
        const bool list = (uint32_t(w0) & 8) != 0;
        // In a list the count is of triangles, in a strip of vertices. A list with count 2 has 6
        // vertices and takes 8 + 192 bytes; a strip of 4 vertices gives 2 triangles.
        const uint64_t vertices = list ? uint64_t(count) * 3 : count;
        if (vertices > ModelWriter::kMaxStripVertices || p + 8 + vertices * 32 > b.size()) return false;
        std::vector<V> v;
        for (uint64_t i = 0; i < vertices; ++i) {
            const size_t at = p + 8 + size_t(i) * 32;
            v.push_back({RdF(b, at), RdF(b, at + 4), RdF(b, at + 8)});
        }
        if (list)
            for (size_t i = 0; i + 2 < v.size(); i += 3) out->push_back({v[i], v[i + 1], v[i + 2]});
        else
            for (size_t i = 0; i + 2 < v.size(); ++i) out->push_back({v[i], v[i + 1], v[i + 2]});
        p += 8 + size_t(vertices) * 32;
    }
    return false;
}

V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V CrossV(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether p lies on the triangle (within `slack` of its plane and inside its edges).
bool OnTriangle(const Tri& t, V p, float slack) {
    const V n = CrossV(Sub(t.b, t.a), Sub(t.c, t.a));
    const float len = std::sqrt(Dot(n, n));
    if (!(len > 0)) return false;
    if (std::fabs(Dot(n, Sub(p, t.a))) / len > slack) return false;
    const V e[3] = {Sub(t.b, t.a), Sub(t.c, t.b), Sub(t.a, t.c)};
    const V s[3] = {t.a, t.b, t.c};
    for (int i = 0; i < 3; ++i) {
        // Inside when p is on the inner side of each edge, with the slack as a margin.
        const V side = CrossV(n, e[i]);
        const float sl = std::sqrt(Dot(side, side));
        if (Dot(side, Sub(p, s[i])) / sl < -slack) return false;
    }
    return true;
}

V Centroid(const Tri& t) {
    return {(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3, (t.a.z + t.b.z + t.c.z) / 3};
}

// Triangles found by where they lie in XZ: each cell of the index lists the triangles whose
// XZ bounds (with the slack) reach it.
class TriangleIndex {
public:
    static constexpr float kCell = 400.0f, kSlack = 1.0f;
    explicit TriangleIndex(const std::vector<Tri>& tris) : tris_(tris) {
        for (size_t i = 0; i < tris.size(); ++i) {
            const Tri& t = tris[i];
            const int x0 = CellOf(std::min({t.a.x, t.b.x, t.c.x}) - kSlack),
                      x1 = CellOf(std::max({t.a.x, t.b.x, t.c.x}) + kSlack);
            const int z0 = CellOf(std::min({t.a.z, t.b.z, t.c.z}) - kSlack),
                      z1 = CellOf(std::max({t.a.z, t.b.z, t.c.z}) + kSlack);
            // A damaged triangle spread over the whole plane is listed once, for all cells.
            if (int64_t(x1 - x0 + 1) * (z1 - z0 + 1) > 4096) {
                everywhere_.push_back(i);
                continue;
            }
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) cells_[{x, z}].push_back(i);
        }
    }
    bool Holds(V p) const {
        for (size_t i : everywhere_)
            if (OnTriangle(tris_[i], p, kSlack)) return true;
        auto it = cells_.find({CellOf(p.x), CellOf(p.z)});
        if (it == cells_.end()) return false;
        for (size_t i : it->second)
            if (OnTriangle(tris_[i], p, kSlack)) return true;
        return false;
    }

private:
    static int CellOf(float v) {
        if (!std::isfinite(v)) return 0;
        // The clamp comes before the conversion because turning a float too large for int into one
        // is undefined.
        return int(std::clamp(std::floor(v / kCell), -1.0e6f, 1.0e6f));
    }
    const std::vector<Tri>& tris_;
    std::map<std::pair<int, int>, std::vector<size_t>> cells_;
    std::vector<size_t> everywhere_;
};

// The polygons (as triangles, with their attribute) that a mini-game's collision grid names.
bool CoursePolygons(const Bytes& col, uint32_t table, int32_t cells, std::vector<Tri>* tris,
                    std::vector<int32_t>* attributes) {
    auto inside = [&](uint32_t address, uint64_t size) {
        return address >= kArenaCollisionAddress && uint64_t(address - kArenaCollisionAddress) + size <= col.size();
    };
    if (cells < 0 || !inside(table, 4 * uint64_t(cells))) return false;
    std::set<uint32_t> seen;
    for (int32_t c = 0; c < cells; ++c) {
        const uint32_t cell = Rd32(col, table - kArenaCollisionAddress + 4 * size_t(c));
        if (cell == 0) continue;
        if (!inside(cell, 12)) return false;
        const size_t o = cell - kArenaCollisionAddress;
        const uint16_t total = Rd16(col, o + 8);
        if (!inside(cell, 12 + 4 * uint64_t(total))) return false;
        for (uint16_t k = 0; k < total; ++k) {
            const uint32_t poly = Rd32(col, o + 12 + 4 * size_t(k));
            // A polygon is named by every cell it touches, so repeats are passed over to compare
            // it once.
            if (!seen.insert(poly).second) continue;
            if (!inside(poly, 76)) return false;
            const size_t p = poly - kArenaCollisionAddress;
            const uint32_t n = Rd32(col, p + 72);
            if (n != 3 && n != 4) return false;
            V v[4];
            for (uint32_t i = 0; i < n; ++i)
                v[i] = {RdF(col, p + 20 + 12 * i), RdF(col, p + 24 + 12 * i), RdF(col, p + 28 + 12 * i)};
            tris->push_back({v[0], v[1], v[2]});
            attributes->push_back(int32_t(Rd32(col, p + 68)));
            // A quad is split along the diagonal from corner 0 to corner 2, and its attribute is
            // pushed twice to keep the two lists in step.
            if (n == 4) {
                tris->push_back({v[0], v[2], v[3]});
                attributes->push_back(int32_t(Rd32(col, p + 68)));
            }
        }
    }
    return true;
}

const ArenaTrafficRange* TrafficRangeOf(int row) {
    for (const ArenaTrafficRange& t : kArenaTrafficRanges)
        if (row >= t.first && row <= t.last) return &t;
    return nullptr;
}

// A path row with points is a traffic road of a mini-game that has traffic, with its nodes
// on that mini-game's ground inside its walls and no more than a car's length apart.
template <class Problem>
void CheckTrafficRow(const Bytes& splines, size_t points, uint32_t r, int32_t count, Problem problem) {
    const std::string what = "CourseTable_BOX row " + std::to_string(r);
    const ArenaTrafficRange* range = TrafficRangeOf(int(r));
    if (range == nullptr) {
        problem(what + ": has road but no mini-game's traffic runs on it");
        return;
    }
    const ArenaCourse c = ArenaCourseOf(range->game);
    float px = 0, pz = 0;
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = points + 12 * size_t(i);
        const float x = RdF(splines, at), y = RdF(splines, at + 4), z = RdF(splines, at + 8);
        bool onGround = false;
        // The height expected is the strip's own at that z. On mini-game 13's ramp, from 160 at z
        // = -1400 to -75 at z = -200, a node at z = -800 must be within 1 of 42.5.
        for (const ArenaStrip& g : c.ground)
            onGround = onGround || (x >= g.x0 && x <= g.x1 && z >= g.z0 && z <= g.z1 &&
                                    std::fabs(y - (g.y0 + (g.y1 - g.y0) * (z - g.z0) / (g.z1 - g.z0))) < 1.0f);
        if (!onGround) {
            problem(what + ": node " + std::to_string(i) + " is off mini-game " + std::to_string(range->game) +
                    "'s ground");
            return;
        }
        // The condition is written as "not at most 60" so that a distance that is not a number
        // fails as well. Height is left out, and the step from the last node back to the first is
        // not measured.
        if (i > 0 && !(std::hypot(x - px, z - pz) <= 60.0f)) {
            problem(what + ": nodes " + std::to_string(i - 1) + " and " + std::to_string(i) + " lie too far apart");
            return;
        }
        px = x, pz = z;
    }
}

} // namespace arenadraw

// Adds one message per fault found and returns nothing; an unchanged list means every check that
// could run has passed. Missing files are reported on lookup, and the sections that need them are
// then left out.
void ValidateArenaDrawing(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    using namespace arenadraw;
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    auto file = [&](const std::string& path) -> const Bytes* {
        auto it = files.find(path);
        if (it == files.end()) {
            problem(path + ": missing (the arena needs it)");
            return nullptr;
        }
        return &it->second;
    };
    const Bytes* archive = file(kArenaArchivePath);
    const Bytes* models = file(kArenaCourseModelsPath);
    const Bytes* textures = file(kArenaCourseTexturesPath);
    const Bytes* splines = file(kArenaSplinesPath);
    const Bytes* stage = file("data/tables/stage.tbl");
    const Bytes* arenaTables = file("data/tables/arena.tbl");
    const Bytes* collision = file(kArenaCollisionPath);
    file("data/landhx2.afs"); // shared with the Original city, which checks its pictures

    // The course texture list ends within its image.
    if (textures != nullptr) {
        bool ended = false;
        // Entries are 16 bytes long, and the end mark is looked for in their third word.
        for (size_t at = 0; at + 16 <= textures->size() && !ended; at += 16)
            ended = Rd32(*textures, at + 8) == kTextureListEnd;
        if (!ended || textures->size() > city::kCollisionRoom)
            problem(std::string(kArenaCourseTexturesPath) + ": its texture list does not end");
    }
    if (stage == nullptr) return;
    // The paths and the scenery lie inside their images.
    const TableAt paths = FindTable(*stage, "CourseTable_BOX");
    if (!paths.found || paths.rows != uint32_t(kArenaPathRows) || paths.size != 20) {
        problem("CourseTable_BOX: missing, or not " + std::to_string(kArenaPathRows) + " rows of 20 bytes");
    } else if (splines != nullptr) {
        // The counts are kept for the link check below, because a row may link to one further
        // down. Rows after a break stay at 0 and so count as having no road.
        std::vector<int32_t> counts(size_t(kArenaPathRows), 0);
        auto inImage = [&](uint32_t address, uint64_t size) {
            return address >= city::kSplineAddress &&
                   uint64_t(address - city::kSplineAddress) + size <= splines->size();
        };
        for (uint32_t r = 0; r < paths.rows; ++r) {
            const size_t at = paths.offset + size_t(r) * 20;
            const uint32_t pts = Rd32(*stage, at), attrs = Rd32(*stage, at + 4);
            if (!inImage(attrs, 4)) {
                problem("CourseTable_BOX row " + std::to_string(r) + ": attribute list outside " + kArenaSplinesPath);
                break;
            }
            const int32_t count = int32_t(Rd32(*splines, attrs - city::kSplineAddress));
            // A row without points must still name a readable point, hence the minimum of one.
            if (count < 0 || !inImage(pts, 12 * uint64_t(std::max(count, 1)))) {
                problem("CourseTable_BOX row " + std::to_string(r) + ": its points lie outside " + kArenaSplinesPath);
                break;
            }
            counts[r] = count;
            if (count > 0) CheckTrafficRow(*splines, pts - city::kSplineAddress, r, count, problem);
        }
        // A traffic row leads only into rows of its own mini-game's traffic that have road.
        for (uint32_t r = 0; r < paths.rows && r < counts.size(); ++r) {
            if (counts[r] <= 0) continue;
            const ArenaTrafficRange* range = TrafficRangeOf(int(r));
            for (int word = 0; word < 4 && range != nullptr; ++word) {
                const int link = Rd16(*stage, paths.offset + size_t(r) * 20 + 12 + 2 * size_t(word));
                // Link 0 stands for none. Row 76 passes by linking to itself three times, since it
                // lies in 76 to 79 and has points.
                if (link == 0) continue;
                if (link < range->first || link > range->last || counts[size_t(link)] <= 0) {
                    problem("CourseTable_BOX row " + std::to_string(r) + ": links to row " + std::to_string(link) +
                            ", not a road of mini-game " + std::to_string(range->game) + "'s traffic");
                    break;
                }
            }
        }
        int loops = 0;
        // Only mini-game 12 is required to have a traffic road; the rows of mini-games 9 and 13
        // may all be empty.
        for (int r = 76; r <= 79; ++r) loops += counts[size_t(r)] > 0;
        if (loops == 0) problem("CourseTable_BOX: mini-game 12 has no traffic road (rows 76-79)");
    }
    const TableAt scenery = FindTable(*stage, "Scenery_BOX_0");
    if (!scenery.found || scenery.rows != uint32_t(kArenaSceneryRows) || scenery.size != 4) {
        problem("Scenery_BOX_0: missing, or not " + std::to_string(kArenaSceneryRows) + " rows of 4 bytes");
    } else if (models != nullptr) {
        if (models->size() > city::kCourseModelRoom)
            problem(std::string(kArenaCourseModelsPath) + ": larger than its room");
        for (uint32_t r = 0; r < scenery.rows; ++r)
            if (city::ModelExtentIn(*models, city::kCourseModelAddress, Rd32(*stage, scenery.offset + 4 * size_t(r))) ==
                0)
                problem(std::string(kArenaCourseModelsPath) + ": scenery model " + std::to_string(r) +
                        " is not a whole model");
    }

    // Each mini-game's range, as the start of a game asks for it.
    const TableAt ranges = FindTable(*stage, "BoxAreaRange");
    if (!ranges.found || ranges.rows != uint32_t(kArenaChallenges) || ranges.size != 8) {
        problem("BoxAreaRange: missing, or not " + std::to_string(kArenaChallenges) + " rows of 8 bytes");
    } else {
        for (int g = 0; g < kArenaChallenges; ++g) {
            const size_t at = ranges.offset + size_t(g) * 8;
            if (int32_t(Rd32(*stage, at)) != kArenaDrawRanges[g].first ||
                int32_t(Rd32(*stage, at + 4)) != kArenaDrawRanges[g].count)
                problem("BoxAreaRange row " + std::to_string(g) + ": not the areas mini-game " + std::to_string(g) +
                        " draws");
        }
    }

    // The areas: whole models inside their spheres.
    const TableAt list0 = FindTable(*stage, "AreaList_BOX_0"), list1 = FindTable(*stage, "AreaList_BOX_1");
    if (!list0.found || list0.rows != uint32_t(kArenaAreaRows) || list0.size != 24 || !list1.found || list1.rows != 0) {
        problem("AreaList_BOX_0 / AreaList_BOX_1: missing, or not " + std::to_string(kArenaAreaRows) + " and 0 rows");
        return;
    }
    if (archive == nullptr) return;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    // Four bytes are compared, so the zero after the letters has to match too. Offset and size
    // pairs start at byte 8, and their room is checked before the loop reads them.
    bool archiveOk = archive->size() >= 8 && std::memcmp(archive->data(), "AFS", 4) == 0;
    const uint32_t entryCount = archiveOk ? Rd32(*archive, 4) : 0;
    archiveOk = archiveOk && entryCount <= 505 && uint64_t(8) + uint64_t(entryCount) * 8 <= archive->size();
    for (uint32_t i = 0; archiveOk && i < entryCount; ++i) {
        const uint32_t o = Rd32(*archive, 8 + 8 * size_t(i)), s = Rd32(*archive, 12 + 8 * size_t(i));
        archiveOk = uint64_t(o) + s <= archive->size();
        entries.push_back({o, s});
    }
    if (!archiveOk) {
        problem(std::string(kArenaArchivePath) + ": not an archive of at most 505 entries");
        return;
    }
    std::vector<std::vector<Tri>> drawn(static_cast<size_t>(kArenaAreaRows));
    for (int r = 0; r < kArenaAreaRows; ++r) {
        const size_t at = list0.offset + size_t(r) * 24;
        const std::string name = "area " + std::to_string(r);
        const float radius = RdF(*stage, at);
        const V centre{RdF(*stage, at + 4), RdF(*stage, at + 8), RdF(*stage, at + 12)};
        const int32_t blocks = int32_t(Rd32(*stage, at + 16)), entry = int32_t(Rd32(*stage, at + 20));
        if (entry < 0 || uint32_t(entry) >= entries.size()) {
            problem(name + ": no archive entry " + std::to_string(entry));
            continue;
        }
        // The copy is cut to the entry's own size, so a model that runs on into the next entry is
        // seen as broken.
        const Bytes model(archive->begin() + entries[size_t(entry)].first,
                          archive->begin() + entries[size_t(entry)].first + entries[size_t(entry)].second);
        if (blocks < 1 || blocks > 1152) problem(name + ": " + std::to_string(blocks) + " stream blocks");
        if (!ModelTriangles(model, &drawn[size_t(r)])) {
            problem(name + ": archive entry " + std::to_string(entry) + " is not a whole model");
            continue;
        }
        for (const Tri& t : drawn[size_t(r)]) {
            const V p[3] = {t.a, t.b, t.c};
            bool out = false;
            for (const V& v : p) out = out || std::sqrt(Dot(Sub(v, centre), Sub(v, centre))) > radius;
            if (out) {
                problem(name + ": its model reaches outside its sphere (the view test would drop it)");
                break;
            }
        }
    }

    // What each mini-game draws is its collision course.
    if (collision == nullptr || arenaTables == nullptr) return;
    const TableAt headers = FindTable(*arenaTables, "ArenaGridHeaders");
    if (!headers.found || headers.rows != uint32_t(kArenaHeaderCount) || headers.size != 32)
        return; // the arena's own check says
    std::set<int> done;
    for (int g = 0; g < kArenaGames; ++g) {
        const ArenaDrawRange r = kArenaDrawRanges[g];
        const int header = kArenaPolygonHeaderOf[g];
        if (!done.insert(header).second) continue;
        const std::string name = "mini-game " + std::to_string(g);
        // Byte 24 of a 32-byte header is its seventh word, the cell count.
        const int32_t cells = int32_t(Rd32(*arenaTables, headers.offset + size_t(header) * 32 + 24));
        std::vector<Tri> course;
        std::vector<int32_t> attributes;
        if (!CoursePolygons(*collision, kArenaPolygonCellTables[g], cells, &course, &attributes)) continue;
        std::vector<Tri> tris;
        for (int a = r.first; a < r.first + r.count && a < kArenaAreaRows; ++a)
            tris.insert(tris.end(), drawn[size_t(a)].begin(), drawn[size_t(a)].end());
        // The two sets are compared both ways by the middles of their triangles, since the ground
        // is drawn in squares of 200 but collides in tiles of 400 and the corners do not pair up.
        // One direction finds drawings without collision, the other collision that is not drawn,
        // and each stops at its first find.
        const TriangleIndex onCourse(course), onDrawing(tris);
        for (const Tri& t : tris)
            if (!onCourse.Holds(Centroid(t))) {
                const V c = Centroid(t);
                problem(name + ": a drawn triangle at (" + std::to_string(int(c.x)) + ", " + std::to_string(int(c.y)) +
                        ", " + std::to_string(int(c.z)) + ") is on no ground or wall of its collision course");
                break;
            }
        for (size_t i = 0; i < course.size(); ++i)
            if (!onDrawing.Holds(Centroid(course[i]))) {
                const V c = Centroid(course[i]);
                problem(name + ": its " + (attributes[i] == 2 ? "wall" : "ground") + " at (" +
                        std::to_string(int(c.x)) + ", " + std::to_string(int(c.y)) + ", " + std::to_string(int(c.z)) +
                        ") is not drawn");
                break;
            }
    }
}

} // namespace zvkit
