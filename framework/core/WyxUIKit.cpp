/*
 * Supplies the pieces the dialogs are built from: text measuring, buttons, text and image views, a
 * controller that stacks views into a panel, and helpers for alerts, dragging and stepping.
 * addView places each view below the height reached so far, and flag 3 marks the last one and runs
 * finishDialog, which sizes, scales and centres the panel. Text views get their size from
 * FrameToFitText, which estimates glyph widths from the point size. The last spring animation and
 * the resting point of a dragged view are held in single variables shared by all callers.
 */
#include "framework/core/WyxUIKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/PlatformUtils.h"
#include "framework/core/Utilities.h"
#include "platform/device/Device.h"
#include "platform/uikit/Screen.h"

namespace wyxui {

void Button::SendActionsForControlEvents(unsigned events) {
    // A target may register more targets; run only those present when the events came.
    const size_t count = targets_.size();
    // The size is tested again on each pass because a target may also shorten the list while it
    // runs.
    for (size_t i = 0; i < count && i < targets_.size(); ++i) {
        if ((targets_[i].first & events) == 0) continue;
        // Called through a copy: if the target adds another, the vector may reallocate and destroy
        // the callable that is still running.
        Target target = targets_[i].second;
        if (target) target(*this);
    }
}

namespace {
constexpr double kInsetVertical = 8;
constexpr double kInsetHorizontal = 5;

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such
    // as é counts once.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Parameters of the latest spring animation, empty until one runs and again after ResetAnimations.
std::optional<SpringAnimation> g_lastSpring;
} // namespace

// Wraps greedily at spaces and newlines, taking the frame's width as the limit and keeping its
// origin. "hello world" at size 10, not bold, in a width of 60: a glyph is 5 wide, 50 are
// available, and 25 + 5 + 25 = 55 does not fit. That gives two lines of 12, so the result is 35
// wide and 2 * 12 + 16 = 40 high.
zvp::Rect FrameToFitText(const std::string& text, double pointSize, bool bold, const zvp::Rect& frame) {
    const double glyph = pointSize * (bold ? 0.55 : 0.5);
    const double lineHeight = std::ceil(pointSize * 1.2);
    // Room for at least one glyph, even when the frame is narrower than its insets.
    const double available = std::max(glyph, frame.size.width - 2 * kInsetHorizontal);

    std::vector<double> lines;
    double current = 0;
    size_t start = 0;
    // The bound is inclusive so that empty text still makes one pass, and text ending in a newline
    // gets its empty last line.
    while (start <= text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const double word = CodePoints(text.substr(start, end - start)) * glyph;
        const double withSpace = current > 0 ? current + glyph + word : word;
        if (current > 0 && withSpace > available) {
            lines.push_back(current);
            current = word;
        } else {
            current = withSpace;
        }
        if (end < text.size() && text[end] == '\n') {
            lines.push_back(current);
            current = 0;
        }
        start = end + 1;
    }
    lines.push_back(current);
    double widest = 0;
    // A word longer than the available width is not broken; it stays on its line and its width is
    // capped here.
    for (double w : lines) widest = std::max(widest, std::min(w, available));
    return zvp::Rect(frame.origin.x, frame.origin.y, std::ceil(widest + 2 * kInsetHorizontal),
                     lines.size() * lineHeight + 2 * kInsetVertical);
}

// The current width is the wrapping limit and is then replaced by the fitted width. Set a wider
// frame before fitting longer text, or it wraps at the narrowed width.
void TextView::SizeToFit() {
    SetFrame(FrameToFitText(text_.text, font_.pointSize, (font_.traits & kTraitBold) != 0, Frame()));
}

// Movement adds up over reports until the handler resets the translation, as wasDragged does.
// State and translation are updated first so that the action sees the new values.
void PanGestureRecognizer::Report(GestureState state, zvp::Point delta) {
    state_ = state;
    translation_.x += delta.x;
    translation_.y += delta.y;
    if (action_) action_(*this);
}

// Runs animations and then completion before returning, without waiting for the duration or delay,
// and always reports finished as true. The parameters are only recorded, for LastSpringAnimation.
void AnimateWithSpring(const SpringAnimation& params, const std::function<void()>& animations,
                       const std::function<void(bool)>& completion) {
    g_lastSpring = params;
    if (animations) animations();
    if (completion) completion(true);
}
std::optional<SpringAnimation> LastSpringAnimation() { return g_lastSpring; }
void ResetAnimations() { g_lastSpring.reset(); }

// Returns -1, 0 or 1, comparing components as numbers and not as text: "11.10" is above "11.9"
// because 10 > 9. A component without leading digits reads as 0.
int CompareVersions(const std::string& a, const std::string& b) {
    // Missing components count as 0, so "11" equals "11.0".
    auto component = [](const std::string& s, size_t& pos) -> long {
        if (pos >= s.size()) return 0;
        const size_t dot = s.find('.', pos);
        const std::string part = s.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // Steps past the dot, or to the end of the string, where further calls return 0 while the
        // longer version is read out.
        pos = dot == std::string::npos ? s.size() : dot + 1;
        return std::strtol(part.c_str(), nullptr, 10);
    };
    size_t pa = 0, pb = 0;
    while (pa < a.size() || pb < b.size()) {
        const long x = component(a, pa), y = component(b, pb);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace wyxui

// ---- Pass-through views -------------------------------------------------------------------

namespace {
// Expects p in the coordinates of view and converts it for each subview. Hidden subviews and those
// with interaction off are skipped. A LayeredView is asked with the event, so nested pass-through
// views recurse and a WyxButton can highlight itself.
bool AnyInteractiveSubviewTakes(const zvp::View& view, zvp::Point p, const wyxui::Event* event) {
    for (const auto& sub : view.Subviews()) {
        if (sub->IsHidden() || !sub->IsUserInteractionEnabled()) continue;
        const zvp::Point local = sub->ConvertFromSuperview(p);
        const auto* layered = dynamic_cast<const wyxui::LayeredView*>(sub.get());
        if (layered ? layered->PointInsideWithEvent(local, event) : sub->PointInside(local)) return true;
    }
    return false;
}
} // namespace

// The view's own bounds play no part: a point that no interactive subview takes is refused, so the
// touch can reach whatever lies behind.
bool WyxView::PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const {
    return AnyInteractiveSubviewTakes(*this, p, event);
}

bool PassthroughView::PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const {
    return AnyInteractiveSubviewTakes(*this, p, event);
}

// ---- The dialog controller ----------------------------------------------------------------

std::shared_ptr<WyxViewController> WyxViewController::create(zvp::Size size) {
    auto vc = std::make_shared<WyxViewController>();
    auto view = std::make_shared<WyxUIView>(zvp::Rect(0, 0, size.width, size.height));
    auto blur = std::make_shared<zvp::VisualEffectView>(kBlurStyleLight);
    blur->SetFrame(view->Bounds());
    // finishDialog changes the view's height later; the flexible mask lets the blur grow or shrink
    // with it.
    blur->SetAutoresizingMask(zvp::kAutoresizingFlexibleWidth | zvp::kAutoresizingFlexibleHeight);
    view->AddSubview(blur);
    vc->SetView(view);
    return vc;
}

// Starts an empty layout: 10 points above the first view and below the last, 5 between lines.
void WyxViewController::init() {
    m_delta_distance = 5;
    m_begin_distance = 10;
    m_current_height = 0;
    m_previous_height_in_line.clear();
}

void WyxViewController::LoadView() { SetView(std::make_shared<WyxUIView>(zvp::Screen::MainBounds())); }

// posX is the centre of the view, while its top follows from the height reached so far. Flags: 0
// puts the view on a line of its own, 1 keeps the line open, 2 closes it, 3 is the last view. With
// no extra offset, a view 30 high with flag 0 spans 10 to 40; then one 20 high with flag 1 and one
// 40 high with flag 2 both start at 45, and the height reached becomes 85.
void WyxViewController::addView(const std::shared_ptr<zvp::View>& view, double posX, double addDeltaY, int flagLine) {
    if (!view) return;
    // A height of 0 means no line is finished yet, so all views of an open first line get the same
    // 10-point gap.
    const double gap = m_current_height == 0 ? m_begin_distance : m_delta_distance;
    const double top = gap + m_current_height + addDeltaY;
    const zvp::Rect frame = view->Frame();
    view->SetCenter({posX, top + frame.size.height / 2});
    GetView()->AddSubview(view);
    const zvp::Rect placed = view->Frame();
    const double bottom = placed.origin.y + placed.size.height;

    // The lowest bottom in the line decides where the next line starts. Until this runs
    // m_current_height is unchanged, which is what gives the views of one line a common top.
    auto closeLine = [this] {
        float largest = 0;
        for (float b : m_previous_height_in_line) largest = std::max(largest, b);
        m_current_height = largest;
        m_previous_height_in_line.clear();
    };
    switch (flagLine) {
    case 0:
        m_previous_height_in_line.clear();
        m_current_height = bottom;
        break;
    case 1: m_previous_height_in_line.push_back(static_cast<float>(bottom)); break;
    case 2:
        m_previous_height_in_line.push_back(static_cast<float>(bottom));
        closeLine();
        break;
    case 3:
        // The last view may end an open line, in which case a taller neighbour still counts
        // towards the height.
        if (!m_previous_height_in_line.empty()) {
            m_previous_height_in_line.push_back(static_cast<float>(bottom));
            closeLine();
        } else {
            m_current_height = bottom;
        }
        finishDialog();
        break;
    default: break;
    }
}

void WyxViewController::finishDialog() {
    const zvp::Rect screen = zvp::Screen::MainBounds();
    const double W = screen.size.width, H = screen.size.height;
    const double h = m_current_height + m_begin_distance;

    auto view = GetView();
    const zvp::Rect frame = view->Frame();
    view->SetFrame(zvp::Rect(frame.origin.x, frame.origin.y, frame.size.width, h));
    auto* layered = dynamic_cast<wyxui::LayeredView*>(view.get());
    if (layered) layered->SizeToFit();

    // Normally the width is scaled to a share of the screen height; content taller than H - 20 is
    // scaled by its own height so that it fits. With H = 400 and factor 0.9, a width of 300 gives
    // 400 / 300 * 0.9 = 1.2, while a height of 450 gives 0.8 and is drawn 360 high.
    const double base = h > H - 20 ? h : view->Frame().size.width;
    const double factor = WyxExtension::isTablet() ? 0.75 : static_cast<double>(0.9f);
    const double scale = H / base * factor;
    // The scale is multiplied onto the present transform, so a second finishDialog on the same
    // view would scale it again. Use flag 3 once per dialog.
    view->SetTransform(zvp::AffineTransform::MakeScale(scale, scale).Concat(view->Transform()));
    view->SetCenter({W / 2, H / 2});

    view->SetBackgroundColor({200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 0.8f});
    view->SetMultipleTouchEnabled(true);
    view->SetUserInteractionEnabled(true);
    if (layered) {
        layered->layer.borderColor = wyxui::kDarkGrayColor;
        layered->layer.borderWidth = 4;
        layered->layer.cornerRadius = 20;
        layered->layer.masksToBounds = true;
    }
}

// ---- Controls -------------------------------------------------------------------------------

std::shared_ptr<WyxButton> WyxButton::create(const std::string& title, const std::string& image, const zvp::Rect& frame,
                                             double scale, Block action) {
    auto button = std::make_shared<WyxButton>(frame);
    button->SetBackgroundImagePath(WyxExtension::IOS_getFullPathFileBundle(image));
    button->setActionEvent(wyxui::kControlEventTouchUpInside, std::move(action));
    // The frame is given in unscaled points; the scale comes on top as a transform.
    button->SetTransform(zvp::AffineTransform::MakeScale(scale, scale).Concat(button->Transform()));
    button->SetTitle(title);
    return button;
}

void WyxButton::setActionEvent(unsigned events, Block block) {
    // The button holds one block at a time: a later call replaces it for targets added earlier
    // too, since they all go through callActionBlock.
    _action = std::move(block);
    // The target is the button itself; a reference to it would keep it alive for ever.
    AddTarget(events, [this](wyxui::Button& sender) { callActionBlock(sender); });
}

void WyxButton::callActionBlock(wyxui::Button&) {
    // A copy: the block may replace itself or drop the button.
    if (Block block = _action) block();
}

// The answer is that of the base class; highlighting is a side effect of a hit by a touch event. A
// null event only asks, and leaves the button as it is.
bool WyxButton::PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const {
    const bool inside = wyxui::Button::PointInsideWithEvent(p, event);
    if (wyxui::CompareVersions(zvp::Device::SystemVersion(), "11.0") >= 0 && inside && !IsHighlighted() && event &&
        event->type == wyxui::EventType::Touches) {
        // From iOS 11 the system holds back the highlight until it is sure of the touch; the
        // dialogs want it at once. The hit test is const only in form.
        const_cast<WyxButton*>(this)->SetHighlighted(true);
    }
    return inside;
}

std::shared_ptr<WyxImageView> WyxImageView::create(const std::string& image, const zvp::Rect& frame, double scale) {
    auto view = std::make_shared<WyxImageView>();
    view->SetFrame(frame);
    view->imagePath_ = WyxExtension::IOS_getFullPathFileBundle(image);
    view->SetTransform(zvp::AffineTransform::MakeScale(scale, scale).Concat(view->Transform()));
    return view;
}

namespace {
// The width of size is the wrapping limit for the SizeToFit that follows in both create methods,
// and its height is replaced there. An empty link adds no link range.
std::shared_ptr<WyxUITextView> MakeTextView(const std::string& text, const std::string& link, zvp::Size size) {
    auto view = std::make_shared<WyxUITextView>(zvp::Rect(0, 0, size.width, size.height));
    wyxui::AttributedString attributed{text, {}};
    // The first occurrence of the text in itself: the whole text.
    if (!link.empty()) attributed.links.push_back({0, text.size(), link});
    view->SetAttributedText(std::move(attributed));
    return view;
}
} // namespace

std::shared_ptr<WyxUITextView> WyxUITextView::create(const std::string& text, const std::string& withTag,
                                                     const std::string& fontStyle, uint32_t fontDesc, double fontSize,
                                                     zvp::Size size, const zvp::Color& color,
                                                     const std::shared_ptr<zvp::Object>& delegate) {
    auto view = MakeTextView(text, withTag, size);
    // The font must be set before SizeToFit, which measures with its point size and bold trait.
    view->SetFont(wyxui::Font::Preferred(fontStyle, fontDesc, fontSize));
    view->editable = false;
    view->SetBackgroundColor(wyxui::kClearColor);
    view->SizeToFit();
    view->tintColor = color;
    view->initElementWithDelegate(delegate);
    return view;
}

std::shared_ptr<WyxUITextView> WyxUITextView::create(const std::string& text, const std::string& withTag,
                                                     int systemFlag, double fontSize, zvp::Size size,
                                                     const zvp::Color& color,
                                                     const std::shared_ptr<zvp::Object>& delegate) {
    auto view = MakeTextView(text, withTag, size);
    switch (systemFlag) {
    case 0: view->SetFont(wyxui::Font::System(fontSize)); break;
    case 1: view->SetFont(wyxui::Font::BoldSystem(fontSize)); break;
    case 2: view->SetFont(wyxui::Font::ItalicSystem(fontSize)); break;
    // Any other flag keeps the font the view was constructed with, and fontSize is then unused.
    default: break;
    }
    view->editable = false;
    view->SetBackgroundColor(wyxui::kClearColor);
    view->SizeToFit();
    view->tintColor = color;
    view->initElementWithDelegate(delegate);
    return view;
}

void WyxUITextView::initElementWithDelegate(const std::shared_ptr<zvp::Object>& d) {
    editable = false;
    scrollEnabled = false;
    SetBackgroundColor(wyxui::kClearColor);
    // The colour passed to create goes to tintColor, which UIKit uses for links; ordinary text is
    // black.
    textColor = wyxui::kBlackColor;
    SizeToFit();
    delegate = d;
}

std::shared_ptr<WyxUITextField> WyxUITextField::create(const std::string& placeholder, const std::string& fontStyle,
                                                       uint32_t fontDesc, double fontSize, zvp::Size size,
                                                       const zvp::Color& color,
                                                       const std::shared_ptr<zvp::Object>& delegate) {
    auto field = std::make_shared<WyxUITextField>(zvp::Rect(0, 0, size.width, size.height));
    field->borderStyle = 3; // rounded rectangle
    field->font = wyxui::Font::Preferred(fontStyle, fontDesc, fontSize);
    field->tintColor = color;
    field->placeholder = placeholder;
    field->autocorrectionType = 1;       // off
    field->keyboardType = 0;             // default
    field->returnKeyType = 9;            // done
    field->clearButtonMode = 1;          // while editing
    field->contentVerticalAlignment = 0; // centre
    // The property exists from iOS 13, which brought dark mode; 1 is the light style, so the field
    // stays light.
    if (wyxui::CompareVersions(zvp::Device::SystemVersion(), "13.0") >= 0) field->overrideUserInterfaceStyle = 1;
    field->delegate = delegate;
    return field;
}

// ---- Categories -----------------------------------------------------------------------------

namespace {
constexpr const char* kAlertControllerKey = "WyxAlertController";

// The alert holds its actions, so an action holding its alert strongly would keep both
// alive for ever; the association keeps a weak reference that lives as long as the alert.
class WeakAlertBox : public zvp::Object {
public:
    explicit WeakAlertBox(const std::shared_ptr<zvp::AlertController>& c) : controller(c) {}
    std::weak_ptr<zvp::AlertController> controller;
};
} // namespace

void addAlertController(zvp::AlertAction& action, const std::shared_ptr<zvp::AlertController>& controller) {
    // A null controller stores null in place of the box, after which getAlertController returns
    // null.
    action.SetAssociatedObject(kAlertControllerKey, controller ? std::make_shared<WeakAlertBox>(controller) : nullptr);
}

std::shared_ptr<zvp::AlertController> getAlertController(const zvp::AlertAction& action) {
    auto box = std::dynamic_pointer_cast<WeakAlertBox>(action.AssociatedObject(kAlertControllerKey));
    // Null both when nothing was associated and when the alert has since been destroyed, so
    // callers must check.
    return box ? box->controller.lock() : nullptr;
}

void showSimpleDialog(zvp::ViewController& presenter, const std::string& title, const std::string& buttonTitle) {
    auto alert = std::make_shared<zvp::AlertController>(title, std::string(), zvp::AlertController::Alert);
    // The alert owns the action and the action owns its handler; capturing the alert strongly
    // would close the circle and keep all three alive.
    std::weak_ptr<zvp::AlertController> weak = alert;
    alert->AddAction(std::make_shared<zvp::AlertAction>(buttonTitle, zvp::AlertAction::Default,
                                                        [weak](const std::shared_ptr<zvp::AlertAction>&) {
                                                            if (auto a = weak.lock())
                                                                a->DismissViewController(true, nullptr);
                                                        }));
    presenter.PresentViewController(alert, true, nullptr);
}

// One resting point for all views: makeDraggableButNotMoveable overwrites it and wasDragged reads
// it when a drag ends.
zvp::Point originalCenterGridButton;

void makeDraggableButNotMoveable(const std::shared_ptr<zvp::View>& view) {
    if (!view) return;
    // The view is given the recognizer and the recognizer keeps this handler, so the handler
    // refers to the view weakly.
    std::weak_ptr<zvp::View> weak = view;
    auto pan = std::make_shared<wyxui::PanGestureRecognizer>([weak](wyxui::PanGestureRecognizer& recognizer) {
        if (auto v = weak.lock()) wasDragged(*v, recognizer);
    });
    pan->cancelsTouchesInView = true;
    pan->AttachTo(view);
    view->AddGestureRecognizer(pan);
    // Taken at the time of the call, so the view must already be in its final place.
    originalCenterGridButton = view->Center();
}

void wasDragged(zvp::View& view, wyxui::PanGestureRecognizer& recognizer) {
    const auto panned = recognizer.GetView();
    const zvp::Point from = panned ? panned->Center() : view.Center();
    const zvp::Point t = recognizer.Translation();
    view.SetCenter({from.x + t.x, from.y + t.y});
    // Without the reset, movement would be counted twice. From x = 100, reports of 5 and 3 lead to
    // 105 and 108; unreset, the second would add 8 and reach 113.
    recognizer.SetTranslation({0, 0});
    // Only a drag in the Ended state springs back; in other states the view stays where the finger
    // took it.
    if (recognizer.State() != wyxui::GestureState::Ended) return;

    wyxui::SpringAnimation spring;
    spring.duration = 0.5;
    spring.delay = 0;
    spring.damping = 1.0;
    spring.initialVelocity = 0.1;
    spring.options = wyxui::kAnimationOptionCurveEaseOut;
    // A plain pointer is enough because AnimateWithSpring has run both callbacks by the time it
    // returns.
    zvp::View* target = &view;
    wyxui::AnimateWithSpring(
        spring, [target] { target->SetCenter(originalCenterGridButton); },
        [target](bool finished) {
            if (finished) target->SetCenter(originalCenterGridButton);
        });
}

// step is measured along the longer axis, not along the line. From (0, 0) towards (40, 30) with
// step 4, x moves 4 and y moves 4 * 30 / 40 = 3.
void moveTowards(zvp::View& view, zvp::Point target, double step) {
    const zvp::Point c = view.Center();
    const double dx = target.x - c.x, dy = target.y - c.y;
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    // At the target both distances are 0, and the division below would be 0 / 0 and make the
    // centre NaN.
    if (ax == 0 && ay == 0) return;
    auto sign = [](double d) { return d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0); };
    // The other axis moves in proportion, so the step follows the straight line to the
    // target; a level axis does not move.
    zvp::Point next = c;
    if (ax > ay) {
        next.x += sign(dx) * step;
        next.y += sign(dy) * step * (ay / ax);
    } else {
        next.y += sign(dy) * step;
        next.x += sign(dx) * step * (ax / ay);
    }
    view.SetCenter(next);
}
