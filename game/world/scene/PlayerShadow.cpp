// The player taxi's shadow volume: each shadow mesh of the vehicle becomes a console model
// in a buffer of its own (the caps facing away from the light, and the silhouette edges
// extruded along it), handed to the shadow layer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/base/Log.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/SceneLight.h"

namespace {

// Model header (24: a word that is not -1, the bounding sphere at 8 and 20), one material
// record (80: a negative first word, the strip bytes at 76), the head of one triangle list
// (8: flags with the list bit, the triangle count), the vertices, the end word.
constexpr size_t kHeaderBytes = 24;
constexpr size_t kMaterialBytes = 80;
constexpr size_t kListHeadBytes = 8;
constexpr size_t kVertexBytes = 32;
constexpr size_t kTrianglesAt = kHeaderBytes + kMaterialBytes + kListHeadBytes;
constexpr uint32_t kListFlag = 0x8;
constexpr float kExtrusion = 20000.0f;
constexpr int kVehicles = 5;

uint8_t* buffers[kShadowBufferCount] = {};
bool allocated = false;
const ShadowMesh* const* vehicleMeshes[kVehicles] = {};
int32_t dropCount = 0;
bool dropLogged = false;

void shadowPut32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
void putF(uint8_t* at, float f) { std::memcpy(at, &f, 4); }

// The shadow layer reads a vertex as inline when the lowest bit of its first byte is set;
// setting the lowest mantissa bit of every coordinate keeps that true whatever the value.
float marked(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    bits |= 1u;
    std::memcpy(&f, &bits, 4);
    return f;
}

void writeTemplate(uint8_t* b) {
    std::memset(b, 0, kTrianglesAt);
    shadowPut32(b + 0, 1);
    // The volume reaches the extrusion distance in every direction from the car.
    putF(b + 20, kExtrusion * 2.0f);
    shadowPut32(b + kHeaderBytes, 0xFFFFFFFFu);
    shadowPut32(b + kHeaderBytes + 76, uint32_t(kShadowBufferBytes - kHeaderBytes - kMaterialBytes));
    shadowPut32(b + kHeaderBytes + kMaterialBytes, kListFlag);
}

void allocate() {
    if (allocated) return;
    for (uint8_t*& b : buffers) {
        // Zeroed: only a vertex's position is ever written, and no byte is left unset.
        b = new uint8_t[kShadowBufferBytes]();
        writeTemplate(b);
    }
    allocated = true;
}

void dropShadow(const char* why) {
    ++dropCount;
    if (dropLogged) return;
    dropLogged = true;
    Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "player shadow dropped: %s", why);
}

struct Edge {
    uint16_t id;
    uint16_t a, b;
};

// Scratch of the volume builder, kept from frame to frame (no allocation per frame). An edge
// id is open at most once at a time, so its place in the open list is a table lookup rather
// than a scan of the list; the slots the last mesh used are cleared for the next.
std::vector<Edge> open;
std::vector<const ShadowTriangle*> caps;
constexpr int32_t kNotOpen = -1;
// Where each edge id stands in `open`. It grows to the highest id met, not to every id an
// edge could have: a vehicle's meshes use a few dozen.
std::vector<int32_t> openAt;

void forgetOpenEdges() {
    for (const Edge& e : open) openAt[e.id] = kNotOpen;
    open.clear();
}

// Opens the edge, or closes it when it is open already (shared by two lit triangles).
void toggleEdge(uint16_t id, uint16_t a, uint16_t b) {
    if (id >= openAt.size()) [[unlikely]]
        openAt.resize(size_t(id) + 1, kNotOpen);
    const int32_t j = openAt[id];
    if (j == kNotOpen) {
        openAt[id] = int32_t(open.size());
        open.push_back({id, a, b});
        return;
    }
    openAt[id] = kNotOpen;
    if (size_t(j) + 1 != open.size()) {
        open[size_t(j)] = open.back();
        openAt[open[size_t(j)].id] = j;
    }
    open.pop_back();
}

} // namespace

int shadowBufferTriangleCapacity() { return int((size_t(kShadowBufferBytes) - kTrianglesAt - 4) / (3 * kVertexBytes)); }

const uint8_t* getShadowBuffer(int index) {
    return allocated && index >= 0 && index < kShadowBufferCount ? buffers[index] : nullptr;
}

int32_t getShadowDropCount() { return dropCount; }

void setVehicleShadowMeshes(int vehicle, const ShadowMesh* const* meshes) {
    if (vehicle >= 0 && vehicle < kVehicles) vehicleMeshes[vehicle] = meshes;
}

void freeShadowBuffers() {
    for (uint8_t*& b : buffers) {
        delete[] b;
        b = nullptr;
    }
    allocated = false;
}

void drawPlayerShadow(int driverIndex) {
    const int vehicle = driverIndex < 0 ? 0 : driverIndex > 3 ? 4 : driverIndex;
    const ShadowMesh* const* meshes = vehicleMeshes[vehicle];

    // The light as the car sees it: the reversed direction through the inverse of the car's
    // (rigid) matrix, which the car's drawing leaves on the model stack.
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    TlMatrix m;
    tlGetMatrix(&m);
    const TlVector& l = getSceneLightDirection();
    const TlVector r = {-l.x, -l.y, -l.z};
    TlVector v = {r.x * m.m[0] + r.y * m.m[1] + r.z * m.m[2], r.x * m.m[4] + r.y * m.m[5] + r.z * m.m[6],
                  r.x * m.m[8] + r.y * m.m[9] + r.z * m.m[10]};
    v = {v.x * kExtrusion, v.y * kExtrusion, v.z * kExtrusion};

    allocate();
    tlShadowSetMode(-1);
    if (meshes == nullptr) return;
    const int capacity = shadowBufferTriangleCapacity();
    for (int k = 0; meshes[k] != nullptr; ++k) {
        if (k >= kShadowBufferCount) [[unlikely]] {
            dropShadow("more shadow meshes than shadow buffers");
            break;
        }
        const ShadowMesh& mesh = *meshes[k];
        if (mesh.vertices == nullptr || mesh.triangles == nullptr || mesh.triangleCount <= 0) continue;
        forgetOpenEdges();
        caps.clear();
        bool bad = false;
        for (int32_t t = 0; t < mesh.triangleCount && !bad; ++t) {
            const ShadowTriangle& tri = mesh.triangles[t];
            const float facing = tri.normal.x * v.x + tri.normal.y * v.y + tri.normal.z * v.z;
            if (!(facing > 0.0f)) continue;
            for (uint16_t idx : tri.vertex)
                if (idx >= mesh.vertexCount) bad = true;
            caps.push_back(&tri);
            for (int e = 0; e < 3; ++e) toggleEdge(tri.edge[e], tri.vertex[e], tri.vertex[(e + 1) % 3]);
        }
        if (bad) [[unlikely]] {
            dropShadow("a shadow triangle names a vertex outside its mesh");
            continue;
        }
        const size_t count = caps.size() + 2 * open.size();
        if (count > size_t(capacity)) [[unlikely]] {
            dropShadow("the shadow volume does not fit its 40000-byte buffer");
            continue;
        }
        uint8_t* b = buffers[k];
        shadowPut32(b + kHeaderBytes + kMaterialBytes + 4, uint32_t(count));
        uint8_t* out = b + kTrianglesAt;
        auto vertex = [&out](const TlVector& p) {
            putF(out + 0, marked(p.x));
            putF(out + 4, marked(p.y));
            putF(out + 8, marked(p.z));
            out += kVertexBytes;
        };
        for (const ShadowTriangle* tri : caps) {
            for (int e = 2; e >= 0; --e) vertex(mesh.vertices[tri->vertex[e]]);
        }
        for (const Edge& e : open) {
            const TlVector& a = mesh.vertices[e.a];
            const TlVector& c = mesh.vertices[e.b];
            const TlVector a2 = {a.x + v.x, a.y + v.y, a.z + v.z};
            const TlVector c2 = {c.x + v.x, c.y + v.y, c.z + v.z};
            vertex(a);
            vertex(c);
            vertex(c2);
            vertex(a);
            vertex(c2);
            vertex(a2);
        }
        shadowPut32(out, 0);
        tlDrawShadow(uintptr_t(b), 0, 0);
    }
}
