// The render front end against a recording device: vertex formats and their programs, the
// register cache (only changed registers go up), program choice for model draws, the
// half-pixel shift of the 2D programs, empty draws, and the frame's render-target flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "game/emulation/graphics/TevraRenderImpl.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"

using namespace Quelm::RenderCore;
using gfxtest::RecordingDevice;

namespace {

// Keeps which pair each SetShaders call handed over (the call log only says "ptr").
class PairRecordingDevice : public RecordingDevice {
public:
    using Pair = std::pair<const VertexShader*, const PixelShader*>;
    std::vector<Pair> applied;
    void SetShaders(VertexShader* vs, PixelShader* ps) override {
        applied.emplace_back(vs, ps);
        RecordingDevice::SetShaders(vs, ps);
    }
};

class RenderImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_tevraFirstFrameShown = true; // frames go straight to the screen unless a test says otherwise
        device = new PairRecordingDevice();
        render = new TevraRenderImpl();
        render->AttachDevice(device, true);
        ASSERT_EQ(GetRenderDevice(), device);
        render->LoadShaders(gfxtest::kPassTable, gfxtest::ShaderFolder().c_str(), 9);
        device->ClearCalls();
        device->uploads.clear();
    }
    void TearDown() override {
        delete render;
        EXPECT_EQ(GetRenderDevice(), nullptr);
    }

    // One line draw (format 2, program 8); returns the registers it uploaded.
    std::vector<std::string> DrawLine() {
        device->uploads.clear();
        const float vertices[2][4] = {};
        render->DrawUser(PrimitiveType::LineList, 1, vertices, 16);
        return device->UploadNames();
    }

    PairRecordingDevice* device = nullptr;
    TevraRenderImpl* render = nullptr;
};

TEST_F(RenderImplTest, VertexFormatsAndTheirPrograms) {
    struct Case {
        int format;
        int stride;
        int program;
    };
    const Case cases[] = {{0, 28, 1}, {1, 36, 3}, {2, 16, 8}, {3, 20, 1}, {4, 12, 2}, {5, 20, 0}};
    for (const auto& c : cases) {
        render->SetVertexFormat(c.format);
        ASSERT_NE(render->GetLayout(c.format), nullptr) << c.format;
        EXPECT_EQ(render->GetLayout(c.format)->GetStride(0), c.stride) << c.format;
        EXPECT_EQ(render->GetCurrentProgram(), c.program) << c.format;
    }
    render->SetVertexFormat(6);
    EXPECT_EQ(render->GetCurrentProgram(), -1);
    // Nothing drawn without a layout.
    device->ClearCalls();
    const float v[12] = {};
    render->DrawUser(PrimitiveType::TriangleList, 1, v, 12);
    EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0);
}

TEST_F(RenderImplTest, PipelineAndShaders) {
    EXPECT_EQ(render->GetWidth(), 64);
    EXPECT_EQ(render->GetHeight(), 32);
    // The scene texture holds its storage from the start: a render target of the display's
    // size, format 4.
    Texture* scene = render->GetSceneTexture();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->IsCreated());
    EXPECT_EQ(scene->GetFormat(), 4);
    EXPECT_EQ(scene->GetWidth(), 64);
    EXPECT_EQ(scene->GetHeight(), 32);
    EXPECT_EQ(scene->GetLevelCount(), 1);
    const TlMatrix& s = render->GetScreenMatrix();
    EXPECT_FLOAT_EQ(s.m[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(s.m[5], -2.0f / 32);
    EXPECT_FLOAT_EQ(s.m[12], -1.0f);
    EXPECT_FLOAT_EQ(s.m[13], 1.0f);
    EXPECT_EQ(std::memcmp(&s, &render->GetBaseScreenMatrix(), sizeof(TlMatrix)), 0);
    EXPECT_TRUE(render->IsVertexDirty(TEVRA_C_SCREEN));

    ASSERT_EQ(render->GetProgramCount(), 9);
    for (int i = 0; i < 9; ++i) {
        Material* m = render->GetProgramMaterial(i);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->GetVertexShader(), nullptr) << i;
        ASSERT_NE(m->GetPixelShader(), nullptr) << i;
        EXPECT_EQ(m->GetPixelShader()->GetName(), gfxtest::kPassTable[i].pixel);
    }

    // A missing file leaves that stage without a shader, and nothing else changes.
    const TevraShaderFiles broken[2] = {{"zv_rt.wvu", "no_such.wpu"}, {"absent.wvu", "zv_ui.wpu"}};
    render->LoadShaders(broken, gfxtest::ShaderFolder().c_str(), 2);
    ASSERT_EQ(render->GetProgramCount(), 2);
    EXPECT_NE(render->GetProgramMaterial(0)->GetVertexShader(), nullptr);
    EXPECT_EQ(render->GetProgramMaterial(0)->GetPixelShader(), nullptr);
    EXPECT_EQ(render->GetProgramMaterial(1)->GetVertexShader(), nullptr);
    EXPECT_EQ(render->GetCurrentProgram(), -1);
}

TEST_F(RenderImplTest, EachEntryReadsAndCreatesItsOwnShaderPair) {
    // Loaded again on purpose: the old table's eighteen shaders must each go exactly once.
    device->ClearCalls();
    render->LoadShaders(gfxtest::kPassTable, gfxtest::ShaderFolder().c_str(), 9);
    // Nine entries, nine pairs: the six object passes each make their own vertex shader from
    // the one file they name.
    EXPECT_EQ(device->Count("CreateVertexShader"), 9);
    EXPECT_EQ(device->Count("CreatePixelShader"), 9);
    std::set<const void*> shaders;
    for (int i = 0; i < 9; ++i) {
        const Material* m = render->GetProgramMaterial(i);
        ASSERT_NE(m, nullptr) << i;
        ASSERT_NE(m->GetVertexShader(), nullptr) << i;
        ASSERT_NE(m->GetPixelShader(), nullptr) << i;
        EXPECT_EQ(m->GetVertexShader()->GetName(), gfxtest::kPassTable[i].vertex) << i;
        EXPECT_EQ(m->GetPixelShader()->GetName(), gfxtest::kPassTable[i].pixel) << i;
        shaders.insert(m->GetVertexShader());
        shaders.insert(m->GetPixelShader());
    }
    EXPECT_EQ(shaders.size(), 18u);

    // A file named by two entries is read for each; a missing file leaves only its own
    // entry's stage empty.
    const TevraShaderFiles table[3] = {
        {"zv_rt.wvu", "zv_rt.wpu"}, {"zv_shadow.wvu", "absent.wpu"}, {"zv_shadow.wvu", "zv_rt.wpu"}};
    device->ClearCalls();
    render->LoadShaders(table, gfxtest::ShaderFolder().c_str(), 3);
    EXPECT_EQ(device->Count("CreateVertexShader"), 3);
    EXPECT_EQ(device->Count("CreatePixelShader"), 2);
    EXPECT_EQ(render->GetProgramMaterial(1)->GetPixelShader(), nullptr);
    ASSERT_NE(render->GetProgramMaterial(2)->GetVertexShader(), nullptr);
    EXPECT_NE(render->GetProgramMaterial(2)->GetVertexShader(), render->GetProgramMaterial(1)->GetVertexShader());
    ASSERT_NE(render->GetProgramMaterial(2)->GetPixelShader(), nullptr);
    EXPECT_NE(render->GetProgramMaterial(2)->GetPixelShader(), render->GetProgramMaterial(0)->GetPixelShader());
}

TEST_F(RenderImplTest, OnlyChangedRegistersAreUploaded) {
    render->SetVertexFormat(TEVRA_VF_LINE);
    // Everything starts marked: the first draw uploads every register of the program.
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v20", "v24", "v10", "v11", "p4", "v12", "v13", "v5", "v7"}));
    // Nothing changed: only the terms, which go up on every draw.
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v11"}));

    TlMatrix m = TlMatrixIdentity();
    m.m[12] = 3.0f;
    EXPECT_NE(render->SetModelMatrix(m), 0);
    EXPECT_EQ(render->SetModelMatrix(m), 0); // the same again: no change, no mark
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v20", "v24", "v11"}));
    // The world-view-projection is the product of the three matrices at upload time.
    TlMatrix view = TlMatrixIdentity();
    view.m[13] = 5.0f;
    EXPECT_NE(render->SetViewMatrix(view), 0);
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v20", "v11"}));
    const auto* wvp = device->LastUpload(0, TEVRA_C_WVP);
    ASSERT_NE(wvp, nullptr);
    EXPECT_FLOAT_EQ(wvp->values[12], 3.0f);
    EXPECT_FLOAT_EQ(wvp->values[13], 5.0f);

    render->SetMaterialColor(0xFFFFFFFFu); // the colour it already has
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v11"}));
    EXPECT_FLOAT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).z, 1.0f);
    render->SetMaterialColor(0x80FF0000u);
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v10", "v11"}));
    const auto* colour = device->LastUpload(0, TEVRA_C_COLOR);
    EXPECT_EQ(colour->values, (std::vector<float>{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));

    render->SetAlpha(0.5f);
    render->SetAlpha(0.5f);
    const TlVector4 block0{1, 2, 3, 4}, block1{5, 6, 7, 8};
    render->SetMaterialParams(&block0, &block1);
    render->SetMaterialParams(nullptr, nullptr);
    TevraLightParams light{{0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    render->SetLightParams(&light);
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v11", "p4", "v12", "v13", "v5", "v7"}));
    EXPECT_EQ(device->LastUpload(0, TEVRA_C_LIGHT_DIRECTION)->values, (std::vector<float>{0, -1, 0, 1}));
    render->SetLightParams(&light);
    render->SetMaterialParams(&block0, &block1);
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v11"}));

    // Registers no program reads are marked but never uploaded.
    render->SetEyePosition(1, 2, 3);
    render->SetViewDirection(0, 0, 1);
    EXPECT_TRUE(render->IsPixelDirty(TEVRA_P_EYE));
    EXPECT_TRUE(render->IsVertexDirty(TEVRA_C_VIEW_DIRECTION));
    EXPECT_EQ(DrawLine(), (std::vector<std::string>{"v11"}));
    const TlVector4 eye = render->GetEyePosition();
    EXPECT_EQ(eye.w, 0.0f);
    EXPECT_EQ(eye.z, 3.0f);
}

TEST_F(RenderImplTest, ModelDrawsChooseTheirProgram) {
    struct Case {
        const char* name;
        int alphaTest;
        int ref;
        int variant;
        int program;
    };
    const Case cases[] = {
        {"alpha test 128", 1, 128, 1, TEVRA_PROG_OBJ_PUNCH},
        {"alpha test off", 0, 128, 1, TEVRA_PROG_OBJ_VARIANT1},
        {"reference below 1", 1, 0, 2, TEVRA_PROG_OBJ_VARIANT2},
        {"variant 0", 0, 0, 0, TEVRA_PROG_OBJ_VARIANT0},
        {"variant 3 shares 1", 0, 0, 3, TEVRA_PROG_OBJ_VARIANT1},
        {"untextured wins over the test", 1, 200, 99, TEVRA_PROG_OBJ_UNTEXTURED},
    };
    for (const auto& c : cases) {
        render->SetVertexFormat(TEVRA_VF_MODEL);
        render->SetRenderState(int(RenderState::AlphaTestEnable), c.alphaTest);
        render->SetRenderState(int(RenderState::AlphaRef), c.ref);
        render->SetShadingVariant(c.variant);
        render->CommitConstants();
        EXPECT_EQ(render->GetCurrentProgram(), c.program) << c.name;
    }
    // The punch program gets the reference / 255 in p4.y and skips the colour blocks.
    render->SetRenderState(int(RenderState::AlphaTestEnable), 1);
    render->SetRenderState(int(RenderState::AlphaRef), 64);
    render->SetShadingVariant(1);
    render->SetMaterialColor(0xFF00FF00u);
    device->uploads.clear();
    render->CommitConstants();
    EXPECT_FLOAT_EQ(render->GetPixelConstant(TEVRA_P_ALPHA).y, 64.0f / 255.0f);
    EXPECT_EQ(device->UploadNames(), (std::vector<std::string>{"p4"}));
    EXPECT_TRUE(render->IsVertexDirty(TEVRA_C_COLOR)); // kept for the next program that reads it

    // Alpha test states stay in the front end; other states reach the device.
    device->ClearCalls();
    render->SetRenderState(int(RenderState::AlphaTestEnable), 2);
    EXPECT_EQ(render->GetAlphaTestEnable(), 0.0f);
    render->SetRenderState(int(RenderState::AlphaFunc), 6);
    render->SetRenderState(int(RenderState::CullMode), 0);
    EXPECT_EQ(device->Count("SetRenderState"), 1);
    EXPECT_EQ(device->State(int(RenderState::CullMode)), 0);
}

TEST_F(RenderImplTest, ScreenMatricesWithAndWithoutTheHalfPixel) {
    for (int direct : {0, 1}) {
        render->SetDirectScreenMatrix(direct);
        TlMatrix s = render->GetScreenMatrix();
        s.m[14] = float(direct); // a change, so that c28 is marked
        render->SetScreenMatrix(s);
        render->SetVertexFormat(TEVRA_VF_SPRITE);
        device->uploads.clear();
        const float v[3][7] = {};
        render->DrawUser(PrimitiveType::TriangleList, 1, v, 28);
        EXPECT_EQ(device->UploadNames(), (std::vector<std::string>{"v28", "p42"}));
        const auto* up = device->LastUpload(0, TEVRA_C_SCREEN);
        const float shiftX = direct ? 0.0f : -0.5f * 2.0f / 64;
        const float shiftY = direct ? 0.0f : -0.5f * -2.0f / 32;
        EXPECT_FLOAT_EQ(up->values[12], -1.0f + shiftX) << direct;
        EXPECT_FLOAT_EQ(up->values[13], 1.0f + shiftY) << direct;
        // The base screen matrix of the screen copy goes up on every draw.
        render->SetVertexFormat(TEVRA_VF_SCREEN);
        device->uploads.clear();
        render->DrawUser(PrimitiveType::TriangleList, 1, v, 20);
        render->DrawUser(PrimitiveType::TriangleList, 1, v, 20);
        EXPECT_EQ(device->UploadNames(), (std::vector<std::string>{"v32", "v32"}));
        EXPECT_FLOAT_EQ(device->LastUpload(0, TEVRA_C_BASE_SCREEN)->values[12], -1.0f + shiftX);
    }
    // p42 tells the sprite program whether a texture is bound.
    render->SetTexture(0, render->GetSceneTexture(), SamplerState{});
    EXPECT_EQ(render->GetPixelConstant(TEVRA_P_TEXTURE_PRESENT).x, 1.0f);
    render->SetTexture(0, nullptr, SamplerState{});
    EXPECT_EQ(render->GetPixelConstant(TEVRA_P_TEXTURE_PRESENT).x, 0.0f);
}

TEST_F(RenderImplTest, EmptyDrawsDoNothing) {
    render->SetVertexFormat(TEVRA_VF_LINE);
    const float v[8] = {};
    render->DrawUser(PrimitiveType::LineList, 0, v, 16);
    render->DrawUser(PrimitiveType::LineList, 1, v, 0);
    render->DrawIndexed(nullptr, -1, 3, nullptr, 0, 0);
    render->DrawIndexed(nullptr, 0, 0, nullptr, 0, 0);
    EXPECT_TRUE(device->uploads.empty());
    EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0);
    EXPECT_EQ(device->Count("DrawIndexedPrimitive"), 0);
    render->DrawIndexed(nullptr, 0, 4, nullptr, 5, 6);
    ASSERT_EQ(device->Count("DrawIndexedPrimitive"), 1);
    // Without an index buffer the index range goes as 0, 0.
    EXPECT_EQ(device->Calls().back().args, "ptr,null,0,4,null,0,0");
}

TEST_F(RenderImplTest, TermsAndFog) {
    struct Case {
        float d;
        float want;
    };
    const Case cases[] = {{0, 0},           {50, 0.05f},      {99.9f, 0.0999f}, {100, -0.01f},
                          {101.4f, -0.01f}, {101.5f, -0.35f}, {500, -0.35f}};
    for (const auto& c : cases) {
        render->SetFogDistance(c.d);
        EXPECT_FLOAT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).w, c.want) << c.d;
    }
    render->SetTextureEnable(1);
    render->SetLightingEnable(5);
    EXPECT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).x, 1.0f);
    EXPECT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).y, 1.0f);
    const TlVector4 half{0.5f, 0.25f, 1.0f, 1.0f};
    render->SetMaterialColorF(half, 1);
    EXPECT_EQ(render->GetPackedColor(), 0xFF8040FFu);
    EXPECT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).z, 1.0f);
    render->SetMaterialColorF(half, 0);
    EXPECT_EQ(render->GetVertexConstant(TEVRA_C_TERMS).z, 0.0f);
    render->SetFogColor(0xFF00FF00u);
    render->SetFogDensity(1.0f, 0.25f);
    EXPECT_EQ(render->GetFogColor().y, 1.0f);
    EXPECT_EQ(render->GetFogDensity()[1], 0.25f);
    // Defined from the start: white colour, unit alpha multiplier, no texture.
    TevraRenderImpl fresh;
    EXPECT_EQ(fresh.GetVertexConstant(TEVRA_C_COLOR).x, 1.0f);
    EXPECT_EQ(fresh.GetPixelConstant(TEVRA_P_ALPHA).z, 1.0f);
    EXPECT_EQ(fresh.GetPackedColor(), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.GetShadingVariant(), -1);
    // The terms, the light and the alpha registers too: no light until one is given.
    const struct {
        const char* name;
        TlVector4 got;
        TlVector4 want;
    } initial[] = {
        {"c5 light intensity", fresh.GetVertexConstant(TEVRA_C_LIGHT_INTENSITY), {0, 0, 0, 0}},
        {"c7 light direction", fresh.GetVertexConstant(TEVRA_C_LIGHT_DIRECTION), {0, 0, 0, 1}},
        {"c10 colour", fresh.GetVertexConstant(TEVRA_C_COLOR), {1, 1, 1, 1}},
        {"c11 terms", fresh.GetVertexConstant(TEVRA_C_TERMS), {0, 0, 0, 0}},
        {"c12 material", fresh.GetVertexConstant(TEVRA_C_MATERIAL0), {0, 0, 0, 0}},
        {"p4 alpha", fresh.GetPixelConstant(TEVRA_P_ALPHA), {0, 0, 1, 0}},
        {"p42 texture present", fresh.GetPixelConstant(TEVRA_P_TEXTURE_PRESENT), {0, 0, 0, 0}},
    };
    for (const auto& r : initial) {
        EXPECT_EQ(r.got.x, r.want.x) << r.name;
        EXPECT_EQ(r.got.y, r.want.y) << r.name;
        EXPECT_EQ(r.got.z, r.want.z) << r.name;
        EXPECT_EQ(r.got.w, r.want.w) << r.name;
    }
    for (int reg = 0; reg < TevraRenderImpl::kVertexRegisters; ++reg) EXPECT_TRUE(fresh.IsVertexDirty(reg)) << reg;
    for (int reg = 0; reg < TevraRenderImpl::kPixelRegisters; ++reg) EXPECT_TRUE(fresh.IsPixelDirty(reg)) << reg;
    EXPECT_EQ(fresh.GetBackgroundVertices()[3].z, 1.0f);
    EXPECT_EQ(fresh.GetBackgroundVertices()[3].colour, 0xFFFFFFFFu);
}

TEST_F(RenderImplTest, FramesAndRenderTargets) {
    g_tevraFirstFrameShown = false;
    render->SetDirectScreenMatrix(1);
    Texture* scene = render->GetSceneTexture();
    // First frame: drawn into the scene texture made with the pipeline, then copied to the
    // screen.
    render->BeginFrame();
    EXPECT_EQ(render->GetCurrentTarget(), scene);
    render->EndFrame();
    const std::vector<std::string> first = {"BeginScene",     "GetRenderTarget",     "SetRenderTarget",
                                            "SetRenderState", "ResolveRenderTarget", "RestoreRenderTarget"};
    auto names = device->Names();
    ASSERT_GE(names.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), first);
    // The copy leaves the scene texture as it was: it keeps its storage for the front end's life.
    EXPECT_TRUE(scene->IsCreated());
    EXPECT_EQ(device->Count("CreateRenderTargetTexture"), 0);
    EXPECT_EQ(device->Count("DestroyTexture"), 0);
    EXPECT_EQ(device->Count("DrawPrimitiveUP"), 1);
    EXPECT_EQ(names.back(), "Present");
    EXPECT_TRUE(g_tevraFirstFrameShown);
    EXPECT_EQ(render->GetCurrentProgram(), -1);
    EXPECT_EQ(render->GetCurrentTarget(), nullptr);
    // The copy's v runs 0, 0, 1, 1 with the direct flag: GL textures are bottom-up.
    ASSERT_EQ(device->lastUserVertices.size(), 20u);
    const float want[20] = {0, 32, 1, 0, 0, 64, 32, 1, 1, 0, 0, 0, 1, 0, 1, 64, 0, 1, 1, 1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(device->lastUserVertices[i], want[i]) << i;
    EXPECT_EQ(device->State(int(RenderState::ZFunc)), 3);

    // Second frame: straight to the screen.
    device->ClearCalls();
    render->BeginFrame();
    render->EndFrame();
    EXPECT_EQ(device->Count("SetRenderTarget"), 0);
    EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0);

    // A capture: exactly one frame goes into the texture, and nothing is copied.
    Texture capture;
    ASSERT_TRUE(capture.CreateRenderTarget(64, 32, 4, 1, false));
    render->SetRenderTarget(&capture);
    EXPECT_EQ(render->TakeTargetChanged(), 1);
    EXPECT_EQ(render->TakeTargetChanged(), 0);
    device->ClearCalls();
    render->BeginFrame();
    render->EndFrame();
    EXPECT_EQ(device->Count("SetRenderTarget"), 1);
    EXPECT_EQ(device->Count("ResolveRenderTarget"), 1);
    EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0);
    device->ClearCalls();
    render->BeginFrame();
    render->EndFrame();
    EXPECT_EQ(device->Count("SetRenderTarget"), 0);

    // A pause's snapshots go into the same scene texture, which neither frame makes nor
    // gives back: the snapshot is drawn from it in the frames that follow.
    for (int pause = 0; pause < 2; ++pause) {
        render->SetRenderTarget(scene);
        device->ClearCalls();
        render->BeginFrame();
        EXPECT_EQ(render->GetCurrentTarget(), scene) << pause;
        render->EndFrame();
        EXPECT_EQ(device->Count("SetRenderTarget"), 1) << pause;
        EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0) << pause;
        EXPECT_EQ(device->Count("CreateRenderTargetTexture"), 0) << pause;
        EXPECT_EQ(device->Count("DestroyTexture"), 0) << pause;
        EXPECT_EQ(render->GetSceneTexture(), scene) << pause;
        EXPECT_TRUE(scene->IsCreated()) << pause;
        EXPECT_EQ(scene->GetWidth(), 64) << pause;
        EXPECT_EQ(scene->GetHeight(), 32) << pause;
    }
}

TEST_F(RenderImplTest, TheSceneTextureTakesItsStorageWithThePipeline) {
    // Set up again for a display of another size: the new scene texture is made there and
    // then, at that size, before any frame.
    device->width = 80;
    device->height = 48;
    device->ClearCalls();
    render->SetupPipeline();
    std::vector<std::string> made;
    for (const auto& c : device->Calls())
        if (c.name == "CreateRenderTargetTexture") made.push_back(c.args);
    EXPECT_EQ(made, std::vector<std::string>{zvtest::fake_detail::FormatArgs(80, 48, 4, false)});
    Texture* scene = render->GetSceneTexture();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsCreated());
    EXPECT_EQ(scene->GetWidth(), 80);
    EXPECT_EQ(scene->GetHeight(), 48);
    EXPECT_EQ(render->GetCurrentTarget(), nullptr);
}

TEST_F(RenderImplTest, EveryProgramIsAppliedAtLoadAndUseProgramAppliesAtOnce) {
    using Pair = PairRecordingDevice::Pair;
    auto pairOf = [&](int index) {
        const Material* m = render->GetProgramMaterial(index);
        return m != nullptr ? Pair{m->GetVertexShader(), m->GetPixelShader()} : Pair{};
    };
    auto restart = [&] {
        device->ClearCalls();
        device->applied.clear();
    };
    // Loading applies each pass's pair once, in table order, and ends it again, so that the
    // device links every program there and then.
    restart();
    render->LoadShaders(gfxtest::kPassTable, gfxtest::ShaderFolder().c_str(), 9);
    ASSERT_EQ(device->applied.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(device->applied[i], pairOf(i)) << i;
    EXPECT_EQ(device->Count("OnPopShaders"), 9);
    EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_NONE);

    // Choosing a pass ends the one it leaves and applies its own pair at once, without a
    // draw; choosing it again does nothing.
    render->UseProgram(TEVRA_PROG_UI);
    for (int index : {TEVRA_PROG_SHADOW, TEVRA_PROG_OBJ_UNTEXTURED, TEVRA_PROG_RT, TEVRA_PROG_UI, TEVRA_PROG_OBJ}) {
        restart();
        render->UseProgram(index);
        render->UseProgram(index);
        EXPECT_EQ(device->applied, std::vector<Pair>{pairOf(index)}) << index;
        EXPECT_EQ(device->Count("OnPopShaders"), 1) << index;
        EXPECT_EQ(device->Names().front(), "OnPopShaders") << index; // ended before the new pair
        EXPECT_EQ(device->Count("DrawPrimitiveUP"), 0) << index;
    }
    // -1 ends the current pass and applies none.
    restart();
    render->UseProgram(TEVRA_PROG_NONE);
    EXPECT_TRUE(device->applied.empty());
    EXPECT_EQ(device->Count("OnPopShaders"), 1);
    EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_NONE);

    // A model draw: its vertex format applies the object pass's base pair, then the draw's
    // shading variant replaces it before anything is drawn.
    restart();
    const float model[3][9] = {};
    render->SetVertexFormat(TEVRA_VF_MODEL);
    render->SetShadingVariant(2);
    render->DrawUser(PrimitiveType::TriangleList, 1, model, 36);
    EXPECT_EQ(device->applied, (std::vector<Pair>{pairOf(TEVRA_PROG_OBJ), pairOf(TEVRA_PROG_OBJ_VARIANT2)}));
    const auto names = device->Names();
    const auto lastPair = std::find(names.rbegin(), names.rend(), std::string("SetShaders"));
    const auto draw = std::find(names.rbegin(), names.rend(), std::string("DrawPrimitiveUP"));
    EXPECT_LT(draw - names.rbegin(), lastPair - names.rbegin()); // the pair came before the draw
}

TEST_F(RenderImplTest, FirstFrameCopyWithoutTheDirectFlag) {
    g_tevraFirstFrameShown = false;
    render->BeginFrame();
    render->EndFrame();
    ASSERT_EQ(device->lastUserVertices.size(), 20u);
    EXPECT_EQ(device->lastUserVertices[4], 1.0f);
    EXPECT_EQ(device->lastUserVertices[19], 0.0f);
}

} // namespace
