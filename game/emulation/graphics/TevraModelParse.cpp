// Model images to engine buffers: the record walk, mesh grouping and the build step.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/memory/ConsoleBytes.h"
#include "game/engine/base/Log.h"

using namespace TlModelLayout;
using Quelm::RenderCore::IndexBuffer;
using Quelm::RenderCore::PrimitiveType;
using Quelm::RenderCore::VertexBuffer;
using zv::emu::LoadLE32;

TevraModelMgr* g_tevraModelMgr = nullptr;
TevraUvOverrideMap* g_tevraUvOverrideMap = nullptr;

namespace {

float Distance(const TlVector& a, const TlVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The smallest sphere holding both, as the console's merge computes it.
TevraSphere Union(const TevraSphere& a, const TevraSphere& b) {
    const float d = Distance(a.centre, b.centre);
    // Concentric spheres end here: with d at 0 one of the two radius tests must hold, so the
    // division by d below is not reached.
    if (d + b.radius <= a.radius) return a;
    if (d + a.radius <= b.radius) return b;
    const TlVector n{(b.centre.x - a.centre.x) / d, (b.centre.y - a.centre.y) / d, (b.centre.z - a.centre.z) / d};
    const float k = b.radius - a.radius;
    TevraSphere r;
    // The result spans the outermost points on the line through both centres. Radius 1 at x 0 and
    // radius 3 at x 10 give d 10 and k 2, so radius 7 at x 6, covering x from -1 to 13.
    r.radius = (a.radius + d + b.radius) / 2.0f;
    r.centre = {(a.centre.x + b.centre.x + n.x * k) / 2.0f, (a.centre.y + b.centre.y + n.y * k) / 2.0f,
                (a.centre.z + b.centre.z + n.z * k) / 2.0f};
    return r;
}

// The order of the tests matters: a blended state goes to the blended list even when it also has
// an alpha reference or no texture. The alpha-tested list therefore holds only unblended states.
int MeshListOf(const TevraMeshState& s) {
    if (s.blended != 0) return TEVRA_MESH_BLENDED;
    if (s.alphaRef > 0) return TEVRA_MESH_ALPHA_TESTED;
    return s.hasTexture != 0 ? TEVRA_MESH_TEXTURED : TEVRA_MESH_UNTEXTURED;
}

} // namespace

// Decides whether two material groups may share one mesh. The sphere is left out on purpose,
// because AddStaged merges the spheres of states that match.
bool TevraMeshState::Matches(const TevraMeshState& o) const {
    if (slot != o.slot || hasTexture != o.hasTexture) return false;
    // The sampler has no effect without a texture, so a difference there does not split untextured
    // meshes.
    if (hasTexture != 0 && !(sampler == o.sampler)) return false;
    if (blended != o.blended || srcBlend != o.srcBlend || destBlend != o.destBlend || alphaRef != o.alphaRef ||
        depthWrite != o.depthWrite || depthBias != o.depthBias || cull != o.cull || shading != o.shading ||
        vertexKind != o.vertexKind)
        return false;
    // Written as a negated "less or equal" so that a NaN counts as a difference. With a plain
    // "greater than" test a NaN would match everything.
    for (int i = 0; i < kTevraMaterialFloats; ++i)
        if (!(std::fabs(floats[i] - o.floats[i]) <= 0.001f)) return false;
    return true;
}

// The model owns its meshes and both buffers; either buffer may still be null when the build step
// did not create it.
TevraModel::~TevraModel() {
    DeleteMeshes();
    delete vertexBuffer;
    delete indexBuffer;
}

bool TevraModel::HasMeshes() const {
    for (const auto& list : lists)
        if (!list.empty()) return true;
    return false;
}

void TevraModel::DeleteMeshes() {
    for (auto& list : lists) {
        for (TevraMesh* mesh : list) delete mesh;
        list.clear();
    }
}

const TevraUvOverrideMap::Override* TevraUvOverrideMap::Find(TlConsoleAddress texture, int index) const {
    auto it = entries_.find({texture, index});
    return it != entries_.end() ? &it->second : nullptr;
}

// One parse: where the image may be read, the walk's position and the material in force.
struct TevraModelMgr::Walk {
    TevraModel* model = nullptr;
    uintptr_t key = 0;
    uintptr_t head = 0;
    // Readable range. An image inside the emulated memory may be read up to the block's
    // ends; an image of the program's own data is trusted from its start on.
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    bool trusted = false;
    // End of the current material's strip region. A strip record must start below it; WalkRecords
    // makes that check before each strip.
    uintptr_t limit = 0;
    // Describes the strips now in the staging arrays, so those must go through AddStaged before a
    // new material overwrites it.
    TevraMeshState state;
    TevraTextureSlot* slot = nullptr;
    TlConsoleAddress textureAddress = 0;
    // Set by the filter hook and kept for the rest of the walk: while non-zero, materials without
    // a texture slot are stepped over together with their strips.
    char skipRest = 0;
    const char* error = nullptr;

    // The test against hi comes before the subtraction, so hi - p cannot wrap. Comparing p + n
    // with hi instead could overflow for program data, where hi is the largest address.
    bool Readable(uintptr_t p, size_t n) const { return p >= lo && p <= hi && n <= hi - p; }
    // This and the two readers below make no range check; the caller has to pass the bytes through
    // Readable first.
    uint32_t U32(uintptr_t p) const { return LoadLE32(reinterpret_cast<const void*>(p)); }
    int32_t I32(uintptr_t p) const { return static_cast<int32_t>(U32(p)); }
    float F32(uintptr_t p) const { return std::bit_cast<float>(U32(p)); }
    bool Fail(const char* why) {
        error = why;
        return false;
    }
};

TevraModelMgr::TevraModelMgr()
    : capturedView_(TlMatrixIdentity()),
      scratch_(new TevraVertex[kMaxStripVertices]),
      buildVertices_(new TevraVertex[kMaxModelVertices]),
      buildIndices_(new uint16_t[kMaxModelIndices]) {
    // Only a starting capacity: the strips of one material pile up here, and the vectors grow when
    // they need more.
    stagingVertices_.reserve(kMaxStripVertices);
    stagingIndices_.reserve(kMaxStripVertices);
    tlSetShadowClippingSource(&tlGetModelClipping);
}

TevraModelMgr::~TevraModelMgr() {
    // Queued instances and cached models go first, through the same path the game uses to release
    // everything.
    ReleaseAll();
    delete[] scratch_;
    delete[] buildVertices_;
    delete[] buildIndices_;
}

// Looks in the small table first and falls back to the map, which has the final word. Two
// addresses that share a slot simply replace each other. Misses are not remembered, so a model
// added later needs no change to the table.
TevraModel* TevraModelMgr::FindCached(uintptr_t address) const {
    RecentModel& recent = RecentSlot(address);
    // The null test keeps an empty slot, whose address is 0, from answering a lookup of address 0.
    if (recent.model != nullptr && recent.address == address) return recent.model;
    auto it = cache_.find(address);
    if (it == cache_.end()) return nullptr;
    recent = {address, it->second};
    return it->second;
}

// Returns the cached model or parses the image: WalkRecords collects strips into meshes by
// material, then BuildModel makes the buffers. A failed parse returns null once; later calls
// return the empty cached model, so a non-null result does not promise meshes or buffers.
TevraModel* TevraModelMgr::ParseModel(uintptr_t address, int /*translate*/) {
    if (TevraModel* cached = FindCached(address)) return cached;

    // Without the translate flag the address is meant as a host pointer, and the translation
    // returns every host pointer unchanged; a console address passed that way would be a
    // wild pointer, so it is translated whatever the flag says.
    void* host = tlMapConsoleAddress(address);
    // This exit and the two before the model is created cache nothing, so a later call with the
    // same address tries again.
    if (host == nullptr) return nullptr;
    Walk w;
    w.key = address;
    w.head = reinterpret_cast<uintptr_t>(host);
    if (tlHostBytesAvailable(host) != 0) {
        w.lo = reinterpret_cast<uintptr_t>(tlGetMainMemory());
        w.hi = w.lo + kTlMainMemorySize;
    } else {
        w.lo = w.head;
        w.hi = std::numeric_limits<uintptr_t>::max();
        w.trusted = true;
    }
    if (!w.Readable(w.head, 4)) return nullptr;
    if (w.I32(w.head + kHeaderWord) == kNoModel) return nullptr;

    auto* model = new TevraModel();
    model->source = address;
    // Entered before the walk under the address as passed, not the translated pointer.
    // ReleaseModel needs that same address to find it.
    cache_[address] = model;
    w.model = model;
    stagingVertices_.clear();
    stagingIndices_.clear();

    bool ok = false;
    if (!w.Readable(w.head, kHeaderSize)) {
        w.Fail("header cut off by the end of memory");
    } else {
        model->sphere.centre = {w.F32(w.head + kSphere), w.F32(w.head + kSphere + 4), w.F32(w.head + kSphere + 8)};
        model->sphere.radius = w.F32(w.head + kSphere + 12);
        ok = WalkRecords(w);
    }
    if (!ok) {
        // The model stays cached, empty: it is not parsed again and never draws.
        if (w.error != nullptr)
            Quelm::Base::Log("Tevra", Quelm::Base::LOG_ERROR, "Model 0x%llx: %s",
                             static_cast<unsigned long long>(address), w.error);
        // Materials before the bad record may already have become meshes. They are dropped too, so
        // a damaged image never draws in part.
        model->DeleteMeshes();
        stagingVertices_.clear();
        stagingIndices_.clear();
        return nullptr;
    }
    // Strips are turned into a mesh when the next material arrives. The last material has none
    // after it, so its strips are added here.
    if (!stagingVertices_.empty()) AddStaged(model, w.state);
    stagingVertices_.clear();
    stagingIndices_.clear();
    BuildModel(model);
    return model;
}

// Steps from record to record by the sign of the first word: zero ends the chain, negative is a
// material, positive is a strip. A strip keeps its flags in that word, so their top bit is always
// clear.
bool TevraModelMgr::WalkRecords(Walk& w) {
    uintptr_t p = w.head + kHeaderSize;
    // Before the first material no strip record is in bounds.
    w.limit = p;
    for (;;) {
        if (!w.Readable(p, 4)) return w.Fail("record chain runs past the end of memory");
        const int32_t first = w.I32(p);
        if (first == 0) return true;
        uintptr_t next = 0;
        if (first < 0) {
            if (!ReadMaterial(w, p, &next)) return false;
        } else {
            if (p >= w.limit) return w.Fail("strip record outside its material's region");
            if (!ReadStrip(w, p, &next)) return false;
        }
        p = next;
    }
}

// Closes the previous material's group, then fills the walk's state from the record and the hooks.
// Afterwards next points at the first strip behind the record, or past the whole region when the
// material is skipped.
bool TevraModelMgr::ReadMaterial(Walk& w, uintptr_t r, uintptr_t* next) {
    if (!w.Readable(r, kMaterialSize)) return w.Fail("material record cut off by the end of memory");
    auto* record = reinterpret_cast<uint8_t*>(r);
    // The hooks may rewrite the record, so the region's size is read where it is used.
    auto regionEnd = [&w, r]() { return r + kMaterialSize + (w.U32(r + kMatStripBytes) & ~3u); };

    // The staged strips still belong to the old state, so they are added before anything below
    // changes it.
    if (!stagingVertices_.empty()) {
        AddStaged(w.model, w.state);
        stagingVertices_.clear();
        stagingIndices_.clear();
        w.state = TevraMeshState();
    }

    w.slot = g_tevraTextureMgr != nullptr
                 ? g_tevraTextureMgr->FindModelSlot(record, reinterpret_cast<const void*>(w.key))
                 : nullptr;
    w.textureAddress = w.slot != nullptr ? w.slot->dataAddress : 0;
    if (w.slot == nullptr && w.skipRest != 0) {
        // Setting the limit to the same place as next means that the walk must find a material or
        // the end of the chain there; a strip would be out of bounds.
        w.limit = *next = regionEnd();
        return true;
    }

    // Both words are read before the filter hook runs, so its changes to them do not reach the
    // flags below. The vertex kind, colours, sphere and strip size are read after it and do follow
    // its changes.
    const uint32_t w1 = w.U32(r + kMatDepthWord);
    const uint32_t w2 = w.U32(r + kMatModeWord);
    const bool textured = w.slot != nullptr && w.slot->texture != nullptr;
    char depthWrite = (w1 & kDepthWriteOff) != 0 ? 0 : 1;
    const uint8_t blendBit = (w2 & kBlendOn) != 0 ? 1 : 0;
    uint8_t blend = blendBit;
    // Punch-through needs a loaded texture with alpha as well as the mode bits; otherwise the
    // flags hook is not called.
    uint8_t punch = (w2 & kPunchMask) == kPunchValue && textured && w.slot->hasAlpha != 0 ? 1 : 0;
    // The middle bit of each three-bit factor is not part of the code.
    const int src = static_cast<int>((w2 >> 29) & 5u);
    // Masking with 5 leaves the codes 0, 1, 4 and 5: a field of 7 becomes 5, and 3 becomes 1.
    const int dest = static_cast<int>((w2 >> 26) & 5u);
    // Mirror wins when both the mirror and clamp bits are set; with neither, the mode is 0.
    const int addressU = (w2 & kMirrorU) != 0 ? 1 : ((w2 & kClampU) != 0 ? 2 : 0);
    const int addressV = (w2 & kMirrorV) != 0 ? 1 : ((w2 & kClampV) != 0 ? 2 : 0);
    const int shading = static_cast<int>((w2 >> 6) & 3u);

    // Shared by the filter hook and the value hook, in that order, so the second sees what the
    // first left. The result becomes the mesh's depth bias.
    int extra = 0;
    if (filterHook_ != nullptr &&
        filterHook_(w.textureAddress, &w.skipRest, &extra, record, static_cast<float>(w.I32(r + kMatSphere)))) {
        w.limit = *next = regionEnd();
        return true;
    }
    int alphaRef = 0;
    // The hook may clear punch or change blend, and both decide the blended flag below. The alpha
    // reference it sets can still be replaced by the mode hook.
    if (punch != 0 && flagsHook_ != nullptr) flagsHook_(w.textureAddress, w.key, &punch, &blend, &alphaRef);
    if (lightingHook_ != nullptr) lightingHook_(w.key, w.textureAddress, &depthWrite);
    TevraMeshState& s = w.state;
    s.blended = blend != 0 || punch != 0 ? 1 : 0;
    // The low byte is taken as signed, so 0xFF becomes -1.
    s.vertexKind = static_cast<int8_t>(w.U32(r + kMatKind) & 0xFFu);
    if (valueHook_ != nullptr) valueHook_(w.textureAddress, w.key, &extra);
    int mode = 2;
    if (modeHook_ != nullptr) modeHook_(w.textureAddress, &mode, &alphaRef);

    // A slot whose texture is not loaded is drawn untextured.
    s.slot = textured ? w.slot : nullptr;
    s.hasTexture = textured ? 1 : 0;
    s.sampler = {mode, mode, mode, addressU, addressV, 2, 0};
    s.srcBlend = src;
    s.destBlend = dest;
    s.alphaRef = alphaRef;
    s.depthWrite = depthWrite != 0 ? 1 : 0;
    s.depthBias = static_cast<float>(extra);
    s.shading = shading;
    // Follows the record's own blend bit, not the value a hook may have changed: a material
    // blended only through a hook keeps alpha 1.
    const float alpha = blendBit != 0 ? w.F32(r + kMatAlpha) : 1.0f;
    const float floats[kTevraMaterialFloats] = {w.F32(r + kMatColorFactor),
                                                w.F32(r + kMatColor),
                                                w.F32(r + kMatColor + 4),
                                                w.F32(r + kMatColor + 8),
                                                alpha,
                                                w.F32(r + kMatExtra),
                                                w.F32(r + kMatExtra + 4),
                                                w.F32(r + kMatExtra + 8),
                                                0.0f};
    for (int i = 0; i < kTevraMaterialFloats; ++i) s.floats[i] = floats[i];
    s.sphere.centre = {w.F32(r + kMatSphere), w.F32(r + kMatSphere + 4), w.F32(r + kMatSphere + 8)};
    s.sphere.radius = w.F32(r + kMatSphere + 12);

    // Evaluated after the hooks, so a strip size they rewrote is the one that bounds the strips.
    w.limit = regionEnd();
    *next = r + kMaterialSize;
    return true;
}

// Decodes one strip record into the scratch array, then appends its triangles to the staging
// arrays. Entries can differ in size, so the position of the next record is known only once all of
// them have been read.
bool TevraModelMgr::ReadStrip(Walk& w, uintptr_t s, uintptr_t* next) {
    if (!w.Readable(s, kStripHeader)) return w.Fail("strip record cut off by the end of memory");
    const uint32_t flags = w.U32(s);
    const int32_t count = w.I32(s + 4);
    const bool list = (flags & kStripList) != 0;
    // Widened to 64 bits before the range check: a count of 2147483647 gives 6442450941 here,
    // where 32-bit arithmetic would overflow.
    const int64_t n = list ? int64_t{3} * count : int64_t{count};
    // The scratch array holds one record's worth; a count beyond it is no real data.
    if (count < 0 || n > kMaxStripVertices) return w.Fail("strip record count out of range");

    // The cull bits carry two things: values 2 and 3 turn culling on, and the lowest bit flips the
    // winding. The hook's value 1 therefore means culling off with flipped winding.
    int cullBits = static_cast<int>(flags & kStripCullBits);
    bool expand = false;
    if (cullHook_ != nullptr && cullHook_(w.key, w.textureAddress) != 0) {
        cullBits = 1;
        expand = true;
    }
    w.state.cull = (cullBits >> 1) == 1 ? 2 : 0;

    const int kind = w.state.vertexKind;
    uintptr_t e = s + kStripHeader;
    for (int64_t i = 0; i < n; ++i) {
        // Here e walks the entries while src is where the vertex data lies; they part only for a
        // reference. In an indirect strip the low bit of the entry's first byte marks an inline
        // vertex, and that byte is also read as part of its x.
        uintptr_t src = e;
        if ((flags & kStripIndirect) != 0) {
            if (!w.Readable(e, 1)) return w.Fail("vertex entry cut off by the end of memory");
            if ((*reinterpret_cast<const uint8_t*>(e) & 1u) != 0) {
                e += kVertexSize;
            } else {
                if (!w.Readable(e, kReferenceSize)) return w.Fail("vertex reference cut off by the end of memory");
                // The offset counts from the end of the reference, not its start: -40 means 40
                // bytes before the entry that follows.
                const int64_t offset = w.I32(e + 4);
                const uintptr_t from = e + kReferenceSize;
                // Computed without wrapping: a reference may only land inside what is readable.
                if (offset < 0 ? static_cast<uint64_t>(-offset) > from - w.lo
                               : static_cast<uint64_t>(offset) > w.hi - from)
                    return w.Fail("vertex reference outside memory");
                src = offset < 0 ? from - static_cast<uintptr_t>(-offset) : from + static_cast<uintptr_t>(offset);
                // Program data has no end to check against: there a reference must point back
                // to a vertex before it, as the format has it.
                if (w.trusted && src >= e) return w.Fail("vertex reference does not point back");
                e += kReferenceSize;
            }
        } else {
            e += kVertexSize;
        }
        if (!w.Readable(src, kVertexSize)) return w.Fail("vertex cut off by the end of memory");
        TevraVertex& v = scratch_[i];
        v.x = w.F32(src + 0);
        v.y = w.F32(src + 4);
        v.z = w.F32(src + 8);
        // The packed colour occupies the place of the normal's y, so a vertex has either a colour
        // or a normal and the other is zeroed. The texture coordinates sit at the same offsets in
        // both layouts.
        if (kind == kKindPackedColor) {
            v.nx = v.ny = v.nz = 0.0f;
            v.color = w.U32(src + 16);
        } else {
            v.nx = w.F32(src + 12);
            v.ny = w.F32(src + 16);
            v.nz = w.F32(src + 20);
            v.color = 0;
        }
        v.u = w.F32(src + 24);
        v.v = w.F32(src + 28);
    }
    *next = e;

    const int vn = static_cast<int>(n);
    if (!list && kind != kKindFlatColor && kind != kKindPackedColor && (flags & kStripNoFlatNormals) == 0) {
        // The triangle ending at vertex i has its normal there; this moves it to the triangle's
        // first corner, i - 2. With five vertices, 0, 1 and 2 take the normals of 2, 3 and 4.
        // Going upwards is required, since each normal must be read before it is overwritten. The
        // index orders below keep i - 2 first for the same reason.
        for (int i = 2; i < vn; ++i) {
            scratch_[i - 2].nx = scratch_[i].nx;
            scratch_[i - 2].ny = scratch_[i].ny;
            scratch_[i - 2].nz = scratch_[i].nz;
        }
    }

    // One triangle, by the scratch indices of its three corners in drawing order.
    auto appendCopy = [this](int corner0, int corner1, int corner2) {
        for (int k : {corner0, corner1, corner2}) {
            // The index is the vertex count before the push, so these two lines cannot be swapped.
            stagingIndices_.push_back(static_cast<uint16_t>(stagingVertices_.size()));
            stagingVertices_.push_back(scratch_[k]);
        }
    };
    if (list) {
        for (int t = 0; t + 2 < vn; t += 3) {
            // Winding is reversed by exchanging the last two corners, which leaves the first
            // corner in place.
            if (cullBits == 3) {
                appendCopy(t, t + 2, t + 1);
            } else {
                appendCopy(t, t + 1, t + 2);
            }
        }
    } else if (expand) {
        // Every second triangle of a strip is turned so that all face the same way. The first is
        // (0, 2, 1) and the second (1, 2, 3), the same order the shared-vertex path gives for cull
        // bits 1, but each corner gets its own vertex.
        for (int i = 2; i < vn; ++i) {
            if (((3 + i - 2) & 1) == 0) {
                appendCopy(i - 2, i - 1, i);
            } else {
                appendCopy(i - 2, i, i - 1);
            }
        }
    } else {
        // Vertices are shared between triangles here, so indices are shifted by what is already
        // staged. With base 10, four vertices and cull bits 2 the triangles are (10, 11, 12) and
        // (11, 13, 12).
        const size_t base = stagingVertices_.size();
        stagingVertices_.insert(stagingVertices_.end(), scratch_, scratch_ + vn);
        for (int i = 2; i < vn; ++i) {
            const auto at = [base](int k) { return static_cast<uint16_t>(base + static_cast<size_t>(k)); };
            if (((cullBits + i) & 1) == 0) {
                stagingIndices_.insert(stagingIndices_.end(), {at(i - 2), at(i - 1), at(i)});
            } else {
                stagingIndices_.insert(stagingIndices_.end(), {at(i - 2), at(i), at(i - 1)});
            }
        }
    }
    return true;
}

// Joins the staged group to the first mesh of its list with a matching state, or starts a new
// mesh. It copies the staging arrays and leaves clearing them to the caller. A joined mesh keeps
// its own state apart from the sphere.
void TevraModelMgr::AddStaged(TevraModel* model, const TevraMeshState& state) {
    std::vector<TevraMesh*>& list = model->lists[MeshListOf(state)];
    for (TevraMesh* mesh : list) {
        if (!mesh->state.Matches(state)) continue;
        // Taken before the vertices are appended: with 4 already in the mesh, a staged index 0
        // becomes 4.
        const size_t base = mesh->vertices.size();
        for (uint16_t index : stagingIndices_) mesh->indices.push_back(static_cast<uint16_t>(index + base));
        mesh->vertices.insert(mesh->vertices.end(), stagingVertices_.begin(), stagingVertices_.end());
        mesh->state.sphere = Union(mesh->state.sphere, state.sphere);
        return;
    }
    auto* mesh = new TevraMesh();
    mesh->state = state;
    mesh->vertices = stagingVertices_;
    mesh->indices = stagingIndices_;
    list.push_back(mesh);
}

// Packs all meshes, list by list, into one vertex and one index array and uploads them. Each mesh
// keeps only its index range afterwards. A model that already has a vertex buffer is left alone.
void TevraModelMgr::BuildModel(TevraModel* model) {
    if (model->vertexBuffer != nullptr) return;
    size_t vertexTotal = 0, indexTotal = 0;
    for (const auto& list : model->lists) {
        for (const TevraMesh* mesh : list) {
            vertexTotal += mesh->vertices.size();
            indexTotal += mesh->indices.size();
        }
    }
    // The vertex limit also protects the 16-bit indices: a model large enough to wrap them is far
    // over it and gets no buffers. A model without vertices gets none either, but is not logged.
    const bool fits = vertexTotal >= 1 && vertexTotal <= static_cast<size_t>(kMaxModelVertices) &&
                      indexTotal <= static_cast<size_t>(kMaxModelIndices);
    if (!fits && vertexTotal != 0)
        Quelm::Base::Log("Tevra", Quelm::Base::LOG_ERROR, "Model 0x%llx: %zu vertices, %zu indices: not drawn",
                         static_cast<unsigned long long>(model->source), vertexTotal, indexTotal);

    size_t vbase = 0, ibase = 0;
    for (auto& list : model->lists) {
        for (TevraMesh* mesh : list) {
            if (fits) {
                mesh->firstIndex = static_cast<int>(ibase);
                mesh->indexCount = static_cast<int>(mesh->indices.size());
                // Indices are shifted before this mesh's vertices advance vbase. If the first mesh
                // has 4 vertices and 6 indices, the second starts at index 6 and its index 0
                // becomes 4.
                for (uint16_t index : mesh->indices) buildIndices_[ibase++] = static_cast<uint16_t>(index + vbase);
                for (const TevraVertex& v : mesh->vertices) {
                    buildVertices_[vbase++] = v;
                    const TlVector p{v.x, v.y, v.z};
                    // The spheres from the image may be too small for the vertices. Only the
                    // radius grows, here and for the model; the centre stays.
                    mesh->state.sphere.radius =
                        std::max(mesh->state.sphere.radius, Distance(mesh->state.sphere.centre, p));
                    model->sphere.radius = std::max(model->sphere.radius, Distance(model->sphere.centre, p));
                }
            }
            // Swapping with an empty vector gives the memory back, which clear would not
            // guarantee. It happens for oversized models too.
            std::vector<TevraVertex>().swap(mesh->vertices);
            std::vector<uint16_t>().swap(mesh->indices);
        }
    }
    if (!fits) return;
    auto* vb = new VertexBuffer();
    if (vb->Create(PrimitiveType::TriangleList, buildVertices_, static_cast<int>(vertexTotal), sizeof(TevraVertex),
                   0)) {
        model->vertexBuffer = vb;
    } else {
        delete vb;
        return;
    }
    // The index buffer can be missing while the vertex buffer exists, when there are no indices or
    // its creation fails, so one does not prove the other.
    if (indexTotal >= 1) {
        auto* ib = new IndexBuffer();
        if (ib->Create(buildIndices_, static_cast<int>(indexTotal), 2, 0)) {
            model->indexBuffer = ib;
        } else {
            delete ib;
        }
    }
}

// Returns 1 when a model was removed and 0 when the address is not cached. Empty models from
// failed parses can be released as well, after which the next ParseModel reads the image again.
int TevraModelMgr::ReleaseModel(uintptr_t address) {
    auto it = cache_.find(address);
    if (it == cache_.end()) return 0;
    TevraModel* model = it->second;
    // An instance queued this frame must not outlive its model: it is dropped with it.
    for (auto* instances : {&opaque_, &opaqueNoView_, &translucent_, &translucentNoView_})
        instances->erase(std::remove_if(instances->begin(), instances->end(),
                                        [model](TevraModelInstance* i) {
                                            if (i->model != model) return false;
                                            // Deleting inside the test is sound because remove_if
                                            // applies it exactly once to each element, and the
                                            // erase then drops the stale pointers.
                                            delete i;
                                            return true;
                                        }),
                         instances->end());
    // The slot may by now belong to another address that shares it; that entry stays.
    RecentModel& recent = RecentSlot(address);
    if (recent.address == address) recent = RecentModel();
    delete model;
    cache_.erase(it);
    return 1;
}

void TevraModelMgr::ReleaseAll() {
    // Instances point at models, so they go before the models are deleted.
    ClearInstances();
    for (auto& [address, model] : cache_) delete model;
    cache_.clear();
    // Without this the table would go on returning deleted models, since FindCached trusts it
    // before the map.
    for (RecentModel& recent : recent_) recent = RecentModel();
}

// ---------------------------------------------------------------- entry points

void tlPreloadModel(uintptr_t model, int translate) {
    // Parsing ahead of time lets the first draw find the model in the cache; the result is
    // ignored.
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->ParseModel(model, translate);
}

int tlReleaseModel(uintptr_t model) { return g_tevraModelMgr != nullptr ? g_tevraModelMgr->ReleaseModel(model) : 0; }

// A hook set while there is no manager is dropped, not kept for later, and null removes one. The
// filter, flags, lighting, value, mode and cull hooks act only during a parse, so models already
// cached keep their old result until they are released and parsed again.
void tlSetMaterialFilterHook(TlMaterialFilterHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetMaterialFilterHook(hook);
}
void tlSetMaterialFlagsHook(TlMaterialFlagsHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetMaterialFlagsHook(hook);
}
void tlSetLightingHook(TlLightingHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetLightingHook(hook);
}
void tlSetMaterialValueHook(TlMaterialValueHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetMaterialValueHook(hook);
}
void tlSetMaterialModeHook(TlMaterialModeHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetMaterialModeHook(hook);
}
void tlSetCullModeHook(TlCullModeHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetCullModeHook(hook);
}
void tlSetMidFlushHook(TlMidFlushHook hook) {
    if (g_tevraModelMgr != nullptr) g_tevraModelMgr->SetMidFlushHook(hook);
}
