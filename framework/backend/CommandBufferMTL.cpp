/*
 * Turns one frame of backend calls into a Metal command buffer. beginFrame takes one of three
 * slots and a command buffer, beginRenderPass opens the encoder that setters and draws write to,
 * and endFrame presents, commits and leaves a completion handler to return the slot. Pipeline,
 * viewport, culling and scissor go to the encoder at once, so they belong after beginRenderPass;
 * uniforms, textures and depth-stencil state wait for prepareDrawing, which runs before each draw.
 * The target height noted by beginRenderPass turns y values counted from the bottom into Metal's,
 * counted from the top.
 */
#include "framework/backend/CommandBufferMTL.h"

#include <algorithm>
#include <cmath>
#include <semaphore>

#include "framework/backend/BufferMTL.h"
#include "framework/backend/DepthStencilStateMTL.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/Precondition.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/RenderPipelineMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/Utils.h"
#include "framework/netlib/Log.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

struct CommandBufferMTL::FrameSemaphore {
    // One count per frame in flight: beginFrame takes one, and the frame's completion, or
    // commitFrame when there is no command buffer, returns it.
    std::counting_semaphore<3> semaphore{3};
};

namespace {

// The texture type decides which class the pointer is cast to, so getTextureType must agree with
// the real class. Null input and other types give null.
std::shared_ptr<zvp::MTLTexture> mtlTextureOf(TextureBackend* texture) {
    if (!texture) return nullptr;
    switch (texture->getTextureType()) {
    case TextureType::TEXTURE_2D: return static_cast<TextureMTL*>(texture)->getMTLTexture();
    case TextureType::TEXTURE_CUBE: return static_cast<TextureCubeMTL*>(texture)->getMTLTexture();
    default: return nullptr;
    }
}

// Unlike mtlTextureOf this needs a texture that is not null; prepareDrawing checks that before it
// calls.
std::shared_ptr<zvp::MTLSamplerState> mtlSamplerOf(TextureBackend* texture) {
    switch (texture->getTextureType()) {
    case TextureType::TEXTURE_2D: return static_cast<TextureMTL*>(texture)->getMTLSamplerState();
    case TextureType::TEXTURE_CUBE: return static_cast<TextureCubeMTL*>(texture)->getMTLSamplerState();
    default: return nullptr;
    }
}

// Truncated toward zero, then held inside [0, limit]; NaN counts as 0.
int64_t clampTrunc(float v, int64_t limit) {
    // Written as a negated comparison because NaN compares false with everything, so it leaves
    // here together with zero and the negatives.
    if (!(v > 0.0f)) return 0;
    // Comes before the integer conversion, since converting a float too large for int64_t is
    // undefined. With a limit of 640, 700.0 and infinity give 640, while 12.9 goes on and gives
    // 12.
    if (v >= float(limit)) return limit;
    return std::min<int64_t>(int64_t(std::trunc(v)), limit);
}

} // namespace

// Decides whether beginRenderPass may go on with the open encoder. Textures are compared by
// pointer, and clear values count even when their clear flag is off. A field added to the
// descriptor has to be compared here too, or passes that differ in it would share an encoder.
bool RenderPassDescriptor::operator==(const RenderPassDescriptor& o) const {
    return depthClearValue == o.depthClearValue && stencilClearValue == o.stencilClearValue &&
           colorClearValue[0] == o.colorClearValue[0] && colorClearValue[1] == o.colorClearValue[1] &&
           colorClearValue[2] == o.colorClearValue[2] && colorClearValue[3] == o.colorClearValue[3] &&
           usesColorAttachment == o.usesColorAttachment && depthTestEnabled == o.depthTestEnabled &&
           stencilTestEnabled == o.stencilTestEnabled && clearsColor == o.clearsColor && clearsDepth == o.clearsDepth &&
           clearsStencil == o.clearsStencil && depthTexture == o.depthTexture && stencilTexture == o.stencilTexture &&
           colorTexture == o.colorTexture;
}

// Without a device there is no queue: beginFrame then makes no command buffer, no encoder opens,
// and draws return early, while the slots are still taken and returned.
CommandBufferMTL::CommandBufferMTL(DeviceMTL* device)
    : _commandQueue(device ? device->getMTLCommandQueue() : nullptr),
      _frameSemaphore(std::make_shared<FrameSemaphore>()) {}

CommandBufferMTL::~CommandBufferMTL() {
    // A frame left open is committed empty, so that its slot comes back like the others.
    if (_frameOpen) {
        // These captures are dropped without a call, so no callback runs from a destructor.
        _pendingCaptures.clear();
        commitFrame(false);
    }
    // Taking all three slots succeeds only once each committed frame has given its slot back, so
    // the objects below are released after the GPU is done with them.
    for (int i = 0; i < 3; ++i) _frameSemaphore->semaphore.acquire();
    if (_pipeline) _pipeline->release();
    if (_programState) _programState->release();
}

void CommandBufferMTL::beginFrame() {
    // A second beginFrame would take a slot that the single commit never returns, and the
    // destructor would then wait forever.
    if (!BACKEND_REQUIRE(!_frameOpen, "beginFrame after endFrame")) return;
    // Blocks while three frames are in flight, which keeps the CPU from running further ahead of
    // the GPU.
    _frameSemaphore->semaphore.acquire();
    _frameOpen = true;
    _commandBuffer = _commandQueue ? _commandQueue->commandBuffer() : nullptr;
    // Reserves the place in the queue now, so command buffers execute in the order their frames
    // began.
    if (_commandBuffer) _commandBuffer->enqueue();
    BufferManager::beginFrame();
}

// Opens an encoder for the descriptor, or keeps the open one if the descriptor is unchanged. A new
// Metal encoder inherits no state from the last, so pipeline, viewport, scissor, culling and
// winding must be set again after a change of pass.
void CommandBufferMTL::beginRenderPass(const RenderPassDescriptor& descriptor) {
    // Equal passes in a row share one encoder, and the load actions, clears included, run only
    // when it opens. commitFrame drops the encoder, so an equal descriptor in the next frame does
    // not stop here.
    if (_renderEncoder && descriptor == _lastRenderPass) return;
    _lastRenderPass = descriptor;
    if (_renderEncoder) {
        // Metal allows one open render encoder per command buffer, so the old one must end before
        // the next is made.
        _renderEncoder->endEncoding();
        _renderEncoder.reset();
    }
    zvp::MTLRenderPassDescriptor pass;
    if (descriptor.usesColorAttachment) {
        auto& c = pass.colorAttachments[0];
        if (descriptor.colorTexture) {
            c.texture = mtlTextureOf(descriptor.colorTexture);
        } else if (auto drawable = DeviceMTL::getCurrentDrawable()) {
            c.texture = drawable->texture();
        }
        if (descriptor.clearsColor) {
            c.loadAction = zvp::MTLLoadAction::Clear;
            c.clearColor = {descriptor.colorClearValue[0], descriptor.colorClearValue[1], descriptor.colorClearValue[2],
                            descriptor.colorClearValue[3]};
        } else {
            c.loadAction = zvp::MTLLoadAction::Load;
        }
        c.storeAction = zvp::MTLStoreAction::Store;
    }
    // Either test attaches both depth and stencil; whichever texture the descriptor leaves out is
    // replaced by the default one, which can serve for both.
    if (descriptor.depthTestEnabled || descriptor.stencilTestEnabled) {
        auto& d = pass.depthAttachment;
        d.texture =
            descriptor.depthTexture ? mtlTextureOf(descriptor.depthTexture) : Utils::getDefaultDepthStencilTexture();
        d.loadAction = descriptor.clearsDepth ? zvp::MTLLoadAction::Clear : zvp::MTLLoadAction::Load;
        if (descriptor.clearsDepth) d.clearDepth = descriptor.depthClearValue;
        d.storeAction = zvp::MTLStoreAction::Store;
        auto& s = pass.stencilAttachment;
        s.texture = descriptor.stencilTexture ? mtlTextureOf(descriptor.stencilTexture)
                                              : Utils::getDefaultDepthStencilTexture();
        s.loadAction = descriptor.clearsStencil ? zvp::MTLLoadAction::Clear : zvp::MTLLoadAction::Load;
        if (descriptor.clearsStencil) {
            float v = descriptor.stencilClearValue;
            // Only values that fit uint32_t are converted, as converting others is undefined: 5.7
            // becomes 5, while -1, NaN and 4294967296 become 0.
            s.clearStencil = v > 0.0f && v < 4294967296.0f ? uint32_t(v) : 0;
        }
        s.storeAction = zvp::MTLStoreAction::Store;
    }
    // The size comes from the texture really attached, and is 0 by 0 without one. setViewport and
    // setScissorRect use it to flip y, so they depend on the pass being begun first.
    const auto& colour = pass.colorAttachments[0].texture;
    _renderTargetWidth = colour ? unsigned(colour->width()) : 0;
    _renderTargetHeight = colour ? unsigned(colour->height()) : 0;
    if (_commandBuffer) _renderEncoder = _commandBuffer->renderCommandEncoderWithDescriptor(pass);
}

void CommandBufferMTL::setRenderPipeline(RenderPipeline* renderPipeline) {
    if (!BACKEND_REQUIRE(renderPipeline != nullptr, "renderPipeline != nullptr")) return;
    // Retained before the old one is released, so that setting the same pipeline again cannot
    // destroy it in between. The reference is kept until the next call or the destructor.
    renderPipeline->retain();
    if (_pipeline) _pipeline->release();
    _pipeline = static_cast<RenderPipelineMTL*>(renderPipeline);
    if (_renderEncoder && _pipeline->getMTLRenderPipelineState())
        _renderEncoder->setRenderPipelineState(_pipeline->getMTLRenderPipelineState());
}

void CommandBufferMTL::setViewport(int x, int y, unsigned int w, unsigned int h) {
    if (!_renderEncoder) return;
    // Counted from the bottom of the target, in signed arithmetic: a viewport taller than
    // the target lies partly below it rather than wrapping to a huge origin.
    int64_t originY = int64_t(_renderTargetHeight) - (int64_t(y) + int64_t(h));
    // With a target 960 high, y = 0 and h = 640 give an origin of 960 - 640 = 320, the lower part
    // of the target; h = 1000 gives -40.
    _renderEncoder->setViewport({double(x), double(originY), double(w), double(h), -1.0, 1.0});
}

void CommandBufferMTL::setCullMode(CullMode mode) {
    if (!_renderEncoder) return;
    zvp::MTLCullMode m = mode == CullMode::BACK    ? zvp::MTLCullMode::Back
                         : mode == CullMode::FRONT ? zvp::MTLCullMode::Front
                                                   : zvp::MTLCullMode::None;
    _renderEncoder->setCullMode(m);
}

void CommandBufferMTL::setWinding(Winding winding) {
    if (!_renderEncoder) return;
    _renderEncoder->setFrontFacingWinding(winding == Winding::CLOCK_WISE ? zvp::MTLWinding::Clockwise
                                                                         : zvp::MTLWinding::CounterClockwise);
}

void CommandBufferMTL::setVertexBuffer(Buffer* buffer) {
    if (!_renderEncoder || !buffer) return;
    // Slot 0 belongs to the vertices; prepareDrawing puts the uniforms in slot 1.
    _renderEncoder->setVertexBuffer(static_cast<BufferMTL*>(buffer)->getMTLBuffer(), 0, 0);
}

// Keeps a reference until the next call or endRenderPass; null just lets go of the old state.
// Retaining first makes it harmless to set the same state twice.
void CommandBufferMTL::setProgramState(ProgramState* programState) {
    if (programState) programState->retain();
    if (_programState) _programState->release();
    _programState = programState;
}

void CommandBufferMTL::setIndexBuffer(Buffer* buffer) {
    if (!BACKEND_REQUIRE(buffer != nullptr, "buffer != nullptr")) return;
    // Holds the Metal buffer itself, as it is at this call, until endRenderPass or another
    // setIndexBuffer; drawElements reads it from here.
    _indexBuffer = static_cast<BufferMTL*>(buffer)->getMTLBuffer();
}

void CommandBufferMTL::setDepthStencilState(DepthStencilState* depthStencilState) {
    _depthStencilState =
        depthStencilState ? static_cast<DepthStencilStateMTL*>(depthStencilState)->getMTLDepthStencilState() : nullptr;
}

// Converts a rectangle measured from the bottom left into Metal's, measured from the top left. On
// a 640 by 480 target, x = 10, y = 20, width = 100, height = 50 gives minY = 480 - 50 - 20 = 410
// and maxY = 460, so the result is 10, 410, 100, 50.
void CommandBufferMTL::setScissorRect(bool isEnabled, float x, float y, float width, float height) {
    if (!_renderEncoder) return;
    int64_t W = _renderTargetWidth, H = _renderTargetHeight;
    zvp::MTLScissorRect r;
    if (!isEnabled) {
        // Metal has no switch for the scissor test, so turning it off means a rectangle over the
        // whole target.
        r = {0, 0, uint64_t(W), uint64_t(H)};
    } else {
        // Edges are clamped, not sizes, so the part outside the target is cut off: x = -10 with
        // width 30 leaves 0 to 20, a width of 20 rather than 30.
        int64_t minX = clampTrunc(x, W);
        int64_t minY = clampTrunc(float(H) - height - y, H);
        int64_t maxX = clampTrunc(x + width, W);
        int64_t maxY = clampTrunc(float(H) - y, H);
        int64_t w = std::max<int64_t>(maxX - minX, 0), h = std::max<int64_t>(maxY - minY, 0);
        if (w == 0 || h == 0) w = h = 0;
        r = {uint64_t(minX), uint64_t(minY), uint64_t(w), uint64_t(h)};
    }
    _renderEncoder->setScissorRect(r);
}

// Sends what the setters only stored. The callers have already checked that _renderEncoder is not
// null.
void CommandBufferMTL::prepareDrawing() {
    if (_programState) {
        // A copy: a callback may register another while the list is walked.
        auto callbacks = _programState->getCallbackUniforms();
        // Callbacks run before the uniform buffers are fetched, so the values they write reach
        // this very draw.
        for (auto& [location, callback] : callbacks)
            if (callback) callback(_programState, location);
        char* bytes = nullptr;
        std::size_t size = 0;
        _programState->getVertexUniformBuffer(&bytes, size);
        // Metal copies the bytes during the call, so the program state may change its uniforms for
        // the next draw without touching this one.
        if (bytes && size) _renderEncoder->setVertexBytes(bytes, size, 1);
        _programState->getFragmentUniformBuffer(&bytes, size);
        if (bytes && size) _renderEncoder->setFragmentBytes(bytes, size, 1);
        for (int stage = 0; stage < 2; ++stage) {
            const auto& infos =
                stage == 0 ? _programState->getVertexTextureInfos() : _programState->getFragmentTextureInfos();
            for (auto& [location, info] : infos) {
                // Only the first texture of an entry is bound, at the slot given by its location;
                // entries without one are skipped.
                if (info.textures.empty() || !info.textures[0]) continue;
                TextureBackend* t = info.textures[0];
                if (!BACKEND_REQUIRE(t->getTextureType() == TextureType::TEXTURE_2D ||
                                         t->getTextureType() == TextureType::TEXTURE_CUBE,
                                     "false"))
                    continue;
                if (stage == 0) {
                    _renderEncoder->setVertexTexture(mtlTextureOf(t), uint64_t(location));
                    _renderEncoder->setVertexSamplerState(mtlSamplerOf(t), uint64_t(location));
                } else {
                    _renderEncoder->setFragmentTexture(mtlTextureOf(t), uint64_t(location));
                    _renderEncoder->setFragmentSamplerState(mtlSamplerOf(t), uint64_t(location));
                }
            }
        }
    }
    if (_depthStencilState) {
        _renderEncoder->setDepthStencilState(_depthStencilState);
        // Sent with each draw that has a depth-stencil state, so a new reference value takes
        // effect from the next such draw.
        _renderEncoder->setStencilReferenceValues(_stencilReferenceValueFront, _stencilReferenceValueBack);
    }
}

namespace {

zvp::MTLPrimitiveType toMTLPrimitive(PrimitiveType t) {
    // Values 0 to 4 are passed through as Metal's own numbers; anything larger draws as triangles.
    return uint32_t(t) <= 4 ? zvp::MTLPrimitiveType(uint32_t(t)) : zvp::MTLPrimitiveType::Triangle;
}

} // namespace

void CommandBufferMTL::drawArrays(PrimitiveType primitiveType, std::size_t start, std::size_t count) {
    if (!_renderEncoder) return;
    prepareDrawing();
    _renderEncoder->drawPrimitives(toMTLPrimitive(primitiveType), start, count);
}

// The offset goes to Metal unchanged and is counted in bytes: to skip five U_SHORT indices, pass
// 10.
void CommandBufferMTL::drawElements(PrimitiveType primitiveType, IndexFormat indexType, std::size_t count,
                                    std::size_t offset) {
    if (!_renderEncoder) return;
    // Checked before prepareDrawing, so a refused draw runs no uniform callbacks.
    if (!BACKEND_REQUIRE(_indexBuffer != nullptr, "buffer != nullptr")) return;
    prepareDrawing();
    _renderEncoder->drawIndexedPrimitives(
        toMTLPrimitive(primitiveType), count,
        indexType == IndexFormat::U_SHORT ? zvp::MTLIndexType::UInt16 : zvp::MTLIndexType::UInt32, _indexBuffer,
        offset);
}

// Drops the index buffer and program state, which must be set again for the next pass, but leaves
// the encoder open so that an equal pass can continue in it. The encoder is ended by a different
// pass or by commitFrame.
void CommandBufferMTL::endRenderPass() {
    _indexBuffer.reset();
    if (_programState) _programState->release();
    _programState = nullptr;
}

// Only queues the callback. It runs from a completion handler, on a thread Metal chooses, or
// inside commitFrame if there is no command buffer; null with 0 by 0 means no picture.
void CommandBufferMTL::captureScreen(CaptureCallback callback) {
    if (!BACKEND_REQUIRE(_frameOpen, "captureScreen between beginFrame and endFrame")) return;
    _pendingCaptures.push_back(std::move(callback));
}

// Closes the frame for both endFrame and the destructor; only the former presents. Each path
// returns exactly one slot, matching the one beginFrame took.
void CommandBufferMTL::commitFrame(bool present) {
    if (_renderEncoder) {
        // An encoder must be ended before its command buffer is committed.
        _renderEncoder->endEncoding();
        _renderEncoder.reset();
    }
    // This is the drawable the passes drew to, or a newly taken one if no pass asked for it.
    std::shared_ptr<zvp::CAMetalDrawable> drawable = present ? DeviceMTL::getCurrentDrawable() : nullptr;
    // The handler below owns a share of the semaphore, so it does not need this object.
    std::shared_ptr<FrameSemaphore> semaphore = _frameSemaphore;
    if (!_commandBuffer) {
        // Nothing will complete: give the slot back and tell each capture there is no picture.
        for (auto& capture : _pendingCaptures)
            if (capture) capture(nullptr, 0, 0);
        semaphore->semaphore.release();
    } else {
        if (drawable) _commandBuffer->presentDrawable(drawable);
        _drawableTexture = drawable ? drawable->texture() : nullptr;
        // Each capture reads the texture of this frame, whatever later frames do meanwhile.
        std::shared_ptr<zvp::MTLTexture> texture = _drawableTexture;
        std::shared_ptr<zvp::CAMetalLayer> layer = DeviceMTL::getCAMetalLayer();
        for (auto& capture : _pendingCaptures) {
            CaptureCallback cb = capture;
            _commandBuffer->addCompletedHandler([texture, layer, cb](zvp::MTLCommandBuffer&) {
                if (!texture) {
                    if (cb) cb(nullptr, 0, 0);
                } else {
                    Utils::getTextureBytes(0, 0, texture->width(), texture->height(), texture,
                                           [cb](const unsigned char* pixels, std::size_t w, std::size_t h) {
                                               if (cb) cb(pixels, int(w), int(h));
                                           });
                }
                // Makes the layer framebuffer-only again, even when there was no texture.
                // captureScreen leaves that flag alone, so whoever wants a capture has to turn it
                // off through DeviceMTL::setFrameBufferOnly.
                if (layer) layer->setFramebufferOnly(true);
            });
        }
        // Handlers have to be added before commit.
        _commandBuffer->addCompletedHandler([semaphore](zvp::MTLCommandBuffer&) { semaphore->semaphore.release(); });
        _commandBuffer->commit();
    }
    _pendingCaptures.clear();
    _frameOpen = false;
    // Without this the next frame would draw to the drawable just presented.
    DeviceMTL::resetCurrentDrawable();
}

void CommandBufferMTL::endFrame() {
    if (!BACKEND_REQUIRE(_frameOpen, "endFrame after beginFrame")) return;
    commitFrame(true);
}

} // namespace WyxExtension::Backend
