// The device interface's own operations, the resources and layouts, against the recording fake.
#include <gtest/gtest.h>

#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/Material.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderResource.h"
#include "tests/support/FakeRenderDevice.h"

using namespace Quelm::RenderCore;

namespace {

// Checks the render device and the resources built on it against a fake that records its calls, so
// a test compares the names, order and arguments of calls as well as returned values. Textures,
// buffers, shaders and materials take no device argument and reach it through one process-wide
// current device. The fixture therefore makes its own device current before the test body and
// releases it afterwards, while the plain tests install and release devices themselves. Many steps
// start with ClearCalls, so that the counts that follow cover that step alone.
class FakeDeviceTest : public ::testing::Test {
 protected:
  // Installing fails while another device is current, so a test that forgets to release its own
  // shows up here, and the fatal assertion keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(SetRenderDevice(&device)); }
  void TearDown() override { ReleaseRenderDevice(); }
  // Locals of a test body are destroyed before TearDown, so they give back their native objects
  // while this device is still current.
  zvtest::FakeRenderDevice device;
};

TEST(CurrentDevice, OnlyTheFirstDeviceBecomesCurrentAndReleaseWithoutDeviceIsHarmless) {
  // Starts from no current device whatever ran before, and also covers a release with nothing to
  // release.
  ReleaseRenderDevice();
  zvtest::FakeRenderDevice a, b;
  EXPECT_TRUE(SetRenderDevice(&a));
  EXPECT_FALSE(SetRenderDevice(&b));
  EXPECT_EQ(GetRenderDevice(), &a);
  EXPECT_EQ(a.Count("Init"), 1);
  // A refused device must not be initialised: Init belongs to becoming current.
  EXPECT_EQ(b.Count("Init"), 0);
  ReleaseRenderDevice();
  EXPECT_EQ(GetRenderDevice(), nullptr);
  ReleaseRenderDevice();
  EXPECT_EQ(GetRenderDevice(), nullptr);
}

TEST(VideoDevice, CarriesZerosAndTheConstantThree) {
  VideoDevice* video = CreateOpenGLVideoDevice();
  EXPECT_EQ(video->GetWidth(), 0);
  EXPECT_EQ(video->GetHeight(), 0);
  EXPECT_EQ(video->GetColorFormat(), 3);
  EXPECT_EQ(video->GetDepthFormat(), 0);
  EXPECT_EQ(video->GetRefreshRate(), 0.0f);
  DestroyVideoDevice(video);
  DestroyVideoDevice(nullptr);
  DestroyRenderDevice(nullptr);
}

TEST(Vocabulary, TablesReadBackAsWritten) {
  EXPECT_EQ(std::size(kDefaultRenderStates), 23u);
  EXPECT_EQ(kDefaultRenderStates[int(RenderState::CullMode)], 2);
  EXPECT_EQ(kDefaultRenderStates[int(RenderState::SrcBlend)], 4);
  EXPECT_EQ(kDefaultRenderStates[int(RenderState::StencilWriteMask)], 255);
  EXPECT_EQ(kDefaultRenderStates[int(RenderState::ColorWriteEnable)], 15);
  // Index 22 is the last entry of the 23.
  EXPECT_EQ(kDefaultRenderStates[22], 1);

  EXPECT_EQ(std::size(kTextureFormatBits), 40u);
  struct Row {
    int code, bits, bytes, loader;
  };
  // Bytes are bits / 8 but do not drop below 1: code 14 has 4 bits and code 31 has 2, and both
  // report 1. A loader id of -1 marks a code with no loader format, as for 25 and 30.
  const Row rows[] = {{1, 24, 3, 4}, {2, 32, 4, 5},   {8, 8, 1, 0},      {12, 64, 8, 6}, {14, 4, 1, 7},
                      {18, 8, 1, 9}, {25, 16, 2, -1}, {30, 128, 16, -1}, {31, 2, 1, 10}, {38, 8, 1, 17}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(TextureFormatBits(r.code), r.bits);
    EXPECT_EQ(TextureFormatBytes(r.code), r.bytes);
    EXPECT_EQ(kTextureFormatLoaderId[r.code], r.loader);
  }
  EXPECT_EQ(TextureFormatFromLoaderId(3), 7);
  EXPECT_EQ(TextureFormatFromLoaderId(18), 39);
  // The two mappings are not inverses at 18: id 18 goes to code 39, while code 3, which no loader
  // format uses, comes back as 18.
  EXPECT_EQ(LoaderIdFromTextureFormat(3), 18);

  EXPECT_EQ(std::size(kDeclTypeSize), 18u);
  EXPECT_EQ(DeclTypeSize(DECLTYPE_FLOAT3), 12);
  EXPECT_EQ(DeclTypeSize(DECLTYPE_UDEC3), 12);
  EXPECT_EQ(DeclTypeSize(DECLTYPE_FLOAT16_4), 8);
  EXPECT_EQ(DeclTypeSize(DECLTYPE_UNUSED), 0);
  EXPECT_STREQ(kDeclUsageNames[9], "COLOR");
  // Usage 8 has no name, so code that prints from this table must expect a null entry.
  EXPECT_EQ(kDeclUsageNames[8], nullptr);
}

TEST(Vocabulary, VertexCountsFromPrimitiveCounts) {
  // For n primitives, types 0 to 5 need n, 2n, n + 1, 3n, n + 2 and n + 2 vertices. Values outside
  // that range, here 6 and -1, give 0.
  const struct {
    int type, n, vertices;
  } cases[] = {{0, 5, 5}, {1, 5, 10}, {2, 5, 6}, {3, 5, 15}, {4, 2, 4}, {5, 2, 4}, {6, 2, 0}, {-1, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(VertexCountFromPrimitives(PrimitiveType(c.type), c.n), c.vertices) << c.type;
}

TEST_F(FakeDeviceTest, DefaultRenderStatesAreWrittenInIdOrder) {
  device.ClearCalls();
  device.SetDefaultRenderStates();
  // Fatal because the loop below indexes the recorded calls and would run past their end if fewer
  // had been made.
  ASSERT_EQ(device.Count("SetRenderState"), 23);
  for (int id = 0; id < 23; ++id) {
    // Arguments are recorded as text joined by a comma, so the last state reads "22,1".
    EXPECT_EQ(device.Calls()[id].args, std::to_string(id) + "," + std::to_string(kDefaultRenderStates[id]));
    EXPECT_EQ(device.State(id), kDefaultRenderStates[id]);
  }
}

TEST_F(FakeDeviceTest, PushBindsThePairThenLocksAndPopDoesNotRebind) {
  VertexShader vs;
  PixelShader ps;
  ShaderPair pair{&vs, &ps};
  device.ClearCalls();
  device.PushShaders(&pair);
  EXPECT_EQ(device.Names(), (std::vector<std::string>{"SetShaders"}));
  EXPECT_TRUE(device.IsShaderLocked());
  // While the pair is locked a shader change is ignored, which keeps a pass's shaders in place
  // under code that sets its own.
  device.SetVertexShader(nullptr);
  EXPECT_EQ(device.GetVertexShader(), &vs);
  device.PopShaders();
  EXPECT_FALSE(device.IsShaderLocked());
  EXPECT_EQ(device.Names().back(), "OnPopShaders");
  // The single SetShaders is still the one from the push. After a pop the pushed shaders stay
  // bound until someone sets others.
  EXPECT_EQ(device.Count("SetShaders"), 1);
  device.SetVertexShader(nullptr);
  EXPECT_EQ(device.GetVertexShader(), nullptr);
}

TEST_F(FakeDeviceTest, TextureCreationRefusesBadArgumentsWithoutCallingTheDevice) {
  // Which sides must be non-zero depends on the type: height is checked for type 1 but not for 0
  // or 2, and depth is checked for type 3.
  const struct {
    const char* what;
    int type, w, h, d, usage;
    bool ok;
  } cases[] = {
      {"2-D", 1, 8, 8, 1, 0, true},
      {"2-D zero height", 1, 8, 0, 1, 0, false},
      {"type 0 zero height", 0, 8, 0, 1, 0, true},
      {"cube zero height", 2, 8, 0, 1, 0, true},
      {"zero width", 1, 0, 8, 1, 0, false},
      {"type 4", 4, 8, 8, 1, 0, false},
      {"volume zero depth", 3, 8, 8, 0, 0, false},
      {"usage 3", 1, 8, 8, 1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device.ClearCalls();
    // A fresh texture for each case, since Create refuses one that already exists and would hide
    // the reason under test.
    Texture t;
    EXPECT_EQ(t.Create(c.type, c.w, c.h, c.d, 2, 1, c.usage, 0), c.ok);
    EXPECT_EQ(device.Count("CreateTexture"), c.ok ? 1 : 0);
  }
}

TEST_F(FakeDeviceTest, TextureLifeCycle) {
  Texture cube;
  ASSERT_TRUE(cube.Create(2, 64, 64, 1, 2, 1, 0, 0));
  // Six faces of 64 x 64 pixels at 4 bytes: 6 x 16384 = 98304.
  EXPECT_EQ(cube.GetByteSize(), 98304);
  EXPECT_EQ(cube.GetFlags() & 3, 3);

  Texture t;
  // A level count of 0 asks for the full chain: 256 halves eight times to reach 1, which makes 9
  // levels.
  ASSERT_TRUE(t.Create(1, 256, 128, 1, 2, 0, 0, 0));
  EXPECT_EQ(t.GetLevelCount(), 9);
  // Create does not replace an existing texture. Destroy has to succeed first, as the last Create
  // on this object shows.
  EXPECT_FALSE(t.Create(1, 8, 8, 1, 2, 1, 0, 0));
  LockedRect rect;
  ASSERT_TRUE(t.Lock(0, &rect, nullptr));
  EXPECT_EQ(rect.pitch, 256 * 4);
  EXPECT_EQ(rect.texture, &t);
  EXPECT_FALSE(t.GenerateMipmaps());
  device.ClearCalls();
  t.Destroy();  // a locked level keeps the texture
  EXPECT_EQ(device.Count("DestroyTexture"), 0);
  EXPECT_TRUE(t.IsCreated());
  EXPECT_TRUE(t.Unlock());
  // With the lock gone the same call now reaches the device and resets the sizes.
  t.Destroy();
  EXPECT_EQ(device.Count("DestroyTexture"), 1);
  EXPECT_FALSE(t.IsCreated());
  EXPECT_EQ(t.GetWidth(), 0);
  EXPECT_TRUE(t.Create(1, 8, 8, 1, 2, 1, 0, 0));

  Texture rt;
  ASSERT_TRUE(rt.CreateRenderTarget(512, 256, 2, 1, false));
  EXPECT_EQ(rt.GetRenderTargetKind(), 3);
  EXPECT_EQ(rt.GetLevelCount(), 1);
  EXPECT_EQ(rt.GetByteSize(), 512 * 256 * 4);
  Texture bad;
  EXPECT_FALSE(bad.CreateRenderTarget(512, 256, 2, -1, false));
}

TEST_F(FakeDeviceTest, BuffersValidateAndKeepLockedBuffersAlive) {
  IndexBuffer ib3;
  device.ClearCalls();
  // An index size of 3 is refused before the device is called; 2 is accepted below, giving 6 x 2 =
  // 12 bytes.
  EXPECT_FALSE(ib3.Create(nullptr, 6, 3, 0));
  EXPECT_EQ(device.Count("CreateIndexBuffer"), 0);

  IndexBuffer ib;
  ASSERT_TRUE(ib.Create(nullptr, 6, 2, 1));
  EXPECT_EQ(ib.GetByteSize(), 12);

  VertexBuffer vb;
  // Both refusals leave the object untouched, so the valid Create after them still works on it.
  EXPECT_FALSE(vb.Create(PrimitiveType(6), nullptr, 4, 16, 0));
  EXPECT_FALSE(vb.Create(PrimitiveType::TriangleStrip, nullptr, 0, 16, 0));
  ASSERT_TRUE(vb.Create(PrimitiveType::TriangleStrip, nullptr, 4, 16, 1));
  EXPECT_EQ(vb.GetByteSize(), 64);
  void* p = nullptr;
  ASSERT_TRUE(vb.Lock(&p, 0, 0, 1));
  // One lock at a time: the second must fail, or a single Unlock would end both.
  EXPECT_FALSE(vb.Lock(&p, 0, 0, 1));
  // Ignored while locked, because the caller still holds a pointer into the buffer.
  vb.Destroy();
  EXPECT_TRUE(vb.IsCreated());
  EXPECT_TRUE(vb.Unlock());
  EXPECT_FALSE(vb.Unlock());
  vb.Destroy();
  EXPECT_FALSE(vb.IsCreated());
  // Destroy also resets the description: the strip type goes back to TriangleList and the vertex
  // count to 0.
  EXPECT_EQ(vb.GetPrimitiveType(), PrimitiveType::TriangleList);
  EXPECT_EQ(vb.GetVertexCount(), 0);
}

TEST_F(FakeDeviceTest, ProfilerListsLiveResourcesByType) {
  auto* profiler = device.GetResourceProfiler();
  // Taken as a baseline, so textures already listed do not disturb the counts.
  size_t before = profiler->GetList(kResourceTexture).size();
  {
    // Construction alone enters a resource in the list, without Create. New entries go to the
    // front, so b comes before a.
    Texture a, b;
    VertexShader vs;
    EXPECT_EQ(profiler->GetList(kResourceTexture).size(), before + 2);
    EXPECT_EQ(profiler->GetList(kResourceTexture).front(), &b);
    EXPECT_EQ(profiler->GetList(kResourceVertexShader).size(), 1u);
  }
  // The destructors at the end of the block took the entries out again.
  EXPECT_EQ(profiler->GetList(kResourceTexture).size(), before);
  EXPECT_TRUE(profiler->GetList(kResourceVertexShader).empty());
}

TEST(ResourceAfterDevice, ReleasingAResourceAfterTheDeviceIsGoneTouchesNothingFreed) {
  // Device and resources live on the heap so that the test can delete the device before the
  // resources that used it.
  auto* device = new zvtest::FakeRenderDevice();
  ASSERT_TRUE(SetRenderDevice(device));
  auto* texture = new Texture();
  ASSERT_TRUE(texture->Create(1, 4, 4, 1, 2, 1, 0, 0));
  LockedRect rect;
  ASSERT_TRUE(texture->Lock(0, &rect, nullptr));
  auto* vb = new VertexBuffer();
  ASSERT_TRUE(vb->Create(PrimitiveType::TriangleList, nullptr, 3, 12, 0));
  ReleaseRenderDevice();
  // Shutdown gave the native objects back, locked or not.
  EXPECT_EQ(device->Count("DestroyTexture"), 1);
  EXPECT_EQ(device->Count("DestroyVertexBuffer"), 1);
  EXPECT_FALSE(texture->IsCreated());
  // From here the resources hold no native object, so their destructors must not reach for the
  // device.
  delete device;
  delete texture;
  delete vb;
}

TEST(ResourceAfterDevice, ADeviceDeletedWhileCurrentIsNoLongerCurrent) {
  auto* device = new zvtest::FakeRenderDevice();
  ASSERT_TRUE(SetRenderDevice(device));
  auto* texture = new Texture();
  ASSERT_TRUE(texture->Create(1, 4, 4, 1, 2, 1, 0, 0));
  // The device's destructor has to clear the current pointer, otherwise the texture's destructor
  // would call into freed memory.
  delete device;  // never released
  EXPECT_EQ(GetRenderDevice(), nullptr);
  delete texture;  // finds no device to call into
  zvtest::FakeRenderDevice next;
  EXPECT_TRUE(SetRenderDevice(&next));
  ReleaseRenderDevice();
}

TEST_F(FakeDeviceTest, LayoutPoolSharesEqualDescriptionsOfTheSameCount) {
  const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                    {0, 12, DECLTYPE_COLOR, 0, DECLUSAGE_COLOR, 0},
                                    {1, 0, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                    kVertexElementEnd};
  InputLayout* a = device.GetInputLayout(elements, 4);
  InputLayout* b = device.GetInputLayout(elements, 4);
  // The count is part of the comparison: the same array without its end marker is another layout.
  InputLayout* c = device.GetInputLayout(elements, 3);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  ASSERT_NE(a, nullptr);
  // Stream 0 ends with the colour at offset 12, which takes 4 bytes: 12 + 4 = 16. Stream 1 holds
  // two floats, 8 bytes.
  EXPECT_EQ(a->GetStride(0), 16);
  EXPECT_EQ(a->GetStride(1), 8);
  EXPECT_EQ(a->GetStreamCount(), 2);
  EXPECT_EQ(a->GetElementCount(), 4);  // the end marker is kept

  VertexElement other[4];
  std::copy(std::begin(elements), std::end(elements), other);
  other[1].usageIndex = 1;
  EXPECT_NE(device.GetInputLayout(other, 4), a);

  // Makes the fake refuse native creation. A layout that fails this way must not keep elements or
  // strides behind.
  device.failCreates = true;
  InputLayout failed;
  EXPECT_FALSE(failed.Create(elements));
  EXPECT_EQ(failed.GetElements(), nullptr);
  EXPECT_EQ(failed.GetStride(0), 0);
  EXPECT_FALSE(failed.Create(nullptr));
}

TEST_F(FakeDeviceTest, MaterialCommitsByNameAndStopsSendingMissingNamesUntilTheShaderChanges) {
  auto* vs = new VertexShader();
  auto* ps = new PixelShader();
  ASSERT_TRUE(vs->Create("v", 1, 0));
  ASSERT_TRUE(ps->Create("p", 1, 0));
  Material material;
  // With true the material owns both shaders, so the test does not delete them.
  material.SetShaders(vs, ps, true);
  material.GetBlock(0).vectors.Add("u_known")->value = {1, 2, 3, 4};
  material.GetBlock(0).ints.Add("u_missing")->value = 3;
  material.GetBlock(1).textures.Add("s_tex")->value = new TextureBinding();
  // The fake resolves only these names, which leaves u_missing unknown.
  device.knownUniforms = {"u_known", "s_tex"};

  material.Apply();
  EXPECT_EQ(device.GetVertexShader(), vs);
  device.ClearCalls();
  material.CommitParameters();
  // Ints go out before vectors whatever order they were added in. The unknown name is sent once,
  // and that attempt marks it missing, so the next commit leaves it out.
  EXPECT_EQ(device.Names(), (std::vector<std::string>{"SetUniformInt", "SetUniformVector", "SetUniformTexture"}));
  EXPECT_TRUE(material.GetBlock(0).ints.Find("u_missing")->missing);
  EXPECT_EQ(material.GetBlock(1).textures.Find("s_tex")->slot, 0);

  device.ClearCalls();
  material.CommitParameters();
  EXPECT_EQ(device.Names(), (std::vector<std::string>{"SetUniformVector", "SetUniformTexture"}));

  // Locked shaders: nothing is committed.
  ShaderPair pair{vs, ps};
  device.PushShaders(&pair);
  device.ClearCalls();
  material.CommitParameters();
  EXPECT_TRUE(device.Calls().empty());
  device.PopShaders();

  EXPECT_TRUE(material.IsCreated());
  EXPECT_EQ(material.GetByteSize(), 2);
  material.End();
  EXPECT_EQ(device.Names().back(), "OnPopShaders");
}

TEST_F(FakeDeviceTest, MaterialReplacingAShaderEmptiesThatStageAndDeletesAnOwnedShader) {
  auto* vs = new VertexShader();
  Material material;
  material.SetShaders(vs, nullptr, true);
  material.GetBlock(0).floats.Add("a");
  material.GetBlock(0).textures.Add("t")->value = new TextureBinding();
  auto* profiler = device.GetResourceProfiler();
  ASSERT_EQ(profiler->GetList(kResourceVertexShader).size(), 1u);
  // Ownership follows the flag given when vs was set, not this false, so vs is deleted here. The
  // profiler list proves it, since the pointer can no longer be used.
  material.SetShaders(nullptr, nullptr, false);
  EXPECT_TRUE(material.GetBlock(0).floats.Entries().empty());
  EXPECT_TRUE(material.GetBlock(0).textures.Entries().empty());
  EXPECT_TRUE(profiler->GetList(kResourceVertexShader).empty());
}

}  // namespace
