#pragma once
// What is left of an engine file, read in chunks of the given size: small chunks make the
// reads end short and cross every boundary a reader keeps.
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/base/File.h"

namespace zvtest {

inline std::string ReadAll(Quelm::Base::File& file, uint32_t chunk = 3) {
    std::string out;
    std::vector<char> buffer(chunk);
    uint32_t got = 0;
    while (file.Read(buffer.data(), chunk, &got) && got > 0) out.append(buffer.data(), got);
    return out;
}

} // namespace zvtest
