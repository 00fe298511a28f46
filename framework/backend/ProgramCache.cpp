/*
 * Builds the built-in programs and lends them out by type number. The first getInstance call
 * creates the cache and runs init, which calls addProgram for each type; addProgram gets both
 * shader texts from builtinProgramSources and has the device make the program. The cache owns one
 * reference per program, given back by the remove methods or the destructor. The device must be
 * ready before the first getInstance call, because a type that cannot be built is left out without
 * an error here.
 */
#include "framework/backend/ProgramCache.h"

#include <cstdio>
#include <new>

#include "framework/backend/BuiltinShaders.h"
#include "framework/backend/DeviceMTL.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/ShaderCache.h"
#include "framework/netlib/Configuration.h"

namespace WyxExtension::Backend {

ProgramCache* ProgramCache::_sharedProgramCache = nullptr;

// The limits are read at each call and are 0 without a configuration. The fixed text has under 100
// characters and a 32-bit int prints in at most 11, so the result fits the 255-byte buffer uncut.
std::string getShaderMacrosForLight() {
    char text[255];
    netlib::Configuration* config = netlib::Configuration::getInstance();
    int dir = config ? config->getMaxSupportDirLightInShader() : 0;
    int point = config ? config->getMaxSupportPointLightInShader() : 0;
    int spot = config ? config->getMaxSupportSpotLightInShader() : 0;
    std::snprintf(text, sizeof text,
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  dir, point, spot);
    return text;
}

ProgramCache* ProgramCache::getInstance() {
    if (!_sharedProgramCache) {
        _sharedProgramCache = new (std::nothrow) ProgramCache();
        if (_sharedProgramCache && !_sharedProgramCache->init()) {
            delete _sharedProgramCache;
            _sharedProgramCache = nullptr;
        }
    }
    return _sharedProgramCache;
}

void ProgramCache::destroyInstance() {
    ProgramCache* cache = _sharedProgramCache;
    // Cleared before the release, so that code running during the destructor is not handed the
    // dying cache.
    _sharedProgramCache = nullptr;
    if (cache) cache->release();
}

ProgramCache::~ProgramCache() {
    // Programs go before the shader cache, since a program's own destructor still releases its
    // shader modules.
    for (auto& entry : _cachedPrograms) entry.second->release();
    _cachedPrograms.clear();
    ShaderCache::destroyInstance();
}

bool ProgramCache::init() {
    // Holds each number from 0 to 29 once; a type missing from this list would not be built by
    // init.
    static const ProgramType order[] = {6,  13, 11, 8,  9,  10, 0,  1,  2,  3,  12, 5,  7,  4,  14,
                                        15, 18, 16, 19, 20, 21, 22, 24, 25, 23, 26, 27, 17, 28, 29};
    for (ProgramType t : order) addProgram(t);
    return true;
}

namespace {

struct ProgramTexts {
    const char* vertex;
    const char* fragment;
    // When set, the light-count defines are put before both the vertex and the fragment text.
    bool lights;
    bool normalMapping;
};

// Built at first use: the texts live in another file, initialised before any call.
const ProgramTexts& programTexts(ProgramType type) {
    // The row index is the program type, so rows must not be reordered. Rows 22 and 26 use the
    // same two texts and differ only in the normal-mapping define; so do rows 21 and 27.
    static const ProgramTexts kPrograms[kBuiltinProgramCount] = {
        {positionColorLengthTexture_vert, positionColorLengthTexture_frag, false, false},
        {positionColorTextureAsPointsize_vert, positionColor_frag, false, false},
        {positionColor_vert, positionColor_frag, false, false},
        {position_vert, positionColor_frag, false, false},
        {positionUColor_vert, positionUColor_frag, false, false},
        {positionTexture_vert, positionTexture_frag, false, false},
        {positionTextureColor_vert, positionTextureColor_frag, false, false},
        {positionTextureColor_vert, positionTextureColorAlphaTest_frag, false, false},
        {positionTextureColor_vert, label_normal_frag, false, false},
        {positionTextureColor_vert, labelOutline_frag, false, false},
        {positionTextureColor_vert, labelDistanceFieldGlow_frag, false, false},
        {positionTextureColor_vert, label_distanceNormal_frag, false, false},
        {position_vert, layer_radialGradient_frag, false, false},
        {positionTextureColor_vert, etc1_frag, false, false},
        {positionTextureColor_vert, etc1Gray_frag, false, false},
        {positionTextureColor_vert, grayScale_frag, false, false},
        {cameraClear_vert, cameraClear_frag, false, false},
        {NL3D_terrain_vert, NL3D_terrain_frag, false, false},
        {lineColor3D_vert, lineColor3D_frag, false, false},
        {NL3D_skybox_vert, NL3D_skybox_frag, false, false},
        {NL3D_skinPositionTexture_vert, NL3D_colorTexture_frag, false, false},
        {NL3D_skinPositionNormalTexture_vert, NL3D_colorNormalTexture_frag, true, false},
        {NL3D_positionNormalTexture_vert, NL3D_colorNormalTexture_frag, true, false},
        {NL3D_positionNormalTexture_vert, NL3D_colorNormal_frag, true, false},
        {NL3D_positionTexture_vert, NL3D_colorTexture_frag, false, false},
        {NL3D_positionTexture_vert, NL3D_color_frag, false, false},
        {NL3D_positionNormalTexture_vert, NL3D_colorNormalTexture_frag, true, true},
        {NL3D_skinPositionNormalTexture_vert, NL3D_colorNormalTexture_frag, true, true},
        {NL3D_particle_vert, NL3D_particleTexture_frag, false, false},
        {NL3D_particle_vert, NL3D_particleColor_frag, false, false},
    };
    return kPrograms[type];
}

} // namespace

// Rejects a type outside the table before it is used as an index, leaving both strings untouched.
// For type 26 each text becomes the light defines, then the normal-mapping define, then the shader
// itself.
bool builtinProgramSources(ProgramType type, std::string& vertex, std::string& fragment) {
    if (type < 0 || type >= kBuiltinProgramCount) return false;
    const ProgramTexts& p = programTexts(type);
    std::string prefix;
    if (p.lights) prefix = getShaderMacrosForLight();
    if (p.normalMapping) prefix += "\n#define USE_NORMAL_MAPPING 1 \n";
    vertex = prefix + p.vertex;
    fragment = prefix + p.fragment;
    return true;
}

void ProgramCache::addProgram(ProgramType type) {
    // A type already present is kept as it is, so changed light limits reach a lit program only
    // after it is removed and added again.
    if (_cachedPrograms.count(type)) return;
    std::string vertex, fragment;
    if (!builtinProgramSources(type, vertex, fragment)) return;
    Device* device = Device::getInstance();
    Program* program = device ? device->newProgram(vertex, fragment) : nullptr;
    // Nothing is recorded on failure, so a later call for the same type tries again.
    if (!program) return;
    program->setProgramType(type);
    // The map takes over the reference that came with the new program, hence no retain.
    _cachedPrograms.emplace(type, program);
}

// Only looks up and never builds: a type that failed or was removed gives null. A caller that
// keeps the pointer must retain it, or a later removal may destroy the program.
Program* ProgramCache::getBuiltinProgram(ProgramType type) const {
    auto it = _cachedPrograms.find(type);
    return it == _cachedPrograms.end() ? nullptr : it->second;
}

// Searches by pointer because the map is keyed by type, and returns right after the erase, which
// invalidates the iterator.
void ProgramCache::removeProgram(Program* program) {
    if (!program) return;
    for (auto it = _cachedPrograms.begin(); it != _cachedPrograms.end(); ++it)
        if (it->second == program) {
            it->second->release();
            _cachedPrograms.erase(it);
            return;
        }
}

void ProgramCache::removeUnusedProgram() {
    for (auto it = _cachedPrograms.begin(); it != _cachedPrograms.end();) {
        // A count of 1 means that only the cache still holds the program.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _cachedPrograms.erase(it);
        } else {
            ++it;
        }
    }
}

// The cache itself stays alive but empty; getInstance does not refill it, only addProgram does.
void ProgramCache::removeAllPrograms() {
    for (auto& entry : _cachedPrograms) entry.second->release();
    _cachedPrograms.clear();
}

} // namespace WyxExtension::Backend
