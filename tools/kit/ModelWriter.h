#pragma once
// Writes console model images: a 24-byte header with the bounding sphere, then one
// untextured material record per colour, each followed by triangle-list strip records of
// flat-shaded vertices (position, normal, u, v), and the end word. Written from the format,
// apart from the game's model parser.
#include <cstdint>
#include <map>
#include <vector>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

struct ModelVertex {
    float x, y, z;
};

class ModelWriter {
public:
    // colour: 0xRRGGBB. Triangles of one colour share one material.
    void AddTriangle(const ModelVertex& a, const ModelVertex& b, const ModelVertex& c, uint32_t colour);
    // Two triangles a b c, a c d.
    void AddQuad(const ModelVertex& a, const ModelVertex& b, const ModelVertex& c, const ModelVertex& d,
                 uint32_t colour);
    // An axis-aligned box without its bottom face.
    void AddBox(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour);

    size_t Triangles() const;
    // The image; with no triangle it is the empty model (header, sphere 0, end word).
    Bytes Build() const;

    // The smallest image that parses as a model with nothing to draw.
    static Bytes Empty();

    // Limits of the format a strip record must keep to.
    static constexpr uint32_t kMaxStripVertices = 3840;
    static constexpr uint32_t kHeaderBytes = 24;
    static constexpr uint32_t kMaterialBytes = 80;
    static constexpr uint32_t kVertexBytes = 32;

private:
    struct Tri {
        ModelVertex v[3];
        float n[3];
    };
    std::map<uint32_t, std::vector<Tri>> byColour_;
};

} // namespace zvkit
