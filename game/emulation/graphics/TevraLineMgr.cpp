/*
 * Queues coloured line strips and later expands them into one vertex list for the render device.
 * QueueLineList reads the caller's list and opens a strip per entry with BeginStrip, which freezes
 * the matrices, width and blend of that moment, then fills it through AddPoint. Draw runs
 * BuildGeometry over the whole queue, draws the strips of the requested pass and ends in Reset, so
 * queued strips and line settings last until the next Draw or reset. Width and blend therefore
 * have to be set before the strips they are meant for.
 */
#include "game/emulation/graphics/TevraLineMgr.h"

#include <algorithm>

#include "game/emulation/graphics/TevraDataView.h"
#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/tlSystem.h"

using namespace Quelm::RenderCore;

TevraLineMgr* g_tevraLineMgr = nullptr;

namespace {

using namespace TevraDraw;

// int(width x 4), truncated; a width too small (or not a number) gives no copy, and one
// too large is held below the staging capacity before it can overflow the conversion.
int CopiesOf(float width) {
    // The default width 2.0 gives 8 copies and 0.3 gives 1, while 0.2 comes to 0.8 and gives none.
    // The test is written as a negation so that a NaN fails it too.
    const float w = width * 4.0f;
    if (!(w >= 1.0f)) return 0;
    if (w >= static_cast<float>(TevraLineMgr::kCapacity)) return TevraLineMgr::kCapacity;
    return static_cast<int>(w);
}

} // namespace

// The strips are allocated once and reused; BeginStrip overwrites the settings and counts of an
// old record, and its stale points lie beyond pointCount.
TevraLineMgr::TevraLineMgr() : strips_(new TevraLineStrip[kMaxStrips]) {}

TevraLineMgr::~TevraLineMgr() = default;

void TevraLineMgr::ResetState() {
    width_ = kDefaultWidth;
    auxValue_ = kDefaultAuxValue;
    srcBlend_ = kDefaultSrcBlend;
    destBlend_ = kDefaultDestBlend;
    capacity_ = kCapacity;
}

void TevraLineMgr::Reset() {
    stripCount_ = 0;
    ResetState();
}

// Reserving the full capacity up front keeps the push_backs in BuildGeometry from reallocating
// during a frame.
void TevraLineMgr::CreateBuffers() { staging_.reserve(kCapacity); }

const TevraLineStrip* TevraLineMgr::GetStrip(int index) const {
    return index >= 0 && index < stripCount_ ? &strips_[index] : nullptr;
}

// The matrices are copied, not referenced, because the stacks will have moved on by the time Draw
// runs. Without a matrix manager identities are stored. segmentCount is kept unchecked and is
// limited to the points present in BuildGeometry.
int TevraLineMgr::BeginStrip(int segmentCount, int useView, int pass) {
    if (stripCount_ >= kMaxStrips) return -1;
    TevraLineStrip& s = strips_[stripCount_++];
    s.width = width_;
    s.srcBlend = srcBlend_;
    s.destBlend = destBlend_;
    TevraMatrixMgr* matrices = g_tevraMatrixMgr;
    s.model = TopOr(matrices != nullptr ? matrices->ModelTop() : nullptr);
    s.projection = TopOr(matrices != nullptr ? matrices->ProjectionTop() : nullptr);
    s.useView = static_cast<uint8_t>(useView != 0 ? 1 : 0);
    s.view = s.useView != 0 ? TopOr(matrices != nullptr ? matrices->ViewTop() : nullptr) : TlMatrixIdentity();
    s.pass = static_cast<uint8_t>(pass);
    s.pointCount = 0;
    s.segmentCount = segmentCount;
    s.firstVertex = 0;
    s.vertexCount = 0;
    return 1;
}

int TevraLineMgr::AddPoint(float x, float y, float z, TlColor colour) {
    if (stripCount_ == 0) return -1;
    TevraLineStrip& s = strips_[stripCount_ - 1];
    if (s.pointCount >= TevraLineStrip::kMaxPoints) return -1;
    s.points[s.pointCount++] = {x, y, z, colour};
    return 1;
}

// Changes the queued points as it goes, so it must run once per queue: a second run would start
// from the raised positions. A strip of 3 segments at width 2.0 takes 2 x 3 x 8 = 48 vertices.
void TevraLineMgr::BuildGeometry() {
    staging_.clear();
    bool full = false;
    for (int i = 0; i < stripCount_; ++i) {
        TevraLineStrip& s = strips_[i];
        s.firstVertex = static_cast<int>(staging_.size());
        // A strip whose entry failed part-way holds fewer points than its n promises; its
        // segments end at the last point it has rather than reading past the record.
        const int segments = std::max(0, std::min(s.segmentCount, s.pointCount - 1));
        const int copies = CopiesOf(s.width);
        const int64_t count = int64_t{2} * segments * copies;
        if (full || static_cast<int64_t>(staging_.size()) + count > capacity_) {
            s.vertexCount = 0;
            // Once a strip does not fit, the later ones are dropped too, even those that would
            // have fitted.
            full = true;
            continue;
        }
        s.vertexCount = static_cast<int>(count);
        for (int r = 0; r < copies; ++r) {
            for (int j = 0; j < segments; ++j) {
                staging_.push_back(s.points[j]);
                staging_.push_back(s.points[j + 1]);
            }
            // Raised after the copy is staged, so the first copy lies at the original height and
            // the eighth 0.21 above it.
            for (int k = 0; k < s.pointCount; ++k) s.points[k].y += kCopyRise;
        }
    }
}

void TevraLineMgr::Draw(int pass) {
    if (stripCount_ == 0) return;
    BuildGeometry();
    if (TevraRenderImpl* render = g_tevraRender) {
        render->SetVertexFormat(TEVRA_VF_LINE);
        render->SetRenderState(static_cast<int>(RenderState::AlphaBlendEnable), pass);
        render->SetTextureEnable(0);
        render->SetTexture(0, nullptr, kNoTextureSampler);
        render->SetAlpha(1.0f);
        const TlMatrix identity = TlMatrixIdentity();
        for (int i = 0; i < stripCount_; ++i) {
            const TevraLineStrip& s = strips_[i];
            if (s.pass != pass) continue;
            if (s.firstVertex + s.vertexCount >= capacity_) break;
            if (s.vertexCount == 0) continue;
            // The blend factors matter only with blending on, which pass itself switches above.
            if (pass != 0) {
                render->SetRenderState(static_cast<int>(RenderState::SrcBlend), s.srcBlend);
                render->SetRenderState(static_cast<int>(RenderState::DestBlend), s.destBlend);
            }
            render->SetModelMatrix(s.model);
            render->SetProjectionMatrix(s.projection);
            render->SetViewMatrix(s.useView != 0 ? s.view : identity);
            // A strip that has vertices has at least two points, so points[0] is filled here.
            render->SetMaterialColor(s.points[0].colour);
            render->DrawUser(PrimitiveType::LineList, s.vertexCount / 2, staging_.data() + s.firstVertex,
                             static_cast<int>(sizeof(TevraLineVertex)));
        }
    }
    // Runs without a render device as well, so the queue cannot pile up over frames.
    Reset();
}

// ---------------------------------------------------------------- entry points

namespace {

// A null list or a suspended library counts as success with nothing queued. On -1 the strips read
// so far stay queued, including the one that was being filled.
int QueueLineList(const TlLineList* list, int useView) {
    if (tlIsSuspended() != 0 || list == nullptr) return 1;
    TevraLineMgr* lines = g_tevraLineMgr;
    if (lines == nullptr) return -1;
    const TevraDataView data = TevraDataView::Of(list);
    size_t offset = 0;
    for (;;) {
        if (!data.Has(offset, 4)) return -1;
        const int32_t n = data.I32(offset);
        if (n <= 0) return 1;
        if (!data.Has(offset + 4, 4)) return -1;
        const TlColor colour = data.U32(offset + 4);
        if (lines->BeginStrip(n, useView, 1) < 0) return -1;
        // Past n and the colour. An entry with n = 2 takes 8 + 3 x 12 = 44 bytes, and the next n
        // is read right after it.
        offset += 8;
        // n + 1 points; the 49th fails before an n that overstates the list is read on.
        for (int64_t k = 0; k <= n; ++k) {
            if (!data.Has(offset, 12)) return -1;
            if (lines->AddPoint(data.F32(offset), data.F32(offset + 4), data.F32(offset + 8), colour) < 0) return -1;
            offset += 12;
        }
    }
}

} // namespace

void tlSetLineWidth(float width) {
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->SetWidth(width);
}

void tlSetLineBlend(int src, int dest) {
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->SetBlend(src, dest);
}

void tlSetLineAuxValue(float value) {
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->SetAuxValue(value);
}

void tlResetLines(int, int) {
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->Reset();
}

int tlDrawLineStrips(const TlLineList* list) { return QueueLineList(list, 1); }

int tlDrawLineStripsNoView(const TlLineList* list) { return QueueLineList(list, 0); }
