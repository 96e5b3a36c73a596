#include "native/core/call_gate.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"

#include <iterator>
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
std::vector<PendingEnd> gWalk; // kept with its capacity, so a walk allocates nothing
// The notifications of the open holds, oldest first; each hold owns those from its mark on.
std::vector<std::function<void()>> gHeld;

// Delivers the held notifications from mark on, in order; what their scripts raise meanwhile is
// held by the holds still open, or delivered at once when none is.
void deliverFrom(size_t mark) {
    if (gHeld.size() <= mark) return;
    std::vector<std::function<void()>> due(std::make_move_iterator(gHeld.begin() + std::ptrdiff_t(mark)),
                                           std::make_move_iterator(gHeld.end()));
    gHeld.resize(mark);
    for (const std::function<void()>& deliver : due)
        deliver();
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
    gEndsQueued = false;
    gEnding = false;
}

} // namespace

void callGateDetail::endAtSafePoint() {
    endPending();
}

void callGateDetail::restoreHolds(int depth) {
    restoreHoldDepth(depth);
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

void restoreHoldDepth(int depth) {
    if (!kiv_isMainThread() || depth < 0) return;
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

bool isFreeingPending() {
    return gEnding;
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

void reportHandleAfterFree(uintptr_t address, const char* what) {
#ifndef NDEBUG
    const auto* object = reinterpret_cast<const void*>(address);
    if (!object) return;
    const bool attached = findObjectHandle(object).isSet();
    const bool ended = isObjectEnded(object);
    if (!attached && !ended) return;
    KIV_LOG_ERROR("%s %p freed while the handle table still %s it\n", what ? what : "object", object,
                  attached ? "names" : "marks");
    KIV_ASSERT_MSG(false, "object freed with a live script handle or end mark");
#else
    (void)address;
    (void)what;
#endif
}

} // namespace luaKiv
