/*
 * Holds the GLSL source of the built-in vertex and fragment stages as string constants, with
 * shared parts pasted in by macros through literal concatenation. A vertex text turns attributes
 * into gl_Position and varyings, and a fragment text turns the interpolated varyings, uniforms and
 * texels into gl_FragColor. The lit texts also depend on USE_NORMAL_MAPPING and on light-count
 * macros that have no default here, so the code that compiles them must define the counts. Both
 * stages of a lit program need the same values, because these macros decide which varyings exist
 * and how long their arrays are.
 */
#include "framework/backend/BuiltinShaders.h"

// Every text pairs with the others of its programs by varying name: a vertex text and the
// fragment texts it is used with declare the same varyings.

#define FRAG_PRECISION           \
    "#ifdef GL_ES\n"             \
    "precision mediump float;\n" \
    "#endif\n"

// Skinning: the matrix palette holds three rows per joint. No built-in prefix sets the
// joint count, so the texts give it a default a caller's define can override.
#define SKINNING_DECLARATIONS                                                                    \
    "#ifndef SKINNING_JOINT_COUNT\n"                                                             \
    "#define SKINNING_JOINT_COUNT 32\n"                                                          \
    "#endif\n"                                                                                   \
    "attribute vec4 a_blendWeight;\n"                                                            \
    "attribute vec4 a_blendIndex;\n"                                                             \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                                  \
    "vec4 skinRow(int row) {\n"                                                                  \
    "    vec4 r = u_matrixPalette[int(a_blendIndex.x) * 3 + row] * a_blendWeight.x;\n"           \
    "    r += u_matrixPalette[int(a_blendIndex.y) * 3 + row] * a_blendWeight.y;\n"               \
    "    r += u_matrixPalette[int(a_blendIndex.z) * 3 + row] * a_blendWeight.z;\n"               \
    "    r += u_matrixPalette[int(a_blendIndex.w) * 3 + row] * a_blendWeight.w;\n"               \
    "    return r;\n"                                                                            \
    "}\n"                                                                                        \
    "vec4 skinPosition(vec4 p) {\n"                                                              \
    "    return vec4(dot(p, skinRow(0)), dot(p, skinRow(1)), dot(p, skinRow(2)), p.w);\n"        \
    "}\n"                                                                                        \
    "vec3 skinVector(vec3 v) {\n"                                                                \
    "    return vec3(dot(v, skinRow(0).xyz), dot(v, skinRow(1).xyz), dot(v, skinRow(2).xyz));\n" \
    "}\n"

// Varyings of the lit programs, the same in both stages.
#define LIGHT_VARYINGS                                                   \
    "varying vec2 v_texCoord;\n"                                         \
    "varying vec3 v_normal;\n"                                           \
    "#if MAX_POINT_LIGHT_NUM\n"                                          \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n"                                                           \
    "#if MAX_SPOT_LIGHT_NUM\n"                                           \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"   \
    "varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];\n"           \
    "#endif\n"                                                           \
    "#ifdef USE_NORMAL_MAPPING\n"                                        \
    "#if MAX_DIRECTIONAL_LIGHT_NUM\n"                                    \
    "varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"     \
    "#endif\n"                                                           \
    "#endif\n"

// Shared by the plain and the skinned lit vertex texts, and closed by LIGHT_VARYINGS so that the
// outputs match the lit fragment texts. A light count of 0 removes that light's uniforms and
// varyings, which also avoids declaring an array of length zero. u_DirLightSourceDirection is
// declared in both stages but read in one at a time: here when USE_NORMAL_MAPPING is set, in the
// fragment text when it is not.
#define LIT_VERTEX_DECLARATIONS                                            \
    "attribute vec4 a_position;\n"                                         \
    "attribute vec2 a_texCoord;\n"                                         \
    "attribute vec3 a_normal;\n"                                           \
    "attribute vec3 a_tangent;\n"                                          \
    "attribute vec3 a_binormal;\n"                                         \
    "uniform mat4 u_MVMatrix;\n"                                           \
    "uniform mat4 u_PMatrix;\n"                                            \
    "uniform mat3 u_NormalMatrix;\n"                                       \
    "#if MAX_DIRECTIONAL_LIGHT_NUM\n"                                      \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n" \
    "#endif\n"                                                             \
    "#if MAX_POINT_LIGHT_NUM\n"                                            \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n"      \
    "#endif\n"                                                             \
    "#if MAX_SPOT_LIGHT_NUM\n"                                             \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"        \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"       \
    "#endif\n" LIGHT_VARYINGS

// The light vectors, in eye space or (with normal mapping) in tangent space.
#define LIT_VERTEX_BODY(POSITION, NORMAL, TANGENT, BINORMAL)                                         \
    "    vec4 ePosition = u_MVMatrix * " POSITION                                                    \
    ";\n"                                                                                            \
    "    vec3 eNormal = normalize(u_NormalMatrix * " NORMAL                                          \
    ");\n"                                                                                           \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                    \
    "    vec3 eTangent = normalize(u_NormalMatrix * " TANGENT                                        \
    ");\n"                                                                                           \
    "    vec3 eBinormal = normalize(u_NormalMatrix * " BINORMAL                                      \
    ");\n"                                                                                           \
    "#if MAX_DIRECTIONAL_LIGHT_NUM\n"                                                                \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                    \
    "        vec3 d = u_DirLightSourceDirection[i];\n"                                               \
    "        v_dirLightDirection[i] = vec3(dot(eTangent, d), dot(eBinormal, d), dot(eNormal, d));\n" \
    "    }\n"                                                                                        \
    "#endif\n"                                                                                       \
    "#endif\n"                                                                                       \
    "#if MAX_POINT_LIGHT_NUM\n"                                                                      \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                          \
    "        vec3 d = u_PointLightSourcePosition[i] - ePosition.xyz;\n"                              \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                    \
    "        d = vec3(dot(eTangent, d), dot(eBinormal, d), dot(eNormal, d));\n"                      \
    "#endif\n"                                                                                       \
    "        v_vertexToPointLightDirection[i] = d;\n"                                                \
    "    }\n"                                                                                        \
    "#endif\n"                                                                                       \
    "#if MAX_SPOT_LIGHT_NUM\n"                                                                       \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                           \
    "        vec3 d = u_SpotLightSourcePosition[i] - ePosition.xyz;\n"                               \
    "        vec3 s = u_SpotLightSourceDirection[i];\n"                                              \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                    \
    "        d = vec3(dot(eTangent, d), dot(eBinormal, d), dot(eNormal, d));\n"                      \
    "        s = vec3(dot(eTangent, s), dot(eBinormal, s), dot(eNormal, s));\n"                      \
    "#endif\n"                                                                                       \
    "        v_vertexToSpotLightDirection[i] = d;\n"                                                 \
    "        v_spotLightDirection[i] = s;\n"                                                         \
    "    }\n"                                                                                        \
    "#endif\n"                                                                                       \
    "    v_normal = eNormal;\n"                                                                      \
    "    v_texCoord = a_texCoord;\n"                                                                 \
    "    v_texCoord.y = 1.0 - v_texCoord.y;\n"                                                       \
    "    gl_Position = u_PMatrix * ePosition;\n"

// The lit fragment texts: ambient plus directional, point and spot lights.
#define LIT_FRAGMENT_DECLARATIONS                                                                               \
    FRAG_PRECISION                                                                                              \
    "uniform vec4 u_color;\n"                                                                                   \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                                 \
    "#if MAX_DIRECTIONAL_LIGHT_NUM\n"                                                                           \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                          \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                      \
    "#endif\n"                                                                                                  \
    "#if MAX_POINT_LIGHT_NUM\n"                                                                                 \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                              \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                      \
    "#endif\n"                                                                                                  \
    "#if MAX_SPOT_LIGHT_NUM\n"                                                                                  \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                                \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                        \
    "#endif\n" LIGHT_VARYINGS                                                                                   \
    "vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation) {\n"      \
    "    return lightColor * max(dot(normalVector, lightDirection), 0.0) * attenuation;\n"                      \
    "}\n"                                                                                                       \
    "vec4 lightColor(vec3 normal) {\n"                                                                          \
    "    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);\n"                                               \
    "#if MAX_DIRECTIONAL_LIGHT_NUM\n"                                                                           \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                               \
    "#ifdef USE_NORMAL_MAPPING\n"                                                                               \
    "        vec3 d = normalize(-v_dirLightDirection[i]);\n"                                                    \
    "#else\n"                                                                                                   \
    "        vec3 d = normalize(-u_DirLightSourceDirection[i]);\n"                                              \
    "#endif\n"                                                                                                  \
    "        combined.xyz += computeLighting(normal, d, u_DirLightSourceColor[i], 1.0);\n"                      \
    "    }\n"                                                                                                   \
    "#endif\n"                                                                                                  \
    "#if MAX_POINT_LIGHT_NUM\n"                                                                                 \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                                     \
    "        vec3 d = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];\n"                  \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                           \
    "        combined.xyz += computeLighting(normal, normalize(d), u_PointLightSourceColor[i], attenuation);\n" \
    "    }\n"                                                                                                   \
    "#endif\n"                                                                                                  \
    "#if MAX_SPOT_LIGHT_NUM\n"                                                                                  \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                      \
    "        vec3 d = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n"                    \
    "        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);\n"                                           \
    "        float spotCos = dot(normalize(d), -normalize(v_spotLightDirection[i]));\n"                         \
    "        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], "  \
    "spotCos);\n"                                                                                               \
    "        combined.xyz += computeLighting(normal, normalize(d), u_SpotLightSourceColor[i], attenuation);\n"  \
    "    }\n"                                                                                                   \
    "#endif\n"                                                                                                  \
    "    return combined;\n"                                                                                    \
    "}\n"

namespace WyxExtension {

// The vertex colour is handed on unscaled, so whether it is premultiplied is up to the vertex data
// and must agree with the blend mode of the draw.
const char* const positionColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "}\n";

// Writes constant white, so it needs no colour attribute. White is neutral in a fragment text that
// multiplies by v_fragmentColor, while positionColor_frag would draw the shape solid white.
const char* const position_vert =
    "attribute vec4 a_position;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_fragmentColor = vec4(1.0);\n"
    "}\n";

// The colour is one uniform for the whole draw, yet it travels through v_fragmentColor. The
// fragment text therefore needs no uniform of its own, and interpolating equal values gives the
// same colour at each pixel.
const char* const positionUColor_vert =
    "attribute vec4 a_position;\n"
    "uniform vec4 u_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_fragmentColor = u_color;\n"
    "}\n";

// Passes the texture coordinate on unflipped and writes no v_fragmentColor, so a fragment text
// that reads that varying will not link with this one.
const char* const positionTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Unlike positionTexture_vert, this turns the v coordinate over: a vertex with v 0.25 samples at
// 0.75. Mesh data must therefore count v from the opposite edge to the one the 2D texts use.
const char* const NL3D_positionTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_texCoord.y = 1.0 - v_texCoord.y;\n"
    "}\n";

// Writes the pair v_fragmentColor and v_texCoord that the tinted sprite, grey and label fragment
// texts read. One vertex text can so serve many effects, and renaming either varying here would
// break the link with them.
const char* const positionTextureColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Produces a premultiplied colour: (1, 0.5, 0, 0.5) with u_alpha 0.5 gives alpha 0.25 and rgb
// (0.25, 0.125, 0). The coordinate is not meant for a texture lookup;
// positionColorLengthTexture_frag takes its length as the distance from the centre of a shape.
// Note the lower-case v_texcoord, which has to be spelled the same way in both stages.
const char* const positionColorLengthTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform float u_alpha;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);\n"
    "    v_texcoord = a_texCoord;\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "}\n";

// For point primitives: a_texCoord.x carries the point's size in pixels instead of a texture
// position. Only alpha is scaled by u_alpha, so (1, 0.5, 0, 0.5) with u_alpha 0.5 becomes (1, 0.5,
// 0, 0.25). The result is not premultiplied, unlike that of positionColorLengthTexture_vert, and
// the two need different blend factors.
const char* const positionColorTextureAsPointsize_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform float u_alpha;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    gl_PointSize = a_texCoord.x;\n"
    "    v_fragmentColor = vec4(a_color.rgb, a_color.a * u_alpha);\n"
    "}\n";

// No matrix is applied: x and y are already clip coordinates, so corners at -1 and 1 cover the
// viewport. The z of the attribute is ignored and the uniform takes its place. As w is 1, that
// uniform is the normalized device depth itself, and under OpenGL's default depth range a value of
// 1.0 lands on the far plane.
const char* const cameraClear_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform float depth;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(a_position.xy, depth, 1.0);\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Does the same work as positionColor_vert; the order of the two assignments has no effect on the
// result. A change to the varying must be made in POSITION_COLOR_FRAG too, from which
// lineColor3D_frag is built.
const char* const lineColor3D_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    v_fragmentColor = a_color;\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "}\n";

// The normal goes out exactly as stored, without a normal matrix. NL3D_terrain_frag compares it
// with u_lightDir, so that direction has to be given in the same space as the mesh normals. The v
// coordinate is not turned over here, unlike in NL3D_positionTexture_vert.
const char* const NL3D_terrain_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec3 v_normal;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_normal = a_normal;\n"
    "}\n";

// Draws a screen-covering shape whose x and y are already clip coordinates. Setting z and w both
// to 1 puts each pixel at the far plane, so with a depth buffer cleared to 1.0 the depth test must
// accept equal values or nothing shows. The cube lookup direction is the same position turned by
// u_cameraRot. a_position.w takes part in that product, so a translation left in the matrix would
// bend the directions.
const char* const NL3D_skybox_vert =
    "attribute vec4 a_position;\n"
    "uniform mat4 u_cameraRot;\n"
    "varying vec3 v_reflect;\n"
    "void main() {\n"
    "    v_reflect = (u_cameraRot * a_position).xyz;\n"
    "    gl_Position = vec4(a_position.xy, 1.0, 1.0);\n"
    "}\n";

// A single matrix, u_PMatrix, takes the position to clip space, so whatever placing and turning
// the particles need has to be in the vertices already. Colour leaves as v_color, the name both
// NL3D particle fragment texts expect, not as v_fragmentColor.
const char* const NL3D_particle_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_PMatrix;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    v_color = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "    gl_Position = u_PMatrix * a_position;\n"
    "}\n";

// LIT_VERTEX_BODY goes through eye space instead of straight to clip space, because the vectors
// from vertex to light are taken there; light positions and directions must be given in eye space
// too. With USE_NORMAL_MAPPING, dotting a vector with eTangent, eBinormal and eNormal moves it
// into tangent space, which is exact only when those three are at right angles. The vectors to
// point and spot lights are left unnormalized, since the fragment stage needs their length to fade
// the light with distance.
const char* const NL3D_positionNormalTexture_vert = LIT_VERTEX_DECLARATIONS
    "uniform mat4 u_MVPMatrix;\n"
    "void main() {\n" LIT_VERTEX_BODY("a_position", "a_normal", "a_tangent", "a_binormal") "}\n";

// Skins position, normal, tangent and binormal first, then passes the names of the results to
// LIT_VERTEX_BODY, which pastes them in where the plain text has the attributes. The macro
// arguments are string literals and must name variables already declared in main. skinVector uses
// just the xyz of each row, so a joint's translation does not affect directions. The joint
// matrices are used without an inverse transpose, so normals stay true under rotation and uniform
// scale, and the body's normalize restores their length.
const char* const NL3D_skinPositionNormalTexture_vert = LIT_VERTEX_DECLARATIONS SKINNING_DECLARATIONS
    "void main() {\n"
    "    vec4 skinnedPosition = skinPosition(a_position);\n"
    "    vec3 skinnedNormal = skinVector(a_normal);\n"
    "    vec3 skinnedTangent = skinVector(a_tangent);\n"
    "    vec3 skinnedBinormal = skinVector(a_binormal);\n" LIT_VERTEX_BODY("skinnedPosition", "skinnedNormal",
                                                                           "skinnedTangent", "skinnedBinormal") "}\n";

// Four joints are blended per vertex, and joint 2 owns palette entries 6, 7 and 8. The last
// component of a row is the translation: weights 0.75 and 0.25 on joints that shift x by 4 and 8
// give a shift of 3 + 2 = 5, applied in full when p.w is 1. Weights are not normalized here, so
// they must add up to 1 or the mesh shrinks or grows. An influence of weight 0 still reads the
// palette, so its index must be in range as well.
const char* const NL3D_skinPositionTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n" SKINNING_DECLARATIONS
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * skinPosition(a_position);\n"
    "    v_texCoord = a_texCoord;\n"
    "    v_texCoord.y = 1.0 - v_texCoord.y;\n"
    "}\n";

// The position is used as the clip coordinate, w included, so the caller must have applied the
// full transform to the vertices beforehand. The varyings are those of positionTextureColor_vert,
// so the same fragment texts fit both, and sprites with different transforms can share one draw.
const char* const positionNoMVP_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// Carries the same GLSL as positionTexture_vert: the uniform colour enters in
// positionTextureUColor_frag, not here. Either text would link with either fragment text, as
// v_texCoord is the only varying.
const char* const positionTextureUColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// ---------------------------------------------------------------- fragment texts

#define POSITION_COLOR_FRAG                 \
    FRAG_PRECISION                          \
    "varying vec4 v_fragmentColor;\n"       \
    "void main() {\n"                       \
    "    gl_FragColor = v_fragmentColor;\n" \
    "}\n"

// This and lineColor3D_frag expand one macro, so an edit to POSITION_COLOR_FRAG changes both. The
// interpolated colour is written as it comes, alpha included.
const char* const positionColor_frag = POSITION_COLOR_FRAG;
const char* const lineColor3D_frag = POSITION_COLOR_FRAG;

// Reads no u_color, since positionUColor_vert has already put it in the varying. The body is
// written out here, so edits to POSITION_COLOR_FRAG do not reach it.
const char* const positionUColor_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// Outputs the texel untouched. There is no tint or opacity input, so fading such a draw calls for
// another text, such as positionTextureUColor_frag.
const char* const positionTexture_frag = FRAG_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord);\n"
    "}\n";

// Multiplies component by component: a tint of (1, 0.5, 0.5, 0.5) on texel (0.8, 0.8, 0.8, 1)
// gives (0.8, 0.4, 0.4, 0.5), and white leaves the texel as it is. With premultiplied textures the
// tint must be premultiplied as well, or a faded sprite comes out too bright.
const char* const positionTextureColor_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);\n"
    "}\n";

// The test uses the texel's alpha before the tint, so fading a sprite through its vertex colour
// does not change its cut-out shape. The bound itself is dropped: at 0.5, alpha 0.5 is discarded
// and 0.51 is kept, and a threshold of 0 removes just the fully transparent texels. A discarded
// pixel writes no depth or stencil either, which is what makes this usable for masks.
const char* const positionTextureColorAlphaTest_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform float u_alpha_value;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    if (texColor.a <= u_alpha_value) discard;\n"
    "    gl_FragColor = texColor * v_fragmentColor;\n"
    "}\n";

// The weights add up to 1, so white stays white, while pure green becomes a grey of 0.7152. The
// tint is applied after the grey is made, so a coloured v_fragmentColor still colours the result.
// The texel's alpha is kept.
const char* const grayScale_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    vec4 c = texture2D(u_texture, v_texCoord);\n"
    "    float gray = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));\n"
    "    gl_FragColor = v_fragmentColor * vec4(gray, gray, gray, c.a);\n"
    "}\n";

// Reads just the alpha channel of the glyph texture, as coverage. A text alpha of 0.8 at coverage
// 0.5 gives 0.4. The rgb is not scaled by coverage, so the text term is straight alpha, not
// premultiplied.
const char* const label_normal_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_textColor;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(u_texture, v_texCoord).a);\n"
    "}\n";

// The texture stores a distance instead of coverage, with the glyph edge at 0.5. The smoothstep
// runs from 0.46 to 0.54: 0.46 gives 0, 0.48 about 0.16, 0.5 gives 0.5 and 0.54 gives 1. That band
// is fixed in distance units, so on screen the soft edge widens as the text is scaled up.
const char* const label_distanceNormal_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_textColor;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    float dist = texture2D(u_texture, v_texCoord).a;\n"
    "    float alpha = smoothstep(0.5 - 0.04, 0.5 + 0.04, dist) * u_textColor.a;\n"
    "    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);\n"
    "}\n";

// u_effectType: 0 text, 1 outline, 2 shadow.
const char* const labelOutline_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_effectColor;\n"
    "uniform vec4 u_textColor;\n"
    "uniform sampler2D u_texture;\n"
    "uniform int u_effectType;\n"
    "void main() {\n"
    "    vec4 sample = texture2D(u_texture, v_texCoord);\n"
    "    float fontAlpha = sample.a;\n"
    "    float outlineAlpha = sample.r;\n"
    "    if (u_effectType == 0) {\n"
    "        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);\n"
    "    } else if (u_effectType == 1) {\n"
    "        if (outlineAlpha > 0.0 || fontAlpha > 0.0) {\n"
    "            vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);\n"
    "            gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);\n"
    "        } else {\n"
    "            discard;\n"
    "        }\n"
    "    } else {\n"
    "        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);\n"
    "    }\n"
    "}\n";

// Two ramps over one distance value meet at 0.47: below it the glow rises from nothing at 0.1 to
// the full u_effectColor alpha, and above it the glow turns into the text colour, which is
// complete at 0.53. Keeping that shared bound equal in both calls avoids a gap or a dip around the
// glyph. At 0.285, halfway up the first ramp, the glow has half its alpha; at 0.5 glow and text
// are mixed in equal parts. The mix covers alpha too, so a translucent text colour stays
// translucent.
const char* const labelDistanceFieldGlow_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_effectColor;\n"
    "uniform vec4 u_textColor;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    float dist = texture2D(u_texture, v_texCoord).a;\n"
    "    float alpha = smoothstep(0.47, 0.53, dist);\n"
    "    float glowAlpha = smoothstep(0.1, 0.47, dist) * u_effectColor.a;\n"
    "    vec4 color = mix(vec4(u_effectColor.rgb, glowAlpha), u_textColor, alpha);\n"
    "    gl_FragColor = v_fragmentColor * color;\n"
    "}\n";

// Distance is measured from gl_FragCoord, so u_center and u_radius are in window pixels and do not
// follow the model matrix; the caller must convert them when the layer moves. Up to u_expand, a
// fraction of the radius, the start colour is solid. With radius 100 and u_expand 0.2, a pixel 60
// away has d 0.6 and mixes (0.6 - 0.2) / 0.8 = 0.5 of each colour. Beyond the radius the output is
// transparent black. Both max calls keep a radius of 0 or a u_expand of 1 from dividing by zero.
const char* const layer_radialGradient_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "uniform vec4 u_startColor;\n"
    "uniform vec4 u_endColor;\n"
    "uniform vec2 u_center;\n"
    "uniform float u_radius;\n"
    "uniform float u_expand;\n"
    "void main() {\n"
    "    float d = distance(u_center, gl_FragCoord.xy) / max(u_radius, 0.0001);\n"
    "    if (d > 1.0) {\n"
    "        gl_FragColor = vec4(0.0);\n"
    "    } else if (d <= u_expand) {\n"
    "        gl_FragColor = u_startColor;\n"
    "    } else {\n"
    "        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / max(1.0 - u_expand, 0.0001));\n"
    "    }\n"
    "}\n";

// ETC1 has no alpha channel, so alpha comes from the red channel of a second texture. Both are
// sampled at the same coordinate and must therefore have the same layout. The colour is then
// premultiplied: 0.8 at alpha 0.5 becomes 0.4, so the draw needs premultiplied blending and a
// matching tint.
const char* const etc1_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform sampler2D u_texture1;\n"
    "void main() {\n"
    "    vec4 texColor = vec4(texture2D(u_texture, v_texCoord).rgb, texture2D(u_texture1, v_texCoord).r);\n"
    "    texColor.rgb *= texColor.a;\n"
    "    gl_FragColor = v_fragmentColor * texColor;\n"
    "}\n";

const char* const etc1Gray_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform sampler2D u_texture1;\n"
    "void main() {\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    texColor.a = texture2D(u_texture1, v_texCoord).r;\n"
    "    float gray = dot(texColor.rgb, vec3(0.299, 0.587, 0.114)) * texColor.a;\n"
    "    gl_FragColor = v_fragmentColor * vec4(gray, gray, gray, texColor.a);\n"
    "}\n";

// The step is 1 while the coordinate's length is at most 1 and 0 beyond, which cuts a disc out of
// a quad whose coordinates run from -1 to 1: (0.6, 0.6) has length 0.85 and is drawn, (0.8, 0.8)
// has 1.13 and is not. The corners are written as zero, not discarded. Premultiplied blending
// leaves the target unchanged there, but a depth write would still happen.
const char* const positionColorLengthTexture_frag = FRAG_PRECISION
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));\n"
    "}\n";

// Writes the clear colour only. The depth that reaches the buffer is the one cameraClear_vert puts
// in gl_Position, so what gets cleared depends on the colour mask, depth test and depth write
// state of the draw.
const char* const cameraClear_frag = FRAG_PRECISION
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// Unlit: one uniform colour covers the whole mesh, and its alpha goes out unchanged. With no
// normal or light input, the shape shows as a flat silhouette.
const char* const NL3D_color_frag = FRAG_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = u_color;\n"
    "}\n";

// Combines the colour of each particle with one colour for the whole system, so the system can be
// faded through u_color without rewriting vertices. It reads v_color, which NL3D_particle_vert
// supplies.
const char* const NL3D_particleColor_frag = FRAG_PRECISION
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = v_color * u_color;\n"
    "}\n";

// Fits NL3D_positionTexture_vert and NL3D_skinPositionTexture_vert alike, as both write v_texCoord
// with v already turned over. Flipping again here would turn the texture upside down. Nothing is
// lit, so a white u_color shows the texture as stored.
const char* const NL3D_colorTexture_frag = FRAG_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_color;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord) * u_color;\n"
    "}\n";

// Three factors are multiplied, alpha included: texel alpha 0.8, particle alpha 0.5 and system
// alpha 0.5 leave 0.2. Setting any one of them to zero in all components hides the particle under
// alpha or additive blending.
const char* const NL3D_particleTexture_frag = FRAG_PRECISION
    "varying vec4 v_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_color;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color * u_color;\n"
    "}\n";

// v_normal is normalized again because interpolation shortens it: halfway between two unit normals
// at right angles its length is about 0.71. It is in eye space, so this text expects
// USE_NORMAL_MAPPING to be undefined, as that define moves the light vectors to tangent space. In
// lightColor the inverse range scales the vector to the light, so a light 5 units away with a
// range of 10 has length 0.5 and attenuation 1 - 0.25 = 0.75, reaching 0 at the range. The light
// sum has alpha 1, so u_color's alpha is kept.
const char* const NL3D_colorNormal_frag = LIT_FRAGMENT_DECLARATIONS
    "void main() {\n"
    "    gl_FragColor = u_color * lightColor(normalize(v_normal));\n"
    "}\n";

// A normal map stores components from -1 to 1 as 0 to 1: texel (0.5, 0.5, 1) decodes to (0, 0, 1),
// the unbent surface. That normal is in tangent space, like the light vectors the vertex stage
// sends under the same define, and lightColor needs both in one space. For spot lights the cone
// fades between two cosines: with outer 0.8 and inner 0.9, a spotCos of 0.85 lets half the light
// through. The outer cosine must be the smaller one, since smoothstep is undefined otherwise.
const char* const NL3D_colorNormalTexture_frag = LIT_FRAGMENT_DECLARATIONS
    "#ifdef USE_NORMAL_MAPPING\n"
    "uniform sampler2D u_normalTex;\n"
    "#endif\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "#ifdef USE_NORMAL_MAPPING\n"
    "    vec3 normal = normalize(2.0 * texture2D(u_normalTex, v_texCoord).xyz - 1.0);\n"
    "#else\n"
    "    vec3 normal = normalize(v_normal);\n"
    "#endif\n"
    "    gl_FragColor = texture2D(u_texture, v_texCoord) * u_color * lightColor(normal);\n"
    "}\n";

// v_reflect is a view direction from NL3D_skybox_vert, not a mirrored one. It needs no
// normalizing, because a cube lookup depends on direction alone and ignores length.
const char* const NL3D_skybox_frag = FRAG_PRECISION
    "varying vec3 v_reflect;\n"
    "uniform samplerCube u_Env;\n"
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;\n"
    "}\n";

// Two switches act independently: u_has_light_map chooses a baked light map or a single
// directional light, and u_has_alpha chooses one texture or a blend of four. u_lightDir is not
// normalized, so it must have unit length. In the blend, r, g and b weight the first three layers
// and 1 - a the fourth, so an opaque map texel turns the fourth off. The weights should add up to
// 1: (0.5, 0.25, 0.25, 1) does. u_detailSize repeats each layer, 40 meaning 40 times across and
// needing a repeating wrap mode, while both maps stretch once over the terrain.
const char* const NL3D_terrain_frag = FRAG_PRECISION
    "varying vec2 v_texCoord;\n"
    "varying vec3 v_normal;\n"
    "uniform vec4 u_color;\n"
    "uniform int u_has_alpha;\n"
    "uniform int u_has_light_map;\n"
    "uniform sampler2D u_alphaMap;\n"
    "uniform sampler2D u_texture0;\n"
    "uniform sampler2D u_texture1;\n"
    "uniform sampler2D u_texture2;\n"
    "uniform sampler2D u_texture3;\n"
    "uniform sampler2D u_lightMap;\n"
    "uniform float u_detailSize[4];\n"
    "uniform vec3 u_lightDir;\n"
    "void main() {\n"
    "    vec4 lightColor;\n"
    "    if (u_has_light_map <= 0) {\n"
    "        lightColor = vec4(1.0) * max(dot(normalize(v_normal), -u_lightDir), 0.0);\n"
    "    } else {\n"
    "        lightColor = texture2D(u_lightMap, v_texCoord);\n"
    "    }\n"
    "    if (u_has_alpha <= 0) {\n"
    "        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * u_color;\n"
    "    } else {\n"
    "        vec4 blend = texture2D(u_alphaMap, v_texCoord);\n"
    "        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r;\n"
    "        color += texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g;\n"
    "        color += texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b;\n"
    "        color += texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);\n"
    "        gl_FragColor = vec4(color.rgb * lightColor.rgb, 1.0) * u_color;\n"
    "    }\n"
    "}\n";

// The tint is a uniform read in this stage, so vertices need no colour and a change of tint
// rewrites no vertex data. Draws with different tints cannot be merged into one, however.
const char* const positionTextureUColor_frag = FRAG_PRECISION
    "varying vec2 v_texCoord;\n"
    "uniform vec4 u_color;\n"
    "uniform sampler2D u_texture;\n"
    "void main() {\n"
    "    gl_FragColor = u_color * texture2D(u_texture, v_texCoord);\n"
    "}\n";

} // namespace WyxExtension
