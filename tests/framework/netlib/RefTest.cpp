/*
 * Checks reference counting, autorelease pools, the Data byte buffer, and two pointer arrays, one
 * that retains its entries and one that does not. Probes hold the address of a local int and
 * increment it on destruction, so lifetimes are read from that int together with
 * getReferenceCount. A new Ref starts at count 1, and its creator gives that reference back
 * through release or autorelease. The pool tests share one PoolManager, so each empties the pools
 * it filled before its counter goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/netlib/AutoreleasePool.h"
#include "framework/netlib/Data.h"
#include "framework/netlib/Ref.h"
#include "framework/netlib/nlArray.h"

using namespace netlib;

namespace {

// Counts its destructions so tests can see exactly when the last release happens.
class Probe : public Ref {
public:
    // The pointer is borrowed, so the int must outlive the probe. A test that leaks a probe into a
    // pool would have a later clear write to a dead local.
    explicit Probe(int* destroyed) : _destroyed(destroyed) {}
    ~Probe() override { ++*_destroyed; }

private:
    int* _destroyed;
};

// Autoreleases a new Probe from its destructor, as a destructor that builds a short-lived
// object would.
class ChainProbe : public Ref {
public:
    ChainProbe(int* destroyed, Probe** spawned) : _destroyed(destroyed), _spawned(spawned) {}
    // Runs inside the pool's clear when the pool holds the last reference, so the autorelease
    // below enters an object into the very pool being cleared.
    ~ChainProbe() override
    {
        ++*_destroyed;
        *_spawned = new Probe(_destroyed);
        (*_spawned)->autorelease();
    }

private:
    int* _destroyed;
    // Written when the destructor runs, which lets the test tell whether that has happened: it
    // stays null until then.
    Probe** _spawned;
};

} // namespace

TEST(Ref, CountsAndDestroysOnLastRelease)
{
    int destroyed = 0;
    Probe* p = new Probe(&destroyed);
    EXPECT_EQ(1u, p->getReferenceCount());
    p->retain();
    EXPECT_EQ(2u, p->getReferenceCount());
    p->release();
    EXPECT_EQ(1u, p->getReferenceCount());
    EXPECT_EQ(0, destroyed);
    // p dangles after this release, so the last check reads the local counter instead of the
    // object.
    p->release();
    EXPECT_EQ(1, destroyed);
}

TEST(AutoreleasePool, FirstPoolIsNamedAndClearReleasesOncePerEntry)
{
    PoolManager* manager = PoolManager::getInstance();
    // A lower bound rather than exactly 1, so the test also holds when other pools are already
    // open.
    ASSERT_GE(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager, PoolManager::getInstance());

    int destroyed = 0;
    Probe* p = new Probe(&destroyed);
    // The two extra references pay for the two pool entries below: 3 less 2 leaves the test's own
    // reference, and p can still be inspected after the clear.
    p->retain();
    p->retain(); // count 3
    EXPECT_EQ(p, p->autorelease());
    p->autorelease();
    EXPECT_EQ(3u, p->getReferenceCount()) << "autorelease does not change the count";
    EXPECT_TRUE(manager->getCurrentPool()->contains(p));
    EXPECT_TRUE(manager->isObjectInPools(p));

    manager->getCurrentPool()->clear();
    EXPECT_EQ(1u, p->getReferenceCount()) << "entered twice, released twice";
    EXPECT_FALSE(manager->isObjectInPools(p));
    p->release();
    EXPECT_EQ(1, destroyed);
}

TEST(AutoreleasePool, NestedPoolsAreCurrentUntilDestroyed)
{
    PoolManager* manager = PoolManager::getInstance();
    AutoreleasePool* outer = manager->getCurrentPool();
    // Depth is measured rather than assumed, because the manager is shared with the other tests.
    size_t depth = manager->getPoolCount();

    int destroyed = 0;
    Probe* inOuter = new Probe(&destroyed);
    inOuter->autorelease();
    {
        // Construction alone makes this pool current and the closing brace ends it, so the block
        // decides which pool receives inInner.
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, manager->getCurrentPool());
        EXPECT_EQ(depth + 1, manager->getPoolCount());
        Probe* inInner = new Probe(&destroyed);
        inInner->autorelease();
        EXPECT_TRUE(inner.contains(inInner));
        EXPECT_FALSE(outer->contains(inInner));
        // The manager searches more than the current pool: inOuter is found although inner is on
        // top.
        EXPECT_TRUE(manager->isObjectInPools(inOuter));
    }
    // The inner pool's destructor cleared it: only its object is gone.
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(outer, manager->getCurrentPool());
    EXPECT_EQ(depth, manager->getPoolCount());
    // inOuter is still at count 1 in this pool; clearing now destroys it while the counter is
    // alive.
    outer->clear();
    EXPECT_EQ(2, destroyed);
}

TEST(AutoreleasePool, ObjectsEnteredWhileClearingWaitForTheNextClear)
{
    PoolManager* manager = PoolManager::getInstance();
    int destroyed = 0;
    Probe* spawned = nullptr;
    (new ChainProbe(&destroyed, &spawned))->autorelease();
    // The ChainProbe drops from 1 to 0 here and its destructor autoreleases the spawned probe.
    // That new entry has to survive this pass, otherwise spawned would dangle in the checks below.
    manager->getCurrentPool()->clear();
    EXPECT_EQ(1, destroyed);
    ASSERT_NE(nullptr, spawned);
    EXPECT_TRUE(manager->getCurrentPool()->contains(spawned));
    EXPECT_EQ(1u, spawned->getReferenceCount());
    manager->getCurrentPool()->clear();
    EXPECT_EQ(2, destroyed);
}

TEST(AutoreleasePool, DestroyInstanceReleasesAndStartsFresh)
{
    int destroyed = 0;
    (new Probe(&destroyed))->autorelease();
    // No pointer is kept: the pool is current once constructed, so the next autorelease lands in
    // it, and destroyInstance has to release its object as well as the one in the pool below.
    new AutoreleasePool("left open");
    (new Probe(&destroyed))->autorelease();
    // Manager and pool pointers obtained earlier must not be used after this call, which is why
    // the instance is fetched again.
    PoolManager::destroyInstance();
    EXPECT_EQ(2, destroyed);

    PoolManager* fresh = PoolManager::getInstance();
    EXPECT_EQ(1u, fresh->getPoolCount());
    EXPECT_EQ("netlib autorelease pool", fresh->getCurrentPool()->getName());
}

TEST(AutoreleasePool, ManagerCreatedOnceWhenThreadsAskFirst)
{
    // Without an existing instance, the threads below compete to create it.
    PoolManager::destroyInstance();
    // Sized before the threads start: each thread writes its own element and the vector does not
    // reallocate, so no lock is needed.
    std::vector<PoolManager*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop changes it while earlier threads may still be
        // running.
        threads.emplace_back([&seen, i]() { seen[i] = PoolManager::getInstance(); });
    }
    // Joining makes the threads' writes visible here before seen is read.
    for (auto& t : threads) {
        t.join();
    }
    for (PoolManager* m : seen) {
        EXPECT_EQ(seen[0], m);
    }
    EXPECT_EQ(1u, seen[0]->getPoolCount());
    EXPECT_EQ("netlib autorelease pool", seen[0]->getCurrentPool()->getName());
}

TEST(Data, CopyMoveAndOwnership)
{
    const unsigned char bytes[] = {1, 2, 3, 4};
    Data d;
    EXPECT_TRUE(d.isNull());

    // Zero and negative sizes both leave the object without a buffer.
    d.copy(bytes, 0);
    EXPECT_EQ(nullptr, d.getBytes());
    d.copy(bytes, -5);
    EXPECT_EQ(nullptr, d.getBytes());
    EXPECT_TRUE(d.isNull());

    d.copy(bytes, 4);
    ASSERT_EQ(4, d.getSize());
    EXPECT_EQ(0, std::memcmp(bytes, d.getBytes(), 4));

    Data copied(d);
    // Different addresses with equal bytes prove a deep copy; each object owns and frees its own
    // buffer.
    EXPECT_NE(d.getBytes(), copied.getBytes());
    EXPECT_EQ(0, std::memcmp(bytes, copied.getBytes(), 4));

    Data moved(std::move(copied));
    EXPECT_TRUE(copied.isNull());
    EXPECT_EQ(4, moved.getSize());

    Data target;
    // Gives target a buffer of its own, so the move assignment has something to replace.
    target.copy(bytes, 2);
    target = std::move(moved);
    EXPECT_EQ(4, target.getSize());
    EXPECT_EQ(nullptr, moved.getBytes());

    // A non-null buffer of size 0 still counts as null.
    Data zeroSized;
    // The test does not free this byte: fastSet hands it to the object. It comes from malloc to
    // match the free used on buffers taken back with takeBuffer.
    zeroSized.fastSet(static_cast<unsigned char*>(std::malloc(1)), 0);
    EXPECT_TRUE(zeroSized.isNull());
}

TEST(Data, SelfAssignmentAndTakeBuffer)
{
    const unsigned char bytes[] = {9, 8, 7};
    Data d;
    d.copy(bytes, 3);
    // Remembered to show that self-assignment keeps the same buffer and does not reallocate.
    unsigned char* before = d.getBytes();

    Data& alias = d;
    d = alias;
    EXPECT_EQ(before, d.getBytes());
    EXPECT_EQ(3, d.getSize());
    // Both forms of self-move must keep the bytes; a move that empties its source without checking
    // for itself would lose them.
    d = std::move(alias);
    d.move(d);
    ASSERT_EQ(3, d.getSize());
    EXPECT_EQ(0, std::memcmp(bytes, d.getBytes(), 3));

    // Copying from inside the own buffer reads it before it is freed.
    d.copy(d.getBytes() + 1, 2);
    ASSERT_EQ(2, d.getSize());
    EXPECT_EQ(8, d.getBytes()[0]);
    EXPECT_EQ(7, d.getBytes()[1]);

    ssize_t size = 0;
    // Ownership passes to the caller, who must call free; the size comes back through the pointer
    // and the object becomes null.
    unsigned char* taken = d.takeBuffer(&size);
    EXPECT_EQ(2, size);
    EXPECT_TRUE(d.isNull());
    std::free(taken);

    d.copy(bytes, 3);
    // The size pointer is optional.
    taken = d.takeBuffer(nullptr);
    EXPECT_NE(nullptr, taken);
    EXPECT_EQ(nullptr, d.getBytes());
    EXPECT_EQ(0, d.getSize());
    std::free(taken);
    EXPECT_TRUE(Data::Null.isNull());
}

namespace {

// A small set of probes whose counts the array tests read.
struct RefProbes {
    explicit RefProbes(int n)
    {
        for (int i = 0; i < n; ++i) {
            items.push_back(new Probe(&destroyed));
        }
    }
    // Gives back the creation reference of each probe. Arrays must have dropped theirs by now, or
    // a probe would outlive the counter it points to.
    ~RefProbes()
    {
        for (Probe* p : items) {
            p->release();
        }
    }
    Probe* operator[](size_t i) const { return items[i]; }
    // The probes store this member's address, so a RefProbes must not be copied or moved while
    // they live.
    int destroyed = 0;
    std::vector<Probe*> items;
};

} // namespace

TEST(nlArray, GrowthAndShrink)
{
    RefProbes probes(1);
    _nlArray* arr = nlArrayNew(0);
    EXPECT_EQ(7, arr->max);
    EXPECT_EQ(NL_INVALID_INDEX, nlArrayGetIndexOfObject(arr, probes[0]));
    // A requested capacity of 0 became 7, so the eighth append no longer fits and doubles it to
    // 14. Each append retains, even for a repeated object: 1 + 8 = 9.
    for (int i = 0; i < 8; ++i) {
        nlArrayAppendObjectWithResize(arr, probes[0]);
    }
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(9u, probes[0]->getReferenceCount());
    nlArrayFree(arr);
    EXPECT_EQ(nullptr, arr);
    EXPECT_EQ(1u, probes[0]->getReferenceCount());

    _nlArray* full = nlArrayNew(10);
    for (int i = 0; i < 10; ++i) {
        nlArrayAppendObject(full, probes[0]);
    }
    // 10 used plus 25 extra needs 35 slots: 10 becomes 20, then 40.
    nlArrayEnsureExtraCapacity(full, 25);
    EXPECT_EQ(40, full->max) << "two doublings";
    nlArrayRemoveAllObjects(full);
    EXPECT_EQ(0, full->num);
    EXPECT_EQ(40, full->max) << "capacity kept";
    nlArrayFree(full);

    _nlArray* empty = nlArrayNew(0);
    // Shrinking stops at 1 rather than 0; a capacity of 0 could not grow by doubling.
    nlArrayShrink(empty);
    EXPECT_EQ(1, empty->max);
    nlArrayShrink(empty);
    EXPECT_EQ(1, empty->max);
    nlArrayFree(empty);
    nlArrayFree(empty); // a null pointer is ignored
}

TEST(nlArray, RemovalKeepsOrShiftsAsAsked)
{
    RefProbes probes(4);
    Probe* a = probes[0];
    Probe* b = probes[1];
    Probe* c = probes[2];
    Probe* d = probes[3];
    _nlArray* arr = nlArrayNew(4);
    nlArrayAppendObject(arr, a);
    nlArrayAppendObject(arr, b);
    nlArrayAppendObject(arr, c);
    nlArrayInsertObjectAtIndex(arr, d, 1); // a d b c
    ASSERT_EQ(4, arr->num);
    EXPECT_EQ(d, arr->arr[1]);
    EXPECT_EQ(c, arr->arr[3]);

    nlArrayRemoveObjectAtIndex(arr, 1, false); // a b c, d keeps the array's count
    EXPECT_EQ(2u, d->getReferenceCount());
    // Gives back the reference the array left behind; without it d would survive the RefProbes
    // destructor.
    d->release();
    EXPECT_EQ(b, arr->arr[1]);

    nlArrayFastRemoveObjectAtIndex(arr, 2); // last position: released, nothing moves
    EXPECT_EQ(1u, c->getReferenceCount());
    ASSERT_EQ(2, arr->num);
    EXPECT_EQ(b, arr->arr[1]);

    nlArrayAppendObject(arr, c);     // a b c
    // The last entry fills the hole instead of everything shifting down, so order is lost.
    nlArrayFastRemoveObject(arr, a); // c b
    EXPECT_EQ(c, arr->arr[0]);
    EXPECT_EQ(1u, a->getReferenceCount());

    nlArraySwapObjectsAtIndexes(arr, 0, 1); // b c
    EXPECT_EQ(b, arr->arr[0]);
    nlArrayRemoveObject(arr, a, true); // absent: nothing
    EXPECT_EQ(2, arr->num);
    nlArrayFree(arr);
    for (Probe* p : probes.items) {
        EXPECT_EQ(1u, p->getReferenceCount());
    }
}

TEST(nlArray, RemoveArrayAndFullRemoveArray)
{
    RefProbes probes(2);
    Probe* x = probes[0];
    Probe* y = probes[1];
    _nlArray* minus = nlArrayNew(1);
    nlArrayAppendObject(minus, x);

    _nlArray* arr = nlArrayNew(8);
    for (Probe* p : {x, y, x, y, x}) {
        nlArrayAppendObject(arr, p);
    }
    // One occurrence goes for each entry in minus: x y x y x becomes y x y x.
    nlArrayRemoveArray(arr, minus); // only the first x goes
    EXPECT_EQ(4, arr->num);
    EXPECT_EQ(y, arr->arr[0]);
    EXPECT_EQ(4u, x->getReferenceCount()); // own + minus + two in arr

    _nlArray* again = nlArrayNew(8);
    for (Probe* p : {x, y, x, y, x}) {
        nlArrayAppendObject(again, p);
    }
    nlArrayFullRemoveArray(again, minus); // all three x go; y y stay in order
    ASSERT_EQ(2, again->num);
    EXPECT_EQ(y, again->arr[0]);
    EXPECT_EQ(y, again->arr[1]);

    _nlArray* plus = nlArrayNew(1);
    nlArrayAppendArrayWithResize(plus, again);
    EXPECT_EQ(2, plus->num);
    EXPECT_EQ(7u, y->getReferenceCount()); // own + 2 (arr) + 2 (again) + 2 (plus)
    nlArrayFree(plus);
    nlArrayFree(again);
    nlArrayFree(arr);
    nlArrayFree(minus);
    EXPECT_EQ(1u, x->getReferenceCount());
    EXPECT_EQ(1u, y->getReferenceCount());
}

TEST(nlCArray, PlainPointersGrowAfterFillingAndAreNeverCounted)
{
    int values[6] = {};
    _nlCArray* arr = nlCArrayNew(2);
    nlCArrayAppendValue(arr, &values[0]);
    EXPECT_EQ(2, arr->max);
    // This array grows as soon as it is full, while the counted one above took 10 entries in 10
    // slots without growing.
    nlCArrayAppendValue(arr, &values[1]);
    EXPECT_EQ(4, arr->max) << "an append that fills the array doubles it";
    nlCArrayInsertValueAtIndex(arr, &values[2], 0); // 2 0 1; num 2 + 1 is not max: no growth
    EXPECT_EQ(4, arr->max);
    EXPECT_EQ(&values[2], arr->arr[0]);
    EXPECT_EQ(&values[1], arr->arr[2]);

    nlCArrayInsertValueAtIndex(arr, &values[3], 3); // 2 0 1 3; num 3 + 1 == max: doubles first
    EXPECT_EQ(8, arr->max);
    EXPECT_EQ(&values[3], arr->arr[3]);
    nlCArrayRemoveValueAtIndex(arr, 3);
    nlCArrayRemoveValueAtIndex(arr, 0); // 0 1
    EXPECT_EQ(&values[0], arr->arr[0]);
    nlCArrayAppendValueWithResize(arr, &values[0]); // 0 1 0
    nlCArrayFastRemoveValueAtIndex(arr, 0);         // 0 1
    EXPECT_EQ(2, arr->num);
    EXPECT_EQ(1, nlCArrayGetIndexOfValue(arr, &values[1]));
    EXPECT_FALSE(nlCArrayContainsValue(arr, &values[5]));

    _nlCArray* minus = nlCArrayNew(0);
    EXPECT_EQ(7, minus->max);
    nlCArrayAppendValue(minus, &values[0]);
    nlCArrayAppendArrayWithResize(arr, minus); // 0 1 0
    // Removes each occurrence, unlike nlCArrayRemoveArray below, which takes one per entry in
    // minus.
    nlCArrayFullRemoveArray(arr, minus);       // 1
    ASSERT_EQ(1, arr->num);
    EXPECT_EQ(&values[1], arr->arr[0]);

    nlCArrayAppendValue(arr, &values[0]);
    nlCArrayAppendValue(arr, &values[0]);
    nlCArrayRemoveArray(arr, minus); // first 0 only: 1 0
    EXPECT_EQ(2, arr->num);
    nlCArrayRemoveValue(arr, &values[1]);
    EXPECT_EQ(&values[0], arr->arr[0]);
    nlCArrayRemoveAllValues(arr);
    EXPECT_EQ(0, arr->num);
    // Unlike nlArrayFree, this cannot reset the caller's variable, since it also accepts a literal
    // nullptr; arr and minus dangle once freed.
    nlCArrayFree(arr);
    nlCArrayFree(minus);
    nlCArrayFree(nullptr);
}
