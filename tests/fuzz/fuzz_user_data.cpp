// The user-data JSON file of the Documents folder: read, written back as JSON, read again.
// What was read must come back with the same keys.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "framework/core/UserData.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zvfuzz::ScratchFolder() + "/config.txt";
    zvfuzz::WriteInput(path, data, size);
    const netlib::ValueMap first = NSDictionary_initWithJSONFile(path);
    for (bool pretty : {false, true}) {
        const std::string text = NSDictionary_bv_jsonStringWithPrettyPrint(first, pretty);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        const netlib::ValueMap again = NSDictionary_initWithJSONFile(path);
        if (text == "{}") continue; // a tree the writer refuses
        ZV_FUZZ_CHECK(again.size() == first.size());
        for (const auto& [key, value] : first) ZV_FUZZ_CHECK(again.count(key) == 1);
    }
    return 0;
}
