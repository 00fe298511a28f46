/*
 * Pairs two shader modules from the shader cache and answers questions about uniforms and
 * attributes by forwarding them to the module of the right stage. Uniform lookups ask both modules
 * and merge the answers into one location, while attribute lookups ask the vertex module alone.
 * Either module may be null, in which case its answers are -1, 0 or empty.
 */
#include "framework/backend/ProgramMTL.h"

#include "framework/backend/ProgramCache.h"
#include "framework/backend/ShaderCache.h"
#include "framework/backend/ShaderModuleMTL.h"

namespace WyxExtension::Backend {

const char* const ProgramMTL::metalSpecificDefine = "#define METAL\n";

namespace {

// Slot 0 is the vertex location and slot 1 the fragment location, with -1 for absent. For example
// 16 and -1 give VERTEX, and 16 and 0 give VERTEX_AND_FRAGMENT. A uniform found in neither stage
// comes out as FRAGMENT with location -1, which ProgramState's setters ignore.
UniformLocation combine(int vertex, int fragment) {
    UniformLocation u;
    u.location[0] = vertex;
    u.location[1] = fragment;
    if (vertex == -1)
        u.shaderStage = ShaderStage::FRAGMENT;
    else if (fragment == -1)
        u.shaderStage = ShaderStage::VERTEX;
    else
        u.shaderStage = ShaderStage::VERTEX_AND_FRAGMENT;
    return u;
}

// Static, because getAllActiveUniformInfo returns a reference that must outlive the call.
const std::unordered_map<std::string, UniformInfo>& noUniforms() {
    static const std::unordered_map<std::string, UniformInfo> none;
    return none;
}

} // namespace

// The first call may build the whole cache. The returned pointer is borrowed from it.
Program* Program::getBuiltinProgram(ProgramType type) {
    ProgramCache* cache = ProgramCache::getInstance();
    return cache ? cache->getBuiltinProgram(type) : nullptr;
}

// The define is added only to the text given to the shader cache; the source kept by the base
// class stays as the caller passed it. The casts rely on the shader cache producing
// ShaderModuleMTL objects.
ProgramMTL::ProgramMTL(const std::string& vertexShader, const std::string& fragmentShader)
    : Program(vertexShader, fragmentShader) {
    _vertexShaderModule = static_cast<ShaderModuleMTL*>(ShaderCache::newVertexShaderModule(vertexShader));
    _fragmentShaderModule = static_cast<ShaderModuleMTL*>(
        ShaderCache::newFragmentShaderModule(std::string(metalSpecificDefine) + fragmentShader));
    // The program takes its own reference to each module, which the destructor gives back.
    if (_vertexShaderModule) _vertexShaderModule->retain();
    if (_fragmentShaderModule) _fragmentShaderModule->retain();
}

ProgramMTL::~ProgramMTL() {
    if (_vertexShaderModule) _vertexShaderModule->release();
    if (_fragmentShaderModule) _fragmentShaderModule->release();
}

UniformLocation ProgramMTL::getUniformLocation(const std::string& uniform) const {
    return combine(_vertexShaderModule ? _vertexShaderModule->getUniformLocation(uniform) : -1,
                   _fragmentShaderModule ? _fragmentShaderModule->getUniformLocation(uniform) : -1);
}

UniformLocation ProgramMTL::getUniformLocation(Uniform name) const {
    return combine(_vertexShaderModule ? _vertexShaderModule->getUniformLocation(name) : -1,
                   _fragmentShaderModule ? _fragmentShaderModule->getUniformLocation(name) : -1);
}

int ProgramMTL::getAttributeLocation(const std::string& name) const {
    return _vertexShaderModule ? _vertexShaderModule->getAttributeLocation(name) : -1;
}

int ProgramMTL::getAttributeLocation(Attribute name) const {
    return _vertexShaderModule ? _vertexShaderModule->getAttributeLocation(name) : -1;
}

int ProgramMTL::getMaxVertexLocation() const {
    return _vertexShaderModule ? _vertexShaderModule->getMaxLocation() : -1;
}

int ProgramMTL::getMaxFragmentLocation() const {
    return _fragmentShaderModule ? _fragmentShaderModule->getMaxLocation() : -1;
}

std::unordered_map<std::string, AttributeBindInfo> ProgramMTL::getActiveAttributes() const {
    return _vertexShaderModule ? _vertexShaderModule->getAttributeInfo()
                               : std::unordered_map<std::string, AttributeBindInfo>();
}

// Sizes are per stage: VERTEX_AND_FRAGMENT gives 0, not a sum. ProgramState allocates its uniform
// buffers from these values.
std::size_t ProgramMTL::getUniformBufferSize(ShaderStage stage) const {
    if (stage == ShaderStage::VERTEX && _vertexShaderModule)
        return std::size_t(_vertexShaderModule->getUniformBufferSize());
    if (stage == ShaderStage::FRAGMENT && _fragmentShaderModule)
        return std::size_t(_fragmentShaderModule->getUniformBufferSize());
    return 0;
}

UniformInfo ProgramMTL::getActiveUniformInfo(ShaderStage stage, int location) const {
    const ShaderModuleMTL* m = stage == ShaderStage::VERTEX     ? _vertexShaderModule
                               : stage == ShaderStage::FRAGMENT ? _fragmentShaderModule
                                                                : nullptr;
    if (!m) return UniformInfo();
    // Only the exact location of a uniform matches; an offset inside one finds nothing and gives a
    // default UniformInfo.
    auto it = m->getActiveUniformInfosByLocation().find(location);
    return it == m->getActiveUniformInfosByLocation().end() ? UniformInfo() : it->second;
}

// Like the size query, this answers for one stage at a time; anything else gets the shared empty
// map.
const std::unordered_map<std::string, UniformInfo>& ProgramMTL::getAllActiveUniformInfo(ShaderStage stage) const {
    if (stage == ShaderStage::VERTEX && _vertexShaderModule) return _vertexShaderModule->getActiveUniformInfos();
    if (stage == ShaderStage::FRAGMENT && _fragmentShaderModule) return _fragmentShaderModule->getActiveUniformInfos();
    return noUniforms();
}

ShaderModule* ProgramMTL::getVertexShader() const { return _vertexShaderModule; }
ShaderModule* ProgramMTL::getFragmentShader() const { return _fragmentShaderModule; }

} // namespace WyxExtension::Backend
