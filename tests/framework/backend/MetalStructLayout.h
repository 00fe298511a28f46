#pragma once
// Offsets of the members of the generated uniform structure ("struct zvUniforms"), laid out
// by Metal's own rules: independent of the translator's layout code, so a disagreement
// between the reflection and the generated text shows. A member of a type the table does
// not know (a packed or padding member) is -1.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zvt {

inline std::vector<int> metalStructOffsets(const std::string& msl) {
    std::vector<int> out;
    std::size_t start = msl.find("struct zvUniforms\n{");
    if (start == std::string::npos) return out;
    std::istringstream body(msl.substr(start, msl.find("};", start) - start));
    static const std::map<std::string, std::pair<int, int>> sizes = {
        {"float", {4, 4}},     {"float2", {8, 8}},     {"float3", {16, 16}},   {"float4", {16, 16}},
        {"int", {4, 4}},       {"int2", {8, 8}},       {"int3", {16, 16}},     {"int4", {16, 16}},
        {"float2x2", {16, 8}}, {"float3x3", {48, 16}}, {"float4x4", {64, 16}},
    };
    std::string line;
    int offset = 0;
    while (std::getline(body, line)) {
        std::istringstream words(line);
        std::string type, name;
        if (!(words >> type >> name) || name.empty() || name.back() != ';') continue;
        int count = 1;
        std::size_t bracket = name.find('[');
        if (bracket != std::string::npos) count = std::stoi(name.substr(bracket + 1));
        auto it = sizes.find(type);
        if (it == sizes.end()) {
            out.push_back(-1);
            continue;
        }
        int size = it->second.first, align = it->second.second;
        offset = (offset + align - 1) / align * align;
        out.push_back(offset);
        offset += size * count;
    }
    return out;
}

} // namespace zvt
