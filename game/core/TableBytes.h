#pragma once
// The fields of a table file's row (and of the console records the readers check), read by
// offset, little-endian. Every table reader shares these: a row is handed out only once its
// table's row count and record size were checked against the file's length, so a field read
// at an offset inside the record size never leaves the file. The readers' own checks (a
// finite vector, an address inside its image) name the row in their errors with Hex.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/emulation/graphics/TlTypes.h"
#include "game/emulation/memory/ConsoleBytes.h"

namespace TableBytes {

inline uint16_t U16(const uint8_t* p) { return zv::emu::LoadLE16(p); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(zv::emu::LoadLE16(p)); }
inline uint32_t U32(const uint8_t* p) { return zv::emu::LoadLE32(p); }
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(zv::emu::LoadLE32(p)); }
inline float F32(const uint8_t* p) { return zv::emu::LoadLEFloat(p); }
inline TlVector Vec(const uint8_t* p) { return {F32(p), F32(p + 4), F32(p + 8)}; }

inline bool Finite(const TlVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

} // namespace TableBytes
