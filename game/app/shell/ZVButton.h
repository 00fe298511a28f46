#pragma once
// The touch pad's on-screen button: a push button that also reports taps and double taps,
// long presses, and lets a finger slide from one listed button to another without lifting.
// Main thread only.
#include <cstdint>
#include <vector>

#include "game/engine/mgui/MPushButton.h"

class ZVButton : public Quelm::MGui::MPushButton {
public:
    // A press held longer than this is a long press and no tap.
    static constexpr float kLongPressSeconds = 0.75f;
    // After a single tap, a second tap within this counts as a double tap.
    static constexpr float kDoubleTapSeconds = 1.25f;

    // With longPress set the button joins the process-wide long-press list, accepts touch
    // ids 0 and 1, and holds its press while the finger slides off it.
    ZVButton(Quelm::MGui::MObject* parent, bool longPress);
    ~ZVButton() override;

    void OnUpdate(float dt) override;
    void TouchBegin(Quelm::MGui::MTouchEvent* e) override;
    void TouchMove(Quelm::MGui::MTouchEvent* e) override;
    void TouchEnd(Quelm::MGui::MTouchEvent* e) override;
    void TouchEnter(Quelm::MGui::MEvent* e) override;
    void TouchLeave(Quelm::MGui::MEvent* e) override;

    bool IsPressed() const { return GetState() == Quelm::MGui::MBUTTON_PRESSED; }

    // Every listed button held by the touch goes back to normal and lets the touch go.
    static void ReleaseListedHeldBy(int touchId);
    static const std::vector<ZVButton*>& LongPressList();
    // Teardown: forgets every listed button (they are deleted with their panel).
    static void ClearLongPressList();

    int32_t m_touchId = -1;
    bool m_longPress = false;
    int32_t m_tapCount = 0;
    float m_holdTime = 0.0f;
    bool m_longClickSent = false;
    float m_doubleTapWindow = 0.0f;
    float m_rect[4] = {};
};

// The touch id an event of the toolkit is about: the entering or leaving touch, or the
// touch at the event's position; -1 when it names none.
int32_t ZVEventTouchId(const Quelm::MGui::MEvent* e);

// The full-screen panel under the touch pad's buttons. A finger that lifts anywhere on it
// releases the listed buttons it held.
class ZVGamePanel : public Quelm::MGui::MWidget {
public:
    explicit ZVGamePanel(Quelm::MGui::MObject* parent);
    ~ZVGamePanel() override;

    void TouchBegin(Quelm::MGui::MTouchEvent* e) override;
    void TouchEnd(Quelm::MGui::MTouchEvent* e) override;
};
