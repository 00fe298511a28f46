/*
 * Rewarded-video states go through one handler, which first pauses or resumes the game where the
 * state calls for it and then tells the game's callback. A request stores its wait and type in
 * globals and reports the loading state; the countdown works on the same globals, so a new request
 * replaces the one before. Availability questions go through the iOS wrappers to the hooks, while
 * the controller keeps its own list of videos and reports its failures to the handler. The
 * controller must be initialised before it can load or show, and a video's type is its index in
 * that list.
 */
#include "framework/services/RewardedVideo.h"

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "framework/services/WebLinks.h"

namespace WyxExtension::Ads {

RewardVideoCallback __wyx_rewarded_video_callback;
bool __wyx_is_reward_video_visible = false;
int __wyx_current_type_reward_request = 0;
// Seconds left of the current wait. Zero means that nothing was requested yet, -1 that the
// countdown has run out.
float __wyx_time_to_load_reward = 0;
bool __wyx_call_state_reward_loading = false;

namespace {
// Nothing here refers to this object; it exists for its constructor, which pairs the class with
// the string name.
const zvp::ClassRegistration<iOS_RewardedVideo> g_rewardedClass{"iOS_RewardedVideo"};
} // namespace

// ---- Portable half ----------------------------------------------------------------------

void requestRewardVideo(int type, float seconds) {
    // The globals are written before the state is reported, so a callback that makes its own
    // request leaves its values standing. A callback must not answer every loading state with a
    // new request, since each request reports loading again from inside the call.
    __wyx_time_to_load_reward = seconds;
    __wyx_call_state_reward_loading = true;
    __wyx_current_type_reward_request = type;
    INTERNAL_WYX_callBackRewardVideo(type, CALLBACK_RV_VIDEO_LOADING, 0, "");
}

int showRewardedVideo(int, bool) { return 1; }
int INTERNAL_requestRewardVideo(int) { return 1; }

RESULT isRewardVideoAvailable(int type) {
    // The checks run in this order, so being offline hides the other reasons; the hook is asked
    // last, and without an adapter it answers RESULT_NOT_AVAILABLE.
    if (getInternetState() == 0) return RESULT_NO_INTERNET;
    if (!INTERNAL_WYX_isRVForPaidUser()) return RESULT_NOT_POSSIBLE;
    return iOS_isRewardAvailable(type);
}

bool isRewardVideoVisible() { return __wyx_is_reward_video_visible; }

void setCallBackRewardVideo(const RewardVideoCallback& callback) { __wyx_rewarded_video_callback = callback; }

void INTERNAL_WYX_callBackRewardVideo(int type, CALLBACK_REWARDED_VIDEO state, float amount,
                                      const std::string& message) {
    switch (state) {
    case CALLBACK_RV_VIDEO_STARTED:
        __wyx_is_reward_video_visible = true;
        pauseBanner(App::PAUSE_REWARD_VIDEO);
        App::activeGame(false, App::PAUSE_REWARD_VIDEO);
        App::setAdsInterrupt(true);
        break;
    case CALLBACK_RV_VIDEO_ENDED:
        __wyx_is_reward_video_visible = false;
        resumeBanner(App::PAUSE_REWARD_VIDEO);
        App::activeGame(true, App::PAUSE_REWARD_VIDEO);
        // The request reports loading from inside this call, so the game's callback hears LOADING
        // for type 0 first and ENDED afterwards. The new request is for type 0 whatever type has
        // just ended.
        requestRewardVideo(0, kRewardReloadSeconds);
        break;
    case CALLBACK_RV_LOAD_FAILED: requestRewardVideo(0, kRewardReloadSeconds); break;
    case CALLBACK_RV_VIDEO_FAILED_TO_START:
        App::setAdsShowError();
        App::activeGame(true, App::PAUSE_REWARD_VIDEO);
        break;
    default: break;
    }
    // The copy keeps the running function alive if the callback installs another one through
    // setCallBackRewardVideo. It is taken after the switch, so a callback replaced during a nested
    // loading report is already the new one here.
    const RewardVideoCallback callback = __wyx_rewarded_video_callback;
    if (callback) {
        INTERNAL_WYX_log("reward video callback state is : %s", INTERNAL_rwToString(state).c_str());
        callback(type, state, amount, std::string(message));
    }
}

std::string INTERNAL_rwToString(int state) {
    switch (state) {
    case CALLBACK_RV_FAILED: return "CALLBACK_RV_FAILED";
    case CALLBACK_RV_VIDEO_FAILED_TO_START: return "CALLBACK_RV_VIDEO_FAILED_TO_START";
    case CALLBACK_RV_LOAD_FAILED: return "CALLBACK_RV_LOAD_FAILED";
    case CALLBACK_RV_VIDEO_LOADED: return "CALLBACK_RV_VIDEO_LOADED";
    case CALLBACK_RV_VIDEO_STARTED: return "CALLBACK_RV_VIDEO_STARTED";
    case CALLBACK_RV_VIDEO_ENDED: return "CALLBACK_RV_VIDEO_ENDED";
    case CALLBACK_RV_VIDEO_SHOWING_INTERRUPTED: return "CALLBACK_RV_VIDEO_SHOWING_INTERRUPTED";
    case CALLBACK_RV_VIDEO_COMPLETED: return "CALLBACK_RV_VIDEO_COMPLETED";
    case CALLBACK_RV_VIDEO_LOADING: return "CALLBACK_RV_VIDEO_LOADING";
    default: return "";
    }
}

// Counts the load time down and reports state 5 on the first run after a request, whatever
// time is left, as the framework always has; nothing in this system runs it.
void INTERNAL_WYX_updateLoadReward(float timeStep) {
    if (__wyx_time_to_load_reward > 0) {
        __wyx_time_to_load_reward -= timeStep;
        // Any overshoot becomes -1, which stops the countdown: 5 seconds in steps of 2 go 3, 1, -1
        // and stay there.
        if (__wyx_time_to_load_reward <= 0) __wyx_time_to_load_reward = -1;
    }
    if (__wyx_call_state_reward_loading) {
        // Cleared before the report, so a request made inside the callback sets it again and is
        // reported on the next run.
        __wyx_call_state_reward_loading = false;
        INTERNAL_WYX_callBackRewardVideo(-1, CALLBACK_RV_UNNAMED_5, 0, "");
    }
}

// ---- iOS wrappers -----------------------------------------------------------------------

RESULT INTERNAL_IOS_initRewardVideo() { return __iOS_callfunc_initRewardVideo(); }
RESULT IOS_loadAllRewardVideo() { return __iOS_callfunc_loadAllRewardVideo(); }
RESULT iOS_RewardedVideo_Show(int type) { return __iOS_callfunc_showRewardVideo(type); }
// This hook is forwarded in FIXED mode: the answer is RESULT_NOT_AVAILABLE even when an adapter
// has taken the request, so the result says nothing about success.
RESULT iOS_RewardedVideo_Request(int type) { return __iOS_callfunc_requestRewardVideo(type); }
RESULT iOS_isRewardAvailable(int type) { return __iOS_callfunc_haveRewardVideo(type); }
void INTERNAL_IOS_destroyRewardVideo() { __iOS_callfunc_destroyRewardVideo(); }

// ---- Wyx_Reward -------------------------------------------------------------------------

bool Wyx_Reward::onInit(const std::string& adsID, int type) {
    INTERNAL_WYX_log("Wyx_Reward : onInit with ID : %s and Type : %d", adsID.c_str(), type);
    m_type = type;
    m_adsID = adsID;
    m_is_available = false;
    m_is_pause = false;
    return true;
}

bool Wyx_Reward::onLoad() {
    // A paused video or one that is still waiting to be shown is not requested again. Passing this
    // check only records the ad request; m_is_available stays false until an adapter's subclass
    // sets it.
    if (m_is_pause || m_is_available) return false;
    INTERNAL_WYX_log("Wyx_Reward : onLoad with type : %d", m_type);
    Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_REQUEST, "Type", "Reward", nullptr);
    return true;
}

bool Wyx_Reward::onShow(const std::shared_ptr<zvp::View>&) {
    if (m_is_available) {
        // Showing uses the video up, so a second show fails until another one has been marked
        // available.
        m_is_available = false;
        INTERNAL_WYX_log("Wyx_Reward : onShow with type : %d", m_type);
        return true;
    }
    INTERNAL_WYX_log("Wyx_Reward : onShow ERROR with type : %d due the isAvailable=false ", m_type);
    return false;
}

bool Wyx_Reward::onPause() {
    // The result tells whether the state changed: a second pause in a row answers false, as does a
    // resume without a pause.
    if (m_is_pause) return false;
    m_is_pause = true;
    INTERNAL_WYX_log("Wyx_Reward : onPause with type : %d", m_type);
    return true;
}

bool Wyx_Reward::onResume() {
    if (!m_is_pause) return false;
    m_is_pause = false;
    INTERNAL_WYX_log("Wyx_Reward : onResume with type : %d", m_type);
    return true;
}

bool Wyx_Reward::onDestroy() {
    INTERNAL_WYX_log("Wyx_Reward : onDestroy with type : %d", m_type);
    m_type = -1;
    m_is_available = false;
    return true;
}

// ---- iOS_RewardedVideo ------------------------------------------------------------------

std::string iOS_RewardedVideo::getAdsId(int index) const {
    return IOS_getAdsID(static_cast<TYPE_ADS_PROVIDER>(getAdsProvider()), TYPE_ADS_REWARD_VIDEO, index);
}

std::shared_ptr<Wyx_Reward> iOS_RewardedVideo::createRewardVideo(const std::string& adsID, int type) {
    auto video = std::make_shared<Wyx_Reward>();
    // onInit comes first because onLoad reads the type and the two flags that it sets.
    video->onInit(adsID, type);
    video->onLoad();
    return video;
}

std::shared_ptr<Wyx_Reward> iOS_RewardedVideo::VideoAt(int type) const {
    // A negative type is refused before the cast, which would turn it into a huge index.
    if (type < 0 || static_cast<size_t>(type) >= mListRewardVideo.size()) return nullptr;
    return mListRewardVideo[static_cast<size_t>(type)];
}

RESULT iOS_RewardedVideo::onInit() {
    if (mInited) return RESULT_ALREADY_INITED;
    const std::string id = getAdsId(0);
    if (id.empty()) {
        // Type -1 stands for no particular video. mInited is still false here, so onInit can be
        // tried again once an id exists.
        INTERNAL_WYX_callBackRewardVideo(-1, CALLBACK_RV_FAILED, 0, "");
        return RESULT_NO_AD_UNIT_ID;
    }
    INTERNAL_WYX_log("iOS_RewardedVideo : onInit");
    mInited = true;
    mListRewardVideo.push_back(createRewardVideo(id, 0));
    return RESULT_SUCCESS;
}

RESULT iOS_RewardedVideo::onLoadAll() {
    if (!mInited) return RESULT_NOT_POSSIBLE;
    // Entries are checked because an overridden createRewardVideo may return null. Code reached
    // from a video's onLoad, such as a tracking hook, must not change the list during the loop.
    for (auto& video : mListRewardVideo)
        if (video) video->onLoad();
    return RESULT_SUCCESS;
}

RESULT iOS_RewardedVideo::onLoad(int type) {
    if (mInited) {
        if (auto video = VideoAt(type)) {
            INTERNAL_WYX_log("iOS_RewardedVideo : onLoad");
            video->onLoad();
            return RESULT_SUCCESS;
        }
        // With the single video that onInit creates, type 0 loads that video, -1 loads the whole
        // list and 1 ends in RESULT_OBJECT_MISSING. Success means that the videos were asked, not
        // that one is ready.
        if (type == -1) {
            INTERNAL_WYX_log("iOS_RewardedVideo : onLoad");
            for (auto& video : mListRewardVideo)
                if (video) video->onLoad();
            return RESULT_SUCCESS;
        }
    }
    INTERNAL_WYX_callBackRewardVideo(type, CALLBACK_RV_FAILED, 0, "");
    INTERNAL_WYX_log("iOS_RewardedVideo : onLoad ERROR with type %d", type);
    return mInited ? RESULT_OBJECT_MISSING : RESULT_NOT_READY;
}

RESULT iOS_RewardedVideo::onShow(int type, const std::shared_ptr<zvp::View>& view) {
    if (mInited)
        if (auto video = VideoAt(type)) {
            INTERNAL_WYX_log("iOS_RewardedVideo : onShow");
            video->onShow(view);
            return RESULT_SUCCESS;
        }
    // Unlike onLoad, -1 has no special meaning here and fails like any other index outside the
    // list.
    INTERNAL_WYX_callBackRewardVideo(type, CALLBACK_RV_FAILED, 0, "");
    INTERNAL_WYX_log("iOS_RewardedVideo : onShow ERROR with type %d", type);
    return mInited ? RESULT_OBJECT_MISSING : RESULT_NOT_READY;
}

RESULT iOS_RewardedVideo::isAvailable(int type) const {
    if (!mInited) return RESULT_NOT_READY;
    auto video = VideoAt(type);
    if (!video) return RESULT_NOT_POSSIBLE;
    return video->isAvailable() ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE;
}

void iOS_RewardedVideo::onDestroy() {
    if (!mInited) return;
    INTERNAL_WYX_log("iOS_RewardedVideo : onDestroy");
    for (auto& video : mListRewardVideo)
        if (video) video->onDestroy();
    mListRewardVideo.clear();
    // Lets onInit build a fresh list; a second onDestroy returns at once.
    mInited = false;
}

void iOS_RewardedVideo::onStop() {
    if (mInited) INTERNAL_WYX_log("iOS_RewardedVideo : onStop");
}

void iOS_RewardedVideo::onPause() {
    if (!mInited) return;
    for (auto& video : mListRewardVideo)
        if (video) video->onPause();
    INTERNAL_WYX_log("iOS_RewardedVideo : onPause");
}

void iOS_RewardedVideo::onResume() {
    if (!mInited) return;
    for (auto& video : mListRewardVideo)
        if (video) video->onResume();
    INTERNAL_WYX_log("iOS_RewardedVideo : onResume");
}

} // namespace WyxExtension::Ads
