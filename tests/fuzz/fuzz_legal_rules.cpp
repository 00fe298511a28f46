// The legal flow's downloaded files: the country index (both kinds), the links file, the
// rule file, and the legal-pages answer of the web service. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/services/LegalFlow.h"
#include "framework/services/WebLinks.h"
#include "tests/fuzz/ServicesFuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::StartServicesOnce();
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const unsigned length = static_cast<unsigned>(size - 1);
    switch (data[0] % 5) {
    case 0: Legal::INTERNAL_countryJsonHandler(false, "country", text, length); break;
    case 1: Legal::INTERNAL_countryJsonHandler(true, "country", text, length); break;
    case 2: Legal::INTERNAL_legalURLJsonHandler("links", text, length); break;
    case 3: Legal::INTERNAL_parseJSON(text, length); break;
    default: {
        // The answer arrives in a buffer of its own that the handler may keep or free.
        std::vector<char> bytes(text, text + length);
        INTERNAL_WYX_onKavoPagesLoaded(bytes.data(), length);
        break;
    }
    }
    Legal::INTERNAL_WYX_resetLegalFlow();
    INTERNAL_WYX_resetKavoWebsites();
    return 0;
}
