/*
 * Checks the data files of two cities, held in memory by path, and appends a readable line to a
 * problem list for what it finds wrong. ValidateCity and ValidateOriginalCity fetch the files,
 * compare their sizes with fixed limits, parse the table files into Table entries and wrap the
 * images in Memory, so that stored console addresses can be followed. Path points are read next
 * and tested against ground polygons and area quads; they then serve the checks of junctions and,
 * in ValidateCity, of walls, starts and visibility. The raw readers check no bounds, so a size
 * test, Memory::Has or a table's verified shape has to come before each read.
 */
#include "tools/kit/city/CityValidator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>

#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CommonImages.h"
#include "tools/kit/city/CityGeometry.h"

namespace zvkit::city {

namespace {

// The caller must have checked that four bytes exist at `at`. Each byte is widened to uint32_t
// before its shift, so a top byte of 0x80 or more does not overflow a signed int.
uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The bits are copied rather than cast through a pointer, which keeps clear of aliasing and
// alignment rules. The result can be NaN or infinite, since any bit pattern is accepted.
float LeF(const Bytes& b, size_t at) {
    const uint32_t u = Le32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One directory entry of a table file: `size` is the bytes of a single row, and `offset` counts
// from the start of the file, so row r begins at offset + r * size.
struct Table {
    uint32_t rows = 0, size = 0;
    size_t offset = 0;
};

// The tables of a table file by tag; false when the file is not well formed.
bool ReadTables(const Bytes& b, std::map<std::string, Table>* out) {
    // The directory starts at byte 16, after a header with the entry count at byte 8. The size
    // test comes first, so neither the tag comparison nor the count is read past the end.
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0) return false;
    const uint32_t n = Le32(b, 8);
    // The sum is done in 64 bits: a count of 0x10000000 times 48 is three times 2^32, which 32-bit
    // arithmetic would turn into 0 and let through.
    if (uint64_t(16) + uint64_t(n) * 48 > b.size()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = 16 + size_t(i) * 48;
        // A tag that fills all 32 bytes has no terminator, so strnlen limits the length.
        std::string tag(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32));
        Table t{Le32(b, e + 32), Le32(b, e + 36), Le32(b, e + 40)};
        // After this test all rows of the table lie in the file, so later code can index rows
        // below `rows` without asking again. A repeated tag replaces the earlier entry, and a
        // failure leaves the entries read so far in the map.
        if (t.offset + uint64_t(t.rows) * t.size > b.size()) return false;
        (*out)[tag] = t;
    }
    return true;
}

// A console image as loaded: bounded reads by console address.
struct Memory {
    // The image is borrowed, not owned, and must outlive this view. `base` is the console address
    // of its first byte.
    const Bytes* bytes = nullptr;
    uint32_t base = 0;
    // The address is compared with the base before the unsigned subtraction, which would wrap for
    // a lower address. `n` is 64 bits wide so that a caller's count times stride cannot wrap
    // either. A null image has nothing.
    bool Has(uint32_t address, uint64_t n) const {
        return bytes && address >= base && uint64_t(address - base) + n <= bytes->size();
    }
    // This and the two readers below subtract the base without a check, so Has must have accepted
    // the same address and width first.
    uint32_t U32(uint32_t a) const { return Le32(*bytes, a - base); }
    float F(uint32_t a) const { return LeF(*bytes, a - base); }
    uint16_t U16(uint32_t a) const { return uint16_t((*bytes)[a - base] | (*bytes)[a - base + 1] << 8); }
};

// A map from world x and z to a row-major table of 32-bit cell addresses. minX and minZ are cell
// numbers, not world units, and `count` is width times height, used to test that the whole table
// fits in its image.
struct Grid {
    int32_t minX, minZ, width, height, count;
    float size;
    uint32_t table;
    // floor is needed because truncation would put -50 and 50 in the same cell. With kPolyGrid, x
    // = 250 and z = -50 give cx = 2 + 157 = 159 and cz = -1 + 142 = 141, so the cell is 159 + 322
    // * 141 = 45561. A position outside the grid gives -1.
    int64_t Cell(float x, float z) const {
        const int64_t cx = int64_t(std::floor(x / size)) - minX, cz = int64_t(std::floor(z / size)) - minZ;
        if (cx < 0 || cz < 0 || cx >= width || cz >= height) return -1;
        return cx + int64_t(width) * cz;
    }
};
// The fifth number must stay the product of the third and fourth, here 322 * 283 = 91126. Cells
// are 100 units wide except in kOriginalPolyGrid, where they are 150, so a grid only suits the
// image it was laid out for.
constexpr Grid kPolyGrid{-157, -142, 322, 283, 91126, 100.0f, kArcadePolygonCells};
constexpr Grid kWallGrid{-157, -142, 322, 281, 90482, 100.0f, kArcadeWallCells};
constexpr Grid kOriginalPolyGrid{-58, -53, 141, 127, 17907, 150.0f, kOriginalPolygonCells};
constexpr Grid kOriginalWallGrid{-86, -80, 210, 191, 40110, 100.0f, kOriginalWallCells};

// The attribute of the highest ground polygon under (x, z) at or below y (-1: none, -2: the
// image cannot be read there).
int GroundAttribute(const Memory& m, float x, float y, float z, const Grid& grid = kPolyGrid) {
    // Off the grid counts as no ground (-1) and not as an unreadable image (-2). Callers that test
    // for a negative result treat both alike, but the number is shown in some messages.
    const int64_t c = grid.Cell(x, z);
    if (c < 0) return -1;
    const uint32_t slot = grid.table + uint32_t(c) * 4;
    if (!m.Has(slot, 4)) return -2;
    const uint32_t cell = m.U32(slot);
    // A zero address marks a cell without polygons.
    if (cell == 0) return -1;
    if (!m.Has(cell, 12)) return -2;
    // The list after the 12-byte cell header holds `total` polygon addresses, and only the first
    // `ground` of them are looked at. The tests run left to right, so `total` is known not to be
    // negative by the time it is cast to 64 bits.
    const int total = int16_t(m.U16(cell + 8)), ground = int16_t(m.U16(cell + 10));
    if (ground < 0 || ground > total || !m.Has(cell + 12, uint64_t(total) * 4)) return -2;
    int best = -1;
    float bestH = -3.4e37f;
    for (int i = 0; i < ground; ++i) {
        const uint32_t p = m.U32(cell + 12 + 4 * uint32_t(i));
        if (!m.Has(p, 76)) return -2;
        // Only triangles and quads are accepted, which also keeps the loops below inside the
        // four-element arrays.
        const int n = int(m.U32(p + 72));
        if (n != 3 && n != 4) return -2;
        float vx[4], vz[4];
        for (int k = 0; k < n; ++k) {
            // A polygon has four 12-byte vertex slots from offset 20, and a triangle uses the last
            // three: for n = 3 and k = 0 the slot is 1, at p + 32, while a quad starts at p + 20.
            // Only x and z are taken, because the containment test is seen from above.
            const uint32_t v = p + 20 + 12 * uint32_t(k + 4 - n);
            vx[k] = m.F(v), vz[k] = m.F(v + 8);
        }
        bool inside = true;
        for (int k = 0; k < n && inside; ++k) {
            const int j = (k + 1) % n;
            const float ux = vx[k] - x, uz = vz[k] - z, wx = vx[j] - x, wz = vz[j] - z;
            // The point is inside when it lies on the same side of all edges. A point on an edge
            // counts, so there is no gap between neighbours. The winding matters: corners (-1,-1),
            // (-1,1), (1,1), (1,-1) in x and z contain the origin, and the reverse order does not.
            inside = uz * wx - ux * wz >= 0.0f;
        }
        const float ny = m.F(p + 4);
        // A polygon whose normal has almost no y part is a vertical face, for which the division
        // below has no usable answer.
        if (!inside || std::fabs(ny) < 1e-6f) continue;
        // Solves the plane equation nx*x + ny*h + nz*z + d = 0 for the height h, with the normal
        // at the polygon's start and d at offset 12. A flat floor with normal (0,1,0) and d = -5
        // gives h = 5.
        const float h = -(m.F(p + 12) + m.F(p) * x + m.F(p + 8) * z) / ny;
        // Surfaces above y are ignored, so a bridge overhead does not hide the road below: with
        // floors at 0 and 8, y = 5 picks the first and y = 9 the second. At equal heights the
        // polygon listed first wins.
        if (h <= y && h > bestH) bestH = h, best = int(m.U32(p + 68));
    }
    return best;
}

// Tells whether segments a-b and c-d properly cross, by asking that the ends of each lie strictly
// on opposite sides of the other. Touching at an end or running along the same line is no
// crossing. For a = (0,0), b = (10,0), c = (5,-5), d = (5,5) the sides are 50, -50, -50 and 50, so
// they cross.
bool Cross(float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
    auto side = [](float px, float pz, float qx, float qz, float rx, float rz) {
        return (qx - px) * (rz - pz) - (qz - pz) * (rx - px);
    };
    const float d1 = side(cx, cz, dx, dz, ax, az), d2 = side(cx, cz, dx, dz, bx, bz);
    const float d3 = side(ax, az, bx, bz, cx, cz), d4 = side(ax, az, bx, bz, dx, dz);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The wall segments of the wall cells the lane a -> b passes over, checked for a crossing.
bool WallAcross(const Memory& m, float ax, float az, float bx, float bz, float y, std::string* why) {
    // Cells are found by sampling the lane about every 25 units, both ends included. A lane of 130
    // gets 5 steps of 26. At least one step is forced, because a lane shorter than 25 would
    // otherwise divide by zero below.
    const float len = std::hypot(bx - ax, bz - az);
    const int steps = std::max(1, int(len / 25.0f));
    // One wall can be listed in several cells, and neighbouring samples often fall in the same
    // cell, so each segment is tested once.
    std::set<uint32_t> seen;
    for (int s = 0; s <= steps; ++s) {
        const float t = float(s) / float(steps);
        const int64_t c = kWallGrid.Cell(ax + (bx - ax) * t, az + (bz - az) * t);
        // The grid is fixed to kWallGrid, so this function fits only the Arcade city's collision
        // image.
        if (c < 0) continue;
        const uint32_t slot = kWallGrid.table + uint32_t(c) * 4;
        // The comma expression stores the reason and returns true. Unreadable data is thus
        // reported like a crossing and cannot pass as a free lane.
        if (!m.Has(slot, 4)) return *why = "wall cell table unreadable", true;
        const uint32_t cell = m.U32(slot);
        if (cell == 0) continue;
        if (!m.Has(cell, 4)) return *why = "wall cell unreadable", true;
        // The 16-bit segment count sits at the start of the cell and the addresses begin at offset
        // 4, unlike a polygon cell with its 12-byte header. A negative count is refused before it
        // is widened to 64 bits.
        const int segments = int16_t(m.U16(cell));
        if (segments < 0 || !m.Has(cell + 4, uint64_t(segments) * 4)) return *why = "wall cell unreadable", true;
        for (int i = 0; i < segments; ++i) {
            const uint32_t w = m.U32(cell + 4 + 4 * uint32_t(i));
            if (!seen.insert(w).second) continue;
            if (!m.Has(w, 32)) return *why = "wall segment unreadable", true;
            // A wall segment stores its normal in x and z, then its start point, with top, bottom
            // and length at offsets 20, 24 and 28.
            const float nx = m.F(w), nz = m.F(w + 4), sx = m.F(w + 8), sz = m.F(w + 12), length = m.F(w + 28);
            const float top = m.F(w + 20), bottom = m.F(w + 24);
            // Walls that end below the lane, or begin more than 20 units above it, do not block
            // it. At y = 10 a wall with its bottom at 35 is passed under, since 35 is more than
            // 30.
            if (top < y || bottom > y + 20.0f) continue;
            // The segment runs from its start along (-nz, nx) by its length.
            if (Cross(ax, az, bx, bz, sx, sz, sx - nz * length, sz + nx * length)) {
                *why = "crosses the wall from (" + std::to_string(sx) + ", " + std::to_string(sz) + ")";
                return true;
            }
        }
    }
    // `why` is left untouched here; it is set only when the result is true.
    return false;
}

// The points of the path row whose point and attribute addresses are given, read from the
// spline image; empty, with the reason told, when the attribute list or the points lie
// outside the image or the path has fewer than two points.
template <typename Problem>
std::vector<Vec3> ReadPathPoints(const Memory& spl, uint32_t pts, uint32_t attrs, const std::string& name,
                                 const Problem& problem) {
    // An empty result is the one failure signal, so callers test empty() before they use back() or
    // an index.
    std::vector<Vec3> points;
    if (!spl.Has(attrs, 4)) {
        problem(name + ": attribute list outside the spline image");
        return points;
    }
    // The point count is the first word of the attribute list, not of the point list, so that
    // address must be checked and read first.
    const int32_t count = int32_t(spl.U32(attrs));
    // The signed count is tested before the cast to 64 bits, and one range test then covers all
    // the points at 12 bytes each. Reads in the loop below need no further check.
    if (count < 2 || !spl.Has(pts, uint64_t(count) * 12)) {
        problem(name + ": " + std::to_string(count) + " points, or points outside the spline image");
        return points;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pts + 12 * uint32_t(i);
        points.push_back({spl.F(p), spl.F(p + 4), spl.F(p + 8)});
    }
    return points;
}

// `q` holds four corners as x, z pairs. The test has the same winding and the same inclusive edges
// as the polygon test in GroundAttribute, so a point on a shared border belongs to both quads, and
// corners listed the other way round do not contain their own centre.
bool InQuad(const float* q, float x, float z) {
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float ux = q[2 * i] - x, uz = q[2 * i + 1] - z, vx = q[2 * j] - x, vz = q[2 * j + 1] - z;
        if (uz * vx - ux * vz < 0.0f) return false;
    }
    return true;
}

// The directory of an archive. It keeps offsets and sizes only, so the archive's bytes are still
// needed to take an entry out.
struct Afs {
    std::vector<std::pair<uint32_t, uint32_t>> entries; // offset, size
};
// The magic is compared over four bytes, which includes the zero after the three letters. Entries
// are appended as they pass, so after a failure `out` still holds those before the bad one, and
// each of these lies inside the archive.
bool ReadAfs(const Bytes& b, Afs* out) {
    if (b.size() < 8 || std::memcmp(b.data(), "AFS", 4) != 0) return false;
    const uint32_t n = Le32(b, 4);
    if (uint64_t(8) + uint64_t(n) * 8 > b.size()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t o = Le32(b, 8 + 8 * i), s = Le32(b, 12 + 8 * i);
        // Adding in 64 bits catches an offset and size whose 32-bit sum would wrap back into the
        // file.
        if (uint64_t(o) + s > b.size()) return false;
        out->entries.push_back({o, s});
    }
    return true;
}

// The returned pointer refers into the map and holds as long as that entry stays in place. A
// missing file is reported here, so callers have only to stop on null.
const Bytes* Find(const std::map<std::string, Bytes>& files, const std::string& path,
                  std::vector<std::string>* problems) {
    auto it = files.find(path);
    if (it == files.end()) {
        problems->push_back(path + ": missing (a city needs it)");
        return nullptr;
    }
    return &it->second;
}

// The extent of the model at `at` (header, records, end word), or 0 when its records leave
// the image or are malformed.
constexpr uint64_t ModelWriterLimit = 3840;
// Walks the records instead of trusting a stored total. For example, a 24-byte header, an 80-byte
// record announcing 136 bytes, and 4 vertices taking 8 + 4 * 32 = 136 bytes reach offset 240; the
// end word there makes the extent 244.
uint64_t ModelExtent(const Memory& m, uint32_t at) {
    if (!m.Has(at, 28)) return 0;
    // A model whose first word is -1 is taken as 16 bytes long, and no records are looked for.
    if (int32_t(m.U32(at)) == -1) return 16;
    // `limit` starts at the first record, so vertex data that comes before any negative-word
    // record is refused.
    uint32_t p = at + 24, limit = p;
    // The cap bounds the walk over damaged data; a model that reaches it counts as malformed.
    for (int records = 0; records < 100000; ++records) {
        if (!m.Has(p, 4)) return 0;
        const int32_t w0 = int32_t(m.U32(p));
        if (w0 == 0) return uint64_t(p) + 4 - at;
        if (w0 < 0) {
            if (!m.Has(p, 80)) return 0;
            // The word at offset 76 gives the room for the vertex data that follows, rounded down
            // to a multiple of four. It is an upper bound: the data may stop earlier, and several
            // vertex records may share it.
            limit = p + 80 + (m.U32(p + 76) & ~3u);
            p += 80;
            continue;
        }
        if (!m.Has(p, 8)) return 0;
        const uint32_t count = m.U32(p + 4);
        // With bit 8 set the count stands for groups of three vertices, so 1280 is the largest
        // count that stays within 3840. The product is made in 64 bits so that a huge count cannot
        // wrap under the limit.
        const uint64_t vertices = (uint32_t(w0) & 8) ? uint64_t(count) * 3 : count;
        if (vertices > ModelWriterLimit || (uint32_t(w0) & 0x20)) return 0;
        const uint64_t end = uint64_t(p) + 8 + vertices * 32;
        // Both bounds are needed: `limit` comes from the file itself and may point past the end of
        // the image. Once they hold, the narrowing on the next line loses nothing.
        if (end > limit || !m.Has(p, end - p)) return 0;
        p = uint32_t(end);
    }
    return 0;
}

} // namespace

// Gives callers outside this file the walk above on a whole image. The Memory built here only
// borrows `image` for the length of the call, and the result 0 means malformed.
uint64_t ModelExtentIn(const Bytes& image, uint32_t base, uint32_t address) {
    return ModelExtent(Memory{&image, base}, address);
}

namespace {

// A file whose size must lie in [min, max]: a pinned size or the room its image has.
struct SizedFile {
    // Equal min and max pin an exact size; both ends of the range are allowed.
    const char* path;
    uint64_t min, max;
};

// Find reports a listed file that is absent, which is how files that nothing else here fetches,
// such as the object and texture images, are noticed at all.
void CheckSizes(const std::map<std::string, Bytes>& files, std::initializer_list<SizedFile> sized,
                std::vector<std::string>* problems) {
    for (const SizedFile& s : sized) {
        const Bytes* b = Find(files, s.path, problems);
        if (b && (b->size() < s.min || b->size() > s.max))
            problems->push_back(std::string(s.path) + ": " + std::to_string(b->size()) + " bytes, its room holds " +
                                std::to_string(s.min) + " to " + std::to_string(s.max));
    }
}

// A replay image: every entry the game plays (frames below 5,400) holds input a pad can give
// (steering -1..1, pedals 0..1, only the shift buttons' bits) and a 15-bit random value; the
// game ends a replay at the first entry that does not.
void CheckReplayImage(const std::map<std::string, Bytes>& files, const std::string& path,
                      std::vector<std::string>* problems) {
    auto it = files.find(path);
    // This test also guards the reads below, since the loop assumes that all played frames are
    // present at 20 bytes each.
    if (it == files.end() || it->second.size() < uint64_t(kReplayPlayedFrames) * 20) return; // the size check says
    const Bytes& b = it->second;
    // The mask of allowed button bits. One bit outside it, such as 0x8, makes the entry invalid
    // even when the allowed ones are right.
    constexpr uint32_t kButtons = 0x200000u | 0x100000u | 0x20u | 0x10u;
    for (uint32_t f = 0; f < kReplayPlayedFrames; ++f) {
        const size_t at = size_t(f) * 20;
        const float steering = LeF(b, at), accelerator = LeF(b, at + 4), brake = LeF(b, at + 8);
        const uint32_t buttons = Le32(b, at + 12);
        // Read as signed, so a value with the top bit set turns negative and fails the lower
        // bound.
        const int32_t random = int32_t(Le32(b, at + 16));
        // The ranges are written as a negated "within" test because comparisons with NaN are
        // false: a NaN steering value is refused here, while "below -1 or above 1" would let it
        // through.
        if (!(steering >= -1.0f && steering <= 1.0f) || !(accelerator >= 0.0f && accelerator <= 1.0f) ||
            !(brake >= 0.0f && brake <= 1.0f) || (buttons & ~kButtons) != 0 || random < 0 || random > 0x7FFF) {
            problems->push_back(path + ": entry " + std::to_string(f) +
                                " is no pad input (the replay would end there)");
            // One message is enough, as entries after the first bad one would not be played.
            return;
        }
    }
}

// A city's land archive (a fixed count of pictures, each fitting the staging area) and its
// course archive; false when either is not an archive at all.
void CheckCityArchives(const Bytes& land, const char* landPath, const Bytes& archive, const char* archivePath,
                       Afs* courseAfs, std::vector<std::string>* problems) {
    // Nothing is returned: faults go to `problems`, and the course directory is handed back
    // through `courseAfs` for the area checks of the caller.
    Afs landAfs;
    if (!ReadAfs(land, &landAfs) || landAfs.entries.size() != kLandEntries)
        problems->push_back(std::string(landPath) + ": not an archive of " + std::to_string(kLandEntries) + " entries");
    // This loop also runs after a failed read, over the entries that were accepted before the
    // failure.
    for (size_t i = 0; i < landAfs.entries.size(); ++i)
        if (landAfs.entries[i].second > kLandEntryBytes)
            problems->push_back(std::string(landPath) + ": entry " + std::to_string(i) +
                                " is larger than the staging area");
    // When this fails the entries already read stay in `courseAfs`, so callers still have to check
    // an entry number against its size.
    if (!ReadAfs(archive, courseAfs) || courseAfs->entries.size() > 505)
        problems->push_back(std::string(archivePath) + ": not an archive of at most 505 entries");
}

// The table of that tag with that row size (and row count, unless 0); null, with the
// problem said, when it is missing or of another shape.
const Table* NeedTable(const std::map<std::string, Table>& m, const std::string& tag, uint32_t rows, uint32_t size,
                       std::vector<std::string>* problems) {
    // Passing 0 for `rows` accepts any row count, and the caller must then test `rows` itself
    // before using a row. The exact row size is what makes fixed field offsets within a row valid.
    // The pointer refers into the map.
    auto it = m.find(tag);
    if (it == m.end() || it->second.size != size || (rows != 0 && it->second.rows != rows)) {
        problems->push_back(tag + ": missing, or not " + std::to_string(rows) + " rows of " + std::to_string(size) +
                            " bytes");
        return nullptr;
    }
    return &it->second;
}

// The frames the game plays of its named motions: each motion must be at least this long.
struct MotionNeed {
    // The address must also be among the pinned motions, because lengths are collected only for
    // those; otherwise the motion is reported as too short.
    uint32_t address;
    int32_t frames;
    const char* why;
};
// Frames count from 0, so a motion of 40 frames ends at frame 39 and a position of 38.9 still has
// a frame on either side.
constexpr MotionNeed kMotionNeeds[] = {
    {0x0C8E4D64, 40, "steering frames up to 38.9"},
    {0x0C8E2204, 1, "steering at reset, frame 0"},
    {0x0C945094, 60, "held at frame 58"},
    {0x0C979F64, 75, "turns forward again from frame 73"},
    {0x0C8D1824, 62, "a delivery ends at frame 60"},
    {0x0C8D2488, 62, "a delivery ends at frame 60"},
    {0x0C9F0978, 50, "its frame wraps at 49"},
    {0x0C8D5798, 16, "started at frame 14"},
    {0x0C8EAF88, 22, "started at frame 20"},
    {0x0C8D2EEC, 22, "started at frame 20"},
    {0x0C9726F4, 2, "started at frame 0"},
    {kPersonGetInMotion, 49, "the door step at frame 48"},
    {kPersonStepAwayMotion, 13, "the taxi rocks at frame 12"},
};

// Checks the model and motion images that are shared rather than belonging to one city. Named
// models and motions are each held to the room before the next named one, so that growing one
// cannot overwrite its neighbour unnoticed. Only ValidateCity calls this.
void ValidateCommonImages(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    const Bytes* models = Find(files, "data/data_little/polhx0.bin", problems);
    const Bytes* motions = Find(files, "data/data_little/mothx.bin", problems);
    if (!models || !motions) return;
    if (models->size() > kCommonModelRoom) problem("data/data_little/polhx0.bin: larger than its room");
    if (motions->size() > kMotionRoom) problem("data/data_little/mothx.bin: larger than its room");
    const Memory mm{models, kCommonModelAddress}, mo{motions, kMotionAddress};
    std::vector<uint32_t> addresses;
    for (const PinnedCommonModel& p : PinnedCommonModels()) addresses.push_back(p.address);
    std::sort(addresses.begin(), addresses.end());
    // Without removing repeats, a model pinned twice would be reported as running into itself,
    // because each address is compared with the next in order.
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    for (size_t i = 0; i < addresses.size(); ++i) {
        // A model may end exactly where the next begins: with an extent of 244, a neighbour 240
        // bytes on is a fault and one 244 bytes on is not.
        const uint64_t extent = ModelExtent(mm, addresses[i]);
        const std::string name = "model " + HexAddress(addresses[i]);
        if (extent == 0)
            problem(name + ": not a well-formed model");
        else if (i + 1 < addresses.size() && addresses[i] + extent > addresses[i + 1])
            problem(name + ": runs into the model at " + HexAddress(addresses[i + 1]));
    }
    std::vector<PinnedMotion> pinned = PinnedMotions();
    // The order gives each motion its room, from its own address to the next one. Two entries at
    // one address would leave the first with no room and be reported.
    std::sort(pinned.begin(), pinned.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    std::map<uint32_t, int32_t> lengths;
    uint64_t pinnedEnd = kMotionAddress; // where the named motions' bytes end
    for (size_t i = 0; i < pinned.size(); ++i) {
        const uint32_t at = pinned[i].address;
        // The last motion has the rest of the image as its room, including the appended motions
        // that are checked further down.
        const uint64_t next =
            i + 1 < pinned.size() ? pinned[i + 1].address : uint64_t(kMotionAddress) + motions->size();
        const std::string name = "motion " + HexAddress(at);
        // Stricter than Has alone: the range must lie in the image and also end no later than the
        // next named motion.
        auto inside = [&](uint32_t a, uint64_t n) { return mo.Has(a, n) && a + n <= next; };
        if (!inside(at, 12)) {
            problem(name + ": outside the motion image");
            continue;
        }
        const int32_t length = int32_t(mo.U32(at));
        // Stored before the detailed checks, so the minimum lengths at the end are compared even
        // for a motion with another fault.
        lengths[at] = length;
        if (pinned[i].kind == MotionKind::Baked) {
            // A baked motion starts with its frame count, its node count and the console address
            // of its frames. That address is absolute, so it is tested like any other and need not
            // directly follow the header.
            const uint32_t data = mo.U32(at + 8);
            if (length < 1 || int32_t(mo.U32(at + 4)) != kBakedNodes ||
                !inside(data, uint64_t(length) * kBakedRecordBytes))
                problem(name + ": a baked motion whose frames leave its room");
            else
                pinnedEnd = std::max(pinnedEnd, uint64_t(data) + uint64_t(length) * kBakedRecordBytes);
            continue;
        }
        // A curve motion starts with its length and one word per channel, hence 1 + kCurveChannels
        // words. At least two frames are required.
        if (length < 2 || !inside(at, 4 * (1 + kCurveChannels))) {
            problem(name + ": a curve motion without its channel table");
            continue;
        }
        for (int c = 1; c <= kCurveChannels; ++c) {
            // Channel entries are distances in 4-byte words from the start of the motion: an entry
            // of 10 means at + 40.
            uint32_t curve = at + 4 * mo.U32(at + 4 * uint32_t(c));
            // The three curves of a channel lie one behind the other, so the place of the second
            // is known only after the key count of the first. That is why a bad curve ends the
            // work on its channel.
            for (int axis = 0; axis < 3; ++axis) {
                if (!inside(curve, 4)) {
                    problem(name + ": channel " + std::to_string(c) + " leaves its room");
                    break;
                }
                const int32_t keys = int32_t(mo.U32(curve));
                if (keys < 2 || !inside(curve + 4, uint64_t(keys) * 16)) {
                    problem(name + ": channel " + std::to_string(c) + " has a curve that does not move");
                    break;
                }
                // The first word of each 16-byte key is its frame number, and the last key must
                // sit on the last frame: a motion of 50 frames needs its final key at 49.
                const int32_t last = int32_t(mo.U32(curve + 4 + 16 * uint32_t(keys - 1)));
                if (last != length - 1) problem(name + ": channel " + std::to_string(c) + " ends before the motion");
                // Steps over the count word and all keys to the next curve; the end reached also
                // pushes forward the point where the appended motions may begin.
                curve += 4 + 16 * uint32_t(keys);
                pinnedEnd = std::max(pinnedEnd, uint64_t(curve));
            }
        }
    }
    // After the named motions the image holds the appended ones (the crowd's), whole baked
    // motions one after the other up to its end.
    const uint64_t imageEnd = uint64_t(kMotionAddress) + motions->size();
    // Starts at the next multiple of four, so an end at offset 13 from an aligned start moves to
    // 16. Named motions that failed do not advance pinnedEnd, so their bytes may be judged here
    // too. An image without appended motions skips the loop.
    for (uint64_t at = (pinnedEnd + 3) / 4 * 4; at < imageEnd;) {
        const std::string name = "appended motion " + HexAddress(at);
        if (!mo.Has(uint32_t(at), 12)) {
            problem(name + ": cut short");
            break;
        }
        const int32_t frames = int32_t(mo.U32(uint32_t(at)));
        // A negative frame count is taken as 0, since casting it to 64 bits would give an enormous
        // end. The count itself is refused in the next test.
        const uint64_t end = at + 12 + uint64_t(frames > 0 ? frames : 0) * kBakedRecordBytes;
        // Unlike a named baked motion, an appended one must have its frames right behind its
        // 12-byte header, because the walk finds the next motion from the size alone.
        if (frames < 1 || int32_t(mo.U32(uint32_t(at) + 4)) != kBakedNodes || mo.U32(uint32_t(at) + 8) != at + 12 ||
            end > imageEnd) {
            problem(name + ": not a whole baked motion");
            // Without a valid size the start of the following motion is unknown, so the walk
            // cannot go on.
            break;
        }
        at = (end + 3) / 4 * 4;
    }
    // Runs last because it needs the lengths gathered above. A motion that was outside the image
    // has no entry and is reported here as well.
    for (const MotionNeed& n : kMotionNeeds) {
        auto it = lengths.find(n.address);
        if (it == lengths.end() || it->second < n.frames)
            problem("motion " + HexAddress(n.address) + ": shorter than " + std::to_string(n.frames) + " frames (" +
                    n.why + ")");
    }
}

// The world's places: customers wait on sidewalk and ride to zones over road, parked cars,
// crowds and roadside cameras stand on ground, junction entries are lanes that end there.
// wt and ct: the world's table file; pb and pt: the city's places (spots and zones).
void ValidatePlaces(const Bytes& wt, std::map<std::string, Table>& ct, const Bytes& pb,
                    std::map<std::string, Table>& pt, const Memory& col, const std::vector<std::vector<Vec3>>& paths,
                    std::vector<std::string>* problems) {
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    // Compares the row count exactly, with no value for "any", unlike NeedTable. A null result
    // leads the callers below to skip that group and go on with the others.
    auto tableOf = [&](std::map<std::string, Table>& m, const char* tag, uint32_t rows, uint32_t size) -> const Table* {
        auto it = m.find(tag);
        if (it == m.end() || it->second.rows != rows || it->second.size != size) {
            problem(std::string(tag) + ": missing, or not " + std::to_string(rows) + " rows of " +
                    std::to_string(size) + " bytes");
            return nullptr;
        }
        return &it->second;
    };
    auto table = [&](const char* tag, uint32_t rows, uint32_t size) { return tableOf(ct, tag, rows, size); };
    auto placeTable = [&](const char* tag, uint32_t rows, uint32_t size) { return tableOf(pt, tag, rows, size); };
    // Positions come from two files: `vec` reads the world tables and `placeVec` the city's
    // places. An offset from a `ct` table belongs to the first and one from a `pt` table to the
    // second; mixing them would read unrelated bytes.
    auto vec = [&](size_t at) { return Vec3{LeF(wt, at), LeF(wt, at + 4), LeF(wt, at + 8)}; };
    auto placeVec = [&](size_t at) { return Vec3{LeF(pb, at), LeF(pb, at + 4), LeF(pb, at + 8)}; };
    // Looks from one unit above the point, since GroundAttribute ignores surfaces higher than its
    // y and a point stored a little below its polygon would otherwise miss it.
    auto ground = [&](const Vec3& p) { return GroundAttribute(col, p.x, p.y + 1.0f, p.z); };
    const Table* zones = placeTable("Zones_ARCADE", kZoneRows, kZoneBytes);
    const Table* zones15 = placeTable("Zones_ARCADE_15", kMiniGame15Zones, kZoneBytes);
    // A zone row is a corner count followed by four x, y, z corners. The corners need ground of
    // some kind, while the centre, taken as their average, must be on road.
    auto checkZone = [&](const Table* t, uint32_t k, const std::string& name) {
        const size_t at = t->offset + size_t(k) * kZoneBytes;
        if (int32_t(Le32(pb, at)) != 4) return problem(name + ": not a quad");
        float q[8];
        Vec3 c;
        for (int i = 0; i < 4; ++i) {
            const Vec3 v = placeVec(at + 4 + 12 * size_t(i));
            q[2 * i] = v.x, q[2 * i + 1] = v.z;
            c.x += v.x / 4, c.y += v.y / 4, c.z += v.z / 4;
            if (ground(v) < 0) problem(name + ": a corner over no ground");
        }
        if (ground(c) != kRoad) problem(name + ": its centre is not on road");
        // The average of the corners of a properly ordered quad lies inside it, so a failure here
        // means that the corners are wound the other way or cross over.
        if (!InQuad(q, c.x, c.z)) problem(name + ": corners out of order");
    };
    // Collects the zones that spots really name, so unused rows are not judged and shared ones are
    // judged once. Zones of the third spot table are stored with 1000 added, so its destination 0
    // becomes 1000. Destinations are single signed bytes and cannot reach that number themselves.
    std::set<int> usedZones;
    const char* spotTags[3] = {"Spots_ARCADE", "SpotsAlt_ARCADE", "Spots_ARCADE_15"};
    const uint32_t spotRows[3] = {kSpotRows, kSpotRowsAlternate, 1};
    for (int t = 0; t < 3; ++t) {
        const Table* spots = placeTable(spotTags[t], spotRows[t], kSpotBytes);
        if (!spots) continue;
        for (uint32_t i = 0; i < spots->rows; ++i) {
            const size_t at = spots->offset + size_t(i) * kSpotBytes;
            const int32_t type = int32_t(Le32(pb, at + 4));
            // A negative type marks an unused row, whose other fields are not looked at.
            if (type < 0) continue;
            const std::string name = std::string(spotTags[t]) + " " + std::to_string(i);
            if (type > 35) problem(name + ": person type " + std::to_string(type));
            if (ground(placeVec(at + 8)) != kSidewalk) problem(name + ": not on the sidewalk");
            for (int k = 0; k < 3; ++k) {
                // Three signed bytes from offset 24 name the destinations, and -1 means none. The
                // upper bound depends on the table, because the third one uses its own, separate
                // zone list.
                const int8_t d = int8_t(pb[at + 24 + size_t(k)]);
                if (d < -1 || d >= (t == 2 ? kMiniGame15Zones : kZoneRows))
                    problem(name + ": destination " + std::to_string(d));
                else if (d >= 0)
                    usedZones.insert(t == 2 ? 1000 + d : d);
            }
        }
    }
    // The table pointers are tested here because a missing zone table was already reported and
    // must not stop the spot checks.
    for (int z : usedZones) {
        if (z >= 1000 && zones15)
            checkZone(zones15, uint32_t(z - 1000), "Zones_ARCADE_15 " + std::to_string(z - 1000));
        else if (z < 1000 && zones)
            checkZone(zones, uint32_t(z), "Zones_ARCADE " + std::to_string(z));
    }
    if (const Table* lots = table("ParkingLots_ARCADE", kParkingLots, kParkingLotBytes)) {
        for (uint32_t l = 0; l < lots->rows; ++l) {
            const size_t at = lots->offset + size_t(l) * kParkingLotBytes;
            const int32_t places = int32_t(Le32(wt, at + 8));
            const std::string name = "ParkingLots_ARCADE " + std::to_string(l);
            if (places < 0 || places > kParkingPlaces) problem(name + ": " + std::to_string(places) + " places");
            // A lot with a negative value at offset 24 is skipped, so its places need no ground.
            if (LeF(wt, at + 24) < 0) continue;
            // The second bound matters when the count was just reported as too large: the loop
            // still has to stay within the places one row can hold.
            for (int32_t p = 0; p < places && p < kParkingPlaces; ++p)
                if (ground(vec(at + 32 + 16 * size_t(p))) < 0)
                    problem(name + " place " + std::to_string(p) + ": no ground");
        }
    }
    // A junction row is its centre followed by path numbers from offset 12. These are checked
    // against the points read earlier, so the paths must be loaded before this function is called.
    if (const Table* junctions = table("Junctions_ARCADE", kJunctionRows, kJunctionBytes)) {
        for (uint32_t j = 0; j < junctions->rows; ++j) {
            const size_t at = junctions->offset + size_t(j) * kJunctionBytes;
            const Vec3 c = vec(at);
            for (int e = 0; e < kJunctionEntries; ++e) {
                const int32_t path = int32_t(Le32(wt, at + 12 + 4 * size_t(e)));
                // Zero means no entry, so path 0 can never be named by a junction.
                if (path == 0) continue;
                const std::string name = "Junctions_ARCADE " + std::to_string(j) + " entry " + std::to_string(e);
                // The range tests come before the index. An empty point list means that the path
                // could not be read, so there is no last point to compare.
                if (path < 0 || path >= kPathRows || paths[size_t(path)].empty()) {
                    problem(name + ": names path " + std::to_string(path));
                    continue;
                }
                const Vec3& end = paths[size_t(path)].back();
                // The distance is measured in x and z only. A lane end 150 and 200 away is exactly
                // 250 and passes; 160 and 200 gives about 256 and fails.
                if (std::hypot(end.x - c.x, end.z - c.z) > 250.0f) problem(name + ": its lane ends elsewhere");
            }
        }
    }
    if (const Table* crowd = table("CrowdPoints_ARCADE", kCrowdPoints, kCrowdPointBytes))
        for (uint32_t i = 0; i < crowd->rows; ++i)
            if (ground(vec(crowd->offset + size_t(i) * kCrowdPointBytes)) != kSidewalk)
                problem("CrowdPoints_ARCADE " + std::to_string(i) + ": not on the sidewalk");
    // Any attribute will do for a camera, unlike crowd points, which must be on the sidewalk.
    if (const Table* cams = table("CameraPoints_ARCADE", kCameraPoints, 12))
        for (uint32_t i = 0; i < cams->rows; ++i)
            if (ground(vec(cams->offset + size_t(i) * 12)) < 0)
                problem("CameraPoints_ARCADE " + std::to_string(i) + ": over no ground");
}

// The Original city's life: parked cars on ground, junction entries lanes that end at their
// junction, crowd points in the sector whose run holds them (those on ground on the
// sidewalk), and the sectors' candidate lists.
template <class Ground>
void ValidateOriginalCityLife(const Bytes& wt, const std::map<std::string, Table>& tables,
                              const std::vector<float>& quads, const std::vector<std::pair<bool, Vec3>>& pathEnds,
                              const Ground& ground, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    // All positions here come from the world's table file. The `ground` callable is handed in by
    // the caller, together with the height to add, so this function does not depend on a
    // particular grid.
    auto vec = [&](size_t at) { return Vec3{LeF(wt, at), LeF(wt, at + 4), LeF(wt, at + 8)}; };
    if (const Table* lots = NeedTable(tables, "ParkingLots_HX", kOriginalParkingLots, kParkingLotBytes, problems)) {
        for (uint32_t l = 0; l < lots->rows; ++l) {
            const size_t at = lots->offset + size_t(l) * kParkingLotBytes;
            const int32_t places = int32_t(Le32(wt, at + 8));
            const std::string name = "ParkingLots_HX " + std::to_string(l);
            if (places < 0 || places > kParkingPlaces) problem(name + ": " + std::to_string(places) + " places");
            // Written as a negated comparison so that a NaN value skips the lot just as a negative
            // one does.
            if (!(LeF(wt, at + 24) >= 0)) continue;
            for (int32_t p = 0; p < places && p < kParkingPlaces; ++p)
                if (ground(vec(at + 32 + 16 * size_t(p)), 1.0f) < 0)
                    problem(name + " place " + std::to_string(p) + ": no ground");
        }
    }
    if (const Table* junctions = NeedTable(tables, "Junctions_HX", kOriginalJunctionRows, kJunctionBytes, problems)) {
        for (uint32_t j = 0; j < junctions->rows; ++j) {
            const size_t at = junctions->offset + size_t(j) * kJunctionBytes;
            const Vec3 c = vec(at);
            for (int e = 0; e < kJunctionEntries; ++e) {
                const int32_t path = int32_t(Le32(wt, at + 12 + 4 * size_t(e)));
                if (path == 0) continue;
                const std::string name = "Junctions_HX " + std::to_string(j) + " entry " + std::to_string(e);
                // The flag of a path end is false when its points could not be read, and the
                // position beside it then means nothing.
                if (path < 0 || size_t(path) >= pathEnds.size() || !pathEnds[size_t(path)].first) {
                    problem(name + ": names path " + std::to_string(path));
                    continue;
                }
                const Vec3& end = pathEnds[size_t(path)].second;
                // The negated form also reports a distance that is NaN.
                if (!(std::hypot(end.x - c.x, end.z - c.z) <= 250.0f)) problem(name + ": its lane ends elsewhere");
            }
        }
    }
    // The three tables work together: the points lie in one long list, the second table gives the
    // last point of each sector, and the third lists candidate sectors. All three are asked for
    // before the test, so each missing one is reported.
    const Table* crowd = NeedTable(tables, "CrowdPoints_HX", kOriginalCrowdPoints, kCrowdPointBytes, problems);
    const Table* last = NeedTable(tables, "CrowdLast_HX", kOriginalCrowdSectors, 4, problems);
    const Table* lists =
        NeedTable(tables, "CrowdSectors_HX", kOriginalCrowdSectors, 4 * kOriginalCrowdListLength, problems);
    if (!crowd || !last || !lists) return;
    int32_t first = 0, standing = 0;
    for (int k = 0; k < kOriginalCrowdSectors; ++k) {
        const int32_t end = int32_t(Le32(wt, last->offset + 4 * size_t(k)));
        const std::string name = "CrowdLast_HX " + std::to_string(k);
        // Runs follow one another, so only their last index is stored, and an end of first - 1
        // means an empty sector. Last values 4, 4, 9 give points 0 to 4, none, and 5 to 9.
        if (end < first - 1 || end >= kOriginalCrowdPoints) {
            problem(name + ": run " + std::to_string(first) + " to " + std::to_string(end));
            // A broken end leaves the start of the following runs unknown, so nothing after it can
            // be judged.
            return;
        }
        for (int32_t i = first; i <= end; ++i) {
            const Vec3 p = vec(crowd->offset + size_t(i) * kCrowdPointBytes);
            const int attribute = ground(p, 1.0f);
            if (attribute < 0) continue; // a row the city does not use, off the ground
            ++standing;
            const std::string point = "CrowdPoints_HX " + std::to_string(i);
            if (attribute != kSidewalk) problem(point + ": not on the sidewalk");
            // Sector k is matched with area quad k, which takes eight floats from index 8 * k. The
            // size test comes first, so a sector without a quad is reported and not read.
            if (size_t(k) * 8 + 8 > quads.size() || !InQuad(quads.data() + 8 * size_t(k), p.x, p.z))
                problem(point + ": outside the area quad of its sector " + std::to_string(k));
        }
        first = end + 1;
        bool ended = false;
        for (int e = 0; e < kOriginalCrowdListLength && !ended; ++e) {
            const int32_t s =
                int32_t(Le32(wt, lists->offset + size_t(k) * 4 * kOriginalCrowdListLength + 4 * size_t(e)));
            // A list ends at -1, and the entries behind it are not looked at. The marker must
            // appear within the fixed row length.
            ended = s == -1;
            if (!ended && (s < 0 || s >= kOriginalCrowdSectors)) {
                problem("CrowdSectors_HX " + std::to_string(k) + ": names sector " + std::to_string(s));
                break;
            }
        }
        if (!ended) problem("CrowdSectors_HX " + std::to_string(k) + ": the list does not end");
    }
    // Points left over after the last run would belong to no sector, so the runs have to use up
    // the whole list.
    if (first != kOriginalCrowdPoints) problem("CrowdLast_HX: the runs end at point " + std::to_string(first - 1));
    // Points off the ground are skipped one by one above, so a set lying entirely elsewhere would
    // pass without this count.
    if (standing == 0) problem("CrowdPoints_HX: no point stands in the city");
}

} // namespace

// Checks the shared images and then the Arcade city, in an order where later steps rely on earlier
// ones: files, tables, models, path points, then all that is measured against those points. An
// absent file or table ends the run early, while most other faults are only noted so that one run
// can show many.
void ValidateCity(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    ValidateCommonImages(files, problems);
    const Bytes* stage = Find(files, "data/tables/stage.tbl", problems);
    const Bytes* cityTables = Find(files, std::string("data/") + kWorldTablePath, problems);
    const Bytes* cityPlaces = Find(files, kCityPlacesPath, problems);
    const Bytes* splines = Find(files, "data/data_little/splhx1.bin", problems);
    const Bytes* collision = Find(files, "data/data_little/colhx1.bin", problems);
    const Bytes* archive = Find(files, "data/binc1.afs", problems);
    const Bytes* land = Find(files, "data/landhx1.afs", problems);
    const Bytes* models = Find(files, "data/data_little/polhx1.bin", problems);
    // Tested after all the lookups, so a single run names every absent file of this group.
    if (!stage || !cityTables || !cityPlaces || !splines || !collision || !archive || !land || !models) return;

    // Pinned sizes and rooms.
    CheckSizes(files,
               {{"data/data_little/objhx1.bin", kObjectsBytes, kObjectsBytes},
                {"data/data_little/recendac.bin", kReplayBytes, kReplayBytes},
                {"data/data_little/recadvac.bin", kReplayBytes, kReplayBytes},
                {"data/data_little/splhx1.bin", 1, kSplineRoom},
                {"data/data_little/polhx1.bin", 24, kCourseModelRoom},
                {"data/data_little/colhx1.bin", 1, kCollisionRoom},
                {"data/data_little/sndhx3.bin", 1, 0x0C880000u - kTaxiSoundAddress},
                {"data/data_little/texhx1.bin", 16, 0x0CE90000u - 0x0CB40000u}},
               problems);
    Afs courseAfs;
    CheckCityArchives(*land, "data/landhx1.afs", *archive, "data/binc1.afs", &courseAfs, problems);
    for (const char* replay : {"data/data_little/recendac.bin", "data/data_little/recadvac.bin"})
        CheckReplayImage(files, replay, problems);

    std::map<std::string, Table> st, ct, pt;
    // Each place lookup below needs its own map; an offset is valid only for the file whose
    // directory it came from.
    if (!ReadTables(*stage, &st) || !ReadTables(*cityTables, &ct) || !ReadTables(*cityPlaces, &pt)) {
        problem("table files of the city are malformed");
        return;
    }
    auto need = [&](const std::map<std::string, Table>& m, const std::string& tag, uint32_t rows, uint32_t size) {
        return NeedTable(m, tag, rows, size, problems);
    };
    const Table* paths = need(st, "CourseTable_ARCADE", kPathRows, 20);
    // Both lists, like the tables around them, are requested before any is tested, so all shape
    // faults show up together.
    const Table* areaLists[2] = {need(st, "AreaList_ARCADE_0", kAreaRows0, 24),
                                 need(st, "AreaList_ARCADE_1", kAreaRows1, 24)};
    const Table* quads = need(ct, "AreaQuads_ARCADE", kAreaQuads, 32);
    // The row count is left open with 0 because it is compared with the number of guide nodes once
    // that path has been read.
    const Table* vis[2] = {need(ct, "Visibility_ARCADE_0", 0, 4 * kVisibilityEntries),
                           need(ct, "Visibility_ARCADE_1", 0, 4 * kVisibilityEntries)};
    if (!paths || !areaLists[0] || !areaLists[1] || !quads || !vis[0] || !vis[1]) return;

    const Memory spl{splines, kSplineAddress}, col{collision, kCollisionAddress};
    // Only the tables of cell addresses are tested as a whole. The cells and polygons they point
    // to are checked one by one when a position is looked up.
    if (!col.Has(kPolyGrid.table, uint64_t(kPolyGrid.count) * 4) ||
        !col.Has(kWallGrid.table, uint64_t(kWallGrid.count) * 4))
        problem("data/data_little/colhx1.bin: its cell tables do not fit in the image");
    // Every model the course and common lists name lies whole in its image.
    const Memory course{models, kCourseModelAddress};
    // Addresses are gathered with a word for their use, so that pinned and scenery models go
    // through the same test and messages can tell them apart.
    std::vector<std::pair<uint32_t, const char*>> courseModels;
    for (const PinnedModel& m : kArcadeCourseModels) courseModels.push_back({m.address, m.user});
    for (int l = 0; l < 2; ++l) {
        const Table* t = need(st, "Scenery_ARCADE_" + std::to_string(l), kSceneryRows, 4);
        // The null test sits in the loop condition: a missing scenery table is already reported
        // and simply adds no models.
        for (uint32_t i = 0; t && i < t->rows; ++i)
            courseModels.push_back({Le32(*stage, t->offset + 4 * size_t(i)), "scenery model"});
    }
    for (const auto& [address, user] : courseModels)
        if (ModelExtent(course, address) == 0)
            problem(std::string("data/data_little/polhx1.bin: ") + user + " at " + HexAddress(address) +
                    " is not a whole model");
    if (const Table* t = need(st, "CommonModels", kCommonModelCount, 4)) {
        const Bytes* commonImage = Find(files, "data/data_little/polhx0.bin", problems);
        const Memory common{commonImage, kCommonModelAddress};
        for (uint32_t i = 0; commonImage && i < t->rows; ++i) {
            const uint32_t address = Le32(*stage, t->offset + 4 * size_t(i));
            if (ModelExtent(common, address) == 0) {
                problem("data/data_little/polhx0.bin: common model " + std::to_string(i) + " at " +
                        HexAddress(address) + " is not a whole model");
                // Stops at the first bad common model, since a shifted image would make nearly
                // every later one fail too.
                break;
            }
        }
    }
    // Indexed by path number. A path that cannot be read stays as an empty list, which keeps the
    // numbering intact for links and junctions.
    std::vector<std::vector<Vec3>> points(kPathRows);
    for (uint32_t r = 0; r < kPathRows; ++r) {
        const size_t at = paths->offset + size_t(r) * 20;
        const uint32_t pts = Le32(*stage, at), attrs = Le32(*stage, at + 4);
        const std::string name = "path " + std::to_string(r);
        points[r] = ReadPathPoints(spl, pts, attrs, name, problem);
        if (points[r].empty()) continue;
        for (int k = 0; k < 4; ++k) {
            // The four links are 16-bit numbers from offset 12 of the 20-byte row. They are
            // unsigned, so only the upper bound needs a test.
            const uint16_t link = uint16_t((*stage)[at + 12 + 2 * k] | (*stage)[at + 13 + 2 * k] << 8);
            if (link >= kPathRows)
                problem(name + ": link " + std::to_string(k) + " names path " + std::to_string(link));
        }
    }
    // Ground, walls and areas along every path.
    std::vector<float> quadValues;
    // Flattens the quads to eight floats each, x and z of four corners, which is the layout InQuad
    // takes: quad k starts at index 8 * k.
    for (uint32_t i = 0; i < kAreaQuads * 8; ++i) quadValues.push_back(LeF(*cityTables, quads->offset + 4 * i));
    const float* q = quadValues.data();
    for (uint32_t r = 0; r < kPathRows; ++r) {
        const std::string name = "path " + std::to_string(r);
        for (size_t i = 0; i < points[r].size(); ++i) {
            const Vec3& p = points[r][i];
            const int a = GroundAttribute(col, p.x, p.y + 1.0f, p.z);
            // The negative results for no ground and for an unreadable image differ from kRoad
            // too, so this one test covers them, and the message shows which it was.
            if (a != kRoad)
                problem(name + " point " + std::to_string(i) + ": ground attribute " + std::to_string(a) +
                        ", not road");
            bool inArea = false;
            // Quads may overlap or share borders, so the first one that contains the point is
            // enough.
            for (int k = 0; k < kAreaQuads && !inArea; ++k) inArea = InQuad(q + 8 * k, p.x, p.z);
            if (!inArea) problem(name + " point " + std::to_string(i) + ": in no area quad");
            std::string why;
            // Lanes are tested from the second point on, each with its predecessor. The height
            // used for the wall test is that of the later point.
            if (i > 0 && WallAcross(col, points[r][i - 1].x, points[r][i - 1].z, p.x, p.z, p.y, &why))
                problem(name + " points " + std::to_string(i - 1) + "-" + std::to_string(i) + ": " + why);
        }
    }
    // The start (node 100 of the guide path) and the two other starts the taxi takes.
    const std::vector<Vec3>& guide = points[kGuidePath];
    // A guide of at least 101 nodes is needed for index 100, and that also covers node 2 and the
    // last node used below.
    if (guide.size() <= 100) {
        problem("guide path: no node 100 to start at");
    } else {
        // The second and third starts are not path nodes: they are moved 140 back and 135 forward
        // in z and keep the height of the node they are derived from.
        const Vec3 starts[3] = {guide[100],
                                {guide[2].x, guide[2].y, guide[2].z - 140.0f},
                                {guide.back().x, guide.back().y, guide.back().z + 135.0f}};
        const char* names[3] = {"start at node 100", "start beside node 2", "start beside the last node"};
        // The search begins 20 units above the start, not 1, so road somewhat higher than the
        // neighbouring node is still found under the moved starts.
        for (int s = 0; s < 3; ++s)
            if (GroundAttribute(col, starts[s].x, starts[s].y + 20.0f, starts[s].z) != kRoad)
                problem(std::string(names[s]) + ": no road under it");
    }
    // Comes after the path loop because the junction checks use the points filled there.
    ValidatePlaces(*cityTables, ct, *cityPlaces, pt, col, points, problems);

    // Every guide node meets each drawn piece exactly once among its candidate areas. A
    // piece is told by its model's bytes: its copies are archive entries of equal bytes.
    for (int l = 0; l < 2; ++l) {
        std::map<uint32_t, std::string> rowPiece; // area row -> model bytes
        std::set<std::string> pieces;
        const uint32_t rows = l == 0 ? kAreaRows0 : kAreaRows1;
        for (uint32_t r = 0; r < rows; ++r) {
            const size_t at = areaLists[l]->offset + size_t(r) * 24;
            const float radius = LeF(*stage, at);
            const int32_t entry = int32_t(Le32(*stage, at + 20));
            // Tested before the radius, so even a row that is not drawn must name an existing
            // entry.
            if (entry < 0 || size_t(entry) >= courseAfs.entries.size()) {
                problem("area " + std::to_string(l) + "/" + std::to_string(r) + ": no archive entry " +
                        std::to_string(entry));
                continue;
            }
            // Rows with no positive radius get no piece. Candidates naming them are accepted but
            // count for nothing below.
            if (radius <= 0) continue;
            const auto& e = courseAfs.entries[size_t(entry)];
            // The whole entry is copied as the key, and ReadAfs has already checked that its range
            // lies in the archive. Rows with equal bytes therefore become the same piece.
            rowPiece[r] = std::string(archive->begin() + e.first, archive->begin() + e.first + e.second);
            pieces.insert(rowPiece[r]);
        }
        if (vis[l]->rows != guide.size())
            problem("Visibility_ARCADE_" + std::to_string(l) + ": " + std::to_string(vis[l]->rows) + " rows for " +
                    std::to_string(guide.size()) + " guide nodes");
        // Bounded by both counts, because a mismatch between them was only reported just above.
        for (int node = 0; node < int(guide.size()) && node < int(vis[l]->rows); ++node) {
            std::vector<int> candidates;
            // VisibilityRules decides for each list and node whether candidates come from the
            // stored table or from a computed range of rows; the count below is the same for both.
            if (VisibilityRules::UsesList(l, node)) {
                for (int i = 0; i < kVisibilityEntries; ++i) {
                    const int32_t v = int32_t(
                        Le32(*cityTables, vis[l]->offset + size_t(node) * 4 * kVisibilityEntries + 4 * size_t(i)));
                    // A negative number ends the list before its full length.
                    if (v < 0) break;
                    if (uint32_t(v) >= rows)
                        problem("visibility list names area " + std::to_string(v));
                    else
                        candidates.push_back(v);
                }
            } else {
                candidates = VisibilityRules::RangeRows(l, node);
            }
            std::map<std::string, int> seen;
            for (int c : candidates)
                if (rowPiece.count(uint32_t(c))) ++seen[rowPiece[uint32_t(c)]];
            for (const std::string& p : pieces) {
                // Looking up a piece that was never counted creates it with 0, so absent pieces
                // fail as well. If rows 4 and 9 hold equal bytes, a node listing both counts 2 and
                // a node listing neither counts 0; exactly one of them must be listed.
                if (seen[p] != 1) {
                    problem("guide node " + std::to_string(node) + ", area list " + std::to_string(l) +
                            ": a piece is among its candidates " + std::to_string(seen[p]) + " times");
                    // One message per node and list is enough to show that its candidates are
                    // wrong.
                    break;
                }
            }
        }
    }
}

// The same kind of check for the Original city, with its own grids, tables and files. It does not
// look at the shared images, so ValidateCity has to run as well for a full verdict. Spots and
// zones come from the ride tables here, not from a places file.
void ValidateOriginalCity(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems) {
    auto problem = [&](const std::string& s) { problems->push_back(s); };
    const Bytes* stage = Find(files, "data/tables/stage.tbl", problems);
    const Bytes* world = Find(files, std::string("data/") + kWorldTablePath, problems);
    const Bytes* rides = Find(files, "data/tables/rides.tbl", problems);
    const Bytes* splines = Find(files, "data/data_little/splhx2.bin", problems);
    const Bytes* collision = Find(files, "data/data_little/colhx2.bin", problems);
    const Bytes* archive = Find(files, "data/binc2.afs", problems);
    const Bytes* land = Find(files, "data/landhx2.afs", problems);
    const Bytes* models = Find(files, "data/data_little/polhx2.bin", problems);
    // Runs before the null test below, so sizes are judged even when another file is absent.
    CheckSizes(files,
               {{"data/data_little/objhx2.bin", kObjectsBytes, kObjectsBytes},
                {"data/data_little/recendhx.bin", kReplayBytes, kReplayBytes},
                {"data/data_little/recadvhx.bin", kReplayBytes, kReplayBytes},
                {"data/data_little/splhx2.bin", 1, kSplineRoom},
                {"data/data_little/polhx2.bin", 24, kCourseModelRoom},
                {"data/data_little/colhx2.bin", 1, kCollisionRoom},
                {"data/data_little/texhx2.bin", 16, 0x0CE90000u - 0x0CB40000u}},
               problems);
    if (!stage || !world || !rides || !splines || !collision || !archive || !land || !models) return;
    Afs courseAfs;
    CheckCityArchives(*land, "data/landhx2.afs", *archive, "data/binc2.afs", &courseAfs, problems);
    for (const char* replay : {"data/data_little/recendhx.bin", "data/data_little/recadvhx.bin"})
        CheckReplayImage(files, replay, problems);
    std::map<std::string, Table> st, wt, rt;
    if (!ReadTables(*stage, &st) || !ReadTables(*world, &wt) || !ReadTables(*rides, &rt)) {
        problem("table files of the Original city are malformed");
        return;
    }
    auto need = [&](const std::map<std::string, Table>& m, const std::string& tag, uint32_t rows, uint32_t size) {
        return NeedTable(m, tag, rows, size, problems);
    };
    // Row counts come from the city's description, so the tables and that description have to
    // change together.
    const CityDescription& d = kOriginalCity;
    const Table* paths = need(st, "CourseTable_HX", uint32_t(d.pathRows), 20);
    const Table* quads = need(wt, "AreaQuads_HX", uint32_t(d.areaQuads), 32);
    const Table* areaLists[2] = {need(st, "AreaList_HX_0", uint32_t(d.areaRows[0]), 24),
                                 need(st, "AreaList_HX_1", uint32_t(d.areaRows[1]), 24)};
    // Any number of start rows is accepted here; that there is at least one is tested before the
    // first is read.
    const Table* starts = need(st, "StartPoints_HX", 0, 12);
    if (!paths || !quads || !areaLists[0] || !areaLists[1] || !starts) return;
    const Memory spl{splines, kSplineAddress}, col{collision, kCollisionAddress};
    if (!col.Has(kOriginalPolyGrid.table, uint64_t(kOriginalPolyGrid.count) * 4) ||
        !col.Has(kOriginalWallGrid.table, uint64_t(kOriginalWallGrid.count) * 4))
        problem("data/data_little/colhx2.bin: its cell tables do not fit in the image");
    // The grid must be passed explicitly, because GroundAttribute falls back to the Arcade grid,
    // whose cell size and table address do not match this image.
    auto ground = [&](const Vec3& p, float above) {
        return GroundAttribute(col, p.x, p.y + above, p.z, kOriginalPolyGrid);
    };
    const Memory course{models, kCourseModelAddress};
    std::vector<std::pair<uint32_t, const char*>> courseModels;
    for (const PinnedModel& m : kOriginalCourseModels) courseModels.push_back({m.address, m.user});
    if (const Table* t = need(st, "Scenery_HX_0", kOriginalSceneryRows, 4))
        for (uint32_t i = 0; i < t->rows; ++i)
            courseModels.push_back({Le32(*stage, t->offset + 4 * size_t(i)), "scenery model"});
    for (const auto& [address, user] : courseModels)
        if (ModelExtent(course, address) == 0)
            problem(std::string("data/data_little/polhx2.bin: ") + user + " at " + HexAddress(address) +
                    " is not a whole model");
    for (int l = 0; l < 2; ++l)
        for (uint32_t r = 0; r < areaLists[l]->rows; ++r) {
            const int32_t entry = int32_t(Le32(*stage, areaLists[l]->offset + size_t(r) * 24 + 20));
            if (entry < 0 || size_t(entry) >= courseAfs.entries.size()) {
                problem("Original area " + std::to_string(l) + "/" + std::to_string(r) + ": no archive entry " +
                        std::to_string(entry));
                // Ends only the current list; the other one is still checked.
                break;
            }
        }
    std::vector<float> q;
    for (uint32_t i = 0; i < quads->rows * 8; ++i) q.push_back(LeF(*world, quads->offset + 4 * i));
    // Starts with every path marked as unread, so a junction that names a path whose points were
    // refused is reported.
    std::vector<std::pair<bool, Vec3>> pathEnds(paths->rows, {false, Vec3{}}); // the junctions' lanes end there
    for (uint32_t r = 0; r < paths->rows; ++r) {
        const size_t at = paths->offset + size_t(r) * 20;
        const uint32_t pts = Le32(*stage, at), attrs = Le32(*stage, at + 4);
        const std::string name = "Original path " + std::to_string(r);
        const std::vector<Vec3> rowPoints = ReadPathPoints(spl, pts, attrs, name, problem);
        if (rowPoints.empty()) continue;
        const int32_t count = int32_t(rowPoints.size());
        // Paths in the special range need exactly the point count that kSpecialPathPoints lists
        // for them, indexed from kFirstSpecialPath. Adding or removing a point means changing that
        // table as well.
        if (r >= uint32_t(kFirstSpecialPath) && r < uint32_t(kFirstSpecialPath + kSpecialPathCount) &&
            count != kSpecialPathPoints[r - uint32_t(kFirstSpecialPath)])
            problem(name + ": " + std::to_string(count) + " points, the route finder counts " +
                    std::to_string(kSpecialPathPoints[r - uint32_t(kFirstSpecialPath)]));
        // The rail vehicles start ten points before a recovery path's end.
        if (r >= uint32_t(kRecoveryPaths) && r < uint32_t(kFirstSpecialPath) && count <= 10)
            problem(name + ": " + std::to_string(count) + " points, too few for a rail vehicle's start");
        // Recorded before the points are judged, so a path with a point off the road can still be
        // matched with its junction.
        pathEnds[r] = {true, rowPoints.back()};
        for (int32_t i = 0; i < count; ++i) {
            const Vec3& p = rowPoints[size_t(i)];
            if (ground(p, 1.0f) != kRoad) {
                problem(name + " point " + std::to_string(i) + ": not on road");
                // Only the first bad point of a path is reported here, whereas ValidateCity lists
                // them all.
                break;
            }
            bool inArea = false;
            for (uint32_t k = 0; k < quads->rows && !inArea; ++k) inArea = InQuad(q.data() + 8 * k, p.x, p.z);
            if (!inArea) {
                problem(name + " point " + std::to_string(i) + ": in no area quad");
                break;
            }
        }
    }
    // The taxi's start, fixed in the game, stands on road.
    if (starts->rows < 1 ||
        ground({LeF(*stage, starts->offset), LeF(*stage, starts->offset + 4), LeF(*stage, starts->offset + 8)}, 0.5f) !=
            kRoad)
        problem("Original city start: no road under it");
    ValidateOriginalCityLife(*world, wt, q, pathEnds, ground, problems);
    // Spots wait on the sidewalk; the zones they name lie on the road. The Original city's
    // zones are the second row of the ride tables' zone lists (after the Arcade city's).
    const Table* spots = need(rt, "Spots_HX", 246, 24);
    const Table* zones = need(rt, "DestZones", 0, 8);
    const Table* vertices = need(rt, "DestZoneVertices", 0, 12);
    if (!spots || !zones || !vertices) return;
    // The zone list holds the Arcade city's kZoneRows zones first, so zone 2 of this city is row
    // kZoneRows + 2.
    const uint32_t firstZone = uint32_t(kZoneRows);
    for (uint32_t i = 0; i < spots->rows; ++i) {
        const size_t at = spots->offset + size_t(i) * 24;
        if (int32_t(Le32(*rides, at)) < 0) continue;
        const std::string name = "Spots_HX " + std::to_string(i);
        if (ground({LeF(*rides, at + 4), LeF(*rides, at + 8), LeF(*rides, at + 12)}, 1.0f) != kSidewalk)
            problem(name + ": not on the sidewalk");
        for (int k = 0; k < 3; ++k) {
            const int8_t z = int8_t((*rides)[at + 16 + size_t(k)]);
            if (z < 0) continue;
            // Two limits apply: the number of zones this city has, and the rows that the shared
            // list really contains.
            if (z >= d.zoneRows || firstZone + uint32_t(z) >= zones->rows) {
                problem(name + ": destination " + std::to_string(z));
                continue;
            }
            const size_t zr = zones->offset + size_t(firstZone + uint32_t(z)) * 8;
            // A zone row is a corner count and the index of its first corner in the shared vertex
            // list, where the four corners follow one another.
            const uint32_t n = Le32(*rides, zr), first = Le32(*rides, zr + 4);
            // The addition is made in 64 bits, because a first index near the top of the 32-bit
            // range would wrap to a small number and pass.
            if (n != 4 || uint64_t(first) + 4 > vertices->rows) {
                problem(name + ": zone " + std::to_string(z) + " is not a quad of the vertex list");
                continue;
            }
            Vec3 c;
            for (uint32_t v = 0; v < 4; ++v) {
                const size_t va = vertices->offset + size_t(first + v) * 12;
                // Each corner adds a quarter, so the sum is the centre of the zone. Only this
                // centre is tested against the road; the corners are not looked at separately.
                c.x += LeF(*rides, va) / 4, c.y += LeF(*rides, va + 4) / 4, c.z += LeF(*rides, va + 8) / 4;
            }
            if (ground(c, 1.0f) != kRoad) problem(name + ": zone " + std::to_string(z) + " is not on road");
        }
    }
}

} // namespace zvkit::city
