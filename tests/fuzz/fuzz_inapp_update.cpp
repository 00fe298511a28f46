// The in-app update rule, as the remote configuration hands it over: read (overwriting or
// not, by the first byte), then the versions it names compared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/WyxLog.h"
#include "framework/services/InAppUpdate.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WyxExtension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        INTERNAL_WYX_setLogObserver([](const std::string&) {});
        zvp::HostClock::SetFixedStep(true);
        zvp::Paths::SetDocumentsDir(zvfuzz::ScratchFolder());
        zvp::UserDefaults::SetSettingsDir(zvfuzz::ScratchFolder());
        zvp::UserDefaults::Reload();
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    IAU::INTERNAL_onReceiveIAUJSONConfig((data[0] & 1) != 0, text);
    const size_t half = text.size() / 2;
    const int order = IAU::INTERNAL_compare2version(text.substr(0, half), text.substr(half));
    ZV_FUZZ_CHECK(order >= 0 && order <= 2);
    return 0;
}
