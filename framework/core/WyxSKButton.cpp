/*
 * Runs a sprite button around one tracked touch and three separate registries: targets, blocks and
 * node actions. The touch handlers take and release currentTouch and hand event numbers to
 * controlEventOccured, which walks the registries in that order. A press must have set
 * currentTouch before a move, end or cancel has any effect. The constructors all go through
 * setBaseProperties, which turns on interaction and installs the press and release scalings.
 */
#include "framework/core/WyxSKButton.h"

#include <algorithm>

std::shared_ptr<WyxSKButton> WyxSKButton::buttonWithImageNamed(const std::string& name) {
    return std::make_shared<WyxSKButton>(name);
}
std::shared_ptr<WyxSKButton> WyxSKButton::buttonWithColor(zvp::Color color, zvp::Size size) {
    return std::make_shared<WyxSKButton>(color, size);
}
std::shared_ptr<WyxSKButton> WyxSKButton::buttonWithTexture(std::shared_ptr<const zvp::sk::Texture> texture,
                                                            zvp::Size size) {
    return std::make_shared<WyxSKButton>(std::move(texture), zvp::Color{1, 1, 1, 1}, size);
}
std::shared_ptr<WyxSKButton> WyxSKButton::buttonWithTexture(std::shared_ptr<const zvp::sk::Texture> texture) {
    return std::make_shared<WyxSKButton>(std::move(texture));
}

WyxSKButton::WyxSKButton() { setBaseProperties(); }
WyxSKButton::WyxSKButton(const std::string& imageName) : SpriteNode(imageName) { setBaseProperties(); }
WyxSKButton::WyxSKButton(zvp::Color color, zvp::Size size) : SpriteNode(color, size) { setBaseProperties(); }
WyxSKButton::WyxSKButton(std::shared_ptr<const zvp::sk::Texture> texture, zvp::Color color, zvp::Size size)
    : SpriteNode(std::move(texture), color, size) {
    setBaseProperties();
}
WyxSKButton::WyxSKButton(std::shared_ptr<const zvp::sk::Texture> texture) : SpriteNode(std::move(texture)) {
    setBaseProperties();
}

void WyxSKButton::setBaseProperties() {
    SetUserInteractionEnabled(true);
    // This flag gates all four touch handlers: while it is false each returns at once, so the
    // button does not react to touches.
    _exclusiveTouch = true;
    // Relative scalings: a press followed by a release restores the former size.
    actionTouchDown = zvp::sk::Action::ScaleBy(0.8, 0.1);
    // 0.8 times 1.25 is 1; change one factor without the other and the button ends each press at a
    // different size.
    actionTouchUp = zvp::sk::Action::ScaleBy(1.25, 0.1);
}

// A null argument leaves that property of the label as it was. An existing label is detached first
// because the shared AddChild at the end attaches it again.
void WyxSKButton::setLabelWithText(const std::string* text, const UIFont* font, const zvp::Color* color) {
    if (_label) {
        _label->RemoveFromParent();
    } else {
        _label = std::make_shared<zvp::sk::LabelNode>();
        _label->verticalAlignmentMode = zvp::sk::LabelNode::Center;
    }
    if (text) _label->text = *text;
    if (font) {
        _label->fontName = font->fontName;
        _label->fontSize = font->pointSize;
    }
    if (color) _label->fontColor = *color;
    AddChild(_label);
}

void WyxSKButton::addTarget(const std::shared_ptr<zvp::Object>& target, Selector selector,
                            const std::shared_ptr<zvp::Object>* object, long controlEvent) {
    if (!marrSelectors) marrSelectors = std::make_unique<std::vector<TargetRecord>>();
    TargetRecord r;
    r.target = target;
    r.selector = selector;
    // The optional stays empty when no pointer came, which keeps "no object" apart from "an object
    // that is null".
    if (object) r.object = *object;
    r.controlEvent = controlEvent;
    marrSelectors->push_back(std::move(r));
}

// A null target, a null selector and event 4 each match anything, and a record goes only if all
// three tests pass. For example (t, null, 1) drops the touch-down records of t, while (null, null,
// 4) empties the list.
void WyxSKButton::removeTarget(const std::shared_ptr<zvp::Object>& target, Selector selector, long controlEvent) {
    if (!marrSelectors) return;
    std::vector<TargetRecord> copy = *marrSelectors;
    copy.erase(
        std::remove_if(copy.begin(), copy.end(),
                       [&](const TargetRecord& r) {
                           return (!target || r.target == target) && (!selector || r.selector == selector) &&
                                  (controlEvent == WyxSKButtonControlEventAllEvents || r.controlEvent == controlEvent);
                       }),
        copy.end());
    *marrSelectors = std::move(copy);
}

void WyxSKButton::removeAllTargets() { marrSelectors.reset(); }

void WyxSKButton::performBlock(std::function<void()> block, long controlEvent) {
    if (!marrBlocks) marrBlocks = std::make_unique<std::vector<BlockRecord>>();
    marrBlocks->push_back(BlockRecord{std::move(block), controlEvent});
}

void WyxSKButton::performAction(std::shared_ptr<zvp::sk::Action> action, const std::shared_ptr<zvp::Object>& node,
                                long controlEvent) {
    auto runner = std::dynamic_pointer_cast<zvp::sk::Node>(node);
    // The cast yields null both for a null object and for one that is not a node. Throwing before
    // anything is stored lets controlEventOccured call RunAction on the stored node without a
    // check.
    if (!runner) {
        std::string description = node ? std::string("<") + typeid(*node).name() + ">" : std::string("(null)");
        throw WyxSKButtonException("Incompatible object.", "Object " + description + " cannot perform actions.");
    }
    if (!marrActions) marrActions = std::make_unique<std::vector<ActionRecord>>();
    marrActions->push_back(ActionRecord{std::move(action), std::move(runner), controlEvent});
}

// Events are matched by equality, so 4 is no wildcard here. Each list is copied just before its
// own loop: a block registered by a running target still runs for this event, but a newly
// registered target waits for the next one.
void WyxSKButton::controlEventOccured(long controlEvent) {
    // Copies: a target, block or action may change the registrations while it runs.
    if (marrSelectors) {
        const std::vector<TargetRecord> targets = *marrSelectors;
        for (const TargetRecord& r : targets) {
            if (r.controlEvent != controlEvent || !r.selector) continue;
            r.selector(r.target, r.object ? &*r.object : nullptr);
        }
    }
    if (marrBlocks) {
        const std::vector<BlockRecord> blocks = *marrBlocks;
        for (const BlockRecord& r : blocks)
            if (r.controlEvent == controlEvent && r.block) r.block();
    }
    if (marrActions) {
        const std::vector<ActionRecord> actions = *marrActions;
        for (const ActionRecord& r : actions)
            if (r.controlEvent == controlEvent) r.object->RunAction(r.action);
    }
}

void WyxSKButton::transformForTouchDown() { RunAction(actionTouchDown); }
void WyxSKButton::transformForTouchUp() { RunAction(actionTouchUp); }

bool WyxSKButton::Tracks(const zvp::TouchSet& touches) const {
    return currentTouch && std::find(touches.begin(), touches.end(), currentTouch) != touches.end();
}

void WyxSKButton::TouchesBegan(const zvp::TouchSet& touches) {
    // Further fingers are ignored while one is held, and of several that land together the first
    // is taken.
    if (!_exclusiveTouch || currentTouch || touches.empty()) return;
    currentTouch = touches.front();
    controlEventOccured(WyxSKButtonControlEventTouchDown);
    transformForTouchDown();
}

void WyxSKButton::TouchesMoved(const zvp::TouchSet& touches) {
    if (!_exclusiveTouch || !Tracks(touches)) return;
    const zvp::Point p = zvp::sk::LocationInNode(*currentTouch, *this);
    const float hw = static_cast<float>(size.width) / 2.0f;
    const float hh = static_cast<float>(size.height) / 2.0f;
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    // The test is symmetric about the local origin, with 10 points of slack. For a width of 100, x
    // = 60 still counts as pressed and x = 61 cancels.
    if (x > hw + 10 || x < -10 - hw || y > hh + 10 || y < -10 - hh) TouchesCancelled(touches);
}

void WyxSKButton::TouchesEnded(const zvp::TouchSet& touches) {
    if (!_exclusiveTouch || !Tracks(touches)) return;
    // Both events go out while currentTouch is still set, so handlers can read it. There is no
    // bounds test here because TouchesMoved has already let go of a touch that it saw stray too
    // far.
    controlEventOccured(WyxSKButtonControlEventTouchUp);
    controlEventOccured(WyxSKButtonControlEventTouchUpInside);
    currentTouch.reset();
    transformForTouchUp();
}

// Sends no control event, only the release scaling. With currentTouch cleared, a later end of the
// same touch is ignored.
void WyxSKButton::TouchesCancelled(const zvp::TouchSet& touches) {
    if (!_exclusiveTouch || !Tracks(touches)) return;
    currentTouch.reset();
    transformForTouchUp();
}
