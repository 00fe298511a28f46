/*
 * Creates shader modules through the device and hands the same module to later requests with equal
 * stage and source. The singleton owns one reference to each module in the static map;
 * removeUnusedShader drops modules nobody else holds, and destroying the singleton releases the
 * rest.
 */
#include "framework/backend/ShaderCache.h"

#include <functional>
#include <new>

#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ShaderModuleMTL.h"

namespace WyxExtension::Backend {

ShaderCache* ShaderCache::_sharedShaderCache = nullptr;
std::unordered_map<ShaderCache::Key, ShaderModule*, ShaderCache::KeyHash> ShaderCache::_cachedShaders;

std::size_t ShaderCache::KeyHash::operator()(const Key& k) const {
    // The stage is raised by one so that a stage numbered 0 still alters the hash of the text.
    return std::hash<std::string>{}(k.source) ^ ((std::size_t(k.stage) + 1) * 0x9E3779B97F4A7C15ull);
}

ShaderCache* ShaderCache::getInstance() {
    if (!_sharedShaderCache) {
        _sharedShaderCache = new (std::nothrow) ShaderCache();
        // A failed init leaves the pointer null, so the next call tries again.
        if (_sharedShaderCache && !_sharedShaderCache->init()) {
            delete _sharedShaderCache;
            _sharedShaderCache = nullptr;
        }
    }
    return _sharedShaderCache;
}

void ShaderCache::destroyInstance() {
    if (_sharedShaderCache) _sharedShaderCache->release();
    _sharedShaderCache = nullptr;
}

ShaderCache::~ShaderCache() {
    for (auto& entry : _cachedShaders) entry.second->release();
    _cachedShaders.clear();
}

ShaderModule* ShaderCache::newVertexShaderModule(const std::string& source) {
    return newShaderModule(ShaderStage::VERTEX, source);
}

ShaderModule* ShaderCache::newFragmentShaderModule(const std::string& source) {
    return newShaderModule(ShaderStage::FRAGMENT, source);
}

ShaderModule* ShaderCache::newShaderModule(ShaderStage stage, const std::string& source) {
    // Modules are filed in the cache: it exists from the first one on, so that its
    // destruction releases them all.
    if (!getInstance()) return nullptr;
    Key key{stage, source};
    auto it = _cachedShaders.find(key);
    // No reference is added on a hit either; a caller that keeps the module must retain it.
    if (it != _cachedShaders.end()) return it->second;
    Device* device = Device::getInstance();
    if (!device) return nullptr;
    ShaderModule* module = device->newShaderModule(stage, source);
    if (!module) return nullptr;
    // RenderPipelineMTL::makeKey writes this value into its record, so it is set before the module
    // is handed out.
    module->setHashValue(KeyHash{}(key));
    _cachedShaders.emplace(std::move(key), module);
    return module;
}

void ShaderCache::removeUnusedShader() {
    for (auto it = _cachedShaders.begin(); it != _cachedShaders.end();) {
        // A count of 1 is the cache's own reference.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _cachedShaders.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace WyxExtension::Backend
