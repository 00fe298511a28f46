/*
 * Declares the interface through which a renderer records a frame, and its Metal implementation.
 * The calls nest: beginFrame, then one or more passes, each with beginRenderPass, state, draws and
 * endRenderPass, then endFrame. State set in a pass is partly sent at once and partly stored for
 * the next draw, so it has to come before the draw it is meant for.
 */
#pragma once
// Encodes one frame: frame pacing (at most three frames in flight), render passes, state
// binding, draws, scissor, viewport and screen capture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLRenderCommandEncoder;
class MTLBuffer;
class MTLTexture;
class MTLDepthStencilState;
} // namespace zvp

namespace WyxExtension::Backend {

class Buffer;
class DepthStencilState;
class DeviceMTL;
class ProgramState;
class RenderPipeline;
class RenderPipelineMTL;

// Reference-counted base without any Metal types in its calls; of the state, it holds only the
// stencil reference values itself.
class CommandBuffer : public netlib::Ref {
public:
    using CaptureCallback = std::function<void(const unsigned char*, int, int)>;

    virtual void beginFrame() = 0;
    virtual void beginRenderPass(const RenderPassDescriptor& descriptor) = 0;
    virtual void setRenderPipeline(RenderPipeline* renderPipeline) = 0;
    // x and y give the lower left corner, counted from the bottom of the target, as for
    // setScissorRect.
    virtual void setViewport(int x, int y, unsigned int w, unsigned int h) = 0;
    virtual void setCullMode(CullMode mode) = 0;
    virtual void setWinding(Winding winding) = 0;
    virtual void setVertexBuffer(Buffer* buffer) = 0;
    virtual void setProgramState(ProgramState* programState) = 0;
    virtual void setIndexBuffer(Buffer* buffer) = 0;
    virtual void drawArrays(PrimitiveType primitiveType, std::size_t start, std::size_t count) = 0;
    virtual void drawElements(PrimitiveType primitiveType, IndexFormat indexType, std::size_t count,
                              std::size_t offset) = 0;
    virtual void endRenderPass() = 0;
    virtual void endFrame() = 0;
    virtual void setLineWidth(float lineWidth) = 0;
    virtual void setScissorRect(bool isEnabled, float x, float y, float width, float height) = 0;
    virtual void setDepthStencilState(DepthStencilState* depthStencilState) = 0;
    virtual void captureScreen(CaptureCallback callback) = 0;

    // Stored only; the Metal class sends the values at the next draw that has a depth-stencil
    // state.
    void setStencilReferenceValue(unsigned int value) {
        _stencilReferenceValueFront = _stencilReferenceValueBack = value;
    }
    void setStencilReferenceValue(unsigned int front, unsigned int back) {
        _stencilReferenceValueFront = front;
        _stencilReferenceValueBack = back;
    }

protected:
    unsigned int _stencilReferenceValueFront = 0;
    unsigned int _stencilReferenceValueBack = 0;
};

// Records one frame at a time while up to two earlier ones are still on the GPU.
class CommandBufferMTL : public CommandBuffer {
public:
    explicit CommandBufferMTL(DeviceMTL* device);
    // Waits for the frames still in flight before the semaphore and the objects go.
    ~CommandBufferMTL() override;

    void beginFrame() override;
    void beginRenderPass(const RenderPassDescriptor& descriptor) override;
    void setRenderPipeline(RenderPipeline* renderPipeline) override;
    void setViewport(int x, int y, unsigned int w, unsigned int h) override;
    void setCullMode(CullMode mode) override;
    void setWinding(Winding winding) override;
    void setVertexBuffer(Buffer* buffer) override;
    void setProgramState(ProgramState* programState) override;
    void setIndexBuffer(Buffer* buffer) override;
    void drawArrays(PrimitiveType primitiveType, std::size_t start, std::size_t count) override;
    void drawElements(PrimitiveType primitiveType, IndexFormat indexType, std::size_t count,
                      std::size_t offset) override;
    void endRenderPass() override;
    void endFrame() override;
    // Metal has no line width to set, so the value is ignored.
    void setLineWidth(float) override {}
    void setScissorRect(bool isEnabled, float x, float y, float width, float height) override;
    void setDepthStencilState(DepthStencilState* depthStencilState) override;
    // The picture of this frame, read when the frame has completed.
    void captureScreen(CaptureCallback callback) override;

    // For tests: the Metal command buffer of the frame being built, the open encoder and
    // the size of the current colour attachment.
    const std::shared_ptr<zvp::MTLCommandBuffer>& getMTLCommandBuffer() const { return _commandBuffer; }
    const std::shared_ptr<zvp::MTLRenderCommandEncoder>& getRenderEncoder() const { return _renderEncoder; }
    unsigned int getRenderTargetWidth() const { return _renderTargetWidth; }
    unsigned int getRenderTargetHeight() const { return _renderTargetHeight; }

    // Defined in the .cpp, which keeps the semaphore header out of this one.
    struct FrameSemaphore;

private:
    // Called by both draw methods, and only with an open encoder.
    void prepareDrawing();
    void commitFrame(bool present);

    // Replaced in beginFrame and not cleared by endFrame, so between frames it is still the
    // committed one.
    std::shared_ptr<zvp::MTLCommandBuffer> _commandBuffer;
    std::shared_ptr<zvp::MTLCommandQueue> _commandQueue;
    // Null outside a pass; it outlives endRenderPass and is ended by a differing pass or the
    // commit.
    std::shared_ptr<zvp::MTLRenderCommandEncoder> _renderEncoder;
    std::shared_ptr<zvp::MTLBuffer> _indexBuffer;
    // Texture of the last committed drawable, null if that frame had none; captures take their own
    // share of it.
    std::shared_ptr<zvp::MTLTexture> _drawableTexture;
    // This and _programState are raw pointers holding a reference each: every change must retain
    // the new object and release the old.
    RenderPipelineMTL* _pipeline = nullptr;
    ProgramState* _programState = nullptr;
    // Survives endRenderPass, unlike the program state and index buffer.
    std::shared_ptr<zvp::MTLDepthStencilState> _depthStencilState;
    unsigned int _renderTargetWidth = 0;
    unsigned int _renderTargetHeight = 0;
    // Shared with the completion handlers of frames in flight.
    std::shared_ptr<FrameSemaphore> _frameSemaphore;
    // Meaningful only while an encoder is open.
    RenderPassDescriptor _lastRenderPass;
    // Filled by captureScreen and emptied by each commit, so a callback belongs to one frame.
    std::vector<CaptureCallback> _pendingCaptures;
    // True from beginFrame to the commit, and so exactly while this frame holds a slot.
    bool _frameOpen = false;
};

} // namespace WyxExtension::Backend
