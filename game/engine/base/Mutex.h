#pragma once
// The engine's one lock (the widget toolkit's touch queue is filled and drained under it).
#include <memory>
#include <mutex>

namespace Quelm::Base {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Stores a new mutex through out; Destroy deletes one (null allowed).
    static void Create(Mutex** out);
    static void Destroy(Mutex* mutex);

    void Lock();
    void Unlock();

private:
    std::unique_ptr<std::mutex> lock_;
};

} // namespace Quelm::Base
