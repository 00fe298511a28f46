#pragma once
// Rewarded video ads: the game's portable calls, the state handler that pauses the game and
// the banners while a video plays and asks for the next video when one ends or fails to
// load, the wrappers around the rewarded-video hooks, and the default controller
// iOS_RewardedVideo with its videos (Wyx_Reward).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Result.h"
#include "framework/services/AdsTypes.h"
#include "platform/uikit/Object.h"

namespace zvp {
class View;
}

namespace WyxExtension::Ads {

using RewardVideoCallback =
    std::function<void(int type, CALLBACK_REWARDED_VIDEO state, float amount, std::string message)>;

// ---- Portable half ----------------------------------------------------------------------

void requestRewardVideo(int type, float seconds);
int showRewardedVideo(int type, bool now);
int INTERNAL_requestRewardVideo(int type);
RESULT isRewardVideoAvailable(int type);
bool isRewardVideoVisible();
void setCallBackRewardVideo(const RewardVideoCallback& callback);
void INTERNAL_WYX_callBackRewardVideo(int type, CALLBACK_REWARDED_VIDEO state, float amount,
                                      const std::string& message);
std::string INTERNAL_rwToString(int state);
void INTERNAL_WYX_updateLoadReward(float timeStep);

// The seconds a re-request after a video ends or fails to load waits for.
inline constexpr float kRewardReloadSeconds = 5.0f;

extern RewardVideoCallback __wyx_rewarded_video_callback;
extern bool __wyx_is_reward_video_visible;
extern int __wyx_current_type_reward_request;
extern float __wyx_time_to_load_reward;
extern bool __wyx_call_state_reward_loading;

// ---- iOS wrappers -----------------------------------------------------------------------

RESULT INTERNAL_IOS_initRewardVideo();
RESULT IOS_loadAllRewardVideo();
RESULT iOS_RewardedVideo_Show(int type);
RESULT iOS_RewardedVideo_Request(int type);
RESULT iOS_isRewardAvailable(int type);
void INTERNAL_IOS_destroyRewardVideo();

// ---- Default controller -----------------------------------------------------------------

class Wyx_Reward : public zvp::Object {
public:
    bool onInit(const std::string& adsID, int type);
    bool onLoad();
    bool onShow(const std::shared_ptr<zvp::View>& view);
    bool onPause();
    bool onResume();
    bool onDestroy();

    bool isAvailable() const { return m_is_available; }
    const std::string& getAdsID() const { return m_adsID; }
    int getType() const { return m_type; }

protected:
    // An ad SDK adapter marks a video available when it has loaded one.
    int m_type = -1;
    std::string m_adsID;
    bool m_is_available = false;
    bool m_is_pause = false;
};

class iOS_RewardedVideo : public zvp::Object {
public:
    virtual int getAdsProvider() const { return 0; }
    virtual std::string getAdsId(int index) const;
    virtual std::shared_ptr<Wyx_Reward> createRewardVideo(const std::string& adsID, int type);

    RESULT onInit();
    RESULT onLoadAll();
    RESULT onLoad(int type);
    RESULT onShow(int type, const std::shared_ptr<zvp::View>& view);
    RESULT isAvailable(int type) const;
    void onDestroy();
    void onStop();
    void onPause();
    void onResume();

    bool isInited() const { return mInited; }
    const std::vector<std::shared_ptr<Wyx_Reward>>& videos() const { return mListRewardVideo; }

private:
    std::shared_ptr<Wyx_Reward> VideoAt(int type) const;

    std::vector<std::shared_ptr<Wyx_Reward>> mListRewardVideo;
    bool mInited = false;
};

} // namespace WyxExtension::Ads
