#pragma once
// A small SpriteKit stand-in: nodes in a tree with position, scale and children, sprite and
// label nodes, timed actions, a scene and the view that shows it and hands it touches.
// Scene coordinates have the origin at the bottom left and y growing upwards, as on the
// device; the scene is the size of its view. Actions advance only when the scene is
// updated, so their timing follows whatever clock drives the updates.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/View.h"

namespace zvp::sk {

class Node;
class Scene;
class SKView;

class Action {
public:
    // Multiplies the node's scales by `factor` over `duration` seconds, relative to whatever
    // they are meanwhile, so that overlapping scalings compose.
    static std::shared_ptr<Action> ScaleBy(double factor, double duration);
    static std::shared_ptr<Action> MoveBy(double dx, double dy, double duration);
    // Runs the block once, at once.
    static std::shared_ptr<Action> RunBlock(std::function<void()> block);

    double Duration() const { return duration_; }

private:
    friend class Node;
    // Applies the part of the action between two progress values in [0, 1].
    using Step = std::function<void(Node&, double from, double to)>;
    Action(double duration, Step step) : duration_(duration), step_(std::move(step)) {}
    double duration_;
    Step step_;
};

class Node : public Object {
public:
    Node() = default;
    ~Node() override = default;

    Point position;
    double xScale = 1;
    double yScale = 1;
    std::string name;

    bool IsUserInteractionEnabled() const { return userInteraction_; }
    void SetUserInteractionEnabled(bool on) { userInteraction_ = on; }

    void AddChild(const std::shared_ptr<Node>& child);
    void RemoveFromParent();
    const std::vector<std::shared_ptr<Node>>& Children() const { return children_; }
    std::shared_ptr<Node> Parent() const { return parent_.lock(); }
    // The scene at the root of the tree, if any.
    std::shared_ptr<Scene> GetScene() const;

    void RunAction(const std::shared_ptr<Action>& action);
    bool HasActions() const { return !running_.empty(); }
    // Advances this node's actions and those of its children by dt seconds.
    void AdvanceActions(double dt);

    // Points between the parent's and this node's coordinate spaces.
    Point ConvertFromParent(Point p) const;
    Point ConvertToParent(Point p) const;
    // A point of the scene's space in this node's.
    Point ConvertFromScene(Point p) const;
    // Whether a point of the parent's space lies on this node (sprites: their frame).
    virtual bool ContainsPointInParent(Point) const { return false; }

    // Touches from the view, for nodes with user interaction on.
    virtual void TouchesBegan(const TouchSet&) {}
    virtual void TouchesMoved(const TouchSet&) {}
    virtual void TouchesEnded(const TouchSet&) {}
    virtual void TouchesCancelled(const TouchSet&) {}

    virtual std::string Description() const;

private:
    struct Running {
        std::shared_ptr<Action> action;
        double elapsed = 0;
        bool started = false;
    };
    bool userInteraction_ = false;
    std::vector<std::shared_ptr<Node>> children_;
    std::weak_ptr<Node> parent_;
    std::vector<Running> running_;
};

struct Texture {
    std::string imageName;
    Size size;
};

class SpriteNode : public Node {
public:
    SpriteNode() = default;
    // An image of the bundle; its size is the texture's (none is loaded here, so (0, 0)
    // unless the texture is sized through the texture-taking forms).
    explicit SpriteNode(const std::string& imageName);
    SpriteNode(Color color, Size size);
    SpriteNode(std::shared_ptr<const Texture> texture, Color color, Size size);
    explicit SpriteNode(std::shared_ptr<const Texture> texture);

    Size size;
    Color color;
    Point anchorPoint{0.5, 0.5};
    std::shared_ptr<const Texture> texture;

    // The node's rectangle in its parent's space.
    Rect Frame() const;
    bool ContainsPointInParent(Point p) const override;
    std::string Description() const override;
};

class LabelNode : public Node {
public:
    enum VerticalAlignment { Baseline = 0, Center = 1, Top = 2, Bottom = 3 };
    std::string text;
    std::string fontName = "Helvetica";
    double fontSize = 32;
    Color fontColor{1, 1, 1, 1};
    int verticalAlignmentMode = Baseline;
};

class Scene : public Node {
public:
    explicit Scene(Size size) : size(size) {}
    Size size;
    std::shared_ptr<SKView> View() const { return view_.lock(); }
    // The frame update: advances every action by the time since the previous update.
    void Update(double currentTime);
    // The frontmost node with user interaction on under a scene point, else the scene.
    std::shared_ptr<Node> NodeForTouchAt(Point scenePoint);

private:
    friend class SKView;
    std::weak_ptr<SKView> view_;
    double lastTime_ = -1;
};

// The view showing a scene: touches it receives go to the node under the finger where
// the touch began, which keeps receiving it until it ends.
class SKView : public zvp::View {
public:
    explicit SKView(const Rect& frame) : zvp::View(frame) {}
    void PresentScene(const std::shared_ptr<Scene>& scene);
    std::shared_ptr<Scene> GetScene() const { return scene_; }
    Point ConvertToScene(Point viewPoint) const;

    void TouchesBegan(const TouchSet& touches) override;
    void TouchesMoved(const TouchSet& touches) override;
    void TouchesEnded(const TouchSet& touches) override;
    void TouchesCancelled(const TouchSet& touches) override;

private:
    using Handler = void (Node::*)(const TouchSet&);
    void Route(const TouchSet& touches, Handler handler, bool ends);
    std::shared_ptr<Scene> scene_;
    std::map<const Touch*, std::weak_ptr<Node>> owners_;
};

// The touch's location in the node's space (through its scene's view).
Point LocationInNode(const Touch& touch, const Node& node);

} // namespace zvp::sk
