/*
 * Holds one shared dictionary of named settings together with the light limits used for shaders.
 * getInstance builds the object on first use and fills in the build keys, so a later
 * loadConfigFile finds them present and leaves them alone. Once a file has passed its metadata
 * checks, its new entries are merged and the light limits are brought into step with the
 * dictionary. The getters answer from that shared state.
 */
#include "framework/netlib/Configuration.h"

#include <cstring>
#include <new>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/NetworkMgr.h"

namespace netlib {

namespace {

const char* kMaxDirLightKey = "netlib.3d.max_dir_light_in_shader";
const char* kMaxPointLightKey = "netlib.3d.max_point_light_in_shader";
const char* kMaxSpotLightKey = "netlib.3d.max_spot_light_in_shader";

} // namespace

const char* Configuration::CONFIG_FILE_LOADED = "config_file_loaded";

Configuration* Configuration::s_sharedConfiguration = nullptr;

Configuration::Configuration()
    : _supportsPVRTC(false),
      _supportsETC1(false),
      _supportsS3TC(false),
      _supportsATITC(false),
      _supportsNPOT(false),
      _supportsBGRA8888(false),
      _supportsDiscardFramebuffer(false),
      _supportsShareableVAO(false),
      _supportsMapBuffer(false),
      _supportsOESDepth24(false),
      _supportsOESPackedDepthStencil(false),
      _glExtensions(nullptr),
      _maxDirLightInShader(1),
      _maxPointLightInShader(1),
      _maxSpotLightInShader(1)
{
}

Configuration::~Configuration() = default;

Configuration* Configuration::getInstance()
{
    // Returns null only when the allocation fails, since nothrow new reports that without an
    // exception.
    if (s_sharedConfiguration == nullptr) {
        Configuration* created = new (std::nothrow) Configuration();
        if (created == nullptr) {
            return nullptr;
        }
        s_sharedConfiguration = created;
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    if (s_sharedConfiguration != nullptr) {
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

bool Configuration::init()
{
    _valueDict["netlib.version"] = Value(netlibVersion());
    _valueDict["netlib.compiled_with_profiler"] = Value(false);
    _valueDict["netlib.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["netlib.build_type"] = Value("RELEASE");
    return true;
}

// The result refers either to the stored entry or to the caller's own defaultValue. A temporary
// passed as the default dies at the end of the full expression, so such a result must be used
// within it.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    if (it != _valueDict.end()) {
        return it->second;
    }
    return defaultValue;
}

// Replaces an existing entry, unlike a file load. The integer light limits don't follow until
// loadConfigFile next reads the dictionary.
void Configuration::setValue(const std::string& key, const Value& value)
{
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    return Value(_valueDict).getDescription();
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    // strstr needs a non-null text, so without extension text the answer is false.
    return _glExtensions != nullptr && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

void Configuration::gatherGPUInfo() {}

void Configuration::loadConfigFile(const std::string& filename)
{
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(filename);

    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto format = meta.find("format");
    if (format == meta.end() || format->second.asInt() != 1) {
        return;
    }
    auto data = dict.find("data");
    if (data == dict.end() || data->second.getType() != Value::Type::MAP) {
        return;
    }
    for (const auto& entry : data->second.asValueMap()) {
        // A setting already present wins over the file.
        if (_valueDict.find(entry.first) == _valueDict.end()) {
            _valueDict[entry.first] = entry.second;
        }
    }

    const struct {
        const char* key;
        int* limit;
    } lights[] = {
        {kMaxDirLightKey, &_maxDirLightInShader},
        {kMaxPointLightKey, &_maxPointLightInShader},
        {kMaxSpotLightKey, &_maxSpotLightInShader},
    };
    // Runs after the merge so that a limit set earlier in code counts too. With setValue of 4 for
    // the point key and 2 in the file, the stored 4 survives and becomes the limit. With no entry
    // at all, the current limit, 1 at first, is written back so that getValue and the getter
    // agree.
    for (const auto& light : lights) {
        auto it = _valueDict.find(light.key);
        if (it != _valueDict.end()) {
            *light.limit = it->second.asInt();
        } else {
            _valueDict[light.key] = Value(*light.limit);
        }
    }
}

} // namespace netlib
