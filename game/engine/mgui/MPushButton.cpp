/*
 * Runs the button's press state from mouse and touch events and reports it by signals. The mouse
 * path goes from normal to hover to pressed and back to hover, while the touch path goes straight
 * from normal to pressed and back. A click is signalled at the release, and only if the button is
 * still pressed then. SetState is the one place that writes the state after construction, so each
 * change is signalled once.
 */
#include "game/engine/mgui/MPushButton.h"

namespace Quelm::MGui {

MPushButton::MPushButton(MObject* parent) : MLabel(parent) { SetClassName("MPushButton"); }

bool MPushButton::IsA(const std::string& className) const {
    return className == "MPushButton" || MLabel::IsA(className);
}

void MPushButton::Reset() { SetState(MBUTTON_NORMAL); }

void MPushButton::OnCreate() { SetState(MBUTTON_NORMAL); }

void MPushButton::OnUpdate(float) {
    if (state_ == MBUTTON_PRESSED) EmitSignal("Pressed");
}

// Goes through HitTest, so a painter with its own hit shape also decides what counts as inside the
// button.
bool MPushButton::Inside(const MMouseEvent* e) {
    const float p[2] = {e->GetPosition().x, e->GetPosition().y};
    return HitTest(p);
}

void MPushButton::ToggleChecked() {
    if (checkable_) SetChecked(checked_ == 0);
}

// Handlers act only on events addressed to this button: an event that bubbled up from
// a child must not press or release it.

void MPushButton::MousePress(MMouseEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    // A press counts only from hover, so an enter or a move over the button must come first.
    if (e->GetButton() == 1 && state_ == MBUTTON_HOVER) {
        SetState(MBUTTON_PRESSED);
        EmitSignal("Pressed");
    }
}

void MPushButton::MouseRelease(MMouseEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    if (e->GetButton() != 1) return;
    if (Inside(e)) {
        ToggleChecked();
        // Read before SetState overwrites it. The state is changed before the signal, so a
        // "Clicked" handler already finds the button in hover.
        const bool wasPressed = state_ == MBUTTON_PRESSED;
        if (wasPressed) SetState(MBUTTON_HOVER);
        if (wasPressed) EmitSignal("Clicked");
    } else {
        SetState(MBUTTON_NORMAL);
    }
}

void MPushButton::MouseMove(MMouseEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    if (Inside(e)) {
        if (state_ == MBUTTON_PRESSED_OUTSIDE) {
            SetState(MBUTTON_PRESSED);
        } else if (state_ == MBUTTON_NORMAL) {
            SetState(MBUTTON_HOVER);
        }
    } else {
        SetState(MBUTTON_PRESSED_OUTSIDE);
    }
}

void MPushButton::MouseEnter(MEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    SetState(MBUTTON_HOVER);
}

void MPushButton::MouseLeave(MEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    SetState(MBUTTON_NORMAL);
}

void MPushButton::TouchBegin(MTouchEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    // Does not signal "Pressed" itself; OnUpdate does that at the next update while the state
    // lasts.
    SetState(MBUTTON_PRESSED);
}

void MPushButton::TouchMove(MTouchEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    // Only a captured touch without hold follows the finger: sliding out returns the button to
    // normal, so a release there clicks nothing, and sliding back in presses it again.
    if (!IsTouchCapture() || IsTouchHold()) return;
    const bool inside = Inside(e);
    if (inside && state_ == MBUTTON_NORMAL) {
        SetState(MBUTTON_PRESSED);
    } else if (!inside && state_ == MBUTTON_PRESSED) {
        SetState(MBUTTON_NORMAL);
    }
}

void MPushButton::TouchEnd(MTouchEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    if (state_ != MBUTTON_PRESSED) return;
    // Toggled before "Clicked", so its handlers read the new checked value.
    ToggleChecked();
    SetState(MBUTTON_NORMAL);
    EmitSignal("Clicked");
}

void MPushButton::TouchEnter(MEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    SetState(MBUTTON_PRESSED);
}

void MPushButton::TouchLeave(MEvent* e) {
    if (!IsMine(e)) return;
    e->Accept();
    SetState(MBUTTON_NORMAL);
}

void MPushButton::SetEnabled(bool enabled) {
    // Screens re-apply their enable rules every frame: setting the value a button already
    // has must not end the press that a finger began on it, or its release clicks nothing.
    if (enabled == IsEnabled() && (state_ == MBUTTON_DISABLED) != enabled) return;
    MLabel::SetEnabled(enabled);
    SetState(enabled ? MBUTTON_NORMAL : MBUTTON_DISABLED);
}

void MPushButton::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    EmitValue("StateChanged", static_cast<int32_t>(state));
}

void MPushButton::SetChecked(bool checked) {
    if (!checkable_ || (checked_ != 0) == checked) return;
    checked_ = checked ? 1 : 0;
    EmitValue("CheckChanged", static_cast<uint8_t>(checked_));
}

} // namespace Quelm::MGui
