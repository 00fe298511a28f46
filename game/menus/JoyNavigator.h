#pragma once
// Controller navigation of the widget screens: a cursor moves over the focusable buttons
// that the focus map "xml_ui\joydata.xml" lists for each screen, and a press becomes an
// emulated tap on the focused button, so the screens need no controller code of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/datastream/DVector.h"
#include "game/engine/datastream/DataNode.h"
#include "game/menus/GuiScreenManager.h"

class JoyDataNode : public Quelm::DataStream::DataNode {
public:
    JoyDataNode();
    ~JoyDataNode() override;
    Quelm::DataStream::DString name;
    Quelm::DataStream::DInt id;
    Quelm::DataStream::DInt up;
    Quelm::DataStream::DInt down;
    Quelm::DataStream::DInt left;
    Quelm::DataStream::DInt right;
};

// One screen; its node name is the screen name.
class JoyData : public Quelm::DataStream::DataNode {
public:
    JoyData();
    ~JoyData() override;
    Quelm::DataStream::DVector<JoyDataNode> entries;
};

class AllJoyData : public Quelm::DataStream::DataNode {
public:
    AllJoyData();
    ~AllJoyData() override;
    Quelm::DataStream::DVector<JoyData> screens;
};

struct JoyNavFocusEntry {
    std::string name;
    int32_t id = 0;
    int32_t up = 0;
    int32_t down = 0;
    int32_t left = 0;
    int32_t right = 0;
};

struct JoyNavigator {
    int32_t screenId = -1;
    std::vector<ScreenButtonInfo> buttons;
    std::vector<JoyNavFocusEntry> focusList;
    int32_t focusIndex = 1;
    std::string focusName;
    float focusX = 0.0f;
    float focusY = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    int32_t buttonCount = 0;
    bool cursorShown = false;
    bool moving = false;
    bool movePhase1 = false;
    bool movePhase2 = false;
    int32_t frameCounter = 0;
    int32_t cycleCounter = 0;
    bool pressPending = false;
    int32_t pressWait = 0;
    // A row of buttons of which one is lit (driver select's faces), for the widget screen
    // `litRowScreen`; -1 none.
    int32_t litRowScreen = -1;
    std::vector<std::string> litRow;
    std::string litName;
    AllJoyData map;
};

extern JoyNavigator g_JoyNavigator;

// The cursor sprite, drawn 14 units left of the focused button.
constexpr int kJoyNavCursorSprite = 16659;

void JoyNavLoadData(JoyNavigator* nav);
// The controller-focus step a menu node runs every frame: the focus map of the node's
// screen, the buttons of the widget screen as they are laid out now, and the cursor's frame.
// It runs only while the node's own widget screen is the current one, so that a node drawn
// under an overlay does not step the cursor a second time in the same frame. With
// `firstFocus`, the focus starts on that button (when it is there and enabled) instead of
// the map's first one: a question whose light opens on No opens its cursor there too.
void JoyNavFocusStep(const char* focusScreen, int widgetScreen, const char* firstFocus = nullptr);
// A list's button for its lit row, given the list's buttons in item order: a list come back
// to opens its cursor on the row it lights, as a question does on its lit answer. Null for a
// row outside the list (the map's first button then takes the focus).
template <size_t N>
const char* JoyNavRowFocus(const char* const (&buttons)[N], int row) {
    return row >= 0 && row < int(N) ? buttons[row] : nullptr;
}
// The yes/no questions' button for their lit choice (0 Yes, 1 No).
inline const char* JoyNavYesNoFocus(int item) { return item == 1 ? "No" : "Yes"; }
// A row of the widget screen `screenId` of which `lit` is the lit button: a move that enters
// the row from a button outside it lands on `lit` (when it is there and enabled), as a list
// come back to opens on its lit row; moves along the row go button by button. Set each frame
// by the screen before its focus step; another screen's id leaves it unused.
void JoyNavSetLitRow(JoyNavigator* nav, int screenId, std::vector<std::string> row, const std::string& lit);
void JoyNavSetScreen(JoyNavigator* nav, const std::string& screenName);
void JoyNavSetButtons(JoyNavigator* nav, const std::vector<ScreenButtonInfo>& buttons, int screenId);
void JoyNavUpdate(JoyNavigator* nav);
void JoyNavShowCursor(JoyNavigator* nav);
bool JoyNavIsCursorShown(const JoyNavigator* nav);
void JoyNavMoveUp(JoyNavigator* nav);
void JoyNavMoveDown(JoyNavigator* nav);
void JoyNavMoveLeft(JoyNavigator* nav);
void JoyNavMoveRight(JoyNavigator* nav);
bool JoyNavFocusByName(JoyNavigator* nav);
void JoyNavPress(JoyNavigator* nav, int pressed);
void JoyNavReset(JoyNavigator* nav);
std::string JoyNavGetFocusName(const JoyNavigator* nav);
// out: the button's name, x + (D - 640) / 2 with D = 480 x screen width / screen height,
// y and its index.
bool JoyNavFindButton(const JoyNavigator* nav, ScreenButtonInfo* out, const std::string& name);

// A focus position of the 640 x 480 design space in screen pixels.
void JoyNavToPixels(float x, float y, float* px, float* py);

// Hands the pad emulation the navigator, the GUI manager and the screen id; the
// controller's back press sets *backButtonRequest, the frame driver's request word.
void JoyNavInstallPadLinks(uint8_t* backButtonRequest);
