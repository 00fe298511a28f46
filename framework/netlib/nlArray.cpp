/*
 * Implements two growable pointer arrays: one normally holds a reference on each object it stores,
 * the other merely keeps addresses. An array is a heap header with num used slots out of max, plus
 * a separate slot block. Growth doubles that block through checkedRealloc, so a failed allocation
 * ends the process and callers never see a null array. In the counted family the plain appends
 * write without checking capacity, and the WithResize forms make room first. Removal by index
 * either closes the gap and keeps the order, or fills the hole with the last element.
 */
#include "framework/netlib/nlArray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/netlib/Ref.h"

namespace netlib {

namespace {

constexpr ssize_t kDefaultCapacity = 7;

// The arrays are the scheduler's bookkeeping: running on without memory would corrupt it,
// so an allocation failure ends the process with a line that says why.
[[noreturn]] void outOfMemory()
{
    std::fputs("netlib: out of memory for a pointer array\n", stderr);
    std::abort();
}

// The count is in elements and must be above zero, because realloc may return null for a zero size
// and that would be taken for lack of memory. The old block may have moved, so callers must store
// the returned pointer.
template <typename T>
T* checkedRealloc(T* block, ssize_t count)
{
    void* fresh = std::realloc(block, static_cast<size_t>(count) * sizeof(T));
    if (fresh == nullptr) {
        outOfMemory();
    }
    return static_cast<T*>(fresh);
}

} // namespace

// ---- counted references ----------------------------------------------------------------

_nlArray* nlArrayNew(ssize_t capacity)
{
    // Besides giving a default of 7 slots, this keeps max above zero: doubling zero stays zero,
    // and the loop in nlArrayEnsureExtraCapacity would never end.
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    _nlArray* arr = static_cast<_nlArray*>(std::malloc(sizeof(_nlArray)));
    // Only this first block is zeroed. Slots gained later through realloc hold indeterminate
    // values, so nothing at or beyond num may be read.
    Ref** slots = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (arr == nullptr || slots == nullptr) {
        outOfMemory();
    }
    arr->num = 0;
    arr->max = capacity;
    arr->arr = slots;
    return arr;
}

// Takes the caller's pointer by reference and nulls it, so freeing through the same variable again
// does nothing. Other copies of the pointer are left dangling.
void nlArrayFree(_nlArray*& arr)
{
    if (arr == nullptr) {
        return;
    }
    nlArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void nlArrayDoubleCapacity(_nlArray* arr)
{
    arr->max *= 2;
    arr->arr = checkedRealloc(arr->arr, arr->max);
}

void nlArrayEnsureExtraCapacity(_nlArray* arr, ssize_t extra)
{
    // Doubles until the extra slots fit: with max 7, num 6 and extra 10, the capacity goes from 7
    // to 14 to 28.
    while (arr->max < arr->num + extra) {
        nlArrayDoubleCapacity(arr);
    }
}

void nlArrayShrink(_nlArray* arr)
{
    // An empty array that already has one slot is at its minimum and is left alone.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        // At least one slot stays allocated, so later doubling still works and realloc is never
        // asked for zero bytes.
        ssize_t newSize = arr->num > 0 ? arr->num : 1;
        arr->max = newSize;
        arr->arr = checkedRealloc(arr->arr, newSize);
    }
}

ssize_t nlArrayGetIndexOfObject(_nlArray* arr, Ref* object)
{
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return NL_INVALID_INDEX;
}

bool nlArrayContainsObject(_nlArray* arr, Ref* object)
{
    return nlArrayGetIndexOfObject(arr, object) != NL_INVALID_INDEX;
}

// Needs num below max and a non-null object, since retain is called on it directly.
void nlArrayAppendObject(_nlArray* arr, Ref* object)
{
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void nlArrayAppendObjectWithResize(_nlArray* arr, Ref* object)
{
    nlArrayEnsureExtraCapacity(arr, 1);
    nlArrayAppendObject(arr, object);
}

void nlArrayAppendArray(_nlArray* arr, _nlArray* plusArr)
{
    for (ssize_t i = 0; i < plusArr->num; ++i) {
        nlArrayAppendObject(arr, plusArr->arr[i]);
    }
}

void nlArrayAppendArrayWithResize(_nlArray* arr, _nlArray* plusArr)
{
    nlArrayEnsureExtraCapacity(arr, plusArr->num);
    nlArrayAppendArray(arr, plusArr);
}

// The index may run from 0 to num, where num means append. With num 5 and index 2, the three
// pointers in slots 2 to 4 move to 3 to 5; the ranges overlap, hence memmove.
void nlArrayInsertObjectAtIndex(_nlArray* arr, Ref* object, ssize_t index)
{
    nlArrayEnsureExtraCapacity(arr, 1);
    ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

// Both objects stay in the array, so no reference count changes.
void nlArraySwapObjectsAtIndexes(_nlArray* arr, ssize_t index1, ssize_t index2)
{
    Ref* object = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object;
}

void nlArrayRemoveAllObjects(_nlArray* arr)
{
    while (arr->num > 0) {
        // The count drops before the release, so any code that the release runs already sees the
        // array without this object.
        Ref* object = arr->arr[--arr->num];
        if (object != nullptr) {
            object->release();
        }
    }
}

// With releaseObj false the slot goes but the array's reference is not given back, so the caller
// takes over responsibility for it. With num 5 and index 1, three pointers move down one slot.
void nlArrayRemoveObjectAtIndex(_nlArray* arr, ssize_t index, bool releaseObj)
{
    if (releaseObj && arr->arr[index] != nullptr) {
        arr->arr[index]->release();
    }
    arr->num--;
    ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
}

void nlArrayFastRemoveObjectAtIndex(_nlArray* arr, ssize_t index)
{
    if (arr->arr[index] != nullptr) {
        arr->arr[index]->release();
    }
    // The last pointer fills the hole, so no shifting is needed but the order changes. Removing
    // the last element itself just copies the slot onto itself.
    ssize_t last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void nlArrayFastRemoveObject(_nlArray* arr, Ref* object)
{
    ssize_t index = nlArrayGetIndexOfObject(arr, object);
    if (index != NL_INVALID_INDEX) {
        nlArrayFastRemoveObjectAtIndex(arr, index);
    }
}

// Removes the first match only; an absent object leaves the array as it was.
void nlArrayRemoveObject(_nlArray* arr, Ref* object, bool releaseObj)
{
    ssize_t index = nlArrayGetIndexOfObject(arr, object);
    if (index != NL_INVALID_INDEX) {
        nlArrayRemoveObjectAtIndex(arr, index, releaseObj);
    }
}

// Each entry of minusArr takes out at most one occurrence: [A, A, B] minus [A] leaves [A, B],
// whereas nlArrayFullRemoveArray leaves [B].
void nlArrayRemoveArray(_nlArray* arr, _nlArray* minusArr)
{
    for (ssize_t i = 0; i < minusArr->num; ++i) {
        nlArrayRemoveObject(arr, minusArr->arr[i], true);
    }
}

void nlArrayFullRemoveArray(_nlArray* arr, _nlArray* minusArr)
{
    // Counts the slots removed so far, which is how far each survivor moves down. For [A, B, A, C]
    // minus [A], B lands in slot 0, C in slot 1, and num becomes 2, all in one pass with the order
    // kept.
    ssize_t back = 0;
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (nlArrayContainsObject(minusArr, arr->arr[i])) {
            arr->arr[i]->release();
            back++;
        } else {
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}

// ---- plain pointers --------------------------------------------------------------------

_nlCArray* nlCArrayNew(ssize_t capacity)
{
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    _nlCArray* arr = static_cast<_nlCArray*>(std::malloc(sizeof(_nlCArray)));
    void** slots = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (arr == nullptr || slots == nullptr) {
        outOfMemory();
    }
    arr->num = 0;
    arr->max = capacity;
    arr->arr = slots;
    return arr;
}

// The pointer comes by value, so unlike nlArrayFree this leaves the caller's variable pointing at
// freed memory.
void nlCArrayFree(_nlCArray* arr)
{
    if (arr == nullptr) {
        return;
    }
    nlCArrayRemoveAllValues(arr);
    std::free(arr->arr);
    std::free(arr);
}

void nlCArrayDoubleCapacity(_nlCArray* arr)
{
    arr->max *= 2;
    arr->arr = checkedRealloc(arr->arr, arr->max);
}

void nlCArrayEnsureExtraCapacity(_nlCArray* arr, ssize_t extra)
{
    while (arr->max < arr->num + extra) {
        nlCArrayDoubleCapacity(arr);
    }
}

ssize_t nlCArrayGetIndexOfValue(_nlCArray* arr, void* value)
{
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            return i;
        }
    }
    return NL_INVALID_INDEX;
}

bool nlCArrayContainsValue(_nlCArray* arr, void* value)
{
    return nlCArrayGetIndexOfValue(arr, value) != NL_INVALID_INDEX;
}

void nlCArrayInsertValueAtIndex(_nlCArray* arr, void* value, ssize_t index)
{
    // Grows one element early to keep a spare slot after the insert: with max 7 and num 6 the
    // capacity becomes 14 before the seventh value goes in.
    if (arr->num + 1 == arr->max) {
        nlCArrayDoubleCapacity(arr);
    }
    ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * static_cast<size_t>(remaining));
    }
    arr->num++;
    arr->arr[index] = value;
}

// Writes first and grows afterwards, so a free slot must exist on entry.
void nlCArrayAppendValue(_nlCArray* arr, void* value)
{
    arr->arr[arr->num] = value;
    arr->num++;
    // Never left full, so the next plain append has a slot.
    if (arr->num >= arr->max) {
        nlCArrayDoubleCapacity(arr);
    }
}

void nlCArrayAppendValueWithResize(_nlCArray* arr, void* value)
{
    nlCArrayEnsureExtraCapacity(arr, 1);
    nlCArrayAppendValue(arr, value);
}

void nlCArrayAppendArray(_nlCArray* arr, _nlCArray* plusArr)
{
    // Each append restores the spare slot, so this loop grows the array as needed even without the
    // WithResize form.
    for (ssize_t i = 0; i < plusArr->num; ++i) {
        nlCArrayAppendValue(arr, plusArr->arr[i]);
    }
}

void nlCArrayAppendArrayWithResize(_nlCArray* arr, _nlCArray* plusArr)
{
    nlCArrayEnsureExtraCapacity(arr, plusArr->num);
    nlCArrayAppendArray(arr, plusArr);
}

void nlCArrayRemoveAllValues(_nlCArray* arr)
{
    arr->num = 0;
}

void nlCArrayRemoveValueAtIndex(_nlCArray* arr, ssize_t index)
{
    // Here last is the new count, so the loop stops before reading past the old end: with num 5
    // and index 1, slots 2 to 4 are copied to 1 to 3.
    for (ssize_t last = --arr->num; index < last; ++index) {
        arr->arr[index] = arr->arr[index + 1];
    }
}

void nlCArrayFastRemoveValueAtIndex(_nlCArray* arr, ssize_t index)
{
    ssize_t last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void nlCArrayRemoveValue(_nlCArray* arr, void* value)
{
    ssize_t index = nlCArrayGetIndexOfValue(arr, value);
    if (index != NL_INVALID_INDEX) {
        nlCArrayRemoveValueAtIndex(arr, index);
    }
}

void nlCArrayRemoveArray(_nlCArray* arr, _nlCArray* minusArr)
{
    for (ssize_t i = 0; i < minusArr->num; ++i) {
        nlCArrayRemoveValue(arr, minusArr->arr[i]);
    }
}

// Same single-pass compaction as nlArrayFullRemoveArray, with no references to release.
void nlCArrayFullRemoveArray(_nlCArray* arr, _nlCArray* minusArr)
{
    ssize_t back = 0;
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (nlCArrayContainsValue(minusArr, arr->arr[i])) {
            back++;
        } else {
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}

} // namespace netlib
