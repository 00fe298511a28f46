#pragma once
// The blurred snapshot of a paused game: a full-view image view, created hidden on the game
// view (or the GL view), shown while framework content covers a paused game. Showing and
// hiding are requested through the GL-native event queue so that they happen at the game's
// frame boundary, after the frame has been drawn.
//
// Pictures made here from raw pixels are RGBA8, alpha premultiplied; GL hands rows bottom
// first and the pictures are stored upright (top row first), as drawing them through an
// image context does on the device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zvp {
class View;
class ImageView;
struct Image;
} // namespace zvp

namespace WyxExtension {

extern uint32_t __wyx_ios_render_buffer_id;
// 1 view hierarchy (the default), 0 GL read-back, any other value no new picture.
extern int __wyx_flag_type_pause_gl_view_img;
extern bool __wyx_is_gl_background_visible;
extern bool __wyx_ios_is_visible_gl_background;
extern std::shared_ptr<zvp::ImageView> __wyx_ios_gl_img;
// The zero-filled pixels of the image view's first picture, allocated once for the process.
// Taken with calloc: fresh from the system they are already zero, and nothing writes them, so
// they take no memory (clearing them, as a vector would, takes a whole screen's worth).
struct GLBackgroundPixels {
    uint8_t* data = nullptr;
    size_t size = 0;
    bool empty() const { return data == nullptr; }
};
extern GLBackgroundPixels m_data_gl_background;

void setTypeImgGlView(int kind);
// Requests the visibility; true when the request changed it.
bool INTERNAL_WYX_visibleGLBackground(bool visible);
bool INTERNAL_WYX_isVisibleGLBackground();
// Applies a visibility to the image view, taking a new picture of the given kind on a show.
void IOS_visibleGLBackground(bool visible, int kind);
void INTERNAL_IOS_setUpGLBackground(const std::shared_ptr<zvp::View>& view);
void INTERNAL_IOS_changeGLBackground(const std::shared_ptr<zvp::View>& view);

// The first, empty picture: the size of the bound render buffer, or of the screen in points
// when no render buffer is bound.
std::shared_ptr<zvp::Image> INTERNAL_createGLImageRef();
// The root view's hierarchy drawn into a picture of its bounds at the screen's scale.
std::shared_ptr<zvp::Image> INTERNAL_IOS_captureScreenShot();
// The registered colour render buffer read back, at the GL view's content scale. Null only
// when the pixel buffer cannot be allocated (the caller then keeps the picture it has).
std::shared_ptr<zvp::Image> INTERNAL_IOS_gl_snapshot();

namespace Graphic {
// Reads width x height RGBA pixels of the bound framebuffer from (0, 0), bottom row first,
// into the caller's buffer of width x height x 4 bytes. The last argument is not used.
// The last word is not read.
void takeScreenShotRGBA(void* buffer, int height, int width, int);
} // namespace Graphic

} // namespace WyxExtension

extern "C" void __c_wyx_ios_set_render_buffer_id(unsigned id);
