/*
 * Draws a widget's text by measuring it, aligning it in the widget's rectangle and clipping the
 * result. Each draw repeats the layout, so the setters just store values and the two text
 * rectangles stay stale until then. Without a painter the measured size is zero and nothing is
 * drawn.
 */
#include "game/engine/mgui/MLabel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Quelm::MGui {

MLabel::MLabel(MObject* parent) : MWidget(parent) { SetClassName("MLabel"); }

bool MLabel::IsA(const std::string& className) const { return className == "MLabel" || MWidget::IsA(className); }

void MLabel::OnRender(void* context) {
    MWidget::OnRender(context);
    DrawText(context);
}

void MLabel::DrawText(void* context) {
    // Laid out through the overridable LayoutText, which measures with this context.
    layoutContext_ = context;
    LayoutText();
    if (MWidgetPainter* painter = GetPainter()) {
        painter->DrawText(context, text_, clippedTextRect_, textRect_, textColour_);
    }
}

void MLabel::LayoutText() { LayoutTextWith(layoutContext_); }

MRectF MLabel::MeasureText(void* context) {
    MRectF m{textOffset_.x, textOffset_.y, 0.0f, 0.0f};
    if (MWidgetPainter* painter = GetPainter()) {
        MVec2F size = painter->MeasureText(context, text_);
        m.w = size.x;
        m.h = size.y;
    }
    return m;
}

void MLabel::LayoutTextWith(void* context) {
    const MRectF m = MeasureText(context);
    const MRectF& r = GetRect();
    textRect_ = MRectF{r.x + m.x, r.y + m.y, m.w, m.h};
    // The low nibble aligns across and the high one down, on top of the text offset. Text 80 wide
    // in a label at x 100, 200 wide, starts at 160 centred or 220 right-aligned.
    switch (textAlignment_ & 0x0F) {
    case MALIGN_HCENTER: textRect_.x += (r.w - m.w) * 0.5f; break;
    case MALIGN_RIGHT: textRect_.x += r.w - m.w; break;
    default: break;
    }
    switch (textAlignment_ & 0xF0) {
    case MALIGN_VCENTER: textRect_.y += (r.h - m.h) * 0.5f; break;
    case MALIGN_BOTTOM: textRect_.y += r.h - m.h; break;
    default: break;
    }

    clippedTextRect_ = textRect_;
    if (autoClip_ == 1) {
        const MRectF clip = GetTextRect();
        MRectF& c = clippedTextRect_;
        // Moving the left edge in takes the same amount off the width, so the right edge stays
        // put.
        if (clip.x > c.x) {
            c.w -= clip.x - c.x;
            c.x = clip.x;
        }
        if (clip.y > c.y) {
            c.h -= clip.y - c.y;
            c.y = clip.y;
        }
        // Text wholly outside the clip would give a negative size, so it stops at zero.
        c.w = std::max(0.0f, std::min(c.w, clip.x + clip.w - c.x));
        c.h = std::max(0.0f, std::min(c.h, clip.y + clip.h - c.y));
    }
}

void MLabel::SetText(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        text_.clear();
        return;
    }
    // vsnprintf returns the full length even when it truncates, so the count is capped at the 1023
    // bytes actually written.
    text_.assign(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

void MLabel::SetTextColour(int r, int g, int b, int a) {
    textColour_[0] = r;
    textColour_[1] = g;
    textColour_[2] = b;
    textColour_[3] = a;
}

} // namespace Quelm::MGui
