#pragma once
// A sprite node that behaves as a button: it tracks one touch, shrinks while pressed,
// gives up when the finger wanders more than 10 points off, and reports touch events to
// registered targets, blocks and node actions.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/spritekit/SpriteKit.h"

// Control events: 1 touch down; 2 and 3 both, in that order, when the tracked touch ends;
// 4 stands for every event when removing targets.
enum : long {
    WyxSKButtonControlEventTouchDown = 1,
    WyxSKButtonControlEventTouchUp = 2,
    WyxSKButtonControlEventTouchUpInside = 3,
    WyxSKButtonControlEventAllEvents = 4,
};

// What performAction:onNode:withEvent: raises for a node that cannot run actions.
class WyxSKButtonException : public std::runtime_error {
public:
    WyxSKButtonException(std::string name, std::string reason)
        : std::runtime_error(reason), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_, reason_;
};

struct UIFont {
    std::string fontName;
    double pointSize = 17;
};

class WyxSKButton : public zvp::sk::SpriteNode {
public:
    // A selector: the target's method, called with the record's object or with none (null).
    using Selector = void (*)(const std::shared_ptr<zvp::Object>& target, const std::shared_ptr<zvp::Object>* object);

    struct TargetRecord {
        std::shared_ptr<zvp::Object> target;
        Selector selector = nullptr;
        std::optional<std::shared_ptr<zvp::Object>> object; // present only when one was given
        long controlEvent = 0;
    };
    struct BlockRecord {
        std::function<void()> block;
        long controlEvent = 0;
    };
    struct ActionRecord {
        std::shared_ptr<zvp::sk::Action> action;
        std::shared_ptr<zvp::sk::Node> object;
        long controlEvent = 0;
    };

    // Factories and initialisers; each ends with setBaseProperties.
    static std::shared_ptr<WyxSKButton> buttonWithImageNamed(const std::string& name);
    static std::shared_ptr<WyxSKButton> buttonWithColor(zvp::Color color, zvp::Size size);
    static std::shared_ptr<WyxSKButton> buttonWithTexture(std::shared_ptr<const zvp::sk::Texture> texture,
                                                          zvp::Size size);
    static std::shared_ptr<WyxSKButton> buttonWithTexture(std::shared_ptr<const zvp::sk::Texture> texture);
    WyxSKButton();
    explicit WyxSKButton(const std::string& imageName);
    WyxSKButton(zvp::Color color, zvp::Size size);
    WyxSKButton(std::shared_ptr<const zvp::sk::Texture> texture, zvp::Color color, zvp::Size size);
    explicit WyxSKButton(std::shared_ptr<const zvp::sk::Texture> texture);

    void setBaseProperties();
    void setTouchDownAction(std::shared_ptr<zvp::sk::Action> action) { actionTouchDown = std::move(action); }
    void setTouchUpAction(std::shared_ptr<zvp::sk::Action> action) { actionTouchUp = std::move(action); }
    void setLabelWithText(const std::string* text, const UIFont* font, const zvp::Color* color);

    void addTarget(const std::shared_ptr<zvp::Object>& target, Selector selector,
                   const std::shared_ptr<zvp::Object>* object, long controlEvent);
    void removeTarget(const std::shared_ptr<zvp::Object>& target, Selector selector, long controlEvent);
    void removeAllTargets();
    void performBlock(std::function<void()> block, long controlEvent);
    // Throws WyxSKButtonException when the object is not a node (cannot run actions).
    void performAction(std::shared_ptr<zvp::sk::Action> action, const std::shared_ptr<zvp::Object>& node,
                       long controlEvent);
    void controlEventOccured(long controlEvent);

    void transformForTouchDown();
    void transformForTouchUp();
    void transformForTouchDrag() {}

    bool exclusiveTouch() const { return _exclusiveTouch; }
    void setExclusiveTouch(bool on) { _exclusiveTouch = on; }
    std::shared_ptr<zvp::sk::LabelNode> label() const { return _label; }
    void setLabel(std::shared_ptr<zvp::sk::LabelNode> l) { _label = std::move(l); }

    void TouchesBegan(const zvp::TouchSet& touches) override;
    void TouchesMoved(const zvp::TouchSet& touches) override;
    void TouchesEnded(const zvp::TouchSet& touches) override;
    void TouchesCancelled(const zvp::TouchSet& touches) override;

    std::shared_ptr<zvp::Touch> currentTouch;
    std::unique_ptr<std::vector<TargetRecord>> marrSelectors;
    std::unique_ptr<std::vector<BlockRecord>> marrBlocks;
    std::unique_ptr<std::vector<ActionRecord>> marrActions;
    std::shared_ptr<zvp::sk::Action> actionTouchDown;
    std::shared_ptr<zvp::sk::Action> actionTouchUp;

private:
    bool Tracks(const zvp::TouchSet& touches) const;
    bool _exclusiveTouch = false;
    std::shared_ptr<zvp::sk::LabelNode> _label;
};
