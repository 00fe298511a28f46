#pragma once
// Coloured line strips: queued during the frame with the matrices in force, drawn in the
// model flush. The console drew lines one pixel wide, so a strip is thickened by drawing
// it several times, each copy a little higher.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/emulation/graphics/TlTypes.h"

// One staged line vertex (vertex format 2, 16 bytes).
struct TevraLineVertex {
    float x, y, z;
    TlColor colour;
};
static_assert(sizeof(TevraLineVertex) == 16, "the stride of vertex format 2");

struct TevraLineStrip {
    static constexpr int kMaxPoints = 48;

    TlMatrix view; // copied only when the strip uses the view
    TlMatrix model;
    TlMatrix projection;
    uint8_t useView = 0;
    uint8_t pass = 0;
    int pointCount = 0;
    int segmentCount = 0; // the n of the list entry
    float width = 2.0f;
    int srcBlend = 1;
    int destBlend = 4;
    TevraLineVertex points[kMaxPoints];
    int firstVertex = 0; // filled when the geometry is built
    int vertexCount = 0;
};

class TevraLineMgr {
public:
    static constexpr int kCapacity = 0x6000;
    static constexpr int kMaxStrips = 256;
    static constexpr float kDefaultWidth = 2.0f;
    static constexpr float kDefaultAuxValue = 1.0f;
    static constexpr int kDefaultSrcBlend = 1;
    static constexpr int kDefaultDestBlend = 4;
    // How far each copy of a thickened strip is raised.
    static constexpr float kCopyRise = 0.03f;

    TevraLineMgr();
    virtual ~TevraLineMgr();
    TevraLineMgr(const TevraLineMgr&) = delete;
    TevraLineMgr& operator=(const TevraLineMgr&) = delete;

    // Strip count 0 and the line state back to its defaults.
    void Reset();
    void CreateBuffers();
    // 1, or -1 when all 256 strips are open.
    int BeginStrip(int segmentCount, int useView, int pass);
    // Into the strip opened last: 1, or -1 without a strip or with 48 points already.
    int AddPoint(float x, float y, float z, TlColor colour);
    void Draw(int pass);

    void SetWidth(float width) { width_ = width; }
    void SetAuxValue(float value) { auxValue_ = value; }
    void SetBlend(int src, int dest) {
        srcBlend_ = src;
        destBlend_ = dest;
    }

    float GetWidth() const { return width_; }
    float GetAuxValue() const { return auxValue_; }
    int GetSrcBlend() const { return srcBlend_; }
    int GetDestBlend() const { return destBlend_; }
    int GetCapacity() const { return capacity_; }
    int GetStripCount() const { return stripCount_; }
    const TevraLineStrip* GetStrip(int index) const;
    // The geometry of the last draw (or build).
    const std::vector<TevraLineVertex>& GetStaging() const { return staging_; }
    void BuildGeometry();

private:
    void ResetState();

    std::vector<TevraLineVertex> staging_;
    int capacity_ = kCapacity;
    int stripCount_ = 0;
    std::unique_ptr<TevraLineStrip[]> strips_;
    float width_ = kDefaultWidth;
    float auxValue_ = kDefaultAuxValue;
    int srcBlend_ = kDefaultSrcBlend;
    int destBlend_ = kDefaultDestBlend;
};

// Published by the graphics manager (null without one).
extern TevraLineMgr* g_tevraLineMgr;

// A line list: entries {int32 n, TlColor colour, n + 1 points of three floats}, ended by an
// n of 0 or less. Its entries differ in length, so it is read by offsets from its first
// byte, whatever record of the game holds it.
using TlLineList = void;

void tlSetLineWidth(float width);
void tlSetLineBlend(int src, int dest);
void tlSetLineAuxValue(float value);
// The two words the game passes are ignored.
void tlResetLines(int, int);
int tlDrawLineStrips(const TlLineList* list);
int tlDrawLineStripsNoView(const TlLineList* list);
