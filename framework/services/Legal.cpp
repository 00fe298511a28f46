/*
 * Keeps the state of the age and consent dialogs: which are still pending, what the player chose
 * for ads, and which regional rule and age range apply. Dialog events enter through
 * INTERNAL_WYX_dialogHandlerCallback, which reports them to the game's callback, pauses or resumes
 * the game, stores choices and opens the next dialog. The rule object, made by getBaseLegal from
 * the saved region, decides by age range which dialogs are needed and re-arms them. Ages, choices
 * and tick boxes are cached in globals and mirrored to user data, so they should be read through
 * the accessors, which load them on first use.
 */
#include "framework/services/Legal.h"

#include <cctype>
#include <map>
#include <string>

#include "framework/core/App.h"
#include "framework/core/TextUtils.h"
#include "framework/core/UserData.h"
#include "framework/netlib/Uri.h"
#include "framework/services/Ads.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/Tracking.h"
#include "framework/services/WebLinks.h"

namespace WyxExtension {

namespace Legal {

// Each row holds the state reported to callbacks, the dialog, the user data key of its pending
// flag and the mask bits added on completion. The dialog value is used directly as the index, so
// the rows must stay in the order of those values.
const LegalPopupState __wyx_legal_popup_state[kLegalDialogCount] = {
    {STATE_LEGAL_POPUP_HANDLE, LEGAL_DIALOG_HANDLE, "WYX_POPUP_HANDLE_NAME", 0x1000},
    {STATE_LEGAL_POPUP_IMPROVE, LEGAL_DIALOG_IMPROVE, "WYX_POPUP_IMPROVE_NAME", 0x4000},
    {STATE_LEGAL_POPUP_CONFIRM, LEGAL_DIALOG_CONFIRM, "WYX_POPUP_CONFIRM_NAME", 0x4000},
    {STATE_LEGAL_POPUP_CHOOSE, LEGAL_DIALOG_CHOOSE, "WYX_POPUP_CHOOSE_NAME", 0x4000},
    {STATE_LEGAL_POPUP_CUSTOMISE_DATA, LEGAL_DIALOG_CUSTOMISE_DATA, "WYX_POPUP_CUSTOMISE_DATA_NAME", 0x20000},
    {STATE_LEGAL_POPUP_SUBMENU, LEGAL_DIALOG_SUBMENU, "WYX_POPUP_SUBMENU_NAME", 0x40000},
};

// Created on demand by getBaseLegal and owned here. INTERNAL_clearBaseLegal and
// INTERNAL_WYX_resetLegalState delete it, so a pointer to the rule must not be kept across either
// call.
BASE_Legal* __wyx_base_rule_legal_flow = nullptr;
// A -1 stands both for not loaded yet and for no choice made; the accessor goes to user data in
// either case.
int __wyx_legal_type_ads_tracking_selection[3] = {-1, -1, -1};
int __wyx_tickbox_ads_selection = -1;
int __wyx_legal_internal_State[STATE_LEGAL_COUNT];
uint32_t __wyx_legal_mask_usage = 0;
int __wyx_use_new_flow_type = 2;
int __wyx_legal_use_of_gdpr_type = -2;
int __wyx_version_tag_country_idx_file_embedded = 2;
int __wyx_have_completed_all_state = 0;
bool __wyx_legal_is_complete_all_state = false;
int __wyx_legal_dialog_in_state_appear = 0;
bool __is_region_changed = false;
LegalAgeCallback __wyx_legal_callback_legal_age_gdpr;
SpecificStringProvider __wyx_legal_get_specific_string;
// The pause reasons set by dialogs since the last resume, one bit each, which ResumeFromDialog
// lifts together.
uint32_t __wyx_legal_pause_reasons_set = 0;

namespace {

// Static storage starts at zero, and INTERNAL_IS_FINISH_STATE counts 0 as finished, so each result
// has to become -1 before the flow is used.
struct ResultsAtLoad {
    ResultsAtLoad() {
        for (int& r : __wyx_legal_internal_State) r = -1;
    }
} resultsAtLoad;

constexpr int kMaskRetriggered = 0x8000;
// MarkRearmed clears this bit by name and Age::setAge clears it as the literal 0x1000000, so the
// two have to change together.
constexpr int kMaskUnused = 0x1000000;
constexpr int kMaskAdsChoiceLate = 0x80000;
constexpr int kMaskSubmenuRearmed = 0x400000;
constexpr int kMaskTicksApplied = 0x800000;

// 1 means the dialog is still to be shown and 0 means it is done. The table is indexed without a
// check, so callers must pass a valid dialog.
void StorePending(TYPE_LEGAL_DIALOG dialog, int pending) {
    setUserDataInt(__wyx_legal_popup_state[dialog].key, pending);
}

// The mask and flag steps that follow a re-arm of the consent dialogs.
void MarkRearmed() {
    INTERNAL_addMask(kMaskRetriggered);
    // Dialogs are pending again, so the flag that isCompleteAllState returns must no longer say
    // the flow is over.
    __wyx_legal_is_complete_all_state = false;
    INTERNAL_removeMask(kMaskUnused);
}

std::string ChoiceKey(int index) { return StringUtils::format("%s_%d", kAdsTypeSelectionKey, index); }

// Flow type 2 gives several dialogs a pause reason of their own; the remaining dialogs, and all
// dialogs in other flow types, share PAUSE_LEGAL_DIALOG.
App::REASON_PAUSE PauseReasonOf(int dialog) {
    if (INTERNAL_WYX_isUseFlowType(2)) {
        switch (dialog) {
        case LEGAL_DIALOG_CONFIRM: return App::PAUSE_LEGAL_CONFIRM_DIALOG;
        case LEGAL_DIALOG_CHOOSE: return App::PAUSE_LEGAL_DIALOG;
        case LEGAL_DIALOG_CUSTOMISE_DATA: return App::PAUSE_LEGAL_CUSTOMISE_DIALOG;
        case LEGAL_DIALOG_SUBMENU: return App::PAUSE_LEGAL_SUBMENU_DIALOG;
        default: break;
        }
    }
    return App::PAUSE_LEGAL_DIALOG;
}

// A dialog that moved on to another without completing keeps its pause (IMPROVE's "Yes"
// leads to CONFIRM, which is reopened rather than shown), so the completion of the last
// dialog of a chain lifts every reason the chain set, not only its own, or the player
// would be left paused.
void ResumeFromDialog(App::REASON_PAUSE own) {
    // The dialog's own reason is added even if no show event recorded it, so its pause is lifted
    // in any case.
    const uint32_t reasons = __wyx_legal_pause_reasons_set | own;
    // Emptied before the loop, so that a reason recorded while the resumes are running is not
    // wiped out afterwards.
    __wyx_legal_pause_reasons_set = 0;
    // Visits each bit and stops when the top one is shifted out to 0. For a set of 0x5 the game is
    // resumed twice, for 0x1 and for 0x4.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if (reasons & bit) App::activeGame(true, static_cast<App::REASON_PAUSE>(bit));
}

// Without the keep flag, all tick boxes are rewritten from the event, so a bit missing from it
// unticks its box. The mask is set in both cases.
void ApplyTicks(int event) {
    if (!(event & LEGAL_EVENT_KEEP_TICKS))
        for (int bit : kTickBits) INTERNAL_setTickBox(bit, (event & bit) != 0, true);
    INTERNAL_addMask(kMaskTicksApplied);
}

void Show(TYPE_LEGAL_DIALOG dialog, int action) {
    INTERNAL_ON_SHOW_LEGAL_DIALOG(dialog, static_cast<TYPE_LEGAL_DIALOG_EVENT>(action));
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------

int BASE_Legal::getAgeRange() {
    const int age = Age::getAge();
    if (age == -1) return -1;
    return age < Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND) ? 0 : 2;
}

bool CONSENT_Legal::NEED_TO_SHOW_POPUP_IMPROVE() { return getAgeRange() == 2; }

// The return value tells whether dialogs were re-armed. The HANDLE dialog is marked done even when
// the age range stops the rest, unless keepHandle is set.
bool CONSENT_Legal::RETRIGGER_NEEDED_POPUP(bool keepHandle) {
    const int range = getAgeRange();
    if (!keepHandle) StorePending(LEGAL_DIALOG_HANDLE, 0);
    if (range != 2) return false;
    StorePending(LEGAL_DIALOG_IMPROVE, 1);
    StorePending(LEGAL_DIALOG_CHOOSE, 1);
    StorePending(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
    MarkRearmed();
    return true;
}

// Adds a middle range to the base rule: with the default bounds of 13 and 16, age 12 gives 0, ages
// 13 to 15 give 1 and age 16 gives 2.
int CCPA_Legal::getAgeRange() {
    const int age = Age::getAge();
    if (age == -1) return BASE_Legal::getAgeRange();
    if (age < Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND)) return 0;
    if (age < Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_UPPER_BOUND)) return 1;
    return 2;
}

// Asking has a side effect. In range 2 the answer is true once and false afterwards, until
// RETRIGGER_NEEDED_POPUP(false) allows the offer again; in range 1 it is true each time.
bool CCPA_Legal::NEED_TO_SHOW_POPUP_IMPROVE() {
    const int range = getAgeRange();
    if (range == 1) return true;
    if (range == 2 && !m_improve_offered) {
        m_improve_offered = true;
        return true;
    }
    return false;
}

bool CCPA_Legal::NEED_TO_SHOW_POPUP_COMFIRM() { return getAgeRange() == 1; }

bool CCPA_Legal::RETRIGGER_NEEDED_POPUP(bool keepHandle) {
    // With keepHandle set the offer counts as already made, so range 2 is neither re-armed below
    // nor offered again.
    m_improve_offered = keepHandle;
    const int range = getAgeRange();
    if (!keepHandle) StorePending(LEGAL_DIALOG_HANDLE, 0);
    // The middle range also re-arms CONFIRM, the dialog that only this range asks for in
    // NEED_TO_SHOW_POPUP_COMFIRM.
    if (range == 1) {
        StorePending(LEGAL_DIALOG_IMPROVE, 1);
        StorePending(LEGAL_DIALOG_CONFIRM, 1);
        StorePending(LEGAL_DIALOG_CHOOSE, 1);
        StorePending(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
        MarkRearmed();
        return true;
    }
    if (range == 2 && !keepHandle) {
        StorePending(LEGAL_DIALOG_IMPROVE, 1);
        StorePending(LEGAL_DIALOG_CHOOSE, 1);
        StorePending(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
        MarkRearmed();
        return true;
    }
    return false;
}

// ---- Game-facing ------------------------------------------------------------------------

void setCallBackLegalAge(const LegalAgeCallback& callback) { __wyx_legal_callback_legal_age_gdpr = callback; }
void setCallBackUseSpecificString(const SpecificStringProvider& provider) {
    __wyx_legal_get_specific_string = provider;
}
void useConsentFlowType(int type) { __wyx_use_new_flow_type = type; }
void setVersionTagCountryVersionEmbedded(int version) { __wyx_version_tag_country_idx_file_embedded = version; }

// The saved region is checked before the cached rule, so without a region the result is null and
// callers must test for it. Once a rule exists, saving another region does not replace it;
// INTERNAL_clearBaseLegal has to delete it first.
BASE_Legal* getBaseLegal() {
    const int type = INTERNAL_getSaveRegionType();
    if (type == TYPE_REGION_NONE) return nullptr;
    if (__wyx_base_rule_legal_flow) return __wyx_base_rule_legal_flow;
    switch (type) {
    case TYPE_REGION_CCPA: {
        auto* rule = new CCPA_Legal();
        // A fresh rule starts as if the offer had been made, so players in range 2 see it only
        // after a re-arm with keepHandle false.
        rule->m_improve_offered = true;
        __wyx_base_rule_legal_flow = rule;
        break;
    }
    case TYPE_REGION_COPPA: __wyx_base_rule_legal_flow = new COPPA_Legal(); break;
    default: __wyx_base_rule_legal_flow = new CONSENT_Legal(); break;
    }
    __wyx_base_rule_legal_flow->init();
    return __wyx_base_rule_legal_flow;
}

int getCurrentTypeRegion() {
    BASE_Legal* rule = getBaseLegal();
    return rule ? rule->m_type : TYPE_REGION_NONE;
}

bool isCompleteAllState() { return __wyx_legal_is_complete_all_state; }

void userIntentChangeBaseAds() {
    if (BASE_Legal* rule = getBaseLegal()) rule->RETRIGGER_NEEDED_POPUP(false);
}

// Under CCPA only range 0 is excluded, so an unknown age (-1) also answers true. A region that is
// neither CONSENT nor CCPA answers false.
bool canChangeAdsBehaviral() {
    BASE_Legal* rule = getBaseLegal();
    if (!rule) return false;
    if (rule->m_type == TYPE_REGION_CONSENT && isEnoughtAge()) return true;
    return rule->m_type == TYPE_REGION_CCPA && rule->getAgeRange() != 0;
}

bool openSubMenuSupport() {
    INTERNAL_ON_SHOW_LEGAL_DIALOG(LEGAL_DIALOG_SUBMENU, LEGAL_EVENT_SHOWN);
    return true;
}

// ---- Framework-internal -----------------------------------------------------------------

int INTERNAL_getSaveRegionType() {
    const int type = getUserDataInt(kSaveRegionTypeKey, -1);
    // Stored values outside 0 to 2 are read as -1.
    return (type >= 0 && type <= 2) ? type : -1;
}

void INTERNAL_setSaveRegionType(TYPE_REGION_GDPR type) { setUserDataInt(kSaveRegionTypeKey, type); }

const LegalPopupState* INTERNAL_getPopUpByType(TYPE_LEGAL_DIALOG dialog) {
    if (dialog < 0 || dialog >= kLegalDialogCount) return nullptr;
    return &__wyx_legal_popup_state[dialog];
}

// Despite the name this returns the pending flag: 1 while the dialog is still due, which is also
// the default when nothing is stored, 0 once it is done and -1 for an unknown dialog.
int INTERNAL_IS_POPUP_COMPLETE(TYPE_LEGAL_DIALOG dialog) {
    const LegalPopupState* entry = INTERNAL_getPopUpByType(dialog);
    return entry ? getUserDataInt(entry->key, 1) : -1;
}

void INTERNAL_RESET_POPUP(TYPE_LEGAL_DIALOG dialog) {
    if (INTERNAL_getPopUpByType(dialog)) StorePending(dialog, 1);
}

void INTERNAL_ON_SHOW_LEGAL_DIALOG(TYPE_LEGAL_DIALOG dialog, TYPE_LEGAL_DIALOG_EVENT action) {
    IOS_AgeLegal_showDialog(dialog, action);
}

bool INTERNAL_IS_FINISH_STATE(TYPE_STATE_LEGAL state) {
    if (state < 0 || state >= STATE_LEGAL_COUNT) return false;
    // The cast turns the initial -1 into a huge number, so the single comparison accepts just the
    // results 0 and 1.
    return static_cast<unsigned>(__wyx_legal_internal_State[state]) < 2u;
}

void INTERNAL_SET_RESULT(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result) {
    if (state < 0 || state >= STATE_LEGAL_COUNT) return;
    __wyx_legal_internal_State[state] = result;
}

void INTERNAL_addMask(int bits) { __wyx_legal_mask_usage |= static_cast<uint32_t>(bits); }
void INTERNAL_removeMask(int bits) { __wyx_legal_mask_usage &= ~static_cast<uint32_t>(bits); }
// True as soon as one of the given bits is set, not only when all of them are.
bool INTERNAL_haveMask(int bits) { return (__wyx_legal_mask_usage & static_cast<uint32_t>(bits)) != 0; }
bool INTERNAL_containMask(int value, int bits) { return (value & bits) != 0; }

bool INTERNAL_WYX_isUseFlowType(int type) { return __wyx_use_new_flow_type == type; }

// The platform side hears of the result before the game does. With no game callback installed the
// result is -1.
int INTERNAL_WYX_resultCallBackLegalAge(TYPE_STATE_LEGAL state, TYPE_STATE_RESULT_LEGAL result) {
    INTERNAL_IOS_AgeLegal_callBackState(state, result);
    return __wyx_legal_callback_legal_age_gdpr ? __wyx_legal_callback_legal_age_gdpr(state, result) : -1;
}

// The event is a set of bits, and one call may run several of the blocks below in order:
// completion, moving on, the plain notifications, then the ads choice. Completion comes first, so
// pauses are lifted and the pending flag stored before a following dialog is opened from the
// move-on block.
void INTERNAL_WYX_dialogHandlerCallback(TYPE_LEGAL_DIALOG dialog, int event) {
    const LegalPopupState* entry = INTERNAL_getPopUpByType(dialog);
    if (!entry) return;
    const TYPE_STATE_LEGAL state = entry->state;
    const bool flow2 = INTERNAL_WYX_isUseFlowType(2);

    // Compared as a whole value, unlike the bit tests below, and handled alone: the dialog only
    // pauses things and nothing is stored.
    if (event == LEGAL_EVENT_SHOWN) {
        INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_SHOWN);
        const App::REASON_PAUSE reason = PauseReasonOf(dialog);
        App::activeGame(false, reason);
        __wyx_legal_pause_reasons_set |= reason;
        // The banner uses this one reason for all dialogs, matching the resumeBanner call in the
        // completion block, while the game's own pause may use a reason specific to the dialog.
        Ads::pauseBanner(App::PAUSE_LEGAL_DIALOG);
        return;
    }

    if (event & LEGAL_EVENT_COMPLETED) {
        INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_COMPLETED);
        if (flow2) {
            switch (dialog) {
            case LEGAL_DIALOG_SUBMENU:
                ResumeFromDialog(App::PAUSE_LEGAL_SUBMENU_DIALOG);
                if (event & LEGAL_EVENT_REARM) {
                    BASE_Legal* rule = getBaseLegal();
                    // The re-arm outlives the StorePending after this switch, which clears only
                    // the SUBMENU entry, one that the CONSENT and CCPA rules leave alone.
                    if (rule && rule->RETRIGGER_NEEDED_POPUP(false)) INTERNAL_addMask(kMaskSubmenuRearmed);
                }
                break;
            case LEGAL_DIALOG_CUSTOMISE_DATA:
                // Comes before CONFIRM is shown below. ResumeFromDialog lifts the whole recorded
                // set, so running it later could also lift the pause belonging to the dialog just
                // opened.
                ResumeFromDialog(App::PAUSE_LEGAL_CUSTOMISE_DIALOG);
                if (event & LEGAL_EVENT_ACCEPT) {
                    BASE_Legal* rule = getBaseLegal();
                    // When the rule asks for confirmation and the ads or analytics box is ticked,
                    // the ticks are saved without a report and CONFIRM opens. Reports and ads
                    // choices follow from ApplyTicks once CONFIRM completes without the back bit.
                    // In other cases the ticks apply at once.
                    if (rule && rule->NEED_TO_SHOW_POPUP_COMFIRM() &&
                        (event & (LEGAL_EVENT_TICK_ADS | LEGAL_EVENT_TICK_ANALYTICS))) {
                        for (int bit : kTickBits) INTERNAL_setTickBox(bit, (event & bit) != 0, false);
                        Show(LEGAL_DIALOG_CONFIRM, LEGAL_EVENT_SHOWN);
                    } else {
                        ApplyTicks(event);
                    }
                } else if (event & LEGAL_EVENT_KEEP_TICKS) {
                    INTERNAL_addMask(kMaskTicksApplied);
                }
                break;
            case LEGAL_DIALOG_CONFIRM:
                ResumeFromDialog(App::PAUSE_LEGAL_CONFIRM_DIALOG);
                if (event & LEGAL_EVENT_BACK)
                    Show(LEGAL_DIALOG_CUSTOMISE_DATA, LEGAL_EVENT_SHOWN);
                else
                    ApplyTicks(event);
                break;
            default: ResumeFromDialog(App::PAUSE_LEGAL_DIALOG); break;
            }
            StorePending(dialog, 0);
        } else {
            // Outside flow type 2, CONFIRM and CHOOSE are steps of the IMPROVE dialog, so
            // finishing either one marks IMPROVE as done instead of its own entry.
            const bool improveChain = dialog == LEGAL_DIALOG_CONFIRM || dialog == LEGAL_DIALOG_CHOOSE;
            StorePending(improveChain ? LEGAL_DIALOG_IMPROVE : dialog, 0);
            ResumeFromDialog(App::PAUSE_LEGAL_DIALOG);
        }
        Ads::resumeBanner(App::PAUSE_LEGAL_DIALOG);
        INTERNAL_addMask(entry->completionBits);
    }

    // Moving on from CONFIRM or CHOOSE leads back to IMPROVE. From IMPROVE, accepting leads to
    // CONFIRM if the rule requires it and otherwise ends the chain with personalised ads; refusing
    // ends it with generic ads in flow type 2 and opens CHOOSE in the others.
    if (event & LEGAL_EVENT_MOVE_ON) {
        INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_MOVE);
        if (dialog == LEGAL_DIALOG_CONFIRM || dialog == LEGAL_DIALOG_CHOOSE) {
            Show(LEGAL_DIALOG_IMPROVE, LEGAL_EVENT_REOPENED);
        } else if (dialog == LEGAL_DIALOG_IMPROVE && (event & LEGAL_EVENT_ACCEPT)) {
            BASE_Legal* rule = getBaseLegal();
            if (rule && rule->NEED_TO_SHOW_POPUP_COMFIRM()) {
                Show(LEGAL_DIALOG_CONFIRM, LEGAL_EVENT_REOPENED);
            } else {
                // The nested call passes the completed event alone, so it lifts the pauses and
                // clears the pending flag. The outer call then goes on and still reports the
                // accept below.
                INTERNAL_WYX_dialogHandlerCallback(LEGAL_DIALOG_IMPROVE, LEGAL_EVENT_COMPLETED);
                INTERNAL_setTypeAdsTracking(ADS_SELECTION_PERSONALISED, ADS_TRACKING_ADVERTISING);
            }
        } else if (dialog == LEGAL_DIALOG_IMPROVE && (event & LEGAL_EVENT_REFUSE)) {
            if (flow2) {
                INTERNAL_WYX_dialogHandlerCallback(LEGAL_DIALOG_IMPROVE, LEGAL_EVENT_COMPLETED);
                INTERNAL_setTypeAdsTracking(ADS_SELECTION_GENERIC, ADS_TRACKING_ADVERTISING);
            } else {
                Show(LEGAL_DIALOG_CHOOSE, LEGAL_EVENT_REOPENED);
            }
        }
    }

    if (event & LEGAL_EVENT_REOPENED) INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_REOPENED);
    if (event & LEGAL_EVENT_ACCEPT) INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_ACCEPT);
    if (event & LEGAL_EVENT_REFUSE) INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_REFUSE);
    if (event & LEGAL_EVENT_BACK) INTERNAL_WYX_resultCallBackLegalAge(state, RESULT_LEGAL_BACK);

    // If an event carries both choices, generic wins.
    if (event & LEGAL_EVENT_GENERIC_ADS)
        INTERNAL_setTypeAdsTracking(ADS_SELECTION_GENERIC, ADS_TRACKING_ADVERTISING);
    else if (event & LEGAL_EVENT_PERSONALISED_ADS)
        INTERNAL_setTypeAdsTracking(ADS_SELECTION_PERSONALISED, ADS_TRACKING_ADVERTISING);
}

// Reports how the new value relates to the old one, then the value itself, and stores it. The
// order matters to a callback that reads the choice back: during the first report it still gets
// the old value, during the second the new one.
void INTERNAL_setTypeAdsTracking(TYPE_ADS_SELECTION value, TYPE_ADS_TRACKING index) {
    if (index == ADS_TRACKING_ALL) {
        for (int i = 0; i < 3; ++i) INTERNAL_setTypeAdsTracking(value, static_cast<TYPE_ADS_TRACKING>(i));
        return;
    }
    if (index < 0 || index > 2) return;
    const int current = INTERNAL_WYX_getTypeAdsTracking(index);
    if (current == -1) {
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_ADS_CHOICE, RESULT_LEGAL_FIRST);
    } else if (current == value) {
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_ADS_CHOICE, RESULT_LEGAL_SAME);
    } else {
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_ADS_CHOICE, RESULT_LEGAL_CHANGED);
        // Set only when an existing choice changes, and then only if ads are already initialised
        // or the internet state is 0.
        if (Ads::INTERNAL_WYX_isInitAds() || getInternetState() == 0) INTERNAL_addMask(kMaskAdsChoiceLate);
    }
    __wyx_legal_type_ads_tracking_selection[index] = value;
    if (value == ADS_SELECTION_GENERIC)
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_ADS_CHOICE, RESULT_LEGAL_GENERIC);
    else if (value == ADS_SELECTION_PERSONALISED)
        INTERNAL_WYX_resultCallBackLegalAge(STATE_LEGAL_ADS_CHOICE, RESULT_LEGAL_PERSONALISED);
    setUserDataInt(ChoiceKey(index), value);
}

int INTERNAL_WYX_getTypeAdsTracking(TYPE_ADS_TRACKING index) {
    if (index < 0 || index > 2) return -1;
    int& value = __wyx_legal_type_ads_tracking_selection[index];
    // The reference writes the loaded value into the cache. While no choice is stored it stays -1,
    // so user data is read again on the next call.
    if (value == -1) value = getUserDataInt(ChoiceKey(index), -1);
    return value;
}

int INTERNAL_WYX_getAdsChoose() { return INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ADVERTISING); }

bool INTERNAL_WYX_containTickBox(int bit) {
    if (__wyx_tickbox_ads_selection == -1) __wyx_tickbox_ads_selection = getUserDataInt(kAdsTickboxSelectionKey, 0);
    return (__wyx_tickbox_ads_selection & bit) != 0;
}

// Saves the box only when it changes, but with report set the callback and the ads choice are
// repeated even for an unchanged box.
void INTERNAL_setTickBox(int bit, bool ticked, bool report) {
    // This call also loads the stored boxes if the cache is still -1. Without it the |= and &=
    // below would work on a value with all bits set.
    if (INTERNAL_WYX_containTickBox(bit) != ticked) {
        if (ticked)
            __wyx_tickbox_ads_selection |= bit;
        else
            __wyx_tickbox_ads_selection &= ~bit;
        setUserDataInt(kAdsTickboxSelectionKey, __wyx_tickbox_ads_selection);
    }
    if (!report) return;
    for (int i = 0; i < 3; ++i) {
        if (bit != kTickBits[i]) continue;
        // The position in kTickBits selects both the result code and the tracking index, so the
        // codes from RESULT_LEGAL_TICK_ADS on must be consecutive and in the same order. Ticking
        // kTickBits[1] reports that code plus 1 and sets choice 1 to personalised.
        INTERNAL_WYX_resultCallBackLegalAge(ticked ? STATE_LEGAL_TICK_ON : STATE_LEGAL_TICK_OFF,
                                            static_cast<TYPE_STATE_RESULT_LEGAL>(RESULT_LEGAL_TICK_ADS + i));
        INTERNAL_setTypeAdsTracking(ticked ? ADS_SELECTION_PERSONALISED : ADS_SELECTION_GENERIC,
                                    static_cast<TYPE_ADS_TRACKING>(i));
    }
}

// Clears memory and user data alike, so the next read cannot bring an old choice back.
void INTERNAL_resetAdsChoose() {
    for (int i = 0; i < 3; ++i) {
        __wyx_legal_type_ads_tracking_selection[i] = -1;
        setUserDataInt(ChoiceKey(i), -1);
    }
    __wyx_tickbox_ads_selection = 0;
    setUserDataInt(kAdsTickboxSelectionKey, 0);
}

// Returns the player to the state before a region was known, in memory and in user data. With the
// region cleared, getBaseLegal gives null until a new one is saved.
void INTERNAL_clearBaseLegal() {
    delete __wyx_base_rule_legal_flow;
    __wyx_base_rule_legal_flow = nullptr;
    setUserDataString("info/gdpr_applies", "0");
    setUserDataString("info/force_gdpr_applies", "0");
    INTERNAL_setSaveRegionType(TYPE_REGION_NONE);
    INTERNAL_resetAdsChoose();
    StorePending(LEGAL_DIALOG_HANDLE, 1);
    StorePending(LEGAL_DIALOG_IMPROVE, 1);
    StorePending(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
    INTERNAL_resetUserConsent();
    IOS_AgeLegal_clearValue();
}

void INTERNAL_WYX_verifyAdsConsent() {
    // No choice reads as -1, so the platform is told false until the value 1 has been chosen.
    IOS_AgeLegal_setBehaviousAds(INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ADVERTISING) == 1);
    IOS_AgeLegal_markAsRegionAds(getCurrentTypeRegion());
}

std::string INTERNAL_WYX_legalGetSpecificString() {
    return __wyx_legal_get_specific_string ? __wyx_legal_get_specific_string() : std::string();
}

void INTERNAL_WYX_triggerNotifySubmenu(bool show) {
    Show(LEGAL_DIALOG_SUBMENU, show ? LEGAL_ACTION_BADGE_ON : LEGAL_ACTION_BADGE_OFF);
}

bool INTERNAL_WYX_isInStateDialogLegal() { return __wyx_legal_dialog_in_state_appear != 0; }

// Entering counts up but leaving drops straight to 0: after two enters, one leave already ends the
// dialog state.
void INTERNAL_WYX_modifyStateDialogLegal(bool enter) {
    if (enter)
        ++__wyx_legal_dialog_in_state_appear;
    else
        __wyx_legal_dialog_in_state_appear = 0;
}

bool INTERNAL_isSecureWebLink(const std::string& url) {
    // Control characters, spaces and DEL are refused on the raw text before it is parsed; bytes
    // above 0x7F pass this step.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    const netlib::network::Uri uri = netlib::network::Uri::parse(url);
    if (!uri.isValid() || uri.getHostName().empty()) return false;
    std::string scheme = uri.getScheme();
    // Lower-cased because URL schemes ignore case, so one written as HTTPS is accepted as well.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https";
}

int INTERNAL_getUseGDPR() {
    // -2 means the platform has not been asked yet; its answer is then kept until the state is
    // reset.
    if (__wyx_legal_use_of_gdpr_type == -2) __wyx_legal_use_of_gdpr_type = IOS_AgeLegal_getTestURLType();
    return __wyx_legal_use_of_gdpr_type;
}

// Resets memory only. Saved ages, choices and pending flags stay in user data and are loaded again
// on the next read, unlike in INTERNAL_clearBaseLegal, which overwrites many of them.
void INTERNAL_WYX_resetLegalState() {
    delete __wyx_base_rule_legal_flow;
    __wyx_base_rule_legal_flow = nullptr;
    for (int& v : __wyx_legal_type_ads_tracking_selection) v = -1;
    __wyx_tickbox_ads_selection = -1;
    for (int& r : __wyx_legal_internal_State) r = -1;
    __wyx_legal_mask_usage = 0;
    __wyx_use_new_flow_type = 2;
    __wyx_legal_use_of_gdpr_type = -2;
    __wyx_version_tag_country_idx_file_embedded = 2;
    __wyx_have_completed_all_state = 0;
    __wyx_legal_is_complete_all_state = false;
    __wyx_legal_dialog_in_state_appear = 0;
    __is_region_changed = false;
    __wyx_legal_callback_legal_age_gdpr = nullptr;
    __wyx_legal_get_specific_string = nullptr;
    __wyx_legal_pause_reasons_set = 0;
    for (auto& range : Age::__wyx_age_type_ranges) range.cached = -1;
    Age::__wyx_age_current_age_user = -1;
    Age::__wyx_have_done_age_gate = false;
}

} // namespace Legal

// ---- Age --------------------------------------------------------------------------------

namespace Age {

// Rows are indexed by the age bound and hold the state to report, the cached value (-1 until
// known), the default and the user data key.
AgeTypeRange __wyx_age_type_ranges[2] = {
    {Legal::STATE_LEGAL_LOWER_AGE, -1, 13, "WYX_SAVE_COPPA_AGE"},
    {Legal::STATE_LEGAL_UPPER_AGE, -1, 16, "WYX_SAVE_END_MIDDLE_AGE"},
};
int __wyx_age_current_age_user = -1;
bool __wyx_have_done_age_gate = false;

void setAge(int age) {
    // Set before the callbacks run, so getAge called from inside them returns the new age although
    // user data is written last.
    __wyx_age_current_age_user = age;
    const int stored = getUserDataInt(kSaveUserAgeKey, -1);
    // The same age given again triggers no callback, mask change or tracking event.
    if (stored != age) {
        if (stored == -1) {
            Legal::INTERNAL_WYX_resultCallBackLegalAge(Legal::STATE_LEGAL_AGE, Legal::RESULT_LEGAL_FIRST);
        } else {
            Legal::INTERNAL_WYX_resultCallBackLegalAge(Legal::STATE_LEGAL_AGE, Legal::RESULT_LEGAL_CHANGED);
            Legal::INTERNAL_removeMask(0x1000000);
            Legal::INTERNAL_addMask(0x100000);
        }
        Tracking::track_event(Tracking::EVENT_AGE_GATE, {{"age", std::to_string(age)}},
                              Tracking::OBJECT_TRACKING_PRIMARY);
    }
    setUserDataInt(kSaveUserAgeKey, age);
}

int getAge() {
    if (__wyx_age_current_age_user == -1) __wyx_age_current_age_user = getUserDataInt(kSaveUserAgeKey, -1);
    return __wyx_age_current_age_user;
}

int getAgeRange() {
    Legal::BASE_Legal* rule = Legal::getBaseLegal();
    return rule ? rule->getAgeRange() : -1;
}

// A known age of 0 does not count on its own; only an age above 0 or the explicit flag does.
bool haveDoneAgeGate() { return getAge() > 0 || __wyx_have_done_age_gate; }
void setDoneAgeGate() { __wyx_have_done_age_gate = true; }

int INTERNAL_WYX_getAgeTypeRange(I_TYPE_AGE_DETERMINE index) {
    if (index < 0 || index > 1) return -1;
    AgeTypeRange& entry = __wyx_age_type_ranges[index];
    if (entry.cached != -1) return entry.cached;
    entry.cached = getUserDataInt(entry.key, -1);
    // The default is returned but not cached, so the entry stays open to a value stored later.
    return entry.cached == -1 ? entry.defaultValue : entry.cached;
}

void INTERNAL_setAgeTypeRange(I_TYPE_AGE_DETERMINE index, int value) {
    if (index < 0 || index > 1) return;
    AgeTypeRange& entry = __wyx_age_type_ranges[index];
    entry.cached = value;
    // The comparison uses user data because the cache already holds the new value. Defaults do not
    // take part: saving 13 for the lower bound for the first time reports FIRST, not SAME.
    const int stored = getUserDataInt(entry.key, -1);
    const Legal::TYPE_STATE_RESULT_LEGAL result = stored == -1      ? Legal::RESULT_LEGAL_FIRST
                                                  : stored == value ? Legal::RESULT_LEGAL_SAME
                                                                    : Legal::RESULT_LEGAL_CHANGED;
    Legal::INTERNAL_WYX_resultCallBackLegalAge(entry.state, result);
    setUserDataInt(entry.key, value);
}

} // namespace Age

namespace AgeLegal {
// The flow is driven by the game through the interfaces above; nothing runs per frame.
void INTERNAL_updateLegalAge(float) {}
} // namespace AgeLegal

// Reads user data on each call and refreshes the global with the result, so a value set only in
// the global would be overwritten.
bool INTERNAL_WYX_haveUserConsent() {
    Legal::__wyx_have_completed_all_state = getUserDataInt(kLegalCompleteAllStateKey, 0);
    return Legal::__wyx_have_completed_all_state != 0;
}

void INTERNAL_resetUserConsent() {
    Legal::__wyx_have_completed_all_state = 0;
    setUserDataInt(kLegalCompleteAllStateKey, 0);
}

// This saved flag is separate from the one isCompleteAllState returns: MarkRearmed clears that one
// and leaves this one set.
void INTERNAL_finishUserConsent() {
    Legal::__wyx_have_completed_all_state = 1;
    setUserDataInt(kLegalCompleteAllStateKey, 1);
}

} // namespace WyxExtension

extern "C" bool __c_is_enough_age() { return WyxExtension::isEnoughtAge(); }
