#include "sources/gameapi/logic/baseobject/base_object.h"

#include "native/core/call_gate.h"
#include "native/core/object_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "tests/support/assert_capture.h"

namespace base_object_test {

using gameAPI::BaseObjectUID;
using gameAPI::ObjectPtr;
using gameAPI::ObjectStore;
using gameAPI::StarBase;

// Any non-null owner will do: the roots only keep the pointer.
StarBase* const kOwner = reinterpret_cast<StarBase*>(alignof(void*));

class Placed : public BaseObjectUID {
public:
    Placed(uint32_t uid, StarBase* starBase) : BaseObjectUID(uid, starBase) {}
    int getObjectType() const override { return otDecoration; }
    bool hasDrone() const override { return false; }
    int droneUID() const override { return -1; }
};

TEST(BaseObjectUIDTest, RecordUidsAreKeptAndNewObjectsCountOnFromTheSeed) {
    BaseObjectUID::setLastUID(500);
    const gameAPI::ObjectPtr<Placed> loadedOwner(new Placed(17, kOwner));
    Placed& loaded = *loadedOwner;
    const gameAPI::ObjectPtr<Placed> firstOwner(new Placed(0, kOwner));
    Placed& first = *firstOwner;
    const gameAPI::ObjectPtr<Placed> secondOwner(new Placed(0, kOwner));
    Placed& second = *secondOwner;
    EXPECT_EQ(loaded.getUID(), 17u);
    EXPECT_EQ(first.getUID(), 501u);
    EXPECT_EQ(second.getUID(), 502u);

    // A new star base seeds the counter again, whatever was generated before.
    BaseObjectUID::setLastUID(40);
    EXPECT_EQ(gameAPI::ObjectPtr<Placed>(new Placed(0, kOwner))->getUID(), 41u);
}

TEST(BaseObjectUIDTest, ANullOwnerAndAWrappedCounterAreReported) {
    test::AssertCapture capture;
    const gameAPI::ObjectPtr<Placed> orphanOwner(new Placed(3, nullptr));
    Placed& orphan = *orphanOwner;
    EXPECT_TRUE(capture.has("mStarBase != 0"));
    EXPECT_EQ(orphan.getStarBase(), nullptr);

    capture.clear();
    BaseObjectUID::setLastUID(UINT32_MAX);
    const gameAPI::ObjectPtr<Placed> wrappedOwner(new Placed(0, kOwner));
    Placed& wrapped = *wrappedOwner;
    EXPECT_EQ(wrapped.getUID(), 0u);
    EXPECT_TRUE(capture.has("mUID > 0"));
    for (const test::RaisedAssert& raised : capture.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression << ": the last uid comes from the server";
    BaseObjectUID::setLastUID(0);
}

// Larger than a placed object, and larger than a store places.
class Medium : public Placed {
public:
    using Placed::Placed;
    unsigned char bytes[64] = {};
};
class Large : public Placed {
public:
    using Placed::Placed;
    unsigned char bytes[ObjectStore::kLargestPlaced] = {};
};

// Objects made while a store places them lie in its chunks, each apart from the others, more than
// one chunk holds; objects made after the scope come from the heap. The chunks stay while the
// owner or any placed object is there, whichever lets go last.
TEST(ObjectStoreTest, PlacedObjectsKeepTheirChunksUntilTheLastOfThemAndTheOwnerLetGo) {
    constexpr int kObjects = 2000; // several chunks
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner lets go first" : "the objects go first");
        const int before = ObjectStore::getLiveCount();
        ObjectStore* store = ObjectStore::create();
        std::vector<ObjectPtr<Placed>> placed;
        {
            const ObjectStore::Placing placing(store);
            for (int i = 0; i < kObjects; ++i)
                placed.emplace_back(new Placed(uint32_t(i + 1), kOwner));
        }
        const ObjectPtr<Placed> later(new Placed(kObjects + 1, kOwner));
        std::vector<const Placed*> byAddress;
        for (const ObjectPtr<Placed>& object : placed) {
            EXPECT_TRUE(store->holds(object.get()));
            byAddress.push_back(object.get());
        }
        EXPECT_FALSE(store->holds(later.get()));
        std::sort(byAddress.begin(), byAddress.end(), std::less<>());
        for (size_t i = 1; i < byAddress.size(); ++i)
            EXPECT_GE(reinterpret_cast<uintptr_t>(byAddress[i]) -
                          reinterpret_cast<uintptr_t>(byAddress[i - 1]),
                      sizeof(Placed));
        EXPECT_EQ(ObjectStore::getLiveCount(), before + 1);
        if (ownerFirst) store->release();
        int goneEarly = 0;
        for (int i = 0; i < kObjects; ++i) {
            EXPECT_EQ(placed[size_t(i)]->getUID(), uint32_t(i + 1));
            placed[size_t(i)].reset();
            if (i + 1 < kObjects && ObjectStore::getLiveCount() != before + 1) ++goneEarly;
        }
        EXPECT_EQ(goneEarly, 0);
        if (!ownerFirst) {
            EXPECT_EQ(ObjectStore::getLiveCount(), before + 1);
            store->release();
        }
        EXPECT_EQ(ObjectStore::getLiveCount(), before);
    }
}

// A scope inside another places in its own store and gives the outer one back as it ends; a
// scope of no store, and an object larger than the store places, take the heap.
TEST(ObjectStoreTest, InnerScopesPlaceInTheirOwnStoreAndLargeObjectsTakeTheHeap) {
    ObjectStore* outer = ObjectStore::create();
    ObjectStore* inner = ObjectStore::create();
    ObjectPtr<Placed> inInner, onHeap, inOuter;
    ObjectPtr<Large> large;
    {
        const ObjectStore::Placing placingOuter(outer);
        {
            const ObjectStore::Placing placingInner(inner);
            inInner.reset(new Placed(1, kOwner));
            const ObjectStore::Placing placingNone(nullptr);
            onHeap.reset(new Placed(2, kOwner));
        }
        inOuter.reset(new Placed(3, kOwner));
        large.reset(new Large(4, kOwner));
    }
    EXPECT_TRUE(inner->holds(inInner.get()));
    EXPECT_FALSE(outer->holds(inInner.get()));
    EXPECT_FALSE(inner->holds(onHeap.get()) || outer->holds(onHeap.get()));
    EXPECT_TRUE(outer->holds(inOuter.get()));
    EXPECT_FALSE(outer->holds(large.get()));
    large->bytes[ObjectStore::kLargestPlaced - 1] = 1;
    EXPECT_EQ(large->getUID(), 4u);
    outer->release();
    inner->release();
}

// The room of a freed object goes to the next object of its size that the store places: a load
// that makes and refuses objects over and over keeps the room of one, and an object of another
// size takes room of its own.
TEST(ObjectStoreTest, TheRoomOfAFreedObjectGoesToTheNextObjectOfItsSize) {
    ObjectStore* store = ObjectStore::create();
    {
        const ObjectStore::Placing placing(store);
        Placed* const first = new Placed(1, kOwner);
        BaseObjectUID::release(first);
        int elsewhere = 0;
        for (int i = 0; i < 10000; ++i) {
            Placed* again = new Placed(uint32_t(i + 2), kOwner);
            if (static_cast<void*>(again) != static_cast<void*>(first)) ++elsewhere;
            BaseObjectUID::release(again);
        }
        EXPECT_EQ(elsewhere, 0);
        const ObjectPtr<Placed> kept(new Placed(1, kOwner));
        const ObjectPtr<Medium> other(new Medium(2, kOwner));
        EXPECT_EQ(static_cast<void*>(kept.get()), static_cast<void*>(first));
        EXPECT_TRUE(store->holds(other.get()));
        EXPECT_NE(static_cast<void*>(other.get()), static_cast<void*>(first));
    }
    store->release();
}

// An object ended under a call is attached again by nobody until its free at the safe point; its
// block, handed to the next object of its size, attaches that one normally. The same at depth 0,
// where the end frees at once, and for an object from the heap.
TEST(ObjectStoreTest, AnEndedObjectIsNeverAttachedAgainAndItsBlockServesTheNextObject) {
    ObjectStore* store = ObjectStore::create();
    for (const bool underCall : {true, false}) {
        SCOPED_TRACE(underCall ? "ended under a call" : "ended at depth 0");
        const ObjectStore::Placing placing(store);
        Placed* const first = new Placed(1, kOwner);
        ASSERT_TRUE(luaKiv::attachObject(first).isSet());
        {
            std::optional<luaKiv::CallScope> call;
            if (underCall) call.emplace();
            BaseObjectUID::release(first);
            if (underCall) {
                EXPECT_FALSE(luaKiv::attachObject(first).isSet());
                EXPECT_TRUE(luaKiv::isObjectEnded(first));
            }
        }
        EXPECT_FALSE(luaKiv::findObjectHandle(first).isSet());
        EXPECT_FALSE(luaKiv::isObjectEnded(first));
        const ObjectPtr<Placed> next(new Placed(2, kOwner));
        ASSERT_EQ(static_cast<void*>(next.get()), static_cast<void*>(first));
        const luaKiv::ObjectHandle handle = luaKiv::attachObject(next.get());
        EXPECT_TRUE(handle.isSet());
        EXPECT_EQ(luaKiv::resolveHandle(handle), next.get());
    }
    store->release();
}

// A placed object with parts past the root's bytes.
class WithTail : public Placed {
public:
    using Placed::Placed;
    int tail[16] = {};
};

// A base object's free is checked over the bytes operator new gave it, from the store or the
// heap: a part its destructor left attached is reported (Debug builds).
TEST(ObjectStoreTest, AFreeLeavingAPartAttachedIsReportedOverTheObjectsBytes) {
    ObjectStore* store = ObjectStore::create();
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "placed in the store" : "from the heap");
        const ObjectStore::Placing placing(placed ? store : nullptr);
        WithTail* const object = new WithTail(1, kOwner);
        EXPECT_EQ(store->holds(object), placed);
        EXPECT_EQ(gameAPI::BaseObject::blockBytesOf(object), sizeof(WithTail));
        int* const part = &object->tail[15];
        ASSERT_TRUE(luaKiv::attachObject(part).isSet());
        {
            test::AssertCapture capture;
            BaseObjectUID::release(object); // at depth 0: freed at once
#ifndef NDEBUG
            EXPECT_EQ(capture.count(), 1u);
#endif
        }
        luaKiv::detachObject(part);
    }
    store->release();
}

#if defined(__SANITIZE_ADDRESS__)
// The 16 bytes before each base object name the store its delete goes back to: they read as
// poisoned, so an underrun of the object, or an overrun of the one before past its red zone, is
// reported instead of changing where the delete goes. Placed and heap objects alike.
TEST(ObjectStoreTest, ThePrefixBeforeEachObjectIsPoisonedForTheAddressSanitizer) {
    ObjectStore* store = ObjectStore::create();
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "placed" : "from the heap");
        ObjectPtr<Placed> object;
        {
            const ObjectStore::Placing placing(placed ? store : nullptr);
            object.reset(new Placed(1, kOwner));
        }
        ASSERT_EQ(store->holds(object.get()), placed);
        const auto* bytes = reinterpret_cast<const unsigned char*>(object.get());
        EXPECT_FALSE(__asan_address_is_poisoned(bytes));
        for (int before = 1; before <= 16; ++before)
            EXPECT_TRUE(__asan_address_is_poisoned(bytes - before)) << before << " bytes before";
    }
    store->release();
}

// Under the address sanitizer a placed object once freed, the bytes past its end (even with
// another object placed next) and room not handed out yet read as poisoned, as a heap block's do.
TEST(ObjectStoreTest, FreedPlacedObjectsAndOverrunsArePoisonedForTheAddressSanitizer) {
    ObjectStore* store = ObjectStore::create();
    Placed* raw = nullptr;
    ObjectPtr<Placed> next;
    {
        const ObjectStore::Placing placing(store);
        raw = new Placed(1, kOwner);
        next.reset(new Placed(2, kOwner));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw);
    ASSERT_TRUE(store->holds(next.get()));
    EXPECT_FALSE(__asan_address_is_poisoned(bytes));
    EXPECT_FALSE(__asan_address_is_poisoned(bytes + sizeof(Placed) - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(bytes + sizeof(Placed)));
    EXPECT_TRUE(__asan_address_is_poisoned(bytes + 4096));
    BaseObjectUID::release(raw);
    EXPECT_TRUE(__asan_address_is_poisoned(bytes));
    EXPECT_FALSE(__asan_address_is_poisoned(next.get()));
    next.reset();
    store->release();
}
#endif

} // namespace base_object_test
