#pragma once
// The GLSL ES 1.00 texts of the built-in programs (no version line: the texts run as
// GLSL ES on GL devices and through the Metal translation here).
#include <string>

#include "framework/backend/Types.h"

// One entry a line: the formatter would stagger a list of macro calls.
// clang-format off
#define WYX_BUILTIN_SHADER_TEXTS(X)          \
    X(positionColor_vert)                    \
    X(position_vert)                         \
    X(positionUColor_vert)                   \
    X(positionTexture_vert)                  \
    X(NL3D_positionTexture_vert)             \
    X(positionTextureColor_vert)             \
    X(positionColorLengthTexture_vert)       \
    X(positionColorTextureAsPointsize_vert)  \
    X(cameraClear_vert)                      \
    X(lineColor3D_vert)                      \
    X(NL3D_terrain_vert)                     \
    X(NL3D_skybox_vert)                      \
    X(NL3D_particle_vert)                    \
    X(NL3D_positionNormalTexture_vert)       \
    X(NL3D_skinPositionNormalTexture_vert)   \
    X(NL3D_skinPositionTexture_vert)         \
    X(positionNoMVP_vert)                    \
    X(positionTextureUColor_vert)            \
    X(positionColor_frag)                    \
    X(lineColor3D_frag)                      \
    X(positionUColor_frag)                   \
    X(positionTexture_frag)                  \
    X(positionTextureColor_frag)             \
    X(positionTextureColorAlphaTest_frag)    \
    X(grayScale_frag)                        \
    X(label_normal_frag)                     \
    X(label_distanceNormal_frag)             \
    X(labelOutline_frag)                     \
    X(labelDistanceFieldGlow_frag)           \
    X(layer_radialGradient_frag)             \
    X(etc1_frag)                             \
    X(etc1Gray_frag)                         \
    X(positionColorLengthTexture_frag)       \
    X(cameraClear_frag)                      \
    X(NL3D_color_frag)                       \
    X(NL3D_particleColor_frag)               \
    X(NL3D_colorTexture_frag)                \
    X(NL3D_particleTexture_frag)             \
    X(NL3D_colorNormal_frag)                 \
    X(NL3D_colorNormalTexture_frag)          \
    X(NL3D_skybox_frag)                      \
    X(NL3D_terrain_frag)                     \
    X(positionTextureUColor_frag)
// clang-format on

namespace WyxExtension {

#define WYX_DECLARE_SHADER_TEXT(name) extern const char* const name;
WYX_BUILTIN_SHADER_TEXTS(WYX_DECLARE_SHADER_TEXT)
#undef WYX_DECLARE_SHADER_TEXT

namespace Backend {

// Both texts of a built-in program as the program cache builds it (light defines and
// normal mapping in front where the program takes them); false outside 0 to 29.
bool builtinProgramSources(ProgramType type, std::string& vertex, std::string& fragment);

} // namespace Backend
} // namespace WyxExtension
