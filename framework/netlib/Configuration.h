#pragma once
// The runtime's process-wide settings: named Values, the graphics-capability flags and the
// light limits that shaders are built for. A property-list file may add settings, but never
// overrides one that is already there.
#include <string>

#include "framework/netlib/Ref.h"
#include "framework/netlib/Value.h"

namespace netlib {

class Configuration : public Ref {
public:
    static const char* CONFIG_FILE_LOADED;

    // Created on first use with the defaults and the four build keys.
    static Configuration* getInstance();
    static void destroyInstance();
    static Configuration* sharedConfiguration() { return getInstance(); }
    static void purgeConfiguration() { destroyInstance(); }

    ~Configuration() override;

    bool init();

    // The stored Value, or the given default when the key is missing.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // The whole dictionary as a map Value's description.
    std::string getInfo() const;

    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Fixed answers whatever the flags hold.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }

    // A plain substring search of the extension text, so a prefix of a longer extension
    // name matches too.
    bool checkForGLExtension(const std::string& searchName) const;

    // Capability detection has nothing to ask on this platform.
    void gatherGPUInfo();

    void loadConfigFile(const std::string& filename);

private:
    Configuration();

    static Configuration* s_sharedConfiguration;

    bool _supportsPVRTC;
    bool _supportsETC1;
    bool _supportsS3TC;
    bool _supportsATITC;
    bool _supportsNPOT;
    bool _supportsBGRA8888;
    bool _supportsDiscardFramebuffer;
    bool _supportsShareableVAO;
    bool _supportsMapBuffer;
    bool _supportsOESDepth24;
    bool _supportsOESPackedDepthStencil;
    const char* _glExtensions;
    int _maxDirLightInShader;
    int _maxPointLightInShader;
    int _maxSpotLightInShader;
    ValueMap _valueDict;
};

} // namespace netlib
