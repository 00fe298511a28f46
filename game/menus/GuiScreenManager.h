#pragma once
// The widget screens: invisible touch widgets laid over every menu screen on the
// rectangles of its XML layout. A menu asks for a screen by number with ChangeScreen; the
// next GUI update throws the old widgets away and runs the builder of the new screen,
// whose callbacks (GuiCallbacks.cpp) steer the menu engine through emulated pad presses.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/engine/mgui/MProgressBar.h"
#include "game/engine/mgui/MPushButton.h"

class GuiScreenManager;

// A callback of the screen manager; it receives the widget whose signal fired.
using GuiCallback = void (GuiScreenManager::*)(Quelm::MGui::MWidget* widget);

class GuiSlider : public Quelm::MGui::MSlider {
public:
    explicit GuiSlider(Quelm::MGui::MObject* parent);
    ~GuiSlider() override;

    void MousePress(Quelm::MGui::MMouseEvent* e) override;
    void MouseRelease(Quelm::MGui::MMouseEvent* e) override;
    void MouseMove(Quelm::MGui::MMouseEvent* e) override;
    void MouseEnter(Quelm::MGui::MEvent* e) override;
    void MouseLeave(Quelm::MGui::MEvent* e) override;
    void TouchEnd(Quelm::MGui::MTouchEvent* e) override;

    // Kept for the callbacks: the last value (-100 on creation) and the value at the press.
    float lastValue = -100.0f;
    float pressValue = 0.0f;
    float pressX = 0.0f;
    float pressY = 0.0f;
    // 0 idle, 1 over, 2 pressed.
    int32_t hoverState = 0;
    Quelm::MGui::MWidget* bar = nullptr;
};

extern bool g_SliderPressed;
extern GuiSlider* g_PressedSlider;

// One listed button: centre in the 640 x 480 design space (wide screens widen it).
struct ScreenButtonInfo {
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    int32_t index = 0;
    int32_t state = 0;
};

// The buttons of the list screens, in the order of their menu's items: a tap on one chooses
// that item, and a list come back to opens its key cursor on the lit item's button.
inline constexpr const char* kPlayGameButtons[] = {"Arcade",  "Original",      "Zorky Box",
                                                   "Records", "Name Register", "Exit"};
inline constexpr const char* kHelpOptionButtons[] = {"Controls",      "Settings",   "Credits", "Special",
                                                     "PrivacyPolicy", "TermsOfUse", "Exit"};
inline constexpr const char* kPauseHelpButtons[] = {"Controls", "Settings", "PrivacyPolicy", "TermsOfUse", "Exit"};
inline constexpr const char* kRuleButtons[] = {"Arcade Rule", "3 minutes", "5 minutes", "10 minutes", "Exit"};
inline constexpr const char* kRecordButtons[] = {"Total", "1 Record", "2 Record", "3 Record", "4 Record", "Exit"};
inline constexpr const char* kPauseButtons[] = {"Resume", "Help And Option", "Main Menu", "Retry"};

struct NoticeButtonRect {
    float x, y, w, h;
    const char* label;
};
// The two notice-dialog buttons ("MORE INFO", "OK") of a screen class (0 4:3, 1 3:2,
// 2 5:3, 3 16:9).
const NoticeButtonRect* GetNoticeButtonLayout(int screenClass);

class GuiScreenManager {
public:
    GuiScreenManager() = default;
    ~GuiScreenManager();
    GuiScreenManager(const GuiScreenManager&) = delete;
    GuiScreenManager& operator=(const GuiScreenManager&) = delete;

    // Deletes the current panel with its widgets and forgets the screen's bookkeeping.
    void ReleaseScreen();
    void BuildScreen(int id);

    Quelm::MGui::MWidget* panel = nullptr;
    int32_t pendingId = -1;
    int32_t flags = 0;
    struct Binding {
        Quelm::MGui::MObject* widget;
        std::string signal;
        uint64_t id;
    };
    std::vector<Binding> bindings;
    std::map<Quelm::MGui::MWidget*, int32_t> buttonMap;
    int32_t carSelectDriver = 0;

    // ---- builders (ids 0-30)
    void CreateTitleScreen();
    void CreateMainMenuScreen();
    void CreatePlayGameScreen();
    void CreateHelpAndOptionScreen();
    void CreateArcadeRuleScreen();
    void CreateNameSaveLoadScreen();
    void CreateEmptyScreen();
    void CreateNameEnterScreen();
    void CreateReadySetScreen();
    void CreateSettingsScreen();
    void CreateRecordScreen();
    void CreatePutRecordScreen();
    void CreateZorkyBoxScreen();
    void CreateNameWarningScreen();
    void CreateCarSelectScreen();
    void CreateRecordsEnterScreen();
    void CreatePauseScreen();
    void CreatePauseHelpAndOptionScreen();
    void CreatePauseSettingsScreen();
    void CreateLetterWheelScreen();
    void CreateCreditsScreen();
    void CreateHowToPlayScreen();
    void CreateSpecialScreen();
    void CreateLoadingHowToPlayScreen();
    void CreateBranchScreen();
    void CreateNoticeScreen();

    // Parts shared by builders and callbacks.
    void CreatePanel();
    void BuildSettingsControls(bool withWithdraw);
    void BuildNameSaveLoadGroup();
    void BuildNameEnterGrid();

    // ---- callbacks, one set per screen; each looks at the widget's name
    void TitleClicked(Quelm::MGui::MWidget* w);
    void MainMenuTouch(Quelm::MGui::MWidget* w);
    void MainMenuClicked(Quelm::MGui::MWidget* w);
    void PlayGameTouch(Quelm::MGui::MWidget* w);
    void HelpOptionTouch(Quelm::MGui::MWidget* w);
    void HelpOptionClicked(Quelm::MGui::MWidget* w);
    void ArcadeRuleTouch(Quelm::MGui::MWidget* w);
    void ReadySetTouch(Quelm::MGui::MWidget* w);
    void SettingsTouch(Quelm::MGui::MWidget* w);
    void SettingsClicked(Quelm::MGui::MWidget* w);
    void RecordTouch(Quelm::MGui::MWidget* w);
    void PutRecordTouch(Quelm::MGui::MWidget* w);
    void PutRecordClicked(Quelm::MGui::MWidget* w);
    void ZorkyBoxTouch(Quelm::MGui::MWidget* w);
    void ZorkyBoxClicked(Quelm::MGui::MWidget* w);
    void ZorkyBoxExitLeave(Quelm::MGui::MWidget* w);
    void Decide(Quelm::MGui::MWidget* w);
    void Cancel(Quelm::MGui::MWidget* w);
    void CarSelectTouch(Quelm::MGui::MWidget* w);
    void CarSelectClicked(Quelm::MGui::MWidget* w);
    void CarSelectSliderPress(Quelm::MGui::MWidget* w);
    void CarSelectSliderClicked(Quelm::MGui::MWidget* w);
    void CarSelectSliderRelease(Quelm::MGui::MWidget* w);
    void RecordsEnterTouch(Quelm::MGui::MWidget* w);
    void RecordsEnterClicked(Quelm::MGui::MWidget* w);
    void PauseTouch(Quelm::MGui::MWidget* w);
    void PauseHelpTouch(Quelm::MGui::MWidget* w);
    void PauseHelpClicked(Quelm::MGui::MWidget* w);
    void LetterWheelOver(Quelm::MGui::MWidget* w);
    void LetterWheelPress(Quelm::MGui::MWidget* w);
    void LetterWheelRelease(Quelm::MGui::MWidget* w);
    void LetterArrowTouch(Quelm::MGui::MWidget* w);
    void LetterArrowPressed(Quelm::MGui::MWidget* w);
    void HowToPlayTouch(Quelm::MGui::MWidget* w);
    void HowToPlayClicked(Quelm::MGui::MWidget* w);
    void SliderStoreValue(Quelm::MGui::MWidget* w);
    void HowToPlaySliderRelease(Quelm::MGui::MWidget* w);
    void SpecialTouch(Quelm::MGui::MWidget* w);
    void SpecialClicked(Quelm::MGui::MWidget* w);
    void LoadingHowToPlayTouch(Quelm::MGui::MWidget* w);
    void LoadingHowToPlayClicked(Quelm::MGui::MWidget* w);
    void LoadingHowToPlaySliderRelease(Quelm::MGui::MWidget* w);
    void BranchClicked(Quelm::MGui::MWidget* w);
    void NoticeTouch(Quelm::MGui::MWidget* w);
    void NoticeClicked(Quelm::MGui::MWidget* w);
    void NameSlotTouch(Quelm::MGui::MWidget* w);
    void NameSlotClicked(Quelm::MGui::MWidget* w);
    void NameSlotStateChanged(int32_t state, Quelm::MGui::MWidget* w);
    void NameSaveLoadTouch(Quelm::MGui::MWidget* w);
    void NameSaveLoadClicked(Quelm::MGui::MWidget* w);
    void NameSaveLoadTouchEnd(Quelm::MGui::MWidget* w);
    void NameEnterTouch(Quelm::MGui::MWidget* w);
    void NameEnterPressed(Quelm::MGui::MWidget* w);
    void NameEnterClicked(Quelm::MGui::MWidget* w);
    void NameEnterTouchEnd(Quelm::MGui::MWidget* w);
};

// ---- globals of the widget screens

// Id of the current widget screen, -1 none.
extern int32_t g_MenuType;
// g_MenuType saved when the yes/no dialog opened.
extern int32_t g_PreviousMenuType;
// The current screen accepts the device's back button (HandleBackButton acts only then).
// The controller's back request that asks the frame driver to call HandleBackButton is a
// word of its own, the host's (see JoyNavInstallPadLinks).
extern uint8_t g_BackButtonFlag;
extern uint8_t g_DialogBackByte;
extern uint8_t g_CarSelectBackByte;
// Highlight bits of the button under the finger, for the menu drawing.
extern int32_t ButtonHighlight;
// Kept between updates only while it carries 0x800 (the mini-game grid).
extern int32_t g_ActiveButtonId;
extern bool g_PlainLayoutFlag;
extern Quelm::MGui::MPushButton* g_RuleStartButton;
// The back button on the pause screen: resume at the next GUI update.
extern int32_t ResumeRequestFlag;

void ChangeScreen(GuiScreenManager* manager, int id, int flags);
void CreateWidgetControls(GuiScreenManager* manager);
GuiScreenManager* GetGuiScreenManager();

Quelm::MGui::MWidget* CreateMenuButton(GuiScreenManager* manager, Quelm::MGui::MWidget* parent, const char* label,
                                       GuiCallback touchBegin, GuiCallback clicked, float cx, float cy, float w,
                                       float h, float padX, float padY, GuiCallback pressed, int32_t highlight);
Quelm::MGui::MWidget* CreateChildButton(GuiScreenManager* manager, Quelm::MGui::MWidget* parent, const char* label,
                                        GuiCallback touchBegin, GuiCallback clicked, float cx, float cy, float w,
                                        float h, float padX, float padY, GuiCallback pressed, int32_t highlight);
GuiSlider* CreateMenuSlider(GuiScreenManager* manager, Quelm::MGui::MWidget* parent, GuiCallback mouseOver,
                            GuiCallback press, float cx, float cy, float w, float h, float padX, float padY,
                            float range, GuiCallback release);
void BindWidgetEvent(Quelm::MGui::MWidget* widget, const char* signal, GuiScreenManager* manager, GuiCallback callback);
void UnbindWidgetEvent(Quelm::MGui::MObject* widget, const char* signal, GuiScreenManager* manager);
int GetScreenButtons(GuiScreenManager* manager, std::vector<ScreenButtonInfo>* out);
Quelm::MGui::MWidget* FindScreenButton(GuiScreenManager* manager, const std::string& name);
// The pause menu's resume button or the back button asked to resume: RESUME GAME is
// decided. Taken with the frame's touches, before the game step: a press made after it is
// overwritten by the pad update and never reaches the menu.
void TakeResumeRequest();
