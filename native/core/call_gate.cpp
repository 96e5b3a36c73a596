#include "native/core/call_gate.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"

// The address sanitizer's allocator owns a pointer only at the start of a block it handed out,
// so a pointer into a block of a class's own pool falls back (the thread sanitizer's owns any
// pointer inside a block, so it is not asked).
#if defined(__SANITIZE_ADDRESS__)
#define KIV_ALLOCATOR_KNOWS_SIZES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_ALLOCATOR_KNOWS_SIZES 1
#endif
#endif
#if KIV_ALLOCATOR_KNOWS_SIZES
// The sanitizer's allocator interface (g++ ships no header of it).
extern "C" {
int __sanitizer_get_ownership(const volatile void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

#include <deque>
#include <vector>

namespace luaKiv {
namespace {

struct PendingEnd {
    EndFunc end;
    void* object;
};

using callGateDetail::gCallDepth;
using callGateDetail::gEndsQueued;

// Main thread only.
bool gEnding = false; // the list is being worked off: ends queued meanwhile join that walk
std::vector<PendingEnd> gPending;
std::vector<PendingEnd> gWalk;     // kept with its capacity, so a walk allocates nothing
constexpr size_t kKeptEnds = 1024; // past this the lists give their memory back after the walk
// The notifications of the open holds, oldest first; each hold owns those from its mark on.
std::vector<std::function<void()>> gHeld;

// The notifications being delivered: a hold's end moves its own here as a segment on top of those
// still being delivered, and each segment keeps the position of its next one. The position moves
// on before each call, so a Lua error that longjmps out of a call leaves every notification before
// it delivered once and the rest in place for the protected call that caught the error. A deque,
// so a nested segment added during a call leaves the running notification where it is.
struct DueSegment {
    size_t begin; // its first notification in gDue
    size_t next;  // the next to deliver
};
std::deque<std::function<void()>> gDue;
std::vector<DueSegment> gSegments;

using callGateDetail::gDeliveryDepth;

// Delivers the rest of the top segment, then drops it.
void deliverTop() {
    const size_t index = gSegments.size() - 1;
    // Nested segments are delivered and dropped before a call returns here.
    while (gSegments[index].next < gDue.size())
        gDue[gSegments[index].next++]();
    gDue.resize(gSegments[index].begin);
    gSegments.pop_back();
    gDeliveryDepth = int(gSegments.size());
}

// Delivers the held notifications from mark on, in order; what their scripts raise meanwhile is
// held by the holds still open, or delivered at once when none is.
void deliverFrom(size_t mark) {
    if (gHeld.size() <= mark) return;
    const size_t begin = gDue.size();
    for (size_t i = mark; i < gHeld.size(); ++i)
        gDue.push_back(std::move(gHeld[i]));
    gHeld.resize(mark);
    gSegments.push_back({begin, begin});
    gDeliveryDepth = int(gSegments.size());
    deliverTop();
}

void endPending() {
    if (gEnding) return;
    gEnding = true;
    while (!gPending.empty()) {
        gWalk.swap(gPending);
        for (const PendingEnd& item : gWalk)
            item.end(item.object);
        gWalk.clear();
    }
    if (gWalk.capacity() > kKeptEnds) std::vector<PendingEnd>().swap(gWalk);
    if (gPending.capacity() > kKeptEnds) std::vector<PendingEnd>().swap(gPending);
    gEndsQueued = false;
    gEnding = false;
}

} // namespace

void callGateDetail::endAtSafePoint() {
    endPending();
}

void callGateDetail::restoreHolds(int holds, int deliveries) {
    restoreHoldDepth(holds, deliveries);
}

NotifyHold::NotifyHold() : mHeld(kiv_isMainThread()) {
    if (!mHeld) return;
    ++callGateDetail::gHoldDepth;
    mMark = gHeld.size();
}

NotifyHold::~NotifyHold() {
    if (!mHeld) return;
    --callGateDetail::gHoldDepth;
    deliverFrom(mMark);
}

bool isNotifyHeld() {
    return kiv_isMainThread() && callGateDetail::gHoldDepth > 0;
}

int getHoldDepth() {
    return kiv_isMainThread() ? callGateDetail::gHoldDepth : 0;
}

bool holdNotification(std::function<void()> deliver) {
    if (!isNotifyHeld() || !deliver) return false;
    gHeld.push_back(std::move(deliver));
    return true;
}

int getDeliveryDepth() {
    return kiv_isMainThread() ? gDeliveryDepth : 0;
}

void restoreHoldDepth(int depth, int deliveries) {
    if (!kiv_isMainThread() || depth < 0 || deliveries < 0) return;
    // The deliveries an error broke off go on where they stopped, innermost first, before the
    // holds are put back: what they raise is held as it would have been.
    while (int(gSegments.size()) > deliveries)
        deliverTop();
    callGateDetail::gHoldDepth = depth;
    // What the skipped holds queued stays with the hold now innermost; with none open it is due.
    if (depth == 0) deliverFrom(0);
}

int getCallDepth() {
    return kiv_isMainThread() ? gCallDepth : 0;
}

void restoreCallDepth(int depth) {
    if (kiv_isMainThread() && depth >= 0) gCallDepth = depth;
}

uint32_t getSafePointCount() {
    return callGateDetail::gSafePoints;
}

bool endLater(EndFunc end, void* object) {
    if (!end || !object) return false;
    if (!kiv_isMainThread() || (gCallDepth == 0 && !gEnding)) {
        end(object);
        return false;
    }
    gPending.push_back({end, object});
    gEndsQueued = true;
    return true;
}

bool isEndPending(const void* object) {
    if (!kiv_isMainThread()) return false;
    for (const PendingEnd& item : gPending)
        if (item.object == object) return true;
    return false;
}

bool reportFreeUnderCall(const char* what) {
    if (!kiv_isMainThread() || gCallDepth == 0 || gEnding) return false;
    KIV_LOG_WARNING("%s freed while a call is on the stack: put off to the safe point\n",
                    what ? what : "object");
#ifndef NDEBUG
    KIV_ASSERT_MSG(false, "object freed under a call instead of ended");
#endif
    return true;
}

size_t heapBlockBytes(const void* object, size_t fallback) {
#if KIV_ALLOCATOR_KNOWS_SIZES
    if (object && __sanitizer_get_ownership(object)) return __sanitizer_get_allocated_size(object);
#endif
    (void)object;
    return fallback;
}

void reportHandleAfterFree(uintptr_t address, size_t bytes, const char* what) {
#ifndef NDEBUG
    const auto* object = reinterpret_cast<const void*>(address);
    if (!object) return;
    bool attached = false;
    const void* left = findObjectIn(object, bytes ? bytes : 1, &attached);
    if (!left) return;
    KIV_LOG_ERROR("%s %p of %u bytes freed while the handle table still %s %p inside it\n",
                  what ? what : "object", object, unsigned(bytes), attached ? "names" : "marks", left);
    KIV_ASSERT_MSG(false, "object freed with a live script handle or end mark");
#else
    (void)address;
    (void)bytes;
    (void)what;
#endif
}

} // namespace luaKiv
