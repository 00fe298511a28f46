/*
 * Wraps a heap-held std::mutex; it is not recursive, so a thread that already holds it must not
 * call Lock again.
 */
#include "game/engine/base/Mutex.h"

namespace Quelm::Base {

Mutex::Mutex() : lock_(std::make_unique<std::mutex>()) {}

Mutex::~Mutex() = default;

void Mutex::Create(Mutex** out) {
    if (out) *out = new Mutex();
}

void Mutex::Destroy(Mutex* mutex) { delete mutex; }

void Mutex::Lock() { lock_->lock(); }

void Mutex::Unlock() { lock_->unlock(); }

} // namespace Quelm::Base
