/*
 * Runs a 2D node tree with timed actions, sprite hit testing and touch routing. Scene::Update
 * turns clock readings into a time step, which AdvanceActions carries down the tree, a node before
 * its children. Touches enter through SKView, are converted to scene coordinates, and go to the
 * node found when they began. Parents own their children while links back up are weak, and nodes
 * and views must be held by shared_ptr because those links come from shared_from_this.
 */
#include "platform/spritekit/SpriteKit.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

namespace zvp::sk {

std::shared_ptr<Action> Action::ScaleBy(double factor, double duration) {
    return std::shared_ptr<Action>(new Action(duration, [factor](Node& n, double from, double to) {
        // The multiplier grows linearly with progress; applying the ratio of this step's
        // multiplier to the last one leaves exactly `factor` once the steps are all done.
        const double before = 1 + (factor - 1) * from;
        const double after = 1 + (factor - 1) * to;
        if (before == 0) return;
        // With factor 2 and steps 0 to 0.5 to 1, the ratios are 1.5/1 and 2/1.5, whose product is
        // 2. Multiplying also keeps scale changes made by others in between.
        n.xScale *= after / before;
        n.yScale *= after / before;
    }));
}

std::shared_ptr<Action> Action::MoveBy(double dx, double dy, double duration) {
    return std::shared_ptr<Action>(new Action(duration, [dx, dy](Node& n, double from, double to) {
        // Adds just this step's share, so simultaneous moves sum up: dx 10 from progress 0.25 to
        // 0.5 adds 2.5.
        n.position.x += dx * (to - from);
        n.position.y += dy * (to - from);
    }));
}

std::shared_ptr<Action> Action::RunBlock(std::function<void()> block) {
    // Duration 0 makes AdvanceActions go from 0 to 1 in a single step, so the block runs once, at
    // the node's next advance.
    return std::shared_ptr<Action>(new Action(0, [block](Node&, double, double) {
        if (block) block();
    }));
}

void Node::AddChild(const std::shared_ptr<Node>& child) {
    if (!child || child.get() == this || !child->parent_.expired()) return; // one parent at a time
    children_.push_back(child);
    child->parent_ = std::static_pointer_cast<Node>(shared_from_this());
}

void Node::RemoveFromParent() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference; without this one the erase could
    // destroy the node before parent_ is reset.
    std::shared_ptr<Node> keep = std::static_pointer_cast<Node>(shared_from_this());
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    parent_.reset();
}

std::shared_ptr<Scene> Node::GetScene() const {
    std::shared_ptr<const Node> n = std::static_pointer_cast<const Node>(shared_from_this());
    while (auto p = n->parent_.lock()) n = p;
    // Null when the topmost node is not a Scene, that is, when the tree is detached.
    return std::dynamic_pointer_cast<Scene>(std::const_pointer_cast<Node>(n));
}

void Node::RunAction(const std::shared_ptr<Action>& action) {
    if (action) running_.push_back(Running{action});
}

void Node::AdvanceActions(double dt) {
    std::vector<Running> current;
    current.swap(running_); // actions may start others while they run
    std::vector<Running> keep;
    for (Running& r : current) {
        // Progress is clamped to 1. With duration 0.5 and dt 0.2 the steps are 0 to 0.4, 0.4 to
        // 0.8, then 0.8 to 1, since 0.6/0.5 exceeds 1.
        const double from = r.action->duration_ > 0 ? std::min(1.0, r.elapsed / r.action->duration_) : 0.0;
        r.elapsed += dt;
        const double to = r.action->duration_ > 0 ? std::min(1.0, r.elapsed / r.action->duration_) : 1.0;
        // The started flag lets an action take its first step even when dt is 0, as on a scene's
        // first update.
        if (!r.started || to > from) r.action->step_(*this, from, to);
        r.started = true;
        if (to < 1.0) keep.push_back(std::move(r));
    }
    // Actions started on this node during the loop follow the unfinished ones and take their first
    // step at the next advance.
    keep.insert(keep.end(), std::make_move_iterator(running_.begin()), std::make_move_iterator(running_.end()));
    running_.swap(keep);
    const auto children = children_; // a child may leave the tree during its actions
    for (const auto& c : children) c->AdvanceActions(dt);
}

Point Node::ConvertFromParent(Point p) const {
    // An axis scaled to zero has no inverse, so its coordinate becomes 0 instead of a division by
    // zero.
    return {xScale != 0 ? (p.x - position.x) / xScale : 0, yScale != 0 ? (p.y - position.y) / yScale : 0};
}

Point Node::ConvertToParent(Point p) const { return {p.x * xScale + position.x, p.y * yScale + position.y}; }

// Collects the nodes from this one up to, but not including, the root, then undoes their
// transforms from the top down. The root's own position and scale are not applied, as the point is
// already in its space.
Point Node::ConvertFromScene(Point p) const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n;) {
        auto parent = n->parent_.lock();
        if (!parent) break;
        chain.push_back(n);
        n = parent.get();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->ConvertFromParent(p);
    return p;
}

std::string Node::Description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<SKNode: %p> name:'%s' position:{%g, %g}", static_cast<const void*>(this),
                  name.c_str(), position.x, position.y);
    return buf;
}

SpriteNode::SpriteNode(const std::string& imageName)
    : color{1, 1, 1, 1}, texture(std::make_shared<Texture>(Texture{imageName, {}})) {}

SpriteNode::SpriteNode(Color c, Size s) : size(s), color(c) {}

SpriteNode::SpriteNode(std::shared_ptr<const Texture> t, Color c, Size s) : size(s), color(c), texture(std::move(t)) {}

SpriteNode::SpriteNode(std::shared_ptr<const Texture> t)
    : size(t ? t->size : Size{}), color{1, 1, 1, 1}, texture(std::move(t)) {}

Rect SpriteNode::Frame() const {
    const double w = size.width * xScale, h = size.height * yScale;
    // The anchor is a fraction of the scaled size: a 100 by 50 sprite at (0, 0) with anchor (0.5,
    // 0.5) starts at (-50, -25).
    return Rect(position.x - anchorPoint.x * w, position.y - anchorPoint.y * h, w, h);
}

bool SpriteNode::ContainsPointInParent(Point p) const {
    const Rect f = Frame();
    return !f.IsEmpty() && p.x >= f.MinX() && p.x <= f.MaxX() && p.y >= f.MinY() && p.y <= f.MaxY();
}

std::string SpriteNode::Description() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "<SKSpriteNode: %p> name:'%s' position:{%g, %g} size:{%g, %g}",
                  static_cast<const void*>(this), name.c_str(), position.x, position.y, size.width, size.height);
    return buf;
}

void Scene::Update(double currentTime) {
    // A negative lastTime_ means no earlier frame, so dt is 0; a clock that steps back also gives
    // 0.
    const double dt = lastTime_ < 0 ? 0 : std::max(0.0, currentTime - lastTime_);
    lastTime_ = currentTime;
    AdvanceActions(dt);
}

namespace {
// Later children are tried first, and descendants before the child itself. Descendants are
// searched even if the child ignores touches or the point lies outside its frame. The starting
// node is not tested; NodeForTouchAt falls back to it.
std::shared_ptr<Node> FindTouchable(const std::shared_ptr<Node>& node, Point inNode) {
    const auto& kids = node->Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const std::shared_ptr<Node> child = *it;
        if (auto hit = FindTouchable(child, child->ConvertFromParent(inNode))) return hit;
        if (child->IsUserInteractionEnabled() && child->ContainsPointInParent(inNode)) return child;
    }
    return nullptr;
}
} // namespace

std::shared_ptr<Node> Scene::NodeForTouchAt(Point scenePoint) {
    if (auto hit = FindTouchable(std::static_pointer_cast<Node>(shared_from_this()), scenePoint)) return hit;
    return std::static_pointer_cast<Node>(shared_from_this());
}

void SKView::PresentScene(const std::shared_ptr<Scene>& scene) {
    if (scene_) scene_->view_.reset();
    scene_ = scene;
    // Touches already under way lose their owner, so their later moves and ends reach no node in
    // the new scene.
    owners_.clear();
    if (scene_) {
        scene_->size = Bounds().size;
        scene_->view_ = std::static_pointer_cast<SKView>(shared_from_this());
    }
}

Point SKView::ConvertToScene(Point viewPoint) const {
    // Flips the y axis: with bounds at the origin and height 480, view y 100 becomes scene y 380.
    return {viewPoint.x - Bounds().origin.x, Bounds().size.height - (viewPoint.y - Bounds().origin.y)};
}

// Began picks a target by hit test and records it under the touch's address; later phases look it
// up, so a touch stays with its node after sliding off it. Touches are grouped to give a node one
// call per event: if t1 and t3 hit A and t2 hits B, A gets {t1, t3}, then B gets {t2}.
void SKView::Route(const TouchSet& touches, Handler handler, bool ends) {
    std::map<std::shared_ptr<Node>, TouchSet> byNode;
    // The map sorts by pointer, so this list preserves the order in which nodes were first
    // touched.
    std::vector<std::shared_ptr<Node>> order;
    for (const auto& t : touches) {
        if (!t) continue;
        std::shared_ptr<Node> target;
        if (handler == &Node::TouchesBegan) {
            if (!scene_) continue;
            target = scene_->NodeForTouchAt(ConvertToScene(t->LocationInView(this)));
            owners_[t.get()] = target;
        } else {
            auto it = owners_.find(t.get());
            if (it == owners_.end()) continue;
            target = it->second.lock();
            if (ends) owners_.erase(it);
        }
        if (!target) continue;
        if (!byNode.count(target)) order.push_back(target);
        byNode[target].push_back(t);
    }
    // Called after the loop because a handler may present another scene, which clears owners_;
    // order keeps the targets alive meanwhile.
    for (const auto& n : order) ((*n).*handler)(byNode[n]);
}

void SKView::TouchesBegan(const TouchSet& touches) { Route(touches, &Node::TouchesBegan, false); }
void SKView::TouchesMoved(const TouchSet& touches) { Route(touches, &Node::TouchesMoved, false); }
void SKView::TouchesEnded(const TouchSet& touches) { Route(touches, &Node::TouchesEnded, true); }
void SKView::TouchesCancelled(const TouchSet& touches) { Route(touches, &Node::TouchesCancelled, true); }

// Gives the zero point when the node is in no scene or its scene is in no view, which looks the
// same as a touch at the node's origin.
Point LocationInNode(const Touch& touch, const Node& node) {
    auto scene = node.GetScene();
    if (!scene) return {};
    auto view = scene->View();
    if (!view) return {};
    return node.ConvertFromScene(view->ConvertToScene(touch.LocationInView(view.get())));
}

} // namespace zvp::sk
