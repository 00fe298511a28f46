// The menus' XML files of the bundle's "xml_ui" folder, read as the game reads them: the first
// byte picks the file the rest becomes. 0: a screen layout ("mainmenu.xml", which the file
// list names), converted for the screen and every control's coordinate and button rows
// looked up; 1: the file list "filename.xml" itself; 2: the device table "devicedata.xml";
// 3: the controller focus map "joydata.xml", with the cursor moved over every screen it
// names. The second byte picks the screen size the layout is converted for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/hostlink/GameHostWords.h"
#include "game/menus/GuiController.h"
#include "game/menus/JoyNavigator.h"
#include "game/menus/UiData.h"
#include "game/engine/mgui/MPushButton.h"
#include "platform/foundation/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr char kFileList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LangFileDirData><Vector>"
    "<File>xml_ui\\scr16to9\\0com\\0com\\mainmenu.xml</File>"
    "<File>xml_ui\\scr16to9\\iphone\\eng\\mainmenu.xml</File>"
    "</Vector></LangFileDirData>\n";

void LookUpEverything(UiData* ui) {
    for (int i = 0; i < ui->root.GetChildCount(); ++i) {
        const Quelm::DataStream::DataNode* screen = ui->root.GetChild(i);
        if (screen == nullptr) continue;
        const auto* layout = dynamic_cast<const InterfaceData*>(screen);
        if (layout == nullptr) continue;
        for (const ScreenData* control : layout->controls) {
            const std::string id = screen->GetName() + "|" + control->GetName();
            CoordRow coords[LangFileDirData::kDefaultRowCapacity];
            ButtonRow buttons[LangFileDirData::kDefaultRowCapacity];
            const int c = LangFileDirData::GetCoordList(ui, id, coords);
            const int b = LangFileDirData::GetButtonList(ui, id, buttons);
            ZV_FUZZ_CHECK(c >= 0 && size_t(c) <= LangFileDirData::kDefaultRowCapacity);
            ZV_FUZZ_CHECK(b >= 0 && size_t(b) <= LangFileDirData::kDefaultRowCapacity);
            for (int r = 0; r < c; ++r) ZV_FUZZ_CHECK(coords[r].name[sizeof coords[r].name - 1] == 0);
        }
    }
}

void Navigate(JoyNavigator* nav) {
    std::vector<std::string> names;
    for (const JoyData* screen : nav->map.screens) names.push_back(screen->GetName());
    for (const std::string& name : names) {
        JoyNavSetScreen(nav, name);
        // The screen's buttons are its focus names, every third one disabled, plus one the map
        // does not name.
        std::vector<ScreenButtonInfo> buttons;
        int index = 0;
        for (const JoyNavFocusEntry& e : nav->focusList) {
            ScreenButtonInfo b;
            b.name = e.name;
            b.x = float(40 * index);
            b.y = float(30 * index);
            b.index = index;
            b.state = index % 3 == 2 ? Quelm::MGui::MBUTTON_DISABLED : 0;
            buttons.push_back(b);
            ++index;
            if (index > 64) break;
        }
        buttons.push_back({"Unnamed", 5.0f, 5.0f, index, 0});
        JoyNavSetButtons(nav, buttons, 3);
        JoyNavShowCursor(nav);
        for (int step = 0; step < 24; ++step) {
            switch (step % 4) {
            case 0: JoyNavMoveDown(nav); break;
            case 1: JoyNavMoveRight(nav); break;
            case 2: JoyNavMoveUp(nav); break;
            default: JoyNavMoveLeft(nav); break;
            }
            for (int f = 0; f < 6; ++f) JoyNavUpdate(nav);
        }
        (void)JoyNavFocusByName(nav);
        ScreenButtonInfo found;
        (void)JoyNavFindButton(nav, &found, JoyNavGetFocusName(nav));
        JoyNavReset(nav);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = zvfuzz::BundleDataFolder();
    if (size < 2) return 0;
    const int file = data[0] % 4;
    const int screen = data[1] % 4;
    static const int kScreens[4][4] = {
        {1334, 750, 1136, 640}, {2048, 1536, 1024, 768}, {0, 0, 0, 0}, {750, 1334, 1136, 0}};
    ProfileScreenWidth = kScreens[screen][0];
    ProfileScreenHeight = kScreens[screen][1];
    GuiDesignWidth = kScreens[screen][2];
    GuiDesignHeight = kScreens[screen][3];
    data += 2;
    size -= 2;
    switch (file) {
    case 0:
    case 1: {
        const std::string list = folder + "xml_ui/filename.xml";
        const std::string layout = folder + "xml_ui/scr16to9/0com/0com/mainmenu.xml";
        if (file == 0) {
            zvfuzz::WriteInput(list, reinterpret_cast<const uint8_t*>(kFileList), sizeof kFileList - 1);
            zvfuzz::WriteInput(layout, data, size);
        } else {
            zvfuzz::WriteInput(list, data, size);
            zvfuzz::WriteInput(layout, reinterpret_cast<const uint8_t*>(""), 0);
        }
        UiData ui;
        LangFileDirData::SetFolders(&ui, 1, 3, "iphone");
        LangFileDirData::LoadUI(&ui, "xml_ui");
        LookUpEverything(&ui);
        break;
    }
    case 2: {
        zvfuzz::WriteInput(folder + "xml_ui/devicedata.xml", data, size);
        UiData ui;
        std::vector<DeviceRecord> devices;
        if (LangFileDirData::LoadDeviceData(&ui, "xml_ui"))
            ZV_FUZZ_CHECK(ui.deviceTable.GetDevices(&devices) == int(devices.size()));
        break;
    }
    default: {
        zvfuzz::WriteInput(folder + "xml_ui/joydata.xml", data, size);
        auto nav = std::make_unique<JoyNavigator>();
        JoyNavLoadData(nav.get());
        Navigate(nav.get());
        break;
    }
    }
    return 0;
}
