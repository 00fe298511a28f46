/*
 * Caches the bar's position, so reading it never calls the delegate.
 */
#include "platform/uikit/Bar.h"

namespace zvp {

BarPositioningDelegate::~BarPositioningDelegate() = default;

void Bar::SetDelegate(BarPositioningDelegate* delegate) {
    delegate_ = delegate;
    // Without a superview, the question waits for DidMoveToSuperview or a layout pass.
    if (Superview() != nullptr) AskPosition();
    SetNeedsLayout();
}

void Bar::DidMoveToSuperview() { AskPosition(); }

void Bar::LayoutSubviews() { AskPosition(); }

void Bar::AskPosition() { position_ = delegate_ != nullptr ? delegate_->PositionForBar(*this) : kPositionAny; }

} // namespace zvp
