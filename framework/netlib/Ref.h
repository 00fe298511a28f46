#pragma once
// The intrusive reference count shared by every runtime object whose lifetime is shared.
// The count is a plain integer: one object is retained and released by one thread at a
// time, and objects handed between threads travel through a locked queue.
#include <cstdint>

namespace netlib {

class Ref {
public:
    void retain();
    // Deletes the object when the count reaches 0. Releasing an object whose count is
    // already 0 is a caller error.
    void release();
    // Hands one pending release to the current autorelease pool; the count is unchanged.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();

    unsigned int _referenceCount;
};

// A member function of a Ref taking the frame time: the selector of a timer.
typedef void (Ref::*SEL_SCHEDULE)(float);

} // namespace netlib

#define NL_SCHEDULE_SELECTOR(_SELECTOR) static_cast<netlib::SEL_SCHEDULE>(&_SELECTOR)
