/*
 * Tests the translation of GLSL ES text to Metal source, with stage 0 for vertex and 1 for
 * fragment. Three results are held against each other: the reflection lists, the intermediate
 * SPIR-V, which the SPIRV-Tools validator checks, and the Metal text, whose struct offsets are
 * worked out separately. The cases go from block layout and index assignment over awkward names
 * and array sizes to rejected input, and end with a run over the built-in shader texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <spirv-tools/libspirv.h>

#include "framework/backend/BuiltinShaders.h"
#include "framework/backend/translator/GLSLToMSL.h"
#include "tests/framework/backend/MetalStructLayout.h"

using namespace WyxExtension::Backend;

namespace {

// The intermediate module must be valid SPIR-V (with scalar block layout, which lets the
// block carry Metal's strides).
std::string validate(const std::vector<uint32_t>& words) {
    // Returns an empty string for a valid module and the validator's message otherwise, so a
    // failed EXPECT_EQ against "" prints the reason.
    spv_context ctx = spvContextCreate(SPV_ENV_VULKAN_1_0);
    spv_validator_options opts = spvValidatorOptionsCreate();
    // Without this option the rules for uniform blocks ask for array strides in multiples of 16,
    // and the tightly packed float arrays with their stride of 4 would be refused.
    spvValidatorOptionsSetScalarBlockLayout(opts, true);
    // Only points at the caller's words, nothing is copied, so the vector must stay alive and
    // unchanged until validation is done.
    spv_const_binary_t binary{words.data(), words.size()};
    spv_diagnostic diag = nullptr;
    spv_result_t r = spvValidateWithOptions(ctx, opts, &binary, &diag);
    // The message is copied into a string before the diagnostic that owns it is destroyed. A
    // failure without a message still gives text, so it cannot pass for success.
    std::string text = r == SPV_SUCCESS ? "" : (diag && diag->error ? diag->error : "invalid");
    spvDiagnosticDestroy(diag);
    spvValidatorOptionsDestroy(opts);
    spvContextDestroy(ctx);
    return text;
}

// Small and large types alternate so that alignment gaps appear: the vec3 after a float has to
// skip to 16, and the mat3 after the float array from 52 to 64.
const char* kLayoutShader =
    "attribute vec4 a_position;\n"
    "uniform float u_f;\n"
    "uniform vec3 u_v3;\n"
    "uniform vec2 u_v2;\n"
    "uniform float u_fa[3];\n"
    "uniform mat3 u_m3;\n"
    "uniform vec3 u_v3a[2];\n"
    "uniform mat2 u_m2;\n"
    "uniform ivec3 u_i3;\n"
    "uniform mat3 u_m3a[2];\n"
    "uniform float u_last;\n"
    "void main() {\n"
    "    vec3 v = u_m3 * u_v3 + u_v3a[1] + u_m3a[1] * vec3(u_i3);\n"
    "    gl_Position = a_position * u_f + vec4(v, u_fa[2] + u_last) + vec4(u_m2 * u_v2, 0.0, 0.0);\n"
    "}\n";

} // namespace

// Worked through: u_v2 ends at 40, where u_fa[3] starts and takes 12 bytes. u_m3 takes 48 from 64,
// u_v3a 32 from 112, u_m2 16 from 144, u_i3 16 from 160 and u_m3a 96 from 176, which puts u_last
// at 272.
TEST(GLSLToMSL, UniformsSitAtMetalsNaturalOffsets) {
    GLSLTranslation t = translateGLSLToMSL(0, kLayoutShader);
    ASSERT_TRUE(t.ok) << t.error;
    struct Expect {
        const char* name;
        // mat is 1 for anything that is not a matrix, and array is 0 for anything that is not an
        // array, so an array of one element stays distinct from a plain value.
        int offset, vec, mat, array;
    } expected[] = {
        {"u_f", 0, 1, 1, 0},     {"u_v3", 16, 3, 1, 0},    {"u_v2", 32, 2, 1, 0},  {"u_fa", 40, 1, 1, 3},
        {"u_m3", 64, 3, 3, 0},   {"u_v3a", 112, 3, 1, 2},  {"u_m2", 144, 2, 2, 0}, {"u_i3", 160, 3, 1, 0},
        {"u_m3a", 176, 3, 3, 2}, {"u_last", 272, 1, 1, 0},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(t.uniforms.size(), std::size(expected));
    std::vector<int> offsets;
    for (std::size_t i = 0; i < t.uniforms.size(); ++i) {
        EXPECT_EQ(t.uniforms[i].name, expected[i].name);
        EXPECT_EQ(t.uniforms[i].location, expected[i].offset) << expected[i].name;
        EXPECT_EQ(t.uniforms[i].vectorSize, expected[i].vec) << expected[i].name;
        EXPECT_EQ(t.uniforms[i].matrixSize, expected[i].mat) << expected[i].name;
        EXPECT_EQ(t.uniforms[i].arraySize, expected[i].array) << expected[i].name;
        offsets.push_back(t.uniforms[i].location);
    }
    EXPECT_EQ(t.uniforms[7].basicType, 1) << "int";
    // The last float ends at 276, and the next multiple of 16 is 288.
    EXPECT_EQ(t.uniformTotalSize, 288u) << "rounded to the block's 16-byte alignment";
    // Recomputes the offsets from the struct in the generated source. Reflection that disagreed
    // with it would send values to the wrong bytes.
    EXPECT_EQ(zvt::metalStructOffsets(t.metalSource), offsets) << t.metalSource;
    EXPECT_EQ(validate(t.spirv), "");
    // The uniform block is bound at buffer index 1, which code that sets the buffers has to match.
    EXPECT_NE(t.metalSource.find("[[buffer(1)]]"), std::string::npos);
    EXPECT_NE(t.metalSource.find("vertex "), std::string::npos);
    EXPECT_NE(t.metalSource.find(" xlatMtlMain1("), std::string::npos);
}

// Indices follow declaration order and step by the number of slots a declaration takes, not by
// one. Varyings are the exception, as the two stages are translated apart and must still agree.
TEST(GLSLToMSL, InputsTexturesAndVaryingsGetStableIndices) {
    const char* vs =
        "attribute vec2 a_texCoord;\n"
        "attribute mat2 a_pair;\n"
        "attribute vec4 a_position;\n"
        "varying vec2 v_b;\n"
        "varying vec4 v_a;\n"
        "void main() { v_b = a_texCoord * a_pair; v_a = a_position; gl_Position = a_position; }\n";
    const char* fs =
        "precision mediump float;\n"
        "varying vec4 v_a;\n"
        "varying vec2 v_b;\n"
        "uniform sampler2D u_first;\n"
        "uniform samplerCube u_env;\n"
        "uniform sampler2D u_more[2];\n"
        "uniform sampler2D u_last;\n"
        "void main() { gl_FragColor = v_a * texture2D(u_first, v_b) * textureCube(u_env, v_a.xyz)\n"
        "    * texture2D(u_more[1], v_b) * texture2D(u_last, v_b); }\n";
    GLSLTranslation v = translateGLSLToMSL(0, vs);
    ASSERT_TRUE(v.ok) << v.error;
    ASSERT_EQ(v.inputs.size(), 3u);
    EXPECT_EQ(v.inputs[0].location, 0);
    EXPECT_EQ(v.inputs[1].location, 1);
    // a_texCoord takes 0 and a_pair takes 1 and 2, one slot per column, so a_position comes at 3.
    EXPECT_EQ(v.inputs[2].location, 3) << "a mat2 takes two attribute slots";
    EXPECT_NE(v.metalSource.find("a_position [[attribute(3)]]"), std::string::npos) << v.metalSource;
    GLSLTranslation f = translateGLSLToMSL(1, fs);
    ASSERT_TRUE(f.ok) << f.error;
    // The array counts as one entry here but takes two bindings: u_first 0, u_env 1, u_more 2 and
    // 3, u_last 4.
    ASSERT_EQ(f.textures.size(), 4u);
    EXPECT_EQ(f.textures[1].location, 1);
    EXPECT_EQ(f.textures[2].arraySize, 2);
    EXPECT_EQ(f.textures[3].location, 4) << "after the two of the array";
    EXPECT_NE(f.metalSource.find("[[texture(4)]]"), std::string::npos);
    EXPECT_NE(f.metalSource.find("[[sampler(1)]]"), std::string::npos);
    // Samplers are bound on their own and add nothing to the uniform block.
    EXPECT_EQ(f.uniformTotalSize, 0u);
    // Declared in different orders, the varyings still meet at the same locations.
    for (const char* decl : {"v_a [[user(locn0)]]", "v_b [[user(locn1)]]"}) {
        EXPECT_NE(v.metalSource.find(decl), std::string::npos) << decl;
        EXPECT_NE(f.metalSource.find(decl), std::string::npos) << decl;
    }
    EXPECT_EQ(validate(v.spirv), "");
    EXPECT_EQ(validate(f.spirv), "");
}

// filter, sample and texture are fine as identifiers in the input language but clash with newer
// GLSL, so they have to be renamed on the way. The array size needs the macro expanded first: 2 *
// 3 + 1 = 7.
TEST(GLSLToMSL, WordsTheLaterLanguageReservesAndSizeExpressions) {
    const char* fs =
        "precision mediump float;\n"
        "#define COUNT 2\n"
        "uniform float filter[COUNT * 3 + 1];\n"
        "uniform sampler2D texture;\n"
        "void main() { vec4 sample = texture2D(texture, vec2(filter[6])); gl_FragColor = sample; }\n";
    GLSLTranslation t = translateGLSLToMSL(1, fs);
    ASSERT_TRUE(t.ok) << t.error;
    ASSERT_EQ(t.uniforms.size(), 1u);
    EXPECT_EQ(t.uniforms[0].name, "filter") << "reflection keeps the shader's own names";
    EXPECT_EQ(t.uniforms[0].arraySize, 7);
    // Seven floats of 4 bytes. With nothing in the block aligned above 4, the size is not rounded
    // up to 32.
    EXPECT_EQ(t.uniformTotalSize, 28u);
    EXPECT_EQ(t.textures[0].name, "texture");
    EXPECT_NE(t.metalSource.find("fragment "), std::string::npos);
}

// Each case must fail with a message that names the problem and leave the Metal source empty, so a
// caller cannot go on with half a result.
TEST(GLSLToMSL, BadShadersGetAClearErrorAndNoOutput) {
    struct Case {
        const char* what;
        int stage;
        // A std::string and not a char pointer, because the NUL case needs its length given: 14
        // characters, the NUL and the x make 16. Built from a plain literal it would end before
        // the NUL.
        std::string source;
        const char* errorPart;
    } cases[] = {
        {"syntax", 0, "void main() { gl_Position = ; }", "ERROR"},
        {"empty", 0, "", ""},
        {"bool uniform", 1, "uniform bool u_on;\nvoid main() { gl_FragColor = vec4(u_on ? 1.0 : 0.0); }", "bool"},
        {"struct uniform", 1, "struct S { float a; };\nuniform S u_s;\nvoid main() { gl_FragColor = vec4(u_s.a); }",
         "not supported"},
        {"size not constant", 1,
         "precision mediump float;\nconst int n = 2;\nuniform float u_a[n];\nvoid main() { gl_FragColor = "
         "vec4(u_a[0]); }",
         "constant"},
        {"size out of range", 0, "uniform vec4 u_a[100000];\nvoid main() { gl_Position = u_a[0]; }", "range"},
        {"size zero", 0, "uniform vec4 u_a[2 - 2];\nvoid main() { gl_Position = u_a[0]; }", "range"},
        {"attribute in a fragment", 1, "attribute vec4 a;\nvoid main() { gl_FragColor = a; }", "attribute"},
        {"sampler attribute", 0, "attribute sampler2D a;\nvoid main() { gl_Position = vec4(0.0); }", "vertex format"},
        {"NUL byte", 0, std::string("void main() {}\0x", 16), "NUL"},
        {"unterminated declaration", 0, "uniform vec4 u_a", "';'"},
    };
    for (const Case& c : cases) {
        GLSLTranslation t = translateGLSLToMSL(c.stage, c.source);
        EXPECT_FALSE(t.ok) << c.what;
        EXPECT_TRUE(t.metalSource.empty()) << c.what;
        EXPECT_FALSE(t.error.empty()) << c.what;
        // An empty errorPart is found in any string, so the case of the empty source only asks for
        // some message, as checked above.
        EXPECT_NE(t.error.find(c.errorPart), std::string::npos) << c.what << ": " << t.error;
    }
}

// The light counts 2, 0 and 3 differ from the defines the cache uses, so arrays sized by them are
// also tried with several elements and with none.
TEST(GLSLToMSL, EveryBuiltinTextTranslatesToValidIntermediateCode) {
// Expands to one block per shader text. The presence of gl_Position decides the stage, and
// fragment texts get the METAL define after the light defines. The reflected offsets are compared
// unsorted, so the uniforms must also come in the order of the struct's members.
#define WYX_TRANSLATE(name)                                                                                        \
    {                                                                                                              \
        std::string text = WyxExtension::name;                                                                     \
        bool vertex = text.find("gl_Position") != std::string::npos;                                               \
        std::string prefix =                                                                                       \
            "\n#define MAX_DIRECTIONAL_LIGHT_NUM 2 \n\n#define MAX_POINT_LIGHT_NUM 0 \n\n#define "                 \
            "MAX_SPOT_LIGHT_NUM 3 \n";                                                                             \
        GLSLTranslation t = translateGLSLToMSL(vertex ? 0 : 1, prefix + (vertex ? "" : "#define METAL\n") + text); \
        EXPECT_TRUE(t.ok) << #name << ": " << t.error;                                                             \
        EXPECT_EQ(validate(t.spirv), "") << #name;                                                                 \
        std::vector<int> reflected;                                                                                \
        for (const GLSLVariable& u : t.uniforms) reflected.push_back(u.location);                                  \
        EXPECT_EQ(zvt::metalStructOffsets(t.metalSource), reflected) << #name;                                     \
    }
    // The list macro applies the block above to each text it names, so a shader added to that list
    // is tested without a change here.
    WYX_BUILTIN_SHADER_TEXTS(WYX_TRANSLATE)
#undef WYX_TRANSLATE
}
