// Consent and legal dialogs: opening and closing, the switches and check boxes through the
// stand-in views, the stored ticks shown again, link taps and page buttons, the support
// menu's badge, and the IAB TCF values with near-miss vendor ids.
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/UserData.h"
#include "platform/uikit/Application.h"
#include "platform/time/HostClock.h"
#include "tests/framework/services/LegalTestSupport.h"

namespace {

using namespace WyxExtension;
using namespace WyxExtension::Legal;
using zvtest::LegalTest;

// Shows the dialog through the public call, then runs the main queue until it is empty. Each pass
// begins a new frame before draining, so a block queued by another block gets a later pass. The
// limit of 20 keeps a block that requeues itself from hanging the test.
void ShowAndSettle(int dialog, int action) {
    IOS_AgeLegal_showDialog(dialog, action);
    for (int i = 0; i < 20 && zvp::MainQueue::PendingCount() > 0; ++i) {
        zvp::HostClock::BeginFrame();
        zvp::MainQueue::Drain();
    }
}

TEST_F(LegalTest, ADialogOpenedTwiceIsRefusedAndReportsNothing) {
    ShowAndSettle(LEGAL_DIALOG_IMPROVE, 1);
    EXPECT_EQ(OnScreen(), LEGAL_DIALOG_IMPROVE);
    // Exact equality on the whole list: one successful opening gives one report, state 15 with
    // result 7, and nothing else.
    EXPECT_EQ(reports, (std::vector<Report>{{15, 7}}));
    EXPECT_EQ(Paused(), 256u);
    // The same dialog is still on screen, so this second request must be refused. The list stays
    // at one report, which shows that the refusal is logged but not reported, and the check of the
    // superview below shows that the first view stays attached.
    ShowAndSettle(LEGAL_DIALOG_IMPROVE, 1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(
        Logged("WyxExtension ERROR : [IOS LEGAL AGE] ERROR : cannot open dialog due "
               "_m_current_dialog_layout = dialog  \n"));
    EXPECT_EQ(ShownView()->Superview(), App::INTERNAL_IOS_getRootView());

    // Unknown numbers, and closing with nothing on screen, are logged and ignored.
    Dialogs()->onShowLegalDialog(9, 1);
    EXPECT_TRUE(Logged("onShowLegalDialog : type is not handle"));
    // Empties the screen and also lets go of the built dialog. The close that follows therefore
    // has nothing to act on and answers -1.
    Dialogs()->clearAll();
    EXPECT_EQ(OnScreen(), -1);
    EXPECT_EQ(Dialogs()->m_improve_ads_dialog, nullptr) << "a dialog on screen is dropped";
    EXPECT_EQ(Dialogs()->onCloseCurrentDialog(), -1);
    EXPECT_TRUE(Logged("cannot close dialog due _m_current_dialog_layout = NOT_SET"));
}

TEST_F(LegalTest, WithoutARootViewADialogIsRefusedAndReportsNothing) {
    // With no game view to show it on, a dialog would pause the game behind nothing to answer.
    App::__wyx_ios_game_view_controller.reset();
    ASSERT_EQ(App::INTERNAL_IOS_getRootView(), nullptr);
    // The inner call is checked first for its own answer, -1. The full route through the queue
    // comes after it and has to end the same way, with no report and a pause value of 0 where a
    // successful opening gives 256.
    EXPECT_EQ(Dialogs()->onOpenDialog(LEGAL_DIALOG_IMPROVE), -1);
    ShowAndSettle(LEGAL_DIALOG_IMPROVE, 1);
    EXPECT_EQ(OnScreen(), -1);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Paused(), 0u);
    EXPECT_TRUE(Logged("WyxExtension ERROR : [IOS LEGAL AGE] ERROR : onOpenDialog 1 , succeed = false \n"));
}

TEST_F(LegalTest, DialogTextsTakeTheAlignmentOfTheirStyle) {
    constexpr int kCentre = 1, kJustified = 3, kNatural = 4;
    const struct {
        int flow;
        int dialog;
        const char* startsWith; // or, after "*", a text found anywhere (the game's name comes first)
        int alignment;
    } cases[] = {
        {2, LEGAL_DIALOG_IMPROVE, "Do you want to improve", kCentre},
        {2, LEGAL_DIALOG_IMPROVE, "* is supported by advertising", kJustified},
        {2, LEGAL_DIALOG_HANDLE, "Our Terms of Use is the agreement", kJustified},
        {2, LEGAL_DIALOG_HANDLE, "Terms of Use", kCentre},
        {1, LEGAL_DIALOG_HANDLE, "During your gameplay", kCentre}, // the body style, centred here
        {1, LEGAL_DIALOG_HANDLE, "If you would like more information", kCentre},
        {2, LEGAL_DIALOG_CHOOSE, "Generic ads", kNatural},
        {2, LEGAL_DIALOG_SUBMENU, "Support", kCentre},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startsWith);
        // The flow has to be chosen before the dialog is built, because the same dialog number
        // carries different texts in each flow: LEGAL_DIALOG_HANDLE appears in the table under
        // both 1 and 2.
        useConsentFlowType(c.flow);
        ShowAndSettle(c.dialog, 1);
        auto view = ShownView();
        ASSERT_NE(view, nullptr);
        const std::string wanted = c.startsWith;
        auto text = Find<WyxUITextView>(*view, [&](const WyxUITextView& t) {
            const std::string& body = t.AttributedText().text;
            // Without a star the text must begin with the wanted words, as rfind from position 0
            // can match only there: "Terms of Use" does not pick "Our Terms of Use is the
            // agreement". With a star, substr(1) drops only the star, so the search is for " is
            // supported by advertising" with its leading space.
            return wanted[0] == '*' ? body.find(wanted.substr(1)) != std::string::npos : body.rfind(wanted, 0) == 0;
        });
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textAlignment, c.alignment);
        // Needed between rows: a dialog left on screen would make the next opening be refused, and
        // a built one could carry the previous flow's texts.
        Dialogs()->clearAll();
    }
}

TEST_F(LegalTest, TheTermsUpdateShowsTheNoticeAsWritten) {
    // The longest notice, with its double space and typographic quotes, reaches the flow-2
    // terms dialog unchanged.
    ShowAndSettle(LEGAL_DIALOG_HANDLE, 1);
    auto view = ShownView();
    ASSERT_NE(view, nullptr);
    const std::string notice =
        "Our Terms of Use is the agreement between you and us that applies when you play this game.  We have "
        "updated this agreement to make changes to how disputes are resolved, including disputes that have already "
        "arisen. Please review those changes and the entire agreement at the link below before clicking the "
        "\xE2\x80\x9CI agree\xE2\x80\x9D button. IF YOU DO NOT AGREE TO ANY PART OF THE TERMS OF USE, PLEASE DO NOT "
        "PLAY THE GAME.";
    // Compares the whole text byte for byte, not just its beginning, so a collapsed double space
    // or a converted quote makes the search come back null.
    EXPECT_NE(Find<WyxUITextView>(*view, [&](const WyxUITextView& t) { return t.AttributedText().text == notice; }),
              nullptr);
    EXPECT_NE(Find<WyxButton>(*view, [](const WyxButton& b) { return b.Title() == "I agree"; }), nullptr);
}

TEST_F(LegalTest, TheConfirmationOfFlowTwoAnswersTheReopenAction) {
    ShowAndSettle(LEGAL_DIALOG_CONFIRM, 4);
    EXPECT_EQ(OnScreen(), LEGAL_DIALOG_CONFIRM);
    // With the dialog already built, asking for its controller must give the very object kept in
    // the flow-2 member.
    EXPECT_EQ(Dialogs()->controllerFor(LEGAL_DIALOG_CONFIRM, true), Dialogs()->m_improve_ads_confirm_dialog_1);
    EXPECT_EQ(reports, (std::vector<Report>{{17, 9}}));
    // Other actions only build it.
    ASSERT_TRUE(Tap("BACK"));
    EXPECT_EQ(OnScreen(), LEGAL_DIALOG_CUSTOMISE_DATA);
    Dialogs()->clearAll();
    // Action 0 builds the dialog without showing it. The screen was cleared just before, so -1
    // here means that this request put nothing up, while the member pointer shows that the
    // building took place.
    ShowAndSettle(LEGAL_DIALOG_IMPROVE, 0);
    EXPECT_EQ(OnScreen(), -1);
    EXPECT_NE(Dialogs()->m_improve_ads_dialog, nullptr);
}

TEST_F(LegalTest, ChooseOpensPersonalisedAndItsSwitchesStayOpposite) {
    useConsentFlowType(1);
    ShowAndSettle(LEGAL_DIALOG_CHOOSE, 1);
    auto d = Dialogs();
    ASSERT_NE(d->m_choose_ads_type_generic, nullptr);
    EXPECT_TRUE(d->m_choose_ads_type_behavious->isOn());
    EXPECT_FALSE(d->m_choose_ads_type_generic->isOn());

    // Each toggle is made on one switch and checked through the other or through the selection
    // flag. Generic on turns personalised off, generic off brings personalised back, and
    // personalised off turns generic on, so one of the two is on after every step.
    d->m_choose_ads_type_generic->toggle();
    EXPECT_FALSE(d->m_select_behavious_ads);
    EXPECT_FALSE(d->m_choose_ads_type_behavious->isOn());
    d->m_choose_ads_type_generic->toggle();
    EXPECT_TRUE(d->m_select_behavious_ads);
    d->m_choose_ads_type_behavious->toggle();
    EXPECT_FALSE(d->m_select_behavious_ads);
    EXPECT_TRUE(d->m_choose_ads_type_generic->isOn());

    ASSERT_TRUE(Tap("Confirm"));
    // The last toggle left generic selected, and Confirm is what turns that selection into the
    // stored choice read here.
    EXPECT_EQ(INTERNAL_WYX_getAdsChoose(), 0) << "generic chosen: event 0x212";
    // Opened again: personalised, whatever was chosen before.
    ShowAndSettle(LEGAL_DIALOG_CHOOSE, 1);
    EXPECT_TRUE(d->m_select_behavious_ads);
    EXPECT_TRUE(d->m_choose_ads_type_behavious->isOn());
    EXPECT_FALSE(d->m_choose_ads_type_generic->isOn());
}

TEST_F(LegalTest, StoredTicksAreShownOnTheControlsThatSubmitThem) {
    for (bool checkBoxes : {true, false}) {
        SCOPED_TRACE(checkBoxes ? "check boxes" : "switches");
        // Both passes need a fresh start, since the kind of control is settled when the dialog is
        // built and the first pass leaves 0x800 ticked.
        ResetLegal();
        StoreRegionType(TYPE_REGION_COPPA);
        INTERNAL_setTickBox(0x800, false, false);
        INTERNAL_setTickBox(0x1000, false, false);
        // Must come before the first build below. It decides whether the ticks appear as check
        // boxes or switches, and the null lookups further down prove that the other kind is not
        // created as well.
        Dialogs()->m_use_check_box = checkBoxes;
        // Built with nothing ticked, then the ticks change while it is off screen.
        IOS_AgeLegal_showDialog(LEGAL_DIALOG_CUSTOMISE_DATA, 0);
        Settle();
        INTERNAL_setTickBox(0x1000, true, false);
        ShowAndSettle(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
        ASSERT_EQ(OnScreen(), LEGAL_DIALOG_CUSTOMISE_DATA);
        // The dialog keeps its selection as a bit mask, which has to be refreshed from the stored
        // ticks on showing. The build saw neither tick, so a mask kept from then would be 0 and
        // not 0x1000.
        EXPECT_EQ(Dialogs()->m_flag_selected_data_collection, 0x1000);
        if (checkBoxes) {
            EXPECT_TRUE(Tagged<WyxCheckbox>(0x1000)->checked());
            EXPECT_FALSE(Tagged<WyxCheckbox>(0x800)->checked());
            EXPECT_EQ(Tagged<WyxSwitch>(0x800), nullptr);
            Tagged<WyxCheckbox>(0x1000)->beginTrackingWithTouch();
            Tagged<WyxCheckbox>(0x800)->beginTrackingWithTouch();
        } else {
            EXPECT_TRUE(Tagged<WyxSwitch>(0x1000)->isOn());
            EXPECT_FALSE(Tagged<WyxSwitch>(0x800)->isOn());
            EXPECT_EQ(Tagged<WyxCheckbox>(0x800), nullptr);
            // Flips both controls: 0x1000 goes off and 0x800 comes on, so the mask moves from
            // 0x1000 to 0x800. Starting from opposite states checks setting and clearing a bit in
            // one go.
            Tagged<WyxSwitch>(0x1000)->toggle();
            Tagged<WyxSwitch>(0x800)->toggle();
        }
        EXPECT_EQ(Dialogs()->m_flag_selected_data_collection, 0x800);
        EXPECT_EQ(Tagged<WyxCheckbox>(0x2000), nullptr) << "attribution is not offered";
        // Only the mask has been checked so far. After NEXT the stored ticks must agree with it,
        // and the game must no longer be paused.
        ASSERT_TRUE(Tap("NEXT"));
        EXPECT_TRUE(INTERNAL_WYX_containTickBox(0x800));
        EXPECT_FALSE(INTERNAL_WYX_containTickBox(0x1000));
        EXPECT_EQ(Paused(), 0u);
    }
}

TEST_F(LegalTest, TheConsentRegimeHasNoDataDialogOfItsOwn) {
    StoreRegionType(TYPE_REGION_CONSENT);
    ShowAndSettle(LEGAL_DIALOG_HANDLE, 0);
    EXPECT_TRUE(Dialogs()->m_isInitConsentFlow);
    ASSERT_TRUE(Tap("I agree"));
    // Under this regime the request ends the consent flow rather than showing anything: the flag
    // set earlier drops, and the dialog is not even built, unlike the same request under COPPA in
    // the test above.
    ShowAndSettle(LEGAL_DIALOG_CUSTOMISE_DATA, 1);
    EXPECT_EQ(OnScreen(), -1);
    EXPECT_FALSE(Dialogs()->m_isInitConsentFlow);
    EXPECT_EQ(Dialogs()->m_customise_data_dialog, nullptr);
}

TEST_F(LegalTest, LinkTapsAndPageButtonsOpenOnlySecureLinks) {
    zvp::UIApplicationShared::ClearOpenedURLs();
    const std::string terms = getKavoWebsite(KAVO_WEBSITES_TERM);
    const std::string privacy = getKavoWebsite(KAVO_WEBSITES_PRIVACY);
    // False tells the text view not to open the link itself, because the dialogs have already
    // passed the real address to the opener. For an ordinary address the answer is true and the
    // dialogs open nothing, so the list below holds just the two pages.
    EXPECT_FALSE(Dialogs()->textViewShouldInteractWithURL(kTermsLinkMarker));
    EXPECT_FALSE(Dialogs()->textViewShouldInteractWithURL(kPrivacyLinkMarker));
    EXPECT_TRUE(Dialogs()->textViewShouldInteractWithURL("https://elsewhere.test/"));
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(), (std::vector<std::string>{terms, privacy}));

    // A stored link that is not https with a host never reaches the opener.
    for (const char* bad : {"http://legal.test/t", "https:///etc/passwd", "file:///etc/passwd", "x; rm -rf ~"}) {
        SCOPED_TRACE(bad);
        setKavoWebsite(KAVO_WEBSITES_TERM, bad, false);
        zvp::UIApplicationShared::ClearOpenedURLs();
        // The answer stays false for a refused link too, so the text view does not try the marker
        // address on its own.
        EXPECT_FALSE(Dialogs()->textViewShouldInteractWithURL(kTermsLinkMarker));
        EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
    }
    INTERNAL_WYX_resetKavoWebsites();

    // The support menu's page buttons go the same way, and do not close the menu.
    zvp::UIApplicationShared::ClearOpenedURLs();
    ShowAndSettle(LEGAL_DIALOG_SUBMENU, 1);
    ASSERT_TRUE(Tap("Privacy Policy"));
    EXPECT_EQ(OnScreen(), LEGAL_DIALOG_SUBMENU);
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(), (std::vector<std::string>{privacy}));
}

TEST_F(LegalTest, TheSupportMenuBadgeChangesOnlyWhileTheMenuIsShown) {
    StoreRegionType(TYPE_REGION_COPPA);
    // Sent while no menu is up. It must neither open the menu nor be remembered, which is why the
    // badge is still hidden once the menu appears.
    INTERNAL_WYX_triggerNotifySubmenu(true);
    Settle();
    EXPECT_EQ(OnScreen(), -1);
    ShowAndSettle(LEGAL_DIALOG_SUBMENU, 1);
    // Fetched once and used through all the changes below, so they must reach this same view. A
    // menu that rebuilt its badge would leave this pointer showing the old state.
    auto badge = Tagged<WyxImageView>(10);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->IsHidden());
    INTERNAL_WYX_triggerNotifySubmenu(true);
    Settle();
    EXPECT_FALSE(badge->IsHidden());
    INTERNAL_WYX_triggerNotifySubmenu(false);
    Settle();
    EXPECT_TRUE(badge->IsHidden());
    // COPPA cannot change the ads: "License" alone closes the menu.
    EXPECT_FALSE(Tap("Customise Data Collection"));
    ASSERT_TRUE(Tap("License"));
    EXPECT_EQ(OnScreen(), -1);
    EXPECT_EQ(Paused(), 0u);
    EXPECT_TRUE(INTERNAL_haveMask(0x40000));
}

TEST_F(LegalTest, CheckBoxDrawsItsStateAndTakesNoTouchWhenDisabled) {
    auto box = WyxCheckbox::initWithPoint({50, 60});
    // The point is the centre, not the corner: with a side of 36, x is 50 - 18 = 32 and y is 60 -
    // 18 = 42.
    EXPECT_EQ(box->Frame(), zvp::Rect(32, 42, 36, 36));
    EXPECT_EQ(box->drawnImage(), "uicheckbox_unchecked.png");
    int changes = 0;
    // The check box announces a change with the same event value as the switch, so a handler can
    // be attached to either in the same way.
    box->AddTarget(WyxSwitch::kControlEventValueChanged, [&](wyxui::Button&) { ++changes; });
    // The state flips as soon as the touch begins, with no wait for its end, and the handler is
    // called once for it.
    EXPECT_TRUE(box->beginTrackingWithTouch());
    EXPECT_TRUE(box->checked());
    EXPECT_EQ(box->drawnImage(), "uicheckbox_checked.png");
    EXPECT_EQ(changes, 1);
    box->setDisabled(true);
    EXPECT_FALSE(box->IsUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(box->Alpha(), 0.7);
}

TEST_F(LegalTest, TcfConsentNeedsOurWholeVendorIdAndThePurposes) {
    // One digit for each purpose, counted from 1: the third digit answers for purpose 3 and the
    // tenth for purpose 10.
    const std::string allConsent = "1111111111";
    const std::string noLI = "0000000000";
    // The additional string is read as version, vendor ids split by dots, and a disclosed part,
    // with tildes between them. The id 2878 counts only as a whole entry of the middle part, so
    // 12878 and 28781 fail. In the last two rows the consent string has nine digits, so purpose 10
    // is not covered there and depends on the tenth digit of the other string.
    const struct {
        const char* name;
        const char* additional; // null: absent
        std::string consent;
        std::string li;
        bool answer;
    } cases[] = {
        {"version 2 with our id", "2~1.2878.35~dv.", allConsent, noLI, true},
        {"version 1 with our id alone", "1~2878", allConsent, noLI, true},
        {"our id inside a longer id", "2~12878~dv.", allConsent, noLI, false},
        {"a longer id starting with ours", "2~28781.3~dv.", allConsent, noLI, false},
        {"our id in the disclosed part only", "2~1.3~dv.2878", allConsent, noLI, false},
        {"another version", "3~2878", allConsent, noLI, false},
        {"no parts", "2", allConsent, noLI, false},
        {"absent", nullptr, allConsent, noLI, false},
        {"no legitimate interests", "2~2878", allConsent, "", false},
        {"purpose 3 refused", "2~2878", "1101111111", noLI, false},
        {"purpose 10 only by legitimate interest", "2~2878", "111111111", "0000000001", true},
        {"purpose 10 by neither", "2~2878", "111111111", noLI, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that the row with a null pointer really tests an absent key and not the
        // string left by the row before it.
        zvp::UserDefaults::RemoveObject("IABTCF_AddtlConsent");
        if (c.additional) zvp::UserDefaults::SetString("IABTCF_AddtlConsent", c.additional);
        zvp::UserDefaults::SetString("IABTCF_PurposeConsents", c.consent);
        zvp::UserDefaults::SetString("IABTCF_PurposeLegitimateInterests", c.li);
        EXPECT_EQ(Dialogs()->canShowPersonalizedAds(), c.answer);
        Dialogs()->onConsentCheck();
        // 0x3800 is 0x800 + 0x1000 + 0x2000, so a yes ticks all three at once. Rows answering no
        // follow rows answering yes, which also proves that old ticks are cleared.
        EXPECT_EQ(Dialogs()->m_flag_selected_data_collection, c.answer ? 0x3800 : 0);
    }
    // Positions start at 1 and end at the string's length: 10 is the last valid one here, 11 lies
    // past the end and 0 comes before the start. Both outside positions read as not granted.
    EXPECT_FALSE(Wyx_IOS_Age_Legal::hasAttribute("1111111111", 11));
    EXPECT_TRUE(Wyx_IOS_Age_Legal::hasAttribute("1111111111", 10));
    EXPECT_FALSE(Wyx_IOS_Age_Legal::hasAttribute("1", 0));
}

TEST_F(LegalTest, YearsAgoCountsCalendarYearsOnTheHostClock) {
    zvp::HostClock::SetFixedStep(true);
    zvp::HostClock::SetDateOrigin(1700000000.0); // 2023-11-14 22:13:20 UTC
    const time_t now = static_cast<time_t>(zvp::HostClock::UnixTime());
    EXPECT_EQ(NSDate_yearsAgo(0), now);
    // 13 * 365 = 4745 days, and the three leap days make 4748. Counting 13 years of 365 days alone
    // would land three days late.
    EXPECT_EQ(NSDate_yearsAgo(13), now - static_cast<time_t>(4748) * 86400); // 13 years, 3 leap days (2012, 2016, 2020)
    std::tm a{}, b{};
    const time_t then = NSDate_yearsAgo(13);
    gmtime_r(&now, &a);
    gmtime_r(&then, &b);
    EXPECT_EQ(a.tm_year - b.tm_year, 13);

    // The calendar's date n years back: the same day and time, but 29 February in a year
    // without one is the 28th.
    const struct {
        double now;
        unsigned years;
        const char* expected; // year-month-day hour:minute:second, UTC
    } dates[] = {
        {1709210096.0, 1, "2023-02-28 12:34:56"}, // from 2024-02-29 12:34:56
        {1709210096.0, 3, "2021-02-28 12:34:56"},   {1709210096.0, 4, "2020-02-29 12:34:56"},
        {1709210096.0, 124, "1900-02-28 12:34:56"}, // a century year is not leap...
        {951825600.0, 400, "1600-02-29 12:00:00"},  // ...unless it divides by 400 (from 2000-02-29)
        {1709296496.0, 1, "2023-03-01 12:34:56"},   // 1 March stays 1 March
    };
    for (const auto& d : dates) {
        zvp::HostClock::SetDateOrigin(d.now);
        const time_t t = NSDate_yearsAgo(d.years);
        std::tm parts{};
        gmtime_r(&t, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
        EXPECT_STREQ(text, d.expected) << d.now << " - " << d.years << " years";
    }
    // The clock is shared by the whole process. The checks above are all of the kind that carries
    // on after a failure, so this line is reached even then. An ASSERT added above it could leave
    // the fixed date in place for later tests.
    zvp::HostClock::Reset();
}

} // namespace
