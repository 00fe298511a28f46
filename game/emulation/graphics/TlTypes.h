#pragma once
// The graphics library's value types: matrices, vectors, binary angles and packed colours,
// with the few helpers every part of the layer shares.
#include <cstddef>
#include <cstdint>

// 16 floats, row-major for row vectors: a point transforms as (x, y, z, 1) x M, the
// translation is the last row (elements 12, 13, 14). Products read left to right in the
// order they apply to a point.
struct TlMatrix {
    float m[16];
};
static_assert(sizeof(TlMatrix) == 64, "TlMatrix is uploaded and compared as 64 bytes");

struct TlVector {
    float x, y, z;
};
static_assert(sizeof(TlVector) == 12, "TlVector is a console record of 12 bytes");

// The four-float form, used only where a w is carried.
struct TlVector4 {
    float x, y, z, w;
};

// Low 16 bits count 65,536 steps per full turn.
using TlAngle = int32_t;

// 0xAARRGGBB.
using TlColor = uint32_t;

// Lengths at or below this count as zero where an axis is normalised.
constexpr float kTlEpsilon = 1.1920929e-7f;

TlMatrix TlMatrixIdentity();
// a = a x b.
void TlMatrixMultiply(TlMatrix* a, const TlMatrix* b);
// a x b as a new matrix.
TlMatrix TlMatrixProduct(const TlMatrix& a, const TlMatrix& b);
// (x, y, z, w) = (p, 1) x M, divided by w when w is not 0 (else returned undivided).
TlVector TlTransformCoord(const TlVector& p, const TlMatrix& m);

// Radians of a binary angle: (angle & 0xFFFF) x 2 pi / 65536 in double, then as a float.
float TlAngleToRadians(TlAngle angle);

// Each channel / 255, in the order r, g, b, a.
TlVector4 TlColorToFloat4(TlColor color);
// Each channel x 255 + 0.5, truncated and clamped to 0..255.
TlColor TlFloat4ToColor(const float* rgba);
inline TlColor TlFloat4ToColor(const TlVector4& v) { return TlFloat4ToColor(&v.x); }
TlColor tlMakeColor(float r, float g, float b, float a);
