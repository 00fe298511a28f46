#pragma once
// The render front end of the graphics layer: it owns the engine's OpenGL ES device, the
// six vertex formats and the nine shader programs of the game, keeps the console's
// fixed-function transforms and constants as a cache uploaded only when changed, draws,
// and frames each picture (through an offscreen scene texture for the first frame and for
// captures).
#include <array>
#include <cstdint>
#include <map>

#include "game/emulation/graphics/TlTypes.h"
#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/Material.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderResource.h"

enum TevraVertexFormat : int {
    TEVRA_VF_SPRITE = 0,     // sprites and 2D polygons
    TEVRA_VF_MODEL = 1,      // models
    TEVRA_VF_LINE = 2,       // lines
    TEVRA_VF_BACKGROUND = 3, // background gradient
    TEVRA_VF_SHADOW = 4,     // shadow volumes
    TEVRA_VF_SCREEN = 5,     // screen copy of a render target
};
constexpr int kTevraVertexFormatCount = 6;

// Program indices; the game's pass table supplies the files in this order.
enum TevraProgram : int {
    TEVRA_PROG_NONE = -1,
    TEVRA_PROG_RT = 0,
    TEVRA_PROG_UI = 1,
    TEVRA_PROG_SHADOW = 2,
    TEVRA_PROG_OBJ = 3,
    TEVRA_PROG_OBJ_PUNCH = 4,
    TEVRA_PROG_OBJ_VARIANT0 = 5,
    TEVRA_PROG_OBJ_VARIANT1 = 6,
    TEVRA_PROG_OBJ_VARIANT2 = 7,
    TEVRA_PROG_OBJ_UNTEXTURED = 8,
};

struct TevraShaderFiles {
    const char* vertex;
    const char* pixel;
};

// Constant registers (vertex stage unless named pixel).
enum TevraRegister : int {
    TEVRA_C_LIGHT_INTENSITY = 5,
    TEVRA_C_LIGHT_DIRECTION = 7,
    TEVRA_C_VIEW_DIRECTION = 8, // marked only; no program reads it
    TEVRA_C_COLOR = 10,
    TEVRA_C_TERMS = 11, // x texturing, y lighting, z colour, w depth
    TEVRA_C_MATERIAL0 = 12,
    TEVRA_C_MATERIAL1 = 13,
    TEVRA_C_WVP = 20,
    TEVRA_C_MODEL = 24,
    TEVRA_C_SCREEN = 28,
    TEVRA_C_BASE_SCREEN = 32,
    TEVRA_P_EYE = 0, // marked only; read back by the shadow code
    TEVRA_P_ALPHA = 4,
    TEVRA_P_TEXTURE_PRESENT = 42,
};

// One vertex of the background gradient (vertex format 3, 20 bytes).
struct TevraBackgroundVertex {
    float x, y, z, w;
    TlColor colour;
};
static_assert(sizeof(TevraBackgroundVertex) == 20, "the stride of vertex format 3");

// The light block of a model instance: c5 = intensity vector, c7 = (direction, 1).
struct TevraLightParams {
    TlVector4 intensity;
    TlVector direction;
};

class TevraRenderImpl {
public:
    static constexpr int kVertexRegisters = 43;
    static constexpr int kPixelRegisters = 5;

    TevraRenderImpl();
    virtual ~TevraRenderImpl();
    TevraRenderImpl(const TevraRenderImpl&) = delete;
    TevraRenderImpl& operator=(const TevraRenderImpl&) = delete;

    // Creates the OpenGL video and render devices, installs the render device as the
    // engine's current one, then SetupPipeline.
    void CreateDevice(void* nativeLayer, int width, int height);
    // For tools and tests: drives a device made elsewhere (installed as the engine's current
    // one when none is), then SetupPipeline. owned: the front end destroys it.
    void AttachDevice(Quelm::RenderCore::RenderDevice* device, bool owned);
    void SetupPipeline();
    void LoadShaders(const TevraShaderFiles* table, const char* folder, int count);

    void SetVertexFormat(int id);
    void UseProgram(int index);
    void SetShadingVariant(int variant) { shadingVariant_ = variant; }
    void SetRenderState(int state, int value);

    int SetModelMatrix(const TlMatrix& m);
    int SetViewMatrix(const TlMatrix& m);
    int SetProjectionMatrix(const TlMatrix& m);
    int SetScreenMatrix(const TlMatrix& m);
    void SetDirectScreenMatrix(int flag) { directScreenMatrix_ = flag != 0 ? 1 : 0; }
    TlMatrix GetViewMatrix() const { return view_; }
    void SetLookAtMatrix(const TlMatrix& m);

    void SetMaterialColor(TlColor color);
    void SetMaterialColorF(const TlVector4& color, int enable);
    void SetAlpha(float alpha);
    void SetTexture(int sampler, Quelm::RenderCore::Texture* texture, const Quelm::RenderCore::SamplerState& state);
    void SetTextureEnable(int flag);
    void SetLightingEnable(int flag);
    void SetFogDistance(float d);
    void SetMaterialParams(const TlVector4* block0, const TlVector4* block1);
    void SetLightParams(const TevraLightParams* light);
    void SetEyePosition(float x, float y, float z);
    TlVector4 GetEyePosition() const { return eye_; }
    void SetViewDirection(float dx, float dy, float dz);
    void SetFogColor(TlColor color) { fogColor_ = TlColorToFloat4(color); }
    // The fog entry points pass a scale of 1.0 and the density.
    void SetFogDensity(float scale, float density) {
        fogDensity_[0] = scale;
        fogDensity_[1] = density;
    }
    void ResetFog(int /*value*/) {}

    void CommitConstants();
    void DrawIndexed(Quelm::RenderCore::VertexBuffer* vb, int firstVertex, int vertexCount,
                     Quelm::RenderCore::IndexBuffer* ib, int firstIndex, int indexCount);
    void DrawUser(Quelm::RenderCore::PrimitiveType type, int primitiveCount, const void* vertices, int stride);

    void BeginFrame();
    void EndFrame();
    void SetRenderTarget(Quelm::RenderCore::Texture* texture);
    uint8_t TakeTargetChanged();
    Quelm::RenderCore::Texture* GetSceneTexture() { return sceneTexture_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int IsAltLayout() const { return 0; }

    // The background's four vertices: position (0, 0, 1, 1) and white until the background
    // code fills in x, y and the colours for each draw.
    TevraBackgroundVertex* GetBackgroundVertices() { return background_; }

    // Read-back of the cached state, for the layer's other managers and for tests.
    Quelm::RenderCore::RenderDevice* GetDevice() const { return device_; }
    int GetCurrentProgram() const { return currentProgram_; }
    int GetVertexFormat() const { return vertexFormat_; }
    int GetShadingVariant() const { return shadingVariant_; }
    int GetProgramCount() const { return programCount_; }
    Quelm::RenderCore::Material* GetProgramMaterial(int index) const;
    Quelm::RenderCore::InputLayout* GetLayout(int id) const;
    TlColor GetPackedColor() const { return packedColor_; }
    const TlVector4& GetVertexConstant(int reg) const;
    const TlVector4& GetPixelConstant(int reg) const;
    bool IsVertexDirty(int reg) const { return reg >= 0 && reg < kVertexRegisters && vsDirty_[reg] != 0; }
    bool IsPixelDirty(int reg) const { return reg >= 0 && reg < kPixelRegisters && psDirty_[reg] != 0; }
    float GetAlphaTestEnable() const { return alphaTestEnable_; }
    float GetAlphaRef() const { return alphaRef_; }
    const TlVector4& GetFogColor() const { return fogColor_; }
    const float* GetFogDensity() const { return fogDensity_; }
    const TlVector4& GetViewDirection() const { return viewDirection_; }
    const TlMatrix& GetLookAtMatrix() const { return lookAt_; }
    const TlMatrix& GetScreenMatrix() const { return screen_; }
    const TlMatrix& GetBaseScreenMatrix() const { return baseScreen_; }
    uint8_t GetDirectScreenMatrix() const { return directScreenMatrix_; }
    Quelm::RenderCore::Texture* GetCurrentTarget() const { return currentTarget_; }

private:
    struct Program {
        Quelm::RenderCore::VertexShader* vs = nullptr;
        Quelm::RenderCore::PixelShader* ps = nullptr;
        Quelm::RenderCore::Material* material = nullptr;
    };

    void DestroyPrograms();
    void DestroyTargets();
    void MarkVertex(int reg) { vsDirty_[reg] = 1; }
    void MarkPixel(int reg) { psDirty_[reg] = 1; }
    int StoreMatrix(TlMatrix* stored, const TlMatrix& m);
    void UploadVector(int stage, int reg, const TlVector4& v);
    void UploadMatrix(int reg, const TlMatrix& m);
    TlMatrix ScreenMatrixForUpload(const TlMatrix& m) const;
    void SetVector(TlVector4* block, const TlVector4& v, bool vertexStage, int reg);

    Quelm::RenderCore::VideoDevice* video_ = nullptr;
    Quelm::RenderCore::RenderDevice* device_ = nullptr;
    bool ownsDevice_ = false;
    bool installedDevice_ = false;
    int width_ = 0;
    int height_ = 0;

    std::map<int, Quelm::RenderCore::InputLayout*> layouts_;
    Quelm::RenderCore::InputLayout* currentLayout_ = nullptr;
    int vertexFormat_ = -1;

    int programCount_ = 0;
    Program* programs_ = nullptr;
    int currentProgram_ = TEVRA_PROG_NONE;

    TlMatrix model_;
    TlMatrix view_;
    TlMatrix projection_;
    TlMatrix screen_;
    TlMatrix baseScreen_;
    TlMatrix lookAt_;

    float alphaTestEnable_ = 0.0f;
    float alphaRef_ = 0.0f;

    std::array<TlVector4, kVertexRegisters> vs_{};
    // Pixel registers: p0 is the eye position below; p4 alpha terms; p42 texture present.
    TlVector4 p4_{0.0f, 0.0f, 1.0f, 0.0f};
    TlVector4 p42_{0.0f, 0.0f, 0.0f, 0.0f};
    TlColor packedColor_ = 0xFFFFFFFFu;
    int shadingVariant_ = -1;
    std::array<uint32_t, kVertexRegisters> vsDirty_{};
    std::array<uint32_t, kPixelRegisters> psDirty_{};

    TlVector4 fogColor_{0.0f, 0.0f, 0.0f, 0.0f};
    float fogDensity_[2] = {0.0f, 0.0f};
    TlVector4 eye_{0.0f, 0.0f, 0.0f, 0.0f};
    TlVector4 viewDirection_{0.0f, 0.0f, 0.0f, 0.0f};

    Quelm::RenderCore::Texture* holderTexture_ = nullptr;
    Quelm::RenderCore::Texture* sceneTexture_ = nullptr;
    Quelm::RenderCore::Texture* currentTarget_ = nullptr;
    uint8_t targetChanged_ = 0;
    TevraBackgroundVertex background_[4] = {{0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
                                            {0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
                                            {0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
                                            {0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};
    uint8_t directScreenMatrix_ = 0;
};

// Published by the graphics manager (null without one).
extern TevraRenderImpl* g_tevraRender;
// Set once the first frame has been shown through the scene texture; never cleared.
extern bool g_tevraFirstFrameShown;
