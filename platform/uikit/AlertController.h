#pragma once
// Alert controllers and their actions. A tap on an action (by the user, or by a test or a
// scripted host through TapAction) dismisses the alert and then runs the action's handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

namespace zvp {

class AlertAction : public Object {
public:
    enum Style { Default = 0, Cancel = 1, Destructive = 2 };
    using Handler = std::function<void(const std::shared_ptr<AlertAction>&)>;

    AlertAction(std::string title, Style style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    const std::string& Title() const { return title_; }
    Style GetStyle() const { return style_; }
    const Handler& GetHandler() const { return handler_; }

private:
    std::string title_;
    Style style_;
    Handler handler_;
};

class AlertController : public ViewController {
public:
    enum Style { ActionSheet = 0, Alert = 1 };

    AlertController(std::string title, std::string message, Style style = Alert)
        : title_(std::move(title)), message_(std::move(message)), style_(style) {
        SetModalPresentationStyle(6); // custom: the presenter stays on screen
    }

    const std::string& Title() const { return title_; }
    const std::string& Message() const { return message_; }
    Style PreferredStyle() const { return style_; }

    void AddAction(const std::shared_ptr<AlertAction>& action) { actions_.push_back(action); }
    const std::vector<std::shared_ptr<AlertAction>>& Actions() const { return actions_; }

    // The user taps the action at this index: the alert is dismissed, then the handler
    // runs. False when the index is out of range or the alert is not on screen.
    bool TapAction(size_t index);

private:
    std::string title_;
    std::string message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
};

} // namespace zvp
