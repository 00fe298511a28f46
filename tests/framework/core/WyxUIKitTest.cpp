// The framework's view kit: line layout and finishing of the dialog controller, the pass-
// through hit test, the button's block action and early highlight, the text views and field,
// and the alert, dialog and drag categories.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/MainViewController.h"
#include "framework/core/WyxUIKit.h"
#include "platform/device/Device.h"
#include "platform/uikit/Screen.h"
#include "tests/framework/core/FrameworkFixture.h"

namespace {

// Adds the screen, the simulated device and the recorded animations to the state the base fixture
// manages. The base is set up first and torn down last, so the overrides here run while it is in
// place.
class WyxUIKitTest : public zvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        savedScreen = zvp::Screen::MainBounds().size;
        savedScale = zvp::Screen::MainScale();
        // The last spring animation is kept globally; the drag test relies on finding none before
        // the first release.
        wyxui::ResetAnimations();
    }
    void TearDown() override {
        zvp::Screen::SetMain(savedScreen, savedScale);
        zvp::Device::Reset();
        FrameworkTest::TearDown();
    }
    // The box starts at the origin, so any other position seen later was set by the code under
    // test.
    static std::shared_ptr<zvp::View> Box(double w, double h) {
        return std::make_shared<zvp::View>(zvp::Rect(0, 0, w, h));
    }

    zvp::Size savedScreen;
    double savedScale = 1;
};

TEST_F(WyxUIKitTest, LinesStackFromTheTopMarginWithTheGapBetween) {
    auto vc = WyxViewController::create({400, 328});
    EXPECT_EQ(vc->m_begin_distance, 10);
    EXPECT_EQ(vc->m_delta_distance, 5);
    auto a = Box(100, 30), b = Box(100, 40);
    // The arguments after the view are its horizontal centre, an extra gap above it and a line
    // flag. A width of 100 centred on 200 puts the left edge at 150.
    vc->addView(a, 200, 0, 0);
    EXPECT_EQ(a->Frame(), zvp::Rect(150, 10, 100, 30));
    // The running height is the bottom of the last finished line: margin 10 plus height 30.
    EXPECT_EQ(vc->m_current_height, 40);
    vc->addView(b, 200, 2, 0);
    EXPECT_EQ(b->Frame().origin.y, 40 + 5 + 2);
    // The second view starts at 47 and is 40 high, so the line ends at 87. The first line has only
    // the top margin above it, not the gap.
    EXPECT_EQ(vc->m_current_height, 87);
    vc->setDistanceEachLine(7);
    EXPECT_EQ(vc->getM_delta_distance(), 7);
}

TEST_F(WyxUIKitTest, AShareLineClosesAtItsTallestViewAndOtherFlagsOnlyPlace) {
    auto vc = WyxViewController::create({400, 328});
    auto a = Box(50, 20), b = Box(50, 60), c = Box(50, 30), d = Box(50, 10);
    // Flag 1 keeps the line open: the views after it get the same top edge until another flag
    // closes the line.
    vc->addView(a, 50, 0, 1);
    vc->addView(b, 150, 0, 1);
    EXPECT_EQ(vc->m_current_height, 0);
    // While the line is open only the bottom edges are collected, 10 + 20 and 10 + 60, and the
    // running height stays put.
    EXPECT_EQ(vc->m_previous_height_in_line, (std::vector<float>{30, 70}));
    // Flag 2 places the last view and closes the line at the lowest edge, the largest of 30, 70
    // and 40. The collected list is emptied so that it cannot affect the next line.
    vc->addView(c, 250, 0, 2);
    EXPECT_EQ(a->Frame().origin.y, 10);
    EXPECT_EQ(b->Frame().origin.y, 10);
    EXPECT_EQ(c->Frame().origin.y, 10);
    EXPECT_EQ(vc->m_current_height, 70);
    EXPECT_TRUE(vc->m_previous_height_in_line.empty());
    // A flag without a meaning of its own still places the view, at 70 + 5, but does not advance
    // the height, so a further line would start at the same 75.
    vc->addView(d, 100, 0, 9);
    EXPECT_EQ(d->Frame().origin.y, 75);
    EXPECT_EQ(vc->m_current_height, 70);
    EXPECT_TRUE(d->Superview() == vc->GetView());
}

// One dialog on one device. The model decides between the phone and tablet factors, and the two
// heights decide which side of the dialog limits the scale.
struct FinishCase {
    const char* name;
    std::string model;
    double screenW, screenH;
    bool openLine;     // the last view closes an open line rather than being alone
    double viewHeight; // height of each added view
    double expectedScale;
};

TEST_F(WyxUIKitTest, FinishingScalesCentresAndStylesTheDialog) {
    // In each row the screen's shorter side is divided by the larger of the dialog's width and
    // height. The short dialogs are at most 130 high, so the width 400 counts; the tall one is 425
    // high, so the height does. The phone factor is the float 0.9f widened to double, since a
    // double 0.9 would miss the 1e-12 tolerance.
    const FinishCase cases[] = {
        {"phone, short dialog: by width", "iPhone10,4", 667, 375, false, 50, 375.0 / 400 * static_cast<double>(0.9f)},
        {"tablet, short dialog: by width", "iPad8,1", 1024, 768, false, 50, 768.0 / 400 * 0.75},
        {"phone, open line closed by flag 3", "iPhone10,4", 667, 375, true, 50,
         375.0 / 400 * static_cast<double>(0.9f)},
        {"phone, tall dialog: by height", "iPhone10,4", 667, 375, false, 200,
         375.0 / (10 + 200 + 5 + 200 + 10) * static_cast<double>(0.9f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvp::DeviceSettings s;
        s.model = c.model;
        zvp::Device::Set(s);
        // Device and screen must be set before the last addView, because that call does the
        // scaling and centring.
        zvp::Screen::SetMain({c.screenW, c.screenH}, 2);
        auto vc = WyxViewController::create({400, 328});
        auto first = Box(100, c.viewHeight), second = Box(100, c.viewHeight), third = Box(100, c.viewHeight / 2);
        vc->addView(first, 200, 0, 0);
        if (c.openLine) {
            vc->addView(second, 100, 5, 1);
            // Flag 3 does two jobs here: it closes the open line and then finishes the dialog.
            vc->addView(third, 300, 5, 3);
            // The line ends at the taller second view; the third is only half as high and adds
            // nothing.
            EXPECT_EQ(vc->m_current_height, 10 + c.viewHeight + 5 + 5 + c.viewHeight);
        } else {
            vc->addView(second, 200, 0, 3);
            EXPECT_EQ(vc->m_current_height, second->Frame().MaxY());
        }
        auto view = std::dynamic_pointer_cast<WyxUIView>(vc->GetView());
        ASSERT_TRUE(view);
        // Finishing adds a bottom margin of 10 below the last line, matching the one at the top.
        EXPECT_EQ(view->Bounds().size.height, vc->m_current_height + 10);
        EXPECT_NEAR(view->Transform().a, c.expectedScale, 1e-12);
        EXPECT_NEAR(view->Transform().d, c.expectedScale, 1e-12);
        // The view is centred on the screen itself, so scaling about its centre keeps it in the
        // middle.
        EXPECT_EQ(view->Center(), (zvp::Point{c.screenW / 2, c.screenH / 2}));
        EXPECT_EQ(view->BackgroundColor(), (zvp::Color{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 0.8f}));
        EXPECT_EQ(view->layer.borderWidth, 4);
        EXPECT_EQ(view->layer.cornerRadius, 20);
        EXPECT_TRUE(view->layer.masksToBounds);
        EXPECT_EQ(view->layer.borderColor, wyxui::kDarkGrayColor);
        EXPECT_TRUE(view->IsMultipleTouchEnabled());
        EXPECT_TRUE(view->IsUserInteractionEnabled());
        // The blur view is added last but must sit at index 0, behind the content; at the end of
        // the list it would cover the dialog's views.
        auto blur = std::dynamic_pointer_cast<zvp::VisualEffectView>(view->Subviews().at(0));
        ASSERT_TRUE(blur);
        EXPECT_EQ(blur->BlurStyle(), 1);
        EXPECT_EQ(blur->Frame(), view->Bounds());
        // The blur resizes with the dialog's view whenever that changes size.
        view->SetBounds(zvp::Rect(0, 0, 300, 100));
        EXPECT_EQ(blur->Frame(), zvp::Rect(0, 0, 300, 100));
    }
    EXPECT_NEAR(375.0 / 400 * static_cast<double>(0.9f), 0.84375, 1e-6);
}

TEST_F(WyxUIKitTest, PassThroughViewsTakeTouchesOnlyOnInteractiveSubviews) {
    for (bool passthrough : {false, true}) {
        SCOPED_TRACE(passthrough ? "PassthroughView" : "WyxView");
        std::shared_ptr<zvp::View> root =
            passthrough ? std::shared_ptr<zvp::View>(std::make_shared<PassthroughView>(zvp::Rect(0, 0, 300, 300)))
                        : std::make_shared<WyxView>(zvp::Rect(0, 0, 300, 300));
        // A point inside the bounds is refused while there are no subviews; the root alone never
        // claims a touch.
        EXPECT_FALSE(root->PointInside({10, 10}));
        auto hidden = Box(100, 100);
        hidden->SetHidden(true);
        auto inert = std::make_shared<zvp::View>(zvp::Rect(100, 0, 100, 100));
        inert->SetUserInteractionEnabled(false);
        auto live = std::make_shared<zvp::View>(zvp::Rect(200, 200, 50, 50));
        root->AddSubview(hidden);
        root->AddSubview(inert);
        root->AddSubview(live);
        // This point lies over the hidden box and the next one over the box with interaction off,
        // so each is refused because of that state and not for lack of a subview.
        EXPECT_FALSE(root->PointInside({10, 10}));
        EXPECT_FALSE(root->PointInside({150, 10}));
        EXPECT_TRUE(root->PointInside({210, 210}));
        // Inside the root but over no subview, so the touch passes through to whatever lies
        // behind.
        EXPECT_FALSE(root->PointInside({190, 190}));
    }
    // The plain view is the control: it accepts any point within its bounds, even without
    // subviews.
    WyxUIView plain(zvp::Rect(0, 0, 10, 10));
    EXPECT_TRUE(plain.PointInside({1, 1}));
}

TEST_F(WyxUIKitTest, ButtonRunsTheLastBlockOnTouchUpInside) {
    int first = 0, second = 0;
    // The block is registered for touch up inside, so the touch down sent below must not run it.
    auto button = WyxButton::create("OK", "missing.png", zvp::Rect(0, 0, 120, 40), 0.5, [&] { ++first; });
    EXPECT_EQ(button->Title(), "OK");
    EXPECT_EQ(button->BackgroundImagePath(), "");
    EXPECT_EQ(button->Transform(), zvp::AffineTransform::MakeScale(0.5, 0.5));
    button->SendActionsForControlEvents(wyxui::kControlEventTouchDown);
    EXPECT_EQ(first, 0);
    button->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
    EXPECT_EQ(first, 1);
    // Registrations add up, but each runs the last block stored.
    button->setActionEvent(wyxui::kControlEventTouchUpInside, [&] { ++second; });
    button->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside);
    EXPECT_EQ(first, 1);
    // Two registrations now exist, one from create and one from setActionEvent. Both look up the
    // stored block when the event arrives, so the new block runs twice and the old one not at all.
    EXPECT_EQ(second, 2);
    // Storing null replaces the block but leaves the registrations in place, so each of them must
    // cope with finding none.
    button->setActionEvent(wyxui::kControlEventTouchUpInside, nullptr);
    button->SendActionsForControlEvents(wyxui::kControlEventTouchUpInside); // no block: nothing
    EXPECT_EQ(second, 2);
}

TEST_F(WyxUIKitTest, ButtonHighlightsFromTheHitTestOnlyFromIos11ForTouches) {
    struct Case {
        const char* version;
        wyxui::EventType type;
        zvp::Point point;
        bool highlighted;
    } cases[] = {
        {"10.3", wyxui::EventType::Touches, {5, 5}, false},
        {"11.0", wyxui::EventType::Touches, {5, 5}, true},
        {"16.7", wyxui::EventType::Touches, {5, 5}, true},
        {"16.7", wyxui::EventType::Presses, {5, 5}, false},
        {"16.7", wyxui::EventType::Touches, {500, 5}, false},
        {"9.10", wyxui::EventType::Touches, {5, 5}, false}, // numeric, not text order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version));
        zvp::DeviceSettings s;
        s.systemVersion = c.version;
        zvp::Device::Set(s);
        // A new button for every row keeps a highlight set by one row from showing up in the next.
        WyxButton button(zvp::Rect(0, 0, 100, 40));
        wyxui::Event event{c.type};
        // The return value is ignored on purpose: the highlight is a side effect of the hit test,
        // seen before any control event is sent.
        button.PointInsideWithEvent(c.point, &event);
        EXPECT_EQ(button.IsHighlighted(), c.highlighted);
    }
}

TEST_F(WyxUIKitTest, TextViewsAreReadOnlyAndCarryTheirLinkOverTheWholeText) {
    auto linked = WyxUITextView::create("Privacy policy", "https://example.invalid/p", "UICTFontTextStyleBody",
                                        wyxui::kTraitBold, 14, {300, 100}, zvp::Color{1, 0, 0, 1}, nullptr);
    ASSERT_EQ(linked->AttributedText().links.size(), 1u);
    // The range starts at 0 and covers all 14 characters of "Privacy policy".
    EXPECT_EQ(linked->AttributedText().links[0], (wyxui::LinkRange{0, 14, "https://example.invalid/p"}));
    EXPECT_EQ(linked->GetFont(), wyxui::Font::Preferred("UICTFontTextStyleBody", wyxui::kTraitBold, 14));
    EXPECT_FALSE(linked->editable);
    EXPECT_FALSE(linked->scrollEnabled);
    EXPECT_EQ(linked->BackgroundColor(), wyxui::kClearColor);
    EXPECT_EQ(linked->textColor, wyxui::kBlackColor);
    EXPECT_EQ(linked->tintColor, (zvp::Color{1, 0, 0, 1}));
    // A view that cannot become first responder and reports no selection offers no cursor or text
    // selection, yet its link remains.
    EXPECT_FALSE(linked->BecomeFirstResponder());
    EXPECT_FALSE(linked->SelectedTextRange().has_value());
    EXPECT_LT(linked->Frame().size.height, 100); // sized to its one line

    auto plain = WyxUITextView::create("Hello", "", 1, 20, {300, 100}, wyxui::kBlackColor, nullptr);
    EXPECT_TRUE(plain->AttributedText().links.empty());
    // The overload with a number picks the font by flag: 0 plain, 1 bold, 2 italic. Any other flag
    // falls back to the default font, which ignores the requested size.
    const std::pair<int, wyxui::Font> fonts[] = {{0, wyxui::Font::System(20)},
                                                 {1, wyxui::Font::BoldSystem(20)},
                                                 {2, wyxui::Font::ItalicSystem(20)},
                                                 {7, wyxui::Font::Default()}};
    for (const auto& [flag, font] : fonts)
        EXPECT_EQ(WyxUITextView::create("x", "", flag, 20, {50, 50}, wyxui::kBlackColor, nullptr)->GetFont(), font);
}

TEST_F(WyxUIKitTest, TextFieldTakesItsFixedStyle) {
    // The versions lie on either side of iOS 13, where overrideUserInterfaceStyle first exists;
    // below that the field must keep its 0.
    for (const char* version : {"12.4", "13.0"}) {
        zvp::DeviceSettings s;
        s.systemVersion = version;
        zvp::Device::Set(s);
        // The field refers to its delegate weakly, so the test has to hold this pointer until the
        // check at the end.
        auto delegate = std::make_shared<zvp::Object>();
        auto field =
            WyxUITextField::create("Your age", "UICTFontTextStyleBody", 0, 18, {200, 30}, wyxui::kBlackColor, delegate);
        EXPECT_EQ(field->Frame(), zvp::Rect(0, 0, 200, 30));
        EXPECT_EQ(field->borderStyle, 3);
        EXPECT_EQ(field->placeholder, "Your age");
        EXPECT_EQ(field->autocorrectionType, 1);
        EXPECT_EQ(field->keyboardType, 0);
        EXPECT_EQ(field->returnKeyType, 9);
        EXPECT_EQ(field->clearButtonMode, 1);
        EXPECT_EQ(field->contentVerticalAlignment, 0);
        EXPECT_EQ(field->overrideUserInterfaceStyle, std::string(version) == "13.0" ? 1 : 0);
        EXPECT_EQ(field->delegate.lock(), delegate);
    }
}

TEST_F(WyxUIKitTest, AlertCategoriesAttachWithoutACycleAndTheSimpleDialogDismisses) {
    auto alert = std::make_shared<zvp::AlertController>("t", "m");
    auto action = std::make_shared<zvp::AlertAction>("OK", zvp::AlertAction::Default, nullptr);
    EXPECT_EQ(getAlertController(*action), nullptr);
    alert->AddAction(action);
    addAlertController(*action, alert);
    EXPECT_EQ(getAlertController(*action), alert);
    // The alert owns its action, so a strong reference back from the action would keep both alive
    // for good. The action is still held here when the alert expires, which proves that the link
    // back is weak.
    std::weak_ptr<zvp::AlertController> weak = alert;
    alert.reset();
    EXPECT_TRUE(weak.expired()); // the action does not keep its alert alive

    auto window = zvp::Window::Create(zvp::Rect(0, 0, 667, 375));
    auto game = std::make_shared<Wyx_iOS_Main_VC>();
    window->SetRootViewController(game);
    showSimpleDialog(*game, "Saved", "OK");
    auto shown = std::dynamic_pointer_cast<zvp::AlertController>(game->PresentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Title(), "Saved");
    EXPECT_EQ(shown->Message(), "");
    ASSERT_EQ(shown->Actions().size(), 1u);
    EXPECT_EQ(shown->Actions()[0]->Title(), "OK");
    EXPECT_EQ(shown->Actions()[0]->GetStyle(), zvp::AlertAction::Default);
    // Tapping the only button must also dismiss the alert, so afterwards the game's controller
    // presents nothing.
    EXPECT_TRUE(shown->TapAction(0));
    EXPECT_EQ(game->PresentedViewController(), nullptr);
}

TEST_F(WyxUIKitTest, ADraggedViewFollowsThePanAndSpringsBack) {
    auto view = std::make_shared<zvp::View>(zvp::Rect(90, 90, 20, 20));
    makeDraggableButNotMoveable(view);
    // A 20 by 20 view at (90, 90) has its centre at (100, 100). That point is remembered when
    // dragging is set up, and the view returns to it on release.
    EXPECT_EQ(originalCenterGridButton, (zvp::Point{100, 100}));
    ASSERT_EQ(view->GestureRecognizers().size(), 1u);
    auto pan = std::dynamic_pointer_cast<wyxui::PanGestureRecognizer>(view->GestureRecognizers()[0]);
    ASSERT_TRUE(pan);
    EXPECT_TRUE(pan->cancelsTouchesInView);

    pan->Report(wyxui::GestureState::Began, {10, 0});
    EXPECT_EQ(view->Center(), (zvp::Point{110, 100}));
    // The handler zeroes the translation after using it, so each report counts as a step from the
    // last position. Without that, the first 10 points would be added again on the next move.
    EXPECT_EQ(pan->Translation(), (zvp::Point{0, 0}));
    pan->Report(wyxui::GestureState::Changed, {0, -30});
    EXPECT_EQ(view->Center(), (zvp::Point{110, 70}));
    EXPECT_FALSE(wyxui::LastSpringAnimation());
    // The second release starts from the resting place and still has to end there, so its (5, 5)
    // must not build up.
    for (int release = 0; release < 2; ++release) {
        pan->Report(wyxui::GestureState::Ended, {5, 5});
        EXPECT_EQ(view->Center(), (zvp::Point{100, 100}));
    }
    auto spring = wyxui::LastSpringAnimation();
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->duration, 0.5);
    EXPECT_EQ(spring->delay, 0);
    EXPECT_EQ(spring->damping, 1.0);
    EXPECT_EQ(spring->initialVelocity, 0.1);
    EXPECT_EQ(spring->options, wyxui::kAnimationOptionCurveEaseOut);
}

TEST_F(WyxUIKitTest, MoveTowardsStepsAlongTheStraightLine) {
    struct Case {
        const char* name;
        zvp::Point target;
        zvp::Point expected;
    } cases[] = {
        {"x larger", {40, 10}, {4, 1}},
        {"y larger", {-10, -40}, {-1, -4}},
        {"equal: y takes the step", {20, 20}, {4, 4}},
        {"level on y", {0, 30}, {0, 4}},
        {"already there", {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvp::View v;
        v.SetCenter({0, 0});
        // The longer axis moves by the full step and the other in proportion. Towards (40, 10)
        // with step 4, x moves 4 and y moves 4 * 10 / 40 = 1. With equal distances both move 4. A
        // view already at its target must stay there, without a division of zero by zero.
        moveTowards(v, c.target, 4);
        EXPECT_NEAR(v.Center().x, c.expected.x, 1e-12);
        EXPECT_NEAR(v.Center().y, c.expected.y, 1e-12);
    }
}

} // namespace
