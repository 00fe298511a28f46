// The kit on the real render device: every shader of the kit compiles, and the menus' GUI
// controller finds its shader pair and its text face.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiController.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TempDir.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitGenerator.h"

namespace {

namespace fs = std::filesystem;

TEST(KitOnMesaTest, ShadersCompileAndTheGuiFindsItsPairAndFace) {
    using namespace Quelm::RenderCore;
    const std::string& root = kittest::SharedKit();
    // The root has to be set before anything resolves a resource path, and the cache reset follows
    // it so that the lookups below start from the kit's directory.
    zvp::Paths::SetBundleResourceDir(root);
    ResetResourcePathCache();

    zvt::HeadlessGL gl;
    // An assertion, because the device creation, shader compiles and drawing below all need a GL
    // context.
    ASSERT_TRUE(gl.Init(64, 32)) << gl.Error();
    DisplayModeDesc desc;
    desc.colorFormat = 3;
    desc.depthFormat = 21;
    desc.width = 64;
    desc.height = 32;
    desc.windowed = 0;
    desc.secondFlag = 1;
    VideoDevice* video = CreateOpenGLVideoDevice();
    RenderDevice* device = CreateOpenGLRenderDevice(&desc);
    ASSERT_TRUE(SetRenderDevice(device));

    int shaders = 0;
    // Directory order is unspecified, so each file is checked on its own and the trace puts its
    // name in any failure message.
    for (const auto& entry : fs::directory_iterator(root + "/data/shader/glsl")) {
        SCOPED_TRACE(entry.path().filename().string());
        zvkit::Bytes text;
        ASSERT_TRUE(zvkit::ReadFileBytes(entry.path().string(), &text));
        const auto* chars = reinterpret_cast<const char*>(text.data());
        // Only the extension picks the stage: whatever is not .wvu is compiled as a pixel shader
        // and counted too.
        if (entry.path().extension() == ".wvu") {
            VertexShader shader;
            EXPECT_TRUE(shader.Create(chars, int(text.size()), 0));
        } else {
            PixelShader shader;
            EXPECT_TRUE(shader.Create(chars, int(text.size()), 0));
        }
        ++shaders;
    }
    // The exact count also catches an empty directory, where the loop would check nothing and
    // still pass.
    EXPECT_EQ(shaders, 15); // the nine passes' files and the GUI pair

    ProfileScreenWidth = 1334;
    ProfileScreenHeight = 750;
    ASSERT_EQ(CreateGuiController(device, 1136, 640), 1);
    TextManager* face = g_GuiController->GetTextManager();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetTexture(), nullptr);
    EXPECT_EQ(face->GetTexture()->GetWidth(), int(zvkit::catalogue::kGuiFontWidth));
    EXPECT_EQ(face->GetTexture()->GetHeight(), int(zvkit::catalogue::kGuiFontHeight));
    GuiDraw();
    // Waits until the GL commands issued so far have completed, before the error check.
    glFinish();
    EXPECT_GL_OK();

    // Teardown runs in reverse of setup: the controller was created with the device, and the
    // device stops being the current one before it is destroyed.
    DestroyGuiController();
    ReleaseRenderDevice();
    DestroyRenderDevice(device);
    DestroyVideoDevice(video);
}

} // namespace
