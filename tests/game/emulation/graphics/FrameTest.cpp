// The front end on real Mesa: the nine shader pairs compile and link, the first frame goes
// through the scene texture to the screen, and a quad drawn with each pass gives the colours
// its shader computes, from textures loaded out of the emulated main memory.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/emulation/graphics/TevraManager.h"
#include "game/emulation/graphics/TevraRenderImpl.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/rendercore/GLCache.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "tests/game/emulation/graphics/GraphicsTestUtil.h"
#include "tests/game/emulation/graphics/MesaFrameFixture.h"
#include "tests/support/HeadlessGL.h"

using namespace Quelm::RenderCore;
using gfxtest::ConsoleMemory;

namespace {

using gfxtest::Near;

// Texel data for the tests is written from here on in the emulated memory, in blocks 0x100 apart.
// An eight-byte texture leaves plenty of room between them, so a test can add its own without
// overwriting those of SetUp.
constexpr TlConsoleAddress kData = 0x0C500000u;
constexpr int kQuadrantSlot = 10; // red, green / blue, white; opaque
constexpr int kCutoutSlot = 11;   // transparent red, opaque green / opaque blue, transparent white

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// These 28 bytes go to DrawUser as they are, with sizeof as the stride, so the order and size of
// the fields must stay in step with TEVRA_VF_SPRITE.
struct SpriteVertex {
    float x, y, z;
    uint32_t colour, offset;
    float u, v;
};
// The layout for TEVRA_VF_MODEL: position, normal, colour and texture coordinates, 36 bytes
// without padding. A reordered field would not fail to compile but would feed the shader wrong
// values.
struct ModelVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

class FrameTest : public gfxtest::MesaFrameFixture {
protected:
    void SetUp() override {
        StartFrame(false);
        // A failed ASSERT inside StartFrame returns from that function alone, so SetUp has to ask
        // before it goes on to use the renderer.
        if (HasFatalFailure()) return;
        // Rectangle ARGB4444 textures, rows top first.
        ConsoleMemory::Put16(kData, {0xFF00, 0xF0F0, 0xF00F, 0xFFFF});
        // The first hex digit is alpha: 0x0F00 is red with alpha 0 and 0xF0F0 is opaque green. The
        // transparent texels keep a colour, so a pass that ignores alpha shows red or white where
        // it should not.
        ConsoleMemory::Put16(kData + 0x100, {0x0F00, 0xF0F0, 0xF00F, 0x0FFF});
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(TL_TEX_RECTANGLE, TL_PIX_ARGB4444);
        d.data = kData;
        tlDispStripLoadTexture(kQuadrantSlot, &d);
        d.data = kData + 0x100;
        tlDispStripLoadTexture(kCutoutSlot, &d);
        ASSERT_NE(g_tevraTextureSlots[kQuadrantSlot].texture, nullptr);
        ASSERT_GL_OK();
    }

    Texture* SlotTexture(int slot) { return g_tevraTextureSlots[slot].texture; }

    // The states every pass here starts from: nothing culled, no depth test, no blending.
    void PlainStates() {
        render->SetRenderState(int(RenderState::CullMode), 0);
        render->SetRenderState(int(RenderState::ZEnable), 0);
        render->SetRenderState(int(RenderState::AlphaBlendEnable), 0);
        render->SetRenderState(int(RenderState::AlphaTestEnable), 0);
    }

    // Clears colour and leaves depth alone; the depth test further down makes its own call, with
    // 3, because it needs both.
    void ClearScreen(uint32_t argb) { render->GetDevice()->Clear(1, argb, 1.0f, 0); }

    // A screen-filling sprite quad in pixels (vertex format 0, program 1).
    void DrawSprite(Texture* texture, uint32_t colour, uint32_t offset) {
        render->SetVertexFormat(TEVRA_VF_SPRITE);
        render->SetTexture(0, texture, kPoint);
        const float s = float(kSize);
        const SpriteVertex v[4] = {{0, 0, 0.5f, colour, offset, 0, 0},
                                   {s, 0, 0.5f, colour, offset, 1, 0},
                                   {0, s, 0.5f, colour, offset, 0, 1},
                                   {s, s, 0.5f, colour, offset, 1, 1}};
        render->DrawUser(PrimitiveType::TriangleStrip, 2, v, sizeof(SpriteVertex));
    }

    // A model quad filling clip space (vertex format 1), facing +z.
    void DrawModel(uint32_t vertexColour) {
        render->SetVertexFormat(TEVRA_VF_MODEL);
        const TlMatrix identity = TlMatrixIdentity();
        render->SetModelMatrix(identity);
        render->SetViewMatrix(identity);
        render->SetProjectionMatrix(identity);
        const ModelVertex v[4] = {{-1, 1, 0.5f, 0, 0, 1, vertexColour, 0, 0},
                                  {1, 1, 0.5f, 0, 0, 1, vertexColour, 1, 0},
                                  {-1, -1, 0.5f, 0, 0, 1, vertexColour, 0, 1},
                                  {1, -1, 0.5f, 0, 0, 1, vertexColour, 1, 1}};
        render->DrawUser(PrimitiveType::TriangleStrip, 2, v, sizeof(ModelVertex));
    }

    // The four quadrant centres: top-left, top-right, bottom-left, bottom-right.
    std::vector<uint32_t> Quadrants() const {
        return {ScreenPixel(16, 16), ScreenPixel(48, 16), ScreenPixel(16, 48), ScreenPixel(48, 48)};
    }

    static constexpr SamplerState kPoint = {1, 1, 1, 2, 2, 2, 0};
};

// This test needs a bare GL context and not the front end, so a broken shader is reported by file
// name with Mesa's own log, apart from anything the device does when loading.
TEST(ShaderFiles, TheNinePairsCompileAndLinkOnMesa) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(4, 4)) << gl.Error();
    // The checks in this lambda are EXPECT, since an ASSERT cannot be used in a function that
    // returns a value. A shader that fails is still returned, and the link below then fails with a
    // log of its own.
    auto compile = [](GLenum kind, const std::string& name) -> GLuint {
        const std::string source = ReadFile(gfxtest::ShaderFolder() + name);
        EXPECT_FALSE(source.empty()) << name;
        GLuint shader = glCreateShader(kind);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        EXPECT_EQ(ok, GL_TRUE) << name << ": " << log;
        return shader;
    };
    for (const auto& pass : gfxtest::kPassTable) {
        GLuint vs = compile(GL_VERTEX_SHADER, pass.vertex);
        GLuint ps = compile(GL_FRAGMENT_SHADER, pass.pixel);
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, ps);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        EXPECT_EQ(ok, GL_TRUE) << pass.vertex << " + " << pass.pixel << ": " << log;
        // Deleting the program first detaches the two shaders, so the deletes after it free them
        // at once.
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(ps);
    }
    EXPECT_GL_OK();
}

TEST_F(FrameTest, ShadersLoadThroughTheDevice) {
    for (int i = 0; i < 9; ++i) {
        // Indices 0 to 8 cover the nine programs; both shaders of a material must be set before
        // the link counts below mean anything.
        Material* m = render->GetProgramMaterial(i);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->GetVertexShader(), nullptr) << i;
        EXPECT_NE(m->GetPixelShader(), nullptr) << i;
    }
    // Every program is linked by the load, before any frame: the nine pairs, each a GL
    // program that linked from shaders of its own (18 of them: the six object passes each
    // compile the one vertex file they name).
    auto* gl = dynamic_cast<RenderDevice_OpenGL*>(render->GetDevice());
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->GetProgramCache()->GetCount(), 9u);
    // GL names them from one count; 18 shaders and 9 programs fit in 64.
    int linked = 0, compiled = 0;
    // Shaders and programs share one range of names in GL, so each name is asked for both kinds.
    // Name 0 is skipped because it is never an object. Nine programs with two shaders each make
    // the 18 expected, which also shows that the shaders are not deleted after linking.
    for (GLuint name = 1; name < 64; ++name) {
        GLint ok = GL_FALSE;
        if (glIsProgram(name) == GL_TRUE) {
            glGetProgramiv(name, GL_LINK_STATUS, &ok);
            linked += ok == GL_TRUE ? 1 : 0;
        } else if (glIsShader(name) == GL_TRUE) {
            glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
            compiled += ok == GL_TRUE ? 1 : 0;
        }
    }
    EXPECT_EQ(linked, 9);
    EXPECT_EQ(compiled, 18);
    ASSERT_GL_OK();
}

TEST_F(FrameTest, FirstFrameGoesThroughTheSceneTexture) {
    // The scene texture holds its screen-sized storage from the device's creation on, and
    // keeps it after the copy.
    Texture* scene = render->GetSceneTexture();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->IsCreated());
    EXPECT_EQ(scene->GetWidth(), kSize);
    EXPECT_EQ(scene->GetHeight(), kSize);
    // The native object is taken as a GLResource first and then narrowed to GLTexture. Both the
    // pointer and the GL name are kept, to show at the end that the frame neither replaced the
    // storage nor deleted the texture.
    auto* storage = static_cast<GLTexture*>(static_cast<GLResource*>(scene->GetNativeObject()));
    ASSERT_NE(storage, nullptr);
    const GLuint sceneName = storage->GetGLName();
    render->BeginFrame();
    // The target has to be checked between BeginFrame and EndFrame: the first frame draws into the
    // scene texture, and EndFrame copies that to the screen.
    EXPECT_EQ(render->GetCurrentTarget(), scene);
    PlainStates();
    ClearScreen(0xFF000000u);
    DrawSprite(SlotTexture(kQuadrantSlot), 0xFFFFFFFFu, 0);
    render->EndFrame();
    ASSERT_GL_OK();
    EXPECT_TRUE(g_tevraFirstFrameShown);
    // Upright after the copy; the scene texture is RGB565, so channels come back within a step.
    const std::vector<uint32_t> want = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0xFFFFFF00u};
    const auto got = Quadrants();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(got[i], want[i], 8)) << i << ": " << std::hex << got[i];
    EXPECT_TRUE(scene->IsCreated());
    // The same object and a live GL name together rule out a texture that was released and made
    // again during the copy.
    EXPECT_EQ(static_cast<GLResource*>(scene->GetNativeObject()), storage);
    EXPECT_EQ(glIsTexture(sceneName), GL_TRUE);

    // The second frame is drawn straight to the screen.
    render->BeginFrame();
    // A null target stands for the screen itself. Without the RGB565 step in between, the colour
    // below comes back exactly, so that check allows no tolerance.
    EXPECT_EQ(render->GetCurrentTarget(), nullptr);
    PlainStates();
    DrawSprite(nullptr, 0xFF204080u, 0);
    render->EndFrame();
    EXPECT_EQ(ScreenPixel(5, 60), 0x20408000u);
    ASSERT_GL_OK();
}

// The cases share one renderer, and what one sets can reach the next. Each therefore starts in a
// new frame with plain states and a grey screen, and the model cases go through one helper that
// sets variant, texture, lighting and material.
TEST_F(FrameTest, EachPassDrawsItsQuad) {
    render->BeginFrame();
    render->EndFrame(); // the first frame's copy, out of the way
    // The draw is stored as a function because it must run between BeginFrame and EndFrame;
    // building the table draws nothing.
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<uint32_t> quadrants; // top-left, top-right, bottom-left, bottom-right
    };
    const uint32_t red = 0xFF000000u, green = 0x00FF0000u, blue = 0x0000FF00u, white = 0xFFFFFF00u;
    const uint32_t grey = 0x40404000u; // the clear colour
    const TlVector4 purple{0.5f, 0.0f, 1.0f, 1.0f};
    const TlVector4 none{0.0f, 0.0f, 0.0f, 1.0f};
    // Here textured is a slot number, with 0 meaning no texture. Lighting is turned off and the
    // parameters are replaced, so a case that wants light or other colours must set them after
    // this call.
    auto material = [this](int variant, int textured, const TlVector4& colour) {
        render->SetShadingVariant(variant);
        render->SetTexture(0, textured ? SlotTexture(textured) : nullptr, kPoint);
        render->SetTextureEnable(1);
        render->SetLightingEnable(0);
        const TlVector4 ambient{0, 0, 0, 1};
        render->SetMaterialParams(&colour, &ambient);
    };
    // Sprites multiply texel and colour, then add the offset. For the tinted case the white texel
    // gives 0x80 in all channels, and the offset's blue 0x40 makes 0x8080C0; the red texel gives
    // 0x800040. Without a texture, green plus the red offset makes yellow.
    const Case cases[] = {
        {"sprite, textured",
         [&] { DrawSprite(SlotTexture(kQuadrantSlot), 0xFFFFFFFFu, 0); },
         {red, green, blue, white}},
        {"sprite, tinted and offset",
         [&] { DrawSprite(SlotTexture(kQuadrantSlot), 0xFF808080u, 0xFF000040u); },
         {0x80004000u, 0x00804000u, 0x0000C000u, 0x8080C000u}},
        {"sprite, untextured",
         [&] { DrawSprite(nullptr, 0xFF00FF00u, 0xFFFF0000u); },
         {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}},
        {"background, four-float positions",
         [&] {
             render->SetVertexFormat(TEVRA_VF_BACKGROUND);
             render->SetTexture(0, nullptr, kPoint);
             const float s = float(kSize);
             // Four floats and a colour make the 20 bytes passed as the stride.
             struct {
                 float x, y, z, w;
                 uint32_t c;
             } v[4] = {{0, 0, 1, 1, 0xFF0000FFu},
                       {s, 0, 1, 1, 0xFF0000FFu},
                       {0, s, 1, 1, 0xFF0000FFu},
                       {s, s, 1, 1, 0xFF0000FFu}};
             render->DrawUser(PrimitiveType::TriangleStrip, 2, v, 20);
         },
         {blue, blue, blue, blue}},
        {"screen copy pass",
         [&] {
             render->SetVertexFormat(TEVRA_VF_SCREEN);
             render->SetTexture(0, SlotTexture(kQuadrantSlot), kPoint);
             const float s = float(kSize);
             // Three position floats and two texture coordinates also come to 20 bytes, but there
             // is no colour: the texture must arrive unchanged.
             const float v[4][5] = {{0, 0, 1, 0, 0}, {s, 0, 1, 1, 0}, {0, s, 1, 0, 1}, {s, s, 1, 1, 1}};
             render->DrawUser(PrimitiveType::TriangleStrip, 2, v, 20);
         },
         {red, green, blue, white}},
        {"shadow quad",
         [&] {
             render->SetVertexFormat(TEVRA_VF_SHADOW);
             const TlMatrix identity = TlMatrixIdentity();
             render->SetModelMatrix(identity);
             render->SetViewMatrix(identity);
             render->SetProjectionMatrix(identity);
             // The vertices hold nothing but a position, so the colour comes from the material.
             // The first component is red, and 0, 1, 1 shows as cyan.
             render->SetMaterialColor(tlMakeColor(0, 1, 1, 1));
             const float v[4][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
             render->DrawUser(PrimitiveType::TriangleStrip, 2, v, 12);
         },
         {0x00FFFF00u, 0x00FFFF00u, 0x00FFFF00u, 0x00FFFF00u}},
        {"model, decal (variant 0)",
         [&] {
             // Purple is passed so that it would show if it were used: variant 0 must give the
             // texture alone.
             material(0, kQuadrantSlot, purple);
             DrawModel(0);
         },
         {red, green, blue, white}},
        {"model, before any variant: the base program",
         [&] {
             material(-1, kQuadrantSlot, purple);
             DrawModel(0);
             // The current program depends on this draw, so the check sits inside the case. Purple
             // (0.5, 0, 1) multiplies the texels: red becomes 0x80 red, green goes black, blue
             // stays, and white turns into 0x8000FF.
             EXPECT_EQ(render->GetCurrentProgram(), TEVRA_PROG_OBJ);
         },
         {0x80000000u, 0x00000000u, 0x0000FF00u, 0x8000FF00u}},
        {"model, modulate (variant 1)",
         [&] {
             material(1, kQuadrantSlot, purple);
             DrawModel(0);
         },
         {0x80000000u, 0x00000000u, 0x0000FF00u, 0x8000FF00u}},
        {"model, modulate alpha (variant 3)",
         [&] {
             // All texels of this texture are opaque, so the result equals that of variant 1; this
             // case does not tell their alpha handling apart.
             material(3, kQuadrantSlot, purple);
             DrawModel(0);
         },
         {0x80000000u, 0x00000000u, 0x0000FF00u, 0x8000FF00u}},
        {"model, decal alpha (variant 2)",
         [&] {
             // The texel's alpha chooses between texture and material: the transparent red and
             // white quadrants show purple, while the opaque green and blue ones show the texel.
             material(2, kCutoutSlot, purple);
             DrawModel(0);
         },
         {0x8000FF00u, green, blue, 0x8000FF00u}},
        {"model, untextured (variant 99)",
         [&] {
             material(99, 0, purple);
             DrawModel(0);
         },
         {0x8000FF00u, 0x8000FF00u, 0x8000FF00u, 0x8000FF00u}},
        {"model, punch-through drops the transparent texels",
         [&] {
             material(1, kCutoutSlot, purple); // no colour registers: the texture alone
             // This must follow PlainStates, which turns the test off. With the reference at 128,
             // alpha 0 is dropped and the grey clear colour stays, while alpha 255 is kept. Green
             // comes out pure, though plain variant 1 above turned it black under the same purple.
             render->SetRenderState(int(RenderState::AlphaTestEnable), 1);
             render->SetRenderState(int(RenderState::AlphaRef), 128);
             DrawModel(0);
         },
         {grey, green, blue, grey}},
        {"model, lit",
         [&] {
             material(1, kQuadrantSlot, TlVector4{1, 1, 1, 1});
             // Lighting goes on after the helper, which had turned it off, and the white diffuse
             // with 0.25 ambient replaces the helper's black ambient. The light points along -z at
             // a quad facing +z, so it counts in full: 0.25 + 0.5 = 0.75, and 0.75 x 255 is 0xBF
             // in the channels a texel has.
             render->SetLightingEnable(1);
             const TlVector4 ambient{0.25f, 0.25f, 0.25f, 1};
             const TlVector4 diffuse{1, 1, 1, 1};
             render->SetMaterialParams(&diffuse, &ambient);
             TevraLightParams light{{0.5f, 0.5f, 0.5f, 0}, {0, 0, -1}};
             render->SetLightParams(&light);
             DrawModel(0);
         },
         {0xBF000000u, 0x00BF0000u, 0x0000BF00u, 0xBFBFBF00u}},
        {"model, vertex colours",
         [&] {
             material(1, kQuadrantSlot, none);
             // Setting texture enable to 0 brings in the vertex colour, yet the bound texture
             // still multiplies it. Green times red or blue is black, and green times green or
             // white is green. The black material would blank everything if it were used.
             render->SetTextureEnable(0);
             render->SetMaterialColorF(none, 0);
             DrawModel(0xFF00FF00u);
         },
         {0x00000000u, green, 0x00000000u, green}},
        {"model, material colour term",
         [&] {
             material(99, 0, none);
             render->SetTextureEnable(0);
             // With 1 as the second argument the material colour wins over the vertex colour: the
             // vertices are blue, the material is yellow, and yellow is expected. The previous
             // case passes 0 and gets the vertex colour.
             render->SetMaterialColorF(TlVector4{1, 1, 0, 1}, 1);
             DrawModel(0xFF0000FFu);
         },
         {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}},
        {"line program",
         [&] {
             render->SetVertexFormat(TEVRA_VF_LINE);
             render->SetTextureEnable(0);
             render->SetTexture(0, nullptr, kPoint);
             // The vertex colours are all 0 here, so the magenta on the screen can only come from
             // the material colour.
             render->SetMaterialColor(0xFFFF00FFu);
             const TlMatrix identity = TlMatrixIdentity();
             render->SetModelMatrix(identity);
             render->SetViewMatrix(identity);
             render->SetProjectionMatrix(identity);
             struct {
                 float x, y, z;
                 uint32_t c;
             } v[4] = {{-1, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {1, 1, 0.5f, 0}, {1, -1, 0.5f, 0}};
             render->DrawUser(PrimitiveType::TriangleStrip, 2, v, 16);
         },
         {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}},
    };
    for (const auto& c : cases) {
        render->BeginFrame();
        PlainStates();
        // Grey differs from the expected colours of the drawn quads, so a quadrant that was not
        // drawn shows up as 0x404040.
        ClearScreen(0xFF404040u);
        c.draw();
        render->EndFrame();
        ASSERT_GL_OK() << c.name;
        const auto got = Quadrants();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(got[i], c.quadrants[i], 2))
                << c.name << " quadrant " << i << ": 0x" << std::hex << got[i] << " want 0x" << c.quadrants[i];
    }
}

TEST_F(FrameTest, ListsAndPalettesBecomeDeviceTextures) {
    render->BeginFrame();
    render->EndFrame();
    // 16-bit device textures this time.
    TlSystemParams params{};
    params.words[1] = 0;
    tlSetSystemParams(&params);
    tlInitPalette(nullptr, 0);
    const uint16_t bank2[2] = {0x0000, 0x07FF}; // index 1 of bank 2: cyan (RGB565)
    // A bank for 4-bit textures has 16 entries, so bank 2 starts at entry 32. Index 1 in that bank
    // is entry 33, the cyan; with the wrong bank the sprite would not come out cyan.
    tlSetPalette(32, bank2, 2);
    // A 4-bit palette texture, 2x2, every index 1.
    ConsoleMemory::Put16(kData + 0x200, {0x1111, 0x0000});
    // A rectangle RGB565 (no alpha: uploaded as RGB565) and an ARGB4444 one with a
    // translucent texel (uploaded as ARGB4444; all opaque it would go as RGB565).
    ConsoleMemory::Put16(kData + 0x300, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    // The last texel, 0x8FFF, is white at about half alpha. That one texel decides the upload
    // format, but it still shows as plain white because the sprite is drawn with blending off.
    ConsoleMemory::Put16(kData + 0x400, {0xFF00, 0xF0F0, 0xF00F, 0x8FFF});
    auto desc = [](uint32_t kind, uint32_t pixel, TlConsoleAddress data) {
        TlTextureDesc d;
        d.width = d.height = 2;
        d.format = TlTextureFormatWord(kind, pixel);
        d.data = data;
        return d;
    };
    ConsoleMemory::PutList(0x0C410000u, {desc(TL_TEX_PALETTE4, TL_PIX_RGB565, kData + 0x200),
                                         desc(TL_TEX_RECTANGLE, TL_PIX_RGB565, kData + 0x300),
                                         desc(TL_TEX_RECTANGLE, TL_PIX_ARGB4444, kData + 0x400)});
    // One bank per list entry, in the list's order. The 2 belongs to the palette texture; the two
    // rectangles hold direct colours and carry 0.
    const int32_t banks[3] = {2, 0, 0};
    // The base is added to the place in the list, so the three entries go to slots 600, 601 and
    // 602. It stays set until changed, hence the return to 0 right after the load.
    tlSetTextureBase(600);
    tlLoadTexList(ConsoleMemory::At(0x0C410000u), banks);
    tlSetTextureBase(0);
    ASSERT_NE(SlotTexture(600), nullptr);
    // Format 4 is the RGB565 upload and 7 the ARGB4444 one. The palette texture takes the format
    // of its RGB565 palette.
    EXPECT_EQ(SlotTexture(600)->GetFormat(), 4);
    EXPECT_EQ(SlotTexture(601)->GetFormat(), 4);
    EXPECT_EQ(SlotTexture(602)->GetFormat(), 7);
    const std::vector<uint32_t> quadrants = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0xFFFFFF00u};
    const struct {
        int slot;
        std::vector<uint32_t> want;
    } cases[] = {
        {600, {0x00FFFF00u, 0x00FFFF00u, 0x00FFFF00u, 0x00FFFF00u}},
        {601, quadrants},
        {602, quadrants},
    };
    for (const auto& c : cases) {
        // No clear is needed, as the sprite covers the whole screen. The tolerance of 8 leaves
        // room for the widened RGB565 values: 255 against 248 is a difference of 7.
        render->BeginFrame();
        PlainStates();
        DrawSprite(SlotTexture(c.slot), 0xFFFFFFFFu, 0);
        render->EndFrame();
        ASSERT_GL_OK();
        const auto got = Quadrants();
        // RGB565 texels widen by shifting (248 for a full 5-bit red); the rest is exact.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(Near(got[i], c.want[i], 8)) << c.slot << " quadrant " << i << ": 0x" << std::hex << got[i];
    }
}

// Two quads lie on the same plane at z = 0.5, red first and green second. Under a "less" test
// equal depth fails, so green appears only if its distance moves it nearer.
TEST_F(FrameTest, DepthTermBringsADecalForward) {
    render->BeginFrame();
    render->EndFrame();
    struct Case {
        float distance; // SetFogDistance: below 100 a bias forward, from 100 a push back
        bool decalShows;
    };
    // Distance 0 adds no bias, so the depths are equal and red stays; 10 pulls green forward; 100
    // and 200 are on the other side of the switch and leave it hidden. The values 10 and 100 guard
    // the two branches.
    const Case cases[] = {{0.0f, false}, {10.0f, true}, {100.0f, false}, {200.0f, false}};
    for (const auto& c : cases) {
        render->BeginFrame();
        PlainStates();
        render->SetRenderState(int(RenderState::ZEnable), 1);
        render->SetRenderState(int(RenderState::ZWriteEnable), 1);
        render->SetRenderState(int(RenderState::ZFunc), int(CompareFunc::Less));
        // Depth goes back to 1.0 so that the red quad at 0.5 passes in every round. Depth writes
        // are turned on beforehand, because a GL depth clear obeys the depth write mask.
        render->GetDevice()->Clear(3, 0xFF000000u, 1.0f, 0);
        render->SetShadingVariant(99);
        render->SetTexture(0, nullptr, kPoint);
        render->SetTextureEnable(1);
        const TlVector4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, ambient{0, 0, 0, 1};
        // The distance of the previous round would still be in force, so the reference quad sets
        // its own 0 and always writes the same depth.
        render->SetFogDistance(0.0f);
        render->SetMaterialParams(&red, &ambient);
        DrawModel(0);
        // The same plane again: only a bias towards the eye lets it through a "less" test.
        render->SetFogDistance(c.distance);
        render->SetMaterialParams(&green, &ambient);
        DrawModel(0);
        render->EndFrame();
        ASSERT_GL_OK();
        EXPECT_EQ(ScreenPixel(32, 32), c.decalShows ? 0x00FF0000u : 0xFF000000u) << c.distance;
    }
}

TEST_F(FrameTest, CaptureGoesIntoTheTextureOnly) {
    // Taken before any frame, so that the comparison at the end spans the first frame's copy as
    // well as the capture.
    const void* storage = render->GetSceneTexture()->GetNativeObject();
    ASSERT_NE(storage, nullptr);
    render->BeginFrame();
    render->EndFrame();
    // A black second frame gives the screen a known picture, against which a capture that leaked
    // onto it would show as green.
    render->BeginFrame();
    PlainStates();
    ClearScreen(0xFF000000u);
    render->EndFrame();
    // One frame into the scene texture: the screen keeps the previous picture.
    render->SetRenderTarget(render->GetSceneTexture());
    render->BeginFrame();
    PlainStates();
    DrawSprite(nullptr, 0xFF00FF00u, 0);
    render->EndFrame();
    // Reading 0 means black, the picture from the frame before, so the green sprite did not reach
    // the screen.
    EXPECT_EQ(ScreenPixel(32, 32), 0u);
    // Then the capture is drawn as a texture.
    render->BeginFrame();
    PlainStates();
    DrawSprite(render->GetSceneTexture(), 0xFFFFFFFFu, 0);
    render->EndFrame();
    // The green has passed through the RGB565 scene texture, which is why this check has a
    // tolerance and the black one above does not.
    EXPECT_TRUE(Near(ScreenPixel(32, 32), 0x00FF0000u, 8)) << std::hex << ScreenPixel(32, 32);
    // The first frame, the capture and the frame that shows it all used the one storage.
    EXPECT_EQ(render->GetSceneTexture()->GetNativeObject(), storage);
    ASSERT_GL_OK();
}

} // namespace
