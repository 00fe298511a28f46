#pragma once
// The widget screens on their own: a temporary bundle whose "xml_ui" folder a test fills
// with layouts, the screen metrics of one device, the pad ports, and the GUI controller of
// the screen class (no render device: the widget tree lays itself out without one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/emulation/pad/TlPad.h"
#include "game/emulation/pad/TlPadMenu.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/hostlink/GameHostWords.h"
#include "game/menus/DriverSelect.h"
#include "game/menus/GuiCallbacks.h"
#include "game/menus/GuiController.h"
#include "game/menus/GuiScreenManager.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/MenuEngine.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/UiData.h"
#include "game/hostlink/ResourcePaths.h"
#include "platform/foundation/Paths.h"
#include "tests/support/FixedStepHost.h"
#include "tests/support/TempDir.h"

namespace menutest {

struct Rect {
    float x, y, w, h;
    std::string name;
};
struct Anchor {
    std::string name;
    float x, y, scale;
};
struct Control {
    std::string name;
    std::vector<Rect> buttons;
    std::vector<Anchor> coords;
};

inline std::string Num(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

// A layout file as the layout tools write it: ScrWidth and ScrHeight (left out when 0),
// then one element per control with its Coord and Button lists.
inline std::string LayoutXml(int scrWidth, int scrHeight, const std::vector<Control>& controls) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<InterfaceData>\n";
    if (scrWidth != 0) s += "  <ScrWidth>" + std::to_string(scrWidth) + "</ScrWidth>\n";
    if (scrHeight != 0) s += "  <ScrHeight>" + std::to_string(scrHeight) + "</ScrHeight>\n";
    s += "  <Vector>\n";
    for (const Control& c : controls) {
        s += "    <" + c.name + ">\n";
        if (!c.coords.empty()) {
            s += "      <Coord>\n";
            for (const Anchor& a : c.coords) {
                s += "        <Item><name>" + a.name + "</name><x>" + Num(a.x) + "</x><y>" + Num(a.y) + "</y><scale>" +
                     Num(a.scale) + "</scale></Item>\n";
            }
            s += "      </Coord>\n";
        }
        if (!c.buttons.empty()) {
            s += "      <Button>\n";
            for (const Rect& r : c.buttons) {
                s += "        <Item><x>" + Num(r.x) + "</x><y>" + Num(r.y) + "</y><w>" + Num(r.w) + "</w><h>" +
                     Num(r.h) + "</h><m_name>" + r.name + "</m_name></Item>\n";
            }
            s += "      </Button>\n";
        }
        s += "    </" + c.name + ">\n";
    }
    s += "  </Vector>\n</InterfaceData>\n";
    return s;
}

inline std::string FileListXml(const std::vector<std::string>& paths) {
    std::string s = "<LangFileDirData>\n  <Vector>\n";
    for (const std::string& p : paths) s += "    <File>" + p + "</File>\n";
    s += "  </Vector>\n</LangFileDirData>\n";
    return s;
}

// Every navigation word back to its start; the focus map stays.
inline void ClearNavigator(JoyNavigator* nav) {
    nav->screenId = -1;
    nav->buttons.clear();
    nav->focusList.clear();
    nav->focusIndex = 1;
    nav->focusName.clear();
    nav->focusX = nav->focusY = nav->previousX = nav->previousY = 0.0f;
    nav->buttonCount = 0;
    nav->cursorShown = nav->moving = nav->movePhase1 = nav->movePhase2 = false;
    nav->frameCounter = nav->cycleCounter = 0;
    nav->pressPending = false;
    nav->pressWait = 0;
}

// The 16:9 class (GUI 1136 x 640) unless a test says otherwise.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::StartFixedStepHost();
        savedBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(dir_.Path());
        ResetResourcePathCache();
        tlPadInit();
        ResetWords();
    }

    void TearDown() override {
        DestroyGuiController();
        tlPadSetMenuLinks(TlPadMenuLinks());
        g_MenuLinks = MenuLinks();
        tlPadFree();
        ProfileScreenWidth = 0;
        ProfileScreenHeight = 0;
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        ResetResourcePathCache();
        zvtest::EndFixedStepHost();
    }

    static void ResetWords() {
        g_MenuType = -1;
        g_PreviousMenuType = -1;
        g_BackButtonFlag = 0;
        g_DialogBackByte = 1;
        g_CarSelectBackByte = 1;
        ButtonHighlight = 0;
        g_ActiveButtonId = 0;
        ResumeRequestFlag = 0;
        g_NameSlotPressFlag = false;
        g_LastBackPressMs = -1000.0;
        ResetLongPress();
        for (MenuPath& p : MenuPaths) p = MenuPath();
        MenuBranch = -1;
        RacePausedFlag = 0;
        BackToTitleRequested = 0;
        ZorkyBoxSelection = 0;
        SelectedNameSlot = 0;
        CurrentPlayer = 0;
        CarSelectState = 0;
        g_ControlType = 0;
        g_Vibration = 0;
        g_MusicState = 0;
        g_LastMusicState = 0;
        LoadingHowToPlayPage = 0;
        LoadingHowToPlayPageCount = 1;
        LoadingHowToPlaySlideOffset = 0;
        ClearNavigator(&g_JoyNavigator);
    }

    // Writes xml_ui/<aspect>/<base>/<language>/<file> and lists it in filename.xml.
    void AddLayout(const std::string& aspect, const std::string& base, const std::string& language,
                   const std::string& file, const std::string& xml) {
        const std::string listed = "xml_ui\\" + aspect + "\\" + base + "\\" + language + "\\" + file;
        listed_.push_back(listed);
        dir_.Write("data/xml_ui/" + aspect + "/" + base + "/" + language + "/" + file, xml);
        dir_.Write("data/xml_ui/filename.xml", FileListXml(listed_));
    }

    // A device of the given pixel size in a screen class, with the GUI controller of that
    // class, and the layouts loaded from the bundle.
    void StartScreen(int screenW, int screenH, int aspectIndex, int gw, int gh) {
        ProfileScreenWidth = screenW;
        ProfileScreenHeight = screenH;
        FrameBufferWidth = screenW;
        FrameBufferHeight = screenH;
        CreateGuiController(nullptr, gw, gh);
        LangFileDirData::SetFolders(&g_UiData, 1, aspectIndex, "iphone");
        LangFileDirData::LoadUI(&g_UiData, "xml_ui");
    }

    // One frame of the GUI as the host runs it, without the game step.
    static void Frame() {
        GuiProcessInput();
        GuiUpdate(0.017f);
        GuiDraw();
    }

    static void Touch(int phase, float px, float py) {
        auto* handler = dynamic_cast<Quelm::MGui::MMsgHandler_IOS*>(GetGuiManager()->GetMsgHandler());
        const float p[2] = {px, py};
        const int id = 0;
        handler->PostTouchMsg(phase, 1, p, &id);
    }

    // The pixel at the centre of a widget of the current screen.
    static bool CentrePixels(const std::string& name, float* px, float* py) {
        Quelm::MGui::MWidget* w = FindScreenButton(GetGuiScreenManager(), name);
        if (w == nullptr) return false;
        const Quelm::MGui::MRectF& r = w->GetRect();
        const Quelm::MGui::MVec2F s = GetGuiManager()->GetScale();
        *px = (r.x + r.w / 2.0f) * s.x;
        *py = (r.y + r.h / 2.0f) * s.y;
        return true;
    }

    static uint32_t PressedMask() { return TlPadReadU32(tlPadGetPort(0), kTlPadPressedOffset); }
    static uint32_t HeldMask() { return TlPadReadU32(tlPadGetPort(0), kTlPadHeldOffset); }

    // Builds a screen now: the request, the GUI update that applies it and a draw that
    // lays it out, then one more frame in which the new widgets run their first update
    // (which sets every button to its normal state).
    static void Show(int id, int flags = 0) {
        ChangeScreen(GetGuiScreenManager(), id, flags);
        Frame();
        Frame();
    }

    static std::vector<std::string> ButtonNames() {
        std::vector<ScreenButtonInfo> list;
        GetScreenButtons(GetGuiScreenManager(), &list);
        std::vector<std::string> names;
        for (const ScreenButtonInfo& b : list) names.push_back(b.name);
        return names;
    }

    zvtest::TempDir dir_;
    std::vector<std::string> listed_;
    std::string savedBundle_;
};

} // namespace menutest
