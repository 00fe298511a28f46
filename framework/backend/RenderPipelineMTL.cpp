/*
 * Turns a program state, blend settings and a render pass into a Metal render pipeline state,
 * reusing earlier ones. update() drives it: it derives the attachment formats from the pass, has
 * makeKey pack the description into a record, hashes that record to find a bucket and compares
 * whole keys there. On a miss buildDescriptor fills a Metal descriptor and the device compiles it.
 * The formats live in members shared by these steps, so they must be set first. A failure leaves
 * the current state null.
 */
#include "framework/backend/RenderPipelineMTL.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <xxhash.h>

#include "framework/backend/Precondition.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/ShaderModuleMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/Utils.h"
#include "framework/backend/VertexLayout.h"
#include "framework/netlib/Log.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

namespace {

// Formats numbered below 10 go through the table and ignore the normalized flag; only UBYTE4
// honours it. For other formats out is left unset, so callers must check the result before using
// it.
bool toMTLVertexFormat(VertexFormat f, bool normalized, zvp::MTLVertexFormat& out) {
    static const uint32_t table[] = {31, 30, 29, 28, 35, 34, 33, 32, 15, 13};
    if (uint32_t(f) < 10) {
        out = zvp::MTLVertexFormat(table[uint32_t(f)]);
        return true;
    }
    if (f == VertexFormat::UBYTE4) {
        out = normalized ? zvp::MTLVertexFormat::UChar4Normalized : zvp::MTLVertexFormat::UChar4;
        return true;
    }
    return BACKEND_REQUIRE(false, "false"); // toMTLVertexFormat
}

// Values 0 to 2 pass through unchanged; anything else becomes 0, which Metal reads as add.
uint32_t toMTLBlendOperation(BlendOperation op) { return uint32_t(op) <= 2 ? uint32_t(op) : 0; }

// The numbering matches up to 9 and then diverges: 11 becomes 10 and 13 becomes 11. Values 10, 12
// and anything from 14 up give 0, Metal's zero factor.
uint32_t toMTLBlendFactor(BlendFactor f) {
    static const uint32_t table[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 0, 11};
    return uint32_t(f) < 14 ? table[uint32_t(f)] : 0;
}

// Writes the low byte first by shifting, so the record and its hash do not depend on the host's
// byte order: 0x7FFF is stored as FF 7F 00 00.
void put32(RenderPipelineMTL::KeyRecord& r, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}
void put64(RenderPipelineMTL::KeyRecord& r, std::size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) r[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

// The layout's attributes in one order whatever the map's iteration order.
std::vector<const VertexLayout::Attribute*> orderedAttributes(const VertexLayout& layout) {
    // These point at the layout's own attributes, so the layout must stay unchanged while the list
    // is in use.
    std::vector<const VertexLayout::Attribute*> out;
    for (auto& [name, a] : layout.getAttributes()) out.push_back(&a);
    // The name breaks ties between attributes that share an index; without it equal layouts could
    // produce different records.
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->index != b->index ? a->index < b->index : a->name < b->name; });
    return out;
}

} // namespace

// Translated flag by flag because Metal puts red in the highest of its four bits (8) and alpha in
// the lowest (1). Other bits in writeMask are dropped.
uint32_t RenderPipelineMTL::toMTLColorWriteMask(uint32_t writeMask) {
    uint32_t m = 0;
    if (writeMask & COLOR_WRITE_RED) m |= zvp::MTLColorWriteMaskRed;
    if (writeMask & COLOR_WRITE_GREEN) m |= zvp::MTLColorWriteMaskGreen;
    if (writeMask & COLOR_WRITE_BLUE) m |= zvp::MTLColorWriteMaskBlue;
    if (writeMask & COLOR_WRITE_ALPHA) m |= zvp::MTLColorWriteMaskAlpha;
    return m;
}

RenderPipelineMTL::RenderPipelineMTL(const std::shared_ptr<zvp::MTLDevice>& device) : _mtlDevice(device) {
    _mtlStateCache.reserve(100);
}

RenderPipelineMTL::~RenderPipelineMTL() = default;

// Adds up entries rather than buckets, since colliding descriptions share one bucket and an empty
// bucket counts for nothing.
std::size_t RenderPipelineMTL::getCachedStateCount() const {
    std::size_t n = 0;
    for (auto& [hash, entries] : _mtlStateCache) n += entries.size();
    return n;
}

uint32_t RenderPipelineMTL::hashKey(const KeyRecord& record) { return XXH32(record.data(), record.size(), 0); }

// Record layout: shader hashes at bytes 0 and 8, attribute words at 16 to 143, formats at 144 to
// 155, the blend flag at 156 and blend settings at 160 to 187. On refusal the key may be partly
// filled and must not be used.
bool RenderPipelineMTL::makeKey(const PipelineDescriptor& pipeline, int32_t colorFormat, int32_t depthFormat,
                                int32_t stencilFormat, WholeKey& key, const char** reason) {
    // Clears leftovers from a reused key. Unused attribute slots and padding bytes must be zero,
    // or equal descriptions would hash and compare as different.
    key = WholeKey();
    auto refuse = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    ProgramState* state = pipeline.programState;
    Program* program = state ? state->getProgram() : nullptr;
    if (!program) return refuse("no program");
    ShaderModule* vs = program->getVertexShader();
    ShaderModule* fs = program->getFragmentShader();
    key.vertexModule = vs;
    key.fragmentModule = fs;
    put64(key.record, 0, vs ? uint64_t(vs->getHashValue()) : 0);
    put64(key.record, 8, fs ? uint64_t(fs->getHashValue()) : 0);
    const VertexLayout& layout = *state->getVertexLayout();
    auto attributes = orderedAttributes(layout);
    // 32 words of 4 bytes fill bytes 16 to 143; one more would land on the colour format at 144.
    if (attributes.size() > kMaxKeyAttributes) return refuse("more than 32 vertex attributes");
    // The stride gets 15 bits, 16 to 30 of each attribute word; a larger one would spill into the
    // step mode in bit 31.
    if (layout.getStride() > 0x7FFF) return refuse("a vertex stride above 32767 bytes");
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const VertexLayout::Attribute& a = *attributes[i];
        if (a.offset > 0x3FF) return refuse("a vertex attribute offset above 1023 bytes");
        if (uint32_t(a.format) > 0x1F) return refuse("a vertex format the key cannot hold");
        // buildDescriptor uses this index as a subscript into the descriptor's attributes, so the
        // range has to be settled here.
        if (a.index >= zvp::MTLVertexDescriptor::kMaxAttributes) return refuse("a vertex attribute index above 30");
        // Example: normalized, format 3, offset 12, stride 20, per vertex gives 1 | 6 | 0x300 |
        // 0x140000 = 0x00140307; per instance it is 0x80140307.
        uint32_t word = (a.needToBeNormallized ? 1u : 0u) | (uint32_t(a.format) << 1) | (uint32_t(a.offset) << 6) |
                        (uint32_t(layout.getStride()) << 16) |
                        (layout.getVertexStepMode() == VertexLayout::VertexStepMode::INSTANCE ? 0x80000000u : 0u);
        put32(key.record, 16 + i * 4, word);
        // The word's 32 bits are all taken, so the index is kept beside the record and takes part
        // in the comparison but not in the hash.
        key.attributeIndices.push_back(a.index);
    }
    // An absent attachment, -1, is stored as 0xFFFFFFFF and so stays distinct from format 0.
    put32(key.record, 144, uint32_t(colorFormat));
    put32(key.record, 148, uint32_t(depthFormat));
    put32(key.record, 152, uint32_t(stencilFormat));
    const BlendDescriptor& b = pipeline.blendDescriptor;
    key.record[156] = b.blendEnabled ? 1 : 0;
    put32(key.record, 160, b.writeMask);
    put32(key.record, 164, uint32_t(b.rgbBlendOperation));
    put32(key.record, 168, uint32_t(b.alphaBlendOperation));
    put32(key.record, 172, uint32_t(b.sourceRGBBlendFactor));
    put32(key.record, 176, uint32_t(b.destinationRGBBlendFactor));
    put32(key.record, 180, uint32_t(b.sourceAlphaBlendFactor));
    put32(key.record, 184, uint32_t(b.destinationAlphaBlendFactor));
    return true;
}

void RenderPipelineMTL::getAttachmentFormat(const RenderPassDescriptor& pass) {
    // A pass without a colour attachment gives a pipeline without one.
    if (pass.usesColorAttachment)
        _colorAttachmentsFormat = pass.colorTexture ? int32_t(pass.colorTexture->getTextureFormat()) : 0;
    else
        _colorAttachmentsFormat = -1;
    // Either test alone gives both formats a value: with only the depth test on and no stencil
    // texture, the stencil format becomes 24, not -1.
    if (pass.depthTestEnabled || pass.stencilTestEnabled) {
        _depthAttachmentFormat = pass.depthTexture ? int32_t(pass.depthTexture->getTextureFormat()) : 24;
        _stencilAttachmentFormat = pass.stencilTexture ? int32_t(pass.stencilTexture->getTextureFormat()) : 24;
    } else {
        _depthAttachmentFormat = -1;
        _stencilAttachmentFormat = -1;
    }
}

// Relies on makeKey having accepted the same pipeline, which guarantees a program and attribute
// indices in range. The casts require modules made by the Metal backend.
bool RenderPipelineMTL::buildDescriptor(const PipelineDescriptor& pipeline, zvp::MTLRenderPipelineDescriptor& d) {
    Program* program = pipeline.programState->getProgram();
    auto* vs = static_cast<ShaderModuleMTL*>(program->getVertexShader());
    auto* fs = static_cast<ShaderModuleMTL*>(program->getFragmentShader());
    d.vertexFunction = vs ? vs->getMTLFunction() : nullptr;
    d.fragmentFunction = fs ? fs->getMTLFunction() : nullptr;
    const VertexLayout& layout = *pipeline.programState->getVertexLayout();
    // With a stride of 0 the vertex descriptor stays unset and the attributes are ignored.
    if (layout.getStride() != 0) {
        d.vertexDescriptor.emplace();
        d.vertexDescriptor->layouts[0].stride = layout.getStride();
        d.vertexDescriptor->layouts[0].stepFunction =
            layout.getVertexStepMode() == VertexLayout::VertexStepMode::INSTANCE
                ? zvp::MTLVertexStepFunction::PerInstance
                : zvp::MTLVertexStepFunction::PerVertex;
        for (auto& [name, a] : layout.getAttributes()) {
            zvp::MTLVertexFormat format;
            if (!toMTLVertexFormat(a.format, a.needToBeNormallized, format)) return false;
            auto& attr = d.vertexDescriptor->attributes[a.index];
            attr.format = format;
            attr.offset = a.offset;
            // Same index as layouts[0] above: one interleaved buffer feeds all the attributes.
            attr.bufferIndex = 0;
        }
    }
    if (_colorAttachmentsFormat != -1) {
        const BlendDescriptor& b = pipeline.blendDescriptor;
        auto& c = d.colorAttachments[0];
        c.pixelFormat = zvp::MTLPixelFormat(Utils::toMTLPixelFormat(PixelFormat(_colorAttachmentsFormat)));
        c.blendingEnabled = b.blendEnabled;
        c.writeMask = toMTLColorWriteMask(b.writeMask);
        c.rgbBlendOperation = zvp::MTLBlendOperation(toMTLBlendOperation(b.rgbBlendOperation));
        c.alphaBlendOperation = zvp::MTLBlendOperation(toMTLBlendOperation(b.alphaBlendOperation));
        c.sourceRGBBlendFactor = zvp::MTLBlendFactor(toMTLBlendFactor(b.sourceRGBBlendFactor));
        c.destinationRGBBlendFactor = zvp::MTLBlendFactor(toMTLBlendFactor(b.destinationRGBBlendFactor));
        c.sourceAlphaBlendFactor = zvp::MTLBlendFactor(toMTLBlendFactor(b.sourceAlphaBlendFactor));
        c.destinationAlphaBlendFactor = zvp::MTLBlendFactor(toMTLBlendFactor(b.destinationAlphaBlendFactor));
    }
    // Unlike colour, these are converted even when they are -1, so toMTLPixelFormat has to accept
    // that value.
    d.depthAttachmentPixelFormat = zvp::MTLPixelFormat(Utils::toMTLPixelFormat(PixelFormat(_depthAttachmentFormat)));
    d.stencilAttachmentPixelFormat =
        zvp::MTLPixelFormat(Utils::toMTLPixelFormat(PixelFormat(_stencilAttachmentFormat)));
    return true;
}

void RenderPipelineMTL::update(const PipelineDescriptor& pipeline, const RenderPassDescriptor& pass) {
    getAttachmentFormat(pass);
    WholeKey key;
    const char* reason = "";
    if (!makeKey(pipeline, _colorAttachmentsFormat, _depthAttachmentFormat, _stencilAttachmentFormat, key, &reason)) {
        netlib::log("Can not create renderpipeline state: %s", reason);
        _mtlRenderPipelineState.reset();
        return;
    }
    uint32_t hash = hashKey(key.record);
    // Creates the bucket if the hash is new. The reference is used until the end of the function,
    // so nothing in between may erase this entry and carry on.
    std::vector<Entry>& bucket = _mtlStateCache[hash];
    for (const Entry& e : bucket)
        if (e.key == key) {
            _mtlRenderPipelineState = e.state;
            return;
        }
    auto descriptor = std::make_shared<zvp::MTLRenderPipelineDescriptor>();
    // Dropped before building, so a failure below cannot leave the previous draw's state in place.
    _mtlRenderPipelineState.reset();
    if (!buildDescriptor(pipeline, *descriptor)) {
        netlib::log("Can not create renderpipeline state: %s", "unsupported vertex format");
        return;
    }
    _mtlRenderPipelineDescriptor = descriptor;
    std::string error = "no Metal device";
    if (_mtlDevice) _mtlRenderPipelineState = _mtlDevice->newRenderPipelineState(*descriptor, &error);
    if (!_mtlRenderPipelineState) {
        netlib::log("Can not create renderpipeline state: %s", error.c_str());
        // Removes the bucket made above if it holds nothing. The reference dangles afterwards,
        // hence the immediate return.
        if (bucket.empty()) _mtlStateCache.erase(hash);
        return;
    }
    // Only successful states are stored, so a failed description is tried again on the next
    // update.
    bucket.push_back({std::move(key), _mtlRenderPipelineState});
}

} // namespace WyxExtension::Backend
