// One load's count of the heap it takes (private to the plist module): plist::load stands one for
// the load's length; the budget's charges go to the innermost one on the thread.
#pragma once

#include <cstdint>

namespace plist {

class SharedBudget;

class LoadScope {
public:
    enum class Refusal : uint8_t { none, own, shared };
    explicit LoadScope(uint64_t limit);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

    bool take(uint64_t bytes, bool charge); // with charge false only checks
    uint64_t charged() const { return mCharged; }
    uint64_t limit() const { return mLimit; }
    uint64_t wanted() const { return mWanted; } // the count the refused charge would have made
    Refusal refused() const { return mRefused; }
    static const SharedBudget* innermostShared(); // null when none stands
    static bool standing();                       // whether a load runs on this thread

private:
    uint64_t mLimit;
    uint64_t mCharged = 0;
    uint64_t mWanted = 0;
    Refusal mRefused = Refusal::none;
    LoadScope* mOuter;
};

} // namespace plist
