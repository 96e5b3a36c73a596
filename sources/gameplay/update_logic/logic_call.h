// One call of battle code into another object's logic: a hit, a heal, an EMP block. The target's
// scripts may end the target or the caller. The call holds the script host's depth, so nothing is
// freed while it runs; it reaches the target only by its handle and only while the target is in
// play; and it answers, by handles again, whether each side is still in play afterwards. Code that
// goes on after the call touches the caller only when the caller is still in play.
#pragma once

#include "native/core/call_gate.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <type_traits>
#include <vector>

namespace battle {

// The logic a handle names while it is in play; null once it is deleted, removed or replaced.
inline UpdateLogic* resolveInPlay(LogicHandle handle) {
    UpdateLogic* logic = logic_handles::resolve(handle);
    return logic && logic->isInPlay() ? logic : nullptr;
}

template <class T> T* resolveInPlay(LogicHandle handle) {
    return dynamic_cast<T*>(resolveInPlay(handle));
}

struct LogicCallResult {
    bool reached = false; // the target was in play and the operation ran
    bool answer = false;  // what the operation answered (false for one that answers nothing)
    bool callerInPlay = false;
    bool targetInPlay = false;
};

// Runs op(T&) on the target. An unset caller handle stands for code that no logic carries (always
// in play).
template <class T, class Op> LogicCallResult callLogic(LogicHandle caller, LogicHandle target, Op&& op) {
    LogicCallResult result;
    {
        luaKiv::CallScope hold;
        if (T* logic = resolveInPlay<T>(target)) {
            result.reached = true;
            if constexpr (std::is_void_v<decltype(op(*logic))>)
                op(*logic);
            else
                result.answer = bool(op(*logic));
        }
    }
    // Asked after the hold ends: whatever the call ended is gone by now, unless a caller further
    // up still holds the depth.
    result.callerInPlay = !caller.isSet() || resolveInPlay(caller) != nullptr;
    result.targetInPlay = resolveInPlay(target) != nullptr;
    return result;
}

// A logic's list of handles kept between passes, so that a pass in a battle step allocates
// nothing. A pass holds the script host's depth, so the list's owner outlives the pass even when
// a script ends it; a pass that starts inside another (from a script the other called) gets a list
// of its own.
class HandleList {
public:
    explicit HandleList(size_t reserve) { mKept.reserve(reserve); }

    class Pass {
    public:
        explicit Pass(HandleList& owner) : mOwner(owner), mOuter(!owner.mInPass) {
            owner.mInPass = true;
            list().clear();
        }
        ~Pass() {
            list().clear();
            if (mOuter) mOwner.mInPass = false;
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        std::vector<LogicHandle>& list() { return mOuter ? mOwner.mKept : mNested; }

    private:
        luaKiv::CallScope mHold;
        HandleList& mOwner;
        const bool mOuter;
        std::vector<LogicHandle> mNested;
    };

private:
    std::vector<LogicHandle> mKept;
    bool mInPass = false;
};

} // namespace battle
