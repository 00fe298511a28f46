// The whole program on the kit: after the boot an Arcade game starts through the real front
// end words, stage loaders and race set-up, and every value a HUD or drawing step reads, and
// every word the set-up takes from the player's choices, is listed and checked against the
// game's own variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/PlatformUtils.h"
#include "framework/services/VuzAvu.h"
#include "game/app/flow/GameModes.h"
#include "game/hostlink/AssetMisses.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/shell/GameZV.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/engine/rendercore/RenderResource.h"
#include "game/app/shell/ZipvaneAppDelegate.h"
#include "game/menus/HelpOptions.h"
#include "game/world/CarWork.h"
#include "game/world/CollisionBodies.h"
#include "game/world/CourseCollision.h"
#include "game/world/RaceWork.h"
#include "game/world/hud/HudState.h"
#include "game/world/taxi/PlayerCar.h"
#include "platform/app/Application.h"
#include "tests/tools/kit/KitRunFixture.h"
#include "tests/tools/kit/SharedKit.h"
#include "tools/kit/KitFrameworkBundle.h"
#include "tools/kit/city/CityFiles.h"
#include "tools/kit/city/CityGeometry.h"

namespace {

using RaceWiringRunTest = kittest::KitRunTest;

struct Binding {
    const char* name;
    const void* bound;
    const void* expected;
};

// What the race has bound once it runs, read on one frame of the race.
struct RaceSnapshot {
    bool taken = false;
    std::vector<Binding> bindings;
    uint32_t hudFlags = 0;
    uint32_t collisionBytes = 0;
    int32_t startMode = -1;
    int speedometerOption = -1;
    int32_t speedometerFlag = -1;
    uintptr_t builtinModels[4] = {};
    bool modelsParsed[4] = {};
    bool modelsAreTheTables = false;
    const void* builtinTextures = nullptr;
    TlVector carAtStart{};
    int texturesHeld = 0;
    std::vector<std::string> textureSlotFaults;
    int consoleCalls[kTlNoEffectCallCount] = {};
};

// Texture slots as a race leaves them: every slot loaded from a console texture holds the
// device texture made at its load, as large as its slot says.
void CheckTextureSlots(RaceSnapshot* s) {
    ASSERT_NE(g_tevraTextureMgr, nullptr);
    for (int i = 0; i < kTevraSceneTextureSlot; ++i) {
        const TevraTextureSlot& slot = *g_tevraTextureMgr->GetSlot(i);
        if (slot.texture != nullptr) ++s->texturesHeld;
        if (slot.dataAddress != 0 && slot.texture == nullptr)
            s->textureSlotFaults.push_back("slot " + std::to_string(i) + " loaded without a texture");
        if (slot.texture != nullptr && slot.dataAddress != 0 &&
            (slot.texture->GetWidth() != slot.width || slot.texture->GetHeight() != slot.height))
            s->textureSlotFaults.push_back("slot " + std::to_string(i) + " uploaded at another size");
    }
}

RaceSnapshot Snapshot() {
    RaceSnapshot s;
    s.taken = true;
    const HudState& h = g_HudState;
    s.bindings = {
        {"HUD clock", h.clock, &g_RaceWork.gameClock},
        {"HUD pending bonus", h.pendingBonus, &g_RaceWork.pendingBonus},
        {"HUD money", h.money, &g_RaceWork.money},
        {"HUD ride earnings", h.rideEarnings, &g_RaceWork.rideEarnings},
        {"HUD gear word", h.gear, &g_CarWork.gear},
        {"built-in model texture list", BuiltinModelTextureList, g_StageTables.builtinModelTextures.data()},
    };
    for (int i = 0; i < 4; ++i) {
        s.builtinModels[i] = BuiltinModels[i];
        // Prepared by the stage loader: the model layer holds a parsed model to draw.
        s.modelsParsed[i] = g_tevraModelMgr != nullptr && BuiltinModels[i] != 0 &&
                            g_tevraModelMgr->FindCached(BuiltinModels[i]) != nullptr;
    }
    s.modelsAreTheTables = true;
    for (int i = 0; i < 4; ++i)
        s.modelsAreTheTables = s.modelsAreTheTables &&
                               BuiltinModels[i] == reinterpret_cast<uintptr_t>(g_StageTables.builtinModels[i].data());
    s.builtinTextures = BuiltinModelTextureList;
    s.hudFlags = h.flags;
    s.collisionBytes = CollisionImageBytes;
    s.startMode = PlayerStartMode;
    s.speedometerOption = SpeedometerOptionByte;
    s.speedometerFlag = g_SpeedometerFlag;
    s.carAtStart = g_CarWork.position;
    CheckTextureSlots(&s);
    for (int i = 0; i < kTlNoEffectCallCount; ++i) s.consoleCalls[i] = tlNoEffectCallCount(TlNoEffectCall(i));
    return s;
}

// Boots, starts an Arcade game with the given front-end choices and snapshots the race.
RaceSnapshot RunRace(int displaySpeed, int anotherDay) {
    RaceSnapshot snap;
    int startedAt = -1, inGameAt = -1;
    zvp::ApplicationRunOptions options;
    options.frameLimit = 700;
    options.beforeTick = [&](zvp::Application& app, uint64_t tick) {
        const int t = int(tick);
        if (startedAt < 0 && g_GameZV.m_bootLoader == nullptr && t > 0) {
            // What the SPECIAL menu and driver select leave for the race.
            SpecialValues[0] = displaySpeed;
            SpecialValues[3] = anotherDay;
            setPlayerLayoutVariant(anotherDay);
            course_kind = COURSE_ARCADE;
            play_mode = 0;
            mini_game_number = 0;
            replay_flag = 0;
            SetGameMode(GAME_MODE_START_LOADING, 0);
            startedAt = t;
        }
        if (inGameAt < 0 && startedAt >= 0 && game_mode == GAME_MODE_IN_GAME && game_sub_state == INGAME_RACE)
            inGameAt = t;
        if (inGameAt >= 0 && t == inGameAt + 30) {
            snap = Snapshot();
            app.Quit(0);
        }
    };
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<ZipvaneAppDelegate>(), options), 0);
    SpecialValues[0] = 0;
    SpecialValues[3] = 0;
    setPlayerLayoutVariant(0);
    return snap;
}

TEST_F(RaceWiringRunTest, ARaceOnTheKitBindsEveryReadValueToTheGamesOwnVariable) {
    const RaceSnapshot s = RunRace(1, 0);
    ASSERT_TRUE(s.taken) << "the race never ran";
    for (const Binding& b : s.bindings) {
        EXPECT_NE(b.bound, nullptr) << b.name;
        EXPECT_EQ(b.bound, b.expected) << b.name;
    }
    EXPECT_NE(s.hudFlags & HUD_CLOCK, 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(s.builtinModels[i], 0u) << "built-in model " << i;
        EXPECT_TRUE(s.modelsParsed[i]) << "built-in model " << i << " has nothing to draw";
    }
    EXPECT_TRUE(s.modelsAreTheTables);
    // The grid reader is bounded by the Arcade city's collision file as it lies in the kit.
    const auto colFile = std::filesystem::path(kittest::SharedKit()) / "data/data_little/colhx1.bin";
    ASSERT_TRUE(std::filesystem::exists(colFile));
    EXPECT_EQ(s.collisionBytes, uint32_t(std::filesystem::file_size(colFile)));
    // The player's choices: the standard start, the speedometer switched on.
    EXPECT_EQ(s.startMode, kStartModeStandard);
    EXPECT_EQ(s.speedometerOption, 1);
    EXPECT_EQ(s.speedometerFlag, 1);
    // Every sprite the race loaded (results, messages, menus too, drawn or not) was uploaded
    // when its bank was loaded.
    EXPECT_GT(s.texturesHeld, 200);
    EXPECT_TRUE(s.textureSlotFaults.empty()) << s.textureSlotFaults.front();
}

// The console library's calls without effect are still made where the console game made
// them: the boot's library set-up and display-mode selection, the course loading, the
// shadows and the car's drawing, the end of every logic step. The counts are the process's,
// so the test holds when it runs alone.
TEST_F(RaceWiringRunTest, TheGameStillMakesEveryConsoleLibraryCall) {
    const RaceSnapshot s = RunRace(1, 0);
    ASSERT_TRUE(s.taken) << "the race never ran";
#define TL_CALL_NAME(name) #name,
    const char* names[] = {TL_NO_EFFECT_CALLS(TL_CALL_NAME)};
#undef TL_CALL_NAME
    for (int i = 0; i < kTlNoEffectCallCount; ++i) {
        // The title sequence's fog table: this run goes from the boot straight to a race.
        if (i == TL_CALL_tlSetFogTable) continue;
        EXPECT_GT(s.consoleCalls[i], 0) << names[i] << " is never called";
    }
    // Once per scenery model of the course, with the texture loading of the same model.
    EXPECT_GE(s.consoleCalls[TL_CALL_tlPassModel], s.consoleCalls[TL_CALL_tlShadowRegisterModel]);
}

TEST_F(RaceWiringRunTest, AnotherDayStartsBesideTheAlternateStartAndTheSpeedometerStaysOff) {
    const RaceSnapshot s = RunRace(0, 1);
    ASSERT_TRUE(s.taken) << "the race never ran";
    EXPECT_EQ(s.startMode, kStartModeAlternate);
    EXPECT_EQ(s.speedometerFlag, 0);
    const zvkit::city::CityGeometry city = zvkit::city::BuildCity(zvkit::city::kArcadeCity);
    const auto& guide = city.paths[zvkit::city::kGuidePath].points;
    EXPECT_NEAR(s.carAtStart.x, guide[2].x, 2.0f);
    EXPECT_NEAR(s.carAtStart.z, guide[2].z - 140.0f, 2.0f);
}

// The framework's own bundle travels inside the program's: the video feed's default button
// takes its picture from there.
TEST_F(RaceWiringRunTest, TheVideoFeedButtonPictureShipsInTheFrameworksBundle) {
    ASSERT_FALSE(WyxExtension::IOS_getFullPathFileBundle("icon_vuzavu.png").empty());
    WyxExtension::Ads::setPosVuzAvuButton(WyxExtension::Ads::VUZAVUE_DEFALT_BTN_POS_TOP_RIGHT);
    auto controller = WyxExtension::Ads::getIOS_VuzAvuController();
    ASSERT_NE(controller->_btn_VuzAvu, nullptr);
    auto picture = controller->_btn_VuzAvu->BackgroundImage();
    // Back to no button, as the game leaves it.
    WyxExtension::Ads::setPosVuzAvuButton(static_cast<WyxExtension::Ads::VUZAVUE_DEFALT_BTN_POS>(-2));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelWidth, 100);
    EXPECT_EQ(picture->pixelHeight, 100);
}

// Every file the framework asks of its own bundle ships with the kit, and the application's
// name and versions reach the framework from the kit's Info.plist (the footnotes and update
// rules read them). A name the bundle lacks is a kit miss like the game's.
TEST_F(RaceWiringRunTest, TheFrameworksBundleHoldsWhatItAsksForAndItsMissesAreCounted) {
    const char* const names[] = {"Kavo_720.mp4",           "Kavo_1080.mp4",           "icon_vuzavu.png",
                                 "btn_ok_privacy.png",     "btn_cancel_privacy.png",  "icon_red_dot.png",
                                 "uicheckbox_checked.png", "uicheckbox_unchecked.png"};
    zv::assets::ClearAssetMisses();
    for (const char* name : names) EXPECT_FALSE(WyxExtension::IOS_getFullPathFileBundle(name).empty()) << name;
    EXPECT_EQ(zv::assets::AssetMissCount(), 0);

    const zvkit::BundleInfo info = zvkit::ProjectBundleInfo();
    EXPECT_EQ(WyxExtension::IOS_getGameName(), "Zipvane");
    EXPECT_EQ(WyxExtension::IOS_getVersionName(), info.shortVersion);
    EXPECT_EQ(WyxExtension::IOS_getVersionCode(), info.build);
    EXPECT_FALSE(info.shortVersion.empty());

    EXPECT_EQ(WyxExtension::IOS_getFullPathFileBundle("no_such_picture.png"), "");
    WyxExtension::IOS_getFullPathFileBundle("no_such_picture.png");
    const std::vector<zv::assets::AssetMiss> misses = zv::assets::AssetMisses();
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].kind, zv::assets::AssetKind::Resource);
    EXPECT_EQ(misses[0].id, "no_such_picture.png");
    EXPECT_EQ(misses[0].count, 2);
    zv::assets::ClearAssetMisses();
}

} // namespace
