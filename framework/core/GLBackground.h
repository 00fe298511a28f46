#pragma once
// The blurred snapshot of a paused game: a full-view image view, created hidden on the game
// view (or the GL view), shown while framework content covers a paused game. Showing and
// hiding are requested through the GL-native event queue so that they happen at the game's
// frame boundary.
#include <cstdint>
#include <memory>

namespace zvp {
class View;
class ImageView;
} // namespace zvp

namespace WyxExtension {

extern uint32_t __wyx_ios_render_buffer_id;
extern int __wyx_flag_type_pause_gl_view_img;
extern bool __wyx_is_gl_background_visible;
extern bool __wyx_ios_is_visible_gl_background;
extern std::shared_ptr<zvp::ImageView> __wyx_ios_gl_img;

void setTypeImgGlView(int kind);
// Requests the visibility; true when the request changed it.
bool INTERNAL_WYX_visibleGLBackground(bool visible);
bool INTERNAL_WYX_isVisibleGLBackground();
// Applies a visibility to the image view.
void IOS_visibleGLBackground(bool visible, int kind);
void INTERNAL_IOS_setUpGLBackground(const std::shared_ptr<zvp::View>& view);
void INTERNAL_IOS_changeGLBackground(const std::shared_ptr<zvp::View>& view);

} // namespace WyxExtension

extern "C" void __c_wyx_ios_set_render_buffer_id(unsigned id);
