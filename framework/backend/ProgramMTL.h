/*
 * Declares the program interface used by the rest of the backend and its Metal implementation. The
 * base class keeps the two source texts and the type number, while the derived class holds the
 * compiled modules and answers the queries from them. Programs are reference counted, so whoever
 * stores one must hold a reference.
 */
#pragma once
// A vertex and a fragment shader module paired, answering location queries.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace WyxExtension::Backend {

class ShaderModule;
class ShaderModuleMTL;

class Program : public netlib::Ref {
public:
    // The result carries one location per stage plus the stage that uses it, since the same
    // uniform can sit at different offsets in the two buffers.
    virtual UniformLocation getUniformLocation(const std::string& uniform) const = 0;
    virtual UniformLocation getUniformLocation(Uniform name) const = 0;
    virtual int getAttributeLocation(const std::string& name) const = 0;
    virtual int getAttributeLocation(Attribute name) const = 0;
    virtual int getMaxVertexLocation() const = 0;
    virtual int getMaxFragmentLocation() const = 0;
    virtual std::unordered_map<std::string, AttributeBindInfo> getActiveAttributes() const = 0;
    virtual std::size_t getUniformBufferSize(ShaderStage stage) const = 0;
    // Expects a single stage, and the location that belongs to that stage.
    virtual UniformInfo getActiveUniformInfo(ShaderStage stage, int location) const = 0;
    virtual const std::unordered_map<std::string, UniformInfo>& getAllActiveUniformInfo(ShaderStage stage) const = 0;
    virtual ShaderModule* getVertexShader() const = 0;
    virtual ShaderModule* getFragmentShader() const = 0;

    // ProgramCache sets this after creation; other programs keep kProgramTypeCustom unless their
    // creator sets a type.
    void setProgramType(ProgramType type) { _programType = type; }
    ProgramType getProgramType() const { return _programType; }
    // The text as given to the constructor, including any defines the caller put in front, but
    // without the Metal define.
    const std::string& getVertexShaderSource() const { return _vertexShader; }
    const std::string& getFragmentShaderSource() const { return _fragmentShader; }

    // Adds no reference, and returns null when the type is not in the cache.
    static Program* getBuiltinProgram(ProgramType type);

protected:
    Program(const std::string& vs, const std::string& fs) : _vertexShader(vs), _fragmentShader(fs) {}

    std::string _vertexShader;
    std::string _fragmentShader;
    ProgramType _programType = kProgramTypeCustom;
};

class ProgramMTL : public Program {
public:
    // Put in front of every fragment text, so that a shader can tell it runs on Metal.
    static const char* const metalSpecificDefine;

    ProgramMTL(const std::string& vertexShader, const std::string& fragmentShader);
    ~ProgramMTL() override;

    UniformLocation getUniformLocation(const std::string& uniform) const override;
    UniformLocation getUniformLocation(Uniform name) const override;
    int getAttributeLocation(const std::string& name) const override;
    int getAttributeLocation(Attribute name) const override;
    int getMaxVertexLocation() const override;
    int getMaxFragmentLocation() const override;
    std::unordered_map<std::string, AttributeBindInfo> getActiveAttributes() const override;
    std::size_t getUniformBufferSize(ShaderStage stage) const override;
    UniformInfo getActiveUniformInfo(ShaderStage stage, int location) const override;
    const std::unordered_map<std::string, UniformInfo>& getAllActiveUniformInfo(ShaderStage stage) const override;
    ShaderModule* getVertexShader() const override;
    ShaderModule* getFragmentShader() const override;

private:
    // Both modules are retained for the program's lifetime and may be null, so each query checks
    // before using them.
    ShaderModuleMTL* _vertexShaderModule = nullptr;
    ShaderModuleMTL* _fragmentShaderModule = nullptr;
};

} // namespace WyxExtension::Backend
