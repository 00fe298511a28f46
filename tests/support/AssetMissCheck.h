#pragma once
// Whole-program runs hold what the program asked of the data kit and did not find against
// the short list of assets the data may leave out. A run that misses anything else fails,
// naming the id; an entry kept only until the kit has the asset fails the run that finds it,
// so the entry is dropped the day the asset lands.
//
// The check is on in the runs that set ZV_KIT_MISSES=check (the end-to-end runs, the arena
// runs, the screen gallery and the button sweeps): a test executable registers it with
// ZV_CHECK_KIT_MISSES() in one of its files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/hostlink/AssetMisses.h"

namespace zvtest {

struct AllowedAssetMiss {
    zv::assets::AssetKind kind;
    const char* id;
    const char* why;
    // Kept only until the kit has the asset: a run that finds it reports the entry.
    bool untilTheKitHasIt;
};

// The sound effects the game plays by number that the kit's effect table does not carry: an
// effect the table lacks plays nothing and the game runs on. The kit sounds every effect the
// runs play today; an id goes here only while the kit's generator has yet to make it.
inline const std::vector<int> kEffectsTheKitLacks = {};

inline const std::vector<AllowedAssetMiss>& AllowedAssetMisses() {
    using zv::assets::AssetKind;
    static const std::vector<AllowedAssetMiss> list = [] {
        std::vector<AllowedAssetMiss> l = {};
        static std::vector<std::string> ids;
        ids.reserve(kEffectsTheKitLacks.size());
        for (int id : kEffectsTheKitLacks) ids.push_back("effect " + std::to_string(id));
        for (const std::string& id : ids)
            l.push_back({AssetKind::Sound, id.c_str(), "an effect the kit's effect table lacks plays nothing", true});
        return l;
    }();
    return list;
}

inline bool KitMissesChecked() {
    const char* v = std::getenv("ZV_KIT_MISSES");
    return v != nullptr && std::strcmp(v, "check") == 0;
}

// One line per miss not in the list, and one per temporary entry that was found.
inline std::string UnlistedAssetMisses(const std::vector<AllowedAssetMiss>& allowedMisses = AllowedAssetMisses()) {
    std::string out;
    for (const zv::assets::AssetMiss& miss : zv::assets::AssetMisses()) {
        bool allowed = false;
        for (const AllowedAssetMiss& a : allowedMisses) allowed = allowed || (a.kind == miss.kind && miss.id == a.id);
        if (!allowed) {
            out += std::string("no ") + zv::assets::AssetKindName(miss.kind) + " " + miss.id + " in the kit (" +
                   std::to_string(miss.count) + " lookups)\n";
        }
    }
    for (const std::string& found : zv::assets::WatchedAssetsFound()) {
        out += "the kit has the " + found + " now: drop its entry from the allowed misses\n";
    }
    return out;
}

class KitMissEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!KitMissesChecked()) return;
        zv::assets::ClearAssetMisses();
        for (const AllowedAssetMiss& a : AllowedAssetMisses())
            if (a.untilTheKitHasIt) zv::assets::WatchAssetFound(a.kind, a.id);
    }
    void TearDown() override {
        if (!KitMissesChecked()) return;
        const std::string unlisted = UnlistedAssetMisses();
        if (!unlisted.empty()) ADD_FAILURE() << "the runs asked the kit for what it lacks:\n" << unlisted;
    }
};

} // namespace zvtest

#define ZV_CHECK_KIT_MISSES()                                                  \
    namespace {                                                                \
    [[maybe_unused]] ::testing::Environment* const g_kitMissEnvironment =      \
        ::testing::AddGlobalTestEnvironment(new ::zvtest::KitMissEnvironment); \
    }
