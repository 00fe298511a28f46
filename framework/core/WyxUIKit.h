#pragma once
// The framework's small view kit for screens built in code: pass-through views, a dialog
// controller that stacks its views in lines and then scales and centres itself, a button
// with a block action, an image view and read-only text views fed from the framework's
// bundle, a styled text field, and the categories for alert actions, one-button dialogs and
// views that can be dragged and spring back. Main thread only.
//
// The UIKit stand-in has plain views only, so the few pieces of the platform's controls the
// kit stands on (fonts, buttons with control events, text views and fields, layer styling,
// the pan recogniser and spring animations) live in namespace wyxui below; they keep what
// the kit sets so that it can be looked at, and draw nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace wyxui {

// Font-descriptor symbolic traits as the platform numbers them.
inline constexpr uint32_t kTraitItalic = 1u << 0;
inline constexpr uint32_t kTraitBold = 1u << 1;

struct Font {
    // A text style name ("UICTFontTextStyleBody" ...) or "system" for the system font.
    std::string family = "system";
    uint32_t traits = 0;
    double pointSize = 17;
    bool operator==(const Font&) const = default;
    static Font Default() { return {}; }
    static Font System(double size) { return {"system", 0, size}; }
    static Font BoldSystem(double size) { return {"system", kTraitBold, size}; }
    static Font ItalicSystem(double size) { return {"system", kTraitItalic, size}; }
    // The preferred font of a text style, with the traits, at the size.
    static Font Preferred(const std::string& textStyle, uint32_t traits, double size) {
        return {textStyle, traits, size};
    }
};

// Named colours of the platform (grey levels in the device RGB space).
inline constexpr zvp::Color kClearColor{0, 0, 0, 0};
inline constexpr zvp::Color kBlackColor{0, 0, 0, 1};
inline constexpr zvp::Color kDarkGrayColor{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1};

// What the view's backing layer is told.
struct Layer {
    zvp::Color borderColor = kBlackColor;
    double borderWidth = 0;
    double cornerRadius = 0;
    bool masksToBounds = false;
};

// Event types of the platform's events.
enum class EventType : int { Touches = 0, Motion = 1, RemoteControl = 2, Presses = 3 };
struct Event {
    EventType type = EventType::Touches;
};

// Control-event bits.
inline constexpr unsigned kControlEventTouchDown = 1u << 0;
inline constexpr unsigned kControlEventTouchUpInside = 1u << 6;

// A view with a backing layer's styling.
class LayeredView : public zvp::View {
public:
    using zvp::View::View;
    Layer layer;
    // The platform's default answer to sizing: a plain view keeps its size.
    virtual void SizeToFit() {}
    // The hit test with the event that asked; the plain form has no event.
    virtual bool PointInsideWithEvent(zvp::Point p, const Event* /*event*/) const { return zvp::View::PointInside(p); }
    bool PointInside(zvp::Point p) const override { return PointInsideWithEvent(p, nullptr); }
};

class Button : public LayeredView {
public:
    using Target = std::function<void(Button& sender)>;
    explicit Button(const zvp::Rect& frame) : LayeredView(frame) {}

    void AddTarget(unsigned events, Target target) { targets_.push_back({events, std::move(target)}); }
    size_t TargetCount() const { return targets_.size(); }
    // Runs every target registered for any of the events, in registration order.
    void SendActionsForControlEvents(unsigned events);

    bool IsHighlighted() const { return highlighted_; }
    void SetHighlighted(bool on) { highlighted_ = on; }
    // Normal state only: the kit sets nothing else.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    // Full path of the background image file, empty when there is none.
    const std::string& BackgroundImagePath() const { return backgroundImage_; }
    void SetBackgroundImagePath(std::string path) { backgroundImage_ = std::move(path); }

private:
    std::vector<std::pair<unsigned, Target>> targets_;
    bool highlighted_ = false;
    std::string title_;
    std::string backgroundImage_;
};

// An attributed text with link ranges (byte offsets into the UTF-8 text).
struct LinkRange {
    size_t location = 0;
    size_t length = 0;
    std::string url;
    bool operator==(const LinkRange&) const = default;
};
struct AttributedString {
    std::string text;
    std::vector<LinkRange> links;
};

// The frame a text view takes to show `text`, keeping the origin of `frame` and wrapping at
// its width. No font rasteriser backs these views: glyphs are taken as a fixed share of the
// point size wide (more when bold) and lines as 1.2 times the point size high, inside the
// platform's text insets (8 points above and below, 5 on either side).
zvp::Rect FrameToFitText(const std::string& text, double pointSize, bool bold, const zvp::Rect& frame);

class TextView : public LayeredView {
public:
    explicit TextView(const zvp::Rect& frame) : LayeredView(frame) { SetBackgroundColor({1, 1, 1, 1}); }

    const AttributedString& AttributedText() const { return text_; }
    void SetAttributedText(AttributedString text) { text_ = std::move(text); }
    const Font& GetFont() const { return font_; }
    void SetFont(const Font& f) { font_ = f; }
    bool editable = true;
    bool selectable = true;
    bool scrollEnabled = true;
    zvp::Color textColor = kBlackColor;
    zvp::Color tintColor{0, 0.478f, 1, 1};
    // As the platform numbers it: 0 left, 1 centre, 2 right, 3 justified, 4 natural.
    int textAlignment = 4;
    std::weak_ptr<zvp::Object> delegate;

    // Fits the frame to the text: glyphs a fixed share of the point size wide (no font
    // rasteriser backs these views), lines 1.2 times the point size high, words wrapped at
    // the current width, plus the platform's insets of 8 above and below and 5 at the sides.
    void SizeToFit() override;
    virtual bool BecomeFirstResponder() { return editable || selectable; }
    // The selection as (start, length), or none.
    virtual std::optional<std::pair<size_t, size_t>> SelectedTextRange() const { return selection_; }
    void Select(size_t start, size_t length) { selection_ = std::make_pair(start, length); }

private:
    AttributedString text_;
    Font font_;
    std::optional<std::pair<size_t, size_t>> selection_;
};

class TextField : public LayeredView {
public:
    explicit TextField(const zvp::Rect& frame) : LayeredView(frame) {}
    int borderStyle = 0;
    Font font;
    zvp::Color tintColor{0, 0.478f, 1, 1};
    std::string placeholder;
    std::string text;
    int autocorrectionType = 0;
    int keyboardType = 0;
    int returnKeyType = 0;
    int clearButtonMode = 0;
    int contentVerticalAlignment = 0;
    int overrideUserInterfaceStyle = 0;
    std::weak_ptr<zvp::Object> delegate;
};

enum class GestureState : int { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };

// A pan recogniser. The host or a test moves it through its states; each change calls the
// action with the recogniser.
class PanGestureRecognizer : public zvp::GestureRecognizer {
public:
    using Action = std::function<void(PanGestureRecognizer&)>;
    explicit PanGestureRecognizer(Action action) : action_(std::move(action)) {}

    GestureState State() const { return state_; }
    std::shared_ptr<zvp::View> GetView() const { return view_.lock(); }
    void AttachTo(const std::shared_ptr<zvp::View>& view) { view_ = view; }
    // The translation since the last reset, in the recogniser view's coordinates.
    zvp::Point Translation() const { return translation_; }
    void SetTranslation(zvp::Point t) { translation_ = t; }
    // The finger has moved by (dx, dy) since the last report, in the given state.
    void Report(GestureState state, zvp::Point delta);

private:
    Action action_;
    GestureState state_ = GestureState::Possible;
    std::weak_ptr<zvp::View> view_;
    zvp::Point translation_;
};

// Animation option bits and the parameters of the last spring animation run.
inline constexpr unsigned kAnimationOptionCurveEaseOut = 2u << 16;
struct SpringAnimation {
    double duration = 0;
    double delay = 0;
    double damping = 0;
    double initialVelocity = 0;
    unsigned options = 0;
};
// Transitions take no time in the stand-in: the animations block runs at once and the
// completion is told it finished.
void AnimateWithSpring(const SpringAnimation& params, const std::function<void()>& animations,
                       const std::function<void(bool finished)>& completion);
#ifdef WYX_FRAMEWORK_PRIVATE
// The last transition's parameters, kept for the tests to look at; not part of the library.
std::optional<SpringAnimation> LastSpringAnimation();
void ResetAnimations();
#endif

// Numeric comparison of dotted versions: negative, 0 or positive as a is older, equal or newer.
int CompareVersions(const std::string& a, const std::string& b);

} // namespace wyxui

// ---- Pass-through views -------------------------------------------------------------------

// Touches pass through everywhere except on its visible, interactive subviews.
class WyxView : public wyxui::LayeredView {
public:
    using wyxui::LayeredView::LayeredView;
    bool PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const override;
};

class PassthroughView : public wyxui::LayeredView {
public:
    using wyxui::LayeredView::LayeredView;
    bool PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const override;
};

class WyxUIView : public wyxui::LayeredView {
public:
    using wyxui::LayeredView::LayeredView;
};

// ---- The dialog controller ----------------------------------------------------------------

class WyxViewController : public zvp::ViewController {
public:
    WyxViewController() { init(); }

    // A controller whose view is a WyxUIView of the size, under a light blur that fills it.
    static std::shared_ptr<WyxViewController> create(zvp::Size size);
    static constexpr int kBlurStyleLight = 1;

    void init();
    // flagLine: 0 a line of its own, 1 a view of a line that goes on, 2 the last view of a
    // line, 3 the last view of the dialog (then the dialog is finished).
    void addView(const std::shared_ptr<zvp::View>& view, double posX, double addDeltaY, int flagLine);

    double m_delta_distance = 5;
    double m_begin_distance = 10;
    double m_current_height = 0;
    std::vector<float> m_previous_height_in_line;

    double getM_delta_distance() const { return m_delta_distance; }
    void setM_delta_distance(double v) { m_delta_distance = v; }
    double getM_begin_distance() const { return m_begin_distance; }
    void setM_begin_distance(double v) { m_begin_distance = v; }
    double getM_current_height() const { return m_current_height; }
    void setM_current_height(double v) { m_current_height = v; }
    void setDistanceEachLine(double v) { m_delta_distance = v; }

    void LoadView() override;

private:
    void finishDialog();
};

// ---- Controls -------------------------------------------------------------------------------

class WyxButton : public wyxui::Button {
public:
    using Block = std::function<void()>;
    explicit WyxButton(const zvp::Rect& frame) : wyxui::Button(frame) {}

    // image: a file name in the framework's bundle.
    static std::shared_ptr<WyxButton> create(const std::string& title, const std::string& image, const zvp::Rect& frame,
                                             double scale, Block action);
    void setActionEvent(unsigned events, Block block);
    void callActionBlock(wyxui::Button& sender);
    bool PointInsideWithEvent(zvp::Point p, const wyxui::Event* event) const override;

    bool hasActionBlock() const { return static_cast<bool>(_action); }

private:
    Block _action;
};

class WyxImageView : public zvp::ImageView {
public:
    WyxImageView() = default;
    static std::shared_ptr<WyxImageView> create(const std::string& image, const zvp::Rect& frame, double scale);
    // Full path of the shown image file, empty when there is none. No image decoder backs
    // the stand-in's views, so the file is named rather than decoded.
    const std::string& ImagePath() const { return imagePath_; }

private:
    std::string imagePath_;
};

class WyxUITextView : public wyxui::TextView {
public:
    explicit WyxUITextView(const zvp::Rect& frame) : wyxui::TextView(frame) {}

    // withTag: the link, or empty for none.
    static std::shared_ptr<WyxUITextView> create(const std::string& text, const std::string& withTag,
                                                 const std::string& fontStyle, uint32_t fontDesc, double fontSize,
                                                 zvp::Size size, const zvp::Color& color,
                                                 const std::shared_ptr<zvp::Object>& delegate);
    // systemFlag: 0 system font, 1 bold, 2 italic; any other value keeps the default font.
    static std::shared_ptr<WyxUITextView> create(const std::string& text, const std::string& withTag, int systemFlag,
                                                 double fontSize, zvp::Size size, const zvp::Color& color,
                                                 const std::shared_ptr<zvp::Object>& delegate);
    void initElementWithDelegate(const std::shared_ptr<zvp::Object>& delegate);

    bool BecomeFirstResponder() override { return false; }
    std::optional<std::pair<size_t, size_t>> SelectedTextRange() const override { return std::nullopt; }
};

class WyxUITextField : public wyxui::TextField {
public:
    explicit WyxUITextField(const zvp::Rect& frame) : wyxui::TextField(frame) {}
    static std::shared_ptr<WyxUITextField> create(const std::string& placeholder, const std::string& fontStyle,
                                                  uint32_t fontDesc, double fontSize, zvp::Size size,
                                                  const zvp::Color& color,
                                                  const std::shared_ptr<zvp::Object>& delegate);
};

// ---- Categories -----------------------------------------------------------------------------

// UIAlertAction(AlertController)
void addAlertController(zvp::AlertAction& action, const std::shared_ptr<zvp::AlertController>& controller);
std::shared_ptr<zvp::AlertController> getAlertController(const zvp::AlertAction& action);

// UIViewController(Dialog)
void showSimpleDialog(zvp::ViewController& presenter, const std::string& title, const std::string& buttonTitle);

// UIView(Wyx_Moveable)
extern zvp::Point originalCenterGridButton;
void makeDraggableButNotMoveable(const std::shared_ptr<zvp::View>& view);
void wasDragged(zvp::View& view, wyxui::PanGestureRecognizer& recognizer);
void moveTowards(zvp::View& view, zvp::Point target, double step);
