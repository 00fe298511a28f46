#include "game/menus/DriverSelect.h"
#include "game/menus/DriverSelectScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/EventList.h"
#include "game/world/taxi/PlayerCar.h"
#include "game/menus/FrontEnd.h"
#include "game/core/GameState.h"
#include "game/core/GameSound.h"
#include "game/core/SaveData.h"
#include "game/core/DeviceProfile.h"
#include "game/core/WyxBridge.h"
#include "game/emulation/graphics/TevraMatrixMgr.h"
#include "game/emulation/graphics/TevraFontMgr.h"
#include "game/emulation/graphics/TevraModelMgr.h"
#include "game/emulation/graphics/TevraSpriteMgr.h"
#include "game/emulation/graphics/tlFog.h"
#include "game/emulation/pad/TlPad.h"
#include "game/emulation/sound/SoundEffects.h"
#include "game/engine/mgui/MWidget.h"
#include "game/hostlink/GameHostWords.h"
#include "game/core/FontHelper.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/HelpOptions.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuDraw.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuPending.h"
#include "game/menus/MenuTexts.h"
#include "game/menus/Records.h"
#include "game/menus/UiData.h"
#include "game/world/WorldSound.h"
#include "game/world/hud/Printer.h"
#include "game/world/hud/RaceHud.h"
#include "game/world/scene/SceneLight.h"

int32_t CarSelectState = 0;
int32_t DriverSelectVoiceFlag = 0;
CarSelectWork g_CarSelect;

const uint32_t kDriverColors[4] = {0xFFE64023u, 0xFF8AA028u, 0xFF762075u, 0xFFF3A028u};
const int32_t kDriverReactionWait[4] = {20, 58, 45, 34};
const int32_t kDriverBlendFrames[4] = {15, 8, 3, 8};

namespace {

constexpr TlAngle kSelectFov = 7464;
constexpr float kSelectNear = 3.0f;
constexpr float kSelectFar = 15000.0f;
constexpr int kSelectLightMode = 6;
constexpr float kSelectFogDistance = 850000.0f;
constexpr int kInitialPoseCounter = 959;
// The pages' arrows, in the margins either side of the page and at its half height, where
// the layout puts the pages' Left and Right buttons.
constexpr float kPageArrowLeftX = 30.0f;
constexpr float kPageArrowRightX = 610.0f;
constexpr float kPageArrowY = 215.0f;
constexpr int kCarRowSlide = 480;
constexpr float kSteerMove = 0.3f;
constexpr float kPedalRelease = 0.2f;
// A pedal pushed past half its travel decides, as A does: a cabinet or a wheel has no A.
constexpr float kPedalPress = 0.5f;
constexpr float kHeldLeftMargin = 0.1f;
constexpr int kHowToPlayPages = kHowToPlayLastPage + 1;
constexpr int kDriverFaceSlot = 128;
constexpr float kFaceStep = 72.0f;
// A layout Coord row gives the top of a text line; the face picture is centred a half line
// lower, where its button is.
constexpr float kFaceTextToCentre = 10.0f;
constexpr float kFaceDepth = 50.0f;

// The voice lines of the select scene: its greeting, and per driver the reaction and the
// chosen line. Their numbers are entries of the voice archive.
constexpr int kSelectVoice = 2;
constexpr int kReactionVoices[4] = {39, 76, 149, 112};
constexpr int kChosenVoices[4] = {40, 77, 150, 113};

constexpr const wchar_t* kBikeEnglish[] = {L"BIKE", L"TAXI"};
constexpr MenuTextStore kBikeStore(kBikeEnglish);
constexpr MenuTextTable kBikeTexts = kBikeStore.table();
constexpr const wchar_t* kEnterEnglish[] = {L"ENTER"};
constexpr MenuTextStore kEnterStore(kEnterEnglish);
constexpr MenuTextTable kEnterTexts = kEnterStore.table();

// The hidden confirmation: first shoulder, then second shoulder, each pressed and released.
constexpr uint32_t kHiddenSequence[4] = {kPadBitLeftShoulder, 0, kPadBitRightShoulder, 0};

void RequestVoiceOn0(int voice, int volume) {
    static VoiceScriptEntry script[2];
    script[0] = {voice, 0, 0x7FFFFFFF};
    script[1] = {0, 0, 0};
    stopVoice(0);
    requestVoice(script, 0, volume, 0);
}

int Wrap4(int v) { return ((v % 4) + 4) % 4; }

void SetState(int state) {
    CarSelectState = state;
    g_CarSelect.poseCounter = 0;
}

void PushDriver() { setPlayerDriverIndex(g_CarSelect.driver); }

void Confirm() {
    CarSelectWork& c = g_CarSelect;
    ChangeScreen(GetGuiScreenManager(), -2, 0);
    SetState(1);
    start_bgm_fade(60, 240);
    RequestVoiceOn0(kReactionVoices[Wrap4(c.driver)], kVoiceDefaultVolume);
    if (c.bikeShown) c.bikeChosen = 1;
    const PadState& pad = g_PadState[0];
    if ((pad.held & kPadBitLeftShoulder) && (pad.pressed & kPadBitA)) c.variant = 1;
    setPlayerLayoutVariant(c.variant);
}

// Steps the hidden shoulder sequence on this frame's pad; true when it completes.
bool HiddenSequenceDone(const PadState& pad) {
    CarSelectWork& c = g_CarSelect;
    const uint32_t shoulders = kPadBitLeftShoulder | kPadBitRightShoulder;
    const uint32_t want = kHiddenSequence[c.sequenceStep];
    if (want != 0) {
        if (pad.pressed & want) {
            c.sequenceStep += 1;
        } else if (pad.pressed & shoulders) {
            c.sequenceStep = 0;
        }
    } else if (!(pad.held & shoulders)) {
        c.sequenceStep += 1;
    }
    if (c.sequenceStep < 4) return false;
    c.sequenceStep = 0;
    return true;
}

void ChoosingStep() {
    CarSelectWork& c = g_CarSelect;
    const PadState& pad = g_PadState[0];
    if (g_PadAccel < kPedalRelease && g_PadBrake < kPedalRelease) c.pedalsReleased = 1;
    const float steer = g_PadSteer;
    const bool right = steer > kSteerMove || (pad.pressed & kPadBitRight);
    const bool left = !right && (steer < -kSteerMove || (pad.pressed & kPadBitLeft));
    const int held = steer < c.entrySteer - kHeldLeftMargin ? -1 : 1;
    if (held != c.repeatDirection) {
        c.repeatDirection = held;
        c.repeatCounter = 0;
    }
    if ((left || right) && c.carRowSlide == 0) {
        const int n = c.repeatCounter;
        const bool newPress = (pad.pressed & (kPadBitLeft | kPadBitRight)) != 0;
        const bool due = n == 0 || n == kSteerRepeatFirst ||
                         (n > kSteerRepeatFirst && (n - kSteerRepeatFirst) % kSteerRepeatNext == 0);
        if (due || newPress) {
            c.driver = std::clamp(c.driver + (right ? 1 : -1), 0, 3);
            PushDriver();
        }
        c.repeatCounter = newPress ? 1 : n + 1;
    } else if (!left && !right) {
        c.repeatCounter = 0;
    }
    c.lastSteer = steer;
    CarSelectDecide();
}

} // namespace

namespace {

// The bike row comes in from one side and the taxis' from the other, whether the pad or the
// touch button asked for it.
void ShowBikeRow(bool bike) {
    CarSelectWork& c = g_CarSelect;
    c.bikeShown = bike ? 1 : 0;
    c.carRowSlide = bike ? kCarRowSlide : -kCarRowSlide;
}

} // namespace

void CarSelectDecide() {
    CarSelectWork& c = g_CarSelect;
    const PadState& pad = g_PadState[0];
    if (IsBikeUnlockState() && c.carRowSlide == 0) {
        if ((pad.pressed & kPadBitUp) && !c.bikeShown) {
            ShowBikeRow(true);
        } else if ((pad.pressed & kPadBitDown) && c.bikeShown) {
            ShowBikeRow(false);
        }
    }
    const bool hidden = HiddenSequenceDone(pad);
    // Only once both were let go: a pedal still held from the race or the menus before must
    // not decide the moment the scene opens.
    const bool pedal = c.pedalsReleased && (g_PadAccel >= kPedalPress || g_PadBrake >= kPedalPress);
    if ((pad.pressed & kPadBitA) || hidden || pedal) Confirm();
}

namespace {

// Relative luminance of a colour's RGB, as screen text contrast is judged.
float Luminance(TlColor argb) {
    auto channel = [](uint32_t c) {
        const float v = float(c & 0xFFu) / 255.0f;
        return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(argb >> 16) + 0.7152f * channel(argb >> 8) + 0.0722f * channel(argb);
}

// The name on a band of the driver's colour (the text's background colour the printer was
// handed), in white or black, whichever reads on it. It is the screen's caption: no button
// lies on it (a tap on the driver above it chooses), so it has no frame of a button.
void DrawDriverNameOnPlate(int driver, TlColor colour, float x, float y) {
    constexpr float kPad = 14.0f, kRise = 23.0f, kDrop = 23.0f;
    const float half = float(tlMeasureString(kDriverNames[Wrap4(driver)], 0, 1.0f)) / 2.0f + kPad;
    DrawColourPlate(x - half, y - kRise, x + half, y + kDrop, colour);
    // White reads on a colour darker than the middle of the scale, black on a lighter one.
    const float l = Luminance(colour);
    const bool white = (1.05f / (l + 0.05f)) >= ((l + 0.05f) / 0.05f);
    DrawDriverName(white ? 0x24 : 0x14, driver, x, y, white ? 0xFFFFFFFFu : 0xFF000000u);
}

void DrawChoosing() {
    const CarSelectWork& c = g_CarSelect;
    CoordRow face[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "carselect|Face", face, 1) == 1) {
        // The front end loaded each driver's two face pictures into slots 128-135: the
        // plain one and, for the chosen driver, the highlighted one.
        for (int d = 0; d < 4; ++d) {
            const int slot = kDriverFaceSlot + 2 * d + (d == Wrap4(c.driver) ? 1 : 0);
            DrawSlotPicture(slot, face[0].x + kFaceStep * float(d), face[0].y + kFaceTextToCentre, kFaceDepth, 1.0f);
        }
    }
    CoordRow back[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "carselect|Back", back, 1) == 1) {
        DrawFontText(0x24, L"<", 1, 0, back[0].x, back[0].y, 1.0f);
    }
    CoordRow bike[1];
    if (IsBikeUnlockState() && LangFileDirData::GetCoordList(&g_UiData, "carselect|Bike", bike, 1) == 1) {
        DrawFontText(0x24, MenuText(kBikeTexts, c.bikeShown ? 1 : 0), 1, 0, bike[0].x, bike[0].y, 1.0f);
    }
    // The chosen driver's colour is the name's background: printed straight on the stage's
    // dark ground in that colour the red and purple names are hardly read.
    SetDriverColor();
    DrawDriverNameOnPlate(c.driver, getPrintBackColor(), 320.0f, 420.0f);
}

void StepSlides() {
    CarSelectWork& c = g_CarSelect;
    const int step = 32;
    if (c.carRowSlide > 0) c.carRowSlide = std::max(0, c.carRowSlide - step);
    if (c.carRowSlide < 0) c.carRowSlide = std::min(0, c.carRowSlide + step);
}

void SetButtonEnabled(const char* name, bool enabled) {
    GuiScreenManager* m = GetGuiScreenManager();
    if (m == nullptr) return;
    if (Quelm::MGui::MWidget* w = FindScreenButton(m, name)) w->SetEnabled(enabled);
}

} // namespace

float CarRowLayoutOffset() {
    CoordRow car[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "carselect|Car", car, 1) != 1) return 0.0f;
    return car[0].x - 320.0f;
}

void SetDriverColor() { setPrintBackColor(kDriverColors[Wrap4(g_CarSelect.driver)]); }

void CarSelectInit() {
    const bool sized = ProfileScreenWidth > 0 && ProfileScreenHeight > 0;
    const float aspect = sized ? float(ProfileScreenWidth) / float(ProfileScreenHeight) : 4.0f / 3.0f;
    // On the projection stack: loaded onto the model stack it would stand in for the model
    // matrix of the scene's models.
    tlSelectMatrixStack(TL_MATRIX_PROJECTION);
    tlSetPerspective(kSelectFov, aspect, kSelectNear, kSelectFar);
    tlSelectMatrixStack(TL_MATRIX_MODEL);
    setLightMode(kSelectLightMode);
    initFog();
    // The select scene is lit plainly: a white fog that never closes in.
    tlSetFogColor(0xFFFFFFFFu);
    tlSetFogDensity(0.0f);
    initHud();
    // The HUD's marker that driver select runs; the race's own initHud clears it.
    setHudFlag0(0);
    MenuBranch = -1;
    JoyNavReset(&g_JoyNavigator);
    CarSelectWork& c = g_CarSelect;
    c = CarSelectWork();
    CarSelectState = 0;
    c.poseCounter = kInitialPoseCounter;
    initDriverSelectScene();
    RequestVoiceOn0(kSelectVoice, 127);
    c.entrySteer = c.lastSteer = g_PadSteer;
    const PadState& pad = g_PadState[0];
    const bool start = (pad.held & kPadBitStart) != 0;
    c.expert[0] = (start && (pad.held & kPadBitRightShoulder)) || SpecialValues[1] == 0 ? 1 : 0;
    c.expert[1] = (start && (pad.held & kPadBitLeftShoulder)) || SpecialValues[2] == 0 ? 1 : 0;
    setExpertFlags(c.expert[0], c.expert[1]);
    c.variant = SpecialValues[3] != 0 ? 1 : 0;
    setPlayerLayoutVariant(c.variant);
    setFogDistance(kSelectFogDistance);
}

void CarSelectFrame(int) {
    CarSelectWork& c = g_CarSelect;
    c.poseCounter += 1;
    // Each driver's choosing motion runs until the decision; the blend starts from where
    // the chosen driver's had got.
    if (CarSelectState <= 1)
        for (int32_t& frame : c.motionFrames) frame += 1;
    switch (CarSelectState) {
    case 0:
        RequestMenuScreen(25, 15, 0);
        ChoosingStep();
        if (CarSelectState == 0) {
            DrawChoosing();
            // The faces are a row whose lit face is the driver chosen: the cursor that comes
            // back to them from the back button (or the bike) stands on that face, so the
            // move does not choose another driver on the way.
            static const std::vector<std::string> kFaces = {"ORVY", "VAN", "LUMA", "NED"};
            JoyNavSetLitRow(&g_JoyNavigator, 15, kFaces, kFaces[size_t(Wrap4(c.driver))]);
            JoyNavFocusStep("carselect", 15);
        }
        break;
    case 1:
        if (c.poseCounter >= kDriverReactionWait[Wrap4(c.driver)]) {
            SetState(2);
            c.blendFrames = kDriverBlendFrames[Wrap4(c.driver)];
        }
        SetDriverColor();
        break;
    case 2:
        if (c.poseCounter >= c.blendFrames) {
            SetState(3);
            RequestVoiceOn0(kChosenVoices[Wrap4(c.driver)], kVoiceDefaultVolume);
            if (c.bikeChosen) {
                tlsndPlaySE(198825);
            } else if (c.variant) {
                tlsndPlaySE(328105);
            }
        }
        break;
    case 3:
        if (c.poseCounter >= getDriverMotionFrames(Wrap4(c.driver), 1) + kChosenMotionHold) {
            if (c.bikeChosen && c.driver < 4) c.driver += 4;
            PushDriver();
            if (test_option_bits(OPTF_HOWTO_OFF)) {
                SetState(5);
            } else {
                LoadingHowToPlayPage = LoadingHowToPlayPreviousPage = 0;
                LoadingHowToPlayPageCount = kHowToPlayPages;
                LoadingHowToPlaySlideOffset = 0;
                LoadHowToPlayPictures();
                ChangeScreen(GetGuiScreenManager(), 25, 0);
                SetState(4);
            }
        }
        break;
    default: break;
    }
    if (CarSelectState <= 3) {
        drawDriverSelectScene(Wrap4(c.driver), CarSelectState, float(c.motionFrames[Wrap4(c.driver)]), c.poseCounter,
                              c.blendFrames, c.bikeShown, float(c.carRowSlide) + CarRowLayoutOffset());
    }
    StepSlides();
}

void HowToPlayPagesFrame() {
    const int page = std::clamp(LoadingHowToPlayPage, 0, kHowToPlayPages - 1);
    DrawHowToPlayPage(page, float(LoadingHowToPlaySlideOffset));
    if (LoadingHowToPlaySlideOffset != 0) {
        const int w = IsScreen4to3() ? 640 : MenuDesignWidth();
        const float beside = float(LoadingHowToPlaySlideOffset) + (LoadingHowToPlaySlideOffset > 0 ? -w : w);
        DrawHowToPlayPage(std::clamp(LoadingHowToPlayPreviousPage, 0, kHowToPlayPages - 1), beside);
        const int step = (IsScreen5to3() || IsScreen16to9()) ? 36 : 32;
        if (LoadingHowToPlaySlideOffset > 0)
            LoadingHowToPlaySlideOffset = std::max(0, LoadingHowToPlaySlideOffset - step);
        if (LoadingHowToPlaySlideOffset < 0)
            LoadingHowToPlaySlideOffset = std::min(0, LoadingHowToPlaySlideOffset + step);
    }
    SetButtonEnabled("Left", page != 0);
    SetButtonEnabled("Right", page != kHowToPlayPages - 1);
    // The page arrows in the margins, on the Left and Right buttons while each can turn: the
    // pictures are the help menu's too, whose own arrows stand by the page number, so they
    // carry none.
    if (LoadingHowToPlaySlideOffset == 0) {
        if (page != 0) DrawFontText(0x24, L"<", 1, 0, kPageArrowLeftX, kPageArrowY, 1.5f);
        if (page != kHowToPlayPages - 1) DrawFontText(0x24, L">", 1, 0, kPageArrowRightX, kPageArrowY, 1.5f);
    }
    CoordRow dots[kHowToPlayPages + 4];
    const int n =
        LangFileDirData::GetCoordList(&g_UiData, "loadinghowtoplay|LoadingHowToPlayList", dots, kHowToPlayPages + 4);
    for (int i = 0; i < kHowToPlayPages && i < n; ++i) {
        DrawFontText(i == page ? 0x44 : 0x24, L"*", 1, 0, dots[i].x, dots[i].y, 1.0f);
    }
    CoordRow enter[1];
    if (LangFileDirData::GetCoordList(&g_UiData, "loadinghowtoplay|LoadingHowToPlayEnter", enter, 1) == 1) {
        DrawFontText(0x24, MenuText(kEnterTexts, 0), 1, 0, enter[0].x, enter[0].y, 1.0f);
    }
    JoyNavFocusStep("howtoplay", 25);
}

void ChooseDriver(int driver) {
    if (CarSelectState != 0) return;
    g_CarSelect.driver = Wrap4(driver);
    PushDriver();
}

void ToggleDriverBike() {
    CarSelectWork& c = g_CarSelect;
    // As the pad's up and down: not while the row is still on its way.
    if (CarSelectState != 0 || !IsBikeUnlockState() || c.carRowSlide != 0) return;
    ShowBikeRow(c.bikeShown == 0);
}

void LeaveDriverSelect() {
    ChangeScreen(GetGuiScreenManager(), -2, 0);
    kill_all_events();
    initSERequests();
    stop_voice_streams();
    stop_race_bgm();
    SetGameMode(GAME_MODE_FRONT_END, 0);
    game_sub_state = 0;
    SetMenuPathDepth(2);
    tlReleaseModels();
    clearHudFlag0(0);
    DriverSelectVoiceFlag = 1;
}
