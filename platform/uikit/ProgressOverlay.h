#pragma once
// A progress overlay in the style of the common heads-up display component: a rounded
// panel centred on its superview that shows an indicator or, in text mode, only text.
// Hiding after a delay goes through the main queue's timers.
#include <memory>
#include <string>

#include "platform/uikit/View.h"

namespace zvp {

class ProgressOverlay : public View {
public:
    enum class Mode { Indeterminate, Text };
    enum class Animation { Fade, Zoom };

    // Creates the overlay over the whole of the view and adds it as its top subview; shown
    // at once (the animation only changes how it would fade in).
    static std::shared_ptr<ProgressOverlay> ShowAddedTo(const std::shared_ptr<View>& view, bool animated);

    Mode mode = Mode::Indeterminate;
    Animation animationType = Animation::Fade;
    std::string labelText;
    std::string detailText;
    Point offset; // from the centre of the superview
    bool removeFromSuperViewOnHide = false;

    bool IsShown() const { return shown_; }
    void Hide(bool animated);
    // Hides after the delay in seconds, on the main queue.
    void HideAfterDelay(bool animated, double seconds);

    // Where the panel's centre lies in the superview.
    Point PanelCenter() const;

private:
    bool shown_ = false;
};

} // namespace zvp
