/*
 * Builds an axis-aligned box of 8 corners and 12 triangles in its constructor, where quad splits
 * each face in two and edgeId numbers the edges. The finished mesh points into the struct's own
 * arrays, so a BoxMesh must outlive every use of its mesh.
 */
#pragma once
// A closed box as a vehicle shadow mesh: outward normals, edge ids shared by the two
// triangles of each edge.
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "game/world/scene/CourseScenery.h"

namespace scenetest {

struct BoxMesh {
    TlVector v[8];
    std::vector<ShadowTriangle> tris;
    ShadowMesh mesh{};
    BoxMesh(float x0 = -1, float y0 = 0, float z0 = -2, float x1 = 1, float y1 = 1, float z1 = 2)
        : v{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
            {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}} {
        std::vector<std::pair<int, int>> edges;
        // Sorting the ends makes 4-7 and 7-4 one edge; the box gets 18 ids, 12 sides and 6 face
        // diagonals.
        auto edgeId = [&](int a, int b) {
            const std::pair<int, int> e = {std::min(a, b), std::max(a, b)};
            for (size_t i = 0; i < edges.size(); ++i)
                if (edges[i] == e) return uint16_t(i);
            edges.push_back(e);
            return uint16_t(edges.size() - 1);
        };
        auto quad = [&](int a, int b, int c, int d, TlVector n) {
            for (auto t : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
                ShadowTriangle s{};
                s.normal = n;
                for (int k = 0; k < 3; ++k) {
                    s.vertex[k] = uint16_t(t[k]);
                    // Edge k runs from vertex k to the next, wrapping from 2 to 0.
                    s.edge[k] = edgeId(t[k], t[(k + 1) % 3]);
                }
                tris.push_back(s);
            }
        };
        // Corners run counter-clockwise seen from outside, matching the normal given.
        quad(4, 7, 6, 5, {0, 1, 0});
        quad(0, 1, 2, 3, {0, -1, 0});
        quad(0, 4, 5, 1, {0, 0, -1});
        quad(3, 2, 6, 7, {0, 0, 1});
        quad(0, 3, 7, 4, {-1, 0, 0});
        quad(1, 5, 6, 2, {1, 0, 0});
        // Taken last, because push_back may move the triangles.
        mesh = {v, 8, tris.data(), int32_t(tris.size())};
    }
    // A copied mesh would still point into the source box.
    BoxMesh(const BoxMesh&) = delete;
    BoxMesh& operator=(const BoxMesh&) = delete;
};

} // namespace scenetest
