// The widget base: layout, clipping, hit search, the update and render passes, geometry
// events and the map from event types to handlers and signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MWidget.h"
#include "tests/game/engine/mgui/MGuiTestUtil.h"

using namespace Quelm::MGui;
using zvtest::MakeWidget;
using zvtest::Record;

namespace {

// A table of layout cases, resolved with a fresh parent and child for each row. A negative width
// or height is a fraction of the space inside the margins, so -1 fills it: 640 - 10 - 10 = 620 and
// 480 - 10 - 10 = 460. A negative x or y counts as a fraction when the size on the same axis is
// fractional too: -0.25 of 400 gives x = 100 beside a width of -0.5, but stays -0.25 beside a
// width of 50.
TEST(WidgetLayoutTest, RequestedRectanglesResolveInsideTheParent) {
    const struct {
        const char* what;
        MRectF parent;
        MRectF requested;
        MMarginsF margins;
        // The two hex digits place the two axes separately. With 0x11 the child starts at the left
        // and top, 0x22 puts it against the right and bottom (640 - 100 = 540, 480 - 50 = 430),
        // and 0x33 centres it ((640 - 100) / 2 = 270, (480 - 50) / 2 = 215). The requested
        // position is then added, so 5, 6 on a centred child gives 275, 221. Margins shrink the
        // space first: with 20 on the left and 40 at the bottom, x = 20 + (620 - 100) / 2 = 280
        // and y = (440 - 50) / 2 = 195.
        int alignment;
        MRectF expected;
    } cases[] = {
        {"fill with margins", {0, 0, 640, 480}, {0, 0, -1, -1}, {10, 10, 10, 10}, 0x11, {10, 10, 620, 460}},
        {"fractional x with fractional width", {0, 0, 400, 300}, {-0.25f, 0, -0.5f, 100}, {}, 0x11, {100, 0, 200, 100}},
        {"fractional x needs a fractional width",
         {0, 0, 400, 300},
         {-0.25f, 0, 50, 100},
         {},
         0x11,
         {-0.25f, 0, 50, 100}},
        {"fractional y with fractional height", {0, 0, 400, 300}, {0, -0.5f, 10, -0.5f}, {}, 0x11, {0, 150, 10, 150}},
        {"centred", {0, 0, 640, 480}, {0, 0, 100, 50}, {}, 0x33, {270, 215, 100, 50}},
        {"right and bottom", {0, 0, 640, 480}, {0, 0, 100, 50}, {}, 0x22, {540, 430, 100, 50}},
        {"centred inside margins", {0, 0, 640, 480}, {0, 0, 100, 50}, {20, 0, 0, 40}, 0x33, {20 + 260, 195, 100, 50}},
        {"offset parent", {100, 50, 200, 200}, {10, 20, 30, 40}, {}, 0x11, {110, 70, 30, 40}},
        {"position added to alignment", {0, 0, 640, 480}, {5, 6, 100, 50}, {}, 0x33, {275, 221, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MWidget parent;
        parent.SetGeometry(c.parent.x, c.parent.y, c.parent.w, c.parent.h);
        auto* child = new MWidget(&parent);
        child->SetGeometry(c.requested.x, c.requested.y, c.requested.w, c.requested.h);
        child->GetMargins() = c.margins;
        child->SetAlignment(c.alignment);
        // The parent goes first because the child's rectangle is resolved against the parent's
        // laid-out one. The offset parent row shows it: 100 + 10 = 110 and 50 + 20 = 70.
        parent.UpdateLayout();
        child->UpdateLayout();
        EXPECT_EQ(child->GetRect(), c.expected);
    }
}

// Each widget has a full laid-out rectangle and a clipped screen rectangle. The clipping works
// down the tree, so the layouts run from parent to grandchild.
TEST(WidgetLayoutTest, ClippingToTheParent) {
    MWidget parent;
    parent.SetGeometry(100, 100, 200, 100);
    auto* child = MakeWidget(&parent, "c", -50, 60, 300, 100); // sticks out left, right and below
    auto* grandchild = MakeWidget(child, "g", 0, 0, 500, 10);
    parent.UpdateLayout();
    child->UpdateLayout();
    grandchild->UpdateLayout();
    EXPECT_EQ(child->GetRect(), (MRectF{50, 160, 300, 100}));
    // The child spans x 50 to 350 and y 160 to 260, the parent x 100 to 300 and y 100 to 200. The
    // overlap starts at 100, 160 and is 200 wide and 40 high. The laid-out rectangle above keeps
    // its full size.
    EXPECT_EQ(child->GetScreenRect(), (MRectF{100, 160, 200, 40}));
    // Clipped to the child's clipped rectangle, not its laid-out one.
    EXPECT_EQ(grandchild->GetScreenRect(), (MRectF{100, 160, 200, 10}));

    // Takes effect at the child's next layout. The screen rectangle then equals the laid-out one,
    // even where it leaves the parent.
    child->SetClipToParent(false);
    child->UpdateLayout();
    EXPECT_EQ(child->GetScreenRect(), child->GetRect());

    // Entirely outside: nothing left, never negative.
    auto* away = MakeWidget(&parent, "away", 500, 500, 10, 10);
    // The widget lands at 600, 600 while the parent ends at 300, 200. A plain subtraction of the
    // edges would give a negative size, so the size is held at zero.
    away->UpdateLayout();
    EXPECT_EQ(away->GetScreenRect().w, 0.0f);
    EXPECT_EQ(away->GetScreenRect().h, 0.0f);
}

// The rectangle runs from 10 to 40 in x and from 20 to 60 in y. A point on any of the four edges
// misses, while one 0.01 inside a corner hits.
TEST(WidgetLayoutTest, HitTestIsStrictlyInside) {
    MWidget w;
    w.SetGeometry(10, 20, 30, 40);
    w.UpdateLayout();
    const struct {
        float x, y;
        bool hit;
    } points[] = {
        {25, 40, true},  {10, 40, false},        {40, 40, false},        {25, 20, false},
        {25, 60, false}, {10.01f, 20.01f, true}, {39.99f, 59.99f, true}, {0, 0, false},
    };
    for (const auto& p : points) {
        const float pt[2] = {p.x, p.y};
        EXPECT_EQ(w.HitTest(pt), p.hit) << p.x << "," << p.y;
    }
}

// Setters compare with the stored geometry and send an event for the part that changed, with both
// the new and the old value. The slots flatten these into one list, new before old, so the order
// of the events can be checked together with their contents.
TEST(WidgetGeometryTest, MoveAndResizeEventsNeedARootAndAChange) {
    MManager manager;
    auto* w = MakeWidget(&manager, "w", 1, 2, 3, 4);
    std::vector<std::string> log;
    Record(w, {"Move", "Resize"}, &log);
    std::vector<MVec2F> values;
    w->Connect("Move", nullptr, [&values](MEvent* e) {
        auto* m = static_cast<MMoveEvent*>(e);
        values.push_back(m->GetNewPosition());
        values.push_back(m->GetOldPosition());
    });
    w->Connect("Resize", nullptr, [&values](MEvent* e) {
        auto* r = static_cast<MResizeEvent*>(e);
        values.push_back(r->GetNewSize());
        values.push_back(r->GetOldSize());
    });

    w->SetPosition(1, 2); // unchanged
    w->SetSize(3, 4);
    w->SetGeometry(1, 2, 3, 4);
    EXPECT_TRUE(log.empty());

    // Changes both parts, so it sends Move before Resize. The calls after it change one part each
    // and send one event.
    w->SetGeometry(5, 6, 7, 8);
    w->SetPosition(9, 9);
    w->SetSize(1, 1);
    const float delta[2] = {1, -1};
    w->MoveBy(delta);
    const float none[2] = {0, 0};
    // A zero delta leaves the position as it was, so the log below ends with the Move from the
    // delta of 1, -1, which took 9, 9 to 10, 8.
    w->MoveBy(none);
    EXPECT_EQ(log, (std::vector<std::string>{"w.Move", "w.Resize", "w.Move", "w.Resize", "w.Move"}));
    EXPECT_EQ(values,
              (std::vector<MVec2F>{{5, 6}, {1, 2}, {7, 8}, {3, 4}, {9, 9}, {5, 6}, {1, 1}, {7, 8}, {10, 8}, {9, 9}}));
    EXPECT_EQ(w->GetPosition(), (MVec2F{10, 8}));

    // Without a root nothing is sent, but the size is stored as the laid-out size too.
    MWidget loose;
    std::vector<std::string> looseLog;
    loose.SetName("loose");
    Record(&loose, {"Move", "Resize"}, &looseLog);
    // The size can be read back through GetWidth and GetHeight at once, with no UpdateLayout call
    // in between.
    loose.SetGeometry(1, 1, 50, 60);
    EXPECT_TRUE(looseLog.empty());
    EXPECT_EQ(loose.GetWidth(), 50.0f);
    EXPECT_EQ(loose.GetHeight(), 60.0f);
}

// The update walks the tree depth first and handles a widget after its children, in the order they
// were added. OnCreate comes right before a widget's first OnUpdate and is not repeated on the
// second pass.
TEST(WidgetUpdateTest, ChildrenFirstCreateOnceDisabledSkipped) {
    MManager manager;
    auto* panel = MakeWidget(&manager, "panel", 0, 0, 100, 100);
    auto* a = MakeWidget(panel, "a", 0, 0, 10, 10);
    auto* b = MakeWidget(panel, "b", 0, 0, 10, 10);
    auto* bChild = MakeWidget(b, "bChild", 0, 0, 1, 1);
    std::vector<std::string> log;
    for (MWidget* w : {panel, a, b, bChild}) Record(w, {"OnCreate", "OnUpdate"}, &log);
    float seenDt = 0;
    a->Connect("OnUpdate", nullptr, [&seenDt](float dt) { seenDt = dt; });

    manager.Update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnCreate", "a.OnUpdate", "bChild.OnCreate", "bChild.OnUpdate",
                                             "b.OnCreate", "b.OnUpdate", "panel.OnCreate", "panel.OnUpdate"}));
    EXPECT_EQ(seenDt, 0.5f);

    log.clear();
    // Disabling a widget cuts off its whole subtree: bChild is still enabled itself but gets no
    // update either.
    b->SetEnabled(false);
    manager.Update(0.017f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnUpdate", "panel.OnUpdate"}));
}

// SetAlive(false) just marks a widget. The parent keeps it in its list until the next update,
// which deletes it together with its own children.
TEST(WidgetUpdateTest, DeadChildrenAreDeletedAtTheNextUpdate) {
    class Parent : public MWidget {
    public:
        using MWidget::MWidget;
        // Called on the direct parent while the child's name can still be read. The deletion of
        // deadChild is not reported here, since its parent is the dead widget and not this one.
        void ChildRemoved(MObject* c) override { removed.push_back(c->GetName()); }
        std::vector<std::string> removed;
    };
    MManager manager;
    auto* parent = new Parent(&manager);
    auto* dead = MakeWidget(parent, "dead", 0, 0, 1, 1);
    MakeWidget(dead, "deadChild", 0, 0, 1, 1);
    MakeWidget(parent, "alive", 0, 0, 1, 1);
    std::vector<std::string> log;
    Record(dead, {"OnDestroy"}, &log);
    dead->SetAlive(false);
    // Still two children: the pointer stays in the list until Update runs, so code holding it
    // between the two calls is not left with a freed widget.
    EXPECT_EQ(parent->GetChildren().size(), 2u);
    manager.Update(0.017f);
    EXPECT_EQ(parent->removed, (std::vector<std::string>{"dead"}));
    EXPECT_EQ(log, (std::vector<std::string>{"dead.OnDestroy"}));
    ASSERT_EQ(parent->GetChildren().size(), 1u);
    // The list of child widgets is separate from the list of child objects, and a removal has to
    // drop the entry from both.
    EXPECT_EQ(parent->GetChildWidgets().size(), 1u);
    EXPECT_EQ(parent->GetChildren().front()->GetName(), "alive");
}

// The panel is in the middle of walking its children when the deleter's slot changes that list in
// every direction, so the walk has to cope with entries that vanish or appear under it.
TEST(WidgetUpdateTest, HandlersThatDeleteWidgetsDuringTheUpdate) {
    // Children deleted, killed or added by a sibling's update must not be touched after
    // they are freed (ASan checks the reads).
    MManager manager;
    auto* panel = MakeWidget(&manager, "panel", 0, 0, 100, 100);
    auto* first = MakeWidget(panel, "first", 0, 0, 1, 1);
    auto* killed = MakeWidget(panel, "killed", 0, 0, 1, 1);
    auto* deleter = MakeWidget(panel, "deleter", 0, 0, 1, 1);
    auto* victim = MakeWidget(panel, "victim", 0, 0, 1, 1);
    std::vector<std::string> log;
    for (MWidget* w : {first, killed, deleter, victim}) Record(w, {"OnUpdate"}, &log);
    // The deletion of the deleter comes last because the slot runs on behalf of that widget.
    // Nothing after it uses the widget or the captured variables.
    deleter->Connect("OnUpdate", nullptr, [&] {
        delete victim;           // a later sibling
        delete first;            // an earlier one, already updated
        killed->SetAlive(false); // already updated: deleted at the next update
        MakeWidget(panel, "added", 0, 0, 1, 1);
        delete deleter; // and itself
    });
    manager.Update(0.017f);
    // The victim is missing because it was freed before its turn came.
    EXPECT_EQ(log, (std::vector<std::string>{"first.OnUpdate", "killed.OnUpdate", "deleter.OnUpdate"}));
    std::vector<std::string> names;
    for (MObject* o : panel->GetChildren()) names.push_back(o->GetName());
    // The killed widget is still listed here since it was only marked, and the new one was
    // appended behind it.
    EXPECT_EQ(names, (std::vector<std::string>{"killed", "added"}));
    log.clear();
    manager.Update(0.017f);
    ASSERT_EQ(panel->GetChildren().size(), 1u);
    EXPECT_EQ(panel->GetChildren().front()->GetName(), "added");
    // The killed widget still had its OnUpdate recorder connected, so an empty log shows that it
    // was deleted without a last update.
    EXPECT_TRUE(log.empty());
}

// Drawing has two conditions: the widget has been through an update, which creates it, and neither
// it nor a parent is hidden. Layout does not wait for creation.
TEST(WidgetRenderTest, RenderNeedsCreationAndVisibility) {
    MManager manager;
    manager.SetGeometry(0, 0, 640, 480);
    auto* shown = MakeWidget(&manager, "shown", 0, 0, 10, 10);
    auto* hidden = MakeWidget(&manager, "hidden", 0, 0, 10, 10);
    auto* underHidden = MakeWidget(hidden, "underHidden", 0, 0, 10, 10);
    std::vector<std::string> log;
    for (MWidget* w : {shown, hidden, underHidden}) Record(w, {"OnRender"}, &log);
    // The address of a plain int stands as the render context. It is passed through to the slots
    // as an untyped pointer, so its identity is all that counts.
    int context = 0;
    void* got = nullptr;
    shown->Connect("OnRender", nullptr, [&got](void* c) { got = c; });
    hidden->SetVisible(false);

    manager.Render(&context); // never updated: laid out but not drawn
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(shown->GetRect(), (MRectF{0, 0, 10, 10}));
    manager.Update(0.017f);
    manager.Render(&context);
    EXPECT_EQ(log, (std::vector<std::string>{"shown.OnRender"}));
    EXPECT_EQ(got, &context);
    // Visibility is inherited: this widget was never hidden itself, but its parent was.
    EXPECT_FALSE(underHidden->IsVisible());
}

// The search uses hit bounds, which cover a widget and the children sticking out of it, to decide
// where to descend. The exact hit test then decides on the widget itself. Render must run before
// the first search because it computes the layout and these bounds.
TEST(WidgetRenderTest, HitBoundsAndFindWidgetAt) {
    MManager manager;
    manager.SetGeometry(0, 0, 640, 480);
    auto* panel = MakeWidget(&manager, "panel", 100, 100, 200, 200);
    auto* lower = MakeWidget(panel, "lower", 10, 10, 100, 100);
    auto* upper = MakeWidget(panel, "upper", 50, 50, 100, 100);
    auto* outside = MakeWidget(panel, "outside", 300, 0, 50, 50); // beyond the panel, unclipped
    outside->SetClipToParent(false);
    manager.Update(0.017f);
    // The panel covers x 100 to 300 and the child sticking out covers 400 to 450, so the union is
    // 350 wide. The height stays 200, as that child ends at y = 150.
    manager.Render(nullptr);
    // The panel's hit bounds grew to cover the child that sticks out.
    EXPECT_EQ(panel->GetHitBounds(), (MRectF{100, 100, 350, 200}));

    const struct {
        const char* what;
        float x, y;
        MWidget* expected;
    } probes[] = {
        {"panel only", 110, 250, panel},
        {"lower only", 120, 120, lower},
        {"overlap: later sibling wins", 170, 170, upper},
        {"outside the parent but inside hit bounds", 420, 120, outside},
        {"root itself", 10, 10, &manager},
        {"nothing", 700, 700, nullptr},
        {"edge of lower belongs to panel", 110, 120, panel},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        const float pt[2] = {p.x, p.y};
        EXPECT_EQ(manager.FindWidgetAt(pt), p.expected);
    }

    const float overlap[2] = {170, 170};
    upper->SetTouchable(false); // its children would still be searched
    // The flags are read during the search, so these changes show without another Render.
    EXPECT_EQ(manager.FindWidgetAt(overlap), lower);
    upper->SetTouchable(true);
    upper->SetEnabled(false);
    EXPECT_EQ(manager.FindWidgetAt(overlap), lower);
    upper->SetEnabled(true);
    // Hiding the panel removes its children from the search as well, which leaves the root.
    panel->SetVisible(false);
    EXPECT_EQ(manager.FindWidgetAt(overlap), &manager);
}

// Records which handler slot an event reached.
class HandlerLog : public MWidget {
public:
    using MWidget::MWidget;
    // Names of the handlers reached, in call order. The overrides below never accept the event, so
    // SendEvent returns false and the event goes on to the parent. Touch handlers are left alone
    // on purpose: their base versions forward to the mouse handlers, and the routes test relies on
    // that.
    std::vector<std::string> calls;
    void KeyPress(MEvent*) override { calls.push_back("KeyPress"); }
    void KeyRelease(MEvent*) override { calls.push_back("KeyRelease"); }
    void MousePress(MMouseEvent*) override { calls.push_back("MousePress"); }
    void MouseRelease(MMouseEvent*) override { calls.push_back("MouseRelease"); }
    void MouseDoubleClick(MMouseEvent*) override { calls.push_back("MouseDoubleClick"); }
    void MouseMove(MMouseEvent*) override { calls.push_back("MouseMove"); }
    void MouseEnter(MEvent*) override { calls.push_back("MouseEnter"); }
    void MouseLeave(MEvent*) override { calls.push_back("MouseLeave"); }
    void MouseWheel(MMouseEvent*) override { calls.push_back("MouseWheel"); }
    void Paint(MEvent*) override { calls.push_back("Paint"); }
    void Move(MEvent*) override { calls.push_back("Move"); }
    void Resize(MEvent*) override { calls.push_back("Resize"); }
    void Accel(MEvent*) override { calls.push_back("Accel"); }
};

// Sends one event per type and checks both outcomes: the virtual handler that ran and the signal
// that fired. They differ for touches: type 200 runs MousePress but fires TouchBegin, not the
// MousePress signal.
TEST(WidgetEventTest, EventTypesReachHandlersAndSignals) {
    const struct {
        int type;
        const char* handler; // the touch defaults land on the mouse handlers
        const char* signal;
    } routes[] = {
        {2, "MousePress", "MousePress"},
        {3, "MouseRelease", "MouseRelease"},
        {4, "MouseDoubleClick", "MouseDoubleClick"},
        {5, "MouseMove", "MouseMove"},
        {6, "KeyPress", "KeyPress"},
        {7, "KeyRelease", "KeyRelease"},
        {10, "MouseEnter", "MouseEnter"},
        {11, "MouseLeave", "MouseLeave"},
        {12, "Paint", "Paint"},
        {13, "Move", "Move"},
        {14, "Resize", "Resize"},
        {31, "MouseWheel", "MouseWheel"},
        {200, "MousePress", "TouchBegin"},
        {201, "MouseMove", "TouchMove"},
        {202, "MouseRelease", "TouchEnd"},
        {203, "MouseEnter", "TouchEnter"},
        {204, "MouseLeave", "TouchLeave"},
        {205, "Accel", "Accel"},
    };
    // All signals are connected, not just the expected one, so a type that fired a second signal
    // would fail the comparison.
    const char* allSignals[] = {"MousePress", "MouseRelease", "MouseDoubleClick", "MouseMove",
                                "KeyPress",   "KeyRelease",   "MouseEnter",       "MouseLeave",
                                "Paint",      "Move",         "Resize",           "MouseWheel",
                                "TouchBegin", "TouchMove",    "TouchEnd",         "TouchEnter",
                                "TouchLeave", "Accel"};
    MManager manager;
    auto* w = new HandlerLog(&manager);
    std::vector<std::string> signals;
    for (const char* s : allSignals) {
        // Copied into a string that the slot captures by value, because each slot must keep its
        // own name after the loop moves on.
        std::string name = s;
        w->Connect(name, nullptr, [&signals, name](MEvent* e, MObject* from) {
            ASSERT_NE(e, nullptr);
            ASSERT_NE(from, nullptr);
            signals.push_back(name);
        });
    }
    for (const auto& r : routes) {
        SCOPED_TRACE(r.type);
        w->calls.clear();
        signals.clear();
        MTouchEvent e(r.type); // a touch event is every kind of event the map needs
        EXPECT_FALSE(manager.SendEvent(w, &e));
        EXPECT_EQ(e.GetReceiver(), w);
        EXPECT_EQ(w->calls, (std::vector<std::string>{r.handler}));
        EXPECT_EQ(signals, (std::vector<std::string>{r.signal}));
    }
    // Types outside the map reach no handler and no signal.
    w->calls.clear();
    signals.clear();
    MEvent other(99);
    manager.SendEvent(w, &other);
    EXPECT_TRUE(w->calls.empty());
    EXPECT_TRUE(signals.empty());
    // A missing receiver or a missing event is answered with false, the same result as an event
    // nobody accepted.
    EXPECT_FALSE(manager.SendEvent(nullptr, &other));
    EXPECT_FALSE(manager.SendEvent(w, nullptr));
}

// An event nobody accepts climbs from the leaf to its parent, and each stop runs the handler and
// fires the signal. SendEvent returns whether it was accepted.
TEST(WidgetEventTest, UnacceptedEventsBubbleWithTheirSignals) {
    MManager manager;
    auto* panel = new HandlerLog(&manager);
    panel->SetName("panel");
    auto* leaf = new HandlerLog(panel);
    leaf->SetName("leaf");
    std::vector<std::string> log;
    Record(panel, {"Paint"}, &log);
    Record(leaf, {"Paint"}, &log);
    MEvent e(MEVENT_PAINT);
    EXPECT_FALSE(manager.SendEvent(leaf, &e));
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.Paint", "panel.Paint"}));
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"Paint"}));

    // Accepted by the leaf's own handler: it stops there, after the leaf's signal.
    log.clear();
    leaf->Connect("Paint", nullptr, [](MEvent* ev) { ev->Accept(); });
    // A new event is needed because the accepted state belongs to the event object. The slot sets
    // it, the climb ends at the leaf, and the panel's recorder stays silent.
    MEvent again(MEVENT_PAINT);
    EXPECT_TRUE(manager.SendEvent(leaf, &again));
    EXPECT_EQ(log, (std::vector<std::string>{"leaf.Paint"}));
}

class FakePainter : public MWidgetPainter {
public:
    // The optional counter follows the number of live painters, so a test can tell when the
    // widgets have deleted theirs. It must outlive the painter, whose destructor writes to it.
    explicit FakePainter(bool handles, int* alive = nullptr) : handles_(handles), alive_(alive) {
        if (alive_) ++*alive_;
    }
    ~FakePainter() override {
        if (alive_) --*alive_;
    }
    bool HandlesHitTest() override { return handles_; }
    // Ignores the widget's rectangle on purpose. The answer is the opposite of the normal test for
    // a widget at positive coordinates, so the result shows which of the two was asked.
    bool HitTest(const float p[2], MWidget*) override { return p[0] < 0; } // anywhere left of 0
    void Update(MWidget*, float) override { ++updates; }
    void Render(void*, MWidget*) override { ++renders; }
    void DrawText(void*, const std::string&, const MRectF&, const MRectF&, const int32_t*) override {}
    MVec2F MeasureText(void*, const std::string&) override { return MVec2F(); }
    int updates = 0;
    int renders = 0;

private:
    bool handles_;
    int* alive_;
};

// Looks a painter up through the parents, then overrides it on the leaf. The inner block ends the
// manager's life before the final count.
TEST(WidgetPainterTest, InheritedOwnedAndConsulted) {
    int alive = 0;
    {
        MManager manager;
        manager.SetGeometry(0, 0, 100, 100);
        auto* painter = new FakePainter(false, &alive);
        manager.SetPainter(painter);
        auto* panel = MakeWidget(&manager, "panel", 0, 0, 50, 50);
        auto* leaf = MakeWidget(panel, "leaf", 0, 0, 10, 10);
        EXPECT_EQ(leaf->GetPainter(), painter);
        manager.Update(0.017f);
        manager.Render(nullptr);
        // One painter set on the root serves the root, the panel and the leaf, hence three calls
        // per pass.
        EXPECT_EQ(painter->updates, 3);
        EXPECT_EQ(painter->renders, 3);

        // Null and the inherit mark are different settings: null stops the lookup at the panel,
        // while the mark passes it on to the parent. The root's painter survives both calls, since
        // it is still owned by the root.
        panel->SetPainter(nullptr); // none below the panel
        EXPECT_EQ(leaf->GetPainter(), nullptr);
        panel->SetPainter(MWidgetPainter::InheritMark());
        EXPECT_EQ(leaf->GetPainter(), painter);

        // A painter that handles hit tests decides them.
        leaf->SetPainter(new FakePainter(true, &alive));
        const float left[2] = {-5, 5};
        const float inside[2] = {5, 5};
        EXPECT_TRUE(leaf->HitTest(left));
        EXPECT_FALSE(leaf->HitTest(inside));
        EXPECT_EQ(alive, 2);

        // Such a widget can be hit anywhere: its hit bounds cover the whole plane, far
        // right and below included, and the painter's own test decides.
        manager.Render(nullptr);
        const float farLeft[2] = {-1e30f, 5};
        const float farRight[2] = {1e30f, 1e30f};
        EXPECT_EQ(manager.FindWidgetAt(farLeft), leaf);
        EXPECT_EQ(manager.FindWidgetAt(farRight), nullptr); // inside the bounds, refused by HitTest
        // The unlimited bounds of the leaf have to spread through the panel up to the root,
        // otherwise the search would give up before reaching the leaf.
        EXPECT_GT(manager.GetHitBounds().x + manager.GetHitBounds().w, 1e30f);
        MWidget loose;
        EXPECT_EQ(loose.GetPainter(), nullptr); // the chain ends on the mark
    }
    // Both painters are gone: the one on the root and the one on the leaf, deleted along with the
    // widgets that owned them.
    EXPECT_EQ(alive, 0);
}

// A handler that records the bit-0x20 notifications.
class NotifiedHandler : public MMsgHandler_Common {
public:
    using MMsgHandler_Common::MMsgHandler_Common;
    // Notifications and ticks share one log, so their relative order can be checked too.
    void OnWidgetFlag0x20Set(MWidget* w) override { log.push_back("set " + w->GetName()); }
    void OnWidgetFlag0x20Cleared(MWidget* w) override { log.push_back("cleared " + w->GetName()); }
    void Tick(float) override { log.push_back("tick"); }
    std::vector<std::string> log;
};

TEST(WidgetOptionTest, Bit0x20ReachesTheTreesHandler) {
    MManager manager;
    auto* handler = new NotifiedHandler(&manager);
    manager.SetMsgHandler(handler);
    // Setting a handler replaces the previous one, so without a check for the same pointer the
    // manager would be left with a freed handler.
    manager.SetMsgHandler(handler); // the same handler again: kept, not deleted
    auto* w = MakeWidget(&manager, "w", 0, 0, 1, 1);
    w->SetFlag0x20(true);
    // The call through the base interface must reach the same code as a direct one, including the
    // notification.
    static_cast<MOption*>(w)->SetFlag0x20(false); // through the option interface
    // Bit 0x20 is clear again in 0x387, and the other bits are untouched by the set and clear.
    EXPECT_TRUE(w->GetFlags() == 0x387u);
    MWidget loose;
    loose.SetFlag0x20(true); // no root: nobody to tell
    // Update ticks the handler once. The log therefore ends with a single tick, and the widget
    // without a root added no entry before it.
    manager.Update(0.017f);
    EXPECT_EQ(handler->log, (std::vector<std::string>{"set w", "cleared w", "tick"}));
}

} // namespace
