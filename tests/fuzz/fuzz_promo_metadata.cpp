// The cross-promotion grid's metadata document, as the grid server sends it: parsed under a
// version that the first byte picks, and every record it yields read through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/WyxLog.h"
#include "framework/services/KwqPromoDataParser.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kVersions[] = {"1.0", "0", "2.10", "1", "9.9.9"};
    static const bool once = [] {
        INTERNAL_WYX_setLogObserver([](const std::string&) {});
        KwqPromoConfig::setRouterPropertyName("router");
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    KwqPromoConfig::setAppVersion(kVersions[data[0] % 5]);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto meta = KwqPromoDataParser().parseMetaData(&text);
    if (!meta) return 0;
    for (const auto& ad : meta->allAds) {
        ZV_FUZZ_CHECK(ad != nullptr && ad->fullscreenTexture != nullptr);
        ZV_FUZZ_CHECK(!ad->storeURL.empty() && !ad->fullscreenTexture->URL.empty());
        ZV_FUZZ_CHECK(ad->fullscreenTexture->localFileName == KwqPromoCacheKey(ad->fullscreenTexture->URL));
    }
    return 0;
}
