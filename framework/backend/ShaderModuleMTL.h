/*
 * Gives code that draws with a Metal shader the places where its data must go. A module is built
 * from a stage and source text; afterwards callers ask it for a slot, by built-in enumeration
 * value or by name, or read the reflection maps. ShaderModule carries what does not depend on
 * Metal: the stage, and a hash that is assigned from outside. Getters that return references point
 * into the module, so it must outlive their use.
 */
#pragma once
// One GLSL shader translated to the Metal shading language, its reflection (inputs,
// uniforms by name and by byte offset, textures by binding) and its Metal function.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace zvp {
class MTLDevice;
class MTLFunction;
} // namespace zvp

namespace WyxExtension::Backend {

class ShaderModule : public netlib::Ref {
public:
    ShaderStage getShaderStage() const { return _stage; }
    std::size_t getHashValue() const { return _hash; }
    void setHashValue(std::size_t hash) { _hash = hash; }

protected:
    explicit ShaderModule(ShaderStage stage) : _stage(stage) {}

    ShaderStage _stage;
    // Stays zero until setHashValue is called.
    std::size_t _hash = 0;
};

class ShaderModuleMTL : public ShaderModule {
public:
    ShaderModuleMTL(const std::shared_ptr<zvp::MTLDevice>& device, ShaderStage stage, const std::string& source);
    ~ShaderModuleMTL() override;

    int getUniformLocation(Uniform name) const;
    int getUniformLocation(const std::string& name) const;
    int getAttributeLocation(Attribute name) const;
    int getAttributeLocation(const std::string& name) const;

    const std::shared_ptr<zvp::MTLFunction>& getMTLFunction() const { return _mtlFunction; }
    const std::unordered_map<std::string, UniformInfo>& getActiveUniformInfos() const { return _uniformInfos; }
    const std::unordered_map<int, UniformInfo>& getActiveUniformInfosByLocation() const { return _activeUniformInfos; }
    const std::unordered_map<std::string, AttributeBindInfo>& getAttributeInfo() const { return _attributeInfo; }
    int getMaxLocation() const { return _maxLocation; }
    int getUniformBufferSize() const { return _uniformBufferSize; }
    // The translated text (empty when translation failed).
    const std::string& getMetalSource() const { return _metalSource; }

private:
    std::shared_ptr<zvp::MTLFunction> _mtlFunction;
    std::unordered_map<std::string, UniformInfo> _uniformInfos;
    std::unordered_map<int, UniformInfo> _activeUniformInfos;
    std::unordered_map<std::string, AttributeBindInfo> _attributeInfo;
    int _maxLocation = -1;
    // Has no initialiser, unlike the fields around it, so the constructor must fill all 8 entries
    // before a lookup reads them; the same holds for the 6 entries of the array below.
    int _uniformLocation[int(Uniform::UNIFORM_MAX)];
    int _attributeLocation[int(Attribute::ATTRIBUTE_MAX)];
    int _uniformBufferSize = 0;
    std::string _metalSource;
};

} // namespace WyxExtension::Backend
