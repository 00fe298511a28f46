#pragma once
// Blend state and attachment formats of a draw, built into Metal render pipeline states
// kept in a per-pipeline cache. The cache is keyed by the XXH32 of a fixed 192-byte
// description; each entry also keeps the whole description (with the attribute indices
// and the identities of the two shader modules), compared on every hit, so two
// descriptions whose hashes collide never share a state.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLDevice;
class MTLRenderPipelineState;
struct MTLRenderPipelineDescriptor;
} // namespace zvp

namespace WyxExtension::Backend {

class RenderPipeline : public netlib::Ref {
public:
    virtual void update(const PipelineDescriptor& pipelineDescirptor,
                        const RenderPassDescriptor& renderpassDescriptor) = 0;
};

class RenderPipelineMTL : public RenderPipeline {
public:
    static constexpr std::size_t kKeySize = 192;
    static constexpr std::size_t kMaxKeyAttributes = 32;
    using KeyRecord = std::array<uint8_t, kKeySize>;

    // The description a state is cached under: the 192-byte record the hash is taken over,
    // and what the record cannot hold.
    struct WholeKey {
        KeyRecord record{};
        std::vector<uint64_t> attributeIndices; // in record order
        const void* vertexModule = nullptr;
        const void* fragmentModule = nullptr;
        bool operator==(const WholeKey& o) const {
            return record == o.record && attributeIndices == o.attributeIndices && vertexModule == o.vertexModule &&
                   fragmentModule == o.fragmentModule;
        }
    };

    explicit RenderPipelineMTL(const std::shared_ptr<zvp::MTLDevice>& device);
    ~RenderPipelineMTL() override;

    void update(const PipelineDescriptor& pipelineDescirptor,
                const RenderPassDescriptor& renderpassDescriptor) override;

    const std::shared_ptr<zvp::MTLRenderPipelineState>& getMTLRenderPipelineState() const {
        return _mtlRenderPipelineState;
    }
    int32_t getColorAttachmentFormat() const { return _colorAttachmentsFormat; }
    int32_t getDepthAttachmentFormat() const { return _depthAttachmentFormat; }
    int32_t getStencilAttachmentFormat() const { return _stencilAttachmentFormat; }
    std::size_t getCachedStateCount() const;

    // Builds the whole key of a description; false (with a reason) for a layout the record
    // cannot encode: an offset above 1023, a stride above 32767, more than 32 attributes or
    // an attribute index Metal does not have.
    static bool makeKey(const PipelineDescriptor& pipeline, int32_t colorFormat, int32_t depthFormat,
                        int32_t stencilFormat, WholeKey& key, const char** reason);
    static uint32_t hashKey(const KeyRecord& record);

    static uint32_t toMTLColorWriteMask(uint32_t writeMask);

private:
    void getAttachmentFormat(const RenderPassDescriptor& pass);
    bool buildDescriptor(const PipelineDescriptor& pipeline, zvp::MTLRenderPipelineDescriptor& out);

    std::shared_ptr<zvp::MTLRenderPipelineState> _mtlRenderPipelineState;
    std::shared_ptr<zvp::MTLDevice> _mtlDevice;
    std::shared_ptr<zvp::MTLRenderPipelineDescriptor> _mtlRenderPipelineDescriptor;
    int32_t _colorAttachmentsFormat = 0;
    int32_t _depthAttachmentFormat = -1;
    int32_t _stencilAttachmentFormat = -1;
    struct Entry {
        WholeKey key;
        std::shared_ptr<zvp::MTLRenderPipelineState> state;
    };
    std::unordered_map<uint32_t, std::vector<Entry>> _mtlStateCache;
};

} // namespace WyxExtension::Backend
