/*
 * Checks how the Metal backend turns pipeline and depth-stencil descriptions into Metal states.
 * PipelineFixture supplies a program, a vertex layout and a pipeline; each update() call looks up
 * or builds a state, which the tests then compare by identity and inspect through its descriptor.
 * Much of the work concerns the cache key: equal descriptions share a state, differing ones must
 * not, even when their hashes agree, and a layout that the key cannot hold yields no state. The
 * remaining tests cover the conversion of write masks, compare functions and stencil settings.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "framework/backend/DepthStencilStateMTL.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/RenderPipelineMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/VertexLayout.h"
#include "platform/metal/Metal.h"
#include "tests/framework/backend/BackendFixture.h"

using namespace WyxExtension::Backend;

namespace {

// The attribute names here must match those given to setAttribute in the fixture, which ties the
// layout to the shader by name.
const char* kPipelineVertex =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color; }\n";
const char* kPipelineFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";

// Holds one reference to each object and gives them up in reverse order of creation. Tests change
// the layout through the state, so each makes its own fixture to start from a valid one.
struct PipelineFixture {
    Program* program;
    ProgramState* state;
    RenderPipelineMTL* pipeline;
    PipelineFixture() {
        auto& b = zvt::metalBackend();
        program = b.device->newProgram(kPipelineVertex, kPipelineFragment);
        state = new ProgramState(program);
        // One vertex is 16 bytes: three floats take 12, and the four colour bytes start at offset
        // 12. The final true asks for normalised values, seen later as UChar4Normalized.
        state->getVertexLayout()->setAttribute("a_position", 0, VertexFormat::FLOAT3, 0, false);
        state->getVertexLayout()->setAttribute("a_color", 1, VertexFormat::UBYTE4, 12, true);
        state->getVertexLayout()->setLayout(16);
        pipeline = static_cast<RenderPipelineMTL*>(b.device->newRenderPipeline());
    }
    ~PipelineFixture() {
        pipeline->release();
        state->release();
        program->release();
    }
    // The descriptor refers to the fixture's state by pointer, so a layout changed later is seen
    // by the next update. It must not outlive the fixture.
    PipelineDescriptor descriptor() const {
        PipelineDescriptor d;
        d.programState = state;
        return d;
    }
};

} // namespace

TEST(RenderPipeline, EqualDescriptionsShareOneStateAndChangesBuildAnother) {
    PipelineFixture f;
    auto gpu = zvt::metalBackend().gpu;
    RenderPassDescriptor pass;
    // The GPU is shared with other tests, so its counter is compared with this starting value and
    // never with a fixed number.
    uint64_t built = gpu->createdPipelineStates();
    f.pipeline->update(f.descriptor(), pass);
    auto first = f.pipeline->getMTLRenderPipelineState();
    ASSERT_TRUE(first);
    // A fresh descriptor with equal contents has to find the same state, so the match is made on
    // contents and not on the descriptor's address.
    f.pipeline->update(f.descriptor(), pass);
    EXPECT_EQ(f.pipeline->getMTLRenderPipelineState(), first);
    EXPECT_EQ(gpu->createdPipelineStates(), built + 1);

    PipelineDescriptor blended = f.descriptor();
    blended.blendDescriptor.blendEnabled = true;
    blended.blendDescriptor.sourceRGBBlendFactor = BlendFactor::SRC_ALPHA;
    blended.blendDescriptor.destinationRGBBlendFactor = BlendFactor::ONE_MINUS_SRC_ALPHA;
    f.pipeline->update(blended, pass);
    auto second = f.pipeline->getMTLRenderPipelineState();
    EXPECT_NE(second, first);
    const auto& c = second->descriptor().colorAttachments[0];
    EXPECT_TRUE(c.blendingEnabled);
    EXPECT_EQ(c.sourceRGBBlendFactor, zvp::MTLBlendFactor::SourceAlpha);
    EXPECT_EQ(c.destinationRGBBlendFactor, zvp::MTLBlendFactor::OneMinusSourceAlpha);
    EXPECT_EQ(c.pixelFormat, zvp::MTLPixelFormat::BGRA8Unorm);
    // Returning to the first description must not build anything: the count stays at two above the
    // start, one for each distinct description.
    f.pipeline->update(f.descriptor(), pass);
    EXPECT_EQ(f.pipeline->getMTLRenderPipelineState(), first) << "switching back reuses the first";
    EXPECT_EQ(gpu->createdPipelineStates(), built + 2);

    const auto& vd = first->descriptor().vertexDescriptor;
    ASSERT_TRUE(vd);
    EXPECT_EQ(vd->layouts[0].stride, 16u);
    EXPECT_EQ(vd->attributes[0].format, zvp::MTLVertexFormat::Float3);
    EXPECT_EQ(vd->attributes[1].format, zvp::MTLVertexFormat::UChar4Normalized);
    EXPECT_EQ(vd->attributes[1].offset, 12u);
    EXPECT_EQ(first->descriptor().vertexFunction->name(), "xlatMtlMain1");
    EXPECT_EQ(first->descriptor().depthAttachmentPixelFormat, zvp::MTLPixelFormat::Invalid);

    RenderPassDescriptor depth;
    // The depth test alone brings in both attachments, because the Metal format used holds depth
    // and stencil together.
    depth.depthTestEnabled = true;
    f.pipeline->update(f.descriptor(), depth);
    EXPECT_EQ(f.pipeline->getDepthAttachmentFormat(), 24);
    EXPECT_EQ(f.pipeline->getStencilAttachmentFormat(), 24);
    EXPECT_EQ(f.pipeline->getMTLRenderPipelineState()->descriptor().depthAttachmentPixelFormat,
              zvp::MTLPixelFormat::Depth32Float_Stencil8);

    RenderPassDescriptor noColour;
    // Without a colour attachment the format is reported as -1 and reaches Metal as Invalid.
    noColour.usesColorAttachment = false;
    f.pipeline->update(f.descriptor(), noColour);
    EXPECT_EQ(f.pipeline->getColorAttachmentFormat(), -1);
    EXPECT_EQ(f.pipeline->getMTLRenderPipelineState()->descriptor().colorAttachments[0].pixelFormat,
              zvp::MTLPixelFormat::Invalid);
}

TEST(RenderPipeline, TheAttributeIndexIsPartOfTheKey) {
    PipelineFixture f;
    RenderPassDescriptor pass;
    f.pipeline->update(f.descriptor(), pass);
    auto first = f.pipeline->getMTLRenderPipelineState();
    // Only the indices differ: the 192-byte records are equal, the states must not be.
    f.state->getVertexLayout()->setAttribute("a_position", 1, VertexFormat::FLOAT3, 0, false);
    // Setting a known name again replaces its entry, so the two attributes swap indices while
    // formats and offsets stay as they were. If the key left out the indices, the first state
    // would be returned and would feed positions to the colour input.
    f.state->getVertexLayout()->setAttribute("a_color", 0, VertexFormat::UBYTE4, 12, true);
    f.pipeline->update(f.descriptor(), pass);
    auto swapped = f.pipeline->getMTLRenderPipelineState();
    ASSERT_TRUE(swapped);
    EXPECT_NE(swapped, first);
    EXPECT_EQ(swapped->descriptor().vertexDescriptor->attributes[1].format, zvp::MTLVertexFormat::Float3);
    EXPECT_EQ(f.pipeline->getCachedStateCount(), 2u);
}

TEST(RenderPipeline, ColliddingHashesNeverShareAState) {
    PipelineFixture f;
    // Search two layouts (stride and one offset) whose records hash alike.
    std::unordered_map<uint32_t, std::pair<std::size_t, std::size_t>> seen;
    std::pair<std::size_t, std::size_t> a{0, 0}, b{0, 0};
    bool found = false;
    RenderPipelineMTL::WholeKey key;
    // The bounds stay just inside what the key accepts, stride below 32768 and offset below 1024.
    // That gives over eight million layouts, while an evenly spread 32-bit hash is likely to
    // repeat after some 77,000.
    for (std::size_t stride = 16; stride < 32768 && !found; ++stride)
        for (std::size_t offset = 0; offset < 1024 && !found; offset += 4) {
            f.state->getVertexLayout()->setAttribute("a_color", 1, VertexFormat::UBYTE4, offset, true);
            f.state->getVertexLayout()->setLayout(stride);
            // The other arguments stay fixed, so the layout alone changes the record being hashed.
            ASSERT_TRUE(RenderPipelineMTL::makeKey(f.descriptor(), 0, -1, -1, key, nullptr));
            uint32_t h = RenderPipelineMTL::hashKey(key.record);
            // emplace leaves an existing entry alone, so on a repeated hash the iterator still
            // points at the earlier layout, which becomes the first of the pair.
            auto [it, inserted] = seen.emplace(h, std::make_pair(stride, offset));
            if (!inserted) a = it->second, b = {stride, offset}, found = true;
        }
    ASSERT_TRUE(found);
    RenderPassDescriptor pass;
    auto build = [&](std::pair<std::size_t, std::size_t> layout) {
        f.state->getVertexLayout()->setAttribute("a_color", 1, VertexFormat::UBYTE4, layout.second, true);
        f.state->getVertexLayout()->setLayout(layout.first);
        f.pipeline->update(f.descriptor(), pass);
        return f.pipeline->getMTLRenderPipelineState();
    };
    // The first layout is built before the second, so the second lookup meets an entry with the
    // same hash and has to compare the whole key to reject it.
    auto sa = build(a), sb = build(b);
    ASSERT_TRUE(sa);
    ASSERT_TRUE(sb);
    EXPECT_NE(sa, sb);
    // Being a different object is not enough: the state must also have been built from its own
    // layout.
    EXPECT_EQ(sb->descriptor().vertexDescriptor->layouts[0].stride, b.first);
    EXPECT_EQ(build(a), sa) << "each keeps its own entry";
}

TEST(RenderPipeline, LayoutsTheKeyCannotHoldAreRefused) {
    // Each case spoils one aspect of a valid layout. The lambdas capture nothing, which lets them
    // be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*spoil)(VertexLayout&);
    } cases[] = {
        {"offset 1024", [](VertexLayout& l) { l.setAttribute("a_color", 1, VertexFormat::FLOAT4, 1024, false); }},
        {"stride 32768", [](VertexLayout& l) { l.setLayout(32768); }},
        {"index 31", [](VertexLayout& l) { l.setAttribute("a_color", 31, VertexFormat::FLOAT4, 0, false); }},
        {"33 attributes",
         [](VertexLayout& l) {
             // The names differ, so each call adds an entry to the two already there. Taking i
             // modulo 30 keeps the index at 29 or below, so the refusal comes from the number of
             // attributes and not from an index.
             for (int i = 0; i < 33; ++i)
                 l.setAttribute("extra" + std::to_string(i), i % 30, VertexFormat::FLOAT, 0, false);
         }},
    };
    for (const Case& c : cases) {
        PipelineFixture f;
        c.spoil(*f.state->getVertexLayout());
        f.pipeline->update(f.descriptor(), RenderPassDescriptor());
        EXPECT_FALSE(f.pipeline->getMTLRenderPipelineState()) << c.what;
        // A refused layout leaves no entry behind, not even an empty one.
        EXPECT_EQ(f.pipeline->getCachedStateCount(), 0u) << c.what;
    }
    VertexLayout layout;
    // This index is dropped by setAttribute itself, unlike 31 above, which enters the layout and
    // is refused at update.
    layout.setAttribute("ignored", std::size_t(-1), VertexFormat::FLOAT, 0, false);
    EXPECT_TRUE(layout.getAttributes().empty());
    PipelineFixture f;
    // The attributes are still listed in the layout, but a stride of 0 makes the pipeline build a
    // state without a vertex descriptor.
    f.state->getVertexLayout()->setLayout(0);
    f.pipeline->update(f.descriptor(), RenderPassDescriptor());
    ASSERT_TRUE(f.pipeline->getMTLRenderPipelineState());
    EXPECT_FALSE(f.pipeline->getMTLRenderPipelineState()->descriptor().vertexDescriptor) << "stride 0: no attributes";
}

TEST(RenderPipeline, WriteMasksOrTheirChannels) {
    // Metal numbers the channels in the opposite order, so bit 1 becomes 8 and bit 8 becomes 1. A
    // mask of 3 gives 8 + 4 = 12, and 0x1F gives 15 because the bit above the four channels is
    // ignored.
    struct Case {
        uint32_t mask, metal;
    } cases[] = {{0, 0}, {1, 8}, {2, 4}, {4, 2}, {8, 1}, {3, 12}, {7, 14}, {15, 15}, {0x1F, 15}};
    for (const Case& c : cases) EXPECT_EQ(RenderPipelineMTL::toMTLColorWriteMask(c.mask), c.metal) << c.mask;
}

TEST(DepthStencilState, BuildsAMetalStateOnlyForATestOrDepthWriting) {
    auto gpu = zvt::metalBackend().gpu;
    DepthStencilDescriptor none;
    EXPECT_FALSE(DepthStencilStateMTL(gpu, none).getMTLDepthStencilState());

    DepthStencilDescriptor writeOnly;
    writeOnly.depthWriteEnabled = true;
    // LESS is set but the depth test is off, so the state must compare with Always: using LESS
    // would keep some fragments from writing their depth.
    writeOnly.depthCompareFunction = CompareFunction::LESS;
    DepthStencilStateMTL w(gpu, writeOnly);
    ASSERT_TRUE(w.getMTLDepthStencilState());
    EXPECT_EQ(w.getMTLDepthStencilState()->descriptor().depthCompareFunction, zvp::MTLCompareFunction::Always)
        << "no test: always";

    DepthStencilDescriptor stencil;
    stencil.stencilTestEnabled = true;
    stencil.depthTestEnabled = true;
    stencil.depthCompareFunction = CompareFunction::GREATER_EQUAL;
    stencil.frontFaceStencil.stencilCompareFunction = CompareFunction::NOT_EQUAL;
    stencil.frontFaceStencil.depthStencilPassOperation = StencilOperation::INVERT;
    stencil.frontFaceStencil.readMask = 0xF0;
    // Copied once the front face is complete, so both faces agree. Changing just the back write
    // mask below must then be enough to make them unequal.
    stencil.backFaceStencil = stencil.frontFaceStencil;
    DepthStencilStateMTL s(gpu, stencil);
    EXPECT_TRUE(s.isBackFrontStencilEqual());
    const auto& md = s.getMTLDepthStencilState()->descriptor();
    EXPECT_EQ(md.depthCompareFunction, zvp::MTLCompareFunction::GreaterEqual);
    ASSERT_TRUE(md.frontFaceStencil);
    EXPECT_EQ(md.frontFaceStencil->stencilCompareFunction, zvp::MTLCompareFunction::NotEqual);
    EXPECT_EQ(md.frontFaceStencil->depthStencilPassOperation, zvp::MTLStencilOperation::Invert);
    EXPECT_EQ(md.frontFaceStencil->readMask, 0xF0u);
    stencil.backFaceStencil.writeMask = 1;
    EXPECT_FALSE(DepthStencilStateMTL(gpu, stencil).isBackFrontStencilEqual());

    // The two arrays are paired by position. The backend's order differs from Metal's, so a plain
    // cast would not do: EQUAL maps to 2 and GREATER_EQUAL to 6.
    const CompareFunction fns[] = {
        CompareFunction::NEVER,         CompareFunction::LESS,  CompareFunction::LESS_EQUAL, CompareFunction::GREATER,
        CompareFunction::GREATER_EQUAL, CompareFunction::EQUAL, CompareFunction::NOT_EQUAL,  CompareFunction::ALWAYS};
    const uint32_t metal[] = {0, 1, 3, 4, 6, 2, 5, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(DepthStencilStateMTL::toMTLCompareFunction(fns[i]), metal[i]);
}
