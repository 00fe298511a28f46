/*
 * Connects lower-level code to the flow by storing function pointers and small lambdas in the
 * shared `g_GameLinks` table. Nothing in the flow runs while the table is filled; work happens
 * when a caller later goes through a link. Most entries forward directly, while the lambdas adapt
 * a variable or a loader object to a plain function call.
 */
#include "game/app/flow/GameLinksSetup.h"

#include "game/app/flow/DemoReplay.h"
#include "game/app/flow/GameModes.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/flow/StagedLoading.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/GameLinks.h"
#include "game/menus/UiData.h"
#include "game/world/CarWork.h"
#include "game/world/hud/HudDraw.h"

void InstallGameLinks() {
    GameLinks& links = g_GameLinks;

    // Each call loads the `xml_ui` device data into the shared `g_UiData` before asking its table
    // for the devices.
    links.readDeviceTable = [](std::vector<DeviceRecord>* devices) {
        LangFileDirData::LoadDeviceData(&g_UiData, "xml_ui");
        g_UiData.deviceTable.GetDevices(devices);
    };

    links.current_course_tables = current_course_tables;
    links.load_menu_sprites = load_menu_sprites;
    links.load_message_sprites = load_message_sprites;

    links.drawCommonSprite = drawCommonSprite;
    links.init_title_screen = init_title_screen;
    links.hide_title_screen = hide_title_screen;
    links.set_title_hold = set_title_hold;
    links.draw_model_on_screen = draw_model_on_screen;

    links.replay_control = replay_control;
    links.isReplayPlayback = isReplayPlayback;
    links.get_demo_start_position = get_demo_start_position;
    links.set_replay_customer = set_replay_customer;
    links.add_replay_destination = add_replay_destination;
    links.select_demo_set = select_demo_set;
    // The variable is read at call time, so a later change to the layout variant is seen through
    // the link.
    links.playerStartVariant = [] { return int(g_PlayerLayoutVariant); };
    links.run_demo_timeline = run_demo_timeline;
    links.init_demo_race = init_demo_race;
    links.run_demo_race_frame = run_demo_race_frame;

    // The caller receives ownership and has to hand the loader back through `deleteGameLoader`.
    links.newGameLoader = [](int stopMusic) {
        GameLoadWrapper* loader = new GameLoadWrapper();
        loader->SetStopMusic(stopMusic);
        return loader;
    };
    // Completion is tested after the step, so the call that finishes the load already returns 1.
    links.stepGameLoader = [](GameLoadWrapper* loader) {
        loader->Step();
        loader->Draw();
        return loader->IsDone() ? 1 : 0;
    };
    links.deleteGameLoader = [](GameLoadWrapper* loader) { delete loader; };

    links.pause_expansion_scan = pause_expansion_scan;
    links.resume_expansion_scan = resume_expansion_scan;
    links.lock_memory_card_slot = lock_memory_card_slot;
    links.unlock_memory_card_slot = unlock_memory_card_slot;
}
