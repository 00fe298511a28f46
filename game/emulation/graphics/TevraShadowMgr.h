#pragma once
// Stencil shadows: the game's shadow models (console model images) become shadow volumes,
// queued with the matrices in force, counted into the stencil buffer once per frame between
// the opaque models and the lines, and the stencilled area of the screen is darkened.
#include <cstdint>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

namespace Quelm::RenderCore {
class VertexBuffer;
}

// Asked for volumes queued with a non-zero mode: (model address as the game passed it,
// the volume's invert flag to set).
using TlShadowModelHook = void (*)(uintptr_t model, uint8_t* invert);

struct TevraShadowVolume {
    TlMatrix model;
    TlMatrix projection;
    int cull = 0;          // 0 or 2: bit 1 of the last strip's flags
    uint8_t depthMode = 0; // the mode of tlDrawShadow
    uint8_t invert = 0;    // set by the hook
    int first = 0;         // first staged position
    int count = 0;
};

class TevraShadowMgr {
public:
    static constexpr int kMaxPositions = 5000;
    // A batch may end at this position at most.
    static constexpr int kLastBatchEnd = 4999;
    // Positions of one strip record at most.
    static constexpr int kMaxStripVertices = 5000;

    TevraShadowMgr();
    ~TevraShadowMgr();
    TevraShadowMgr(const TevraShadowMgr&) = delete;
    TevraShadowMgr& operator=(const TevraShadowMgr&) = delete;

    // The full-screen quad and the dynamic position buffer, once.
    void CreateBuffers();
    // Builds the volume of the shadow model at address (see tlDrawShadow) and queues it.
    // 1 when a volume was queued, 0 when not.
    int AddModel(uintptr_t address, int mode, int translate);
    void Draw();
    void ClearVolumes();

    void SetEnabled(int flag) { enabled_ = flag; }
    int IsEnabled() const { return enabled_; }
    void SetDarkness(int darkness) { darkness_ = darkness; }
    int GetDarkness() const { return darkness_; }
    void SetModelHook(TlShadowModelHook hook) { hook_ = hook; }
    TlShadowModelHook GetModelHook() const { return hook_; }

    const std::vector<TevraShadowVolume>& GetVolumes() const { return volumes_; }
    const std::vector<TlVector>& GetStaging() const { return staging_; }
    bool HasBuffers() const { return quad_ != nullptr; }
    Quelm::RenderCore::VertexBuffer* GetQuadBuffer() const { return quad_; }
    Quelm::RenderCore::VertexBuffer* GetPositionBuffer() const { return positions_; }

private:
    void Upload();
    void DestroyBuffers();

    int enabled_ = 1;
    int darkness_ = 0;
    Quelm::RenderCore::VertexBuffer* quad_ = nullptr;
    Quelm::RenderCore::VertexBuffer* positions_ = nullptr;
    std::vector<TlVector> staging_;
    std::vector<TlVector> strip_; // one strip record's vertices, kept between models
    std::vector<TevraShadowVolume> volumes_;
    std::vector<uint8_t> eyeInside_; // by volume, for the flush that draws them
    TlMatrix view_;
    TlShadowModelHook hook_ = nullptr;
};

// Published by the graphics manager (null without one).
extern TevraShadowMgr* g_tevraShadowMgr;

void tlInitShadow(int darkness);
void tlSetShadowEnable(int flag);
void tlDrawShadow(uintptr_t model, int mode, int translate);
void tlSetShadowModelHook(TlShadowModelHook hook);

// The clipping flag of the model manager decides whether a volume is tested against the
// frustum first; the model manager hands in its reader (1, its initial value, without one).
using TlClippingFlagReader = int (*)();
void tlSetShadowClippingSource(TlClippingFlagReader reader);
