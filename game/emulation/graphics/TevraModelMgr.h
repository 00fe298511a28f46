#pragma once
// The model manager: turns console model images into engine vertex and index buffers with
// lists of meshes (one complete render state each), caches them by address, queues the
// game's model draws with the matrices, colour and light of the moment, and draws the
// queue at the flush in the console's pass order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TlModelData.h"
#include "game/emulation/graphics/TlTypes.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/engine/rendercore/RenderTypes.h"

struct TevraTextureSlot;

// ---- hooks the game registers (texture: the console address of the material's texture
// data, 0 without a slot; model: the model address as the game passed it)
// True skips the material and its strips; may set *skipRest, add to *extra, and patch the
// record (and the strips after it) before they are read.
using TlMaterialFilterHook = bool (*)(TlConsoleAddress texture, char* skipRest, int* extra, uint8_t* material,
                                      float value);
// Punch-through materials only.
using TlMaterialFlagsHook = void (*)(TlConsoleAddress texture, uintptr_t model, uint8_t* punchThrough, uint8_t* blend,
                                     int* alphaRef);
using TlLightingHook = void (*)(uintptr_t model, TlConsoleAddress texture, char* depthWrite);
using TlMaterialValueHook = void (*)(TlConsoleAddress texture, uintptr_t model, int* extra);
using TlMaterialModeHook = bool (*)(TlConsoleAddress texture, int* mode, int* alphaRef);
// Non-zero: the strip becomes separate triangles with culling off.
using TlCullModeHook = int (*)(uintptr_t model, TlConsoleAddress texture);
using TlMidFlushHook = void (*)(int value);

// Vertex format 1, as uploaded.
struct TevraVertex {
    float x, y, z;
    float nx, ny, nz;
    TlColor color;
    float u, v;
};
static_assert(sizeof(TevraVertex) == 36, "the stride of vertex format 1");

struct TevraSphere {
    TlVector centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

constexpr int kTevraMaterialFloats = 9; // w10, w12, w13, w14, alpha, w16, w17, w18, 0

struct TevraMeshState {
    TevraTextureSlot* slot = nullptr; // null: untextured
    uint8_t hasTexture = 0;
    Quelm::RenderCore::SamplerState sampler{2, 2, 2, 0, 0, 2, 0};
    uint8_t blended = 0;
    int srcBlend = 0;
    int destBlend = 0;
    int alphaRef = 0;
    uint8_t depthWrite = 1;
    float depthBias = 0.0f;
    int cull = 0; // CullMode 2 or 0
    int shading = 0;
    int vertexKind = 0;
    float floats[kTevraMaterialFloats] = {};
    TevraSphere sphere;

    bool Matches(const TevraMeshState& other) const;
};

struct TevraMesh {
    TevraMeshState state;
    std::vector<TevraVertex> vertices; // while parsing; freed when the model is built
    std::vector<uint16_t> indices;
    int firstIndex = 0;
    int indexCount = 0;
};

constexpr int kTevraMeshLists = 4;
enum TevraMeshList : int {
    TEVRA_MESH_ALPHA_TESTED = 0,
    TEVRA_MESH_UNTEXTURED = 1,
    TEVRA_MESH_TEXTURED = 2,
    TEVRA_MESH_BLENDED = 3,
};

class TevraModel {
public:
    TevraModel() = default;
    ~TevraModel();
    TevraModel(const TevraModel&) = delete;
    TevraModel& operator=(const TevraModel&) = delete;

    Quelm::RenderCore::VertexBuffer* vertexBuffer = nullptr;
    Quelm::RenderCore::IndexBuffer* indexBuffer = nullptr;
    uintptr_t source = 0;
    std::vector<TevraMesh*> lists[kTevraMeshLists];
    TevraSphere sphere;

    bool HasMeshes() const;
    void DeleteMeshes();
};

// Texture-coordinate overrides by texture address and index. Nothing fills the tables, so
// no model is ever changed by them.
class TevraUvOverrideMap {
public:
    struct Override {
        float u = 0.0f;
        float v = 0.0f;
    };
    TevraUvOverrideMap() = default;
    virtual ~TevraUvOverrideMap() = default;
    const Override* Find(TlConsoleAddress texture, int index) const;
    size_t Size() const { return entries_.size(); }

private:
    std::map<std::pair<TlConsoleAddress, int>, Override> entries_;
};

// One queued draw: a new record per draw call, deleted at the end of the flush. It carries
// everything the draw needs from the moment it was queued, so the game may change the stacks,
// colour and light freely before the flush.
struct TevraModelInstance {
    TevraModel* model = nullptr;
    TlMatrix modelMatrix;
    TlMatrix projection;
    TlVector4 material[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}; // filled per mesh
    TevraLightParams light{};
    float color[3] = {1.0f, 1.0f, 1.0f};
    uint8_t clipping = 1;
    uint8_t visible = 0;
    float alpha = 1.0f;
};

class TevraModelMgr {
public:
    static constexpr int kMaxModelVertices = 10000;
    static constexpr int kMaxModelIndices = 20000;

    TevraModelMgr();
    virtual ~TevraModelMgr();
    TevraModelMgr(const TevraModelMgr&) = delete;
    TevraModelMgr& operator=(const TevraModelMgr&) = delete;

    // ---- models (TevraModelParse.cpp)
    TevraModel* ParseModel(uintptr_t address, int translate);
    int ReleaseModel(uintptr_t address);
    void ReleaseAll();
    // The cached model under an address, parsed or not; null when none.
    TevraModel* FindCached(uintptr_t address) const;
    size_t GetCacheSize() const { return cache_.size(); }

    void SetMaterialFilterHook(TlMaterialFilterHook hook) { filterHook_ = hook; }
    void SetMaterialFlagsHook(TlMaterialFlagsHook hook) { flagsHook_ = hook; }
    void SetLightingHook(TlLightingHook hook) { lightingHook_ = hook; }
    void SetMaterialValueHook(TlMaterialValueHook hook) { valueHook_ = hook; }
    void SetMaterialModeHook(TlMaterialModeHook hook) { modeHook_ = hook; }
    void SetCullModeHook(TlCullModeHook hook) { cullHook_ = hook; }
    void SetMidFlushHook(TlMidFlushHook hook) { midFlushHook_ = hook; }

    // ---- instances and the flush (TevraModelDraw.cpp)
    void QueueInstance(TevraModel* model, int withoutView, float alpha);
    void Cull();
    void DrawOpaquePass(int list);
    void DrawBlendedPass();
    void DrawTranslucent();
    void Flush();
    void ClearInstances();
    int GetInstanceCount() const;

    // Colour and light state, copied into every instance queued afterwards.
    void SetColor(float r, float g, float b);
    void SetColorOffset(float a, float b, float c);
    void ClearColorOffsets();
    const float* GetColor() const { return color_; }
    const float* GetColorOffset() const { return colorOffset_; }
    void SetLightIntensity(float v);
    float GetLightIntensity() const { return intensity_[0]; }
    void SetLightDirection(float x, float y, float z) { lightDirection_ = {x, y, z}; }
    const TlVector& GetLightDirection() const { return lightDirection_; }
    void SetClipping(int flag) { clipping_ = static_cast<uint8_t>(flag); }
    uint8_t GetClipping() const { return clipping_; }
    uint8_t GetStatistics() const { return statistics_; }

    const std::vector<TevraModelInstance*>& GetOpaque() const { return opaque_; }
    const std::vector<TevraModelInstance*>& GetOpaqueNoView() const { return opaqueNoView_; }
    const std::vector<TevraModelInstance*>& GetTranslucent() const { return translucent_; }
    const std::vector<TevraModelInstance*>& GetTranslucentNoView() const { return translucentNoView_; }

private:
    struct Walk;

    // Parse steps.
    bool WalkRecords(Walk& w);
    bool ReadMaterial(Walk& w, uintptr_t record, uintptr_t* next);
    bool ReadStrip(Walk& w, uintptr_t record, uintptr_t* next);
    void AddStaged(TevraModel* model, const TevraMeshState& state);
    void BuildModel(TevraModel* model);

    void DrawList(TevraModelInstance* instance, int list, bool blended);

    // Looked up many times a frame (every model queued, drawn or animated) in a cache of
    // thousands: hashed, not ordered, with the models of recent lookups in a small table in
    // front of it (a frame draws the same few dozen models again and again).
    std::unordered_map<uintptr_t, TevraModel*> cache_;
    struct RecentModel {
        uintptr_t address = 0;
        TevraModel* model = nullptr;
    };
    // Model images sit at aligned addresses, often whole kilobytes apart: the address is
    // mixed (Fibonacci hashing) so that a frame's hundred-odd models spread over the table.
    static constexpr size_t kRecentModelBits = 10;
    static constexpr size_t kRecentModels = size_t(1) << kRecentModelBits;
    mutable RecentModel recent_[kRecentModels];
    RecentModel& RecentSlot(uintptr_t address) const {
        return recent_[(uint64_t(address) * 0x9E3779B97F4A7C15ull) >> (64 - kRecentModelBits)];
    }

    std::vector<TevraModelInstance*> opaque_;
    std::vector<TevraModelInstance*> opaqueNoView_;
    std::vector<TevraModelInstance*> translucent_;
    std::vector<TevraModelInstance*> translucentNoView_;
    TlMatrix capturedView_;

    std::vector<TevraVertex> stagingVertices_;
    std::vector<uint16_t> stagingIndices_;
    TevraVertex* scratch_;       // one strip record's vertices
    TevraVertex* buildVertices_; // the build step's arrays, shared by all models
    uint16_t* buildIndices_;

    // Defined values until the game sets its own: white, no offset, full light from above.
    float color_[3] = {1.0f, 1.0f, 1.0f};
    float colorOffset_[3] = {0.0f, 0.0f, 0.0f};
    float intensity_[3] = {1.0f, 1.0f, 1.0f};
    TlVector lightDirection_{0.0f, -1.0f, 0.0f};
    uint8_t clipping_ = 1;
    uint8_t statistics_ = 1;

    TlMaterialFilterHook filterHook_ = nullptr;
    TlMaterialFlagsHook flagsHook_ = nullptr;
    TlLightingHook lightingHook_ = nullptr;
    TlMaterialValueHook valueHook_ = nullptr;
    TlMaterialModeHook modeHook_ = nullptr;
    TlCullModeHook cullHook_ = nullptr;
    TlMidFlushHook midFlushHook_ = nullptr;

    TevraUvOverrideMap uvOverrides_[3];
};

// Published by the graphics manager (null without one).
extern TevraModelMgr* g_tevraModelMgr;
extern TevraUvOverrideMap* g_tevraUvOverrideMap;

// ---- entry points (model: a console address, or a host pointer as the memory module
// translates it)
void tlDrawModel(uintptr_t model, int translate);
inline void tlDrawModel(const void* model, int translate) {
    tlDrawModel(reinterpret_cast<uintptr_t>(model), translate);
}
void tlDrawModelNoView(uintptr_t model);
void tlDrawModelAlpha(uintptr_t model, float alpha);
void tlDrawModelNoViewAlpha(uintptr_t model, float alpha);
int tlGetModelCount();
void tlPreloadModel(uintptr_t model, int translate);
int tlReleaseModel(uintptr_t model);
void tlReleaseModels();

void tlSetColor(float r, float g, float b);
void tlSetColorRGB(float r, float g, float b);
void tlSetColorOffset(float a, float b, float c);
void tlSetLightIntensity(float v);
void tlSetLightDirection(const TlVector* direction);
void tlSetLightDirectionXYZ(float x, float y, float z);
void tlGetLightDirection(TlVector* out);
void tlSetModelClipping(int flag);
// The clipping flag in force (1 without a model manager); the shadow volumes read it.
int tlGetModelClipping();

void tlSetMaterialFilterHook(TlMaterialFilterHook hook);
void tlSetMaterialFlagsHook(TlMaterialFlagsHook hook);
void tlSetLightingHook(TlLightingHook hook);
void tlSetMaterialValueHook(TlMaterialValueHook hook);
void tlSetMaterialModeHook(TlMaterialModeHook hook);
void tlSetCullModeHook(TlCullModeHook hook);
void tlSetMidFlushHook(TlMidFlushHook hook);
