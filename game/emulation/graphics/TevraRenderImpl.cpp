/*
 * Turns the game's console-style drawing calls into work for an OpenGL render device. Setters
 * write matrices, colours and light values into cached members, and most of them flag a register
 * as dirty; each draw then runs CommitConstants, which uploads what the current program needs, and
 * submits the geometry. AttachDevice must come first and LoadShaders after it, since layouts,
 * targets and programs are built with that device. Within a frame the order is BeginFrame,
 * SetVertexFormat, state setters, draws, EndFrame. Selecting a vertex format also selects a
 * program, which CommitConstants may still swap for models.
 */
#include "game/emulation/graphics/TevraRenderImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/engine/base/MemoryFile.h"
#include "game/engine/base/Path.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"

using namespace Quelm::RenderCore;

TevraRenderImpl* g_tevraRender = nullptr;
bool g_tevraFirstFrameShown = false;

namespace {

// The second field is the byte offset of each element, so the four fields pack into 28 bytes: 12
// for position, 4 for each colour and 8 for the texture coordinates. Vertex data must match this
// packing exactly.
constexpr VertexElement kSpriteElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 16, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 1},
    {0, 20, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    kVertexElementEnd,
};
constexpr VertexElement kModelElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    kVertexElementEnd,
};
constexpr VertexElement kLineElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 0},
    kVertexElementEnd,
};
constexpr VertexElement kBackgroundElements[] = {
    {0, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_POSITION, 0},
    {0, 16, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 0},
    kVertexElementEnd,
};
constexpr VertexElement kShadowElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    kVertexElementEnd,
};
// Twenty bytes per vertex, the same five floats that EndFrame writes for its screen quad; change
// both together.
constexpr VertexElement kScreenElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    kVertexElementEnd,
};

// Ties a vertex format to its memory layout and to the program selected with it by default.
struct VertexFormatRow {
    int id;
    const VertexElement* elements;
    int program;
};

// In the order the layouts are built.
constexpr VertexFormatRow kVertexFormats[kTevraVertexFormatCount] = {
    {TEVRA_VF_SPRITE, kSpriteElements, TEVRA_PROG_UI}, {TEVRA_VF_BACKGROUND, kBackgroundElements, TEVRA_PROG_UI},
    {TEVRA_VF_MODEL, kModelElements, TEVRA_PROG_OBJ},  {TEVRA_VF_LINE, kLineElements, TEVRA_PROG_OBJ_UNTEXTURED},
    {TEVRA_VF_SCREEN, kScreenElements, TEVRA_PROG_RT}, {TEVRA_VF_SHADOW, kShadowElements, TEVRA_PROG_SHADOW},
};

// An unknown id yields TEVRA_PROG_NONE, so SetVertexFormat then ends the current program instead
// of drawing with the wrong one.
int ProgramOfFormat(int id) {
    for (const auto& row : kVertexFormats)
        if (row.id == id) return row.program;
    return TEVRA_PROG_NONE;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs only one extra upload,
// while a NaN with the same bits counts as unchanged.
bool SameVector(const TlVector4& a, const TlVector4& b) { return std::memcmp(&a, &b, sizeof(TlVector4)) == 0; }

const SamplerState kClampLinear = {2, 2, 2, 2, 2, 2, 0};

// Loads one shader file; null when it cannot be read or does not compile.
template <typename Shader>
Shader* LoadShader(const std::string& folder, const char* name) {
    if (name == nullptr) return nullptr;
    const std::string path = Quelm::Base::NormalizePath(folder + name);
    Quelm::Base::MemoryFile file;
    if (file.Load(path) != 1 || file.GetData() == nullptr || file.GetSize() == 0) return nullptr;
    // The caller owns the returned shader; for programs, DestroyPrograms deletes it.
    auto* shader = new Shader();
    shader->SetName(Quelm::Base::GetFileName(path, true));
    if (!shader->Create(reinterpret_cast<const char*>(file.GetData()), static_cast<int>(file.GetSize()), 0)) {
        delete shader;
        return nullptr;
    }
    return shader;
}

} // namespace

TevraRenderImpl::TevraRenderImpl()
    : model_(TlMatrixIdentity()),
      view_(TlMatrixIdentity()),
      projection_(TlMatrixIdentity()),
      screen_(TlMatrixIdentity()),
      baseScreen_(TlMatrixIdentity()),
      lookAt_(TlMatrixIdentity()) {
    vs_[TEVRA_C_COLOR] = {1.0f, 1.0f, 1.0f, 1.0f};
    vs_[TEVRA_C_LIGHT_DIRECTION] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Every register starts dirty, so the first commit that uses one uploads it even if its setter
    // was never called or was given the default value.
    vsDirty_.fill(1);
    psDirty_.fill(1);
}

// Layouts, targets and programs are deleted while the device still exists, and the device goes
// before the video device. The engine's current device is released only if this object installed
// it, and the device is destroyed only if it is owned.
TevraRenderImpl::~TevraRenderImpl() {
    for (auto& [id, layout] : layouts_) delete layout;
    layouts_.clear();
    currentLayout_ = nullptr;
    DestroyTargets();
    DestroyPrograms();
    if (installedDevice_) ReleaseRenderDevice();
    if (ownsDevice_ && device_ != nullptr) DestroyRenderDevice(device_);
    device_ = nullptr;
    if (video_ != nullptr) DestroyVideoDevice(video_);
    video_ = nullptr;
}

// Does nothing once a device is attached. Negative sizes become 0 before the conversion to
// unsigned, where -1 would otherwise turn into 4294967295.
void TevraRenderImpl::CreateDevice(void* nativeLayer, int width, int height) {
    if (device_ != nullptr) return;
    DisplayModeDesc desc;
    desc.colorFormat = 3;
    desc.depthFormat = 21;
    desc.width = static_cast<uint32_t>(width < 0 ? 0 : width);
    desc.height = static_cast<uint32_t>(height < 0 ? 0 : height);
    desc.nativeLayer = nativeLayer;
    desc.windowed = 0;
    desc.secondFlag = 1;
    desc.sampleField = 0;
    video_ = CreateOpenGLVideoDevice();
    AttachDevice(CreateOpenGLRenderDevice(&desc), true);
}

// The first device wins: a later one is ignored and stays with the caller, even when owned is
// true.
void TevraRenderImpl::AttachDevice(RenderDevice* device, bool owned) {
    if (device_ != nullptr || device == nullptr) return;
    device_ = device;
    ownsDevice_ = owned;
    if (GetRenderDevice() == nullptr) installedDevice_ = SetRenderDevice(device);
    SetupPipeline();
}

// May be run again on the same device: it rebuilds the layouts, the targets and the screen matrix
// but leaves the loaded programs and the other cached constants alone.
void TevraRenderImpl::SetupPipeline() {
    if (device_ == nullptr) return;
    for (auto& [id, layout] : layouts_) delete layout;
    layouts_.clear();
    // The old pointer refers to a layout that was just deleted, so it is cleared before anything
    // can draw with it.
    currentLayout_ = nullptr;
    for (const auto& row : kVertexFormats) {
        auto* layout = new InputLayout();
        if (!layout->Create(row.elements)) {
            // A layout that cannot be built is left out of the map. Selecting its format later
            // gives a null layout, and the draw methods then skip their draws.
            delete layout;
            continue;
        }
        layouts_[row.id] = layout;
    }
    // Points the selected format at its rebuilt layout, so a caller need not call SetVertexFormat
    // again after a rebuild.
    if (vertexFormat_ >= 0) {
        auto it = layouts_.find(vertexFormat_);
        currentLayout_ = it != layouts_.end() ? it->second : nullptr;
    }

    DisplayMode mode;
    device_->GetDisplayMode(&mode);
    // The size comes from the device, not from the width and height asked for in CreateDevice; the
    // scale, the screen matrix and the first-frame quad all depend on it.
    width_ = static_cast<int>(mode.width);
    height_ = static_cast<int>(mode.height);

    DestroyTargets();
    // Holds no image of its own: BeginFrame stores the device's previous render target in it and
    // EndFrame hands that target back.
    holderTexture_ = new Texture();
    sceneTexture_ = new Texture();
    if (width_ > 0 && height_ > 0) sceneTexture_->CreateRenderTarget(width_, height_, 4, 1, false);

    // The game's 2D layer is laid out in 640 x 480.
    if (g_tevraSpriteMgr != nullptr)
        g_tevraSpriteMgr->SetScale(static_cast<float>(width_) / 640.0f, static_cast<float>(height_) / 480.0f);

    // Pixel (x, y) lands at clip (2x / width - 1, 1 - 2y / height).
    TlMatrix screen = TlMatrixIdentity();
    // Avoids dividing by zero when the device has no size. For 1280 x 720, m[0] is 0.0015625, so x
    // = 640 gives 1 - 1 = 0, the centre, and y = 720 gives -2 + 1 = -1, the bottom edge.
    if (width_ > 0 && height_ > 0) {
        screen.m[0] = 2.0f / static_cast<float>(width_);
        screen.m[5] = -2.0f / static_cast<float>(height_);
    }
    screen.m[10] = 1.0f;
    screen.m[12] = -1.0f;
    screen.m[13] = 1.0f;
    screen.m[14] = -0.0f;
    screen.m[15] = 1.0f;
    SetScreenMatrix(screen);
    // SetScreenMatrix can replace screen_ at any time, while this copy keeps the full-screen
    // mapping that the TEVRA_PROG_RT program uses.
    baseScreen_ = screen;
}

void TevraRenderImpl::DestroyTargets() {
    // The current target may be the scene texture deleted next. It may also belong to a caller, so
    // it is only forgotten here, never deleted.
    currentTarget_ = nullptr;
    delete sceneTexture_;
    sceneTexture_ = nullptr;
    delete holderTexture_;
    holderTexture_ = nullptr;
}

void TevraRenderImpl::DestroyPrograms() {
    if (programs_ != nullptr) {
        for (int i = 0; i < programCount_; ++i) {
            // The material goes first because it was given the two shaders.
            delete programs_[i].material;
            delete programs_[i].vs;
            delete programs_[i].ps;
        }
        delete[] programs_;
    }
    programs_ = nullptr;
    programCount_ = 0;
    // Without this reset, UseProgram with the old index would return early after a reload and
    // never apply the new material.
    currentProgram_ = TEVRA_PROG_NONE;
}

// Replaces the whole program set; a null table or a count of 0 or less leaves none loaded. Table
// rows must follow the order of TevraProgram, because a row's position becomes its program index.
void TevraRenderImpl::LoadShaders(const TevraShaderFiles* table, const char* folder, int count) {
    DestroyPrograms();
    if (table == nullptr || count <= 0) return;
    programCount_ = count;
    programs_ = new Program[count];
    const std::string base = folder != nullptr ? folder : "";
    for (int i = 0; i < count; ++i) {
        Program& p = programs_[i];
        // A failed load leaves a null shader in its slot but keeps the slot, so the indices of the
        // programs after it do not shift.
        p.vs = LoadShader<VertexShader>(base, table[i].vertex);
        p.ps = LoadShader<PixelShader>(base, table[i].pixel);
        p.material = new Material();
        p.material->SetShaders(p.vs, p.ps, false);
        // Applied once so that the program is linked and its parameters resolved now,
        // not in the middle of the first frame.
        p.material->Apply();
        p.material->CommitParameters();
        p.material->End();
    }
    // The sprite program draws the vertex colour times the texture on sampler 0 (when its
    // texture-present register says one is bound): the layer knows that of the program it
    // feeds, the device cannot read it from the sources, and with it the device leaves out
    // sprites of alpha 0 and draws those of alpha 1 unblended.
    if (auto* gl = dynamic_cast<Quelm::RenderCore::RenderDevice_OpenGL*>(device_);
        gl != nullptr && count > TEVRA_PROG_UI)
        gl->DeclarePixelAlpha(programs_[TEVRA_PROG_UI].ps, 0, 0);
}

// Returns null for TEVRA_PROG_NONE and for indices that were not loaded, which lets UseProgram
// pass either one without a check of its own.
Material* TevraRenderImpl::GetProgramMaterial(int index) const {
    return index >= 0 && index < programCount_ ? programs_[index].material : nullptr;
}

InputLayout* TevraRenderImpl::GetLayout(int id) const {
    auto it = layouts_.find(id);
    return it != layouts_.end() ? it->second : nullptr;
}

const TlVector4& TevraRenderImpl::GetVertexConstant(int reg) const {
    static const TlVector4 kNone{0.0f, 0.0f, 0.0f, 0.0f};
    return reg >= 0 && reg < kVertexRegisters ? vs_[reg] : kNone;
}

const TlVector4& TevraRenderImpl::GetPixelConstant(int reg) const {
    static const TlVector4 kNone{0.0f, 0.0f, 0.0f, 0.0f};
    // Only these three pixel registers have a cached value; any other number reads as zero.
    switch (reg) {
    case TEVRA_P_EYE: return eye_;
    case TEVRA_P_ALPHA: return p4_;
    case TEVRA_P_TEXTURE_PRESENT: return p42_;
    default: return kNone;
    }
}

// ---------------------------------------------------------------- formats and programs

void TevraRenderImpl::SetVertexFormat(int id) {
    // The id is kept even when it has no layout, because SetupPipeline uses it to select the
    // layout again and CommitConstants uses it to recognise models.
    vertexFormat_ = id;
    auto it = layouts_.find(id);
    currentLayout_ = it != layouts_.end() ? it->second : nullptr;
    UseProgram(ProgramOfFormat(id));
}

void TevraRenderImpl::UseProgram(int index) {
    // An index that was not loaded means no program: with five programs loaded, index 7 becomes
    // -1.
    if (index < TEVRA_PROG_NONE || index >= programCount_) index = TEVRA_PROG_NONE;
    if (index == currentProgram_) return;
    // The leaving material is ended before the entering one is applied, so two are never active at
    // once.
    if (Material* leaving = GetProgramMaterial(currentProgram_)) leaving->End();
    currentProgram_ = index;
    if (Material* entering = GetProgramMaterial(index)) {
        entering->Apply();
        entering->CommitParameters();
    }
}

// Alpha testing is done in the pixel programs, so its states are kept here and never reach the
// device. Only the value 1 enables the test. The reference stays in the 0 to 255 scale until
// CommitConstants divides it.
void TevraRenderImpl::SetRenderState(int state, int value) {
    switch (static_cast<RenderState>(state)) {
    case RenderState::AlphaTestEnable: alphaTestEnable_ = value == 1 ? 1.0f : 0.0f; return;
    case RenderState::AlphaRef: alphaRef_ = static_cast<float>(value); return;
    case RenderState::AlphaFunc: return; // the pixel programs test with greater-or-equal
    default: break;
    }
    if (device_ != nullptr) device_->SetRenderState(state, value);
}

// ---------------------------------------------------------------- matrices

int TevraRenderImpl::StoreMatrix(TlMatrix* stored, const TlMatrix& m) {
    // The result is only meaningful as zero or non-zero: zero means the matrix was already stored
    // and nothing has to be marked.
    const int differs = std::memcmp(stored, &m, sizeof(TlMatrix));
    if (differs != 0) *stored = m;
    return differs;
}

int TevraRenderImpl::SetModelMatrix(const TlMatrix& m) {
    const int r = StoreMatrix(&model_, m);
    if (r != 0) {
        // The model matrix is part of the combined product and is also uploaded by itself, so both
        // registers go stale; the view and projection setters mark only the product.
        MarkVertex(TEVRA_C_WVP);
        MarkVertex(TEVRA_C_MODEL);
    }
    return r;
}

int TevraRenderImpl::SetViewMatrix(const TlMatrix& m) {
    const int r = StoreMatrix(&view_, m);
    if (r != 0) MarkVertex(TEVRA_C_WVP);
    return r;
}

int TevraRenderImpl::SetProjectionMatrix(const TlMatrix& m) {
    const int r = StoreMatrix(&projection_, m);
    if (r != 0) MarkVertex(TEVRA_C_WVP);
    return r;
}

int TevraRenderImpl::SetScreenMatrix(const TlMatrix& m) {
    const int r = StoreMatrix(&screen_, m);
    if (r != 0) MarkVertex(TEVRA_C_SCREEN);
    return r;
}

void TevraRenderImpl::SetLookAtMatrix(const TlMatrix& m) { StoreMatrix(&lookAt_, m); }

// ---------------------------------------------------------------- constants

void TevraRenderImpl::SetVector(TlVector4* block, const TlVector4& v, bool vertexStage, int reg) {
    // The register number only selects the dirty flag, so the caller must pass the one that
    // belongs to the block, within the array size of its stage.
    if (SameVector(*block, v)) return;
    *block = v;
    if (vertexStage) {
        MarkVertex(reg);
    } else {
        MarkPixel(reg);
    }
}

void TevraRenderImpl::SetMaterialColor(TlColor color) {
    if (color != packedColor_) {
        packedColor_ = color;
        vs_[TEVRA_C_COLOR] = TlColorToFloat4(color);
        MarkVertex(TEVRA_C_COLOR);
    }
    // The terms register is changed without a dirty mark, here and in the other setters that touch
    // it, because CommitConstants uploads it on each pass that uses it.
    vs_[TEVRA_C_TERMS].z = 1.0f;
}

void TevraRenderImpl::SetMaterialColorF(const TlVector4& color, int enable) {
    // Switching the colour off keeps the stored colour, so a later call with the same colour needs
    // no new upload.
    if (enable == 0) {
        vs_[TEVRA_C_TERMS].z = 0.0f;
        return;
    }
    if (!SameVector(vs_[TEVRA_C_COLOR], color)) {
        vs_[TEVRA_C_COLOR] = color;
        // Keeps the packed copy in step, since SetMaterialColor compares against it to decide
        // whether the colour changed.
        packedColor_ = TlFloat4ToColor(color);
        MarkVertex(TEVRA_C_COLOR);
    }
    vs_[TEVRA_C_TERMS].z = 1.0f;
}

void TevraRenderImpl::SetAlpha(float alpha) {
    if (p4_.z == alpha) return;
    p4_.z = alpha;
    MarkPixel(TEVRA_P_ALPHA);
}

void TevraRenderImpl::SetTexture(int sampler, Texture* texture, const SamplerState& state) {
    if (device_ != nullptr) device_->SetTexture(kStagePixel, sampler, texture, &state);
    // This register lies beyond the pixel dirty array and has no flag; the sprite program's branch
    // of CommitConstants uploads it each time.
    p42_.x = texture != nullptr ? 1.0f : 0.0f;
}

void TevraRenderImpl::SetTextureEnable(int flag) { vs_[TEVRA_C_TERMS].x = flag != 0 ? 1.0f : 0.0f; }

void TevraRenderImpl::SetLightingEnable(int flag) { vs_[TEVRA_C_TERMS].y = flag != 0 ? 1.0f : 0.0f; }

void TevraRenderImpl::SetFogDistance(float d) {
    // Below 100 the distance is used as it is; from 100 up to 101.5 it becomes -10, and from there
    // on -350. After the division, 50 gives 0.05, 100 gives -0.01 and 200 gives -0.35.
    const float v = d < 100.0f ? d : (d < 101.5f ? -10.0f : -350.0f);
    vs_[TEVRA_C_TERMS].w = v / 1000.0f;
}

void TevraRenderImpl::SetMaterialParams(const TlVector4* block0, const TlVector4* block1) {
    // A null block leaves its register as it was, so either one can be updated alone.
    if (block0 != nullptr) SetVector(&vs_[TEVRA_C_MATERIAL0], *block0, true, TEVRA_C_MATERIAL0);
    if (block1 != nullptr) SetVector(&vs_[TEVRA_C_MATERIAL1], *block1, true, TEVRA_C_MATERIAL1);
}

void TevraRenderImpl::SetLightParams(const TevraLightParams* light) {
    if (light == nullptr) return;
    SetVector(&vs_[TEVRA_C_LIGHT_INTENSITY], light->intensity, true, TEVRA_C_LIGHT_INTENSITY);
    const TlVector4 direction{light->direction.x, light->direction.y, light->direction.z, 1.0f};
    SetVector(&vs_[TEVRA_C_LIGHT_DIRECTION], direction, true, TEVRA_C_LIGHT_DIRECTION);
}

void TevraRenderImpl::SetEyePosition(float x, float y, float z) {
    SetVector(&eye_, TlVector4{x, y, z, 0.0f}, false, TEVRA_P_EYE);
}

void TevraRenderImpl::SetViewDirection(float dx, float dy, float dz) {
    // Stored in its own member and not in vs_, so it is read back through GetViewDirection, not
    // GetVertexConstant.
    SetVector(&viewDirection_, TlVector4{dx, dy, dz, 0.0f}, true, TEVRA_C_VIEW_DIRECTION);
}

// Needs a device; CommitConstants checks for one before any upload.
void TevraRenderImpl::UploadVector(int stage, int reg, const TlVector4& v) {
    device_->SetShaderConstantVector(stage, reg, &v.x);
    if (stage == kStageVertex) {
        if (reg < kVertexRegisters) vsDirty_[reg] = 0;
    } else if (reg < kPixelRegisters) {
        psDirty_[reg] = 0;
    }
}

void TevraRenderImpl::UploadMatrix(int reg, const TlMatrix& m) {
    device_->SetShaderConstantMatrix(kStageVertex, reg, m.m);
    // The flag of the first register stands for the whole matrix.
    vsDirty_[reg] = 0;
}

TlMatrix TevraRenderImpl::ScreenMatrixForUpload(const TlMatrix& m) const {
    if (directScreenMatrix_ != 0) return m;
    // Without the direct flag the 2D programs sample texel centres the way the console's
    // rasteriser did: the whole picture moves by half a pixel.
    TlMatrix shift = TlMatrixIdentity();
    shift.m[12] = -0.5f;
    shift.m[13] = -0.5f;
    // The shift is applied before the screen matrix, so it is measured in pixels: x = 0.5 moves to
    // 0 and lands at clip -1.
    return TlMatrixProduct(shift, m);
}

// Runs before each draw. The program is settled first, because it decides which registers are
// sent. Flags belong to registers, not to programs: a register that the current program does not
// take stays dirty until a program that takes it is used.
void TevraRenderImpl::CommitConstants() {
    if (device_ == nullptr) return;
    switch (currentProgram_) {
    // Sent on each commit without a dirty test, since a change of baseScreen_ does not mark this
    // register.
    case TEVRA_PROG_RT: UploadMatrix(TEVRA_C_BASE_SCREEN, ScreenMatrixForUpload(baseScreen_)); return;
    case TEVRA_PROG_UI:
        if (vsDirty_[TEVRA_C_SCREEN] != 0) UploadMatrix(TEVRA_C_SCREEN, ScreenMatrixForUpload(screen_));
        UploadVector(kStagePixel, TEVRA_P_TEXTURE_PRESENT, p42_);
        return;
    case TEVRA_PROG_SHADOW:
        if (vsDirty_[TEVRA_C_WVP] != 0)
            UploadMatrix(TEVRA_C_WVP, TlMatrixProduct(TlMatrixProduct(model_, view_), projection_));
        if (vsDirty_[TEVRA_C_COLOR] != 0) UploadVector(kStageVertex, TEVRA_C_COLOR, vs_[TEVRA_C_COLOR]);
        return;
    default: break;
    }

    // A reference below 1 counts as no alpha test, the same as when the test is off.
    const float a = alphaTestEnable_ > 0.5f ? alphaRef_ : 0.0f;
    if (vertexFormat_ == TEVRA_VF_MODEL) {
        // Variant 99 is checked first and therefore wins over the alpha test.
        if (shadingVariant_ == 99) {
            UseProgram(TEVRA_PROG_OBJ_UNTEXTURED);
        } else if (a >= 1.0f) {
            UseProgram(TEVRA_PROG_OBJ_PUNCH);
            // A reference of 128 becomes about 0.502. It is marked only when it differs from the
            // last one, so models drawn in a row with the same reference do not resend it.
            const float ref = a / 255.0f;
            if (ref != p4_.y) {
                p4_.y = ref;
                MarkPixel(TEVRA_P_ALPHA);
            }
        } else {
            switch (shadingVariant_) {
            case 0: UseProgram(TEVRA_PROG_OBJ_VARIANT0); break;
            case 1:
            case 3: UseProgram(TEVRA_PROG_OBJ_VARIANT1); break;
            case 2: UseProgram(TEVRA_PROG_OBJ_VARIANT2); break;
            // Other variants keep the program in use, which is TEVRA_PROG_OBJ right after
            // SetVertexFormat selects models.
            default: break;
            }
        }
    }
    if (vsDirty_[TEVRA_C_WVP] != 0)
        UploadMatrix(TEVRA_C_WVP, TlMatrixProduct(TlMatrixProduct(model_, view_), projection_));
    if (vsDirty_[TEVRA_C_MODEL] != 0) UploadMatrix(TEVRA_C_MODEL, model_);
    // Must be read after the selection above, which may have changed the program. The punch
    // program is sent neither colour, terms, material nor light; their flags stay set for the next
    // program that takes them.
    const bool punch = currentProgram_ == TEVRA_PROG_OBJ_PUNCH;
    if (!punch) {
        if (vsDirty_[TEVRA_C_COLOR] != 0) UploadVector(kStageVertex, TEVRA_C_COLOR, vs_[TEVRA_C_COLOR]);
        UploadVector(kStageVertex, TEVRA_C_TERMS, vs_[TEVRA_C_TERMS]);
    }
    if (psDirty_[TEVRA_P_ALPHA] != 0) UploadVector(kStagePixel, TEVRA_P_ALPHA, p4_);
    if (!punch) {
        for (int reg : {TEVRA_C_MATERIAL0, TEVRA_C_MATERIAL1, TEVRA_C_LIGHT_INTENSITY, TEVRA_C_LIGHT_DIRECTION}) {
            if (vsDirty_[reg] != 0) UploadVector(kStageVertex, reg, vs_[reg]);
        }
    }
}

// ---------------------------------------------------------------- drawing

void TevraRenderImpl::DrawIndexed(VertexBuffer* vb, int firstVertex, int vertexCount, IndexBuffer* ib, int firstIndex,
                                  int indexCount) {
    if (firstVertex < 0 || vertexCount <= 0 || device_ == nullptr) return;
    CommitConstants();
    // Tested after the commit, so constants are uploaded even when a missing layout cancels the
    // draw.
    if (currentLayout_ == nullptr) return;
    // Without an index buffer the index range is passed as zero, whatever the caller gave.
    device_->DrawIndexedPrimitive(currentLayout_, vb, firstVertex, vertexCount, ib, ib != nullptr ? firstIndex : 0,
                                  ib != nullptr ? indexCount : 0);
}

void TevraRenderImpl::DrawUser(PrimitiveType type, int primitiveCount, const void* vertices, int stride) {
    // The stride is only checked, not passed on: the device gets the layout alone, so the vertices
    // must be packed as the current format describes.
    if (primitiveCount < 1 || stride < 1 || device_ == nullptr) return;
    CommitConstants();
    if (currentLayout_ == nullptr || vertices == nullptr) return;
    device_->DrawPrimitiveUP(currentLayout_, type, primitiveCount, vertices);
}

// ---------------------------------------------------------------- frames

void TevraRenderImpl::BeginFrame() {
    if (device_ == nullptr) return;
    device_->BeginScene();
    // A scene texture that could not take storage leaves the first frame on the screen.
    if (!g_tevraFirstFrameShown && sceneTexture_ != nullptr && sceneTexture_->IsCreated())
        currentTarget_ = sceneTexture_;
    if (currentTarget_ != nullptr) {
        // The previous target has to be saved before it is replaced, or EndFrame would have
        // nothing to restore.
        device_->GetRenderTarget(0, holderTexture_);
        device_->SetRenderTarget(0, currentTarget_);
    }
    device_->SetRenderState(RenderState::ColorWriteEnable, 7);
}

void TevraRenderImpl::EndFrame() {
    if (device_ == nullptr) return;
    if (currentTarget_ != nullptr) {
        Texture* target = currentTarget_;
        // The picture is resolved into the texture while it is still the bound target; only then
        // does drawing return to the previous one.
        device_->ResolveRenderTarget(0, target);
        device_->RestoreRenderTarget(0, holderTexture_);
        // Only the first frame's scene texture is copied to the screen here. Any other target just
        // keeps its picture for whoever set it.
        if (target == sceneTexture_ && !g_tevraFirstFrameShown) {
            // Selects the screen layout and the TEVRA_PROG_RT program, whose base matrix lets the
            // quad below be given in pixels.
            SetVertexFormat(TEVRA_VF_SCREEN);
            // Lets the quad pass whatever depth the buffer holds; the usual comparison is put back
            // after the draw.
            SetRenderState(static_cast<int>(RenderState::ZFunc), static_cast<int>(CompareFunc::Always));
            SetRenderState(static_cast<int>(RenderState::AlphaBlendEnable), 0);
            SetTexture(0, sceneTexture_, kClampLinear);
            const float w = static_cast<float>(width_), h = static_cast<float>(height_);
            // The direct flag goes with GL's bottom-up textures: the scene lands upright.
            const bool direct = directScreenMatrix_ != 0;
            // Each row is x, y, z, u, v, in strip order: bottom left, bottom right, top left, top
            // right. For a 1280 x 720 screen the first corner is (0, 720), which the base matrix
            // puts at clip (-1, -1) before any half-pixel shift.
            const float quad[4][5] = {
                {0.0f, h, 1.0f, 0.0f, direct ? 0.0f : 1.0f},
                {w, h, 1.0f, 1.0f, direct ? 0.0f : 1.0f},
                {0.0f, 0.0f, 1.0f, 0.0f, direct ? 1.0f : 0.0f},
                {w, 0.0f, 1.0f, 1.0f, direct ? 1.0f : 0.0f},
            };
            DrawUser(PrimitiveType::TriangleStrip, 2, quad, 20);
            SetRenderState(static_cast<int>(RenderState::ZFunc), static_cast<int>(CompareFunc::LessEqual));
            g_tevraFirstFrameShown = true;
        }
        // A target lasts for one frame, so a capture has to call SetRenderTarget again for each
        // picture.
        currentTarget_ = nullptr;
    }
    // Ends the last material, so the next frame must select a vertex format or program before it
    // draws.
    UseProgram(TEVRA_PROG_NONE);
    device_->EndScene();
    device_->Present();
}

// Takes effect at the next BeginFrame, though the scene texture replaces it while the first frame
// is still pending. The texture stays the caller's, and null cancels the request.
void TevraRenderImpl::SetRenderTarget(Texture* texture) {
    currentTarget_ = texture;
    targetChanged_ = 1;
}

// Reading clears the flag: after one SetRenderTarget the first call returns 1 and the next returns
// 0.
uint8_t TevraRenderImpl::TakeTargetChanged() {
    const uint8_t r = targetChanged_;
    targetChanged_ = 0;
    return r;
}
