#pragma once
// The framework's default banner controller, iOS_Banner: a view controller whose view
// carries the banner, with up to three banner objects (Wyx_Banner), one per size kind. It is
// created by class name when no ad-network adapter is found; an adapter may subclass it and
// answer its own ad unit ids.
#include <memory>
#include <string>

#include "framework/core/Result.h"
#include "framework/services/AdsTimers.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/ViewController.h"

namespace WyxExtension::Ads {

class Wyx_Banner : public zvp::Object {
public:
    Wyx_Banner(const std::string& adsID, int sizeKind);

    bool onLoad();
    bool onPause();
    bool onResume();
    bool onShow(int type, const std::shared_ptr<zvp::View>& parentView, const zvp::Rect& frame);
    bool onHide();
    bool refreshIfNeeded() const;
    bool stopRefresh();
    bool onDestroy();

    bool haveParentView() const { return m_parent_view != nullptr; }
    const std::string& getAdsID() const { return m_adsID; }
    int getType() const { return m_type; }
    int getTypeBannerSize() const { return m_type_banner_size; }
    bool isPaused() const { return m_is_pause; }
    void cancelTimers() { m_timers.Cancel(); }

    // The refresh check after a banner has been shown.
    static constexpr double kRefreshSeconds = 30;

private:
    std::string SizeName() const;

    int m_type;
    int m_type_banner_size;
    std::shared_ptr<zvp::View> m_parent_view;
    std::string m_adsID;
    bool m_is_ready = false;
    bool m_is_pause = false;
    AdsTimers m_timers;
};

class iOS_Banner : public zvp::ViewController {
public:
    static constexpr int kSlotCount = 3;

    iOS_Banner() = default;
    ~iOS_Banner() override;

    void ViewDidLoad() override;
    virtual int getBannerCount() const { return kSlotCount; }
    virtual bool useSingleBanner() const { return false; }
    virtual int getAdsProvider() const { return 0; }
    virtual std::string getAdsID(int index) const;
    virtual std::shared_ptr<Wyx_Banner> createBanner(const std::string& adsID, int sizeKind);

    RESULT initBanner();
    bool destroy();
    bool pause() { return false; }
    bool resume() { return false; }
    RESULT cache();
    RESULT show(int type, TYPE_BANNER_SIZE size, const zvp::Rect& frame);
    RESULT hide(int type, bool destroyBanner);
    RESULT canHide(int type) const;
    RESULT canShow(int type) const;
    bool isDisplay(int type) const;
    bool haveDisplay() const;

    static int getTypeSize(zvp::Size size);
    static zvp::Size getSizeType(int kind);
    static std::string getNameSize(int kind);

    bool isInited() const { return mInited; }
    std::shared_ptr<Wyx_Banner> currentBanner() const { return m_current_banner; }
    std::shared_ptr<Wyx_Banner> bannerAt(int slot) const {
        return slot >= 0 && slot < kSlotCount ? m_list_banners[slot] : nullptr;
    }

private:
    bool Qualifies(const Wyx_Banner& banner, int type) const;
    static void DestroyAndDrop(std::shared_ptr<Wyx_Banner>& banner);

    std::shared_ptr<Wyx_Banner> m_current_banner;
    int bannerCount = 0;
    std::shared_ptr<Wyx_Banner> m_list_banners[kSlotCount];
    bool mInited = false;
};

} // namespace WyxExtension::Ads
