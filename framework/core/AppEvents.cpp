// The three timed event queues, the GL-native drain the game drives once per frame, the
// framework's update tick and its general per-frame pump.
#include "framework/core/App.h"
#include "framework/core/GLBackground.h"
#include "framework/core/PlatformTies.h"
#include "framework/core/ServicesLink.h"
#include "framework/core/Texts.h"
#include "framework/netlib/NetworkMgr.h"
#include "platform/dispatch/MainQueue.h"

namespace WyxExtension {

// Callbacks with two pointers and a delay wait in fixed arrays, each filled from index 0 up to its
// own counter, until a step of time brings the delay to zero or below. Two of the queues advance
// only their head, so their events run in the order added; the general one counts its entries down
// together. WyxUpdate drives the sequential and general queues, while the GL-native one is stepped
// by __c_wyx_ios_sync_gl_thread or, until that has been called, by a main-queue task posted for
// each stored event.
App::wyx_app_event App::__wyx_ev_queue[App::kEventQueueCapacity];
int App::__wyx_number_event = 0;
App::wyx_app_event App::__wyx_ev_queue_seq[App::kEventQueueCapacity];
int App::__wyx_number_event_seq = 0;
App::wyx_app_event App::__wyx_ev_queue_gl_native[App::kEventQueueCapacity];
int App::__wyx_number_event_gl_native = 0;
bool App::__wyx_ios_use_thread_trigger_gl_queue = false;
float App::__wyx_time_show_popup_no_internet = 0.5f;

std::vector<std::function<void(float)>> list_updates;

namespace {
// Returns false and stores nothing once 100 entries wait, which keeps the slot index inside the
// array.
bool Add(App::wyx_app_event* queue, int& count, const App::EventFunc& body, void* first, void* second, float delay) {
    if (count >= App::kEventQueueCapacity) return false;
    App::wyx_app_event& slot = queue[count];
    slot.first = first;
    slot.second = second;
    slot.body = body;
    slot.delay = delay;
    slot.done = false;
    ++count;
    return true;
}

// Only the head counts down, and at most one event runs per step, so the delays of the
// queue are measured one after another.
void HeadStep(App::wyx_app_event* queue, int& count, float timeStep) {
    if (count < 1) return;
    App::wyx_app_event& head = queue[0];
    // Time left over is not passed on: with delays 1 and 2 and steps of 1, the first event runs on
    // step one, the second on step three.
    head.delay -= timeStep;
    if (head.delay > 0 || head.done) return;
    // Set before the body runs, since the head stays in place meanwhile and a nested step must not
    // run it again.
    head.done = true;
    App::EventFunc body = head.body; // the body may add to this very queue
    if (body) body(head.first, head.second);
    for (int i = 0; i + 1 < count; ++i) queue[i] = std::move(queue[i + 1]);
    queue[count - 1] = App::wyx_app_event{};
    --count;
}

void GeneralStep(float timeStep) {
    App::wyx_app_event* queue = App::__wyx_ev_queue;
    int& count = App::__wyx_number_event;
    if (count < 1) return;
    bool anyRan = false;
    // An event added by a body is reached in this same pass and loses this timeStep too.
    for (int i = 0; i < count; ++i) { // count is re-read: bodies may add events
        App::wyx_app_event& ev = queue[i];
        ev.delay -= timeStep;
        if (ev.delay > 0 || ev.done) continue;
        ev.done = true;
        anyRan = true;
        App::EventFunc body = ev.body;
        if (body) body(ev.first, ev.second);
    }
    if (!anyRan) return;
    // Removal waits until the loop is over so that its indices hold. With entries done, waiting,
    // done, waiting, kept ends at 2 and slots 2 and 3 are reset, dropping what their bodies
    // captured.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (queue[i].done) continue;
        if (kept != i) queue[kept] = std::move(queue[i]);
        ++kept;
    }
    for (int i = kept; i < count; ++i) queue[i] = App::wyx_app_event{};
    count = kept;
}
} // namespace

void App::addEvent(const EventFunc& body, void* first, void* second, float delay) {
    Add(__wyx_ev_queue, __wyx_number_event, body, first, second, delay);
}

void App::addEventSEQ(const EventFunc& body, void* first, void* second, float delay) {
    Add(__wyx_ev_queue_seq, __wyx_number_event_seq, body, first, second, delay);
}

void App::addEventGLNative(const EventFunc& body, void* first, void* second, float delay) {
    if (Add(__wyx_ev_queue_gl_native, __wyx_number_event_gl_native, body, first, second, delay))
        IOS_triggerQueueInGLThread();
}

void App::IOS_triggerQueueInGLThread() {
    if (__wyx_ios_use_thread_trigger_gl_queue) return;
    // A step of 1.0 runs a head whose delay is 1 or less.
    WyxExtension::INTERNAL_WYX_runOnMain([] { INTERNAL_WYX_updateEventGLNative(1.0f); });
}

void App::INTERNAL_WYX_updateEventGLNative(float timeStep) {
    HeadStep(__wyx_ev_queue_gl_native, __wyx_number_event_gl_native, timeStep);
}

void INTERNAL_updateGLBackgroundChange() {
    if (App::__wyx_g_have_pause_update || !INTERNAL_WYX_isVisibleGLBackground()) return;
    if (INTERNAL_WYX_visibleGLBackground(false))
        if (auto resume = INTERNAL_WYX_servicesLinks().resumeBanner) resume(App::PAUSE_UNKNOWN);
}

void INTERNAL_updateCheckInternet(float timeStep) {
    if (App::__wyx_have_no_internet_event) App::__wyx_time_show_popup_no_internet -= timeStep;
}

void App::INTERNAL_WYX_updateEvent(float timeStep) {
    INTERNAL_updateGLBackgroundChange();
    INTERNAL_updateCheckInternet(timeStep);
    INTERNAL_WYX_emptyDialogTrash();
    // The sequential queue goes first, so a general event added by its body already counts down in
    // this tick.
    HeadStep(__wyx_ev_queue_seq, __wyx_number_event_seq, timeStep);
    GeneralStep(timeStep);
}

void registerUpdate(const std::function<void(float)>& update) { list_updates.push_back(update); }

void WyxUpdate(float timeStep) {
    if (App::playKavoLogo()) return;
    updateLang(timeStep);
    App::INTERNAL_WYX_updateEvent(timeStep);
    netlib::NetworkMgr::getInstance()->mainLoop(timeStep);
    // The size is re-read, so an update registered during the loop runs in the same frame; the
    // copy survives the vector reallocating.
    for (size_t i = 0; i < list_updates.size(); ++i) {
        std::function<void(float)> update = list_updates[i]; // an update may register another
        if (update) update(timeStep);
    }
}

} // namespace WyxExtension

extern "C" void __c_wyx_ios_sync_gl_thread(float timeStep) {
    // Set before the drain, so that a body adding a GL-native event posts no main-queue task.
    WyxExtension::App::__wyx_ios_use_thread_trigger_gl_queue = true;
    WyxExtension::App::INTERNAL_WYX_updateEventGLNative(timeStep);
}
