/*
 * Stateless helpers for matrices, binary angles and packed colours. The product and the point
 * transform share one row-vector layout, and the in-place multiply rests on the product. Colour
 * packing passes each channel through one clamping step, which tlMakeColor reaches through
 * TlFloat4ToColor.
 */
#include "game/emulation/graphics/TlTypes.h"

#include <cmath>
#include <numbers>

TlMatrix TlMatrixIdentity() {
    TlMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

TlMatrix TlMatrixProduct(const TlMatrix& a, const TlMatrix& b) {
    TlMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i * 4 + j] = a.m[i * 4 + 0] * b.m[0 * 4 + j] + a.m[i * 4 + 1] * b.m[1 * 4 + j] +
                             a.m[i * 4 + 2] * b.m[2 * 4 + j] + a.m[i * 4 + 3] * b.m[3 * 4 + j];
        }
    }
    return r;
}

void TlMatrixMultiply(TlMatrix* a, const TlMatrix* b) {
    // A null on either side leaves a as it was. The product is built in a separate matrix first,
    // so a and b may be the same one.
    if (a == nullptr || b == nullptr) return;
    *a = TlMatrixProduct(*a, *b);
}

TlVector TlTransformCoord(const TlVector& p, const TlMatrix& m) {
    const float* e = m.m;
    float x = p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12];
    float y = p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13];
    float z = p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14];
    const float w = p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15];
    if (w != 0.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

float TlAngleToRadians(TlAngle angle) {
    // The mask brings negative angles and extra turns into one turn: -16384 becomes 49152, three
    // quarters of a turn, about 4.712.
    return static_cast<float>(static_cast<double>(static_cast<uint32_t>(angle) & 0xFFFFu) * 2.0 * std::numbers::pi /
                              65536.0);
}

TlVector4 TlColorToFloat4(TlColor color) {
    return {static_cast<float>((color >> 16) & 0xFFu) / 255.0f, static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(color & 0xFFu) / 255.0f, static_cast<float>((color >> 24) & 0xFFu) / 255.0f};
}

namespace {
uint32_t ChannelByte(float c) {
    const float v = c * 255.0f + 0.5f;
    // Clamped in float first: a NaN or a huge value must not reach the integer conversion.
    if (!(v >= 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    // The half added above makes this cut round to the nearest: 0.5 gives 127.5 + 0.5, so 128.
    return static_cast<uint32_t>(v);
}
} // namespace

TlColor TlFloat4ToColor(const float* rgba) {
    if (rgba == nullptr) return 0;
    return (ChannelByte(rgba[3]) << 24) | (ChannelByte(rgba[0]) << 16) | (ChannelByte(rgba[1]) << 8) |
           ChannelByte(rgba[2]);
}

TlColor tlMakeColor(float r, float g, float b, float a) {
    const float v[4] = {r, g, b, a};
    return TlFloat4ToColor(v);
}
