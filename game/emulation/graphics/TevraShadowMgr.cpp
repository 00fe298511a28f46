#include "game/emulation/graphics/TevraShadowMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

constexpr TevraClipBox kWholeScreen{};
constexpr TevraClipBox kEmptyBox{1.0f, 1.0f, -1.0f, -1.0f};

// A position as the volume program places it: the position as a row times the matrix.
struct ClipPoint {
    float x, y, z, w;
};

ClipPoint ToClip(const TlVector& p, const TlMatrix& m) {
    const float* e = m.m;
    return {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12], p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
            p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14], p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15]};
}

ClipPoint Between(const ClipPoint& a, const ClipPoint& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// A triangle cut by planes one at a time: each cut of a convex polygon adds one corner at
// most, so five cuts leave eight.
struct ClippedPolygon {
    static constexpr int kMaxCorners = 16;
    ClipPoint corners[kMaxCorners];
    int count = 0;

    void Set(const ClipPoint (&triangle)[3]) {
        std::copy(std::begin(triangle), std::end(triangle), corners);
        count = 3;
    }
    // Keeps the part where inside(p) >= 0; false (and the polygon unknown) when rounding
    // made more corners than the polygon holds.
    bool Clip(float (*inside)(const ClipPoint&)) {
        ClipPoint kept[kMaxCorners];
        int n = 0;
        for (int k = 0; k < count; ++k) {
            if (n + 2 > kMaxCorners) return false;
            const ClipPoint& a = corners[k];
            const ClipPoint& b = corners[(k + 1) % count];
            const float da = inside(a), db = inside(b);
            if (da >= 0.0f) kept[n++] = a;
            if ((da >= 0.0f) != (db >= 0.0f)) kept[n++] = Between(a, b, da / (da - db));
        }
        std::copy(kept, kept + n, corners);
        count = n;
        return true;
    }
};

// The near plane, then the screen's left, right, bottom and top edges.
constexpr float (*kClipPlanes[])(const ClipPoint&) = {
    [](const ClipPoint& p) { return p.z; },       [](const ClipPoint& p) { return p.w + p.x; },
    [](const ClipPoint& p) { return p.w - p.x; }, [](const ClipPoint& p) { return p.w + p.y; },
    [](const ClipPoint& p) { return p.w - p.y; },
};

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

// The viewport's size in pixels; 2 x 2 without a device, so that a pixel is one clip unit.
std::pair<float, float> ViewportSize() {
    const float* viewport = nullptr;
    if (TevraRenderImpl* render = g_tevraRender; render != nullptr && render->GetDevice() != nullptr)
        viewport = render->GetDevice()->GetViewport();
    const float width = viewport != nullptr && viewport[2] > 0.0f ? viewport[2] : 2.0f;
    const float height = viewport != nullptr && viewport[3] > 0.0f ? viewport[3] : 2.0f;
    return {width, height};
}

float Cross(const TevraClipPoint& o, const TevraClipPoint& a, const TevraClipPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The corners of the points' convex hull, anticlockwise, without points on its edges.
std::vector<TevraClipPoint> ConvexHull(std::vector<TevraClipPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const TevraClipPoint& a, const TevraClipPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    std::vector<TevraClipPoint> hull(points.size() * 2);
    size_t k = 0;
    // The lower chain left to right, then the upper one back.
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// A convex polygon's corners in triangle-strip order: first, second, last, third, second
// last, ... Each triangle shares an edge with the one before it, and together they cover
// the polygon once.
std::vector<TevraClipPoint> StripOrder(const std::vector<TevraClipPoint>& polygon) {
    std::vector<TevraClipPoint> strip;
    strip.reserve(polygon.size());
    size_t front = 0, back = polygon.size();
    for (bool fromFront = true; front < back; fromFront = !fromFront)
        strip.push_back(fromFront ? polygon[front++] : polygon[--back]);
    return strip;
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
        // Room for an outline's corners; the first four stand for the whole screen.
        float corners[kMaxOutlineCorners][3] = {};
        std::memcpy(corners, kQuad, sizeof(kQuad));
        auto* quad = new VertexBuffer();
        if (quad->Create(PrimitiveType::TriangleStrip, corners, kMaxOutlineCorners, 12, 0)) {
            quad_ = quad;
            quadCorners_ = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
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
        if (positions_->Lock(&out, 0, n * 12, 0) && out != nullptr) std::memcpy(out, staging_.data(), size_t(n) * 12);
        positions_->Unlock();
    }
}

void TevraShadowMgr::StencilCleared() {
    stencilBox_ = kEmptyBox;
    stencilPoints_.clear();
}

void TevraShadowMgr::AddToStencilBox(const TlMatrix& wvp, int first, int count) {
    if (stencilBox_ == kWholeScreen) return;
    TevraClipBox box = kEmptyBox;
    // False for a point the screen cannot hold (behind the eye).
    auto add = [&box, this](const ClipPoint& p) {
        if (!(p.w > 0.0f)) return false;
        const float x = p.x / p.w, y = p.y / p.w;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        stencilPoints_.push_back({x, y});
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        return true;
    };
    const int end = std::min(first + count, static_cast<int>(staging_.size()));
    for (int i = std::max(first, 0); i + 2 < end; i += 3) {
        const ClipPoint corner[3] = {ToClip(staging_[size_t(i)], wvp), ToClip(staging_[size_t(i) + 1], wvp),
                                     ToClip(staging_[size_t(i) + 2], wvp)};
        // The part of the triangle the rasteriser is given: in front of the near plane (the
        // program's depth is z * 2 - w, so the plane is z = 0) and inside the screen's sides.
        ClippedPolygon polygon;
        polygon.Set(corner);
        bool known = true;
        for (const auto& inside : kClipPlanes) known = known && polygon.Clip(inside);
        for (int k = 0; known && k < polygon.count; ++k) known = add(polygon.corners[k]);
        if (!known) {
            stencilBox_ = kWholeScreen;
            stencilPoints_.clear();
            return;
        }
    }
    if (box.Empty()) return;
    // Out to whole pixels of the viewport and one pixel more on every side, so that the
    // rasteriser's own arithmetic and its rule for edges through pixel centres cannot
    // leave a counted pixel outside.
    const auto [width, height] = ViewportSize();
    auto widen = [](float* low, float* high, float pixels) {
        const float a = std::floor((*low + 1.0f) * 0.5f * pixels) - 1.0f;
        const float b = std::ceil((*high + 1.0f) * 0.5f * pixels) + 1.0f;
        *low = a <= 0.0f ? -1.0f : std::min(a * 2.0f / pixels - 1.0f, 1.0f);
        *high = b >= pixels ? 1.0f : std::max(b * 2.0f / pixels - 1.0f, -1.0f);
    };
    widen(&box.x0, &box.x1, width);
    widen(&box.y0, &box.y1, height);
    if (stencilBox_.Empty()) {
        stencilBox_ = box;
        return;
    }
    stencilBox_.x0 = std::min(stencilBox_.x0, box.x0);
    stencilBox_.y0 = std::min(stencilBox_.y0, box.y0);
    stencilBox_.x1 = std::max(stencilBox_.x1, box.x1);
    stencilBox_.y1 = std::max(stencilBox_.y1, box.y1);
}

std::vector<TevraClipPoint> TevraShadowMgr::Outline(float pixelWidth, float pixelHeight) const {
    // Beyond this distance from the screen's middle a corner is left to the box, whose
    // corners stay on the screen's edges.
    constexpr float kFar = 8.0f;
    std::vector<TevraClipPoint> hull = ConvexHull(stencilPoints_);
    if (hull.empty()) return {};
    // Two pixels each way: the rasteriser's snapping and its rule for edges through pixel
    // centres move a counted pixel less than that from the volumes' exact outline.
    const float dx = 2.0f * pixelWidth, dy = 2.0f * pixelHeight;
    std::vector<TevraClipPoint> widened;
    widened.reserve(hull.size() * 4);
    for (const TevraClipPoint& p : hull) {
        if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)) return {};
        for (const TevraClipPoint& d : {TevraClipPoint{-dx, -dy}, {dx, -dy}, {dx, dy}, {-dx, dy}})
            widened.push_back({p.x + d.x, p.y + d.y});
    }
    hull = ConvexHull(widened);
    if (hull.size() < 3 || hull.size() > static_cast<size_t>(kMaxOutlineCorners)) return {};
    return StripOrder(hull);
}

void TevraShadowMgr::PlaceQuad() {
    if (quad_ == nullptr) return;
    std::vector<TevraClipPoint> corners;
    if (!(stencilBox_ == kWholeScreen)) {
        const auto [width, height] = ViewportSize();
        corners = Outline(2.0f / width, 2.0f / height);
    }
    if (corners.empty()) {
        const TevraClipBox& b = stencilBox_;
        corners = {{b.x0, b.y1}, {b.x0, b.y0}, {b.x1, b.y1}, {b.x1, b.y0}};
    }
    if (corners == quadCorners_) return;
    float placed[kMaxOutlineCorners][3] = {};
    for (size_t i = 0; i < corners.size(); ++i) {
        placed[i][0] = corners[i].x;
        placed[i][1] = corners[i].y;
    }
    void* out = nullptr;
    const size_t bytes = corners.size() * sizeof(placed[0]);
    if (quad_->Lock(&out, 0, static_cast<uint32_t>(bytes), 0) && out != nullptr) {
        std::memcpy(out, placed, bytes);
        quadCorners_ = std::move(corners);
    }
    quad_->Unlock();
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

    int batchStart = 0;
    int batchCount = 0;
    const size_t volumeCount = volumes_.size();
    for (size_t i = 0; i < volumeCount; ++i) {
        const TevraShadowVolume& v = volumes_[i];
        if (batchStart + batchCount + v.count > kLastBatchEnd) break;
        batchCount += v.count;
        if (i + 1 < volumeCount && SameBatch(v, volumes_[i + 1])) continue;
        render->SetModelMatrix(v.model);
        render->SetProjectionMatrix(v.projection);
        AddToStencilBox(TlMatrixProduct(TlMatrixProduct(v.model, view_), v.projection), batchStart, batchCount);
        State(render, RenderState::ZFunc,
              static_cast<int>(v.depthMode != 0 ? CompareFunc::Greater : CompareFunc::LessEqual));
        const int c = v.invert != 0 ? 3 - v.cull : v.cull;
        drawPass(StencilOp::Incr, c, batchStart, batchCount);
        drawPass(StencilOp::Decr, 3 - c, batchStart, batchCount);
        batchStart += batchCount;
        batchCount = 0;
    }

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
    // Outside the box the stencil test fails everywhere: the quad would only cost time there.
    if (!stencilBox_.Empty()) {
        PlaceQuad();
        render->DrawIndexed(quad_, 0, static_cast<int>(quadCorners_.size()), nullptr, 0, 0);
    }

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
    if (tlIsSuspended() != 0 || shadows == nullptr || shadows->IsEnabled() == 0) return;
    shadows->AddModel(model, mode, translate);
}

void tlSetShadowModelHook(TlShadowModelHook hook) {
    if (g_tevraShadowMgr != nullptr) g_tevraShadowMgr->SetModelHook(hook);
}

void tlSetShadowClippingSource(TlClippingFlagReader reader) { g_clippingReader = reader; }
