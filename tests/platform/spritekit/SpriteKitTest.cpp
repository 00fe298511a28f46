/*
 * Sends touches and time into the SpriteKit layer and checks what its nodes make of them. A touch
 * enters at the window, passes through the view to the presented scene, and ends as a line of text
 * in a log that the nodes share. Actions advance when the scene is updated with a time, so the
 * scaling test supplies its own steps of 1/60 second. The tree test works on bare nodes, with no
 * scene at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spritekit/SpriteKit.h"

namespace {

using zvp::Point;
using zvp::TouchPhase;
using zvp::sk::Action;
using zvp::sk::Node;
using zvp::sk::Scene;
using zvp::sk::SpriteNode;

// Keeps a reference to the log, so the log must outlive the node; the test declares it before the
// nodes and it is destroyed after them.
struct Recording : SpriteNode {
    Recording(std::string n, zvp::Size s, std::vector<std::string>& log) : SpriteNode(zvp::Color{}, s), log_(log) {
        name = std::move(n);
        SetUserInteractionEnabled(true);
    }
    void TouchesBegan(const zvp::TouchSet& t) override { Note("began", t); }
    void TouchesMoved(const zvp::TouchSet& t) override { Note("moved", t); }
    void TouchesEnded(const zvp::TouchSet& t) override { Note("ended", t); }
    void Note(const char* what, const zvp::TouchSet& t) {
        // The position is in the node's own space, measured from its centre with its scale undone.
        // The casts to int below cut fractions off towards zero.
        const Point p = zvp::sk::LocationInNode(*t.front(), *this);
        log_.push_back(name + " " + what + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    std::vector<std::string>& log_;
};

TEST(SpriteKitTest, TouchesGoToTheFrontmostInteractiveNodeInSceneCoordinates) {
    std::vector<std::string> log;
    auto window = std::make_shared<zvp::Window>(zvp::Rect(0, 0, 200, 100));
    auto view = std::make_shared<zvp::sk::SKView>(zvp::Rect(0, 0, 200, 100));
    window->AddSubview(view);
    auto scene = std::make_shared<Scene>(zvp::Size{1, 1});
    view->PresentScene(scene);
    EXPECT_EQ(scene->size, (zvp::Size{200, 100})) << "the scene takes the view's size";

    auto back = std::make_shared<Recording>("back", zvp::Size{100, 100}, log);
    back->position = {50, 50};
    auto front = std::make_shared<Recording>("front", zvp::Size{20, 20}, log);
    front->position = {10, 0}; // inside back, at scene (60, 50)
    front->xScale = 2;
    back->AddChild(front);
    auto inert = std::make_shared<SpriteNode>(zvp::Color{}, zvp::Size{200, 100});
    inert->position = {100, 50};
    scene->AddChild(back);
    scene->AddChild(inert); // on top, but takes no touches

    // Window y 40 is scene y 60.
    window->SendTouch(1, TouchPhase::Began, {62, 40});
    window->SendTouch(1, TouchPhase::Moved, {180, 90}); // far away: still front's
    window->SendTouch(1, TouchPhase::Ended, {180, 90});
    window->SendTouch(2, TouchPhase::Began, {20, 50});
    window->SendTouch(2, TouchPhase::Ended, {20, 50});
    // Scene (62, 60) lies 2 right of front's centre (60, 50), halved by xScale to 1, and 10 above
    // it. Scene (180, 10) gives 120 / 2 = 60 and 10 - 50 = -40. The second touch, at x 20, misses
    // front, which spans 40 to 80, and is 30 left of back's centre.
    EXPECT_EQ(log, (std::vector<std::string>{"front began 1,10", "front moved 60,-40", "front ended 60,-40",
                                             "back began -30,0", "back ended -30,0"}));
}

TEST(SpriteKitTest, RelativeScalingsComposeAndBlocksRunOnce) {
    auto scene = std::make_shared<Scene>(zvp::Size{10, 10});
    auto n = std::make_shared<Node>();
    scene->AddChild(n);
    int runs = 0;
    n->RunAction(Action::ScaleBy(0.8, 0.1));
    n->RunAction(Action::RunBlock([&] { ++runs; }));
    double t = 0;
    scene->Update(t);
    for (int i = 0; i < 3; ++i) scene->Update(t += 1.0 / 60);
    // Three steps make 0.05 of the 0.1 seconds. Each action has to contribute its own factor, 0.8
    // * 1.25 = 1; a target fixed from the half-way scale would end elsewhere.
    n->RunAction(Action::ScaleBy(1.25, 0.1)); // starts while the first is half done
    for (int i = 0; i < 12; ++i) scene->Update(t += 1.0 / 60);
    EXPECT_NEAR(n->xScale, 1.0, 1e-9);
    EXPECT_NEAR(n->yScale, 1.0, 1e-9);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(n->HasActions());
}

TEST(SpriteKitTest, TreeKeepsOneParentPerNode) {
    auto a = std::make_shared<Node>(), b = std::make_shared<Node>(), c = std::make_shared<Node>();
    a->AddChild(c);
    b->AddChild(c); // refused while c has a parent
    EXPECT_EQ(c->Parent(), a);
    c->RemoveFromParent();
    b->AddChild(c);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_TRUE(a->Children().empty());
    // Having a parent is not enough: b itself is in no scene.
    EXPECT_FALSE(c->GetScene());
}

} // namespace
