#pragma once
// A button: a view with a picture per state (only the normal one here) and actions run on
// control events. The stand-in draws nothing; a tap is sent with SendActions.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/uikit/View.h"

namespace zvp {

enum ControlEvent : unsigned { kControlEventTouchDown = 1u, kControlEventTouchUpInside = 64u };

class Button : public View {
public:
    Button() = default;
    explicit Button(const Rect& frame) : View(frame) {}

    void SetImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    std::shared_ptr<const Image> GetImage() const { return image_; }
    void SetBackgroundImage(std::shared_ptr<const Image> image) { background_ = std::move(image); }
    std::shared_ptr<const Image> BackgroundImage() const { return background_; }

    void AddAction(unsigned events, std::function<void()> action) { actions_.push_back({events, std::move(action)}); }
    // Runs the actions registered for the event, in the order added; nothing while the
    // button is hidden or does not take touches.
    void SendActions(unsigned event) {
        if (IsHidden() || !IsUserInteractionEnabled()) return;
        auto copy = actions_;
        for (auto& a : copy)
            if ((a.first & event) != 0 && a.second) a.second();
    }

private:
    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> background_;
    std::vector<std::pair<unsigned, std::function<void()>>> actions_;
};

} // namespace zvp
