/*
 * Turns a value into the size of a child widget, and a touched point back into a value. The value
 * is stored as a fraction from 0 to 1; SetValue computes it, signals the change and lets PlaceBar
 * resize the bar. The slider runs the other way: a press or drag becomes a fraction of the track
 * and goes through SetValue, which clamps it.
 */
#include "game/engine/mgui/MProgressBar.h"

#include <algorithm>

namespace Quelm::MGui {

MProgressBar::MProgressBar(MObject* parent) : MLabel(parent) {
    SetClassName("MProgressBar");
    SetValue(0.0f);
}

void MProgressBar::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
}

void MProgressBar::SetValue(float value) {
    // Also keeps the division below from dividing by zero. With a range of 0 to 200, a value of 50
    // is stored as 0.25 and signalled as 50.
    if (max_ <= min_) return;
    const float n = std::clamp((value - min_) / (max_ - min_), 0.0f, 1.0f);
    // NaN passes the clamp; storing it would poison every later value and bar placement.
    if (n != n || n == value_) return;
    value_ = n;
    EmitValue("ValueChanged", min_ + (max_ - min_) * n);
    PlaceBar();
}

void MProgressBar::SetBarWidget(MWidget* bar) {
    if (bar == bar_) return;
    if (bar_ != nullptr) bar_->SetAlive(false);
    bar_ = bar;
    if (bar_ != nullptr) {
        // The bar must be an object child too, or it would be neither updated, drawn nor
        // hit, and could not be deleted by this widget's update.
        if (bar_->GetParent() != this) bar_->SetParent(this);
        // SetParent changes only the object tree; layout follows the widget parent, which has to
        // be set separately.
        bar_->SetParentWidget(this);
    }
    PlaceBar();
}

void MProgressBar::ChildRemoved(MObject* child) {
    MLabel::ChildRemoved(child);
    if (child != nullptr && child == bar_) bar_ = nullptr;
}

// The bar's own layout adds its margins, so positions here start at 0 inside them. With a width of
// 200, margins of 10 on each side and a value of 0.25, the bar is 45 wide, at 0 from the left or
// at 135 when filling from the right.
void MProgressBar::PlaceBar() {
    if (bar_ == nullptr) return;
    const MMarginsF& m = bar_->GetMargins();
    const float w = GetWidth() - m.left - m.right;
    const float h = GetHeight() - m.top - m.bottom;
    switch (orientation_) {
    case MORIENT_LEFT_TO_RIGHT:
        bar_->SetPosition(0.0f, 0.0f);
        bar_->SetSize(w * value_, h);
        break;
    case MORIENT_RIGHT_TO_LEFT:
        bar_->SetPosition(w - w * value_, 0.0f);
        bar_->SetSize(w * value_, h);
        break;
    case MORIENT_TOP_TO_BOTTOM:
        bar_->SetPosition(0.0f, 0.0f);
        bar_->SetSize(w, h * value_);
        break;
    default:
        bar_->SetPosition(0.0f, h - h * value_);
        bar_->SetSize(w, h * value_);
        break;
    }
}

// ---- slider

MSlider::MSlider(MObject* parent) : MProgressBar(parent) { SetClassName("MSlider"); }

void MSlider::MousePress(MMouseEvent* e) {
    MWidget* bar = GetBarWidget();
    // A press on the bar bubbles up with the bar as its receiver and counts; one from another
    // child does not.
    if (bar == nullptr || (e->GetReceiver() != this && e->GetReceiver() != bar)) return;
    const float p[2] = {e->GetPosition().x, e->GetPosition().y};
    SetValueFromPoint(p);
}

void MSlider::MouseMove(MMouseEvent* e) {
    if (e->GetButtons() != 1) return;
    MSlider::MousePress(e);
}

void MSlider::SetValueFromPoint(const float point[2]) {
    MWidget* bar = GetBarWidget();
    if (bar == nullptr) return;
    const MRectF& r = GetRect();
    const MMarginsF& m = bar->GetMargins();
    const float startX = r.x + m.left;
    const float lengthX = r.w - m.left - m.right;
    const float startY = r.y + m.top;
    const float lengthY = r.h - m.top - m.bottom;
    // A slider not laid out yet has no track; a point on it means nothing.
    if ((GetOrientation() <= MORIENT_RIGHT_TO_LEFT && GetOrientation() >= 0) ? lengthX <= 0.0f : lengthY <= 0.0f) {
        return;
    }
    // May fall outside 0 to 1. For a track starting at 10 and 180 long, a point at 55 gives 0.25
    // from the left and 0.75 from the right.
    float f;
    switch (GetOrientation()) {
    case MORIENT_LEFT_TO_RIGHT: f = (point[0] - startX) / lengthX; break;
    case MORIENT_RIGHT_TO_LEFT: f = (startX + lengthX - point[0]) / lengthX; break;
    case MORIENT_TOP_TO_BOTTOM: f = (point[1] - startY) / lengthY; break;
    default: f = (startY + lengthY - point[1]) / lengthY; break;
    }
    SetValue(GetMinimum() + (GetMaximum() - GetMinimum()) * f);
}

} // namespace Quelm::MGui
