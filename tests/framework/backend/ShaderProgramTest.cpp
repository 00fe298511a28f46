/*
 * Follows one pair of shaders from text to program: a module translates its text and reflects the
 * inputs and uniforms, the shader cache shares modules by stage and text, and a program merges the
 * locations of its two modules. The expected offsets come from Metal's layout rules applied to the
 * two sources at the top. The cache keeps a reference to each module it hands out and adds none
 * for the caller, so module pointers taken from it are valid only until the next cleanup, unless a
 * program holds them too.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ShaderCache.h"
#include "framework/backend/ShaderModuleMTL.h"
#include "platform/metal/Metal.h"
#include "tests/framework/backend/BackendFixture.h"

using namespace WyxExtension::Backend;

namespace {

// The attributes get 0, 1 and 2 in the order declared here, and the block holds the mat4 followed
// by the vec3. Reordering the declarations changes the numbers expected below.
const char* kProgramVertex =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "uniform vec3 u_shared;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color * vec4(u_shared, a_texCoord.x); }\n";
// u_shared is declared in both stages but sits at 0 here and at 64 in the vertex block.
// u_textColor follows at 16, for a block of 32 bytes; the sampler takes no room in it.
const char* kProgramFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec4 v_color;\n"
    "uniform vec3 u_shared;\n"
    "uniform vec4 u_textColor;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = v_color * u_textColor * texture2D(u_texture, vec2(u_shared.x)); }\n";

} // namespace

// Builds the modules directly, without the cache, and checks the lookups by name, by enum and by
// location against each other.
TEST(ShaderModule, ReflectsInputsUniformsTexturesAndBuiltinSlots) {
    auto gpu = zvt::metalBackend().gpu;
    ShaderModuleMTL vs(gpu, ShaderStage::VERTEX, kProgramVertex);
    ASSERT_TRUE(vs.getMTLFunction());
    EXPECT_EQ(vs.getMTLFunction()->name(), "xlatMtlMain1");
    EXPECT_EQ(vs.getMTLFunction()->functionType(), zvp::MTLFunctionType::Vertex);
    EXPECT_EQ(vs.getAttributeLocation(Attribute::POSITION), 0);
    EXPECT_EQ(vs.getAttributeLocation(Attribute::TEXCOORD), 1);
    EXPECT_EQ(vs.getAttributeLocation(Attribute::COLOR), 2);
    EXPECT_EQ(vs.getAttributeLocation(Attribute::UNUSED_3), -1);
    EXPECT_EQ(vs.getAttributeLocation("a_missing"), -1);
    // u_MVPMatrix at 0 (64 bytes), u_shared at 64; the block is 80 bytes.
    EXPECT_EQ(vs.getUniformBufferSize(), 80);
    const UniformInfo& mvp = vs.getActiveUniformInfos().at("u_MVPMatrix");
    EXPECT_EQ(mvp.byteSize, 64u);
    EXPECT_TRUE(mvp.isMatrix);
    EXPECT_FALSE(mvp.widensVec3);
    EXPECT_EQ(mvp.elementCount, 1);
    EXPECT_TRUE(mvp.isArray);
    const UniformInfo& shared = vs.getActiveUniformInfosByLocation().at(64);
    // A vec3 fills 16 bytes in the block although it has 12 bytes of data; widensVec3 marks that
    // difference for the code that copies values in.
    EXPECT_EQ(shared.byteSize, 16u);
    EXPECT_TRUE(shared.widensVec3);
    EXPECT_FALSE(shared.isMatrix);
    // One past the highest location, 64 + 1, and not the highest location itself.
    EXPECT_EQ(vs.getMaxLocation(), 65);
    EXPECT_EQ(vs.getUniformLocation(Uniform::MVP_MATRIX), 0);

    ShaderModuleMTL fs(gpu, ShaderStage::FRAGMENT, kProgramFragment);
    ASSERT_TRUE(fs.getMTLFunction());
    EXPECT_EQ(fs.getMTLFunction()->name(), "xlatMtlMain2");
    // For a texture the number is a binding index, for a plain uniform a byte offset. u_texture
    // and u_shared both have 0 here without a clash.
    EXPECT_EQ(fs.getUniformLocation(Uniform::TEXTURE), 0) << "binding index";
    EXPECT_EQ(fs.getUniformLocation(Uniform::TEXT_COLOR), 16);
    EXPECT_EQ(fs.getUniformLocation(Uniform::MVP_MATRIX), -1);
    const UniformInfo& tex = fs.getActiveUniformInfos().at("u_texture");
    EXPECT_FALSE(tex.isArray);
    EXPECT_EQ(tex.byteSize, 0u);
    EXPECT_EQ(fs.getActiveUniformInfosByLocation().count(0), 1u)
        << "only u_shared sits at 0; textures are not by location";
}

// Neither failure throws: the module exists and reports the problem through a null function, so
// callers have to check getMTLFunction() before using it.
TEST(ShaderModule, AShaderThatCannotBeTranslatedHasNoFunction) {
    auto gpu = zvt::metalBackend().gpu;
    ShaderModuleMTL broken(gpu, ShaderStage::VERTEX, "void main() { gl_Position = undefined_thing; }\n");
    EXPECT_FALSE(broken.getMTLFunction());
    // Translation needs no device, only the making of the function does, so the attribute table is
    // still filled.
    ShaderModuleMTL noDevice(nullptr, ShaderStage::VERTEX, kProgramVertex);
    EXPECT_FALSE(noDevice.getMTLFunction());
    EXPECT_EQ(noDevice.getAttributeLocation("a_color"), 2) << "reflection stays";
}

// Compares module pointers and reference counts to show what the cache key consists of and when an
// entry may go.
TEST(ShaderCache, ModulesAreSharedByStageAndWholeText) {
    zvt::metalBackend();
    ShaderModule* v1 = ShaderCache::newVertexShaderModule(kProgramVertex);
    ShaderModule* v2 = ShaderCache::newShaderModule(ShaderStage::VERTEX, kProgramVertex);
    EXPECT_EQ(v1, v2);
    // The single reference is the cache's own. Callers that want to keep the module must retain
    // it, and must not release what they did not retain.
    EXPECT_EQ(v1->getReferenceCount(), 1u) << "no reference added for the caller";
    EXPECT_NE(v1->getHashValue(), 0u);
    // The same text as the other stage is a module of its own.
    ShaderModule* asFragment = ShaderCache::newFragmentShaderModule(kProgramVertex);
    EXPECT_NE(asFragment, v1);
    EXPECT_EQ(asFragment->getShaderStage(), ShaderStage::FRAGMENT);
    EXPECT_NE(asFragment->getHashValue(), v1->getHashValue());

    // Identical texts of a program still get two modules: the fragment text gets a prefix.
    Program* same = zvt::metalBackend().device->newProgram(kProgramFragment, kProgramFragment);
    EXPECT_NE(same->getVertexShader(), same->getFragmentShader());
    ShaderModule* prefixed = same->getFragmentShader();
    // One reference from the cache and one from the program.
    EXPECT_EQ(prefixed->getReferenceCount(), 2u);

    // Drops modules that only the cache refers to. v1, v2 and asFragment may dangle after this
    // line and are not used again.
    ShaderCache::removeUnusedShader();
    // A reference to the live map, so the last check sees the effect of the second cleanup.
    auto& cached = ShaderCache::getCachedShaders();
    EXPECT_EQ(cached.count({ShaderStage::VERTEX, kProgramVertex}), 0u) << "only the cache held it";
    // The key is the text after the prefix was added, so looking up the bare fragment text would
    // miss this entry.
    EXPECT_EQ(cached.count({ShaderStage::FRAGMENT, std::string("#define METAL\n") + kProgramFragment}), 1u);
    // Gives back the program's hold on its modules, which makes them removable in the next
    // cleanup.
    same->release();
    ShaderCache::removeUnusedShader();
    EXPECT_EQ(cached.count({ShaderStage::FRAGMENT, std::string("#define METAL\n") + kProgramFragment}), 0u);
}

// A combined location carries the vertex offset in index 0 and the fragment offset in 1, plus the
// stages where the name was found.
TEST(Program, LocationsCombineBothStages) {
    Program* p = zvt::metalBackend().device->newProgram(kProgramVertex, kProgramFragment);
    struct Case {
        const char* name;
        int vertex, fragment;
        ShaderStage stage;
    } cases[] = {
        {"u_MVPMatrix", 0, -1, ShaderStage::VERTEX},
        {"u_textColor", -1, 16, ShaderStage::FRAGMENT},
        {"u_shared", 64, 0, ShaderStage::VERTEX_AND_FRAGMENT},
        {"u_unknown", -1, -1, ShaderStage::FRAGMENT},
    };
    for (const Case& c : cases) {
        UniformLocation u = p->getUniformLocation(c.name);
        EXPECT_EQ(u.location[0], c.vertex) << c.name;
        EXPECT_EQ(u.location[1], c.fragment) << c.name;
        EXPECT_EQ(u.shaderStage, c.stage) << c.name;
    }
    EXPECT_EQ(p->getUniformLocation(Uniform::TEXTURE).location[1], 0);
    EXPECT_EQ(p->getAttributeLocation("a_texCoord"), 1);
    EXPECT_EQ(p->getActiveAttributes().size(), 3u);
    EXPECT_EQ(p->getUniformBufferSize(ShaderStage::VERTEX), 80u);
    EXPECT_EQ(p->getUniformBufferSize(ShaderStage::FRAGMENT), 32u);
    // Sizes and records belong to a single stage; asking for both at once gives 0 or an empty
    // record, not a sum.
    EXPECT_EQ(p->getUniformBufferSize(ShaderStage::VERTEX_AND_FRAGMENT), 0u);
    EXPECT_TRUE(p->getActiveUniformInfo(ShaderStage::FRAGMENT, 16).widensVec3 == false);
    EXPECT_EQ(p->getActiveUniformInfo(ShaderStage::FRAGMENT, 16).byteSize, 16u);
    // Byte 5 lies inside u_shared, which covers 0 to 15, but a lookup matches only the offset
    // where a uniform starts.
    EXPECT_EQ(p->getActiveUniformInfo(ShaderStage::FRAGMENT, 5).byteSize, 0u) << "no record: an empty one";
    EXPECT_EQ(p->getActiveUniformInfo(ShaderStage::VERTEX_AND_FRAGMENT, 0).byteSize, 0u);
    EXPECT_TRUE(p->getAllActiveUniformInfo(ShaderStage(7)).empty());
    EXPECT_EQ(p->getMaxVertexLocation(), 65);
    // A program made from given texts reports 30, the value just after the built-in types 0 to 29.
    EXPECT_EQ(p->getProgramType(), 30);
    p->release();
}

// A UniformLocation is its own hash functor. The fragment location is shifted by 8, the vertex
// location by 4, and the stage fills the low bits: 768 + 32 + 2 = 802 for this one.
TEST(UniformLocation, HashAndEquality) {
    UniformLocation a;
    a.location[0] = 2;
    a.location[1] = 3;
    a.shaderStage = ShaderStage::VERTEX_AND_FRAGMENT;
    EXPECT_EQ(a(a), std::size_t((3 << 8) | (2 << 4) | 2));
    UniformLocation neg; // (-1, -1, 0): the shifts sign-extend
    // Both -1 values set all bits from the fourth upwards, and stage 0 leaves the low four clear.
    EXPECT_EQ(neg(neg), ~std::size_t(0) << 4);
    UniformLocation b = a;
    EXPECT_TRUE(a == b);
    // Equal offsets are not enough, the stage counts as well.
    b.shaderStage = ShaderStage::FRAGMENT;
    EXPECT_FALSE(a == b);
}
