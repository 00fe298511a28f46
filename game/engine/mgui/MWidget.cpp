/*
 * Implements the base widget: event delivery, per-frame update and drawing, layout and hit
 * testing. Two structures are in play: the object tree owns the widgets and drives Update, Render
 * and FindWidgetAt, while the parentWidget_ links decide layout, clipping, visibility and the
 * inherited painter. Setters store a requested rectangle and send a move or resize event to the
 * root. Render turns the request into layout_ and clipped_, parent before child, and gathers
 * hitBounds_ on the way back up, so hit tests answer from the last layout made.
 */
#include "game/engine/mgui/MWidget.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"

namespace Quelm::MGui {

namespace {

// Stands for "inherit the parent's painter"; never called.
class InheritMarkPainter final : public MWidgetPainter {
public:
    bool HandlesHitTest() override { return false; }
    bool HitTest(const float*, MWidget*) override { return false; }
    void Update(MWidget*, float) override {}
    void Render(void*, MWidget*) override {}
    void DrawText(void*, const std::string&, const MRectF&, const MRectF&, const int32_t*) override {}
    MVec2F MeasureText(void*, const std::string&) override { return MVec2F(); }
};

InheritMarkPainter g_inheritMark;

constexpr float kPlaneMax = 3.4028235e38f;
// A rectangle from the lowest float with the largest float as its size would end at 0;
// an infinite size makes it reach every point, as a painter that hits anywhere needs.
constexpr float kPlaneSize = std::numeric_limits<float>::infinity();

// Gives null when the event's class does not match its type number; the handler is then skipped,
// though Event still emits the signal.
template <class E>
E* As(MEvent* e) {
    return dynamic_cast<E*>(e);
}

// Which handler and which signal each delivered event type reaches.
struct EventRoute {
    int32_t type;
    const char* signal;
    void (*handler)(MWidget& w, MEvent* e);
};

constexpr EventRoute kEventRoutes[] = {
    {MEVENT_MOUSE_PRESS, "MousePress",
     [](MWidget& w, MEvent* e) {
         if (auto* m = As<MMouseEvent>(e)) w.MousePress(m);
     }},
    {MEVENT_MOUSE_RELEASE, "MouseRelease",
     [](MWidget& w, MEvent* e) {
         if (auto* m = As<MMouseEvent>(e)) w.MouseRelease(m);
     }},
    {MEVENT_MOUSE_DOUBLE_CLICK, "MouseDoubleClick",
     [](MWidget& w, MEvent* e) {
         if (auto* m = As<MMouseEvent>(e)) w.MouseDoubleClick(m);
     }},
    {MEVENT_MOUSE_MOVE, "MouseMove",
     [](MWidget& w, MEvent* e) {
         if (auto* m = As<MMouseEvent>(e)) w.MouseMove(m);
     }},
    {MEVENT_KEY_PRESS, "KeyPress", [](MWidget& w, MEvent* e) { w.KeyPress(e); }},
    {MEVENT_KEY_RELEASE, "KeyRelease", [](MWidget& w, MEvent* e) { w.KeyRelease(e); }},
    {MEVENT_ENTER, "MouseEnter", [](MWidget& w, MEvent* e) { w.MouseEnter(e); }},
    {MEVENT_LEAVE, "MouseLeave", [](MWidget& w, MEvent* e) { w.MouseLeave(e); }},
    {MEVENT_PAINT, "Paint", [](MWidget& w, MEvent* e) { w.Paint(e); }},
    {MEVENT_MOVE, "Move", [](MWidget& w, MEvent* e) { w.Move(e); }},
    {MEVENT_RESIZE, "Resize", [](MWidget& w, MEvent* e) { w.Resize(e); }},
    {MEVENT_MOUSE_WHEEL, "MouseWheel",
     [](MWidget& w, MEvent* e) {
         if (auto* m = As<MMouseEvent>(e)) w.MouseWheel(m);
     }},
    {MEVENT_TOUCH_BEGIN, "TouchBegin",
     [](MWidget& w, MEvent* e) {
         if (auto* t = As<MTouchEvent>(e)) w.TouchBegin(t);
     }},
    {MEVENT_TOUCH_MOVE, "TouchMove",
     [](MWidget& w, MEvent* e) {
         if (auto* t = As<MTouchEvent>(e)) w.TouchMove(t);
     }},
    {MEVENT_TOUCH_END, "TouchEnd",
     [](MWidget& w, MEvent* e) {
         if (auto* t = As<MTouchEvent>(e)) w.TouchEnd(t);
     }},
    {MEVENT_TOUCH_ENTER, "TouchEnter", [](MWidget& w, MEvent* e) { w.TouchEnter(e); }},
    {MEVENT_TOUCH_LEAVE, "TouchLeave", [](MWidget& w, MEvent* e) { w.TouchLeave(e); }},
    {MEVENT_ACCEL, "Accel", [](MWidget& w, MEvent* e) { w.Accel(e); }},
};

const EventRoute* FindRoute(int32_t type) {
    for (const EventRoute& r : kEventRoutes) {
        if (r.type == type) return &r;
    }
    return nullptr;
}

// The smallest rectangle around both: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}. An
// infinite size stays infinite.
MRectF Join(const MRectF& a, const MRectF& b) {
    float left = std::min(a.x, b.x);
    float top = std::min(a.y, b.y);
    float right = std::max(a.x + a.w, b.x + b.w);
    float bottom = std::max(a.y + a.h, b.y + b.h);
    return MRectF{left, top, right - left, bottom - top};
}

// Points on an edge are outside, so a rectangle of zero width or height contains nothing.
bool StrictlyInside(const MRectF& r, const float p[2]) {
    return p[0] > r.x && p[0] < r.x + r.w && p[1] > r.y && p[1] < r.y + r.h;
}

// The children as they are when a pass starts; each is looked up again before use, since
// an earlier step of the pass (a child's update, a signal handler) may have deleted or
// moved it.
std::vector<MObject*> Snapshot(const std::list<MObject*>& children) {
    return std::vector<MObject*>(children.begin(), children.end());
}

} // namespace

MWidgetPainter* MWidgetPainter::InheritMark() { return &g_inheritMark; }

MWidget::MWidget(MObject* parent) : MObject(parent), painter_(MWidgetPainter::InheritMark()) {
    SetClassName("MWidget");
    flags_ = MOPT_DEFAULTS;
    // The base constructor has joined only the object tree; this adds the link that layout and
    // painter lookup follow.
    if (parent != nullptr && parent->IsWidget()) SetParentWidget(static_cast<MWidget*>(parent));
}

MWidget::~MWidget() {
    // Runs first, while children, painter and parent links are still in place for "OnDestroy"
    // handlers. Being called from the destructor, it does not reach an override in a derived
    // class.
    OnDestroy();
    // A widget owns its painter, but the inherit mark is one shared static object and must not be
    // deleted.
    if (painter_ != nullptr && painter_ != MWidgetPainter::InheritMark()) delete painter_;
    painter_ = nullptr;
    // The base destructor deletes the object children only after this body, when childWidgets_ no
    // longer exists. Clearing their links now keeps their destructors from removing themselves
    // from it.
    for (MWidget* child : childWidgets_) child->parentWidget_ = nullptr;
    childWidgets_.clear();
    if (parentWidget_ != nullptr) parentWidget_->childWidgets_.remove(this);
    parentWidget_ = nullptr;
}

bool MWidget::IsA(const std::string& className) const { return className == "MWidget" || MObject::IsA(className); }

bool MWidget::Event(MEvent* e) {
    if (e == nullptr) return false;
    if (const EventRoute* route = FindRoute(e->GetType())) {
        route->handler(*this, e);
        // Emitted even if the handler accepted the event; a signal handler can also accept it and
        // so stop the climb to the parent.
        EmitEvent(route->signal, e);
    }
    if (e->IsAccepted()) return true;
    return MObject::Event(e);
}

void MWidget::Update(float dt) {
    for (MObject* object : Snapshot(GetChildren())) {
        // HasChild compares addresses only, so it must come before IsWidget, which would read an
        // object that may have been deleted.
        if (!HasChild(object) || !object->IsWidget()) continue;
        MWidget* child = static_cast<MWidget*>(object);
        // Tested before Enabled, so a dead child is deleted even while disabled. A live but
        // disabled child is skipped along with its whole subtree.
        if (!child->IsAlive()) {
            RemoveChild(child, true);
        } else if (child->IsEnabled()) {
            child->Update(dt);
        }
    }
    // Creation waits for the first update, so derived constructors have finished by then. Children
    // are updated above, so theirs comes before their parent's.
    if (!IsCreated()) {
        OnCreate();
        SetCreated(true);
    }
    OnUpdate(dt);
}

void MWidget::Render(void* context) {
    // Must come before the children are rendered, since their layout reads this widget's layout_
    // and clipped_.
    UpdateLayout();
    // A widget that has not had its first update is laid out but not drawn; its children are still
    // visited.
    if (IsCreated()) OnRender(context);

    MWidgetPainter* painter = GetPainter();
    if (painter != nullptr && painter->HandlesHitTest()) {
        hitBounds_ = MRectF{-kPlaneMax, -kPlaneMax, kPlaneSize, kPlaneSize};
    } else {
        hitBounds_ = clipped_;
    }
    for (MObject* object : Snapshot(GetChildren())) {
        if (!HasChild(object) || !object->IsWidget()) continue;
        MWidget* child = static_cast<MWidget*>(object);
        if (!child->IsVisible()) continue;
        child->Render(context);
        // Taken after the child's own Render, so it covers the child's whole subtree, including
        // parts that stick out of this widget. FindWidgetAt relies on that to skip a subtree with
        // one test.
        hitBounds_ = Join(hitBounds_, child->hitBounds_);
    }
}

void MWidget::SetFlag0x20(bool on) {
    MOption::SetFlag0x20(on);
    MManager* root = GetRoot();
    if (root == nullptr) return;
    if (MMsgHandler* handler = root->GetMsgHandler()) {
        if (on) {
            handler->OnWidgetFlag0x20Set(this);
        } else {
            handler->OnWidgetFlag0x20Cleared(this);
        }
    }
}

bool MWidget::IsVisible() const {
    if (!MOption::IsVisible()) return false;
    // A widget is visible only if its whole chain of widget parents is, so hiding a parent needs
    // no change to the flags below it.
    return parentWidget_ == nullptr || parentWidget_->IsVisible();
}

bool MWidget::HitTest(const float point[2]) {
    MWidgetPainter* painter = GetPainter();
    if (painter != nullptr && painter->HandlesHitTest()) return painter->HitTest(point, this);
    return StrictlyInside(clipped_, point);
}

void MWidget::MoveBy(const float delta[2]) {
    if (delta[0] == 0.0f && delta[1] == 0.0f) return;
    MVec2F old(requested_.x, requested_.y);
    requested_.x += delta[0];
    requested_.y += delta[1];
    MMoveEvent e(MVec2F(requested_.x, requested_.y), old);
    SendToRoot(&e);
}

void MWidget::OnCreate() { EmitObject("OnCreate", this); }

void MWidget::OnDestroy() { EmitObject("OnDestroy", this); }

void MWidget::UpdateLayout() {
    // Without a widget parent the requested rectangle is taken as it stands: no margins, fractions
    // or alignment.
    if (parentWidget_ == nullptr) {
        layout_ = requested_;
        clipped_ = requested_;
        return;
    }
    const MWidget& p = *parentWidget_;
    const float originX = p.layout_.x + margins_.left;
    const float originY = p.layout_.y + margins_.top;
    const float availW = p.layout_.w - (margins_.left + margins_.right);
    const float availH = p.layout_.h - (margins_.top + margins_.bottom);

    float x = requested_.x, y = requested_.y, w = requested_.w, h = requested_.h;
    // A negative size is a fraction of the space inside the margins, and only then is a negative
    // position one too. With 180 available, w = -0.5 gives 90 and x = -0.25 gives 45; with w = 50,
    // x = -5 remains a plain offset.
    if (w < 0.0f) {
        w = -w * availW;
        if (x < 0.0f) x = -x * availW;
    }
    if (h < 0.0f) {
        h = -h * availH;
        if (y < 0.0f) y = -y * availH;
    }
    layout_ = MRectF{originX + x, originY + y, w, h};
    // Alignment shifts the widget by the space left over, on top of its own x. With 180 available
    // and a width of 90, centring adds 45 and right alignment 90.
    switch (alignment_ & 0x0F) {
    case MALIGN_HCENTER: layout_.x += (availW - w) * 0.5f; break;
    case MALIGN_RIGHT: layout_.x += availW - w; break;
    default: break;
    }
    switch (alignment_ & 0xF0) {
    case MALIGN_VCENTER: layout_.y += (availH - h) * 0.5f; break;
    case MALIGN_BOTTOM: layout_.y += availH - h; break;
    default: break;
    }

    clipped_ = layout_;
    if (IsClipToParent()) {
        // The clip area is the parent's visible part cut down to the space inside this widget's
        // margins, so clipping adds up through nested parents.
        const float clipX = std::max(originX, p.clipped_.x);
        const float clipY = std::max(originY, p.clipped_.y);
        const float farX = std::min(p.clipped_.x + p.clipped_.w, originX + availW);
        const float farY = std::min(p.clipped_.y + p.clipped_.h, originY + availH);
        // The near edge is cut first, because the far edge is then measured from the new x. For a
        // clip area from 0 to 100, x = -20 and w = 150 become 0 and 130, and the far edge then
        // cuts the width to 100.
        if (clipX > clipped_.x) {
            clipped_.w -= clipX - clipped_.x;
            clipped_.x = clipX;
        }
        if (clipY > clipped_.y) {
            clipped_.h -= clipY - clipped_.y;
            clipped_.y = clipY;
        }
        clipped_.w = std::min(clipped_.w, std::max(0.0f, farX - clipped_.x));
        clipped_.h = std::min(clipped_.h, std::max(0.0f, farY - clipped_.y));
        // Catches a widget wholly before the clip area: x = -50 and w = 30 against an edge at 0
        // leave a width of -20.
        if (clipped_.w < 0.0f) clipped_.w = 0.0f;
        if (clipped_.h < 0.0f) clipped_.h = 0.0f;
    }
}

void MWidget::OnUpdate(float dt) {
    if (MWidgetPainter* painter = GetPainter()) painter->Update(this, dt);
    EmitValue("OnUpdate", dt);
}

void MWidget::OnRender(void* context) {
    if (MWidgetPainter* painter = GetPainter()) painter->Render(context, this);
    EmitValue("OnRender", context);
}

// By default touches run the mouse handlers, so a widget that overrides only those, as the slider
// does, can still answer to touch.
void MWidget::TouchBegin(MTouchEvent* e) { MousePress(e); }
void MWidget::TouchMove(MTouchEvent* e) { MouseMove(e); }
void MWidget::TouchEnd(MTouchEvent* e) { MouseRelease(e); }
void MWidget::TouchEnter(MEvent* e) { MouseEnter(e); }
void MWidget::TouchLeave(MEvent* e) { MouseLeave(e); }

// Links only, without ownership: the object parent stays as it is, and a widget that should be
// updated and drawn must be an object child as well.
void MWidget::SetParentWidget(MWidget* parent) {
    if (parent == parentWidget_) return;
    if (parentWidget_ != nullptr) parentWidget_->childWidgets_.remove(this);
    parentWidget_ = parent;
    if (parent != nullptr &&
        std::find(parent->childWidgets_.begin(), parent->childWidgets_.end(), this) == parent->childWidgets_.end()) {
        parent->childWidgets_.push_back(this);
    }
}

void MWidget::SetGeometry(float x, float y, float w, float h) {
    const MVec2F oldPosition(requested_.x, requested_.y);
    const MVec2F oldSize(requested_.w, requested_.h);
    const bool moved = x != requested_.x || y != requested_.y;
    const bool resized = w != requested_.w || h != requested_.h;
    // Stored before either event is sent, so handlers of both already see the full new rectangle.
    requested_ = MRectF{x, y, w, h};
    if (moved) {
        MMoveEvent e(MVec2F(x, y), oldPosition);
        SendToRoot(&e);
    }
    if (resized) {
        // The new size shows in layout_ at once, while position, alignment and clipping wait for
        // the next UpdateLayout.
        layout_.w = w;
        layout_.h = h;
        MResizeEvent e(MVec2F(w, h), oldSize);
        SendToRoot(&e);
    }
}

void MWidget::SetGeometryRect(const float rect[4]) { SetGeometry(rect[0], rect[1], rect[2], rect[3]); }

void MWidget::SetPosition(float x, float y) {
    if (x == requested_.x && y == requested_.y) return;
    const MVec2F old(requested_.x, requested_.y);
    requested_.x = x;
    requested_.y = y;
    MMoveEvent e(MVec2F(x, y), old);
    SendToRoot(&e);
}

void MWidget::SetSize(float w, float h) {
    if (w == requested_.w && h == requested_.h) return;
    const MVec2F old(requested_.w, requested_.h);
    requested_.w = w;
    requested_.h = h;
    layout_.w = w;
    layout_.h = h;
    MResizeEvent e(MVec2F(w, h), old);
    SendToRoot(&e);
}

void MWidget::SetColour(int r, int g, int b, int a) {
    colour_[0] = r;
    colour_[1] = g;
    colour_[2] = b;
    colour_[3] = a;
}

// Takes ownership of the painter and deletes the previous one. Passing the inherit mark returns to
// the parent's painter, while null means no painter at all.
void MWidget::SetPainter(MWidgetPainter* painter) {
    if (painter == painter_) return;
    if (painter_ != nullptr && painter_ != MWidgetPainter::InheritMark()) delete painter_;
    painter_ = painter;
}

MWidgetPainter* MWidget::GetPainter() const {
    const MWidget* w = this;
    while (w != nullptr && w->painter_ == MWidgetPainter::InheritMark()) w = w->parentWidget_;
    return w != nullptr ? w->painter_ : nullptr;
}

void MWidget::SetTouchIdEnabled(int id, bool on) {
    // The mask keeps the shift below 32, where it would be undefined. Ids 32 apart share a bit, so
    // 32 acts as 0 and -1 as 31.
    const uint32_t bit = 1u << (static_cast<uint32_t>(id) & 31u);
    touchIdMask_ = on ? (touchIdMask_ | bit) : (touchIdMask_ & ~bit);
}

bool MWidget::IsTouchIdEnabled(int id) const { return (touchIdMask_ & (1u << (static_cast<uint32_t>(id) & 31u))) != 0; }

MWidget* MWidget::FindWidgetAt(const float point[2]) {
    if (!IsEnabled() || !IsVisible()) return nullptr;
    if (!StrictlyInside(hitBounds_, point)) return nullptr;
    // A widget that is not touchable cannot be the answer itself, but its children are still
    // searched.
    MWidget* candidate = (IsTouchable() && HitTest(point)) ? this : nullptr;
    for (MObject* object : GetChildren()) {
        if (!object->IsWidget()) continue;
        // A later child replaces an earlier one, and any child replaces this widget, matching the
        // drawing order in which later children come out on top.
        if (MWidget* found = static_cast<MWidget*>(object)->FindWidgetAt(point)) candidate = found;
    }
    return candidate;
}

void MWidget::SendToRoot(MEvent* e) {
    // Outside a tree with a manager the event is dropped; the setters have stored their values by
    // then.
    if (MManager* root = GetRoot()) root->SendEvent(this, e);
}

} // namespace Quelm::MGui
