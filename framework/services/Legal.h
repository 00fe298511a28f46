/*
 * Declares the contract between the game, the privacy rules and the native dialogs. A region rule
 * derived from BASE_Legal says which dialogs its region wants, and IOS_AgeLegal_showDialog carries
 * a dialog number and an action to the platform half. What the player answers comes back through
 * INTERNAL_WYX_dialogHandlerCallback as a set of event bits. The enum values are shared by both
 * sides as plain integers, so a changed number has to change in the dialogs as well. The extern
 * variables hold the state the functions share, and nothing in the declarations guards them with a
 * lock.
 */
#pragma once
// The player's regional privacy regime, age and consent answers: the rule of the device's
// region (consent, CCPA or COPPA), the age bounds, the six consent and legal dialogs with
// their pending flags, the advertising and data-collection choices, the usage mask of what
// happened, and the handling of every dialog answer. What must survive a restart lives in
// the user defaults. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace WyxExtension {

namespace Legal {

// NONE is -1 because 0 is already a real region, so a test for "no region" has to compare with -1
// and cannot treat the value as a boolean.
enum TYPE_REGION_GDPR : int32_t {
    TYPE_REGION_NONE = -1,
    TYPE_REGION_CONSENT = 0,
    TYPE_REGION_CCPA = 1,
    TYPE_REGION_COPPA = 2,
};

// The numbers run from 0 to 5 without a gap. A new dialog also needs a larger kLegalDialogCount
// and its own case in onShowLegalDialog and controllerFor, whose default branches handle unknown
// numbers as errors or null.
enum TYPE_LEGAL_DIALOG : int32_t {
    LEGAL_DIALOG_HANDLE = 0,
    LEGAL_DIALOG_IMPROVE = 1,
    LEGAL_DIALOG_CONFIRM = 2,
    LEGAL_DIALOG_CHOOSE = 3,
    LEGAL_DIALOG_CUSTOMISE_DATA = 4,
    LEGAL_DIALOG_SUBMENU = 5,
};

// The numbering has gaps, and STATE_LEGAL_COUNT sizes the __wyx_legal_internal_State array rather
// than counting the names. A new state has to stay below 24, or the array has to grow with it.
enum TYPE_STATE_LEGAL : int32_t {
    STATE_LEGAL_AGE = 0,
    STATE_LEGAL_REGION = 1,
    STATE_LEGAL_COUNTRY_IDX = 6,
    STATE_LEGAL_COUNTRY_IDX_OTHER = 7,
    STATE_LEGAL_REGION_TYPE = 8,
    STATE_LEGAL_IDX_LOWER_AGE = 9,
    STATE_LEGAL_IDX_UPPER_AGE = 10,
    STATE_LEGAL_LOWER_AGE = 11,
    STATE_LEGAL_UPPER_AGE = 12,
    STATE_LEGAL_LINKS = 13,
    STATE_LEGAL_POPUP_HANDLE = 14,
    STATE_LEGAL_POPUP_IMPROVE = 15,
    STATE_LEGAL_POPUP_CHOOSE = 16,
    STATE_LEGAL_POPUP_CONFIRM = 17,
    STATE_LEGAL_POPUP_CUSTOMISE_DATA = 18,
    STATE_LEGAL_POPUP_SUBMENU = 19,
    STATE_LEGAL_ADS_CHOICE = 20,
    STATE_LEGAL_TICK_ON = 21,
    STATE_LEGAL_TICK_OFF = 22,
    STATE_LEGAL_COUNT = 24,
};

enum TYPE_STATE_RESULT_LEGAL : int32_t {
    RESULT_LEGAL_SUCCESS = 0,
    RESULT_LEGAL_FIRST = 4,
    RESULT_LEGAL_CHANGED = 5,
    RESULT_LEGAL_SAME = 6,
    RESULT_LEGAL_SHOWN = 7,
    RESULT_LEGAL_COMPLETED = 8,
    RESULT_LEGAL_REOPENED = 9,
    RESULT_LEGAL_MOVE = 10,
    RESULT_LEGAL_CONSENT = 11,
    RESULT_LEGAL_CCPA = 12,
    RESULT_LEGAL_COPPA = 13,
    RESULT_LEGAL_ACCEPT = 17,
    RESULT_LEGAL_REFUSE = 19,
    RESULT_LEGAL_BACK = 20,
    RESULT_LEGAL_GENERIC = 22,
    RESULT_LEGAL_PERSONALISED = 23,
    RESULT_LEGAL_TICK_ADS = 24,
    RESULT_LEGAL_TICK_ANALYTICS = 25,
    RESULT_LEGAL_TICK_ATTRIBUTION = 26,
    RESULT_LEGAL_NO_DATA = 27,
    RESULT_LEGAL_NOT_PARSEABLE = 28,
    RESULT_LEGAL_NO_COUNTRIES = 29,
};

// What a dialog reports, and the action of a show request.
enum TYPE_LEGAL_DIALOG_EVENT : int32_t {
    // Each event is one bit, so one button can report several facts at once. For example 0x412 is
    // PERSONALISED_ADS (0x400), ACCEPT (0x10) and COMPLETED (0x2) together.
    LEGAL_EVENT_SHOWN = 0x1,
    LEGAL_EVENT_COMPLETED = 0x2,
    LEGAL_EVENT_REOPENED = 0x4,
    LEGAL_EVENT_MOVE_ON = 0x8,
    LEGAL_EVENT_ACCEPT = 0x10,
    LEGAL_EVENT_REFUSE = 0x20,
    LEGAL_EVENT_BACK = 0x40,
    LEGAL_EVENT_GENERIC_ADS = 0x200,
    LEGAL_EVENT_PERSONALISED_ADS = 0x400,
    LEGAL_EVENT_TICK_ADS = 0x800,
    LEGAL_EVENT_TICK_ANALYTICS = 0x1000,
    LEGAL_EVENT_TICK_ATTRIBUTION = 0x2000,
    LEGAL_EVENT_REARM = 0x4000,
    LEGAL_EVENT_KEEP_TICKS = 0x8000,
    // Shares the value 0x8000 with LEGAL_EVENT_KEEP_TICKS, so the number alone does not tell them
    // apart. The submenu's show request reads it as the badge action.
    LEGAL_ACTION_BADGE_ON = 0x8000,
    LEGAL_ACTION_BADGE_OFF = 0x10000,
};

// The first three values fit the three slots of __wyx_legal_type_ads_tracking_selection.
// ADS_TRACKING_ALL is 3, one past the last slot, so it must not be used as an index.
enum TYPE_ADS_TRACKING : int32_t {
    ADS_TRACKING_ADVERTISING = 0,
    ADS_TRACKING_ANALYTICS = 1,
    ADS_TRACKING_ATTRIBUTION = 2,
    ADS_TRACKING_ALL = 3,
};

// NONE keeps "not chosen yet" apart from GENERIC, which is 0 and a real answer.
enum TYPE_ADS_SELECTION : int32_t {
    ADS_SELECTION_NONE = -1,
    ADS_SELECTION_GENERIC = 0,
    ADS_SELECTION_PERSONALISED = 1,
};

// Same order as TYPE_ADS_TRACKING: position 0 is LEGAL_EVENT_TICK_ADS, 1 is TICK_ANALYTICS, 2 is
// TICK_ATTRIBUTION. The dialogs also use these values as view tags.
inline constexpr int kTickBits[3] = {0x800, 0x1000, 0x2000};

// The answers here are the defaults of a region: show HANDLE, offer neither IMPROVE nor CONFIRM,
// retrigger nothing. A region overrides just what differs. The destructor is virtual because the
// active rule is held through a BASE_Legal pointer.
class BASE_Legal {
public:
    explicit BASE_Legal(TYPE_REGION_GDPR type) : m_type(type) {}
    virtual ~BASE_Legal() = default;
    virtual void init() = 0;
    virtual int getAgeRange();
    virtual bool NEED_TO_SHOW_POPUP_HANDLE() { return true; }
    virtual bool NEED_TO_SHOW_POPUP_IMPROVE() { return false; }
    virtual bool NEED_TO_SHOW_POPUP_COMFIRM() { return false; }
    virtual bool RETRIGGER_NEEDED_POPUP(bool /*keepHandle*/) { return false; }

    TYPE_REGION_GDPR m_type;
    bool m_improve_offered = false;
};

class CONSENT_Legal : public BASE_Legal {
public:
    CONSENT_Legal() : BASE_Legal(TYPE_REGION_CONSENT) {}
    void init() override {}
    bool NEED_TO_SHOW_POPUP_IMPROVE() override;
    bool RETRIGGER_NEEDED_POPUP(bool keepHandle) override;
};

// The rule that departs furthest from the base: it is the one class with its own age range and its
// own answer for CONFIRM.
class CCPA_Legal : public BASE_Legal {
public:
    CCPA_Legal() : BASE_Legal(TYPE_REGION_CCPA) {}
    void init() override {}
    int getAgeRange() override;
    bool NEED_TO_SHOW_POPUP_IMPROVE() override;
    bool NEED_TO_SHOW_POPUP_COMFIRM() override;
    bool RETRIGGER_NEEDED_POPUP(bool keepHandle) override;
};

// Overrides nothing but init, so it keeps the base defaults and asks for no dialog beyond HANDLE.
class COPPA_Legal : public BASE_Legal {
public:
    COPPA_Legal() : BASE_Legal(TYPE_REGION_COPPA) {}
    void init() override {}
};

// The key is a bare pointer that the row does not own, so it has to point at text that outlives
// the table, such as a string literal.
struct LegalPopupState {
    TYPE_STATE_LEGAL state;
    int32_t dialog;
    const char* key;
    int32_t completionBits;
};
// Has to equal the number of values in TYPE_LEGAL_DIALOG, because it fixes the size of the table
// below.
inline constexpr int kLegalDialogCount = 6;
extern const LegalPopupState __wyx_legal_popup_state[kLegalDialogCount];

using LegalAgeCallback = std::function<int(TYPE_STATE_LEGAL, TYPE_STATE_RESULT_LEGAL)>;
using SpecificStringProvider = std::function<std::string()>;

extern BASE_Legal* __wyx_base_rule_legal_flow;
extern int __wyx_legal_type_ads_tracking_selection[3];
extern int __wyx_tickbox_ads_selection;
extern int __wyx_legal_internal_State[STATE_LEGAL_COUNT];
extern uint32_t __wyx_legal_mask_usage;
extern int __wyx_use_new_flow_type;
extern int __wyx_legal_use_of_gdpr_type;
extern int __wyx_version_tag_country_idx_file_embedded;
extern int __wyx_have_completed_all_state;
extern bool __wyx_legal_is_complete_all_state;
extern int __wyx_legal_dialog_in_state_appear;
extern bool __is_region_changed;
extern LegalAgeCallback __wyx_legal_callback_legal_age_gdpr;
extern SpecificStringProvider __wyx_legal_get_specific_string;
// Pause reasons that shown dialogs set and no completion has lifted yet.
extern uint32_t __wyx_legal_pause_reasons_set;

// Game-facing.
void setCallBackLegalAge(const LegalAgeCallback& callback);
void setCallBackUseSpecificString(const SpecificStringProvider& provider);
void useConsentFlowType(int type);
void setVersionTagCountryVersionEmbedded(int version);
BASE_Legal* getBaseLegal();
int getCurrentTypeRegion();
bool isCompleteAllState();
void userIntentChangeBaseAds();
bool canChangeAdsBehaviral();
bool openSubMenuSupport();

// Framework-internal.
int INTERNAL_getSaveRegionType();
void INTERNAL_setSaveRegionType(TYPE_REGION_GDPR type);
const LegalPopupState* INTERNAL_getPopUpByType(TYPE_LEGAL_DIALOG dialog);
int INTERNAL_IS_POPUP_COMPLETE(TYPE_LEGAL_DIALOG dialog);
void INTERNAL_RESET_POPUP(TYPE_LEGAL_DIALOG dialog);
void INTERNAL_ON_SHOW_LEGAL_DIALOG(TYPE_LEGAL_DIALOG dialog, TYPE_LEGAL_DIALOG_EVENT action);
bool INTERNAL_IS_FINISH_STATE(TYPE_STATE_LEGAL state);
void INTERNAL_SET_RESULT(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result);
void INTERNAL_addMask(int bits);
void INTERNAL_removeMask(int bits);
bool INTERNAL_haveMask(int bits);
bool INTERNAL_containMask(int value, int bits);
bool INTERNAL_WYX_isUseFlowType(int type);
int INTERNAL_WYX_resultCallBackLegalAge(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result);
// The event is an int because a combination such as 0x12 is no enumerator of its own. For an
// answer button the dialog has already left the screen when this is called, so the next dialog can
// be opened from here.
void INTERNAL_WYX_dialogHandlerCallback(TYPE_LEGAL_DIALOG dialog, int event);
void INTERNAL_setTypeAdsTracking(TYPE_ADS_SELECTION value, TYPE_ADS_TRACKING index);
int INTERNAL_WYX_getTypeAdsTracking(TYPE_ADS_TRACKING index);
int INTERNAL_WYX_getAdsChoose();
void INTERNAL_setTickBox(int bit, bool ticked, bool report);
bool INTERNAL_WYX_containTickBox(int bit);
void INTERNAL_resetAdsChoose();
void INTERNAL_clearBaseLegal();
void INTERNAL_WYX_verifyAdsConsent();
std::string INTERNAL_WYX_legalGetSpecificString();
void INTERNAL_WYX_triggerNotifySubmenu(bool show);
bool INTERNAL_WYX_isInStateDialogLegal();
void INTERNAL_WYX_modifyStateDialogLegal(bool enter);
#ifdef WYX_FRAMEWORK_PRIVATE
// Whether a link may be handed to the URL opener: https with a host, no spaces or control
// characters. Links arrive in downloaded files and the opener trusts what it is given.
bool INTERNAL_isSecureWebLink(const std::string& url);
#endif
// The URL kind, resolved on first use.
int INTERNAL_getUseGDPR();

#ifdef WYX_FRAMEWORK_PRIVATE
// The process-wide values as at load (tests).
void INTERNAL_WYX_resetLegalState();
#endif

// The platform half (the dialogs).
void IOS_AgeLegal_showDialog(int dialog, int action);
void IOS_AgeLegal_clearValue();
void IOS_AgeLegal_setBehaviousAds(bool personalised);
void IOS_AgeLegal_markAsRegionAds(int region);
int IOS_AgeLegal_getTestURLType();
void INTERNAL_IOS_AgeLegal_callBackState(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result);

} // namespace Legal

namespace Age {

// Used as the index into __wyx_age_type_ranges, which has exactly these two entries.
enum I_TYPE_AGE_DETERMINE : int32_t { AGE_LOWER_BOUND = 0, AGE_UPPER_BOUND = 1 };

// The table is not const because cached changes at run time, while defaultValue sits beside it as
// a separate fallback field.
struct AgeTypeRange {
    Legal::TYPE_STATE_LEGAL state;
    int cached;
    int defaultValue;
    const char* key;
};
extern AgeTypeRange __wyx_age_type_ranges[2];
extern int __wyx_age_current_age_user;
extern bool __wyx_have_done_age_gate;

void setAge(int age);
int getAge();
int getAgeRange();
bool haveDoneAgeGate();
void setDoneAgeGate();
int INTERNAL_WYX_getAgeTypeRange(I_TYPE_AGE_DETERMINE index);
void INTERNAL_setAgeTypeRange(I_TYPE_AGE_DETERMINE index, int value);
void IOS_AgeLegal_modifyUserAge(int age);

} // namespace Age

namespace AgeLegal {
void INTERNAL_updateLegalAge(float timeStep);
} // namespace AgeLegal

bool INTERNAL_WYX_haveUserConsent();
void INTERNAL_resetUserConsent();
void INTERNAL_finishUserConsent();

// The user-defaults keys.
inline constexpr const char* kLegalCompleteAllStateKey = "WYX_LEGAL_COMPLETE_ALL_STATE";
// These strings name data already stored on players' devices. Renaming one leaves the old value
// unread, as if the player had never answered.
inline constexpr const char* kSaveRegionTypeKey = "WYX_SAVE_REGION_TYPE";
inline constexpr const char* kSaveUserAgeKey = "WYX_SAVE_USER_AGE";
inline constexpr const char* kAdsTypeSelectionKey = "WYX_ADS_TYPE_SELECTION";
inline constexpr const char* kAdsTickboxSelectionKey = "WYX_ADS_TICKBOX_SELECTION";

} // namespace WyxExtension

// C linkage keeps the name unmangled, so code that is not C++ can link to it. That is also why it
// stands outside the namespace.
extern "C" bool __c_is_enough_age();
