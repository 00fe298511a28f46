/*
 * Checks how a ProgramState stores uniforms, textures and auto bindings. Most tests use a fake
 * program whose uniform records are filled in by hand, so that layouts and sizes can be chosen
 * freely, and address uniforms through hand-made locations. Values go in through the setters and
 * are read back from the state's own byte buffers, while ownership is followed through reference
 * counts. Rejected calls are seen through a running count of broken preconditions, which is
 * compared with its value just before the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "framework/backend/DeviceMTL.h"
#include "framework/backend/Precondition.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/VertexLayout.h"
#include "tests/framework/backend/BackendFixture.h"

using namespace WyxExtension::Backend;

namespace {

// A program whose uniform records are given by the test (bool vectors included, which no
// translated shader carries).
class TableProgram : public Program {
public:
    // Keyed by byte offset in the stage's uniform block, the same number a UniformLocation
    // carries.
    std::map<int, UniformInfo> vertex, fragment;
    // Size of each stage's uniform buffer in bytes. The overrun cases below are worked out from
    // the 128.
    std::size_t vertexSize = 128, fragmentSize = 64;

    TableProgram() : Program("", "") {}
    // Lookups by name or enum find nothing, as the tests build their locations themselves.
    UniformLocation getUniformLocation(const std::string&) const override { return {}; }
    UniformLocation getUniformLocation(Uniform) const override { return {}; }
    int getAttributeLocation(const std::string&) const override { return -1; }
    int getAttributeLocation(Attribute) const override { return -1; }
    int getMaxVertexLocation() const override { return -1; }
    int getMaxFragmentLocation() const override { return -1; }
    std::unordered_map<std::string, AttributeBindInfo> getActiveAttributes() const override { return {}; }
    // A stage value that is neither of the two single stages has no buffer of its own and gives 0.
    std::size_t getUniformBufferSize(ShaderStage s) const override {
        return s == ShaderStage::VERTEX ? vertexSize : s == ShaderStage::FRAGMENT ? fragmentSize : 0;
    }
    // A location without a record gives an empty UniformInfo. Tests that leave the maps empty
    // therefore get their bytes copied as they are, without widening.
    UniformInfo getActiveUniformInfo(ShaderStage s, int location) const override {
        const auto& m = s == ShaderStage::VERTEX ? vertex : fragment;
        auto it = m.find(location);
        return it == m.end() ? UniformInfo() : it->second;
    }
    const std::unordered_map<std::string, UniformInfo>& getAllActiveUniformInfo(ShaderStage) const override {
        // Static because a reference is returned; a local map would be gone by the time the caller
        // reads it.
        static const std::unordered_map<std::string, UniformInfo> none;
        return none;
    }
    ShaderModule* getVertexShader() const override { return nullptr; }
    ShaderModule* getFragmentShader() const override { return nullptr; }
};

// Builds one record. byteSize is the room the value takes in the block, padding included, so a
// vec3 has 16 and a mat3 48. basic is 0 for float, 1 for int and 2 for bool.
UniformInfo info(int location, unsigned basic, int count, unsigned byteSize, bool matrix, bool vec3) {
    UniformInfo u;
    u.location = location;
    u.bufferOffset = unsigned(location);
    u.basicType = basic;
    u.elementCount = count;
    u.byteSize = byteSize;
    u.isMatrix = matrix;
    u.widensVec3 = vec3;
    u.isArray = true;
    return u;
}

// Leaves location[1] at its default of -1, so nothing is written to the fragment buffer.
UniformLocation vertexAt(int l) {
    UniformLocation u;
    u.location[0] = l;
    u.shaderStage = ShaderStage::VERTEX;
    return u;
}

// Copies a piece out of the state's own buffer, so the result stays valid after later writes. The
// range is not checked: from + n must stay within the vertex buffer size.
std::vector<uint8_t> vertexBytes(ProgramState* s, std::size_t from, std::size_t n) {
    char* b = nullptr;
    std::size_t size = 0;
    s->getVertexUniformBuffer(&b, size);
    return std::vector<uint8_t>(b + from, b + from + n);
}

// Gives the raw memory of the values, so that expected floats and ints can be compared byte for
// byte with a uniform buffer.
template <typename T>
std::vector<uint8_t> bytesOf(std::initializer_list<T> values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

} // namespace

// Callers pass vec3 data tightly packed, 12 bytes each, while the block gives each one 16. The
// records are laid end to end from 0 to 124 in the 128-byte buffer, so a write that runs too far
// lands in a neighbour or in the last four bytes.
TEST(ProgramState, Vec3AndMat3UniformsWidenWithinBothSizes) {
    auto* program = new TableProgram();
    program->vertex[0] = info(0, 0, 1, 16, false, true);    // vec3
    program->vertex[16] = info(16, 0, 3, 48, false, true);  // vec3[3]
    program->vertex[64] = info(64, 0, 1, 48, true, true);   // mat3
    program->vertex[112] = info(112, 2, 1, 4, false, true); // bvec3
    program->vertex[116] = info(116, 1, 1, 8, false, true); // ivec3 whose record is too short
    auto* state = new ProgramState(program);
    // The state keeps its own reference, so from here on the program lives exactly as long as the
    // state.
    program->release();

    std::vector<float> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        int location;
        std::vector<uint8_t> source;
        // The window of the vertex buffer to compare: n bytes starting at offset at.
        std::size_t at, n;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"one vec3 from 12 bytes", 0, bytesOf<float>({1, 2, 3}), 0, 16, bytesOf<float>({1, 2, 3, 0})},
        {"three vec3 given two", 16, bytesOf<float>({1, 2, 3, 4, 5, 6}), 16, 48,
         bytesOf<float>({1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0})},
        {"a partial element stops at the source's end", 16, bytesOf<float>({1, 2, 3, 4}), 16, 32,
         bytesOf<float>({1, 2, 3, 0, 4, 0, 0, 0})},
        {"mat3 from 36 bytes", 64, bytesOf<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}), 64, 48,
         bytesOf<float>({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0})},
        {"bool3", 112, {1, 0, 1}, 112, 4, {1, 0, 1, 0}},
    };
    // The cases share one state, so order matters. The second leaves 4, 5, 6 at offset 32 and the
    // third supplies just the 4 there; expecting 4, 0, 0, 0 proves that the missing components are
    // cleared and not left over.
    for (const Case& c : cases) {
        state->setUniform(vertexAt(c.location), c.source.data(), c.source.size());
        EXPECT_EQ(vertexBytes(state, c.at, c.n), c.expected) << c.what;
    }
    // The scratch area is the record's size: an element that does not fit is not written.
    state->setUniform(vertexAt(116), bytesOf<int>({7, 8, 9, 10, 11, 12}).data(), 24);
    EXPECT_EQ(vertexBytes(state, 116, 8), bytesOf<int>({7, 8}));
    // The record ends at 124, so these four bytes are the first ones it does not own.
    EXPECT_EQ(vertexBytes(state, 128 - 4, 4), bytesOf<int>({0})) << "nothing past the record";
    state->release();
}

// One setUniform call serves both stages, each at its own offset: the same 8 bytes go to 8 in the
// vertex buffer and to 4 in the fragment buffer.
TEST(ProgramState, UniformsGoToTheStagesOfTheirLocationAndStayInTheBuffer) {
    auto* program = new TableProgram();
    auto* state = new ProgramState(program);
    program->release();
    UniformLocation both;
    both.location[0] = 8;
    both.location[1] = 4;
    both.shaderStage = ShaderStage::VERTEX_AND_FRAGMENT;
    float v[2] = {1.5f, 2.5f};
    state->setUniform(both, v, sizeof v);
    EXPECT_EQ(vertexBytes(state, 8, 8), bytesOf<float>({1.5f, 2.5f}));
    char* fb = nullptr;
    std::size_t fsize = 0;
    state->getFragmentUniformBuffer(&fb, fsize);
    EXPECT_EQ(fsize, 64u);
    EXPECT_EQ(0, std::memcmp(fb + 4, v, 8));

    // The counter is shared by the whole process, so only its growth says something. 100 + 29 =
    // 129 exceeds 128 and is counted, while the location -1 is skipped silently, which leaves a
    // growth of 1.
    uint64_t broken = brokenPreconditionCount();
    std::vector<uint8_t> big(200, 0xEE);
    state->setUniform(vertexAt(100), big.data(), 29); // would pass the 128-byte buffer
    state->setUniform(vertexAt(-1), big.data(), 4);   // a uniform the program lacks
    EXPECT_EQ(brokenPreconditionCount(), broken + 1);
    // The oversized write is dropped whole, not cut to fit; the first bytes at 100 are still zero.
    EXPECT_EQ(vertexBytes(state, 100, 4), bytesOf<float>({0}));
    state->setUniform(vertexAt(100), big.data(), 28); // ends exactly at the end
    EXPECT_EQ(vertexBytes(state, 124, 4), (std::vector<uint8_t>(4, 0xEE)));
    state->release();
}

// A texture starts with one reference, the test's own, and gains one for each location and stage
// where a state files it. The counts below follow from that.
TEST(ProgramState, TexturesAreRetainedPerLocation) {
    auto& b = zvt::metalBackend();
    auto* program = new TableProgram();
    auto* state = new ProgramState(program);
    program->release();
    TextureDescriptor td;
    td.width = td.height = 2;
    TextureBackend* a = b.device->newTexture(td);
    TextureBackend* t = b.device->newTexture(td);
    UniformLocation frag;
    frag.location[1] = 3;
    frag.shaderStage = ShaderStage::FRAGMENT;
    state->setTexture(frag, 0, a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Setting the same texture again must leave the count balanced, neither leaking a reference
    // nor dropping the one in use.
    state->setTexture(frag, 0, a);
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the same texture again";
    // Location 3 now holds t, so the reference to a is given back and the slot is replaced, not
    // appended.
    state->setTexture(frag, 1, t);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(t->getReferenceCount(), 2u);
    EXPECT_EQ(state->getFragmentTextureInfos().at(3).slots, std::vector<uint32_t>{1});

    UniformLocation both;
    both.location[0] = 1;
    both.location[1] = 2;
    both.shaderStage = ShaderStage::VERTEX_AND_FRAGMENT;
    // Both stages file both textures, so a goes from 1 to 3.
    state->setTextureArray(both, {4, 5}, {a, t});
    EXPECT_EQ(a->getReferenceCount(), 3u);
    uint64_t broken = brokenPreconditionCount();
    // Two slots but one texture: the call is refused and counted, and the earlier entries keep
    // their references.
    state->setTextureArray(both, {4, 5}, {a});
    EXPECT_EQ(brokenPreconditionCount(), broken + 1);
    EXPECT_EQ(a->getReferenceCount(), 3u);

    // The state holds a twice, at vertex location 1 and fragment location 2, so cloning adds two:
    // 3 + 2 = 5.
    ProgramState* copy = state->clone();
    EXPECT_EQ(a->getReferenceCount(), 5u) << "the clone's texture maps hold their own references";
    EXPECT_EQ(copy->getVertexLayout(), state->getVertexLayout());
    // The layout is one object used by both states, so a change through the clone shows in the
    // original. Uniform buffers are separate, as checked next.
    copy->getVertexLayout()->setAttribute("a_position", 0, VertexFormat::FLOAT2, 0, false);
    EXPECT_EQ(state->getVertexLayout()->getAttributes().count("a_position"), 1u) << "shared layout";
    char *mine = nullptr, *theirs = nullptr;
    std::size_t n = 0;
    state->getVertexUniformBuffer(&mine, n);
    copy->getVertexUniformBuffer(&theirs, n);
    EXPECT_NE(mine, theirs);
    copy->release();
    state->release();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(t->getReferenceCount(), 1u);
    // Drops the references that newTexture gave the test, the last ones left.
    a->release();
    t->release();
}

namespace {

// Notes each name and source it is offered and gives a fixed answer. The base class enters the
// object in the static resolver list on construction and takes it out on destruction.
struct RecordingResolver : ProgramState::AutoBindingResolver {
    std::vector<std::string> seen;
    bool answer;
    explicit RecordingResolver(bool a) : answer(a) {}
    bool resolve(ProgramState*, const std::string& name, const std::string& source) override {
        seen.push_back(name + "=" + source);
        return answer;
    }
};

} // namespace

// Resolvers are asked in the order they were created until one returns true. A state without a
// program is enough here, as no uniform gets written.
TEST(ProgramState, AutoBindingsFileTheFirstSourceAndOfferEveryOne) {
    auto* state = new ProgramState(nullptr);
    RecordingResolver first(false), second(true), third(true);
    { RecordingResolver gone(true); }
    // The resolver made in the inner scope has already left the list; otherwise this would be 4
    // and the list would hold a dangling pointer.
    EXPECT_EQ(ProgramState::getCustomAutoBindingResolvers().size(), 3u);
    state->setParameterAutoBinding("u_time", "TIME");
    // The second source does not replace the first in the map, yet it is still offered to the
    // resolvers.
    state->setParameterAutoBinding("u_time", "CLOCK");
    EXPECT_EQ(state->getAutoBindings().at("u_time"), "TIME");
    EXPECT_EQ(first.seen, (std::vector<std::string>{"u_time=TIME", "u_time=CLOCK"}));
    EXPECT_EQ(second.seen, first.seen);
    EXPECT_TRUE(third.seen.empty()) << "the second resolver answered";
    // Unlike setParameterAutoBinding, this does not file the pair.
    state->applyAutoBinding("u_other", "X");
    EXPECT_EQ(state->getAutoBindings().count("u_other"), 0u);
    char* b = nullptr;
    // Starts at 7 so that the 0 below must have been written by the call.
    std::size_t n = 7;
    state->getVertexUniformBuffer(&b, n);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(n, 0u);
    state->release();
}
