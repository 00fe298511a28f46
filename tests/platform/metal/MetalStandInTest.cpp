/*
 * Tests the CPU-side Metal classes from the bottom up: format sizes, texture storage, command
 * buffers, the layer, shader libraries, pipelines and descriptors. Work follows one path: encoders
 * record into a command buffer, commit hands it to its queue, and the queue runs blits, presents
 * and completion handlers later on another thread. Tests therefore wait for a buffer before they
 * read its results, and hold the queue's completions when they need to look at the state in
 * between. Refusals show as false, null, an error text or the buffer's error list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/metal/Metal.h"

using namespace zvp;

namespace {

std::shared_ptr<MTLDevice> device() { return MTLDevice::create("Test GPU", {0, 1, 2}); }

} // namespace

// Sizes count whole blocks, rounded up. ETC2 at 10x4 needs 3 blocks of 4x4 at 8 bytes, so 24.
// PVRTC never goes below 2x2 blocks of 8 bytes, so even a 1x1 level takes 32. A format that is
// invalid or not known gives 0 rather than a guess.
TEST(MetalPixelFormat, LevelSizesFollowTheFormatsBlocks) {
    struct Case {
        const char* what;
        MTLPixelFormat format;
        uint32_t w, h;
        size_t bytes;
    } cases[] = {
        {"BGRA8 5x3", MTLPixelFormat::BGRA8Unorm, 5, 3, 60},
        {"A8 3x3", MTLPixelFormat::A8Unorm, 3, 3, 9},
        {"565 2x2", MTLPixelFormat::B5G6R5Unorm, 2, 2, 8},
        {"ETC2 10x4: three blocks across", MTLPixelFormat::ETC2_RGB8, 10, 4, 24},
        {"EAC RGBA8 4x4: one 16-byte block", MTLPixelFormat::EAC_RGBA8, 4, 4, 16},
        {"PVRTC 4bpp 1x1 keeps 2x2 blocks", MTLPixelFormat::PVRTC_RGBA_4BPP, 1, 1, 32},
        {"PVRTC 2bpp 16x8", MTLPixelFormat::PVRTC_RGB_2BPP, 16, 8, 32},
        {"depth-stencil 2x2", MTLPixelFormat::Depth32Float_Stencil8, 2, 2, 32},
        {"invalid", MTLPixelFormat::Invalid, 4, 4, 0},
        {"unknown number", MTLPixelFormat(999), 4, 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MTLBytesForLevel(c.format, c.w, c.h), c.bytes) << c.what;
}

TEST(MetalTexture, StoragePerLevelAndSliceWithBoundsChecked) {
    auto dev = device();
    // A side of 4 with mipmaps gives levels of 4, 2 and 1, and each of the six faces is a slice
    // with its own storage.
    auto cube = dev->newTexture(MTLTextureDescriptor::textureCube(MTLPixelFormat::RGBA8Unorm, 4, true));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->mipmapLevelCount(), 3u);
    EXPECT_EQ(cube->sliceCount(), 6u);
    uint8_t px[4] = {1, 2, 3, 4};
    // Level 1 is 2x2, so texel (1, 1) of slice 5 is the last texel of the last face: an offset
    // that is wrong by one level or slice would show.
    ASSERT_TRUE(cube->replaceRegion(MTLRegionMake2D(1, 1, 1, 1), 1, 5, px, 4));
    uint8_t back[4] = {};
    ASSERT_TRUE(cube->getBytes(back, 4, MTLRegionMake2D(1, 1, 1, 1), 1, 5));
    EXPECT_EQ(0, std::memcmp(px, back, 4));
    // Another slice and level are untouched.
    ASSERT_TRUE(cube->getBytes(back, 4, MTLRegionMake2D(1, 1, 1, 1), 1, 4));
    EXPECT_EQ(back[0], 0);

    // Each case breaks one bound. On level 0, 3 + 2 = 5 passes the width of 4; on level 1, 3
    // passes the width of 2. In the overflow case ~0 + 2 wraps round to 1 in 64 bits, so a check
    // that simply added origin and width would let it through.
    struct Refused {
        const char* what;
        MTLRegion region;
        uint64_t level, slice;
    } refused[] = {
        {"past the right edge", MTLRegionMake2D(3, 0, 2, 1), 0, 0},
        {"past the level's edge", MTLRegionMake2D(0, 0, 3, 1), 1, 0},
        {"no such level", MTLRegionMake2D(0, 0, 1, 1), 3, 0},
        {"no such slice", MTLRegionMake2D(0, 0, 1, 1), 0, 6},
        {"empty region", MTLRegionMake2D(0, 0, 0, 1), 0, 0},
        {"origin overflow", MTLRegionMake2D(~0ull, 0, 2, 1), 0, 0},
    };
    std::vector<uint8_t> big(64, 9);
    for (const Refused& r : refused) {
        EXPECT_FALSE(cube->replaceRegion(r.region, r.level, r.slice, big.data(), 0)) << r.what;
        EXPECT_FALSE(cube->getBytes(big.data(), 0, r.region, r.level, r.slice)) << r.what;
    }

    MTLTextureDescriptor priv = MTLTextureDescriptor::texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2, false);
    // Only the storage mode differs from a texture that would take this write.
    priv.resourceOptions = MTLResourceStorageModePrivate;
    auto privTex = dev->newTexture(priv);
    EXPECT_FALSE(privTex->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, px, 4))
        << "the CPU cannot write private storage";

    EXPECT_FALSE(dev->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::Invalid, 2, 2, false)));
    EXPECT_FALSE(dev->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::RGBA8Unorm, 0, 2, false)));
}

TEST(MetalTexture, CompressedUploadsAreWholeBlocks) {
    // The device's only pointer here is a temporary, gone after this statement, so the texture has
    // to work without the caller keeping its device.
    auto tex = device()->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::ETC2_RGB8, 10, 4, false));
    ASSERT_TRUE(tex);
    std::vector<uint8_t> blocks(24);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i);
    // The width of 10 ends inside the third block, which is allowed only because the region
    // reaches the texture's edge; the upload still supplies all 24 bytes.
    EXPECT_TRUE(tex->replaceRegion(MTLRegionMake2D(0, 0, 10, 4), 0, blocks.data(), 24)) << "reaches the edge";
    EXPECT_EQ(tex->levelBytes(0), blocks);
    EXPECT_FALSE(tex->replaceRegion(MTLRegionMake2D(2, 0, 4, 4), 0, blocks.data(), 8)) << "not on a block";
    // A width of 6 stops neither at a multiple of 4 nor at the edge at 10, so the second block
    // would be only partly written.
    EXPECT_FALSE(tex->replaceRegion(MTLRegionMake2D(0, 0, 6, 4), 0, blocks.data(), 16)) << "half a block inside";
}

TEST(MetalCommandBuffer, BlitsRunBeforeHandlersOnTheCompletionThread) {
    auto dev = device();
    auto queue = dev->newCommandQueue();
    auto src = dev->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2, true));
    auto dst = dev->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::RGBA8Unorm, 2, 2, false));
    uint8_t pixels[16] = {0, 0, 0, 0, 40, 40, 40, 40, 80, 80, 80, 80, 120, 120, 120, 120};
    ASSERT_TRUE(src->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, pixels, 8));

    auto cb = queue->commandBuffer();
    auto blit = cb->blitCommandEncoder();
    // The two blits are only recorded here. They are to run in this order at completion, and src
    // must keep its contents until then.
    blit->generateMipmapsForTexture(src);
    blit->copyFromTexture(src, 0, 0, {0, 0, 0}, {2, 2, 1}, dst, 0, 0, {0, 0, 0});
    blit->endEncoding();
    std::thread::id handlerThread;
    std::vector<uint8_t> seenMip;
    // The handler runs on the queue's thread and writes to locals of this test. Reading them after
    // waitUntilCompleted relies on the wait covering the handlers and not just the blits.
    cb->addCompletedHandler([&](MTLCommandBuffer&) {
        handlerThread = std::this_thread::get_id();
        seenMip = src->levelBytes(1);
    });
    EXPECT_EQ(src->levelBytes(1), std::vector<uint8_t>(4, 0)) << "nothing runs before commit";
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(cb->status(), MTLCommandBufferStatus::Completed);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    // The 2x2 level holds 0, 40, 80 and 120 in every channel, so the single texel below it is 240
    // / 4 = 60.
    EXPECT_EQ(seenMip, std::vector<uint8_t>(4, 60)) << "the box filter's average";
    EXPECT_EQ(dst->levelBytes(0), std::vector<uint8_t>(pixels, pixels + 16));
    EXPECT_TRUE(cb->errors().empty());
}

TEST(MetalCommandBuffer, CompletionsRunInEnqueueOrderAndCanBeHeldBack) {
    auto queue = device()->newCommandQueue();
    // Completions are held before anything is committed, so the counts and states checked below do
    // not depend on how fast the queue's thread runs.
    queue->holdCompletions();
    std::mutex m;
    std::vector<int> order;
    std::vector<std::shared_ptr<MTLCommandBuffer>> buffers;
    for (int i = 0; i < 3; ++i) {
        auto cb = queue->commandBuffer();
        // enqueue fixes a buffer's place in the queue; the order of the commits further down does
        // not change it.
        cb->enqueue();
        // i is captured by value because the handler runs after the loop has moved on, while m and
        // order live until the test ends.
        cb->addCompletedHandler([&, i](MTLCommandBuffer&) {
            std::lock_guard<std::mutex> l(m);
            order.push_back(i);
        });
        buffers.push_back(cb);
    }
    // Committed out of order: the second and third wait for the first, as enqueued.
    buffers[2]->commit();
    buffers[1]->commit();
    // The two committed buffers count as pending although neither may run yet: buffer 0 is ahead
    // of them and not committed.
    EXPECT_EQ(queue->pendingCount(), 2u);
    buffers[0]->commit();
    // Lets exactly one completion through. It must go to buffer 0, so buffer 1 is still Committed
    // when it is checked.
    queue->allowCompletions(1);
    buffers[0]->waitUntilCompleted();
    EXPECT_EQ(buffers[1]->status(), MTLCommandBufferStatus::Committed) << "held back";
    queue->resumeCompletions();
    queue->waitUntilIdle();
    buffers[2]->waitUntilCompleted();
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MetalCommandBuffer, EncoderRecordsCallsWithCopiesOfTheBytes) {
    auto dev = device();
    auto queue = dev->newCommandQueue();
    auto cb = queue->commandBuffer();
    MTLRenderPassDescriptor pass;
    auto enc = cb->renderCommandEncoderWithDescriptor(pass);
    float uniforms[2] = {1.5f, -2.0f};
    enc->setVertexBytes(uniforms, sizeof uniforms, 1);
    uniforms[0] = 99.0f; // the caller's memory may change at once
    enc->setViewport({1, 2, 3, 4, -1, 1});
    enc->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3);
    enc->endEncoding();
    // A call after endEncoding is not recorded, so the list stays at three calls; it leaves an
    // error on the command buffer instead of failing at once.
    enc->drawPrimitives(MTLPrimitiveType::Triangle, 0, 3);
    ASSERT_EQ(enc->calls().size(), 3u);
    EXPECT_EQ(enc->calls()[0].name, "setVertexBytes");
    float recorded[2];
    // The bytes are copied out with memcpy, as a byte buffer should not be read through a float
    // pointer.
    std::memcpy(recorded, enc->calls()[0].bytes.data(), sizeof recorded);
    EXPECT_EQ(recorded[0], 1.5f);
    EXPECT_EQ(enc->calls()[1].args, (std::vector<double>{1, 2, 3, 4, -1, 1}));
    // The arguments are kept as numbers in call order: the primitive type's value 3, the start 0
    // and the count 3.
    EXPECT_EQ(enc->calls()[2].args, (std::vector<double>{3, 0, 3}));
    ASSERT_EQ(cb->errors().size(), 1u);
    EXPECT_EQ(cb->errors()[0], "drawPrimitives after endEncoding");
    EXPECT_FALSE(cb->renderCommandEncoderWithDescriptor(pass) == nullptr) << "a second pass after the first ended";
}

TEST(MetalLayer, DrawablesAreBgraOfTheSizeAndPresentedWhenTheBufferRuns) {
    auto dev = device();
    auto layer = CAMetalLayer::create();
    layer->setDevice(dev);
    layer->setDrawableSize(0, 0);
    EXPECT_FALSE(layer->nextDrawable()) << "no drawable of no size";
    // Fractions of a pixel are cut off, not rounded: 64.9 by 32.2 gives a texture of 64 by 32.
    layer->setDrawableSize(64.9, 32.2);
    auto drawable = layer->nextDrawable();
    ASSERT_TRUE(drawable);
    EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormat::BGRA8Unorm);
    EXPECT_EQ(drawable->texture()->width(), 64u);
    EXPECT_EQ(drawable->texture()->height(), 32u);
    EXPECT_TRUE(drawable->texture()->isFramebufferOnly());

    auto queue = dev->newCommandQueue();
    // Holding completions makes the gap between commit and present visible: presentDrawable only
    // records the request, and the drawable counts as presented once the buffer has run.
    queue->holdCompletions();
    auto cb = queue->commandBuffer();
    cb->presentDrawable(drawable);
    cb->commit();
    EXPECT_FALSE(drawable->isPresented());
    queue->resumeCompletions();
    cb->waitUntilCompleted();
    EXPECT_TRUE(drawable->isPresented());
    EXPECT_EQ(layer->presentedCount(), 1u);
    EXPECT_EQ(layer->lastPresented(), drawable);

    // A frame-buffer-only drawable cannot be read back, by the CPU or a blit.
    uint8_t px[4];
    EXPECT_FALSE(drawable->texture()->getBytes(px, 4, MTLRegionMake2D(0, 0, 1, 1), 0));
    // The target has the drawable's format and size, so the only thing left to refuse in this copy
    // is its frame-buffer-only source.
    auto copy = dev->newTexture(MTLTextureDescriptor::texture2D(MTLPixelFormat::BGRA8Unorm, 64, 32, false));
    auto cb2 = queue->commandBuffer();
    auto blit = cb2->blitCommandEncoder();
    blit->copyFromTexture(drawable->texture(), 0, 0, {0, 0, 0}, {64, 32, 1}, copy, 0, 0, {0, 0, 0});
    blit->endEncoding();
    cb2->commit();
    cb2->waitUntilCompleted();
    // The refused blit shows in the final status, not at the call; the buffer still finishes, so
    // waiting for it does not hang.
    EXPECT_EQ(cb2->status(), MTLCommandBufferStatus::Error);
}

TEST(MetalLibrary, FindsEntryPointsAndRefusesBrokenText) {
    auto dev = device();
    std::string error;
    // Only functions marked vertex or fragment are entry points. The one in the line comment must
    // not be found, and helper is known to the text but cannot be fetched by name.
    auto lib = dev->newLibraryWithSource(
        "#include <metal_stdlib>\nusing namespace metal;\nstruct A { float4 p [[position]]; };\n"
        "// fragment float4 commented(\n"
        "vertex A xlatMtlMain1(uint v [[vertex_id]]) { A a; a.p = float4(0); return a; }\n"
        "static float helper(float x) { return x; }\n"
        "fragment float4 xlatMtlMain2(A in [[stage_in]]) { return float4(helper(1.0)); }\n",
        &error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->functionNames(), (std::vector<std::string>{"xlatMtlMain1", "xlatMtlMain2"}));
    EXPECT_EQ(lib->newFunctionWithName("xlatMtlMain2")->functionType(), MTLFunctionType::Fragment);
    EXPECT_FALSE(lib->newFunctionWithName("helper"));

    // Among these are a parameter list that is never closed, a body that is never closed, and a
    // text with no entry point at all.
    const char* broken[] = {"", "vertex float4 f( { }", "fragment float4 f() { return 1; ", "float f() { }"};
    for (const char* text : broken) {
        // Cleared each time, so that a message left by the text before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(dev->newLibraryWithSource(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(MetalPipeline, CreationFailsWithAnErrorTextForAMissingFunctionOrABadFormat) {
    auto dev = device();
    std::string error;
    auto lib = dev->newLibraryWithSource("vertex float4 v() { return 0; } fragment float4 f() { return 0; }", &error);
    ASSERT_TRUE(lib);
    // Builds a fresh valid descriptor on each call, so a case spoils one thing and nothing carries
    // over to the next. Depth and stencil name the same combined format.
    auto good = [&] {
        MTLRenderPipelineDescriptor d;
        d.vertexFunction = lib->newFunctionWithName("v");
        d.fragmentFunction = lib->newFunctionWithName("f");
        d.colorAttachments[0].pixelFormat = MTLPixelFormat::BGRA8Unorm;
        d.depthAttachmentPixelFormat = MTLPixelFormat::Depth32Float_Stencil8;
        d.stencilAttachmentPixelFormat = MTLPixelFormat::Depth32Float_Stencil8;
        return d;
    };
    ASSERT_TRUE(dev->newRenderPipelineState(good(), &error)) << error;
    EXPECT_EQ(dev->createdPipelineStates(), 1u);

    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and change only
        // the descriptor they are given.
        void (*spoil)(MTLRenderPipelineDescriptor&);
        const char* errorPart;
    } cases[] = {
        {"no vertex function", [](MTLRenderPipelineDescriptor& d) { d.vertexFunction = nullptr; }, "missing"},
        {"fragment as vertex", [](MTLRenderPipelineDescriptor& d) { d.vertexFunction = d.fragmentFunction; },
         "not a vertex"},
        {"compressed colour",
         [](MTLRenderPipelineDescriptor& d) { d.colorAttachments[0].pixelFormat = MTLPixelFormat::ETC2_RGB8; },
         "cannot be rendered"},
        {"depth as colour",
         [](MTLRenderPipelineDescriptor& d) { d.colorAttachments[1].pixelFormat = MTLPixelFormat::Depth32Float; },
         "cannot be rendered"},
        {"colour as depth",
         [](MTLRenderPipelineDescriptor& d) { d.depthAttachmentPixelFormat = MTLPixelFormat::RGBA8Unorm; },
         "not a depth"},
        {"stencil without stencil bits",
         [](MTLRenderPipelineDescriptor& d) { d.stencilAttachmentPixelFormat = MTLPixelFormat::Depth32Float; },
         "not a stencil"},
        {"attribute without a stride",
         [](MTLRenderPipelineDescriptor& d) {
             // The vertex descriptor is optional and starts out absent. Attribute 0 gets a format
             // here while no layout stride is set, so the stride stays 0.
             d.vertexDescriptor.emplace();
             d.vertexDescriptor->attributes[0].format = MTLVertexFormat::Float3;
         },
         "stride 0"},
    };
    for (const Case& c : cases) {
        MTLRenderPipelineDescriptor d = good();
        c.spoil(d);
        error.clear();
        EXPECT_FALSE(dev->newRenderPipelineState(d, &error)) << c.what;
        // The text is checked as well as the failure, since a descriptor refused for some other
        // reason would otherwise pass.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    }
    // Still 1: refused descriptors do not count as created states.
    EXPECT_EQ(dev->createdPipelineStates(), 1u);
}

TEST(MetalDevice, KeepsNameFeatureSetsAndDescriptors) {
    auto dev = MTLDevice::create("Stand-in A11", {4, 7});
    EXPECT_EQ(dev->name(), "Stand-in A11");
    // Support means being in the given list: 7 was passed to create, 15 was not.
    EXPECT_TRUE(dev->supportsFeatureSet(7));
    EXPECT_FALSE(dev->supportsFeatureSet(15));
    MTLSamplerDescriptor sd;
    sd.sAddressMode = MTLSamplerAddressMode::MirrorRepeat;
    EXPECT_EQ(dev->newSamplerState(sd)->descriptor().sAddressMode, MTLSamplerAddressMode::MirrorRepeat);
    MTLDepthStencilDescriptor dd;
    dd.depthCompareFunction = MTLCompareFunction::LessEqual;
    // Only the front face is given. The back must stay absent and not be filled in from the front.
    dd.frontFaceStencil.emplace();
    auto ds = dev->newDepthStencilState(dd);
    EXPECT_EQ(ds->descriptor().depthCompareFunction, MTLCompareFunction::LessEqual);
    EXPECT_TRUE(ds->descriptor().frontFaceStencil.has_value());
    EXPECT_FALSE(ds->descriptor().backFaceStencil.has_value());
}
