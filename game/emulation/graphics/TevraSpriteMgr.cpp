/*
 * Queues the 2D sprites and polygons of a frame and draws them back to front in one flush. Adding
 * an entry writes its vertices into a shared staging table and keeps a pointer to the first, which
 * also carries the entry's vertex count, flags, texture slot and sort key. The flush sorts those
 * pointers, turns the entries into indexed triangles, empties the queue, and merges neighbours of
 * equal texture and sampler into one draw. Without GPU buffers it draws the same triangles from
 * memory. The tl functions at the end forward to the global manager.
 */
#include "game/emulation/graphics/TevraSpriteMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/base/Profiler.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/hostlink/AssetMisses.h"

using namespace Quelm::RenderCore;

TevraSpriteMgr* g_tevraSpriteMgr = nullptr;

namespace {

// Per anchor: the x range (0: 0..w, 1: -w/2..w/2, 2: -w..0) and the y range (alike with h).
constexpr uint8_t kAnchorX[16] = {0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2};
// Both tables are read with the same anchor index: 10 gives kinds 1 and 1, which centres the
// sprite on its point, and 15 gives 2 and 2, which puts the whole sprite at negative offsets from
// it.
constexpr uint8_t kAnchorY[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2};

// Offsets are relative to the anchor point and not yet scaled: a size of 64 gives -32..32 for kind
// 1, -64..0 for kind 2 and 0..64 otherwise.
void Range(int kind, float size, float* low, float* high) {
    switch (kind) {
    case 1:
        *low = -size / 2.0f;
        *high = size / 2.0f;
        break;
    case 2:
        *low = -size;
        *high = 0.0f;
        break;
    default:
        *low = 0.0f;
        *high = size;
        break;
    }
}

using namespace TevraDraw;

Texture* TextureOf(int index) {
    TevraTextureSlot* slot = SlotOf(index);
    return slot != nullptr ? slot->texture : nullptr;
}

// The frame probe takes screen pixels: the vertices through the screen matrix (row
// vectors) onto the render's size.
void ProbeQueued(const TevraSpriteVertex* v, int count, int placeholder, int textureWidth = 0, int textureHeight = 0,
                 int textureSlot = -1, const float* uv = nullptr) {
    const TevraRenderImpl* render = g_tevraRender;
    if (render == nullptr || count <= 0) return;
    const TlMatrix& m = render->GetScreenMatrix();
    const float w = float(render->GetWidth()), h = float(render->GetHeight());
    std::vector<float> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float cx = v[i].x * m.m[0] + v[i].y * m.m[4] + m.m[12];
        const float cy = v[i].x * m.m[1] + v[i].y * m.m[5] + m.m[13];
        // Clip x of -1..1 becomes 0..w. The y below is flipped because screen rows grow downwards:
        // cy 1 gives row 0 and cy -1 gives h.
        xs[size_t(i)] = (cx + 1.0f) / 2.0f * w;
        ys[size_t(i)] = (1.0f - cy) / 2.0f * h;
    }
    // The first vertex speaks for the whole entry: its depth, and the top byte of its colour
    // scaled to 0..1.
    tlProbeQueued(xs.data(), ys.data(), count, placeholder, v[0].depth, float(v[0].colour >> 24) / 255.0f, w, h,
                  textureWidth, textureHeight, textureSlot, uv);
}

// Vertices form a strip, so each one after the second adds a triangle: 4 vertices give 2. An entry
// of 1 or 2 vertices takes queue room but yields no triangle.
int TrianglesOf(int vertexCount) { return vertexCount >= 3 ? vertexCount - 2 : 0; }

} // namespace

// The staging table is sized for the fullest frame; a zeroed table takes memory only for the
// vertices frames actually write.
TevraSpriteMgr::TevraSpriteMgr() : staging_(kMaxVertices) { entries_.reserve(kMaxSprites); }

TevraSpriteMgr::~TevraSpriteMgr() {
    delete vertexBuffer_;
    delete indexBuffer_;
}

const TevraSpriteVertex* TevraSpriteMgr::GetEntry(int index) const {
    return index >= 0 && index < GetEntryCount() ? entries_[static_cast<size_t>(index)] : nullptr;
}

// Each buffer is tested on its own and its member is set only after a successful Create, so
// calling this again retries just what is still absent.
void TevraSpriteMgr::CreateBuffers() {
    gpuVertices_.reserve(kMaxVertices);
    indices_.reserve(kMaxIndices);
    batches_.reserve(kMaxSprites);
    if (vertexBuffer_ == nullptr) {
        auto* vb = new VertexBuffer();
        if (vb->Create(PrimitiveType::TriangleList, nullptr, kMaxVertices, sizeof(TevraSpriteGpuVertex), 1)) {
            vertexBuffer_ = vb;
        } else {
            delete vb;
        }
    }
    if (indexBuffer_ == nullptr) {
        auto* ib = new IndexBuffer();
        // Two bytes per index are enough, as the 4800 vertices of a full queue stay well below
        // 65536.
        if (ib->Create(nullptr, kMaxIndices, 2, 1)) {
            indexBuffer_ = ib;
        } else {
            delete ib;
        }
    }
}

// The staging room for one entry of count vertices, or null when the frame's queue is full:
// its 4800 vertices, 1200 entries or the 7200 indices the GPU buffer holds.
TevraSpriteVertex* TevraSpriteMgr::Reserve(int count) {
    // Comparing with the room left, rather than adding to the vertices in use, keeps a huge count
    // from overflowing. It also keeps the index sum below within range.
    if (count < 1 || count > kMaxVertices - vertexCount_) return nullptr;
    if (entries_.size() >= static_cast<size_t>(kMaxSprites)) return nullptr;
    // This limit can bite first: a lone polygon of 2402 vertices needs exactly 3 * 2400 = 7200
    // indices, and one vertex more is refused although the staging table has room.
    if (3 * TrianglesOf(count) > kMaxIndices - indexCount_) return nullptr;
    // Nothing is booked here. The caller advances the counters once its entry is written, and
    // until then another call would hand out the same room.
    return staging_.get() + vertexCount_;
}

// Each entry already queued lowers the key by 1e-11, so the third entry at depth 0.5 gets
// 0.49999999998. A float could not hold that step. Even 1200 entries shift the key by only about
// 1.2e-8, which leaves the depth itself to decide in ordinary cases.
double TevraSpriteMgr::SortKey(float depth) const {
    return static_cast<double>(depth) - static_cast<double>(entries_.size()) / 100000000000.0;
}

// Returns 1 when the sprite is queued, and 0 when its slot has no texture or the queue is full.
int TevraSpriteMgr::AddSprite(const TlSprite& sprite) {
    TevraTextureSlot* slot = SlotOf(sprite.textureSlot);
    if (slot == nullptr || slot->texture == nullptr) {
        zv::assets::NoteAssetMiss(zv::assets::AssetKind::Picture, "texture slot " + std::to_string(sprite.textureSlot));
        return 0;
    }
    TevraSpriteVertex* v = Reserve(4);
    if (v == nullptr) return 0;

    const uint32_t flags = sprite.flags;
    const int anchor = static_cast<int>(flags & TL_SPRITE_ANCHOR_MASK);
    float x0, x1, y0, y1;
    Range(kAnchorX[anchor], static_cast<float>(slot->width), &x0, &x1);
    Range(kAnchorY[anchor], static_cast<float>(slot->height), &y0, &y1);
    // Corners 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom.
    const float cornerX[4] = {x0, x0, x1, x1};
    // The corners are in strip order, which BuildBatches relies on: they become the triangles 0,
    // 1, 2 and 2, 1, 3.
    const float cornerY[4] = {y0, y1, y0, y1};

    float c = 1.0f, s = 0.0f;
    const bool rotated = sprite.angle != 0;
    if (rotated) {
        // Subtracting from zero in unsigned arithmetic negates the angle by wraparound, so no
        // value overflows.
        const float t = TlAngleToRadians(static_cast<TlAngle>(0u - static_cast<uint32_t>(sprite.angle)));
        c = std::cos(t);
        s = std::sin(t);
    }
    const float shift = tlGetSystemParams().offset;
    const float depth = sprite.depth / kDepthDivisor;

    TlColor colour[4];
    TlColor offset[4] = {0, 0, 0, 0};
    // The model colour wins when both flags are set. Only the corner colour case fills in offsets,
    // and it ignores the sprite's alpha because the corner colours are copied as they are.
    if ((flags & TL_SPRITE_MODEL_COLOUR) != 0) {
        const float* rgb = g_tevraModelMgr != nullptr ? g_tevraModelMgr->GetColor() : nullptr;
        const float white[3] = {1.0f, 1.0f, 1.0f};
        if (rgb == nullptr) rgb = white;
        const TlColor tinted = tlMakeColor(rgb[0], rgb[1], rgb[2], sprite.alpha);
        std::fill(colour, colour + 4, tinted);
    } else if ((flags & TL_SPRITE_CORNER_COLOURS) != 0) {
        std::copy(sprite.cornerColours, sprite.cornerColours + 4, colour);
        std::copy(sprite.cornerOffsets, sprite.cornerOffsets + 4, offset);
    } else {
        std::fill(colour, colour + 4, tlMakeColor(1.0f, 1.0f, 1.0f, sprite.alpha));
    }

    const bool swapU = (flags & TL_SPRITE_SWAP_U) != 0;
    const bool swapV = (flags & TL_SPRITE_SWAP_V) != 0;
    const float left = swapU ? sprite.u1 : sprite.u0, right = swapU ? sprite.u0 : sprite.u1;
    // V is turned over as well as swapped: v0 = 0 and v1 = 1 give top 1 and bottom 0, and with the
    // swap flag top 0 and bottom 1.
    const float top = 1.0f - (swapV ? sprite.v1 : sprite.v0), bottom = 1.0f - (swapV ? sprite.v0 : sprite.v1);
    const float cornerU[4] = {left, left, right, right};
    const float cornerV[4] = {top, bottom, top, bottom};

    // Must be taken before the entry is pushed, since the key depends on the number of entries
    // queued so far.
    const double key = SortKey(depth);
    for (int i = 0; i < 4; ++i) {
        // Scaling comes before rotation, so a sprite with unequal scales turns as a rigid
        // rectangle about its anchor point. A width of 64 with anchor kind 1 and scaleX 2 spans
        // -64..64 before it turns.
        float ox = cornerX[i] * sprite.scaleX;
        float oy = cornerY[i] * sprite.scaleY;
        if (rotated) {
            const float rx = ox * c - oy * s;
            const float ry = ox * s + oy * c;
            ox = rx;
            oy = ry;
        }
        TevraSpriteVertex& out = v[i];
        out.textureSlot = sprite.textureSlot;
        out.x = (sprite.x + ox - shift) * scaleX_;
        out.y = (sprite.y + oy - shift) * scaleY_;
        out.depth = depth;
        out.colour = colour[i];
        out.offset = offset[i];
        out.u = cornerU[i];
        out.v = cornerV[i];
        out.vertexCount = 4;
        out.flags = flags;
        out.sortKey = key;
    }
    if (tlProbeEnabled()) {
        const Texture* texture = TextureOf(sprite.textureSlot);
        // The probe is given the sprite's own coordinates, before the swaps and the turning over
        // of v.
        const float uv[4] = {sprite.u0, sprite.v0, sprite.u1, sprite.v1};
        ProbeQueued(v, 4, texture != nullptr ? texture->GetKitPlaceholder() : -1,
                    texture != nullptr ? texture->GetWidth() : 0, texture != nullptr ? texture->GetHeight() : 0,
                    sprite.textureSlot, uv);
    }
    // Only now does the entry count: the pointer and both counters must advance together, by 4
    // vertices and 3 * 2 indices, or Reserve would misjudge the room left.
    entries_.push_back(v);
    vertexCount_ += 4;
    indexCount_ += 6;
    return 1;
}

// Takes the vertices in strip order and returns count when queued, otherwise 0.
int TevraSpriteMgr::AddPolygon(int count, const TlPolygon2DVertex* vertices) {
    if (vertices == nullptr) return 0;
    TevraSpriteVertex* v = Reserve(count);
    if (v == nullptr) return 0;
    const float shift = tlGetSystemParams().offset;
    // Reserve has refused counts below 1, so a first vertex exists. Its depth alone places the
    // polygon in the order, while each vertex keeps its own depth for the depth test.
    const double key = SortKey(vertices[0].depth / kDepthDivisor);
    for (int i = 0; i < count; ++i) {
        TevraSpriteVertex& out = v[i];
        out.textureSlot = -1;
        out.x = (vertices[i].x - shift) * scaleX_;
        out.y = (vertices[i].y - shift) * scaleY_;
        out.depth = vertices[i].depth / kDepthDivisor;
        out.colour = vertices[i].colour;
        out.offset = 0;
        out.u = 0.0f;
        out.v = 0.0f;
        out.vertexCount = count;
        out.flags = 0;
        out.sortKey = key;
    }
    if (tlProbeEnabled()) ProbeQueued(v, count, -1);
    entries_.push_back(v);
    vertexCount_ += count;
    indexCount_ += 3 * TrianglesOf(count);
    return count;
}

// The staged vertices stay in the table and are overwritten by later entries, so pointers from
// GetEntry should not be kept past this call.
void TevraSpriteMgr::Clear() {
    entries_.clear();
    vertexCount_ = 0;
    indexCount_ = 0;
}

// Returns false only when an upload fails. An empty queue is a success that leaves no batches.
bool TevraSpriteMgr::BuildBatches() {
    batches_.clear();
    gpuVertices_.clear();
    indices_.clear();
    expanded_.clear();
    if (entries_.empty()) return true;

    // Farther entries first; of two at one depth the one queued first has the larger key.
    std::vector<TevraSpriteVertex*> order(entries_);
    // Only pointers move. The vertices of an entry stay side by side in the staging table, so e[j]
    // below remains valid after sorting.
    std::stable_sort(order.begin(), order.end(),
                     [](const TevraSpriteVertex* a, const TevraSpriteVertex* b) { return a->sortKey > b->sortKey; });

    for (const TevraSpriteVertex* e : order) {
        const int count = e->vertexCount;
        TevraSpriteBatch batch;
        // The slot is resolved at flush time, so an entry is drawn with the texture its slot holds
        // now, not the one it held when queued.
        batch.texture = TextureOf(e->textureSlot);
        const int filter = (e->flags & TL_SPRITE_NEAREST) != 0 ? FilterNone : FilterLinear;
        batch.sampler = {filter, filter, FilterLinear, AddressClamp, AddressClamp, AddressClamp, 0};
        batch.firstIndex = static_cast<int>(indices_.size());
        batch.sortKey = e->sortKey;
        for (int j = 0; j < count; ++j) {
            const TevraSpriteVertex& v = e[j];
            gpuVertices_.push_back({v.x, v.y, v.depth, v.colour, v.offset, v.u, v.v});
            if (j < 2) continue;
            const auto d = static_cast<uint16_t>(gpuVertices_.size() - 1);
            // Every second triangle swaps its first two indices so that all keep the same winding.
            // Five vertices starting at 0 give (0, 1, 2), (2, 1, 3) and (2, 3, 4).
            if ((j & 1) == 0) {
                indices_.insert(indices_.end(), {uint16_t(d - 2), uint16_t(d - 1), d});
            } else {
                indices_.insert(indices_.end(), {uint16_t(d - 1), uint16_t(d - 2), d});
            }
        }
        batch.indexCount = 3 * TrianglesOf(count);
        batches_.push_back(batch);
    }
    // The vertices have been copied by now, and clearing before the upload means a failed one does
    // not leave old entries to the next frame.
    Clear();

    // Writing out one vertex per index lets firstIndex and indexCount serve unchanged as vertex
    // positions in expanded_.
    if (!HasBuffers()) {
        expanded_.reserve(indices_.size());
        for (uint16_t i : indices_) expanded_.push_back(gpuVertices_[i]);
        return true;
    }
    // Locked from the start with flags 1: the unlock respecifies the buffer with exactly the
    // bytes of this flush rather than writing them into the storage the last frame drew from.
    auto upload = [](auto* buffer, const void* data, size_t bytes) {
        if (bytes == 0) return true;
        void* out = nullptr;
        if (!buffer->Lock(&out, 0, static_cast<int>(bytes), 1) || out == nullptr) {
            buffer->Unlock();
            return false;
        }
        std::memcpy(out, data, bytes);
        buffer->Unlock();
        return true;
    };
    if (!upload(vertexBuffer_, gpuVertices_.data(), gpuVertices_.size() * sizeof(TevraSpriteGpuVertex)) ||
        !upload(indexBuffer_, indices_.data(), indices_.size() * sizeof(uint16_t))) {
        batches_.clear();
        return false;
    }
    return true;
}

void TevraSpriteMgr::Flush() {
    TlProfileSample sample = {&tlGetProfileTimes()[TL_PROFILE_SPRITES], nullptr,
                              Quelm::Base::SimpleProfiler::GetAbsoluteTime()};
    // Built before the renderer is checked, so the queue is emptied even when nothing can be
    // drawn.
    const bool built = BuildBatches();
    TevraRenderImpl* render = g_tevraRender;
    if (!built || batches_.empty() || render == nullptr) {
        tlProfileSampleEnd(&sample);
        return;
    }
    render->SetVertexFormat(TEVRA_VF_SPRITE);
    render->SetTextureEnable(0);
    render->SetLightingEnable(0);
    State(render, RenderState::Kept1, 1);
    State(render, RenderState::Kept0, 2);
    State(render, RenderState::CullMode, CullNone);
    State(render, RenderState::ZEnable, 1);
    // Sprites are tested against the depth already in the buffer but leave none of their own, so
    // among themselves the sorted order decides what covers what.
    State(render, RenderState::ZWriteEnable, 0);
    State(render, RenderState::ZFunc, static_cast<int>(CompareFunc::LessEqual));
    State(render, RenderState::AlphaBlendEnable, 1);
    State(render, RenderState::SrcBlend, static_cast<int>(BlendFactor::SrcAlpha));
    State(render, RenderState::DestBlend, static_cast<int>(BlendFactor::InvSrcAlpha));
    State(render, RenderState::AlphaTestEnable, 0);

    bool depthTest = true;
    const size_t n = batches_.size();
    for (size_t i = 0; i < n;) {
        // Only neighbours are merged, because blending depends on the order: textures A, A, B, A
        // take three draws, not two.
        size_t j = i;
        while (j + 1 < n && batches_[j + 1].texture == batches_[i].texture &&
               batches_[j + 1].sampler == batches_[i].sampler)
            ++j;
        const int first = batches_[i].firstIndex;
        // Batches lie end to end in the index list, so a run starting at 0 whose last batch starts
        // at 12 with 6 indices covers 18.
        const int count = batches_[j].firstIndex + batches_[j].indexCount - first;
        // Keys only fall from here on, so the test is switched off once and stays off. The last
        // batch of the run has its smallest key, so a run that crosses the limit is drawn wholly
        // without the depth test.
        if (depthTest && batches_[j].sortKey <= kNoDepthTestKey) {
            State(render, RenderState::ZEnable, 0);
            depthTest = false;
        }
        render->SetTexture(0, batches_[i].texture, batches_[i].sampler);
        if (count > 0) {
            if (HasBuffers()) {
                render->DrawIndexed(vertexBuffer_, 0, static_cast<int>(gpuVertices_.size()), indexBuffer_, first,
                                    count);
            } else {
                render->DrawUser(PrimitiveType::TriangleList, count / 3, expanded_.data() + first,
                                 sizeof(TevraSpriteGpuVertex));
            }
        }
        i = j + 1;
    }
    State(render, RenderState::ZEnable, 1);
    tlProfileSampleEnd(&sample);
}

// ---------------------------------------------------------------- entry points

int tlDrawSprite(const TlSprite* sprite) {
    // While suspended, the call reports success without queuing anything.
    if (tlIsSuspended() != 0) return 1;
    if (sprite == nullptr || g_tevraSpriteMgr == nullptr) return 0;
    return g_tevraSpriteMgr->AddSprite(*sprite);
}

int tlDrawPolygon2D(int count, const TlPolygon2DVertex* vertices) {
    if (tlIsSuspended() != 0) return count;
    if (g_tevraSpriteMgr == nullptr) return 0;
    return g_tevraSpriteMgr->AddPolygon(count, vertices);
}

// Drops whatever is queued without drawing it; both arguments are ignored.
void tlClearSprites(int, int) {
    if (g_tevraSpriteMgr != nullptr) g_tevraSpriteMgr->Clear();
}

void tlFlushSprites() {
    if (g_tevraSpriteMgr != nullptr) g_tevraSpriteMgr->Flush();
}

// Counts entries, not vertices: a polygon of any size is one, and after a flush the count is 0.
int tlGetSpriteCount() { return g_tevraSpriteMgr != nullptr ? g_tevraSpriteMgr->GetEntryCount() : 0; }

// The caller's area and counts are not used, since the managers create buffers of their own.
void tlInitDrawBuffers(void* /*area*/, int /*count0*/, int /*count1*/) {
    if (g_tevraSpriteMgr != nullptr) g_tevraSpriteMgr->CreateBuffers();
    if (g_tevraLineMgr != nullptr) g_tevraLineMgr->CreateBuffers();
}

// Takes nothing from the area and hands it back unchanged, so a caller that goes on from the
// returned address loses no room.
void* tlInitSprites(void* area, int /*count*/) { return area; }

int tlCreateSpriteTexture(void* /*area*/, int /*slot*/, int /*width*/, int /*height*/) { return 0; }
