#pragma once
// The game's 2D layer: sprites and 2D polygons queued in any order during the frame, each
// with a depth, in the 640 x 480 design space scaled to the device; at the flush they are
// sorted back to front, runs with the same texture merged into batches and drawn with
// vertex format 0 after the 3D scene.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"
#include "game/engine/base/ZeroedArray.h"
#include "game/engine/rendercore/RenderTypes.h"

// Filled by the game for tlDrawSprite (88 bytes).
struct TlSprite {
    int32_t textureSlot;
    float x, y; // design-space position of the anchor point
    float depth;
    float scaleX, scaleY;
    float u0, v0, u1, v1;
    TlAngle angle; // 65536 per turn; 0 means no rotation
    float alpha;
    int32_t reserved; // not read (the font code writes -1)
    uint32_t flags;
    TlColor cornerColours[4]; // read only with TL_SPRITE_CORNER_COLOURS
    TlColor cornerOffsets[4];
};
static_assert(sizeof(TlSprite) == 88, "TlSprite is the game's 88-byte record");
static_assert(offsetof(TlSprite, angle) == 40 && offsetof(TlSprite, flags) == 52 &&
                  offsetof(TlSprite, cornerColours) == 56 && offsetof(TlSprite, cornerOffsets) == 72,
              "TlSprite field offsets");

enum TlSpriteFlags : uint32_t {
    TL_SPRITE_ANCHOR_MASK = 0xFu,
    TL_SPRITE_SWAP_U = 1u << 4,
    TL_SPRITE_SWAP_V = 1u << 5,
    TL_SPRITE_MODEL_COLOUR = 1u << 13,
    TL_SPRITE_CORNER_COLOURS = 1u << 17,
    TL_SPRITE_NEAREST = 1u << 18,
};

// One vertex of tlDrawPolygon2D (16 bytes).
struct TlPolygon2DVertex {
    float x, y, depth;
    TlColor colour;
};
static_assert(sizeof(TlPolygon2DVertex) == 16, "TlPolygon2DVertex is a 16-byte record");

// The queue's staging record; the first vertex of an entry carries the entry's fields.
struct TevraSpriteVertex {
    int32_t textureSlot; // -1 for polygons
    float x, y;
    float depth; // already divided by the depth divisor
    TlColor colour;
    TlColor offset;
    float u, v;
    int32_t vertexCount;
    uint32_t flags;
    double sortKey;
};
static_assert(sizeof(TevraSpriteVertex) == 48, "the staging record is 48 bytes");

// Vertex format 0, as uploaded (28 bytes).
struct TevraSpriteGpuVertex {
    float x, y, z;
    TlColor colour;
    TlColor offset;
    float u, v;
};
static_assert(sizeof(TevraSpriteGpuVertex) == 28, "the stride of vertex format 0");

struct TevraSpriteBatch {
    Quelm::RenderCore::Texture* texture = nullptr;
    Quelm::RenderCore::SamplerState sampler;
    int firstIndex = 0;
    int indexCount = 0;
    double sortKey = 0.0;
};

class TevraSpriteMgr {
public:
    static constexpr int kMaxSprites = 1200;
    static constexpr int kMaxVertices = 4800;
    static constexpr int kMaxIndices = 7200;
    static constexpr float kDepthDivisor = 502.0f;
    // Entries whose key is at most this are drawn without the depth test.
    static constexpr double kNoDepthTestKey = 0.1;

    TevraSpriteMgr();
    ~TevraSpriteMgr();
    TevraSpriteMgr(const TevraSpriteMgr&) = delete;
    TevraSpriteMgr& operator=(const TevraSpriteMgr&) = delete;

    // 1 queued; 0 for a slot without texture or a full queue.
    int AddSprite(const TlSprite& sprite);
    // The count when queued; 0 for no vertices or no room.
    int AddPolygon(int count, const TlPolygon2DVertex* vertices);
    void Clear();
    void Flush();
    void CreateBuffers();

    void SetScale(float x, float y) {
        scaleX_ = x;
        scaleY_ = y;
    }
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    int GetEntryCount() const { return static_cast<int>(entries_.size()); }
    int GetVertexCount() const { return vertexCount_; }
    // The entry's staging vertices (the first carries the entry's fields); null for an index
    // out of range.
    const TevraSpriteVertex* GetEntry(int index) const;
    bool HasBuffers() const { return vertexBuffer_ != nullptr && indexBuffer_ != nullptr; }

    // The last flush's batches and GPU-side arrays, for tests.
    const std::vector<TevraSpriteBatch>& GetBatches() const { return batches_; }
    const std::vector<TevraSpriteGpuVertex>& GetGpuVertices() const { return gpuVertices_; }
    const std::vector<uint16_t>& GetIndices() const { return indices_; }
    Quelm::RenderCore::VertexBuffer* GetVertexBuffer() const { return vertexBuffer_; }
    Quelm::RenderCore::IndexBuffer* GetIndexBuffer() const { return indexBuffer_; }

private:
    // False when the frame's 2D drawing is dropped (a failed buffer lock).
    bool BuildBatches();
    TevraSpriteVertex* Reserve(int count);
    double SortKey(float depth) const;

    Quelm::Base::ZeroedArray<TevraSpriteVertex> staging_;
    int vertexCount_ = 0;
    int indexCount_ = 0; // what the queued entries will need
    std::vector<TevraSpriteVertex*> entries_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;

    std::vector<TevraSpriteGpuVertex> gpuVertices_;
    std::vector<uint16_t> indices_;
    std::vector<TevraSpriteBatch> batches_;
    // Without GPU buffers: the batches' triangles expanded in memory.
    std::vector<TevraSpriteGpuVertex> expanded_;
    Quelm::RenderCore::VertexBuffer* vertexBuffer_ = nullptr;
    Quelm::RenderCore::IndexBuffer* indexBuffer_ = nullptr;
};

// Published by the graphics manager (null without one).
extern TevraSpriteMgr* g_tevraSpriteMgr;

int tlDrawSprite(const TlSprite* sprite);
int tlDrawPolygon2D(int count, const TlPolygon2DVertex* vertices);
// The two words the game passes are ignored.
void tlClearSprites(int, int);
void tlFlushSprites();
int tlGetSpriteCount();
void tlInitDrawBuffers(void* area, int count0, int count1);
void* tlInitSprites(void* area, int count);
int tlCreateSpriteTexture(void* area, int slot, int width, int height);
