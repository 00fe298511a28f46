/*
 * Lets a game controller work the touch menus: it keeps one button focused, draws a cursor on it
 * and turns a press into a tap at its place. JoyNavLoadData fills the focus map; JoyNavFocusStep
 * then takes the shown screen's entries from it, pairs them by name with the live buttons and ends
 * in JoyNavUpdate, which draws the cursor, counts the glide and ends a pending tap. Pad input
 * comes in through the links set by JoyNavInstallPadLinks and changes the same g_JoyNavigator.
 * Focus entries hold the neighbours, while positions and the disabled state come from the buttons,
 * so a move needs both.
 */
#include "game/menus/JoyNavigator.h"

#include <algorithm>
#include <utility>

#include "game/emulation/graphics/TlFrameProbe.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/base/Log.h"
#include "game/engine/base/Path.h"
#include "game/engine/datastream/XmlTree.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/hostlink/GameHostWords.h"
#include "game/hostlink/ResourcePaths.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/MenuLinks.h"

JoyNavigator g_JoyNavigator;

namespace {

enum NavDirection { kUp, kDown, kLeft, kRight };

int32_t Neighbour(const JoyNavFocusEntry& e, NavDirection d) {
    switch (d) {
    case kUp: return e.up;
    case kDown: return e.down;
    case kLeft: return e.left;
    default: return e.right;
    }
}

// Both sizes are replaced together when either is zero or negative. The callers divide by the
// height, so it must not stay zero.
void ScreenPixels(int* w, int* h) {
    *w = ProfileScreenWidth;
    *h = ProfileScreenHeight;
    if (*w <= 0 || *h <= 0) {
        *w = GuiDesignWidth > 0 ? GuiDesignWidth : 640;
        *h = GuiDesignHeight > 0 ? GuiDesignHeight : 480;
    }
}

// Gives null when there is no manager or its handler is of another type; callers have to test for
// it before posting.
Quelm::MGui::MMsgHandler_IOS* TouchHandler() {
    Quelm::MGui::MManager* manager = GetGuiManager();
    if (manager == nullptr) return nullptr;
    return dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(manager->GetMsgHandler());
}

// Start (phase 0) and end (phase 2) of a tap carry the same touch id, so they belong to one
// finger. The position is worked out from the focus at each post.
void PostFocusTouch(Quelm::MGui::MMsgHandler_IOS* handler, const JoyNavigator* nav, int phase) {
    float position[2];
    JoyNavToPixels(nav->focusX, nav->focusY, &position[0], &position[1]);
    const int id = 0;
    handler->PostTouchMsg(phase, 1, position, &id);
}

// Screens that stay after a press keep their buttons and the cursor. The unlock notices'
// screen stays while another notice is due: the next Return closes that one.
bool StaysAfterPress(int screen) {
    switch (screen) {
    case 8:
    case 10:
    case 12:
    case 13:
    case 15:
    case 16:
    case 20:
    case 23:
    case 24:
    case 25:
    case 27: return true;
    // On the other screens JoyNavUpdate empties the button list and hides the cursor once the tap
    // has ended.
    default: return false;
    }
}

bool InLitRow(const JoyNavigator* nav, const std::string& name) {
    return std::find(nav->litRow.begin(), nav->litRow.end(), name) != nav->litRow.end();
}

// A move that came into the lit row from outside it goes on to the row's lit button: the
// cursor comes back to what is chosen, not to the row's first button.
void EnterLitRow(JoyNavigator* nav, const std::string& from) {
    // A negative screen number or an empty lit name turns the rule off, and a row set for another
    // screen has no effect here.
    if (nav->litRowScreen < 0 || nav->litRowScreen != nav->screenId || nav->litName.empty()) return;
    if (!InLitRow(nav, nav->focusName) || InLitRow(nav, from) || nav->focusName == nav->litName) return;
    const std::string landed = nav->focusName;
    const int32_t landedIndex = nav->focusIndex;
    // JoyNavFocusByName overwrites the previous position with that of the button just landed on,
    // so the real start of the move is kept here.
    const float previousX = nav->previousX;
    const float previousY = nav->previousY;
    nav->focusName = nav->litName;
    for (const JoyNavFocusEntry& e : nav->focusList) {
        if (e.name == nav->litName) {
            nav->focusIndex = e.id;
            break;
        }
    }
    // The lit button is missing or disabled: the focus stays on the button the move reached. A
    // failed search leaves the positions alone, so only name and index are put back.
    if (!JoyNavFocusByName(nav)) {
        nav->focusName = landed;
        nav->focusIndex = landedIndex;
        return;
    }
    // The glide runs from where the cursor was, not from the button it passed over.
    nav->previousX = previousX;
    nav->previousY = previousY;
}

void Move(JoyNavigator* nav, NavDirection d) {
    // Further moves are dropped until the running glide ends; JoyNavUpdate clears the flag on its
    // fifth pass with the cursor shown, and JoyNavReset clears it at once.
    if (nav->focusList.empty() || nav->moving) return;
    nav->moving = true;
    nav->movePhase1 = true;
    nav->movePhase2 = false;
    nav->frameCounter = 0;

    const int count = static_cast<int>(nav->focusList.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (nav->focusList[i].name == nav->focusName) {
            current = i;
            break;
        }
    }
    if (current < 0) return;

    // The chain skips neighbours whose button is missing or disabled. A neighbour number
    // outside the list means there is none, and an entry is never visited twice, so a map
    // whose chain comes back to its start ends instead of running forever; when no
    // available button is reached the focus stays where it was.
    const int32_t savedIndex = nav->focusIndex;
    const std::string savedName = nav->focusName;
    std::vector<bool> visited(static_cast<size_t>(count), false);
    visited[static_cast<size_t>(current)] = true;
    for (;;) {
        // Neighbour numbers are places in the list counted from 1, not ids that are looked up, so
        // the map's entries must stand in number order. With three entries, 0 and 4 both mean no
        // neighbour. If entry 1 leads right to a disabled entry 2 whose right is 1 again, the walk
        // stops there and the old focus is restored.
        const int32_t n = Neighbour(nav->focusList[static_cast<size_t>(current)], d);
        if (n < 1 || n > count || visited[static_cast<size_t>(n - 1)]) break;
        visited[static_cast<size_t>(n - 1)] = true;
        nav->focusIndex = n;
        nav->focusName = nav->focusList[static_cast<size_t>(n - 1)].name;
        if (JoyNavFocusByName(nav)) {
            // The focus name already holds the new button, so the saved one tells where the move
            // came from.
            EnterLitRow(nav, savedName);
            return;
        }
        current = n - 1;
    }
    nav->focusIndex = savedIndex;
    nav->focusName = savedName;
}

} // namespace

// Ties each child name to the member that receives its value; JoyNavSetScreen reads the same
// members back.
JoyDataNode::JoyDataNode() {
    AddChild("name", &name);
    AddChild("id", &id);
    AddChild("up", &up);
    AddChild("down", &down);
    AddChild("left", &left);
    AddChild("right", &right);
}
JoyDataNode::~JoyDataNode() = default;

// The map has two levels, screens and their entries, and both register their list under the same
// child name.
JoyData::JoyData() { AddChild("Vector", &entries); }
JoyData::~JoyData() = default;

AllJoyData::AllJoyData() { AddChild("Vector", &screens); }
AllJoyData::~AllJoyData() = default;

// Turns a position in the 640-wide centred menu space into screen pixels. On 1920 by 1080 the
// space is 853 units wide (whole-number division), so x 320 moves by 106 to 426 and lands near
// pixel 959; y 240 becomes 540. On a 4:3 screen the shift is 0.
void JoyNavToPixels(float x, float y, float* px, float* py) {
    int w = 0;
    int h = 0;
    ScreenPixels(&w, &h);
    // The buttons were listed in a 480-high space as wide as the screen's aspect makes it;
    // scaling back by that same width keeps the tap on the button on screens wider than
    // their screen class.
    const int wide = 480 * w / h;
    *px = (x + static_cast<float>((wide - 640) / 2)) * static_cast<float>(w) / static_cast<float>(wide);
    *py = y * static_cast<float>(h) / 480.0f;
}

// Has to run before JoyNavFocusStep can find entries for a screen.
void JoyNavLoadData(JoyNavigator* nav) {
    if (nav == nullptr) return;
    const std::string path = GetResourcePath(Quelm::Base::NormalizePath(Quelm::Base::ToLower("xml_ui\\joydata.xml")));
    if (!Quelm::DataStream::LoadXmlIntoNode(path, &nav->map)) {
        // The screens then have no focusable buttons: a controller cannot move a cursor.
        Quelm::Base::Log("ZV", Quelm::Base::LOG_ERROR, "Focus map %s not read.", path.c_str());
    }
}

// Does nothing unless the given screen is the current menu. The order matters: the entries must be
// in place before the buttons are installed, because the first focus is chosen by walking them.
void JoyNavFocusStep(const char* focusScreen, int widgetScreen, const char* firstFocus) {
    if (focusScreen == nullptr || g_MenuType != widgetScreen) return;
    tlProbeFocusScreen(focusScreen);
    JoyNavigator* nav = &g_JoyNavigator;
    JoyNavSetScreen(nav, focusScreen);
    std::vector<ScreenButtonInfo> buttons;
    // Without a screen manager the list stays empty and no button can take the focus.
    if (GuiScreenManager* manager = GetGuiScreenManager()) GetScreenButtons(manager, &buttons);
    // The same test as the button install's: a list it keeps keeps its focus too.
    const bool kept = widgetScreen == nav->screenId && !nav->buttons.empty() && nav->buttons.back().y >= 0.0f &&
                      buttons.size() == nav->buttons.size();
    JoyNavSetButtons(nav, buttons, widgetScreen);
    // The wished first focus is applied only to a newly installed list; on a kept one it would
    // pull the cursor back after each move.
    if (firstFocus != nullptr && !kept && nav->screenId == widgetScreen && nav->focusName != firstFocus) {
        const std::string first = nav->focusName;
        const int32_t firstIndex = nav->focusIndex;
        nav->focusName = firstFocus;
        for (const JoyNavFocusEntry& e : nav->focusList) {
            if (e.name == firstFocus) {
                nav->focusIndex = e.id;
                break;
            }
        }
        if (JoyNavFocusByName(nav)) {
            // Placed, not moved: the cursor is drawn there from its first frame.
            nav->previousX = nav->focusX;
            nav->previousY = nav->focusY;
        } else {
            // The wished button is missing or disabled, so the focus chosen by JoyNavSetButtons is
            // restored.
            nav->focusName = first;
            nav->focusIndex = firstIndex;
        }
    }
    // Comes after the install, so that there is a focus to act on, and before the update, so that
    // a resulting move is drawn in the same pass.
    if (nav->screenId == widgetScreen && !nav->buttons.empty()) tlPadMenuPlayHeldKey();
    JoyNavUpdate(nav);
}

void JoyNavSetLitRow(JoyNavigator* nav, int screenId, std::vector<std::string> row, const std::string& lit) {
    if (nav == nullptr) return;
    nav->litRowScreen = screenId;
    nav->litRow = std::move(row);
    nav->litName = lit;
}

// Rebuilds the entry list from the map. An unknown name leaves it empty, and moves are then
// ignored.
void JoyNavSetScreen(JoyNavigator* nav, const std::string& screenName) {
    if (nav == nullptr) return;
    nav->focusList.clear();
    for (const JoyData* screen : nav->map.screens) {
        if (screen->GetName() != screenName) continue;
        for (const JoyDataNode* e : screen->entries) {
            nav->focusList.push_back(
                {e->name.Get(), e->id.Get(), e->up.Get(), e->down.Get(), e->left.Get(), e->right.Get()});
        }
    }
}

// Refreshes the list and leaves the focus alone when screen and button count are unchanged and the
// last stored button's y is not negative. Otherwise the focus goes to the first entry, in map
// order, that has an enabled button. When none has, the screen number is not taken over, so the
// next call tries again.
void JoyNavSetButtons(JoyNavigator* nav, const std::vector<ScreenButtonInfo>& buttons, int screenId) {
    if (nav == nullptr) return;
    if (screenId == nav->screenId && !nav->buttons.empty() && nav->buttons.back().y >= 0.0f &&
        buttons.size() == nav->buttons.size()) {
        nav->buttons = buttons;
        return;
    }
    nav->buttons = buttons;
    for (const JoyNavFocusEntry& entry : nav->focusList) {
        nav->focusIndex = entry.id;
        for (const ScreenButtonInfo& b : nav->buttons) {
            if (b.name != entry.name || b.state == Quelm::MGui::MBUTTON_DISABLED) continue;
            nav->focusX = b.x;
            nav->focusY = b.y;
            nav->focusName = b.name;
            nav->buttonCount = static_cast<int32_t>(nav->buttons.size());
            nav->screenId = screenId;
            return;
        }
    }
}

void JoyNavUpdate(JoyNavigator* nav) {
    if (nav == nullptr) return;
    if (nav->cursorShown) {
        float x = nav->focusX;
        float y = nav->focusY;
        // The glide has one halfway stop: from x 100 to x 200 the cursor is drawn at 150 for two
        // passes, then at 200 for three more before the next move is accepted.
        if (nav->moving && nav->movePhase1) {
            x = (nav->previousX + nav->focusX) / 2.0f;
            y = (nav->previousY + nav->focusY) / 2.0f;
        }
        tlProbeBeginCursor();
        if (g_MenuLinks.drawSprite != nullptr) g_MenuLinks.drawSprite(kJoyNavCursorSprite, x - 14.0f, y);
        tlProbeEndCursor();
        if (nav->moving) {
            ++nav->frameCounter;
            if (nav->movePhase1 && nav->frameCounter >= 2) {
                nav->movePhase1 = false;
                nav->movePhase2 = true;
                nav->frameCounter = 0;
            } else if (nav->movePhase2 && nav->frameCounter >= 3) {
                nav->movePhase2 = false;
                nav->moving = false;
                nav->frameCounter = 0;
            }
        }
        nav->cycleCounter = nav->cycleCounter >= 99 ? 0 : nav->cycleCounter + 1;
        // Tested after drawing, so the cursor disappears from the next pass on.
        if (g_MenuLinks.noGameController != nullptr && g_MenuLinks.noGameController()) nav->cursorShown = false;
    }
    if (nav->pressPending) {
        ++nav->pressWait;
        // The tap ends on the second update after its start. If no touch handler is there, the
        // press stays pending and is tried again on each later update.
        if (nav->pressWait >= 2) {
            if (Quelm::MGui::MMsgHandler_IOS* handler = TouchHandler()) {
                PostFocusTouch(handler, nav, 2);
                nav->cycleCounter = 0;
                nav->pressPending = false;
                nav->pressWait = 0;
                if (!StaysAfterPress(g_MenuType)) {
                    // An empty list makes the next JoyNavSetButtons install the buttons afresh and
                    // choose a new focus.
                    nav->buttons.clear();
                    nav->cursorShown = false;
                }
                // This takes effect on screens that kept their buttons, as JoyNavReset returns at
                // once on an empty list.
                if (nav->focusName == "Exit") JoyNavReset(nav);
            }
        }
    }
}

// A missing controller link counts as a controller being present.
void JoyNavShowCursor(JoyNavigator* nav) {
    if (nav == nullptr) return;
    if (g_MenuLinks.noGameController != nullptr && g_MenuLinks.noGameController()) return;
    nav->cursorShown = true;
    nav->cycleCounter = 0;
}

bool JoyNavIsCursorShown(const JoyNavigator* nav) { return nav != nullptr && nav->cursorShown; }

void JoyNavMoveUp(JoyNavigator* nav) {
    if (nav != nullptr) Move(nav, kUp);
}
void JoyNavMoveDown(JoyNavigator* nav) {
    if (nav != nullptr) Move(nav, kDown);
}
void JoyNavMoveLeft(JoyNavigator* nav) {
    if (nav != nullptr) Move(nav, kLeft);
}
void JoyNavMoveRight(JoyNavigator* nav) {
    if (nav != nullptr) Move(nav, kRight);
}

// Looks the focus name up among the live buttons and takes over its position, keeping the old one
// as the start of the glide. On false nothing has changed, which lets callers simply restore name
// and index.
bool JoyNavFocusByName(JoyNavigator* nav) {
    if (nav == nullptr) return false;
    for (const ScreenButtonInfo& b : nav->buttons) {
        if (b.name != nav->focusName) continue;
        if (b.state == Quelm::MGui::MBUTTON_DISABLED) return false;
        nav->previousX = nav->focusX;
        nav->previousY = nav->focusY;
        nav->focusX = b.x;
        nav->focusY = b.y;
        return true;
    }
    return false;
}

// Starts the tap only; JoyNavUpdate ends it, except on the name list. Without a visible cursor a
// press does nothing.
void JoyNavPress(JoyNavigator* nav, int pressed) {
    if (nav == nullptr || !nav->cursorShown || pressed == 0) return;
    Quelm::MGui::MMsgHandler_IOS* handler = TouchHandler();
    if (handler == nullptr) return;
    PostFocusTouch(handler, nav, 0);
    nav->pressPending = true;
    nav->pressWait = 0;
    // The name list decides on the state change of its slots; its tap ends at once.
    if (g_MenuType == 6) {
        PostFocusTouch(handler, nav, 2);
        nav->pressPending = false;
    }
}

// The focus position is taken from the first button before the list is emptied, hence the early
// return on an empty one. Screen number -1 makes the next list count as new.
void JoyNavReset(JoyNavigator* nav) {
    if (nav == nullptr || nav->buttons.empty()) return;
    nav->focusList.clear();
    nav->cycleCounter = 0;
    nav->focusIndex = 1;
    nav->pressPending = false;
    nav->cursorShown = false;
    nav->focusX = nav->buttons.front().x;
    nav->focusY = nav->buttons.front().y;
    nav->focusName.clear();
    nav->buttons.clear();
    nav->moving = false;
    nav->movePhase1 = false;
    nav->movePhase2 = false;
    nav->pressWait = 0;
    nav->screenId = -1;
}

std::string JoyNavGetFocusName(const JoyNavigator* nav) { return nav != nullptr ? nav->focusName : std::string(); }

// Gives a copy whose x is counted from the left edge of the wide space instead of the centred 640:
// on 1920 by 1080, 320 becomes 426. Disabled buttons are found too, so callers must look at the
// state.
bool JoyNavFindButton(const JoyNavigator* nav, ScreenButtonInfo* out, const std::string& name) {
    if (nav == nullptr || out == nullptr) return false;
    int w = 0;
    int h = 0;
    ScreenPixels(&w, &h);
    const int wide = w * 480 / h;
    for (const ScreenButtonInfo& b : nav->buttons) {
        if (b.name != name) continue;
        *out = b;
        out->x = b.x + static_cast<float>((wide - 640) / 2);
        return true;
    }
    return false;
}

// Hands the pad code its way into the shared navigator. The flag's address is passed on, not its
// value, so the flag must outlive the links.
void JoyNavInstallPadLinks(uint8_t* backButtonRequest) {
    TlPadMenuLinks links;
    links.getGuiManager = &GetGuiManager;
    links.menuType = &g_MenuType;
    links.backButtonFlag = backButtonRequest;
    links.showCursor = [] { JoyNavShowCursor(&g_JoyNavigator); };
    links.isCursorShown = [] { return JoyNavIsCursorShown(&g_JoyNavigator); };
    links.reset = [] { JoyNavReset(&g_JoyNavigator); };
    links.moveUp = [] { JoyNavMoveUp(&g_JoyNavigator); };
    links.moveDown = [] { JoyNavMoveDown(&g_JoyNavigator); };
    links.moveLeft = [] { JoyNavMoveLeft(&g_JoyNavigator); };
    links.moveRight = [] { JoyNavMoveRight(&g_JoyNavigator); };
    links.press = [](int pressed) { JoyNavPress(&g_JoyNavigator, pressed); };
    // Asks the screen itself, since the navigator's own list is emptied after some presses while
    // buttons may still be shown.
    links.hasButtons = [] {
        std::vector<ScreenButtonInfo> buttons;
        if (GuiScreenManager* manager = GetGuiScreenManager()) GetScreenButtons(manager, &buttons);
        return !buttons.empty();
    };
    links.getFocusName = [] { return JoyNavGetFocusName(&g_JoyNavigator); };
    links.findButton = [](const std::string& name, float* x, float* y) {
        ScreenButtonInfo info;
        if (!JoyNavFindButton(&g_JoyNavigator, &info, name)) return false;
        *x = info.x;
        *y = info.y;
        return true;
    };
    links.takeStart = &ZorkyBoxTakesStart;
    tlPadSetMenuLinks(links);
}
