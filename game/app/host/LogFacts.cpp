#include "game/app/host/LogFacts.h"

#include <cstring>

namespace zv::host {
namespace {

struct Fact {
    const char* module;
    const char* format;
};

// Texts as the call sites write them: the compare is on the text, not on the pointer, so a
// copy of a literal in another unit matches as well.
constexpr Fact kFacts[] = {
    // The GL device's start-up report.
    {"RenderDevice_OpenGL", "GPU: %s"},
    {"RenderDevice_OpenGL", "Support texture compress format: ETC1"},
    {"RenderDevice_OpenGL", "Support texture compress format: DXT1"},
    {"RenderDevice_OpenGL", "Support texture compress format: S3TC"},
    {"RenderDevice_OpenGL", "Support texture compress format: PVRTC"},
    {"RenderDevice_OpenGL", "Support texture compress format: ATITC"},
    {"RenderDevice_OpenGL", "Support Nvidia nonlinear depth buffer"},
    // The device and the emulated memory at boot.
    {"ZV", "tlInitLibraryHX %p"},
    {"ZV", "Device %s: %d, %d"},
    {"ZV", "FPS Type: %d, Vibrate: %d"},
    {"ZV", "Memory: %d"},
    // Layouts, ad hooks, the music switch and a course's texture loading times.
    {"ZV", "LoadUI:%s"},
    {"ZV", "mopub ShowNativeAds"},
    {"ZV", "mopub ShowNativeAds Pause game"},
    {"ZV", "BMG_MUSIC_STATE SetMusicState %d"},
    // The how-to-play screen's widgets built, and the cross-ad check of a first main menu:
    // hooks of an ad layer this system does not have.
    {"ZV", "CreateWidgetControls.\r\n"},
    {"ZV", "mopub setMenuBranch check show cross ads"},
    {"ZV", "ghx_CourseTexLoad tlDispStripLoadTexture false Time: %5.2f.\r\n"},
    {"ZV", "ghx_CourseTexLoad tlDispStripLoadTexture true Time: %5.2f.\r\n"},
    // A press of back (Escape, a controller's B): its report as the menus take it, and a
    // second press dropped inside the back button's 400 ms.
    {"ZV", "JOYBTN_CIRCLE"},
    {"ZV", "g_BackButtonFlag: %d. g_MenuType: %d.\r\n"},
    {"ZV", "BackButton return g_MenuType: %d"},
    {"ZV", "g_MenuType == 14"},
};

} // namespace

bool IsLogFact(const char* module, const char* format) {
    if (Quelm::Base::InLogFactScope()) return true;
    if (module == nullptr || format == nullptr) return false;
    for (const Fact& fact : kFacts)
        if (std::strcmp(fact.module, module) == 0 && std::strcmp(fact.format, format) == 0) return true;
    return false;
}

bool ShownInDefaultRun(const char* module, Quelm::Base::LogLevel /*level*/, const char* format) {
    return !IsLogFact(module, format);
}

void ChooseLogLines(bool verbose) {
    Quelm::Base::SetLogThreshold(verbose ? Quelm::Base::LOG_TRACE : Quelm::Base::LOG_WARNING_1);
    Quelm::Base::SetLogFilter(verbose ? nullptr : &ShownInDefaultRun);
}

} // namespace zv::host
