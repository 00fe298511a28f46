// The in-app update rule, as the remote configuration hands it over: read (overwriting or
// not, by the first byte), then the versions it names compared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/services/InAppUpdate.h"
#include "tests/fuzz/ServicesFuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::StartServicesOnce();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    IAU::INTERNAL_onReceiveIAUJSONConfig((data[0] & 1) != 0, text);
    const size_t half = text.size() / 2;
    const int order = IAU::INTERNAL_compare2version(text.substr(0, half), text.substr(half));
    ZV_FUZZ_CHECK(order >= 0 && order <= 2);
    return 0;
}
