// The view stand-in's autoresizing: a subview follows its superview's change of size by its
// mask, whichever way the superview's size changes, down the whole hierarchy.
#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/View.h"

namespace {

using zvp::Rect;
using zvp::View;

constexpr unsigned kWidth = zvp::kAutoresizingFlexibleWidth;
constexpr unsigned kHeight = zvp::kAutoresizingFlexibleHeight;
constexpr unsigned kMargins = 1 | 4 | 8 | 32; // kept, but the stand-in moves nothing by them

TEST(ViewAutoresizingTest, ASubviewFollowsItsSuperviewBySizeByItsMask) {
    struct Case {
        const char* name;
        unsigned mask;
        bool throughBounds;   // the superview's size changes by SetBounds, else by SetFrame
        double width, height; // the superview's new size (it starts at 100 x 50)
        Rect child;           // the child's frame after (it starts at (10, 5, 80, 40))
    };
    const Case cases[] = {
        {"flexible width and height grow", kWidth | kHeight, false, 200, 150, Rect(10, 5, 180, 140)},
        {"flexible width and height shrink", kWidth | kHeight, false, 60, 30, Rect(10, 5, 40, 20)},
        {"the same through the bounds", kWidth | kHeight, true, 200, 150, Rect(10, 5, 180, 140)},
        {"flexible width only", kWidth, false, 200, 150, Rect(10, 5, 180, 40)},
        {"flexible height only", kHeight, true, 200, 150, Rect(10, 5, 80, 140)},
        {"no mask", zvp::kAutoresizingNone, false, 200, 150, Rect(10, 5, 80, 40)},
        {"margins alone", kMargins, false, 200, 150, Rect(10, 5, 80, 40)},
        {"a shrink past the child leaves it empty, not turned over", kWidth | kHeight, false, 10, 5, Rect(10, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<View>(Rect(0, 0, 100, 50));
        auto child = std::make_shared<View>(Rect(10, 5, 80, 40));
        child->SetAutoresizingMask(c.mask);
        parent->AddSubview(child);
        if (c.throughBounds) {
            parent->SetBounds(Rect(0, 0, c.width, c.height));
        } else {
            parent->SetFrame(Rect(30, 40, c.width, c.height));
        }
        EXPECT_EQ(child->Frame(), c.child);
        EXPECT_EQ(child->AutoresizingMask(), c.mask);
        EXPECT_EQ(child->NeedsLayout(), c.child.size.width != 80 || c.child.size.height != 40);
    }
}

TEST(ViewAutoresizingTest, ResizingCascadesAndOnlyASizeChangeMovesSubviews) {
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto middle = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto leaf = std::make_shared<View>(Rect(20, 20, 60, 60));
    middle->SetAutoresizingMask(kWidth | kHeight);
    leaf->SetAutoresizingMask(kWidth | kHeight);
    root->AddSubview(middle);
    middle->AddSubview(leaf);

    root->SetFrame(Rect(0, 0, 300, 200));
    EXPECT_EQ(middle->Frame(), Rect(0, 0, 300, 200));
    EXPECT_EQ(leaf->Frame(), Rect(20, 20, 260, 160));

    // Moving the superview, or scaling it, keeps its bounds: its subviews stay as they are.
    root->SetFrame(Rect(50, 60, 300, 200));
    root->SetTransform(zvp::AffineTransform::MakeScale(2, 2));
    EXPECT_EQ(middle->Frame(), Rect(0, 0, 300, 200));
    EXPECT_EQ(leaf->Frame(), Rect(20, 20, 260, 160));

    // Under its superview's transform a subview still follows the superview's bounds.
    root->SetFrame(Rect(0, 0, 400, 200)); // bounds 200 x 100
    EXPECT_EQ(root->Bounds(), Rect(0, 0, 200, 100));
    EXPECT_EQ(middle->Frame(), Rect(0, 0, 200, 100));
    EXPECT_EQ(leaf->Frame(), Rect(20, 20, 160, 60));
}

} // namespace
