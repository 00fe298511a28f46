#pragma once
// How a program state's vertex data is laid out: attributes by name, one stride.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/backend/Types.h"

namespace WyxExtension::Backend {

class VertexLayout {
public:
    struct Attribute {
        std::string name;
        VertexFormat format = VertexFormat::FLOAT4;
        std::size_t offset = 0;
        std::size_t index = 0;
        bool needToBeNormallized = false;
    };
    enum class VertexStepMode : uint32_t { VERTEX = 0, INSTANCE = 1 };

    // An index of the largest unsigned value (a location the shader does not have) is ignored.
    void setAttribute(const std::string& name, std::size_t index, VertexFormat format, std::size_t offset,
                      bool needToBeNormallized);
    void setLayout(std::size_t stride) { _stride = stride; }

    const std::unordered_map<std::string, Attribute>& getAttributes() const { return _attributes; }
    std::size_t getStride() const { return _stride; }
    VertexStepMode getVertexStepMode() const { return _stepMode; }

private:
    std::unordered_map<std::string, Attribute> _attributes;
    std::size_t _stride = 0;
    VertexStepMode _stepMode = VertexStepMode::VERTEX;
};

} // namespace WyxExtension::Backend
