/*
 * Gathers coloured triangles and serialises them into one binary model. The Add calls sort
 * triangles by colour, and Build writes a header, then one material record with its triangle lists
 * per colour, then a closing zero word. Build leaves the collected triangles unchanged, so it can
 * be called again after more have been added.
 */
#include "tools/kit/ModelWriter.h"

#include <algorithm>
#include <cmath>

namespace zvkit {

// The normal is the cross product of the edges a-b and a-c, scaled to length 1, so the corner
// order decides its direction. With a at the origin, b at (0,0,1) and c at (1,0,0) it is (0,1,0).
// A triangle without area keeps the preset upward normal instead of dividing by zero.
void ModelWriter::AddTriangle(const ModelVertex& a, const ModelVertex& b, const ModelVertex& c, uint32_t colour) {
    Tri t{{a, b, c}, {0, 1, 0}};
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (int i = 0; i < 3; ++i) t.n[i] = n[i] / len;
    byColour_[colour].push_back(t);
}

// Splits along the diagonal a-c, so the corners must go round the outline in order. Both halves
// keep that winding.
void ModelWriter::AddQuad(const ModelVertex& a, const ModelVertex& b, const ModelVertex& c, const ModelVertex& d,
                          uint32_t colour) {
    AddTriangle(a, b, c, colour);
    AddTriangle(a, c, d, colour);
}

// Adds five faces, ten triangles in total; there is none at y0.
void ModelWriter::AddBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
    // Faces wound so that their normals point out of the box.
    AddQuad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, colour); // top
    AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, colour); // -z
    AddQuad({x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, colour); // +z
    AddQuad({x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, colour); // -x
    AddQuad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, colour); // +x
}

size_t ModelWriter::Triangles() const {
    size_t n = 0;
    for (const auto& [colour, tris] : byColour_) n += tris.size();
    return n;
}

// Even without triangles the result has bytes: a 24-byte header with a zero sphere and the closing
// word, 28 in total.
Bytes ModelWriter::Empty() { return ModelWriter().Build(); }

namespace {
struct Sphere {
    float c[3] = {0, 0, 0};
    float r = 0;
};
// Centres the sphere on the bounding box and takes the farthest vertex as radius. Corners (0,0,0),
// (4,0,0) and (0,3,0) give centre (2,1.5,0) and radius 2.5. An empty range returns a zero sphere,
// since the starting limits would otherwise leak into it.
template <typename It>
Sphere Bound(It begin, It end) {
    Sphere s;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (It t = begin; t != end; ++t)
        for (const ModelVertex& v : t->v) {
            const float p[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
            any = true;
        }
    if (!any) return s;
    for (int i = 0; i < 3; ++i) s.c[i] = (lo[i] + hi[i]) / 2;
    for (It t = begin; t != end; ++t)
        for (const ModelVertex& v : t->v)
            s.r = std::max(s.r, std::sqrt((v.x - s.c[0]) * (v.x - s.c[0]) + (v.y - s.c[1]) * (v.y - s.c[1]) +
                                          (v.z - s.c[2]) * (v.z - s.c[2])));
    return s;
}
} // namespace

Bytes ModelWriter::Build() const {
    std::vector<Tri> all;
    for (const auto& [colour, tris] : byColour_) all.insert(all.end(), tris.begin(), tris.end());
    const Sphere whole = Bound(all.begin(), all.end());
    ByteWriter w;
    w.I32(0);
    w.U32(0);
    for (float c : whole.c) w.F32(c);
    w.F32(whole.r);
    constexpr size_t kPerStrip = kMaxStripVertices / 3;
    for (const auto& [colour, tris] : byColour_) {
        const Sphere s = Bound(tris.begin(), tris.end());
        // Rounds up, so a partly filled last list is counted; with 100 per list, 250 triangles
        // make 3.
        const size_t strips = (tris.size() + kPerStrip - 1) / kPerStrip;
        // Must equal what the loop below writes: 8 bytes before each list and eight floats per
        // vertex. Change them together.
        const uint32_t stripBytes = uint32_t(strips * 8 + tris.size() * 3 * kVertexBytes);
        w.U32(0x80000000u); // material
        w.U32(0);           // depth writes on
        w.U32(0);           // no blending, wrap, shading 0
        w.U32(0);
        for (float c : s.c) w.F32(c);
        w.F32(s.r);
        w.I32(-1); // untextured
        w.U32(0);  // vertex kind 0: normals
        w.F32(1.0f);
        w.F32(1.0f);
        // Colour is read as 0xRRGGBB: 0xFF8000 becomes 1.0, about 0.502 and 0. Higher bits are not
        // written, yet they still separate groups.
        w.F32(float((colour >> 16) & 0xFF) / 255.0f);
        w.F32(float((colour >> 8) & 0xFF) / 255.0f);
        w.F32(float(colour & 0xFF) / 255.0f);
        w.U32(0);
        w.F32(0);
        w.F32(0);
        w.F32(0);
        w.U32(stripBytes);
        for (size_t first = 0; first < tris.size(); first += kPerStrip) {
            const size_t count = std::min(kPerStrip, tris.size() - first);
            w.U32(0x48); // triangle list, no flat-normal copy, culling off
            // This counts triangles, not vertices. The three corners below repeat their triangle's
            // normal, which gives flat shading.
            w.U32(uint32_t(count));
            for (size_t i = first; i < first + count; ++i)
                for (const ModelVertex& v : tris[i].v) {
                    w.F32(v.x), w.F32(v.y), w.F32(v.z);
                    for (float n : tris[i].n) w.F32(n);
                    w.F32(0), w.F32(0);
                }
        }
    }
    w.U32(0);
    return w.Take();
}

} // namespace zvkit
