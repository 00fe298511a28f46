#pragma once
// The rectangle-shaped object of the toolkit: lays itself out inside its parent widget,
// updates and renders its subtree once per frame, finds the widget under a point and
// maps delivered events to handlers and to signals of the same name.
//
// The render context is whatever the caller of Render passes (the game's GUI controller);
// the toolkit only hands it on to painters and "OnRender" handlers.
#include <cstdint>
#include <list>
#include <string>

#include "game/engine/mgui/MEvent.h"
#include "game/engine/mgui/MObject.h"
#include "game/engine/mgui/MOption.h"

namespace Quelm::MGui {

class MWidget;
class MMouseEvent;
class MTouchEvent;

// Optional drawing and text measuring for widgets. A widget owns its painter, unless it
// holds the inherit mark, which means "use the parent widget's painter".
class MWidgetPainter {
public:
    virtual ~MWidgetPainter() = default;
    // True also means the widget can be hit anywhere.
    virtual bool HandlesHitTest() = 0;
    virtual bool HitTest(const float point[2], MWidget* widget) = 0;
    virtual void Update(MWidget* widget, float dt) = 0;
    virtual void Render(void* context, MWidget* widget) = 0;
    virtual void DrawText(void* context, const std::string& text, const MRectF& clippedTextRect, const MRectF& textRect,
                          const int32_t colour[4]) = 0;
    virtual MVec2F MeasureText(void* context, const std::string& text) = 0;

    static MWidgetPainter* InheritMark();
};

struct MMarginsF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Alignment nibbles: low 1 left, 2 right, 3 centre; high 0x10 top, 0x20 bottom, 0x30 centre.
enum MAlignment : int32_t {
    MALIGN_LEFT = 0x1,
    MALIGN_RIGHT = 0x2,
    MALIGN_HCENTER = 0x3,
    MALIGN_TOP = 0x10,
    MALIGN_BOTTOM = 0x20,
    MALIGN_VCENTER = 0x30,
};

class MWidget : public MObject, public MOption {
public:
    explicit MWidget(MObject* parent = nullptr);
    ~MWidget() override;

    bool IsA(const std::string& className) const override;
    bool IsWidget() const override { return true; }
    bool Event(MEvent* e) override;

    virtual void Reset() {}
    virtual void Update(float dt);
    virtual void Render(void* context);
    // Also tells the tree's message handler.
    void SetFlag0x20(bool on) override;
    // Own Visible bit and every ancestor widget's.
    bool IsVisible() const override;
    virtual bool HitTest(const float point[2]);
    virtual void MoveBy(const float delta[2]);
    virtual std::string GetText() const { return std::string(); }
    virtual void OnCreate();
    virtual void OnDestroy();
    virtual void UpdateLayout();
    virtual void OnUpdate(float dt);
    virtual void OnRender(void* context);

    // Event handlers: the defaults do nothing, except that the touch handlers fall back
    // to their mouse counterparts.
    virtual void KeyPress(MEvent*) {}
    virtual void KeyRelease(MEvent*) {}
    virtual void MousePress(MMouseEvent*) {}
    virtual void MouseRelease(MMouseEvent*) {}
    virtual void MouseDoubleClick(MMouseEvent*) {}
    virtual void MouseMove(MMouseEvent*) {}
    virtual void MouseEnter(MEvent*) {}
    virtual void MouseLeave(MEvent*) {}
    virtual void MouseWheel(MMouseEvent*) {}
    virtual void Paint(MEvent*) {}
    virtual void Move(MEvent*) {}
    virtual void Resize(MEvent*) {}
    virtual void TouchBegin(MTouchEvent* e);
    virtual void TouchMove(MTouchEvent* e);
    virtual void TouchEnd(MTouchEvent* e);
    virtual void TouchEnter(MEvent* e);
    virtual void TouchLeave(MEvent* e);
    virtual void Accel(MEvent*) {}

    // The layout parent; normally the object parent, set by the constructor.
    void SetParentWidget(MWidget* parent);
    MWidget* GetParentWidget() const { return parentWidget_; }
    const std::list<MWidget*>& GetChildWidgets() const { return childWidgets_; }

    void SetGeometry(float x, float y, float w, float h);
    void SetGeometryRect(const float rect[4]);
    void SetPosition(float x, float y);
    void SetSize(float w, float h);
    MVec2F GetPosition() const { return MVec2F(requested_.x, requested_.y); }
    float GetWidth() const { return layout_.w; }
    float GetHeight() const { return layout_.h; }
    const MRectF& GetRequestedRect() const { return requested_; }
    const MRectF& GetRect() const { return layout_; }
    const MRectF& GetScreenRect() const { return clipped_; }
    const MRectF& GetHitBounds() const { return hitBounds_; }
    MMarginsF& GetMargins() { return margins_; }
    const MMarginsF& GetMargins() const { return margins_; }
    void SetAlignment(int alignment) { alignment_ = alignment; }
    int GetAlignment() const { return alignment_; }
    void SetColour(int r, int g, int b, int a);
    const int32_t* GetColour() const { return colour_; }

    // Takes ownership; InheritMark() uses the parent widget's painter, null draws nothing.
    void SetPainter(MWidgetPainter* painter);
    // The painter in force: this widget's, or the nearest ancestor's past inherit marks.
    MWidgetPainter* GetPainter() const;

    void SetTouchIdEnabled(int id, bool on);
    bool IsTouchIdEnabled(int id) const;
    uint32_t GetTouchIdMask() const { return touchIdMask_; }
    void SetTouchOwner(int id) { touchOwner_ = id; }
    int GetTouchOwner() const { return touchOwner_; }

    // The deepest enabled, visible, touchable widget that the point hits strictly
    // inside; among siblings the later one (drawn on top) wins.
    MWidget* FindWidgetAt(const float point[2]);

private:
    void SendToRoot(MEvent* e);

    MWidget* parentWidget_ = nullptr;
    std::list<MWidget*> childWidgets_;
    MMarginsF margins_;
    int32_t alignment_ = MALIGN_LEFT | MALIGN_TOP;
    MRectF requested_{0.0f, 0.0f, -1.0f, -1.0f};
    MRectF layout_;
    MRectF clipped_;
    MRectF hitBounds_;
    int32_t colour_[4] = {255, 255, 255, 255};
    MWidgetPainter* painter_;
    int32_t touchOwner_ = -1;
    uint32_t touchIdMask_ = 1;
};

} // namespace Quelm::MGui
