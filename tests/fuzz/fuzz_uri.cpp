// Addresses: the parser and everything read back from a parsed address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/netlib/Uri.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const netlib::network::Uri uri = netlib::network::Uri::parse(text);
    if (size > netlib::network::Uri::kMaxLength) ZV_FUZZ_CHECK(!uri.isValid());
    if (uri.isValid()) {
        // Copies and moves keep what was parsed.
        netlib::network::Uri copy(uri);
        ZV_FUZZ_CHECK(copy == uri);
        netlib::network::Uri moved(std::move(copy));
        ZV_FUZZ_CHECK(moved == uri);
        (void)uri.toString();
        for (const auto& [key, value] : moved.getQueryParams()) ZV_FUZZ_CHECK(!key.empty());
    }
    return 0;
}
