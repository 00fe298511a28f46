// The GUI controller: its glyph file, projection, touch scale and entry points, and a frame
// of the GUI drawn on real Mesa.
#include <gtest/gtest.h>

#include <cstring>

#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderDevice_OpenGL.h"
#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/Material.h"
#include "game/engine/rendercore/GLApi.h"
#include "tests/game/menus/MenuFixture.h"
#include "tests/support/HeadlessGL.h"

using menutest::MenuFixture;

namespace {

// One text for the parser and the one character looked up afterwards. Where present is 0 the glyph
// is never compared, and the texture in a row is never read, since the loop checks against its own
// marker.
struct GlyphCase {
    const char* what;
    const char* text;
    char character;
    int present; // 1 when the character must have a glyph
    GuiGlyph glyph;
};

TEST(GlyphFileTest, LinesFieldsAndLineEnds) {
    // The number of fields on a line decides its meaning. Five or more take the first character of
    // the first field and the next four as x, y, w, h; exactly four are the rectangle of the
    // space; fewer add nothing. So "C\t9  10\t\t11 12 extra fields" splits into C, 9, 10, 11, 12
    // and two surplus fields, and gives {9, 10, 11, 12}.
    const GlyphCase cases[] = {
        {"character and four numbers", "A 0 0 16 16\n", 'A', 1, {0, 0, 16, 16, nullptr}},
        {"four numbers define the space", "0 16 8 16\n", ' ', 1, {0, 16, 8, 16, nullptr}},
        {"a character alone is ignored", "A\n", 'A', 0, {}},
        {"three numbers are ignored", "1 2 3\n", ' ', 0, {}},
        {"a later line replaces the glyph", "A 0 0 16 16\nA 1 2 3 4\n", 'A', 1, {1, 2, 3, 4, nullptr}},
        {"CR LF reads like LF", "A 0 0 16 16\r\nB 5 6 7 8\r\n", 'B', 1, {5, 6, 7, 8, nullptr}},
        {"carriage returns vanish anywhere", "B 5\r 6 7 8\n", 'B', 1, {5, 6, 7, 8, nullptr}},
        {"tabs and runs of blanks separate", "C\t9  10\t\t11 12 extra fields\n", 'C', 1, {9, 10, 11, 12, nullptr}},
        {"the last line needs no line break", "A 0 0 1 1\nD 1 2 3 4", 'D', 1, {1, 2, 3, 4, nullptr}},
        {"empty lines are skipped", "\n\n\nE 4 3 2 1\n\n", 'E', 1, {4, 3, 2, 1, nullptr}},
        {"first character of the first field", "Fx 1 1 1 1\n", 'F', 1, {1, 1, 1, 1, nullptr}},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.what);
        TextManager text;
        int marker = 0;
        // The address of a local int is no texture object, so it may be compared but not
        // dereferenced. Being non-null, it shows that each glyph gets the pointer handed to the
        // parser.
        auto* texture = reinterpret_cast<Quelm::RenderCore::Texture*>(&marker);
        text.ParseGlyphs(c.text, std::strlen(c.text), texture);
        const auto& glyphs = text.GetGlyphs();
        // The cast keeps a character above 127 from turning negative where char is signed; for the
        // ASCII cases here it changes nothing.
        const auto it = glyphs.find(static_cast<uint8_t>(c.character));
        ASSERT_EQ(it != glyphs.end() ? 1 : 0, c.present);
        // For an absent character the iterator is end() and must not be dereferenced. For a
        // present one the assertion above has already left the test if the lookup failed.
        if (!c.present) continue;
        EXPECT_EQ(it->second.x, c.glyph.x);
        EXPECT_EQ(it->second.y, c.glyph.y);
        EXPECT_EQ(it->second.w, c.glyph.w);
        EXPECT_EQ(it->second.h, c.glyph.h);
        EXPECT_EQ(it->second.texture, texture);
    }
}

TEST(GlyphFileTest, OverlongLineIsReadInPieces) {
    // 1023 characters of padding, then a glyph line that follows without a line break.
    std::string text(1023, 'x');
    // Read as one line, the first field would be the padding with G at its end, and the glyph
    // would go to 'x'. Cut after 1023 characters, the padding is a lone field that adds nothing,
    // and the rest is a normal line for 'G'.
    text += "G 1 2 3 4\n";
    TextManager manager;
    manager.ParseGlyphs(text.data(), text.size(), nullptr);
    const auto it = manager.GetGlyphs().find('G');
    ASSERT_NE(it, manager.GetGlyphs().end());
    EXPECT_EQ(it->second.w, 3);
}

class GuiControllerTest : public MenuFixture {};

TEST_F(GuiControllerTest, FontLoadNeedsBothFiles) {
    TextManager text;
    EXPECT_FALSE(text.Load("NewTexture/ASCII_1.dds", "NewTexture/ASCII_1.txt")) << "no texture";
    // These bytes are no DDS image, yet the last load of this test succeeds: without a render
    // device set up here, Load needs the file to be there, not to decode. The path differs from
    // the requested one by the data/ prefix and its lower case.
    dir_.Write("data/newtexture/ascii_1.dds", "not really an image");
    EXPECT_FALSE(text.Load("NewTexture/ASCII_1.dds", "NewTexture/ASCII_1.txt")) << "no glyph file";
    EXPECT_TRUE(text.GetGlyphs().empty());
    // Both line forms in one file: a CR LF line for 'A', then a four-number line for the space
    // that ends without a break. That makes the two glyphs counted below.
    dir_.Write("data/newtexture/ascii_1.txt", "A 0 0 16 16\r\n0 16 8 16");
    EXPECT_TRUE(text.Load("NewTexture/ASCII_1.dds", "NewTexture/ASCII_1.txt"));
    EXPECT_EQ(text.GetGlyphs().size(), 2u);
    EXPECT_EQ(text.GetGlyphs().at('A').texture, text.GetTexture());
}

TEST_F(GuiControllerTest, ProjectionMapsTheDesignSpaceToClipSpace) {
    ASSERT_EQ(CreateGuiController(nullptr, 1136, 640), 1);
    const float* m = g_GuiController->GetProjection();
    // Only the terms that matter for a flat point are computed: z counts as 0 and w as 1, so the
    // third row and the other columns are left out.
    auto clip = [m](float x, float y, float* cx, float* cy) {
        // Row vector times the matrix, translation in the last row.
        *cx = x * m[0] + y * m[4] + m[12];
        *cy = x * m[1] + y * m[5] + m[13];
    };
    float cx = 0, cy = 0;
    // Design y grows downwards and clip y upwards, so the top-left corner goes to (-1, 1) and the
    // bottom-right to (1, -1). Per axis that is x * 2 / 1136 - 1 and 1 - y * 2 / 640, which puts
    // the centre (568, 320) at (0, 0).
    clip(0, 0, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, -1.0f);
    EXPECT_FLOAT_EQ(cy, 1.0f);
    clip(1136, 640, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, 1.0f);
    EXPECT_FLOAT_EQ(cy, -1.0f);
    EXPECT_EQ(GuiDesignWidth, 1136);
    EXPECT_EQ(GuiDesignHeight, 640);
}

TEST_F(GuiControllerTest, TouchesReachTheDesignSpaceInTheNextFrame) {
    // Screen and design differ in shape, so each axis has its own scale: 1218 * 1136 / 2436 = 568
    // and 562.5 * 640 / 1125 = 320. A single factor for both would miss one of the two.
    ProfileScreenWidth = 2436;
    ProfileScreenHeight = 1125;
    CreateGuiController(nullptr, 1136, 640);
    auto* target = new Quelm::MGui::MWidget(GetGuiManager());
    // The value -1 means that no touch has arrived yet. The handler writes through a reference, so
    // this variable has to live as long as touches are dispatched.
    Quelm::MGui::MVec2F seen(-1, -1);
    target->Connect("TouchBegin", nullptr, [&seen](Quelm::MGui::MEvent* e) {
        if (auto* t = dynamic_cast<Quelm::MGui::MTouchEvent*>(e)) seen = t->GetPosition();
    });
    GuiDraw(); // lays the tree out for hit tests
    Touch(0, 1218.0f, 562.5f);
    EXPECT_EQ(seen.x, -1.0f) << "queued until the frame dispatches";
    GuiProcessInput();
    EXPECT_FLOAT_EQ(seen.x, 568.0f);
    EXPECT_FLOAT_EQ(seen.y, 320.0f);
}

TEST_F(GuiControllerTest, EntryPointsWithoutAndWithTwoControllers) {
    EXPECT_EQ(GetGuiManager(), nullptr);
    // With no controller the three frame calls must simply return, because a frame may run before
    // the GUI exists.
    GuiProcessInput();
    GuiUpdate(0.017f);
    GuiDraw();
    CreateGuiController(nullptr, 960, 640);
    Quelm::MGui::MManager* first = GetGuiManager();
    CreateGuiController(nullptr, 1136, 640);
    ASSERT_NE(GetGuiManager(), nullptr);
    EXPECT_EQ(GetGuiManager(), &g_GuiController->GetManager());
    // A width of 1136 and not 960 tells the second controller's manager from the first one's:
    // creating again replaces the global controller.
    EXPECT_FLOAT_EQ(GetGuiManager()->GetRect().w, 1136.0f);
    (void)first;
    DestroyGuiController();
    EXPECT_EQ(g_GuiController, nullptr);
    EXPECT_EQ(GetGuiManager(), nullptr);
}

// The GUI pass on the real device: it binds the GUI shaders, sets its states and renders a
// widget tree that draws no pixels of its own; the picture under it stays as it was.
TEST_F(GuiControllerTest, DrawOnMesaLeavesThePictureAndRestoresDepth) {
    using namespace Quelm::RenderCore;
    // Declared first, so the context is there before the devices are created and is destroyed only
    // after the explicit teardown at the end.
    zvt::HeadlessGL gl;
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

    // The shader files must be on disk before the controller is created, as it loads them then.
    // The pixel shader paints opaque green, so anything the GUI drew would stand out from the red
    // clear colour.
    dir_.Write("data/shader/glsl/zv_gui.wvu",
               "//# Attribute a_position POSITION vec4\nattribute vec4 a_position;\n"
               "//# Uniform u_projection c0 mat4\nuniform mat4 u_projection;\n"
               "void main() { gl_Position = vec4(a_position.xyz, 1.0) * u_projection; }\n");
    dir_.Write("data/shader/glsl/zv_gui.wpu",
               "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // The GUI font: an 8 x 4 RGB image and its glyph rectangles.
    std::string dds = "DDS ";
    std::string header(124, '\0');
    // Writes the low byte first whatever the host's byte order. Offsets count from after the
    // 4-byte magic, so le32(72, 32) lands at byte 76 of the file.
    auto le32 = [&header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    le32(0, 124);
    le32(8, 4);     // height
    le32(12, 8);    // width
    le32(24, 1);    // one level
    le32(72, 32);   // pixel format size
    le32(76, 0x40); // RGB
    le32(84, 24);
    // At 24 bits a pixel the image takes 8 * 4 * 3 = 96 bytes, which makes the file 4 + 124 + 96 =
    // 224 bytes long.
    dds += header + std::string(8 * 4 * 3, '\x40');
    dir_.Write("data/newtexture/ascii_1.dds", dds);
    dir_.Write("data/newtexture/ascii_1.txt", "A 0 0 4 4\n4 0 4 4\n");
    // Screen and design size are equal here, so the scale is 1 on both axes.
    ProfileScreenWidth = 64;
    ProfileScreenHeight = 32;
    ASSERT_EQ(CreateGuiController(device, 64, 32), 1);
    TextManager* font = g_GuiController->GetTextManager();
    ASSERT_NE(font->GetTexture(), nullptr);
    EXPECT_TRUE(font->GetTexture()->IsCreated());
    EXPECT_EQ(font->GetTexture()->GetWidth(), 8);
    EXPECT_EQ(font->GetTexture()->GetHeight(), 4);
    ASSERT_EQ(font->GetGlyphs().size(), 2u);
    EXPECT_EQ(font->GetGlyphs().at(' ').x, 4);
    ASSERT_NE(g_GuiController->GetVertexShader(), nullptr);
    ASSERT_NE(g_GuiController->GetPixelShader(), nullptr);
    EXPECT_EQ(g_GuiController->GetInputLayout()->GetStride(0), 24);

    auto* w = new Quelm::MGui::MPushButton(GetGuiManager());
    w->SetGeometry(8, 8, 32, 16);
    gl.Bind();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GuiDraw();
    glFinish();
    EXPECT_GL_OK();
    // The steps of 7 and 9 give 5 rows by 8 columns, 40 samples. Some fall inside the button, such
    // as (18, 14), and others outside it.
    for (int y = 0; y < 32; y += 7) {
        for (int x = 0; x < 64; x += 9) EXPECT_EQ(gl.PixelAt(x, y), 0xff0000ffu) << x << "," << y;
    }
    // None of the checks below expects -1, so a query that writes nothing cannot pass.
    int z = -1, blend = -1, src = -1, dst = -1, cull = -1;
    device->GetRenderState(RenderState::ZEnable, &z);
    device->GetRenderState(RenderState::AlphaBlendEnable, &blend);
    device->GetRenderState(RenderState::SrcBlend, &src);
    device->GetRenderState(RenderState::DestBlend, &dst);
    device->GetRenderState(RenderState::CullMode, &cull);
    // Depth reads 1 after the pass, while the blend and cull states stay as the pass set them.
    // Code that draws after the GUI has to set its own.
    EXPECT_EQ(z, 1);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(src, 4);
    EXPECT_EQ(dst, 5);
    EXPECT_EQ(cull, 0);
    EXPECT_FLOAT_EQ(w->GetRect().w, 32.0f) << "the draw pass lays the tree out";

    // Teardown runs against the order of creation: the controller goes first, since its shaders
    // and font texture were made with the device. The last error check still needs the live
    // context.
    DestroyGuiController();
    ReleaseRenderDevice();
    DestroyRenderDevice(device);
    DestroyVideoDevice(video);
    EXPECT_GL_OK();
}

} // namespace
