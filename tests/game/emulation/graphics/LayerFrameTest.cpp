// One frame on real Mesa through tlFlush: a shadow volume darkens the stencilled corner (the
// darkening quad covers the screen, counts left by an earlier flush included), a
// thickened line strip and a sprite land where their matrices and the 640 x 480 design
// space put them, glyphs of a font image decoded by the device show their own rectangles,
// and a gradient background comes out with its corner colours.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/emulation/graphics/TevraDrawHelpers.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraLineMgr.h"
#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraShadowMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlSystem.h"
#include "tests/game/emulation/graphics/LayerTestUtil.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "game/engine/rendercore/GLApi.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TempDir.h"

using gfxtest::ConsoleMemory;
using layertest::ConsoleWriter;

namespace {

using gfxtest::Marked;
using gfxtest::Near;

// Writes a picture of 8-bit RGBA words as the PNG file a font is loaded from.
bool WriteFontPicture(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Puts an 8 x 8 picture of 8-bit RGBA words in a texture slot, as the device decodes a file.
void LoadPicture(int slot, const std::vector<uint8_t>& rgba) {
    const std::string path = testing::TempDir() + "zv_layer_picture.png";
    ASSERT_TRUE(WriteFontPicture(path, 8, 8, rgba));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> png(4096);
    png.resize(std::fread(png.data(), 1, png.size(), f));
    std::fclose(f);
    std::remove(path.c_str());
    auto* texture = new Quelm::RenderCore::Texture();
    ASSERT_TRUE(texture->CreateFromFileData(Quelm::RenderCore::kTexture2D, png.data(), int(png.size()), 0, 1, 512));
    delete g_tevraTextureSlots[slot].texture;
    g_tevraTextureSlots[slot].texture = texture;
    g_tevraTextureSlots[slot].width = 8;
    g_tevraTextureSlots[slot].height = 8;
}

// A sprite of a slot's whole picture, anchored at its top-left corner, at depth 100.
TlSprite WholePicture(int slot, float x, float y, float scaleX, float scaleY, float alpha) {
    TlSprite s{};
    s.textureSlot = slot;
    s.x = x;
    s.y = y;
    s.depth = 100.0f;
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.u1 = s.v1 = 1.0f;
    s.alpha = alpha;
    return s;
}

constexpr TlConsoleAddress kTexels = 0x0C500000u;
constexpr TlConsoleAddress kLayerShadow = 0x0C510000u;
constexpr TlConsoleAddress kLayerLines = 0x0C520000u;
constexpr int kGreenSlot = 12;

class LayerFrameTest : public gfxtest::MesaFrameFixture {
protected:
    // A flat volume over the top-left corner: clip (-1, 1), (-1, 0), (0, 1), as a list.
    static void WriteCornerShadow() {
        ConsoleWriter s(kLayerShadow);
        s.I32(0).U32(0).F32(0).F32(0).F32(0).F32(10.0f);
        s.U32(0x80000000u).Zeros(18).I32(8 + 3 * 32);
        s.U32(0x108u).I32(1);
        const float tri[3][2] = {{-1.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};
        for (const auto& p : tri) s.F32(Marked(p[0])).F32(p[1]).F32(0.0f).Zeros(5);
        s.I32(0);
    }

    // A frame whose scene starts on a flat grey background.
    void BeginGreyScene() {
        render->BeginFrame();
        tlBeginScene(0, 0);
        tlSetBackColor(0xFF404040u, 0xFF404040u, 0xFF404040u);
        tlDrawBackground();
    }

    // A frame on the gradient background, ready for sprites under "source alpha, one minus
    // source alpha" blending without depth or culling.
    static void BeginBlendedSpriteFrame(TevraRenderImpl* render) {
        using Quelm::RenderCore::RenderState;
        render->BeginFrame();
        tlSetBackColor(0xFF204080u, 0xFF806020u, 0xFF10C010u);
        tlDrawBackground();
        render->SetVertexFormat(TEVRA_VF_SPRITE);
        render->SetRenderState(int(RenderState::ZEnable), 0);
        render->SetRenderState(int(RenderState::CullMode), int(Quelm::RenderCore::CullNone));
        render->SetRenderState(int(RenderState::AlphaBlendEnable), 1);
        render->SetRenderState(int(RenderState::SrcBlend), int(Quelm::RenderCore::BlendFactor::SrcAlpha));
        render->SetRenderState(int(RenderState::DestBlend), int(Quelm::RenderCore::BlendFactor::InvSrcAlpha));
    }

    void SetUp() override {
        // Straight to the screen, whose framebuffer has the stencil the shadows need.
        StartSpriteFrame();
        if (HasFatalFailure()) return;

        // An opaque green 2 x 2 texture (ARGB4444, rows top first).
        ConsoleMemory::Put16(kTexels, {0xF0F0, 0xF0F0, 0xF0F0, 0xF0F0});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = kTexels;
        tlDispStripLoadTexture(kGreenSlot, &d);
        ASSERT_NE(g_tevraTextureSlots[kGreenSlot].texture, nullptr);
        ASSERT_GL_OK();
    }
};

TEST_F(LayerFrameTest, ShadowLineAndSpriteInOneFlush) {
    WriteCornerShadow();

    // A red strip across the top-right quadrant at clip y 0.5 (rows 15 and up after raising),
    // drawn with the game's default factors.
    ConsoleWriter l(kLayerLines);
    l.I32(1).U32(0xFFFF0000u).F32(0.05f).F32(0.5f).F32(0.0f).F32(1.0f).F32(0.5f).F32(0.0f).I32(0);

    BeginGreyScene();
    tlDrawShadow(layertest::Addr(kLayerShadow), 0, 1);
    tlSetLineWidth(2.0f);
    ASSERT_EQ(tlDrawLineStripsNoView(ConsoleMemory::At(kLayerLines)), 1);
    // The bottom-left quadrant: 320 x 240 design units from (0, 240).
    TlSprite sprite = WholePicture(kGreenSlot, 0.0f, 240.0f, 160.0f, 120.0f, 1.0f);
    ASSERT_EQ(tlDrawSprite(&sprite), 1);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();

    const uint32_t background = 0x40404000u, dark = 0x20202000u, green = 0x00FF0000u;
    // The line's factors (one, source alpha) add the strip's red to what is there.
    const uint32_t red = 0xFF404000u;
    // The stencilled triangle is darkened by 128 / 255; beside it the background stays.
    EXPECT_TRUE(Near(ScreenPixel(4, 4), dark, 2)) << std::hex << ScreenPixel(4, 4);
    EXPECT_TRUE(Near(ScreenPixel(20, 6), dark, 2)) << std::hex << ScreenPixel(20, 6);
    EXPECT_EQ(ScreenPixel(28, 28), background);
    EXPECT_EQ(ScreenPixel(60, 4), background);
    // The line's eight copies cover rows 9 to 16 of the top-right quadrant, nothing below.
    int redRows = 0;
    for (int y = 0; y < 32; ++y) redRows += ScreenPixel(48, y) == red;
    EXPECT_GE(redRows, 5);
    EXPECT_EQ(ScreenPixel(48, 5), background);
    EXPECT_EQ(ScreenPixel(48, 24), background);
    // The sprite fills the bottom-left quadrant.
    EXPECT_EQ(ScreenPixel(16, 48), green);
    EXPECT_EQ(ScreenPixel(2, 62), green);
    EXPECT_EQ(ScreenPixel(34, 48), background);
    EXPECT_EQ(ScreenPixel(16, 30), background);
    // Nothing stays queued, and the stencil test is off again.
    EXPECT_TRUE(g_tevraShadowMgr->GetVolumes().empty());
    EXPECT_EQ(g_tevraLineMgr->GetStripCount(), 0);
    EXPECT_EQ(tlGetSpriteCount(), 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

// The storage OpenGL holds for a device buffer, in bytes; the bindings are left as found.
GLint StoredBytes(const Quelm::RenderCore::Resource* resource, bool index) {
    const auto* native = static_cast<const Quelm::RenderCore::GLBuffer*>(
        static_cast<const Quelm::RenderCore::GLResource*>(resource->GetNativeObject()));
    if (native == nullptr) return -1;
    const GLenum target = index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    GLint bound = 0, size = -1;
    glGetIntegerv(index ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(target, native->GetGLName());
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, GLuint(bound));
    return size;
}

// Each flush hands OpenGL the sprites' vertices and indices and the shadows' positions as new
// storage of exactly the bytes drawn (the whole buffer respecified), never as an update inside
// the storage the frame before drew from: a frame with fewer sprites leaves buffers that small.
TEST_F(LayerFrameTest, EachFlushRespecifiesTheSpriteAndShadowBuffersWithTheBytesItDraws) {
    using Quelm::RenderCore::GL::Fn;
    ASSERT_TRUE(g_tevraSpriteMgr->HasBuffers());
    ASSERT_NE(g_tevraShadowMgr->GetPositionBuffer(), nullptr);
    for (int sprites : {3, 1}) {
        SCOPED_TRACE(sprites);
        WriteCornerShadow();
        BeginGreyScene();
        tlDrawShadow(layertest::Addr(kLayerShadow), 0, 1);
        for (int i = 0; i < sprites; ++i) {
            TlSprite sprite = WholePicture(kGreenSlot, 100.0f * float(i), 240.0f, 20.0f, 20.0f, 1.0f);
            ASSERT_EQ(tlDrawSprite(&sprite), 1);
        }
        const GLint positions = GLint(g_tevraShadowMgr->GetStaging().size() * 12);
        ASSERT_GT(positions, 0);
        const uint64_t sub = Quelm::RenderCore::GL::CallCount(Fn::BufferSubData);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
        const GLint vertices = GLint(g_tevraSpriteMgr->GetGpuVertices().size() * sizeof(TevraSpriteGpuVertex));
        const GLint indices = GLint(g_tevraSpriteMgr->GetIndices().size() * sizeof(uint16_t));
        ASSERT_GT(vertices, 0);
        EXPECT_EQ(StoredBytes(g_tevraSpriteMgr->GetVertexBuffer(), false), vertices);
        EXPECT_EQ(StoredBytes(g_tevraSpriteMgr->GetIndexBuffer(), true), indices);
        EXPECT_EQ(StoredBytes(g_tevraShadowMgr->GetPositionBuffer(), false), positions);
        EXPECT_EQ(Quelm::RenderCore::GL::CallCount(Fn::BufferSubData), sub) << "written into the old storage";
        ASSERT_GL_OK();
    }
    // The frame drew what its buffers hold: its one sprite, 4 x 5 pixels from (0, 32).
    EXPECT_EQ(ScreenPixel(2, 34), 0x00FF0000u);
    EXPECT_EQ(ScreenPixel(12, 34), 0x40404000u);
}

TEST_F(LayerFrameTest, GlyphsShowTheirRectangleOfTheFontImage) {
    // A 16 x 16 font image: red top half (glyph 'R'), blue bottom half (glyph 'B').
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &rgba[size_t(y * 16 + x) * 4];
            p[0] = y < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = y < 8 ? 0 : 255;
            p[3] = 255;
        }
    }
    const std::string path = testing::TempDir() + "zv_layer_font.png";
    ASSERT_TRUE(WriteFontPicture(path, 16, 16, rgba));
    static const TlFontGlyph glyphs[] = {{'R', 0, 0, 16, 8}, {'B', 0, 8, 16, 8}};
    tlLoadFont(7, 0, path.c_str(), 16, 16, 1, glyphs, 2);
    std::remove(path.c_str());
    ASSERT_EQ(g_tevraFontMgr->GetFont(0)->slot, kTevraExtraTextureSlotBase + 7);
    ASSERT_GL_OK();

    render->BeginFrame();
    tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
    tlDrawBackground();
    // Each glyph 160 x 80 design units (16 x 10.7 pixels); the pen moves 160 + 10.
    tlDrawString(0, 120, L"RB", 10, 0, 0xFFFFFFFFu, 0.01f, 10.0f);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();
    // Row 16 is the glyphs' centre line (design y 120, anchor 9).
    EXPECT_EQ(ScreenPixel(8, 14), 0xFF000000u);
    EXPECT_EQ(ScreenPixel(25, 14), 0x0000FF00u);
    EXPECT_EQ(ScreenPixel(40, 14), 0x00000000u);
    EXPECT_EQ(ScreenPixel(8, 30), 0x00000000u);
}

// The kit's font images are grey with alpha; like every picture of 32-bit words they make an
// RGBA texture. Text drawn from a grey font must match, pixel for pixel, the same picture with
// one pixel tinted outside the glyph. The glyph is scaled, tinted and blended by its alpha, so
// filtering takes part too.
TEST_F(LayerFrameTest, AGreyFontKeepsItsColourLayoutAndDrawsAsATintedPicture) {
    const char* build = std::getenv("ZV_BUILD_DIR");
    const std::string kitFont = std::string(build ? build : ".") + "/kit/data/newtexture/newfont1.dds";
    static const TlFontGlyph glyph[] = {{'A', 0, 0, 16, 16}};
    tlLoadFont(6, 2, kitFont.c_str(), 512, 352, 1, glyph, 1);
    auto storedRgba = [](int font) {
        const TevraTextureSlot* slot = TevraDraw::SlotOf(g_tevraFontMgr->GetFont(font)->slot);
        const auto* native = slot != nullptr && slot->texture != nullptr
                                 ? static_cast<const Quelm::RenderCore::GLTexture*>(
                                       static_cast<Quelm::RenderCore::GLResource*>(slot->texture->GetNativeObject()))
                                 : nullptr;
        return native != nullptr && native->GetPixelFormat() == GL_RGBA && native->GetBytesPerPixel() == 4;
    };
    EXPECT_TRUE(storedRgba(2)) << kitFont;

    // 32 x 16: grey levels across, alpha down; the glyph is the left half. The witness's last
    // pixel, far from the glyph's edge and its filtering, is tinted.
    std::vector<uint8_t> rgba(32 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = uint8_t(x * 8);
            p[3] = uint8_t(255 - y * 13);
        }
    }
    for (int font = 0; font < 2; ++font) {
        if (font == 1) rgba[rgba.size() - 3] = 7;
        const std::string path = testing::TempDir() + "zv_layer_grey_font.png";
        ASSERT_TRUE(WriteFontPicture(path, 32, 16, rgba));
        tlLoadFont(7 + font, font, path.c_str(), 32, 16, 1, glyph, 1);
        std::remove(path.c_str());
    }
    EXPECT_TRUE(storedRgba(0));
    EXPECT_TRUE(storedRgba(1));
    ASSERT_GL_OK();

    std::vector<uint8_t> shown[3];
    for (int font = 0; font < 3; ++font) {
        render->BeginFrame();
        tlSetBackColor(0xFF000000u, 0xFF000000u, 0xFF000000u);
        tlDrawBackground();
        if (font < 2) tlDrawString(0, 120, L"A", 0, font, 0xFFFFD040u, 0.01f, 23.0f);
        tlFlush();
        render->EndFrame();
        ASSERT_GL_OK();
        shown[font] = gl.ReadPixels();
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[0], shown[2]); // the glyph shows over the background
}

// The sprite program adds the offset's colour, never its alpha, to the (textured) vertex
// colour: a half-transparent textured quad with a colour per corner and an untextured one
// over it, blended over a gradient, with the same offset on every vertex.
TEST_F(LayerFrameTest, SpriteProgramAddsTheOffsetColourOnly) {
    constexpr TlConsoleAddress kMixed = 0x0C530000u;
    constexpr int kMixedSlot = 13;
    ConsoleMemory::Put16(kMixed, {0xF0F0, 0x8F00, 0x40FF, 0xCABC});
    TlTextureDesc d;
    d.width = d.height = 2;
    d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
    d.data = kMixed;
    tlDispStripLoadTexture(kMixedSlot, &d);
    Quelm::RenderCore::Texture* texture = g_tevraTextureSlots[kMixedSlot].texture;
    ASSERT_NE(texture, nullptr);

    using Quelm::RenderCore::RenderState;
    auto draw = [&](TlColor offset) {
        BeginBlendedSpriteFrame(render);
        const Quelm::RenderCore::SamplerState linear = {2, 2, 2, 2, 2, 2, 0};
        auto quad = [&](float x0, float y0, float x1, float y1, const TlColor(&c)[4], Quelm::RenderCore::Texture* t) {
            const TevraSpriteGpuVertex corner[4] = {{x0, y0, 0.5f, c[0], offset, 0.0f, 0.0f},
                                                    {x0, y1, 0.5f, c[1], offset, 0.0f, 1.0f},
                                                    {x1, y0, 0.5f, c[2], offset, 1.0f, 0.0f},
                                                    {x1, y1, 0.5f, c[3], offset, 1.0f, 1.0f}};
            const TevraSpriteGpuVertex list[6] = {corner[0], corner[1], corner[2], corner[2], corner[1], corner[3]};
            render->SetTexture(0, t, linear);
            render->DrawUser(Quelm::RenderCore::PrimitiveType::TriangleList, 2, list, sizeof(TevraSpriteGpuVertex));
        };
        quad(3.0f, 5.0f, 61.0f, 59.0f, {0xFFFFFFFFu, 0x80FF8040u, 0x40FFFFFFu, 0xC0204060u}, texture);
        quad(10.0f, 20.0f, 40.0f, 50.0f, {0x60FF0000u, 0xA000FF00u, 0x300000FFu, 0xFF7F7F7Fu}, nullptr);
        EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_UI);
        render->EndFrame();
        EXPECT_GL_OK();
        return gl.ReadPixels();
    };
    const std::vector<uint8_t> none = draw(0);
    const uint32_t background = ScreenPixel(1, 32), covered = ScreenPixel(32, 32);
    EXPECT_NE(covered, background);
    // An offset of alpha alone changes nothing.
    EXPECT_EQ(draw(0xFF000000u), none);
    // A grey offset brightens every covered pixel and darkens none; the background keeps.
    const std::vector<uint8_t> grey = draw(0x00404040u);
    ASSERT_EQ(grey.size(), none.size());
    size_t brighter = 0, darker = 0;
    for (size_t i = 0; i < grey.size(); ++i) {
        brighter += grey[i] > none[i];
        darker += grey[i] < none[i];
    }
    EXPECT_GT(brighter, 0u);
    EXPECT_EQ(darker, 0u);
    EXPECT_EQ(ScreenPixel(1, 32), background);
    EXPECT_NE(ScreenPixel(32, 32), covered);
}

// Under "source alpha, one minus source alpha" blending a sprite batch whose every fragment
// has alpha 0 is left out, and one whose every fragment has alpha 1 (opaque vertices over an
// opaque picture or no picture) is drawn without blending: the pixels are those the blend
// gives. The reference frame adds a zero-area triangle of alpha 0x7F to the same batch, so
// that the batch is drawn blended as it stands.
TEST_F(LayerFrameTest, SpritesOfAlphaZeroOrOneGiveThePixelsOfTheirBlend) {
    namespace glapi = Quelm::RenderCore::GL;
    using Quelm::RenderCore::RenderState;
    // Two 8 x 8 pictures loaded as the kit's are (PNG, bytes of RGBA): opaque, and one whose
    // alpha falls from 255 to 31 down the rows.
    Quelm::RenderCore::Texture* pictures[2] = {};
    static const TlFontGlyph glyph[] = {{'A', 0, 0, 8, 8}};
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
                p[0] = uint8_t(x * 32);
                p[1] = uint8_t(255 - y * 30);
                p[2] = uint8_t((x + y) * 16);
                p[3] = i == 0 ? 255 : uint8_t(255 - y * 32);
            }
        }
        const std::string path = testing::TempDir() + "zv_layer_alpha_picture.png";
        ASSERT_TRUE(WriteFontPicture(path, 8, 8, rgba));
        tlLoadFont(7 + i, i, path.c_str(), 8, 8, 1, glyph, 1);
        std::remove(path.c_str());
        const TevraTextureSlot* slot = TevraDraw::SlotOf(g_tevraFontMgr->GetFont(i)->slot);
        ASSERT_NE(slot, nullptr);
        pictures[i] = slot->texture;
        ASSERT_NE(pictures[i], nullptr);
    }
    enum Expect { kSkipped, kUnblended, kBlended };
    const struct {
        const char* name;
        uint8_t alpha;
        Quelm::RenderCore::Texture* texture;
        Expect expect;
    } cases[] = {
        {"transparent vertices over an opaque picture", 0, pictures[0], kSkipped},
        {"transparent vertices over a translucent picture", 0, pictures[1], kSkipped},
        {"transparent vertices without a picture", 0, nullptr, kSkipped},
        {"opaque vertices over an opaque picture", 255, pictures[0], kUnblended},
        {"opaque vertices without a picture", 255, nullptr, kUnblended},
        {"opaque vertices over a translucent picture", 255, pictures[1], kBlended},
        {"half-transparent vertices over an opaque picture", 0x80, pictures[0], kBlended},
        {"vertices of alpha 1/255 over an opaque picture", 1, pictures[0], kBlended},
    };
    struct Frame {
        std::vector<uint8_t> pixels;
        uint64_t draws, disables;
    };
    const Quelm::RenderCore::SamplerState linear = {2, 2, 2, 2, 2, 2, 0};
    auto draw = [&](uint8_t alpha, Quelm::RenderCore::Texture* texture, bool reference) {
        BeginBlendedSpriteFrame(render);
        const TlColor a = TlColor(alpha) << 24;
        const TlColor c[4] = {a | 0xFFFFFFu, a | 0xFF8040u, a | 0x40C0FFu, a | 0x204060u};
        const TlColor offset = 0x00102030u;
        const float x0 = 3.5f, y0 = 5.25f, x1 = 57.0f, y1 = 60.0f;
        std::vector<TevraSpriteGpuVertex> list = {
            {x0, y0, 0.5f, c[0], offset, 0.0f, 0.0f}, {x0, y1, 0.5f, c[1], offset, 0.0f, 1.0f},
            {x1, y0, 0.5f, c[2], offset, 1.0f, 0.0f}, {x1, y0, 0.5f, c[2], offset, 1.0f, 0.0f},
            {x0, y1, 0.5f, c[1], offset, 0.0f, 1.0f}, {x1, y1, 0.5f, c[3], offset, 1.0f, 1.0f}};
        if (reference)
            for (int i = 0; i < 3; ++i) list.push_back({30.0f, 30.0f, 0.5f, 0x7FFFFFFFu, offset, 0.5f, 0.5f});
        render->SetTexture(0, texture, linear);
        const uint64_t draws = glapi::CallCount(glapi::Fn::DrawElements) + glapi::CallCount(glapi::Fn::DrawArrays);
        const uint64_t disables = glapi::CallCount(glapi::Fn::Disable);
        render->DrawUser(Quelm::RenderCore::PrimitiveType::TriangleList, int(list.size() / 3), list.data(),
                         sizeof(TevraSpriteGpuVertex));
        render->SetTexture(0, texture == pictures[0] ? pictures[1] : pictures[0], linear); // the batch goes out
        Frame frame;
        frame.draws = glapi::CallCount(glapi::Fn::DrawElements) + glapi::CallCount(glapi::Fn::DrawArrays) - draws;
        frame.disables = glapi::CallCount(glapi::Fn::Disable) - disables;
        EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_UI);
        render->EndFrame();
        EXPECT_GL_OK();
        frame.pixels = gl.ReadPixels();
        return frame;
    };
    const std::vector<uint8_t> background = draw(0, nullptr, true).pixels;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame shown = draw(c.alpha, c.texture, false);
        const Frame blended = draw(c.alpha, c.texture, true);
        EXPECT_EQ(shown.pixels, blended.pixels);
        EXPECT_EQ(blended.draws, 1u);
        EXPECT_EQ(shown.draws, c.expect == kSkipped ? 0u : 1u);
        EXPECT_EQ(shown.disables, blended.disables + (c.expect == kUnblended ? 1u : 0u));
        // The sprite shows wherever it is not wholly transparent.
        EXPECT_EQ(shown.pixels == background, c.alpha == 0);
    }
}

// The same through the sprite layer as the game queues sprites (one run of the queue drawn
// from the layer's buffers), over a whole-screen clear of alpha 1: a sprite of alpha 0 is
// left out, and one of alpha 1 over an opaque picture is drawn unblended and writes alpha
// too, since the screen's alpha is 1 already. The reference frame queues a second sprite
// of the same picture, half transparent and off the screen, into the same run.
TEST_F(LayerFrameTest, QueuedSpritesOfAlphaZeroOrOneGiveThePixelsOfTheirBlend) {
    namespace glapi = Quelm::RenderCore::GL;
    constexpr int kSlots[2] = {14, 15}; // an opaque picture, a translucent one
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = uint8_t(p * 3);
            rgba[p + 1] = uint8_t(255 - p);
            rgba[p + 2] = uint8_t(p * 7);
            rgba[p + 3] = i == 0 ? 255 : uint8_t(255 - p / 2);
        }
        ASSERT_NO_FATAL_FAILURE(LoadPicture(kSlots[i], rgba));
    }
    enum Expect { kSkipped, kUnblended, kBlended };
    const struct {
        const char* name;
        float alpha;
        int slot;
        Expect expect;
    } cases[] = {
        {"a sprite of alpha 0", 0.0f, kSlots[0], kSkipped},
        {"a sprite of alpha below 0", -3.0f, kSlots[1], kSkipped},
        {"a sprite of alpha 1 over an opaque picture", 1.0f, kSlots[0], kUnblended},
        {"a sprite of alpha 1 over a translucent picture", 1.0f, kSlots[1], kBlended},
        {"a half-transparent sprite over an opaque picture", 0.5f, kSlots[0], kBlended},
    };
    struct Frame {
        std::vector<uint8_t> pixels;
        uint64_t draws, disables, masks;
    };
    auto sprite = [](int slot, float x, float alpha) { return WholePicture(slot, x, 100.0f, 50.0f, 40.0f, alpha); };
    auto draw = [&](float alpha, int slot, bool reference) {
        const uint64_t draws = glapi::CallCount(glapi::Fn::DrawElements);
        const uint64_t disables = glapi::CallCount(glapi::Fn::Disable);
        const uint64_t masks = glapi::CallCount(glapi::Fn::ColorMask);
        DrawOnGrey([&] {
            TlSprite shown = sprite(slot, 30.0f, alpha);
            EXPECT_EQ(tlDrawSprite(&shown), 1);
            if (reference) {
                TlSprite away = sprite(slot, 2000.0f, 0.5f);
                EXPECT_EQ(tlDrawSprite(&away), 1);
            }
        });
        Frame frame;
        frame.draws = glapi::CallCount(glapi::Fn::DrawElements) - draws;
        frame.disables = glapi::CallCount(glapi::Fn::Disable) - disables;
        frame.masks = glapi::CallCount(glapi::Fn::ColorMask) - masks;
        frame.pixels = gl.ReadPixels();
        return frame;
    };
    const std::vector<uint8_t> grey = draw(0.0f, kSlots[0], false).pixels;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame shown = draw(c.alpha, c.slot, false);
        const Frame blended = draw(c.alpha, c.slot, true);
        EXPECT_EQ(shown.pixels, blended.pixels);
        EXPECT_EQ(shown.draws + (c.expect == kSkipped ? 1u : 0u), blended.draws);
        // A draw left out also leaves OpenGL's depth test as it was.
        if (c.expect != kSkipped) { EXPECT_EQ(shown.disables, blended.disables + (c.expect == kUnblended ? 1u : 0u)); }
        EXPECT_EQ(shown.masks, blended.masks + (c.expect == kUnblended ? 2u : 0u));
        EXPECT_EQ(shown.pixels == grey, c.expect == kSkipped);
    }
}

// A magnified opaque picture drawn the same way frame after frame is copied from the pixels
// the device kept of its draw, and every frame shows exactly what drawing it shows. A draw
// that changes, blends, samples a picture whose pixels changed, or covers no rectangle of
// the screen is drawn every time.
TEST_F(LayerFrameTest, RepeatedOpaqueDrawsAreCopiedWithThePixelsTheirDrawGives) {
    namespace rc = Quelm::RenderCore;
    constexpr int kSlot = 16;
    auto picture = [](int seed) {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = uint8_t(p * 5 + seed * 40);
            rgba[p + 1] = uint8_t(255 - p * 3);
            rgba[p + 2] = uint8_t(p * 11 + seed * 90);
            rgba[p + 3] = 255;
        }
        return rgba;
    };
    ASSERT_NO_FATAL_FAILURE(LoadPicture(kSlot, picture(0)));
    auto* device = static_cast<rc::RenderDevice_OpenGL*>(render->GetDevice());
    rc::OpaqueDrawCache* cache = device->GetOpaqueDrawCache();
    ASSERT_NE(cache, nullptr);
    cache->SetMinPixels(64); // the screen is 64 x 64

    struct Case {
        const char* name;
        void (*change)(int frame, TlSprite& s);
        bool rewritten; // the picture's pixels are given again before every frame
        uint64_t copies;
    };
    const Case cases[] = {
        {"the same sprite every frame", [](int, TlSprite&) {}, false, 3},
        {"partly off the screen", [](int, TlSprite& s) { s.x = -150.0f; }, false, 3},
        {"over most of the screen",
         [](int, TlSprite& s) {
             s.x = 20.0f;
             s.scaleX = 80.0f;
             s.scaleY = 64.0f;
         },
         false, 3},
        {"moving a pixel a frame", [](int frame, TlSprite& s) { s.x += 10.0f * float(frame); }, false, 0},
        {"sampling another part of the picture", [](int frame, TlSprite& s) { s.u1 = 1.0f - 0.05f * float(frame); },
         false, 0},
        {"turned", [](int, TlSprite& s) { s.angle = 0x1000; }, false, 0},
        {"half transparent", [](int, TlSprite& s) { s.alpha = 0.5f; }, false, 0},
        {"over a picture given again", [](int, TlSprite&) {}, true, 0},
    };
    auto frames = [&](const Case& c, bool keep) {
        rc::RenderDevice_OpenGL::s_keepOpaqueDraws = keep;
        std::vector<std::vector<uint8_t>> shown;
        for (int frame = 0; frame < 4; ++frame) {
            if (c.rewritten) LoadPicture(kSlot, picture(frame % 2));
            DrawOnGrey([&] {
                TlSprite s = WholePicture(kSlot, 40.0f, 60.0f, 60.0f, 45.0f, 1.0f);
                c.change(frame, s);
                EXPECT_EQ(tlDrawSprite(&s), 1);
            });
            shown.push_back(gl.ReadPixels());
        }
        rc::RenderDevice_OpenGL::s_keepOpaqueDraws = true;
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache->Clear();
        const uint64_t before = cache->Copies();
        const auto copied = frames(c, true);
        EXPECT_EQ(cache->Copies() - before, c.copies);
        const auto drawn = frames(c, false);
        for (size_t k = 0; k < drawn.size(); ++k) EXPECT_TRUE(copied[k] == drawn[k]) << "frame " << k;
        // The picture is on the screen: it is not the grey background alone.
        EXPECT_NE(std::count(drawn[3].begin(), drawn[3].end(), uint8_t(0x40)), std::ptrdiff_t(drawn[3].size()));
    }
}

TEST_F(LayerFrameTest, GradientBackgroundHasItsCornerColours) {
    render->BeginFrame();
    tlSetBackColor(0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u);
    tlDrawBackground();
    render->EndFrame();
    ASSERT_GL_OK();
    // First top left, second top right, third along the bottom.
    EXPECT_TRUE(Near(ScreenPixel(0, 0), 0xFF000000u, 8)) << std::hex << ScreenPixel(0, 0);
    EXPECT_TRUE(Near(ScreenPixel(63, 0), 0x0000FF00u, 8)) << std::hex << ScreenPixel(63, 0);
    EXPECT_TRUE(Near(ScreenPixel(0, 63), 0x00FF0000u, 8)) << std::hex << ScreenPixel(0, 63);
    EXPECT_TRUE(Near(ScreenPixel(63, 63), 0x00FF0000u, 8)) << std::hex << ScreenPixel(63, 63);
}

// A shadow model at `at`: one listed triangle, its corners as given.
void PutVolume(TlConsoleAddress at, const float (&tri)[3][3]) {
    ConsoleWriter s(at);
    s.I32(0).U32(0).F32(0).F32(0).F32(0).F32(1000.0f);
    s.U32(0x80000000u).Zeros(18).I32(8 + 3 * 32);
    s.U32(0x108u).I32(1);
    for (const auto& p : tri) s.F32(Marked(p[0])).F32(p[1]).F32(p[2]).Zeros(5);
    s.I32(0);
}

// A flat shadow model at `at`: one listed triangle at the given clip corners.
void PutFlatVolume(TlConsoleAddress at, const float (&tri)[3][2]) {
    ConsoleWriter s(at);
    s.I32(0).U32(0).F32(0).F32(0).F32(0).F32(10.0f);
    s.U32(0x80000000u).Zeros(18).I32(8 + 3 * 32);
    s.U32(0x108u).I32(1);
    for (const auto& p : tri) s.F32(Marked(p[0])).F32(p[1]).F32(0.0f).Zeros(5);
    s.I32(0);
}

constexpr float kTopLeft[3][2] = {{-1.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};
constexpr float kBottomRight[3][2] = {{1.0f, -1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}};
constexpr TlConsoleAddress kShadowB = 0x0C511000u;

TEST_F(LayerFrameTest, TheDarkeningQuadCoversTheScreenAndTheStencilDecidesTheRest) {
    PutFlatVolume(kShadow, kTopLeft);
    BeginGreyScene();
    tlDrawShadow(layertest::Addr(kShadow), 0, 1);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();

    // Every pixel: dark inside the triangle, the background outside; the hypotenuse's own
    // pixels go either way.
    const uint32_t background = 0x40404000u, dark = 0x20202000u;
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int side = x + y + 1 - 32;
            const uint32_t got = ScreenPixel(x, y);
            if (side < 0 && !Near(got, dark, 2)) ++wrong;
            if (side > 0 && got != background) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LayerFrameTest, ASecondFlushDarkensWhatTheFirstLeftInTheStencil) {
    // Counts stay in the stencil until it is cleared: the second flush's quad darkens the
    // first volume's pixels again.
    PutFlatVolume(kShadow, kTopLeft);
    PutFlatVolume(kShadowB, kBottomRight);
    BeginGreyScene();
    tlDrawShadow(layertest::Addr(kShadow), 0, 1);
    tlFlush();
    tlDrawShadow(layertest::Addr(kShadowB), 0, 1);
    tlFlush();
    render->EndFrame();
    ASSERT_GL_OK();
    EXPECT_TRUE(Near(ScreenPixel(4, 4), 0x10101000u, 2)) << std::hex << ScreenPixel(4, 4);
    EXPECT_TRUE(Near(ScreenPixel(59, 59), 0x20202000u, 2)) << std::hex << ScreenPixel(59, 59);
    EXPECT_EQ(ScreenPixel(59, 4), 0x40404000u);
    EXPECT_EQ(ScreenPixel(4, 59), 0x40404000u);
}

TEST_F(LayerFrameTest, VolumesAnywhereDarkenTheirOwnPixelsOnly) {
    // Volumes at clip corners: inside the screen, far past its sides, thin, and two at once.
    // Each frame is drawn with the volumes and without them: the pixels that differ are dark,
    // and they lie where the volumes cover the screen.
    struct Case {
        const char* name;
        std::vector<std::vector<float>> corners; // three per volume: clip x, y, z
    };
    const std::vector<Case> cases = {
        {"inside", {{-0.3f, -0.2f, 0.0f}, {0.4f, -0.3f, 0.0f}, {0.1f, 0.5f, 0.0f}}},
        {"far past the sides", {{-500.0f, -0.6f, 0.0f}, {500.0f, -0.7f, 0.0f}, {0.1f, 0.3f, 0.0f}}},
        {"thin", {{-0.7f, 0.1f, 0.0f}, {0.7f, 0.1001f, 0.0f}, {0.7f, 0.13f, 0.0f}}},
        {"two",
         {{-0.9f, 0.6f, 0.0f},
          {-0.5f, 0.7f, 0.0f},
          {-0.8f, 0.9f, 0.0f},
          {0.5f, -0.8f, 0.0f},
          {0.9f, -0.6f, 0.0f},
          {0.6f, -0.9f, 0.0f}}},
    };
    constexpr TlConsoleAddress kVolumes[2] = {kShadow, kShadowB};
    auto frame = [&](const Case& c) {
        BeginGreyScene();
        for (size_t v = 0; v * 3 < c.corners.size(); ++v) {
            float tri[3][3];
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i) tri[k][i] = c.corners[v * 3 + size_t(k)][size_t(i)];
            PutVolume(kVolumes[v], tri);
            tlDrawShadow(layertest::Addr(kVolumes[v]), 0, 1);
        }
        tlFlush();
        render->EndFrame();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) pixels.push_back(ScreenPixel(x, y));
        return pixels;
    };
    // The pixel centre (x, y) of the 64 x 64 screen, in clip coordinates, inside a triangle.
    auto inside = [](const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& c, float x,
                     float y) {
        auto side = [&](const std::vector<float>& p, const std::vector<float>& q) {
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
        };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> pixels = frame(c);
        ASSERT_GL_OK();
        int dark = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t got = pixels[size_t(y * kSize + x)];
                if (got == 0x40404000u) continue;
                ++dark;
                // Screen rows run downwards, clip y upwards; a pixel on a volume's edge may go
                // either way, so a dark pixel need only touch a volume within half a pixel.
                bool covered = false;
                for (float dx : {-0.5f, 0.0f, 0.5f})
                    for (float dy : {-0.5f, 0.0f, 0.5f}) {
                        const float cx = (float(x) + 0.5f + dx) / 32.0f - 1.0f;
                        const float cy = 1.0f - (float(y) + 0.5f + dy) / 32.0f;
                        for (size_t v = 0; v * 3 < c.corners.size(); ++v)
                            covered =
                                covered || inside(c.corners[v * 3], c.corners[v * 3 + 1], c.corners[v * 3 + 2], cx, cy);
                    }
                if (!covered) ++wrong;
            }
        EXPECT_GT(dark, 0) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(LayerFrameTest, TheDarkeningQuadReachesOnlyAsFarAsTheVolumesCanHaveCounted) {
    // The stencil holds the cleared 0 wherever no volume reached, and the quad passes only on
    // a count, so it is drawn no further than the volumes' screen bound. To see how far it
    // reaches, the test sets the stencil to 1 behind the device's back after a first flush:
    // the second flush's quad then darkens exactly the rectangle it was drawn in.
    struct Case {
        const char* name;
        float corners[3][3];            // the volume's triangle, before the projection
        float near, eyeW;               // the projection: z' = z - near, w = z (identity when eyeW is 0)
        float left, bottom, right, top; // the clip bound the quad must cover; all 0: the screen
    };
    const Case cases[] = {
        {"in the middle",
         {{-0.3f, -0.2f, 0.0f}, {0.4f, -0.3f, 0.0f}, {0.1f, 0.5f, 0.0f}},
         0,
         0,
         -0.3f,
         -0.3f,
         0.4f,
         0.5f},
        // A vertex behind the eye: the part in front of the near plane (z = 1) bounds it.
        {"cut at the near plane",
         {{0.0f, 0.0f, 2.0f}, {0.5f, 0.0f, 2.0f}, {0.0f, 0.5f, -1.0f}},
         1,
         1,
         0.0f,
         0.0f,
         1.0f / 3.0f,
         1.0f / 6.0f},
        // The near plane at the eye: what is left reaches w = 0, where nothing bounds it.
        {"reaching the eye", {{0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f}, {0.0f, 0.5f, -1.0f}}, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TlMatrix projection = TlMatrixIdentity();
        if (c.eyeW != 0.0f) {
            projection.m[11] = 1.0f;
            projection.m[14] = -c.near;
            projection.m[15] = 0.0f;
        }
        tlSelectMatrixStack(TL_MATRIX_PROJECTION);
        tlLoadMatrix(&projection);
        PutVolume(kShadow, c.corners);

        GLint callerBox[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, callerBox);
        BeginGreyScene();
        tlDrawShadow(layertest::Addr(kShadow), 0, 1);
        tlFlush();
        // The quad's scissor was the device's own: the caller's box is back.
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_TRUE(std::equal(box, box + 4, callerBox)) << c.name;
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << c.name;
        GLint clearValue = 0, writeMask = 0;
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glStencilMask(0xFF);
        glClearStencil(1);
        glClear(GL_STENCIL_BUFFER_BIT);
        glClearStencil(clearValue);
        glStencilMask(GLuint(writeMask));
        tlDrawShadow(layertest::Addr(kShadow), 0, 1);
        tlFlush();
        render->EndFrame();
        const TlMatrix identity = TlMatrixIdentity();
        tlLoadMatrix(&identity);
        tlSelectMatrixStack(TL_MATRIX_MODEL);
        ASSERT_GL_OK();

        int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (ScreenPixel(x, y) != 0x40404000u) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, x0) << c.name;
        // A rectangle: every pixel inside the darkened bound is darkened.
        int holes = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) holes += ScreenPixel(x, y) == 0x40404000u;
        EXPECT_EQ(holes, 0) << c.name;
        if (c.left == c.right) {
            EXPECT_TRUE(x0 == 0 && y0 == 0 && x1 == kSize - 1 && y1 == kSize - 1) << c.name;
            continue;
        }
        // The bound in pixels (rows run downwards), two pixels of slack on each side.
        const float px0 = (c.left + 1.0f) * 32.0f, px1 = (c.right + 1.0f) * 32.0f;
        const float py0 = (1.0f - c.top) * 32.0f, py1 = (1.0f - c.bottom) * 32.0f;
        EXPECT_LE(float(x0), px0 + 1.0f) << c.name;
        EXPECT_GE(float(x0), px0 - 2.0f) << c.name;
        EXPECT_GE(float(x1), px1 - 1.0f) << c.name;
        EXPECT_LE(float(x1), px1 + 2.0f) << c.name;
        EXPECT_LE(float(y0), py0 + 1.0f) << c.name;
        EXPECT_GE(float(y0), py0 - 2.0f) << c.name;
        EXPECT_GE(float(y1), py1 - 1.0f) << c.name;
        EXPECT_LE(float(y1), py1 + 2.0f) << c.name;
    }
}

// A closed box around the eye: every face counted alike (cull value 0), as the taxi's volume
// is. Counting the faces in front of what is drawn, every pixel would see one face of the box
// before the far background and the whole screen would darken; the box darkens what lies
// inside it (the left half, whose depth is put at z = 0.5) and nothing else.
TEST_F(LayerFrameTest, AVolumeAroundTheEyeDarkensWhatLiesInsideItOnly) {
    constexpr float kNear = 0.1f;
    TlMatrix projection = TlMatrixIdentity();
    projection.m[11] = 1.0f;
    projection.m[14] = -kNear;
    projection.m[15] = 0.0f;
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlLoadMatrix(&projection);
    tlSelectMatrixStack(TL_MATRIX_MODEL);

    constexpr float kCorner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    constexpr int kFaces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                                   {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
    ConsoleWriter s(kShadow);
    s.I32(0).U32(0).F32(0).F32(0).F32(0).F32(1000.0f);
    s.U32(0x80000000u).Zeros(18).I32(8 + 12 * 3 * 32);
    s.U32(0x108u).I32(12);
    for (const auto& face : kFaces)
        for (int k : face) s.F32(Marked(kCorner[k][0])).F32(kCorner[k][1]).F32(kCorner[k][2]).Zeros(5);
    s.I32(0);

    BeginGreyScene();
    // The left half of the screen shows something at z = 0.5 (inside the box): its window
    // depth under the projection (z' = z - near, w = z) is (1 + (2 z' - w) / w) / 2.
    Quelm::RenderCore::RenderDevice* device = render->GetDevice();
    float scissor[4];
    std::copy(device->GetScissor(), device->GetScissor() + 4, scissor);
    const float leftHalf[4] = {0.0f, 0.0f, float(kSize / 2), float(kSize)};
    device->SetScissor(leftHalf);
    device->Clear(2, 0u, (1.0f + (2.0f * (0.5f - kNear) - 0.5f) / 0.5f) / 2.0f, 0);
    device->SetScissor(scissor);

    tlDrawShadow(layertest::Addr(kShadow), 0, 1);
    tlFlush();
    render->EndFrame();
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    const TlMatrix identity = TlMatrixIdentity();
    tlLoadMatrix(&identity);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    ASSERT_GL_OK();

    const uint32_t background = 0x40404000u, dark = 0x20202000u;
    int darkLeft = 0, darkRight = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint32_t got = ScreenPixel(x, y);
            if (got == background) continue;
            EXPECT_TRUE(Near(got, dark, 2)) << std::hex << got << " at " << std::dec << x << ", " << y;
            (x < kSize / 2 ? darkLeft : darkRight) += 1;
        }
    EXPECT_EQ(darkLeft, kSize * kSize / 2) << "inside the box";
    EXPECT_EQ(darkRight, 0) << "beyond the box";
}

} // namespace
