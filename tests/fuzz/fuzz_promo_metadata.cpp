// The cross-promotion grid's metadata document, as the grid server sends it: parsed under a
// version that the first byte picks, and every record it yields read through.
//
// A document may nest far deeper than an input of a fuzzing run is long (a few kilobytes reach
// some 2,000 levels; the 4 MiB a document may hold reach two million), so a first byte with its
// high bit set expands the rest: 0xFF, two bytes n (big-endian) and a byte c stand for c written
// n * 32 times, up to the document's bound. A few bytes then reach any depth the server could
// send, and the fuzzer's mutations of them stay small.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/WyxLog.h"
#include "framework/services/KwqPromoDataParser.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WyxExtension;

namespace {

// False when the expanded document would pass the bound of what the transfer accepts.
bool Expand(const uint8_t* data, size_t size, std::string* out) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF || i + 3 >= size) {
            out->push_back(static_cast<char>(data[i]));
        } else {
            const size_t n = ((size_t(data[i + 1]) << 8) | data[i + 2]) * 32;
            if (n > kPromoMaxDocumentBytes - out->size()) return false;
            out->append(n, static_cast<char>(data[i + 3]));
            i += 3;
        }
        if (out->size() > kPromoMaxDocumentBytes) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kVersions[] = {"1.0", "0", "2.10", "1", "9.9.9"};
    static const bool once = [] {
        INTERNAL_WYX_setLogObserver([](const std::string&) {});
        KwqPromoConfig::setRouterPropertyName("router");
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    KwqPromoConfig::setAppVersion(kVersions[(data[0] & 0x7F) % 5]);
    std::string text;
    if ((data[0] & 0x80) == 0) {
        text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else if (!Expand(data + 1, size - 1, &text)) {
        return 0;
    }
    auto meta = KwqPromoDataParser().parseMetaData(&text);
    if (!meta) return 0;
    for (const auto& ad : meta->allAds) {
        ZV_FUZZ_CHECK(ad != nullptr && ad->fullscreenTexture != nullptr);
        ZV_FUZZ_CHECK(!ad->storeURL.empty() && !ad->fullscreenTexture->URL.empty());
        ZV_FUZZ_CHECK(ad->fullscreenTexture->localFileName == KwqPromoCacheKey(ad->fullscreenTexture->URL));
    }
    return 0;
}
