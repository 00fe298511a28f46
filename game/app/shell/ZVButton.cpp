/*
 * Turns toolkit touch events into taps, double taps and long presses, and moves a press from
 * button to button as a finger slides. Buttons built with longPress share one list, and m_touchId
 * records the finger holding a button, -1 meaning none. The touch handlers keep that id and the
 * hold state, OnUpdate runs the timers and sends the long-press signals, and TouchEnd sends the
 * taps.
 */
#include "game/app/shell/ZVButton.h"

#include <algorithm>

#include "game/app/shell/GuiInput.h"

using Quelm::MGui::MBUTTON_NORMAL;
using Quelm::MGui::MBUTTON_PRESSED;
using Quelm::MGui::MEvent;
using Quelm::MGui::MTouchEnterEvent;
using Quelm::MGui::MTouchEvent;
using Quelm::MGui::MTouchLeaveEvent;

namespace {
std::vector<ZVButton*>& List() {
    static std::vector<ZVButton*> list;
    return list;
}
} // namespace

int32_t ZVEventTouchId(const MEvent* e) {
    if (e == nullptr) return -1;
    if (const auto* enter = dynamic_cast<const MTouchEnterEvent*>(e)) return enter->GetTouchId();
    if (const auto* leave = dynamic_cast<const MTouchLeaveEvent*>(e)) return leave->GetTouchId();
    if (const auto* touch = dynamic_cast<const MTouchEvent*>(e)) {
        const auto& points = touch->GetTouchPoints();
        for (const auto& p : points) {
            // The match is on exact position: of two touches at the same spot the first wins, and
            // with no match the first point's id is used.
            if (p.x == touch->GetPosition().x && p.y == touch->GetPosition().y) return p.touchId;
        }
        if (!points.empty()) return points.front().touchId;
    }
    return -1;
}

ZVButton::ZVButton(Quelm::MGui::MObject* parent, bool longPress) : MPushButton(parent), m_longPress(longPress) {
    if (longPress) {
        List().push_back(this);
        SetTouchIdEnabled(1, true);
        SetTouchCapture(true);
        SetTouchHold(true);
    }
}

ZVButton::~ZVButton() {
    auto& list = List();
    // A button that never joined, or that outlives ClearLongPressList, finds nothing to erase
    // here.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    GuiInput::ButtonDestroyed(this);
}

const std::vector<ZVButton*>& ZVButton::LongPressList() { return List(); }

void ZVButton::ClearLongPressList() { List().clear(); }

void ZVButton::ReleaseListedHeldBy(int touchId) {
    for (ZVButton* b : List()) {
        if (b->m_touchId != touchId) continue;
        b->SetState(MBUTTON_NORMAL);
        b->m_touchId = -1;
    }
}

void ZVButton::OnUpdate(float dt) {
    if (IsPressed()) {
        m_holdTime += dt;
        // Past 0.75 s LongPressed repeats on every update, while LongClicked goes out once until
        // the hold state is reset.
        if (m_holdTime > kLongPressSeconds) {
            if (!m_longClickSent) {
                m_longClickSent = true;
                EmitSignal("LongClicked");
            }
            EmitSignal("LongPressed");
        }
    }
    if (m_doubleTapWindow > 0.0f) {
        m_doubleTapWindow -= dt;
        if (m_doubleTapWindow <= 0.0f) {
            m_doubleTapWindow = 0.0f;
            m_tapCount = 0;
        }
    }
    MPushButton::OnUpdate(dt);
}

void ZVButton::TouchBegin(MTouchEvent* e) {
    MPushButton::TouchBegin(e);
    m_touchId = ZVEventTouchId(e);
}

void ZVButton::TouchMove(MTouchEvent* e) { MPushButton::TouchMove(e); }

void ZVButton::TouchEnd(MTouchEvent* e) {
    if (IsPressed() && m_holdTime < kLongPressSeconds) {
        // A first tap finds the window at 0, sends 1 and opens 1.25 s. A second inside it raises
        // the count to 1, sends 2 and clears both, so a third sends 1 again.
        if (m_doubleTapWindow > 0.0f) ++m_tapCount;
        EmitValue("Tap", static_cast<int32_t>(m_tapCount + 1));
        if (m_tapCount == 0) {
            m_doubleTapWindow = kDoubleTapSeconds;
        } else {
            m_tapCount = 0;
            m_doubleTapWindow = 0.0f;
        }
    }
    m_holdTime = 0.0f;
    m_longClickSent = false;
    const int32_t id = ZVEventTouchId(e);
    MPushButton::TouchEnd(e);
    ReleaseListedHeldBy(id);
}

void ZVButton::TouchEnter(MEvent* e) {
    if (!m_longPress) {
        MPushButton::TouchEnter(e);
        return;
    }
    const int32_t id = ZVEventTouchId(e);
    // The button the finger slid from must let go before this one is claimed. If another finger
    // holds this one, its id is not -1 and the press stays there.
    ReleaseListedHeldBy(id);
    if (m_touchId == -1) {
        m_touchId = id;
        SetState(MBUTTON_PRESSED);
    }
    e->Accept();
}

void ZVButton::TouchLeave(MEvent* e) {
    m_holdTime = 0.0f;
    m_longClickSent = false;
    if (m_touchId == ZVEventTouchId(e)) MPushButton::TouchLeave(e);
}

ZVGamePanel::ZVGamePanel(Quelm::MGui::MObject* parent) : MWidget(parent) {}

ZVGamePanel::~ZVGamePanel() = default;

void ZVGamePanel::TouchBegin(MTouchEvent* e) { MousePress(e); }

void ZVGamePanel::TouchEnd(MTouchEvent* e) {
    MouseRelease(e);
    // Listed buttons held by other fingers keep their press.
    ZVButton::ReleaseListedHeldBy(ZVEventTouchId(e));
}
