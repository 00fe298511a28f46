// One frame on real Mesa: a console texture replaced after loading by a pack image and a
// replacement texture loaded from the pack in 16-bit mode, each drawn as a sprite over half
// the screen, come out in the pack images' colours.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/emulation/texpack/tlRenderFix.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/game/emulation/texpack/TexPackTestUtil.h"
#include "tests/support/HeadlessGL.h"

namespace {

constexpr int kSize = 64;
constexpr int kConsoleSlot = 40;
constexpr TlConsoleAddress kClothingStore = 0x0CC0A640u; // replaced by id 111

// Compares the top three bytes of an RGBA pixel, each within the tolerance, and leaves out the
// lowest byte, which is alpha. A difference equal to the tolerance still passes.
bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 8; shift < 32; shift += 8) {
        const int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

class ReplacementFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource directory is shared by the whole process, so the old one is kept and put
        // back in TearDown.
        savedBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        zvtools::PakWriter pak;
        pak.Add("clothingstore.dds", "clothingstore.dds", packtest::Png(4, 4, 0, 0, 255));
        pak.Add("bar.dds", "bar.dds", packtest::Png(4, 4, 255, 255, 0));
        // The pack must be on disk before the packs are loaded at the end of SetUp; both images
        // the frame needs are in it.
        zvtest::WriteFile(dir_.Path() + "/data/newtexture/little_endian/common.pak", packtest::Text(pak.Build()));

        tlInitLibraryHX();
        // The GL context has to exist before the device is created on its layer and the shaders
        // are loaded.
        ASSERT_TRUE(gl.Init(kSize, kSize)) << gl.Error();
        g_tevraFirstFrameShown = true;
        render = tlCreateManager(nullptr)->GetRender();
        render->SetDirectScreenMatrix(1);
        render->CreateDevice(gl.Layer().get(), kSize, kSize);
        ASSERT_NE(render->GetDevice(), nullptr);
        render->LoadShaders(gfxtest::kPassTable, gfxtest::ShaderFolder().c_str(), 9);
        tlInitDrawBuffers(nullptr, 0, 0);
        // Hooks and packs have to be in place before the test loads its first texture, as the
        // replacement happens during that load.
        tlRegisterRenderHooks();
        tlLoadNewTexturePacks();
    }
    void TearDown() override {
        // The replacement texture is freed while the library and its device are still there.
        tlFreeNewTexture(20);
        tlSetMipmapHook(nullptr);
        tlSetTextureLoadedHook(nullptr);
        tlSetTextureReloadedHook(nullptr);
        tlShutdownLibrary();
        EXPECT_GL_OK();
        std::filesystem::remove_all(dir_.Path() + "/data");
        // Loading once more with the folder already removed finds no pack, so this test's images
        // do not stay behind for others. It must come before the old resource directory is
        // restored, or it would look there.
        tlLoadNewTexturePacks();
        const TlSystemParams none{};
        tlSetSystemParams(&none);
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        ResetResourcePathCache();
    }
    // The scale multiplies the texture's own size, so the caller picks it by width: 2 texels at
    // 160 and 4 texels at 80 both give 320 units, half of a 640-unit screen. The doubled vertical
    // scale makes both sprites 640 high, more than enough to cover the row that is sampled.
    static TlSprite HalfScreen(int slot, float x, float scale) {
        TlSprite s{};
        s.textureSlot = slot;
        s.x = x;
        s.y = 0.0f;
        s.depth = 100.0f;
        s.scaleX = scale;
        s.scaleY = scale * 2.0f;
        s.u1 = s.v1 = 1.0f;
        s.alpha = 1.0f;
        return s;
    }
    // GL counts rows from the bottom, so y is turned over: row 0 of the screen is row 63 of the
    // buffer. Alpha is masked off.
    uint32_t ScreenPixel(int x, int y) const { return gl.PixelAt(x, kSize - 1 - y) & 0xFFFFFF00u; }

    zvtest::TempDir dir_;
    std::string savedBundle_;
    zvt::HeadlessGL gl;
    TevraRenderImpl* render = nullptr;
};

TEST_F(ReplacementFrameTest, PackImagesReachTheScreen) {
    TlSystemParams params{};
    // The mode is set before the texture is loaded, since the format is chosen at load time; it is
    // changed again before the second one.
    params.words[1] = 1;
    tlSetSystemParams(&params);
    // A red console texture whose address the after-load table knows.
    gfxtest::ConsoleMemory::Put16(kClothingStore, {0xF800, 0xF800, 0xF800, 0xF800});
    TlTextureDesc d;
    d.width = d.height = 2;
    d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_RGB565);
    d.data = kClothingStore;
    tlDispStripLoadTexture(kConsoleSlot, &d);
    ASSERT_GL_OK();

    // Then 16-bit mode for a replacement texture of the pack.
    params.words[1] = 0;
    tlSetSystemParams(&params);
    // Id 242 is the table's bar.dds. The texture goes to number 20 of the extra slots, which is
    // why the slot base is added when it is read back and drawn.
    tlLoadNewTexture(20, 242, 0);
    const TevraTextureSlot* bar = g_tevraTextureMgr->GetSlot(kTevraExtraTextureSlotBase + 20);
    ASSERT_TRUE(bar->texture != nullptr && bar->texture->IsCreated());
    EXPECT_EQ(bar->texture->GetFormat(), 7);
    // The slot takes the pack image's real width, not the 512 from the table, and the sprite's
    // scale below depends on it. The console slot differs: it keeps the console's width of 2.
    EXPECT_EQ(bar->width, 4);
    ASSERT_GL_OK();

    render->BeginFrame();
    tlBeginScene(0, 0);
    // A black background means that neither blue nor yellow can come from anything but the
    // sprites.
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
    tlDrawBackground();
    // Left half: the console slot (2 texels wide); right half: the replacement (4 wide).
    const TlSprite left = HalfScreen(kConsoleSlot, 0.0f, 160.0f);
    const TlSprite right = HalfScreen(kTevraExtraTextureSlotBase + 20, 320.0f, 80.0f);
    ASSERT_EQ(tlDrawSprite(&left), 1);
    ASSERT_EQ(tlDrawSprite(&right), 1);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();

    // Pixel (16, 32) lies in the middle of the left half. Blue shows the pack image; the console's
    // own texture would have given red.
    EXPECT_TRUE(Near(ScreenPixel(kSize / 4, kSize / 2), 0x0000FF00u, 8))
        << std::hex << ScreenPixel(kSize / 4, kSize / 2);
    // Pixel (48, 32) must be yellow. The tolerance is wider than on the left because this texture
    // was made in 16-bit mode, which keeps fewer steps per colour.
    EXPECT_TRUE(Near(ScreenPixel(3 * kSize / 4, kSize / 2), 0xFFFF0000u, 17))
        << std::hex << ScreenPixel(3 * kSize / 4, kSize / 2);
}

} // namespace
