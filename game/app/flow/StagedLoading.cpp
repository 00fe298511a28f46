/*
 * Spreads long loads over frames: a Step call does one piece of work, and Draw moves the progress
 * bar in between. GameLoadWrapper takes a course through run_stage_loader and then
 * step_model_loader, while BootLoader reads the first images, pictures and settings. Both finish
 * only when the bar is full, and the bar advances only in Draw, so a caller has to keep calling
 * both methods. loaded_course_kind is shared with the sprite loaders and decides whether a course
 * has to be read again.
 */
#include "game/app/flow/StagedLoading.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/app/flow/TitleSequence.h"
#include "game/menus/MenuEngine.h"
#include "game/world/citylife/Roadside.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/ScreenFade.h"
#include "game/world/hud/Vibration.h"
#include "game/world/scene/CourseScenery.h"
#include "game/world/scene/SceneLight.h"
#include "game/app/flow/DemoReplay.h"
#include "game/menus/HelpOptions.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/app/flow/RaceMode.h"
#include "game/app/flow/StageLoaders.h"
#include "game/core/DeviceProfile.h"
#include "game/core/GameFiles.h"
#include "game/app/shell/GameZV.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/base/FrameCounter.h"
#include "game/menus/UiData.h"
#include "game/world/CollisionBodies.h"

// The course whose data is in place. run_stage_loader sets it after a complete load and the sprite
// loaders reset it when they change banks; while it equals course_kind, the course's images,
// textures and archive are not loaded again.
int32_t loaded_course_kind = kNoCourseLoaded;
// Shared by the loading screens so that two in a row differ; -1 excludes no picture the first
// time.
int32_t loading_display::previousPicture = -1;

namespace {

// Pictures loaded by id are drawn from this slot upward: picture 202 is slot 0x40CA.
constexpr int kReplacementTextureBase = 0x4000;

void DrawLoadingSprite(int texture, float x, float y, float scaleX, float scaleY, float u1, uint32_t anchor) {
    TlSprite s{};
    s.textureSlot = kReplacementTextureBase + texture;
    s.x = x;
    s.y = y;
    s.depth = 0.0f;
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    // The sprite's v runs up the picture (the top edge samples 1 - v0), as for the logos and
    // the fonts: v0 1 puts the picture's first row at the top of the quad.
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = u1;
    s.v1 = 0.0f;
    s.alpha = 1.0f;
    s.flags = anchor;
    tlDrawSprite(&s);
}

// Language variants of a picture sit in consecutive table rows, so the text language is the
// row offset that picks the player's variant.
int TextLanguageRowOffset() { return GetTextLanguage(); }

// The width of the screen in units where its height is 480: 1024 by 768 gives 640, and 960 by 640
// gives 720. An unknown size counts as 640.
float ScreenDesignWidth() {
    const DeviceProfile& p = GetDeviceProfile();
    if (p.screenWidth <= 0 || p.screenHeight <= 0) return 640.0f;
    return 480.0f * float(p.screenWidth) / float(p.screenHeight);
}

} // namespace

float loading_clock_ms() { return float(g_GameFrameCounter.GetTime()); }

// ---- loading screen

loading_display::loading_display(int noPicture) {
    // What a race let go of; what is still there stays as it is.
    RegisterBootTextures();
    if (noPicture != 0) {
        // -1 stands for no picture; Draw and the destructor test for it.
        pictureId = -1;
        return;
    }
    // Drawn again until it differs from the last picture, so the same one does not show twice in a
    // row.
    int i = std::rand() % 7;
    while (i == previousPicture) i = std::rand() % 7;
    previousPicture = i;
    int row;
    // A picture takes twelve rows, one per language variant, and seven pictures take 84, so the
    // three groups start at 933, 1017 and 1101. Picture 3 on a 3:2 screen starts at 1017 + 36 =
    // 1053, and the language is added to that.
    if (IsDeviceIPad()) {
        pictureId = 195 + i;
        row = 933 + 12 * i;
    } else {
        pictureId = 202 + i;
        row = (IsScreen3to2() ? 1017 : 1101) + 12 * i;
    }
    tlLoadNewTexture(pictureId, row, TextLanguageRowOffset());
}

loading_display::~loading_display() {
    // With enough memory the picture stays loaded after the screen closes.
    if (pictureId != -1 && IsLowMemory()) tlFreeNewTexture(pictureId);
}

void loading_display::Draw(float progress) {
    const float w = ScreenDesignWidth();
    // How far the screen reaches beyond the 640-unit layout on either side: a width of 852 gives
    // 106. The backdrop starts that far to the left to fill the screen.
    const float side = (w - 640.0f) / 2.0f;
    DrawLoadingSprite(kLoadingBackdropTexture, -side - 1.0f, 0.0f, w / 640.0f + 0.005f, 1.0f, 1.0f, 0);
    DrawLoadingSprite(kLoadingLabelTexture, w * 0.8296875f + (IsScreen16to9() ? 13.0f : 0.0f) - side, 445.0f, 0.66f,
                      0.66f, 1.0f, 0);
    if (pictureId != -1) {
        // 1.33125 is 852 / 640, the 16:9 width over the 4:3 one.
        const float scale = IsScreen4to3() ? 1.0f : IsScreen3to2() ? w / 640.0f : 1.33125f;
        DrawLoadingSprite(pictureId, 320.0f, 190.0f, scale, scale, 1.0f, 10);
    }
    CoordRow rows[1];
    // Without a position row in the interface data the bar is left out and the rest is still
    // drawn.
    if (LangFileDirData::GetCoordList(&g_UiData, "loading|LoadingBar", rows, 1) > 0) {
        const float design = IsScreen16to9() ? 852.0f : IsScreen4to3() ? 640.0f : IsScreen3to2() ? 720.0f : 800.0f;
        // The caller's value can go past 1, which would draw the bar beyond its full length.
        const float shown = std::clamp(progress, 0.0f, 1.0f);
        const float scaleX = rows[0].scale * w / design + 0.005f;
        // The bar grows from the left: the quad and its texture are both cut to the fraction.
        DrawLoadingSprite(kLoadingBarTexture, rows[0].x + 1.0f, rows[0].y, scaleX * shown, 0.15f, shown, 0);
    }
}

void RegisterBootTextures() {
    tlLoadNewTexture(kLoadingBackdropTexture, IsScreen16to9() ? 514 : 513, 0);
    tlLoadNewTexture(kLoadingLabelTexture, 515, TextLanguageRowOffset());
    tlLoadNewTexture(kLoadingBarTexture, 527, 0);
}

// The next loading_display loads these again through RegisterBootTextures.
void FreeLoadingScreenTextures() {
    tlFreeNewTexture(kLoadingBackdropTexture);
    tlFreeNewTexture(kLoadingBarTexture);
}

// ---- course loader

GameLoadWrapper::GameLoadWrapper() : display(0), startTime(loading_clock_ms()) {
    // The how-to-play pages are not drawn while a course loads: their memory goes to the load.
    FreeHowToPlayPictures();
}

GameLoadWrapper::~GameLoadWrapper() {
    // Either may still be held if the load is dropped midway. The states that finish with them set
    // the pointers to null, so nothing is deleted twice.
    delete stageStep;
    delete modelLoader;
}

void GameLoadWrapper::Step() {
    switch (state) {
    case 0:
        requestRoadsideRebuild();
        if (GetDeviceProfile().frameRateType == 20) {
            const bool title = game_mode == GAME_MODE_TITLE;
            g_ViewDistanceScale = title ? 1.0f : 0.95f;
            g_NearDistanceScale = title ? 1.0f : 0.85f;
        }
        if (stopMusic == 1) tlsndStopMusic();
        delete stageStep;
        stageStep = new int32_t(0);
        state = 1;
        break;
    case 1:
        // The old models are released only after a minimum time on the loading screen.
        if (loading_clock_ms() - startTime >= float(kCourseLoadMinimumMs)) {
            tlReleaseModels();
            state = 2;
        }
        break;
    case 2:
        // Runs one step of the stage loader per frame and stays here until it answers true.
        if (run_stage_loader(stageStep)) state = 3;
        break;
    case 3:
        delete stageStep;
        stageStep = nullptr;
        state = 4;
        break;
    case 4:
        tlSetModelStatistics(0);
        delete modelLoader;
        // Made after the stage loader is done, since the model loader's first state reads the
        // course archive mounted there.
        modelLoader = new ModelLoader();
        init_model_loader(modelLoader);
        state = 5;
        break;
    case 5:
        if (step_model_loader(modelLoader) == 1) state = 6;
        break;
    case 6:
        delete modelLoader;
        modelLoader = nullptr;
        tlSetModelStatistics(1);
        state = 7;
        break;
    case 7:
        // A fast load waits here for the bar; progress changes only in Draw.
        if (progress >= 1.0f) {
            if (stopMusic == 1) stop_bgm();
            state = 8;
        }
        break;
    default: break;
    }
}

void GameLoadWrapper::Draw() {
    const float p = (loading_clock_ms() - startTime) / float(kLoadingBarFillMs);
    // Follows the clock but gains at most one step per frame, so the bar does not jump after a
    // frame that spent long on a read.
    progress = std::min(p, progress + kCourseBarStep);
    display.Draw(progress);
}

// ---- stage loader

void load_stage_files() {
    if (game_mode == GAME_MODE_TITLE) {
        // The title needs just the replay of its demo drive here, one for the Arcade city and one
        // for the other courses.
        load_replay_image(course_kind != 0 ? "recAdvHX.BIN" : "recAdvAC.BIN");
        return;
    }
    if (course_kind < 0 || course_kind > 2) return;
    static const char* const kModels[3] = {"polHX1.BIN", "polHX2.BIN", "polHX3.BIN"};
    static const char* const kTextures[3] = {"texHX1.BIN", "texHX2.BIN", "texHX3.BIN"};
    static const char* const kCollision[3] = {"colHX1.BIN", "colHX2.BIN", "colHX3.BIN"};
    static const char* const kObjects[3] = {"objHX1.BIN", "objHX2.BIN", "objHX3.BIN"};
    static const char* const kSplines[3] = {"splHX1.bin", "splHX2.bin", "splHX3.bin"};
    static const char* const kEnding[3] = {"recEndAC.BIN", "recEndHX.BIN", "recEndHX.BIN"};
    static const char* const kNames[3] = {"texhx1", "texhx2", "texhx3"};
    const int k = course_kind;
    // This file, the textures and the collision image share one address, so the order matters: the
    // collision image must be read last to be the one that remains. When the course is already
    // loaded, run_stage_loader reads it again only for the arena.
    if (k == 2) LoadGameFile(kStageImageAddress, "sprBOX.BIN", 0);
    LoadGameFile(kCourseModelAddress, kModels[k], 0);
    LoadGameFile(kStageImageAddress, kTextures[k], 0);
    load_collision_image(kCollision[k]);
    LoadGameFile(kRoadsideObjectsAddress, kObjects[k], kRoadsideObjectsBytes);
    LoadGameFile(kSplineAddress, kSplines[k], 0);
    load_replay_image(kEnding[k]);
    tlSetTextureName(kNames[k]);
}

// Does one step per call and keeps its place in *step. It answers true once, on leaving step 8; a
// later call finds step 9 and answers false.
bool run_stage_loader(int32_t* step) {
    switch (*step) {
    case 0: *step = 1; return false;
    case 1:
        load_stage_files();
        *step = 2;
        return false;
    case 2:
        reset_event_heap();
        kill_all_events();
        *step = 3;
        return false;
    case 3:
        if (game_mode == GAME_MODE_TITLE) {
            load_attract_sprites();
        } else if (course_kind == 2 || (play_mode == 2 && mini_game_number == 15)) {
            // Mini-game 15 uses the arena's sprites whatever its course kind is.
            const int offset = TextLanguageRowOffset();
            tlLoadNewTexture(100, 718, offset);
            tlLoadNewTexture(101, 730, offset);
            tlLoadNewTexture(102, 742, offset);
            load_box_sprites();
        } else {
            load_game_sprites();
        }
        *step = 4;
        return false;
    case 4:
        init_title_screen();
        if (game_mode == GAME_MODE_TITLE) {
            request_demo_start_areas();
            update_land_streaming();
        }
        *step = 5;
        return false;
    case 5:
        // Must come after step 3: the sprite banks pass through the same stage image address and
        // would overwrite the course's texture image.
        if (loaded_course_kind != course_kind) load_course_models(course_kind, 0);
        *step = 6;
        return false;
    case 6:
        if (loaded_course_kind != course_kind) {
            // Released first, because select_course_archive switches the list from which the slots
            // are counted.
            release_course_textures();
            select_course_archive(course_kind);
        }
        *step = 7;
        return false;
    case 7:
        if (loaded_course_kind != course_kind) {
            // Answers 0 while textures are left; the step then stays at 7 and the call is repeated
            // in the next frame.
            if (load_course_data(course_kind) == 1) {
                loaded_course_kind = course_kind;
                change_course_table(course_kind);
                *step = 8;
            }
        } else {
            // The arena's textures are still in place, so its collision and roadside files are
            // enough.
            if (course_kind == 2) load_box_collision();
            *step = 8;
        }
        return false;
    case 8:
        load_all_stream_areas();
        *step = 9;
        return true;
    default: return false;
    }
}

// ---- boot

BootLoader::BootLoader() : startTime(loading_clock_ms()), display(1) { load_stage_tables(); }

BootLoader::~BootLoader() = default;

// One numbered step per call; a number without a case simply passes a frame.
void BootLoader::Step() {
    switch (step) {
    case 2:
        // These reads share one address and overwrite each other. load_common_sprites reads the
        // banks it needs again in step 9, when it converts them.
        LoadGameFile(kStageImageAddress, "sprCOMM.BIN", 0);
        LoadGameFile(kStageImageAddress, "sprCJAP.BIN", 0);
        break;
    case 3:
        LoadGameFile(kStageImageAddress, "sprCENG.BIN", 0);
        LoadGameFile(kStageImageAddress, "sprMENU.BIN", 0);
        break;
    case 4:
        LoadGameFile(kStageImageAddress, "sprMJAP.BIN", 0);
        LoadGameFile(kStageImageAddress, "sprMENG.BIN", 0);
        break;
    case 5: LoadGameFile(kCommonModelAddress, "polHX0.BIN", 0); break;
    case 6:
        LoadGameFile(kStageImageAddress, "texHX0.BIN", 0);
        tlSetTextureName("texhx0");
        break;
    case 7:
        // Has to run before step 9, whose sprite banks overwrite the image that step 6 left at the
        // stage image address.
        tlSetTextureBase(kModelTextureBase);
        if (SceneTextureList != nullptr)
            for (const auto& set : g_StageTables.modelSets)
                for (uint32_t address : set)
                    tlLoadModelTextures(reinterpret_cast<const void*>(uintptr_t(address)), SceneTextureList, 1);
        break;
    case 8:
        bindBuiltinModelTextures();
        InitSystemOptions();
        break;
    case 9:
        load_common_sprites();
        title_motion_marker = -1;
        tlLoadNewTexturePacks();
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: {
        // One picture per frame, five in total. Step 12 gives k = 2: picture 187 from row 837 on
        // an iPad, picture 192 from row 897 elsewhere.
        const int k = step - 10;
        if (IsDeviceIPad())
            tlLoadNewTexture(185 + k, 813 + 12 * k, TextLanguageRowOffset());
        else
            tlLoadNewTexture(190 + k, 873 + 12 * k, TextLanguageRowOffset());
        break;
    }
    case 15:
        change_course_table(course_kind);
        reset_race_globals();
        FadeLayoutWord = 1;
        title_start_armed = 1;
        setLightDirection(0x2200, 0x2900);
        setLightMode(5);
        setAmbientLight(0.4f);
        initFog();
        registerSceneModels();
        init_title_screen();
        adjustFadeQuads(0);
        initFontPrinter(0);
        init_expansion_scan();
        initVibration();
        break;
    case 17:
        // The boot ends only with a full bar, however fast the images were read.
        if (progress >= 1.0f) step = 18;
        return;
    default: break;
    }
    // Moves on up to 17 and no further, so that step 17 can wait for the bar; 18 marks the end of
    // the boot.
    if (step < 17) ++step;
}

void BootLoader::Draw() {
    const float p = (loading_clock_ms() - startTime) / float(kLoadingBarFillMs);
    // Limited per frame as in GameLoadWrapper::Draw, with the boot's own step size.
    progress = std::min(p, progress + kBootBarStep);
    display.Draw(progress);
}
