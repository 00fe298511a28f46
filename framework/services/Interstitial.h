#pragma once
// Full-screen interstitial ads: the game's portable calls (fixed answers in this ad-free
// edition), the state handler that pauses the game and the banners while one is on screen,
// the wrappers around the interstitial hooks, and the default controller iOS_Interstitial
// with its interstitials (Wyx_Interstitial), which reload themselves after closing or failing.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/Result.h"
#include "framework/services/AdsTimers.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/Object.h"

namespace WyxExtension::Ads {

using InterstitialCallback = std::function<void(TYPE_INTERSTITIAL type, CALLBACK_INTERSTITIAL state)>;

// ---- Portable half ----------------------------------------------------------------------

int showInterstitial(TYPE_INTERSTITIAL type, bool now);
int isInterstitialLoaded(TYPE_INTERSTITIAL type, bool check);
bool isInterstitialVisible();
// Keeps the pointer to the game's function, not a copy (null clears it): the game keeps its
// function alive while it is handed over, and a change the game makes to it is what the next
// report calls.
void setInterstitialCallBack(const InterstitialCallback* callback);
void setInterstialExtras(int extras);
int getInterstialExtras();
void INTERNAL_WYX_callBackInterstitial(TYPE_INTERSTITIAL type, CALLBACK_INTERSTITIAL state);

extern const InterstitialCallback* __wyx_interstitial_callback;
extern bool __wyx_is_interstitial_visible;
extern int __wyx_interstial_extras;

// ---- iOS wrappers -----------------------------------------------------------------------

RESULT INTERNAL_IOS_initInterstitial();
RESULT IOS_showInterstitial(int type);
RESULT IOS_loadAllInterstitial();
RESULT IOS_isInterstitialLoaded(int type);
void INTERNAL_IOS_destroyInterstitial();
bool IOS_isInterstitialDisplay();

// ---- Default controller -----------------------------------------------------------------

class iOS_Interstitial;

class Wyx_Interstitial : public zvp::Object {
public:
    // Seconds before an interstitial reloads after closing or failing, and before a failed
    // cross-promotion one retries; the retries in a row a cross-promotion one may make.
    static constexpr int kReloadSeconds = 5;
    static constexpr int kXpromoteRetrySeconds = 1;
    static constexpr int kXpromoteRetries = 3;
    static constexpr int kTypeXpromote = static_cast<int>(TYPE_INTERSTITIAL::TYPE_XPROMOTE);
    static constexpr int kTypeNone = static_cast<int>(TYPE_INTERSTITIAL::TYPE_NONE);

    bool onInit(const std::string& adsID, int type, const std::shared_ptr<iOS_Interstitial>& parent);
    bool onLoad();
    bool onShow();
    bool onShowIfNeeded();
    void onRefresh(int seconds);
    bool onPause();
    bool onResume();
    bool onStop();
    bool onDestroy();
    bool onReset();

    bool isAvailable() const { return mIsAvailable; }
    int getCurrentState() const { return mState; }
    const std::string& getAdsID() const { return mAdsId; }
    int getType() const { return mType; }
    bool isDisplay() const { return mState == 1 || mState == 2; }
    int verifyType(int type) const { return type == kTypeNone ? mType : type; }
    bool isLoadBlocked() const { return mIsLoadBlocked; }
    int reloadCount() const { return mNumberLoadXpromote; }
    std::shared_ptr<iOS_Interstitial> getParent() const { return mParent.lock(); }
    // Queued reloads are dropped (the controller going away).
    void cancelTimers() { m_timers.Cancel(); }

    // The ad SDK's reports; `other` is another interstitial, reset when its type differs.
    void INTERNAL_DELEGATE_onLoaded(const std::shared_ptr<Wyx_Interstitial>& other);
    void INTERNAL_DELEGATE_onShow(const std::shared_ptr<Wyx_Interstitial>& other);
    void INTERNAL_DELEGATE_onHide(const std::shared_ptr<Wyx_Interstitial>& other);
    void INTERNAL_DELEGATE_onFailed(const std::shared_ptr<Wyx_Interstitial>& other);
    void INTERNAL_DELEGATE_onShowFailed(const std::shared_ptr<Wyx_Interstitial>& other);
    void INTERNAL_DELEGATE_onClicked(const std::shared_ptr<Wyx_Interstitial>& other);

protected:
    int mState = 0; // 0 idle, 1 shown; 1 and 2 count as displayed; 3 show as soon as loaded
    bool mIsAvailable = false;
    int mType = kTypeNone;
    std::string mAdsId;
    bool mIsPause = false;
    bool mIsStop = false;
    int mNumberLoadXpromote = 0;
    std::weak_ptr<iOS_Interstitial> mParent;
    bool mIsLoadBlocked = false;

private:
    std::string Name() const;
    void Report(CALLBACK_INTERSTITIAL state) const;
    void ResetOther(const std::shared_ptr<Wyx_Interstitial>& other) const;

    AdsTimers m_timers;
};

class iOS_Interstitial : public zvp::Object {
public:
    static constexpr int kSlotCount = 4;

    ~iOS_Interstitial() override;

    virtual int getAdsProvider() const { return 0; }
    virtual std::string getAdsId(int index) const;
    virtual std::shared_ptr<Wyx_Interstitial> createInterstitial(const std::string& adsID, int type);

    RESULT onInit();
    RESULT onLoadAll();
    RESULT onLoad(int type);
    RESULT onShow(int type);
    RESULT isAvailable(int type) const;
    bool isDisplay() const;
    void onDestroy();
    void onStop();
    void onResume();
    void onPause();
    std::shared_ptr<Wyx_Interstitial> getInterstitialByType(int type) const;
    std::shared_ptr<Wyx_Interstitial> slot(int index) const {
        return index >= 0 && index < kSlotCount ? mListInterstitials[index] : nullptr;
    }
    bool isInited() const { return mInited; }

    static std::string getNameInterstitial(int type);

private:
    bool mInited = false;
    std::shared_ptr<Wyx_Interstitial> mListInterstitials[kSlotCount];
};

} // namespace WyxExtension::Ads
