#include "tools/kit/KitSceneTables.h"

#include <utility>

#include "tools/kit/TableFileWriter.h"
#include "tools/kit/city/CityGeometry.h"

namespace zvkit {

// Neutral placeholders that stand for no city of their own:
// - camera points (of the cities but the Arcade city, which has its own) on a ring of radius
//   400 around the origin, 20 up;
// - waypoint pairs a few car lengths beside and behind the taxi, looking at its roof;
// - no draw-range rules;
// - the 14 signs far outside any course (the kit has no sign models);
// - every Original city sector lists no area; no sector runs trains;
// - the landmarks far away, with no figure motions.
std::vector<uint8_t> BuildSceneTables() {
    using Record = zvtools::TableFileWriter::Record;
    zvtools::TableFileWriter t;
    struct Set {
        const char* tag;
        int count;
    } sets[] = {{"CameraPoints_HX_LOW", 11},
                {"CameraPoints_HX_UNDER", 28},
                {"CameraPoints_HX_HIGH", 10},
                {"CameraPoints_BOX3", 9}};
    for (const Set& s : sets) {
        t.Begin(s.tag, 12);
        for (int i = 0; i < s.count; ++i) {
            // Points of a regular polygon, written from integer steps so every value is exact.
            static const float kRing[8][2] = {{400, 0},  {283, 283},   {0, 400},  {-283, 283},
                                              {-400, 0}, {-283, -283}, {0, -400}, {283, -283}};
            t.Row(Record().F32(kRing[i % 8][0]).F32(20.0f + 10.0f * float(i / 8)).F32(kRing[i % 8][1]));
        }
    }
    t.Begin("CutOutWaypoints", 24);
    for (int i = 0; i < 12; ++i) {
        const float side = (i % 2 == 0) ? 30.0f : 20.0f;
        t.Row(Record().F32(side).F32(8.0f + float(i % 4)).F32(-20.0f + 5.0f * float(i % 3)).F32(0).F32(5).F32(0));
    }
    // The Original city's pieces stand in the first rows of its area list 0, and every
    // camera sector sees the whole small city.
    const city::CityGeometry original = city::BuildCity(city::kOriginalCity);
    t.Begin("SectorAreas_HX", 128);
    for (int i = 0; i < 96; ++i) {
        std::vector<uint8_t> row(128, 0xFE);
        size_t at = 0;
        for (const city::Piece& p : original.pieces)
            for (int area : p.area0Rows) row[at++] = uint8_t(area);
        row[at] = 0xFF;
        t.Row(row);
    }
    t.Begin("DrawRange_ARCADE", 32);
    t.Begin("Signs_ARCADE", 20);
    for (int i = 0; i < 14; ++i) t.Row(Record().F32(1.0e6f + 1000.0f * float(i)).F32(0).F32(1.0e6f).F32(0).F32(0));
    t.Begin("TrainSectors_HX", 32);
    t.Row(std::vector<uint8_t>(32, 0));
    // Landmarks and their figure spots far outside any course; no motions.
    t.Begin("Landmarks_ARCADE", 12);
    for (int i = 0; i < 2; ++i) t.Row(Record().F32(-1.0e6f).F32(0).F32(-1.0e6f + 1000.0f * float(i)));
    t.Begin("LandmarkSpots_ARCADE", 32);
    for (int i = 0; i < 2; ++i)
        t.Row(Record().F32(-1.0e6f).F32(0).F32(1.0e6f).I32(0).F32(-1.0e6f + 50.0f).F32(0).F32(1.0e6f).I32(0x8000));
    t.Begin("LandmarkMotions", 8);
    for (int i = 0; i < 4; ++i) t.Row(Record().U32(0).U32(0));
    // Each vehicle's shadow: one closed box a little inside its body (the taxis' body is 12
    // wide, 9 high and 22 long, standing from about 3 below the car's point to 6 above it;
    // the bike's 3 wide and 12 long), with outward normals and an edge id shared by the two
    // triangles of an edge. The volume's near faces are the box's own faces that turn from
    // the light: inside the body the body hides them, where a box larger than the body
    // would stand around the car as a dark box, and fill the screen seen from close by.
    for (int v = 0; v < 5; ++v) {
        const float w = v == 4 ? 1.2f : 5.0f, y0 = v == 4 ? -1.0f : -1.5f, y1 = v == 4 ? 4.0f : 5.0f;
        const float l = v == 4 ? 5.0f : 10.0f;
        const float c[8][3] = {{-w, y0, -l}, {w, y0, -l}, {w, y0, l}, {-w, y0, l},
                               {-w, y1, -l}, {w, y1, -l}, {w, y1, l}, {-w, y1, l}};
        t.Begin("ShadowVerts_" + std::to_string(v), 12);
        for (const auto& p : c) t.Row(Record().F32(p[0]).F32(p[1]).F32(p[2]));
        struct Face {
            int a, b, c, d;
            float n[3];
        } faces[6] = {{4, 7, 6, 5, {0, 1, 0}}, {0, 1, 2, 3, {0, -1, 0}}, {0, 4, 5, 1, {0, 0, -1}},
                      {3, 2, 6, 7, {0, 0, 1}}, {0, 3, 7, 4, {-1, 0, 0}}, {1, 5, 6, 2, {1, 0, 0}}};
        std::vector<std::pair<int, int>> edges;
        auto edgeId = [&](int a, int b) {
            const std::pair<int, int> e = {a < b ? a : b, a < b ? b : a};
            for (size_t i = 0; i < edges.size(); ++i)
                if (edges[i] == e) return uint16_t(i);
            edges.push_back(e);
            return uint16_t(edges.size() - 1);
        };
        t.Begin("ShadowTris_" + std::to_string(v), 24);
        for (const Face& f : faces) {
            const int tris[2][3] = {{f.a, f.b, f.c}, {f.a, f.c, f.d}};
            for (const auto& tri : tris) {
                Record r;
                r.F32(f.n[0]).F32(f.n[1]).F32(f.n[2]);
                for (int k = 0; k < 3; ++k) r.U16(uint16_t(tri[k]));
                for (int k = 0; k < 3; ++k) r.U16(edgeId(tri[k], tri[(k + 1) % 3]));
                t.Row(r);
            }
        }
    }
    return t.Build();
}

} // namespace zvkit
