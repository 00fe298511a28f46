// The system-alert registry: replacing, pending and answering alerts; the toast; web links.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/MainViewController.h"
#include "framework/core/WyxUIKit.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/ProgressOverlay.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using WyxExtension::App;

// Sends alerts, toasts and links through the main queue and checks what the game controller then
// presents. A registered alert has a record in the visible list. An alert of another kind moves
// that record to the waiting list, one of the same kind ends it without an answer, and an answered
// record passes through the trash list to be freed. The lists are static members of App, so the
// tests inspect them directly. Request and Tap drain the queue themselves, and answers are
// collected as "title:button", which shows who was answered and in which order.
class SystemDialogTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        window = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
        game = std::make_shared<Wyx_iOS_Main_VC>();
        window->SetRootViewController(game);
        window->MakeKeyAndVisible();
        // The alerts appear on the controller App finds, while the tests look at game. If the two
        // differed, the checks would say nothing.
        ASSERT_EQ(App::INTERNAL_IOS_getGameViewController(), game);
    }

    void Request(const std::string& title, const std::string& b1, const std::string& b2, int kind) {
        // The title is captured by value because the answer comes long after this call has
        // returned, when the reference may be gone.
        WyxExtension::IOS_showDialogWithParam(
            title, "message of " + title, b1, b2,
            [this, title](int button) { answers.push_back(title + ":" + std::to_string(button)); }, kind, 0);
        zvp::MainQueue::Drain();
    }
    std::shared_ptr<zvp::AlertController> Shown() const {
        return std::dynamic_pointer_cast<zvp::AlertController>(game->PresentedViewController());
    }
    void Tap(size_t index) {
        // The local reference keeps the alert alive while its own action dismisses it. A failed
        // ASSERT in here leaves only Tap, not the test that called it.
        auto alert = Shown();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->TapAction(index));
        zvp::MainQueue::Drain(); // a pending alert is asked for again on the main queue
    }

    std::shared_ptr<zvp::Window> window;
    std::shared_ptr<Wyx_iOS_Main_VC> game;
    std::vector<std::string> answers;
};

TEST_F(SystemDialogTest, AnAlertOfAnotherKindComesBackAfterTheNewOneIsAnswered) {
    Request("A", "Yes", "No", 1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->Title(), "A");
    Request("B", "OK", "", 2);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->Title(), "B");
    // The entry is A, which waits with its texts and its callback until B is answered.
    EXPECT_EQ(App::__wyx_ios_temp_ls_dialog_visible.size(), 1u);

    // Answering B brings A back with its message and both buttons, and its callback still works:
    // the second tap, on "No", gives "A:1".
    Tap(0);
    EXPECT_EQ(answers, std::vector<std::string>{"B:0"});
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->Title(), "A");
    EXPECT_EQ(Shown()->Message(), "message of A");
    ASSERT_EQ(Shown()->Actions().size(), 2u);
    Tap(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"B:0", "A:1"}));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(App::__wyx_internal_list_system_dialog_visible.empty());
    EXPECT_TRUE(App::__wyx_ios_temp_ls_dialog_visible.empty());
    EXPECT_TRUE(App::__wyx_internal_list_trash_dialog.empty()); // answered records are freed
}

TEST_F(SystemDialogTest, AnAlertOfTheSameKindReplacesTheOldOneForGoodAndSaysSo) {
    Request("A", "Yes", "No", 1);
    Request("B", "Yes", "No", 1);
    EXPECT_EQ(Shown()->Title(), "B");
    EXPECT_TRUE(Logged("System dialog \"A\" of kind 1 replaced by \"B\": its answer will not come"));
    // Only B answers. A's callback never runs and, unlike an alert of another kind, A does not
    // return afterwards.
    Tap(0);
    EXPECT_EQ(answers, std::vector<std::string>{"B:0"});
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(App::__wyx_internal_list_trash_dialog.empty());
}

TEST_F(SystemDialogTest, AWaitingAlertOfTheNewKindIsDropped) {
    Request("A", "Yes", "", 1);
    Request("B", "Yes", "", 2); // A waits
    Request("C", "Yes", "", 1); // B waits; the waiting A, kind 1 like C, is dropped
    EXPECT_EQ(Shown()->Title(), "C");
    ASSERT_EQ(App::__wyx_ios_temp_ls_dialog_visible.size(), 1u);
    EXPECT_EQ(App::__wyx_ios_temp_ls_dialog_visible.front()->title, "B");
    EXPECT_TRUE(Logged("System dialog \"A\" of kind 1 dropped from the waiting list"));
    // Each answer brings back what still waits: C gives way to B, and after B nothing is left,
    // since A was dropped.
    Tap(0);
    EXPECT_EQ(Shown()->Title(), "B");
    Tap(0);
    EXPECT_EQ(answers, (std::vector<std::string>{"C:0", "B:0"}));
    EXPECT_FALSE(Shown());
}

TEST_F(SystemDialogTest, ButtonsFollowTheTextsGiven) {
    // An answer carries the number of the button's text, not its place in the alert. With only
    // "Stop" given, the single action at index 0 still answers 1 and keeps style 1.
    struct Case {
        const char* name;
        std::string first, second;
        std::vector<std::pair<std::string, int>> actions; // title, style
        std::vector<std::string> answersAfterFirstTap;
        bool registered;
    };
    const Case cases[] = {
        {"two buttons", "Go", "Stop", {{"Go", 0}, {"Stop", 1}}, {"T:0"}, true},
        {"only the second", "", "Stop", {{"Stop", 1}}, {"T:1"}, true},
        // Without any text the alert still gets a button that closes it, and nothing is
        // registered for it.
        {"no button text", "", "", {{"OK", 0}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the list of answers, so it is emptied before each one.
        answers.clear();
        Request("T", c.first, c.second, 3);
        auto alert = Shown();
        ASSERT_TRUE(alert);
        std::vector<std::pair<std::string, int>> actions;
        for (auto& a : alert->Actions()) {
            actions.emplace_back(a->Title(), a->GetStyle());
            // Each action knows its alert through the alert-action category.
            EXPECT_EQ(getAlertController(*a), alert);
        }
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(App::__wyx_internal_list_system_dialog_visible.size(), c.registered ? 1u : 0u);
        Tap(0);
        EXPECT_EQ(answers, c.answersAfterFirstTap);
        EXPECT_FALSE(Shown());
    }
}

TEST_F(SystemDialogTest, AnAlertThatCannotBePresentedLeavesNoRecordBehind) {
    // The game already presents a controller of its own: the system refuses a second one.
    auto sheet = std::make_shared<zvp::ViewController>();
    // A plain controller takes the only place for a presentation. Shown() would be null for it, so
    // the check below compares the presented controller itself.
    ASSERT_TRUE(game->PresentViewController(sheet, false, nullptr));
    Request("Refused", "OK", "", 1);
    EXPECT_EQ(game->PresentedViewController(), sheet);
    EXPECT_TRUE(App::__wyx_internal_list_system_dialog_visible.empty()); // no record waits for a press
    EXPECT_TRUE(Logged("System dialog \"Refused\" could not be presented"));
    game->DismissViewController(false, nullptr);
    // With the sheet gone the next alert works normally, which shows that the refused one did not
    // block the registry.
    Request("Shown", "OK", "", 1);
    ASSERT_TRUE(Shown());
    Tap(0);
    EXPECT_EQ(answers, std::vector<std::string>{"Shown:0"});
}

TEST_F(SystemDialogTest, ARequestIsPerformedOnTheMainQueueAndAlwaysHasAButton) {
    // Called directly because Request would drain the queue and hide the moment before the alert
    // appears. It also shows that an alert without texts and without a callback can be requested.
    WyxExtension::IOS_showDialogWithParam("Later", "", "", "", nullptr, 0, 0);
    EXPECT_FALSE(Shown());
    zvp::MainQueue::Drain();
    ASSERT_TRUE(Shown());
    // Replacing a registered alert with an empty one keeps a way out as well.
    Request("A", "Yes", "", 1);
    // With a registered alert on screen the empty one is registered too: its button answers 0 and
    // A returns from the waiting list. Without one, as in the button test above, the same request
    // gives no answer.
    Request("Empty", "", "", 2);
    ASSERT_TRUE(Shown());
    ASSERT_EQ(Shown()->Actions().size(), 1u);
    Tap(0);
    EXPECT_EQ(answers, std::vector<std::string>{"Empty:0"});
    EXPECT_EQ(Shown()->Title(), "A");
}

TEST_F(SystemDialogTest, ABuiltAlertOutlivesTheCallSoItsCallerCanPresentIt) {
    App::wyx_dialog_system* record = WyxExtension::INTERNAL_IOS_createAlertView(
        "Built", "m", "Go", "", [this](int button) { answers.push_back("Built:" + std::to_string(button)); }, 4);
    ASSERT_TRUE(record);
    EXPECT_TRUE(App::__wyx_internal_list_system_dialog_visible.empty()); // not registered yet
    // The record holds its owner as an untyped pointer. Taking a shared reference works here
    // because the alert is still kept alive until the queue is drained.
    auto alert = static_cast<zvp::AlertController*>(record->owner)->SharedAs<zvp::AlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->Title(), "Built");
    ASSERT_EQ(alert->Actions().size(), 1u);
    // Building does not register the record, so a caller that presents the alert itself has to do
    // this step as well.
    App::INTERNAL_WYX_onVisibleSystemDialog(record, true);
    ASSERT_TRUE(game->PresentViewController(alert, true, nullptr));
    // Gives up the test's own reference, so that after the drain only the presenter can be keeping
    // the alert alive for the tap.
    alert.reset();
    zvp::MainQueue::Drain(); // the autoreleased reference goes; the presenter keeps the alert
    Tap(0);
    EXPECT_EQ(answers, std::vector<std::string>{"Built:0"});
    EXPECT_TRUE(App::__wyx_internal_list_trash_dialog.empty());
}

TEST_F(SystemDialogTest, RegistryListsKeepOrderAndLookUpByOwner) {
    // Only the addresses matter: the registry compares owners as pointers, so two plain integers
    // are enough to tell the records apart.
    int ownerA = 0, ownerB = 0;
    auto* a = App::wyx_dialog_system::create(&ownerA, nullptr, 1);
    auto* b = App::wyx_dialog_system::create(&ownerB, nullptr, 2);
    b->setInfoDialog("t", "m", "1", "2");
    EXPECT_TRUE(App::INTERNAL_WYX_onVisibleSystemDialog(a, true));
    App::INTERNAL_WYX_onVisibleSystemDialog(b, true);
    EXPECT_EQ(App::INTERNAL_WYX_getDialogByObject(&ownerB, nullptr), b);
    EXPECT_EQ(App::INTERNAL_WYX_getDialogByObject(&answers, nullptr), nullptr);
    // Without an object the search runs the given test on the records instead; an owner that was
    // never registered yields null.
    EXPECT_EQ(App::INTERNAL_WYX_getDialogByObject(nullptr, [&](void*, void* owner) { return owner == &ownerA; }), a);

    // The copy is a separate record that belongs to the caller, so it is deleted here while b
    // stays registered.
    auto* copy = b->clone();
    EXPECT_EQ(copy->owner, &ownerB);
    EXPECT_EQ(copy->secondButton, "2");
    EXPECT_EQ(copy->kind, 2);
    delete copy;

    // Hiding only moves the record from the visible list to the trash. It is not freed yet, which
    // is why a can still be passed in once more below, and that second call must not put it in the
    // trash twice.
    App::INTERNAL_WYX_onVisibleSystemDialog(a, false);
    EXPECT_EQ(App::__wyx_internal_list_system_dialog_visible, std::list<App::wyx_dialog_system*>{b});
    EXPECT_EQ(App::__wyx_internal_list_trash_dialog, std::list<App::wyx_dialog_system*>{a});
    App::INTERNAL_WYX_onVisibleSystemDialog(a, false); // not visible any more: nothing
    EXPECT_EQ(App::__wyx_internal_list_trash_dialog.size(), 1u);
    App::INTERNAL_WYX_updateEvent(0); // the update tick frees the trash
    EXPECT_TRUE(App::__wyx_internal_list_trash_dialog.empty());
}

TEST_F(SystemDialogTest, ToastShowsOnTheRootViewAndHidesItselfAfterItsDuration) {
    WyxExtension::IOS_showToast("Saved", 0, 2);
    auto root = App::INTERNAL_IOS_getRootView();
    // Looks only at the direct children of the root view, where the toast is expected, and gives
    // null before it appears and after it is gone.
    auto findToast = [&]() -> std::shared_ptr<zvp::ProgressOverlay> {
        for (auto& v : root->Subviews())
            if (auto hud = std::dynamic_pointer_cast<zvp::ProgressOverlay>(v)) return hud;
        return nullptr;
    };
    EXPECT_FALSE(findToast());
    zvp::MainQueue::Drain();
    auto toast = findToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detailText, "Saved");
    EXPECT_EQ(toast->mode, zvp::ProgressOverlay::Mode::Text);
    // Touches must keep reaching the game below the toast.
    EXPECT_FALSE(toast->IsUserInteractionEnabled());
    // The panel sits 100 points below the middle; in a root view of 844 by 390 that is (422, 295).
    EXPECT_EQ(toast->PanelCenter(), (zvp::Point{root->Bounds().MidX(), root->Bounds().MidY() + 100}));

    // The clock is simulated, so nothing really waits. After 1.9 s of the 2 s the toast is still
    // there; 0.2 s more makes 2.1 s, and the next drain removes it.
    zvp::HostClock::Advance(1.9);
    zvp::MainQueue::Drain();
    EXPECT_TRUE(findToast());
    zvp::HostClock::Advance(0.2);
    zvp::MainQueue::Drain();
    EXPECT_FALSE(findToast());
}

TEST_F(SystemDialogTest, WebLinksAreOpenedAndFailuresLogged) {
    WyxExtension::IOS_showURL("https://example.com/zipvane");
    WyxExtension::IOS_showURL("not a url");
    // A null address does not crash or get skipped: it is opened as an empty string, the third
    // entry expected below.
    WyxExtension::IOS_showURL(nullptr);
    // The three calls above only queue their work, so capturing may start here and still catches
    // each failure, which is written during the drain.
    testing::internal::CaptureStderr();
    zvp::MainQueue::Drain();
    const std::string systemLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(zvp::UIApplicationShared::OpenedURLs(),
              (std::vector<std::string>{"https://example.com/zipvane", "not a url", ""}));
    // The failures reach the system log, one line each: with the host's desktop hand-off
    // closed (the default) the good link is recorded but nothing opens it, so it fails too.
    EXPECT_EQ(systemLog,
              "Failed to open URL: https://example.com/zipvane\nFailed to open URL: not a url\nFailed to "
              "open URL: \n");
}

} // namespace
