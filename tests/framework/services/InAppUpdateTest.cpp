// In-app update: version comparison, the new-mode JSON rule and the old-mode key-value rule
// with what each keeps in the user defaults, malformed rules from outside, and the dialog's
// forms, texts, layout, pause and store page.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/PlatformUtils.h"
#include "framework/core/Texts.h"
#include "framework/core/WyxUIKit.h"
#include "framework/services/InAppUpdate.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/foundation/Paths.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/Screen.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace WyxExtension::IAU;
using WyxExtension::App;

// The rules live in global variables and in the user defaults, so each test starts with its own
// settings directory, cleared variables and a fixed running version, and gives the saved values
// back afterwards.
class IAUTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        zvp::UserDefaults::SetSettingsDir(temp_.Path());
        // Must follow the change of directory: the reload drops what was read from the earlier
        // one, so each test begins with nothing stored.
        zvp::UserDefaults::Reload();
        INTERNAL_resetIAU();
        zvp::StoreProductViewController::Reset();
        savedVersion_ = WyxExtension::__wyx_ios_get_version_name;
        savedName_ = WyxExtension::__wyx_ios_game_name;
        // The running version that every JSON rule below is matched against. Changing it changes
        // which ranges match.
        WyxExtension::__wyx_ios_get_version_name = "1.5";
        WyxExtension::__wyx_ios_game_name = "Zipvane";
    }
    void TearDown() override {
        INTERNAL_resetIAU();
        zvp::StoreProductViewController::Reset();
        // The dialog tests install this callback; clearing it here covers them all.
        WyxExtension::String::setCallbackGetID(nullptr);
        WyxExtension::__wyx_ios_get_version_name = savedVersion_;
        WyxExtension::__wyx_ios_game_name = savedName_;
        zvp::UserDefaults::SetSettingsDir("");
        zvp::UserDefaults::Reload();
        FrameworkTest::TearDown();
    }

    // Tells a stored 0 from a missing value, which reading the integer alone cannot do, as a
    // missing integer reads as 0.
    static bool Stored(const char* key) { return zvp::UserDefaults::HasObject(key); }

    zvtest::TempDir temp_;
    std::string savedVersion_;
    std::string savedName_;
};

// The result is 0 for equal, 1 when a is newer and 2 when b is newer. Parts are compared as
// numbers from the left: for "1.4.2" and "1.10" the second parts decide, 4 being less than 10.
// Length counts only when all shared parts are equal, so "1.2" is older than "1.2.0" but "0.1" is
// newer than "0.0.0".
TEST_F(IAUTest, VersionComparison) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.4.2", "1.10", 2},
        {"2.0", "2.0", 0},
        {"3.1", "inf", 2},
        {"0.1", "0.0.0", 1},
        {"1.2", "1.2.0", 2},
        {"1.2.0", "1.2", 1},
        {"1.10", "1.9", 1},
        {"1a.2", "1.2", 0},                        // parts read as atoi reads them
        {"1..2", "1.0.2", 0},                      // an empty part reads as 0
        {"inf", "9.9", 2},                         // only b is tested for the words; "inf" as a reads 0
        {"99999999999999999999", "2147483647", 0}, // clamped, not overflowed
        {"1.99999999999999999999", "1.5", 1},
        {"-99999999999999999999", "0", 2},
        {"", "1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(INTERNAL_compare2version(c.a, c.b), c.expected);
    }
}

// Ranges include both ends, so version 1.5 fits "to 1.5" as well as "from 1.5". A missing "from"
// becomes "0.0.0", a missing "to" becomes "inf", and a missing "force" leaves -1. The list is read
// in order: in the first-match case the range up to 1.0 is passed over, the one from 1.1 is taken
// and the last is not used.
TEST_F(IAUTest, JsonRuleMatchesTheRunningVersion) {
    struct Case {
        const char* name;
        const char* json;
        bool matches;
        const char* from;
        const char* to;
        int flag;
    };
    const Case cases[] = {
        {"range up to this version", R"({"versions":[{"from":"1.0","to":"1.5","force":1}]})", true, "1.0", "1.5", 1},
        {"only an older to", R"({"versions":[{"to":"1.4"}]})", false, "", "", -1},
        {"defaults cover every version", R"({"versions":[{"force":2}]})", true, "0.0.0", "inf", 2},
        {"no force keeps the unset flag", R"({"versions":[{"from":"1.5"}]})", true, "1.5", "inf", -1},
        {"first match wins", R"({"versions":[{"to":"1.0","force":1},{"from":"1.1","force":2},{"force":1}]})", true,
         "1.1", "inf", 2},
        {"newer than every range", R"({"versions":[{"from":"1.6"},{"to":"1.4.9"}]})", false, "", "", -1},
        {"empty list", R"({"versions":[]})", false, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INTERNAL_resetIAU();
        // The intake below runs without overwriting, so a rule stored by the previous case would
        // be kept in place of the one under test.
        zvp::UserDefaults::RemoveObject(kKeyVersionFrom);
        zvp::UserDefaults::RemoveObject(kKeyVersionTo);
        zvp::UserDefaults::RemoveObject(kKeyValidFlag);
        // Set beforehand so that its clearing can be seen. A match allows the dialog to be
        // triggered again; a rule that does not match leaves the mark alone.
        __wyx_internal_have_trigger_iau = true;
        EXPECT_EQ(INTERNAL_onReceiveIAUJSONConfig(false, c.json), c.matches);
        EXPECT_EQ(__wyx_internal_version_valid_from, c.from);
        EXPECT_EQ(__wyx_internal_version_valid_to, c.to);
        EXPECT_EQ(__wyx_internal_flag_valid_update, c.flag);
        EXPECT_EQ(__wyx_internal_have_trigger_iau, !c.matches);
        EXPECT_EQ(Stored(kKeyVersionFrom), c.matches);
        if (c.matches) {
            // The fallback "?" equals none of the expected versions, so a missing value cannot
            // pass for a stored one.
            EXPECT_EQ(zvp::UserDefaults::StringForKey(kKeyVersionFrom).value_or("?"), c.from);
            EXPECT_EQ(zvp::UserDefaults::StringForKey(kKeyVersionTo).value_or("?"), c.to);
            EXPECT_EQ(zvp::UserDefaults::IntegerForKey(kKeyValidFlag), c.flag);
        }
    }
}

TEST_F(IAUTest, MalformedRulesAreRejectedAndStoreNothing) {
    // A parser that calls itself for each bracket could run out of stack on 100000 of them. The
    // second form hides the same nesting in a field, where a check of the outermost level alone
    // would miss it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepInside = R"({"versions":[{"from":)" + deep + "}]}";
    // The whole document is checked before anything is taken from it: in "bad element after a
    // match" the first range fits, yet the later number in "to" rejects it all. The last case
    // gives its length, 15 characters of JSON, the zero byte and 4 more, because a string built
    // from the literal alone would end at the zero.
    const struct {
        const char* name;
        std::string json;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "versions: 1.0"},
        {"truncated", R"({"versions":[{"from":"1.0")"},
        {"not an object", R"([{"from":"1.0"}])"},
        {"no versions", R"({"version":[]})"},
        {"versions not an array", R"({"versions":{"from":"1.0"}})"},
        {"from not a string", R"({"versions":[{"from":1.0}]})"},
        {"to not a string", R"({"versions":[{"to":null}]})"},
        {"force not an integer", R"({"versions":[{"force":"1"}]})"},
        {"force a fraction", R"({"versions":[{"force":1.5}]})"},
        {"force beyond int", R"({"versions":[{"force":99999999999}]})"},
        {"element not an object", R"({"versions":["1.0"]})"},
        {"bad element after a match", R"({"versions":[{"force":1},{"to":5}]})"},
        {"nested a hundred thousand deep", deep},
        {"deep value inside a range", deepInside},
        {"embedded zero byte", std::string("{\"versions\":[]}\0junk", 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        INTERNAL_resetIAU();
        __wyx_internal_have_trigger_iau = true;
        // Overwriting is asked for, so the refusal comes from the document and not from a rule
        // kept in its place. Flag, trigger mark and stored values must all be as they were.
        EXPECT_FALSE(INTERNAL_onReceiveIAUJSONConfig(true, c.json));
        EXPECT_EQ(__wyx_internal_flag_valid_update, -1);
        EXPECT_TRUE(__wyx_internal_have_trigger_iau);
        EXPECT_FALSE(Stored(kKeyVersionFrom));
        EXPECT_FALSE(Stored(kKeyValidFlag));
    }
}

TEST_F(IAUTest, IntakeWithoutOverwriteKeepsAStoredRule) {
    ASSERT_TRUE(INTERNAL_onReceiveIAUJSONConfig(false, R"({"versions":[{"from":"1.0","to":"1.5","force":1}]})"));
    __wyx_internal_have_trigger_iau = true;
    // The answer is true because a usable rule exists, not because this one was taken: the new
    // range from 1.1 is ignored and the stored one from 1.0 stays in force. The trigger mark is
    // cleared all the same.
    EXPECT_TRUE(INTERNAL_onReceiveIAUJSONConfig(false, R"({"versions":[{"from":"1.1","force":2}]})"));
    EXPECT_FALSE(__wyx_internal_have_trigger_iau);
    EXPECT_EQ(__wyx_internal_version_valid_from, "1.0");
    EXPECT_EQ(__wyx_internal_flag_valid_update, 1);
    EXPECT_EQ(zvp::UserDefaults::StringForKey(kKeyVersionFrom).value_or(""), "1.0");

    EXPECT_TRUE(INTERNAL_onReceiveIAUJSONConfig(true, R"({"versions":[{"from":"1.1","force":2}]})"));
    EXPECT_EQ(__wyx_internal_version_valid_from, "1.1");
    // The new rule replaces the old one completely. Having no "to" of its own it gets "inf", and
    // the earlier "1.5" must not linger.
    EXPECT_EQ(__wyx_internal_version_valid_to, "inf");
    EXPECT_EQ(zvp::UserDefaults::IntegerForKey(kKeyValidFlag), 2);
}

TEST_F(IAUTest, FailedNewModeIntakeWritesTheStoredOrDefaultRangeBack) {
    // With nothing stored, the failed intake falls back to the widest range and writes it out. The
    // flag becomes 0 and not the unset -1, and 0 stands for no dialog.
    INTERNAL_WYX_onReceiveIAUJSONConfig(true, "{broken");
    EXPECT_EQ(__wyx_internal_version_valid_from, "0.0.0");
    EXPECT_EQ(__wyx_internal_version_valid_to, "inf");
    EXPECT_EQ(__wyx_internal_flag_valid_update, 0);
    EXPECT_EQ(zvp::UserDefaults::StringForKey(kKeyVersionTo).value_or(""), "inf");
    EXPECT_EQ(zvp::UserDefaults::IntegerForKey(kKeyValidFlag), 0);
    // Needed beside the value check above, which would also pass if the flag had not been written.
    EXPECT_TRUE(Stored(kKeyValidFlag));

    INTERNAL_WYX_onReceiveIAUJSONConfig(true, R"({"versions":[{"from":"1.2","to":"1.8","force":2}]})");
    // A sound document that does not cover version 1.5 counts as a failed intake too. Although
    // overwriting is allowed, the earlier range from 1.2 to 1.8 with flag 2 is read back and
    // survives.
    INTERNAL_WYX_onReceiveIAUJSONConfig(true, R"({"versions":[{"to":"1.0"}]})");
    EXPECT_EQ(__wyx_internal_version_valid_from, "1.2");
    EXPECT_EQ(__wyx_internal_version_valid_to, "1.8");
    EXPECT_EQ(__wyx_internal_flag_valid_update, 2);

    // The old mode ignores the JSON intake altogether.
    useOldIAU(true);
    // This rule fits every version and would set the flag to 1 if the mode were not checked first.
    INTERNAL_WYX_onReceiveIAUJSONConfig(true, R"({"versions":[{"force":1}]})");
    EXPECT_EQ(__wyx_internal_flag_valid_update, 2);
}

TEST_F(IAUTest, OldModeKeyValueRule) {
    // The two modes exclude each other: key-value pairs count only in the old mode, so nothing may
    // be stored yet.
    INTERNAL_WYX_onReceiveIAUConfig("min_version", "2.1.0"); // new mode: ignored
    EXPECT_FALSE(Stored(kKeyVersion));

    useOldIAU(true);
    EXPECT_TRUE(INTERNAL_WYX_isUseOldIAU());
    struct Step {
        const char* key;
        const char* value;
        const char* version;
        int flag;
    };
    // The order matters, as each step starts from what the ones before it stored. A key is sorted
    // by the word it contains, "version" or "force". The values "0.0.0" for a version and "0.0"
    // for a flag mean that none was sent: they keep what is stored, or give the default if nothing
    // is. Numbers are read up to the first other character, so "2x" is 2, and too large a number
    // stops at INT_MAX.
    const Step steps[] = {
        {"min_version", "0.0.0", "0.0.0", -1}, // nothing stored yet: the default
        {"min_version", "2.1.0", "2.1.0", -1},
        {"latest_version", "0.0.0", "2.1.0", -1}, // keeps the stored version
        {"force_update", "0.0", "2.1.0", 0},      // nothing stored yet: the default
        {"force_update", "1", "2.1.0", 1},
        {"force_update", "0.0", "2.1.0", 1}, // keeps the stored flag
        {"force_update", "2x", "2.1.0", 2},
        {"force_update", "99999999999", "2.1.0", INT_MAX},
        {"something_else", "7", "2.1.0", INT_MAX},
        {"version_force", "3.0", "3.0", INT_MAX}, // "version" is looked for first
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + "=" + s.value);
        // Armed again for each step, because any recognised key clears it, even one that merely
        // keeps the stored value. The unknown key leaves it set.
        __wyx_internal_have_trigger_iau = true;
        INTERNAL_WYX_onReceiveIAUConfig(s.key, s.value);
        EXPECT_EQ(__wyx_internal_version_update, s.version);
        EXPECT_EQ(__wyx_internal_flag_update, s.flag);
        EXPECT_EQ(__wyx_internal_have_trigger_iau, std::string(s.key) == "something_else");
    }
    // The defaults must agree with the variables after the last step, since a later start reads
    // the rule from there.
    EXPECT_EQ(zvp::UserDefaults::StringForKey(kKeyVersion).value_or(""), "3.0");
    EXPECT_EQ(zvp::UserDefaults::IntegerForKey(kKeyForce), INT_MAX);
}

TEST_F(IAUTest, StoredRuleIsLoadedForTheModeInUse) {
    // Loading from empty defaults leaves the variables unset, an empty version and -1. It does not
    // fill in the widest range as a failed intake does.
    INTERNAL_onInitValue();
    EXPECT_EQ(__wyx_internal_version_valid_from, "");
    EXPECT_EQ(__wyx_internal_flag_valid_update, -1);

    zvp::UserDefaults::SetString(kKeyVersionFrom, "1.0");
    zvp::UserDefaults::SetString(kKeyVersionTo, "2.0");
    zvp::UserDefaults::SetInteger(kKeyValidFlag, 2);
    zvp::UserDefaults::SetString(kKeyVersion, "3.0");
    zvp::UserDefaults::SetInteger(kKeyForce, 1);
    // Both kinds of rule are stored, but only the one for the current mode is loaded, so the
    // old-mode version is still empty afterwards.
    INTERNAL_onInitValue();
    EXPECT_EQ(__wyx_internal_version_valid_from, "1.0");
    EXPECT_EQ(__wyx_internal_version_valid_to, "2.0");
    EXPECT_EQ(__wyx_internal_flag_valid_update, 2);
    EXPECT_EQ(__wyx_internal_version_update, "");

    useOldIAU(true);
    // Switching the mode does not load anything by itself; the second call brings in the old-mode
    // rule.
    INTERNAL_onInitValue();
    EXPECT_EQ(__wyx_internal_version_update, "3.0");
    EXPECT_EQ(__wyx_internal_flag_update, 1);
}

// ---- The dialog ----------------------------------------------------------------------------

class IAUDialogTest : public IAUTest {
protected:
    // Builds on the rule fixture and adds what the dialog needs: the kit's pictures, a known
    // screen size, a root view to sit on and an App Store id. The screen must be set before a
    // dialog is built, because its scale and centre come from it.
    void SetUp() override {
        IAUTest::SetUp();
        // The buttons' pictures come from the framework bundle of the kit the build made.
        savedBundle_ = zvp::Paths::BundleResourceDir();
        zvp::Paths::SetBundleResourceDir(ZV_KIT_DIR);
        zvp::Screen::SetMain({844, 390}, 3);
        game_ = std::make_shared<zvp::ViewController>();
        game_->GetView()->SetFrame(zvp::Rect(0, 0, 844, 390));
        App::__wyx_ios_game_view_controller = game_;
        // Answers for the App Store number alone. Code asking for another id would get an empty
        // one, and the link expected in the tests would not match.
        WyxExtension::String::setCallbackGetID([](int id) { return id == kAppStoreIdNumber ? "1234567" : ""; });
        App::setCallBackKavoState(nullptr);
    }
    void TearDown() override {
        game_.reset();
        // Restored before the base teardown, so the kit's directory does not stay behind for later
        // tests.
        zvp::Paths::SetBundleResourceDir(savedBundle_);
        IAUTest::TearDown();
    }
    std::string savedBundle_;

    static Wyx_IOS_IAU& Dialog() { return *INTERNAL_iOS_getIAU(); }
    // Asks for this dialog's own bit in the pause mask, while App::isGamePause tells whether the
    // game is paused at all.
    static bool Paused() { return App::INTERNAL_containMaskPauseGame(App::PAUSE_IN_APP_UPDATE); }
    // Looks at the view tree and not at the dialog's own flag, so the two can be checked against
    // each other. The first test covers a dialog that has not been built.
    bool OnRoot() const {
        return Dialog().m_iau_dialog && Dialog().m_iau_dialog->GetView()->Superview() == game_->GetView();
    }

    std::shared_ptr<zvp::ViewController> game_;
};

TEST_F(IAUDialogTest, ForcedFormShowsOnlyTheUpdateButtonAndPausesTheGame) {
    IOS_onTriggerInAppUpdate(kFlagForced);
    EXPECT_FALSE(OnRoot()); // built on the main queue
    // Runs the queued build. Until then the request is only noted, and nothing has been added to
    // the game's view.
    zvp::MainQueue::Drain();
    ASSERT_TRUE(OnRoot());
    EXPECT_TRUE(Dialog().m_is_present_iau);
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(App::isGamePause());
    EXPECT_TRUE(__wyx_internal_is_dialog_visible);

    EXPECT_EQ(Dialog().m_txt_title->AttributedText().text, "NEW VERSION AVAILABLE");
    EXPECT_EQ(Dialog().m_txt_title->GetFont(), wyxui::Font::BoldSystem(20));
    // The sentence contains the game name set by the fixture, so it also shows that the name is
    // filled in when the text is made.
    EXPECT_EQ(Dialog().m_txt_body->AttributedText().text,
              "There is a new version of Zipvane available, please update to continue");
    EXPECT_EQ(Dialog().m_txt_body->GetFont(), wyxui::Font::System(20));
    EXPECT_EQ(Dialog().m_btn_update->Title(), "UPDATE");
    EXPECT_EQ(Dialog().m_btn_continue->Title(), "CONTINUE");
    EXPECT_FALSE(Dialog().m_btn_update->IsHidden());
    // The button exists with its title in both forms and is merely hidden here, which lets a later
    // change of form bring it back without a new build.
    EXPECT_TRUE(Dialog().m_btn_continue->IsHidden());
    const double bodyBottom = Dialog().m_txt_body->Frame().MaxY();
    // A single button is centred in the dialog's own width of 480, hence 240, and sits 30 points
    // below the text. These are coordinates before the dialog is scaled.
    EXPECT_EQ(Dialog().m_btn_update->Center(), (zvp::Point{240, bodyBottom + 30}));
    EXPECT_EQ(Dialog().m_btn_update->Frame().size, (zvp::Size{170, 40}));
}

TEST_F(IAUDialogTest, LayoutSizeScaleAndLook) {
    IOS_onTriggerInAppUpdate(kFlagOptional);
    zvp::MainQueue::Drain();
    auto view = std::dynamic_pointer_cast<WyxUIView>(Dialog().m_iau_dialog->GetView());
    ASSERT_NE(view, nullptr);
    auto& title = *Dialog().m_txt_title;
    auto& body = *Dialog().m_txt_body;
    EXPECT_EQ(title.Frame().origin.y, 10);
    EXPECT_EQ(title.Center().x, 240);
    EXPECT_EQ(body.Frame().origin.x, 10);
    EXPECT_EQ(body.Frame().origin.y, title.Frame().MaxY() + 5);
    // The width of 480 less a margin of 10 on each side.
    EXPECT_LE(body.Frame().size.width, 460);
    EXPECT_GT(body.Frame().size.height, title.Frame().size.height); // the body wraps

    // The height is cut to a whole number after each addition, and the order has to match the
    // layout code. With a title 24.5 high and a body 72.3 high, the steps give 34, then 111, then
    // 161. That is below the minimum of 200, so the dialog would be 210 high.
    const double b = int(40 + 10 + int(body.Frame().size.height + 5 + int(title.Frame().size.height + 10)));
    EXPECT_EQ(view->Bounds().size, (zvp::Size{480, std::max(200.0, b) + 10}));
    // The dialog's 480 points are fitted to nine tenths of the screen's 390-point height, about
    // 0.731. The factor is a float widened to double; writing 0.9 as a double would give a
    // slightly different number and fail the exact comparison.
    const double scale = double(0.9f) * 390 / 480;
    EXPECT_DOUBLE_EQ(view->Transform().a, scale);
    EXPECT_DOUBLE_EQ(view->Transform().d, scale);
    EXPECT_EQ(view->Center(), (zvp::Point{422, 195}));
    EXPECT_EQ(view->BackgroundColor(), (zvp::Color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 0.8f}));
    EXPECT_EQ(view->layer.borderColor, wyxui::kDarkGrayColor);
    EXPECT_EQ(view->layer.borderWidth, 4);
    EXPECT_EQ(view->layer.cornerRadius, 20);
    EXPECT_TRUE(view->layer.masksToBounds);
    EXPECT_TRUE(view->IsUserInteractionEnabled());
    // The first subview is drawn at the back, so the blur has to be there or it would cover the
    // texts and buttons. It fills the bounds and is not affected by the outer scale.
    ASSERT_FALSE(view->Subviews().empty());
    auto blur = std::dynamic_pointer_cast<zvp::VisualEffectView>(view->Subviews().front());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->Frame(), view->Bounds());
}

TEST_F(IAUDialogTest, BuiltFromTheKitsTextViewsAndButtons) {
    zvp::DeviceSettings settings = zvp::Device::Settings();
    // Set before the dialog is requested, so both the build and the later hit tests see this
    // system version.
    settings.systemVersion = "16.7"; // hit tests highlight from 11.0
    zvp::Device::Set(settings);
    IOS_onTriggerInAppUpdate(kFlagOptional);
    zvp::MainQueue::Drain();
    ASSERT_TRUE(OnRoot());

    // Read-only texts whose delegate is the update object.
    for (WyxUITextView* text : {Dialog().m_txt_title.get(), Dialog().m_txt_body.get()}) {
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->editable);
        EXPECT_FALSE(text->scrollEnabled);
        EXPECT_FALSE(text->BecomeFirstResponder());
        EXPECT_FALSE(text->SelectedTextRange().has_value());
        // The pointer is converted to the base type before comparing, since the delegate is held
        // as an Object and the two addresses could differ under multiple inheritance.
        EXPECT_EQ(text->delegate.lock().get(), static_cast<zvp::Object*>(&Dialog()));
        EXPECT_TRUE(text->AttributedText().links.empty());
    }

    // The buttons act on touch-up-inside only, are not scaled, and a touch inside highlights
    // them at once while a press does not.
    auto& update = *Dialog().m_btn_update;
    auto& cont = *Dialog().m_btn_continue;
    EXPECT_EQ(update.Transform().a, 1);
    EXPECT_EQ(update.TargetCount(), 1u);
    // Neither button may act when a finger goes down. The queue is drained before checking, as an
    // action that had merely been queued would go unnoticed.
    update.SendActionsForControlEvents(wyxui::kControlEventTouchDown);
    cont.SendActionsForControlEvents(wyxui::kControlEventTouchDown);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
    EXPECT_TRUE(OnRoot());

    const wyxui::Event press{wyxui::EventType::Presses};
    // The point is inside and is reported so, yet a press must not highlight the button.
    // Highlighting depends on both the kind of event and the position.
    EXPECT_TRUE(update.PointInsideWithEvent({10, 10}, &press));
    EXPECT_FALSE(update.IsHighlighted());
    const wyxui::Event touch{wyxui::EventType::Touches};
    // The button is 40 high, so y = 500 is well outside: a touch there is refused and leaves no
    // highlight.
    EXPECT_FALSE(update.PointInsideWithEvent({10, 500}, &touch));
    EXPECT_FALSE(update.IsHighlighted());
    EXPECT_TRUE(update.PointInsideWithEvent({10, 10}, &touch));
    EXPECT_TRUE(update.IsHighlighted());

    // Closing takes effect at once, unlike building and changing the form, so no drain is needed
    // before the checks.
    cont.SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
    EXPECT_FALSE(OnRoot());
    EXPECT_FALSE(Paused());
}

TEST_F(IAUDialogTest, SwitchingFormsOnScreenAndClosing) {
    IOS_onTriggerInAppUpdate(kFlagForced);
    zvp::MainQueue::Drain();

    // Changes the form of a dialog already on screen. Only the request is recorded now; the
    // buttons move when the queue runs.
    IOS_onForceTriggerIAU(kFlagOptional);
    EXPECT_TRUE(Dialog().m_btn_continue->IsHidden()); // re-arranged on the main queue
    zvp::MainQueue::Drain();
    EXPECT_FALSE(Dialog().m_btn_continue->IsHidden());
    // With two buttons each is centred in its own half of 480, at 120 and 360. Going back to one
    // button must return it to the middle at 240.
    EXPECT_EQ(Dialog().m_btn_update->Center().x, 120);
    EXPECT_EQ(Dialog().m_btn_continue->Center().x, 360);

    IOS_onForceTriggerIAU(kFlagForced);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(Dialog().m_btn_continue->IsHidden());
    EXPECT_EQ(Dialog().m_btn_update->Center().x, 240);

    // Closing by flag has to undo everything that showing did: the view, the pause, the visible
    // mark and the present flag. A pause left behind would keep the game stopped with no dialog to
    // end it.
    IOS_onForceTriggerIAU(kFlagClose);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(OnRoot());
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(App::isGamePause());
    EXPECT_FALSE(__wyx_internal_is_dialog_visible);
    EXPECT_FALSE(Dialog().m_is_present_iau);
    EXPECT_NE(Dialog().m_iau_dialog, nullptr); // kept for the next time
}

TEST_F(IAUDialogTest, SameFlagOrNoFormDoesNothing) {
    // 0 and -1 name no form, and a forced trigger changes only a dialog that exists, so even after
    // draining there is none.
    IOS_onTriggerInAppUpdate(0);
    IOS_onTriggerInAppUpdate(-1);
    IOS_onForceTriggerIAU(1); // nothing built yet
    zvp::MainQueue::Drain();
    EXPECT_EQ(Dialog().m_iau_dialog, nullptr);

    // Asked again before the first build ran: one dialog, in the form asked for last.
    IOS_onTriggerInAppUpdate(kFlagOptional);
    IOS_onTriggerInAppUpdate(kFlagForced);
    zvp::MainQueue::Drain();
    ASSERT_NE(Dialog().m_iau_dialog, nullptr);
    EXPECT_EQ(game_->GetView()->Subviews().size(), 1u);
    EXPECT_TRUE(Dialog().m_btn_continue->IsHidden()) << "built in the earlier, optional form";
    EXPECT_EQ(Dialog().m_btn_update->Center().x, 240);

    // The stored flag is the form on screen: asking for it again changes nothing, the other
    // form re-arranges it.
    IOS_onForceTriggerIAU(kFlagForced);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(Dialog().m_btn_continue->IsHidden());
    IOS_onForceTriggerIAU(kFlagOptional);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(Dialog().m_btn_continue->IsHidden());
}

TEST_F(IAUDialogTest, ARequestWithdrawnBeforeTheBuildShowsNothing) {
    IOS_onTriggerInAppUpdate(kFlagOptional);
    // The build from the first request is still queued. It has to notice the withdrawal when it
    // runs, or a dialog nobody wants any more would appear and pause the game.
    IOS_onTriggerInAppUpdate(kFlagClose);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(OnRoot());
    EXPECT_FALSE(Paused());
    EXPECT_EQ(game_->GetView()->Subviews().size(), 0u);
}

TEST_F(IAUDialogTest, ContinueClosesAndAReopenKeepsTheArrangement) {
    IOS_onTriggerInAppUpdate(kFlagOptional);
    zvp::MainQueue::Drain();
    Dialog().m_btn_continue->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
    EXPECT_FALSE(OnRoot());
    EXPECT_FALSE(Paused());

    // A built dialog is put back directly and keeps the arrangement it had, so the continue button
    // is still visible although the forced form was requested.
    IOS_onTriggerInAppUpdate(kFlagForced);
    EXPECT_TRUE(OnRoot()); // the built dialog comes back at once
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(Dialog().m_btn_continue->IsHidden());
    // One subview shows that the existing view was attached again and no second one was built.
    EXPECT_EQ(game_->GetView()->Subviews().size(), 1u);

    // Off screen by another road, then asked again: no second pause.
    IOS_onForceTriggerIAU(kFlagClose);
    zvp::MainQueue::Drain();
    // A forced trigger re-arranges but does not reopen: once closed, the dialog stays off the
    // screen.
    IOS_onForceTriggerIAU(kFlagOptional);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(OnRoot());
}

TEST_F(IAUDialogTest, UpdateOpensTheReviewPageOfTheApp) {
    IOS_onTriggerInAppUpdate(kFlagForced);
    zvp::MainQueue::Drain();
    // The press opens the store link and leaves the dialog where it was, so the player still meets
    // it on returning to the game.
    Dialog().m_btn_update->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
    zvp::MainQueue::Drain();
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(),
              std::vector<std::string>{"itms-apps://apps.apple.com/app/viewContentsUserReviews?id=1234567"});
    EXPECT_TRUE(OnRoot()); // the forced form stays
    for (const auto& [button, picture] : {std::pair{Dialog().m_btn_update, "/btn_ok_privacy.png"},
                                          std::pair{Dialog().m_btn_continue, "/btn_cancel_privacy.png"}}) {
        const std::string path = button->BackgroundImagePath();
        // The length is compared first because the subtraction is unsigned: for a path shorter
        // than the picture's name it would wrap round to a huge position and compare would throw.
        EXPECT_TRUE(path.size() > std::strlen(picture) &&
                    path.compare(path.size() - std::strlen(picture), std::string::npos, picture) == 0)
            << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }

    // The id is escaped before it joins the link, "&" as %26, "=" as %3D and the space as %20, so
    // an unusual id cannot add a parameter of its own.
    EXPECT_EQ(INTERNAL_iOS_reviewPageURL("12&x=1 2"),
              "itms-apps://apps.apple.com/app/viewContentsUserReviews?id=12%26x%3D1%202");
}

TEST_F(IAUDialogTest, WithoutTheGameViewNothingIsShownOrPaused) {
    // With no view to sit on, the build has to stop before it pauses anything, since the player
    // would have no button to end the pause.
    App::__wyx_ios_game_view_controller.reset();
    IOS_onTriggerInAppUpdate(kFlagForced);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(Dialog().m_is_present_iau);
    EXPECT_FALSE(__wyx_internal_is_dialog_visible);
    EXPECT_TRUE(Logged("no game view"));
}

TEST_F(IAUDialogTest, StoreProductPageFallsBackToTheReviewPage) {
    // The store page does not load here, as the fixture has reset the store controller. The item
    // is still requested, then the failure is logged and the review page opens. That link uses the
    // id from the callback, 1234567, and not the 42 passed in.
    Dialog().openStoreProductViewControllerWithITunesItemIdentifier("42");
    zvp::MainQueue::Drain();
    EXPECT_EQ(zvp::StoreProductViewController::LoadedItems(), std::vector<std::string>{"42"});
    EXPECT_EQ(game_->PresentedViewController(), nullptr);
    EXPECT_TRUE(Logged("SKStoreProductViewController: "));
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(),
              std::vector<std::string>{"itms-apps://apps.apple.com/app/viewContentsUserReviews?id=1234567"});

    // Without this the link from the first half would still be listed, and the check that nothing
    // was opened would fail.
    zvp::UIApplicationShared::ClearOpenedURLs();
    zvp::StoreProductViewController::SetProductPagesLoad(true);
    Dialog().openStoreProductViewControllerWithITunesItemIdentifier("42");
    zvp::MainQueue::Drain();
    ASSERT_NE(Dialog().m_store_vc, nullptr);
    EXPECT_EQ(game_->PresentedViewController(), Dialog().m_store_vc);
    EXPECT_TRUE(zvp::UIApplicationShared::OpenedURLs().empty());
    // Plays the part of the user leaving the store page; the dialog object has to dismiss it from
    // the game's controller.
    Dialog().m_store_vc->Finish();
    EXPECT_EQ(game_->PresentedViewController(), nullptr);
}

TEST_F(IAUDialogTest, StateCallbackSetsAndClearsTheVisibleFlag) {
    INTERNAL_WYX_callbackStateIAU(STATE_IAU_SHOW);
    EXPECT_TRUE(__wyx_internal_is_dialog_visible);
    INTERNAL_WYX_callbackStateIAU(STATE_IAU_HIDE);
    EXPECT_FALSE(__wyx_internal_is_dialog_visible);
    // Has no expectation after it: the per-frame call just has to return when no dialog has been
    // built.
    INTERNAL_WYX_onUpdateIAU(0.016f);
}

} // namespace
