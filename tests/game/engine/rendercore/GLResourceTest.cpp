// Buffers, textures, batching and render targets of the OpenGL ES device on Mesa.
#include "tests/game/engine/rendercore/GLDeviceFixture.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "game/engine/rendercore/GLFrameBuffer.h"
#include "game/engine/rendercore/GLTexture.h"
#include "game/engine/textureloader/CommonTexture.h"

namespace rendertest {
namespace {

using GL::Fn;
namespace TL = Quelm::TextureLoader;

// Point filtering and clamping make a screen pixel show exactly one texel. With linear filtering
// the colours near a texel border would blend, and the exact pixel comparisons in the texture
// tests would fail.
const SamplerState kNearest{FilterPoint, FilterPoint, FilterPoint, AddressClamp, AddressClamp, AddressClamp, 0};

// The helpers change state on the shared device and leave it set, so a test binds first and then
// draws. Draws from caller memory gather in a batch and reach OpenGL only when something flushes
// it, which is why so many tests read the batch index count or the OpenGL call counters before
// they look at pixels. The screen is 64 x 32 pixels.
class GLResourceTest : public GLFlatDrawTest {
 protected:
  // The colour shaders bound at scale 1, with the colour constant set when one is given;
  // *pixelShader (when asked for) receives the pixel shader, for colours set by name.
  void BindColorShaders(const float* color, PixelShader** pixelShader = nullptr) {
    auto* vs = MakeShader<VertexShader>(kColorVS);
    auto* ps = MakeShader<PixelShader>(kConstantPS);
    // A failed ASSERT returns from this helper only, not from the test that called it. Tests that
    // go on to use the returned pixel shader therefore wrap the call in ASSERT_NO_FATAL_FAILURE;
    // without that they would carry on with a null pointer.
    ASSERT_TRUE(vs && ps);
    const float scale[4] = {1, 1, 0, 0};
    device->SetShaderConstantVector(0, 0, scale);
    if (color != nullptr) device->SetShaderConstantVector(1, 0, color);
    device->SetShaders(vs, ps);
    if (pixelShader != nullptr) *pixelShader = ps;
  }
  // The left and the right half of the screen as triangle strips.
  static constexpr PosVertex kLeftHalf[4] = {{-1, 1, 0}, {-1, -1, 0}, {0, 1, 0}, {0, -1, 0}};
  // The corners run top left, bottom left, top right, bottom right, so the strip makes the
  // triangles 0 1 2 and 2 1 3. Both halves meet at x = 0, which is screen column 32; checks at x =
  // 10 and x = 50 lie well inside one half each.
  static constexpr PosVertex kRightHalf[4] = {{0, 1, 0}, {0, -1, 0}, {1, 1, 0}, {1, -1, 0}};
  // A full-screen quad left in the batch, not drawn yet.
  void DrawQuadPending() {
    // The element count includes the end marker, so 2 stands for one position element and its
    // terminator.
    InputLayout* layout = device->GetInputLayout(kPosElements, 2);
    device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
    // The batch holds triangle lists: the two triangles of the strip take 3 indices each, hence 6.
    // The check also proves that nothing flushed the batch in between.
    ASSERT_EQ(device->GetBatchIndexCount(), 6);
  }
  // The indices are copied out, so a result can be compared as a whole and stays valid after the
  // batch has been drawn and reused.
  std::vector<uint16_t> BatchIndices() const {
    return std::vector<uint16_t>(device->GetBatchIndices(), device->GetBatchIndices() + device->GetBatchIndexCount());
  }
};

// ---------------------------------------------------------------- layouts and batching

TEST_F(GLResourceTest, LayoutTablesFollowTheDeclaration) {
  const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                    {0, 12, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
                                    {0, 16, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 1},
                                    {0, 20, DECLTYPE_SHORT2, 0, DECLUSAGE_TEXCOORD, 2},
                                    kVertexElementEnd};
  // Five entries go in and four records come out, because the end marker is counted in the
  // argument but gets no record.
  InputLayout* layout = device->GetInputLayout(elements, 5);
  ASSERT_NE(layout->GetNativeObject(), nullptr);
  const auto* table = static_cast<const GLInputLayoutTable*>(layout->GetNativeObject());
  ASSERT_EQ(table->count, 4);
  // UBYTE4 and COLOR share the same OpenGL type and differ only in the normalized flag. A blend
  // index of 3 must reach the shader as 3.0, while a colour byte of 255 must arrive as 1.0.
  const struct {
    GLint count;
    GLenum type;
    GLboolean normalized;
    int offset;
  } expected[] = {{3, GL_FLOAT, GL_FALSE, 0},
                  {4, GL_UNSIGNED_BYTE, GL_FALSE, 12},
                  {4, GL_UNSIGNED_BYTE, GL_TRUE, 16},
                  {2, GL_SHORT, GL_FALSE, 20}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table->records[i].count, expected[i].count);
    EXPECT_EQ(table->records[i].type, expected[i].type);
    EXPECT_EQ(table->records[i].normalized, expected[i].normalized);
    EXPECT_EQ(table->records[i].offset, expected[i].offset);
    // The stride is not given in the declaration but follows from its last element: offset 20 plus
    // 4 bytes for two shorts makes 24. The records share it because the elements lie interleaved
    // in one stream.
    EXPECT_EQ(table->records[i].stride, 24);
  }
  // Record 2 comes from the COLOR element declared with usage index 1; the index must survive the
  // translation, or a second colour could not be told from the first.
  EXPECT_EQ(table->records[2].usageIndex, 1);
}

TEST_F(GLResourceTest, StripsFromCallerMemoryMergeIntoOneIndexedDraw) {
  const float white[4] = {1, 1, 1, 1};
  BindColorShaders(white);
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  // The counters run on across draws, so the tests take a starting value and compare differences
  // instead of absolute counts.
  const uint64_t elements = GL::CallCount(Fn::DrawElements);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
  // The second triangle of a strip is turned round to 2 1 3 so that it keeps the winding of the
  // first. The second quad is appended behind the four vertices already batched, so the same
  // pattern returns with 4 added: 4 5 6, 6 5 7.
  EXPECT_EQ(BatchIndices(), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements);
  device->Present();
  // Both quads go out in one call. A strip could not be joined like this without extra linking
  // vertices, which is the gain from turning strips into indexed lists.
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements + 1);
  EXPECT_EQ(device->GetBatchIndexCount(), 0);
  EXPECT_EQ(ScreenPixel(32, 16), Rgba(255, 255, 255));

  // A fan, and a line loop closing on its first vertex.
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleFan, 2, kQuad);
  // A fan repeats its first vertex in both triangles: 0 1 2, then 0 2 3. The numbering starts at 0
  // again because the present emptied the batch.
  EXPECT_EQ(BatchIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  device->Present();
  // AddToBatch takes the OpenGL mode and a vertex count rather than a primitive type and a
  // primitive count. Three loop vertices become three separate lines, so 6 indices, the last pair
  // leading from 2 back to 0.
  device->AddToBatch(layout, GL_LINE_LOOP, kQuad, 3);
  EXPECT_EQ(BatchIndices(), (std::vector<uint16_t>{0, 1, 1, 2, 2, 0}));
  device->Present();
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, BatchIsDrawnWhenItsKindChangesOrItFills) {
  const float white[4] = {1, 1, 1, 1};
  BindColorShaders(white);
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  uint64_t elements = GL::CallCount(Fn::DrawElements);

  // Points, then triangles: the points go out first.
  device->DrawPrimitiveUP(layout, PrimitiveType::PointList, 4, kQuad);
  // One DrawElements call has a single mode, so points and triangles cannot share a batch. The
  // indices left afterwards are only those of the new triangle, numbered from 0.
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleList, 1, kQuad);
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements + 1);
  EXPECT_EQ(BatchIndices(), (std::vector<uint16_t>{0, 1, 2}));
  device->Present();
  // The starting value is read again because the present has just drawn the pending triangle and
  // raised the counter.
  elements = GL::CallCount(Fn::DrawElements);

  // A state change draws the batch before it reaches OpenGL.
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleList, 1, kQuad);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  // The check comes before any present, so the extra draw can only have come from the state
  // change. Were the batch drawn later, its triangle would be blended although it was submitted
  // before blending was switched on.
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements + 1);
  EXPECT_EQ(device->GetBatchIndexCount(), 0);

  // A call that brings the batch to exactly 65536 bytes: drawn at once.
  const VertexElement wide[] = {{0, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_POSITION, 0}, kVertexElementEnd};
  InputLayout* wideLayout = device->GetInputLayout(wide, 2);
  std::vector<float> points(65536 / 4, 0.0f);
  elements = GL::CallCount(Fn::DrawElements);
  // One FLOAT4 vertex takes 16 bytes, so the first call leaves 16 bytes pending. The second adds
  // 4095 x 16 = 65520, which brings the total to exactly 65536. Reaching the limit, not only
  // passing it, must trigger the draw, and both calls still go out together.
  device->DrawPrimitiveUP(wideLayout, PrimitiveType::PointList, 1, points.data());
  device->DrawPrimitiveUP(wideLayout, PrimitiveType::PointList, 4095, points.data());
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements + 1);
  EXPECT_EQ(device->GetBatchBytes(), 0);

  // 70000 bytes: the pending batch first, then the call on its own from caller memory.
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleList, 1, kQuad);
  // 17500 floats make 4375 vertices of 16 bytes. That is more than an empty batch could take, so
  // the call cannot be split or deferred and has to bypass the batch.
  std::vector<float> big(70000 / 4, 0.0f);
  elements = GL::CallCount(Fn::DrawElements);
  const uint64_t arrays = GL::CallCount(Fn::DrawArrays);
  device->DrawPrimitiveUP(wideLayout, PrimitiveType::PointList, 70000 / 16, big.data());
  // The two counters separate the paths: the pending triangle is indexed and counts under
  // DrawElements, the large call has no indices and counts under DrawArrays. The batch stays
  // empty, so none of the 70000 bytes were copied into it.
  EXPECT_EQ(GL::CallCount(Fn::DrawElements), elements + 1);
  EXPECT_EQ(GL::CallCount(Fn::DrawArrays), arrays + 1);
  EXPECT_EQ(device->GetBatchBytes(), 0);
  device->Present();
  EXPECT_GL_OK();
}

// ---------------------------------------------------------------- buffers

TEST_F(GLResourceTest, BuffersRoundTripThroughOpenGL) {
  const float green[4] = {0, 1, 0, 1};
  BindColorShaders(green);
  // The left half of the screen as two indexed triangles.
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  VertexBuffer vb;
  IndexBuffer ib;
  // The last argument is 0 for a static buffer and 1 for a dynamic one. It decides how long the
  // copy in main memory is kept: this static buffer loses its copy at the next present.
  ASSERT_TRUE(vb.Create(PrimitiveType::TriangleList, kLeftHalf, 4, sizeof(PosVertex), 0));
  ASSERT_TRUE(ib.Create(indices, 6, 2, 0));
  // The cast goes to GLResource first and then down to GLBuffer, so that the compiler can adjust
  // the address between base and derived type if they differ.
  auto* native = static_cast<GLBuffer*>(static_cast<GLResource*>(vb.GetNativeObject()));
  EXPECT_NE(native->GetCopy().Data(), nullptr);  // until the next present
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  device->DrawIndexedPrimitive(layout, &vb, 0, 4, &ib, 0, 6);
  device->Present();
  EXPECT_EQ(native->GetCopy().Data(), nullptr);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 255, 0));
  // The buffer covers the left half only. A black right half shows that the indices and the vertex
  // stride were read correctly and that no stray triangle crossed the middle.
  EXPECT_EQ(ScreenPixel(50, 10), Rgba(0, 0, 0));

  // The draw from several buffers takes the same indices.
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  VertexBuffer* streams[1] = {&vb};
  // The clear before this draw removes the green of the first one, so the left half can only turn
  // green again through the multi-stream path.
  device->DrawMultiStream(layout, 1, 0, streams, 0, 4, &ib, 0, 6);
  device->Present();
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 255, 0));
  EXPECT_EQ(ScreenPixel(50, 10), Rgba(0, 0, 0));

  // Relocking the static buffer regrows its copy; the whole buffer is respecified.
  void* p = nullptr;
  ASSERT_TRUE(vb.Lock(&p, 0, 0, 1));
  // Length 0 in the lock stands for the whole buffer: 4 vertices of 12 bytes make 48. The copy was
  // dropped at the present, so it has to be allocated again before the lock can hand out a
  // pointer.
  EXPECT_EQ(native->GetCopy().Length(), 48);
  std::memcpy(p, kRightHalf, sizeof(kRightHalf));
  ASSERT_TRUE(vb.Unlock());
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  // Index count 0 draws the vertices as they stand.
  device->DrawIndexedPrimitive(layout, &vb, 0, 3, &ib, 0, 0);
  device->Present();
  // Three vertices of the list give one triangle: the top left, bottom left and top right corners
  // of the right half. Pixel 33, 2 lies just inside its top left corner. The black pixel on the
  // left then proves that the old vertices are gone.
  EXPECT_EQ(ScreenPixel(33, 2), Rgba(0, 255, 0));
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 0));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, BufferDrawsAfterDrawsFromCallerMemorySetTheirPointersAgain) {
  const float green[4] = {0, 1, 0, 1};
  BindColorShaders(green);
  VertexBuffer vb;
  ASSERT_TRUE(vb.Create(PrimitiveType::TriangleStrip, kLeftHalf, 4, sizeof(PosVertex), 0));
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  // Without an index buffer and with index count 0 the four vertices are drawn as the strip the
  // buffer was created for.
  device->DrawIndexedPrimitive(layout, &vb, 0, 4, nullptr, 0, 0);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kRightHalf);
  const float red[4] = {1, 0, 0, 1};
  device->SetShaderConstantVector(1, 0, red);  // draws the batch in green
  // This repeats the first buffer draw with the same layout and buffer, but the batch drawn in
  // between has moved the attribute pointers to other memory. If the device took the pointers as
  // unchanged, it would draw the wrong vertices and the left half would stay green.
  device->DrawIndexedPrimitive(layout, &vb, 0, 4, nullptr, 0, 0);
  device->Present();
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 0, 0));
  // The right half was batched while green was set. It stays green only because setting the
  // constant drew the batch before the new colour took effect.
  EXPECT_EQ(ScreenPixel(50, 10), Rgba(0, 255, 0));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, BufferLockRangesAreChecked) {
  VertexBuffer vb;
  ASSERT_TRUE(vb.Create(PrimitiveType::TriangleList, nullptr, 4, 16, 1));
  auto* native = static_cast<GLBuffer*>(static_cast<GLResource*>(vb.GetNativeObject()));
  void* p = nullptr;
  // The buffer holds 4 x 16 = 64 bytes. Offset 16 plus length 64 ends at 80, past the end, so the
  // lock is refused rather than shortened.
  EXPECT_FALSE(native->Lock(&p, 16, 64, 0));
  EXPECT_TRUE(native->Lock(&p, 16, 0, 0));
  // Length 0 means from the offset to the end: 64 - 16 = 48.
  EXPECT_EQ(native->GetLockLength(), 48);
  EXPECT_FALSE(native->Lock(&p, 0, 16, 0));  // already locked
  native->Unlock();
  // The buffer is unlocked again at this point, so it is the negative offset alone that gets the
  // lock refused. The refusal leaves no lock behind, as the next lock succeeds.
  EXPECT_FALSE(native->Lock(&p, -4, 8, 0));
  // A dynamic buffer keeps its copy across presents.
  ASSERT_TRUE(vb.Lock(&p, 0, 0, 1));
  ASSERT_TRUE(vb.Unlock());
  device->Present();
  // This is the opposite of the static buffer, whose copy is gone after a present. A dynamic
  // buffer is expected to be locked again, and keeping the copy spares a new allocation.
  EXPECT_NE(native->GetCopy().Data(), nullptr);
  EXPECT_EQ(native->GetGLUsage(), unsigned(GL_DYNAMIC_DRAW));
  EXPECT_GL_OK();
}

// ---------------------------------------------------------------- textures

TEST_F(GLResourceTest, TexturesTakeEnginePixelWordsAndUploadThemInOpenGLOrder) {
  struct Case {
    const char* what;
    int code;
    std::vector<uint8_t> texel;  // one texel in the engine's byte order
    uint32_t shown;
  };
  // The 16-bit words are stored low byte first, so 0xF00F appears as 0F F0. Read as alpha, red,
  // green and blue of four bits each it gives F 0 0 F, opaque blue. In 0xFC00 the top bit is alpha
  // and the next five are red; in 0x07E0 the six middle bits are green.
  const Case cases[] = {
      {"ARGB8888 bytes 11 22 33 44", 2, {0x11, 0x22, 0x33, 0xFF}, Rgba(0x33, 0x22, 0x11)},
      {"RGB888 bytes b g r", 1, {0x10, 0x80, 0xF0}, Rgba(0xF0, 0x80, 0x10)},
      {"ARGB4444 0xF00F is opaque blue", 7, {0x0F, 0xF0}, Rgba(0, 0, 255)},
      {"ARGB1555 0xFC00 is opaque red", 6, {0x00, 0xFC}, Rgba(255, 0, 0)},
      {"RGB565 0x07E0 is green", 4, {0xE0, 0x07}, Rgba(0, 255, 0)},
      {"luminance", 8, {0x80}, Rgba(0x80, 0x80, 0x80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture texture;
    ASSERT_TRUE(texture.Create(1, 2, 2, 1, c.code, 1, 0, 0));
    LockedRect rect;
    ASSERT_TRUE(texture.Lock(0, &rect, nullptr));
    const size_t bpp = c.texel.size();
    // Rows are packed without padding, which lets the loop below treat the four texels as one run.
    // A row takes 6 bytes for RGB888 and 2 for luminance, so the upload cannot rely on the
    // four-byte row alignment that OpenGL assumes by default.
    EXPECT_EQ(rect.pitch, int(2 * bpp));
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<uint8_t*>(rect.data) + i * bpp, c.texel.data(), bpp);
    ASSERT_TRUE(texture.Unlock());
    DrawTexturedQuad(&texture, kNearest);
    EXPECT_EQ(ScreenPixel(20, 10), c.shown);
    shaders.clear();
  }
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, ABoundTextureSurvivesCreatingAndUpdatingOthers) {
  Texture shown;
  ASSERT_TRUE(shown.Create(1, 2, 2, 1, 2, 1, 0, 0));
  LockedRect rect;
  ASSERT_TRUE(shown.Lock(0, &rect, nullptr));
  // The copy has a fixed size of 4, so the zero bytes inside the string literal are copied like
  // the others. The order is blue, green, red, alpha: opaque green.
  for (int i = 0; i < 4; ++i) std::memcpy(static_cast<uint8_t*>(rect.data) + 4 * i, "\x00\xFF\x00\xFF", 4);
  ASSERT_TRUE(shown.Unlock());
  DrawTexturedQuad(&shown, kNearest);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 255, 0));

  // Creating and filling another texture binds it on the active unit and unbinds it again;
  // so do render targets and depth surfaces when they are created.
  Texture other, target, depth;
  // The functions run one after the other on the same device, and the texture they must not
  // disturb is bound just once, before the loop. Their ASSERTs leave only the function itself; the
  // loop goes on to the draw.
  const struct {
    const char* what;
    std::function<void()> work;
  } cases[] = {
      {"a texture created and filled",
       [&] {
         ASSERT_TRUE(other.Create(1, 2, 2, 1, 2, 1, 0, 0));
         ASSERT_TRUE(other.Lock(0, &rect, nullptr));
         ASSERT_TRUE(other.Unlock());
       }},
      {"a render target created", [&] { ASSERT_TRUE(target.CreateRenderTarget(8, 8, 2, 1, false)); }},
      {"a depth surface created",
       [&] {
         int usage = 0, flags = 0;
         ASSERT_TRUE(device->CreateDepthStencilSurface(&depth, 8, 8, 2, &usage, &flags));
       }},
  };
  InputLayout* layout = device->GetInputLayout(kTexElements, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.work();
    device->Clear(1, 0xFF000000u, 1.0f, 0);
    // The quad is submitted directly instead of through DrawTexturedQuad, which is handed a
    // texture to draw with and would hide a lost binding. If the work above had left unit 0 empty
    // or changed, the quad would not come out green.
    device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kTexQuad);
    device->Present();
    EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 255, 0));
  }
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, LockedAreasLandWhereTheRectangleSays) {
  Texture texture;
  ASSERT_TRUE(texture.Create(1, 2, 2, 1, 2, 1, 0, 0));
  // The function writes its texels as one run, which holds for the whole 2 x 2 level and for a
  // single texel. A partial area of several rows would have to step by the pitch of the lock.
  auto fill = [&](const int* area, uint32_t argb, int count) {
    LockedRect rect;
    ASSERT_TRUE(texture.Lock(0, &rect, area));
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<uint8_t*>(rect.data) + 4 * i, &argb, 4);
    ASSERT_TRUE(texture.Unlock());
  };
  fill(nullptr, 0xFF0000FFu, 4);  // all blue
  // The rectangle is left, top, right, bottom, with right and bottom exclusive, so 1 1 2 2 covers
  // just the texel at column 1, row 1. On the screen a texel is 32 x 16 pixels, which puts this
  // one under pixel 60, 28.
  const int corner[4] = {1, 1, 2, 2};
  fill(corner, 0xFFFF0000u, 1);  // bottom-right texel red
  DrawTexturedQuad(&texture, kNearest);
  // The top left texel must still be blue: locking a part of the level may not overwrite the rest
  // with whatever the lock buffer held.
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(0, 0, 255));
  EXPECT_EQ(ScreenPixel(60, 28), Rgba(255, 0, 0));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, TextureCreationFillsTheLevelChainAndRefusesCodesWithoutALayout) {
  Texture t;
  ASSERT_TRUE(t.Create(1, 64, 16, 1, 2, 0, 0, 0));
  // A level count of 0 asks for the full chain. The longer side decides its length: 64, 32, 16, 8,
  // 4, 2, 1 makes 7 levels, while the height stays at 1 once it gets there.
  EXPECT_EQ(t.GetLevelCount(), 7);
  auto* native = static_cast<GLTexture*>(static_cast<GLResource*>(t.GetNativeObject()));
  EXPECT_EQ(native->GetLevelCount(), 7);
  // The size is an estimate: the first level of 4096 bytes plus a third, cut to 5461. Adding up
  // the seven levels would give 5468, because the narrow levels at the end do not shrink by a full
  // quarter.
  EXPECT_EQ(native->GetByteSize(), int(64 * 16 * 4 * 1.3333334));
  EXPECT_TRUE(t.GenerateMipmaps());
  Texture cube;
  // The first argument selects the kind of texture: 1 is a flat texture, 2 a cube map.
  ASSERT_TRUE(cube.Create(2, 8, 8, 1, 2, 1, 0, 0));
  EXPECT_EQ(static_cast<GLTexture*>(static_cast<GLResource*>(cube.GetNativeObject()))->GetTarget(),
            unsigned(GL_TEXTURE_CUBE_MAP));
  Texture compressed;
  EXPECT_FALSE(compressed.Create(1, 8, 8, 1, 14, 1, 0, 0));  // DXT has no empty layout
  Texture noLayout;
  EXPECT_FALSE(noLayout.Create(1, 8, 8, 1, 9, 1, 0, 0));
  // Ten texels of 4 bytes make 40, and the last two arguments add their product, 2 x 3 = 6, for a
  // pitch of 46.
  EXPECT_EQ(device->GetTextureRowPitch(&t, 10, 2, 3), 10 * 4 + 6);
  EXPECT_GL_OK();
}

// A 2 x 2 TGA, 32 bits, top-left origin: blue, green / red, white.
std::vector<uint8_t> SmallTga() {
  return {0,   0, 2,   0,   0,   0,   0,   0,   0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28,  // header
          255, 0, 0,   255, 0,   255, 0,   255,                                    // blue, green
          0,   0, 255, 255, 255, 255, 255, 255};                                   // red, white
}

TEST_F(GLResourceTest, ImageFilesAreDecodedAndUploadedOrRefusedWhole) {
  const std::vector<uint8_t> tga = SmallTga();
  Texture texture;
  // Format 0 leaves the choice to the loader, which gives this 32-bit picture code 2. The four
  // distinct corner colours checked below would expose swapped channels as well as flipped or
  // mirrored rows.
  ASSERT_TRUE(texture.CreateFromFileData(1, tga.data(), int(tga.size()), 0, 1, 0x200));
  EXPECT_EQ(texture.GetWidth(), 2);
  EXPECT_EQ(texture.GetFormat(), 2);
  DrawTexturedQuad(&texture, kNearest);
  EXPECT_EQ(ScreenPixel(5, 5), Rgba(0, 0, 255));
  EXPECT_EQ(ScreenPixel(60, 5), Rgba(0, 255, 0));
  EXPECT_EQ(ScreenPixel(5, 28), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(60, 28), Rgba(255, 255, 255));
  shaders.clear();

  // Asked for 4-4-4-4: converted before the upload.
  Texture converted;
  ASSERT_TRUE(converted.CreateFromFileData(1, tga.data(), int(tga.size()), 7, 1, 0x200));
  // Fully on or off channels survive the step down to four bits unchanged, since 255 becomes 15
  // and widens back to 255. That is why the colour can be compared exactly.
  EXPECT_EQ(converted.GetFormat(), 7);
  DrawTexturedQuad(&converted, kNearest);
  EXPECT_EQ(ScreenPixel(60, 5), Rgba(0, 255, 0));
  shaders.clear();

  // Without 0x200 the loader prepares the image: power-of-two sides and a full chain.
  std::vector<uint8_t> odd = SmallTga();
  odd[12] = 3;  // 3 x 2: one more column per row
  // The header takes 18 bytes and the first row 8, so the new pixel goes in at offset 26.
  // Inserting at a fixed position pushes earlier bytes back: the 255 put in first ends up last, as
  // the alpha of an opaque black pixel.
  for (int i = 0; i < 4; ++i) odd.insert(odd.begin() + 18 + 8, i == 0 ? uint8_t(255) : uint8_t(0));
  for (int i = 0; i < 4; ++i) odd.push_back(i == 3 ? 255 : 0);
  Texture prepared;
  ASSERT_TRUE(prepared.CreateFromFileData(1, odd.data(), int(odd.size()), 0, 0, 0));
  // The width goes up from 3 to the next power of two, and the height of 2 already is one. The
  // chain is then 4 x 2, 2 x 1, 1 x 1, so 3 levels.
  EXPECT_EQ(prepared.GetWidth(), 4);
  EXPECT_EQ(prepared.GetHeight(), 2);
  EXPECT_EQ(prepared.GetLevelCount(), 3);
  Texture unprepared;
  ASSERT_TRUE(unprepared.CreateFromFileData(1, odd.data(), int(odd.size()), 0, 0, 0x200));
  EXPECT_EQ(unprepared.GetWidth(), 3);
  // The level count asked for is 0 here too, but with 0x200 that does not build a chain: the
  // picture keeps its one level and its odd width.
  EXPECT_EQ(unprepared.GetLevelCount(), 1);

  const uint8_t garbage[] = {'N', 'O', 'T', 'A', 'N', 'I', 'M', 'A', 'G', 'E'};
  Texture refused;
  EXPECT_FALSE(refused.CreateFromFileData(1, garbage, int(sizeof(garbage)), 0, 1, 0));
  EXPECT_FALSE(refused.IsCreated());
  // 24 bytes leave the header whole and only 6 of the 16 pixel bytes. The loader must compare the
  // size the header promises with the data it was given, or it would read past the end.
  std::vector<uint8_t> truncated(tga.begin(), tga.begin() + 24);
  EXPECT_FALSE(refused.CreateFromFileData(1, truncated.data(), int(truncated.size()), 0, 1, 0));
  // Conversions the loaders refuse: to a code without a pixel format, and to a block format.
  for (const int code : {9, 31}) {
    // The picture is the one that loaded above, so only the requested code can cause the refusal.
    // The same Texture object serves all the attempts, which works because a failed one leaves it
    // uncreated.
    SCOPED_TRACE(code);
    EXPECT_FALSE(refused.CreateFromFileData(1, tga.data(), int(tga.size()), code, 1, 0x200));
    EXPECT_FALSE(refused.IsCreated());
  }
  EXPECT_GL_OK();
}

// A 32-bit TGA, top-left origin, of the given BGRA pixels in one row.
std::vector<uint8_t> RowTga(const std::vector<uint8_t>& bgra) {
  // The width is written as a single byte, so the row may hold at most 255 pixels, and the input
  // must be a multiple of four bytes.
  const uint8_t w = uint8_t(bgra.size() / 4);
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, 1, 0, 32, 0x28};
  tga.insert(tga.end(), bgra.begin(), bgra.end());
  return tga;
}

TEST_F(GLResourceTest, PicturesKeepTheLayoutOfTheirPixelBytesAndCanBeLocked) {
  // Each case: its pixels and what a quad shows of the first and last pixel. Grey pictures
  // (the fonts) are no exception: 32-bit words make an RGBA texture. A width of 3 puts a
  // row off a four-byte boundary.
  struct Case {
    const char* name;
    std::vector<uint8_t> bgra;
    uint32_t first, last;
  };
  // The third case departs from grey only in its last pixel, by one step of green. A loader that
  // chose a smaller layout after looking at the first pixels would get it wrong. The alpha of 40
  // is expected back as it is, so the quad must replace the screen pixel and not blend with it.
  const Case cases[] = {
      {"grey with alpha (the fonts)",
       {200, 200, 200, 40, 7, 7, 7, 255, 255, 255, 255, 0},
       Rgba(200, 200, 200, 40),
       Rgba(255, 255, 255, 0)},
      {"grey and opaque", {9, 9, 9, 255, 128, 128, 128, 255, 250, 250, 250, 255}, Rgba(9, 9, 9), Rgba(250, 250, 250)},
      {"one pixel with colour",
       {200, 200, 200, 40, 7, 7, 7, 255, 255, 254, 255, 0},
       Rgba(200, 200, 200, 40),
       Rgba(255, 254, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> tga = RowTga(c.bgra);
    Texture texture;
    ASSERT_TRUE(texture.CreateFromFileData(1, tga.data(), int(tga.size()), 2, 1, 0x200));
    EXPECT_EQ(texture.GetFormat(), 2);
    EXPECT_EQ(texture.GetWidth(), 3);
    auto* native = static_cast<GLTexture*>(static_cast<GLResource*>(texture.GetNativeObject()));
    // Asking for the native format checks that grey pictures are not stored as luminance. A
    // smaller layout would have fewer bytes per texel than the 32-bit words a later lock hands
    // out.
    EXPECT_EQ(native->GetPixelFormat(), GLenum(GL_RGBA));
    EXPECT_EQ(native->GetComponentType(), GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(native->GetBytesPerPixel(), 4);
    device->Clear(1, 0xFF000000u, 1.0f, 0);
    DrawTexturedQuad(&texture, kNearest);
    // Three texels share 64 columns, about 21 each, so column 2 lies in the first and column 61 in
    // the last.
    EXPECT_EQ(ScreenPixel(2, 10), c.first);
    EXPECT_EQ(ScreenPixel(kWidth - 3, 10), c.last);
    shaders.clear();
    // A lock takes the engine's 32-bit words, which replace the pixels.
    LockedRect rect;
    ASSERT_TRUE(texture.Lock(0, &rect, nullptr));
    EXPECT_EQ(rect.pitch, 12);
    for (int i = 0; i < 3; ++i) std::memcpy(static_cast<uint8_t*>(rect.data) + 4 * i, "\x00\xFF\x00\xFF", 4);
    ASSERT_TRUE(texture.Unlock());
    DrawTexturedQuad(&texture, kNearest);
    EXPECT_EQ(ScreenPixel(2, 10), Rgba(0, 255, 0));
    EXPECT_EQ(ScreenPixel(kWidth - 3, 10), Rgba(0, 255, 0));
    shaders.clear();
    EXPECT_GL_OK();
  }

  // A copy of the screen into a picture's texture keeps the screen's colours.
  const std::vector<uint8_t> tga = RowTga({1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255});
  // The target of the copy is a nearly black 3 x 1 picture, unlike the 64 x 32 screen in size and
  // in colour. The magenta seen below can come neither from the old texels nor from the screen,
  // which is cleared to black in between.
  Texture copy;
  ASSERT_TRUE(copy.CreateFromFileData(1, tga.data(), int(tga.size()), 2, 1, 0x200));
  device->Clear(1, 0xFFFF00FFu, 1.0f, 0);
  EXPECT_TRUE(device->CopyBackBufferToTexture(&copy));
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  DrawTexturedQuad(&copy, kNearest);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 0, 255));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, DxtBlocksDecodedInSoftwareAgreeWithTheUploadedBlocks) {
  const std::string extensions = device->GetExtensions();
  if (extensions.find("GL_EXT_texture_compression_s3tc") == std::string::npos &&
      extensions.find("GL_EXT_texture_compression_dxt1") == std::string::npos)
    GTEST_SKIP() << "this OpenGL offers no S3TC upload";
  // 8 x 4 texels: a four-colour block and a three-colour block with transparent texels.
  const uint8_t dxt1[16] = {0x1F, 0xF8, 0xE0, 0x07, 0xE4, 0x1B, 0x4E, 0xB1,
                            0xE0, 0x07, 0x1F, 0xF8, 0xC4, 0x6C, 0xF3, 0x3F};
  // One DXT5 block: an alpha ramp and a colour gradient.
  uint8_t dxt5[32] = {0x20, 0xE0, 0x88, 0xC6, 0xFA, 0x05, 0x53, 0xAC, 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x1B, 0xE4, 0xE4,
                      0xFF, 0x00, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x1F, 0x00, 0xE0, 0x07, 0x55, 0xAA, 0x55, 0xAA};
  // An area of 8 x 4 texels is two blocks of 4 x 4. DXT1 takes 8 bytes for a block and DXT5 takes
  // 16, which gives the sizes 16 and 32.
  const struct {
    const char* what;
    TL::CommonTextureFormat format;
    const uint8_t* blocks;
    size_t size;
  } cases[] = {
      {"DXT1", TL::TEXFMT_DXT1, dxt1, sizeof(dxt1)},
      {"DXT5", TL::TEXFMT_DXT5, dxt5, sizeof(dxt5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TL::CommonTexture image;
    ASSERT_TRUE(image.Allocate(c.format, 8, 4, 1, 1, false));
    std::memcpy(image.GetData(), c.blocks, c.size);
    image.SetValidLevelCount(1);
    std::vector<uint8_t> decoded(8 * 4 * 4);
    // The decoder writes four bytes per texel, so its row pitch is 32 bytes. Its result is the
    // reference; the same blocks go undecoded to OpenGL, and the two are compared on the screen.
    ASSERT_TRUE(TL::DecodeDXT(c.format, c.blocks, c.size, 8, 4, decoded.data(), 8 * 4));

    Texture texture;
    ASSERT_TRUE(texture.Create(1, 8, 4, 1, 2, 1, 0, 0));
    auto* native = static_cast<GLTexture*>(static_cast<GLResource*>(texture.GetNativeObject()));
    // The texture is first created as an ordinary 32-bit one so that the engine object exists and
    // can be bound. The image then gives the native texture its compressed storage, with the
    // loader's format translated to the device's.
    ASSERT_TRUE(native->CreateFromImage(&image, TextureFormatFromLoaderId(int(c.format))));
    ASSERT_GL_OK();
    DrawTexturedQuad(&texture, kNearest);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
        const uint8_t* s = &decoded[size_t(y * 8 + x) * 4];  // b g r a
        // A texel covers 8 x 8 screen pixels and the sample is taken at its centre: texel 3, 2 is
        // read at 28, 20. Rounding at texel borders cannot affect the comparison there.
        const uint32_t shown = ScreenPixel(x * 8 + 4, y * 8 + 4);
        const int r = int(shown >> 24), g = int((shown >> 16) & 0xFF), b = int((shown >> 8) & 0xFF),
                  a = int(shown & 0xFF);
        EXPECT_NEAR(a, s[3], 2);
        if (s[3] == 0) continue;  // transparent texels: only alpha is defined alike
        // Mesa widens 5- and 6-bit end points by bit replication, the decoder by scaling.
        EXPECT_NEAR(r, s[2], 3);
        EXPECT_NEAR(g, s[1], 3);
        EXPECT_NEAR(b, s[0], 3);
      }
    shaders.clear();
  }
  EXPECT_GL_OK();
}

// ---------------------------------------------------------------- render targets

TEST_F(GLResourceTest, DrawingIntoA512x256TargetAndReadingItBack) {
  Texture target;
  ASSERT_TRUE(target.CreateRenderTarget(512, 256, 2, 1, false));
  Texture holder;
  // The holder takes a record of the target in use, so this has to happen before the new target is
  // set. RestoreRenderTarget later needs that record to find the way back to the screen.
  device->GetRenderTarget(0, &holder);
  device->SetRenderTarget(0, &target);
  EXPECT_EQ(device->GetRenderWidth(), 512.0f);
  EXPECT_EQ(device->GetRenderHeight(), 256.0f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 512);
  EXPECT_EQ(viewport[3], 256);
  // The depth and stencil buffer has to follow the size of the colour target: OpenGL ES 2 does not
  // count a framebuffer as complete when its attachments differ in size.
  ASSERT_NE(device->GetDepthStencilBuffer(), nullptr);
  EXPECT_EQ(device->GetDepthStencilBuffer()->GetWidth(), 512);
  EXPECT_EQ(device->GetDepthStencilBuffer()->GetHeight(), 256);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), unsigned(GL_FRAMEBUFFER_COMPLETE));

  // The kept scissor is in the lower-left convention of the size it was given for.
  const float whole[4] = {0, 0, 512, 256};
  device->SetScissor(whole);
  device->Clear(1, 0xFF0000FFu, 1.0f, 0);
  const float yellow[4] = {1, 1, 0, 1};
  BindColorShaders(yellow);
  // The viewport is given from the top left, as the engine counts, and covers a quarter of the
  // target. The clear ignores it and fills the whole, so blue shows wherever the quad did not
  // reach.
  const float topLeft[4] = {0, 0, 256, 128};
  device->SetViewport(topLeft);
  DrawQuad();
  std::vector<uint8_t> pixels(512 * 256 * 4);
  glReadPixels(0, 0, 512, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  auto at = [&](int x, int y) {  // engine coordinates
    // glReadPixels returns the bottom row first, so engine row y is stored row 255 - y; engine row
    // 0 is the last one in the buffer.
    const uint8_t* p = &pixels[size_t((255 - y) * 512 + x) * 4];
    return Rgba(p[0], p[1], p[2], p[3]);
  };
  EXPECT_EQ(at(0, 0), Rgba(255, 255, 0));
  // Columns 255 and 256 lie on either side of the viewport's edge, so an error of one pixel in its
  // placing would show.
  EXPECT_EQ(at(255, 127), Rgba(255, 255, 0));
  EXPECT_EQ(at(256, 127), Rgba(0, 0, 255));
  EXPECT_EQ(at(511, 255), Rgba(0, 0, 255));

  device->ResolveRenderTarget(0, &target);
  device->RestoreRenderTarget(0, &holder);
  // Restoring uses up the record: the holder is empty afterwards and cannot be used to restore a
  // second time.
  EXPECT_FALSE(holder.IsCreated());
  EXPECT_EQ(device->GetRenderWidth(), 64.0f);
  EXPECT_EQ(device->GetRenderHeight(), 32.0f);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  // The screen is the framebuffer of the headless context, which the device has to return to by
  // name. Assuming framebuffer 0 would send later draws elsewhere.
  EXPECT_EQ(GLuint(bound), gl.Framebuffer());
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);

  // The target as a texture on the screen. Its first row is OpenGL's bottom row, so with
  // v = 0 at the top of the quad the yellow quarter shows at the bottom left.
  shaders.clear();
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  DrawTexturedQuad(&target, kNearest);
  EXPECT_EQ(ScreenPixel(2, 29), Rgba(255, 255, 0));
  // The yellow quarter of 256 x 128 texels shrinks to 32 x 16 pixels: columns 0 to 31 and rows 16
  // to 31. Pixel 30, 17 sits just inside its inner corner.
  EXPECT_EQ(ScreenPixel(30, 17), Rgba(255, 255, 0));
  EXPECT_EQ(ScreenPixel(2, 2), Rgba(0, 0, 255));
  EXPECT_EQ(ScreenPixel(60, 28), Rgba(0, 0, 255));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, TargetsSetTogetherAreRestoredTogether) {
  Texture target;
  ASSERT_TRUE(target.CreateRenderTarget(128, 64, 2, 1, false));
  RenderTargetDesc desc;
  desc.colors[0] = &target;
  device->SetRenderTargets(&desc);
  EXPECT_EQ(device->GetRenderWidth(), 128.0f);
  device->Clear(1, 0xFF00FF00u, 1.0f, 0);
  // No holder is passed in this pair of calls, so the device itself keeps the record of the
  // targets that were set before.
  device->RestoreRenderTargets(true);
  EXPECT_EQ(device->GetRenderWidth(), 64.0f);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), gl.Framebuffer());
  DrawTexturedQuad(&target, kNearest);
  EXPECT_EQ(ScreenPixel(30, 15), Rgba(0, 255, 0));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, ResolvingATargetOfSeveralLevelsRebuildsItsMipmaps) {
  Texture target;
  // An ordinary texture with a full chain, 16, 8, 4, 2, 1, serves as the target here. Drawing
  // changes its first level only, so the smaller ones are out of date until the resolve.
  ASSERT_TRUE(target.Create(1, 16, 16, 1, 2, 0, 0, 0));
  ASSERT_EQ(target.GetLevelCount(), 5);
  Texture holder;
  device->GetRenderTarget(0, &holder);
  device->SetRenderTarget(0, &target);
  device->Clear(1, 0xFFFF0000u, 1.0f, 0);
  // The count is taken after the texture was created and drawn into, so only the resolve itself
  // can raise it.
  const uint64_t mips = GL::CallCount(Fn::GenerateMipmap);
  device->ResolveRenderTarget(0, &target);
  EXPECT_EQ(GL::CallCount(Fn::GenerateMipmap), mips + 1);
  device->RestoreRenderTarget(0, &holder);
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, OneFaceOfACubeTargetIsDrawnInto) {
  Texture cube;
  ASSERT_TRUE(cube.CreateRenderTarget(16, 16, 2, 1, true));
  EXPECT_EQ(cube.GetTextureType(), kTextureCube);
  Texture holder;
  device->GetRenderTarget(0, &holder);
  // Cube faces are numbered from 0 in OpenGL's order, +X, -X, +Y, so face 2 must be attached as
  // positive Y.
  device->SetRenderTargetFace(0, &cube, 2);
  GLint type = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &type);
  EXPECT_EQ(type, GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
  EXPECT_EQ(device->GetRenderWidth(), 16.0f);
  device->Clear(1, 0xFF00FF00u, 1.0f, 0);
  uint8_t pixel[4] = {};
  glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  device->RestoreRenderTarget(0, &holder);
  EXPECT_EQ(device->GetRenderWidth(), 64.0f);
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, TheTargetsDepthAndStencilAreStoredFromStartUpUntilShutdown) {
  GLRenderBuffer* depthStencil = device->GetDepthStencilBuffer();
  ASSERT_NE(depthStencil, nullptr);  // Mesa packs depth and stencil
  EXPECT_EQ(device->GetDepthBuffer(), nullptr);
  EXPECT_EQ(device->GetStencilBuffer(), nullptr);
  const auto& registered = device->GetRuntime()->GetRegistered(kGLRenderBuffer);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0], depthStencil);
  EXPECT_EQ(registered[0]->GetName(), "DepthStencilBuffer");
  // What the driver holds, read from OpenGL itself.
  auto stored = [&] {
    // The start values are ones no real size has, so a query that fails and writes nothing cannot
    // pass the comparisons.
    GLint w = -1, h = -1, format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil->GetGLName());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_DEPTH24_STENCIL8_OES);
    return std::make_pair(w, h);
  };
  // Drawing into a target: the framebuffer is whole, with the target's own depth and stencil.
  auto drawInto = [&](Texture& target) {
    Texture holder;
    device->GetRenderTarget(0, &holder);
    device->SetRenderTarget(0, &target);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), unsigned(GL_FRAMEBUFFER_COMPLETE));
    // The value 7 sets the depth and stencil bits beside the colour bit 1, so this clear touches
    // the shared buffer too and would raise an OpenGL error if the framebuffer were not complete.
    device->Clear(7, 0xFF0000FFu, 1.0f, 0);
    uint8_t pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(Rgba(pixel[0], pixel[1], pixel[2], pixel[3]), Rgba(0, 0, 255));
    device->ResolveRenderTarget(0, &target);
    device->RestoreRenderTarget(0, &holder);
  };
  // Storage is taken by start-up, at the render size, before any render target exists.
  EXPECT_EQ(stored(), std::make_pair(kWidth, kHeight));
  {
    Texture a, b;
    ASSERT_TRUE(a.CreateRenderTarget(32, 16, 2, 1, false));
    ASSERT_TRUE(b.CreateRenderTarget(16, 8, 2, 1, false));
    EXPECT_EQ(stored(), std::make_pair(kWidth, kHeight));  // made, but not drawn into yet
    // The buffer is resized when a target is set, not when one is created. It is shared by the
    // targets, so it takes the size of whichever was drawn into last, even where that is smaller
    // than the screen.
    drawInto(a);
    EXPECT_EQ(stored(), std::make_pair(32, 16));
    b.Destroy();
  }
  // The last target gone, the buffer keeps its storage.
  EXPECT_EQ(stored(), std::make_pair(32, 16));
  EXPECT_EQ(depthStencil->GetWidth(), 32);
  // The next target resizes it to its own size.
  Texture c;
  ASSERT_TRUE(c.CreateRenderTarget(8, 8, 2, 1, false));
  drawInto(c);
  EXPECT_EQ(stored(), std::make_pair(8, 8));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, TargetEdgeCases) {
  // An uncreated texture changes nothing, not even the pending batch.
  const float white[4] = {1, 1, 1, 1};
  BindColorShaders(white);
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
  Texture uncreated;
  device->SetRenderTarget(0, &uncreated);
  // The test for an uncreated texture has to come before the flush, otherwise the six indices
  // would be gone although no target changed.
  EXPECT_EQ(device->GetBatchIndexCount(), 6);
  device->Present();

  // Restoring without a saved record keeps the render size.
  Texture empty;
  // The holder was never filled by GetRenderTarget, so there is no earlier target to return to.
  // The call must leave the current size alone rather than take one from an empty record.
  device->RestoreRenderTarget(0, &empty);
  EXPECT_EQ(device->GetRenderWidth(), 64.0f);

  // Above the largest renderbuffer: refused.
  DeviceCaps caps;
  device->GetCaps(&caps);
  Texture huge;
  // One pixel more than the reported limit is enough, and the height of 4 is harmless, so the
  // width alone decides the refusal.
  EXPECT_FALSE(huge.CreateRenderTarget(caps.maxRenderTargetWidth + 1, 4, 2, 1, false));

  // A holder destroyed while it carries a saved record frees only the record.
  {
    Texture holder;
    device->GetRenderTarget(0, &holder);
    // The holder counts as created although it owns no texture of its own. Its destructor must
    // tell the two apart, because the screen target it refers to is still in use.
    EXPECT_TRUE(holder.IsCreated());
  }

  // Copying the screen into a texture.
  device->Clear(1, 0xFFFF00FFu, 1.0f, 0);
  Texture copy;
  ASSERT_TRUE(copy.Create(1, 64, 32, 1, 2, 1, 0, 0));
  EXPECT_TRUE(device->CopyBackBufferToTexture(&copy));
  shaders.clear();
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  DrawTexturedQuad(&copy, kNearest);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 0, 255));
  EXPECT_GL_OK();
}

// ---------------------------------------------------------------- the batch and what it uses

TEST_F(GLResourceTest, ChangingWhatAPendingBatchUsesDrawsItFirst) {
  const float white[4] = {1, 1, 1, 1};
  PixelShader* ps = nullptr;
  ASSERT_NO_FATAL_FAILURE(BindColorShaders(white, &ps));
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);

  Texture texture, mipmapped, copy;
  VertexBuffer quad;
  // The resources that several cases share are made before the loop. A case thus starts with a
  // freshly filled batch, and only the change under test can empty it.
  ASSERT_TRUE(quad.Create(PrimitiveType::TriangleStrip, kQuad, 4, sizeof(PosVertex), 0));
  ASSERT_TRUE(texture.Create(1, 2, 2, 1, 2, 1, 0, 0));
  ASSERT_TRUE(mipmapped.Create(1, 4, 4, 1, 2, 0, 0, 0));
  ASSERT_TRUE(copy.Create(1, 64, 32, 1, 2, 1, 0, 0));
  const float yellow[4] = {1, 1, 0, 1};
  TextureBinding binding;
  binding.texture = &texture;
  int found = 0, slot = 0;
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"unlocking a texture",
       [&] {
         LockedRect rect;
         ASSERT_TRUE(texture.Lock(0, &rect, nullptr));
         ASSERT_EQ(device->GetBatchIndexCount(), 6);  // locking alone changes nothing drawn
         texture.Unlock();
       }},
      {"rebuilding mipmaps", [&] { mipmapped.GenerateMipmaps(); }},
      {"copying the screen", [&] { device->CopyBackBufferToTexture(&copy); }},
      {"destroying a texture",
       [&] {
         Texture doomed;
         ASSERT_TRUE(doomed.Create(1, 2, 2, 1, 2, 1, 0, 0));
         // Creating the texture leaves the batch alone. It is the destructor, run as the function
         // returns, that has to draw it, since the pending draw might still sample the texture
         // being deleted.
         ASSERT_EQ(device->GetBatchIndexCount(), 6);
       }},
      {"destroying a shader",
       [&] {
         auto doomed = std::make_unique<PixelShader>();
         ASSERT_TRUE(doomed->Create(kVaryingPS, int(std::strlen(kVaryingPS)), 0));
         // The shader is not the one bound, yet destroying it flushes as well. The count of 6
         // shows again that creation is not what does it.
         ASSERT_EQ(device->GetBatchIndexCount(), 6);
       }},
      {"a constant set by name", [&] { device->SetUniformVector(ps, "u_color", yellow, &found); }},
      {"a texture set by name", [&] { device->SetUniformTexture(ps, "u_color", &binding, &found, &slot); }},
      {"a draw from several buffers",
       [&] {
         VertexBuffer* streams[1] = {&quad};
         // The multi-stream draw does not join the batch. Earlier draws must go out first, or the
         // order in which they cover each other would change.
         device->DrawMultiStream(layout, 1, 0, streams, 0, 4, nullptr, 0, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kQuad);
    ASSERT_EQ(device->GetBatchIndexCount(), 6);
    c.change();
    // The count is read before the present, which would empty the batch in any case and hide a
    // missing flush.
    EXPECT_EQ(device->GetBatchIndexCount(), 0);
    device->Present();
  }
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, PendingDrawsKeepTheNamedValueTheyWereMadeWith) {
  PixelShader* ps = nullptr;
  // No colour is set through the constant registers here, so what is drawn depends only on the
  // value set by name.
  ASSERT_NO_FATAL_FAILURE(BindColorShaders(nullptr, &ps));
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  int found = 0;
  device->SetUniformVector(ps, "u_color", red, &found);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kLeftHalf);
  // The red quad is still waiting at this point. Uniforms belong to the program and not to a draw,
  // so without a flush here both halves would come out blue.
  device->SetUniformVector(ps, "u_color", blue, &found);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kRightHalf);
  device->Present();
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(50, 10), Rgba(0, 0, 255));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, PendingDrawsAreTheCurrentDevicesWhateverOtherDevicesExist) {
  // A second device made after the current one (one that was never made current, as the
  // render front end leaves a device it is handed while another is current) must not take
  // over the flushes of the current device's pending batch.
  DisplayModeDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  // The second device is owned by this test and never passed to SetRenderDevice. Creating it must
  // not change which device is current, nor which one is asked to flush before a change.
  std::unique_ptr<RenderDevice> other(CreateOpenGLRenderDevice(&desc));
  ASSERT_EQ(GetRenderDevice(), device);

  PixelShader* ps = nullptr;
  ASSERT_NO_FATAL_FAILURE(BindColorShaders(nullptr, &ps));
  InputLayout* layout = device->GetInputLayout(kPosElements, 2);
  const float red[4] = {1, 0, 0, 1};
  const float blue[4] = {0, 0, 1, 1};
  int found = 0;
  device->SetUniformVector(ps, "u_color", red, &found);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kLeftHalf);
  device->SetUniformVector(ps, "u_color", blue, &found);
  EXPECT_EQ(device->GetBatchIndexCount(), 0);
  device->DrawPrimitiveUP(layout, PrimitiveType::TriangleStrip, 2, kRightHalf);

  // Gone again: the current device still flushes its own batch.
  other.reset();
  // The blue half is pending when red is set again, so this one call has to draw it. If destroying
  // the other device had cleared a shared link to the flush, the batch would still hold its 6
  // indices and the right half would turn red.
  device->SetUniformVector(ps, "u_color", red, &found);
  EXPECT_EQ(device->GetBatchIndexCount(), 0);
  device->Present();
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(50, 10), Rgba(0, 0, 255));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, ACopyOfTheScreenHoldsThePendingDraws) {
  const float white[4] = {1, 1, 1, 1};
  BindColorShaders(white);
  DrawQuadPending();
  Texture copy;
  ASSERT_TRUE(copy.Create(1, 64, 32, 1, 2, 1, 0, 0));
  // The copy reads the framebuffer, where the quad has not arrived yet. Without a flush first, the
  // texture would hold the screen as it was before the white quad.
  ASSERT_TRUE(device->CopyBackBufferToTexture(&copy));
  shaders.clear();
  device->Clear(1, 0xFF000000u, 1.0f, 0);
  DrawTexturedQuad(&copy, kNearest);
  EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 255, 255));
  EXPECT_GL_OK();
}

TEST_F(GLResourceTest, DrawsPendingWhenATargetIsRestoredLandInTheTarget) {
  Texture target;
  ASSERT_TRUE(target.CreateRenderTarget(128, 64, 2, 1, false));
  const float white[4] = {1, 1, 1, 1};
  BindColorShaders(white);
  // The two ways of setting and restoring targets are run through the same steps, one with a
  // holder kept by the test and one with the record kept in the device.
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "all targets" : "one target");
    Texture holder;
    RenderTargetDesc desc;
    desc.colors[0] = &target;
    if (together) {
      device->SetRenderTargets(&desc);
    } else {
      device->GetRenderTarget(0, &holder);
      device->SetRenderTarget(0, &target);
    }
    device->Clear(1, 0xFF0000FFu, 1.0f, 0);
    DrawQuadPending();
    // Either restore has to draw the batch while the target is still bound. Switching back first
    // would put the white quad on the screen and leave the target blue; the two pixel checks below
    // cover both sides.
    if (together)
      device->RestoreRenderTargets(false);
    else
      device->RestoreRenderTarget(0, &holder);
    device->Present();
    EXPECT_EQ(ScreenPixel(10, 10), Rgba(0, 0, 0));  // the screen kept its clear colour

    // Moving the colour shaders out keeps them alive until the end of this pass, while the shader
    // list is free for the textured quad and can be cleared after it. By then new colour shaders
    // have been bound for the next pass.
    const std::vector<std::unique_ptr<Resource>> colour = std::move(shaders);
    DrawTexturedQuad(&target, kNearest);
    EXPECT_EQ(ScreenPixel(10, 10), Rgba(255, 255, 255));
    shaders.clear();
    device->Clear(1, 0xFF000000u, 1.0f, 0);
    BindColorShaders(white);
  }
  EXPECT_GL_OK();
}

TEST(GLDeviceLifetime, ResourcesReleasedAfterTheDeviceTouchNothingFreed) {
  // This test does without the fixture because it ends the device's life itself. The context is
  // declared first and so destroyed last, which keeps OpenGL callable while the objects below go
  // away.
  zvt::HeadlessGL gl;
  ASSERT_TRUE(gl.Init(16, 16)) << gl.Error();
  DisplayModeDesc desc;
  desc.width = 16;
  desc.height = 16;
  RenderDevice* device = CreateOpenGLRenderDevice(&desc);
  ASSERT_TRUE(SetRenderDevice(device));
  auto texture = std::make_unique<Texture>();
  ASSERT_TRUE(texture->Create(1, 4, 4, 1, 2, 1, 0, 0));
  auto vb = std::make_unique<VertexBuffer>();
  ASSERT_TRUE(vb->Create(PrimitiveType::TriangleList, nullptr, 3, 12, 1));
  void* p = nullptr;
  // The buffer is left locked on purpose, so the release also has to cope with a copy that was
  // handed out and never uploaded.
  ASSERT_TRUE(vb->Lock(&p, 0, 0, 1));
  const char vsText[] = "attribute vec4 a; void main() { gl_Position = a; }\n";
  auto vs = std::make_unique<VertexShader>();
  // The length leaves out the terminating zero, which belongs to the array but not to the shader
  // text.
  ASSERT_TRUE(vs->Create(vsText, int(sizeof(vsText) - 1), 0));
  Texture holder;
  // The holder lives on the stack and is destroyed at the end of the test, long after the device
  // it took its record from.
  device->GetRenderTarget(0, &holder);
  device->GetInputLayout(kPosElements, 2);
  ReleaseRenderDevice();
  // Releasing the device resets the engine objects that still exist, so their own destructors find
  // nothing left to free. If they kept their native objects, the resets below would reach into a
  // device that has been destroyed.
  EXPECT_FALSE(texture->IsCreated());
  EXPECT_FALSE(vb->IsCreated());
  EXPECT_FALSE(vs->IsCreated());
  EXPECT_FALSE(holder.IsCreated());
  // Release and destruction are separate steps and must come in this order: the resources are let
  // go while the device still exists, and only then is the device itself freed.
  DestroyRenderDevice(device);
  texture.reset();
  vb.reset();
  vs.reset();
  EXPECT_GL_OK();
}

}  // namespace
}  // namespace rendertest
