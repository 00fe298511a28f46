// The maker's splash before the first game frame. The host has no video player and the
// framework's bundle carries no splash video, so the splash ends as soon as it has begun:
// the intro reason is held from the first frame until the next turn of the main queue,
// then released with the ended state, exactly as a video of no length would.
#include "framework/core/App.h"
#include "framework/core/WyxLog.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/AudioSession.h"

namespace WyxExtension {

bool App::__wyx_have_play_intro = false;

namespace {
void PlaySplash() {
    App::activeGame(false, App::PAUSE_INTRO_VIDEO);
    App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_PLAYING);
    zvp::MainQueue::Async([] {
        App::activeGame(true, App::PAUSE_INTRO_VIDEO);
        App::INTERNAL_WYX_callBackKavoState(App::KAVO_WYX_STATE_INTRO_ENDED);
    });
}
} // namespace

bool App::playKavoLogo() {
    if (__wyx_have_play_intro) return false;
    INTERNAL_WYX_log("Play Kavo Logo");
    PlaySplash();
    // The splash already holds the reason, so this request is refused and only logged.
    activeGame(false, PAUSE_INTRO_VIDEO);
    __wyx_have_play_intro = true;
    return true;
}

void App::setNeedPlayKavoLogo(bool need) { __wyx_have_play_intro = !need; }

void App::IOS_setDefaultAVAudioSession() {
    // Keeps the category the game chose; a refusal is ignored.
    zvp::AudioSession& session = zvp::AudioSession::Shared();
    session.SetCategory(session.Category(), 8, nullptr);
}

} // namespace WyxExtension
