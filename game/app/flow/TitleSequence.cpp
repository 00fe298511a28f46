#include "game/app/flow/TitleSequence.h"

#include <algorithm>
#include <cwchar>

#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/hud/Printer.h"
#include "game/world/scene/SceneLight.h"
#include "game/app/flow/DemoReplay.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/DriverSelect.h"
#include "game/app/flow/GameModes.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/core/FontHelper.h"
#include "game/core/GameFiles.h"
#include "game/core/WyxBridge.h"
#include "game/app/shell/ZipvaneViewController.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlFog.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/texpack/tlLogo.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/engine/base/Log.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/world/WorldSound.h"

TitleOverlay g_TitleOverlay = {0, 0, 0, 0xFF000000, 0.0f, {}};

int32_t title_logo_step = 0;
int32_t title_motion_marker = -1;
int32_t title_course_toggle = 0;
int32_t title_bike_flag = 0;
int32_t title_hold_counter = 0;
int32_t title_prompt_counter = 0;
int32_t title_prompt_reset = 0;
int32_t title_start_armed = 0;
uint8_t title_active = 0;

float ending_roll_counter = 0.0f;
int32_t ending_voice_stage = 2;

namespace {

constexpr TlColor kTitleBlack = 0xFF000000;
constexpr int kReplacementSlotBase = 0x4000;
constexpr TlColor kTitleWhite = 0xFFFFFFFF;
constexpr int kLogoProjectionAngle = 7464;
constexpr int32_t kMakerLogoFirstFrame = 120;
constexpr int32_t kMakerLogoLastFrame = 270;
constexpr int32_t kDemoClockStartFrame = 123;
constexpr int32_t kMiddlewareLogoFrames = 180;
constexpr int32_t kTitleStartDelay = 5;
constexpr int kTitleVoiceChannel = 0;
constexpr int kTitleVoiceVolume = 127;

// The replacement textures the logos and the title show (id, table row).
constexpr int kTitleTextures[][2] = {{6, 72},  {125, 685}, {75, 661}, {76, 673},
                                     {9, 110}, {12, 146},  {13, 158}, {275, 1262}};

// Voice scripts: the title's name call after a return, the call once the title is up, and
// the closing line of the ending. One line each, played to its end.
constexpr VoiceScriptEntry kTitleVoice[] = {{1, 0, 0x7FFFFFFF}, {0, 0, 0}};
constexpr VoiceScriptEntry kTitleCallVoice[] = {{2, 0, 0x7FFFFFFF}, {0, 0, 0}};
constexpr VoiceScriptEntry kEndingVoice[] = {{3, 0, 0x7FFFFFFF}, {0, 0, 0}};

// A white fog colour with no fog at any distance: the logos are drawn unshaded.
constexpr float kNoFogTable[128] = {};

// The prompt, by framework language: one table for a touch screen, one for a controller.
// The game ships the touch wording.
constexpr bool kPromptForTouch = true;
constexpr int kPromptLanguages = 12;
constexpr const wchar_t* kTouchPrompts[kPromptLanguages] = {
    L"TOUCH THE SCREEN", L"TOUCH THE SCREEN", L"BILDSCHIRM BERÜHREN", L"TOUCHEZ L'ÉCRAN",
    L"TOCA LA PANTALLA", L"TOCCA LO SCHERMO", L"TOQUE NA TELA",       L"RAAK HET SCHERM AAN",
    L"TOUCH THE SCREEN", L"TOUCH THE SCREEN", L"TOUCH THE SCREEN",    L"КОСНИТЕСЬ ЭКРАНА",
};
constexpr const wchar_t* kButtonPrompts[kPromptLanguages] = {
    L"PRESS START BUTTON", L"PRESS START BUTTON", L"START DRÜCKEN",      L"APPUYEZ SUR START",
    L"PULSA START",        L"PREMI START",        L"PRESSIONE START",    L"DRUK OP START",
    L"PRESS START BUTTON", L"PRESS START BUTTON", L"PRESS START BUTTON", L"НАЖМИТЕ START",
};

// Menu text styles of the roll (flag words written as characters).
constexpr uint32_t kStyleHeading = 'E';
constexpr uint32_t kStyleRole = '$';
constexpr uint32_t kStyleName = 'F';
// The staff lines' sizes in the font's full height: headings, roles and names.
constexpr float kEndingHeadingScale = 0.8f;
constexpr float kEndingRoleScale = 1.0f;
constexpr float kEndingNameScale = 0.6f;

int framework_language() { return std::clamp(GetTextLanguage(), 0, kPromptLanguages - 1); }

void request_title_voice() { requestVoice(kTitleVoice, kTitleVoiceChannel, kTitleVoiceVolume, 0); }

void draw_slot_sprite(int slot, float x, float y, float scale) {
    TlSprite s{};
    s.textureSlot = slot;
    s.x = x;
    s.y = y;
    s.depth = 1.0f;
    s.scaleX = scale;
    s.scaleY = scale;
    // The sprite's v runs up the picture, as for the logos and the loading screens: v0 1
    // puts the picture's first row at the top.
    s.u0 = 0.0f;
    s.v0 = 1.0f;
    s.u1 = 1.0f;
    s.v1 = 0.0f;
    s.alpha = 1.0f;
    tlDrawSprite(&s);
}

void enable_view_touches() {
    if (g_CurrentViewController) g_CurrentViewController->enableTouchEvent();
}

// The title screen's widgets and the hold counter, shared by the first entry and a return.
void title_common_tail() {
    if (title_hold_counter > 0) {
        title_hold_counter = kTitleHoldFrames;
        request_title_voice();
    }
    stop_area_streaming();
    reset_area_streaming();
}

void request_title_widgets() {
    RequestMenuScreen(0, 0, 0);
    title_active = 1;
}

// ---- Sub-state handlers

void logo_init() {
    title_logo_step = 0;
    state_frames = 0;
    reset_title_prompt();
    game_sub_state = TITLE_LOGO_RUN;
    for (const auto& texture : kTitleTextures) tlLoadNewTextureEx(texture[0], texture[1], 0);
    title_bike_flag = 0;
    if (title_course_toggle == 0) {
        course_kind = COURSE_ARCADE;
        title_course_toggle = 1;
    } else {
        course_kind = COURSE_ORIGINAL;
        title_course_toggle = 0;
    }
    const float aspect = FrameBufferWidth > 0 && FrameBufferHeight > 0
                             ? float(FrameBufferWidth) / float(FrameBufferHeight)
                             : 4.0f / 3.0f;
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(kLogoProjectionAngle, aspect, 3.0f, 15000.0f);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlSetFogColor(kTitleWhite);
    tlSetFogColorA(kTitleWhite);
    tlSetFogColorB(kTitleWhite);
    tlSetFogTable(kNoFogTable);
    setLightMode(1);
    SetAdvState(0);
}

void logo_run() {
    state_frames += 1;
    switch (title_logo_step) {
    case 0:
        if (title_motion_marker == -1) {
            LoadGameFile(kTitleMotionAddress, "motHX.BIN", 0);
            title_motion_marker = 0;
        }
        title_logo_step = 1;
        break;
    case 1:
        title_logo_step = 2;
        tlLoadMakerLogo();
        state_frames = kMakerLogoFirstFrame;
        break;
    case 2:
        tlSetBackColor(kTitleBlack, kTitleBlack, kTitleBlack);
        tlDrawMakerLogo(state_frames);
        if (state_frames == kDemoClockStartFrame) demo_time = 0;
        if (state_frames >= kMakerLogoLastFrame) {
            title_logo_step = 3;
            state_frames = 0;
        }
        break;
    case 3:
        title_logo_step = 4;
        tlFreeMakerLogo();
        tlLoadMiddlewareLogo();
        break;
    case 4:
        if (state_frames >= kMiddlewareLogoFrames) {
            SetAdvState(1);
            game_sub_state = TITLE_INIT;
            break;
        }
        tlDrawMiddlewareLogo(state_frames + 1);
        break;
    default: title_logo_step = 0; break;
    }
}

void title_init() {
    tlFreeMiddlewareLogo();
    state_frames = 0;
    reset_title_prompt();
    game_sub_state = TITLE_RUN;
    kill_all_events();
    stop_bgm();
    stopAllVoices();
    read_save_data(0);
    if (g_SaveData.option(OPT_MUSIC) == 0) {
        tlsndSetMusicVolumeScale(0, 0.0f);
        SetMusicState(0);
    } else if (GetMusicState() != 2) {
        // Music on is the game's music (unless the device's own plays): nothing else ever
        // lifts the music scale from its silent start, so a new game was never heard. The
        // state is taken up without the switch's own setter, which would rewrite the record's
        // music byte (8 in a fresh record) as 1 before the player ever touched the switch.
        tlsndSetMusicVolumeScale(0, 1.0f);
        g_MusicState = 1;
        g_LastMusicState = 1;
    }
    ApplySeVolume();
    initEngineSound();
    initVoiceChannels();
    init_title_screen();
    show_title_screen(1, 0);
    title_common_tail();
    select_demo_set(course_kind == COURSE_ORIGINAL ? 2 : 1);
    request_title_widgets();
    enable_view_touches();
    Quelm::Base::Log("AdvManager", Quelm::Base::LOG_TRACE, "Init title!");
    SetAdvState(3);
}

void title_wait(bool callVoice) {
    state_frames += 1;
    if (title_hold_counter > 0) {
        title_hold_counter -= 1;
        state_frames = kTitleStartDelay;
    }
    if (callVoice && state_frames == (title_bike_flag == 1 ? 30 : 40)) {
        requestVoice(kTitleCallVoice, kTitleVoiceChannel, kTitleVoiceVolume, 0);
    }
    check_title_start(0);
}

void title_run() { title_wait(true); }

void title_return_init() {
    game_sub_state = TITLE_RETURN_RUN;
    state_frames = 0;
    reset_title_prompt();
    kill_all_events();
    stop_bgm();
    stopAllVoices();
    init_title_screen();
    show_title_screen(0, 0);
    title_common_tail();
    request_title_widgets();
}

void title_return_run() { title_wait(false); }

// The attract demos keep their places; nothing enters them.
void attract_demo() {}

void draw_title_prompt() {
    const wchar_t* text = title_prompt_text();
    if (!title_prompt_visible(title_prompt_counter)) return;
    const int width = FontHelper::GetTextWidth(text, 0, 1.0f);
    FontHelper::DrawText(kTitlePromptX - width / 2, kTitlePromptY, text, 0, 0, kTitleBlack, 1.0f, 1.0f);
}

} // namespace

const TitleHandler kTitleHandlers[kTitleStateCount] = {
    {"logo_init", logo_init},
    {"logo_run", logo_run},
    {"attract_demo_init", attract_demo},
    {"attract_demo_run", attract_demo},
    {"attract_demo_2_init", attract_demo},
    {"attract_demo_2_run", attract_demo},
    {"title_init", title_init},
    {"title_run", title_run},
    {"title_return_init", title_return_init},
    {"title_return_run", title_return_run},
};

void run_title_sequence() {
    if (game_sub_state >= 10 && game_sub_state <= 15) game_sub_state = 0;
    if (game_sub_state >= 0 && game_sub_state < kTitleStateCount) {
        flow_trace(kTitleHandlers[game_sub_state].name);
        kTitleHandlers[game_sub_state].run();
    }
    draw_title_screen();
}

const wchar_t* title_prompt_text() { return (kPromptForTouch ? kTouchPrompts : kButtonPrompts)[framework_language()]; }

void reset_title_prompt() {
    title_prompt_reset = 1;
    title_prompt_counter = 17;
}

void set_title_hold(int on) {
    title_hold_counter = on ? kTitleHoldFrames : 0;
    demo_start_variant = 0;
}

int check_title_start(int flag) {
    if (title_prompt_reset) {
        title_prompt_counter = 0;
        title_prompt_reset = 0;
    }
    if (flag != 1) draw_title_prompt();
    title_prompt_counter += 1;

    // Before the boot has armed it nothing starts the game: a start is always a press.
    if (!title_start_armed) return 0;
    if (GameInput == nullptr) return 0;
    // The title has no buttons to focus: a cursor or a pending press left from the screen
    // before must not carry into the front end the start opens.
    JoyNavReset(&g_JoyNavigator);
    // The touch pad is joystick 0: selecting it routes its start button (and, later, the
    // race controls) into pad port 0.
    g_PadSelectedJoystick = 0;
    const TlPadPort* port = tlPadGetPort(0);
    if (port == nullptr || (TlPadReadU32(port, kTlPadHeldOffset) & kPadBitStart) == 0) return 0;

    if (game_sub_state == TITLE_RUN || game_sub_state == TITLE_RETURN_RUN) {
        if (state_frames < kTitleStartDelay) return 0;
        EnterFrontEnd();
        return 1;
    }
    game_sub_state = TITLE_RETURN_INIT;
    set_title_hold(1);
    return 1;
}

void init_title_screen() {
    g_TitleOverlay.visible = 0;
    g_TitleOverlay.variant = 0;
    g_TitleOverlay.flag = 0;
    g_TitleOverlay.screenColour = kTitleBlack;
    g_TitleOverlay.bannerX = 0.0f;
    g_TitleOverlay.logo[0] = g_TitleOverlay.logo[1] = TlSprite{};
}

void show_title_screen(int variant, int flag) {
    g_TitleOverlay.screenColour = kTitleScreenColour;
    tlSetBackColor(kTitleScreenColour, kTitleScreenColour, kTitleScreenColour);
    g_TitleOverlay.variant = variant;
    g_TitleOverlay.flag = flag;
    g_TitleOverlay.visible = 1;
    if (variant == 0) request_title_voice();
}

void hide_title_screen() {
    g_TitleOverlay.visible = 0;
    g_TitleOverlay.screenColour = kTitleBlack;
    tlSetBackColor(kTitleBlack, kTitleBlack, kTitleBlack);
}

void draw_title_screen() {
    if (!g_TitleOverlay.visible) return;
    DrawTitleBanner(&g_TitleOverlay, g_TitleOverlay.bannerX);
}

void draw_model_on_screen(float x, float y, uint64_t packedAngles, const void* model, float scale) {
    if (model == nullptr || g_tevraProjection == nullptr) return;
    constexpr float kDepth = 10.0f;
    // 240 design units are half the screen's height whatever its width, so both axes use
    // the vertical half-angle; the camera looks along -z.
    const float t = g_tevraProjection->t;
    const float vx = (x - 320.0f) / 240.0f * kDepth * t;
    const float vy = -(y - 240.0f) / 240.0f * kDepth * t;
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    tlPushIdentity();
    tlTranslate(vx, vy, -kDepth);
    tlRotateX(TlAngle(packedAngles & 0xFFFF));
    tlRotateY(TlAngle((packedAngles >> 16) & 0xFFFF));
    tlRotateZ(TlAngle((packedAngles >> 32) & 0xFFFF));
    tlScale(scale, scale, scale);
    tlDrawModelNoView(reinterpret_cast<uintptr_t>(model));
    tlPopMatrix(1);
}

// ---- Ending roll

void init_ending_roll() {
    tlSetBackColor(kTitleBlack, kTitleBlack, kTitleBlack);
    setFont(0);
    setFontScale(1.0f, 1.0f);
    play_bgm(3);
    set_bgm_volume(110);
    ending_roll_counter = 0.0f;
    ending_voice_stage = 2;
    RequestMenuScreen(0, 0, 0);
    if (GetTextLanguage() != 0)
        tlLoadNewTextureEx(225, 1212, 0);
    else
        tlLoadNewTextureEx(25, 269, 0);
}

void run_ending_roll() {
    ending_roll_counter += 1.0f;
    const float c = ending_roll_counter;
    const int language = GetTextLanguage();
    for (int i = 0; i < kStaffLineCount; ++i) {
        const float y = staff_line_y(i, c);
        if (!(y > -24.0f && y < 480.0f)) continue;
        if (i == kStaffPresenterLine && language != 0 && language != 1) continue;
        const wchar_t* line = kStaffLines[i];
        if (line == nullptr || line[0] == L'\0') continue;
        if (std::wcscmp(line, L"ORIGINAL DEVELOPMENT STAFF") == 0 || std::wcscmp(line, L"GAME MUSIC") == 0) {
            DrawMenuText(kStyleHeading, line, 320.0f, y, kEndingHeadingScale * kMenuTextFullSize);
        } else if (line[0] == L' ') {
            DrawMenuText(kStyleRole, line, 320.0f, y + 5.0f, kEndingRoleScale * kMenuTextFullSize);
        } else {
            DrawMenuText(kStyleName, line, 320.0f, y, kEndingNameScale * kMenuTextFullSize);
        }
    }
    const int picture = kReplacementSlotBase + (language != 0 ? 225 : 25);
    draw_slot_sprite(picture, 410.0f, std::max(20.0f, 6258.0f - 2.3f * c - 140.0f), 1.2f);

    if (c >= 2330.0f && ending_voice_stage == 2) {
        stopVoice(0);
        requestVoice(kEndingVoice, 0, kTitleVoiceVolume, 0);
        ending_voice_stage = 1;
    }
    if (c >= 2460.0f && ending_voice_stage == 1) {
        start_bgm_fade(0, 420);
        ending_voice_stage = 0;
    }
    if (g_PadState[0].pressed & kPadBitStart) ending_roll_counter = kEndingRollSkipped;
    if (ending_roll_counter >= kEndingRollEnd) {
        replay_flag = 0;
        game_sub_state = 2;
    }
    update_bgm_fade();
}
