#pragma once
// GLSL ES 1.00 to the Metal shading language, with the reflection a shader module needs.
//
// The text is preprocessed as GLSL ES 1.00, then rewritten for a Vulkan-style front end:
// vertex attributes get locations in declaration order, varyings get locations in name
// order (so that a vertex and a fragment shader translated apart agree; both must declare
// the same varyings, as the built-in texts do), samplers get
// binding indices in declaration order, and every other uniform moves into one uniform
// block laid out at Metal's natural sizes and alignments (float 4, vec2 8, vec3 16, vec4
// 16, mat2 16, mat3 48, mat4 64; arrays at those strides), so the offsets reported here are
// the offsets of the generated Metal structure. The block is read from buffer index 1, the
// vertex inputs through the vertex descriptor (buffer 0), texture and sampler k from
// index k. The entry point is "xlatMtlMain1" (vertex) or "xlatMtlMain2" (fragment).
#include <cstdint>
#include <string>
#include <vector>

namespace WyxExtension::Backend {

struct GLSLVariable {
    std::string name;
    int basicType = 0;  // 0 float, 1 int, 2 bool, 3 sampler
    int vectorSize = 1; // components per vector (per column of a matrix)
    int matrixSize = 1; // columns of a matrix, 1 otherwise
    int arraySize = 0;  // 0 for a variable that is not an array
    int location = 0;   // attribute index, byte offset in the uniform block, or binding index
};

struct GLSLTranslation {
    bool ok = false;
    std::string error;                  // compiler log or the reason of a refusal
    std::string metalSource;            // empty unless ok
    std::vector<GLSLVariable> inputs;   // vertex attributes, in declaration order
    std::vector<GLSLVariable> uniforms; // block members, in increasing offset
    uint32_t uniformTotalSize = 0;      // the block's size, rounded to its alignment
    std::vector<GLSLVariable> textures; // samplers, in declaration order
    std::vector<uint32_t> spirv;        // the intermediate module (kept for validation)
};

// stage: 0 vertex, anything else fragment.
GLSLTranslation translateGLSLToMSL(int stage, const std::string& source);

} // namespace WyxExtension::Backend
