#include "native/core/object_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace object_handles_test {

using luaKiv::ObjectHandle;

// Objects are attached and detached in random order, many more than the table starts with, while
// a plain map keeps what must hold: every attached object keeps its handle, every detached one
// and every handle it had resolve to nothing.
TEST(ObjectHandles, ManyObjectsAttachedAndDetachedInRandomOrderKeepTheirHandles) {
    const int before = luaKiv::getAttachedObjectCount();
    std::vector<int> objects(5000);
    std::map<void*, ObjectHandle> attached;
    std::vector<ObjectHandle> dead;
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        void* object = &objects[rng() % objects.size()];
        auto it = attached.find(object);
        if (it == attached.end()) {
            const ObjectHandle handle = luaKiv::attachObject(object);
            ASSERT_TRUE(handle.isSet());
            attached[object] = handle;
        } else if (rng() % 3 == 0) {
            const ObjectHandle again = luaKiv::attachObject(object);
            EXPECT_EQ(again.slot, it->second.slot);
            EXPECT_EQ(again.generation, it->second.generation);
        } else {
            luaKiv::detachObject(object);
            dead.push_back(it->second);
            attached.erase(it);
        }
    }
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), before + int(attached.size()));
    for (const auto& [object, handle] : attached) {
        EXPECT_EQ(luaKiv::resolveHandle(handle), object);
        const ObjectHandle found = luaKiv::findObjectHandle(object);
        EXPECT_EQ(found.slot, handle.slot);
        EXPECT_EQ(found.generation, handle.generation);
    }
    for (const ObjectHandle& handle : dead)
        EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
    for (int& object : objects)
        if (!attached.count(&object)) {
            EXPECT_FALSE(luaKiv::findObjectHandle(&object).isSet());
        }
    for (const auto& entry : attached)
        luaKiv::detachObject(entry.first);
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), before);
    luaKiv::detachObject(&objects[0]); // not attached: nothing
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), before);
}

// Holders that keep a resolved pointer look at the detach count: only a real detach moves it.
TEST(ObjectHandles, TheDetachCountMovesWithEachDetachOfAnAttachedObject) {
    int a = 0, b = 0;
    const uint64_t start = luaKiv::getDetachCount();
    luaKiv::attachObject(&a);
    luaKiv::attachObject(&a); // the same handle again
    EXPECT_EQ(luaKiv::getDetachCount(), start);
    luaKiv::detachObject(&b); // never attached
    EXPECT_EQ(luaKiv::getDetachCount(), start);
    luaKiv::detachObject(&a);
    EXPECT_EQ(luaKiv::getDetachCount(), start + 1);
    luaKiv::detachObject(&a); // detached already
    EXPECT_EQ(luaKiv::getDetachCount(), start + 1);
}

// An end kills the handles and marks the address: no attach gives it a handle until a detach
// (its destructor's) clears the mark, with or without a slot. A block's end takes every object
// attached inside it. An object detached, not ended, attaches again as before.
TEST(ObjectHandles, AnEndedAddressIsRefusedUntilItsDetach) {
    struct Block {
        int first;
        int inside[3];
    };
    Block whole{};
    int outside = 0;
    const int before = luaKiv::getAttachedObjectCount();
    const struct {
        const char* name;
        void* ended;   // attached before the end, refused after it
        void* refused; // also refused after the end (another part of the block)
        std::function<void()> end;
        std::function<void()> detach;
    } cases[] = {
        {"object", &outside, &outside, [&] { luaKiv::endObject(&outside); },
         [&] { luaKiv::detachObject(&outside); }},
        {"block", &whole, &whole.inside[1], [&] { luaKiv::endObjectBlock(&whole, sizeof whole); },
         [&] { luaKiv::detachObject(&whole); }},
        {"block freed", &whole, &whole.inside[2], [&] { luaKiv::endObjectBlock(&whole, sizeof whole); },
         [&] { luaKiv::detachObjectBlock(&whole, sizeof whole); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectHandle held = luaKiv::attachObject(c.ended);
        const ObjectHandle part = luaKiv::attachObject(c.refused);
        ASSERT_TRUE(held.isSet());
        const uint64_t detaches = luaKiv::getDetachCount();
        c.end();
        EXPECT_GT(luaKiv::getDetachCount(), detaches);
        EXPECT_EQ(luaKiv::resolveHandle(held), nullptr);
        EXPECT_EQ(luaKiv::resolveHandle(part), nullptr);
        EXPECT_FALSE(luaKiv::attachObject(c.ended).isSet());
        EXPECT_FALSE(luaKiv::attachObject(c.refused).isSet());
        EXPECT_TRUE(luaKiv::isObjectEnded(c.refused));
        EXPECT_FALSE(luaKiv::isObjectEnded(&whole + 1)); // just past the block
        EXPECT_FALSE(luaKiv::isObjectEnded(reinterpret_cast<const void*>(uintptr_t(&whole) - 1)));
        c.detach(); // no slot names it: the mark goes all the same
        EXPECT_FALSE(luaKiv::isObjectEnded(c.ended));
        EXPECT_FALSE(luaKiv::isObjectEnded(c.refused));
        const ObjectHandle again = luaKiv::attachObject(c.refused);
        EXPECT_TRUE(again.isSet());
        EXPECT_EQ(luaKiv::resolveHandle(again), c.refused);
        luaKiv::detachObject(c.refused);
    }
    // Detached and attached again: what an object that lives on does.
    const ObjectHandle first = luaKiv::attachObject(&outside);
    luaKiv::detachObject(&outside);
    const ObjectHandle second = luaKiv::attachObject(&outside);
    EXPECT_TRUE(second.isSet());
    EXPECT_EQ(luaKiv::resolveHandle(first), nullptr);
    EXPECT_EQ(luaKiv::resolveHandle(second), &outside);
    luaKiv::detachObject(&outside);
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), before);
}

// A worker attaches, resolves and detaches objects of its own while this thread does the same, as
// the resource loader's worker does beside the main thread: each sees its own objects through
// their handles while attached and nothing once detached, and the table keeps neither thread's.
TEST(ObjectHandles, TwoThreadsAttachResolveAndDetachAtOnce) {
    const int before = luaKiv::getAttachedObjectCount();
    constexpr int kObjects = 300;
    constexpr int kRounds = 200;
    const auto run = [](std::vector<int>& objects, int* wrong) {
        std::vector<ObjectHandle> handles(objects.size());
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < objects.size(); ++i)
                handles[i] = luaKiv::attachObject(&objects[i]);
            for (size_t i = 0; i < objects.size(); ++i)
                if (luaKiv::resolveHandle(handles[i]) != &objects[i]) ++*wrong;
            for (int& object : objects)
                luaKiv::detachObject(&object);
            for (const ObjectHandle& handle : handles)
                if (luaKiv::resolveHandle(handle) != nullptr) ++*wrong;
        }
    };
    std::vector<int> mine(kObjects), theirs(kObjects);
    int myWrong = 0, theirWrong = 0;
    std::thread worker(run, std::ref(theirs), &theirWrong);
    run(mine, &myWrong);
    worker.join();
    EXPECT_EQ(myWrong, 0);
    EXPECT_EQ(theirWrong, 0);
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), before);
}

} // namespace object_handles_test
