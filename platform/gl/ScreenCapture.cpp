/*
 * Keeps the capture mode, the last frame read back and a running count in one process-wide record,
 * and each access takes its mutex. A presenter asks Wanted, reads the pixels itself and passes
 * them to Store. The lock is released between those two calls, so the mode may change in between
 * and Store still keeps the frame.
 */
#include "platform/gl/ScreenCapture.h"

#include <mutex>

namespace zvp {
namespace {

struct CaptureState {
    std::mutex lock;
    ScreenCapture::Mode mode = ScreenCapture::Mode::Off;
    RgbaImage last;
    uint64_t count = 0;
};

// Allocated once and never deleted, so calls made while statics are destroyed at exit still find a
// live mutex.
CaptureState& CaptureStore() {
    static CaptureState* s = new CaptureState();
    return *s;
}

} // namespace

void ScreenCapture::SetMode(Mode mode) {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    CaptureStore().mode = mode;
}

ScreenCapture::Mode ScreenCapture::GetMode() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    return CaptureStore().mode;
}

RgbaImage ScreenCapture::LastFrame() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    return CaptureStore().last;
}

bool ScreenCapture::HasFrame() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    return CaptureStore().last.Valid();
}

uint64_t ScreenCapture::CapturedCount() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    return CaptureStore().count;
}

void ScreenCapture::Reset() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    CaptureStore().mode = Mode::Off;
    CaptureStore().last = RgbaImage();
    CaptureStore().count = 0;
}

bool ScreenCapture::Wanted() {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    return CaptureStore().mode != Mode::Off;
}

void ScreenCapture::Store(RgbaImage&& frame) {
    std::lock_guard<std::mutex> g(CaptureStore().lock);
    CaptureState& s = CaptureStore();
    s.last = std::move(frame);
    ++s.count;
    // A one-shot request ends under the same lock that stores its frame; EveryPresent stays set.
    if (s.mode == Mode::NextPresent) s.mode = Mode::Off;
}

} // namespace zvp
