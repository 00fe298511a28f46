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
#include <iterator>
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

// The sound effects the game plays by number that the kit's effect table does not carry
// (the kit sounds the menus, the boot, the horns, the roadside knocks and the city's life):
// an effect the table lacks plays nothing and the game runs on.
inline constexpr int kEffectsTheKitLacks[] = {
    // The taxi: the hard hit and its seven variants (plus 0x10000 times 0..7),
    // the dash, the drift, the water, the gear click and the rest of its driving sounds.
    169, 65705, 131241, 196777, 262313, 327849, 393385, 458921, 67753, 66217, 69545, 2985, 134313, 3241, 199849, 68777,
    265385, 266665, 332201,
    // The traffic's impacts and side passes; the trains' and trams' sounds.
    524457, 589993, 655529, 68521, 199593, 134057, 68265, 199337,
    // The rail vehicles' bells.
    4265, 69801, 135337,
    // A customer getting in; the crowd's cheer and gasp; the tips; the scenery's ambience.
    681, 2473, 937, 66985, 135593, 201129, 200873, 266409,
    // The race HUD and the results: the roll, digits, panels, the clock's blink and tick,
    // sparkles, messages, letters, bars, separators and the reveal.
    394409, 459945, 132521, 460201, 591273, 329129, 1193, 1449, 525737, 263593, 197801, 66729,
    // Played by number elsewhere in the world.
    133801, 135081, 264873, 2729, 330409, 395945, 461481, 527017, 592553};

inline const std::vector<AllowedAssetMiss>& AllowedAssetMisses() {
    using zv::assets::AssetKind;
    static const std::vector<AllowedAssetMiss> list = [] {
        std::vector<AllowedAssetMiss> l = {
            // A text drawn in font 2 holds an apostrophe that the kit's glyph table lacks:
            // the letter is left out of the line.
            {AssetKind::Text, "font 2 glyph U+0027", "a character the font lacks is skipped", true},
            // Open, not the kit's: a Zorky Box game with a customer draws the destination sign
            // from slots of the race bank, which the arena does not load; the sign is not
            // drawn. Kept here until the arena's loading gives the sign its picture.
            {AssetKind::Picture, "texture slot 472", "the arena's destination sign (open)", false},
            {AssetKind::Picture, "texture slot 473", "the arena's destination sign (open)", false},
        };
        static std::vector<std::string> ids;
        ids.reserve(std::size(kEffectsTheKitLacks));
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
inline std::string UnlistedAssetMisses() {
    std::string out;
    for (const zv::assets::AssetMiss& miss : zv::assets::AssetMisses()) {
        bool allowed = false;
        for (const AllowedAssetMiss& a : AllowedAssetMisses())
            allowed = allowed || (a.kind == miss.kind && miss.id == a.id);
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
