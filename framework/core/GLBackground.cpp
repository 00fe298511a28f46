#include "framework/core/GLBackground.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "framework/core/App.h"
#include "framework/core/Utilities.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"

namespace WyxExtension {

uint32_t __wyx_ios_render_buffer_id = 0;
int __wyx_flag_type_pause_gl_view_img = 1;
bool __wyx_is_gl_background_visible = false;
bool __wyx_ios_is_visible_gl_background = false;
std::shared_ptr<zvp::ImageView> __wyx_ios_gl_img;
GLBackgroundPixels m_data_gl_background;

namespace {

constexpr int kKindViewHierarchy = 1;
constexpr int kKindGLReadBack = 0;

// With no render buffer bound the size reads as 0. Asking GL for it anyway would leave an
// invalid-operation error pending for the game's next error check, so the binding is
// looked at first.
void BoundRenderbufferSize(GLint& width, GLint& height) {
    width = height = 0;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0) return;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
}

// Source-over of a premultiplied colour (components 0..1) onto a premultiplied pixel.
void BlendOver(uint8_t* dst, float r, float g, float b, float a) {
    const float keep = 1.0f - a;
    const float src[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        const float v = src[i] * 255.0f + dst[i] * keep;
        dst[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
}

// Draws a view and its visible subviews into a picture of the root's bounds. Each pixel
// centre is taken from the root's space down the chain of superviews into the view's own
// bounds, so transforms are honoured exactly. Views are not clipped to their superviews.
// The GL view shows its layer's content, the game's last frame, as the device composites a
// GL layer into a view-hierarchy picture.
class HierarchyPainter {
public:
    HierarchyPainter(zvp::Image& out, const zvp::Rect& rootBounds, double scale)
        : out_(out), root_(rootBounds), scale_(scale) {}

    void SetLayerContent(const zvp::View* view, std::shared_ptr<const zvp::Image> content) {
        layerView_ = view;
        layerContent_ = Drawable(content.get()) ? std::move(content) : nullptr;
    }

    void Paint(const zvp::View& view, float inheritedAlpha) {
        if (view.IsHidden() || view.Alpha() < 0.01) return;
        const float alpha = inheritedAlpha * static_cast<float>(view.Alpha());
        const zvp::Rect b = view.Bounds();

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        PixelBox(view, x0, y0, x1, y1);
        const zvp::Color bg = view.BackgroundColor();
        const zvp::Image* layer = &view == layerView_ ? layerContent_.get() : nullptr;
        const auto* imageView = dynamic_cast<const zvp::ImageView*>(&view);
        const zvp::Image* picture = imageView ? imageView->GetImage().get() : nullptr;
        if (!Drawable(picture)) picture = nullptr;
        const bool paints = bg.a * alpha > 0 || layer || picture;

        for (int y = y0; paints && y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                zvp::Point p{root_.origin.x + (x + 0.5) / scale_, root_.origin.y + (y + 0.5) / scale_};
                for (const zvp::View* v : chain_) p = v->ConvertFromSuperview(p);
                if (!b.Contains(p)) continue;
                uint8_t* dst = &out_.rgba[(static_cast<size_t>(y) * out_.pixelWidth + x) * 4];
                const float bgA = bg.a * alpha;
                if (bgA > 0) BlendOver(dst, bg.r * bgA, bg.g * bgA, bg.b * bgA, bgA);
                if (layer) DrawSample(dst, *layer, p, b, alpha);
                if (picture) DrawSample(dst, *picture, p, b, alpha);
            }
        }
        for (const auto& sub : view.Subviews()) {
            chain_.push_back(sub.get());
            Paint(*sub, alpha);
            chain_.pop_back();
        }
    }

private:
    // A clear picture (no bytes stored) leaves every pixel as it is, as its zeros would.
    static bool Drawable(const zvp::Image* picture) {
        return picture && picture->pixelWidth > 0 && picture->pixelHeight > 0 &&
               picture->rgba.size() >= static_cast<size_t>(picture->pixelWidth) * picture->pixelHeight * 4;
    }

    // The picture scaled to fill the bounds (an image view's default content mode, and how a
    // layer's content fills it); p is in the bounds' space.
    static void DrawSample(uint8_t* dst, const zvp::Image& picture, zvp::Point p, const zvp::Rect& bounds,
                           float alpha) {
        const int sx = std::min(picture.pixelWidth - 1,
                                static_cast<int>((p.x - bounds.MinX()) / bounds.size.width * picture.pixelWidth));
        const int sy = std::min(picture.pixelHeight - 1,
                                static_cast<int>((p.y - bounds.MinY()) / bounds.size.height * picture.pixelHeight));
        const uint8_t* s = &picture.rgba[(static_cast<size_t>(sy) * picture.pixelWidth + sx) * 4];
        BlendOver(dst, s[0] / 255.0f * alpha, s[1] / 255.0f * alpha, s[2] / 255.0f * alpha, s[3] / 255.0f * alpha);
    }

    // The pixels of the picture that the view's bounds can cover.
    void PixelBox(const zvp::View& view, int& x0, int& y0, int& x1, int& y1) const {
        const zvp::Rect b = view.Bounds();
        const zvp::Point corners[4] = {
            {b.MinX(), b.MinY()}, {b.MaxX(), b.MinY()}, {b.MinX(), b.MaxY()}, {b.MaxX(), b.MaxY()}};
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (zvp::Point c : corners) {
            for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) c = (*it)->ConvertToSuperview(c);
            minX = std::min(minX, c.x);
            minY = std::min(minY, c.y);
            maxX = std::max(maxX, c.x);
            maxY = std::max(maxY, c.y);
        }
        auto toPixel = [&](double v, double origin, int limit) {
            const double px = std::floor((v - origin) * scale_);
            return static_cast<int>(std::clamp(px, 0.0, static_cast<double>(limit)));
        };
        x0 = toPixel(minX, root_.origin.x, out_.pixelWidth);
        y0 = toPixel(minY, root_.origin.y, out_.pixelHeight);
        x1 = std::min(out_.pixelWidth, toPixel(maxX, root_.origin.x, out_.pixelWidth) + 1);
        y1 = std::min(out_.pixelHeight, toPixel(maxY, root_.origin.y, out_.pixelHeight) + 1);
    }

    zvp::Image& out_;
    zvp::Rect root_;
    double scale_;
    std::vector<const zvp::View*> chain_; // from the root's child down to the view painted
    const zvp::View* layerView_ = nullptr;
    std::shared_ptr<const zvp::Image> layerContent_;
};

} // namespace

void setTypeImgGlView(int kind) { __wyx_flag_type_pause_gl_view_img = kind; }

bool INTERNAL_WYX_visibleGLBackground(bool visible) {
    if (visible == __wyx_is_gl_background_visible) return false;
    __wyx_is_gl_background_visible = visible;
    // The values are read when the event runs, so of a pause and a resume within one frame
    // only the last request is applied.
    App::addEventGLNative(
        [](void*, void*) {
            IOS_visibleGLBackground(__wyx_is_gl_background_visible, __wyx_flag_type_pause_gl_view_img);
        },
        nullptr, nullptr, 0.0f);
    return true;
}

bool INTERNAL_WYX_isVisibleGLBackground() { return __wyx_is_gl_background_visible; }

void IOS_visibleGLBackground(bool visible, int kind) {
    if (visible == __wyx_ios_is_visible_gl_background) return;
    __wyx_ios_is_visible_gl_background = visible;
    if (!__wyx_ios_gl_img) return;
    if (visible) {
        std::shared_ptr<zvp::Image> picture;
        if (kind == kKindViewHierarchy)
            picture = INTERNAL_IOS_captureScreenShot();
        else if (kind == kKindGLReadBack)
            picture = INTERNAL_IOS_gl_snapshot();
        if (picture) __wyx_ios_gl_img->SetImage(std::move(picture));
    }
    __wyx_ios_gl_img->SetHidden(!visible);
}

std::shared_ptr<zvp::Image> INTERNAL_createGLImageRef() {
    GLint width = 0, height = 0;
    BoundRenderbufferSize(width, height);
    if (width <= 0 || height <= 0) getScreenSize(&width, &height);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (m_data_gl_background.empty()) {
        const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
        // At least one byte, so that an empty screen still counts as allocated.
        m_data_gl_background.data = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
        if (m_data_gl_background.data == nullptr) throw std::bad_alloc();
        m_data_gl_background.size = bytes;
    }
    // The picture shows those zero pixels: a clear picture of the size, whose bytes need not
    // be stored again (the view is hidden, and a show puts a snapshot in). The buffer itself
    // stays untouched, so neither takes memory until something draws.
    auto picture = std::make_shared<zvp::Image>();
    picture->pixelWidth = width;
    picture->pixelHeight = height;
    return picture;
}

std::shared_ptr<zvp::Image> INTERNAL_IOS_captureScreenShot() {
    auto picture = std::make_shared<zvp::Image>();
    std::shared_ptr<zvp::View> root = App::INTERNAL_IOS_getRootView();
    if (!root) return picture;
    const double scale = zvp::Screen::MainScale() > 0 ? zvp::Screen::MainScale() : 1.0;
    const zvp::Rect bounds = root->Bounds();
    picture->scale = scale;
    picture->pixelWidth = std::max(0, static_cast<int>(std::lround(std::fabs(bounds.size.width) * scale)));
    picture->pixelHeight = std::max(0, static_cast<int>(std::lround(std::fabs(bounds.size.height) * scale)));
    picture->rgba.assign(static_cast<size_t>(picture->pixelWidth) * picture->pixelHeight * 4, 0);
    HierarchyPainter painter(*picture, bounds, scale);
    if (__wyx_ios_render_buffer_id != 0) {
        // Drawing a view hierarchy changes no GL binding on the device, so the render
        // buffer bound for the read-back is put back.
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        std::shared_ptr<zvp::View> glView = App::INTERNAL_IOS_getGLView();
        painter.SetLayerContent(glView.get(), INTERNAL_IOS_gl_snapshot());
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    }
    painter.Paint(*root, 1.0f);
    return picture;
}

std::shared_ptr<zvp::Image> INTERNAL_IOS_gl_snapshot() {
    if (__wyx_ios_render_buffer_id != 0) glBindRenderbuffer(GL_RENDERBUFFER, __wyx_ios_render_buffer_id);
    GLint w = 0, h = 0;
    BoundRenderbufferSize(w, h);

    std::shared_ptr<zvp::View> glView = App::INTERNAL_IOS_getGLView();
    double s = glView ? glView->ContentScaleFactor() : 1.0;
    if (!(s > 0)) s = 1.0;
    auto picture = std::make_shared<zvp::Image>();
    picture->scale = s;
    if (w <= 0 || h <= 0) return picture;

    std::vector<uint8_t> raw;
    try {
        raw.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } catch (const std::bad_alloc&) { return nullptr; }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());

    // A context of whole points at the view's scale; the read-back is drawn upright into it
    // with the copy blend mode, so its bytes land unchanged when the sizes agree.
    const int pointsW = static_cast<int>(w / s);
    const int pointsH = static_cast<int>(h / s);
    picture->pixelWidth = static_cast<int>(std::lround(pointsW * s));
    picture->pixelHeight = static_cast<int>(std::lround(pointsH * s));
    try {
        picture->rgba.assign(static_cast<size_t>(picture->pixelWidth) * picture->pixelHeight * 4, 0);
    } catch (const std::bad_alloc&) { return nullptr; }
    for (int y = 0; y < picture->pixelHeight; ++y) {
        const int fromTop = static_cast<int>((y + 0.5) * h / picture->pixelHeight);
        const uint8_t* srcRow = &raw[static_cast<size_t>(h - 1 - fromTop) * w * 4];
        uint8_t* dstRow = &picture->rgba[static_cast<size_t>(y) * picture->pixelWidth * 4];
        for (int x = 0; x < picture->pixelWidth; ++x) {
            const int sx = static_cast<int>((x + 0.5) * w / picture->pixelWidth);
            std::copy_n(srcRow + static_cast<size_t>(sx) * 4, 4, dstRow + static_cast<size_t>(x) * 4);
        }
    }
    return picture;
}

void INTERNAL_IOS_setUpGLBackground(const std::shared_ptr<zvp::View>& view) {
    if (!view || __wyx_ios_gl_img) return;
    __wyx_ios_gl_img = std::make_shared<zvp::ImageView>(INTERNAL_createGLImageRef());
    auto blur = std::make_shared<zvp::VisualEffectView>(1); // the light blur style
    blur->SetFrame(__wyx_ios_gl_img->Bounds());
    __wyx_ios_gl_img->AddSubview(blur);
    __wyx_ios_gl_img->SetHidden(true);
    view->AddSubview(__wyx_ios_gl_img);
}

void INTERNAL_IOS_changeGLBackground(const std::shared_ptr<zvp::View>& view) {
    if (!__wyx_ios_gl_img || !view) return;
    if (__wyx_ios_gl_img->Superview() == view) return;
    __wyx_ios_gl_img->RemoveFromSuperview();
    view->AddSubview(__wyx_ios_gl_img);
}

namespace Graphic {
void takeScreenShotRGBA(void* buffer, int height, int width, int) {
    // GL would write through a null pointer, and a negative size only raises an error.
    if (!buffer || width <= 0 || height <= 0) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
}
} // namespace Graphic

} // namespace WyxExtension

extern "C" void __c_wyx_ios_set_render_buffer_id(unsigned id) { WyxExtension::__wyx_ios_render_buffer_id = id; }
