#pragma once
// A bar that shows a value in a range by sizing a child widget (the bar), and the slider
// that sets that value from where it is touched.
#include <cstdint>

#include "game/engine/mgui/MLabel.h"

namespace Quelm::MGui {

enum MOrientation : int32_t {
    MORIENT_LEFT_TO_RIGHT = 0,
    MORIENT_RIGHT_TO_LEFT = 1,
    MORIENT_TOP_TO_BOTTOM = 2,
    MORIENT_BOTTOM_TO_TOP = 3,
};

class MProgressBar : public MLabel {
public:
    explicit MProgressBar(MObject* parent = nullptr);

    void SetOrientation(int orientation) { orientation_ = orientation; }
    int GetOrientation() const { return orientation_; }
    // Only stored: the value keeps its place in the old range.
    void SetRange(float min, float max);
    float GetMinimum() const { return min_; }
    float GetMaximum() const { return max_; }
    // Clamped to the range; ignored while the range is empty. Emits "ValueChanged".
    void SetValue(float value);
    float GetValue() const { return min_ + (max_ - min_) * value_; }
    float GetNormalisedValue() const { return value_; }
    // The old bar is marked dead (its parent deletes it at the next update); the new one
    // becomes a child of the progress bar.
    void SetBarWidget(MWidget* bar);
    MWidget* GetBarWidget() const { return bar_; }

    // A bar that leaves this widget's children (deleted after its Alive bit was cleared,
    // deleted outright, or moved to another parent) is forgotten, so that neither placing
    // the bar nor a slider press reads a widget that is gone.
    void ChildRemoved(MObject* child) override;

private:
    void PlaceBar();

    MWidget* bar_ = nullptr;
    int32_t orientation_ = MORIENT_LEFT_TO_RIGHT;
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
};

class MSlider : public MProgressBar {
public:
    explicit MSlider(MObject* parent = nullptr);

    void MousePress(MMouseEvent* e) override;
    void MouseMove(MMouseEvent* e) override;
    void SetValueFromPoint(const float point[2]);
};

} // namespace Quelm::MGui
