// The main thread's call depth and its end-later list. Any script callback may end any object a
// script can reach; what it ends must not be freed while native code further up the stack still
// holds it. Ending and freeing are two steps: the end happens at once (the object leaves its
// lists, does its side effects, its script handle goes dead); the free waits for the safe point,
// when the outermost CallScope ends, and touches only the object itself.
//
// Scopes: every protected call into Lua, every bound native call, each turn of the message loop,
// vary::update and event::send on the main thread. Off the main thread a scope does nothing and
// an end is immediate (the loader's worker frees its own materials and textures).
//
// Script-reachable classes keep their destructors non-public, with SafeDelete as friend: a
// script's end goes through deleteLater, an owner's free of what it owns through freeOwned.
// Where a class cannot (one deleted through a base such as Vary), its destructor calls
// reportFreeUnderCall, so a free that skipped the end is reported.
//
// Three kinds of frees keep their own rules and do not use the list:
// - Reference-counted resources (materials, textures, meshes, sound buffers) are freed by their
//   last release: a holder that may outlive a script call keeps a reference of its own.
// - Lua's collector frees through __gc only what no script value reaches any more; the effects'
//   sentinel, the one native __gc, runs when the state closes and ends the effects through their
//   handles.
// - The loader's worker unloads a record's object (materials, textures) under that record's
//   lock, off the main thread: scopes do nothing there and no free is checked.
#pragma once

#include "native/core/assert.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace luaKiv {

namespace callGateDetail {
inline int gCallDepth = 0;       // main thread only
inline bool gEndsQueued = false; // the end-later list holds something
inline uint32_t gSafePoints = 0; // how often the outermost scope ended
inline int gHoldDepth = 0;       // open NotifyHolds, main thread only
inline int gDeliveryDepth = 0;   // holds' deliveries under way, main thread only
void endAtSafePoint();           // the outermost scope ended: frees what was queued
// A Lua error skipped the ends of holds or broke off deliveries: see CallScope::restore.
void restoreHolds(int holds, int deliveries);
} // namespace callGateDetail

// Raises the call depth for its scope; the outermost scope's end frees what was queued. Inline:
// every call into a script and every bound call holds one.
class CallScope {
public:
    CallScope() : mHeld(kiv_isMainThread()) {
        if (!mHeld) return;
        mDepth = ++callGateDetail::gCallDepth;
        mHolds = callGateDetail::gHoldDepth;
        mDeliveries = callGateDetail::gDeliveryDepth;
    }
    ~CallScope() {
        if (!mHeld || --callGateDetail::gCallDepth != 0) return;
        if (callGateDetail::gEndsQueued) callGateDetail::endAtSafePoint();
        ++callGateDetail::gSafePoints;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // A Lua error unwinds past the C++ frames of bound calls with longjmp, skipping their scopes'
    // ends: the protected call that caught it puts the depth back to its own scope's, delivers
    // the rest of the deliveries the error broke off, and puts the notification holds back to
    // those open when it began.
    void restore() const {
        if (!mHeld) return;
        callGateDetail::gCallDepth = mDepth;
        if (callGateDetail::gHoldDepth != mHolds || callGateDetail::gDeliveryDepth != mDeliveries)
            callGateDetail::restoreHolds(mHolds, mDeliveries);
    }

private:
    bool mHeld;
    int mDepth = 0;
    int mHolds = 0;
    int mDeliveries = 0;
};

// A call into the model (a script's bound call, an answer's receivers, the base's tick): the
// notifications to scripts raised while it runs wait and are delivered in order when it returns,
// after the action has applied, sent and charged; a nested hold delivers its own at its return.
// Delivery runs before the hold's own CallScope ends, so before the safe point frees what the
// action ended. With no hold open a notification is delivered at once.
class NotifyHold {
public:
    NotifyHold();
    ~NotifyHold(); // delivers what was held since it began
    NotifyHold(const NotifyHold&) = delete;
    NotifyHold& operator=(const NotifyHold&) = delete;

private:
    CallScope mScope; // made first, ended last
    bool mHeld;
    size_t mMark = 0; // the first held notification that is its own
};

bool isNotifyHeld(); // a NotifyHold is open on the main thread
int getHoldDepth();
// Queues a notification of the innermost open hold; false (nothing queued) when none is open.
bool holdNotification(std::function<void()> deliver);

int getCallDepth(); // 0: no script call and no holder on the stack
// Puts the depth back to one read before a protected call (see CallScope::restore).
void restoreCallDepth(int depth);
// The same for the notification holds and the deliveries under way (getDeliveryDepth): the
// deliveries an error broke off deliver the rest of their notifications first.
void restoreHoldDepth(int depth, int deliveries);
int getDeliveryDepth();
// How often the outermost scope has ended: a step that must follow the frees of what it ended
// waits until this has moved on.
uint32_t getSafePointCount();

typedef void (*EndFunc)(void* object);
// Calls end(object) now when the depth is 0 (or off the main thread), else once it is back to 0,
// in the order queued. True when the end was put off.
bool endLater(EndFunc end, void* object);
// True while the object waits on the list.
bool isEndPending(const void* object);

// Debug builds: reports (fatal) a freed range [address, address + bytes) in which the handle
// table still names or marks an object (the freed object or a part inside its bytes), a
// destructor that misses its detach. Nothing in other builds.
void reportHandleAfterFree(uintptr_t address, size_t bytes, const char* what);
// The bytes of the heap block that starts at the object, from the allocator where it tells them
// (the address sanitizer's builds), else `fallback`.
size_t heapBlockBytes(const void* object, size_t fallback);

// The one deleter of script-reachable objects: their destructors are private with this friend.
// The freed range is taken before the delete: a class placing its objects itself tells its
// block's bytes (a static blockBytesOf), any other's come from the allocator, whose block holds
// the dynamic type's bytes, or are the static type's.
class SafeDelete {
public:
    template <class T> static void now(T* object) {
        const void* whole = wholeObject(object);
        const size_t bytes = freedBytes(object, whole);
        delete object;
        reportHandleAfterFree(reinterpret_cast<uintptr_t>(whole), bytes, "object");
    }

private:
    // The most derived object, where its bytes begin.
    template <class T> static const void* wholeObject(const T* object) {
        if constexpr (std::is_polymorphic_v<T>)
            return object ? dynamic_cast<const void*>(object) : nullptr;
        else
            return object;
    }
    template <class T> static size_t freedBytes(const T* object, const void* whole) {
#ifdef NDEBUG
        (void)object;
        (void)whole;
        return 0;
#else
        if (!object) return 0;
        if constexpr (requires { T::blockBytesOf(object); })
            return T::blockBytesOf(object);
        else
            return heapBlockBytes(whole, sizeof(T));
#endif
    }
};

// Deletes an object a script or the server ended, now or at the safe point.
template <class T> bool deleteLater(T* object) {
    return endLater([](void* p) { SafeDelete::now(static_cast<T*>(p)); }, object);
}

// True when a free now would pull an object from under native code that may still hold it: the
// depth is above 0 on the main thread and the walk is not running. Reports the site (fatal in
// Debug builds) so a missed end is found, not read back from freed memory by chance.
bool reportFreeUnderCall(const char* what);

// An owner's free of what it owns: now at depth 0 or inside the walk; any other free is a missed
// end, reported and put off to the safe point.
template <class T> void freeOwned(T* object, const char* what) {
    if (!object) return;
    if (reportFreeUnderCall(what))
        deleteLater(object);
    else
        SafeDelete::now(object);
}

} // namespace luaKiv
