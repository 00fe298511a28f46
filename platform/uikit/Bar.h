#pragma once
// Navigation bars and tool bars of the UIKit stand-in.
#include "platform/uikit/View.h"

namespace zvp {

// A navigation bar or tool bar. Where it sits is its delegate's answer (the platform's bar
// positions: 0 any, 1 bottom, 2 top, 3 top attached, whose background runs up under the
// status area); the bar asks when it moves into a superview and on every layout pass.
class Bar;
class BarPositioningDelegate {
public:
    virtual ~BarPositioningDelegate();
    virtual int PositionForBar(const Bar& bar) = 0;
};

class Bar : public View {
public:
    static constexpr int kPositionAny = 0;
    static constexpr int kPositionBottom = 1;
    static constexpr int kPositionTop = 2;
    static constexpr int kPositionTopAttached = 3;

    using View::View;
    BarPositioningDelegate* Delegate() const { return delegate_; }
    void SetDelegate(BarPositioningDelegate* delegate);
    int BarPosition() const { return position_; }
    void DidMoveToSuperview() override;
    void LayoutSubviews() override;

private:
    void AskPosition();

    BarPositioningDelegate* delegate_ = nullptr;
    int position_ = kPositionAny;
};

} // namespace zvp
