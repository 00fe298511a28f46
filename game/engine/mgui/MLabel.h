#pragma once
// A widget with a line of text, laid out and clipped inside the widget and drawn by the
// painter in force (none on this platform: the game draws its labels itself).
#include <cstdint>
#include <string>

#include "game/engine/mgui/MWidget.h"

namespace Quelm::MGui {

class MLabel : public MWidget {
public:
    explicit MLabel(MObject* parent = nullptr);

    bool IsA(const std::string& className) const override;
    std::string GetText() const override { return text_; }
    void OnRender(void* context) override;

    virtual void DrawText(void* context);
    // Measures with the render context of the last DrawText (none before the first).
    virtual void LayoutText();
    // The text offset (x, y) and the painter's measured size (w, h; 0 without a painter).
    virtual MRectF MeasureText(void* context);
    // The rectangle the text is clipped to: the widget's clipped rectangle.
    virtual MRectF GetTextRect() const { return GetScreenRect(); }

    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& GetTextRef() const { return text_; }
    // Same nibbles as the widget alignment; centred both ways by default.
    void SetTextAlignment(int alignment) { textAlignment_ = alignment; }
    int GetTextAlignment() const { return textAlignment_; }
    void SetTextColour(int r, int g, int b, int a);
    const int32_t* GetTextColour() const { return textColour_; }
    void SetTextOffset(float x, float y) { textOffset_ = MVec2F(x, y); }
    void SetAutoClip(bool on) { autoClip_ = on ? 1 : 0; }
    const MRectF& GetTextRectangle() const { return textRect_; }
    const MRectF& GetClippedTextRect() const { return clippedTextRect_; }

private:
    void LayoutTextWith(void* context);

    std::string text_;
    MRectF textRect_;
    MRectF clippedTextRect_;
    uint8_t autoClip_ = 1;
    int32_t textColour_[4] = {0, 0, 0, 255};
    MVec2F textOffset_;
    int32_t textAlignment_ = MALIGN_HCENTER | MALIGN_VCENTER;
    void* layoutContext_ = nullptr;
};

} // namespace Quelm::MGui
