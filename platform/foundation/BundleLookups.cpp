/*
 * Passes each reported miss to the one installed listener, on the reporting thread, and does
 * nothing when none is set.
 */
#include "platform/foundation/BundleLookups.h"

#include <mutex>
#include <utility>

namespace zvp {

namespace {
struct Listener {
    std::mutex lock;
    BundleLookups::MissListener listener;
};
Listener& TheListener() {
    static Listener* l = new Listener; // asked until the process ends
    return *l;
}
} // namespace

void BundleLookups::NoteMiss(const std::string& bundle, const std::string& name) {
    MissListener listener;
    {
        Listener& l = TheListener();
        std::lock_guard<std::mutex> hold(l.lock);
        // Copied so that it runs outside the lock and may itself call SetMissListener; a replaced
        // listener can therefore still be finishing a call.
        listener = l.listener;
    }
    if (listener) listener(bundle, name);
}

void BundleLookups::SetMissListener(MissListener listener) {
    Listener& l = TheListener();
    std::lock_guard<std::mutex> hold(l.lock);
    l.listener = std::move(listener);
}

} // namespace zvp
