/*
 * Exercises the Metal backend's device, buffers and textures on GPUs created with chosen feature
 * sets, and reads back raw storage to judge the results. Most tests share the device from
 * zvt::metalBackend(), take objects from its factories as raw pointers, and release them by hand
 * at the end. Texture reads come back through a callback, which ReadBack turns into a blocking
 * wait. Refused calls are detected by comparing brokenPreconditionCount() before and after, since
 * that counter runs across tests. The case where no GPU exists yet needs a separate process,
 * because the device is cached once made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/backend/BufferMTL.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/Precondition.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/Utils.h"
#include "platform/metal/Metal.h"
#include "tests/framework/backend/BackendFixture.h"

using namespace WyxExtension::Backend;

TEST(DeviceInfo, FeatureSetGivesVersionLimitsAndFeatures) {
    // Each row pairs the sets a GPU reports with what init() must derive from them. The highest
    // recognised number wins: {0, 12} gives 12 and with it a 8192 limit, where {0} alone gives
    // 4096. With nothing recognised the set is -1, the version is empty and the limits are 0.
    struct Case {
        std::vector<int> supported;
        int featureSet;
        const char* version;
        int maxTextureSize, maxTextures;
        bool etc1, s3tc, astc;
    } cases[] = {
        {{0}, 0, "iOS_GPUFamily1_v1", 4096, 31, true, false, false},
        {{0, 1}, 1, "iOS_GPUFamily2_v1", 4096, 31, true, false, true},
        {{0, 12}, 12, "iOS_GPUFamily1_v5", 8192, 31, true, false, false},
        {{4, 7, 15}, 15, "iOS_GPUFamily4_v2", 16384, 31, true, false, true},
        {{10003}, -1, "", 0, 0, false, false, false}, // macOS sets are never probed
        {{}, -1, "", 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        DeviceInfoMTL info(zvp::MTLDevice::create("GPU", c.supported));
        // init() succeeds even on a GPU with no recognised set, so callers must look at the
        // feature set or the limits and not at this result.
        ASSERT_TRUE(info.init());
        EXPECT_EQ(info.getFeatureSet(), c.featureSet);
        EXPECT_STREQ(info.getVersion(), c.version);
        EXPECT_STREQ(info.getRenderer(), "GPU");
        EXPECT_STREQ(info.getVendor(), "");
        EXPECT_EQ(info.getMaxTextureSize(), c.maxTextureSize);
        EXPECT_EQ(info.getMaxTexturesPerStage(), c.maxTextures);
        EXPECT_EQ(info.getMaxVertexAttributes(), c.featureSet < 0 ? 0 : 31);
        EXPECT_EQ(info.getMaxSamplersPerStage(), c.featureSet < 0 ? 0 : 16);
        EXPECT_EQ(info.checkForFeatureSupported(FeatureType::ETC1), c.etc1) << c.featureSet;
        EXPECT_EQ(info.checkForFeatureSupported(FeatureType::S3TC), c.s3tc) << c.featureSet;
        EXPECT_EQ(info.checkForFeatureSupported(FeatureType::ASTC), c.astc) << c.featureSet;
        // This answer does not depend on the feature set: it holds for the rows with -1 too. The
        // cast value 99 below has to come back as unsupported and not fall into some other
        // feature's case.
        EXPECT_TRUE(info.checkForFeatureSupported(FeatureType::IMG_FORMAT_BGRA8888));
        EXPECT_FALSE(info.checkForFeatureSupported(FeatureType::PACKED_DEPTH_STENCIL));
        EXPECT_FALSE(info.checkForFeatureSupported(FeatureType(99)));
    }
    // Naming a set is separate from probing for it, so a macOS number still has a name here. An
    // unknown number gives an empty string, never null, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(DeviceInfoMTL::featureSetToString(10005), "macOS_GPUFamily2_v1");
    EXPECT_STREQ(DeviceInfoMTL::featureSetToString(16), "");
}

TEST(Device, FactoriesMakeTheMetalKinds) {
    auto& b = zvt::metalBackend();
    EXPECT_EQ(b.device->getDeviceInfo()->getMaxTextureSize(), 16384) << "the fixture's GPU has set 4";
    TextureDescriptor td;
    td.width = td.height = 8;
    // A texture type the factory has no class for gives null, so there is nothing to release on
    // this path.
    td.textureType = TextureType(2);
    EXPECT_EQ(b.device->newTexture(td), nullptr);
    td.textureType = TextureType::TEXTURE_CUBE;
    TextureBackend* cube = b.device->newTexture(td);
    ASSERT_TRUE(cube);
    // The static type is the base class, so the dynamic cast is what proves the descriptor's type
    // chose the class. The count of 1 belongs to the caller, and the single release below balances
    // it.
    EXPECT_TRUE(dynamic_cast<TextureCubeMTL*>(cube));
    EXPECT_EQ(cube->getReferenceCount(), 1u);
    cube->release();
    EXPECT_EQ(Utils::getDefaultColorAttachmentPixelFormat(), 80u);
    EXPECT_EQ(Utils::getDefaultDepthStencilAttachmentPixelFormat(), 260u);
}

namespace {

// Run in a fresh process: the device is made once per process, and this program's other tests
// make it with the fixture's GPU.
[[noreturn]] void DeviceWaitsForAGPU() {
    // The parent process learns the outcome from the exit code, so failed checks are counted here
    // and the count becomes that code. Zero means that each check held.
    int failures = 0;
    auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
    // The layer as a host makes it, with no GPU given: no device, and none cached.
    auto layer = zvp::CAMetalLayer::create();
    // Asked once before a layer is set and once after. Neither null may be cached, or the call
    // made after the GPU arrives would still return null.
    check(Device::getInstance() == nullptr);
    DeviceMTL::setCAMetalLayer(layer);
    check(Device::getInstance() == nullptr);

    // A device made regardless hands out nothing that would crash on use.
    {
        // Constructed directly, bypassing getInstance(), while the layer still has no GPU. Each
        // factory must answer null instead of returning an object built on a missing device.
        DeviceMTL orphan;
        TextureDescriptor td;
        td.width = td.height = 2;
        check(orphan.newBuffer(16, BufferType::VERTEX, BufferUsage::STATIC) == nullptr);
        check(orphan.newBuffer(16, BufferType::VERTEX, BufferUsage::DYNAMIC) == nullptr);
        check(orphan.newTexture(td) == nullptr);
        check(orphan.newCommandBuffer() == nullptr);
        check(orphan.newRenderPipeline() == nullptr);
        check(orphan.createDepthStencilState(DepthStencilDescriptor{}) == nullptr);
        check(orphan.newShaderModule(ShaderStage::VERTEX, "void main() {}") == nullptr);
        check(orphan.newProgram("void main() {}", "void main() {}") == nullptr);
    }

    // Once the layer has its GPU, the next call makes the device, and it stays.
    layer->setDevice(zvp::MTLDevice::create("Late GPU", {0}));
    // setCAMetalLayer is not called again: the GPU is put on the layer already registered, so
    // getInstance() has to look at the layer anew each time until it has a device.
    Device* device = Device::getInstance();
    check(device != nullptr && std::string(device->getDeviceInfo()->getRenderer()) == "Late GPU");
    // The null guards here and below turn a missing device or buffer into a counted failure. A
    // crash would end the process without saying which state was reached.
    Buffer* buffer = device ? device->newBuffer(4, BufferType::VERTEX, BufferUsage::STATIC) : nullptr;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    if (buffer) buffer->updateData(bytes, 4);
    auto* mtl = static_cast<BufferMTL*>(buffer);
    check(mtl && mtl->getMTLBuffer() && std::memcmp(mtl->getMTLBuffer()->contents(), bytes, 4) == 0);
    check(Device::getInstance() == device);
    // _Exit skips static destructors and exit handlers, so teardown cannot alter the code, and the
    // buffer left unreleased does no harm.
    std::_Exit(failures);
}

} // namespace

TEST(Device, NoneUntilTheLayerHasAGPU) {
    // The threadsafe style runs the test program again for the child. A plain fork would copy a
    // device already cached by an earlier test, and the first null check would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DeviceWaitsForAGPU(), ::testing::ExitedWithCode(0), "");
}
TEST(Buffer, DynamicBuffersRotateOncePerFrame) {
    auto gpu = zvt::metalBackend().gpu;
    uint8_t bytes[4] = {1, 2, 3, 4};
    BufferMTL early(gpu, 4, BufferType::VERTEX, BufferUsage::DYNAMIC);
    early.updateData(bytes, 4);
    EXPECT_EQ(early.getCurrentFrameIndex(), 1) << "the first update ever moves to storage 1";

    BufferMTL buffer(gpu, 4, BufferType::VERTEX, BufferUsage::DYNAMIC);
    // This frame start and the first one in the loop have no update between them, yet the first
    // index seen is 1. The index therefore moves on the first update of a frame and not on the
    // frame start itself.
    BufferManager::beginFrame();
    std::vector<int> seen;
    for (int frame = 0; frame < 4; ++frame) {
        BufferManager::beginFrame();
        for (int update = 0; update < 3; ++update) {
            // Three updates per frame show that the later two stay in the storage chosen by the
            // first. Over four frames the index goes 1, 2, 0, 1, wrapping after three storages.
            buffer.updateSubData(bytes, 1, 2);
            seen.push_back(buffer.getCurrentFrameIndex());
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 2, 2, 2, 0, 0, 0, 1, 1, 1}));
    // The last update wrote two bytes at offset 1, so byte 1 of the current storage holds the
    // first source byte.
    EXPECT_EQ(buffer.getMTLBuffer()->contents()[1], 1);

    BufferMTL fixed(gpu, 4, BufferType::INDEX, BufferUsage::STATIC);
    // A static buffer keeps the same storage across updates and is not listed with BufferManager,
    // which holds the buffers that need frame starts.
    auto storage = fixed.getMTLBuffer();
    fixed.updateData(bytes, 4);
    EXPECT_EQ(fixed.getMTLBuffer(), storage);
    EXPECT_EQ(std::count(BufferManager::getBuffers().begin(), BufferManager::getBuffers().end(), &fixed), 0);

    uint64_t broken = brokenPreconditionCount();
    fixed.updateSubData(bytes, 2, 2); // ends exactly at the end
    EXPECT_EQ(brokenPreconditionCount(), broken);
    uint8_t big[5] = {9, 9, 9, 9, 9};
    // Each of these three calls is refused and counted once: 2 + 3 is 5 in a buffer of 4, the next
    // sum wraps round to 1 and would pass a plain comparison, and 5 bytes exceed 4.
    fixed.updateSubData(big, 2, 3);
    fixed.updateSubData(big, ~std::size_t(0), 2); // offset + size wraps
    fixed.updateData(big, 5);
    EXPECT_EQ(brokenPreconditionCount(), broken + 3);
    // The accepted update put source bytes 1 and 2 at offset 2, giving 1, 2, 1, 2. A 9 here would
    // mean that a refused call had still written.
    EXPECT_EQ(std::vector<uint8_t>(storage->contents(), storage->contents() + 4), (std::vector<uint8_t>{1, 2, 1, 2}));

    size_t listed = BufferManager::getBuffers().size();
    BufferManager::removeBuffer(&fixed);
    EXPECT_EQ(BufferManager::getBuffers().size(), listed) << "an unlisted buffer changes nothing";
}

namespace {

// The type is left at the descriptor's default, which the static cast relies on being the 2D kind.
// The caller owns the returned reference and must release it.
TextureMTL* make2D(PixelFormat format, uint32_t w, uint32_t h) {
    TextureDescriptor td;
    td.textureFormat = format;
    td.width = w;
    td.height = h;
    return static_cast<TextureMTL*>(zvt::metalBackend().device->newTexture(td));
}

// Holds the outcome of one getBytes call. The callback captures this object's address, so the
// object must stay alive until the callback has run. A refused read is told apart by the null
// flag.
struct ReadBack {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool null = false;
    std::vector<uint8_t> bytes;
    size_t w = 0, h = 0;
    TextureBytesCallback callback() {
        return [this](const unsigned char* p, size_t width, size_t height) {
            std::lock_guard<std::mutex> l(m);
            null = p == nullptr;
            // The bytes are copied during the call, so the pointer is not kept afterwards. Four
            // bytes per pixel are assumed: a 2 by 2 region gives 16.
            if (p) bytes.assign(p, p + width * height * 4);
            w = width, h = height, done = true;
            cv.notify_all();
        };
    }
    bool wait() {
        std::unique_lock<std::mutex> l(m);
        // The predicate covers a callback that ran before the wait began, when its notification
        // had no listener. The time limit makes a callback that never comes a failed test instead
        // of a hang.
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return done; });
    }
};

} // namespace

TEST(Texture, UploadsWidenRgbAndUseTheFormatsRowSize) {
    TextureMTL* rgb = make2D(PixelFormat::RGB888, 2, 1);
    // Three-byte pixels are stored as four, so 32 bits are reported for RGB888, and the upload
    // fills each added alpha byte with 255.
    EXPECT_EQ(rgb->getBitsPerElement(), 32);
    uint8_t px[6] = {10, 20, 30, 40, 50, 60};
    rgb->updateData(px, 2, 1, 0);
    EXPECT_EQ(rgb->getMTLTexture()->levelBytes(0)[0], 10);
    EXPECT_EQ(std::vector<uint8_t>(rgb->getMTLTexture()->levelBytes(0).begin(),
                                   rgb->getMTLTexture()->levelBytes(0).begin() + 8),
              (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_FALSE(rgb->hasMipmaps());
    rgb->updateData(px, 1, 1, 1);
    EXPECT_TRUE(rgb->hasMipmaps()) << "an upload to level 1";

    TextureMTL* etc = make2D(PixelFormat::ETC, 10, 4);
    // A width of 10 needs three 4-pixel blocks, rounded up from 2.5. At 8 bytes each that is 24
    // bytes, and a height of 4 is a single row of blocks.
    std::vector<uint8_t> blocks(24, 7);
    etc->updateData(blocks.data(), 10, 4, 0);
    EXPECT_EQ(etc->getMTLTexture()->levelBytes(0), blocks) << "24 bytes per row of blocks";

    TextureMTL* pvrtc = make2D(PixelFormat::PVRTC4A, 8, 8);
    // At 4 bits per pixel, 8 by 8 pixels take 32 bytes.
    std::vector<uint8_t> pvrtcBlocks(32, 5);
    pvrtc->updateData(pvrtcBlocks.data(), 8, 8, 0); // rows of 0 bytes: the level whole
    EXPECT_EQ(pvrtc->getMTLTexture()->levelBytes(0), pvrtcBlocks);
    pvrtc->release();

    uint64_t broken = brokenPreconditionCount();
    // The region starts at 8 and is 4 wide, so it ends at 12 in a texture of width 10.
    etc->updateSubData(8, 0, 4, 4, 0, blocks.data()); // past the right edge
    EXPECT_EQ(brokenPreconditionCount(), broken + 1);

    TextureMTL* none = make2D(PixelFormat::RGB565, 4, 4);
    EXPECT_FALSE(none->getMTLTexture()) << "a format without a Metal mapping has no texture";
    // The wrapper exists without a Metal texture, so an upload has to return without touching one.
    none->updateData(px, 1, 1, 0);
    rgb->release();
    etc->release();
    none->release();
}

TEST(Texture, SamplerKeepsWhatADontCareValueAsksToKeep) {
    TextureMTL* t = make2D(PixelFormat::RGBA8888, 2, 2);
    SamplerDescriptor sd;
    sd.sAddressMode = SamplerAddressMode::REPEAT;
    sd.tAddressMode = SamplerAddressMode::MIRROR_REPEAT;
    sd.minFilter = SamplerFilter::LINEAR;
    // Magnification has no mipmap choice, so only the part before MIPMAP counts: this gives
    // Nearest, and LINEAR_MIPMAP_NEAREST further down gives Linear.
    sd.magFilter = SamplerFilter::NEAREST_MIPMAP_LINEAR;
    t->updateSamplerDescriptor(sd);
    auto first = t->getMTLSamplerState();
    EXPECT_EQ(first->descriptor().sAddressMode, zvp::MTLSamplerAddressMode::Repeat);
    EXPECT_EQ(first->descriptor().tAddressMode, zvp::MTLSamplerAddressMode::MirrorRepeat);
    EXPECT_EQ(first->descriptor().minFilter, zvp::MTLSamplerMinMagFilter::Linear);
    EXPECT_EQ(first->descriptor().magFilter, zvp::MTLSamplerMinMagFilter::Nearest);
    sd.sAddressMode = SamplerAddressMode::DONT_CARE;
    // The t mode was MirrorRepeat, so finding Repeat afterwards shows that an unknown value falls
    // back, while DONT_CARE keeps the earlier setting.
    sd.tAddressMode = SamplerAddressMode(9);
    sd.minFilter = SamplerFilter::DONT_CARE;
    sd.magFilter = SamplerFilter::LINEAR_MIPMAP_NEAREST;
    t->updateSamplerDescriptor(sd);
    EXPECT_NE(t->getMTLSamplerState(), first);
    const auto& d = t->getMTLSamplerState()->descriptor();
    EXPECT_EQ(d.sAddressMode, zvp::MTLSamplerAddressMode::Repeat) << "kept";
    EXPECT_EQ(d.tAddressMode, zvp::MTLSamplerAddressMode::Repeat) << "unknown gives repeat";
    EXPECT_EQ(d.minFilter, zvp::MTLSamplerMinMagFilter::Linear) << "kept";
    EXPECT_EQ(d.magFilter, zvp::MTLSamplerMinMagFilter::Linear);
    t->release();
}

TEST(Texture, MipmapsAreMadeOnceAndOnlyForFilterableFormats) {
    auto queue = zvt::metalBackend().device->getMTLCommandQueue();
    TextureMTL* bgra = make2D(PixelFormat::BGRA8888, 4, 4);
    bgra->generateMipmaps();
    EXPECT_FALSE(bgra->hasMipmaps());
    TextureMTL* rgba = make2D(PixelFormat::RGBA8888, 2, 2);
    // The four pixels average (0 + 40 + 80 + 120) / 4 = 60, the value expected in the single pixel
    // of level 1.
    uint8_t px[16] = {0, 0, 0, 0, 40, 40, 40, 40, 80, 80, 80, 80, 120, 120, 120, 120};
    rgba->updateData(px, 2, 2, 0);
    rgba->generateMipmaps();
    EXPECT_TRUE(rgba->hasMipmaps());
    // Generation goes through the command queue, so level 1 may be read only once the queue is
    // idle.
    queue->waitUntilIdle();
    EXPECT_EQ(rgba->getMTLTexture()->levelBytes(1), std::vector<uint8_t>(4, 60));
    // The source is the second pixel, all 40s. Had the second request regenerated the level, it
    // would be 60 again.
    rgba->updateData(px + 4, 1, 1, 1); // overwrite level 1, then ask again: nothing regenerates
    rgba->generateMipmaps();
    queue->waitUntilIdle();
    EXPECT_EQ(rgba->getMTLTexture()->levelBytes(1), std::vector<uint8_t>(4, 40));
    bgra->release();
    rgba->release();
}

TEST(Texture, ReadBackOrdersRowsAndChecksTheRegion) {
    TextureMTL* t = make2D(PixelFormat::BGRA8888, 2, 2);
    // Row 0: (B1 G2 R3 A4) (5 6 7 8); row 1: (9 10 11 12) (13 14 15 16).
    uint8_t px[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    t->updateData(px, 2, 2, 0);
    // Output is RGBA, so the stored 1, 2, 3, 4 comes back as 3, 2, 1, 4. With flip false the
    // bottom row comes first; with flip true the rows keep their stored order.
    struct Case {
        bool flip;
        std::vector<uint8_t> expected;
    } cases[] = {
        {false, {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        {true, {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}},
    };
    for (const Case& c : cases) {
        ReadBack r;
        t->getBytes(0, 0, 2, 2, c.flip, r.callback());
        ASSERT_TRUE(r.wait());
        EXPECT_EQ(r.bytes, c.expected) << "flip " << c.flip;
        EXPECT_EQ(r.w, 2u);
    }
    // A refused region must still reach the callback, with null bytes and the requested width, or
    // the caller would wait for ever. In the last row ~0 + 2 wraps to 1, which looks as if it were
    // inside.
    struct Bad {
        const char* what;
        size_t x, y, w, h;
    } bad[] = {{"x + width past the edge", 1, 0, 2, 1},
               {"y + height past the edge", 0, 2, 1, 1},
               {"wider than the texture", 0, 0, 3, 1},
               {"x wraps", ~size_t(0), 0, 2, 1}};
    for (const Bad& c : bad) {
        ReadBack r;
        t->getBytes(c.x, c.y, c.w, c.h, true, r.callback());
        ASSERT_TRUE(r.wait()) << c.what;
        EXPECT_TRUE(r.null) << c.what;
        EXPECT_EQ(r.w, c.w) << c.what;
    }
    // Format 0 is the drawable's BGRA8 with no bits of its own: its rows still reverse whole.
    TextureMTL* automatic = make2D(PixelFormat::AUTO, 2, 2);
    automatic->updateData(px, 2, 2, 0);
    ReadBack zero;
    automatic->getBytes(0, 0, 2, 2, false, zero.callback());
    ASSERT_TRUE(zero.wait());
    EXPECT_FALSE(zero.null);
    EXPECT_EQ(zero.bytes.size(), 16u);
    automatic->release();
    // A format without a size is refused rather than read with a guessed one, and the
    // caller's error is reported as a broken precondition.
    TextureMTL* etc = make2D(PixelFormat::ETC, 4, 4);
    ReadBack r;
    const uint64_t broken = brokenPreconditionCount();
    // The capture spans the wait as well as the call, so a message written while the read is under
    // way is still caught.
    testing::internal::CaptureStdout();
    etc->getBytes(0, 0, 4, 4, true, r.callback());
    ASSERT_TRUE(r.wait());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.null);
    EXPECT_EQ(brokenPreconditionCount(), broken + 1);
    EXPECT_NE(log.find("Assert failed: false (getBitsPerElement)"), std::string::npos) << log;
    etc->release();
    t->release();
}

TEST(Texture, CubeFacesUploadToTheirSlices) {
    TextureDescriptor td;
    td.textureType = TextureType::TEXTURE_CUBE;
    td.textureFormat = PixelFormat::RGB888;
    td.width = td.height = 2;
    auto* cube = static_cast<TextureCubeMTL*>(zvt::metalBackend().device->newTexture(td));
    uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cube->updateFaceData(TextureCubeFace::NEGATIVE_Z, rgb);
    // The negative Z face is slice 5, the last of six. Its pixels are widened with alpha 255 as
    // for a 2D texture, and slice 0 must stay zero.
    const auto& face = cube->getMTLTexture()->levelBytes(0, 5);
    EXPECT_EQ(std::vector<uint8_t>(face.begin(), face.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_EQ(cube->getMTLTexture()->levelBytes(0, 0)[0], 0);
    uint64_t broken = brokenPreconditionCount();
    // The value 6 is one past the last face and must be refused before it is used as a slice.
    cube->updateFaceData(TextureCubeFace(6), rgb);
    EXPECT_EQ(brokenPreconditionCount(), broken + 1);
    cube->release();
}
