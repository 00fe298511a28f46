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

// The cross-promotion grid's state passed to the game.
enum CALLBACK_GRID : int {
    CALLBACK_GRID_CLOSED = 0,
    CALLBACK_GRID_SHOWN = 1,
};

} // namespace WyxExtension::Ads
