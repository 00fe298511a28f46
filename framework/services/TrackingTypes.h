#pragma once
namespace WyxExtension::Tracking {

// Which tracking back end a call addresses.
enum OBJECT_TRACKING : int {
    OBJECT_TRACKING_PRIMARY = 0,
    OBJECT_TRACKING_SECONDARY = 1,
};

// Event numbers; convertEnum gives their wire names.
enum EVENT_TRACKING : int {
    EVENT_FIRST_OPEN = 0,
    EVENT_AD_INIT = 1,
    EVENT_AD_COMPLETE = 2,
    EVENT_PAUSE_START = 3,
    EVENT_PAUSE_DURATION = 4,
    EVENT_AD_REQUEST = 5,
    EVENT_AD_IMPRESSION = 6,
    EVENT_AD_CACHE = 7,
    EVENT_AD_INTERSTITIAL_CLICKED = 8,
    EVENT_AD_NATIVE_CLICKED = 9,
    EVENT_AD_CLICKED = 10,
    EVENT_VUZAVU_BTN_CLICK = 11,
    EVENT_VUZAVU_BTN_VIEW = 12,
    EVENT_AGE_GATE = 13,
    EVENT_FIRST_SEEN_ATT = 14,
    EVENT_ATT_STATUS = 15,
};

} // namespace WyxExtension::Tracking
