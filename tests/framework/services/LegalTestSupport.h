/*
 * Isolates each test from the machine's settings and region, then lets it play a dialog flow by
 * hand. SetUp ends by installing a callback that fills reports, and TearDown puts the region and
 * the settings folder back. A test shows a dialog, calls Settle so that queued blocks take effect,
 * and then uses Tap or Tagged, which search the view tree of whichever dialog OnScreen names.
 * Paused, Pending, Heard and reports tell how the flow ended.
 */
#pragma once
// Consent and legal tests: the rules, dialogs and rule files back to load time, the user
// defaults in a temporary folder, a game view for the dialogs, the reports the game's
// callback hears, and taps on the dialogs' stand-in views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/MainViewController.h"
#include "framework/core/Utilities.h"
#include "framework/services/Banner.h"
#include "framework/services/Legal.h"
#include "framework/services/LegalDialogs.h"
#include "framework/services/LegalFlow.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/framework/core/FrameworkFixture.h"
#include "tests/support/TempDir.h"

namespace zvtest {

// The static helpers work on state that belongs to the framework and not to the fixture, so what a
// test leaves there reaches the next one unless ResetLegal clears it.
class LegalTest : public FrameworkTest {
protected:
    using Report = std::pair<int, int>;

    void SetUp() override {
        FrameworkTest::SetUp();
        zvp::UserDefaults::SetSettingsDir(temp_.Path());
        zvp::UserDefaults::Reload();
        ResetLegal();
        // Saved before SetRegion overwrites it, so that TearDown can put it back.
        savedRegion_ = WyxExtension::NSLocaleLanguage::__wyx_ios_current_region_code;
        SetRegion("US");
        window_ = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
        window_->SetRootViewController(std::make_shared<Wyx_iOS_Main_VC>());
        window_->MakeKeyAndVisible();
        WyxExtension::Legal::setCallBackLegalAge(
            [this](WyxExtension::Legal::TYPE_STATE_LEGAL state, WyxExtension::Legal::TYPE_STATE_RESULT_LEGAL result) {
                reports.push_back({state, result});
                return 0;
            });
    }
    void TearDown() override {
        ResetLegal();
        SetRegion(savedRegion_);
        zvp::UserDefaults::SetSettingsDir("");
        zvp::UserDefaults::Reload();
        FrameworkTest::TearDown();
    }

    static void ResetLegal() {
        WyxExtension::Legal::INTERNAL_IOS_resetAgeLegal();
        WyxExtension::Legal::INTERNAL_WYX_resetLegalState();
        WyxExtension::Legal::INTERNAL_WYX_resetLegalFlow();
        WyxExtension::Ads::INTERNAL_WYX_resetBannerState();
    }
    static void SetRegion(const std::string& code) {
        WyxExtension::NSLocaleLanguage::__wyx_ios_current_region_code = code;
        WyxExtension::__wyx_region_code = code;
    }

    // Runs the main queue until nothing is left (blocks queue blocks of their own).
    static void Settle() {
        // A block may queue another one, so a single drain is not enough. The limit of 20 rounds
        // stops a block that keeps queueing itself from hanging the test.
        for (int i = 0; i < 20 && zvp::MainQueue::PendingCount() > 0; ++i) {
            zvp::HostClock::BeginFrame();
            zvp::MainQueue::Drain();
        }
    }

    static std::shared_ptr<Wyx_IOS_Age_Legal> Dialogs() { return WyxExtension::Legal::IOS_getAgeLegal(); }
    static int OnScreen() { return Dialogs()->m_current_dialog_layout; }
    static uint32_t Paused() { return WyxExtension::App::__wyx_g_flag_pause_reason; }

    // The view of the dialog on screen, or null.
    static std::shared_ptr<zvp::View> ShownView() {
        const int shown = OnScreen();
        if (shown < 0) return nullptr;
        auto vc = Dialogs()->controllerFor(shown, true);
        return vc ? vc->GetView() : nullptr;
    }

    // Searches depth first and returns the first match in subview order. A view is tried before
    // its own children, and the root itself is not tried.
    template <class T>
    static std::shared_ptr<T> Find(const zvp::View& root, const std::function<bool(const T&)>& pick) {
        for (const auto& sub : root.Subviews()) {
            if (auto t = std::dynamic_pointer_cast<T>(sub))
                if (pick(*t)) return t;
            if (auto t = Find<T>(*sub, pick)) return t;
        }
        return nullptr;
    }

    // Taps the button with the title on the dialog on screen; false when there is none.
    static bool Tap(const std::string& title) {
        auto view = ShownView();
        if (!view) return false;
        auto button = Find<WyxButton>(*view, [&](const WyxButton& b) { return b.Title() == title; });
        if (!button) return false;
        button->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
        Settle();
        return true;
    }

    template <class T>
    static std::shared_ptr<T> Tagged(int tag) {
        auto view = ShownView();
        if (!view) return nullptr;
        return Find<T>(*view, [&](const T& t) { return t.Tag() == tag; });
    }

    // Looks anywhere in the list and ignores order and repeats; a test that cares about those
    // compares reports directly.
    bool Heard(int state, int result) const {
        for (const auto& r : reports)
            if (r == Report{state, result}) return true;
        return false;
    }

    // Writes the stored number alone and accepts any value, which lets a test store a type that no
    // rule has.
    static void StoreRegionType(int type) { WyxExtension::setUserDataInt(WyxExtension::kSaveRegionTypeKey, type); }
    // Answers 1 while the dialog is pending, 0 once it is completed and -1 for a number that is no
    // dialog.
    static int Pending(int dialog) {
        return WyxExtension::Legal::INTERNAL_IS_POPUP_COMPLETE(
            static_cast<WyxExtension::Legal::TYPE_LEGAL_DIALOG>(dialog));
    }

    std::vector<Report> reports;
    TempDir temp_;
    std::shared_ptr<zvp::Window> window_;
    std::string savedRegion_;
};

} // namespace zvtest
