/*
 * Keeps a nesting counter and a queue of deferred ends: CallScope moves the counter, endLater runs
 * an end on the spot or queues it, and the outermost scope's destructor drains the queue through
 * endPending.
 */
#include "native/lua/call_gate.h"

#include <utility>
#include <vector>

namespace luaKiv {
namespace {

struct PendingEnd {
    EndFunc end;
    void* object;
};

int gCallDepth = 0;
bool gEnding = false; // the list is being worked off: ends queued meanwhile join that walk
std::vector<PendingEnd> gPending;

void endPending() {
    if (gEnding) return;
    gEnding = true;
    while (!gPending.empty()) {
        std::vector<PendingEnd> pending;
        // The swap leaves gPending free to grow while this batch runs, so an end that queues
        // another cannot invalidate the loop below.
        pending.swap(gPending);
        for (const PendingEnd& item : pending)
            item.end(item.object);
    }
    gEnding = false;
}

} // namespace

CallScope::CallScope() {
    ++gCallDepth;
}

CallScope::~CallScope() {
    if (--gCallDepth == 0 && !gPending.empty()) endPending();
}

int getCallDepth() {
    return gCallDepth;
}

bool endLater(EndFunc end, void* object) {
    if (!end || !object) return false;
    if (gCallDepth == 0 && !gEnding) {
        end(object);
        return false;
    }
    gPending.push_back({end, object});
    return true;
}

bool isEndPending(const void* object) {
    for (const PendingEnd& item : gPending)
        if (item.object == object) return true;
    return false;
}

} // namespace luaKiv
