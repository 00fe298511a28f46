// The render-fix hooks as the model parse meets them once registered: a material of a
// course-0 texture the filter drops, a texture the mode hook turns to point filtering with
// an alpha reference, and one the lighting hook draws without depth writes.
#include <gtest/gtest.h>

#include "game/hostlink/GameGlobals.h"
#include "game/emulation/texpack/tlRenderFix.h"
#include "tests/game/emulation/graphics/ModelTestUtil.h"

namespace {

using gfxtest::ImageMaterial;
using gfxtest::ModelImage;

constexpr TlConsoleAddress kModel = 0x0C700000u;
// The hooks single out textures by these addresses, so changing one makes its texture an ordinary
// one and the course-0 expectations fail.
constexpr TlConsoleAddress kFilteredTexture = 0x0CC058A0u;
constexpr TlConsoleAddress kModeTexture = 0x0CC2E340u;
constexpr TlConsoleAddress kUnlitTexture = 0x0CB41820u;

class ModelHooksTest : public gfxtest::ModelTest {
protected:
    // The hooks are registered before the textures load, so that those concerned with loading are
    // already in place. The three loads differ only in slot and address.
    void SetUp() override {
        gfxtest::ModelTest::SetUp();
        tlRegisterRenderHooks();
        CourseTextureSet = 0;
        LoadTexture(1, 0xFFFF, kFilteredTexture);
        LoadTexture(2, 0xFFFF, kModeTexture);
        LoadTexture(3, 0xFFFF, kUnlitTexture);
    }
    // Hooks are global and would otherwise act on the models of later tests. A hook added to
    // tlRegisterRenderHooks needs its reset here too.
    void TearDown() override {
        tlSetMaterialFilterHook(nullptr);
        tlSetMaterialFlagsHook(nullptr);
        tlSetMaterialValueHook(nullptr);
        tlSetMaterialModeHook(nullptr);
        tlSetCullModeHook(nullptr);
        tlSetLightingHook(nullptr);
        tlSetMipmapHook(nullptr);
        tlSetTextureLoadedHook(nullptr);
        tlSetTextureReloadedHook(nullptr);
        CourseTextureSet = 0;
        gfxtest::ModelTest::TearDown();
    }
    // Builds a model with one material and one strip for each of the slots 1 to 3, so each mesh
    // can be traced back to its texture by its slot.
    std::vector<uint8_t> ThreeTextures() {
        ModelImage image;
        for (int i = 0; i < 3; ++i) {
            ImageMaterial m;
            m.texture = i + 1;
            m.rgb[0] = float(i + 1);
            image.Material(m);
            image.Strip(0, gfxtest::Numbered(3, 3 * i));
        }
        return image.Finish();
    }
};

TEST_F(ModelHooksTest, RegisteredHooksShapeTheParsedMeshes) {
    TevraModel* model = Parse(kModel, ThreeTextures());
    ASSERT_NE(model, nullptr);
    const TevraMesh* modeMesh = nullptr;
    const TevraMesh* unlitMesh = nullptr;
    int meshes = 0;
    // Searches all the lists, so the test does not depend on which one the parse sorts a mesh
    // into.
    for (const auto& list : model->lists) {
        for (const TevraMesh* mesh : list) {
            ++meshes;
            EXPECT_NE(mesh->state.slot, &g_tevraTextureSlots[1]); // filtered out on course 0
            if (mesh->state.slot == &g_tevraTextureSlots[2]) modeMesh = mesh;
            if (mesh->state.slot == &g_tevraTextureSlots[3]) unlitMesh = mesh;
        }
    }
    // Three materials went in and the one using slot 1 was dropped.
    EXPECT_EQ(meshes, 2);
    ASSERT_NE(modeMesh, nullptr);
    ASSERT_NE(unlitMesh, nullptr);
    EXPECT_EQ(modeMesh->state.sampler.minFilter, 1);
    EXPECT_EQ(modeMesh->state.sampler.magFilter, 1);
    EXPECT_EQ(modeMesh->state.alphaRef, 240);
    // The two fixes stay apart: the point-filtered mesh still writes depth, and the mesh without
    // depth writes keeps minFilter 2.
    EXPECT_EQ(modeMesh->state.depthWrite, 1);
    EXPECT_EQ(unlitMesh->state.depthWrite, 0);
    EXPECT_EQ(unlitMesh->state.sampler.minFilter, 2);
}

TEST_F(ModelHooksTest, OnCourseOneTheSameTexturesAreKept) {
    // Set after SetUp loaded the textures under course 0, so the different outcome comes from the
    // course seen during the parse.
    CourseTextureSet = 1;
    TevraModel* model = Parse(kModel, ThreeTextures());
    ASSERT_NE(model, nullptr);
    int meshes = 0;
    for (const auto& list : model->lists)
        for (const TevraMesh* mesh : list) {
            ++meshes;
            EXPECT_EQ(mesh->state.depthWrite, 1); // the lighting fix is course 0's
        }
    // The mesh of slot 1 is back, because the filter drops it on course 0 but not here.
    EXPECT_EQ(meshes, 3);
}

} // namespace
