#pragma once
// Writes course collision images: a polygon grid (cells listing ground polygons first, then
// wall polygons) and a wall grid (cells listing vertical segments, then posts), each cell
// table at the console address the game looks for it, every record little-endian at a
// console address of the image. Written from the format alone, apart from the game's
// reader, so that one misreading cannot hide in both.
//
// Conventions fixed here:
// - a polygon's normal is (v1 - v0) x (v2 - v0) of its used vertices, normalised (right
//   handed: a ground quad listed (0,0), (0,1), (1,1), (1,0) in (x, z) faces up), and its
//   plane offset d = -normal . v0; a triangle fills the last three vertex slots;
// - a segment from a to b has the unit direction t = (b - a) / |b - a| and the face normal
//   (t.z, -t.x); the line offset is -(normal . a), so the signed distance offset + n . p
//   is positive on the normal's side.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zvtools {

struct ColGridHeader {
    int32_t minX, minZ, maxX, maxZ, width, height, count;
    float cellSize;
};

struct ColVec {
    float x, y, z;
};

class CollisionImageWriter {
public:
    explicit CollisionImageWriter(uint32_t base = 0x0CB40000u) : base_(base) {}

    void SetPolygonGrid(uint32_t cellsAddress, const ColGridHeader& h) {
        polyTable_ = cellsAddress;
        polyHeader_ = h;
        polyCells_.assign(static_cast<size_t>(h.count), {});
    }
    void SetWallGrid(uint32_t cellsAddress, const ColGridHeader& h) {
        wallTable_ = cellsAddress;
        wallHeader_ = h;
        wallCells_.assign(static_cast<size_t>(h.count), {});
    }

    // 3 or 4 vertices; entered into every cell its XZ bounds touch. Returns its address.
    uint32_t AddPolygon(const std::vector<ColVec>& v, int32_t attribute, bool ground) {
        if (v.size() != 3 && v.size() != 4) throw std::invalid_argument("polygon needs 3 or 4 vertices");
        const ColVec e1 = Sub(v[1], v[0]), e2 = Sub(v[2], v[0]);
        ColVec n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / nl, n.y / nl, n.z / nl};
        float radius = 0;
        for (const ColVec& p : v) {
            const ColVec d = Sub(p, v[0]);
            radius = std::max(radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
        const uint32_t at = Reserve(76);
        PutF(at + 0, n.x);
        PutF(at + 4, n.y);
        PutF(at + 8, n.z);
        PutF(at + 12, -(n.x * v[0].x + n.y * v[0].y + n.z * v[0].z));
        PutF(at + 16, radius);
        const size_t slot0 = v.size() == 3 ? 1 : 0;
        for (size_t i = 0; i < v.size(); ++i) {
            PutF(at + 20 + 12 * static_cast<uint32_t>(slot0 + i), v[i].x);
            PutF(at + 24 + 12 * static_cast<uint32_t>(slot0 + i), v[i].y);
            PutF(at + 28 + 12 * static_cast<uint32_t>(slot0 + i), v[i].z);
        }
        Put32(at + 68, static_cast<uint32_t>(attribute));
        Put32(at + 72, static_cast<uint32_t>(v.size()));
        float x0 = v[0].x, x1 = v[0].x, z0 = v[0].z, z1 = v[0].z;
        for (const ColVec& p : v)
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        ForCells(polyHeader_, x0, z0, x1, z1,
                 [&](int32_t c) { (ground ? polyCells_[c].ground : polyCells_[c].walls).push_back(at); });
        return at;
    }

    uint32_t AddSegment(float ax, float az, float bx, float bz, float bottom, float top, bool ignoreFromBehind = false,
                        bool soft = false, float reach = 0.0f) {
        const float len = std::hypot(bx - ax, bz - az);
        const float tx = (bx - ax) / len, tz = (bz - az) / len;
        const float nx = tz, nz = -tx;
        const uint32_t at = Reserve(32);
        PutF(at + 0, nx);
        PutF(at + 4, nz);
        PutF(at + 8, ax);
        PutF(at + 12, az);
        PutF(at + 16, -(nx * ax + nz * az));
        Put32(at + 20, (Bits(top) & ~1u) | (ignoreFromBehind ? 1u : 0u));
        Put32(at + 24, (Bits(bottom) & ~1u) | (soft ? 1u : 0u));
        PutF(at + 28, len);
        ForCells(wallHeader_, std::min(ax, bx) - reach, std::min(az, bz) - reach, std::max(ax, bx) + reach,
                 std::max(az, bz) + reach, [&](int32_t c) { wallCells_[c].segments.push_back(at); });
        return at;
    }

    uint32_t AddPost(float x, float z, float radius, float bottom, float top, float reach = 0.0f) {
        const uint32_t at = Reserve(28);
        PutF(at + 8, x);
        PutF(at + 12, z);
        PutF(at + 16, radius);
        PutF(at + 20, top);
        PutF(at + 24, bottom);
        ForCells(wallHeader_, x - radius - reach, z - radius - reach, x + radius + reach, z + radius + reach,
                 [&](int32_t c) { wallCells_[c].posts.push_back(at); });
        return at;
    }

    // The image from the base address: records, cells, then the two cell tables at their
    // addresses (zero-filled between).
    std::vector<uint8_t> Build() {
        // The cells are laid out after the records each time, so Build can be called again.
        const size_t records = bytes_.size();
        std::vector<uint32_t> polyAddr(polyCells_.size(), 0), wallAddr(wallCells_.size(), 0);
        for (size_t c = 0; c < polyCells_.size(); ++c) {
            const auto& cell = polyCells_[c];
            const uint32_t total = static_cast<uint32_t>(cell.ground.size() + cell.walls.size());
            if (total == 0) continue;
            const uint32_t at = Reserve(12 + 4 * total);
            Put16(at + 8, static_cast<uint16_t>(total));
            Put16(at + 10, static_cast<uint16_t>(cell.ground.size()));
            uint32_t k = 0;
            for (uint32_t a : cell.ground) Put32(at + 12 + 4 * k++, a);
            for (uint32_t a : cell.walls) Put32(at + 12 + 4 * k++, a);
            polyAddr[c] = at;
        }
        for (size_t c = 0; c < wallCells_.size(); ++c) {
            const auto& cell = wallCells_[c];
            const uint32_t total = static_cast<uint32_t>(cell.segments.size() + cell.posts.size());
            if (total == 0) continue;
            const uint32_t at = Reserve(4 + 4 * total);
            Put16(at + 0, static_cast<uint16_t>(cell.segments.size()));
            Put16(at + 2, static_cast<uint16_t>(cell.posts.size()));
            uint32_t k = 0;
            for (uint32_t a : cell.segments) Put32(at + 4 + 4 * k++, a);
            for (uint32_t a : cell.posts) Put32(at + 4 + 4 * k++, a);
            wallAddr[c] = at;
        }
        std::vector<uint8_t> out = bytes_;
        bytes_.resize(records);
        const size_t cellsEnd = out.size();
        auto table = [&](uint32_t address, const std::vector<uint32_t>& cells) {
            if (cells.empty()) return;
            if (address < base_ + cellsEnd) throw std::logic_error("cell table overlaps the records");
            const size_t off = address - base_;
            if (out.size() < off + 4 * cells.size()) out.resize(off + 4 * cells.size(), 0);
            for (size_t i = 0; i < cells.size(); ++i) {
                for (int b = 0; b < 4; ++b) out[off + 4 * i + b] = static_cast<uint8_t>(cells[i] >> (8 * b));
            }
        };
        table(polyTable_, polyAddr);
        table(wallTable_, wallAddr);
        return out;
    }

    // The cell index of (x, z) under a header, by the format's rule.
    static int64_t CellOf(const ColGridHeader& h, float x, float z) {
        const int64_t cx = static_cast<int64_t>(std::floor(x / h.cellSize)) - h.minX;
        const int64_t cz = static_cast<int64_t>(std::floor(z / h.cellSize)) - h.minZ;
        if (cx < 0 || cz < 0 || cx >= h.width || cz >= h.height) return -1;
        return cx + static_cast<int64_t>(h.width) * cz;
    }

private:
    struct PolyCell {
        std::vector<uint32_t> ground, walls;
    };
    struct WallCell {
        std::vector<uint32_t> segments, posts;
    };

    static ColVec Sub(const ColVec& a, const ColVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static uint32_t Bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    uint32_t Reserve(uint32_t n) {
        const uint32_t at = base_ + static_cast<uint32_t>(bytes_.size());
        bytes_.resize(bytes_.size() + ((n + 3) & ~3u), 0);
        return at;
    }
    void Put16(uint32_t address, uint16_t v) {
        bytes_[address - base_] = static_cast<uint8_t>(v);
        bytes_[address - base_ + 1] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(uint32_t address, uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes_[address - base_ + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    void PutF(uint32_t address, float f) { Put32(address, Bits(f)); }
    template <typename F>
    void ForCells(const ColGridHeader& h, float x0, float z0, float x1, float z1, F f) {
        if (h.count <= 0) return;
        for (float z = std::floor(z0 / h.cellSize) * h.cellSize; z <= z1; z += h.cellSize) {
            for (float x = std::floor(x0 / h.cellSize) * h.cellSize; x <= x1; x += h.cellSize) {
                const int64_t c = CellOf(h, x + h.cellSize * 0.5f, z + h.cellSize * 0.5f);
                if (c >= 0) f(static_cast<int32_t>(c));
            }
        }
    }

    uint32_t base_;
    std::vector<uint8_t> bytes_;
    uint32_t polyTable_ = 0, wallTable_ = 0;
    ColGridHeader polyHeader_{}, wallHeader_{};
    std::vector<PolyCell> polyCells_;
    std::vector<WallCell> wallCells_;
};

} // namespace zvtools
