#include "game/app/shell/MenuLinksSetup.h"

#include <cstdint>

#include "game/app/flow/GameModes.h"
#include "game/core/SaveData.h"
#include "game/app/flow/TitleSequence.h"
#include "game/core/DeviceProfile.h"
#include "game/app/shell/HtmlPageScreen.h"
#include "game/core/WyxBridge.h"
#include "game/menus/FrontEnd.h"
#include "game/menus/MenuLinks.h"
#include "platform/gamecontroller/GameController.h"

void InstallMenuLinks() {
    MenuLinks& links = g_MenuLinks;

    // The save record's options.
    links.setOptionBits = [](int bits, int on) { set_option_bits(static_cast<uint8_t>(bits), on); };
    links.testOptionBits = [](int bits) { return test_option_bits(static_cast<uint8_t>(bits)); };
    links.setMusicOnOption = [](int on) { g_SaveData.bytes[kSaveOptionsOffset + OPT_MUSIC] = on != 0 ? 1 : 0; };

    // The top-level mode's sub-state and the title sequence's title-active byte.
    links.gameSubState = &game_sub_state;
    links.titleActive = &title_active;

    // Game controllers as the view controller sees them: the platform's list of connected
    // controllers, and the flag it keeps for the touch pad and the navigation.
    links.gameControllerConnected = [] { return !zvp::GameController::Controllers().empty(); };
    links.noGameController = [] { return NoGameControllerFlag != 0; };

    // The framework bridge and the HTML page screen.
    links.openLegalDocument = [](int which) { OpenLegalDocument(GetAppInstance(), which); };
    links.openWebPage = [](int which) { OpenWebPage(GetAppInstance(), which); };
    links.editAgeAndConsent = [] { EditAgeAndConsent(GetAppInstance()); };
    links.setAdvState = [](int state) { SetAdvState(state); };

    links.profileFps = [] { return GetDeviceProfile().frameRateType; };

    // Records, layouts and the cursor sprite of the menu engine.
    InstallMenuEngineLinks();
}
