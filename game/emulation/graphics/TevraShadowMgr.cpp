#include "game/emulation/graphics/TevraShadowMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/emulation/graphics/TevraDataView.h"
#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Profiler.h"
#include "game/engine/rendercore/RenderResource.h"

using namespace Quelm::RenderCore;

TevraShadowMgr* g_tevraShadowMgr = nullptr;

namespace {

using namespace TevraDraw;

constexpr float kQuad[4][3] = {{-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};

// Offsets of the model image (little-endian words).
constexpr size_t kShadowHeaderSize = 24;
constexpr size_t kSphereCentre = 8;
constexpr size_t kSphereRadius = 20;
constexpr size_t kShadowMaterialSize = 80;
constexpr size_t kMaterialStripBytes = 76; // w19
constexpr size_t kInlineVertexSize = 32;
constexpr size_t kReferenceSize = 8;

TlClippingFlagReader g_clippingReader = nullptr;

int ClippingFlag() { return g_clippingReader != nullptr ? g_clippingReader() : 1; }

bool SameBatch(const TevraShadowVolume& a, const TevraShadowVolume& b) {
    return std::memcmp(&a.model, &b.model, sizeof(TlMatrix)) == 0 &&
           std::memcmp(&a.projection, &b.projection, sizeof(TlMatrix)) == 0 && a.cull == b.cull &&
           a.depthMode == b.depthMode && a.invert == b.invert;
}

// One position of a vertex entry in the indirect form: an inline 32-byte vertex (bit 0 of
// its first byte set) or an 8-byte reference to a vertex before it. False for an entry
// that runs past the data or a reference that leaves the model's records.
bool ReadEntry(const TevraDataView& data, size_t* offset, TlVector* out) {
    const size_t at = *offset;
    if (!data.Has(at, 1)) return false;
    size_t vertex;
    if ((data.Data()[at] & 1u) != 0) {
        if (!data.Has(at, kInlineVertexSize)) return false;
        vertex = at;
        *offset = at + kInlineVertexSize;
    } else {
        if (!data.Has(at, kReferenceSize)) return false;
        const int64_t target = static_cast<int64_t>(at + kReferenceSize) + data.I32(at + 4);
        // Only an earlier vertex of this model: anything else would read outside it.
        if (target < static_cast<int64_t>(kShadowHeaderSize) || static_cast<uint64_t>(target) + 12 > at) return false;
        vertex = static_cast<size_t>(target);
        *offset = at + kReferenceSize;
    }
    *out = {data.F32(vertex), data.F32(vertex + 4), data.F32(vertex + 8)};
    return true;
}

// The part of the screen the volumes can reach, in normalised device coordinates (left,
// bottom, right, top), the way the shadow program places their positions. Volumes reach far
// along the light, often behind the eye: each triangle is cut at the near plane first, as
// OpenGL cuts it (depth 0 of the console's clip space, where the program's z leaves -w).
// False when what is left comes at or behind the eye, where a projection has no bound.
bool VolumeBound(const std::vector<TevraShadowVolume>& volumes, const std::vector<TlVector>& positions,
                 const TlMatrix& view, float out[4]) {
    constexpr float kNearestW = 1e-6f;
    struct Clip {
        float x, y, z, w;
    };
    float x0 = 1.0f, y0 = 1.0f, x1 = -1.0f, y1 = -1.0f;
    auto add = [&](const Clip& c) {
        if (!(c.w > kNearestW)) return false;
        const float x = c.x / c.w, y = c.y / c.w;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        return true;
    };
    for (const TevraShadowVolume& v : volumes) {
        const TlMatrix wvp = TlMatrixProduct(TlMatrixProduct(v.model, view), v.projection);
        const float* m = wvp.m;
        auto transform = [m](const TlVector& p) {
            return Clip{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                        p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14], p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15]};
        };
        const size_t end = std::min(positions.size(), static_cast<size_t>(v.first) + static_cast<size_t>(v.count));
        for (size_t i = static_cast<size_t>(v.first); i + 2 < end; i += 3) {
            const Clip c[3] = {transform(positions[i]), transform(positions[i + 1]), transform(positions[i + 2])};
            for (int k = 0; k < 3; ++k) {
                const Clip& a = c[k];
                const Clip& b = c[(k + 1) % 3];
                if (std::isnan(a.z) || std::isnan(b.z)) return false;
                if (a.z >= 0.0f && !add(a)) return false;
                if ((a.z >= 0.0f) != (b.z >= 0.0f)) {
                    const float t = a.z / (a.z - b.z);
                    const Clip cut = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0.0f, a.w + t * (b.w - a.w)};
                    if (!add(cut)) return false;
                }
            }
        }
    }
    out[0] = x0;
    out[1] = y0;
    out[2] = x1;
    out[3] = y1;
    return true;
}

struct V3 {
    double x, y, z;
};
// The corners of the volume being tested, kept from frame to frame (no allocation per frame).
std::vector<V3> g_eyeCorners;

// Whether the eye stands inside the volume: the volume's triangles, in the eye's space, are
// crossed an odd number of times by a ray from the eye. The ray points away from the mean of
// the volume's corners: a volume reaching far along its light is left open at its far end,
// and a ray along the light from inside could leave through that opening without a crossing.
// The direction is nudged off the axes so that it seldom grazes an edge of the mesh.
bool EyeInside(const TevraShadowVolume& v, const std::vector<TlVector>& positions, const TlMatrix& view) {
    const size_t first = static_cast<size_t>(v.first);
    const size_t end = std::min(positions.size(), first + static_cast<size_t>(v.count));
    if (end < first + 3) return false;
    const TlMatrix modelView = TlMatrixProduct(v.model, view);
    const float* m = modelView.m;
    auto toEye = [m](const TlVector& p) {
        return V3{double(p.x) * m[0] + double(p.y) * m[4] + double(p.z) * m[8] + m[12],
                  double(p.x) * m[1] + double(p.y) * m[5] + double(p.z) * m[9] + m[13],
                  double(p.x) * m[2] + double(p.y) * m[6] + double(p.z) * m[10] + m[14]};
    };
    std::vector<V3>& eye = g_eyeCorners;
    eye.clear();
    V3 mean{0.0, 0.0, 0.0};
    for (size_t i = first; i < end; ++i) {
        const V3 p = toEye(positions[i]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        eye.push_back(p);
        mean = {mean.x + p.x, mean.y + p.y, mean.z + p.z};
    }
    const double n = double(eye.size());
    V3 d{-mean.x / n + 1e-3, -mean.y / n + 2e-3, -mean.z / n + 3e-3};
    auto cross = [](const V3& a, const V3& b) {
        return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    int crossings = 0;
    for (size_t i = 0; i + 2 < eye.size(); i += 3) {
        const V3& a = eye[i];
        const V3 e1{eye[i + 1].x - a.x, eye[i + 1].y - a.y, eye[i + 1].z - a.z};
        const V3 e2{eye[i + 2].x - a.x, eye[i + 2].y - a.y, eye[i + 2].z - a.z};
        const V3 p = cross(d, e2);
        const double det = dot(e1, p);
        if (det == 0.0) continue;
        const V3 s{-a.x, -a.y, -a.z};
        const double u = dot(s, p) / det;
        if (u < 0.0 || u > 1.0) continue;
        const V3 q = cross(s, e1);
        const double w = dot(d, q) / det;
        if (w < 0.0 || u + w > 1.0) continue;
        if (dot(e2, q) / det > 0.0) ++crossings;
    }
    return (crossings & 1) != 0;
}

} // namespace

TevraShadowMgr::TevraShadowMgr() : view_(TlMatrixIdentity()) { staging_.reserve(kMaxPositions); }

TevraShadowMgr::~TevraShadowMgr() { DestroyBuffers(); }

void TevraShadowMgr::DestroyBuffers() {
    delete quad_;
    quad_ = nullptr;
    delete positions_;
    positions_ = nullptr;
}

void TevraShadowMgr::CreateBuffers() {
    if (quad_ == nullptr) {
        auto* quad = new VertexBuffer();
        if (quad->Create(PrimitiveType::TriangleStrip, kQuad, 4, 12, 0)) {
            quad_ = quad;
        } else {
            delete quad;
        }
    }
    if (positions_ == nullptr) {
        auto* positions = new VertexBuffer();
        if (positions->Create(PrimitiveType::TriangleList, nullptr, kMaxPositions, 12, 1)) {
            positions_ = positions;
        } else {
            delete positions;
        }
    }
}

void TevraShadowMgr::ClearVolumes() {
    volumes_.clear();
    staging_.clear();
}

int TevraShadowMgr::AddModel(uintptr_t address, int mode, int /*translate*/) {
    // Without the translate flag the address is meant as a host pointer, which the
    // translation returns unchanged; a console address passed that way would be followed
    // as a wild pointer, so it is translated whatever the flag says.
    const void* header = tlMapConsoleAddress(address);
    const TevraDataView data = TevraDataView::Of(header);
    if (!data.Has(0, kShadowHeaderSize) || data.I32(0) == -1) return 0;

    TevraMatrixMgr* matrices = g_tevraMatrixMgr;
    if (ClippingFlag() == 1) {
        const TlVector centre = {data.F32(kSphereCentre), data.F32(kSphereCentre + 4), data.F32(kSphereCentre + 8)};
        const TlVector c = matrices != nullptr
                               ? TlTransformCoord(centre, matrices->CurrentModelView())
                               : TlTransformCoord(centre, TlMatrixProduct(TopOr(nullptr), TopOr(nullptr)));
        if (tlIsSphereVisible(&c, data.F32(kSphereRadius)) == 0) return 0;
    }

    TevraShadowVolume volume;
    volume.model = TopOr(matrices != nullptr ? matrices->ModelTop() : nullptr);
    volume.projection = TopOr(matrices != nullptr ? matrices->ProjectionTop() : nullptr);
    volume.depthMode = static_cast<uint8_t>(mode);
    volume.invert = 0;
    volume.first = static_cast<int>(staging_.size());
    if (mode != 0 && hook_ != nullptr) hook_(address, &volume.invert);

    // A build that fails takes back what it staged, so later batches keep their places.
    auto fail = [&] {
        staging_.resize(static_cast<size_t>(volume.first));
        return 0;
    };

    std::vector<TlVector>& strip = strip_;
    size_t offset = kShadowHeaderSize;
    // Before the first material no strip region exists.
    size_t limit = kShadowHeaderSize;
    int cull = 0;
    for (;;) {
        if (!data.Has(offset, 4)) return fail();
        const int32_t w0 = data.I32(offset);
        if (w0 == 0) break;
        if (w0 < 0) {
            if (!data.Has(offset, kShadowMaterialSize)) return fail();
            limit = offset + kShadowMaterialSize + (data.U32(offset + kMaterialStripBytes) & ~3u);
            offset += kShadowMaterialSize;
            continue;
        }
        if (offset >= limit || !data.Has(offset, 8)) return fail();
        const uint32_t flags = static_cast<uint32_t>(w0);
        const int32_t count = data.I32(offset + 4);
        const bool list = (flags & 0x8u) != 0;
        const int64_t n = list ? int64_t{3} * count : int64_t{count};
        if (n < 0 || n > kMaxStripVertices) return fail();
        cull = static_cast<int>(flags & 2u);
        offset += 8;

        strip.clear();
        for (int64_t k = 0; k < n; ++k) {
            TlVector p;
            if (!ReadEntry(data, &offset, &p)) return fail();
            strip.push_back(p);
        }
        const int size = static_cast<int>(n);
        if (list) {
            const bool reversed = (flags & 3u) == 3u;
            for (int t = 0; t + 2 < size; t += 3) {
                staging_.push_back(strip[t]);
                staging_.push_back(strip[reversed ? t + 2 : t + 1]);
                staging_.push_back(strip[reversed ? t + 1 : t + 2]);
            }
        } else {
            for (int i = 2; i < size; ++i) {
                const bool even = ((flags + static_cast<uint32_t>(i)) & 1u) == 0;
                staging_.push_back(strip[i - 2]);
                staging_.push_back(strip[even ? i - 1 : i]);
                staging_.push_back(strip[even ? i : i - 1]);
            }
        }
    }
    volume.cull = cull;
    volume.count = static_cast<int>(staging_.size()) - volume.first;
    volumes_.push_back(volume);
    return 1;
}

void TevraShadowMgr::Upload() {
    const int staged = static_cast<int>(staging_.size());
    if (staged > kMaxPositions) Quelm::Base::Log("Tevra", Quelm::Base::LOG_ERROR, "Shadow max exceed: %d", staged);
    const int n = std::min(staged, kMaxPositions);
    if (positions_ != nullptr && n > 0) {
        void* out = nullptr;
        // From the start with flags 1, as the sprites: the unlock respecifies the buffer.
        if (positions_->Lock(&out, 0, n * 12, 1) && out != nullptr) std::memcpy(out, staging_.data(), size_t(n) * 12);
        positions_->Unlock();
    }
    staging_.clear();
}

void TevraShadowMgr::Draw() {
    TevraRenderImpl* render = g_tevraRender;
    if (enabled_ == 0 || volumes_.empty() || quad_ == nullptr || render == nullptr) {
        // Volumes live until the end of their frame's flush, drawn or not: kept, they would
        // pile up frame after frame while the buffers are missing.
        ClearVolumes();
        return;
    }
    TevraMatrixMgr* matrices = g_tevraMatrixMgr;
    view_ = TopOr(matrices != nullptr ? matrices->ViewTop() : nullptr);
    TlProfileSample sample = {&tlGetProfileTimes()[TL_PROFILE_SHADOWS], nullptr,
                              Quelm::Base::SimpleProfiler::GetAbsoluteTime()};
    // The device may spare the darkening quad the screen that no volume reaches.
    float bound[4];
    const bool bounded = VolumeBound(volumes_, staging_, view_, bound);
    // Counting the faces in front of what is drawn takes the eye to be outside every volume:
    // from inside one, the near plane cuts away the faces the eye has passed, and the count
    // is wrong all over the screen (with every face counted, the whole screen darkened while
    // the ground in the shadow stayed lit). A volume around the eye counts the faces behind
    // what is drawn instead, which the near plane cannot cut.
    eyeInside_.assign(volumes_.size(), 0);
    for (size_t i = 0; i < volumes_.size(); ++i)
        if (volumes_[i].depthMode == 0) eyeInside_[i] = EyeInside(volumes_[i], staging_, view_) ? 1 : 0;
    Quelm::RenderCore::RenderDevice* device = render->GetDevice();
    Upload();

    render->SetVertexFormat(TEVRA_VF_SHADOW);
    render->SetTextureEnable(0);
    render->SetLightingEnable(0);
    render->SetTexture(0, nullptr, kNoTextureSampler);
    render->SetFogDistance(0.0f);
    render->SetViewMatrix(view_);

    State(render, RenderState::ZEnable, 1);
    State(render, RenderState::ZWriteEnable, 0);
    State(render, RenderState::ColorWriteEnable, 0);
    State(render, RenderState::StencilEnable, 1);
    State(render, RenderState::StencilFunc, static_cast<int>(CompareFunc::Always));
    State(render, RenderState::StencilZFail, static_cast<int>(StencilOp::Keep));
    State(render, RenderState::StencilFail, static_cast<int>(StencilOp::Keep));
    State(render, RenderState::StencilRef, 1);
    State(render, RenderState::StencilMask, static_cast<int>(0xFFFFFFFFu));
    State(render, RenderState::StencilWriteMask, static_cast<int>(0xFFFFFFFFu));

    // Cull mode 3 (a volume of cull value 0 in its decrement pass, or an inverted one of 2
    // in its increment pass) stands for both faces culled: that pass draws nothing, and the
    // value, which the device does not define, never reaches it.
    auto drawPass = [&](StencilOp op, int cullMode, int start, int count) {
        if (cullMode < 0 || cullMode > 2) return;
        State(render, RenderState::StencilPass, static_cast<int>(op));
        State(render, RenderState::CullMode, cullMode);
        render->DrawIndexed(positions_, start, count, nullptr, 0, 0);
    };

    if (device != nullptr) device->SetStencilWriteBound(bounded ? bound : nullptr);
    int batchStart = 0;
    int batchCount = 0;
    const size_t volumeCount = volumes_.size();
    for (size_t i = 0; i < volumeCount; ++i) {
        const TevraShadowVolume& v = volumes_[i];
        if (batchStart + batchCount + v.count > kLastBatchEnd) break;
        batchCount += v.count;
        if (i + 1 < volumeCount && SameBatch(v, volumes_[i + 1]) && eyeInside_[i] == eyeInside_[i + 1]) continue;
        render->SetModelMatrix(v.model);
        render->SetProjectionMatrix(v.projection);
        const bool behind = v.depthMode != 0 || eyeInside_[i] != 0;
        State(render, RenderState::ZFunc, static_cast<int>(behind ? CompareFunc::Greater : CompareFunc::LessEqual));
        const int c = v.invert != 0 ? 3 - v.cull : v.cull;
        // Counted behind instead of in front, a volume whose two passes tell its faces apart
        // swaps them (the faces it leaves by add, those it enters by take away); one that
        // counts every face alike keeps its passes.
        const bool swap = eyeInside_[i] != 0 && c != 0;
        drawPass(StencilOp::Incr, swap ? 3 - c : c, batchStart, batchCount);
        drawPass(StencilOp::Decr, swap ? c : 3 - c, batchStart, batchCount);
        batchStart += batchCount;
        batchCount = 0;
    }
    if (device != nullptr) device->SetStencilWriteBound(nullptr);

    const TlMatrix identity = TlMatrixIdentity();
    render->SetModelMatrix(identity);
    render->SetViewMatrix(identity);
    render->SetProjectionMatrix(identity);
    State(render, RenderState::ZEnable, 0);
    State(render, RenderState::ZFunc, static_cast<int>(CompareFunc::LessEqual));
    State(render, RenderState::CullMode, 0);
    State(render, RenderState::ColorWriteEnable, 7);
    State(render, RenderState::AlphaBlendEnable, 1);
    State(render, RenderState::SrcBlend, static_cast<int>(BlendFactor::SrcAlpha));
    State(render, RenderState::DestBlend, static_cast<int>(BlendFactor::InvSrcAlpha));
    State(render, RenderState::StencilEnable, 1);
    State(render, RenderState::StencilFunc, static_cast<int>(CompareFunc::LessEqual));
    State(render, RenderState::StencilPass, static_cast<int>(StencilOp::Keep));
    render->SetMaterialColor(tlMakeColor(0.0f, 0.0f, 0.0f, static_cast<float>(darkness_) / 255.0f));
    render->DrawIndexed(quad_, 0, 4, nullptr, 0, 0);

    State(render, RenderState::ZEnable, 1);
    State(render, RenderState::StencilEnable, 0);
    ClearVolumes();
    tlProfileSampleEnd(&sample);
}

// ---------------------------------------------------------------- entry points

void tlInitShadow(int darkness) {
    TevraShadowMgr* shadows = g_tevraShadowMgr;
    if (shadows == nullptr) return;
    shadows->SetDarkness(darkness);
    if (shadows->IsEnabled() != 0) shadows->CreateBuffers();
}

void tlSetShadowEnable(int flag) {
    if (g_tevraShadowMgr != nullptr) g_tevraShadowMgr->SetEnabled(flag);
}

void tlDrawShadow(uintptr_t model, int mode, int translate) {
    TevraShadowMgr* shadows = g_tevraShadowMgr;
    if (tlIsSuspended() != 0) return;
    tlPassModel(uint32_t(model), mode);
    if (shadows == nullptr || shadows->IsEnabled() == 0) return;
    shadows->AddModel(model, mode, translate);
}

void tlSetShadowModelHook(TlShadowModelHook hook) {
    if (g_tevraShadowMgr != nullptr) g_tevraShadowMgr->SetModelHook(hook);
}

void tlSetShadowClippingSource(TlClippingFlagReader reader) { g_clippingReader = reader; }
