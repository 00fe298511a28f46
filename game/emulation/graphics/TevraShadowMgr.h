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

// A rectangle of the screen in clip coordinates; empty while x0 > x1.
struct TevraClipBox {
    float x0 = -1.0f, y0 = -1.0f, x1 = 1.0f, y1 = 1.0f;
    bool Empty() const { return x0 > x1; }
    bool operator==(const TevraClipBox&) const = default;
};

// A point of the screen in clip coordinates.
struct TevraClipPoint {
    float x = 0.0f, y = 0.0f;
    bool operator==(const TevraClipPoint&) const = default;
};

class TevraShadowMgr {
public:
    static constexpr int kMaxPositions = 5000;
    // Corners of the darkening quad's outline at most; an outline with more is drawn as its box.
    static constexpr int kMaxOutlineCorners = 32;
    // A batch may end at this position at most.
    static constexpr int kLastBatchEnd = 4999;
    // Positions of one strip record at most.
    static constexpr int kMaxStripVertices = 5000;

    TevraShadowMgr();
    ~TevraShadowMgr();
    TevraShadowMgr(const TevraShadowMgr&) = delete;
    TevraShadowMgr& operator=(const TevraShadowMgr&) = delete;

    // The darkening quad's buffer (the whole screen until moved) and the dynamic position
    // buffer, once.
    void CreateBuffers();
    // Builds the volume of the shadow model at address (see tlDrawShadow) and queues it.
    // 1 when a volume was queued, 0 when not.
    int AddModel(uintptr_t address, int mode, int translate);
    void Draw();
    void ClearVolumes();
    // The stencil buffer was cleared: no volume has left counts anywhere on the screen.
    void StencilCleared();

    void SetEnabled(int flag) { enabled_ = flag; }
    int IsEnabled() const { return enabled_; }
    void SetDarkness(int darkness) { darkness_ = darkness; }
    int GetDarkness() const { return darkness_; }
    void SetModelHook(TlShadowModelHook hook) { hook_ = hook; }
    TlShadowModelHook GetModelHook() const { return hook_; }

    const std::vector<TevraShadowVolume>& GetVolumes() const { return volumes_; }
    const std::vector<TlVector>& GetStaging() const { return staging_; }
    // Where the volumes drawn since the stencil was last cleared may have left counts, in
    // clip coordinates; the darkening quad covers this box only.
    const TevraClipBox& GetStencilBox() const { return stencilBox_; }
    // The corners the darkening quad was last drawn with, in triangle-strip order: the box's
    // four, or the convex outline round the volumes' screen points when the box is not the
    // whole screen.
    const std::vector<TevraClipPoint>& GetQuadCorners() const { return quadCorners_; }
    bool HasBuffers() const { return quad_ != nullptr; }
    Quelm::RenderCore::VertexBuffer* GetQuadBuffer() const { return quad_; }
    Quelm::RenderCore::VertexBuffer* GetPositionBuffer() const { return positions_; }

private:
    void Upload();
    void DestroyBuffers();
    // Grows the stencil box by the screen rectangle of staged positions [first, first+count)
    // under the matrix the volume program is given.
    void AddToStencilBox(const TlMatrix& wvp, int first, int count);
    // The convex outline of the volumes' screen points, each widened by two pixels on every
    // side, in triangle-strip order; empty when it cannot stand for the box.
    std::vector<TevraClipPoint> Outline(float pixelWidth, float pixelHeight) const;
    // Moves the darkening quad's corners to the outline or the stencil box.
    void PlaceQuad();

    int enabled_ = 1;
    int darkness_ = 0;
    Quelm::RenderCore::VertexBuffer* quad_ = nullptr;
    Quelm::RenderCore::VertexBuffer* positions_ = nullptr;
    std::vector<TlVector> staging_;
    std::vector<TlVector> strip_; // one strip record's vertices, kept between models
    std::vector<TevraShadowVolume> volumes_;
    TlMatrix view_;
    TlShadowModelHook hook_ = nullptr;
    // Until the first clear the stencil's contents are unknown: the whole screen.
    TevraClipBox stencilBox_;
    // The screen points of the volumes' parts in front of the eye since the last clear
    // (while the box is not the whole screen): every counted pixel lies in their hull.
    std::vector<TevraClipPoint> stencilPoints_;
    std::vector<TevraClipPoint> quadCorners_; // where the quad buffer's corners stand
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
