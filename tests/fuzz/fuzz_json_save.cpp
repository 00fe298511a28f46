// The framework's JSON save file: read from the file, written back, and read again. What
// was read must survive the round: the same keys with values of the same kind and text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "framework/core/SaveFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    full_path_name = zvfuzz::ScratchFolder() + "/save.json";
    zvfuzz::WriteInput(full_path_name, data, size);
    _map_save_data.clear();
    if (!readWyxfile() || _map_save_data.empty()) {
        _map_save_data.clear();
        return 0;
    }
    const std::map<std::string, netlib::Value> first = _map_save_data;
    ZV_FUZZ_CHECK(saveWyxfile());
    _map_save_data.clear();
    ZV_FUZZ_CHECK(readWyxfile());
    ZV_FUZZ_CHECK(_map_save_data.size() == first.size());
    for (const auto& [key, value] : first) {
        const auto it = _map_save_data.find(key);
        ZV_FUZZ_CHECK(it != _map_save_data.end());
        // A value with no JSON kind of its own (null, a list, an object) is written as the
        // text "null", as the save file always has: it comes back as that text.
        if (value.getType() == netlib::Value::Type::NONE) {
            ZV_FUZZ_CHECK(it->second.getType() == netlib::Value::Type::STRING && it->second.asString() == "null");
            continue;
        }
        ZV_FUZZ_CHECK(it->second.getType() == value.getType());
        ZV_FUZZ_CHECK(printValue(it->second) == printValue(value));
    }
    _map_save_data.clear();
    return 0;
}
