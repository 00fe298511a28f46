#pragma once
// Value types shared by the ad layer's hooks and controllers.
namespace WyxExtension::Ads {

// The size kind a banner placement is shown in.
enum TYPE_BANNER_SIZE : int {
    TYPE_320x50 = 0,
    TYPE_300x250 = 1,
    TYPE_VUZAVU = 2,
};

// Ad-network provider bits, as the provider mask stores them.
enum TYPE_ADS_PROVIDER : unsigned {
    TYPE_ADS_PROVIDER_NONE = 0,
};

// Which kind of ad a controller slot serves.
enum TYPE_ADS : int {
    TYPE_ADS_INTERSTITIAL = 0,
    TYPE_ADS_BANNER = 1,
    TYPE_ADS_REWARD_VIDEO = 2,
};

// A banner's state as reported to the game.
enum BANNER_STATE : int {
    BANNER_SHOW_REFUSED = -1, // the controller refused to show it
    BANNER_SHOW = 4,
    BANNER_HIDE = 5,
};

// The interstitial kinds; TYPE_NONE stands for no type. Scoped, since one kind bears the
// name of the whole.
enum class TYPE_INTERSTITIAL : int {
    TYPE_PRESTITIAL = 0,
    TYPE_INTERSTITIAL = 1,
    TYPE_PAUSE_RESUME = 2,
    TYPE_XPROMOTE = 3,
    TYPE_NONE = 4,
};

// An interstitial's state reported for its type.
enum CALLBACK_INTERSTITIAL : int {
    CALLBACK_INTERS_NO_OBJECT = -2,
    CALLBACK_INTERS_LOAD_FAILED = -1,
    CALLBACK_INTERS_LOADED = 0,
    CALLBACK_INTERS_SHOWN = 1,
    CALLBACK_INTERS_CLICKED = 2,
    CALLBACK_INTERS_CLOSED = 3,
    CALLBACK_INTERS_SHOWN_FAILED = 4,
    CALLBACK_INTERS_START_SHOWN = 5,
};

// A rewarded video's state reported for its type.
enum CALLBACK_REWARDED_VIDEO : int {
    CALLBACK_RV_FAILED = -3,
    CALLBACK_RV_VIDEO_FAILED_TO_START = -2,
    CALLBACK_RV_LOAD_FAILED = -1,
    CALLBACK_RV_VIDEO_LOADED = 0,
    CALLBACK_RV_VIDEO_STARTED = 1,
    CALLBACK_RV_VIDEO_ENDED = 2,
    CALLBACK_RV_VIDEO_SHOWING_INTERRUPTED = 3,
    CALLBACK_RV_VIDEO_COMPLETED = 4,
    CALLBACK_RV_UNNAMED_5 = 5, // reported by the load countdown; it has no name
    CALLBACK_RV_VIDEO_LOADING = 6,
};

// The cross-promotion grid's state passed to the game.
enum CALLBACK_GRID : int {
    CALLBACK_GRID_CLOSED = 0,
    CALLBACK_GRID_SHOWN = 1,
};

// Corner of the grid button.
enum GRID_POSITION : int {
    GRID_POSITION_TOP_LEFT = 0,
    GRID_POSITION_TOP_RIGHT = 1,
    GRID_POSITION_BOTTOM_LEFT = 2,
    GRID_POSITION_BOTTOM_RIGHT = 3,
};

// The video feed's states passed to the game.
enum CALLBACK_VUZAVU_STATE : int {
    CALLBACK_VUZAVU_CLOSED = 0,
    CALLBACK_VUZAVU_OPENED = 1,
    CALLBACK_VUZAVU_DID_APPEAR = 2,
    CALLBACK_VUZAVU_DID_DISAPPEAR = 3,
    CALLBACK_VUZAVU_VIEW_LOADED = 4,
    CALLBACK_VUZAVU_BUTTON_CREATED = 5,
    CALLBACK_VUZAVU_PAGE_LOADED = 6,
    CALLBACK_VUZAVU_OPEN_ASKED = 9,
    CALLBACK_VUZAVU_BUTTON_SHOW = 10,
    CALLBACK_VUZAVU_BUTTON_HIDE = 11,
};

// Corner of the video feed's default button; negative: no button.
enum VUZAVUE_DEFALT_BTN_POS : int {
    VUZAVUE_DEFALT_BTN_POS_NONE = -2,
    VUZAVUE_DEFALT_BTN_POS_TOP_LEFT = 0,
    VUZAVUE_DEFALT_BTN_POS_TOP_RIGHT = 1,
    VUZAVUE_DEFALT_BTN_POS_BOTTOM_LEFT = 2,
    VUZAVUE_DEFALT_BTN_POS_BOTTOM_RIGHT = 3,
};

// A banner rule of the video feed, stored only.
enum RULE_VUZAVU_BANNER : int {
    RULE_VUZAVU_BANNER_DEFAULT = 1,
};

} // namespace WyxExtension::Ads
