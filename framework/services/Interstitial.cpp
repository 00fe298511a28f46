/*
 * Runs the life of an interstitial from load to show to close, and turns each report of the ad SDK
 * into game state. A report enters through an INTERNAL_DELEGATE method, which updates that
 * interstitial's own state and hands it to INTERNAL_WYX_callBackInterstitial; there the game and
 * banners are paused or resumed before the game's function is called. The controller
 * iOS_Interstitial must be initialised first: onInit fills its slots, and the later calls reach an
 * interstitial by type through them. Loading and showing here only track flags and events, and
 * availability arrives later with the loaded report.
 */
#include "framework/services/Interstitial.h"

#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"

namespace WyxExtension::Ads {

const InterstitialCallback* __wyx_interstitial_callback = nullptr;
// Set by the shown report and cleared by the closed or show-failed one. It also pairs each resume
// with one earlier pause.
bool __wyx_is_interstitial_visible = false;
int __wyx_interstial_extras = 0;

namespace {
const zvp::ClassRegistration<iOS_Interstitial> g_interstitialClass{"iOS_Interstitial"};
} // namespace

// ---- Portable half ----------------------------------------------------------------------

int showInterstitial(TYPE_INTERSTITIAL, bool) { return 1; }
int isInterstitialLoaded(TYPE_INTERSTITIAL, bool) { return RESULT_NOT_POSSIBLE; }
bool haveInterstitialShown() { return false; }
bool isInterstitialVisible() { return __wyx_is_interstitial_visible; }

void setInterstitialCallBack(const InterstitialCallback* callback) { __wyx_interstitial_callback = callback; }

void setInterstialExtras(int extras) { __wyx_interstial_extras = extras; }
int getInterstialExtras() { return __wyx_interstial_extras; }

// With no usable callback, or for TYPE_NONE, the function returns before the switch, so neither
// the pause nor the resume takes place. The type otherwise plays no part in the switch and is only
// passed on to the game.
void INTERNAL_WYX_callBackInterstitial(TYPE_INTERSTITIAL type, CALLBACK_INTERSTITIAL state) {
    // An empty function counts as none: calling it would throw out of the services.
    if (type == TYPE_INTERSTITIAL::TYPE_NONE || !__wyx_interstitial_callback || !*__wyx_interstitial_callback) return;
    switch (state) {
    case CALLBACK_INTERS_SHOWN:
        __wyx_is_interstitial_visible = true;
        pauseBanner(App::PAUSE_INTERSTITIAL);
        App::activeGame(false, App::PAUSE_INTERSTITIAL);
        break;
    case CALLBACK_INTERS_SHOWN_FAILED:
        INTERNAL_WYX_log("Wyx_App : activeGame : CALLBACK_INTERS_SHOWN_FAILED");
        App::setAdsShowError();
        [[fallthrough]];
    // Reached by a close and by a failed show alike. The flag guard matters for a show that fails
    // before any shown report: nothing was paused then, so nothing is resumed. A second close in a
    // row is passed to the game but does not resume twice.
    case CALLBACK_INTERS_CLOSED:
        if (__wyx_is_interstitial_visible) {
            __wyx_is_interstitial_visible = false;
            resumeBanner(App::PAUSE_INTERSTITIAL);
            App::activeGame(true, App::PAUSE_INTERSTITIAL);
        }
        break;
    case CALLBACK_INTERS_START_SHOWN:
        App::setAdsInterrupt(true);
        INTERNAL_WYX_log("Wyx_App : activeGame : CALLBACK_INTERS_START_SHOWN setAdsInterrupt");
        break;
    // Loaded, load-failed, clicked and no-object reports change no pause state; they go straight
    // to the game's function.
    default: break;
    }
    // Read again: the pause and resume above run the game's own handlers, which may have
    // handed over another function or none.
    const InterstitialCallback* callback = __wyx_interstitial_callback;
    if (callback && *callback) (*callback)(type, state);
}

// ---- iOS wrappers -----------------------------------------------------------------------

RESULT INTERNAL_IOS_initInterstitial() { return __iOS_callfunc_initInterstitial(); }
RESULT IOS_showInterstitial(int type) { return __iOS_callfunc_showInterstitial(type); }
RESULT IOS_loadAllInterstitial() { return __iOS_callfunc_loadAllInterstitial(); }
RESULT IOS_isInterstitialLoaded(int type) { return __iOS_callfunc_isInterstitialAvailable(type); }
void INTERNAL_IOS_destroyInterstitial() { __iOS_callfunc_detroyInterstitial(); }
bool IOS_isInterstitialDisplay() { return __iOS_callfunc_isInterstitialDisplay(); }

// ---- Wyx_Interstitial -------------------------------------------------------------------

std::string Wyx_Interstitial::Name() const { return iOS_Interstitial::getNameInterstitial(mType); }

void Wyx_Interstitial::Report(CALLBACK_INTERSTITIAL state) const {
    INTERNAL_WYX_callBackInterstitial(static_cast<TYPE_INTERSTITIAL>(mType), state);
}

// Resetting drops the other's state, availability and pause flag without a report or a reload, so
// an ad it had loaded no longer counts until its next loaded report. An interstitial of the same
// type, itself included, is left alone.
void Wyx_Interstitial::ResetOther(const std::shared_ptr<Wyx_Interstitial>& other) const {
    if (other && other->getType() != mType) other->onReset();
}

// The only place that clears mIsStop and sets the cross-promotion retry count back to 0. The
// parent is held weakly, so the controller and its slots do not keep each other alive.
bool Wyx_Interstitial::onInit(const std::string& adsID, int type, const std::shared_ptr<iOS_Interstitial>& parent) {
    INTERNAL_WYX_log("Wyx_Interstitial : onInit with adsID : %s and type %s", adsID.c_str(),
                     iOS_Interstitial::getNameInterstitial(type).c_str());
    mType = type;
    mAdsId = adsID;
    mParent = parent;
    mState = 0;
    mIsAvailable = false;
    mIsPause = false;
    mIsStop = false;
    mNumberLoadXpromote = 0;
    return true;
}

bool Wyx_Interstitial::onLoad() {
    if (mIsStop) {
        INTERNAL_WYX_log("Wyx_Interstitial : onLoad ERROR due mIsStop=true with adsID : %s and type %s", mAdsId.c_str(),
                         Name().c_str());
        return false;
    }
    if (mIsPause) {
        INTERNAL_WYX_log("Wyx_Interstitial : onLoad ERROR due mIsPause=true with adsID : %s and type %s",
                         mAdsId.c_str(), Name().c_str());
        return false;
    }
    // State 3 means a show is waiting for this load, so it must survive until onShowIfNeeded reads
    // it; any other state falls back to idle.
    if (mState != 3) mState = 0;
    INTERNAL_WYX_log("Wyx_Interstitial : onLoad with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
    Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_REQUEST, "Type", "Interstitial",
                          nullptr);
    return true;
}

bool Wyx_Interstitial::onShow() {
    if (mAdsId.empty()) {
        INTERNAL_WYX_log("Wyx_Interstitial : onShow ERROR due mAdsId is empty and type %s", Name().c_str());
        return false;
    }
    if (mIsAvailable) {
        // Availability is used up by the show, so one loaded report allows one successful onShow.
        // mState is untouched here and becomes 1 only when the shown report arrives.
        mIsAvailable = false;
        INTERNAL_WYX_log("Wyx_Interstitial : onShow with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
        return true;
    }
    INTERNAL_WYX_log("Wyx_Interstitial : onShow ERROR due isAvailable=false and type %s", Name().c_str());
    return false;
}

// Returns whether a show was waiting, not whether it succeeded.
bool Wyx_Interstitial::onShowIfNeeded() {
    const bool waiting = mState == 3;
    if (waiting) onShow();
    return waiting;
}

// The queued onLoad still obeys the pause and stop flags when it fires. A reload that falls due
// during a pause is therefore dropped, not postponed, and onResume does not start it again.
void Wyx_Interstitial::onRefresh(int seconds) {
    INTERNAL_WYX_log("Wyx_Interstitial : onRefresh time %d with adsID : %s and type %s", seconds, mAdsId.c_str(),
                     Name().c_str());
    mIsLoadBlocked = true;
    m_timers.After(seconds, [this] {
        mIsLoadBlocked = false;
        onLoad();
    });
}

bool Wyx_Interstitial::onPause() {
    if (mIsPause) return false;
    mIsPause = true;
    INTERNAL_WYX_log("Wyx_Interstitial : onPause with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
    return true;
}

bool Wyx_Interstitial::onResume() {
    if (!mIsPause) return false;
    mIsPause = false;
    INTERNAL_WYX_log("Wyx_Interstitial : onResume with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
    return true;
}

// Later loads are refused until onInit runs again; onResume and onReset do not lift a stop. A
// queued reload stays queued and is turned away by onLoad.
bool Wyx_Interstitial::onStop() {
    INTERNAL_WYX_log("Wyx_Interstitial : onStop with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
    mIsStop = true;
    return true;
}

bool Wyx_Interstitial::onDestroy() {
    INTERNAL_WYX_log("Wyx_Interstitial : onDestroy with adsID : %s and type %s", mAdsId.c_str(), Name().c_str());
    onStop();
    m_timers.Cancel();
    mState = 0;
    mIsAvailable = false;
    return true;
}

// Leaves the stop flag, the retry count and the timers alone, which is why the failure handlers
// can queue a reload first and reset afterwards.
bool Wyx_Interstitial::onReset() {
    mState = 0;
    mIsAvailable = false;
    mIsPause = false;
    return true;
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onLoaded(const std::shared_ptr<Wyx_Interstitial>&) {
    INTERNAL_WYX_log("Wyx_Interstitial : INTERNAL_DELEGATE_onLoaded with type : %s", Name().c_str());
    // Must be set before onShowIfNeeded, because onShow refuses an interstitial that is not
    // available. The game hears of the load before a waiting show starts.
    mIsAvailable = true;
    Report(CALLBACK_INTERS_LOADED);
    onShowIfNeeded();
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onShow(const std::shared_ptr<Wyx_Interstitial>& other) {
    INTERNAL_WYX_log("Wyx_Interstitial : INTERNAL_DELEGATE_onShow with type : %s", Name().c_str());
    mState = 1;
    Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_IMPRESSION, "Type", "Interstitial",
                          nullptr);
    Report(CALLBACK_INTERS_SHOWN);
    // A full count ends the retries: once a cross-promotion ad has been shown, a later load
    // failure no longer queues one.
    if (mType == kTypeXpromote) mNumberLoadXpromote = kXpromoteRetries;
    ResetOther(other);
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onHide(const std::shared_ptr<Wyx_Interstitial>& other) {
    INTERNAL_WYX_log("Wyx_Interstitial : INTERNAL_DELEGATE_onHide with type : %s", Name().c_str());
    // The reset comes before the report, so the game's function already finds isDisplay false when
    // told of the close. Cross-promotion ads are not reloaded after closing.
    onReset();
    if (mType == kTypeXpromote)
        mNumberLoadXpromote = kXpromoteRetries;
    else
        onRefresh(kReloadSeconds);
    Report(CALLBACK_INTERS_CLOSED);
    ResetOther(other);
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onFailed(const std::shared_ptr<Wyx_Interstitial>& other) {
    INTERNAL_WYX_log("Wyx_Interstitial : INTERNAL_DELEGATE_onFailed with type %s", Name().c_str());
    if (mType != kTypeXpromote) {
        onRefresh(kReloadSeconds);
    } else if (mNumberLoadXpromote <= kXpromoteRetries - 1) {
        onRefresh(kXpromoteRetrySeconds);
        ++mNumberLoadXpromote;
    }
    // Also clears a waiting state 3, so the retried load does not show itself when it succeeds.
    onReset();
    Report(CALLBACK_INTERS_LOAD_FAILED);
    ResetOther(other);
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onShowFailed(const std::shared_ptr<Wyx_Interstitial>& other) {
    INTERNAL_WYX_log("Wyx_Interstitial INTERNAL_DELEGATE_onShowFailed type : %s ", Name().c_str());
    // Unlike onHide, the report goes out before the reset, so the game's function still sees the
    // state the interstitial had when the show failed.
    Report(CALLBACK_INTERS_SHOWN_FAILED);
    if (mType == kTypeXpromote)
        mNumberLoadXpromote = kXpromoteRetries;
    else
        onRefresh(kReloadSeconds);
    onReset();
    ResetOther(other);
}

void Wyx_Interstitial::INTERNAL_DELEGATE_onClicked(const std::shared_ptr<Wyx_Interstitial>&) {
    INTERNAL_WYX_log("Wyx_Interstitial INTERNAL_DELEGATE_onClicked type : %s ", Name().c_str());
    Tracking::track_event(Tracking::OBJECT_TRACKING_PRIMARY, Tracking::EVENT_AD_INTERSTITIAL_CLICKED, nullptr);
    Report(CALLBACK_INTERS_CLICKED);
}

// ---- iOS_Interstitial -------------------------------------------------------------------

iOS_Interstitial::~iOS_Interstitial() {
    // An interstitial held elsewhere must not reload itself for a controller that has gone.
    for (auto& slot : mListInterstitials)
        if (slot) slot->cancelTimers();
}

std::string iOS_Interstitial::getNameInterstitial(int type) {
    switch (static_cast<TYPE_INTERSTITIAL>(type)) {
    case TYPE_INTERSTITIAL::TYPE_PRESTITIAL: return "TYPE_INTERSTITIAL::TYPE_PRESTITIAL";
    case TYPE_INTERSTITIAL::TYPE_INTERSTITIAL: return "TYPE_INTERSTITIAL::TYPE_INTERSTITIAL";
    case TYPE_INTERSTITIAL::TYPE_PAUSE_RESUME: return "TYPE_INTERSTITIAL::TYPE_PAUSE_RESUME";
    case TYPE_INTERSTITIAL::TYPE_XPROMOTE: return "TYPE_INTERSTITIAL::TYPE_XPROMOTE";
    // Covers TYPE_NONE and out-of-range values, so callers may log a type before checking it.
    default: return "TYPE_INTERSTITIAL::TYPE_UNKNOWN";
    }
}

std::string iOS_Interstitial::getAdsId(int index) const {
    return IOS_getAdsID(static_cast<TYPE_ADS_PROVIDER>(getAdsProvider()), TYPE_ADS_INTERSTITIAL, index);
}

// Override point for the kind of interstitial a slot receives. The first load starts before the
// slot is filled, so during it the controller cannot yet find this interstitial.
std::shared_ptr<Wyx_Interstitial> iOS_Interstitial::createInterstitial(const std::string& adsID, int type) {
    auto interstitial = std::make_shared<Wyx_Interstitial>();
    interstitial->onInit(adsID, type, SharedAs<iOS_Interstitial>());
    interstitial->onLoad();
    return interstitial;
}

RESULT iOS_Interstitial::onInit() {
    if (mInited) return RESULT_ALREADY_INITED;
    INTERNAL_WYX_log("iOS_Interstitial : onInit");
    // Set before the loop because the no-object report runs the game's function, and a nested
    // onInit from there then returns RESULT_ALREADY_INITED.
    mInited = true;
    // The index serves as ad id index, slot and type at once. If only ids 0 and 2 exist, slots 1
    // and 3 stay empty and are reported as having no object, and the result is still success.
    for (int i = 0; i < kSlotCount; ++i) {
        const std::string id = getAdsId(i);
        if (!id.empty()) {
            mListInterstitials[i] = createInterstitial(id, i);
        } else {
            mListInterstitials[i].reset();
            INTERNAL_WYX_callBackInterstitial(static_cast<TYPE_INTERSTITIAL>(i), CALLBACK_INTERS_NO_OBJECT);
        }
    }
    return RESULT_SUCCESS;
}

RESULT iOS_Interstitial::onLoadAll() {
    if (!mInited) return RESULT_NOT_POSSIBLE;
    for (auto& s : mListInterstitials)
        if (s) s->onLoad();
    return RESULT_SUCCESS;
}

// Success means the slot exists; a load refused for a pause or stop is not passed back. A missing
// slot and an uninitialised controller both give a no-object report and differ only in the result.
RESULT iOS_Interstitial::onLoad(int type) {
    if (mInited)
        if (auto s = slot(type)) {
            INTERNAL_WYX_log("iOS_Interstitial : onLoad with type %s", getNameInterstitial(type).c_str());
            s->onLoad();
            return RESULT_SUCCESS;
        }
    INTERNAL_WYX_callBackInterstitial(static_cast<TYPE_INTERSTITIAL>(type), CALLBACK_INTERS_NO_OBJECT);
    INTERNAL_WYX_log("iOS_Interstitial : onLoad ERROR with type %s", getNameInterstitial(type).c_str());
    return mInited ? RESULT_OBJECT_MISSING : RESULT_NOT_READY;
}

RESULT iOS_Interstitial::onShow(int type) {
    if (!mInited) return RESULT_NOT_READY;
    // slot() gives null for an index outside 0 to 3, so a type of -1 or 4 ends as
    // RESULT_OBJECT_MISSING. No report is sent, unlike in onLoad.
    auto s = slot(type);
    if (!s) return RESULT_OBJECT_MISSING;
    INTERNAL_WYX_log("iOS_Interstitial : onShow with type %s", getNameInterstitial(type).c_str());
    return s->onShow() ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE;
}

RESULT iOS_Interstitial::isAvailable(int type) const {
    if (!mInited) return RESULT_NOT_READY;
    auto s = slot(type);
    // An empty slot and one not yet loaded give the same answer here, whereas onShow tells them
    // apart.
    return s && s->isAvailable() ? RESULT_SUCCESS : RESULT_NOT_POSSIBLE;
}

bool iOS_Interstitial::isDisplay() const {
    if (!mInited) return false;
    for (const auto& s : mListInterstitials)
        if (s && s->isDisplay()) return true;
    return false;
}

void iOS_Interstitial::onDestroy() {
    if (!mInited) return;
    INTERNAL_WYX_log("iOS_Interstitial : onDestroy");
    for (auto& s : mListInterstitials) {
        // Destroyed before the slot lets go, since someone else may still hold the interstitial;
        // its queued reload is cancelled and further loads are refused.
        if (s) s->onDestroy();
        s.reset();
    }
    // Allows onInit to build a new set of interstitials.
    mInited = false;
}

// The slots stay filled and the controller stays initialised, so onInit does not undo this;
// onDestroy has to come first.
void iOS_Interstitial::onStop() {
    if (!mInited) return;
    INTERNAL_WYX_log("iOS_Interstitial : onStop");
    for (auto& s : mListInterstitials)
        if (s) s->onStop();
}

void iOS_Interstitial::onResume() {
    if (!mInited) return;
    INTERNAL_WYX_log("iOS_Interstitial : onResume");
    for (auto& s : mListInterstitials)
        if (s) s->onResume();
}

void iOS_Interstitial::onPause() {
    if (!mInited) return;
    INTERNAL_WYX_log("iOS_Interstitial : onPause");
    for (auto& s : mListInterstitials)
        if (s) s->onPause();
}

// Matches the interstitial's own type, not its slot index, since an overriding createInterstitial
// may set another type. Returns null when none matches, as before onInit or after onDestroy.
std::shared_ptr<Wyx_Interstitial> iOS_Interstitial::getInterstitialByType(int type) const {
    for (const auto& s : mListInterstitials)
        if (s && s->getType() == type) return s;
    return nullptr;
}

} // namespace WyxExtension::Ads
