// The object tree, the option bits and named signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/mgui/MEvent.h"
#include "game/engine/mgui/MLabel.h"
#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MObject.h"
#include "game/engine/mgui/MProgressBar.h"
#include "game/engine/mgui/MPushButton.h"

using namespace Quelm::MGui;

namespace {

// Logs child notifications and its own destruction.
class LoggingObject : public MObject {
public:
    // The base constructor gets the parent before SetName runs, so whatever the parent logs during
    // the attach can't carry this object's name yet.
    LoggingObject(MObject* parent, std::string name, std::vector<std::string>* log) : MObject(parent), log_(log) {
        SetName(name);
    }
    // The name is still readable here because the MObject part is destroyed after this body has
    // run.
    ~LoggingObject() override { log_->push_back("~" + GetName()); }
    void ChildAdded(MObject* c) override { log_->push_back(GetName() + "+" + c->GetName()); }
    void ChildRemoved(MObject* c) override { log_->push_back(GetName() + "-" + c->GetName()); }

private:
    // Not owned. The log must outlive each object that writes to it, since the destructor still
    // appends.
    std::vector<std::string>* log_;
};

// Children are made with new because a parent deletes the ones it still holds; root itself can
// live on the stack.
TEST(ObjectTreeTest, ParentsChildrenAndRemoval) {
    MObject root;
    EXPECT_EQ(root.GetClassName(), "MObject");
    MObject* a = new MObject(&root);
    MObject* b = new MObject(&root);
    a->SetName("a");
    b->SetName("b");
    ASSERT_EQ(root.GetChildren().size(), 2u);
    EXPECT_EQ(root.GetChildren().front(), a);
    EXPECT_EQ(a->GetParent(), &root);

    // Moving to another parent appends it there.
    b->SetParent(a);
    EXPECT_EQ(root.GetChildren().size(), 1u);
    EXPECT_EQ(a->GetChildren().back(), b);
    b->SetParent(a); // unchanged: not added twice
    EXPECT_EQ(a->GetChildren().size(), 1u);

    // Removing an object that is not a child reports false and needs no cleanup by the caller.
    MObject stranger;
    EXPECT_FALSE(root.RemoveChild(&stranger, false));
    // With false as second argument the child is detached but kept alive, so ownership passes to
    // the test, which deletes b itself.
    EXPECT_TRUE(a->RemoveChild(b, false));
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_TRUE(a->GetChildren().empty());
    delete b;
    EXPECT_TRUE(root.RemoveChild(a, true)); // deleted (ASan would see a leak otherwise)
    EXPECT_TRUE(root.GetChildren().empty());
}

TEST(ObjectTreeTest, DestructionDeletesChildrenBeforeLeavingTheParent) {
    std::vector<std::string> log;
    auto* top = new LoggingObject(nullptr, "top", &log);
    auto* mid = new LoggingObject(top, "mid", &log);
    new LoggingObject(mid, "x", &log);
    new LoggingObject(mid, "y", &log);
    // Drops the entries made while building the tree, so the comparison below sees the destruction
    // alone.
    log.clear();
    delete mid;
    // A base destructor runs after the derived one, so notifications made while the
    // children are deleted reach the base slots; only the parent still hears of the leave.
    EXPECT_EQ(log, (std::vector<std::string>{"~mid", "~x", "~y", "top-mid"}));
    EXPECT_TRUE(top->GetChildren().empty());
    delete top;
}

TEST(ObjectTreeTest, FindChildAndFindChildren) {
    MObject root;
    MObject* first = new MObject(&root);
    MObject* grandchild = new MObject(first);
    MObject* second = new MObject(&root);
    grandchild->SetName("x");
    second->SetName("x");
    // A direct child wins over a grandchild that comes earlier depth first.
    EXPECT_EQ(root.FindChild("x", true), second);
    EXPECT_EQ(root.FindChild("x", false), second);
    second->SetName("y");
    EXPECT_EQ(root.FindChild("x", false), nullptr);
    EXPECT_EQ(root.FindChild("x", true), grandchild);
    EXPECT_TRUE(root.Contains(grandchild, true));
    EXPECT_FALSE(root.Contains(grandchild, false));
    // An object counts as containing itself, even without the recursive search.
    EXPECT_TRUE(root.Contains(&root, false));

    MWidget widgets;
    auto* b1 = new MPushButton(&widgets);
    auto* panel = new MWidget(&widgets);
    auto* b2 = new MPushButton(panel);
    auto* b3 = new MPushButton(&widgets);
    new MLabel(panel);
    std::vector<MObject*> found;
    widgets.FindChildren("MPushButton", &found);
    // The order is depth first: b2 inside panel comes before b3, which is a later sibling of
    // panel.
    EXPECT_EQ(found, (std::vector<MObject*>{b1, b2, b3}));
    found.clear();
    widgets.FindChildren("MLabel", &found);
    // The three buttons match through IsA along with the one plain label.
    EXPECT_EQ(found.size(), 4u); // buttons are labels
    // A null result list is accepted.
    widgets.FindChildren("MLabel", nullptr);
}

// GetClassName and IsA are checked apart because they need not agree. MSlider returns its own name
// from GetClassName but answers false to IsA("MSlider"), while MManager goes by "MWidget" in both.
TEST(ObjectTreeTest, ClassNamesAndIsA) {
    MObject o;
    MWidget w;
    MLabel l;
    MProgressBar p;
    MSlider s;
    MPushButton b;
    MManager m;
    const struct {
        MObject* object;
        const char* className;
        std::vector<std::string> is;
        std::vector<std::string> isNot;
    } rows[] = {
        {&o, "MObject", {"MObject"}, {"MWidget"}},
        {&w, "MWidget", {"MObject", "MWidget"}, {"MLabel"}},
        {&l, "MLabel", {"MObject", "MWidget", "MLabel"}, {"MPushButton"}},
        {&p, "MProgressBar", {"MLabel"}, {"MProgressBar"}},
        {&s, "MSlider", {"MLabel"}, {"MSlider", "MProgressBar"}},
        {&b, "MPushButton", {"MPushButton", "MLabel", "MWidget"}, {"MSlider"}},
        {&m, "MWidget", {"MWidget"}, {"MManager"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.className);
        EXPECT_EQ(r.object->GetClassName(), r.className);
        for (const auto& n : r.is) EXPECT_TRUE(r.object->IsA(n)) << n;
        for (const auto& n : r.isNot) EXPECT_FALSE(r.object->IsA(n)) << n;
    }
    EXPECT_FALSE(o.IsWidget());
    EXPECT_TRUE(w.IsWidget());
}

// The root pointer is taken from the parent at the moment of attaching and isn't passed down to
// existing descendants. That is why child keeps a null root after panel joins the manager, while
// late, created under the attached panel, gets the manager.
TEST(ObjectTreeTest, RootIsCopiedOnlyWhenAttached) {
    MManager manager;
    EXPECT_EQ(manager.GetRoot(), &manager);
    auto* panel = new MWidget(nullptr);
    auto* child = new MWidget(panel); // attached before the panel joins the tree
    panel->SetParent(&manager);
    EXPECT_EQ(panel->GetRoot(), &manager);
    EXPECT_EQ(child->GetRoot(), nullptr);
    auto* late = new MWidget(panel);
    EXPECT_EQ(late->GetRoot(), &manager);
    panel->SetParent(nullptr);
    EXPECT_EQ(panel->GetRoot(), nullptr);
    // Once detached, panel no longer belongs to the manager, so it is deleted here and takes child
    // and late with it.
    delete panel;
}

// Event hands an event to the object, then to its parent and so on until one of them accepts it.
// The result tells whether that happened.
TEST(ObjectTreeTest, UnacceptedEventsBubbleToTheRoot) {
    class Accepting : public MObject {
    public:
        using MObject::MObject;
        void ReceiveType1000Event(MEvent* e) override {
            // Counted before the accept decision, so seen includes events that pass through as
            // well as those that stop here.
            ++seen;
            if (accept) e->Accept();
        }
        int seen = 0;
        bool accept = false;
    };
    Accepting root;
    auto* mid = new Accepting(&root);
    auto* leaf = new Accepting(mid);
    MEvent e(MEVENT_TYPE1000);
    EXPECT_FALSE(leaf->Event(&e));
    // Nobody accepts, so leaf, mid and root see it once each.
    EXPECT_EQ(leaf->seen + mid->seen + root.seen, 3);
    mid->accept = true;
    // A fresh event keeps the second pass free of any state left in the first.
    MEvent again(MEVENT_TYPE1000);
    EXPECT_TRUE(leaf->Event(&again));
    // The 1 is left over from the first pass.
    EXPECT_EQ(root.seen, 1); // stopped at mid
    // An event type without a handler here and a null event both come back as not accepted.
    MEvent other(77);
    EXPECT_FALSE(leaf->Event(&other));
    EXPECT_FALSE(leaf->Event(nullptr));
}

TEST(OptionTest, BitsAndDefaults) {
    MOption o;
    // 0x387 is 0x200 + 0x100 + 0x80 + 0x4 + 0x2 + 0x1: alive, flag 0x100, clip to parent, visible,
    // touchable and enabled. A plain MWidget starts with the same set.
    EXPECT_EQ(o.GetFlags(), 0x387u);
    MWidget w;
    EXPECT_EQ(w.GetFlags(), 0x387u);
    // Pairs a bit with its setter and getter as member pointers, so one loop can check them all.
    struct Row {
        const char* name;
        uint32_t bit;
        void (MOption::*set)(bool);
        bool (MOption::*get)() const;
    };
    const Row rows[] = {
        {"Alive", 0x200, &MOption::SetAlive, &MOption::IsAlive},
        {"Visible", 0x4, &MOption::SetVisible, &MOption::IsVisible},
        {"Enabled", 0x1, &MOption::SetEnabled, &MOption::IsEnabled},
        {"Touchable", 0x2, &MOption::SetTouchable, &MOption::IsTouchable},
        {"0x8", 0x8, &MOption::SetFlag0x8, &MOption::GetFlag0x8},
        {"0x10", 0x10, &MOption::SetFlag0x10, &MOption::GetFlag0x10},
        {"0x20", 0x20, &MOption::SetFlag0x20, &MOption::GetFlag0x20},
        {"ClipToParent", 0x80, &MOption::SetClipToParent, &MOption::IsClipToParent},
        {"Created", 0x40, &MOption::SetCreated, &MOption::IsCreated},
        {"0x100", 0x100, &MOption::SetFlag0x100, &MOption::GetFlag0x100},
        {"TouchCapture", 0x400, &MOption::SetTouchCapture, &MOption::IsTouchCapture},
        {"TouchHold", 0x800, &MOption::SetTouchHold, &MOption::IsTouchHold},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MOption opt;
        // Setting from all zeros and clearing from all ones shows that a setter changes its own
        // bit and no other.
        opt.SetFlags(0);
        (opt.*r.set)(true);
        EXPECT_EQ(opt.GetFlags(), r.bit);
        EXPECT_TRUE((opt.*r.get)());
        opt.SetFlags(0xFFFFFFFFu);
        (opt.*r.set)(false);
        EXPECT_EQ(opt.GetFlags(), ~r.bit);
        EXPECT_FALSE((opt.*r.get)());
    }
}

// ---- signals

struct Receiver {
    // Not owned; points at the log of the test that made the receiver.
    std::vector<std::string>* log;
    void NoArgs() { log->push_back("none"); }
    // Logs tenths as a whole number, so 2.5 becomes "float 25" and the text doesn't depend on how
    // decimals are printed.
    void OneFloat(float v) { log->push_back("float " + std::to_string(static_cast<int>(v * 10))); }
    void OneObject(MObject* o) { log->push_back("object " + (o ? o->GetName() : std::string("null"))); }
    void ValueAndEmitter(int v, MWidget* w) { log->push_back(std::to_string(v) + " from " + w->GetName()); }
    void Const(float) const { log->push_back("const"); }
};

// A signal carries a value followed by the emitter, and a handler takes as many of these as it has
// parameters. The four handlers on "Tick" take none, one or both.
TEST(SignalTest, HandlersRunInConnectionOrderWithTheirArguments) {
    std::vector<std::string> log;
    Receiver r{&log};
    MWidget w;
    w.SetName("w");
    w.Connect("Tick", &r, &Receiver::NoArgs);
    w.Connect("Tick", &r, &Receiver::OneFloat);
    w.Connect("Tick", &r, &Receiver::Const);
    w.Connect("Tick", nullptr, [&log](float v, MObject* from) {
        log.push_back("lambda " + std::to_string(static_cast<int>(v)) + " " + from->GetName());
    });
    EXPECT_EQ(w.GetConnectionCount("Tick"), 4);
    // The lambda truncates 2.5 to 2 and also receives w as the second argument.
    w.EmitValue("Tick", 2.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"none", "float 25", "const", "lambda 2 w"}));

    // Disconnecting a receiver leaves the other bindings in their order.
    log.clear();
    // Disconnecting by receiver removes its three bindings at once and returns the count. The
    // lambda was bound with a null receiver, so it stays.
    EXPECT_EQ(w.Disconnect("Tick", &r), 3);
    // A new binding goes to the end of the list, hence the lambda now runs first.
    w.Connect("Tick", &r, &Receiver::OneFloat);
    w.EmitValue("Tick", 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"lambda 1 w", "float 10"}));

    // With EmitSignal the only word is the emitter: a one-parameter handler gets it.
    log.clear();
    w.Connect("Clicked", &r, &Receiver::OneObject);
    w.Connect("Clicked", &r, &Receiver::NoArgs);
    w.EmitSignal("Clicked");
    EXPECT_EQ(log, (std::vector<std::string>{"object w", "none"}));

    // Value then emitter, the emitter converted to the declared widget type.
    log.clear();
    w.Connect("StateChanged", &r, &Receiver::ValueAndEmitter);
    // int32_t has the size of the handler's int parameter, so the value arrives unchanged.
    w.EmitValue("StateChanged", int32_t{4});
    EXPECT_EQ(log, (std::vector<std::string>{"4 from w"}));

    // Nobody bound: nothing happens.
    w.EmitSignal("Nothing");
    // Emitting a null value is fine while nobody is bound to the signal.
    w.Emit("Nothing", nullptr);
}

TEST(SignalTest, MethodsOfABaseClassBindToADerivedReceiver) {
    struct ScreenBase {
        int clicks = 0;
        virtual ~ScreenBase() = default;
        // The amounts added tell the outcomes apart: 1 or 100 for the base method, 10 or 1000 for
        // the override, the larger of each pair meaning a null button.
        virtual void OnClicked(MPushButton* b) { clicks += b != nullptr ? 1 : 100; }
    };
    struct TitleScreen : ScreenBase {
        void OnClicked(MPushButton* b) override { clicks += b != nullptr ? 10 : 1000; }
    };
    TitleScreen screen;
    MPushButton button;
    // The method pointer belongs to ScreenBase while the receiver is a TitleScreen, so Connect has
    // to accept a base class of the receiver's type.
    button.Connect("Clicked", &screen, &ScreenBase::OnClicked); // virtual: the override runs
    button.EmitSignal("Clicked");
    EXPECT_EQ(screen.clicks, 10);
}

// Object and event pointers are converted to the handler's parameter type by what they really
// point at. A mismatch still calls the handler, with null, so handlers must be ready for that.
TEST(SignalTest, ObjectValuesArriveAsTheDeclaredType) {
    MWidget w;
    MPushButton button;
    std::vector<std::string> got;
    auto record = [&got](MPushButton* b) { got.push_back(b ? "button" : "null"); };
    w.Connect("Obj", nullptr, record);
    button.Connect("Obj", nullptr, record);
    w.EmitObject("Obj", &w); // not a push button
    button.EmitObject("Obj", &button);
    // Without a value the emitter itself is the argument, and it is a push button, so it arrives
    // as one.
    button.EmitSignal("Obj");
    EXPECT_EQ(got, (std::vector<std::string>{"null", "button", "button"}));

    MTouchEvent touch(MEVENT_TOUCH_BEGIN);
    MEvent plain(MEVENT_PAINT);
    std::vector<MTouchEvent*> events;
    w.Connect("Ev", nullptr, [&events](MTouchEvent* e) { events.push_back(e); });
    w.EmitEvent("Ev", &touch);
    // A plain MEvent is not an MTouchEvent, so the handler gets null instead of a wrongly typed
    // pointer.
    w.EmitEvent("Ev", &plain);
    EXPECT_EQ(events, (std::vector<MTouchEvent*>{&touch, nullptr}));
}

TEST(SignalTest, AHandlerWiderThanTheValueGetsADefault) {
    // A handler declared with a wider type than the signal's value (a double for the float
    // "ValueChanged", an int for the one-byte "CheckChanged") must not read past the value;
    // it gets a default value. Types of the value's own size still arrive as they are.
    MProgressBar bar;
    MPushButton button;
    button.SetCheckable(true);
    std::vector<double> wide;
    std::vector<int64_t> wider;
    std::vector<float> exact;
    std::vector<uint8_t> byte;
    // Both handlers hang on the same signal, so the one SetValue below reaches them with the same
    // 0.5: the float handler gets it, the double handler gets 0.0.
    bar.Connect("ValueChanged", nullptr, [&wide](double v) { wide.push_back(v); });
    bar.Connect("ValueChanged", nullptr, [&exact](float v) { exact.push_back(v); });
    // Here the value is one byte: uint8_t receives 1, and the eight-byte int64_t receives 0.
    button.Connect("CheckChanged", nullptr, [&wider](int64_t v) { wider.push_back(v); });
    button.Connect("CheckChanged", nullptr, [&byte](uint8_t v) { byte.push_back(v); });
    bar.SetValue(0.5f);
    button.SetChecked(true);
    EXPECT_EQ(wide, (std::vector<double>{0.0}));
    EXPECT_EQ(exact, (std::vector<float>{0.5f}));
    EXPECT_EQ(wider, (std::vector<int64_t>{0}));
    EXPECT_EQ(byte, (std::vector<uint8_t>{1}));

    // A value of unknown size (the plain Emit) is read with the handler's type, as bound.
    MWidget w;
    // Eight different bytes, so a read that is too short or shifted would show in the result.
    int64_t big = 0x1122334455667788LL;
    std::vector<int64_t> got;
    w.Connect("Raw", nullptr, [&got](int64_t v) { got.push_back(v); });
    // Emit takes a bare address and no size, so no width check can apply. The caller must point at
    // a value of the type its handlers declare.
    w.Emit("Raw", &big);
    EXPECT_EQ(got, (std::vector<int64_t>{0x1122334455667788LL}));
}

// An emission runs the handlers that were bound when it started, minus those disconnected before
// their turn. Handlers added on the way wait for the next one.
TEST(SignalTest, DisconnectAndConnectDuringDispatch) {
    MWidget w;
    std::vector<std::string> log;
    // Declared ahead of the lambdas, which capture them by reference: the ids are assigned after
    // the first handler is bound but before anything is emitted.
    MemberFunc<void>::ConnectionId second = 0, fourth = 0;
    w.Connect("S", nullptr, [&] {
        log.push_back("1");
        w.Disconnect(second); // a later handler leaves before its turn
        // Bound while "S" is being dispatched, so "new" is missing from the first log.
        w.Connect("S", nullptr, [&] { log.push_back("new"); });
    });
    second = w.Connect("S", nullptr, [&] { log.push_back("2"); });
    MemberFunc<void>::ConnectionId third = 0;
    third = w.Connect("S", nullptr, [&] {
        log.push_back("3");
        w.Disconnect(third); // a handler removing itself still finishes
        // Uses the captured log after the disconnect, so the running closure must stay alive until
        // it returns.
        log.push_back("3 done");
    });
    fourth = w.Connect("S", nullptr, [&] { log.push_back("4"); });
    w.EmitSignal("S");
    EXPECT_EQ(log, (std::vector<std::string>{"1", "3", "3 done", "4"}));

    log.clear();
    w.Disconnect(fourth);
    // An id that is already gone gives false. The first handler relies on this too, since it
    // disconnects second again in the next emission.
    EXPECT_FALSE(w.Disconnect(fourth));
    // Handlers 2 and 3 left during the first emission and 4 was removed just above, which leaves 1
    // and one "new".
    w.EmitSignal("S");
    // 1 runs again and connects another "new"; the one from the first emission runs.
    EXPECT_EQ(log, (std::vector<std::string>{"1", "new"}));
}

// The widget is on the heap because the first handler deletes it. Nothing after EmitSignal may
// touch w, and the test must not delete it again.
TEST(SignalTest, EmitterDeletedByItsOwnHandler) {
    auto* w = new MWidget();
    int after = 0;
    w->Connect("Clicked", nullptr, [w] { delete w; });
    w->Connect("Clicked", nullptr, [&after] { ++after; });
    w->EmitSignal("Clicked");
    // The emitter is gone, so its remaining callbacks are not run (and nothing is read
    // from the freed object; ASan checks).
    EXPECT_EQ(after, 0);
}

// A closure's thunk receives an array of words and their count. Each word holds the address of a
// value, not a copy, so a and b must stay alive during the calls.
TEST(SignalTest, ClosureCallsPushTheirWords) {
    std::vector<std::string> log;
    MClosure c;
    // Logs the count and the first word read as an int, which shows both how many words came and
    // which one is in front.
    c.thunk = [&log](const MSignalWord* words, int count) {
        log.push_back(std::to_string(count) + ":" + std::to_string(*static_cast<const int*>(words[0].address)));
    };
    int a = 5, b = 6;
    MemberFunc<void>::CallWith1(c, MSignalWord{&a, MSignalWord::VALUE});
    // b is passed first, so words[0] leads to 6 and the entry is "2:6".
    MemberFunc<void>::CallWith2(c, MSignalWord{&b, MSignalWord::VALUE}, MSignalWord{&a, MSignalWord::VALUE});
    EXPECT_EQ(log, (std::vector<std::string>{"1:5", "2:6"}));
    MemberFunc<void>::CallWith1(MClosure{}, MSignalWord{}); // no thunk: nothing
}

} // namespace
