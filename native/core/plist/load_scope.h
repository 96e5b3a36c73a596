// One load's count of the heap it takes (private to the plist module): plist::load stands one for
// the load's length; the budget's charges go to the innermost one on the thread.
#pragma once

#include "native/core/plist/ledger.h"

#include <cstdint>

namespace plist {

class SharedBudget;

class LoadScope {
public:
    // own: the load's budget; shared: an answer's; kept: the ledger's; depth: nesting past
    // kMaxDepth. Once refused, the readers' failure reports stay quiet: the load's one line says why.
    enum class Refusal : uint8_t { none, own, shared, kept, depth };
    explicit LoadScope(uint64_t limit, int kept = -1); // kept: the Kept kind that holds the tree
    // The deepest level found too deep; nothing is charged.
    void refuseForDepth() {
        if (mRefused == Refusal::none) mRefused = Refusal::depth;
    }
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

    bool take(uint64_t bytes, bool charge); // with charge false only checks
    uint64_t charged() const { return mCharged; }
    uint64_t limit() const { return mLimit; }
    uint64_t wanted() const { return mWanted; } // the count the refused charge would have made
    Refusal refused() const { return mRefused; }
    uint64_t keptTaken() const { return mKeptTaken; } // what it took of the ledger
    // Whether a reader gave up on a failed member already: the levels above it stay quiet.
    bool unwinding() const { return mUnwinding; }
    void startUnwinding() { mUnwinding = true; }
    static const SharedBudget* innermostShared(); // null when none stands
    static bool standing();                       // whether a load runs on this thread

private:
    uint64_t mLimit;
    uint64_t mCharged = 0;
    uint64_t mWanted = 0;
    Refusal mRefused = Refusal::none;
    int mKept;
    uint64_t mKeptTaken = 0;
    bool mUnwinding = false;
    LoadScope* mOuter;
};

} // namespace plist
