/*
 * Exercises the cache of built-in programs at three levels: the GLSL text chosen for each type,
 * the Metal modules made from it, and the lifetime of the cached objects. The helpers fetch
 * modules through the shared cache instance, and the tests compare their reflection with the
 * offsets found in the generated Metal source. The cache is a process-wide singleton, so the test
 * that empties it must destroy and rebuild it before it ends. The last test leaves Metal aside and
 * feeds the same sources to a headless GLES context.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <set>
#include <string>
#include <vector>

#include "framework/backend/BuiltinShaders.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramCache.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ProgramState.h"
#include "framework/backend/ShaderModuleMTL.h"
#include "platform/metal/Metal.h"
#include "tests/framework/backend/BackendFixture.h"
#include "tests/framework/backend/MetalStructLayout.h"
#include "tests/support/HeadlessGL.h"

using namespace WyxExtension::Backend;

namespace {

// The backend is set up before the instance is asked for, because a fresh cache builds its
// programs at once. Tests go through this helper instead of calling getInstance() directly.
ProgramCache* cache() {
    zvt::metalBackend();
    return ProgramCache::getInstance();
}

// The looked-up program is dereferenced unchecked, and the cache answers null for types outside 0
// to 29 and for removed programs. Call this and fragmentOf() while the cache is full.
ShaderModuleMTL* vertexOf(ProgramType t) {
    return static_cast<ShaderModuleMTL*>(cache()->getBuiltinProgram(t)->getVertexShader());
}
ShaderModuleMTL* fragmentOf(ProgramType t) {
    return static_cast<ShaderModuleMTL*>(cache()->getBuiltinProgram(t)->getFragmentShader());
}

// The set puts the locations in ascending order, whatever order the map yields, so the result can
// be compared directly with the offsets of consecutive struct members. A block without uniforms
// gives an empty vector.
std::vector<int> reflectedOffsets(const ShaderModuleMTL& m) {
    std::set<int> locations;
    for (auto& [location, info] : m.getActiveUniformInfosByLocation()) locations.insert(location);
    return std::vector<int>(locations.begin(), locations.end());
}

// Returns 0 on failure with the compiler's message in log; the shader object is already deleted
// then, so the caller owns a shader only when the result is nonzero. On success log is left
// untouched.
GLuint compileGL(GLenum kind, const std::string& text, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    // Null lengths make GL read up to the terminating NUL, which c_str() provides.
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Names each built-in program declares (attributes; uniforms), as the pipelines bind them.
struct Declared {
    ProgramType type;
    std::vector<const char*> attributes, uniforms;
};

// The first number is the program type. An empty attribute list only means that no attribute is
// checked for that type, and types without a row are still covered by the loop over 0 to 29.
const Declared kDeclared[] = {
    {0, {"a_position", "a_texCoord", "a_color"}, {"u_alpha", "u_MVPMatrix"}},
    {1, {"a_position", "a_color", "a_texCoord"}, {"u_alpha", "u_MVPMatrix"}},
    {2, {"a_position", "a_color"}, {"u_MVPMatrix"}},
    {3, {"a_position"}, {"u_MVPMatrix"}},
    {4, {"a_position"}, {"u_color", "u_MVPMatrix"}},
    {5, {"a_position", "a_texCoord"}, {"u_MVPMatrix", "u_texture"}},
    {7, {"a_position", "a_texCoord", "a_color"}, {"u_MVPMatrix", "u_alpha_value", "u_texture"}},
    {9, {}, {"u_effectColor", "u_textColor", "u_texture", "u_effectType"}},
    {10, {}, {"u_effectColor", "u_textColor", "u_texture"}},
    {12, {}, {"u_startColor", "u_endColor", "u_center", "u_radius", "u_expand"}},
    {13, {}, {"u_texture", "u_texture1"}},
    {16, {"a_position", "a_color", "a_texCoord"}, {"depth"}},
    {17,
     {"a_position", "a_texCoord", "a_normal"},
     {"u_MVPMatrix", "u_color", "u_has_alpha", "u_has_light_map", "u_alphaMap", "u_texture0", "u_texture1",
      "u_texture2", "u_texture3", "u_lightMap", "u_detailSize", "u_lightDir"}},
    {19, {"a_position"}, {"u_cameraRot", "u_Env", "u_color"}},
    {20, {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"}, {"u_matrixPalette", "u_MVPMatrix", "u_color"}},
    {21,
     {"a_position", "a_texCoord", "a_normal", "a_tangent", "a_binormal", "a_blendWeight", "a_blendIndex"},
     {"u_matrixPalette", "u_MVMatrix", "u_PMatrix", "u_NormalMatrix", "u_AmbientLightSourceColor", "u_texture"}},
    {22,
     {"a_position", "a_texCoord", "a_normal", "a_tangent", "a_binormal"},
     {"u_MVPMatrix", "u_MVMatrix", "u_PMatrix", "u_NormalMatrix", "u_DirLightSourceDirection",
      "u_PointLightSourcePosition", "u_SpotLightSourcePosition", "u_color", "u_AmbientLightSourceColor"}},
    {26, {}, {"u_normalTex", "u_texture"}},
    {28, {"a_position", "a_color", "a_texCoord"}, {"u_PMatrix", "u_color", "u_texture"}},
    {29, {}, {"u_color"}},
};

} // namespace

// Walks the types twice: once over the whole range for what each program must have, then over
// kDeclared for the names the pipelines look up.
TEST(ProgramCache, BuildsTheThirtyBuiltinProgramsWithWorkingModules) {
    ProgramCache* c = cache();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getCachedPrograms().size(), 30u);
    // 30 is one past the last built-in type and -1 lies below the first; both must give null and
    // not reach a neighbouring entry.
    EXPECT_EQ(c->getBuiltinProgram(30), nullptr);
    EXPECT_EQ(c->getBuiltinProgram(-1), nullptr);
    for (ProgramType t = 0; t < 30; ++t) {
        Program* p = Program::getBuiltinProgram(t);
        // These are ASSERTs because the helpers and the lines below dereference the results; a
        // null would crash the test run instead of failing with the type number.
        ASSERT_TRUE(p) << t;
        EXPECT_EQ(p->getProgramType(), t);
        ASSERT_TRUE(vertexOf(t)->getMTLFunction()) << "vertex of " << t;
        ASSERT_TRUE(fragmentOf(t)->getMTLFunction()) << "fragment of " << t;
        EXPECT_EQ(vertexOf(t)->getMTLFunction()->name(), "xlatMtlMain1");
        EXPECT_EQ(fragmentOf(t)->getMTLFunction()->functionType(), zvp::MTLFunctionType::Fragment);
        EXPECT_EQ(fragmentOf(t)->getMTLFunction()->name(), "xlatMtlMain2");
        // The uniform block Metal lays out must sit where the reflection says.
        for (ShaderModuleMTL* m : {vertexOf(t), fragmentOf(t)}) {
            EXPECT_EQ(zvt::metalStructOffsets(m->getMetalSource()), reflectedOffsets(*m)) << "program " << t;
            // The struct has no members exactly when the reflected size is 0, so a missing block
            // and a block of unknown size cannot be confused.
            EXPECT_EQ(zvt::metalStructOffsets(m->getMetalSource()).empty(), m->getUniformBufferSize() == 0) << t;
        }
    }
    for (const Declared& d : kDeclared) {
        for (const char* a : d.attributes)
            EXPECT_GE(vertexOf(d.type)->getAttributeLocation(a), 0) << a << " in " << d.type;
        for (const char* u : d.uniforms) {
            // Index 0 is the vertex location and 1 the fragment location, with -1 for a stage that
            // lacks the name. One hit is enough, as a uniform may live in a single stage. 0 counts
            // as found, being both the first block offset and the first texture binding.
            UniformLocation l = Program::getBuiltinProgram(d.type)->getUniformLocation(u);
            EXPECT_TRUE(l.location[0] >= 0 || l.location[1] >= 0) << u << " in " << d.type;
        }
    }
    EXPECT_EQ(Program::getBuiltinProgram(9)->getUniformLocation(Uniform::EFFECT_TYPE).shaderStage,
              ShaderStage::FRAGMENT);
    // at() throws when the name has no record, so this checks the presence of u_Env as well as its
    // location.
    EXPECT_GE(fragmentOf(19)->getActiveUniformInfos().at("u_Env").location, 0);
}

// Checks the text put in front of the lit sources, then compares module pointers to show that
// programs with equal shader text use one module.
TEST(ProgramCache, LitProgramsCarryTheLightDefinesAndModulesAreShared) {
    ProgramCache* c = cache();
    std::string macros = getShaderMacrosForLight();
    EXPECT_EQ(
        macros,
        "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define MAX_SPOT_LIGHT_NUM 1 \n");
    for (ProgramType t : {21, 22, 23, 26, 27}) {
        Program* p = c->getBuiltinProgram(t);
        // rfind(text, 0) can match only at position 0, so this is a starts-with test: the light
        // defines must come before everything else.
        EXPECT_EQ(p->getVertexShaderSource().rfind(macros, 0), 0u) << t;
        EXPECT_EQ(p->getFragmentShaderSource().rfind(macros, 0), 0u) << t;
        bool normalMapping = t == 26 || t == 27;
        // For 26 and 27 the normal mapping define follows the light defines directly. For 21, 22
        // and 23 the same comparison must be false.
        EXPECT_EQ(p->getVertexShaderSource().rfind(macros + "\n#define USE_NORMAL_MAPPING 1 \n", 0) == 0, normalMapping)
            << t;
    }
    // An unlit program keeps its text without the light defines.
    EXPECT_EQ(c->getBuiltinProgram(5)->getVertexShaderSource(), std::string(WyxExtension::positionTexture_vert));
    for (ProgramType t : {2, 3, 18}) EXPECT_EQ(fragmentOf(t), fragmentOf(1)) << t;
    for (ProgramType t : {7, 8, 9, 10, 11, 13, 14, 15}) EXPECT_EQ(vertexOf(t), vertexOf(6)) << t;
    EXPECT_NE(vertexOf(22), vertexOf(26)) << "normal mapping is another text";
}

// Follows the reference counts: the cache holds one reference to each program and a ProgramState
// adds its own. Cleaning up drops the programs that nobody but the cache holds, so of the thirty
// only number 5 stays.
TEST(ProgramCache, RemovingUnusedProgramsKeepsTheHeldOnes) {
    ProgramCache* c = cache();
    Program* held = c->getBuiltinProgram(5);
    ProgramState* state = new ProgramState(held);
    c->removeUnusedProgram();
    EXPECT_EQ(c->getCachedPrograms().size(), 1u);
    EXPECT_EQ(c->getBuiltinProgram(5), held);
    c->removeProgram(nullptr);
    // Gives up the cache's reference. The pointer stays usable below because the state still holds
    // the program, whose count goes from 2 to 1.
    c->removeProgram(held);
    EXPECT_EQ(c->getBuiltinProgram(5), nullptr);
    EXPECT_EQ(held->getReferenceCount(), 1u) << "the state still holds it";
    state->release();
    // 31 is no built-in type, so the emptied cache stays empty.
    c->addProgram(31);
    EXPECT_TRUE(c->getCachedPrograms().empty());
    // A new cache builds everything again.
    ProgramCache::destroyInstance();
    EXPECT_EQ(cache()->getCachedPrograms().size(), 30u);
}

// Compiles and links each pair as GLSL ES, since the same texts must also serve a GL driver.
// Compiling alone would not do: mismatched varyings between the two stages show up at link time.
TEST(BuiltinPrograms, CompileAndLinkAsGLSLES) {
    // Owns the context that the GL calls below need, so it must outlive the loop.
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(16, 16)) << gl.Error();
    for (ProgramType t = 0; t < 30; ++t) {
        std::string vs, fs, log;
        ASSERT_TRUE(builtinProgramSources(t, vs, fs));
        GLuint v = compileGL(GL_VERTEX_SHADER, vs, log);
        ASSERT_NE(v, 0u) << "vertex of " << t << ": " << log;
        GLuint f = compileGL(GL_FRAGMENT_SHADER, fs, log);
        ASSERT_NE(f, 0u) << "fragment of " << t << ": " << log;
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        EXPECT_TRUE(linked) << "program " << t << ": " << buf;
        // GL reports -1 for an attribute that is declared but not used, so a_position must really
        // feed the vertex shader's output.
        EXPECT_GE(glGetAttribLocation(p, "a_position"), 0) << t;
        glDeleteProgram(p);
        glDeleteShader(v);
        glDeleteShader(f);
        EXPECT_GL_OK();
    }
    // One past the last type has no sources, and the function says so by returning false.
    std::string vs, fs;
    EXPECT_FALSE(builtinProgramSources(30, vs, fs));
}
