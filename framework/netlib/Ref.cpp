/*
 * A new object starts with one reference, its creator's, and the release that drops the count to 0
 * deletes it.
 */
#include "framework/netlib/Ref.h"

#include "framework/netlib/AutoreleasePool.h"

namespace netlib {

Ref::Ref() : _referenceCount(1) {}

Ref::~Ref() = default;

void Ref::retain()
{
    ++_referenceCount;
}

void Ref::release()
{
    --_referenceCount;
    if (_referenceCount == 0) {
        delete this;
    }
}

Ref* Ref::autorelease()
{
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace netlib
