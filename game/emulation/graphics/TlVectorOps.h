#pragma once
// Whole-vector arithmetic on TlVector by value, for code that reads better with it than
// with the in-place tlVec calls of the matrix manager.
#include <cmath>

#include "game/emulation/graphics/TlTypes.h"

namespace tlvec {

inline TlVector Sub(const TlVector& a, const TlVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TlVector Add(const TlVector& a, const TlVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TlVector Scale(const TlVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const TlVector& a, const TlVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TlVector Cross(const TlVector& a, const TlVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const TlVector& v) { return std::sqrt(Dot(v, v)); }

} // namespace tlvec
