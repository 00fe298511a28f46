// Consent and age rules: the dialog table, age ranges per rule, the dialogs each rule asks
// for, the advertising choices and ticks, and whole flows through the dialogs, each ending
// with what is on screen and which pause reasons are left.
#include <string>
#include <vector>

#include "framework/core/UserData.h"
#include "framework/services/AdsProvider.h"
#include "framework/services/SdkHooks.h"
#include "framework/services/Tracking.h"
#include "tests/framework/services/LegalTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Legal;
using zvtest::LegalTest;

// A dialog's number doubles as its row: the loop casts i to TYPE_LEGAL_DIALOG and compares it with
// the entry's own dialog field. The state numbers do not follow that order, since dialog 2
// (confirm) has state 17 and dialog 3 (choose) has 16, so neither can be worked out from the
// other. Improve, confirm and choose share the completion bits 0x4000, so those bits alone do not
// tell the three apart.
TEST_F(LegalTest, TheDialogTableAndAgeBoundsReadBackAsTransmitted) {
    const struct {
        int state;
        const char* key;
        int bits;
    } rows[kLegalDialogCount] = {
        {14, "WYX_POPUP_HANDLE_NAME", 0x1000},          {15, "WYX_POPUP_IMPROVE_NAME", 0x4000},
        {17, "WYX_POPUP_CONFIRM_NAME", 0x4000},         {16, "WYX_POPUP_CHOOSE_NAME", 0x4000},
        {18, "WYX_POPUP_CUSTOMISE_DATA_NAME", 0x20000}, {19, "WYX_POPUP_SUBMENU_NAME", 0x40000}};
    for (int i = 0; i < kLegalDialogCount; ++i) {
        const LegalPopupState* e = INTERNAL_getPopUpByType(static_cast<TYPE_LEGAL_DIALOG>(i));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->state, rows[i].state);
        EXPECT_EQ(e->dialog, i);
        EXPECT_STREQ(e->key, rows[i].key);
        EXPECT_EQ(e->completionBits, rows[i].bits);
        EXPECT_EQ(Pending(i), 1) << "absent key reads as pending";
    }
    // Six is the first number past the table. The lookup answers null and the completion query
    // answers -1, which keeps an unknown dialog apart from a completed one (0) and a pending one
    // (1).
    EXPECT_EQ(INTERNAL_getPopUpByType(static_cast<TYPE_LEGAL_DIALOG>(6)), nullptr);
    EXPECT_EQ(Pending(6), -1);
    EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_LOWER_BOUND), 13);
    EXPECT_EQ(Age::INTERNAL_WYX_getAgeTypeRange(Age::AGE_UPPER_BOUND), 16);
    EXPECT_FALSE(INTERNAL_IS_FINISH_STATE(STATE_LEGAL_LINKS));
    INTERNAL_SET_RESULT(STATE_LEGAL_LINKS, RESULT_LEGAL_SUCCESS);
    EXPECT_TRUE(INTERNAL_IS_FINISH_STATE(STATE_LEGAL_LINKS));
    INTERNAL_SET_RESULT(STATE_LEGAL_LINKS, RESULT_LEGAL_FIRST);
    EXPECT_FALSE(INTERNAL_IS_FINISH_STATE(STATE_LEGAL_LINKS));
}

TEST_F(LegalTest, StoredRuleTypeAndAgeGiveRangeAndNeededDialogs) {
    // An age of -1 means that none was given. Under consent and COPPA the range goes from 0 at age
    // 12 or below straight to 2 at 13, while under CCPA age 14 lies in the middle range 1, the one
    // row here that needs both the improve and the confirm dialog.
    const struct {
        const char* name;
        int storedType;
        int age;
        int range;
        bool improve;
        bool confirm;
        bool canChange;
    } cases[] = {
        {"stored 3 reads as no rule", 3, 20, -1, false, false, false},
        {"stored -5 reads as no rule", -5, 20, -1, false, false, false},
        {"consent, no age", 0, -1, -1, false, false, true},
        {"consent, 12", 0, 12, 0, false, false, true},
        {"consent, 13 is at the bound", 0, 13, 2, true, false, true},
        {"coppa, 13", 2, 13, 2, false, false, false},
        {"coppa, 5", 2, 5, 0, false, false, false},
        {"ccpa, no age", 1, -1, -1, false, false, true},
        {"ccpa, 12", 1, 12, 0, false, false, false},
        {"ccpa, 14", 1, 14, 1, true, true, true},
        {"ccpa, 20 was offered already", 1, 20, 2, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state in memory is reset before the new type and age are stored, so a row does not
        // answer from what the row before it left behind.
        INTERNAL_WYX_resetLegalState();
        StoreRegionType(c.storedType);
        setUserDataInt(kSaveUserAgeKey, c.age);
        BASE_Legal* rule = getBaseLegal();
        EXPECT_EQ(getCurrentTypeRegion(), c.storedType >= 0 && c.storedType <= 2 ? c.storedType : -1);
        // The range depends on the rule as well as on the age: 20 gives -1 in the two rows without
        // a rule and 2 under CCPA.
        EXPECT_EQ(Age::getAgeRange(), c.range);
        EXPECT_EQ(canChangeAdsBehaviral(), c.canChange);
        if (!rule) continue;
        EXPECT_EQ(rule->NEED_TO_SHOW_POPUP_IMPROVE(), c.improve);
        EXPECT_EQ(rule->NEED_TO_SHOW_POPUP_COMFIRM(), c.confirm);
        EXPECT_TRUE(rule->NEED_TO_SHOW_POPUP_HANDLE());
    }
}

// A CCPA adult is not offered the improve dialog by default. A retrigger arms one offer, and the
// next question about it uses that offer up.
TEST_F(LegalTest, CcpaAdultIsOfferedImproveOnceAfterARetrigger) {
    StoreRegionType(TYPE_REGION_CCPA);
    Age::setAge(20);
    BASE_Legal* rule = getBaseLegal();
    ASSERT_NE(rule, nullptr);
    EXPECT_FALSE(rule->NEED_TO_SHOW_POPUP_IMPROVE());
    // Zero marks the dialog as completed, so the 1 read after the retrigger shows that it was made
    // pending again.
    setUserDataInt("WYX_POPUP_IMPROVE_NAME", 0);
    EXPECT_TRUE(rule->RETRIGGER_NEEDED_POPUP(false));
    EXPECT_EQ(Pending(LEGAL_DIALOG_HANDLE), 0);
    EXPECT_EQ(Pending(LEGAL_DIALOG_IMPROVE), 1);
    EXPECT_TRUE(INTERNAL_haveMask(0x8000));
    // Asking has a side effect. The first call answers true and the second, with nothing changed
    // in between, answers false, so code that asks twice loses the offer.
    EXPECT_TRUE(rule->NEED_TO_SHOW_POPUP_IMPROVE());
    EXPECT_FALSE(rule->NEED_TO_SHOW_POPUP_IMPROVE());
    // Keeping the handle leaves an adult's dialogs as they were.
    EXPECT_FALSE(rule->RETRIGGER_NEEDED_POPUP(true));
}

// Each choice sends two reports. The first has result 4 for a first choice, 6 for the same choice
// again and 5 for a changed one; the second tells the choice itself, 23 for value 1 and 22 for
// value 0. The steps build on each other, so their order matters.
TEST_F(LegalTest, AdvertisingChoiceReportsFirstChangedSameAndMarksLateChanges) {
    const struct {
        int value;
        std::vector<Report> heard;
        bool lateMask;
    } steps[] = {
        {1, {{20, 4}, {20, 23}}, false},
        {1, {{20, 6}, {20, 23}}, false},
        {0, {{20, 5}, {20, 22}}, true}, // getInternetState answers 2, so the mask comes from inited ads
    };
    Ads::INTERNAL_WYX_setInitAds(true);
    for (const auto& s : steps) {
        reports.clear();
        INTERNAL_setTypeAdsTracking(static_cast<TYPE_ADS_SELECTION>(s.value), ADS_TRACKING_ADVERTISING);
        EXPECT_EQ(reports, s.heard);
        // The late mark needs a change: the first two steps leave it unset although the ads count
        // as initialised from the start.
        EXPECT_EQ(INTERNAL_haveMask(0x80000), s.lateMask);
    }
    Ads::INTERNAL_WYX_setInitAds(false);
    EXPECT_EQ(getUserDataInt("WYX_ADS_TYPE_SELECTION_0", -9), 0);
    // A restart reads the stored choice back.
    INTERNAL_WYX_resetLegalState();
    EXPECT_EQ(INTERNAL_WYX_getAdsChoose(), 0);
}

TEST_F(LegalTest, TicksAreStoredAndReportedWithTheMatchingChoice) {
    INTERNAL_setTickBox(0x1000, true, true);
    EXPECT_EQ(getUserDataInt(kAdsTickboxSelectionKey, -1), 0x1000);
    EXPECT_TRUE(Heard(21, 25));
    EXPECT_EQ(INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ANALYTICS), 1);
    reports.clear();
    // The third argument decides about the report. This repeated tick with false stays silent,
    // while the untick below with true is heard.
    INTERNAL_setTickBox(0x1000, true, false);
    EXPECT_TRUE(reports.empty());
    INTERNAL_setTickBox(0x2000, false, true);
    EXPECT_TRUE(Heard(22, 26)) << "reported even though nothing changed";
    // Unticking leaves a choice of 0, which differs from -1, the value of a kind for which nothing
    // was chosen.
    EXPECT_EQ(INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ATTRIBUTION), 0);
    INTERNAL_resetAdsChoose();
    EXPECT_FALSE(INTERNAL_WYX_containTickBox(0x1000));
    EXPECT_EQ(INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ANALYTICS), -1);
}

// The first age reports result 4 and the change to 30 reports 5, while the repeated 15 passes
// without a report or a tracking event.
TEST_F(LegalTest, EnteringAnAgeReportsAndTracksOnlyWhenItChanges) {
    std::vector<std::string> events;
    Tracking::__set_ios_callfunc_logTrackingEvent3(
        [&](Tracking::OBJECT_TRACKING, const std::string& name, const std::string& json) {
            events.push_back(name + " " + json);
            return RESULT_SUCCESS;
        });
    Age::setAge(15);
    Age::setAge(15);
    Age::setAge(30);
    // The hook writes into the local events through a reference, so it has to be removed before
    // the test returns.
    Tracking::__set_ios_callfunc_logTrackingEvent3(nullptr);
    EXPECT_EQ(reports, (std::vector<Report>{{0, 4}, {0, 5}}));
    EXPECT_EQ(events, (std::vector<std::string>{"age_gate {\"age\":\"15\"}", "age_gate {\"age\":\"30\"}"}));
    EXPECT_TRUE(INTERNAL_haveMask(0x100000));
    EXPECT_EQ(getUserDataInt(kSaveUserAgeKey, -1), 30);
    EXPECT_TRUE(Age::haveDoneAgeGate());
}

// The pause reason depends on both the flow and the dialog: confirm pauses with 1024 in flow 2 but
// with 256 in flow 1. COMPLETED has to lift the same reason that SHOWN set, or the game would stay
// paused.
TEST_F(LegalTest, ShowingADialogPausesByFlowAndTheBannerAlwaysWith256) {
    const struct {
        int flow;
        int dialog;
        uint32_t reason;
    } cases[] = {{2, LEGAL_DIALOG_CONFIRM, 1024},       {1, LEGAL_DIALOG_CONFIRM, 256},  {2, LEGAL_DIALOG_CHOOSE, 256},
                 {2, LEGAL_DIALOG_CUSTOMISE_DATA, 512}, {2, LEGAL_DIALOG_SUBMENU, 2048}, {2, LEGAL_DIALOG_HANDLE, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        App::__wyx_g_flag_pause_reason = 0;
        INTERNAL_WYX_resetLegalState();
        useConsentFlowType(c.flow);
        INTERNAL_WYX_dialogHandlerCallback(static_cast<TYPE_LEGAL_DIALOG>(c.dialog), LEGAL_EVENT_SHOWN);
        EXPECT_EQ(Paused(), c.reason);
        INTERNAL_WYX_dialogHandlerCallback(static_cast<TYPE_LEGAL_DIALOG>(c.dialog), LEGAL_EVENT_COMPLETED);
        EXPECT_EQ(Paused(), 0u);
        // Completing confirm in flow 1 marks improve as done instead of confirm. The six cases
        // thus look at six different dialogs, and none rereads a key that an earlier case checked.
        EXPECT_EQ(Pending(c.flow == 1 && c.dialog == LEGAL_DIALOG_CONFIRM ? LEGAL_DIALOG_IMPROVE : c.dialog), 0);
    }
}

TEST_F(LegalTest, RulesResetForgetsTheRuleChoicesAndConsent) {
    StoreRegionType(TYPE_REGION_CONSENT);
    ASSERT_NE(getBaseLegal(), nullptr);
    INTERNAL_setTypeAdsTracking(ADS_SELECTION_PERSONALISED, ADS_TRACKING_ALL);
    INTERNAL_finishUserConsent();
    setUserDataInt("WYX_POPUP_HANDLE_NAME", 0);
    INTERNAL_clearBaseLegal();
    // The rule above was built from the stored type alone, so null here means that the stored type
    // no longer counts either.
    EXPECT_EQ(getBaseLegal(), nullptr);
    EXPECT_EQ(getUserDataString("info/gdpr_applies", "?"), "0");
    EXPECT_EQ(INTERNAL_WYX_getTypeAdsTracking(ADS_TRACKING_ATTRIBUTION), -1);
    EXPECT_FALSE(INTERNAL_WYX_haveUserConsent());
    EXPECT_EQ(Pending(LEGAL_DIALOG_HANDLE), 1);
}

TEST_F(LegalTest, AdsConsentAndRegionReachTheAdLayerHooks) {
    std::vector<std::string> calls;
    // Both hooks append to one list, which makes their order visible: consent goes out before the
    // region each time. The list is local, so the hooks are removed again before the test ends.
    Ads::__set_ios_callfunc_setConsent([&](bool consent) { calls.push_back(consent ? "consent" : "no consent"); });
    Ads::__set_ios_callfunc_setRegionAds([&](int region) { calls.push_back("region " + std::to_string(region)); });
    INTERNAL_WYX_verifyAdsConsent();
    StoreRegionType(TYPE_REGION_CCPA);
    INTERNAL_setTypeAdsTracking(ADS_SELECTION_PERSONALISED, ADS_TRACKING_ADVERTISING);
    INTERNAL_WYX_verifyAdsConsent();
    Ads::__set_ios_callfunc_setConsent(nullptr);
    Ads::__set_ios_callfunc_setRegionAds(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"no consent", "region -1", "consent", "region 1"}));

    EXPECT_FALSE(INTERNAL_WYX_isInStateDialogLegal());
    // Set twice and cleared once: the state is a flag and not a count, so a single false ends it.
    INTERNAL_WYX_modifyStateDialogLegal(true);
    INTERNAL_WYX_modifyStateDialogLegal(true);
    EXPECT_TRUE(INTERNAL_WYX_isInStateDialogLegal());
    INTERNAL_WYX_modifyStateDialogLegal(false);
    EXPECT_FALSE(INTERNAL_WYX_isInStateDialogLegal());
    setCallBackUseSpecificString([] { return std::string("Game paragraph"); });
    EXPECT_EQ(INTERNAL_WYX_legalGetSpecificString(), "Game paragraph");
    EXPECT_TRUE(__c_is_enough_age());
}

// ---- Whole flows through the dialogs ----------------------------------------------------

struct LegalStep {
    // The kind decides which fields count. Show takes dialog and uses action as the event,
    // TapButton takes title alone, and TickBox uses action as the tag of the box.
    enum Kind { Show, TapButton, TickBox } kind;
    int dialog = 0;
    int action = 0;
    std::string title;
};
LegalStep ShowDialog(int dialog, int action) { return {LegalStep::Show, dialog, action, ""}; }
LegalStep TapOn(const std::string& title) { return {LegalStep::TapButton, 0, 0, title}; }
LegalStep Tick(int tag) { return {LegalStep::TickBox, 0, tag, ""}; }

// In the first row improve is shown, Yes opens confirm, and CONFIRM closes it with choice 0.
// Confirm is then completed while improve stays pending, and no pause reason is left, so the one
// that came with improve has to be lifted as well.
TEST_F(LegalTest, FlowsEndWithTheDialogsShownAndThePauseReasonsLeft) {
    const struct {
        const char* name;
        int storedType;
        int age;
        int flow;
        std::vector<LegalStep> steps;
        int onScreen;
        // Left at 0 except in the two rows that end with a back button, where improve (256) or the
        // data dialog (512) is open again.
        uint32_t paused;
        int choice;
        // Indexed by dialog number, 1 for pending and 0 for completed, so {1, 0, 1, 1, 1, 1} means
        // that improve alone was completed.
        std::vector<int> pending; // HANDLE .. SUBMENU
    } cases[] = {
        {"ccpa 14: Yes goes to the confirmation, whose answer lifts the improve pause",
         1,
         14,
         2,
         {ShowDialog(1, 1), TapOn("Yes"), TapOn("CONFIRM")},
         -1,
         0,
         0,
         {1, 1, 0, 1, 1, 1}},
        {"ccpa 20: Yes chooses personalised ads at once",
         1,
         20,
         2,
         {ShowDialog(1, 1), TapOn("Yes")},
         -1,
         0,
         1,
         {1, 0, 1, 1, 1, 1}},
        {"consent 20: No chooses generic ads", 0, 20, 2, {ShowDialog(1, 1), TapOn("No")}, -1, 0, 0, {1, 0, 1, 1, 1, 1}},
        {"no rule: Yes chooses personalised ads",
         7,
         -1,
         2,
         {ShowDialog(1, 1), TapOn("Yes")},
         -1,
         0,
         1,
         {1, 0, 1, 1, 1, 1}},
        {"flow 1 consent: No leads to the choice, confirmed personalised",
         0,
         20,
         1,
         {ShowDialog(1, 1), TapOn("No"), TapOn("Confirm")},
         -1,
         0,
         1,
         {1, 0, 1, 1, 1, 1}},
        {"flow 1: the choice's back returns to improve, still paused",
         0,
         20,
         1,
         {ShowDialog(1, 1), TapOn("No"), TapOn("BACK")},
         1,
         256,
         -1,
         {1, 1, 1, 1, 1, 1}},
        {"coppa 10: ticking advertising and NEXT applies the tick",
         2,
         10,
         2,
         {ShowDialog(4, 1), Tick(0x800), TapOn("NEXT")},
         -1,
         0,
         1,
         {1, 1, 1, 1, 0, 1}},
        {"ccpa 14: data then confirmation then back shows the data again",
         1,
         14,
         2,
         {ShowDialog(4, 1), Tick(0x800), TapOn("NEXT"), TapOn("BACK")},
         4,
         512,
         -1,
         {1, 1, 0, 1, 0, 1}},
        {"ccpa 14: data confirmed applies the ticks",
         1,
         14,
         2,
         {ShowDialog(4, 1), Tick(0x800), TapOn("NEXT"), TapOn("CONFIRM")},
         -1,
         0,
         1,
         {1, 1, 0, 1, 0, 1}},
        {"terms update agreed", 0, 20, 2, {ShowDialog(0, 0), TapOn("I agree")}, -1, 0, -1, {0, 1, 1, 1, 1, 1}},
        {"support menu: customise re-arms the consent dialogs",
         0,
         20,
         2,
         {ShowDialog(5, 1), TapOn("Customise Data Collection")},
         -1,
         0,
         -1,
         {0, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the row's type, age and flow are set, as it would otherwise wipe
        // what the row has just put in place.
        ResetLegal();
        App::__wyx_g_flag_pause_reason = 0;
        zvp::UserDefaults::Reload();
        // An absent key reads as pending or as no choice. Without the removal, a completion stored
        // by one row would show as a 0 in the pending list of the next.
        for (const char* key : {"WYX_POPUP_HANDLE_NAME", "WYX_POPUP_IMPROVE_NAME", "WYX_POPUP_CONFIRM_NAME",
                                "WYX_POPUP_CHOOSE_NAME", "WYX_POPUP_CUSTOMISE_DATA_NAME", "WYX_POPUP_SUBMENU_NAME",
                                "WYX_ADS_TYPE_SELECTION_0", "WYX_ADS_TICKBOX_SELECTION"})
            zvp::UserDefaults::RemoveObject(key);
        setCallBackLegalAge(nullptr);
        StoreRegionType(c.storedType);
        setUserDataInt(kSaveUserAgeKey, c.age);
        useConsentFlowType(c.flow);
        for (const LegalStep& s : c.steps) {
            switch (s.kind) {
            case LegalStep::Show:
                INTERNAL_ON_SHOW_LEGAL_DIALOG(static_cast<TYPE_LEGAL_DIALOG>(s.dialog),
                                              static_cast<TYPE_LEGAL_DIALOG_EVENT>(s.action));
                Settle();
                // A failed ASSERT leaves the whole test, so the rows after the failing one do not
                // run.
                ASSERT_EQ(OnScreen(), s.dialog);
                break;
            case LegalStep::TapButton: ASSERT_TRUE(Tap(s.title)) << s.title; break;
            case LegalStep::TickBox: {
                auto box = Tagged<WyxCheckbox>(s.action);
                ASSERT_NE(box, nullptr);
                // The touch changes the box but makes no choice yet. In the row that ends with
                // BACK the choice is still -1 in spite of the tick, and in the COPPA row it
                // becomes 1 with NEXT.
                box->beginTrackingWithTouch();
                break;
            }
            }
        }
        EXPECT_EQ(OnScreen(), c.onScreen);
        EXPECT_EQ(Paused(), c.paused);
        EXPECT_EQ(INTERNAL_WYX_getAdsChoose(), c.choice);
        std::vector<int> pending;
        for (int d = 0; d < kLegalDialogCount; ++d) pending.push_back(Pending(d));
        EXPECT_EQ(pending, c.pending);
    }
}

} // namespace
