#pragma once
// Shader modules shared between programs. A module is filed under its stage and its whole
// source text, so two texts never share a module by a hash collision and a text used for
// both stages gets one module per stage.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace WyxExtension::Backend {

class ShaderModule;

class ShaderCache : public netlib::Ref {
public:
    struct Key {
        ShaderStage stage;
        std::string source;
        bool operator==(const Key& o) const { return stage == o.stage && source == o.source; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    static ShaderCache* getInstance();
    static void destroyInstance();

    // The module is returned without an added reference: the cache holds the creating one.
    static ShaderModule* newVertexShaderModule(const std::string& source);
    static ShaderModule* newFragmentShaderModule(const std::string& source);
    static ShaderModule* newShaderModule(ShaderStage stage, const std::string& source);
    // Releases every module that only the cache still holds.
    static void removeUnusedShader();
    static const std::unordered_map<Key, ShaderModule*, KeyHash>& getCachedShaders() { return _cachedShaders; }

    bool init() { return true; }
    ~ShaderCache() override;

private:
    ShaderCache() = default;

    static ShaderCache* _sharedShaderCache;
    static std::unordered_map<Key, ShaderModule*, KeyHash> _cachedShaders;
};

} // namespace WyxExtension::Backend
