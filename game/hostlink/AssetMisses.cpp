/*
 * Keeps a process-wide tally of failed asset lookups and a list of awaited ids, both in one
 * Registry behind one mutex. NoteAssetMiss files a miss under its kind and id, and the framework's
 * bundle lookups feed it through a listener installed during static initialisation. Separately,
 * WatchAssetFound registers an id and NoteAssetFound moves it to the found list at its first hit.
 * ClearAssetMisses resets both halves.
 */
#include "game/hostlink/AssetMisses.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "game/engine/base/Log.h"
#include "platform/foundation/BundleLookups.h"

namespace zv::assets {
namespace {

struct Registry {
    std::mutex lock;
    // Holds positions in misses, so the two must grow and be cleared together.
    std::map<std::pair<AssetKind, std::string>, size_t> index;
    std::vector<AssetMiss> misses;
    long long total = 0;
    std::set<std::pair<AssetKind, std::string>> watched;
    std::vector<std::string> found;
};

// Read without the registry's lock, so found assets cost no locking while nothing is watched. It
// stays true until ClearAssetMisses, even when every watched id has been found.
std::atomic<bool> g_watching{false};

// The framework looks its own bundle up inside the kit: what it misses is the kit's miss as
// much as the game's lookups are, so it is counted here from the start of the process.
[[maybe_unused]] const bool g_frameworkBundleMissesCounted = [] {
    zvp::BundleLookups::SetMissListener(
        [](const std::string&, const std::string& name) { NoteAssetMiss(AssetKind::Resource, name); });
    return true;
}();

// Sound requests come from the audio thread as well as the game's.
Registry& R() {
    static Registry* registry = new Registry; // outlives every static that may still ask
    return *registry;
}

} // namespace

const char* AssetKindName(AssetKind kind) {
    switch (kind) {
    case AssetKind::Picture: return "picture";
    case AssetKind::Model: return "model";
    case AssetKind::Sound: return "sound";
    case AssetKind::Text: return "text";
    case AssetKind::Layout: return "layout";
    case AssetKind::Resource: return "framework resource";
    }
    return "asset";
}

void NoteAssetMiss(AssetKind kind, const std::string& id) {
    bool first = false;
    {
        Registry& r = R();
        std::lock_guard<std::mutex> hold(r.lock);
        ++r.total;
        // A new id gets the next position: with 3 misses stored it becomes 3, and an entry with
        // count 0 is pushed, which the increment below makes 1. A known id keeps its old position.
        auto [it, inserted] = r.index.emplace(std::make_pair(kind, id), r.misses.size());
        if (inserted) {
            r.misses.push_back({kind, id, 0});
            first = true;
        }
        ++r.misses[it->second].count;
    }
    // Logged after the lock is gone: the mutex is not recursive, so a log path that noted a miss
    // would otherwise deadlock.
    if (first) Quelm::Base::Log("ZV", Quelm::Base::LOG_TRACE, "kit: no %s %s", AssetKindName(kind), id.c_str());
}

void NoteAssetMiss(AssetKind kind, long long id) { NoteAssetMiss(kind, std::to_string(id)); }

std::vector<AssetMiss> AssetMisses() {
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.misses;
}

long long AssetMissCount() {
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.total;
}

void ClearAssetMisses() {
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    r.index.clear();
    r.misses.clear();
    r.total = 0;
    r.watched.clear();
    r.found.clear();
    g_watching = false;
}

void WatchAssetFound(AssetKind kind, const std::string& id) {
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    r.watched.emplace(kind, id);
    g_watching = true;
}

bool WatchingAssets() { return g_watching.load(std::memory_order_relaxed); }

void NoteAssetFound(AssetKind kind, const std::string& id) {
    if (!WatchingAssets()) return;
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    // Erasing the id means it is reported once, however often it is found, until it is watched
    // again.
    if (r.watched.erase(std::make_pair(kind, id)) > 0) r.found.push_back(std::string(AssetKindName(kind)) + " " + id);
}

std::vector<std::string> WatchedAssetsFound() {
    Registry& r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.found;
}

} // namespace zv::assets
