// One widget tree drawn through the real OpenGL ES device on Mesa and read back: layout,
// clipping, visibility and a button pressed by a queued touch all show in the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/mgui/MManager.h"
#include "game/engine/mgui/MMsgHandler.h"
#include "game/engine/mgui/MPushButton.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "tests/game/engine/mgui/MGuiTestUtil.h"
#include "tests/support/HeadlessGL.h"

using namespace Quelm::MGui;
using Quelm::RenderCore::RenderDevice;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Fills each widget's clipped rectangle with its colour through the device (a scissored
// clear); a push button shows its state instead.
class RectPainter : public MWidgetPainter {
public:
    static uint32_t ButtonColour(int state) { return state == MBUTTON_PRESSED ? 0xFFFFFF00u : 0xFF00FFFFu; }

    bool HandlesHitTest() override { return false; }
    bool HitTest(const float*, MWidget*) override { return false; }
    void Update(MWidget*, float) override {}
    void Render(void* context, MWidget* w) override {
        auto* device = static_cast<RenderDevice*>(context);
        const MRectF& r = w->GetScreenRect();
        if (device == nullptr || r.w <= 0 || r.h <= 0) return;
        uint32_t argb;
        if (auto* button = dynamic_cast<MPushButton*>(w)) {
            argb = ButtonColour(button->GetState());
        } else {
            const int32_t* c = w->GetColour();
            argb = (uint32_t(c[3]) << 24) | (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[2]);
        }
        const float scissor[4] = {r.x, r.y, r.w, r.h};
        device->SetScissor(scissor);
        device->Clear(1, argb, 1.0f, 0);
    }
    void DrawText(void*, const std::string&, const MRectF&, const MRectF&, const int32_t*) override {}
    MVec2F MeasureText(void*, const std::string&) override { return MVec2F(); }
};

// The expected picture, painted on the CPU from the same rectangles (top row first,
// 0xRRGGBBAA).
struct Canvas {
    std::vector<uint32_t> px = std::vector<uint32_t>(kWidth * kHeight, 0);
    void Fill(int x, int y, int w, int h, uint32_t argb) {
        const uint32_t rgba = (argb << 8) | (argb >> 24);
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) px[j * kWidth + i] = rgba;
    }
};

TEST(WidgetPictureTest, TreeDrawnThroughTheDevice) {
    zvt::HeadlessGL gl;
    ASSERT_TRUE(gl.Init(kWidth, kHeight)) << gl.Error();
    Quelm::RenderCore::DisplayModeDesc desc;
    desc.colorFormat = 3;
    desc.depthFormat = 21;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.secondFlag = 1;
    Quelm::RenderCore::VideoDevice* video = CreateOpenGLVideoDevice();
    RenderDevice* device = CreateOpenGLRenderDevice(&desc);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(Quelm::RenderCore::SetRenderDevice(device));
    ASSERT_GL_OK();

    {
        MManager manager;
        auto* handler = new MMsgHandler_IOS(&manager);
        handler->SetQueueMode(1);
        manager.SetMsgHandler(handler);
        manager.SetGeometry(0, 0, kWidth, kHeight);
        manager.SetColour(32, 32, 32, 255);
        manager.SetPainter(new RectPainter());

        auto* panel = zvtest::MakeWidget(&manager, "panel", 8, 8, 40, 32);
        panel->SetColour(0, 0, 255, 255);
        // Sticks out of the panel on the right: cut at the panel's edge.
        auto* strip = zvtest::MakeWidget(panel, "strip", 30, 2, 30, 6);
        strip->SetColour(255, 0, 0, 255);
        // Fills the panel inside margins of 4, pinned to its bottom.
        auto* footer = zvtest::MakeWidget(panel, "footer", 0, 0, -1, 6);
        footer->GetMargins() = MMarginsF{4, 4, 4, 4};
        footer->SetAlignment(MALIGN_LEFT | MALIGN_BOTTOM);
        footer->SetColour(0, 255, 0, 255);
        auto* hidden = zvtest::MakeWidget(panel, "hidden", 0, 0, 40, 32);
        hidden->SetColour(255, 255, 255, 255);
        hidden->SetVisible(false);
        auto* idle = new MPushButton(panel);
        idle->SetGeometry(4, 12, 10, 8);
        auto* pressed = new MPushButton(panel);
        pressed->SetGeometry(20, 12, 10, 8);

        manager.Update(0.017f);
        manager.Render(device); // first layout and hit bounds
        const float at[2] = {8 + 25.0f, 8 + 16.0f};
        const int id = 0;
        handler->PostTouchMsg(0, 1, at, &id);
        manager.DispatchMessages();
        manager.Update(0.017f);
        ASSERT_EQ(pressed->GetState(), MBUTTON_PRESSED);
        manager.Render(device);
        device->Present();
        EXPECT_GL_OK();
    }

    const zvp::RgbaImage image = gl.ReadImage();
    ASSERT_TRUE(image.Valid());
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, 0xFF202020u);
    expected.Fill(8, 8, 40, 32, 0xFF0000FFu);
    expected.Fill(38, 10, 10, 6, 0xFFFF0000u); // 30 wide, cut to the panel's right edge at 48
    expected.Fill(12, 30, 32, 6, 0xFF00FF00u); // inner width 40 - 8, bottom at 40 - 4
    expected.Fill(12, 20, 10, 8, RectPainter::ButtonColour(MBUTTON_NORMAL));
    expected.Fill(28, 20, 10, 8, RectPainter::ButtonColour(MBUTTON_PRESSED));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (image.At(x, y) != expected.px[y * kWidth + x] && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": 0x" << std::hex << image.At(x, y) << " want 0x"
                              << expected.px[y * kWidth + x];
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    Quelm::RenderCore::ReleaseRenderDevice();
    DestroyRenderDevice(device);
    DestroyVideoDevice(video);
}

} // namespace
