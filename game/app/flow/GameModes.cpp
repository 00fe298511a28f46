/*
 * Boots the game and runs its logic step by step. `boot_game` installs the links, sets up pads,
 * graphics and sound and selects the title mode. After that `run_game_frame` reads the pads,
 * dispatches one handler through `kGameModeHandlers` according to `game_mode`, then services the
 * slot scan, vibration, streaming and sound before ending the frame. Handlers change mode by
 * writing the shared mode words, so a new mode takes effect on the next frame. `sync_system_state`
 * refreshes the pad emulation, fog and demo clock that those frames read.
 */
#include "game/app/flow/GameModes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "game/app/flow/GameLinksSetup.h"
#include "game/core/CourseTables.h"
#include "game/core/EventList.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/WyxBridge.h"
#include "game/menus/MenuEngine.h"
#include "game/world/citylife/UnderwaterLife.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/world/hud/Vibration.h"
#include "game/world/scene/GameCamera.h"
#include "game/world/scene/SceneLight.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/HelpOptions.h"
#include "game/core/GameSound.h"
#include "game/app/flow/RaceMode.h"
#include "game/core/SaveData.h"
#include "game/app/flow/StageLoaders.h"
#include "game/app/flow/StagedLoading.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/TevraTextureMgr.h"
#include "game/emulation/graphics/tlBackground.h"
#include "game/emulation/graphics/tlFog.h"
#include "game/emulation/graphics/tlPrint.h"
#include "game/emulation/graphics/tlSystem.h"
#include "game/emulation/memory/MainMemory.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/Sound.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/emulation/texpack/tlNewTexture.h"
#include "game/emulation/texpack/tlRenderFix.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/world/WorldSound.h"

// Holds zeros until `set_title_record` copies the constant record in; the steering calibration is
// derived from this copy.
uint8_t g_SystemRecord[kSystemRecordSize];

void (*FlowStepTrace)(const char* name) = nullptr;

// Entries are indexed by the mode number, so their order has to follow the mode constants. The
// idle entry has no function; `run_game_frame` diverts that mode before it would call through the
// null pointer.
const FlowHandler kGameModeHandlers[kGameModeCount] = {
    {"run_title_sequence", run_title_sequence},
    {"run_game_mode", run_game_mode},
    {"run_warning_screen", run_warning_screen},
    {"FrontEndFrame", FrontEndFrame},
    {"mode_start_loading", mode_start_loading},
    {"mode_run_loading", mode_run_loading},
    {"idle", nullptr},
    {"mode_back_to_title", mode_back_to_title},
};

// Owned by the loading modes: created in `mode_start_loading`, deleted in `mode_run_loading` once
// done, and null when no load is under way.
GameLoadWrapper* game_loader = nullptr;

namespace {

// The system record: header, identification text, then the calibration bytes (steering
// centre, minimum and maximum at 24, 25 and 26).
constexpr uint8_t kSystemRecordBytes[kSystemRecordSize] = {0x90, 0x04, 0x10, 0xA3, 'Z',  'I',  'P',  'V',  'A',  'N',
                                                           'E',  ' ',  'T',  'A',  'X',  'I',  ' ',  0x03, 0x03, 0x04,
                                                           0x00, 0xFF, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00};
constexpr int kSteerCentreByte = 24;
constexpr int kSteerMinByte = 25;
constexpr int kSteerMaxByte = 26;

// Port fields the game reads besides those the pad emulation names.
constexpr size_t kPortPressedNextOffset = 20;
constexpr size_t kPortStickYOffset = 30;

constexpr uint32_t kConsoleSpritePengAddress = 0x0CB40000;
constexpr uint32_t kConsoleSpritePalAddress = 0x0C390000;
constexpr int kBootProjectionAngle = 7464;

bool first_frame_done = false;
// Keeps the fraction that the integer `demo_time` drops; it is used only while `display_kind` is
// 2.
float demo_time_accumulator = 0.0f;
// Last fog colour and density handed to the graphics layer, kept so that unchanged values are not
// sent again.
uint32_t applied_fog_color = 0;
float applied_fog_density = 0.0f;

// Expansion-slot scan.
int scan_port = 0;
int scan_slot = 1;
int scan_cycle = 0;
uint32_t scan_flags = 0;
int scan_paused = 0;
constexpr uint32_t kScanIdle = 0x1;
constexpr uint32_t kScanBusyRead = 0x2;
constexpr uint32_t kScanBusyWrite = 0x4;

// The unsigned view keeps a negative reading from sign-extending into the shifts and masks of
// `decode_pad`.
uint16_t PortU16(const TlPadPort* port, size_t offset) { return uint16_t(TlPadReadS16(port, offset)); }

// Moves a byte value toward a target by a fraction of the distance, rounded away from zero
// so that even a difference of 1 moves.
uint8_t Approach(uint8_t current, int target, float fraction) {
    // From 128 toward 255 at 0.35 the distance 127 gives 44.45, rounded up to 45, so the result is
    // 173. With a fraction of at most 1 the rounded step cannot pass the target, and a target
    // within 0..255 keeps the result in a byte.
    const float delta = float(target - int(current)) * fraction;
    const int step = delta >= 0.0f ? int(std::ceil(delta)) : int(std::floor(delta));
    return uint8_t(int(current) + step);
}

// x 256 in a 16-bit field: the wrap of the original's 16-bit store, written out.
int16_t Times256(uint16_t value) { return int16_t(uint16_t(uint32_t(value) << 8)); }

// Callers copy `buttons` into `previousButtons` first, because the edges compare against that
// copy. A button held for a second frame therefore has neither edge set.
void UpdateEdges(PadState& pad, int index, bool down) {
    const bool before = pad.previousButtons[index] != 0;
    pad.buttons[index] = down ? 1 : 0;
    pad.pressEdges[index] = (down && !before) ? 1 : 0;
    pad.releaseEdges[index] = (!down && before) ? 1 : 0;
}

} // namespace

// ---- System record and calibration

void set_title_record() { std::memcpy(g_SystemRecord, kSystemRecordBytes, kSystemRecordSize); }

namespace {
void init_pad_calibration() {
    g_PadCalibration.accelMin = 0.0f;
    g_PadCalibration.accelRange = 255.0f;
    g_PadCalibration.brakeMin = 0.0f;
    g_PadCalibration.brakeRange = 255.0f;
    // The two sides get separate ranges because the centre need not lie midway: centre 128 with
    // limits 0 and 255 gives 128 on the left and 127 on the right.
    const float centre = float(g_SystemRecord[kSteerCentreByte]);
    float left = centre - float(g_SystemRecord[kSteerMinByte]);
    float right = float(g_SystemRecord[kSteerMaxByte]) - centre;
    // `read_pads` divides by these ranges, so a limit equal to the centre must not leave a zero.
    if (left == 0.0f) left = 0.05f;
    if (right == 0.0f) right = 0.05f;
    g_PadCalibration.steerCentre = centre;
    g_PadCalibration.steerLeftRange = left;
    g_PadCalibration.steerRightRange = right;
}

// Reads a data image of the game into emulated memory at its console address; false when
// the file is missing or would not fit.
bool load_console_image(const char* name, uint32_t address) {
    std::vector<uint8_t> bytes;
    if (!GameFileReadAll(std::string("data_little/") + name, &bytes) || bytes.empty()) return false;
    void* target = tlToHostAddressChecked(uintptr_t(address), bytes.size());
    // An address that comes back unchanged was not translated into emulated memory, so it counts
    // as a failure and is not written to.
    if (!target || target == reinterpret_cast<void*>(uintptr_t(address))) return false;
    std::memcpy(target, bytes.data(), bytes.size());
    return true;
}

void load_sprite_bank(const char* name, uint32_t address, int textureBase, const char* textureName) {
    // A failed load returns before the texture base and name are touched, so the previous settings
    // stay in force.
    if (!load_console_image(name, address)) return;
    tlSetTextureBase(textureBase);
    tlSetTextureName(textureName);
    tlLoadTextureList(tlToHostAddress(uintptr_t(address)), nullptr);
}

void graphics_setup() {
    // The console library's set-up calls: nothing of theirs is needed here, but the game
    // still makes them in its order.
    static uint32_t setupBlock[4] = {};
    static uint8_t systemBuffer[16] = {};
    tlSysInit(setupBlock);
    tlSysSetBuffer(systemBuffer, int(sizeof systemBuffer));
    tlSysSetWorkSize(kTlSysWorkSize);
    // The library's stacks are set up before the first matrix call; until then no stack is
    // current and the projection stack holds a single entry.
    tlSysSetMatrixWork(tlInitMatrix(nullptr, 0));
    tlSysSetCallback(nullptr);
    tlSysSetWorkAddress(kTlSysWorkAddress);
    tlSysGetPrintArea();
    tlSetModelParam(0, 0);
    // A frame buffer without a size yet falls back to 4:3, which also avoids dividing by zero.
    const float aspect = FrameBufferWidth > 0 && FrameBufferHeight > 0
                             ? float(FrameBufferWidth) / float(FrameBufferHeight)
                             : 4.0f / 3.0f;
    // The perspective goes onto stack 3, and stack 0 is selected again afterwards so that later
    // matrix calls leave the projection alone.
    tlSelectMatrixStack(3);
    tlSetPerspective(kBootProjectionAngle, aspect, 3.0f, 15000.0f);
    tlSelectMatrixStack(0);
    tlInitDrawBuffers(nullptr, 0, 0);
    tlSetColor(1.0f, 1.0f, 1.0f);
}
} // namespace

// ---- Boot

void boot_game() {
    // The floors below the flow call up through its links; the shell has installed them
    // already, a tool or test that boots alone has them here.
    InstallGameLinks();
    // The seed has a resolution of one second, so the sequence of `std::rand` differs between
    // boots at different times.
    std::srand(unsigned(std::time(nullptr)));
    // The demo clock's own count starts with the process, as the boot's other words do.
    demo_time_accumulator = 0.0f;
    display_kind = 0;
    if (tlGetVideoOutputType() == 2) {
        display_kind = 2;
        tlSetDisplayMode(1);
    }
    tlInitLibraryHX();
    tlSetLoadState(0, 0);
    // The palette table the sprite-bank loaders fill; without it their palettes are dropped.
    tlInitPalette(nullptr, 0);
    // The pad emulation sits below the world: it reaches the special moves and the camera's
    // view request through the links the game gives it.
    TlPadWorldLinks links;
    links.zorkyDash = zorkyDash;
    links.superDrift = superDrift;
    links.ultraDash = ultraDash;
    // These three links are addresses, not values: the pad emulation reaches the game's own words
    // through them.
    links.cameraViewRequest = &CameraViewRequest;
    links.cameraViewChanged = &CameraViewRequestPosted;
    links.worldOptionFlag = &WorldOptionFlag;
    tlPadSetWorldLinks(links);
    tlRegisterRenderHooks();
    tlsndCreateStreamHandler();

    read_error_count = 0;
    InitSystemOptions();
    game_mode = GAME_MODE_TITLE;
    game_sub_state = 0;
    title_bike_flag = 1;
    title_course_toggle = 0;
    frame_count = 0;
    set_title_record();

    // Has to follow `set_title_record`, since it reads the steering bytes from the record just
    // copied.
    init_pad_calibration();

    initVibration();
    sendVibration(g_PadState[0].controllerType);
    tlInitDrawBuffers(nullptr, 0, 0);
    // The result is ignored, so a missing image does not stop the boot. This only copies the
    // bytes; no texture list is built from them here.
    load_console_image("sprPENG.BIN", kConsoleSpritePengAddress);
    tlSetTextureName("sprpeng");

    graphics_setup();
    tlWaitVSync();
    // Blocks the boot in its own frame loop until a choice is made, and may set `display_kind`
    // back to 0. It draws on the state left by `graphics_setup`, so it comes after it.
    if (display_kind == 2) selectPalMode();
    // The boot loading notice goes to the debug printer, which shows nothing.
    tlPrintf("NOW LOADING");
    voices_enabled = 1;

    reset_event_heap();

    tlsndPlaySE(168);
    init_sound_streams();
    initSERequests();
    initVoiceChannels();

    play_mode = 0;
    course_kind = 0;
}

// Runs a small state machine, one pass per vertical sync. LOADING fetches the sprites, CHOICE
// reads the cursor, WAIT holds the third option for a while and returns to LOADING, and DONE
// leaves the loop.
void selectPalMode() {
    tlGetSystemStatus();
    initFog();
    const TlColor yellow = 0xFFFFC500;
    tlSetBackColor(yellow, yellow, yellow);
    tlSetTextureBase(0);
    tlSetColor(1.0f, 1.0f, 1.0f);

    enum { LOADING = 0, CHOICE = 1, WAIT = 2, DONE = 10 };
    int state = LOADING;
    int cursor = 0;
    int timer = 0;
    int wait = 0;
    while (state != DONE) {
        read_pads();
        const PadState& pad = g_PadState[0];
        switch (state) {
        case LOADING: {
            cursor = 0;
            load_sprite_bank("sprPAL.BIN", kConsoleSpritePalAddress, 190, "sprpal");
            const int lang = GetOriginalGameLanguage();
            const char* bank = "sprPENG.BIN";
            const char* bankName = "sprpeng";
            // Any language other than 2, 3 or 4 keeps the default bank; all banks share one
            // address and texture base, so only one is resident at a time.
            if (lang == 2) bank = "sprPGER.BIN", bankName = "sprpger";
            if (lang == 3) bank = "sprPFRE.BIN", bankName = "sprpfre";
            if (lang == 4) bank = "sprPSPA.BIN", bankName = "sprpspa";
            load_sprite_bank(bank, kConsoleSpritePengAddress, 205, bankName);
            timer = 1800;
            state = CHOICE;
            break;
        }
        case CHOICE:
            // Any press restarts the idle count. Without one, the timer passes below zero after
            // 1801 frames and the choice falls to `display_kind` 2.
            if (pad.pressed) {
                timer = 1800;
            } else {
                --timer;
            }
            // The cursor wraps over 0..2: left from 0 goes to 2 and right from 2 goes to 0.
            if (pad.pressed & kPadBitLeft) cursor = cursor == 0 ? 2 : cursor - 1;
            if (pad.pressed & kPadBitRight) cursor = (cursor + 1) % 3;
            if (pad.pressed & (kPadBitA | kPadBitStart)) {
                if (cursor == 1) {
                    display_kind = 0;
                    state = DONE;
                } else if (cursor == 0) {
                    display_kind = 2;
                    tlSetDisplayMode(1);
                    state = DONE;
                } else {
                    // The third option sets no `display_kind`. It waits 300 passes, sets the
                    // display mode and goes back to LOADING, which puts the cursor on 0 again.
                    load_sprite_bank("sprPAL.BIN", kConsoleSpritePalAddress, 190, "sprpal");
                    wait = 300;
                    state = WAIT;
                }
            } else if (timer < 0) {
                display_kind = 2;
                tlSetDisplayMode(1);
                state = DONE;
            }
            break;
        case WAIT:
            if (--wait <= 0) {
                tlSetDisplayMode(1);
                state = LOADING;
            }
            break;
        }
        tlWaitVSync();
    }
    // Undoes the texture base and yellow background of this screen before the boot continues.
    tlSetTextureBase(0);
    tlSetBackColor(0xFF000000, 0xFF000000, 0xFF000000);
}

// ---- The logic step

void run_game_frame() {
    tlResetRenderFixToggles(0);
    // One-time work of the first logic step. Pad state gathered during boot, for instance by the
    // loop in `selectPalMode`, is replaced by the defaults here.
    if (!first_frame_done) {
        first_frame_done = true;
        for (PadState& pad : g_PadState) pad = kPadStateDefault;
        non_japanese_flag = GetOriginalGameLanguage() != 0 ? 1 : 0;
        bindSceneTextures(SceneTextureList);
        for (PadState& pad : g_PadState) pad = kPadStateDefault;
    }
    read_pads();
    tlSetColor(1.0f, 1.0f, 1.0f);

    // The mask keeps the index within the eight table entries, whatever higher bits the mode word
    // holds.
    const int index = game_mode & 7;
    if (index == GAME_MODE_IDLE) {
        // Idle lasts one frame: the next frame runs `mode_back_to_title`, and the title handler
        // runs on the frame after that.
        game_mode = GAME_MODE_BACK_TO_TITLE;
        game_sub_state = 0;
    } else {
        flow_trace(kGameModeHandlers[index].name);
        kGameModeHandlers[index].run();
    }

    scan_expansion_slots();
    sendVibration(g_PadState[0].controllerType);
    update_land_streaming();
    // Flushed after the mode handler and before the sound update, so effects requested during this
    // frame go out with it.
    flushSERequests();
    tlsndUpdate();
    ++frame_count;
    if (read_error_count >= 3) draw_read_error_notice();
    tlSysEndFrame(0);
    tlWaitVSync();
    tlTextureEndFrame(0);
}

void sync_system_state() {
    tlPadUpdate();
    updateVoiceChannels();
    const uint32_t fogColor = getEnvFogColor();
    // Exact comparison is enough, because the stored value is a copy of the last one sent. The
    // copies start at zero, so the first nonzero value is sent.
    if (fogColor != applied_fog_color) {
        tlSetFogColor(fogColor);
        applied_fog_color = fogColor;
    }
    const float fogDensity = getEnvFogDensity();
    if (fogDensity != applied_fog_density) {
        tlSetFogDensity(fogDensity);
        applied_fog_density = fogDensity;
    }
    if (display_kind == 2) {
        // One rule on every clock: a float sum of 1.2 per frame, truncated. Float addition
        // gives the same sum on every run, so the demo and ending cuts land on the same
        // frames on the fixed step as in real time.
        demo_time_accumulator = demo_time == 0 ? 1.2f : demo_time_accumulator + 1.2f;
        // The truncated sums run 1, 2, 3, 4, 6, so five frames advance the clock by six. Code that
        // sets `demo_time` to 0 also restarts the sum, because the line above tests for it.
        demo_time = int32_t(demo_time_accumulator);
    } else {
        ++demo_time;
    }
}

// ---- Pads

void decode_pad(int portIndex) {
    PadState& pad = g_PadState[portIndex];
    // Ports are spaced six apart per pad, so pad 2 is port 12, as `read_pads` uses directly.
    const TlPadPort* port = tlPadGetPort(portIndex * 6);
    pad.controllerKind = 0;
    pad.controllerType = 2;
    // Without a port, only the kind and type are refreshed; sticks, buttons and pedals keep their
    // last values.
    if (!port) return;
    pad.stickX = TlPadReadS16(port, kTlPadStickXOffset);
    pad.triggerA = Times256(PortU16(port, kTlPadTriggerAOffset));
    pad.triggerB = Times256(PortU16(port, kTlPadTriggerBOffset));
    // Flipping the top bit turns the 0..255 byte into a signed value around zero: 128 gives 0, 0
    // gives -32768 and 255 gives 32512.
    pad.stickY = int16_t(uint16_t(Times256(PortU16(port, kPortStickYOffset))) ^ 0x8000u);
    // Has to be saved before the next line overwrites `held`.
    pad.previousHeld = pad.held;
    pad.held = TlPadReadU32(port, kTlPadHeldOffset);
    pad.pressed = TlPadReadU32(port, kTlPadPressedOffset);
    pad.pressedNext = TlPadReadU32(port, kPortPressedNextOffset);

    int target;
    // The direction buttons override the stick, and left wins when both are held.
    if (pad.held & kPadBitLeft) {
        target = 0;
    } else if (pad.held & kPadBitRight) {
        target = 255;
    } else {
        // Turns the signed low byte into 0..255 with the centre at 128: -128 becomes 0, 0 becomes
        // 128 and 127 becomes 255.
        target = (PortU16(port, kTlPadStickXOffset) & 0xFF) ^ 0x80;
    }
    // Steering closes 35 percent of the gap each frame, so full right from the centre passes
    // through 173 and 202 on the first two frames.
    pad.steering = Approach(pad.steering, target, 0.35f);

    pad.previousButtons[PAD_SHIFT1] = pad.buttons[PAD_SHIFT1];
    pad.previousButtons[PAD_SHIFT2] = pad.buttons[PAD_SHIFT2];
    bool shift1;
    bool shift2;
    // With a nonzero layout the A and B buttons act as pedals and the shoulders shift; a pressed
    // pedal ramps 0, 230, 253, 255 over three frames. Otherwise the analogue triggers are taken as
    // they are, without smoothing, and A and B shift.
    if (g_SaveData.option(OPT_PAD_LAYOUT) != 0) {
        shift1 = (pad.held & kPadBitRightShoulder) != 0;
        shift2 = (pad.held & kPadBitLeftShoulder) != 0;
        pad.accelerator = Approach(pad.accelerator, (pad.held & kPadBitA) ? 255 : 0, 0.9f);
        pad.brake = Approach(pad.brake, (pad.held & kPadBitB) ? 255 : 0, 0.9f);
    } else {
        shift1 = (pad.held & kPadBitB) != 0;
        shift2 = (pad.held & kPadBitA) != 0;
        pad.accelerator = uint8_t(PortU16(port, kTlPadTriggerAOffset) & 0xFF);
        pad.brake = uint8_t(PortU16(port, kTlPadTriggerBOffset) & 0xFF);
    }
    UpdateEdges(pad, PAD_SHIFT1, shift1);
    UpdateEdges(pad, PAD_SHIFT2, shift2);

    pad.previousButtons[PAD_BUTTON_X] = pad.buttons[PAD_BUTTON_X];
    pad.previousButtons[PAD_BUTTON_Y] = pad.buttons[PAD_BUTTON_Y];
    UpdateEdges(pad, PAD_BUTTON_X, (pad.held & kPadBitX) != 0);
    UpdateEdges(pad, PAD_BUTTON_Y, (pad.held & kPadBitY) != 0);
}

void read_pads() {
    decode_pad(0);
    if (const TlPadPort* port2 = tlPadGetPort(12)) {
        // The second pad gets its button words only; its steering, pedals and edges are not
        // computed.
        PadState& pad = g_PadState[2];
        pad.previousHeld = pad.held;
        pad.held = TlPadReadU32(port2, kTlPadHeldOffset);
        pad.pressed = TlPadReadU32(port2, kTlPadPressedOffset);
        pad.pressedNext = TlPadReadU32(port2, kPortPressedNextOffset);
        pad.controllerKind = 0;
        pad.controllerType = 2;
    }

    const PadCalibration& cal = g_PadCalibration;
    const float v = float(g_PadState[0].steering);
    // Each side is scaled by its own range so that both limits reach full lock: with centre 128
    // and ranges 128 and 127, 64 gives -0.5 and 255 gives 1. The raw value stays unclamped beside
    // the clamped `g_PadSteer`.
    g_PadSteerRaw =
        cal.steerCentre > v ? -(cal.steerCentre - v) / cal.steerLeftRange : (v - cal.steerCentre) / cal.steerRightRange;
    g_PadSteer = std::fmax(-1.0f, std::fmin(1.0f, g_PadSteerRaw));
    g_PadAccelRaw = (float(g_PadState[0].accelerator) - cal.accelMin) / cal.accelRange;
    g_PadBrakeRaw = (float(g_PadState[0].brake) - cal.brakeMin) / cal.brakeRange;
    g_PadAccel = std::fmax(0.0f, std::fmin(1.0f, g_PadAccelRaw));
    g_PadBrake = std::fmax(0.0f, std::fmin(1.0f, g_PadBrakeRaw));
}

// ---- Mode handlers of this module

void mode_start_loading() {
    // Drops a loader left from an earlier load; deleting null does nothing, so the first load
    // needs no special case.
    delete game_loader;
    game_loader = new GameLoadWrapper();
    game_loader->SetStopMusic(1);
    SetGameMode(GAME_MODE_LOADING, 0);
}

void mode_run_loading() {
    // With no loader there is nothing to wait for, so the mode goes straight on to the game.
    if (!game_loader) {
        SetGameMode(GAME_MODE_IN_GAME, 0);
        return;
    }
    // Tested before stepping, so the last step is still drawn and the mode changes one frame
    // later.
    if (game_loader->IsDone()) {
        delete game_loader;
        game_loader = nullptr;
        SetGameMode(GAME_MODE_IN_GAME, 0);
        return;
    }
    game_loader->Step();
    game_loader->Draw();
}

void run_warning_screen() {
    tlSetBackColor(0xFF000000, 0xFF000000, 0xFF000000);
    // `frame_count` is cleared at boot and not on entering this mode, so the limit is measured
    // from the boot.
    if (frame_count > 60) {
        SetGameMode(GAME_MODE_TITLE, 0);
        game_sub_state = 0;
    }
}

void mode_back_to_title() {
    SetGameMode(GAME_MODE_TITLE, 0);
    game_sub_state = 0;
}

// ---- Expansion slots: the emulated ports report no device, so the scan finds nothing.

void init_expansion_scan() {
    // The port and slot are left alone, so the scan resumes from the position it had reached.
    scan_cycle = 0;
    scan_paused = 0;
    scan_flags |= kScanIdle;
}

void scan_expansion_slots() {
    // While paused or busy, the scan keeps its position and probes nothing.
    if (scan_paused || (scan_flags & (kScanBusyRead | kScanBusyWrite))) return;
    tlPadGetPort(scan_port * 6 + scan_slot);
    // One slot is probed per call: slots 1 and 2 of ports 0 to 3, which gives port numbers 1, 2,
    // 7, 8, 13, 14, 19 and 20. A round takes eight calls, and `scan_cycle` counts rounds from 0 to
    // 639 before wrapping.
    if (scan_port == 3 && scan_slot == 2) {
        scan_cycle = (scan_cycle + 1) % 640;
        scan_port = 0;
        scan_slot = 1;
    } else if (scan_slot == 2) {
        scan_slot = 1;
        ++scan_port;
    } else {
        ++scan_slot;
    }
}

// A plain flag, not a count: one resume ends the pause however many times it was requested.
void pause_expansion_scan() { scan_paused = 1; }
void resume_expansion_scan() { scan_paused = 0; }

// Returns 0 for each slot and sets no busy flag, so the scan goes on unaffected.
int lock_memory_card_slot(int /*slot*/, int /*writing*/) { return 0; }

// Clears only the busy bit of the given direction; a scan held by the other bit stays held.
void unlock_memory_card_slot(int writing) { scan_flags &= writing ? ~kScanBusyWrite : ~kScanBusyRead; }
