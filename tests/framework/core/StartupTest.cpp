// Framework start-up through the application stand-in, the game view controller, the
// controller registry, orientation answers, the memory test and the interruption observer.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/Exports.h"
#include "framework/core/MainViewController.h"
#include "framework/core/WyxUIKit.h"
#include "framework/services/Notification.h"
#include "framework/services/SdkHooks.h"
#include "platform/app/Application.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/Object.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

using WyxExtension::App;

class StartupTest : public zvtest::FrameworkTest {};

// A delegate that starts the framework as the game's does, with the scripted life cycle.
class LaunchingDelegate : public zvp::ApplicationDelegate {
public:
    // The delegate shares the window, so the raw pointer it passes to the framework at launch
    // belongs to a living, shared object.
    explicit LaunchingDelegate(std::shared_ptr<zvp::Window> w) : window(std::move(w)) {}
    bool DidFinishLaunching(zvp::Application&) override {
        __wyx_c_ios_init(window.get(), nullptr);
        return true;
    }
    std::shared_ptr<zvp::Window> window;
};

TEST_F(StartupTest, LifeCycleReachesTheFrameworkAsAppStatesInOrder) {
    auto window = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
    auto gesture = std::make_shared<zvp::GestureRecognizer>();
    window->AddGestureRecognizer(gesture);
    std::vector<int> states;
    std::vector<unsigned> masks;
    std::vector<std::string> calls; // notification scheduling and the video player, in order
    // The pause mask is read inside the callback, because its value at the moment of each state is
    // what matters; after the run only the last value would be left.
    App::setCallBackAppState([&](App::APP_STATE s) {
        states.push_back(s);
        masks.push_back(App::__wyx_g_flag_pause_reason);
        calls.push_back(std::string("state ").append(std::to_string(s)));
    });
    // Writes into the same list as the state callback, which makes the order between scheduling,
    // removing and state changes visible.
    struct Notifications : WyxExtension::Notification::NotificationController {
        explicit Notifications(std::vector<std::string>* c) : calls(c) {}
        void triggerLocalNotification() override { calls->push_back("schedule"); }
        void removeLocalNotifications() override { calls->push_back("remove"); }
        std::vector<std::string>* calls;
    };
    WyxExtension::Notification::INTERNAL_IOS_setNotificationController(std::make_unique<Notifications>(&calls));
    struct Player : App::AVPlayerController {
        explicit Player(std::vector<std::string>* c) : calls(c) {}
        void play() override { calls->push_back("play"); }
        void pause() override { calls->push_back("pause video"); }
        std::vector<std::string>* calls;
    };
    App::__wyx_ios_current_av_player_controller = std::make_shared<Player>(&calls);

    // The registration count is kept by a global, so it starts from zero here and the later check
    // can demand exactly one.
    zvp::AdNetwork::Reset();
    zvp::ApplicationRunOptions options;
    options.frameLimit = 4;
    // Tick 1 sends the application to the background and tick 2 brings it back. The limit of 4
    // frames then ends the run, so ApplicationMain returns.
    options.beforeTick = [](zvp::Application& app, uint64_t tick) {
        if (tick == 1) app.EnterBackground();
        if (tick == 2) app.BecomeActive();
    };
    EXPECT_EQ(zvp::ApplicationMain(std::make_unique<LaunchingDelegate>(window), options), 0);

    // The recognizer was on the window before the framework started. It must not hold back the
    // start of a touch, or the game would get its touches late.
    EXPECT_FALSE(gesture->delaysTouchesBegan);
    EXPECT_EQ(zvp::AdNetwork::RegistrationCount(), 1);
    // States 0 and 3 are the launch, 4 and 1 the way into the background, 2, 0 and 3 the way back,
    // and 5 the end of the run.
    EXPECT_EQ(states, (std::vector<int>{0, 3, 4, 1, 2, 0, 3, 5}));
    // The mask goes step by step with the states: going inactive sets 2, the background adds 1 and
    // makes 3, coming back leaves 2, and the second state 3 finds 0. So the game is still paused
    // at state 2.
    EXPECT_EQ(masks, (std::vector<unsigned>{0, 0, 2, 3, 2, 2, 0, 0}));
    EXPECT_TRUE(Logged("activeGame=true and reason REASON_PAUSE::PAUSE_INACTIVE failed")); // the launch's state 3
    // Notifications are removed when the game goes inactive or comes back and scheduled when
    // it is in the background; a full-screen video is paused there and not resumed.
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "state 3", "remove", "state 4", "schedule", "state 1",
                                               "pause video", "remove", "state 2", "state 0", "state 3", "state 5"}));
    // The controller holds a pointer to this test's list, so it is taken out before the list is
    // destroyed.
    WyxExtension::Notification::INTERNAL_IOS_setNotificationController(nullptr);
}

TEST_F(StartupTest, TheFirstMainControllerToLoadBecomesTheGameViewController) {
    // Before any main controller has loaded, both lookups give null, so callers cannot take a
    // controller for granted.
    EXPECT_EQ(__wyx_c_ios_get_root_vc(), nullptr);
    EXPECT_EQ(__wyx_c_ios_get_top_vc(), nullptr);
    auto first = std::make_shared<Wyx_iOS_Main_VC>();
    auto second = std::make_shared<Wyx_iOS_Main_GLKVC>();
    first->GetView();
    // The second controller has another class but loads in the same way. The place is already
    // taken, so it changes neither the root nor its own view.
    second->GetView();
    EXPECT_EQ(App::INTERNAL_IOS_getGameViewController(), first);
    EXPECT_EQ(__wyx_c_ios_get_root_vc(), first.get());
    EXPECT_EQ(__wyx_c_ios_get_root_view(), first->GetView().get());
    EXPECT_EQ(first->HomeIndicatorUpdateRequests(), 1);
    // The background view sits on the first controller's view only.
    ASSERT_TRUE(WyxExtension::__wyx_ios_gl_img);
    EXPECT_EQ(WyxExtension::__wyx_ios_gl_img->Superview(), first->GetView());
    EXPECT_TRUE(second->GetView()->Subviews().empty());

    // As long as no GL view was set, the root controller's view stands in for it.
    EXPECT_EQ(__wyx_c_ios_get_gl_view(), first->GetView().get());
    auto glView = std::make_shared<zvp::View>(zvp::Rect(0, 0, 844, 390));
    auto other = std::make_shared<zvp::View>(zvp::Rect(0, 0, 10, 10));
    // The first GL view wins and a later one is dropped. Setting it also moves the background view
    // from the controller's view onto the GL view.
    __wyx_c_ios_set_gl_view(glView.get());
    __wyx_c_ios_set_gl_view(other.get()); // ignored
    EXPECT_EQ(__wyx_c_ios_get_gl_view(), glView.get());
    EXPECT_EQ(WyxExtension::__wyx_ios_gl_img->Superview(), glView);

    EXPECT_TRUE(first->PrefersStatusBarHidden());
    EXPECT_FALSE(first->PrefersHomeIndicatorAutoHidden());
    EXPECT_EQ(first->PreferredScreenEdgesDeferringSystemGestures(), 4u);
    EXPECT_TRUE(first->ShouldAutorotate());
    EXPECT_EQ(first->SupportedInterfaceOrientations(), 24u);
}

TEST_F(StartupTest, ObjectsTheFrameworkCannotHoldAreIgnoredLikeNil) {
    // A host may hand over an object it does not share; the framework cannot keep it for the
    // process and must not end the process over it.
    zvp::View onStack(zvp::Rect(0, 0, 10, 10));
    zvp::ViewController controllerOnStack;
    // The argument is a raw pointer, and the framework can share ownership only of an object that
    // a shared pointer already owns. One on the stack therefore counts as null.
    __wyx_c_ios_init(nullptr, &controllerOnStack);
    EXPECT_EQ(__wyx_c_ios_get_root_vc(), nullptr);
    __wyx_c_ios_set_gl_view(&onStack);
    // No game controller was registered in this test, so there is no view to fall back on and the
    // answer is null.
    EXPECT_EQ(__wyx_c_ios_get_gl_view(), nullptr);
    __wyx_c_ios_push_top_vc(&controllerOnStack, true);
    EXPECT_TRUE(App::__wyx_ios_view_stack_controller.empty());

    // A shared one is still taken afterwards.
    auto glView = std::make_shared<zvp::View>(zvp::Rect(0, 0, 10, 10));
    __wyx_c_ios_set_gl_view(glView.get());
    EXPECT_EQ(__wyx_c_ios_get_gl_view(), glView.get());
}

TEST_F(StartupTest, PushedControllersFormTheTopOfTheStack) {
    auto game = std::make_shared<Wyx_iOS_Main_VC>();
    game->GetView();
    auto a = std::make_shared<zvp::ViewController>();
    auto b = std::make_shared<zvp::ViewController>();
    auto c = std::make_shared<zvp::ViewController>();
    // With an empty stack the game controller is the top one.
    EXPECT_EQ(__wyx_c_ios_get_top_vc(), game.get());
    __wyx_c_ios_push_top_vc(a.get(), true);
    // Pushing a controller that is already on the stack adds no second entry, so a single removal
    // is enough to take it off.
    __wyx_c_ios_push_top_vc(a.get(), true);
    EXPECT_EQ(App::__wyx_ios_view_stack_controller.size(), 1u);
    __wyx_c_ios_push_top_vc(c.get(), false); // never pushed
    EXPECT_EQ(App::__wyx_ios_view_stack_controller.size(), 1u);
    __wyx_c_ios_push_top_vc(b.get(), true);
    __wyx_c_ios_push_top_vc(c.get(), true);
    // Passing false removes the given controller wherever it stands: a, b, c becomes a, c. The top
    // stays c, because removal goes by identity and not by position.
    __wyx_c_ios_push_top_vc(b.get(), false);
    EXPECT_EQ(App::__wyx_ios_view_stack_controller, (std::vector<std::shared_ptr<zvp::ViewController>>{a, c}));
    EXPECT_EQ(__wyx_c_ios_get_top_vc(), c.get());
    // The video feed, when visible, is on top of everything.
    WyxExtension::Ads::__wyx_is_vuzavu_view_visible = true;
    EXPECT_EQ(App::INTERNAL_IOS_getTopViewController(), WyxExtension::Ads::INTERNAL_WYX_iOS_getVuzAvuViewController());
}

TEST_F(StartupTest, OrientationMaskFollowsTheGamesAnswer) {
    struct Case {
        bool registered;
        int answer;
        unsigned long mask;
    };
    // The masks are sums of orientation bits: 2 is portrait, 4 upside down, 24 both landscapes and
    // 30 all of them, 2 + 4 + 24. Without a callback, or with an answer outside 0 to 3 such as 7
    // or -1, the landscape mask 24 applies.
    const Case cases[] = {{false, 0, 24}, {true, 0, 2},  {true, 1, 24}, {true, 2, 4},
                          {true, 3, 30},  {true, 7, 24}, {true, -1, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The lambda is wrapped by name because both branches of the conditional need a common
        // type, and a bare lambda and nullptr have none. It refers to the table entry, which
        // outlives the round.
        App::setSupportedOrientation(
            c.registered ? App::OrientationFunc([&c] { return static_cast<App::ORIENTATION>(c.answer); }) : nullptr,
            nullptr);
        // The C function and the C++ method must give the same mask, since a host may ask either.
        EXPECT_EQ(__wyx_c_supported_app_orientaion(), c.mask);
        EXPECT_EQ(App::INTERNAL_getSupportedOritentation(), c.mask);
    }
    EXPECT_EQ(__wyx_ios_c_use_wyx_view_controller(), 0);
    EXPECT_EQ(__wyx_c_isNeedToTrackFirst(), 1);
}

TEST_F(StartupTest, MemoryWarningAboveFortyPercentOfPhysicalMemory) {
    struct Case {
        bool ok;
        uint64_t resident;
        int expected;
    };
    const uint64_t physical = 1000000;
    // 40 percent of 1000000 is 400000, and the limit itself does not warn: 400001 is the first
    // value that does. When the probe fails the answer is 0, although 900000 would be far above
    // the limit.
    const Case cases[] = {{true, 400000, 0}, {true, 400001, 1}, {true, 0, 0}, {false, 900000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resident);
        // Stands in for the system query. It fills in the figures and an error text each time, and
        // its return value says whether the query worked.
        App::INTERNAL_setMemoryProbe([&c, physical](uint64_t& resident, uint64_t& phys, std::string& error) {
            resident = c.resident;
            phys = physical;
            error = "(os/kern) invalid argument";
            return c.ok;
        });
        EXPECT_EQ(__wyx_c_need_to_release_resource_mem_warning(), c.expected);
    }
    EXPECT_TRUE(Logged("Error with task_info(): (os/kern) invalid argument"));
    EXPECT_TRUE(Logged("didReceiveMemoryWarning : Memory in use (in bytes): 400001"));
    // The process's own figures: a test process is far below 40 percent.
    App::INTERNAL_setMemoryProbe(nullptr);
    EXPECT_EQ(__wyx_c_need_to_release_resource_mem_warning(), 0);
}

TEST_F(StartupTest, AudioInterruptionsReachThePlaySoundCallback) {
    __wyx_c_ios_init(nullptr, nullptr);
    std::vector<std::pair<bool, int>> calls;
    // Each entry holds whether the sound should play and the kind of interruption. A begin must
    // give false and an end true, both with kind 1.
    App::setFuncPlaySound([&](bool play, App::AUDIO_INTERRUPT kind) { calls.emplace_back(play, kind); });
    zvp::AudioSession& session = zvp::AudioSession::Shared();

    session.BeginInterruption();
    session.EndInterruption();
    EXPECT_EQ(calls, (std::vector<std::pair<bool, int>>{{false, 1}, {true, 1}}));
    EXPECT_TRUE(session.IsActive());

    // An end whose re-activation fails leaves the sound paused; the error is logged.
    session.FailNextActivations(1);
    // The callback must not be told to play while the session is inactive, so the count stays at 2
    // and the failure is seen only in the log.
    session.EndInterruption();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(Logged("Interruption ended with error Error Domain=NSOSStatusErrorDomain"));

    // Any type other than 1 counts as an end.
    zvp::NotificationCenter::Default().Post(zvp::kAudioSessionInterruptionNotification, &session,
                                            {{zvp::kAudioSessionInterruptionTypeKey, 5LL}});
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls.back().first);
    session.ResetMediaServices();
    EXPECT_TRUE(Logged("Interruption AVAudioSessionMediaServicesWereResetNotification"));
}

TEST_F(StartupTest, GridNotificationsPauseAndHideTheGame) {
    auto game = std::make_shared<Wyx_iOS_Main_VC>();
    game->GetView();
    // Start-up has to come before the posts: a notification that nobody observes yet is lost, and
    // nothing would be paused or hidden.
    __wyx_c_ios_init(nullptr, nullptr);
    std::vector<std::string> calls;
    WyxExtension::Ads::setCallBackGrid(
        [&](WyxExtension::Ads::CALLBACK_GRID s) { calls.push_back(std::string("grid ").append(std::to_string(s))); });
    WyxExtension::Ads::__set_ios_callfunc_pauseBanner([&] {
        calls.push_back("pause banner");
        return true;
    });
    WyxExtension::Ads::__set_ios_callfunc_resumeBanner([&] {
        calls.push_back("resume banner");
        return true;
    });
    // Showing the grid does three things at once: it sets the pause reason, raises the visible
    // flag and hides the game's view. Closing has to undo all three, or the game would stay paused
    // or unseen.
    zvp::NotificationCenter::Default().Post("willShowGridInterstitial", this);
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, static_cast<uint32_t>(App::PAUSE_GRID_PROMOTE));
    EXPECT_TRUE(WyxExtension::Ads::__wyx_is_grid_promote_visible);
    EXPECT_TRUE(game->GetView()->IsHidden());
    // Posted without a sender, unlike the first one, so the handling may not depend on who posts.
    zvp::NotificationCenter::Default().Post("onCloseGridInterstitial");
    EXPECT_EQ(App::__wyx_g_flag_pause_reason, 0u);
    EXPECT_FALSE(WyxExtension::Ads::__wyx_is_grid_promote_visible);
    EXPECT_FALSE(game->GetView()->IsHidden());
    // The game hears the grid first, then the banner hooks are asked.
    EXPECT_EQ(calls, (std::vector<std::string>{"grid 1", "pause banner", "grid 0", "resume banner"}));
    // Both hooks refer to this test's local list, so they are taken out before it goes out of
    // scope.
    WyxExtension::Ads::__set_ios_callfunc_pauseBanner(nullptr);
    WyxExtension::Ads::__set_ios_callfunc_resumeBanner(nullptr);
}

TEST_F(StartupTest, OverlayViewIsTransparentAndPassesTouchesThrough) {
    auto window = zvp::Window::Create(zvp::Rect(0, 0, 844, 390));
    auto overlay = App::INTERNAL_IOS_getWyxView();
    EXPECT_EQ(__wyx_c_ios_get_wyx_view(), overlay.get());
    // The pointer has the type of a plain view. The cast shows that the object is a WyxView, the
    // class whose hit test lets touches through.
    EXPECT_NE(std::dynamic_pointer_cast<WyxView>(overlay), nullptr);
    EXPECT_EQ(overlay->BackgroundColor().a, 0.0f);
    __wyx_c_ios_visible_wyx_view(1); // no key window: the first window
    EXPECT_EQ(overlay->Superview(), window);
    // The point lies inside the overlay, yet it gives no hit, so the touch goes on to the game
    // below. Without this an empty overlay would swallow all input.
    EXPECT_EQ(overlay->HitTest({10, 10}), nullptr);
    auto button = std::make_shared<zvp::View>(zvp::Rect(0, 0, 50, 50));
    overlay->AddSubview(button);
    EXPECT_EQ(overlay->HitTest({10, 10}), button);
    EXPECT_EQ(overlay->HitTest({100, 10}), nullptr); // beside its content the overlay is not there
    // A child that takes no input gives no hit, and the overlay does not claim the touch in its
    // place.
    button->SetUserInteractionEnabled(false);
    EXPECT_EQ(overlay->HitTest({10, 10}), nullptr);
    // Zero takes the overlay off its window. The object itself lives on, as the shared pointer
    // here still uses it.
    __wyx_c_ios_visible_wyx_view(0);
    EXPECT_EQ(overlay->Superview(), nullptr);
}

// Appearance reporting: once per call of the base implementation, also through overrides.
class CountingController : public zvp::ViewController {
public:
    void ViewWillAppear(bool animated) override {
        ++overrides;
        // The report comes from the base implementation, so an override that left out this call
        // would go unseen by the appearance handlers.
        zvp::ViewController::ViewWillAppear(animated);
    }
    int overrides = 0;
};

TEST_F(StartupTest, PlatformAndFrameworkClassesAreKnownByName) {
    // A handler for "UIViewController" must reach every controller without the caller
    // registering the platform's class first.
    auto game = std::make_shared<Wyx_iOS_Main_VC>();
    auto gl = std::make_shared<Wyx_iOS_Main_GLKVC>();
    struct Case {
        // A borrowed pointer: the objects have to outlive the table, which the shared pointers and
        // the plain view above it take care of.
        const zvp::Object* object;
        const char* className;
        bool kind;
    };
    const zvp::View plainView;
    // The two main controllers are siblings: both are a UIViewController, but only the second is a
    // GLKViewController, and it is no Wyx_iOS_Main_VC. The plain view shows that the root class
    // NSObject is known as well.
    const Case cases[] = {
        {game.get(), "UIViewController", true},
        {game.get(), "Wyx_iOS_Main_VC", true},
        {game.get(), "GLKViewController", false},
        {gl.get(), "GLKViewController", true},
        {gl.get(), "Wyx_iOS_Main_GLKVC", true},
        {gl.get(), "Wyx_iOS_Main_VC", false},
        {&plainView, "UIView", true},
        {&plainView, "UIViewController", false},
        {&plainView, "NSObject", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(zvp::ClassRegistry::IsKindOf(*c.object, c.className), c.kind);
    }
    // Create returns a pointer to a base type, so the cast is what proves that the object made has
    // the named class.
    EXPECT_TRUE(std::dynamic_pointer_cast<Wyx_iOS_Main_VC>(zvp::ClassRegistry::Create("Wyx_iOS_Main_VC")));
    EXPECT_TRUE(std::dynamic_pointer_cast<zvp::ViewController>(zvp::ClassRegistry::Create("UIViewController")));
    EXPECT_TRUE(zvp::ClassRegistry::IsKnown("UIAlertController"));
    EXPECT_FALSE(zvp::ClassRegistry::Create("UIWindow")); // a window needs its frame
}

TEST_F(StartupTest, AppearanceHandlersSeeControllersOfTheirClasses) {
    // The handler below names this class by a string, so the name has to be registered first;
    // "Missing" is left unregistered on purpose.
    zvp::ClassRegistry::Register<CountingController>("CountingController");
    // The wrapper lives for the process, so what it records must too.
    static auto* seenStore = new std::vector<std::string>();
    std::vector<std::string>& seen = *seenStore;
    seen.clear();
    // The static initialiser runs once in the process, even when the test is repeated. The wrapper
    // cannot be taken off again, and wrapping twice would record each call twice.
    static const bool wrapped = [] {
        // The handler is called once for each listed class that the controller belongs to, with
        // that class's name. The unknown name is passed over without stopping the others.
        __c_wyx_ios_on_vc_swizzle_method(
            "UIViewController", {"CountingController", "UIViewController", "Missing"}, zvp::Appearance::WillAppear,
            [](const std::string& name, zvp::ViewController&) { seenStore->push_back(name); });
        return true;
    }();
    ASSERT_TRUE(wrapped);
    auto counting = std::make_shared<CountingController>();
    // A CountingController is also a UIViewController, so one call gives two entries, in the order
    // of the list above. The override itself still runs only once.
    counting->ViewWillAppear(false);
    EXPECT_EQ(counting->overrides, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"CountingController", "UIViewController"}));
    // Without this the two names from before would hide whether the next call records anything.
    seen.clear();
    std::make_shared<zvp::ViewController>()->ViewDidAppear(false); // another call: not wrapped
    EXPECT_TRUE(seen.empty());
}

} // namespace
