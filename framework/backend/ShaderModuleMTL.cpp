/*
 * Translates one GLSL shader to Metal source, records where its attributes, uniforms and textures
 * are bound, then compiles it to a Metal function. All of this happens in the constructor; the
 * getters only read the tables it filled. A failed step is logged and ends construction early, so
 * a module can exist without a function.
 */
#include "framework/backend/ShaderModuleMTL.h"

#include "framework/backend/Precondition.h"
#include "framework/backend/translator/GLSLToMSL.h"
#include "framework/netlib/Log.h"
#include "platform/metal/Metal.h"

namespace WyxExtension::Backend {

ShaderModuleMTL::ShaderModuleMTL(const std::shared_ptr<zvp::MTLDevice>& device, ShaderStage stage,
                                 const std::string& source)
    : ShaderModule(stage) {
    // -1 means the shader lacks the name; 0 cannot serve because it is a valid location. Filled
    // first so that the early returns below leave usable tables.
    for (int& l : _uniformLocation) l = -1;
    for (int& l : _attributeLocation) l = -1;
    bool vertex = stage == ShaderStage::VERTEX;
    GLSLTranslation t = translateGLSLToMSL(vertex ? 0 : 1, source);
    if (!t.ok) {
        netlib::log("Can not translate GLSL shader to metal shader:");
        netlib::log("%s", source.c_str());
        netlib::log("%s", t.error.c_str());
        return;
    }
    if (t.metalSource.empty()) {
        netlib::log("Can not get metal shader:");
        netlib::log("%s", source.c_str());
        return;
    }
    _metalSource = t.metalSource;

    for (const GLSLVariable& in : t.inputs) {
        AttributeBindInfo& info = _attributeInfo[in.name];
        info.attributeName = in.name;
        info.location = in.location;
        info.size = 0;
        info.type = 0;
    }

    _uniformBufferSize = int(t.uniformTotalSize);
    for (std::size_t i = 0; i < t.uniforms.size(); ++i) {
        const GLSLVariable& u = t.uniforms[i];
        // A uniform's location is its byte offset, and its size is the gap to the next one.
        // Offsets 0 and 64 with a total of 80 give sizes 64 and 16. This needs t.uniforms in
        // ascending order of location.
        int next = i + 1 < t.uniforms.size() ? t.uniforms[i + 1].location : int(t.uniformTotalSize);
        UniformInfo info;
        // Array sizes 0 and 1 both count as a single element.
        info.elementCount = u.arraySize < 2 ? 1 : u.arraySize;
        info.location = u.location;
        info.bufferOffset = unsigned(u.location);
        info.basicType = unsigned(u.basicType);
        info.isArray = true;
        info.byteSize = unsigned(next - u.location);
        info.isMatrix = u.matrixSize > 1;
        info.widensVec3 = u.vectorSize == 3;
        _uniformInfos[u.name] = info;
        _activeUniformInfos[u.location] = info;
        if (_maxLocation < u.location) _maxLocation = u.location + 1;
    }
    // Textures are found by name like uniforms but stay out of _activeUniformInfos, which is keyed
    // by buffer offset.
    for (const GLSLVariable& tex : t.textures) {
        UniformInfo info;
        info.elementCount = tex.arraySize;
        info.location = tex.location;
        info.isArray = tex.arraySize > 0;
        _uniformInfos[tex.name] = info;
    }

    const std::pair<Uniform, const char*> uniforms[] = {
        {Uniform::MVP_MATRIX, "u_MVPMatrix"},     {Uniform::TEXT_COLOR, "u_textColor"},
        {Uniform::EFFECT_COLOR, "u_effectColor"}, {Uniform::EFFECT_TYPE, "u_effectType"},
        {Uniform::TEXTURE, "u_texture"},          {Uniform::TEXTURE1, "u_texture1"},
    };
    // Resolves the built-in names once, so lookups by enum are an array read. It must follow both
    // loops above, since the list includes textures.
    for (auto& [slot, name] : uniforms) {
        auto it = _uniformInfos.find(name);
        if (it != _uniformInfos.end()) _uniformLocation[int(slot)] = it->second.location;
    }
    const std::pair<Attribute, const char*> attributes[] = {
        {Attribute::POSITION, "a_position"}, {Attribute::COLOR, "a_color"}, {Attribute::TEXCOORD, "a_texCoord"}};
    for (auto& [slot, name] : attributes) {
        auto it = _attributeInfo.find(name);
        if (it != _attributeInfo.end()) _attributeLocation[int(slot)] = it->second.location;
    }

    std::string error;
    // The tables are already complete here, so locations can be queried even when there is no
    // device or compilation fails.
    auto library = device ? device->newLibraryWithSource(_metalSource, &error) : nullptr;
    if (!library) {
        netlib::log("Can not compile metal shader: %s", device ? error.c_str() : "no Metal device");
        netlib::log("%s", _metalSource.c_str());
        return;
    }
    // The name must match the entry point in the translated source, which differs by stage.
    _mtlFunction = library->newFunctionWithName(vertex ? "xlatMtlMain1" : "xlatMtlMain2");
    if (!_mtlFunction) {
        netlib::log("metal shader is ---------------");
        netlib::log("%s", _metalSource.c_str());
        BACKEND_REQUIRE(false, "false");
    }
}

ShaderModuleMTL::~ShaderModuleMTL() = default;

int ShaderModuleMTL::getUniformLocation(Uniform name) const {
    // The unsigned cast turns negative values into large ones, so a single comparison rejects both
    // ends of the range.
    return uint32_t(name) < uint32_t(Uniform::UNIFORM_MAX) ? _uniformLocation[int(name)] : -1;
}

int ShaderModuleMTL::getUniformLocation(const std::string& name) const {
    auto it = _uniformInfos.find(name);
    return it == _uniformInfos.end() ? -1 : it->second.location;
}

int ShaderModuleMTL::getAttributeLocation(Attribute name) const {
    return uint32_t(name) < uint32_t(Attribute::ATTRIBUTE_MAX) ? _attributeLocation[int(name)] : -1;
}

int ShaderModuleMTL::getAttributeLocation(const std::string& name) const {
    auto it = _attributeInfo.find(name);
    return it == _attributeInfo.end() ? -1 : it->second.location;
}

} // namespace WyxExtension::Backend
