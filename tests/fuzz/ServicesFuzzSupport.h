#pragma once
// What the services' harnesses share: a quiet log, the fixed-step host clock, and the
// user defaults (and Documents, for the readers that keep files) in the scratch folder, so
// that a run touches nothing of the user's and takes no real time.
#include <string>

#include "framework/core/WyxLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/Paths.h"
#include "platform/time/HostClock.h"
#include "tests/fuzz/FuzzSupport.h"

namespace zvfuzz {

inline void StartServicesOnce() {
    static const bool once = [] {
        WyxExtension::INTERNAL_WYX_setLogObserver([](const std::string&) {});
        zvp::HostClock::SetFixedStep(true);
        zvp::Paths::SetDocumentsDir(ScratchFolder());
        zvp::UserDefaults::SetSettingsDir(ScratchFolder());
        zvp::UserDefaults::Reload();
        return true;
    }();
    (void)once;
}

} // namespace zvfuzz
