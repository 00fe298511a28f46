#pragma once
// The console's model image as it lies in memory: a 24-byte header, then a chain of
// material records, each followed by the strip records that use its material, ended by a
// word 0. Every field is a little-endian 32-bit word read by offset; the host never lays a
// struct over the bytes. The model builder writes a one-material, one-strip image into a
// buffer of the game.
#include <cstddef>
#include <cstdint>

// Stands for the bytes of a model image; only ever handled through a pointer.
struct TlModelData;

namespace TlModelLayout {

// Header.
constexpr size_t kHeaderWord = 0;  // int32; -1: no model
constexpr size_t kSphere = 8;      // centre x, y, z, radius (floats)
constexpr size_t kHeaderSize = 24; // the first record follows
constexpr int32_t kNoModel = -1;

// Material record: 80 bytes, words w0-w19.
constexpr size_t kMaterialSize = 80;
constexpr size_t kMatDepthWord = 4;    // w1: bit 26 = depth writes off
constexpr size_t kMatModeWord = 8;     // w2: blend, punch-through, address, shading
constexpr size_t kMatSphere = 16;      // w4-w7
constexpr size_t kMatTexture = 32;     // w8: texture index, negative = untextured
constexpr size_t kMatKind = 36;        // w9: low byte = vertex kind (signed)
constexpr size_t kMatColorFactor = 40; // w10
constexpr size_t kMatAlpha = 44;       // w11
constexpr size_t kMatColor = 48;       // w12-w14
constexpr size_t kMatExtra = 64;       // w16-w18
constexpr size_t kMatStripBytes = 76;  // w19: bytes of strip records that follow

constexpr uint32_t kDepthWriteOff = 0x04000000u;
constexpr uint32_t kBlendOn = 0x00100000u;
constexpr uint32_t kPunchMask = 0x00080040u;
constexpr uint32_t kPunchValue = 0x00000040u;
constexpr uint32_t kMirrorU = 0x00040000u;
constexpr uint32_t kMirrorV = 0x00020000u;
constexpr uint32_t kClampU = 0x00010000u;
constexpr uint32_t kClampV = 0x00008000u;

// Strip record: flags, count, then the vertex entries.
constexpr size_t kStripHeader = 8;
constexpr uint32_t kStripCullBits = 0x3u;
constexpr uint32_t kStripList = 0x8u;
constexpr uint32_t kStripIndirect = 0x20u;
constexpr uint32_t kStripNoFlatNormals = 0x40u;
constexpr size_t kVertexSize = 32;
constexpr size_t kReferenceSize = 8;
// A limit of the data: no strip record holds more.
constexpr int kMaxStripVertices = 3840;

// Vertex kinds (w9 low byte).
constexpr int kKindPackedColor = -3;
constexpr int kKindKeepConstants = -2;
constexpr int kKindFlatColor = -1;
constexpr int kKindUnlit = 0;

// Where the builder puts its one material and strip.
constexpr size_t kBuiltMaterial = 24;
constexpr size_t kBuiltStrip = 104;
constexpr size_t kBuiltVertices = 112;

} // namespace TlModelLayout

// ---- model builder (buffer: a host pointer or a console address of the game's buffer)
// The three words after value are not read.
void tlBuildModelStrip(void* buffer, int cullBits, int noFlatNormals, int vertexKind, int value, int, int, int,
                       float f0, float f1, float f2, float f3, float f4, float f5, float f6, float f7, int listFlag,
                       int vertexCount);
// nx, ny, nz: the normal; for vertex kind -3 the bits of ny are the packed colour and nx, nz
// are not read.
void tlBuildModelVertex(void* buffer, int index, float x, float y, float z, float nx, float ny, float nz, float u,
                        float v);
// The word after the buffer is not read.
void tlBuildModelMaterialFloats(void* buffer, int, float x, float y, float z, float radius);
void tlBuildModelColor(void* buffer, float r, float g, float b);
// The last word is not read.
void tlBuildModelSetId(void* buffer, int textureIndex, int);
