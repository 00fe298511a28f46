/*
 * Keeps the visibility flags, banner type and single callback of the promo grid and banner. Grid
 * state changes come in through one function, which pauses or resumes the banner and the game and
 * then passes the state to the registered callback.
 */
#include "framework/services/Ads.h"

#include "framework/services/SdkHooks.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension::Ads {

std::function<void(CALLBACK_GRID)> __wyx_callback_grid;
bool __wyx_is_grid_promote_visible = false;
bool __wyx_is_vuzavu_view_visible = false;
int __wyx_banner_type_vuzavu = -1;

// Replaces the earlier callback; an empty function turns notification off.
void setCallBackGrid(const std::function<void(CALLBACK_GRID)>& callback) { __wyx_callback_grid = callback; }

// Showing and closing use the same pause reason, so the close undoes the pause made by the show.
// Other states skip both branches and go straight to the callback.
void INTERNAL_WYX_callCallBackGrid(CALLBACK_GRID state) {
    if (state == CALLBACK_GRID_SHOWN) {
        __wyx_is_grid_promote_visible = true;
        pauseBanner(App::PAUSE_GRID_PROMOTE);
        App::activeGame(false, App::PAUSE_GRID_PROMOTE);
    } else if (state == CALLBACK_GRID_CLOSED) {
        __wyx_is_grid_promote_visible = false;
        resumeBanner(App::PAUSE_GRID_PROMOTE);
        App::activeGame(true, App::PAUSE_GRID_PROMOTE);
    }
    // Runs last, so the callback already finds the flag, banner and game switched to the new
    // state.
    if (__wyx_callback_grid) __wyx_callback_grid(state);
}

void setRouterGridButton(const std::string& router, const std::string& name) {
    (void)router;
    (void)name;
}

int INTERNAL_WYX_getBannerTypeVuzAvu() { return __wyx_banner_type_vuzavu; }
void setBannerTypeVuzAvu(int type) { __wyx_banner_type_vuzavu = type; }
bool INTERNAL_WYX_canShowBannerVuzAvu(int) { return false; }

bool isVuzAvuViewVisible() { return __wyx_is_vuzavu_view_visible; }

} // namespace WyxExtension::Ads
