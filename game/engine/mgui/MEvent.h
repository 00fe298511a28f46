/*
 * Small objects that carry one event to a widget, with the point and rectangle structs they use.
 * The base holds a type code, an accepted flag and the receiver, and derived classes add the
 * payload. A sender fills the event, then MManager stores the receiver before delivering or
 * queuing it. Touch events extend the mouse and plain enter or leave events, so code written for
 * those bases can read them too.
 */
#pragma once
// Events delivered to widgets. A handler accepts an event to stop it bubbling up the
// object tree.
#include <cstdint>
#include <vector>

namespace Quelm::MGui {

class MWidget;

struct MVec2F {
    float x = 0.0f;
    float y = 0.0f;
    constexpr MVec2F() = default;
    constexpr MVec2F(float x_, float y_) : x(x_), y(y_) {}
    bool operator==(const MVec2F&) const = default;
};

struct MRectF {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool operator==(const MRectF&) const = default;
};

class MTouchPoint : public MVec2F {
public:
    MTouchPoint() = default;
    MTouchPoint(const MVec2F& point, int32_t id) : MVec2F(point), touchId(id) {}
    virtual ~MTouchPoint() = default;
    MTouchPoint(const MTouchPoint&) = default;
    MTouchPoint& operator=(const MTouchPoint&) = default;

    int32_t touchId = -1;
};

enum MEventType : int32_t {
    MEVENT_TYPE1 = 1,
    MEVENT_MOUSE_PRESS = 2,
    MEVENT_MOUSE_RELEASE = 3,
    MEVENT_MOUSE_DOUBLE_CLICK = 4,
    MEVENT_MOUSE_MOVE = 5,
    MEVENT_KEY_PRESS = 6,
    MEVENT_KEY_RELEASE = 7,
    MEVENT_ENTER = 10,
    MEVENT_LEAVE = 11,
    MEVENT_PAINT = 12,
    MEVENT_MOVE = 13,
    MEVENT_RESIZE = 14,
    MEVENT_MOUSE_WHEEL = 31,
    // PostTouchMsg adds a phase of 0 to 2 to this value, so begin, move and end must stay
    // consecutive: phase 2 gives 202.
    MEVENT_TOUCH_BEGIN = 200,
    MEVENT_TOUCH_MOVE = 201,
    MEVENT_TOUCH_END = 202,
    MEVENT_TOUCH_ENTER = 203,
    MEVENT_TOUCH_LEAVE = 204,
    MEVENT_ACCEL = 205,
    MEVENT_TYPE1000 = 1000,
};

class MEvent {
public:
    explicit MEvent(int32_t type) : type_(type) {}
    // Posted events are deleted through MEvent pointers, so this must be virtual for a derived
    // event to free its payload.
    virtual ~MEvent() = default;
    MEvent(const MEvent&) = default;
    MEvent& operator=(const MEvent&) = default;

    int32_t GetType() const { return type_; }
    bool IsAccepted() const { return accepted_ != 0; }
    void Accept() { accepted_ = 1; }
    void Ignore() { accepted_ = 0; }
    void SetAccepted(bool accepted) { accepted_ = accepted ? 1 : 0; }
    MWidget* GetReceiver() const { return receiver_; }
    void SetReceiver(MWidget* receiver) { receiver_ = receiver; }

private:
    int32_t type_;
    uint8_t accepted_ = 0;
    // Not owned. The widget may be deleted while the event is queued, so ProcessPostedEvents looks
    // for it in the tree before using it.
    MWidget* receiver_ = nullptr;
};

class MInputEvent : public MEvent {
protected:
    explicit MInputEvent(int32_t type) : MEvent(type) {}
};

class MMouseEvent : public MInputEvent {
public:
    explicit MMouseEvent(int32_t type) : MInputEvent(type) {}

    int32_t GetFlags() const { return flags_; }
    void SetFlags(int32_t flags) { flags_ = flags; }
    const MVec2F& GetPosition() const { return position_; }
    void SetPosition(const MVec2F& position) { position_ = position; }
    // 1 = the primary button.
    int32_t GetButton() const { return button_; }
    void SetButton(int32_t button) { button_ = button; }
    // 1 = the primary button is held.
    int32_t GetButtons() const { return buttons_; }
    void SetButtons(int32_t buttons) { buttons_ = buttons; }

private:
    int32_t flags_ = 0;
    // For touches this is in manager units: pixel 110 with offset 10 and scale 2 becomes 50.
    MVec2F position_;
    int32_t button_ = 0;
    int32_t buttons_ = 0;
};

class MTouchEvent : public MMouseEvent {
public:
    explicit MTouchEvent(int32_t type) : MMouseEvent(type) {}

    // The touches of this delivery that the receiver takes part in.
    std::vector<MTouchPoint>& GetTouchPoints() { return points_; }
    const std::vector<MTouchPoint>& GetTouchPoints() const { return points_; }

private:
    // Can hold several fingers, while the inherited position follows the one that owns the widget.
    // DispatchTouch sets the button fields to 1 even for MEVENT_TOUCH_END, so the type tells of a
    // release.
    std::vector<MTouchPoint> points_;
};

class MEnterEvent : public MEvent {
public:
    MEnterEvent() : MEvent(MEVENT_ENTER) {}

protected:
    // Lets a derived event report its own type: a touch enter returns 203 from GetType, so a test
    // for MEVENT_ENTER does not match it.
    explicit MEnterEvent(int32_t type) : MEvent(type) {}
};

class MLeaveEvent : public MEvent {
public:
    MLeaveEvent() : MEvent(MEVENT_LEAVE) {}

protected:
    explicit MLeaveEvent(int32_t type) : MEvent(type) {}
};

// SetTouchTarget sends this before it sets the new target's owner, so a handler should take the
// finger from here, not from GetTouchOwner.
class MTouchEnterEvent : public MEnterEvent {
public:
    MTouchEnterEvent() : MEnterEvent(MEVENT_TOUCH_ENTER) {}
    explicit MTouchEnterEvent(int32_t touchId) : MEnterEvent(MEVENT_TOUCH_ENTER), touchId_(touchId) {}
    int32_t GetTouchId() const { return touchId_; }
    void SetTouchId(int32_t id) { touchId_ = id; }

private:
    int32_t touchId_ = -1;
};

// Reaches the old target before its touch owner is cleared and before the new target gets its
// enter event.
class MTouchLeaveEvent : public MLeaveEvent {
public:
    MTouchLeaveEvent() : MLeaveEvent(MEVENT_TOUCH_LEAVE) {}
    explicit MTouchLeaveEvent(int32_t touchId) : MLeaveEvent(MEVENT_TOUCH_LEAVE), touchId_(touchId) {}
    int32_t GetTouchId() const { return touchId_; }
    void SetTouchId(int32_t id) { touchId_ = id; }

private:
    int32_t touchId_ = -1;
};

class MMoveEvent : public MEvent {
public:
    MMoveEvent(const MVec2F& newPosition, const MVec2F& oldPosition)
        : MEvent(MEVENT_MOVE), newPosition_(newPosition), oldPosition_(oldPosition) {}
    const MVec2F& GetNewPosition() const { return newPosition_; }
    const MVec2F& GetOldPosition() const { return oldPosition_; }

private:
    MVec2F newPosition_;
    MVec2F oldPosition_;
};

class MResizeEvent : public MEvent {
public:
    // The new size comes first; both arguments share a type, so swapping them still compiles.
    MResizeEvent(const MVec2F& newSize, const MVec2F& oldSize)
        : MEvent(MEVENT_RESIZE), newSize_(newSize), oldSize_(oldSize) {}
    const MVec2F& GetNewSize() const { return newSize_; }
    const MVec2F& GetOldSize() const { return oldSize_; }

private:
    MVec2F newSize_;
    MVec2F oldSize_;
};

} // namespace Quelm::MGui
