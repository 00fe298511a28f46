#pragma once
// The option flags every widget carries, each with a virtual setter and getter so that
// widgets can react to a change (a push button's Enabled, a widget's bit 0x20).
#include <cstdint>

namespace Quelm::MGui {

enum MOptionBit : uint32_t {
    MOPT_ENABLED = 0x1,
    MOPT_TOUCHABLE = 0x2,
    MOPT_VISIBLE = 0x4,
    MOPT_FLAG_0x8 = 0x8,
    MOPT_FLAG_0x10 = 0x10,
    MOPT_FLAG_0x20 = 0x20,
    MOPT_CREATED = 0x40,
    MOPT_CLIP_TO_PARENT = 0x80,
    MOPT_FLAG_0x100 = 0x100,
    MOPT_ALIVE = 0x200,
    MOPT_TOUCH_CAPTURE = 0x400,
    MOPT_TOUCH_HOLD = 0x800,
};

// Alive, Visible, Enabled, Touchable, ClipToParent and bit 0x100.
constexpr uint32_t MOPT_DEFAULTS = 0x387;

// Every accessor pair in slot order: setter, getter, bit.
#define ZV_MOPTION_ACCESSORS(X)                             \
    X(SetAlive, IsAlive, MOPT_ALIVE)                        \
    X(SetVisible, IsVisible, MOPT_VISIBLE)                  \
    X(SetEnabled, IsEnabled, MOPT_ENABLED)                  \
    X(SetTouchable, IsTouchable, MOPT_TOUCHABLE)            \
    X(SetFlag0x8, GetFlag0x8, MOPT_FLAG_0x8)                \
    X(SetFlag0x10, GetFlag0x10, MOPT_FLAG_0x10)             \
    X(SetFlag0x20, GetFlag0x20, MOPT_FLAG_0x20)             \
    X(SetClipToParent, IsClipToParent, MOPT_CLIP_TO_PARENT) \
    X(SetCreated, IsCreated, MOPT_CREATED)                  \
    X(SetFlag0x100, GetFlag0x100, MOPT_FLAG_0x100)          \
    X(SetTouchCapture, IsTouchCapture, MOPT_TOUCH_CAPTURE)  \
    X(SetTouchHold, IsTouchHold, MOPT_TOUCH_HOLD)

class MOption {
public:
    MOption() = default;
    virtual ~MOption() = default;

#define ZV_MOPTION_DECLARE(setter, getter, bit) \
    virtual void setter(bool on);               \
    virtual bool getter() const;
    ZV_MOPTION_ACCESSORS(ZV_MOPTION_DECLARE)
#undef ZV_MOPTION_DECLARE

    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

protected:
    void SetBit(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    bool HasBit(uint32_t bit) const { return (flags_ & bit) != 0; }

    uint32_t flags_ = MOPT_DEFAULTS;
};

} // namespace Quelm::MGui
