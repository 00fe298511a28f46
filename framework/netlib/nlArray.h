#pragma once
// Growable arrays in C style: _nlArray keeps one counted reference per used slot,
// _nlCArray keeps plain pointers. Indexes are not checked against num; callers keep
// them in range and make room before the appends that do not grow the array.
#include <sys/types.h>

namespace netlib {

class Ref;

constexpr ssize_t NL_INVALID_INDEX = -1;

struct _nlArray {
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

struct _nlCArray {
    ssize_t num;
    ssize_t max;
    void** arr;
};

// Counted references.
_nlArray* nlArrayNew(ssize_t capacity);
void nlArrayFree(_nlArray*& arr);
void nlArrayDoubleCapacity(_nlArray* arr);
void nlArrayEnsureExtraCapacity(_nlArray* arr, ssize_t extra);
void nlArrayShrink(_nlArray* arr);
ssize_t nlArrayGetIndexOfObject(_nlArray* arr, Ref* object);
bool nlArrayContainsObject(_nlArray* arr, Ref* object);
void nlArrayAppendObject(_nlArray* arr, Ref* object);
void nlArrayAppendObjectWithResize(_nlArray* arr, Ref* object);
void nlArrayAppendArray(_nlArray* arr, _nlArray* plusArr);
void nlArrayAppendArrayWithResize(_nlArray* arr, _nlArray* plusArr);
void nlArrayInsertObjectAtIndex(_nlArray* arr, Ref* object, ssize_t index);
void nlArraySwapObjectsAtIndexes(_nlArray* arr, ssize_t index1, ssize_t index2);
void nlArrayRemoveAllObjects(_nlArray* arr);
void nlArrayRemoveObjectAtIndex(_nlArray* arr, ssize_t index, bool releaseObj = true);
void nlArrayFastRemoveObjectAtIndex(_nlArray* arr, ssize_t index);
void nlArrayFastRemoveObject(_nlArray* arr, Ref* object);
void nlArrayRemoveObject(_nlArray* arr, Ref* object, bool releaseObj = true);
void nlArrayRemoveArray(_nlArray* arr, _nlArray* minusArr);
void nlArrayFullRemoveArray(_nlArray* arr, _nlArray* minusArr);

// Plain pointers: never retained or released.
_nlCArray* nlCArrayNew(ssize_t capacity);
void nlCArrayFree(_nlCArray* arr);
void nlCArrayDoubleCapacity(_nlCArray* arr);
void nlCArrayEnsureExtraCapacity(_nlCArray* arr, ssize_t extra);
ssize_t nlCArrayGetIndexOfValue(_nlCArray* arr, void* value);
bool nlCArrayContainsValue(_nlCArray* arr, void* value);
void nlCArrayInsertValueAtIndex(_nlCArray* arr, void* value, ssize_t index);
void nlCArrayAppendValue(_nlCArray* arr, void* value);
void nlCArrayAppendValueWithResize(_nlCArray* arr, void* value);
void nlCArrayAppendArray(_nlCArray* arr, _nlCArray* plusArr);
void nlCArrayAppendArrayWithResize(_nlCArray* arr, _nlCArray* plusArr);
void nlCArrayRemoveAllValues(_nlCArray* arr);
void nlCArrayRemoveValueAtIndex(_nlCArray* arr, ssize_t index);
void nlCArrayFastRemoveValueAtIndex(_nlCArray* arr, ssize_t index);
void nlCArrayRemoveValue(_nlCArray* arr, void* value);
void nlCArrayRemoveArray(_nlCArray* arr, _nlCArray* minusArr);
void nlCArrayFullRemoveArray(_nlCArray* arr, _nlCArray* minusArr);

} // namespace netlib
