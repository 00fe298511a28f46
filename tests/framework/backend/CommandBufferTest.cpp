#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/backend/BufferMTL.h"
#include "framework/backend/CommandBufferMTL.h"
#include "framework/backend/DepthStencilStateMTL.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/RenderPipelineMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/Utils.h"
#include "framework/backend/VertexLayout.h"
#include "platform/metal/Metal.h"
#include "tests/framework/backend/BackendFixture.h"

using namespace WyxExtension::Backend;

namespace {

// The first test looks up the attribute and uniform names in these two sources by string, so a
// rename here must be made there too.
const char* kVertex =
    "attribute vec3 a_position;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_Position = u_MVPMatrix * vec4(a_position, 1.0); v_uv = a_position.xy; }\n";
// When drawn, u_color becomes the setFragmentBytes call and u_texture the texture and sampler
// calls that the first test expects.
const char* kFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec2 v_uv;\n"
    "uniform vec4 u_color;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_uv) * u_color; }\n";

// Keeps order and repeats but drops the arguments, so a mismatch prints as a readable list;
// arguments are checked separately by position.
std::vector<std::string> callNames(const zvp::MTLRenderCommandEncoder& e) {
    std::vector<std::string> names;
    for (auto& c : e.calls()) names.push_back(c.name);
    return names;
}

// The cast gives access to the Metal encoder and command buffer behind the generic interface. The
// caller owns the result and must release it.
CommandBufferMTL* newCommandBuffer() {
    return static_cast<CommandBufferMTL*>(zvt::metalBackend().device->newCommandBuffer());
}

// Polls about once a millisecond, up to 2000 times, so a condition that stays false ends in a
// failed check instead of a hang. The condition is evaluated again for the return value, so it
// must be repeatable and stay true once reached.
bool waitFor(std::function<bool()> ready) {
    for (int i = 0; i < 2000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
}

} // namespace

// Sets every kind of state once, draws one triangle, then compares the recorded pass, call order
// and arguments with what was set.
TEST(CommandBuffer, OneFrameRecordsTheExpectedCommandStream) {
    auto& b = zvt::metalBackend();
    Program* program = b.device->newProgram(kVertex, kFragment);
    ASSERT_TRUE(program);
    ProgramState* state = new ProgramState(program);
    float mvp[16];
    // Sixteen different values, 1 to 16, so that the byte comparison below also catches a
    // transposed or shifted matrix.
    for (int i = 0; i < 16; ++i) mvp[i] = float(i + 1);
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), mvp, sizeof mvp);
    float color[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    state->setUniform(state->getUniformLocation("u_color"), color, sizeof color);
    TextureDescriptor td;
    td.width = td.height = 2;
    TextureBackend* texture = b.device->newTexture(td);
    state->setTexture(state->getUniformLocation("u_texture"), 0, texture);
    state->getVertexLayout()->setAttribute("a_position", std::size_t(program->getAttributeLocation("a_position")),
                                           VertexFormat::FLOAT3, 0, false);
    // The stride is one position of three 4-byte floats, 12 bytes; the 36-byte vertex buffer below
    // therefore holds exactly three vertices.
    state->getVertexLayout()->setLayout(12);

    RenderPassDescriptor pass;
    pass.clearsColor = true;
    pass.colorClearValue[0] = 0.25f;
    pass.colorClearValue[3] = 1.0f;
    pass.depthTestEnabled = true;
    pass.clearsDepth = true;
    pass.depthClearValue = 1.0f;
    RenderPipeline* pipeline = b.device->newRenderPipeline();
    PipelineDescriptor pd;
    pd.programState = state;
    // Metal requires a pipeline's attachment formats to match the pass it is used in, so the same
    // pass descriptor goes here and to beginRenderPass.
    pipeline->update(pd, pass);
    ASSERT_TRUE(static_cast<RenderPipelineMTL*>(pipeline)->getMTLRenderPipelineState());
    Buffer* vertices = b.device->newBuffer(36, BufferType::VERTEX, BufferUsage::STATIC);
    DepthStencilDescriptor dsd;
    dsd.depthTestEnabled = true;
    dsd.depthWriteEnabled = true;
    DepthStencilState* ds = b.device->createDepthStencilState(dsd);
    // Balances the release at the end of the test; the objects obtained from the new... calls are
    // released without an extra retain.
    ds->retain();

    CommandBufferMTL* cb = newCommandBuffer();
    // The layer is shared with the other tests, so only the increase in this count means anything.
    uint64_t presentedBefore = b.layer->presentedCount();
    cb->beginFrame();
    cb->beginRenderPass(pass);
    cb->setRenderPipeline(pipeline);
    cb->setViewport(0, 0, 800, 600);
    cb->setCullMode(CullMode::BACK);
    cb->setWinding(Winding::COUNTER_CLOCK_WISE);
    cb->setVertexBuffer(vertices);
    cb->setProgramState(state);
    cb->setDepthStencilState(ds);
    cb->setStencilReferenceValue(3, 5);
    cb->drawArrays(PrimitiveType::TRIANGLE, 0, 3);
    // Both handles are taken while the frame is open, so the recorded stream can still be
    // inspected after the frame has ended.
    auto mtlBuffer = cb->getMTLCommandBuffer();
    auto encoder = cb->getRenderEncoder();
    cb->endRenderPass();
    cb->endFrame();
    mtlBuffer->waitUntilCompleted();

    ASSERT_TRUE(encoder);
    const auto& passDesc = encoder->passDescriptor();
    ASSERT_TRUE(passDesc.colorAttachments[0].texture);
    EXPECT_EQ(passDesc.colorAttachments[0].texture->pixelFormat(), zvp::MTLPixelFormat::BGRA8Unorm);
    EXPECT_EQ(passDesc.colorAttachments[0].loadAction, zvp::MTLLoadAction::Clear);
    EXPECT_EQ(passDesc.colorAttachments[0].clearColor.red, 0.25);
    ASSERT_TRUE(passDesc.depthAttachment.texture);
    // The pass asks for depth testing but names no depth texture, so the shared default one is
    // attached.
    EXPECT_EQ(passDesc.depthAttachment.texture, Utils::getDefaultDepthStencilTexture());
    EXPECT_EQ(passDesc.depthAttachment.texture->pixelFormat(), zvp::MTLPixelFormat::Depth32Float_Stencil8);
    EXPECT_EQ(passDesc.depthAttachment.loadAction, zvp::MTLLoadAction::Clear);
    // Depth and stencil share one texture but are cleared independently: only clearsDepth was set,
    // so the stencil contents are loaded.
    EXPECT_EQ(passDesc.stencilAttachment.loadAction, zvp::MTLLoadAction::Load);

    // The whole list is compared, so an extra, missing or swapped call fails. Nine calls above
    // give twelve here because the program state expands to four: vertex bytes, fragment bytes,
    // texture and sampler. The indices used below rely on this order.
    EXPECT_EQ(callNames(*encoder),
              (std::vector<std::string>{"setRenderPipelineState", "setViewport", "setCullMode", "setFrontFacingWinding",
                                        "setVertexBuffer", "setVertexBytes", "setFragmentBytes", "setFragmentTexture",
                                        "setFragmentSamplerState", "setDepthStencilState", "setStencilReferenceValues",
                                        "drawPrimitives"}));
    const auto& calls = encoder->calls();
    // Metal counts y from the top: 600 - 0 - 600 gives 0. The last two values are the depth range.
    EXPECT_EQ(calls[1].args, (std::vector<double>{0, 0, 800, 600, -1, 1}));
    EXPECT_EQ(calls[2].args, (std::vector<double>{2}));
    EXPECT_EQ(calls[3].args, (std::vector<double>{1}));
    EXPECT_EQ(calls[4].object.get(), static_cast<BufferMTL*>(vertices)->getMTLBuffer().get());
    // 16 floats of 4 bytes make 64 bytes; the colour's four floats make 16.
    ASSERT_EQ(calls[5].bytes.size(), 64u);
    EXPECT_EQ(0, std::memcmp(calls[5].bytes.data(), mvp, 64));
    EXPECT_EQ(calls[5].args[1], 1.0) << "uniforms at buffer index 1";
    ASSERT_EQ(calls[6].bytes.size(), 16u);
    EXPECT_EQ(0, std::memcmp(calls[6].bytes.data(), color, 16));
    EXPECT_EQ(calls[7].object.get(), static_cast<TextureMTL*>(texture)->getMTLTexture().get());
    EXPECT_EQ(calls[7].args, (std::vector<double>{0}));
    EXPECT_EQ(calls[10].args, (std::vector<double>{3, 5}));
    // Primitive type 3 is Metal's triangle, followed by the first vertex and the vertex count.
    EXPECT_EQ(calls[11].args, (std::vector<double>{3, 0, 3}));
    EXPECT_TRUE(encoder->isEnded());
    EXPECT_TRUE(mtlBuffer->errors().empty()) << mtlBuffer->errors()[0];
    EXPECT_EQ(b.layer->presentedCount(), presentedBefore + 1);
    EXPECT_EQ(b.layer->lastPresented()->texture(), passDesc.colorAttachments[0].texture);

    cb->release();
    ds->release();
    vertices->release();
    pipeline->release();
    texture->release();
    state->release();
    program->release();
}

// endRenderPass does not force a new encoder: the next beginRenderPass compares descriptors and
// carries on with the open one if they are equal. Otherwise it ends the old encoder and opens
// another.
TEST(CommandBuffer, EqualPassesShareAnEncoderAndAnyChangeOpensANewOne) {
    CommandBufferMTL* cb = newCommandBuffer();
    cb->beginFrame();
    RenderPassDescriptor pass;
    cb->beginRenderPass(pass);
    auto first = cb->getRenderEncoder();
    cb->endRenderPass();
    cb->beginRenderPass(pass);
    EXPECT_EQ(cb->getRenderEncoder(), first);

    TextureDescriptor td;
    td.width = td.height = 4;
    TextureBackend* target = zvt::metalBackend().device->newTexture(td);
    struct Change {
        const char* what;
        void (*apply)(RenderPassDescriptor&, TextureBackend*);
    } changes[] = {
        {"a clear colour component", [](RenderPassDescriptor& p, TextureBackend*) { p.colorClearValue[2] = 0.5f; }},
        {"a flag", [](RenderPassDescriptor& p, TextureBackend*) { p.clearsStencil = true; }},
        {"a texture", [](RenderPassDescriptor& p, TextureBackend* t) { p.colorTexture = t; }},
        {"NaN never equals itself", [](RenderPassDescriptor& p, TextureBackend*) { p.depthClearValue = NAN; }},
    };
    for (const Change& c : changes) {
        RenderPassDescriptor changed = pass;
        c.apply(changed, target);
        auto before = cb->getRenderEncoder();
        cb->beginRenderPass(changed);
        EXPECT_NE(cb->getRenderEncoder(), before) << c.what;
        EXPECT_TRUE(before->isEnded()) << c.what;
        // Changes accumulate, so each round differs from the previous pass in a single field, and
        // the colour texture set in the third round is still there after the loop.
        pass = changed;
    }
    EXPECT_EQ(cb->getRenderTargetWidth(), 4u) << "the colour texture's size";

    // With no colour and no depth attachment there is nothing to take a size from, so the target
    // size reads as 0 x 0.
    RenderPassDescriptor bare;
    bare.usesColorAttachment = false;
    cb->beginRenderPass(bare);
    EXPECT_FALSE(cb->getRenderEncoder()->passDescriptor().colorAttachments[0].texture);
    EXPECT_FALSE(cb->getRenderEncoder()->passDescriptor().depthAttachment.texture);
    EXPECT_EQ(cb->getRenderTargetWidth(), 0u);
    EXPECT_EQ(cb->getRenderTargetHeight(), 0u);
    auto mtl = cb->getMTLCommandBuffer();
    // The last pass is still open here; the empty error list below shows that endFrame copes with
    // that.
    cb->endFrame();
    mtl->waitUntilCompleted();
    EXPECT_TRUE(mtl->errors().empty());
    target->release();
    cb->release();
}

// Callers give y from the bottom edge and Metal wants it from the top, so the expected origin is
// 600 - y - height, with scissors then clamped to the target.
TEST(CommandBuffer, ScissorAndViewportCountFromTheBottomInSignedArithmetic) {
    CommandBufferMTL* cb = newCommandBuffer();
    cb->beginFrame();
    cb->beginRenderPass(RenderPassDescriptor()); // the 800 x 600 drawable
    struct Scissor {
        const char* what;
        bool enabled;
        float x, y, w, h;
        std::vector<double> expected;
    } scissors[] = {
        {"inside", true, 10, 20, 100, 50, {10, 530, 100, 50}},
        {"wholly outside", true, 900, 20, 100, 50, {800, 530, 0, 0}},
        {"below the bottom", true, 10, -100, 100, 50, {10, 600, 0, 0}},
        {"clamped at the right edge", true, 750, 0, 100, 600, {750, 0, 50, 600}},
        {"fractions truncate", true, 10.9f, 20.5f, 100.2f, 50.7f, {10, 528, 101, 51}},
        {"NaN is empty", true, NAN, 0, 10, 10, {0, 590, 0, 0}},
        {"disabled", false, 10, 20, 100, 50, {0, 0, 800, 600}},
    };
    // Edges are truncated, not sizes. In the fractions row the left edge 10.9 becomes 10 and the
    // right edge 111.1 becomes 111, giving width 101; the top 528.8 becomes 528 and the bottom
    // 579.5 becomes 579, giving height 51. A rectangle with nothing left gets size 0 x 0, its
    // origin still within the target.
    for (const Scissor& s : scissors) {
        cb->setScissorRect(s.enabled, s.x, s.y, s.w, s.h);
        EXPECT_EQ(cb->getRenderEncoder()->calls().back().args, s.expected) << s.what;
    }
    struct Viewport {
        int x, y;
        unsigned w, h;
        double originY;
    } viewports[] = {{0, 0, 800, 600, 0}, {0, 100, 800, 200, 300}, {0, 0, 800, 1000, -400}, {0, -50, 800, 600, 50}};
    // Viewports are not clamped. A height of 1000 gives 600 - 0 - 1000 = -400, which would wrap to
    // a huge number in unsigned arithmetic; y = -50 gives 600 + 50 - 600 = 50.
    for (const Viewport& v : viewports) {
        cb->setViewport(v.x, v.y, v.w, v.h);
        EXPECT_EQ(cb->getRenderEncoder()->calls().back().args[1], v.originY) << v.y << " " << v.h;
    }
    cb->drawArrays(PrimitiveType(7), 0, 3);
    EXPECT_EQ(cb->getRenderEncoder()->calls().back().args[0], 3.0) << "an unknown primitive draws triangles";
    cb->endFrame();
    cb->release();
}

// Holding completions keeps submitted frames in flight, which makes the limit of three observable
// without depending on GPU speed.
TEST(CommandBuffer, AFourthFrameWaitsForOneOfThreeInFlight) {
    auto& b = zvt::metalBackend();
    auto queue = b.device->getMTLCommandQueue();
    queue->waitUntilIdle(); // nothing of an earlier test still in flight
    queue->holdCompletions();
    CommandBufferMTL* cb = newCommandBuffer();
    for (int i = 0; i < 3; ++i) {
        cb->beginFrame();
        cb->endFrame();
    }
    // Frames without any render pass are submitted as well, and each takes up one of the three
    // places.
    EXPECT_EQ(queue->pendingCount(), 3u);
    std::atomic<bool> started{false}, begun{false};
    std::thread fourth([&] {
        started = true;
        cb->beginFrame();
        begun = true;
    });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    // Blocking cannot be observed directly, so beginFrame gets 20 ms in which it would return if
    // it did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(begun.load()) << "three frames are in flight";
    // One completion frees one place, which is enough for the waiting beginFrame; the join returns
    // only once it has gone through.
    queue->allowCompletions(1);
    fourth.join();
    EXPECT_TRUE(begun.load());
    // Must come before the release, because destruction waits for frames in flight and could not
    // finish while completions are held.
    queue->resumeCompletions();
    cb->endFrame();
    cb->release();
    queue->waitUntilIdle();
}

// The last release runs the destructor, which has to block until submitted work completes. It runs
// on its own thread so that this one can still let completions go.
TEST(CommandBuffer, DestructionWaitsForFramesInFlight) {
    auto queue = zvt::metalBackend().device->getMTLCommandQueue();
    queue->waitUntilIdle(); // nothing of an earlier test still in flight
    queue->holdCompletions();
    CommandBufferMTL* cb = newCommandBuffer();
    cb->beginFrame();
    cb->endFrame();
    cb->beginFrame(); // left open: committed empty by the destructor
    std::atomic<bool> destroyed{false};
    std::thread owner([&] {
        cb->release();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(destroyed.load());
    queue->resumeCompletions();
    owner.join();
    // Both the submitted frame and the one left open have completed by the time the release
    // returns.
    EXPECT_EQ(queue->pendingCount(), 0u);
}

// Completions are held until a second frame has painted over with other values, so a capture that
// read the latest picture would return 9s.
TEST(CommandBuffer, CaptureReadsThePictureOfTheFrameItWasAskedIn) {
    auto& b = zvt::metalBackend();
    auto queue = b.device->getMTLCommandQueue();
    queue->waitUntilIdle(); // nothing of an earlier test still in flight
    queue->holdCompletions();
    CommandBufferMTL* cb = newCommandBuffer();
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint8_t> captured;
    int capturedW = 0, capturedH = 0;
    bool called = false;

    // Writes one colour over the current drawable from the CPU. The drawable is used unchecked, so
    // one must exist; both uses follow beginRenderPass.
    auto paint = [](uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3) {
        auto tex = DeviceMTL::getCurrentDrawable()->texture();
        std::vector<uint8_t> px(tex->width() * tex->height() * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = v0, px[i + 1] = v1, px[i + 2] = v2, px[i + 3] = v3;
        ASSERT_TRUE(tex->replaceRegion(zvp::MTLRegionMake2D(0, 0, tex->width(), tex->height()), 0, px.data(), 0));
    };
    cb->beginFrame();
    cb->beginRenderPass(RenderPassDescriptor());
    paint(1, 2, 3, 4); // BGRA
    // The callback may run on another thread, hence the lock. It copies the pixels at once and
    // sets the flag even for null pixels, so the wait below ends and the size check reports the
    // failure.
    cb->captureScreen([&](const unsigned char* pixels, int w, int h) {
        std::lock_guard<std::mutex> l(m);
        if (pixels) captured.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        capturedW = w, capturedH = h, called = true;
        cv.notify_all();
    });
    cb->endRenderPass();
    cb->endFrame();
    // The next frame draws something else before the first one completes.
    cb->beginFrame();
    cb->beginRenderPass(RenderPassDescriptor());
    paint(9, 9, 9, 9);
    cb->endRenderPass();
    cb->endFrame();
    queue->resumeCompletions();
    {
        std::unique_lock<std::mutex> l(m);
        // The predicate covers a callback that ran before the wait began, as well as spurious
        // wake-ups.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return called; }));
    }
    EXPECT_EQ(capturedW, 800);
    EXPECT_EQ(capturedH, 600);
    ASSERT_EQ(captured.size(), 800u * 600u * 4u);
    // Painted as blue 1, green 2, red 3, alpha 4, so RGBA order reads 3, 2, 1, 4.
    EXPECT_EQ(captured[0], 3) << "red and blue swapped into RGBA";
    EXPECT_EQ(captured[1], 2);
    EXPECT_EQ(captured[2], 1);
    EXPECT_EQ(captured[3], 4);
    // The capture switches the layer back to frame-buffer-only mode, possibly after the callback,
    // so this is polled. The next line restores the fixture's setting, which later captures need.
    EXPECT_TRUE(waitFor([&] { return b.layer->framebufferOnly(); }));
    b.layer->setFramebufferOnly(false);
    cb->release();
    queue->waitUntilIdle();
}

// The calls made outside a frame only have to return; those inside the pass must also leave the
// encoder's call list empty.
TEST(CommandBuffer, MisorderedCallsAreRefusedWithoutCrashing) {
    CommandBufferMTL* cb = newCommandBuffer();
    cb->endFrame(); // no frame begun
    cb->captureScreen([](const unsigned char*, int, int) {});
    cb->drawArrays(PrimitiveType::TRIANGLE, 0, 3); // no encoder
    cb->beginFrame();
    cb->beginRenderPass(RenderPassDescriptor());
    cb->drawElements(PrimitiveType::TRIANGLE, IndexFormat::U_SHORT, 3, 0); // no index buffer
    cb->setIndexBuffer(nullptr);
    EXPECT_TRUE(cb->getRenderEncoder()->calls().empty());
    cb->endFrame();
    cb->release();
}
