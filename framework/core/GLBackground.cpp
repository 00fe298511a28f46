#include "framework/core/GLBackground.h"

#include "framework/core/App.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"

namespace WyxExtension {

uint32_t __wyx_ios_render_buffer_id = 0;
int __wyx_flag_type_pause_gl_view_img = 1;
bool __wyx_is_gl_background_visible = false;
bool __wyx_ios_is_visible_gl_background = false;
std::shared_ptr<zvp::ImageView> __wyx_ios_gl_img;

void setTypeImgGlView(int kind) { __wyx_flag_type_pause_gl_view_img = kind; }

bool INTERNAL_WYX_visibleGLBackground(bool visible) {
    if (visible == __wyx_is_gl_background_visible) return false;
    __wyx_is_gl_background_visible = visible;
    // The values are read when the event runs, so of a pause and a resume within one frame
    // only the last request is applied.
    App::addEventGLNative(
        [](void*, void*) { IOS_visibleGLBackground(__wyx_is_gl_background_visible, __wyx_flag_type_pause_gl_view_img); },
        nullptr, nullptr, 0.0f);
    return true;
}

bool INTERNAL_WYX_isVisibleGLBackground() { return __wyx_is_gl_background_visible; }

void IOS_visibleGLBackground(bool visible, int) {
    if (visible == __wyx_ios_is_visible_gl_background) return;
    __wyx_ios_is_visible_gl_background = visible;
    if (__wyx_ios_gl_img) __wyx_ios_gl_img->SetHidden(!visible);
}

void INTERNAL_IOS_setUpGLBackground(const std::shared_ptr<zvp::View>& view) {
    if (!view || __wyx_ios_gl_img) return;
    const zvp::Rect screen = zvp::Screen::MainBounds();
    auto picture = std::make_shared<zvp::Image>();
    picture->pixelWidth = static_cast<int>(screen.size.width);
    picture->pixelHeight = static_cast<int>(screen.size.height);
    picture->rgba.assign(static_cast<size_t>(picture->pixelWidth) * 4 * static_cast<size_t>(picture->pixelHeight), 0);
    __wyx_ios_gl_img = std::make_shared<zvp::ImageView>(picture);
    auto blur = std::make_shared<zvp::VisualEffectView>(1);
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

} // namespace WyxExtension

extern "C" void __c_wyx_ios_set_render_buffer_id(unsigned id) { WyxExtension::__wyx_ios_render_buffer_id = id; }
