/*
 * Builds the menu screens and keeps the menu globals in step with them. ChangeScreen only records
 * a pending id; the next CreateWidgetControls call releases the old widgets, builds the requested
 * screen, updates the back and menu-type globals, and then polls the buttons to publish
 * ButtonHighlight. Buttons and sliders made here reach the manager's callbacks through
 * BindWidgetEvent, which also keeps a record of each connection. Widget pointers kept in the
 * manager and in globals are valid for one screen, so ReleaseScreen drops them together with the
 * panel.
 */
#include "game/menus/GuiScreenManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/engine/base/Log.h"
#include "game/engine/mgui/MManager.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/UiData.h"

// Id of the last screen built with an id of 0 or above; negative ids clear the widgets without
// changing it.
int32_t g_MenuType = -1;
int32_t g_PreviousMenuType = -1;
uint8_t g_BackButtonFlag = 0;
uint8_t g_DialogBackByte = 1;
uint8_t g_CarSelectBackByte = 1;
int32_t ButtonHighlight = 0;
// Working value of the poll in CreateWidgetControls. ButtonHighlight is the copy taken before
// non-sticky bits are dropped.
int32_t g_ActiveButtonId = 0;
bool g_PlainLayoutFlag = false;
Quelm::MGui::MPushButton* g_RuleStartButton = nullptr;
int32_t ResumeRequestFlag = 0;

// Set and cleared together with g_PressedSlider, which names the slider that holds the press.
bool g_SliderPressed = false;
GuiSlider* g_PressedSlider = nullptr;

namespace {

using Quelm::MGui::MWidget;

// The row is the screen class, 0 to 3; within a row MORE INFO comes first and OK second.
constexpr NoticeButtonRect kNoticeButtons[4][2] = {
    {{50, 480, 470, 70, "MORE INFO"}, {690, 480, 180, 70, "OK"}},
    {{40, 400, 380, 50, "MORE INFO"}, {650, 400, 180, 50, "OK"}},
    {{50, 480, 450, 70, "MORE INFO"}, {660, 480, 170, 70, "OK"}},
    {{200, 410, 380, 40, "MORE INFO"}, {680, 410, 180, 40, "OK"}},
};

// Highlight bits that keep a button highlighted after the finger leaves it.
constexpr int32_t kStickyHighlight = 0x800;

// The slider's release counts as a tap when it stays this close to the press.
constexpr float kSliderClickDistance = 16.0f;

// Takes a centre point and converts it to the top-left corner that SetGeometry gets. Padding
// widens the box only while g_LayoutSized is false: w 100 with padX 4 becomes 120, so a cx of 320
// puts the left edge at 260.
void PlaceWidget(MWidget* widget, float cx, float cy, float w, float h, float padX, float padY) {
    float width = w;
    float height = h;
    if (!g_LayoutSized) {
        width = w + 5.0f * padX;
        height = h + 12.0f * padY;
    }
    widget->SetGeometry(cx - width / 2.0f, cy - height / 2.0f, width, height);
    widget->SetAlignment(0x11);
}

// The 480-high layout width of the screen: 480 x SW / SH, in whole units.
int LayoutWidth() {
    // A 1280x720 screen gives 853, the fraction being dropped. Without a screen height the design
    // size is used, and without that the 4:3 width of 640.
    if (ProfileScreenHeight > 0) return 480 * ProfileScreenWidth / ProfileScreenHeight;
    if (GuiDesignHeight > 0) return 480 * GuiDesignWidth / GuiDesignHeight;
    return 640;
}

} // namespace

const NoticeButtonRect* GetNoticeButtonLayout(int screenClass) {
    // An out-of-range class falls back to row 1, so the caller always gets a pointer to two valid
    // entries.
    if (screenClass < 0 || screenClass > 3) screenClass = 1;
    return kNoticeButtons[screenClass];
}

// ---- slider

GuiSlider::GuiSlider(Quelm::MGui::MObject* parent) : Quelm::MGui::MSlider(parent) {
    bar = new MWidget(this);
    SetBarWidget(bar);
    SetTouchCapture(true);
}

GuiSlider::~GuiSlider() {
    // A screen can be torn down in the middle of a drag; without this the global would point at a
    // destroyed slider.
    if (g_PressedSlider == this) {
        g_PressedSlider = nullptr;
        g_SliderPressed = false;
    }
}

void GuiSlider::MouseEnter(Quelm::MGui::MEvent* e) {
    Quelm::MGui::MSlider::MouseEnter(e);
    hoverState = 1;
}

void GuiSlider::MouseLeave(Quelm::MGui::MEvent* e) {
    Quelm::MGui::MSlider::MouseLeave(e);
    hoverState = 0;
}

// hoverState is 0 with no pointer, 1 with the pointer over the slider and 2 while pressed. MouseP
// goes out before the press globals are set, so its handlers still see their earlier values.
void GuiSlider::MousePress(Quelm::MGui::MMouseEvent* e) {
    Quelm::MGui::MSlider::MousePress(e);
    hoverState = 2;
    EmitSignal("MouseP");
    g_PressedSlider = this;
    g_SliderPressed = true;
    pressX = e->GetPosition().x;
    pressY = e->GetPosition().y;
}

void GuiSlider::MouseMove(Quelm::MGui::MMouseEvent* e) {
    Quelm::MGui::MSlider::MouseMove(e);
    const float p[2] = {e->GetPosition().x, e->GetPosition().y};
    SetValueFromPoint(p);
    // The value follows the pointer on every move, but listeners hear of it only while this slider
    // holds the press.
    if (g_PressedSlider == this) EmitSignal("MouseOver");
}

void GuiSlider::MouseRelease(Quelm::MGui::MMouseEvent* e) {
    // Calls the MWidget handler directly, passing over MSlider's own release handling.
    MWidget::MouseRelease(e);
    hoverState = 1;
    if (g_PressedSlider == this) {
        const float dx = std::fabs(e->GetPosition().x - pressX);
        const float dy = std::fabs(e->GetPosition().y - pressY);
        // Either signal may rebuild the screen; only globals are touched afterwards.
        g_PressedSlider = nullptr;
        g_SliderPressed = false;
        EmitSignal("MouseR");
        // Each axis is tested by itself: a release 15 off in both directions is still a click,
        // while 16 off in one is not.
        if (dx < kSliderClickDistance && dy < kSliderClickDistance) EmitSignal("Clicked");
    }
    // Runs even when another slider held the press, so a release on any slider ends the drag.
    g_PressedSlider = nullptr;
    g_SliderPressed = false;
}

void GuiSlider::TouchEnd(Quelm::MGui::MTouchEvent* e) {
    MWidget::TouchEnd(e);
    hoverState = 0;
}

// ---- manager

GuiScreenManager::~GuiScreenManager() { ReleaseScreen(); }

// buttonMap and bindings hold raw widget pointers, so they are emptied with the panel; otherwise
// the next poll would read destroyed buttons. g_MenuType stays as it was.
void GuiScreenManager::ReleaseScreen() {
    delete panel;
    panel = nullptr;
    buttonMap.clear();
    bindings.clear();
    g_ActiveButtonId = 0;
    g_RuleStartButton = nullptr;
}

// Must run before a screen adds its buttons: clearing the map afterwards would hide them from the
// highlight poll.
void GuiScreenManager::CreatePanel() {
    delete panel;
    buttonMap.clear();
    panel = new MWidget(GetGuiManager());
}

// Ids without a case, negative ones included, build nothing. As CreateWidgetControls has already
// released the old screen, such an id just leaves the display without menu widgets.
void GuiScreenManager::BuildScreen(int id) {
    switch (id) {
    case 0: CreateTitleScreen(); break;
    case 1: CreateMainMenuScreen(); break;
    case 2: CreatePlayGameScreen(); break;
    case 3: CreateHelpAndOptionScreen(); break;
    case 4: CreateArcadeRuleScreen(); break;
    case 6: CreateNameSaveLoadScreen(); break;
    case 7: CreateEmptyScreen(); break;
    case 8: CreateNameEnterScreen(); break;
    case 9: CreateReadySetScreen(); break;
    case 10: CreateSettingsScreen(); break;
    case 11: CreateRecordScreen(); break;
    case 12: CreatePutRecordScreen(); break;
    case 13: CreateZorkyBoxScreen(); break;
    case 14: CreateNameWarningScreen(); break;
    case 15: CreateCarSelectScreen(); break;
    case 16: CreateRecordsEnterScreen(); break;
    case 18: CreatePauseScreen(); break;
    case 19: CreatePauseHelpAndOptionScreen(); break;
    case 20: CreatePauseSettingsScreen(); break;
    case 21: CreateLetterWheelScreen(); break;
    case 22: CreateCreditsScreen(); break;
    case 23: CreateHowToPlayScreen(); break;
    case 24: CreateSpecialScreen(); break;
    case 25: CreateLoadingHowToPlayScreen(); break;
    case 26: CreateTitleScreen(); break;
    case 27: CreateBranchScreen(); break;
    case 30: CreateNoticeScreen(); break;
    default: break; // 5 and 17 build nothing; 28 is a dialog without widgets
    }
}

void BindWidgetEvent(MWidget* widget, const char* signal, GuiScreenManager* manager, GuiCallback callback) {
    // A null callback is quietly ignored, which lets CreateMenuSlider pass its press and release
    // callbacks on unchecked.
    if (widget == nullptr || manager == nullptr || callback == nullptr) return;
    const uint64_t id =
        widget->Connect(signal, manager, [manager, widget, callback]() { (manager->*callback)(widget); });
    manager->bindings.push_back({widget, signal, id});
}

void UnbindWidgetEvent(Quelm::MGui::MObject* widget, const char* signal, GuiScreenManager* manager) {
    if (widget == nullptr || manager == nullptr) return;
    widget->Disconnect(signal, manager);
    // Removes every record of this widget and signal, so a pair bound twice leaves nothing behind
    // in the list.
    std::erase_if(manager->bindings,
                  [&](const GuiScreenManager::Binding& b) { return b.widget == widget && b.signal == signal; });
}

namespace {

MWidget* MakeButton(GuiScreenManager* manager, MWidget* parent, const char* label, GuiCallback touchBegin,
                    GuiCallback clicked, float cx, float cy, float w, float h, float padX, float padY,
                    GuiCallback pressed, int32_t highlight, bool child) {
    if (manager == nullptr) return nullptr;
    Quelm::MGui::MLabel* widget;
    // One callback of any kind makes a push button; with none the text becomes a plain label.
    // Labels enter buttonMap too, but the poll skips them by their type.
    if (touchBegin != nullptr || clicked != nullptr || pressed != nullptr) {
        widget = new Quelm::MGui::MPushButton(parent);
    } else {
        widget = new Quelm::MGui::MLabel(parent);
    }
    // Callers give child positions in the same coordinates as the parent's, so the parent's corner
    // is subtracted: cx 300 under a parent at x 100 becomes 200. This has to come before
    // PlaceWidget.
    if (child && parent != nullptr) {
        cx -= parent->GetPosition().x;
        cy -= parent->GetPosition().y;
        widget->SetTouchCapture(true);
        // A group's rectangle in the layout need not cover its buttons; clipped to it, a
        // button outside would draw where no touch can reach it.
        widget->SetClipToParent(false);
    }
    PlaceWidget(widget, cx, cy, w, h, padX, padY);
    widget->SetText("%s", label);
    // The label doubles as the widget's name, which is what FindScreenButton searches for.
    widget->SetName(label);
    manager->buttonMap[widget] = highlight;
    if (touchBegin != nullptr) {
        BindWidgetEvent(widget, "TouchBegin", manager, touchBegin);
        // The same callback serves both signals, so a finger sliding onto the button acts like one
        // landing on it.
        BindWidgetEvent(widget, "TouchEnter", manager, touchBegin);
    }
    if (clicked != nullptr) BindWidgetEvent(widget, "Clicked", manager, clicked);
    if (pressed != nullptr) BindWidgetEvent(widget, "Pressed", manager, pressed);
    return widget;
}

} // namespace

MWidget* CreateMenuButton(GuiScreenManager* manager, MWidget* parent, const char* label, GuiCallback touchBegin,
                          GuiCallback clicked, float cx, float cy, float w, float h, float padX, float padY,
                          GuiCallback pressed, int32_t highlight) {
    return MakeButton(manager, parent, label, touchBegin, clicked, cx, cy, w, h, padX, padY, pressed, highlight, false);
}

MWidget* CreateChildButton(GuiScreenManager* manager, MWidget* parent, const char* label, GuiCallback touchBegin,
                           GuiCallback clicked, float cx, float cy, float w, float h, float padX, float padY,
                           GuiCallback pressed, int32_t highlight) {
    return MakeButton(manager, parent, label, touchBegin, clicked, cx, cy, w, h, padX, padY, pressed, highlight, true);
}

// The range is symmetric around zero. Unlike MakeButton, a null manager still yields a slider,
// only without bindings.
GuiSlider* CreateMenuSlider(GuiScreenManager* manager, MWidget* parent, GuiCallback mouseOver, GuiCallback press,
                            float cx, float cy, float w, float h, float padX, float padY, float range,
                            GuiCallback release) {
    auto* slider = new GuiSlider(parent);
    PlaceWidget(slider, cx, cy, w, h, padX, padY);
    slider->SetRange(-range, range);
    slider->SetOrientation(Quelm::MGui::MORIENT_LEFT_TO_RIGHT);
    if (mouseOver != nullptr) BindWidgetEvent(slider, "MouseOver", manager, mouseOver);
    BindWidgetEvent(slider, "MouseP", manager, press);
    BindWidgetEvent(slider, "MouseR", manager, release);
    // Lies below the slider's lowest value whenever range is under 100.
    slider->lastValue = -100.0f;
    return slider;
}

// Nothing is built or destroyed here, so a widget's callback can ask for a new screen while that
// widget still exists. A second call before the next CreateWidgetControls replaces the first, and
// an id of -1 withdraws the request.
void ChangeScreen(GuiScreenManager* manager, int id, int flags) {
    if (!g_PlainLayoutFlag) g_PlainLayoutFlag = true;
    if (id == 1 || id == 2 || id == 4) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "mopub ShowNativeAds");
    } else if (id == 18) {
        Quelm::Base::Log("ZV", Quelm::Base::LOG_WARNING_1, "mopub ShowNativeAds Pause game");
    }
    if (manager == nullptr) return;
    manager->flags = flags;
    manager->pendingId = id;
}

// Null until the controller exists; ChangeScreen and CreateWidgetControls accept that.
GuiScreenManager* GetGuiScreenManager() {
    return g_GuiController != nullptr ? &g_GuiController->GetScreenManager() : nullptr;
}

void CreateWidgetControls(GuiScreenManager* manager) {
    if (manager == nullptr) return;
    const int id = manager->pendingId;
    if (id != -1) {
        manager->ReleaseScreen();
        manager->BuildScreen(id);
        if (id >= 0) {
            if (id == 9) {
                // Must read g_MenuType before it is overwritten below: opening 9 from screen 2
                // leaves 2 here and 9 in g_MenuType.
                g_PreviousMenuType = g_MenuType;
                g_DialogBackByte = 1;
            }
            g_MenuType = id;
            JoyNavReset(&g_JoyNavigator);
            if (g_MenuType != 0 && g_MenuLinks.titleActive != nullptr) *g_MenuLinks.titleActive = 0;
        }
        // Ids in none of these lists, such as 29, leave g_BackButtonFlag as the previous screen
        // set it.
        const bool acceptsBack = (id >= 0 && id <= 4) || (id >= 6 && id <= 15) || (id >= 18 && id <= 20) ||
                                 (id >= 22 && id <= 27) || id == 30;
        if (acceptsBack) {
            if (g_MenuLinks.gameControllerConnected != nullptr && g_MenuLinks.gameControllerConnected()) {
                JoyNavShowCursor(&g_JoyNavigator);
            }
            g_BackButtonFlag = 1;
            if (id == 15) g_CarSelectBackByte = 1;
        } else if (id == 5 || id == 16 || id == 17 || id == 21 || id == 28) {
            g_BackButtonFlag = 0;
        } else if (id == -2 && g_MenuType == 3) {
            // Negative ids do not update g_MenuType, so 3 here means that screen 3 was the one
            // just cleared.
            g_BackButtonFlag = 0;
        }
        // Marks the request as served; a ChangeScreen call made while the screen was being built
        // is dropped here too.
        manager->pendingId = -1;
    }

    bool found = false;
    for (const auto& [widget, bits] : manager->buttonMap) {
        auto* button = dynamic_cast<Quelm::MGui::MPushButton*>(widget);
        if (button == nullptr) continue;
        const int state = button->GetState();
        if (state == Quelm::MGui::MBUTTON_HOVER || state == Quelm::MGui::MBUTTON_PRESSED) {
            // The first hovered or pressed button found wins; its bits are the highlight value
            // given when it was created.
            g_ActiveButtonId = bits;
            found = true;
            break;
        }
    }
    if (!found) ResetLongPress();
    ButtonHighlight = g_ActiveButtonId;
    // Clearing after the copy makes ordinary highlights last one pass. Bits 0x4 publish 4 while
    // touched and 0 on the next pass without a touch; 0x804 keeps being published until another
    // button takes over or the screen is released.
    if ((g_ActiveButtonId & kStickyHighlight) == 0) g_ActiveButtonId = 0;
}

void TakeResumeRequest() {
    if (ResumeRequestFlag == 0) return;
    // Cleared before acting, so each request is served once and one raised during the calls below
    // survives.
    ResumeRequestFlag = 0;
    // The selection has to be in place before PressDecide confirms it.
    SetMenuPathIndex(1, 0);
    PressDecide();
}

// Reports button centres in a 480-high layout whose middle 640 units run from x 0 to 640. The list
// is emptied even when there is no panel, so old entries never remain.
int GetScreenButtons(GuiScreenManager* manager, std::vector<ScreenButtonInfo>* out) {
    if (out == nullptr) return 0;
    out->clear();
    if (manager == nullptr || manager->panel == nullptr) return 0;
    std::vector<Quelm::MGui::MObject*> found;
    manager->panel->FindChildren("MPushButton", &found);
    const int wide = LayoutWidth();
    const float gw = GuiDesignWidth > 0 ? static_cast<float>(GuiDesignWidth) : 640.0f;
    const float gh = GuiDesignHeight > 0 ? static_cast<float>(GuiDesignHeight) : 480.0f;
    int index = 0;
    for (Quelm::MGui::MObject* object : found) {
        auto* button = dynamic_cast<Quelm::MGui::MPushButton*>(object);
        if (button == nullptr) continue;
        const Quelm::MGui::MRectF& r = button->GetRect();
        ScreenButtonInfo info;
        info.name = button->GetName();
        // With wide 853 and a design width of 1280, a centre at 640 becomes 426.5 - 106 = 320.5.
        // Buttons near the left edge of a wide screen come out negative, down to -106.
        info.x = (r.x + r.w / 2.0f) * static_cast<float>(wide) / gw - static_cast<float>((wide - 640) / 2);
        info.y = (r.y + r.h / 2.0f) * 480.0f / gh;
        // Numbering starts at 1 and counts only the push buttons reported.
        info.index = ++index;
        info.state = button->GetState();
        out->push_back(info);
    }
    return static_cast<int>(out->size());
}

MWidget* FindScreenButton(GuiScreenManager* manager, const std::string& name) {
    if (manager == nullptr || manager->panel == nullptr) return nullptr;
    Quelm::MGui::MObject* object = manager->panel->FindChild(name, true);
    // The IsWidget check guards the static_cast. Any widget with that name qualifies, a plain
    // label included.
    return object != nullptr && object->IsWidget() ? static_cast<MWidget*>(object) : nullptr;
}
