#pragma once
// A navigation controller with a bar over its top controller's view, and the bar's button
// items. The bar shows the top controller's left and right items; tapping an item runs its
// action, as a press of the bar button does on the device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.h"

namespace zvp {

class BarButtonItem : public Object {
public:
    BarButtonItem(std::string title, std::function<void()> action)
        : title_(std::move(title)), action_(std::move(action)) {}

    const std::string& Title() const { return title_; }
    double Width() const { return width_; }
    void SetWidth(double width) { width_ = width; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Runs the action when enabled; answers whether it ran.
    bool Tap();

private:
    std::string title_;
    std::function<void()> action_;
    double width_ = 0;
    bool enabled_ = true;
};

// The items a controller shows in a navigation bar.
struct NavigationItem {
    std::vector<std::shared_ptr<BarButtonItem>> leftItems;
    std::shared_ptr<BarButtonItem> rightItem;
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);

    std::shared_ptr<ViewController> TopViewController() const { return root_; }
    // The items of the top controller (installed by that controller).
    NavigationItem& TopItem() { return item_; }
    static constexpr double kBarHeight = 44;

    void LoadView() override;
    // Dismissing the navigation controller's contents dismisses the navigation controller.
    unsigned long SupportedInterfaceOrientations() const override;
    bool ShouldAutorotate() const override;
    bool PrefersStatusBarHidden() const override;

private:
    std::shared_ptr<ViewController> root_;
    NavigationItem item_;
};

// The navigation controller a controller sits in, or null.
std::shared_ptr<NavigationController> NavigationControllerOf(const ViewController& vc);

} // namespace zvp
