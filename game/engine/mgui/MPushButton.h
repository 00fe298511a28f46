#pragma once
// The push button: a label with a press state machine. The game's on-screen and menu
// buttons derive from it and read its state and its "Pressed" and "Clicked" signals.
#include <cstdint>

#include "game/engine/mgui/MLabel.h"

namespace Quelm::MGui {

enum MPushButtonState : int32_t {
    MBUTTON_NORMAL = 0,
    MBUTTON_HOVER = 1,
    MBUTTON_PRESSED = 2,
    MBUTTON_PRESSED_OUTSIDE = 3,
    MBUTTON_DISABLED = 4,
};

class MPushButton : public MLabel {
public:
    explicit MPushButton(MObject* parent = nullptr);

    bool IsA(const std::string& className) const override;
    void Reset() override;
    void OnCreate() override;
    // Emits "Pressed" while pressed, and neither "OnUpdate" nor the painter's update.
    void OnUpdate(float dt) override;
    void MousePress(MMouseEvent* e) override;
    void MouseRelease(MMouseEvent* e) override;
    void MouseMove(MMouseEvent* e) override;
    void MouseEnter(MEvent* e) override;
    void MouseLeave(MEvent* e) override;
    void TouchBegin(MTouchEvent* e) override;
    void TouchMove(MTouchEvent* e) override;
    void TouchEnd(MTouchEvent* e) override;
    void TouchEnter(MEvent* e) override;
    void TouchLeave(MEvent* e) override;

    // Also the option setter: a disabled button is in state 4.
    void SetEnabled(bool enabled) override;
    // Emits "StateChanged" when the state changes.
    virtual void SetState(int state);
    int GetState() const { return state_; }
    // Only for a checkable button; emits "CheckChanged".
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_ != 0; }
    void SetCheckable(bool checkable) { checkable_ = checkable ? 1 : 0; }
    bool IsCheckable() const { return checkable_ != 0; }

private:
    bool IsMine(const MEvent* e) const { return e != nullptr && e->GetReceiver() == this; }
    bool Inside(const MMouseEvent* e);
    void ToggleChecked();

    int32_t state_ = MBUTTON_NORMAL;
    uint8_t checkable_ = 0;
    uint8_t checked_ = 0;
};

} // namespace Quelm::MGui
